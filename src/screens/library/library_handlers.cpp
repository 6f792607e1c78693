// The screen's library-wide handlers: a new folder, re-analysing every tempo, selection mode and its
// bulk actions, and the random song of a folder or of the whole library.
#include "screens/library/library_screen.h"

#include "l10n/library_dialog_texts.h"
#include "l10n/library_menu_texts.h"
#include "screens/library/browse/library_menu_rules.h"
#include "screens/library/dialogs/folder_pickers.h"
#include "screens/playlists/playlist_parts.h"
#include "ui/art/folder_art.h"
#include "ui/library/random_song_button.h"
#include "ui/overlays/notices.h"
#include "util/detached_task.h"

namespace fc::screens {

using l10n::LibraryMenuTexts;

QCoro::Task<> LibraryScreen::createFolderDialog()
{
    // The screen can be destroyed while the prompt is open, so after each wait the members are
    // reached through this guard, not through `this`.
    const QPointer<LibraryScreen> guard(this);
    const std::optional<QString> answer =
        co_await promptText(LibraryMenuTexts::create(), LibraryMenuTexts::newFolder(), LibraryMenuTexts::folderName());
    if (!guard || !answer || answer->isEmpty())
        co_return;
    // Inside the folder open when the name was given, else at the top level.
    std::optional<std::string> parent = guard->m_folderId;
    co_await guard->actions().createFolder(*answer, std::move(parent));
}

QCoro::Task<> LibraryScreen::reanalyzeBpm()
{
    // The server re-analyses the signed-in user's own library whichever library is shown.
    if (!api() || !showsOwnLibrary())
        co_return;
    const QPointer<LibraryScreen> guard(this);
    const bool confirmed = co_await confirm(LibraryMenuTexts::reanalyzeLibraryTitle(), LibraryMenuTexts::reanalyzeLibraryMessage(),
                                            LibraryMenuTexts::reanalyze());
    // Ownership is tested a second time because another library may have come on show while the
    // question was open.
    if (!guard || !confirmed || !guard->showsOwnLibrary())
        co_return;
    const std::optional<std::int64_t> count = co_await guard->actions().reanalyzeLibraryBpm();
    if (guard && guard->canUseRef())
        ui::showAppSnackBar(guard.data(), libraryReanalysisNotice(count));
}

void LibraryScreen::enterSelection()
{
    clearSearch();
    m_selection.enter();
}

void LibraryScreen::exitSelection()
{
    m_selection.exit();
}

void LibraryScreen::toggleSelectAllVisible(const protocol::PtrList<protocol::Track>& shown)
{
    // Null entries are left out, so the list can be shorter than `shown`; the reserved size is
    // just an upper bound.
    std::vector<std::string> ids;
    ids.reserve(shown.size());
    for (const auto& song : shown)
        if (song)
            ids.push_back(song->id());
    m_selection.toggleAll(ids);
}

// The selection is handled by song id and turned into tracks of the library shown at the time of
// the call. The bulk handlers here take the list once, before they wait or end the selection.
protocol::PtrList<protocol::Track> LibraryScreen::selectedTracks() const
{
    return m_selection.resolve(m_library.get());
}

void LibraryScreen::bulkAddToQueue()
{
    if (!m_actions->requireRoom())
        return;
    // Taken before exitSelection() below, as the notice still needs the number of songs.
    const protocol::PtrList<protocol::Track> songs = selectedTracks();
    if (songs.empty())
        return;
    const QueueAddResult added = m_actions->addTracksToQueue(songs);
    // An add that did not go out keeps the selection for another try.
    if (!added.sent) {
        ui::showRoomChangeNotSaved(this);
        return;
    }
    exitSelection();
    // The undo button can be pressed after the screen is gone, so the action holds a guarded
    // pointer, and its own copy of the add's result to know what to take back.
    const QPointer<LibraryScreen> guard(this);
    ui::showAppSnackBar(this, LibraryMenuTexts::addedSongs(qint64(songs.size())),
                        {.actionLabel = LibraryMenuTexts::undo(),
                         .onAction =
                             [guard, added] {
                                 if (guard)
                                     guard->actions().undoQueueAdd(added);
                             },
                         .tone = ui::AppToast::success});
}

QCoro::Task<> LibraryScreen::bulkMoveSelected()
{
    co_await bulkMove(*this);
}

QCoro::Task<> LibraryScreen::bulkDelete()
{
    // One list serves both the question and the deletion: if the question counted 5 songs, those 5
    // are passed on, even when the selection changed while it was open.
    const protocol::PtrList<protocol::Track> songs = selectedTracks();
    if (songs.empty())
        co_return;
    const QPointer<LibraryScreen> guard(this);
    const bool confirmed = co_await confirm(LibraryMenuTexts::bulkDeleteTitle(int(songs.size())), LibraryMenuTexts::removedForGood(),
                                            LibraryMenuTexts::remove());
    if (!guard || !confirmed)
        co_return;
    const std::optional<LibraryBulkResult> result = co_await guard->actions().deleteTracks(songs);
    // Without a result the bulk action is not finished here, so this method shows no notice and
    // leaves the selection as it is.
    if (result && guard)
        finishBulk(*guard, *result, LibraryMenuTexts::deleted());
}

// A null folder means the whole library shown, and then neither id nor label is passed. The haptic
// comes at once because the draw runs detached and its outcome is not known here.
void LibraryScreen::playRandomNext(const protocol::Ptr<protocol::Folder>& folder)
{
    lightHaptic();
    std::optional<std::string> folderId, label;
    if (folder) {
        folderId = folder->id();
        label = folder->name();
    }
    startDetached(m_actions->playRandomNext(std::move(folderId), std::move(label), m_in.viewedOwner.value()),
                  QStringLiteral("random song next"));
}

void LibraryScreen::addRandom(const protocol::Ptr<protocol::Folder>& folder)
{
    std::optional<std::string> folderId, label;
    if (folder) {
        folderId = folder->id();
        label = folder->name();
    }
    // Here the answer is immediate, so the haptic is given just for a request that was accepted.
    if (m_actions->addRandomToQueue(std::move(folderId), std::move(label), m_in.viewedOwner.value()))
        lightHaptic();
}

// Returns a function that builds the button, or an empty one when there should be no button;
// callers have to test it before calling. The conditions are checked now, not when the button is
// built.
std::function<QWidget*(bool compact, QWidget* parent)> LibraryScreen::randomSongButton()
{
    if (!inRoom() || m_selection.active() || !m_library)
        return {};
    const protocol::Ptr<protocol::Folder> folder = folderById(m_library.get(), m_folderId);
    // An open folder that is missing from the library gets no button. Going on with a null folder
    // would make the button draw from the whole library instead.
    if (m_folderId && !folder)
        return {};
    // Songs to draw from: the whole library at the top level, else the folder's whole subtree.
    int count = int(m_library->tracks().size());
    if (folder) {
        const std::optional<ui::FolderArtSpec> spec = ui::folderArtIndex(m_library)->specFor(QString::fromStdString(folder->id()));
        // A folder the index does not know counts as 0 songs and so gets no button.
        count = spec ? spec->trackCount : 0;
    }
    if (count <= 0)
        return {};
    const QPointer<LibraryScreen> guard(this);
    std::optional<QString> name;
    // The name is fixed here, so a later rename shows once a new function is asked for. At the top
    // level it stays unset.
    if (folder)
        name = QString::fromStdString(folder->name());
    // The function may outlive the screen, hence the guard in it and in both callbacks. The button
    // it creates is owned by `parent`.
    return [guard, folder, name](bool compact, QWidget* parent) -> QWidget* {
        ui::RandomSongButtonConfig config{.onPlayNext =
                                              [guard, folder] {
                                                  if (guard)
                                                      guard->playRandomNext(folder);
                                              },
                                          .onAddToQueue =
                                              [guard, folder] {
                                                  if (guard)
                                                      guard->addRandom(folder);
                                              },
                                          .sourceName = name,
                                          .compact = compact};
        return new ui::RandomSongButton(std::move(config), parent);
    };
}

} // namespace fc::screens
