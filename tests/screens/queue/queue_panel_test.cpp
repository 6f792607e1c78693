// The queue panel against the test peer, with a device in a room (virtual time, fake decks): rows
// in queue order that keep their widgets through remote reorders, drags by the handle, taps and play
// next, removals with their exit and the check after them (also without a row on screen and when
// the panel goes away), drags that a remote change must cancel, odd rooms (repeated ids, unknown
// members, markup in titles). Renders the panel at each window size class.
#include "screens/queue/queue_panel.h"

#include "queue_panel_fixture.h"

#include "ui/overlays/app_menu.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QLabel>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace fc {
namespace {

using screens::QueueEntryRow;
using screens::QueuePanel;
using screens::queueRowKey;
using test::PeerRoomModel;
using test::click;
using test::mouse;
using test::songs;
using Item = PeerRoomModel::ItemData;

class QueuePanelTest : public test::QueuePanelFixture {
protected:
    QueuePanel& open(QueuePanel::Fields fields = {}) { return showPanel(panelServices(), std::move(fields)); }

    QWidget* row(const std::string& id) const { return panel->list()->rowWidget(queueRowKey(id)); }
    QueueEntryRow* entry(const std::string& id) const { return qobject_cast<QueueEntryRow*>(row(id)); }
    // The row's inline button `name`, shown as the mouse comes over the row.
    QWidget* button(const std::string& id, const QString& name) const
    {
        test::hover(row(id));
        for (QWidget* child : row(id)->findChildren<QWidget*>())
            if (child->accessibleName() == name && child->isVisibleTo(row(id)))
                return child;
        return nullptr;
    }
    // The enabled entry `label` of the row's "More" menu, opened as a person does (the mouse over
    // the row, a click on "More"); none, and the menu closed again, when it offers no such entry.
    ui::AppMenuEntry* menuEntry(const std::string& id, const QString& label)
    {
        test::hover(row(id));
        test::click(entry(id)->moreButton());
        QCoreApplication::processEvents();
        for (ui::AppMenuList* menu : window.findChildren<ui::AppMenuList*>()) {
            if (!menu->isVisible())
                continue;
            for (ui::AppMenuEntry* item : menu->entries())
                if (item->item().label == label && item->item().enabled)
                    return item;
            QTest::keyClick(menu, Qt::Key_Escape);
            QCoreApplication::processEvents();
        }
        return nullptr;
    }
    // Chooses the entry `label` of the row's "More" menu.
    void choose(const std::string& id, const QString& label)
    {
        ui::AppMenuEntry* item = menuEntry(id, label);
        ASSERT_NE(item, nullptr) << label.toStdString();
        item->choose();
        // The menu hands the choice to the row through a few turns of the event loop.
        for (int turn = 0; turn < 8; ++turn)
            QCoreApplication::processEvents();
    }
    std::vector<std::string> queueIds() const
    {
        std::vector<std::string> ids;
        for (const auto& item : device->room.value()->queue())
            ids.push_back(item->id());
        return ids;
    }
    // Drags row `from`'s handle to just past the middle of row `to`, leaving the button down.
    void dragHandle(int from, int to)
    {
        ui::ReorderableList* list = panel->list();
        QWidget* viewport = list->viewport();
        auto* view = qobject_cast<screens::QueueRowView*>(list->rowWidget(list->delegate().itemKey(from)));
        ASSERT_NE(view, nullptr);
        test::hover(view);
        const QPointF start = view->dragHandleRect().center();
        QWidget* handle = view->childAt(start.toPoint());
        ASSERT_NE(handle, nullptr);
        EXPECT_EQ(handle->accessibleName(), QStringLiteral("Drag to reorder"));
        mouse(handle, QEvent::MouseButtonPress, handle->mapFrom(view, start.toPoint())); // reaches the list
        const QPointF begin = view->mapTo(viewport, start.toPoint());
        const QPointF end(begin.x(), list->itemRect(to).center().y() + 12);
        for (int i = 1; i <= 12; ++i)
            mouse(viewport, QEvent::MouseMove, begin + (end - begin) * (double(i) / 12));
        dragEnd = end;
    }
    void release() { mouse(panel->list()->viewport(), QEvent::MouseButtonRelease, dragEnd); }

