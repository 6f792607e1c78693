#include "screens/library/library_screen.h"

#include "l10n/app_localizations.h"
#include "l10n/library_texts.h"
#include "screens/library/bars/library_search_field.h"
#include "screens/library/browse/library_browse_view.h"
#include "screens/library/library_chrome.h"
#include "screens/library/library_drag.h"
#include "screens/library/library_rail.h"
#include "screens/library/library_shape_preparer.h"
#include "screens/library/library_content.h"
#include "screens/library/library_uploads.h"
#include "screens/library/search/inline_search_results.h"
#include "services/rest/humanize_error.h"
#include "ui/art/cover_pipeline.h"
#include "ui/components/theme_scope.h"
#include "ui/navigation/app_routes.h"
#include "ui/overlays/app_sheet.h"
#include "ui/overlays/notices.h"
#include "util/background_release.h"
#include "util/detached_task.h"

#include <QApplication>
#include <QBoxLayout>
#include <QEvent>
#include <QStackedWidget>
#include <QTimer>

namespace fc::screens {

using l10n::LibraryTexts;

LibraryScreen::LibraryScreen(LibraryScreenInputs inputs, bool embedded, QWidget* parent)
    : QWidget(parent)
    , m_in(std::move(inputs))
    , m_embedded(embedded)
    , m_parts(std::make_unique<LibraryContent>(*this))
    , m_drag(std::make_unique<LibraryDragEngine>(*this))
{
    setObjectName(QStringLiteral("libraryScreen"));
    if (m_in.memory) {
        m_tab = m_in.memory->tab;
        m_folderId = m_in.memory->folderId;
        m_openPlaylistId = m_in.memory->openPlaylistId;
    }
    setAccessibleName(LibraryTexts::tabLibrary());
    // Initialisation: the cover cache's limits, the screen's actions, and the signals it follows.
    (m_in.covers ? *m_in.covers : ui::CoverImagePipeline::shared()).configureCoverImageCache();
    m_actions = std::make_unique<LibraryActions>(m_in.actions, [guard = QPointer<LibraryScreen>(this)](const QString& text) {
        if (guard)
            guard->showError(text);
    });
    connect(&m_selection, &LibrarySelection::changed, this, &LibraryScreen::onSelectionChanged);
    connect(&m_in.folderJump, &StateHolder::changed, this, &LibraryScreen::onFolderJump);

    // What the build watches; the owner is followed on its own (switching clears and refetches).
    m_lastViewedOwner = m_in.viewedOwner.value();
    connect(&m_in.viewedOwner, &StateHolder::changed, this, &LibraryScreen::onViewedOwnerChanged);
    for (const StateHolder* input : std::initializer_list<const StateHolder*>{
             &m_in.viewed.library(), &m_in.rail.room, &m_in.rail.connection, &m_in.actions.library, &m_in.appleMusicConfigured,
             &m_in.viewed.playlists(), &m_in.playlists.playlists})
        connect(input, &StateHolder::changed, this, &LibraryScreen::build);
    // A waiting link, or a REST client that arrives, is imported while the screen can act.
    for (const StateHolder* input : std::initializer_list<const StateHolder*>{&m_in.pendingImportUrl, &m_in.libraryApi})
        connect(input, &StateHolder::changed, this, [this] {
            if (canUseRef())
                maybeConsumePendingUrl();
        });
    // A link skipped while an operation ran is taken up when it ends.
    connect(&m_actions->status(), &StateHolder::changed, this, [this] {
        const bool busyNow = m_actions->busy();
        const bool ended = m_wasBusy && !busyNow;
        m_wasBusy = busyNow;
        if (ended && canUseRef())
            maybeConsumePendingUrl();
    });

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    if (!m_embedded)
        outer->addWidget(ui::pageTopBar(LibraryTexts::tabLibrary(), this));
    m_frame = new LibraryRailFrame(m_in.rail, m_embedded, [this](const std::string& chosen) { onRailSelect(chosen, ownUserId()); }, this);
    connect(m_frame, &LibraryRailFrame::railChanged, this, &LibraryScreen::scheduleFocusOrder);
    m_uploads = std::make_unique<LibraryUploads>(*this);
    m_shaper = new LibraryShapePreparer(this);
    connect(m_shaper, &LibraryShapePreparer::prepared, this, &LibraryScreen::build);
    m_body = new QStackedWidget(m_frame);
    m_body->setObjectName(QStringLiteral("libraryBody"));
    m_frame->setContent(m_body);
    followSearchSignals();
    outer->addWidget(m_frame, 1);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor::fromRgba(ui::themeOf(parent ? parent : this).colors.surface));
    setPalette(palette);

