/*
 * Builds the column of search field, navigation row and recent-folders strip once, then lets
 * setState decide from one state value what of it shows. Facts derived from the state go through
 * shared rule functions, and the outcome flows two ways: down into the child widgets and back to
 * the screen as its search-active flag. The random-song button is the part that gets replaced
 * during the header's life. setState stores what the button depends on, and placeRandomSong then
 * compares that with the key of the last button before it makes a new one.
 */
#include "screens/library/bars/library_nav_header.h"

#include "screens/library/bars/library_breadcrumb_bar.h"
#include "screens/library/bars/library_search_field.h"
#include "screens/library/bars/library_toolbar.h"
#include "screens/library/library_screen.h"
#include "ui/components/glyph_button.h"
#include "ui/components/theme_scope.h"
#include "ui/library/recent_folders_strip.h"

#include <QBoxLayout>

namespace fc::screens {

namespace {
constexpr int kNavRowHeight = 48;
constexpr int kNavRowHeightPlain = 44;
} // namespace

LibraryNavHeader::LibraryNavHeader(LibraryScreen& screen, QWidget* parent)
    : QWidget(parent)
    , m_screen(screen)
{
    setObjectName(QStringLiteral("libraryNavHeader"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_searchBox = new QWidget(this);
    auto* searchLine = new QHBoxLayout(m_searchBox);
    searchLine->setContentsMargins(12, 4, 12, 4);
    m_search = new LibrarySearchField(screen, m_searchBox);
    searchLine->addWidget(m_search);
    column->addWidget(m_searchBox);

    m_row = new QWidget(this);
    m_row->setObjectName(QStringLiteral("libraryNavRow"));
    m_rowLine = new QHBoxLayout(m_row);
    m_rowLine->setContentsMargins(8, 0, 8, 0);
    m_rowLine->setSpacing(4);
    m_crumbs = new LibraryBreadcrumbBar(screen, m_row);
    m_rowLine->addWidget(m_crumbs, 1);
    m_leadSpace = new QWidget(m_row);
    // Two empty stretch widgets decide where the button stands when there is no breadcrumb. On a
    // wide row the lead space shows and pushes the button to the right end; on a narrow row the
    // tail space shows, so the button stays left while the toggle and the actions go right. With a
    // breadcrumb both are hidden and the breadcrumb takes the stretch.
    m_rowLine->addWidget(m_leadSpace, 1);
    // The random-song button goes at index 2.
    m_tailSpace = new QWidget(m_row);
    m_rowLine->addWidget(m_tailSpace, 1);
    m_toggle = makeSearchToggle(screen, m_row);
    // Replaces the name set by makeSearchToggle, so this toggle can be told apart from the
    // toolbar's.
    m_toggle->setObjectName(QStringLiteral("libraryNavSearchToggle"));
    m_rowLine->addWidget(m_toggle);
    m_narrow = new LibraryNarrowActions(screen, m_row);
    m_rowLine->addWidget(m_narrow);
    // Everything hangs from the row's top, so the keyboard reads the row left to right.
    for (QWidget* item : std::initializer_list<QWidget*>{m_crumbs, m_toggle, m_narrow})
        m_rowLine->setAlignment(item, Qt::AlignTop);
    column->addWidget(m_row);

    // Without a notifier m_recent stays null, and setState skips the strip.
    if (const RecentFoldersNotifier* recent = screen.inputs().recentFolders) {
        m_recent = new ui::RecentFoldersStrip(*recent, {}, this);
        m_recent->setObjectName(QStringLiteral("libraryRecentFolders"));
        column->addWidget(m_recent);
    }
}

void LibraryNavHeader::setState(const LibraryNavHeaderState& s)
{
    const NavHeaderFacts facts{.widths = s.widths, .selecting = s.selecting, .searchOpen = s.searchOpen, .hasQuery = s.hasQuery};
    // 1. The search field (animated growth is left to the layout: it shows and hides at once).
    const bool fieldShown = navSearchFieldShown(facts);
    m_searchBox->setVisible(fieldShown);
    m_search->refresh();
    m_screen.publishSearchActive(librarySearchActiveFor(facts));

    // 2. The navigation row.
    m_crumbs->setPath(s.path);
    // Asked after setPath, so the answer belongs to the new path.
    const bool crumbs = m_crumbs->shows();
    const bool offered = static_cast<bool>(s.randomSong);
    const bool narrowRow = s.widths.narrow && s.narrowActions.has_value();
    const bool rowShown = narrowRow || crumbs || offered;
    m_row->setVisible(rowShown);
    // The lower height is left for a wide row that holds the breadcrumb alone: wide without a
    // random song gives 44, wide with one gives 48, and a narrow row gives 48 either way.
    m_row->setFixedHeight(narrowRow || s.widths.narrow || offered ? kNavRowHeight : kNavRowHeightPlain);
    // This and the four members set below are the input of placeRandomSong, so they must be stored
    // before it is called.
    m_randomSong = s.randomSong;
    m_randomFolderId = s.folderId;
    // The button's label is the open folder's name: the last crumb of the path.
    m_randomName = s.folderId && !s.path.empty() && s.path.back() ? std::optional(s.path.back()->name()) : std::nullopt;
    m_randomNarrowRow = narrowRow;
    m_randomBesideCrumbs = crumbs;
    placeRandomSong();
    m_leadSpace->setVisible(!crumbs && !narrowRow);
    m_tailSpace->setVisible(!crumbs && narrowRow);
    m_toggle->setVisible(narrowRow && !fieldShown);
    setSearchToggleActive(m_toggle, searchToggleActive(s.searchOpen, s.hasQuery));
    m_narrow->setVisible(narrowRow);
    // Off the narrow row an empty list goes in, which takes the controls away rather than leaving
    // old ones in the hidden widget.
    m_narrow->setActions(narrowRow ? *s.narrowActions : std::vector<LibraryToolbarAction>{}, s.busy);

    // 3. The recent folders, while no songs are selected and nothing is searched.
    if (m_recent) {
        const bool recentShown = !s.selecting && !s.hasQuery;
        // The callback holds the screen through a QPointer, so a folder opened after the screen is
        // destroyed does nothing.
        ui::RecentFoldersStripConfig config{.ownerId = s.ownerId,
                                            .folders = s.folders,
                                            .onOpen = [guard = QPointer<LibraryScreen>(&m_screen)](const std::string& id) {
                                                if (guard)
                                                    guard->openRecentFolder(id);
                                            },
                                            .currentFolderId = s.folderId,
                                            .excludedFolderIds = {},
                                            .margins = QMargins(12, 0, 12, 6)};
        m_recent->setConfig(recentShown ? std::move(config) : ui::RecentFoldersStripConfig{});
    }
}

void LibraryNavHeader::placeRandomSong()
{
    const bool offered = static_cast<bool>(m_randomSong);
    bool compact = false;
    // Off the narrow row the button stays full size. On it, a breadcrumb alone makes the button
    // compact; otherwise the header's width decides, against a limit that grows with the text: at
    // a text scale of 1.5 the limit is one and a half times kRandomSongCompactWidth.
    if (m_randomNarrowRow)
        compact = m_randomBesideCrumbs || width() < kRandomSongCompactWidth * ui::textScaleOf(this);
    // Two std::function values cannot be compared, so the key records just whether a builder is
    // set, next to the values that decide the look.
    const auto key = std::make_tuple(offered, m_randomFolderId, m_randomName, compact);
    if (m_randomKey && *m_randomKey == key)
        return;
    // Stored before the builder runs, so a builder that returns null is not asked again until the
    // key changes.
    m_randomKey = key;
    if (m_random) {
        // deleteLater leaves the old button alive until control is back in the event loop, so it
        // is hidden now to keep two buttons from showing together.
        m_random->hide();
        m_random->deleteLater();
        m_random = nullptr;
    }
    if (!offered)
        return;
    m_random = m_randomSong(compact, m_row);
    if (m_random) {
        m_random->setObjectName(QStringLiteral("libraryRandomSong"));
        // Index 0 is the breadcrumb and 1 the lead space, so the button lands just before the tail
        // space. An old button still waiting for deletion moves to 3, hidden and without taking
        // room.
        m_rowLine->insertWidget(2, m_random, 0, Qt::AlignTop);
    }
}

} // namespace fc::screens
