// The library screen's handlers for its playlist and streaming tabs: the explicit sync of a folder
// that mirrors a Spotify playlist and the opening of such a folder from the Synced tab.
#include "screens/library/library_screen.h"

#include "screens/library/tabs/library_tabs_rules.h"
#include "screens/library/tabs/synced_spotify_folders.h"
#include "util/detached_task.h"

namespace fc::screens {

// The folder is taken by value so that the coroutine holds it while suspended, and its name is
// copied before the folder is moved into the action. The screen may be destroyed during the wait,
// hence the guard is checked before the screen is touched again. An outcome without a notice ends
// silently.
QCoro::Task<> LibraryScreen::syncFolder(protocol::Ptr<protocol::Folder> folder)
{
    if (!folder)
        co_return;
    const QPointer<LibraryScreen> guard(this);
    const QString name = QString::fromStdString(folder->name());
    const FolderSyncOutcome outcome = co_await m_actions->syncFolder(std::move(folder));
    if (!guard || !guard->canUseRef())
        co_return;
    if (const std::optional<QString> notice = syncOutcomeNotice(outcome, name))
        guard->showError(*notice);
}

// Tab and folder are set before the one build(), so no frame shows the new tab with the old
// folder. With the origin reset, the zoom grows from the centre.
void LibraryScreen::openSyncedFolder(const std::string& folderId)
{
    m_tab = LibraryTab::library;
    m_folderId = folderId;
    m_openOrigin.reset();
    build();
    m_actions->maybeSyncOnOpen(folderId);
}

SyncedSpotifyFoldersList* LibraryScreen::buildSyncedSpotifyFolders(QWidget* parent)
{
    const QPointer<LibraryScreen> guard(this);
    // Each callback holds a guarded pointer, so one called after the screen is gone does nothing.
    // The sync runs detached because the callback cannot wait for the coroutine.
    SyncedSpotifyFoldersList::Actions actions{.open = [guard](const protocol::Ptr<protocol::Folder>& folder) {
                                                  if (guard)
                                                      guard->openSyncedFolder(folder->id());
                                              },
                                              .sync = [guard](const protocol::Ptr<protocol::Folder>& folder) {
                                                  if (guard)
                                                      startDetached(guard->syncFolder(folder), QStringLiteral("sync folder"));
                                              },
                                              .importFromLink = [guard] {
                                                  if (guard)
                                                      guard->importFromUrlDialog();
                                              }};
    return new SyncedSpotifyFoldersList(std::move(actions), m_actions->status(), m_in.playlists.scheduler, parent);
}

} // namespace fc::screens
