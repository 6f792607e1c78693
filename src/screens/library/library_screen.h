#pragma once
// LibraryScreen: one music library at a time, the signed-in user's own or the one a member of the
// current room shares with it, in four tabs (the folder tree, the own playlists, the folders synced
// from Spotify, the Apple Music playlists). Embedded, it is the room's Music place on the theme's
// surface; otherwise it is a page of its own with "Back" (Escape pops it too).
//
// The screen owns one LibraryActions, one LibrarySelection and one OsDropController for its life;
// every change to a library goes through those actions. Which library shows follows the viewed
// owner (resolveViewState): switching owners, wherever it happens, leaves selection mode, returns to
// the top level, closes open playlists and reloads the viewed content. It carries out folder jumps
// and imports a waiting link whenever it can act: after its first frame, when the link or the REST
// client changes, when a busy operation ends, and when it is attached to a window again.
//
// Its content column (the bars, the browse view, the search results and the playlist and streaming
// tabs) is built and kept up to date by LibraryContent (library_content.h).

#include "screens/library/browse/library_browse_rules.h"
#include "screens/library/browse/library_item_actions.h"
#include "screens/library/library_screen_inputs.h"
#include "screens/library/library_screen_rules.h"
#include "services/library/playlists_api.h"
#include "state/library_selection.h"
#include "ui/dragdrop/os_drop_controller.h"
#include "ui/dragdrop/row_geometry.h"
#include "ui/layout/retire_widget.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QStackedWidget;

namespace fc::screens {

class FolderSwitcher;
class LibraryDragEngine;
class LibraryRailFrame;
class LibraryShapePreparer;
class LibraryContent;
class LibraryUploads;
class SyncedSpotifyFoldersList;

class LibraryScreen final : public QWidget {
    Q_OBJECT
public:
    LibraryScreen(LibraryScreenInputs inputs, bool embedded, QWidget* parent = nullptr);
    ~LibraryScreen() override;

    bool embedded() const { return m_embedded; }
    const LibraryScreenInputs& inputs() const { return m_in; }

    // ---- what is shown ----
    LibraryTab tab() const { return m_tab; }
    const std::optional<std::string>& folderId() const { return m_folderId; }
    const std::optional<std::string>& openPlaylistId() const { return m_openPlaylistId; }
    const std::optional<AppleMusicPlaylistSummary>& openAppleMusicPlaylist() const { return m_openAppleMusicPlaylist; }
    // The library shown at the last build; none while the placeholder shows.
    const std::optional<ViewedLibraryState>& viewState() const { return m_viewState; }
    // The library value shown (the own holder's while the own library shows); null with the placeholder.
    const protocol::Ptr<protocol::Library>& library() const { return m_library; }
    // The library's folders and songs as the Library tab shows them, and the path to the open folder.
    const VisibleContents& visible() const { return m_visible; }
    // Where the library shown puts each folder and song (null with the placeholder).
    const LibraryShape* shape() const { return m_library ? m_shape.get() : nullptr; }
    const protocol::PtrList<protocol::Folder>& crumbs() const { return m_crumbs; }
    QPointF scaleAlignment() const { return m_scaleAlignment; }
    bool canWrite() const { return m_canWrite; }
    bool inRoom() const;
    // False only while the screen is detached from any window.
    bool isActive() const { return m_active && !ui::isRetired(this); }

    LibraryActions& actions() { return *m_actions; }
    LibrarySelection& selection() { return m_selection; }
    ui::OsDropController& osDrop() { return m_osDrop; }
    // Desktop drops and the upload pickers (library_uploads.h).
    LibraryUploads& uploads() { return *m_uploads; }
    ui::RowGeometryRegistry& trackAnchors() { return m_trackAnchors; }
    ui::RowGeometryRegistry& folderAnchors() { return m_folderAnchors; }
    // The id of the folder a drag or a desktop drop currently targets (its row or tile tints).
    SettableHolder<std::optional<std::string>>& folderTargetSignal() { return m_folderTargetSignal; }
    LibraryRailFrame* frame() const { return m_frame; }
    // The in-window drags of songs and folders (library_drag.cpp).
    LibraryDragEngine& drag() { return *m_drag; }
    // A dropped item the shown folder leaves out until it no longer holds it (none: nothing hidden).
    const std::optional<std::string>& hiddenItemId() const { return m_hiddenItemId; }
    void setHiddenItemId(std::optional<std::string> itemId);

