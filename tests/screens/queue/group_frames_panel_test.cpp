// The group frames and the pinned group header in the queue panel, against the test peer with a
// device in a room (virtual time): a heat of two rounds and a social expanded and collapsed (a
// collapsed group is its header alone; collapsing the heat hides its rounds; the state survives
// another member's reorder), taking whole groups out with and without the question, the social's
// stop sheet, and the pinned header at set scroll amounts (push, kinds, drags, played-out groups,
// the text scale). Renders frames and the pinned header at each window size class.
#include "screens/queue/groups/group_frame_view.h"
#include "screens/queue/rows/queue_entry_row.h"
#include "screens/queue/queue_panel.h"

#include "queue_panel_fixture.h"
#include "test_support.h"
#include "ui/overlays/app_sheet.h"
#include "ui/theme/app_style.h"
#include "ui/theme/theme_controller.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace fc {
namespace {

using fc::GroupKind;
using fc::PinnedGroup;
using screens::GroupHeaderRow;
using screens::QueuePanel;
using screens::queueRowKey;
using test::PeerRoomModel;
using test::send;
using Item = PeerRoomModel::ItemData;

Item song(const std::string& id, std::int64_t ms = 150'000)
{
    return {.id = id, .trackId = "t-" + id, .durationMs = ms, .title = "Song " + id, .artist = "Band"};
}

// A heat "Final" of round r1 ("Cha cha": s1, s2 and a break b1) and round r2 ("Rumba": s3, s4),
// a break of the heat alone (hb), the social "Friday mix" (x1..x3), then loose songs l1..l12.
std::vector<Item> evening()
{
    std::vector<Item> q;
    const auto inRound = [](Item item, const std::string& round, const std::string& name) {
        item.roundInstanceId = round;
        item.roundName = name;
        item.heatInstanceId = "h1";
        item.heatName = "Final";
        return item;
    };
    q.push_back(inRound(song("s1"), "r1", "Cha cha"));
    q.back().randomSource = true;
    q.push_back(inRound(song("s2"), "r1", "Cha cha"));
    q.push_back(inRound({.id = "b1", .trackId = std::nullopt, .durationMs = 20'000}, "r1", "Cha cha"));
    q.push_back(inRound(song("s3"), "r2", "Rumba"));
    q.push_back(inRound(song("s4"), "r2", "Rumba"));
    Item hb{.id = "hb", .trackId = std::nullopt, .durationMs = 30'000};
    hb.heatInstanceId = "h1";
    hb.heatName = "Final";
    q.push_back(hb);
    for (const char* id : {"x1", "x2", "x3"}) {
        Item x = song(id, 120'000);
        x.socialInstanceId = "soc";
        x.socialName = "Friday mix";
        q.push_back(x);
    }
    for (int i = 1; i <= 12; ++i)
        q.push_back(song("l" + std::to_string(i)));
    return q;
}

class GroupFramesPanelTest : public test::QueuePanelFixture {
protected:
    QueuePanel& open(QueuePanel::Hooks hooks = {})
    {
        // The first frame paints, then the list jumps to the playing entry: let both happen before a
        // test scrolls the list itself.
        return showPanel(
            panelServices(), {},
            [&](QueuePanel& made) {
                made.setRowFactory(screens::queueEntryRowFactory(
                    {.scheduler = time, .animations = driver, .library = &device->library, .playlists = &device->playlists}));
                made.setHooks(std::move(hooks));
            },
            4);
    }

    int indexOf(const std::string& id) const { return int(panel->data()->queue().size()) - 1 - int(std::find_if(panel->data()->queue().rbegin(), panel->data()->queue().rend(), [&](const auto& i) { return i->id() == id; }) - panel->data()->queue().rbegin()); }
    screens::QueueEntryRow* row(const std::string& id) const
    {
        return qobject_cast<screens::QueueEntryRow*>(panel->list()->rowWidget(queueRowKey(id)));
    }
    std::vector<GroupHeaderRow*> headers(const std::string& id) const
    {
        std::vector<GroupHeaderRow*> out;
        if (!row(id))
            return out;
        for (auto* header : row(id)->findChildren<GroupHeaderRow*>(Qt::FindDirectChildrenOnly))
            if (header->isVisibleTo(row(id)))
                out.push_back(header);
        std::sort(out.begin(), out.end(), [](auto* a, auto* b) { return a->y() < b->y(); });
        return out;
    }
    // A header button of the row by its label.
    QAbstractButton* headerButton(const std::string& id, const QString& label) const
    {
        for (GroupHeaderRow* header : headers(id)) {
            if (header->toggle()->accessibleName() == label)
                return header->toggle();
            for (auto* button : header->buttons())
                if (button->accessibleName() == label)
                    return button;
        }
        return nullptr;
    }
    double height(const std::string& id) const { return panel->list()->itemRect(indexOf(id)).height(); }
    size_t sent(const std::string& type) const { return peer.ws().framesOfType(type).size(); }
    protocol::Json last(const std::string& type) const { return peer.ws().framesOfType(type).back().json.value_or(protocol::Json()); }
    ui::ModalOverlay* overlay(const char* name) const { return window.findChild<ui::ModalOverlay*>(QString::fromLatin1(name)); }
    QPushButton* alertButton(const QString& label) const
    {
        for (auto* button : window.findChildren<QPushButton*>(QStringLiteral("appAlertAction")))
            if (button->accessibleName() == label)
                return button;
        return nullptr;
    }
    // The list scrolled to `offset` and measured, as after a frame.
    void scrollTo(double offset)
    {
        panel->list()->scrollToOffset(offset);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    // Where row `id` starts in the list's content.
    double contentTop(const std::string& id) const { return panel->list()->itemRect(indexOf(id)).top() + panel->list()->scrollOffset(); }
};

TEST_F(GroupFramesPanelTest, CollapsingShowsHeadersAloneAndSurvivesReorders)
{
    ASSERT_TRUE(edit([](auto& r) {
        r.queue = evening();
        r.activeSocial = PeerRoomModel::SocialRun{"soc", "tpl", "Friday mix", "dev-user"};
    }));
    open();
    // Expanded: the heat's and the round's headers on the first row, with their names and counts.
    ASSERT_EQ(headers("s1").size(), 2u);
    EXPECT_EQ(headers("s1")[0]->content().title, QStringLiteral("Final"));
    EXPECT_EQ(headers("s1")[0]->content().subtitle, QStringLiteral("2 rounds \u00b7 4 dances \u00b7 10:50"));
    EXPECT_EQ(headers("s1")[1]->content().subtitle, QStringLiteral("2 dances \u00b7 5:20"));
    EXPECT_EQ(headers("s1")[0]->toggle()->accessibleName(), QStringLiteral("Collapse heat"));
    EXPECT_TRUE(headers("s2").empty());
    EXPECT_EQ(headers("x1")[0]->content().subtitle, QStringLiteral("3 songs \u00b7 6:00 \u00b7 more on the way"));
    // Without the round settings hook the button is not offered.
    EXPECT_EQ(headerButton("s1", QStringLiteral("Round settings \u2014 music & break lengths")), nullptr);
    EXPECT_NE(headerButton("s1", QStringLiteral("Re-shuffle round \u2014 pick fresh songs")), nullptr);

    // A collapsed social is its header alone, even on a song row.
    headerButton("x1", QStringLiteral("Collapse social"))->click();
    QCoreApplication::processEvents();
    EXPECT_TRUE(panel->collapsed().socials.count("soc"));
    EXPECT_FALSE(row("x1")->content()->isVisible());
    EXPECT_DOUBLE_EQ(height("x1"), 48 + 4);
    EXPECT_DOUBLE_EQ(height("x2"), 0);
    EXPECT_DOUBLE_EQ(height("x3"), 0);
    ASSERT_EQ(headers("x1").size(), 1u);
    EXPECT_EQ(headers("x1")[0]->toggle()->accessibleName(), QStringLiteral("Expand social"));

    // Collapsing the round keeps the heat's frame; collapsing the heat hides its rounds' frames.
    headerButton("s1", QStringLiteral("Collapse round"))->click();
    QCoreApplication::processEvents();
    EXPECT_DOUBLE_EQ(height("s2"), 0);
    EXPECT_EQ(headers("s1").size(), 2u);
    EXPECT_FALSE(row("s1")->content()->isVisible());
    headerButton("s1", QStringLiteral("Collapse heat"))->click();
    QCoreApplication::processEvents();
    ASSERT_EQ(headers("s1").size(), 1u);
    EXPECT_EQ(headers("s1")[0]->content().kind, GroupKind::heat);
    for (const char* id : {"s2", "b1", "s3", "s4", "hb"})
        EXPECT_DOUBLE_EQ(height(id), 0) << id;

    // Another member moves a loose song to the top: the groups stay collapsed.
    ASSERT_TRUE(edit([](auto& r) { std::rotate(r.queue.begin(), r.queue.begin() + 9, r.queue.begin() + 10); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(panel->data()->item(0).id(), "l1");
    ASSERT_EQ(headers("s1").size(), 1u);
    EXPECT_EQ(headers("s1")[0]->toggle()->accessibleName(), QStringLiteral("Expand heat"));
    EXPECT_DOUBLE_EQ(height("x2"), 0);

    // Expanding the heat shows the round still collapsed inside it.
    headerButton("s1", QStringLiteral("Expand heat"))->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(headers("s1").size(), 2u);
    EXPECT_EQ(headers("s1")[1]->toggle()->accessibleName(), QStringLiteral("Expand round"));
    EXPECT_GT(height("s3"), 0);
}

TEST_F(GroupFramesPanelTest, TakingWholeGroupsOut)
{
    enum class Answer { none, cancel, dismiss, remove, removeAfterPanelGone };
    struct Case {
        const char* name;
        std::optional<std::string> active;
        bool running;
        std::string rowId;
        QString button;
        Answer answer;
        QString title;   // empty: no question
        QString message;
        std::string command; // empty: nothing sent
    };
    const Case cases[] = {
        {"round with 2 unplayed songs, cancelled", std::nullopt, false, "s1", "Remove round (2 dances)", Answer::cancel, "Remove this round?",
         "2 dances will be taken out of the queue.", ""},
        {"dismissed", std::nullopt, false, "s1", "Remove round (2 dances)", Answer::dismiss, "Remove this round?",
         "2 dances will be taken out of the queue.", ""},
        {"confirmed", std::nullopt, false, "s1", "Remove round (2 dances)", Answer::remove, "Remove this round?",
         "2 dances will be taken out of the queue.", "queue_remove_round"},
        {"confirmed after the panel has gone", std::nullopt, false, "s1", "Remove round (2 dances)", Answer::removeAfterPanelGone,
         "Remove this round?", "2 dances will be taken out of the queue.", ""},
        {"only the playing song left", "s2", false, "s1", "Remove round (2 dances)", Answer::none, "", "", "queue_remove_round"},
        {"played out", "s3", false, "s1", "Remove round (2 dances)", Answer::none, "", "", "queue_remove_round"},
        {"heat", "s1", false, "s1", "Remove heat (4 dances)", Answer::remove, "Remove this heat?", "4 dances will be taken out of the queue.",
         "queue_remove_heat"},
        {"running social", std::nullopt, true, "x1", "End social \u2014 stop mixing and remove its songs", Answer::remove, "End this social?",
         "3 songs will be taken out of the queue.", "queue_remove_social"},
        {"social that ended", "x3", false, "x1", "Remove social songs", Answer::none, "", "", "queue_remove_social"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(edit([&](auto& r) {
            r.queue = evening();
            r.activeItemId = c.active;
            r.activeSocial.reset();
            if (c.running)
                r.activeSocial = PeerRoomModel::SocialRun{"soc", "tpl", "Friday mix", "dev-user"};
        }));
        open();
        const std::size_t before = c.command.empty() ? 0 : sent(c.command);
        const std::size_t removalsBefore = sent("queue_remove_round") + sent("queue_remove_heat") + sent("queue_remove_social");
        panel->list()->scrollToOffset(contentTop(c.rowId));
        QCoreApplication::processEvents();
        QAbstractButton* button = headerButton(c.rowId, c.button);
        ASSERT_NE(button, nullptr);
        button->click();
        QCoreApplication::processEvents();
        if (c.title.isEmpty()) {
            EXPECT_EQ(overlay("dialogOverlay"), nullptr);
        } else {
            ASSERT_TRUE(waitFor([&] { return alertButton(QStringLiteral("Remove")) != nullptr; }));
            EXPECT_EQ(window.findChild<QLabel*>(QStringLiteral("appAlertTitle"))->text(), c.title);
            EXPECT_EQ(window.findChild<QLabel*>(QStringLiteral("appAlertBody"))->text(), c.message);
            switch (c.answer) {
            case Answer::cancel: alertButton(QStringLiteral("Cancel"))->click(); break;
            case Answer::dismiss: overlay("dialogOverlay")->dismiss(); break;
            case Answer::remove: alertButton(QStringLiteral("Remove"))->click(); break;
            case Answer::removeAfterPanelGone:
                delete panel.data();
                alertButton(QStringLiteral("Remove"))->click();
                break;
            case Answer::none: break;
            }
        }
        if (!c.command.empty()) {
            ASSERT_TRUE(waitFor([&] { return sent(c.command) == before + 1; }));
            const protocol::Json message = last(c.command);
            const char* key = c.command == "queue_remove_round" ? "roundInstanceId" : c.command == "queue_remove_heat" ? "heatInstanceId" : "socialInstanceId";
            EXPECT_EQ(message.value(key, std::string()), c.command == "queue_remove_round" ? "r1" : c.command == "queue_remove_heat" ? "h1" : "soc");
        } else {
            QTest::qWait(50);
            EXPECT_EQ(sent("queue_remove_round") + sent("queue_remove_heat") + sent("queue_remove_social"), removalsBefore);
        }
        QTest::qWait(20);
        delete panel.data();
    }
}

TEST_F(GroupFramesPanelTest, SocialStopSheet)
{
    struct Case {
        const char* name;
        QString choice; // empty: dragged away
        std::optional<bool> removeUpcoming;
    };
    const Case cases[] = {
        {"stop and clear", "Stop and clear upcoming songs", true},
        {"stop mixing", "Stop mixing", false},
        {"dragged away", "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(edit([](auto& r) {
            r.queue = evening();
            r.activeSocial = PeerRoomModel::SocialRun{"soc", "tpl", "Friday mix", "dev-user"};
        }));
        open();
        panel->list()->scrollToOffset(contentTop("x1"));
        QCoreApplication::processEvents();
        const std::size_t before = sent("social_stop");
        QAbstractButton* options = headerButton("x1", QStringLiteral("Social options \u2014 stop mixing"));
        ASSERT_NE(options, nullptr);
        options->click();
        ASSERT_TRUE(waitFor([&] { return overlay("sheetOverlay") != nullptr; }));
        QTest::qWait(20);
        EXPECT_EQ(window.findChild<QLabel*>(QStringLiteral("sheetTitle"))->text(), QStringLiteral("Friday mix"));
        if (c.choice.isEmpty()) {
            overlay("sheetOverlay")->dismiss(); // what dragging the sheet down does
        } else {
            QAbstractButton* choice = nullptr;
            for (auto* b : window.findChildren<QAbstractButton*>())
                if (b->accessibleName() == c.choice || b->text() == c.choice)
                    choice = b;
            ASSERT_NE(choice, nullptr);
            choice->click();
        }
        if (c.removeUpcoming) {
            ASSERT_TRUE(waitFor([&] { return sent("social_stop") == before + 1; }));
            const protocol::Json message = last("social_stop");
            EXPECT_EQ(message.contains("removeUpcoming"), *c.removeUpcoming);
            if (*c.removeUpcoming) {
                EXPECT_TRUE(message["removeUpcoming"].get<bool>());
            }
        } else {
            QTest::qWait(50);
            EXPECT_EQ(sent("social_stop"), before);
        }
        QTest::qWait(20);
        delete panel.data();
    }
    // Opened for a social that is not the room's running one: titled "Social".
    ASSERT_TRUE(edit([](auto& r) {
        r.queue = evening();
        r.activeSocial.reset();
    }));
    open();
    panel->openSocialOptions("soc");
    ASSERT_TRUE(waitFor([&] { return overlay("sheetOverlay") != nullptr; }));
    QTest::qWait(20);
    EXPECT_EQ(window.findChild<QLabel*>(QStringLiteral("sheetTitle"))->text(), QStringLiteral("Social"));
    overlay("sheetOverlay")->dismiss();
    QTest::qWait(20);
    // No longer running: no options button, the plain removal label.
    panel->list()->scrollToOffset(contentTop("x1"));
    QCoreApplication::processEvents();
    EXPECT_EQ(headerButton("x1", QStringLiteral("Social options \u2014 stop mixing")), nullptr);
    EXPECT_NE(headerButton("x1", QStringLiteral("Remove social songs")), nullptr);
}

TEST_F(GroupFramesPanelTest, PinnedHeaderAtSetScrollAmounts)
{
    ASSERT_TRUE(edit([](auto& r) {
        r.queue = evening();
        r.activeSocial = PeerRoomModel::SocialRun{"soc", "tpl", "Friday mix", "dev-user"};
    }));
    int settingsOpened = 0;
    open({.openRoundSettings = [&](const std::string& id) { settingsOpened += id == "r1"; }});
    ui::ReorderableList* list = panel->list();
    const double header = panel->pinnedHeaderHeight();
    EXPECT_DOUBLE_EQ(header, 54);
    QWidget* slot = panel->slot(screens::QueuePanelSlot::pinnedHeader);

    scrollTo(0);
    EXPECT_FALSE(panel->pinnedGroup()); // the first group's own header is in view
    EXPECT_FALSE(slot->isVisible());
    const double first = contentTop("s1");
    scrollTo(first + 8);
    EXPECT_FALSE(panel->pinnedGroup());
    scrollTo(first + 9);
    ASSERT_TRUE(panel->pinnedGroup());
    EXPECT_EQ(*panel->pinnedGroup(), (PinnedGroup{"r1", GroupKind::round, 0})); // a round in a heat pins the round
    EXPECT_TRUE(slot->isVisible());
    ASSERT_NE(panel->pinnedHeader()->headerRow(), nullptr);
    EXPECT_EQ(panel->pinnedHeader()->headerRow()->content().title, QStringLiteral("Cha cha"));
    EXPECT_EQ(panel->pinnedHeader()->headerRow()->content().subtitle, QStringLiteral("Final \u00b7 2 dances")); // no active entry: no time
    EXPECT_EQ(panel->pinnedHeader()->headerRow()->toggle()->accessibleName(), QStringLiteral("Collapse round"));

    // While the round's last row passes under it, the header moves up pixel for pixel; no change of
    // value within the group away from its end.
    const double roundEnd = contentTop("b1") + list->itemRect(indexOf("b1")).height();
    const int changes = panel->pinnedChanges();
    for (double y = 20; y < roundEnd - header - 1; y += 7)
        scrollTo(y);
    EXPECT_EQ(panel->pinnedChanges(), changes);
    for (const double left : {54.0, 40.0, 20.0, 2.0}) {
        scrollTo(roundEnd - left);
        ASSERT_TRUE(panel->pinnedGroup()) << left;
        EXPECT_NEAR(panel->pinnedGroup()->pushOffset, std::min(0.0, left - header), 0.01) << left;
        EXPECT_EQ(slot->y(), int(std::floor(std::min(0.0, left - header)))) << left;
    }
    scrollTo(roundEnd);
    EXPECT_FALSE(panel->pinnedGroup()); // the next round's own header is at the top

    // A break of the heat alone pins the heat; an ungrouped entry pins nothing.
    scrollTo(contentTop("hb") + 10);
    ASSERT_TRUE(panel->pinnedGroup());
    EXPECT_EQ(panel->pinnedGroup()->kind, GroupKind::heat);
    EXPECT_EQ(panel->pinnedHeader()->headerRow()->content().subtitle, QStringLiteral("2 rounds \u00b7 4 dances"));
    scrollTo(contentTop("x2") + 10);
    ASSERT_TRUE(panel->pinnedGroup());
    EXPECT_EQ(panel->pinnedGroup()->kind, GroupKind::social);
    EXPECT_TRUE(panel->pinnedHeader()->headerRow()->content().subtitle.endsWith(QStringLiteral("more on the way")));
    scrollTo(contentTop("l3") + 10);
    EXPECT_FALSE(panel->pinnedGroup());

    // The pinned header's buttons: the round settings hook, and the toggle collapses the group (which
    // unpins it).
    scrollTo(contentTop("s2") + 10);
    ASSERT_TRUE(panel->pinnedGroup());
    GroupHeaderRow* pinned = panel->pinnedHeader()->headerRow();
    for (auto* button : pinned->buttons())
        if (button->accessibleName() == QStringLiteral("Round settings \u2014 music & break lengths"))
            button->click();
    EXPECT_EQ(settingsOpened, 1);
    pinned->toggle()->click();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(panel->collapsed().rounds.count("r1"));
    panel->toggleCollapsed(GroupKind::round, "r1");
    QCoreApplication::processEvents();

    // None while a desktop drag hovers with an insert index, back after it.
    scrollTo(contentTop("s2") + 10);
    ASSERT_TRUE(panel->pinnedGroup());
    panel->dropController().enter({}, ui::OsDropHover{.insertIndex = 3, .folderId = std::nullopt});
    QCoreApplication::processEvents();
    EXPECT_FALSE(panel->pinnedGroup());
    panel->dropController().exit();
    QCoreApplication::processEvents();
    EXPECT_TRUE(panel->pinnedGroup());

    // None during a reorder drag (by the handle of a loose row in view), back once it has ended.
    scrollTo(contentTop("s2") + 10);
    auto* view = row("s4");
    ASSERT_NE(view, nullptr);
    QTest::mouseMove(view->content(), QPoint(200, 20)); // the mouse over the row shows its handle
    ASSERT_FALSE(view->dragHandleRect().isEmpty());
    const QPointF handlePoint = view->dragHandleRect().center();
    QWidget* grip = view->childAt(handlePoint.toPoint());
    ASSERT_NE(grip, nullptr);
    send(grip, QEvent::MouseButtonPress, grip->mapFrom(view, handlePoint.toPoint()), 30'000);
    const QPointF begin = view->mapTo(list->viewport(), handlePoint.toPoint());
    for (int i = 1; i <= 6; ++i)
        send(list->viewport(), QEvent::MouseMove, begin + QPointF(0, 12.0 * i), 30'000 + std::uint64_t(i * 16));
    time.advance(300ms);
    QCoreApplication::processEvents();
    ASSERT_TRUE(panel->reordering());
    EXPECT_FALSE(panel->pinnedGroup());
    send(list->viewport(), QEvent::MouseButtonRelease, begin, 31'000);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(panel->pinnedGroup());
}

TEST_F(GroupFramesPanelTest, ANewPinnedGroupCrossFades)
{
    window.setProperty("reduceMotion", false);
    ASSERT_TRUE(edit([](auto& r) { r.queue = evening(); }));
    open();
    screens::PinnedGroupHeaderView* view = panel->pinnedHeader();
    QWidget* slot = panel->slot(screens::QueuePanelSlot::pinnedHeader);
    scrollTo(contentTop("s2") + 10);
    ASSERT_TRUE(panel->pinnedGroup());
    // The header fades in from a picture (its buttons live once it has arrived).
    EXPECT_TRUE(view->isAnimating());
    EXPECT_TRUE(slot->isVisible());
    EXPECT_FALSE(view->headerRow()->isVisible());
    time.advance(110ms);
    EXPECT_TRUE(view->isAnimating());
    time.advance(150ms);
    EXPECT_FALSE(view->isAnimating());
    EXPECT_TRUE(view->headerRow()->isVisible());
    // Within the group nothing fades; leaving every group fades the header out, then hides it.
    scrollTo(contentTop("s2") + 20);
    EXPECT_FALSE(view->isAnimating());
    scrollTo(contentTop("l3") + 10);
    EXPECT_FALSE(panel->pinnedGroup());
    EXPECT_TRUE(view->isAnimating());
    EXPECT_TRUE(slot->isVisible());
    time.advance(260ms);
    EXPECT_FALSE(view->isAnimating());
    EXPECT_FALSE(slot->isVisible());
}

TEST_F(GroupFramesPanelTest, PinnedHeaderTimesAndPlayedOutGroups)
{
    ASSERT_TRUE(edit([](auto& r) {
        r.queue = evening();
        r.activeItemId = "s3";
    }));
    open();
    // The round r1 has played out: never pinned, even with its rows at the top.
    scrollTo(contentTop("s2") + 10);
    EXPECT_FALSE(panel->pinnedGroup());
    // The social is still to play: its time reads from 0:00.
    scrollTo(contentTop("x2") + 10);
    ASSERT_TRUE(panel->pinnedGroup());
    EXPECT_EQ(panel->pinnedHeader()->headerRow()->content().subtitle, QStringLiteral("3 songs \u00b7 0:00 / 6:00"));
    // Its remove button carries no count, and nothing runs: the plain removal label, no options.
    QStringList labels;
    for (auto* button : panel->pinnedHeader()->headerRow()->buttons())
        labels << button->accessibleName();
    EXPECT_EQ(labels, QStringList{QStringLiteral("Remove social songs")});
}

TEST_F(GroupFramesPanelTest, LargerTextMakesATallerHeaderThatIsPushedSooner)
{
    ASSERT_TRUE(edit([](auto& r) { r.queue = evening(); }));
    ui::ThemeController theme(driver, nullptr, 1.3);
    theme.setSeed(ui::kBrandSeed, true);
    ui::setThemeScope(&window, &theme);
    open();
    EXPECT_NEAR(panel->pinnedHeaderHeight(), 58.08, 1e-9);
    const double roundEnd = contentTop("b1") + panel->list()->itemRect(indexOf("b1")).height();
    scrollTo(roundEnd - 56);
    ASSERT_TRUE(panel->pinnedGroup());
    EXPECT_NEAR(panel->pinnedGroup()->pushOffset, 56 - 58.08, 0.01);
    EXPECT_EQ(panel->slot(screens::QueuePanelSlot::pinnedHeader)->height(), 59);
    ui::setThemeScope(&window, nullptr);
}

TEST_F(GroupFramesPanelTest, PicturesAtEachWindowClass)
{
    ASSERT_TRUE(edit([](auto& r) {
        r.queue = evening();
        r.activeItemId = "s2";
        r.activeSocial = PeerRoomModel::SocialRun{"soc", "tpl", "Friday mix", "dev-user"};
    }));
    ui::applyAppTheme(*qApp, ui::buildAppTheme(ui::kBrandSeed), 1.0);
    const std::pair<const char*, QSize> sizes[] = {{"phone", {390, 844}}, {"medium", {800, 1000}}, {"expanded", {1280, 800}}, {"studio", {1600, 1000}}};
    QDir().mkpath(test::outputDir());
    const auto save = [&](const QString& name) {
        EXPECT_TRUE(window.grab().save(QDir(test::outputDir()).filePath(QStringLiteral("queue-groups-%1.png").arg(name))));
    };
    for (const auto& [name, size] : sizes) {
        window.resize(size);
        open({.openRoundSettings = [](const std::string&) {}});
        scrollTo(0);
        save(QStringLiteral("expanded-%1").arg(QLatin1String(name)));
        // Collapsed, with the progress of the round that plays and of the social.
        panel->toggleCollapsed(GroupKind::round, "r1");
        panel->toggleCollapsed(GroupKind::social, "soc");
        QCoreApplication::processEvents();
        save(QStringLiteral("collapsed-%1").arg(QLatin1String(name)));
        panel->toggleCollapsed(GroupKind::round, "r1");
        panel->toggleCollapsed(GroupKind::social, "soc");
        QCoreApplication::processEvents();
        // The pinned round header pushed half way up by the end of its round.
        const double roundEnd = contentTop("b1") + panel->list()->itemRect(indexOf("b1")).height();
        scrollTo(roundEnd - 27);
        EXPECT_TRUE(panel->pinnedGroup());
        save(QStringLiteral("pinned-%1").arg(QLatin1String(name)));
        delete panel.data();
    }
}

} // namespace
} // namespace fc
