// Drop index rules: insert index among grouped rows, arrivals, the library's folder rules, and the
// registries of row geometry and avatars.
#include "ui/dragdrop/avatar_drop_zone.h"
#include "ui/dragdrop/drop_index_rules.h"
#include "ui/dragdrop/row_geometry.h"

#include <QLabel>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace fc::ui;
using fc::protocol::MemberLibraryShareLevel;

namespace {
// Makes a row 60 high, so its middle is at top + 30. Without a group the row stands on its own.
DropRow row(int index, double top, std::optional<QString> group = {}) { return {index, top, 60, std::move(group)}; }
} // namespace

TEST(ResolveDropInsertIndexTest, PointerAgainstSlots)
{
    // The middles are at 30, 90 and 150. A pointer exactly on a middle counts as past it, so 29.9
    // gives 0 and 30 gives 1. Past the last known row the answer is the item count, 9, and not the
    // index after that row.
    const std::vector<DropRow> plain{row(0, 0), row(1, 60), row(2, 120)};
    const QString g = QStringLiteral("g");
    // Rows 2 to 4 share a group and form one slot from 100 to 280 with its middle at 190. So 189
    // inserts before the whole group at 2, and 190 inserts after it at 5. Row 5 has its middle at
    // 310, and 311 is past that.
    const std::vector<DropRow> grouped{row(5, 280), row(3, 160, g), row(2, 100, g), row(4, 220, g)}; // out of order
    // The indices 2 and 4 do not follow each other, so the shared group does not join them. Row 2
    // keeps its own middle at 130, and 131 already means before row 4.
    const std::vector<DropRow> holed{row(2, 100, g), row(4, 160, g)};
    struct Case {
        const std::vector<DropRow>* rows;
        double y;
        int expected;
    } cases[] = {
        {&plain, 29.9, 0}, {&plain, 30, 1}, {&plain, 149.9, 2}, {&plain, 150, 9},
        {&grouped, 189, 2}, {&grouped, 190, 5}, {&grouped, 311, 9},
        {&holed, 129, 2}, {&holed, 131, 4}, // row 3 is missing: two slots
    };
    for (const Case& c : cases)
        EXPECT_EQ(resolveDropInsertIndex(9, *c.rows, c.y), c.expected) << c.y;
    // With no rows to compare against, the result is the end of the list.
    EXPECT_EQ(resolveDropInsertIndex(4, {}, 0), 4);
}

// The third argument limits how many arrivals are taken. In queue order n3 comes first but is not
// an own item, so a limit of 1 takes n1 and leaves n2, n3 and n4 as fresh. A limit of 5 finds just
// two own items, n1 and n4. With no insert index, or a limit of 0, nothing counts as arrived and
// the fresh set comes back whole.
TEST(ReconcilePendingDropTest, FirstOwnNewItemsInQueueOrder)
{
    const QSet<QString> fresh{QStringLiteral("n1"), QStringLiteral("n2"), QStringLiteral("n3"), QStringLiteral("n4")};
    const QStringList queue{QStringLiteral("a"), QStringLiteral("n3"), QStringLiteral("n1"), QStringLiteral("n2"), QStringLiteral("n4")};
    const QSet<QString> own{QStringLiteral("n1"), QStringLiteral("n4")};
    EXPECT_EQ(reconcilePendingDrop(fresh, queue, 1, 3, own),
              (PendingDropResolution{1, {QStringLiteral("n2"), QStringLiteral("n3"), QStringLiteral("n4")}}));
    EXPECT_EQ(reconcilePendingDrop(fresh, queue, 5, 3, own).arrived, 2);
    EXPECT_EQ(reconcilePendingDrop(fresh, queue, 1, std::nullopt, own), (PendingDropResolution{0, fresh}));
    EXPECT_EQ(reconcilePendingDrop(fresh, queue, 0, 3, own), (PendingDropResolution{0, fresh}));
}

