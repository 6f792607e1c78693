#pragma once
// What the library's bars show, decided without widgets: the toolbar's actions with when each is
// shown and enabled, the order of their menus, how they regroup when drawn compact, which layout a
// width of the screen takes, the source tiles and their badges, the tiles row's wheel, the
// selection bar's title and buttons, and when the navigation header's search field shows.

#include "screens/library/library_screen_rules.h"
#include "state/interface_preferences.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace fc::screens {

// ---- widths ----

// Below this width of the screen (not the window) the bars are narrow; from the second one up to
// the first they are in the middle band.
inline constexpr int kLibraryNarrowWidth = 720;
inline constexpr int kLibraryMiddleBandWidth = 560;
// Below this width times the text scale, the random-song button beside no breadcrumb in the narrow
// navigation row is compact.
inline constexpr double kRandomSongCompactWidth = 400;

struct LibraryBarWidths {
    bool narrow = false;
    bool middleBand = false;
    bool operator==(const LibraryBarWidths&) const = default;
};
LibraryBarWidths libraryBarWidths(int screenWidth);

// Where the toolbar's actions go.
enum class LibraryToolbarLayout {
    tabStripOnly, // below the middle band on the Library tab: the navigation row draws the actions
    middleBand,   // the tab strip, the search toggle's place, the actions compact
    oneRow,       // the tab strip, then the actions (compact when narrow; none off the Library tab)
};
LibraryToolbarLayout libraryToolbarLayout(const LibraryBarWidths& widths, bool libraryTab);

// ---- toolbar actions ----

enum class LibraryActionGroup { add, view, maintain };

enum class LibraryToolbarActionId {
    smallerTiles,
    biggerTiles,
    rowDensity,
    selectSongs,
    folderTarget,
    uploadFiles,
    importFolder,
    importFromUrl,
    newFolder,
    reanalyzeBpm,
    eraseLibrary,
};

struct LibraryToolbarAction {
    LibraryToolbarActionId id;
    LibraryActionGroup group;
    bool wideOnly = false;
    char16_t icon = 0;
    QString label;
    bool enabled = true;
    bool destructive = false;
    bool active = false;  // the icon in the full-contrast colour
    bool primary = false; // listed first in its menu
    bool operator==(const LibraryToolbarAction&) const = default;
};

struct LibraryToolbarFacts {
    bool libraryTab = true;
    bool canWrite = false;
    bool inRoom = false;
    bool busy = false;
    // Library-wide maintenance (the library's re-analysis, erasing) always acts on the own library,
    // so it is offered only while that one is shown.
    bool ownLibrary = false;
    double tileSize = LibraryTileSizeNotifier::initialSize;
    LibraryRowDensity density = LibraryRowDensity::compact;
    bool folderOpen = false;
    std::optional<double> folderTargetBpm = std::nullopt;
};

// The actions in table order; none off the Library tab.
std::vector<LibraryToolbarAction> libraryToolbarActions(const LibraryToolbarFacts& facts);

// One line of a menu: an action, or the divider before the destructive ones.
struct LibraryMenuLine {
    std::optional<LibraryToolbarAction> action;
    bool divider() const { return !action; }
    bool operator==(const LibraryMenuLine&) const = default;
};
// Primary non-destructive actions first, the other non-destructive ones next, the destructive last,
// each in list order; a divider before the first destructive one unless it comes first.
std::vector<LibraryMenuLine> actionMenuLines(const std::vector<LibraryToolbarAction>& actions);

// The toolbar's controls for a list of actions: the view options menu (never when compact: the view
// actions other than the wide-only ones join the library actions, after them), the library actions
// menu and the add menu, each empty when it is not drawn.
struct LibraryToolbarMenus {
    std::vector<LibraryToolbarAction> view;
    std::vector<LibraryToolbarAction> maintain;
    std::vector<LibraryToolbarAction> add;
    bool operator==(const LibraryToolbarMenus&) const = default;
};
LibraryToolbarMenus libraryToolbarMenus(const std::vector<LibraryToolbarAction>& actions, bool compact);

// The menu's labels, "—" for the divider (for tests and logs).
QStringList menuLabels(const std::vector<LibraryMenuLine>& lines);

// ---- source tiles ----

// The digits a sublabel starts with, else the whole sublabel: counts read as bare numbers.
QString shortenSublabel(const QString& sublabel);

struct SourceTileFacts {
    LibraryTab tab = LibraryTab::library;
    qint64 songCount = 0;
    // The member's display name while a member's library is shown; none for the own.
    std::optional<QString> ownerName = std::nullopt;
    qint64 playlistCount = 0;
    bool appleMusicConfigured = false;
    bool appleMusicLinked = false;
};

struct SourceTileSpec {
    LibraryTab tab;
    QString label;
    QString sublabel;
    char16_t icon = 0;
    quint32 color = 0; // 0: the muted text colour
    bool selected = false;
    // The own library without a linked Apple Music account: the tile opens the player page instead.
    bool needsLink = false;
    // The badge: "Link" for a tile that needs a link, else the shortened sublabel (none when compact).
    std::optional<QString> badge(bool compact) const;
    bool operator==(const SourceTileSpec&) const = default;
};
std::vector<SourceTileSpec> sourceTiles(const SourceTileFacts& facts);

inline constexpr quint32 kSpotifyGreen = 0xFF1DB954;
inline constexpr quint32 kAppleMusicRed = 0xFFFA243C;

// A wheel over the tiles row: the horizontal delta when there is one, else the vertical; the new
// offset clamped to 0..extent; none (the event goes on to the page) for a zero delta or when the
// offset would stay where it is.
std::optional<double> tilesWheelOffset(double offset, double extent, double deltaX, double deltaY);

// ---- selection bar ----

struct SelectionBarState {
    QString title;
    bool selectAllEnabled = false;
    bool showsAddToQueue = false;
    // The move picker lists the own library's folders: moving is offered in the own library only.
    bool showsMove = false;
    bool showsDelete = false;
    bool bulkEnabled = false; // add, move and delete
    bool operator==(const SelectionBarState&) const = default;
};
SelectionBarState selectionBarState(int selected, int shown, bool busy, bool inRoom, bool canWrite, bool ownLibrary);

// ---- navigation header ----

struct NavHeaderFacts {
    LibraryBarWidths widths;
    bool selecting = false;
    bool searchOpen = false;
    bool hasQuery = false; // the trimmed search text is not empty
};
// Whether the search field shows, and whether the library search counts as active for the room.
bool navSearchFieldShown(const NavHeaderFacts& facts);
bool librarySearchActiveFor(const NavHeaderFacts& facts);
// Whether the search toggle is drawn lit ("Hide search").
inline bool searchToggleActive(bool searchOpen, bool hasQuery) { return searchOpen || hasQuery; }

} // namespace fc::screens