    QPointF dragEnd;
};

TEST_F(QueuePanelTest, RowsInQueueOrderKeepTheirWidgetsAndNewOnesAnimateIn)
{
    window.setProperty("reduceMotion", false);
    ASSERT_TRUE(edit([](auto& r) { r.queue = songs(12); }));
    open();
    ASSERT_EQ(panel->list()->count(), 12);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(panel->list()->delegate().itemKey(i), queueRowKey("q" + std::to_string(i + 1)));
    for (const auto& id : queueIds())
        EXPECT_EQ(panel->transitions().value(QString::fromStdString(id)), 1.0) << id; // nothing animates on opening
    EXPECT_TRUE(panel->rowBook().entering.isEmpty());
    EXPECT_EQ(anchor.panel(), panel.data());
    EXPECT_EQ(QAccessible::queryAccessibleInterface(panel->list())->text(QAccessible::Name), QStringLiteral("Queue"));

    // Another member moves q3 to the top: the row keeps its widget.
    const QPointer<QWidget> q3 = row("q3");
    ASSERT_TRUE(q3);
    ASSERT_TRUE(edit([](auto& r) { std::rotate(r.queue.begin(), r.queue.begin() + 2, r.queue.begin() + 3); }));
    EXPECT_EQ(queueIds()[0], "q3");
    EXPECT_EQ(row("q3"), q3.data());
    EXPECT_EQ(q3->geometry().top(), int(panel->list()->itemRect(0).top()));
    EXPECT_TRUE(panel->rowBook().entering.isEmpty());

    // Another member adds an entry: it grows in over 260 ms.
    ASSERT_TRUE(edit([](auto& r) { r.queue.insert(r.queue.begin() + 1, Item{.id = "new", .trackId = "song-new", .addedBy = "other"}); }));
    EXPECT_TRUE(panel->rowBook().entering.contains(QStringLiteral("new")));
    EXPECT_LT(panel->transitions().value(QStringLiteral("new")), 0.01);
    EXPECT_LT(panel->list()->itemRect(1).height(), 1);
    time.advance(130ms);
    const double half = panel->transitions().value(QStringLiteral("new"));
    EXPECT_GT(half, 0.5); // ease-out: more than half grown at half time
    EXPECT_LT(half, 1.0);
    time.advance(150ms);
    EXPECT_EQ(panel->transitions().value(QStringLiteral("new")), 1.0);
    EXPECT_FALSE(panel->rowBook().entering.contains(QStringLiteral("new")));
    EXPECT_EQ(panel->list()->itemRect(1).height(), screens::kSongRowHeight);
}

TEST_F(QueuePanelTest, HandleDragMovesLocallyAndSendsOneReorder)
{
    ASSERT_TRUE(edit([](auto& r) { r.queue = songs(12); }));
    ui::AnimationDriver::setAnimationsEnabled(false);
    open();
    peer.ws().setHandler("queue_reorder", [](test::PeerWsConnection&, const protocol::Json&) {}); // no answer
    dragHandle(2, 5);
    ASSERT_TRUE(panel->list()->state().isDragging());
    EXPECT_TRUE(panel->reordering());
    release();
    ui::AnimationDriver::setAnimationsEnabled(true);
    // Moved here before any answer.
    EXPECT_EQ(queueIds()[5], "q3");
    EXPECT_EQ(panel->list()->delegate().itemKey(5), queueRowKey("q3"));
    ASSERT_TRUE(waitFor([&] { return !sent("queue_reorder").isEmpty(); }));
    QCoreApplication::processEvents();
    const auto reorders = sent("queue_reorder");
    ASSERT_EQ(reorders.size(), 1);
    EXPECT_EQ(reorders[0]["itemId"], "q3");
    EXPECT_EQ(reorders[0]["toIndex"], 5);
}

TEST_F(QueuePanelTest, ARemoteChangeNeverLetsTheDragMoveAnotherEntry)
{
    struct Case {
        const char* name;
        std::function<void(PeerRoomModel::RoomData&)> change;
        bool reorders;
    };
    const Case cases[] = {
        {"the dragged entry moved", [](auto& r) { std::rotate(r.queue.begin() + 2, r.queue.begin() + 3, r.queue.begin() + 9); }, false},
        {"the dragged entry redrawn under a new id", [](auto& r) { r.queue[2].id = "q3-again"; }, false},
        {"an entry added before it", [](auto& r) { r.queue.insert(r.queue.begin(), Item{.id = "x", .trackId = "x"}); }, false},
        {"a move elsewhere", [](auto& r) { std::swap(r.queue[8], r.queue[9]); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(edit([](auto& r) { r.queue = songs(12); }));
        ui::AnimationDriver::setAnimationsEnabled(false);
        open();
        const qsizetype before = sent("queue_reorder").size();
        dragHandle(2, 5);
        ASSERT_TRUE(panel->list()->state().isDragging());
        ASSERT_TRUE(edit(c.change));
        EXPECT_EQ(panel->list()->state().isDragging(), c.reorders);
        release();
        ui::AnimationDriver::setAnimationsEnabled(true);
        if (c.reorders) {
            ASSERT_TRUE(waitFor([&] { return sent("queue_reorder").size() > before; }));
            EXPECT_EQ(sent("queue_reorder").back()["itemId"], "q3");
            EXPECT_EQ(sent("queue_reorder").back()["toIndex"], 5);
        } else {
            QTest::qWait(100);
            EXPECT_EQ(sent("queue_reorder").size(), before);
        }
        delete panel.data();
    }
}

TEST_F(QueuePanelTest, TapStartsAnEntryAndPlayNextOnTheNextOneDoesNothing)
{
    ASSERT_TRUE(edit([](auto& r) {
        r.queue = songs(5);
        r.activeItemId = "q1";
    }));
    open();
    click(entry("q4")->content());
    EXPECT_EQ(device->room.value()->activeItemId(), "q4"); // highlighted before the answer
    EXPECT_TRUE(panel->rowPlan(3)->active);
    EXPECT_EQ(entry("q4")->content()->accessibleName(), QStringLiteral("Now playing: Song 4"));
    ASSERT_TRUE(waitFor([&] { return !sent("queue_select").isEmpty(); }));
    EXPECT_EQ(sent("queue_select").back()["itemId"], "q4");
    ASSERT_TRUE(waitFor([&] { return peer.rooms().room(roomId)->activeItemId == "q4"; }));

    // q5 already plays next: nothing moves and no notice shows.
    EXPECT_EQ(menuEntry("q4", QStringLiteral("Play next")), nullptr); // the active row offers none
    ui::AppMenuEntry* playNext = menuEntry("q5", QStringLiteral("Play next"));
    ASSERT_NE(playNext, nullptr);
    playNext->choose();
    QTest::qWait(50);
    EXPECT_TRUE(sent("queue_reorder").isEmpty());
    EXPECT_FALSE(panel->playNext(itemOf("q5")));

    // A song drawn at random can be drawn again.
    ASSERT_TRUE(edit([](auto& r) { r.queue[4].randomSource = true; }));
    ui::AppMenuEntry* swap = menuEntry("q5", QStringLiteral("Swap song"));
    ASSERT_NE(swap, nullptr);
    swap->choose();
    ASSERT_TRUE(waitFor([&] { return !sent("queue_reroll_random").isEmpty(); }));
    EXPECT_EQ(sent("queue_reroll_random").back()["itemId"], "q5");

    // q2 is moved next; the notice names it (the move rebuilds the row whose button ran it). The list
    // followed q4 to its top: back up to q2 first.
    panel->list()->scrollToOffset(0);
    log::LogCapture logs;
    choose("q2", QStringLiteral("Play next"));
    // The move goes to the server and back, through the socket's own thread.
    waitFor([&] { return queueIds() == std::vector<std::string>{"q1", "q3", "q4", "q2", "q5"}; });
    EXPECT_EQ(queueIds(), (std::vector<std::string>{"q1", "q3", "q4", "q2", "q5"}));
    EXPECT_TRUE(logs.lines().contains(QStringLiteral("[snackbar/info] \"Song 2\" will play next"))) << logs.lines().join('\n').toStdString();
    ASSERT_TRUE(waitFor([&] { return !sent("queue_reorder").isEmpty(); }));
    EXPECT_EQ(sent("queue_reorder").back()["itemId"], "q2");
}

TEST_F(QueuePanelTest, RemovalCollapsesThenSendsAndGrowsBackWhenIgnored)
{
    window.setProperty("reduceMotion", false);
    ASSERT_TRUE(edit([](auto& r) { r.queue = songs(6); }));
    open();
    peer.ws().setHandler("queue_remove", [](test::PeerWsConnection&, const protocol::Json&) {}); // removals ignored
    log::LogCapture logs;
    click(button("q3", QStringLiteral("Remove from queue")));
    EXPECT_TRUE(logs.lines().contains(QStringLiteral("[queue] removed \"Song 3\"")));
    time.advance(130ms);
    const double mid = panel->transitions().value(QStringLiteral("q3"));
    EXPECT_GT(mid, 0.0);
    EXPECT_LT(mid, 0.5); // ease-in: more than half gone at half time
    EXPECT_LT(panel->list()->itemRect(2).height(), screens::kSongRowHeight);
    QTest::qWait(50);
    EXPECT_TRUE(sent("queue_remove").isEmpty()); // not before the exit ends
    time.advance(150ms); // the last frame falls due at 272 ms
    ASSERT_TRUE(waitFor([&] { return sent("queue_remove").size() == 1; }));
    EXPECT_EQ(sent("queue_remove")[0]["itemId"], "q3");
    EXPECT_EQ(panel->list()->itemRect(2).height(), 0);

    time.advance(QueueActions::kRemovalCheck);
    EXPECT_FALSE(panel->rowBook().exiting.contains(QStringLiteral("q3")));
    time.advance(300ms);
    EXPECT_EQ(panel->transitions().value(QStringLiteral("q3")), 1.0); // grown back
    EXPECT_EQ(panel->list()->itemRect(2).height(), screens::kSongRowHeight);

    // Carried out this time (the server's room comes without it): the row is gone at once.
    click(button("q5", QStringLiteral("Remove from queue")));
    time.advance(300ms);
    ASSERT_TRUE(waitFor([&] { return sent("queue_remove").size() == 2; }));
    ASSERT_TRUE(edit([](auto& r) { std::erase_if(r.queue, [](const Item& i) { return i.id == "q5"; }); }));
    EXPECT_EQ(panel->list()->count(), 5);
    EXPECT_TRUE(panel->rowBook().exiting.isEmpty());
    time.advance(QueueActions::kRemovalCheck);
    EXPECT_EQ(panel->list()->count(), 5);
}

TEST_F(QueuePanelTest, AnExitIsSentWithoutARowAndWhenThePanelGoesAway)
{
    window.setProperty("reduceMotion", false);
    ASSERT_TRUE(edit([](auto& r) { r.queue = songs(40); }));
    window.resize(390, 500);
    open();
    // q1's removal starts (from its menu: a narrow row has no inline remove button), then the list
    // scrolls it out of view before the exit ends.
    choose("q1", QStringLiteral("Remove"));
    time.advance(60ms);
    panel->list()->scrollToOffset(1500);
    ASSERT_EQ(row("q1"), nullptr);
    time.advance(250ms);
    ASSERT_TRUE(waitFor([&] { return sent("queue_remove").size() == 1; }));
    EXPECT_EQ(sent("queue_remove")[0]["itemId"], "q1");

    // q30's exit is under way when the panel is replaced: the removal goes at once.
    panel->startExit(QStringLiteral("q30"));
    time.advance(60ms);
    delete panel.data();
    ASSERT_TRUE(waitFor([&] { return sent("queue_remove").size() == 2; }));
    EXPECT_EQ(sent("queue_remove")[1]["itemId"], "q30");
}

TEST_F(QueuePanelTest, OnlyTheUsersNextArrivalsFillDropPlaceholders)
{
    window.setProperty("reduceMotion", false);
    ASSERT_TRUE(edit([](auto& r) { r.queue = songs(4); }));
    open();
    // A drop of three files before row 2; the first one has arrived already.
    ui::OsDropController& drops = panel->dropController();
    drops.beginPending(2, {{false, QStringLiteral("a")}, {false, QStringLiteral("b")}, {false, QStringLiteral("c")}});
    drops.consumeArrivals(1);
    ASSERT_EQ(drops.pending()->remaining(), 2);
    const std::string me = device->connection->value().user()->id();
    // Another member adds x while the user's u1, u2 and u3 come in.
    ASSERT_TRUE(edit([&](auto& r) {
        r.queue.insert(r.queue.begin() + 1, Item{.id = "x", .trackId = "x", .addedBy = "someone-else"});
        for (const char* id : {"u1", "u2", "u3"})
            r.queue.insert(r.queue.begin() + 4, Item{.id = id, .trackId = id, .addedBy = me});
    }));
    EXPECT_TRUE(!drops.pending() || drops.pending()->remaining() == 0);
    EXPECT_EQ(panel->rowBook().entering, (QSet<QString>{QStringLiteral("x"), QStringLiteral("u1")}));
    EXPECT_EQ(panel->transitions().value(QStringLiteral("u3")), 1.0); // took a placeholder's place
    EXPECT_LT(panel->transitions().value(QStringLiteral("x")), 0.01);  // animates in
}

TEST_F(QueuePanelTest, OddRoomsRenderPlainly)
{
    ASSERT_TRUE(edit([](auto& r) {
        r.queue = songs(3);
        r.queue.push_back({.id = "q2", .trackId = "again", .title = "Repeated"}); // a repeated id
        r.queue.push_back({.id = "ghost", .trackId = "g", .addedBy = "user-gone", .title = "<b>Not bold</b>"});
    }));
    open();
    EXPECT_EQ(panel->list()->count(), 5);
    EXPECT_FALSE(window.grab().isNull());
    QueueEntryRow* ghost = entry("ghost");
    ASSERT_NE(ghost, nullptr);
    // The row draws its texts as they are (never as markup) and names them so.
    EXPECT_EQ(ghost->content()->accessibleName(), QStringLiteral("Start here: <b>Not bold</b>"));
    EXPECT_TRUE(ghost->content()->accessibleDescription().contains(QStringLiteral("user-gone"))); // not a member: the user id
}

// A room with a heat of two rounds, a social that runs, breaks, long titles and several members.
std::vector<Item> eveningQueue()
{
    std::vector<Item> q;
    const auto song = [&](std::string id, std::string title, std::string artist, std::int64_t ms, std::string by = {}) {
        Item item{.id = std::move(id), .trackId = "t", .durationMs = ms, .addedBy = std::move(by)};
        item.title = std::move(title);
        item.artist = std::move(artist);
        return item;
    };
    q.push_back(song("w1", "Moon River Waltz", "Ballroom Strings", 172'000));
    q.push_back(song("w2", "A Very Long Title For A Slow Foxtrot That Never Seems To End At All", "The Orchestra of the Night", 201'000, "u-ben"));
    Item brk{.id = "b1", .trackId = std::nullopt, .durationMs = 15'000};
    q.push_back(brk);
    const char* dances[][2] = {{"Waltz", "Fascination"}, {"Tango", "La Cumparsita"}, {"Foxtrot", "Fly Me to the Moon"}, {"Quickstep", "Sing Sing Sing"}};
    for (int round = 0; round < 2; ++round) {
        for (int d = 0; d < 4; ++d) {
            Item item = song("h" + std::to_string(round) + std::to_string(d), dances[d][1], dances[d][0], 95'000 + d * 5'000);
            item.heatInstanceId = "heat-1";
            item.heatName = "Standard final";
            item.roundInstanceId = "round-" + std::to_string(round);
            item.roundName = round == 0 ? "Heat 1" : "Heat 2";
            item.randomSource = d == 1;
            q.push_back(item);
        }
        Item pause{.id = "hb" + std::to_string(round), .trackId = std::nullopt, .durationMs = 30'000};
        pause.heatInstanceId = "heat-1";
        pause.roundInstanceId = "round-" + std::to_string(round);
        q.push_back(pause);
    }
    for (int i = 0; i < 3; ++i) {
        Item item = song("s" + std::to_string(i), i == 1 ? "Cha Cha Cha de los Corazones Perdidos (Extended Dance Mix)" : "Social dance " + std::to_string(i + 1),
                         "Latin Band", 180'000, "u-ben");
        item.socialInstanceId = "social-1";
        item.socialName = "Friday social";
        q.push_back(item);
    }
    return q;
}

TEST_F(QueuePanelTest, ScrolledToTheEndTheLastRowStandsClearOfTheFloatingActions)
{
    ASSERT_TRUE(edit([](auto& r) {
        r.queue = eveningQueue();
        r.activeItemId = "h01";
    }));
    for (const QSize size : {QSize(390, 844), QSize(800, 1000)}) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString());
        window.resize(size);
        open();
        QCoreApplication::processEvents();
        QWidget* actions = panel->slot(screens::QueuePanelSlot::floatingActions);
        ASSERT_TRUE(actions->isVisible());
        ui::ReorderableList* list = panel->list();
        list->scrollToOffset(list->maxScrollOffset());
        QCoreApplication::processEvents();
        const QRectF last = list->itemRect(list->count() - 1);
        const QRect lastInPanel(list->viewport()->mapTo(panel, last.topLeft().toPoint()), last.size().toSize());
        const QRect actionsInPanel(actions->mapTo(panel, QPoint(0, 0)), actions->size());
        EXPECT_TRUE(panel->rect().intersects(lastInPanel)) << "the last row is in view";
        EXPECT_FALSE(lastInPanel.intersects(actionsInPanel)) << "and clear of the floating actions";
        QDir().mkpath(test::outputDir());
        window.grab().save(QDir(test::outputDir()).filePath(QStringLiteral("queue-panel-end-%1x%2.png").arg(size.width()).arg(size.height())));
        delete panel.data();
    }
}

TEST_F(QueuePanelTest, PicturesAtEachWindowClass)
{
    ASSERT_TRUE(edit([](auto& r) {
        r.queue = eveningQueue();
        r.activeItemId = "h01";
        r.members.push_back({.userId = "u-ben", .displayName = "Ben Okafor", .connId = "c-ben", .deviceId = "d-ben"});
        r.activeSocial = PeerRoomModel::SocialRun{"social-1", "tpl", "Friday social", "u-ben"};
    }));
    ui::applyAppTheme(*qApp, ui::buildAppTheme(ui::kBrandSeed), 1.0); // as the application looks
    const std::pair<const char*, QSize> sizes[] = {{"phone", {390, 844}}, {"medium", {800, 1000}}, {"expanded", {1280, 800}}, {"studio", {1600, 1000}}};
    QDir().mkpath(test::outputDir());
    for (const auto& [name, size] : sizes) {
        window.resize(size);
        open({.workspaceMode = QSize(size).width() >= 1280});
        QCoreApplication::processEvents();
        EXPECT_TRUE(window.grab().save(QDir(test::outputDir()).filePath(QStringLiteral("queue-panel-%1.png").arg(QLatin1String(name)))));
        EXPECT_TRUE(panel->rowPlan(0)->dimmed);
        if (QLatin1String(name) == QLatin1String("studio")) {
            EXPECT_EQ(panel->areaPlan().sidePanelWidth, 380);
            EXPECT_TRUE(panel->slot(screens::QueuePanelSlot::sidePanel)->isVisible());
        }
        delete panel.data();
    }
    ASSERT_TRUE(edit([](auto& r) {
        r.queue.clear();
        r.activeItemId.reset();
    }));
    for (const auto& [name, size] : sizes) {
        window.resize(size);
        open({.workspaceMode = true});
        EXPECT_FALSE(panel->list()->isVisible());
        EXPECT_TRUE(panel->slot(screens::QueuePanelSlot::emptyView)->isVisible());
        EXPECT_EQ(panel->areaPlan().sidePanelWidth, 0);
        EXPECT_TRUE(window.grab().save(QDir(test::outputDir()).filePath(QStringLiteral("queue-panel-empty-%1.png").arg(QLatin1String(name)))));
        delete panel.data();
    }
}

} // namespace
} // namespace fc