    // ---- navigation ----
    // Opens a folder (none: the top level) from the rectangle that was tapped (none: zoom from the
    // centre), and lets a locked folder sync when it is old.
    void openFolder(const std::optional<std::string>& folderId, const std::optional<QRectF>& origin);
    void openCrumb(const std::optional<std::string>& folderId);
    void goHome();
    void openRecentFolder(const std::string& folderId);
    void onSelectTab(LibraryTab tab);
    void setOpenPlaylistId(const std::optional<std::string>& playlistId);
    void setOpenAppleMusicPlaylist(const std::optional<AppleMusicPlaylistSummary>& playlist);
    // An avatar of the member rail: the own avatar shows the own library, another that member's.
    void onRailSelect(const std::string& chosenUserId, const std::optional<std::string>& ownUserId);
    void clearOwnerScopedState();
    void refetchViewedContent();

    // ---- item actions (browse/library_item_actions.cpp) ----
    LibraryTrackActions trackActionsFor(const protocol::Ptr<protocol::Track>& song);
    LibraryFolderActions folderActionsFor(const protocol::Ptr<protocol::Folder>& folder);
    // Queues the song (a notice outside a room); plays it next without waiting for the queue.
    // False, with the not-saved notice, when the add could not go out.
    bool addToQueue(const protocol::Ptr<protocol::Track>& song);
    void playTrackNext(const protocol::Ptr<protocol::Track>& song);
    void toggleSelected(const std::string& songId);
    // Shows a section in its new order at once, until the next library value replaces the one the
    // folder view was made from; nothing without a library service, for from == to or a from
    // outside `ids`.
    void holdReorderedOrder(const std::vector<std::string>& ids, int from, int to, bool folders);

    // ---- song and folder handlers (library_item_handlers.cpp) ----
    // What the song and folder menus run. Prompts, pickers and confirmations come first; nothing is
    // sent for a dismissed one, and nothing is shown once the screen has gone.
    void addToPlaylist(const protocol::Ptr<protocol::Track>& song);
    QCoro::Task<> renameTrack(protocol::Ptr<protocol::Track> song);
    QCoro::Task<> moveTrackMenu(protocol::Ptr<protocol::Track> song);
    QCoro::Task<> deleteTrack(protocol::Ptr<protocol::Track> song);
    QCoro::Task<> reanalyzeTrackBpm(protocol::Ptr<protocol::Track> song);
    QCoro::Task<> renameFolder(protocol::Ptr<protocol::Folder> folder);
    QCoro::Task<> moveFolderMenu(protocol::Ptr<protocol::Folder> folder);
    // Counts what goes with the folder in the library shown; destructive as soon as anything does.
    QCoro::Task<> deleteFolder(protocol::Ptr<protocol::Folder> folder);
    QCoro::Task<> reanalyzeFolderBpm(protocol::Ptr<protocol::Folder> folder);
    // Queues the songs directly in the folder, with "Undo"; `origin` is the row's or tile's
    // on-screen rectangle.
    void addFolderToQueue(const protocol::Ptr<protocol::Folder>& folder, const std::optional<QRectF>& origin);
    // A yes/no question: a tonal `confirmLabel`, or "Delete forever" in the error colours when
    // destructive; true only when the confirm button was pressed.
    QCoro::Task<bool> confirm(QString title, QString message, QString confirmLabel, bool destructive = false);
    // The browse view's menus, anchored at a control (window coordinates); `queued` plays the row's
    // queued confirmation after "Play next" or a successful "Add to queue".
    void showTrackMenu(const protocol::Ptr<protocol::Track>& song, const QRectF& anchor, QWidget* from, std::function<void()> queued);
    void showFolderMenu(const protocol::Ptr<protocol::Folder>& folder, const QRectF& anchor, QWidget* from,
                        std::function<std::optional<QRectF>()> rect);

