// The screen's handlers behind the song and folder menus: the queue, playlists, renames, moves,
// deletes, tempo re-analysis and folder sync, and the menus themselves over the browse view's rows
// and tiles.
#include "screens/library/library_screen.h"
#include "screens/library/library_drag.h"

#include "l10n/library_menu_texts.h"
#include "screens/library/browse/library_item_menus.h"
#include "screens/library/browse/library_menu_rules.h"
#include "screens/library/dialogs/folder_pickers.h"
#include "screens/playlists/playlists_dialogs.h"
#include "ui/overlays/app_sheet.h"
#include "ui/overlays/notices.h"
#include "util/detached_task.h"

namespace fc::screens {

using l10n::LibraryMenuTexts;

namespace {

QString menuFolderName(const protocol::Folder& folder)
{
    return QString::fromStdString(folder.name());
}

QString menuSongTitle(const protocol::Track& song)
{
    return QString::fromStdString(song.title());
}

} // namespace

// ---- the menus ----

void LibraryScreen::showTrackMenu(const protocol::Ptr<protocol::Track>& song, const QRectF& anchor, QWidget* from,
                                  std::function<void()> queued)
{
    // The two wrappers stay empty when the song lacks the action, so the menu receives the same
    // absence. Each copies its action and `queued`, because the menu runs on after this method has
    // returned and its locals are gone.
    const LibraryTrackActions actions = trackActionsFor(song);
    std::function<void()> add, next;
    if (actions.addToQueue)
        add = [addToQueue = actions.addToQueue, queued] {
            // `queued` runs after an add that reports success; a refused add leaves it out.
            if (addToQueue() && queued)
                queued();
        };
    if (actions.playNext)
        next = [playNext = actions.playNext, queued] {
            // No result is looked at here, so `queued` follows every call.
            playNext();
            if (queued)
                queued();
        };
    startDetached(showTrackActionMenu(from ? from : this, anchor, actions, m_canWrite, std::move(add), std::move(next)),
                  QStringLiteral("song menu"));
}

void LibraryScreen::showFolderMenu(const protocol::Ptr<protocol::Folder>& folder, const QRectF& anchor, QWidget* from,
                                   std::function<std::optional<QRectF>()> rect)
{
    // The rectangle is handed on as a function, so the folder's place can be read later than the
    // opening of the menu, after a scroll for example.
    startDetached(showFolderActionMenu(from ? from : this, anchor, folderActionsFor(folder), m_canWrite, folder, std::move(rect)),
                  QStringLiteral("folder menu"));
}

// Takes its strings by value, as a coroutine's reference parameters could dangle during the wait.
// It touches no member after the wait, but its callers do, so they each hold a guard of their own.
QCoro::Task<bool> LibraryScreen::confirm(QString title, QString message, QString confirmLabel, bool destructive)
{
    // A destructive question replaces the caller's label: deleteFolder passes remove(), yet the
    // button reads deleteForever() when its question is destructive.
    const QString label = destructive ? LibraryMenuTexts::deleteForever() : confirmLabel;
    const ui::AlertAction::Style style = destructive ? ui::AlertAction::Style::destructive : ui::AlertAction::Style::tonal;
    const QString cancel = LibraryMenuTexts::cancel();
    const bool confirmed = co_await ui::confirmAppAlert(this, title, message, cancel, label, style);
    co_return confirmed;
}

// ---- songs ----

void LibraryScreen::addToPlaylist(const protocol::Ptr<protocol::Track>& song)
{
    if (!song)
        return;
    startDetached(showAddToPlaylistSheet(this, m_in.playlistsApi, m_in.playlists.playlists, QString::fromStdString(song->id()),
                                         menuSongTitle(*song)),
                  QStringLiteral("add to playlist"));
}

// The song must not be null. It is passed by value so that the coroutine holds its own pointer
// while the prompt is open; the other handlers here that wait do the same.
QCoro::Task<> LibraryScreen::renameTrack(protocol::Ptr<protocol::Track> song)
{
    const QPointer<LibraryScreen> guard(this);
    const QString title = menuSongTitle(*song);
    const std::optional<QString> answer = co_await promptText(LibraryMenuTexts::rename(), LibraryMenuTexts::renameSong(), std::nullopt, title);
    // The prompt starts with the current title, so confirming it unchanged sends nothing, just
    // like an empty answer or none.
    if (!guard || !answer || answer->isEmpty() || *answer == title)
        co_return;
    co_await guard->actions().renameTrack(song->id(), *answer);
}

QCoro::Task<> LibraryScreen::moveTrackMenu(protocol::Ptr<protocol::Track> song)
{
    const QPointer<LibraryScreen> guard(this);
    const std::optional<PickResult> pick = co_await pickFolderDialog(*this);
    // No pick at all means no move. The folder id inside a pick is not tested, but passed on as
    // chosen.
    if (!guard || !pick)
        co_return;
    co_await guard->actions().moveTrack(song->id(), pick->folderId);
}

QCoro::Task<> LibraryScreen::deleteTrack(protocol::Ptr<protocol::Track> song)
{
    const QPointer<LibraryScreen> guard(this);
    const bool confirmed = co_await confirm(LibraryMenuTexts::deleteTitle(menuSongTitle(*song)), LibraryMenuTexts::removedForGood(),
                                            LibraryMenuTexts::remove());
    // Nothing has been sent up to here, so a refusal or a closed screen leaves the song in place.
    if (!guard || !confirmed)
        co_return;
    co_await guard->actions().deleteTrack(song->id());
}

QCoro::Task<> LibraryScreen::reanalyzeTrackBpm(protocol::Ptr<protocol::Track> song)
{
    if (!api())
        co_return;
    const QPointer<LibraryScreen> guard(this);
    // m_actions can be used directly, as nothing has been awaited yet; after this wait the screen
    // is reached through the guard. Unlike the folder's re-analysis, a single song's starts
    // without a question.
    const bool started = co_await m_actions->reanalyzeTrackBpm(song->id());
    if (guard && guard->canUseRef())
        ui::showAppSnackBar(guard.data(), songReanalysisNotice(started, menuSongTitle(*song)));
}

// ---- folders ----

QCoro::Task<> LibraryScreen::renameFolder(protocol::Ptr<protocol::Folder> folder)
{
    const QPointer<LibraryScreen> guard(this);
    const QString name = menuFolderName(*folder);
    const std::optional<QString> answer =
        co_await promptText(LibraryMenuTexts::rename(), LibraryMenuTexts::renameFolder(), std::nullopt, name);
    if (!guard || !answer || answer->isEmpty() || *answer == name)
        co_return;
    co_await guard->actions().renameFolder(folder->id(), *answer);
}

QCoro::Task<> LibraryScreen::moveFolderMenu(protocol::Ptr<protocol::Folder> folder)
{
    const QPointer<LibraryScreen> guard(this);
    // The picker is told which folder is moving, which a song's move has no need for.
    const std::optional<PickResult> pick = co_await pickFolderDialog(*this, folder->id());
    if (!guard || !pick)
        co_return;
    co_await guard->actions().moveFolder(folder->id(), pick->folderId);
}

QCoro::Task<> LibraryScreen::deleteFolder(protocol::Ptr<protocol::Folder> folder)
{
    const QPointer<LibraryScreen> guard(this);
    // The library shown: the own, or the viewed member's.
    const FolderSubtreeImpact impact = folderSubtreeImpact(m_library.get(), folder->id());
    // The counts are those at the time of asking. They shape the wording and also decide whether
    // the question is destructive, which confirm() turns into the button's label and style.
    const FolderDeleteQuestion question = folderDeleteQuestion(menuFolderName(*folder), impact.songs, impact.folders);
    const bool confirmed = co_await confirm(question.title, question.message, LibraryMenuTexts::remove(), question.destructive);
    if (!guard || !confirmed)
        co_return;
    co_await guard->actions().deleteFolder(folder->id());
}

QCoro::Task<> LibraryScreen::reanalyzeFolderBpm(protocol::Ptr<protocol::Folder> folder)
{
    // Tested before the question, so nobody is asked to confirm a re-analysis that could not be
    // requested.
    if (!api())
        co_return;
    const QPointer<LibraryScreen> guard(this);
    const bool confirmed = co_await confirm(LibraryMenuTexts::reanalyzeFolderTitle(menuFolderName(*folder)),
                                            LibraryMenuTexts::reanalyzeFolderMessage(), LibraryMenuTexts::reanalyze());
    if (!guard || !confirmed)
        co_return;
    const std::optional<std::int64_t> count = co_await guard->actions().reanalyzeFolderBpm(folder->id());
    // The notice is built from the count even when there is none, so a request without a count is
    // reported too.
    if (guard && guard->canUseRef())
        ui::showAppSnackBar(guard.data(), folderReanalysisNotice(count));
}

void LibraryScreen::addFolderToQueue(const protocol::Ptr<protocol::Folder>& folder, const std::optional<QRectF>& origin)
{
    if (!folder || !m_actions->requireRoom())
        return;
    // Only the songs directly in the folder, in library order.
    const protocol::PtrList<protocol::Track> songs = m_actions->tracksIn(folder->id());
    const QString name = menuFolderName(*folder);
    // A folder holding 12 songs in subfolders but none directly ends here, with a notice that
    // there is nothing to add.
    if (songs.empty()) {
        ui::showAppSnackBar(this, LibraryMenuTexts::noSongsToAdd(name));
        return;
    }
    const QueueAddResult added = m_actions->addTracksToQueue(songs);
    // A failed send returns before the flight and the undo notice, both of which would claim that
    // the songs were queued.
    if (!added.sent) {
        ui::showRoomChangeNotSaved(this);
        return;
    }
    // The songs are already sent at this point; a screen that can no longer act just skips the
    // flight and the notice.
    if (!canUseRef())
        return;
    // Without an origin there is no flight, but the notice with its undo still follows.
    m_drag->flyToQueue(folder->id(), origin);
    const QPointer<LibraryScreen> guard(this);
    ui::showAppSnackBar(this, LibraryMenuTexts::addedFolder(name, qint64(songs.size())),
                        {.actionLabel = LibraryMenuTexts::undo(),
                         .onAction =
                             [guard, added] {
                                 if (guard)
                                     guard->actions().undoQueueAdd(added);
                             },
                         .tone = ui::AppToast::success});
    // The folder's cover flies from `origin` towards the queue here, once the queue can take it in.
    (void)origin;
}

} // namespace fc::screens
