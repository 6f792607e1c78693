/*
 * Runs one attempt to add a song as a single coroutine, from the signed-in check through the pick
 * and an optional creation to the add and its notice. The parameters live in the coroutine's
 * frame, so the service and the steps stay valid across each wait. The calling view may close
 * during a wait, so `shown()` is asked again before the name prompt and before each notice.
 */
#include "screens/playlists/add_to_playlist_flow.h"

#include "l10n/app_localizations.h"
#include "services/rest/humanize_error.h"
#include "util/log.h"

namespace fc::screens {

using l10n::AppLocalizations;

QString AddChoice::text() const
{
    return isNew() ? QStringLiteral("AddChoice(new)")
                   : QStringLiteral("AddChoice(%1, %2)").arg(QString::fromStdString(playlistId), QString::fromStdString(name));
}

QCoro::Task<void> runAddToPlaylist(std::shared_ptr<PlaylistsApi> api, QString trackId, AddToPlaylistSteps steps)
{
    if (!api) {
        if (steps.shown())
            steps.notify(AppLocalizations::addToPlaylistNotSignedIn(), true);
        co_return;
    }
    log::line(QStringLiteral("[playlists] pushing picker route"));
    std::optional<AddChoice> choice;
    std::exception_ptr pickFailure;
    try {
        choice = co_await steps.pick();
    } catch (const std::exception& error) {
        pickFailure = std::current_exception();
        log::line(QStringLiteral("[playlists] picker push failed: ") + QString::fromUtf8(error.what()));
    }
    if (pickFailure) {
        if (steps.shown())
            steps.notify(humanizeError(pickFailure), true);
        co_return;
    }
    log::line(QStringLiteral("[playlists] picker route returned: ") + (choice ? choice->text() : QStringLiteral("null")));
    if (!choice)
        co_return;

    // For a new playlist both values start empty and are replaced below by those of the created
    // one.
    std::string targetId = choice->playlistId;
    QString targetName = QString::fromStdString(choice->name);
    if (choice->isNew()) {
        if (!steps.shown())
            co_return;
        const std::optional<QString> name = co_await steps.askName();
        // An empty name counts as a cancel: nothing is created and nothing is reported.
        if (!name || name->isEmpty())
            co_return;
        try {
            const protocol::Ptr<protocol::Playlist> created = co_await api->createPlaylist(*name);
            targetId = created->id();
            // The notice shows the name the service returned, not the text typed.
            targetName = QString::fromStdString(created->name());
        } catch (...) {
            if (steps.shown())
                steps.notify(humanizeError(std::current_exception()), true);
            co_return;
        }
    }
    std::exception_ptr addFailure;
    try {
        co_await api->addItem(QString::fromStdString(targetId), trackId);
    } catch (...) {
        addFailure = std::current_exception();
    }
    // Asked only after the add: a view closed meanwhile loses the notice, not the song.
    if (!steps.shown())
        co_return;
    if (addFailure)
        steps.notify(humanizeError(addFailure), true);
    else
        steps.notify(AppLocalizations::addedToPlaylist(targetName), false);
}

} // namespace fc::screens
