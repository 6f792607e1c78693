// The song and break rows in the queue panel against the test peer (virtual time, a device in a
// room): what each tier shows with and without a mouse, the reveal of the trailing strip by hover,
// focus and touch, swipes from mouse events with set timestamps that reach the server as play next
// and removal, long presses that open the right sheet, keys and names for assistive technology,
// and pictures at each window size, hovered, mid-swipe and lifted.
#include "screens/queue/rows/queue_entry_row.h"
#include "screens/queue/queue_panel.h"

#include "queue_panel_fixture.h"
#include "test_support.h"
#include "ui/overlays/app_menu.h"
#include "ui/overlays/notices.h"
#include "ui/dragdrop/reorderable_list.h"
#include "ui/theme/app_style.h"
#include "util/library/bidi.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QStyleHints>
#include <QToolTip>
#include <QWindow>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace fc {
namespace {

using screens::QueueEntryRow;
using screens::QueuePanel;
using screens::queueRowKey;
using screens::SwipeHintKind;
using test::PeerRoomModel;
using test::send;
using Item = PeerRoomModel::ItemData;

const std::string kLongTitle = "Cha Cha Cha de los Corazones Perdidos en la Noche (Extended Club Dance Mix 2024)";
const std::string kRtlTitle = "\u0623\u063a\u0646\u064a\u0629 \u0627\u0644\u062d\u0628 \u0627\u0644\u0637\u0648\u064a\u0644\u0629";

// All four song kinds, a random pick, three break modes; s2 plays.
std::vector<Item> fixtureQueue()
{
    std::vector<Item> q;
    q.push_back({.id = "s1", .trackId = "t-waltz", .durationMs = 185'000, .title = "Blue Danube", .artist = "Strauss Orchestra",
                 .detectedBpm = 120, .manualBpm = 127.6, .folderName = "Waltz"});
    q.push_back({.id = "s2", .trackId = "t-spot", .durationMs = 200'000, .addedBy = "u-ben", .source = "spotify", .title = "Despacito",
                 .artist = "Luis Fonsi", .detectedBpm = 89, .folderName = "Rumba"});
    q.push_back({.id = "b1", .trackId = std::nullopt, .durationMs = 90'000, .spacerMode = "clap", .countInBeeps = 4});
    q.push_back({.id = "s3", .trackId = "t-yt", .durationMs = 240'000, .addedBy = "u-ben", .source = "youtube", .title = kLongTitle,
                 .artist = "Orquesta Latina", .detectedBpm = 124, .folderName = "Cha cha"});
    q.push_back({.id = "b2", .trackId = std::nullopt, .durationMs = 30'000, .spacerMode = "silent", .countInBeeps = 0,
                 .fillerTrackId = "t-soft"});
    q.push_back({.id = "s4", .trackId = "t-apple", .durationMs = 210'000, .addedBy = "u-ben", .source = "apple", .title = kRtlTitle,
                 .artist = "\u0641\u064a\u0631\u0648\u0632"});
    q.push_back({.id = "b3", .trackId = std::nullopt, .durationMs = 60'000, .spacerMode = "filler"});
    q.push_back({.id = "s5", .trackId = "t-rand", .durationMs = 175'000, .randomSource = true, .title = "Libertango",
                 .artist = "Astor Piazzolla", .randomLabel = "Tango"});
    return q;
}

class QueueEntryRowTest : public test::QueuePanelFixture {
protected:
    QueueEntryRowTest() = default;
    explicit QueueEntryRowTest(Options options)
        : QueuePanelFixture(options)
    {
    }
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(QueuePanelFixture::SetUp());
        notices = std::make_unique<ui::NoticeHost>(&window, time, driver);
        // The user's library: the song a break names, and the folder the room's breaks draw from.
        const protocol::Json library = {
            {"userId", "u-anna"},
            {"folders", protocol::Json::array({{{"id", "f-room"}, {"userId", "u-anna"}, {"name", "Lounge"}, {"sortOrder", 1}, {"createdAt", 0}}})},
            {"tracks", protocol::Json::array({{{"source", "upload"}, {"id", "t-soft"}, {"userId", "u-anna"}, {"sortOrder", 1},
                                                {"blobSha", std::string(64, 'b')}, {"title", "Soft piano"}, {"createdAt", 0}}})}};
        device->library.set(std::make_shared<const protocol::Library>(protocol::Library::fromJson(library)));
    }
    void TearDown() override
    {
        delete panel.data();
        notices.reset();
        QueuePanelFixture::TearDown();
    }

    bool fixture()
    {
        return edit([](auto& r) {
            r.queue = fixtureQueue();
            r.activeItemId = "s2";
            r.fillerFolderId = "f-room";
            r.members.push_back({.userId = "u-ben", .displayName = "Ben <b>Okafor</b>", .connId = "c-ben", .deviceId = "d-ben"});
        });
    }

    QueuePanel& open(bool mouse = true)
    {
        QueuePanel::Services services = panelServices();
        services.hasHoverPointer = [mouse] { return mouse; };
        showPanel(std::move(services), {}, [this](QueuePanel& made) {
            made.setRowFactory(screens::queueEntryRowFactory(
                {.scheduler = time, .animations = driver, .library = &device->library, .playlists = &device->playlists}));
            made.setHooks({.editSettings = [this](const protocol::QueueItem& item) { songSheets.push_back(item.id()); },
                           .editBreak = [this](const protocol::QueueItem& item) { breakSheets.push_back(item.id()); }});
        });
        // The pointer starts outside every row.
        QTest::mouseMove(&window, QPoint(window.width() - 2, window.height() - 2));
        QCoreApplication::processEvents();
        // The first frame moved the list to the playing entry; these rows are read from the top.
        panel->list()->scrollToOffset(0);
        return *panel;
    }

    QueueEntryRow* row(const std::string& id) const
    {
        return qobject_cast<QueueEntryRow*>(panel->list()->rowWidget(queueRowKey(id)));
    }
    std::vector<std::string> queueIds() const
    {
        std::vector<std::string> ids;
        for (const auto& item : device->room.value()->queue())
            ids.push_back(item->id());
        return ids;
    }
    QString notice() const
    {
        ui::NoticeBar* bar = notices->current();
        auto* label = bar ? bar->findChild<QLabel*>(QStringLiteral("noticeMessage")) : nullptr;
        return label ? label->text() : QString();
    }

    // Drags row `id` sideways by `dx` (in `steps` moves over `ms`), from its middle; leaves the
    // button down unless `release`.
    void swipe(const std::string& id, double dx, int ms, bool release = true, int steps = 10)
    {
        QueueEntryRow* r = row(id);
        ASSERT_NE(r, nullptr);
        QWidget* content = r->content();
        const QPointF start = QRectF(content->geometry()).center() - QPointF(60, 0);
        const auto at = [&](QPointF rowPoint) { return rowPoint - QPointF(content->pos()); };
        std::uint64_t t = 10'000;
        send(content, QEvent::MouseButtonPress, at(start), t);
        for (int i = 1; i <= steps; ++i)
            send(content, QEvent::MouseMove, at(start + QPointF(dx * i / steps, 0)), t + std::uint64_t(ms * i / steps));
        if (release)
            send(content, QEvent::MouseButtonRelease, at(start + QPointF(dx, 0)), t + std::uint64_t(ms));
    }

    // Releases a swipe left under way where its last move was.
    void releaseSwipe(const std::string& id, std::uint64_t timestamp)
    {
        QWidget* content = row(id)->content();
        send(content, QEvent::MouseButtonRelease, QPointF(content->width() / 2.0 - 60, content->height() / 2.0), timestamp);
    }

    std::unique_ptr<ui::NoticeHost> notices;
    std::vector<std::string> songSheets, breakSheets;
};

TEST_F(QueueEntryRowTest, WhatEachTierShowsWithAndWithoutAMouse)
{
    ASSERT_TRUE(fixture());
    struct Case {
        int width;
        bool mouse;
    };
    const Case cases[] = {{400, true}, {400, false}, {560, true}, {560, false}, {800, true}, {800, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << (c.mouse ? " with a mouse" : " without"));
        window.resize(c.width, 1000);
        open(c.mouse);
        QCoreApplication::processEvents();
        const bool full = c.width >= 620;
        const bool compact = c.width < 420;
        for (const std::string id : {"s1", "s2", "s3", "s4", "s5"}) {
            SCOPED_TRACE(id);
            QueueEntryRow* r = row(id);
            ASSERT_NE(r, nullptr);
            const bool own = id == "s1" || id == "s5";
            EXPECT_EQ(!r->adderText().isEmpty(), full && !own);
            EXPECT_EQ(r->removeButton() != nullptr, c.mouse && !compact);
            EXPECT_EQ(r->features().sourceDot, id == "s3" || id == "s4"); // no dot on uploads or the playing row
            EXPECT_EQ(r->randomBadge() != nullptr, id == "s5");
            EXPECT_EQ(r->stripOpacity(), c.mouse ? 0.0 : 1.0);
        }
        for (const std::string id : {"b1", "b2", "b3"})
            EXPECT_EQ(row(id)->removeButton() != nullptr, c.mouse && !compact) << id;
        // A manual 127.6 over a detected 120 reads 128; only outside compact.
        EXPECT_EQ(row("s1")->meta().tempo, compact ? QString() : bidiIsolateValue(128));
        EXPECT_EQ(row("s1")->meta().text(), QStringLiteral("Waltz \u00b7 Strauss Orchestra"));
        // No tempo: an empty column (full) or only the time.
        EXPECT_EQ(row("s5")->meta().tempo, QString());
        EXPECT_EQ(row("s5")->meta().columns, full);
        EXPECT_EQ(row("s5")->meta().numbers(), QStringLiteral("2:55"));
        if (full) {
            // The adder's name, markup and all, is read as the text it is.
            EXPECT_EQ(row("s3")->adderText(), QStringLiteral("Added by Ben <b>Okafor</b>"));
            EXPECT_TRUE(row("s3")->content()->accessibleDescription().endsWith(QStringLiteral("Added by Ben <b>Okafor</b>")));
            if (c.mouse) {
                QWidget* content = row("s3")->content();
                QHelpEvent help(QEvent::ToolTip, row("s3")->adderRect().center().toPoint(),
                                content->mapToGlobal(row("s3")->adderRect().center().toPoint()));
                QApplication::sendEvent(content, &help);
                EXPECT_FALSE(QToolTip::isVisible()) << "the queue list shows no tooltips";
            }
        }
        // The pills: clap with beeps, silent never shows its music, filler takes the room's.
        EXPECT_EQ(row("b1")->pill().full(), QStringLiteral("Clap break \u00b7 max 1:30 \u00b7 4\u266a"));
        EXPECT_EQ(row("b2")->pill().full(), QStringLiteral("Break \u00b7 0:30"));
        EXPECT_EQ(row("b3")->pill().full(), QStringLiteral("Break \u00b7 1:00 \u00b7 from Lounge"));
        delete panel.data();
    }
}

TEST_F(QueueEntryRowTest, NamesMenusAndKeys)
{
    ASSERT_TRUE(fixture());
    open();
    EXPECT_EQ(row("s1")->content()->accessibleName(), QStringLiteral("Start here: Blue Danube"));
    EXPECT_EQ(row("b1")->content()->accessibleName(), QStringLiteral("Start here: Clap break \u00b7 max 1:30"));
    QAccessibleInterface* active = QAccessible::queryAccessibleInterface(row("s2")->content());
    EXPECT_EQ(active->text(QAccessible::Name), QStringLiteral("Now playing: Despacito"));
    EXPECT_NE(active->role(), QAccessible::Button);
    EXPECT_TRUE(active->state().selected);
    QAccessibleInterface* start = QAccessible::queryAccessibleInterface(row("s1")->content());
    EXPECT_EQ(start->role(), QAccessible::Button);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(row("s5")->randomBadge())->text(QAccessible::Name),
              QStringLiteral("Swap song \u2014 pick a different random song"));
    // The hidden strip stays in the tree; the catcher and the resting glyph are no widgets at all.
    QAccessibleInterface* content = QAccessible::queryAccessibleInterface(row("s1")->content());
    QStringList names;
    for (int i = 0; i < content->childCount(); ++i)
        names << content->child(i)->text(QAccessible::Name);
    EXPECT_TRUE(names.contains(QStringLiteral("More")));
    EXPECT_TRUE(names.contains(QStringLiteral("Remove from queue")));
    EXPECT_TRUE(names.contains(QStringLiteral("Drag to reorder")));
    EXPECT_EQ(row("s1")->stripOpacity(), 0.0);

    // Menus per kind.
    const auto labels = [](const QueueEntryRow* r) {
        QStringList out;
        for (const auto& entry : r->menuEntries())
            out << entry.label;
        return out;
    };
    EXPECT_EQ(labels(row("s1")), (QStringList{"Play next", "Song settings", "Remove"}));
    EXPECT_EQ(labels(row("s2")), (QStringList{"Song settings", "Remove"}));
    EXPECT_EQ(labels(row("s5")), (QStringList{"Play next", "Swap song", "Song settings", "Remove"}));
    EXPECT_EQ(labels(row("b1")), (QStringList{"Break settings", "Remove"}));

    // Shift+F10 opens the menu at "More"; its "Play next" moves the song and says so.
    row("s5")->content()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(row("s5")->content(), Qt::Key_F10, Qt::ShiftModifier);
    QCoreApplication::processEvents();
    ui::AppMenuList* menu = window.findChild<ui::AppMenuList*>();
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->entries().size(), 4);
    menu->entries()[0]->choose();
    QCoreApplication::processEvents();
    EXPECT_EQ(queueIds()[2], "s5");
    EXPECT_EQ(notice(), QStringLiteral("\"Libertango\" will play next"));
    ASSERT_TRUE(waitFor([&] { return !sent("queue_reorder").isEmpty(); }));
    EXPECT_EQ(sent("queue_reorder").back()["itemId"], "s5");

    // Enter starts a row, Delete removes one.
    row("s1")->content()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(row("s1")->content(), Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return !sent("queue_select").isEmpty(); }));
    EXPECT_EQ(sent("queue_select").back()["itemId"], "s1");
    row("b2")->content()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(row("b2")->content(), Qt::Key_Delete);
    ASSERT_TRUE(waitFor([&] { return !sent("queue_remove").isEmpty(); }));
    EXPECT_EQ(sent("queue_remove").back()["itemId"], "b2");
}