    // ---- library, selection and random-song handlers (library_handlers.cpp) ----
    // The toolbar's "New folder…" (inside the open folder, else at the top level) and library-wide
    // "Re-analyze BPM"; "Select songs…" clears the search and turns selection mode on.
    QCoro::Task<> createFolderDialog();
    QCoro::Task<> reanalyzeBpm();
    void enterSelection();
    void exitSelection();
    // Selects every song given, or deselects them all when each one is selected already; songs of
    // other folders keep their selection.
    void toggleSelectAllVisible(const protocol::PtrList<protocol::Track>& shown);
    // The selected songs that exist in the library shown, in library order.
    protocol::PtrList<protocol::Track> selectedTracks() const;
    void bulkAddToQueue();
    QCoro::Task<> bulkMoveSelected();
    QCoro::Task<> bulkDelete();
    // A random song of the folder (none: the whole library shown) played next or queued.
    void playRandomNext(const protocol::Ptr<protocol::Folder>& folder);
    void addRandom(const protocol::Ptr<protocol::Folder>& folder);
    // Makes the random-song button for the open folder (compact or not), or is empty when the button
    // is not offered (outside a room, in selection mode, or nothing to draw from).
    std::function<QWidget*(bool compact, QWidget* parent)> randomSongButton();
    // True while the signed-in user's own library is shown: library-wide maintenance ("Erase
    // library…", the library's "Re-analyze BPM") always acts on the own library.
    bool showsOwnLibrary() const { return m_viewState && m_viewState->isOwn; }

    // ---- the search (library_search.cpp) ----
    // The search field's text as typed, and trimmed (the query the results follow).
    const QString& searchText() const { return m_searchText; }
    QString searchQuery() const { return m_searchText.trimmed(); }
    // The field reports every change; the screen redraws.
    void setSearchText(const QString& text);
    bool searchOpen() const { return m_searchOpen; }
    // Takes the focus from the field, empties it and closes the narrow search.
    void clearSearch();
    // Opens the search (and focuses the field after the frame) when it is closed and empty, else clears it.
    void toggleSearch();
    // Ctrl+K: the Library tab, selection mode left, the search open and its field focused after the frame.
    void focusSearch();
    // Hands the flag to the application-wide LibrarySearchActive with this screen as its owner.
    void publishSearchActive(bool active);
    // Publishes whether the search is active for the room's narrow bar: false on the other tabs,
    // else below 720 wide, outside selection mode, with the search open or a query typed. Runs on
    // every build and when the content crosses 720 wide.
    void updateSearchActive();
    // Whether the Library tab shows the search results in place of the open folder (a query typed,
    // selection mode off).
    bool showsSearchResults() const;
    // A result's folder (none: the top level): the search cleared, the folder shown zooming from
    // the centre, without asking a locked folder to sync.
    void openSearchResultFolder(const std::optional<std::string>& folderId);

    // ---- the playlist and streaming tabs (library_tabs.cpp) ----
    // Syncs a folder that mirrors a Spotify playlist, under the busy chip's progress text, and tells
    // a playlist gone from Spotify or a failed sync as an error notice (while still on screen).
    QCoro::Task<> syncFolder(protocol::Ptr<protocol::Folder> folder);
    // A synced folder pressed on the Synced tab: the Library tab inside it, zooming from the middle,
    // then a background sync when one is due.
    void openSyncedFolder(const std::string& folderId);
    // The Synced tab's list, wired to this screen's sync, open and import.
    SyncedSpotifyFoldersList* buildSyncedSpotifyFolders(QWidget* parent);

    // ---- lookups ----
    // The folder with that id (the later of two records with one id); null for none or no such folder.
    static protocol::Ptr<protocol::Folder> folderById(const protocol::Library* library, const std::optional<std::string>& folderId);
    protocol::Ptr<protocol::Folder> viewedFolderById(const std::optional<std::string>& folderId) const;
    std::optional<std::string> memberDisplayName(const std::string& userId) const;
    std::shared_ptr<LibraryApi> api() const { return m_in.libraryApi.value(); }
    bool busy() const { return m_actions->busy(); }
    // Still on screen and attached: deferred work may act.
    // A screen taken off its window with a retired ancestor keeps its parent, so the window tells too.
    bool canUseRef() const { return isActive() && (!m_window || window() == m_window); }

    // ---- dialogs and notices ----
    QCoro::Task<std::optional<QString>> promptText(QString submitLabel, QString title, std::optional<QString> hint = std::nullopt,
                                                   QString initial = {});
    void showError(const QString& message);
    QCoro::Task<> createPlaylistFromLibraryHeader();

    // ---- folder jumps and links ----
    void onFolderJump();
    void maybeConsumePendingUrl();
    QCoro::Task<> importFromUrl(bool readClipboard = false, std::optional<QString> url = std::nullopt);
    void importFromUrlDialog();
    void promptLinkPlatform(const QString& platform);