    build();
    // The content column (its bars above all) is made with the first library shown; while a large
    // one is shaped, it is made on the next turn instead of in this one (and so it is when the build
    // put it off).
    if (m_shaper->busy())
        onNextTurn([this] { ensureContent(); });
    else if (!m_columnPending)
        ensureContent();
    // A turn of the event loop, not a wait: a QTimer, not the Scheduler (virtual time would hold it).
    // After the first frame: the mount counts, and a waiting link and folder jump are carried out.
    QTimer::singleShot(0, this, &LibraryScreen::afterFirstFrame);
}

LibraryScreen::~LibraryScreen()
{
    m_active = false;
    // The mount and the search mode are released once the screen has gone.
    if (LibraryMountedNotifier* mounted = m_mountedNotifier)
        QMetaObject::invokeMethod(mounted, [mounted] { mounted->unregisterScreen(); }, Qt::QueuedConnection);
    if (LibrarySearchActive* search = m_searchActive)
        QMetaObject::invokeMethod(search, [search, screen = static_cast<QObject*>(this)] { search->release(screen); }, Qt::QueuedConnection);
    m_actions->dispose();
    // The parts point into the screen: they go before its members.
    delete m_frame;
    m_parts.reset();
}

void LibraryScreen::afterFirstFrame()
{
    if (!canUseRef())
        return;
    m_window = window();
    m_searchActive = &m_in.searchActive;
    m_mountedNotifier = &m_in.mounted;
    m_mountedNotifier->registerScreen();
    maybeConsumePendingUrl();
    // Mounted just after Ctrl+K (the room switched to its music place for it): the search opens here.
    if (m_in.searchFocus.hasFreshRequest())
        focusSearch();
    onFolderJump();
}

bool LibraryScreen::event(QEvent* event)
{
    // Taken out of its window (a parent of none), the screen is inactive until it is put back.
    if (event->type() == QEvent::ParentChange)
        setActive(parentWidget() != nullptr);
    return QWidget::event(event);
}

void LibraryScreen::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    if (!active || !m_mountedNotifier)
        return;
    m_window = window();
    // Back in a window: whatever waited while it could not act.
    maybeConsumePendingUrl();
    onFolderJump();
}

bool LibraryScreen::inRoom() const
{
    return m_in.rail.room.value() != nullptr;
}

std::optional<std::string> LibraryScreen::ownUserId() const
{
    const auto& user = m_in.rail.connection.value().user();
    return user ? std::optional(user->id()) : std::nullopt;
}

ViewedLibrarySource LibraryScreen::viewedSource() const
{
    const ViewedLibraryNotifier& viewed = m_in.viewed.library();
    ViewedLibrarySource source{.current = std::nullopt, .hasError = viewed.error() != nullptr, .isLoading = viewed.isLoading()};
    if (viewed.value())
        source.current = *viewed.value();
    return source;
}

// ---- the build ----