TEST(LibraryDropRulesTest, BandCoreAndLeadingSide)
{
    // The band is 28 percent of the size from 40 up to 200, where it reaches its ceiling of 56. At
    // 20 it is 7, more than the 5.6 that share would give. Zero and negative sizes have no band.
    const std::pair<double, double> bands[] = {{20, 7}, {40, 11.2}, {60, 16.8}, {100, 28}, {200, 56}, {300, 56}, {0, 0}, {-5, 0}};
    for (const auto& [size, band] : bands)
        EXPECT_NEAR(libraryDropBand(size), band, 1e-9) << size;

    // A row loses the band at top and bottom, a tile at left and right. For 100 by 50 the band
    // comes from the height: 50 x 0.28 = 14, which leaves 50 - 28 = 22. One unit narrower it is a
    // tile: 99 x 0.28 = 27.72 on each side leaves 43.56. Arming takes 10 off the band, so 14
    // becomes 4 and the core grows to 42. That keeps a small movement from leaving a folder
    // already chosen.
    struct Core {
        QRectF rect;
        bool armed;
        QRectF expected;
    } cores[] = {
        {{0, 0, 100, 50}, false, {0, 14, 100, 22}},    // twice as wide as high: a row
        {{0, 0, 100, 50}, true, {0, 4, 100, 42}},
        {{0, 0, 99, 50}, false, {27.72, 0, 43.56, 50}}, // a tile
        {{0, 0, 300, 60}, true, {0, 6.8, 300, 46.4}},
        {{0, 0, 160, 220}, false, {44.8, 0, 70.4, 220}},
        {{10, 10, 0, 5}, false, {10, 10, 0, 5}},        // empty: unchanged
    };
    for (const Core& c : cores) {
        const QRectF core = libraryDropCore(c.rect, c.armed);
        EXPECT_NEAR(core.left(), c.expected.left(), 1e-9);
        EXPECT_NEAR(core.top(), c.expected.top(), 1e-9);
        EXPECT_NEAR(core.width(), c.expected.width(), 1e-9);
        EXPECT_NEAR(core.height(), c.expected.height(), 1e-9);
    }

    // A tile is split at its horizontal centre, so the text direction decides which half leads. A
    // row is split at its vertical centre: for the 60 high row, 29 leads and 30 does not, wherever
    // the pointer is sideways.
    const QRectF tile(0, 0, 100, 100), folderRow(0, 0, 300, 60);
    EXPECT_TRUE(libraryDropLeading(tile, {20, 50}, Qt::LeftToRight));
    EXPECT_FALSE(libraryDropLeading(tile, {20, 50}, Qt::RightToLeft));
    EXPECT_FALSE(libraryDropLeading(tile, {50, 10}, Qt::LeftToRight)); // on the centre: not leading
    EXPECT_TRUE(libraryDropLeading(folderRow, {290, 29}));
    EXPECT_FALSE(libraryDropLeading(folderRow, {10, 30}));
}

