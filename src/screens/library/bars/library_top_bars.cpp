/*
 * Stacks the toolbar, the selection bar and the navigation header, and feeds them from the library
 * screen. Data flows one way: refresh() reads the screen and its inputs, works out the tiles and
 * actions, and hands each bar drawn from it a whole new state. It runs at the end of construction,
 * on change signals, and on resizes that cross a layout limit. The width bands it stores are what
 * resizeEvent() compares against, and two flags keep it from nesting and from queuing the focus
 * ordering twice.
 */
#include "screens/library/bars/library_top_bars.h"

#include "screens/accounts/linked_accounts_model.h"
#include "screens/library/bars/library_nav_header.h"
#include "screens/library/bars/library_selection_bar.h"
#include "screens/library/bars/library_toolbar.h"
#include "screens/library/browse/library_browse_rules.h"
#include "screens/library/library_chrome.h"
#include "screens/library/library_screen.h"
#include "ui/components/theme_scope.h"

#include <QBoxLayout>
#include <QPointer>
#include <QResizeEvent>
#include <QTimer>

namespace fc::screens {

LibraryTopBars::LibraryTopBars(LibraryScreen& screen, QWidget* parent)
    : QWidget(parent)
    , m_screen(screen)
{
    setObjectName(QStringLiteral("libraryTopBars"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The tile callback holds a guarded pointer instead of the reference, so a tap that arrives
    // after the screen is destroyed does nothing.
    const QPointer<LibraryScreen> guard(&screen);
    m_toolbar = new LibraryToolbar(
        screen,
        [guard](const SourceTileSpec& tile) {
            if (!guard)
                return;
            // A tile that still needs its link opens the player, when that input is set, and
            // returns before onSelectTab(), so the tab shown does not change.
            if (tile.needsLink) {
                if (guard->inputs().openAppleMusicPlayer)
                    guard->inputs().openAppleMusicPlayer();
                return;
            }
            guard->onSelectTab(tile.tab);
        },
        this);
    column->addWidget(m_toolbar);
    m_selectionBar = new LibrarySelectionBar(screen, this);
    column->addWidget(m_selectionBar);
    m_navHeader = new LibraryNavHeader(screen, this);
    column->addWidget(m_navHeader);
    // The width hint is ignored, so the bars take the width they are given, which refresh() then
    // measures; the height follows the layout.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);

    const LibraryScreenInputs& in = screen.inputs();
    connect(&screen.actions().status(), &StateHolder::changed, this, &LibraryTopBars::refresh);
    connect(&screen.selection(), &LibrarySelection::changed, this, &LibraryTopBars::refresh);
    // The first three inputs are pointers that may be null and are skipped then; the two playlist
    // holders are addresses of existing objects.
    for (const StateHolder* input : std::initializer_list<const StateHolder*>{
             in.tileSize, in.rowDensity, in.linkedAccounts, &in.playlists.playlists, &in.viewed.playlists()})
        if (input)
            connect(input, &StateHolder::changed, this, &LibraryTopBars::refresh);
    refresh();
}

void LibraryTopBars::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Besides the bands, the random-song button's compact width (the header spans the bars).
    const double compactBelow = kRandomSongCompactWidth * ui::textScaleOf(this);
    // True only when the old and new widths lie on different sides of the limit. A first resize
    // has an old width of -1, which counts as below, so opening wide also refreshes.
    const bool crossedCompact = (event->size().width() < compactBelow) != (event->oldSize().width() < compactBelow);
    if (libraryBarWidths(event->size().width()) != m_widths || crossedCompact)
        refresh();
}

std::vector<LibraryToolbarAction> LibraryTopBars::actions() const
{
    const LibraryScreenInputs& in = m_screen.inputs();
    // The folder is null when none matches the id; folderOpen and folderTargetBpm both derive from
    // this one lookup, so they cannot disagree.
    const auto folder = LibraryScreen::folderById(m_screen.library().get(), m_screen.folderId());
    return libraryToolbarActions({.libraryTab = m_screen.tab() == LibraryTab::library,
                                  .canWrite = m_screen.canWrite(),
                                  .inRoom = m_screen.inRoom(),
                                  .busy = m_screen.busy(),
                                  .ownLibrary = m_screen.showsOwnLibrary(),
                                  .tileSize = in.tileSize ? in.tileSize->value() : LibraryTileSizeNotifier::initialSize,
                                  .density = effectiveRowDensity(in.rowDensity ? in.rowDensity->value() : std::nullopt),
                                  .folderOpen = folder != nullptr,
                                  .folderTargetBpm = folder ? folder->targetBpm() : std::nullopt});
}

void LibraryTopBars::refresh()
{
    // A signal raised by the calls below can lead back here. Such a nested call is dropped, not
    // repeated afterwards.
    if (m_refreshing)
        return;
    m_refreshing = true;
    const LibraryScreenInputs& in = m_screen.inputs();
    // Stored before the bars are updated, because resizeEvent() skips widths that still give these
    // same bands.
    m_widths = libraryBarWidths(width());
    const bool libraryTab = m_screen.tab() == LibraryTab::library;
    const bool selecting = m_screen.selection().active();
    const bool busy = m_screen.busy();
    const bool hasQuery = !m_screen.searchQuery().isEmpty();
    const auto& view = m_screen.viewState();

    // The tiles.
    SourceTileFacts facts{.tab = m_screen.tab()};
    if (const auto& library = m_screen.library())
        facts.songCount = static_cast<qint64>(library->tracks().size());
    if (view && !view->isOwn)
        facts.ownerName = QString::fromStdString(view->ownerName);
    facts.playlistCount = static_cast<qint64>(in.viewed.watchPlaylistsForSelectedOwner().size());
    const AsyncValue<bool>& appleMusic = in.appleMusicConfigured;
    // While the setting is loading it counts as not configured, even if an earlier value is still
    // held.
    facts.appleMusicConfigured = !appleMusic.isLoading() && appleMusic.value().value_or(false);
    facts.appleMusicLinked = in.linkedAccounts && isLinked(accountFor(in.linkedAccounts->list(), protocol::LinkedAccountPlatform::appleMusic));

    // Made once, so the toolbar and the header's narrow actions work from the same list.
    const std::vector<LibraryToolbarAction> offered = actions();
    m_toolbar->setVisible(!selecting);
    m_selectionBar->setVisible(selecting);
    // Set even while the toolbar is hidden by a selection, so it is current when it returns. The
    // two search flags are opposites: the toggle has its place here exactly while it is not
    // active.
    m_toolbar->setState({.widths = m_widths,
                         .libraryTab = libraryTab,
                         .tiles = sourceTiles(facts),
                         .actions = offered,
                         .busy = busy,
                         .searchToggle = !searchToggleActive(m_screen.searchOpen(), hasQuery),
                         .searchToggleActive = searchToggleActive(m_screen.searchOpen(), hasQuery)});
    if (selecting)
        m_selectionBar->refresh();

    // Without a view on the Library tab the header is hidden and neither branch below runs, so the
    // search state last published stays.
    m_navHeader->setVisible(libraryTab && view.has_value());
    if (libraryTab && view) {
        LibraryNavHeaderState header{.widths = m_widths,
                                     .selecting = selecting,
                                     .searchOpen = m_screen.searchOpen(),
                                     .hasQuery = hasQuery,
                                     .path = m_screen.crumbs(),
                                     .randomSong = m_screen.randomSongButton(),
                                     .narrowActions = std::nullopt,
                                     .busy = busy,
                                     .ownerId = view->ownerId,
                                     .folders = m_screen.library() ? m_screen.library()->folders() : protocol::PtrList<protocol::Folder>{},
                                     .folderId = m_screen.folderId()};
        // The narrow actions exist outside selection mode and outside the middle band.
        if (!selecting && !m_widths.middleBand)
            header.narrowActions = offered;
        m_navHeader->setState(header);
    } else if (!libraryTab) {
        // The header is not updated on the other tabs, so the search is reported inactive from
        // here.
        m_screen.publishSearchActive(false);
    }
    // Cleared only here: an early return added above would leave it set and block every later
    // refresh.
    m_refreshing = false;
    // Controls made anew join the end of the focus chain: Tab follows the reading order again once
    // they are laid out.
    if (!m_focusOrderPending) {
        // Several refreshes in one turn of the event loop share a single reordering.
        m_focusOrderPending = true;
        // A turn of the event loop, not a wait: a QTimer, not the Scheduler (virtual time would hold it).
        QTimer::singleShot(0, this, [this] {
            // Cleared before the reordering, so a refresh that comes after this point can queue
            // another one.
            m_focusOrderPending = false;
            orderTabChainByReading(&m_screen);
        });
    }
}

} // namespace fc::screens