void LibraryScreen::build()
{
    if (m_building)
        return;
    m_building = true;
    // The place is kept also while a library loads, so a Music place rebuilt meanwhile opens it again.
    if (m_in.memory)
        *m_in.memory = {.tab = m_tab, .folderId = m_folderId, .openPlaylistId = m_openPlaylistId};
    const ViewedLibrarySource source = viewedSource();
    const std::optional<std::string> user = ownUserId();
    const auto& connectionUser = m_in.rail.connection.value().user();
    ViewedLibraries& viewed = m_in.viewed;
    const protocol::Room* room = m_in.rail.room.value().get();
    std::optional<ViewedLibraryState> shownState = m_viewState;
    m_viewState = resolveViewState(source, {.viewedOwner = m_in.viewedOwner.value(),
                                            .ownUserId = user,
                                            .cacheHolds = [&viewed](const std::string& owner) { return viewed.cache().libraryFor(owner).has_value(); },
                                            .peekCached = [&viewed, room](const std::string& owner) { return peekCachedSharedView(viewed.cache(), owner, room); },
                                            .ownLibrary = m_in.actions.library.value(),
                                            .ownDisplayName = connectionUser ? std::optional(connectionUser->displayName()) : std::nullopt});
    if (!m_viewState) {
        m_library = nullptr;
        showPlaceholder(placeholderOf(source, user.has_value()));
        m_building = false;
        scheduleFocusOrder();
        emit built();
        return;
    }
    // The own library follows its holder; a member's is the view's.
    m_library = m_viewState->isOwn && m_in.actions.library.value() ? m_in.actions.library.value() : m_viewState->library;
    // A large library the page has no shape of yet is shaped on a worker; the page shows its loading
    // state until the shape is there. Another owner's library has none of the previous shape's ids,
    // so a shape made from it would take nothing over: it is shaped on the worker like a first
    // opening; and so is one that arrives while the page shows no library (after a sign-out, or
    // its loading state), which has nothing to go on showing.
    const bool otherOwner = m_shape && m_viewState->ownerId != m_shapeOwner;
    const bool showsNone = !shownState || !shownState->library;
    const bool shapeLater
        = m_library && (!m_shape || otherOwner || showsNone) && !holdsLibraryShape(m_library) && shapesOnWorker(*m_library);
    // A later value of a large library, the own pushed by the server after every change or a
    // member's fetched again (after a write, or for her new art), is all new records: its shape and
    // its folder-art index took the window tens of milliseconds at tens of thousands of songs. It is
    // shaped on the worker too, while the page goes on showing the value it shows, as it is; the
    // newest value wins.
    const bool refreshLater = !shapeLater && m_library && m_shape && m_library != m_shapeLibrary && shownState
                              && shownState->library == m_shapeLibrary && !holdsLibraryShape(m_library) && shapesOnWorker(*m_library);
    m_shaper->prepare(shapeLater || refreshLater ? m_library : nullptr, m_folderId);
    if (refreshLater) {
        m_viewState = std::move(shownState);
        m_library = m_shapeLibrary;
    }
    // A large library shaped already (by another page) still shows over three turns when the page
    // has no column yet: making the column, listing the folder and painting the first rows took a
    // frame and more together. The loading state shows in the first; the column is made in the
    // next, and filled behind the loading state and shown as after a shaping.
    const bool columnLater = !shapeLater && m_library && !m_content && shapesOnWorker(*m_library);
    if (columnLater && !m_columnPending) {
        m_columnPending = true;
        onNextTurn([this] {
            m_columnPending = false;
            ensureContent();
            onNextTurn([this] { build(); });
        });
    }
    if (shapeLater || columnLater) {
        m_library = nullptr;
        m_viewState.reset();
        m_revealLater = true;
        showPlaceholder(LibraryPlaceholder::skeleton);
        m_building = false;
        scheduleFocusOrder();
        emit built();
        return;
    }
    m_canWrite = m_viewState->isOwn || m_viewState->canWrite;
    m_uploads->maybeConsumePendingDrop(m_library);
    m_uploads->update();
    if (m_library) {
        if (!m_shape || m_shapeLibrary != m_library) {
            releaseInBackground(std::exchange(m_shape, sharedLibraryShape(m_library)));
            m_shapeLibrary = m_library;
            m_shapeOwner = m_viewState->ownerId;
        }
        ensureFolderView(m_library);
        m_visible = visibleContents(m_library, {.folders = *m_viewFolders, .tracks = *m_viewTracks}, m_heldOrder, m_hiddenItemId);
        m_crumbs = breadcrumb(*m_shape, m_folderId);
    } else {
        m_visible = {};
        m_crumbs = {};
    }
    m_nav = trackNavDepth(m_nav, static_cast<int>(m_crumbs.size()));
    m_scaleAlignment = computeScaleAlignment(m_nav.deeper, m_openOrigin, switcherRegion());
    if (m_revealLater) {
        // Just shaped: the column is brought up to date behind the loading state, and shown (laid
        // out and painted) on the next turn.
        m_revealLater = false;
        ensureContent();
        onNextTurn([this] {
            if (!m_viewState || !m_library)
                return;
            showContent();
            // The reading order was settled while the column was hidden: it is settled again now
            // that it shows (showContent() gives the search field the focus it waited for).
            scheduleFocusOrder();
        });
    } else {
        showContent();
    }
    m_parts->update();
    updateSearchActive();
    m_building = false;
    scheduleFocusOrder();
    emit built();
}