TEST(LibraryDropRulesTest, GapBesideAnItem)
{
    // The dragged item is index 1, B. A list index counts slots with B still present, a grid index
    // counts them with B taken out. After D is therefore 4 in the list and 3 in the grid, and
    // before C is 2 and 1. A gap beside B itself, or beside an id that is not in the list, has no
    // index.
    const QStringList ids{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")};
    struct Case {
        LibraryGapBeside gap;
        std::optional<int> list, grid;
    } cases[] = {
        {{QStringLiteral("D"), false}, 4, 3},
        {{QStringLiteral("A"), true}, 0, 0},
        {{QStringLiteral("C"), true}, 2, 1},
        {{QStringLiteral("A"), false}, 2, 1}, // after item 0: back in its own place
        {{QStringLiteral("B"), true}, std::nullopt, std::nullopt},
        {{QStringLiteral("Z"), true}, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        // The last argument chooses between the two ways of counting: true for the list, false for
        // the grid.
        EXPECT_EQ(libraryGapInsertIndex(c.gap, 1, ids, true), c.list) << c.gap.itemId.toStdString();
        EXPECT_EQ(libraryGapInsertIndex(c.gap, 1, ids, false), c.grid) << c.gap.itemId.toStdString();
    }
}

TEST(LibraryDropRulesTest, FolderDropIntent)
{
    const QString f = QStringLiteral("f");
    const QRectF row(0, 100, 300, 60); // band 16.8: core 116.8..143.2, armed 106.8..153.2
    using Intent = LibraryFolderDropIntent;
    // The first part of the expected intent says whether the drop goes into the folder, the second
    // what happens to the gap. At y 110 the pointer is above the plain core but inside the armed
    // one, so the same point means beside the folder or into it depending on the armed state. A
    // folder that refuses drops has no core: 125 is above the centre at 130, so the gap goes
    // before it. While the row is still moving, neither happens and the gap is held.
    struct Case {
        const char* what;
        std::optional<QRectF> last;
        bool accepts, armed;
        QPointF at;
        Intent expected;
    } cases[] = {
        {"in the core", row, true, false, {150, 130}, {true, LibraryGapHold{}}},
        {"near the top edge", row, true, false, {150, 110}, {false, LibraryGapBeside{f, true}}},
        {"near the top edge, armed", row, true, true, {150, 110}, {true, LibraryGapHold{}}},
        {"near the bottom edge", row, true, false, {150, 150}, {false, LibraryGapBeside{f, false}}},
        {"a folder that refuses drops", row, false, false, {150, 125}, {false, LibraryGapBeside{f, true}}},
        {"still gliding", row.translated(0, 0.6), true, false, {150, 130}, {false, LibraryGapHold{}}},
        {"settled within half a pixel", row.translated(0, 0.4), true, false, {150, 130}, {true, LibraryGapHold{}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(libraryFolderDropIntent(f, row, c.last, c.accepts, c.armed, c.at), c.expected) << c.what;
}

TEST(RowGeometryRegistryTest, RowsAnswerWhileLaidOutInRegistrationOrder)
{
    // Declared before the window, the registry is destroyed after it, when the rows have already
    // gone.
    RowGeometryRegistry registry; // outlives the rows registered in it
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(10, 20, 0, 0);
    layout->setSpacing(0);
    auto* first = RowGeometryAnchor{&registry, QStringLiteral("t1")}.wrap(new QLabel(QStringLiteral("one")));
    auto* second = RowGeometryAnchor{&registry, QStringLiteral("t2")}.wrap(new QLabel(QStringLiteral("two")));
    first->setFixedHeight(30);
    second->setFixedHeight(30);
    layout->addWidget(first);
    layout->addWidget(second);
    layout->addStretch();
    EXPECT_FALSE(registry.rectFor(QStringLiteral("t1"))); // not shown: no box yet
    window.resize(200, 200);
    window.show();
    // The top margin is 20 and the first row is 30 high, so the second starts at 50. The left
    // margin of 10 leaves 190 of the 200 width.
    EXPECT_EQ(registry.rectFor(QStringLiteral("t2")), QRectF(10, 50, 190, 30));
    EXPECT_EQ(registry.contextFor(QStringLiteral("t1")), first);
    EXPECT_EQ(registry.ids(), (QStringList{QStringLiteral("t1"), QStringLiteral("t2")}));

    { // a replacement under the same id: the first one still answers until it leaves
        RowGeometry replacement(QStringLiteral("t1"), &registry, nullptr);
        EXPECT_EQ(registry.contextFor(QStringLiteral("t1")), first);
        // Changing the id of a registered row keeps its place in the order: t3 stands where t2
        // stood.
        second->setId(QStringLiteral("t3"), &registry);
        EXPECT_EQ(registry.ids(), (QStringList{QStringLiteral("t1"), QStringLiteral("t3")}));
        // Removing the first holder hands the id to the one still registered under it, so t1 stays
        // known. The replacement leaves in turn at the end of the block, after which t3 alone
        // remains.
        delete first;
        EXPECT_EQ(registry.contextFor(QStringLiteral("t1")), &replacement);
        EXPECT_FALSE(registry.rectFor(QStringLiteral("t1"))); // never laid out
    }
    EXPECT_EQ(registry.ids(), QStringList{QStringLiteral("t3")});
    EXPECT_FALSE(registry.rectFor(QStringLiteral("unknown")));
}

TEST(AvatarDropRegistryTest, ReplacedZoneDoesNotRemoveItsSuccessor)
{
    LibraryAvatarDropRegistry registry;
    QWidget rail;
    rail.setGeometry(0, 0, 300, 60);
    // Both zones register under u1, and the older one is deleted after the newer has taken over.
    // If its removal went by id alone, it would take the newer zone's entry with it.
    auto* older = new AvatarDropZone(&registry, QStringLiteral("u1"), MemberLibraryShareLevel::read, false, nullptr, &rail);
    auto* newer = new AvatarDropZone(&registry, QStringLiteral("u1"), MemberLibraryShareLevel::write, false, nullptr, &rail);
    auto* self = new AvatarDropZone(&registry, QStringLiteral("me"), MemberLibraryShareLevel::none, true, nullptr, &rail);
    auto* reader = new AvatarDropZone(&registry, QStringLiteral("u2"), MemberLibraryShareLevel::read, false, nullptr, &rail);
    newer->setGeometry(0, 0, 40, 40);
    self->setGeometry(50, 0, 40, 40);
    reader->setGeometry(100, 0, 40, 40);
    // The older zone lies apart from the others, so none of the points checked below falls inside
    // its rectangle.
    older->setGeometry(200, 0, 40, 40);
    rail.show();
    delete older;
    ASSERT_EQ(registry.entries().size(), 3);
    EXPECT_EQ(registry.entries()[0].first, QStringLiteral("u1"));
    EXPECT_EQ(registry.entries()[0].second.key.data(), newer);
    EXPECT_EQ(registry.dropTargetAt({0, 0}), QStringLiteral("u1"));
    // This point is just inside the far corner of the zone at 50 to 90. That zone has no share
    // level at all and still accepts drops, because it is flagged as the user's own.
    EXPECT_EQ(registry.dropTargetAt({89.9, 39.9}), QStringLiteral("me"));
    EXPECT_FALSE(registry.dropTargetAt({110, 10})); // read-only share refuses drops
    EXPECT_FALSE(registry.dropTargetAt({40, 10}));  // right edge is outside

    // The zone keeps its place on the rail and changes whom it stands for. The point refused
    // before is now accepted with write access, and the count stays at three because the entry for
    // u2 does not remain beside the new one.
    reader->setTarget(&registry, QStringLiteral("u3"), MemberLibraryShareLevel::write, false);
    EXPECT_EQ(registry.dropTargetAt({110, 10}), QStringLiteral("u3"));
    EXPECT_EQ(registry.entries().size(), 3);
}
