// The rules of in-window library drags without widgets: which target wins where rectangles overlap,
// crumbs and locked folders, the armed core's band, sliding rows, the snapshot moved by the scroll,
// which drops hide the item, which releases reorder, the Ctrl+wheel pace and the flying cover.
#include "screens/library/browse/library_drag_rules.h"

#include <gtest/gtest.h>

namespace fc::screens {
namespace library_drag_rules_test { // a batched build compiles this file with others
namespace {

using Over = LibraryDragResolution::Over;
using Kind = LibraryDragPayload::Kind;

// A song and a folder, since the rules treat the two kinds differently. The folder's id "f-drag"
// returns as a crumb id in the own-crumb test, where payload and crumb must match.
const LibraryDragPayload kSong{Kind::track, "s1"};
const LibraryDragPayload kFolder{Kind::folder, "f-drag"};

// Everything over the same point (50, 30): the trash, the home crumb, Bea's avatar and a folder row.
LibraryDragScene crowded(const LibraryDragPayload& payload)
{
    // One box serves every kind of target, so geometry cannot decide the winner and what remains
    // is precedence. It spans x 0 to 200, and the pointer at (100, 30) is its centre, deep inside
    // the folder row's core.
    const QRectF box(0, 0, 200, 60);
    LibraryDragScene scene;
    scene.payload = payload;
    scene.pointer = QPointF(100, 30);
    scene.trash = box;
    scene.crumbs = {{std::nullopt, box}};
    scene.avatars = {{QStringLiteral("bea"), box, true}};
    scene.folders = {{.id = "f1", .live = box, .snapshot = box}};
    return scene;
}

TEST(LibraryDragRules, PrecedenceOverOverlappingRectanglesTrashCrumbAvatarFolder)
{
    // A case is one edit to the crowded scene plus the expected outcome. `over` says which kind of
    // target was hit and `target` says what the drop would do; trash and crumb both count as chip,
    // so `target` is needed to tell them apart.
    struct Case {
        const char* name;
        std::function<void(LibraryDragScene&)> change;
        Over over;
        std::optional<LibraryMoveTarget> target;
    };
    // Each of the first four cases takes away one more layer than the one before, which uncovers
    // the next target in rank. The last keeps all layers and puts the pointer at x = 200, the
    // box's right edge: a rectangle must exclude that edge, although QRectF::contains would accept
    // it.
    const std::vector<Case> cases = {
        {"all", [](LibraryDragScene&) {}, Over::chip, LibraryMoveTarget::trash()},
        {"no trash", [](LibraryDragScene& s) { s.trash.reset(); }, Over::chip, LibraryMoveTarget::toAncestor(std::nullopt)},
        {"no crumb laid out", [](LibraryDragScene& s) { s.trash.reset(); s.crumbs[0].rect.reset(); }, Over::avatar,
         LibraryMoveTarget::copyToUser("bea")},
        {"read-only avatar", [](LibraryDragScene& s) { s.trash.reset(); s.crumbs.clear(); s.avatars[0].acceptsDrop = false; },
         Over::folder, LibraryMoveTarget::intoFolder("f1")},
        {"right edge is outside", [](LibraryDragScene& s) { s.pointer = QPointF(200, 30); }, Over::nothing, std::nullopt},
    };
    for (const Case& c : cases) {
        // The scene is built anew for each case because the change edits it in place; a shared
        // scene would carry a removed trash into the next case.
        LibraryDragScene scene = crowded(kSong);
        c.change(scene);
        const LibraryDragResolution found = resolveLibraryDragTarget(scene);
        EXPECT_EQ(found.over, c.over) << c.name;
        EXPECT_EQ(found.target, c.target) << c.name;
    }
}

TEST(LibraryDragRules, AFolderSkipsItsOwnCrumbAndArmsItsParentsCrumb)
{
    LibraryDragScene scene;
    scene.payload = kFolder;
    scene.pointer = QPointF(10, 10);
    // Both crumbs cover (10, 10) and the folder's own comes first, so the search has to go on past
    // a crumb it refuses instead of stopping there.
    scene.crumbs = {{"f-drag", QRectF(0, 0, 40, 40)}, {"parent", QRectF(0, 0, 80, 40)}};
    EXPECT_EQ(resolveLibraryDragTarget(scene).target, LibraryMoveTarget::toAncestor("parent"));
    // With the parent gone, the crumb left under the pointer is the dragged folder's own, and the
    // result is no target at all.
    scene.crumbs.pop_back();
    EXPECT_EQ(resolveLibraryDragTarget(scene).target, std::nullopt);
    scene.payload = kSong; // a song takes any crumb
    EXPECT_EQ(resolveLibraryDragTarget(scene).target, LibraryMoveTarget::toAncestor("f-drag"));
}

TEST(LibraryDragRules, LockedFoldersTakeNoSongAndGiveAFolderAGapBesideThem)
{
    const QRectF row(0, 100, 400, 60);
    LibraryDragScene scene;
    // The row's exact centre, y 130, is where an unlocked folder would take the drop, so the
    // refusal comes from the lock and not from the band.
    scene.pointer = row.center();
    scene.folders = {{.id = "locked", .live = row, .snapshot = row, .locked = true}};
    scene.payload = kSong;
    LibraryDragResolution found = resolveLibraryDragTarget(scene);
    EXPECT_EQ(found.target, std::nullopt);
    EXPECT_EQ(found.over, Over::nothing);
    scene.payload = kFolder;
    found = resolveLibraryDragTarget(scene);
    EXPECT_EQ(found.target, std::nullopt);
    // No core may be offered for a locked row, yet a gap must be: the folder can still be ordered
    // next to it.
    EXPECT_EQ(found.core, std::nullopt);
    ASSERT_TRUE(found.gap.has_value());
    EXPECT_EQ(std::get<ui::LibraryGapBeside>(*found.gap).itemId, QStringLiteral("locked"));
}

TEST(LibraryDragRules, TheArmedCoreShrinksItsBandByTenAndSlidingRowsHoldTheGap)
{
    // A 60 row: band 16.8 idle, 6.8 armed. The dragged folder's centre is the pointer plus the offset.
    const QRectF row(0, 100, 400, 60);
    LibraryDragScene scene;
    scene.payload = kFolder;
    scene.hitOffset = QPointF(0, 5);
    // The pointer stands at y 105 and the offset adds 5, so the hit point is y 110. Ten below the
    // top lies inside the idle band of 16.8 but past the armed band of 6.8, so the same point
    // gives a gap when idle and the core when armed.
    scene.pointer = QPointF(200, 100 + 10 - 5); // hit point 10 below the top
    scene.folders = {{.id = "f1", .live = row, .snapshot = row, .previous = row}};
    struct Case {
        const char* name;
        std::optional<std::string> armed;
        std::optional<QRectF> previous;
        std::optional<LibraryMoveTarget> target;
        std::optional<ui::LibraryGapPlan> gap;
    };
    // The last two cases fix the sliding limit. A row that moved 0.6 px since the previous step
    // gives no target even while armed, and exactly 0.5 px still counts as standing still. Both
    // hold the gap, so rows do not shuffle under a folder that is about to be dropped into.
    const std::vector<Case> cases = {
        {"idle: in the band", std::nullopt, row, std::nullopt, ui::LibraryGapBeside{QStringLiteral("f1"), true}},
        {"armed: in the core", "f1", row, LibraryMoveTarget::intoFolder("f1"), ui::LibraryGapHold{}},
        {"sliding 0.6 px", "f1", row.translated(0, 0.6), std::nullopt, ui::LibraryGapHold{}},
        {"moved 0.5 px", "f1", row.translated(0, 0.5), LibraryMoveTarget::intoFolder("f1"), ui::LibraryGapHold{}},
    };
    for (const Case& c : cases) {
        scene.armedCore = c.armed;
        scene.folders[0].previous = c.previous;
        const LibraryDragResolution found = resolveLibraryDragTarget(scene);
        EXPECT_EQ(found.target, c.target) << c.name;
        EXPECT_EQ(found.gap, c.gap) << c.name;
        EXPECT_TRUE(found.folderStep) << c.name;
    }
}

TEST(LibraryDragRules, ASongFindsARowGoneFromViewAtItsSnapshotMovedByTheScroll)
{
    LibraryDragScene scene;
    scene.payload = kSong;
    scene.folders = {{.id = "gone", .live = std::nullopt, .snapshot = QRectF(0, 300, 400, 60)}};
    // The snapshot at y 300 to 360 is shifted up by 200 to y 100 to 160, so a pointer at 120 hits
    // it.
    scene.scrolledBy = 200; // the list scrolled 200 down: the row now stands at 100
    scene.pointer = QPointF(10, 120);
    EXPECT_EQ(resolveLibraryDragTarget(scene).target, LibraryMoveTarget::intoFolder("gone"));
    // This point lies inside the unshifted snapshot, so it would match if the scroll were ignored.
    scene.pointer = QPointF(10, 320);
    EXPECT_EQ(resolveLibraryDragTarget(scene).target, std::nullopt);
    // A live row wins over every snapshot.
    scene.folders.push_back({.id = "live", .live = QRectF(0, 300, 400, 60), .snapshot = QRectF(0, 0, 1, 1)});
    // The live rectangle is used as it stands: moved by the scroll it would cover 100 to 160 and
    // miss the pointer at 320.
    EXPECT_EQ(resolveLibraryDragTarget(scene).target, LibraryMoveTarget::intoFolder("live"));
}

TEST(LibraryDragRules, WhichDropsHideTheDraggedItem)
{
    const std::optional<std::string> shown = "open";
    struct Case {
        const char* name;
        LibraryDragPayload payload;
        LibraryMoveTarget target;
        // Two levels of optional keep two answers apart: an empty outer value means the folder's
        // parent is not known, an empty inner one means the parent is the top level.
        std::optional<std::optional<std::string>> parent;
        bool hides;
    };
    // For a move to an ancestor, a song is compared with the folder shown and a folder with its
    // own parent; equal means the item stays in view. An unknown parent equals nothing, so the
    // last case hides.
    const std::vector<Case> cases = {
        {"into a folder", kSong, LibraryMoveTarget::intoFolder("f"), std::nullopt, true},
        {"a copy", kFolder, LibraryMoveTarget::copyToUser("bea"), std::optional<std::string>("open"), true},
        {"the trash asks first", kSong, LibraryMoveTarget::trash(), std::nullopt, false},
        {"song up to the folder shown", kSong, LibraryMoveTarget::toAncestor("open"), std::nullopt, false},
        {"song up to the top", kSong, LibraryMoveTarget::toAncestor(std::nullopt), std::nullopt, true},
        {"folder to its parent", kFolder, LibraryMoveTarget::toAncestor("open"), std::optional<std::string>("open"), false},
        {"folder higher up", kFolder, LibraryMoveTarget::toAncestor(std::nullopt), std::optional<std::string>("open"), true},
        {"folder not in the library", kFolder, LibraryMoveTarget::toAncestor("open"), std::nullopt, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(moveHidesPayload(c.payload, c.target, shown, c.parent), c.hides) << c.name;
}

TEST(LibraryDragRules, AReleaseReordersOnlyInsideItsSection)
{
    // The view covers y 100 to 600, with folders between the headers at 120 and 300 and songs
    // below 300. The cases replace the pointer, so its value here does not matter to them.
    const LibraryReleaseScene base{.pointer = QPointF(50, 0), .viewport = QRectF(0, 100, 400, 500), .foldersHeaderTop = 120, .songsHeaderTop = 300};
    struct Case {
        const char* name;
        std::optional<QPointF> pointer;
        bool viewportLaidOut;
        bool foldersSection;
        bool inside;
    };
    // Without a pointer or a laid-out view nothing can be measured, and the release then counts as
    // inside. The pair at y 200 and the pair at y 350 show the same point accepted for one section
    // and refused for the other.
    const std::vector<Case> cases = {
        {"no pointer", std::nullopt, true, true, true},
        {"no viewport", QPointF(50, 50), false, true, true},
        {"above the view", QPointF(50, 90), true, false, false},
        {"folder among folders", QPointF(50, 200), true, true, true},
        {"folder above the Folders header", QPointF(50, 110), true, true, false},
        {"folder below the Songs header", QPointF(50, 350), true, true, false},
        {"song below the Songs header", QPointF(50, 350), true, false, true},
        {"song above the Songs header", QPointF(50, 200), true, false, false},
    };
    for (const Case& c : cases) {
        LibraryReleaseScene scene = base;
        scene.pointer = c.pointer;
        if (!c.viewportLaidOut)
            scene.viewport.reset();
        EXPECT_EQ(dragReleasedInsideSection(scene, c.foldersSection), c.inside) << c.name;
    }
    // Without headers just the view's bounds are left to check, so y 110 is inside for folders and
    // songs alike.
    LibraryReleaseScene noHeaders{.pointer = QPointF(50, 110), .viewport = QRectF(0, 100, 400, 500)};
    EXPECT_TRUE(dragReleasedInsideSection(noHeaders, true));
    EXPECT_TRUE(dragReleasedInsideSection(noHeaders, false));
}

TEST(LibraryDragRules, CtrlWheelStepsOneStopPer120Milliseconds)
{
    EXPECT_EQ(tileZoomStep(1000, 0, -120), -1) << "down: smaller";
    EXPECT_EQ(tileZoomStep(1000, 0, 120), 1) << "up: larger";
    EXPECT_EQ(tileZoomStep(1000, 0, 0), -1) << "no vertical turn: smaller";
    // The first two arguments are the present time and the time of the last step. A gap of 119 ms
    // yields no step, and 120 ms exactly is enough.
    EXPECT_EQ(tileZoomStep(1119, 1000, 120), std::nullopt);
    EXPECT_EQ(tileZoomStep(1120, 1000, 120), 1);
}

TEST(LibraryDragRules, TheFlyingCoverFollowsTheEasedCurveShrinksTo40AndFadesAfter70Percent)
{
    const QRectF start(100, 500, 200, 80); // shortest side 80
    const QPointF destination(900, 164);
    const FlyGhostFrame first = flyGhostFrame(start, destination, 0);
    EXPECT_EQ(first.centre, start.center());
    EXPECT_DOUBLE_EQ(first.size, 80);
    EXPECT_DOUBLE_EQ(first.opacity, 1);
    const FlyGhostFrame middle = flyGhostFrame(start, destination, 0.5); // eased 0.5 too
    // The path is a quadratic curve whose control point lies midway in x and 90 above the
    // destination, at (550, 74). Halfway the weights are 1/4, 1/2 and 1/4, which gives (550, 213).
    const QPointF control((200 + 900) / 2.0, 164 - 90);
    const QPointF expected = start.center() * 0.25 + control * 0.5 + destination * 0.25;
    EXPECT_NEAR(middle.centre.x(), expected.x(), 1e-9);
    EXPECT_NEAR(middle.centre.y(), expected.y(), 1e-9);
    // Midway between the starting 80 and the final 40.
    EXPECT_DOUBLE_EQ(middle.size, 60);
    EXPECT_DOUBLE_EQ(flyGhostFrame(start, destination, 0.7).opacity, 1);
    // The fade runs over the last 0.3 of the flight: (1 - 0.85) / 0.3 = 0.5. It follows plain
    // progress, not the eased value that moves the cover.
    EXPECT_NEAR(flyGhostFrame(start, destination, 0.85).opacity, 0.5, 1e-9);
    const FlyGhostFrame last = flyGhostFrame(start, destination, 1);
    EXPECT_EQ(last.centre, destination);
    // The final 40 is below the lower clamp of 44, so the clamp applies to the starting size
    // alone.
    EXPECT_DOUBLE_EQ(last.size, 40);
    EXPECT_DOUBLE_EQ(last.opacity, 0);
    // A tiny or huge start is clamped to 44..120.
    EXPECT_DOUBLE_EQ(flyGhostFrame(QRectF(0, 0, 10, 10), destination, 0).size, 44);
    EXPECT_DOUBLE_EQ(flyGhostFrame(QRectF(0, 0, 500, 500), destination, 0).size, 120);
}

} // namespace
} // namespace library_drag_rules_test
} // namespace fc::screens