void LibraryScreen::scheduleFocusOrder()
{
    if (m_focusOrderPending)
        return;
    m_focusOrderPending = true;
    // A turn of the event loop, not a wait: a QTimer, not the Scheduler (virtual time would hold it).
    // Once the rebuilt parts are laid out.
    QTimer::singleShot(0, this, [this] {
        m_focusOrderPending = false;
        orderTabChainByReading(this);
    });
}

void LibraryScreen::ensureFolderView(const protocol::Ptr<protocol::Library>& library)
{
    if (m_viewFolders && library == m_viewLibrary && m_folderId == m_viewFolderId)
        return;
    // A value that moved no folder and changed no song (a rename) shows the same songs here: the
    // longest list is kept; the folders are listed again, their records being new.
    const bool sameSongs = m_viewTracks && m_folderId == m_viewFolderId && m_viewShape && m_viewShape->sharesPlacesWith(*m_shape);
    m_viewLibrary = library;
    m_viewFolderId = m_folderId;
    // A value shaped on the worker came with the listing of the folder open then.
    if (std::optional<LibraryShapePreparer::Listing> listed = m_shaper->takeListing(library, m_folderId)) {
        m_viewFolders = std::move(listed->folders);
        m_viewTracks = std::move(listed->tracks);
    } else {
        m_viewFolders = childFolders(*m_shape, m_folderId);
        if (!sameSongs)
            m_viewTracks = folderTracks(*m_shape, m_folderId);
    }
    releaseInBackground(std::exchange(m_viewShape, m_shape));
}

std::optional<QRectF> LibraryScreen::switcherRegion() const
{
    const QWidget* region = m_parts->switcher();
    if (!region || region->width() <= 0 || region->height() <= 0 || !region->isVisible())
        return std::nullopt;
    return QRectF(QRect(region->mapToGlobal(QPoint(0, 0)), region->size()));
}

