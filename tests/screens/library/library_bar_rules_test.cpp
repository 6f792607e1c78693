// The library bars' rules without widgets: the toolbar's actions and their menus (wide and compact,
// own and member libraries, busy, tile sizes, the folder target), the layout by width, the source
// tiles and their badges, the tiles row's wheel, the selection bar and the header's search field.
#include "screens/library/bars/library_bar_rules.h"

#include <gtest/gtest.h>

namespace fc::screens {
namespace library_bar_rules_test { // a batched build compiles this file with others
namespace {

using Facts = LibraryToolbarFacts;

// What a wide toolbar's three menus read.
struct Menus {
    QStringList view, maintain, add;
};

Menus menusOf(const Facts& facts, bool compact)
{
    const LibraryToolbarMenus menus = libraryToolbarMenus(libraryToolbarActions(facts), compact);
    return {menuLabels(actionMenuLines(menus.view)), menuLabels(actionMenuLines(menus.maintain)), menuLabels(actionMenuLines(menus.add))};
}

// The own library, a folder open, a room open, nothing running, comfortable rows.
Facts ownInRoom()
{
    return {.libraryTab = true, .canWrite = true, .inRoom = true, .busy = false, .ownLibrary = true,
            .density = LibraryRowDensity::comfortable, .folderOpen = true};
}

const LibraryToolbarAction* find(const std::vector<LibraryToolbarAction>& actions, const QString& label)
{
    for (const auto& action : actions)
        if (action.label == label)
            return &action;
    return nullptr;
}

TEST(LibraryBarRules, TheOwnLibrarysMenusReadAsListedWideAndCompact)
{
    const Menus wide = menusOf(ownInRoom(), false);
    EXPECT_EQ(wide.view, (QStringList{"Smaller tiles", "Bigger tiles", "Compact rows"}));
    EXPECT_EQ(wide.maintain, (QStringList{"Select songs…", "Set folder target BPM…", "Re-analyze BPM", "—", "Erase library…"}));
    EXPECT_EQ(wide.add, (QStringList{"Upload files…", "Import from URL…", "Import folder…", "New folder…"}));

    const Menus compact = menusOf(ownInRoom(), true);
    EXPECT_TRUE(compact.view.isEmpty()) << "the view options join the library actions";
    EXPECT_EQ(compact.maintain,
              (QStringList{"Select songs…", "Set folder target BPM…", "Re-analyze BPM", "Compact rows", "—", "Erase library…"}));
    EXPECT_EQ(compact.add, wide.add);

    // Every entry of the add menu works while nothing is busy.
    const auto actions = libraryToolbarActions(ownInRoom());
    EXPECT_TRUE(find(actions, "Upload files…")->enabled);
    EXPECT_TRUE(find(actions, "Import folder…")->enabled);
    EXPECT_TRUE(find(actions, "Import from URL…")->enabled);
    EXPECT_TRUE(find(actions, "Erase library…")->destructive);

    // A divider only between entries: a menu of destructive actions alone starts with one.
    const std::vector<LibraryToolbarAction> eraseOnly{*find(actions, "Erase library…")};
    EXPECT_EQ(menuLabels(actionMenuLines(eraseOnly)), QStringList{"Erase library…"});
    EXPECT_TRUE(libraryToolbarActions({.libraryTab = false, .canWrite = true, .ownLibrary = true}).empty()) << "other tabs";
}

TEST(LibraryBarRules, AMembersLibraryOffersWhatItsPermissionAllows)
{
    // Read-only, in a room: the view options and "Select songs…" alone, no add button.
    const Menus readOnly = menusOf({.canWrite = false, .inRoom = true, .ownLibrary = false, .folderOpen = true}, false);
    EXPECT_EQ(readOnly.view, (QStringList{"Smaller tiles", "Bigger tiles", "Comfortable rows"}));
    EXPECT_EQ(readOnly.maintain, QStringList{"Select songs…"});
    EXPECT_TRUE(readOnly.add.isEmpty());
    // Read-only outside a room: nothing to select for.
    EXPECT_TRUE(menusOf({.canWrite = false, .inRoom = false}, false).maintain.isEmpty());

    // Writable: everything but the library-wide maintenance and the link import, which would act on
    // (land in) the own library.
    const Menus writable = menusOf({.canWrite = true, .inRoom = true, .ownLibrary = false, .folderOpen = true}, false);
    EXPECT_EQ(writable.maintain, (QStringList{"Select songs…", "Set folder target BPM…"}));
    EXPECT_EQ(writable.add, (QStringList{"Upload files…", "Import folder…", "New folder…"}));
    const Menus own = menusOf({.canWrite = true, .inRoom = true, .ownLibrary = true, .folderOpen = false}, false);
    EXPECT_EQ(own.maintain, (QStringList{"Select songs…", "Re-analyze BPM", "—", "Erase library…"}));
}

TEST(LibraryBarRules, TileSizesDensityAndBusyDecideWhatIsEnabled)
{
    struct Case {
        double size;
        bool smaller, bigger;
    };
    for (const Case c : {Case{120, false, true}, Case{280, true, false}, Case{100, false, true}, Case{168, true, true}, Case{320, true, false}}) {
        Facts facts = ownInRoom();
        facts.tileSize = c.size;
        const auto actions = libraryToolbarActions(facts);
        EXPECT_EQ(find(actions, "Smaller tiles")->enabled, c.smaller) << c.size;
        EXPECT_EQ(find(actions, "Bigger tiles")->enabled, c.bigger) << c.size;
    }
    Facts compactRows = ownInRoom();
    compactRows.density = LibraryRowDensity::compact;
    EXPECT_NE(find(libraryToolbarActions(compactRows), "Comfortable rows"), nullptr);

    Facts busy = ownInRoom();
    busy.busy = true;
    for (const auto& action : libraryToolbarActions(busy)) {
        const bool view = action.group == LibraryActionGroup::view;
        EXPECT_EQ(action.enabled, view) << action.label.toStdString() << ": only the view options stay (their menu is disabled)";
    }
}

TEST(LibraryBarRules, TheFolderTargetReadsItsRoundedTempoAndIsLit)
{
    Facts facts = ownInRoom();
    facts.folderTargetBpm = 127.6;
    const LibraryToolbarAction* target = find(libraryToolbarActions(facts), "Folder target BPM (128)…");
    ASSERT_NE(target, nullptr);
    EXPECT_TRUE(target->active);
    EXPECT_FALSE(find(libraryToolbarActions(ownInRoom()), "Set folder target BPM…")->active);
    facts.folderOpen = false;
    EXPECT_EQ(find(libraryToolbarActions(facts), "Folder target BPM (128)…"), nullptr) << "only inside a folder";
}

TEST(LibraryBarRules, TheScreensWidthPicksTheLayout)
{
    struct Case {
        int width;
        bool libraryTab;
        LibraryToolbarLayout layout;
        bool narrow, middle;
    };
    for (const Case c : {Case{390, true, LibraryToolbarLayout::tabStripOnly, true, false},
                         Case{559, true, LibraryToolbarLayout::tabStripOnly, true, false},
                         Case{560, true, LibraryToolbarLayout::middleBand, true, true},
                         Case{719, true, LibraryToolbarLayout::middleBand, true, true},
                         Case{720, true, LibraryToolbarLayout::oneRow, false, false},
                         Case{559, false, LibraryToolbarLayout::oneRow, true, false},
                         Case{640, false, LibraryToolbarLayout::oneRow, true, true}}) {
        const LibraryBarWidths widths = libraryBarWidths(c.width);
        EXPECT_EQ(widths.narrow, c.narrow) << c.width;
        EXPECT_EQ(widths.middleBand, c.middle) << c.width;
        EXPECT_EQ(libraryToolbarLayout(widths, c.libraryTab), c.layout) << c.width << " library tab " << c.libraryTab;
    }
}

TEST(LibraryBarRules, SourceTilesAndTheirBadges)
{
    struct Case {
        QString sublabel, badge;
    };
    for (const Case& c : {Case{"120 songs", "120"}, Case{"1 playlist", "1"}, Case{"7 songs · Bea", "7"}, Case{"From Spotify", "From Spotify"},
                          Case{"Tap to link", "Tap to link"}, Case{"", ""}, Case{"x12", "x12"}})
        EXPECT_EQ(shortenSublabel(c.sublabel), c.badge) << c.sublabel.toStdString();

    // A member's 120 songs; Apple Music not offered: three tiles.
    auto tiles = sourceTiles({.tab = LibraryTab::library, .songCount = 120, .ownerName = QStringLiteral("Bea"), .playlistCount = 1});
    ASSERT_EQ(tiles.size(), 3u);
    EXPECT_EQ(tiles[0].sublabel, "120 songs · Bea");
    EXPECT_EQ(tiles[0].badge(false), "120");
    EXPECT_EQ(tiles[0].badge(true), std::nullopt) << "compact tiles draw no count";
    EXPECT_TRUE(tiles[0].selected);
    EXPECT_EQ(tiles[1].sublabel, "1 playlist");
    EXPECT_EQ(tiles[2].badge(false), "From Spotify");
    EXPECT_EQ(tiles[2].color, kSpotifyGreen);

    // Offered, own library, not linked: the tile needs a link, compact or not.
    tiles = sourceTiles({.tab = LibraryTab::appleMusic, .songCount = 1, .playlistCount = 3, .appleMusicConfigured = true});
    ASSERT_EQ(tiles.size(), 4u);
    EXPECT_EQ(tiles[0].sublabel, "1 song");
    EXPECT_EQ(tiles[1].sublabel, "3 playlists");
    EXPECT_TRUE(tiles[3].needsLink);
    EXPECT_TRUE(tiles[3].selected);
    EXPECT_EQ(tiles[3].sublabel, "Tap to link");
    EXPECT_EQ(tiles[3].badge(true), "Link");
    EXPECT_EQ(tiles[3].badge(false), "Link");
    // Linked, or a member's library: the tab itself.
    tiles = sourceTiles({.appleMusicConfigured = true, .appleMusicLinked = true});
    EXPECT_FALSE(tiles[3].needsLink);
    EXPECT_EQ(tiles[3].sublabel, "Browse playlists");
    tiles = sourceTiles({.ownerName = QStringLiteral("Bea"), .appleMusicConfigured = true});
    EXPECT_FALSE(tiles[3].needsLink);
    EXPECT_EQ(tiles[3].sublabel, "Shared source");
}

TEST(LibraryBarRules, TheTilesRowsWheelScrollsSidewaysUntilAnEnd)
{
    struct Case {
        double offset, extent, dx, dy;
        std::optional<double> next;
    };
    for (const Case& c : {Case{0, 200, 0, 60, 60.0},      // vertical wheel: sideways
                          Case{0, 200, 30, 60, 30.0},     // the horizontal delta wins
                          Case{180, 200, 0, 60, 200.0},   // clamped at the end
                          Case{200, 200, 0, 60, std::nullopt},  // at the end: the page's
                          Case{0, 200, 0, -60, std::nullopt},   // at the start going back
                          Case{50, 200, 0, 0, std::nullopt},    // no delta
                          Case{0, 0, 0, 60, std::nullopt},      // nothing to scroll
                          Case{100, 200, -40, 0, 60.0}})
        EXPECT_EQ(tilesWheelOffset(c.offset, c.extent, c.dx, c.dy), c.next) << c.offset << " " << c.dx << " " << c.dy;
}

TEST(LibraryBarRules, TheSelectionBarsTitleAndButtons)
{
    const SelectionBarState none = selectionBarState(0, 4, false, true, true, true);
    EXPECT_EQ(none.title, "Select songs");
    EXPECT_TRUE(none.selectAllEnabled);
    EXPECT_FALSE(none.bulkEnabled);
    EXPECT_TRUE(none.showsMove);
    EXPECT_TRUE(none.showsDelete);
    const SelectionBarState two = selectionBarState(2, 4, false, true, false, false);
    EXPECT_EQ(two.title, "2 selected");
    EXPECT_TRUE(two.bulkEnabled);
    EXPECT_TRUE(two.showsAddToQueue);
    EXPECT_FALSE(two.showsMove);
    EXPECT_FALSE(two.showsDelete);
    const SelectionBarState busy = selectionBarState(2, 4, true, false, true, true);
    EXPECT_FALSE(busy.selectAllEnabled);
    EXPECT_FALSE(busy.bulkEnabled);
    EXPECT_FALSE(busy.showsAddToQueue);
    EXPECT_FALSE(selectionBarState(0, 0, false, true, true, true).selectAllEnabled) << "no song shown";
    // A member's writable library: delete, but no move (its picker lists the own library's folders).
    const SelectionBarState member = selectionBarState(2, 4, false, true, true, false);
    EXPECT_FALSE(member.showsMove);
    EXPECT_TRUE(member.showsDelete);
}

TEST(LibraryBarRules, TheHeadersSearchFieldAndTheSearchFlag)
{
    struct Case {
        int width;
        bool selecting, open, query, shown, active;
    };
    for (const Case c : {Case{1280, false, false, false, true, false}, Case{1280, true, true, true, false, false},
                         Case{640, false, false, false, false, false}, Case{640, false, true, false, true, true},
                         Case{390, false, false, true, true, true}, Case{390, true, true, true, false, false}}) {
        const NavHeaderFacts facts{.widths = libraryBarWidths(c.width), .selecting = c.selecting, .searchOpen = c.open, .hasQuery = c.query};
        EXPECT_EQ(navSearchFieldShown(facts), c.shown) << c.width << c.selecting << c.open << c.query;
        EXPECT_EQ(librarySearchActiveFor(facts), c.active) << c.width << c.selecting << c.open << c.query;
    }
}

} // namespace
} // namespace library_bar_rules_test
} // namespace fc::screens