// A reader walking the containers hears the row as the entry it is (position, title, artist) and its
// press part as "Start here", never the same words twice.
TEST_F(QueueEntryRowTest, TheRowAndItsStartHerePartAreNamedApart)
{
    ASSERT_TRUE(fixture());
    open();
    const struct {
        const char* id;
        QString row;
        QString part;
    } cases[] = {
        {"s1", QStringLiteral("1. Blue Danube, Strauss Orchestra"), QStringLiteral("Start here: Blue Danube")},
        {"s2", QStringLiteral("2. Despacito, Luis Fonsi"), QStringLiteral("Now playing: Despacito")},
        {"b1", QStringLiteral("3. Clap break \u00b7 max 1:30"), QStringLiteral("Start here: Clap break \u00b7 max 1:30")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        QAccessibleInterface* rowFace = QAccessible::queryAccessibleInterface(row(c.id));
        QAccessibleInterface* partFace = QAccessible::queryAccessibleInterface(row(c.id)->content());
        ASSERT_TRUE(rowFace && partFace);
        EXPECT_EQ(rowFace->text(QAccessible::Name), c.row);
        EXPECT_EQ(partFace->text(QAccessible::Name), c.part);
    }
}

TEST_F(QueueEntryRowTest, HoverAndFocusRevealTheStrip)
{
    ASSERT_TRUE(fixture());
    open();
    QueueEntryRow* s1 = row("s1");
    QTest::mouseMove(s1->content(), QRectF(s1->content()->rect()).center().toPoint());
    QCoreApplication::processEvents();
    EXPECT_TRUE(s1->reveal().hovered());
    EXPECT_EQ(s1->stripOpacity(), 1.0);
    EXPECT_FALSE(s1->catches());
    QTest::mouseMove(row("s3")->content(), QPoint(40, 20));
    QCoreApplication::processEvents();
    EXPECT_FALSE(s1->reveal().revealed());
    EXPECT_EQ(s1->stripOpacity(), 0.0);
    EXPECT_TRUE(row("s3")->reveal().hovered());

    // Tab onto "More" keeps the strip while the mouse is elsewhere.
    s1->moreButton()->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    EXPECT_TRUE(s1->reveal().focused());
    EXPECT_EQ(s1->stripOpacity(), 1.0);
    QTest::mouseMove(row("s4")->content(), QPoint(40, 20));
    EXPECT_TRUE(s1->reveal().revealed());
    row("s4")->content()->setFocus(Qt::TabFocusReason);
    EXPECT_FALSE(s1->reveal().revealed());

    // With animations on, the strip fades over 120 ms.
    window.setProperty("reduceMotion", false);
    QTest::mouseMove(s1->content(), QPoint(60, 20));
    time.advance(48ms);
    EXPECT_GT(s1->stripOpacity(), 0.0);
    EXPECT_LT(s1->stripOpacity(), 1.0);
    time.advance(100ms);
    EXPECT_EQ(s1->stripOpacity(), 1.0);
}

TEST_F(QueueEntryRowTest, ATouchOnTheHiddenStripOnlyRevealsItForFourSeconds)
{
    ASSERT_TRUE(fixture());
    open(/*mouse*/ true);
    QPointingDevice* screen = QTest::createTouchDevice();
    QueueEntryRow* s1 = row("s1");
    const auto touch = [&](QWidget* target) {
        const QPoint at = target->mapTo(&window, target->rect().center());
        QTest::touchEvent(&window, screen).press(0, at, &window);
        QTest::touchEvent(&window, screen).release(0, at, &window);
        QCoreApplication::processEvents();
    };
    ASSERT_TRUE(s1->catches()) << s1->reveal().hovered() << s1->reveal().focused() << s1->reveal().touchRevealed();
    touch(s1->removeButton()); // presses nothing
    EXPECT_TRUE(s1->reveal().touchRevealed());
    EXPECT_FALSE(s1->reveal().hovered());
    QTest::qWait(50);
    EXPECT_TRUE(sent("queue_remove").isEmpty());
    EXPECT_EQ(queueIds().size(), 8u);
    EXPECT_EQ(s1->stripOpacity(), 1.0);

    // A press on the shown "More" opens the menu and does not restart the timer.
    time.advance(2000ms);
    touch(s1->moreButton());
    ui::AppMenuList* menu = window.findChild<ui::AppMenuList*>();
    ASSERT_NE(menu, nullptr);
    QTest::keyClick(menu, Qt::Key_Escape);
    QCoreApplication::processEvents();
    // The closed menu hands the focus back to "More", which keeps the strip; it moves on.
    EXPECT_TRUE(s1->reveal().focused());
    row("s3")->content()->setFocus(Qt::TabFocusReason);
    time.advance(1999ms);
    EXPECT_TRUE(s1->reveal().revealed());
    time.advance(1ms);
    EXPECT_FALSE(s1->reveal().revealed());
    EXPECT_EQ(s1->stripOpacity(), 0.0);

    // First touch reveals, a second within 4 s presses the button under it.
    touch(s1->removeButton());
    time.advance(3000ms);
    touch(s1->removeButton());
    ASSERT_TRUE(waitFor([&] { return !sent("queue_remove").isEmpty(); }));
    EXPECT_EQ(sent("queue_remove").back()["itemId"], "s1");
}

// A queue longer than the view, with motion, for scrolling by finger.
class QueueTouchScrollTest : public QueueEntryRowTest {
protected:
    QueueTouchScrollTest()
        : QueueEntryRowTest({.windowSize = {800, 700}, .reduceMotion = false})
    {
    }
    bool longQueue()
    {
        return edit([](auto& r) {
            r.queue = fixtureQueue();
            for (int i = 6; i <= 30; ++i)
                r.queue.push_back({.id = "s" + std::to_string(i), .trackId = "t-waltz", .durationMs = 185'000,
                                   .title = "Waltz " + std::to_string(i), .artist = "Strauss Orchestra"});
            r.activeItemId = "s2";
        });
    }
    // One finger from `from` by `by` (window coordinates) in `steps` moves `stepMs` apart; lifted
    // `holdMs` after the last one.
    void drag(QPoint from, QPoint by, int steps, int stepMs, int holdMs = 0)
    {
        QTest::touchEvent(&window, screen).press(0, from, &window);
        QCoreApplication::processEvents();
        for (int i = 1; i <= steps; ++i) {
            time.advance(Millis(stepMs));
            QTest::touchEvent(&window, screen).move(0, from + by * i / steps, &window);
            QCoreApplication::processEvents();
        }
        time.advance(Millis(holdMs));
        QTest::touchEvent(&window, screen).release(0, from + by, &window);
        QCoreApplication::processEvents();
    }
    QPoint centreOf(QWidget* widget) const { return widget->mapTo(&window, widget->rect().center()); }

    QPointingDevice* screen = QTest::createTouchDevice();
};

TEST_F(QueueTouchScrollTest, AFingerDraggedUpOrDownScrollsTheListAndPressesNothingItStartedOn)
{
    ASSERT_TRUE(longQueue());
    open(/*mouse*/ false);
    ui::ReorderableList* list = panel->list();
    ASSERT_GT(list->maxScrollOffset(), 600);

    // Up by 200 px from a song, slowly, held still before the lift: the list follows, no more.
    drag(centreOf(row("s3")->content()), QPoint(0, -200), 10, 16, 300);
    EXPECT_NEAR(list->scrollOffset(), 200, 1);
    // From the "More" button, down again: no menu.
    QWidget* more = row("s6")->moreButton();
    ASSERT_NE(more, nullptr);
    drag(centreOf(more), QPoint(4, 150), 10, 16, 300);
    EXPECT_NEAR(list->scrollOffset(), 50, 1);
    EXPECT_EQ(window.findChild<ui::AppMenuList*>(), nullptr);
    time.advance(2000ms);
    QTest::qWait(50);
    EXPECT_TRUE(sent("queue_select").isEmpty());
    EXPECT_TRUE(sent("queue_remove").isEmpty());
    EXPECT_TRUE(songSheets.empty()) << "no long press";

    // Sideways is the row's swipe; a tap still starts a song.
    drag(centreOf(row("s6")->content()) - QPoint(60, 0), QPoint(-500, 0), 10, 16);
    time.advance(1000ms); // the row folds away before the removal is sent
    ASSERT_TRUE(waitFor([&] { return !sent("queue_remove").isEmpty(); }));
    EXPECT_EQ(sent("queue_remove").back()["itemId"], "s6");
    EXPECT_NEAR(list->scrollOffset(), 50, 1);
    drag(centreOf(row("s7")->content()), QPoint(0, 0), 0, 0);
    ASSERT_TRUE(waitFor([&] { return !sent("queue_select").isEmpty(); }));
    EXPECT_EQ(sent("queue_select").back()["itemId"], "s7");
}

TEST_F(QueueTouchScrollTest, ALiftedFingerFlingsOnAndATouchStopsTheFling)
{
    ASSERT_TRUE(longQueue());
    open(/*mouse*/ false);
    ui::ReorderableList* list = panel->list();

    // 90 px in 32 ms, lifted at once: the list runs on and comes to rest further down.
    drag(centreOf(row("s5")->content()), QPoint(0, -90), 3, 16);
    const double lifted = list->scrollOffset();
    EXPECT_NEAR(lifted, 90, 1);
    time.advance(100ms);
    EXPECT_GT(list->scrollOffset(), lifted + 50);
    time.advance(3000ms);
    const double rested = list->scrollOffset();
    EXPECT_GT(rested, lifted + 300);
    EXPECT_FALSE(list->isScrollAnimating());

    // Again, and a tap while it runs only stops it.
    list->scrollToOffset(0);
    drag(centreOf(row("s5")->content()), QPoint(0, -90), 3, 16);
    time.advance(100ms);
    const QString key = [&] {
        for (int i = 0; i < list->count(); ++i)
            if (list->rowWidget(list->delegate().itemKey(i)))
                return list->delegate().itemKey(i + 2);
        return QString();
    }();
    drag(centreOf(list->rowWidget(key)), QPoint(0, 0), 0, 0);
    const double stopped = list->scrollOffset();
    time.advance(1000ms);
    EXPECT_EQ(list->scrollOffset(), stopped);
    QTest::qWait(50);
    EXPECT_TRUE(sent("queue_select").isEmpty());
}

TEST_F(QueueTouchScrollTest, AFingerOnTheHandleDragsTheRowInsteadOfScrolling)
{
    ASSERT_TRUE(longQueue());
    open(/*mouse*/ false);
    ui::ReorderableList* list = panel->list();
    QueueEntryRow* s3 = row("s3");
    const QRectF handle = s3->dragHandleRect();
    ASSERT_FALSE(handle.isEmpty());
    const QPoint from = s3->mapTo(&window, handle.center().toPoint());
    QTest::touchEvent(&window, screen).press(0, from, &window);
    QCoreApplication::processEvents();
    for (int i = 1; i <= 10; ++i) {
        time.advance(16ms);
        QTest::touchEvent(&window, screen).move(0, from + QPoint(0, 16 * i), &window);
        QCoreApplication::processEvents();
    }
    EXPECT_TRUE(list->state().isDragging());
    EXPECT_EQ(list->scrollOffset(), 0);
    QTest::touchEvent(&window, screen).release(0, from + QPoint(0, 160), &window);
    QCoreApplication::processEvents();
    time.advance(1000ms);
    ASSERT_TRUE(waitFor([&] { return !sent("queue_reorder").isEmpty(); }));
    EXPECT_EQ(sent("queue_reorder").back()["itemId"], "s3");
}

// Through the window as a real pointer's events come: the moves go to the handle the press began on
// and must reach the list from there.
TEST_F(QueueTouchScrollTest, AMouseDragByTheHandleThroughTheWindowMovesTheRow)
{
    ASSERT_TRUE(longQueue());
    open(/*mouse*/ true);
    QWindow* handleWindow = window.windowHandle();
    QueueEntryRow* s3 = row("s3");
    QTest::mouseMove(handleWindow, centreOf(s3->content()));
    QCoreApplication::processEvents();
    const QRectF handle = s3->dragHandleRect();
    ASSERT_FALSE(handle.isEmpty());
    const QPoint from = s3->mapTo(&window, handle.center().toPoint());
    QTest::mouseMove(handleWindow, from);
    QTest::mousePress(handleWindow, Qt::LeftButton, {}, from);
    for (int i = 1; i <= 10; ++i) {
        time.advance(16ms);
        QTest::mouseMove(handleWindow, from + QPoint(0, 16 * i));
    }
    EXPECT_TRUE(panel->list()->state().isDragging());
    QTest::mouseRelease(handleWindow, Qt::LeftButton, {}, from + QPoint(0, 160));
    time.advance(1000ms);
    ASSERT_TRUE(waitFor([&] { return !sent("queue_reorder").isEmpty(); }));
    EXPECT_EQ(sent("queue_reorder").back()["itemId"], "s3");
}

TEST_F(QueueEntryRowTest, SwipesMoveNextOrRemoveAndSpringBack)
{
    ASSERT_TRUE(fixture());
    open();
    const double width = row("s4")->content()->width();

    // 30 % sends nothing and springs back.
    swipe("s4", 0.3 * width, 1000);
    QTest::qWait(50);
    EXPECT_TRUE(sent("queue_reorder").isEmpty());
    EXPECT_EQ(row("s4")->swipeOffset(), 0.0);

    // Mid-swipe the content follows and the hint lies beneath.
    swipe("s4", 0.45 * width, 1000, /*release*/ false);
    EXPECT_NEAR(row("s4")->swipeOffset(), 0.45 * width, 1);
    EXPECT_EQ(row("s4")->swipeHint(), SwipeHintKind::playNext);
    releaseSwipe("s4", 11'000); // where it stands: 45 % counts
    ASSERT_TRUE(waitFor([&] { return !sent("queue_reorder").isEmpty(); }));
    EXPECT_EQ(sent("queue_reorder").back()["itemId"], "s4");
    ASSERT_TRUE(waitFor([&] { return peer.rooms().room(roomId)->queue[2].id == "s4"; }));

    // The row springs back; the notice names the song.
    EXPECT_EQ(row("s4")->swipeOffset(), 0.0);
    EXPECT_EQ(notice(), QStringLiteral("\"%1\" will play next").arg(QString::fromStdString(kRtlTitle)));

    // A quick fling under 40 % counts.
    const auto before = sent("queue_reorder").size();
    swipe("s5", 0.25 * width, 60);
    ASSERT_TRUE(waitFor([&] { return sent("queue_reorder").size() > before; }));
    EXPECT_EQ(sent("queue_reorder").back()["itemId"], "s5");

    // The active row does not move; a break toward the end edge does nothing.
    swipe("s2", 0.6 * width, 1000, false);
    EXPECT_EQ(row("s2")->swipeOffset(), 0.0);
    releaseSwipe("s2", 11'000);
    swipe("b3", 0.6 * width, 1000, false);
    EXPECT_EQ(row("b3")->swipeOffset(), 0.0);
    EXPECT_FALSE(row("b3")->swipeHint());
    releaseSwipe("b3", 11'000);
    QTest::qWait(50);
    EXPECT_TRUE(sent("queue_remove").isEmpty());
    EXPECT_EQ(queueIds().size(), 8u);

    // A break toward the start edge collapses, then its removal goes.
    window.setProperty("reduceMotion", false);
    swipe("b3", -0.5 * width, 1000);
    time.advance(130ms);
    EXPECT_LT(panel->transitions().value(QStringLiteral("b3")), 1.0);
    EXPECT_TRUE(sent("queue_remove").isEmpty());
    time.advance(300ms);
    ASSERT_TRUE(waitFor([&] { return !sent("queue_remove").isEmpty(); }));
    EXPECT_EQ(sent("queue_remove").back()["itemId"], "b3");
}

// Whether a row's name and its "Start here" part's name tell of the same entry: the row reads
// "<n>. <title>, <artist>", its part "<what it does>: <title>".
bool namesTellOneEntry(const QWidget* row, const QWidget* part)
{
    const QString rowName = row->accessibleName().section(QStringLiteral(". "), 1);
    const QString partName = part->accessibleName().section(QStringLiteral(": "), 1);
    return !partName.isEmpty() && rowName.startsWith(partName);
}

TEST_F(QueueEntryRowTest, RowsThatLeaveTheViewServeOtherEntriesAsIfNewButTheFocusedOneStays)
{
    ASSERT_TRUE(edit([](auto& r) {
        r.queue = fixtureQueue();
        for (auto& item : test::songs(60))
            r.queue.push_back(item);
        r.activeItemId = "s2";
    }));
    open();
    ui::ReorderableList* list = panel->list();
    const auto rowsInView = [&] {
        std::vector<QueueEntryRow*> rows;
        for (int i = 0; i < list->count(); ++i) {
            const QRectF rect = list->itemRect(i);
            if (rect.bottom() > 0 && rect.top() < list->viewport()->height())
                if (auto* entry = qobject_cast<QueueEntryRow*>(list->rowWidget(list->delegate().itemKey(i))))
                    rows.push_back(entry);
        }
        return rows;
    };
    const auto made = [&] { return list->viewport()->findChildren<QueueEntryRow*>(Qt::FindDirectChildrenOnly).size(); };
    // Down to the 41st row (far past the rows in view) and back to the top.
    const double far = list->itemRect(40).top() + list->scrollOffset();
    const auto jump = [&](bool down) {
        list->scrollToOffset(down ? far : 0);
        QCoreApplication::processEvents();
    };
    // Rows that carry their entry's own state: one hovered, one held mid-swipe, one focused.
    QTest::mouseMove(row("s1")->content(), QPoint(40, 20));
    ASSERT_TRUE(row("s1")->reveal().hovered());
    const double width = row("s3")->content()->width();
    swipe("s3", 0.45 * width, 1000, /*release*/ false);
    ASSERT_GT(row("s3")->swipeOffset(), 0.0);
    ASSERT_TRUE(row("s3")->swipeHint());
    row("b2")->content()->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(row("b2")->reveal().focused());
    const QPointer<QueueEntryRow> hovered = row("s1"), swiped = row("s3"), focused = row("b2");
    QWidget* swipedContent = swiped->content();

    jump(true); // every row in view is replaced
    ASSERT_TRUE(hovered && swiped && focused);
    ASSERT_EQ(list->indexOfKey(screens::queueRowKey("s3")), 3);
    const std::vector<QueueEntryRow*> atEnd = rowsInView();
    ASSERT_NE(std::find(atEnd.begin(), atEnd.end(), swiped.data()), atEnd.end()) << "the swiped row is handed on";
    // It shows its new entry at rest, with nothing of the swipe or the hover.
    EXPECT_TRUE(swiped->title().startsWith(QStringLiteral("Song "))) << swiped->title().toStdString();
    EXPECT_EQ(swiped->swipeOffset(), 0.0);
    EXPECT_FALSE(swiped->swipeHint());
    const QueueEntryRow* other = atEnd.front() != swiped.data() ? atEnd.front() : atEnd.back();
    EXPECT_EQ(swiped->content()->pos(), other->content()->pos());
    EXPECT_FALSE(hovered->reveal().hovered());
    EXPECT_TRUE(namesTellOneEntry(hovered, hovered->content())) << hovered->accessibleName().toStdString();
    // The finger that still held the old entry moves on and lets go: nothing is sent for either.
    send(swipedContent, QEvent::MouseMove, QPointF(0.9 * width, 30), 11'000);
    EXPECT_EQ(swiped->swipeOffset(), 0.0);
    send(swipedContent, QEvent::MouseButtonRelease, QPointF(0.9 * width, 30), 11'100);
    QTest::qWait(50);
    EXPECT_TRUE(sent("queue_reorder").isEmpty());
    EXPECT_TRUE(sent("queue_remove").isEmpty());
    EXPECT_TRUE(sent("queue_select").isEmpty());
    // The focused row stays with its entry, out of view, and keeps the focus.
    EXPECT_EQ(row("b2"), nullptr) << "no row of the view";
    EXPECT_EQ(std::find(atEnd.begin(), atEnd.end(), focused.data()), atEnd.end());
    EXPECT_TRUE(focused->content()->hasFocus());
    EXPECT_TRUE(focused->isBreak());
    EXPECT_TRUE(focused->reveal().focused());

    jump(false);
    const auto widgets = made();
    for (int i = 0; i < 3; ++i) {
        jump(true);
        for (QueueEntryRow* entry : rowsInView())
            EXPECT_TRUE(entry->title().startsWith(QStringLiteral("Song "))) << entry->title().toStdString();
        jump(false);
    }
    EXPECT_EQ(made(), widgets) << "the rows are made once, then handed on";
    EXPECT_EQ(row("b2"), focused.data()) << "back in view with the widget it kept";
    EXPECT_TRUE(focused->content()->hasFocus());

    // Back at the top, each row shows its entry as a row just made for it would.
    for (QueueEntryRow* entry : rowsInView()) {
        SCOPED_TRACE(entry->title().toStdString());
        EXPECT_FALSE(entry->reveal().hovered());
        EXPECT_EQ(entry->reveal().focused(), entry == focused.data());
        EXPECT_EQ(entry->swipeOffset(), 0.0);
        EXPECT_FALSE(entry->swipeHint());
        EXPECT_TRUE(namesTellOneEntry(entry, entry->content())) << entry->accessibleName().toStdString();
    }
    EXPECT_EQ(row("s1")->title(), QStringLiteral("Blue Danube"));
    EXPECT_FALSE(row("s1")->isBreak());
    EXPECT_TRUE(row("b1")->isBreak());
    EXPECT_EQ(row("s5")->randomBadge() != nullptr, true);
    EXPECT_EQ(row("s4")->randomBadge(), nullptr);
}

TEST_F(QueueEntryRowTest, QueueRowsShowNoTooltipsButKeepTheirNames)
{
    ASSERT_TRUE(edit([](auto& r) {
        r.queue = fixtureQueue();
        r.activeItemId = "s2";
        r.members.push_back({.userId = "u-ben", .displayName = "Ben", .connId = "c-ben", .deviceId = "d-ben"});
        // A round: its header (toggle and buttons) is part of the rows.
        for (std::size_t i = 4; i < 7; ++i) {
            r.queue[i].roundInstanceId = "round-1";
            r.queue[i].roundName = "Round";
        }
    }));
    open(/*mouse*/ true);
    QWidget* viewport = panel->list()->viewport();
    QTest::mouseMove(row("s3")->content(), QPoint(40, 20)); // the strip shows
    QCoreApplication::processEvents();
    const QList<QWidget*> parts = viewport->findChildren<QWidget*>();
    ASSERT_FALSE(parts.isEmpty());
    int buttons = 0;
    for (QWidget* part : parts) {
        if (!part->isVisible())
            continue;
        SCOPED_TRACE(part->metaObject()->className() + (" " + part->accessibleName().toStdString()));
        EXPECT_TRUE(part->toolTip().isEmpty()) << part->toolTip().toStdString();
        QToolTip::hideText();
        // Asked for help anywhere, nothing shows (not even a tooltip of a widget around the list).
        const QPoint centre = part->rect().center();
        QHelpEvent help(QEvent::ToolTip, centre, part->mapToGlobal(centre));
        QApplication::sendEvent(part, &help);
        EXPECT_FALSE(QToolTip::isVisible());
        if (qobject_cast<QAbstractButton*>(part)) {
            ++buttons;
            EXPECT_FALSE(part->accessibleName().isEmpty());
        }
    }
    EXPECT_GE(buttons, 3); // More, remove, the round header's toggle
    EXPECT_EQ(row("s3")->moreButton()->accessibleName(), QStringLiteral("More"));
    EXPECT_EQ(row("s3")->dragHandle()->accessibleName(), QStringLiteral("Drag to reorder"));
    EXPECT_TRUE(row("s3")->content()->accessibleDescription().contains(QStringLiteral("Added by Ben")));
}

TEST_F(QueueEntryRowTest, LongPressOpensTheRightSheetAndTapsStart)
{
    ASSERT_TRUE(fixture());
    open();
    const Millis hold{QGuiApplication::styleHints()->mousePressAndHoldInterval()};
    const auto press = [&](const std::string& id, Millis held) {
        QWidget* content = row(id)->content();
        const QPointF at(content->width() / 3.0, content->height() / 2.0);
        send(content, QEvent::MouseButtonPress, at, 1000);
        time.advance(held);
        send(content, QEvent::MouseButtonRelease, at, 1000 + std::uint64_t(held.count()));
        QCoreApplication::processEvents();
    };
    for (const std::string id : {"s1", "s2", "b1", "b3"})
        press(id, hold);
    EXPECT_EQ(songSheets, (std::vector<std::string>{"s1", "s2"}));
    EXPECT_EQ(breakSheets, (std::vector<std::string>{"b1", "b3"}));
    QTest::qWait(50);
    EXPECT_TRUE(sent("queue_select").isEmpty()); // a long press is no tap

    // A tap on the active row does nothing; on a break it starts the break.
    press("s2", 10ms);
    QTest::qWait(50);
    EXPECT_TRUE(sent("queue_select").isEmpty());
    press("b1", 10ms);
    ASSERT_TRUE(waitFor([&] { return !sent("queue_select").isEmpty(); }));
    EXPECT_EQ(sent("queue_select").back()["itemId"], "b1");
}

TEST_F(QueueEntryRowTest, PicturesAtEachWindowSizeHoveredSwipedAndLifted)
{
    ASSERT_TRUE(fixture());
    ASSERT_TRUE(edit([](auto& r) {
        r.queue[0].speedMultiplier = 1.1; // a tuned entry shows its resting glyph
    }));
    ui::applyAppTheme(*qApp, ui::buildAppTheme(ui::kBrandSeed), 1.0);
    QDir().mkpath(test::outputDir());
    const auto save = [&](const QString& name) {
        QCoreApplication::processEvents();
        EXPECT_TRUE(window.grab().save(QDir(test::outputDir()).filePath(QStringLiteral("queue-rows-%1.png").arg(name))));
    };
    // The four window sizes, and a queue area of the regular tier.
    const std::pair<const char*, QSize> sizes[] = {{"phone", {390, 844}}, {"regular", {560, 900}}, {"medium", {800, 1000}},
                                                   {"expanded", {1280, 800}}, {"studio", {1600, 1000}}};
    for (const auto& [name, size] : sizes) {
        for (const bool mouse : {true, false}) {
            window.resize(size);
            open(mouse);
            save(QStringLiteral("%1%2").arg(QLatin1String(name), mouse ? "" : "-touch"));
            delete panel.data();
        }
    }
    window.resize(800, 1000);
    open();
    QTest::mouseMove(row("s3")->content(), QPoint(200, 20));
    save(QStringLiteral("hovered"));
    const double width = row("s3")->content()->width();
    swipe("s3", 0.3 * width, 500, false);
    swipe("b3", -0.3 * width, 500, false);
    save(QStringLiteral("swiped"));
    releaseSwipe("b3", 10'500);
    releaseSwipe("s3", 10'500);
    EXPECT_EQ(queueIds().size(), 8u); // 30 %, slowly: nothing happens

    // Lifted: the handle's press reaches the list, which drags the row.
    QTest::mouseMove(row("s1")->content(), QPoint(200, 20));
    QueueEntryRow* s1 = row("s1");
    ui::ReorderableList* list = panel->list();
    const QPointF handle = s1->dragHandleRect().center();
    ASSERT_FALSE(s1->dragHandleRect().isEmpty());
    QWidget* grip = s1->childAt(handle.toPoint());
    ASSERT_NE(grip, nullptr);
    EXPECT_EQ(grip->accessibleName(), QStringLiteral("Drag to reorder"));
    send(grip, QEvent::MouseButtonPress, grip->mapFrom(s1, handle.toPoint()), 30'000);
    const QPointF begin = s1->mapTo(list->viewport(), handle.toPoint());
    for (int i = 1; i <= 6; ++i)
        send(list->viewport(), QEvent::MouseMove, begin + QPointF(0, 12.0 * i), 30'000 + std::uint64_t(i * 16));
    time.advance(300ms);
    EXPECT_TRUE(list->state().isDragging());
    EXPECT_FALSE(list->proxyPicture().isNull());
    save(QStringLiteral("lifted"));
    send(list->viewport(), QEvent::MouseButtonRelease, begin + QPointF(0, 72), 31'000);
}

} // namespace
} // namespace fc