void LibraryScreen::showPlaceholder(LibraryPlaceholder kind)
{
    // The column goes behind the placeholder: a search field that held the focus takes it again
    // when the column shows.
    const QWidget* focused = QApplication::focusWidget();
    if (m_searchOpen && focused && m_content && m_body->currentWidget() == m_content && m_content->isAncestorOf(focused)) {
        const auto* field = m_content->findChild<const LibrarySearchField*>();
        m_searchFocusLater = m_searchFocusLater || (field && field->isAncestorOf(focused));
    }
    const std::exception_ptr error = m_in.viewed.library().error();
    if (!m_placeholder || m_placeholderKind != kind || kind == LibraryPlaceholder::error) {
        if (m_placeholder) {
            m_body->removeWidget(m_placeholder);
            m_placeholder->hide();
            m_placeholder->deleteLater();
        }
        m_placeholder = makeLibraryPlaceholder(kind, error,
                                               [guard = QPointer<LibraryScreen>(this)] {
                                                   if (!guard)
                                                       return;
                                                   guard->m_in.viewedOwner.set(std::nullopt);
                                                   guard->m_in.viewed.library().rebuild();
                                               },
                                               m_body);
        m_placeholderKind = kind;
        m_body->addWidget(m_placeholder);
    }
    m_body->setCurrentWidget(m_placeholder);
}

void LibraryScreen::onNextTurn(std::function<void()> step)
{
    // A posted call runs in the turn under way (after its events and paint), and so does a timer
    // already due when the turn began; a timer started from that posted call is due on the next.
    // A turn of the event loop, not a wait: a QTimer, not the Scheduler (virtual time would hold it).
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, [timer, step = std::move(step)] {
        timer->deleteLater();
        step();
    });
    QMetaObject::invokeMethod(timer, [timer] { timer->start(0); }, Qt::QueuedConnection);
}

void LibraryScreen::ensureContent()
{
    if (m_content)
        return;
    m_content = m_parts->build(m_body);
    m_body->addWidget(m_content);
    followContentWidth();
    m_uploads->update(); // the drop region made with the column takes drops only where the user may write
}

void LibraryScreen::showContent()
{
    ensureContent();
    if (m_placeholder) {
        m_body->removeWidget(m_placeholder);
        m_placeholder->hide();
        m_placeholder->deleteLater();
        m_placeholder = nullptr;
        m_placeholderKind.reset();
    }
    m_body->setCurrentWidget(m_content);
    if (std::exchange(m_searchFocusLater, false) && m_searchOpen)
        emit searchFocusRequested();
}

void LibraryScreen::requestSearchFocus()
{
    // The field is hidden while the loading state stands in for the column.
    if (!m_content || m_body->currentWidget() != m_content)
        m_searchFocusLater = true;
    else
        emit searchFocusRequested();
}

// ---- owners, tabs and folders ----

void LibraryScreen::onViewedOwnerChanged()
{
    const std::optional<std::string> owner = m_in.viewedOwner.value();
    if (owner == m_lastViewedOwner)
        return;
    m_lastViewedOwner = owner;
    clearOwnerScopedState();
    refetchViewedContent();
}

void LibraryScreen::onRailSelect(const std::string& chosenUserId, const std::optional<std::string>& ownUserId)
{
    clearOwnerScopedState();
    m_in.viewedOwner.set(ownUserId && chosenUserId == *ownUserId ? std::nullopt : std::optional(chosenUserId));
    refetchViewedContent();
}

void LibraryScreen::clearOwnerScopedState()
{
    m_selection.exit();
    m_folderId.reset();
    m_openPlaylistId.reset();
    m_openAppleMusicPlaylist.reset();
    build();
}

void LibraryScreen::refetchViewedContent()
{
    m_in.viewed.library().rebuild();
    m_in.viewed.playlists().rebuild();
    m_in.viewed.spotifyPlaylists().rebuild();
    m_in.viewed.appleMusicPlaylists().rebuild();
}

void LibraryScreen::openFolder(const std::optional<std::string>& folderId, const std::optional<QRectF>& origin)
{
    m_folderId = folderId;
    m_openOrigin = origin;
    build();
    if (folderId)
        m_actions->maybeSyncOnOpen(*folderId);
}

void LibraryScreen::openCrumb(const std::optional<std::string>& folderId)
{
    m_folderId = folderId;
    build();
}

void LibraryScreen::goHome()
{
    m_folderId.reset();
    m_openPlaylistId.reset();
    build();
}