    // Orders the Tab chain by reading once the parts are laid out; parts that make new controls on
    // their own (the source tiles when a count arrives) ask for it too. Several asks make one.
    void scheduleFocusOrder();

signals:
    // After every build (tests and the screen's parts follow the screen through it).
    void built();
    // The search field should take the keyboard focus (the field that is shown listens).
    void searchFocusRequested();
    // The field should drop the keyboard focus.
    void searchFocusReleased();

protected:
    bool event(QEvent* event) override;

private:
    void build();
    // Follows the search focus requests, and once the content column is made its width
    // (library_search.cpp).
    void followSearchSignals();
    void followContentWidth();
    // Makes the content column once.
    void ensureContent();
    // Runs `step` on a later turn of the event loop than the one under way (the window repaints and
    // takes input between the two).
    void onNextTurn(std::function<void()> step);
    void afterFirstFrame();
    void setActive(bool active);
    void onViewedOwnerChanged();
    void onSelectionChanged();
    void ensureFolderView(const protocol::Ptr<protocol::Library>& library);
    std::optional<QRectF> switcherRegion() const;
    void showPlaceholder(LibraryPlaceholder kind);
    void showContent();
    // The search field takes the focus now, or once the column shows when the loading state stands
    // in for it.
    void requestSearchFocus();
    ViewedLibrarySource viewedSource() const;
    std::optional<std::string> ownUserId() const;

    LibraryScreenInputs m_in;
    const bool m_embedded;

    // ---- the state, in the order the screen's parts know it ----
    LibraryTab m_tab = LibraryTab::library;
    std::optional<std::string> m_folderId;
    NavDepth m_nav;
    std::optional<QRectF> m_openOrigin;
    QPointF m_scaleAlignment{0, 0};
    bool m_searchOpen = false;
    // The search field takes the focus when the column shows: it held it when the loading state
    // came, or a search was asked for while the loading state showed.
    bool m_searchFocusLater = false;
    QString m_searchText;
    LibrarySelection m_selection;
    std::unique_ptr<LibraryActions> m_actions;
    std::optional<std::string> m_openPlaylistId;
    std::optional<AppleMusicPlaylistSummary> m_openAppleMusicPlaylist;
    ui::OsDropController m_osDrop;
    ui::RowGeometryRegistry m_trackAnchors;
    std::optional<QString> m_viewKeyId;
    LibraryMountedNotifier* m_mountedNotifier = nullptr;
    LibrarySearchActive* m_searchActive = nullptr;
    std::optional<bool> m_publishedSearchActive;
    bool m_active = true;
    QPointer<QWidget> m_window;
    bool m_lastSelectionMode = false;
    protocol::Ptr<protocol::Library> m_viewLibrary;
    std::optional<std::string> m_viewFolderId;
    std::optional<protocol::PtrList<protocol::Folder>> m_viewFolders;
    std::optional<protocol::PtrList<protocol::Track>> m_viewTracks;
    std::shared_ptr<const LibraryShape> m_viewShape; // the shape the lists above were made from
    ui::RowGeometryRegistry m_folderAnchors;
    std::optional<std::string> m_hiddenItemId;
    std::optional<HeldOrder> m_heldOrder;
    SettableHolder<std::optional<std::string>> m_folderTargetSignal{std::nullopt};

    // ---- what the last build found, and the widgets ----
    std::optional<std::string> m_lastViewedOwner;
    std::optional<ViewedLibraryState> m_viewState;
    protocol::Ptr<protocol::Library> m_library;
    std::shared_ptr<const LibraryShape> m_shape;
    LibraryShapePreparer* m_shaper = nullptr; // shapes a large library shown first on a worker
    bool m_revealLater = false;               // the loading state shows while the shaper works
    bool m_columnPending = false;             // a large library's column is made on the next turn
    protocol::Ptr<protocol::Library> m_shapeLibrary;
    std::string m_shapeOwner; // whose library m_shape is (the view state's owner)
    VisibleContents m_visible;
    protocol::PtrList<protocol::Folder> m_crumbs;
    bool m_canWrite = false;
    bool m_building = false;
    bool m_wasBusy = false;
    bool m_focusOrderPending = false;
    LibraryRailFrame* m_frame = nullptr;
    QStackedWidget* m_body = nullptr;
    QWidget* m_placeholder = nullptr;
    std::optional<LibraryPlaceholder> m_placeholderKind;
    QWidget* m_content = nullptr;
    std::unique_ptr<LibraryContent> m_parts;
    std::unique_ptr<LibraryDragEngine> m_drag;
    std::unique_ptr<LibraryUploads> m_uploads;
};

} // namespace fc::screens