void LibraryScreen::openRecentFolder(const std::string& folderId)
{
    m_folderId = folderId;
    m_openPlaylistId.reset();
    build();
}

void LibraryScreen::onSelectTab(LibraryTab tab)
{
    const TabChoice choice = chooseTab(m_tab, tab);
    m_tab = choice.tab;
    if (choice.clearFolder)
        m_folderId.reset();
    if (choice.clearPlaylist)
        m_openPlaylistId.reset();
    if (choice.clearAppleMusicPlaylist)
        m_openAppleMusicPlaylist.reset();
    build();
}

void LibraryScreen::setOpenPlaylistId(const std::optional<std::string>& playlistId)
{
    if (playlistId == m_openPlaylistId)
        return;
    m_openPlaylistId = playlistId;
    // A turn of the event loop, not a wait: a QTimer, not the Scheduler (virtual time would hold it).
    if (m_building) // the list found it gone during this build: the next frame shows the list
        QTimer::singleShot(0, this, &LibraryScreen::build);
    else
        build();
}

void LibraryScreen::setOpenAppleMusicPlaylist(const std::optional<AppleMusicPlaylistSummary>& playlist)
{
    m_openAppleMusicPlaylist = playlist;
    build();
}

void LibraryScreen::onSelectionChanged()
{
    if (m_selection.active() == m_lastSelectionMode)
        return;
    m_lastSelectionMode = m_selection.active();
    build();
}

// ---- lookups, dialogs and notices ----

protocol::Ptr<protocol::Folder> LibraryScreen::folderById(const protocol::Library* library, const std::optional<std::string>& folderId)
{
    if (!library || !folderId)
        return nullptr;
    // Of two records with one id the later is the one shown (LibraryShape).
    const auto& folders = library->folders();
    for (auto it = folders.rbegin(); it != folders.rend(); ++it) {
        if (*it && (*it)->id() == *folderId)
            return *it;
    }
    return nullptr;
}

protocol::Ptr<protocol::Folder> LibraryScreen::viewedFolderById(const std::optional<std::string>& folderId) const
{
    const auto& value = m_in.viewed.library().value();
    if (!value || !*value)
        return nullptr;
    return folderById((*value)->library.get(), folderId);
}

std::optional<std::string> LibraryScreen::memberDisplayName(const std::string& userId) const
{
    if (const auto& room = m_in.rail.room.value()) {
        for (const auto& member : room->members()) {
            if (member && member->userId() == userId)
                return member->displayName();
        }
    }
    return std::nullopt;
}

QCoro::Task<std::optional<QString>> LibraryScreen::promptText(QString submitLabel, QString title, std::optional<QString> hint,
                                                              QString initial)
{
    // Named values: awaited calls take no temporaries.
    ui::PromptOptions options{.hint = std::move(hint), .initial = std::move(initial), .submitLabel = std::move(submitLabel)};
    std::optional<QString> text = co_await ui::promptText(this, title, std::move(options));
    co_return text;
}

void LibraryScreen::showError(const QString& message)
{
    if (!isActive())
        return;
    ui::showAppSnackBar(this, message, {.actionLabel = std::nullopt, .onAction = {}, .tone = ui::AppToast::error});
}

QCoro::Task<> LibraryScreen::createPlaylistFromLibraryHeader()
{
    const QPointer<LibraryScreen> guard(this);
    std::shared_ptr<PlaylistsApi> service = m_in.playlistsApi.value();
    if (!service)
        co_return;
    const std::optional<QString> answer =
        co_await promptText(LibraryTexts::newPlaylistCreate(), LibraryTexts::newPlaylistTitle(), LibraryTexts::newPlaylistHint());
    if (!answer || answer->trimmed().isEmpty())
        co_return;
    QString name = answer->trimmed();
    try {
        co_await service->createPlaylist(std::move(name));
    } catch (...) {
        if (guard)
            guard->showError(humanizeError(std::current_exception()));
    }
}

} // namespace fc::screens
