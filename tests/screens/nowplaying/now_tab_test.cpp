// The Now tab over real player controllers of a master and a member in a room of the test peer, on
// virtual time: the layout at its limits (the theme's text scale included), the header's line, pill
// and menu (play here always asks, then promotes; the stage route and its landscape count), the
// keep-awake hold, the headline, transport and tempo row when the audio device is lost, the rail's
// tap, drag, cancel and item change, the tempo steppers' taps and holds (into a limit too), the
// wash's 3 s tween, and pictures of each state at each size.
#include "player_fixture.h"

#include "screens/nowplaying/now_tab/now_tab.h"
#include "ui/art/ambient_tint.h"
#include "ui/navigation/app_orientation.h"
#include "ui/navigation/app_routes.h"
#include "ui/navigation/route_stack.h"
#include "ui/overlays/app_menu.h"
#include "ui/overlays/app_sheet.h"
#include "ui/playback/keep_awake.h"
#include "ui/playback/tempo_readout.h"
#include "ui/theme/app_style.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/color_tokens.h"
#include "ui/theme/motion.h"
#include "ui/theme/theme_controller.h"
#include "ui/components/theme_scope.h"
#include "util/detached_task.h"
#include "test_support.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QStyleHints>
#include <QTest>

using namespace std::chrono_literals;

namespace fc::screens {
namespace {

using test::PlayerDevice;
using RoomData = test::PeerRoomModel::RoomData;
using ItemData = test::PeerRoomModel::ItemData;

// The tempo readout may wrap its text in U+2068 and U+2069, so these marks are dropped before it
// is compared with a literal.
QString plain(QString text)
{
    return text.remove(QChar(0x2068)).remove(QChar(0x2069));
}

// The dance is "Waltz" unless a test overrides it, so the headline shows the dance and the title
// stands beneath it. A nullopt tempo makes the tempo row fall back to the multiplier.
ItemData songItem(std::string id, std::string title, std::optional<double> bpm = 120, std::int64_t durationMs = 200'000)
{
    // The track id is built from the title, as in "t-Moon River", and has to be built before the
    // title is moved from on the next line. The swap test relies on this pattern when it names the
    // songs to redraw.
    ItemData item{std::move(id), "t-" + title, durationMs};
    item.title = std::move(title);
    item.artist = "Henry Mancini";
    item.detectedBpm = bpm;
    item.folderName = "Waltz";
    return item;
}

// The song the room's entry holds.
std::optional<std::string> songIdOf(const protocol::Room* room, const std::string& itemId)
{
    // A missing room, an entry that is gone and a break without a track all end as nullopt. The
    // function can therefore be polled while the room is still changing.
    if (room)
        for (const auto& item : room->queue())
            if (item->id() == itemId && item->track())
                return item->track()->id();
    return std::nullopt;
}

// A break has no track id, and its mode is given as the text the room uses, such as "clap" or
// "silent". The 30 s are stored for a clap break too, although its clock shows no countdown.
ItemData tabBreak(std::string id, std::string mode)
{
    ItemData item{std::move(id), std::nullopt, 30'000};
    item.spacerMode = std::move(mode);
    return item;
}

// What one device's tab reads beyond the device itself.
struct NowHarness {
    // The harness keeps a reference to the device and watches its holders, so it must be destroyed
    // before the device. The two sources listed after the function are what make isMaster be
    // worked out again.
    explicit NowHarness(PlayerDevice& d)
        : device(d)
        , isMaster(
              [&d] {
                  // A device without a connection id, or with an empty one, is not the master.
                  // Without the check for an empty id it could match a room whose master id is
                  // empty as well.
                  const auto& room = d.room.value();
                  const auto& connId = d.connection->value().connId();
                  return room && connId && !connId->empty() && room->masterConnId() == *connId;
              },
              {&d.room, d.connection.get()})
    {
    }

    // Most of these inputs refer to the harness or its device, and the callbacks capture the
    // harness itself. A tab built from them must be gone before the harness is.
    NowTabInputs inputs(ui::AnimationDriver& driver)
    {
        return {.player = *device.player,
                .room = device.room,
                .connection = *device.connection,
                .isMaster = isMaster,
                .roomPlayback = device.roomPlayback,
                .youtube = &youtube,
                .serverUrl = device.serverUrl,
                .socials = device.socials,
                .destination = destination,
                .keepAwake = keepAwake,
                .scheduler = device.time,
                .animations = driver,
                .danceChips =
                    [this](DanceChipMode mode, QWidget* parent) -> QWidget* {
                        // The requested modes are kept in order, so the last entry tells which
                        // kind of chips the tab built most recently. The label stands in for the
                        // real chips and holds their place in the layout with its minimum height.
                        chipModes.push_back(mode);
                        auto* chips = new QLabel(mode == DanceChipMode::next ? QStringLiteral("Break · Waltz · Tango")
                                                                             : QStringLiteral("Waltz · Tango · Foxtrot"),
                                                 parent);
                        chips->setObjectName(QStringLiteral("danceChips"));
                        chips->setMinimumHeight(48);
                        return chips;
                    },
                .openStageView =
                    [this](QWidget* from) {
                        // Without a route stack above the widget the request is dropped. With one,
                        // the push runs detached, because it lasts until the stage route closes
                        // and the button that started it cannot wait.
                        if (ui::RouteStack* stack = ui::RouteStack::of(from))
                            startDetached(ui::AppOrientation::pushAllowingLandscape(
                                              *stack, ui::stageViewRoute([](QWidget* parent) { return new QWidget(parent); })),
                                          QStringLiteral("stage view"));
                    }};
    }

    PlayerDevice& device;
    DerivedValue<bool> isMaster;
    SettableHolder<audio::YouTubeDriverState> youtube{audio::YouTubeDriverState{}};
    RoomDestinationNotifier destination{RoomDestination::now};
    // Records the switches in place of touching the screen. It is declared before the controller
    // that refers to it, so it is destroyed after it.
    struct Backend final : audio::KeepAwakeBackend {
        void setAwake(bool awake) override { switches.push_back(awake); }
        std::vector<bool> switches;
    } backend;
    audio::KeepAwakeController keepAwake{backend};
    std::vector<DanceChipMode> chipModes;
};

// A test first calls masterWith(), which makes the room and stores its id, then memberJoins() if
// it needs a second device, and then show(). Network steps are waited for in real time through
// waitFor(), while player and animation time moves only when a test advances the virtual clock.
class NowTabTest : public ::testing::Test {
protected:
    // The theme and the animation switch are global to the process, so they are set again before
    // each test. With animations off, the texts and buttons can be checked without advancing
    // through transitions; the wash tests turn them back on.
    void SetUp() override
    {
        ui::applyAppTheme(*qApp, ui::buildAppTheme(ui::kBrandSeed), 1.0);
        ui::AnimationDriver::setAnimationsEnabled(false);
        ASSERT_TRUE(peer.start());
        peer.rooms().reset();
    }
    // The order follows who refers to whom: the widgets use the harnesses, and the harnesses use
    // the devices. Turning this round would leave watchers on destroyed holders. The last line
    // puts the global animation switch back for other tests.
    void TearDown() override
    {
        root.reset();
        memberTab.reset();
        masterTab.reset();
        member.reset();
        master.reset();
        ui::AnimationDriver::setAnimationsEnabled(true);
    }

    // Runs the event loop in real time until the condition holds or the network wait runs out. It
    // does not move the virtual clock, so a condition that needs a timer has to have its time
    // advanced first.
    static bool waitFor(const std::function<bool()>& condition) { return QTest::qWaitFor(condition, test::kNetworkWaitMs); }

    std::unique_ptr<PlayerDevice> device(const QString& id)
    {
        // The entry for the hash of 64 times "a" gives such a track a local file from the start,
        // so that playing it needs no download.
        auto d = std::make_unique<PlayerDevice>(time, peer.wsUrl(), id);
        d->blobs->cached[QString(64, QLatin1Char('a'))] = QStringLiteral("/cache/a.mp3");
        return d;
    }

    // Ana's computer makes the room and plays `start` of `queue` (none: nothing active).
    bool masterWith(std::vector<ItemData> queue, std::optional<std::string> start, bool playing = true)
    {
        // Failures are returned as false, since gtest's ASSERT macros cannot be used in a function
        // that returns a value. Callers wrap the call in ASSERT_TRUE to stop there.
        master = device(QStringLiteral("device-A"));
        masterTab = std::make_unique<NowHarness>(*master);
        if (!master->signIn(QStringLiteral("Ana")))
            return false;
        master->connection->createRoom("Floor");
        if (!waitFor([&] { return master->room.value() != nullptr; }))
            return false;
        roomId = master->room.value()->id();
        // The queue, the active item and the playing flag change in a single edit, so the master
        // does not see a playing room without an item. With no start item the room is kept from
        // playing whatever the argument says.
        peer.rooms().edit(roomId, [&](RoomData& r) {
            r.queue = std::move(queue);
            r.activeItemId = start;
            r.playing = playing && start.has_value();
        });
        // No item is also the state before the edit arrives, so that alone would pass at once.
        // Waiting for a revision above 0 makes sure the edited room has reached the device.
        if (!start)
            return waitFor([&] { return master->room.value()->revision() > 0 && !master->state().item(); });
        // The item alone is not enough: the song may still be loading and its controls may not be
        // ready. The tests start once loading is over and the player agrees with the requested
        // playing state.
        return waitFor([&] {
            const auto& s = master->state();
            return s.item() && s.item()->id() == *start && !s.loading() && s.playing() == playing;
        });
    }

    // Ben's computer joins the master's room.
    bool memberJoins()
    {
        // Needs the room id that masterWith() stores, so it has to run after it.
        member = device(QStringLiteral("device-B"));
        memberTab = std::make_unique<NowHarness>(*member);
        if (!member->signIn(QStringLiteral("Ben")))
            return false;
        member->connection->joinRoom(roomId);
        // Waits for both members and for the member's own player to hold the item. Whether the
        // song is playing is not part of this; the member learns that later, from the master's
        // report.
        return waitFor([&] {
            return member->room.value() && member->room.value()->members().size() == 2 && member->state().item();
        });
    }

    // The tab under a root with a route stack (menus, sheets and the stage route need a window).
    NowTab* show(NowHarness& harness, QSize size, std::optional<double> textScale = std::nullopt)
    {
        // The window goes before the theme controller, because its theme scope points to that
        // controller. Building the new window first would also leave the old one alive beside it.
        root.reset();
        theme.reset();
        root = std::make_unique<QWidget>();
        root->resize(size);
        // Without a scale no theme scope is set, and the tab takes the application theme from
        // SetUp. With one, the scale has to reach the tab through the scope, which is what the
        // layout test checks.
        if (textScale) {
            theme = std::make_unique<ui::ThemeController>(driver, nullptr, *textScale);
            theme->setSeed(ui::kBrandSeed, true);
            ui::setThemeScope(root.get(), theme.get());
        }
        ui::setAnimationScope(root.get(), &driver);
        // The stack, the tab and the layout all have the root as parent and are deleted with it.
        // The raw pointers a test took from an earlier show() are therefore stale after the next
        // one.
        stack = new ui::RouteStack(root.get(), &driver);
        tab = new NowTab(harness.inputs(driver), root.get());
        auto* layout = new QVBoxLayout(root.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(tab);
        root->show();
        // Lets the layout run, so that sizes and visibility can be read as soon as this returns.
        QCoreApplication::processEvents();
        return tab;
    }

    // processEvents() alone leaves deleteLater() objects in place, so their deletion is sent
    // explicitly. Otherwise widgets of the former layout could still be found as children.
    void resize(QSize size)
    {
        root->resize(size);
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The second round of events handles what the deletions have posted, such as a new layout
    // pass.
    void settle()
    {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    // The window's size is part of the file name, so one state can be saved at many sizes. Saving
    // the same name at the same size again replaces the picture.
    void render(const QString& name)
    {
        settle();
        QDir().mkpath(test::outputDir());
        EXPECT_TRUE(root->grab().save(
            test::outputDir() + QStringLiteral("/now_tab_%1_%2x%3.png").arg(name).arg(root->width()).arg(root->height())));
    }

    // Reads what has arrived at the peer, not what the device meant to send. A frame still on its
    // way is missing, so a count is waited for before it is compared. The counts run over the
    // whole test.
    std::vector<protocol::Json> sent(const PlayerDevice& d, const std::string& type) const
    {
        return test::framesSentBy(peer.ws(), d, type);
    }

    // A frame without the field shows up as −1, which no valid speed equals, so it fails the
    // comparison instead of passing unnoticed.
    std::vector<double> speedsSent(const PlayerDevice& d) const
    {
        std::vector<double> speeds;
        for (const auto& frame : sent(d, "set_queue_item_speed"))
            speeds.push_back(frame.value("speedMultiplier", -1.0));
        return speeds;
    }

    // Taken from the platform's setting, so advancing the virtual clock by it lands on the long
    // press whatever the machine uses.
    Millis pressAndHold() const { return Millis(QGuiApplication::styleHints()->mousePressAndHoldInterval()); }

    // Members are destroyed in reverse order. The peer and the clock come first because the
    // driver, devices and widgets further down use them.
    test::TestPeer peer;
    test::VirtualTime time;
    ui::AnimationDriver driver{time};
    std::unique_ptr<PlayerDevice> master, member;
    std::unique_ptr<NowHarness> masterTab, memberTab;
    std::unique_ptr<ui::ThemeController> theme;
    std::unique_ptr<QWidget> root;
    // Both belong to the root's widget tree and are replaced by the next show(); they must not be
    // deleted here.
    ui::RouteStack* stack = nullptr;
    NowTab* tab = nullptr;
    std::string roomId;
};

// Checks the same limits as the rules test, this time through real widgets, so a tab that measures
// the wrong box or misses the theme's scale fails here.
TEST_F(NowTabTest, LayoutFollowsTheBoxAndTheThemesTextScale)
{
    ASSERT_TRUE(masterWith({songItem("item-1", "Moon River")}, "item-1"));
    struct Case {
        QSize size;
        std::optional<double> scale;
        bool compact, fill;
    };
    // The cases without a scale run under the application theme at 1.0. 390×520 at 1.35 and at
    // 1.36 differ in nothing but the scale, so a change in fill must come from the theme scope.
    const Case cases[] = {
        {{340, 680}, std::nullopt, false, true}, {{339, 680}, std::nullopt, true, true}, {{340, 679}, std::nullopt, true, true},
        {{390, 520}, 1.35, true, true},          {{390, 520}, 1.36, true, false},        {{800, 1000}, 1.36, false, false},
        {{390, 519}, std::nullopt, true, false},
    };
    for (const Case& c : cases) {
        show(*masterTab, c.size, c.scale);
        const std::string what = std::to_string(c.size.width()) + "×" + std::to_string(c.size.height());
        EXPECT_EQ(tab->body()->layout().compact, c.compact) << what;
        EXPECT_EQ(tab->body()->layout().fill, c.fill) << what;
        // The big buttons follow the compact form.
        ASSERT_NE(tab->body()->transport(), nullptr) << what;
        // In the compact form the play button shrinks from 104 to 88 and the steppers from 60 to
        // 52, while the next button stays at 72.
        EXPECT_EQ(tab->body()->transport()->playPause()->width(), c.compact ? 88 : 104) << what;
        EXPECT_EQ(tab->body()->transport()->next()->width(), 72) << what;
        EXPECT_EQ(tab->body()->tempo()->faster()->width(), c.compact ? 52 : 60) << what;
    }
    // The desktop's text size reaches the tab's texts without cutting any.
    for (const double scale : {1.0, 1.3}) {
        // Cut texts are judged from the saved pictures; nothing here measures them.
        show(*masterTab, {800, 1000}, scale);
        render(QStringLiteral("text_scale_%1").arg(scale, 0, 'f', 1));
    }
}

// Follows one member from listening, through taking over the audio, to leaving the room. The steps
// build on one another, so their order cannot be changed freely.
TEST_F(NowTabTest, HeaderPillMenuStageAndKeepAwake)
{
    ASSERT_TRUE(masterWith({songItem("item-1", "Moon River"), songItem("item-2", "Tango")}, "item-1"));
    ASSERT_TRUE(memberJoins());
    show(*memberTab, {390, 844});
    NowHeader* header = tab->body()->header();
    // The member hears of the playing from the master's next report.
    time.advance(2s);
    // Joining does not wait for the playing state, and the header's words depend on it. Before the
    // report arrives it could say "Audio plays on" instead.
    ASSERT_TRUE(waitFor([&] { return member->state().playing(); }));
    EXPECT_EQ(header->line().text, QStringLiteral("Playing on Ana"));
    // The holder count is the tab's claim to keep the screen on. It needs both a room and the Now
    // destination, so leaving either one drops it to 0.
    EXPECT_EQ(memberTab->keepAwake.holders(), 1) << "shown in a room";
    memberTab->destination.set(RoomDestination::queue);
    EXPECT_EQ(memberTab->keepAwake.holders(), 0) << "another destination is shown";
    memberTab->destination.set(RoomDestination::now);
    EXPECT_EQ(memberTab->keepAwake.holders(), 1);
    EXPECT_EQ(memberTab->chipModes.back(), DanceChipMode::next);

    // A running social puts its pill in place of the line.
    peer.rooms().edit(roomId, [](RoomData& r) { r.activeSocial = test::PeerRoomModel::SocialRun{"s1", "tpl-1", "Friday mix", "u"}; });
    // The edit reaches the member over the network, so the change in the header is waited for and
    // not read at once.
    ASSERT_TRUE(waitFor([&] { return header->showsPill(); }));
    EXPECT_TRUE(tab->findChild<QWidget*>(QStringLiteral("nowSocialPill"))->isVisible());
    render(QStringLiteral("social"));
    peer.rooms().edit(roomId, [](RoomData& r) { r.activeSocial.reset(); });
    ASSERT_TRUE(waitFor([&] { return !header->showsPill(); }));

    // The member may take the audio; the master may not.
    EXPECT_EQ(header->menuActions(), (std::vector{NowMenuAction::playHere, NowMenuAction::stage}));
    QTest::mouseClick(header->moreButton(), Qt::LeftButton);
    // The menu opens as widgets inside the root, which is why its entries can be found there.
    // Waiting for exactly two also catches an entry too many.
    ASSERT_TRUE(waitFor([&] { return root->findChildren<ui::AppMenuEntry*>().size() == 2; }));
    QStringList labels;
    ui::AppMenuEntry* playHere = nullptr;
    for (auto* entry : root->findChildren<ui::AppMenuEntry*>()) {
        labels << entry->item().label;
        // The entry is picked by its label and not by position, so the order is checked by the
        // list of labels alone.
        if (entry->item().label == QStringLiteral("Play audio on this device"))
            playHere = entry;
    }
    EXPECT_EQ(labels, (QStringList{QStringLiteral("Play audio on this device"), QStringLiteral("Stage view")}));
    ASSERT_NE(playHere, nullptr);
    render(QStringLiteral("menu"));
    playHere->choose();
    settle();
    // Always asked, though the window is wide enough to move it at once elsewhere.
    QPushButton* confirm = nullptr;
    ASSERT_TRUE(waitFor([&] {
        // The sheet appears through posted events, so they are processed on each poll before the
        // search. The visibility test passes over buttons that exist but are not on screen.
        settle();
        for (auto* button : root->findChildren<QPushButton*>())
            if (button->isVisible() && button->text() == QStringLiteral("Move audio here"))
                confirm = button;
        return confirm != nullptr;
    }));
    // Choosing the entry must not send anything by itself; the promotion depends on the confirming
    // button.
    EXPECT_TRUE(sent(*member, "promote_master").empty()) << "nothing before the answer";
    render(QStringLiteral("handoff"));
    QTest::mouseClick(confirm, Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return sent(*member, "promote_master").size() == 1; }));
    // The request names the member's own device, since that is where the audio should move.
    EXPECT_EQ(sent(*member, "promote_master").front().value("deviceId", std::string()),
              member->connection->value().deviceId().value_or(""));
    // The member becomes master when the changed room comes back, not when the request leaves. Its
    // menu then loses "play here", because the device already plays.
    ASSERT_TRUE(waitFor([&] { return memberTab->isMaster.value(); }));
    ASSERT_TRUE(waitFor([&] { return header->menuActions() == std::vector{NowMenuAction::stage}; })) << "it plays here now";

    // "Stage view" pushes the stage, allowing landscape until it closes.
    const int before = ui::AppOrientation::landscapeAllowedCount();
    // The count of landscape holders is global, so it is compared with the value from before and
    // not with a fixed number.
    header->run(NowMenuAction::stage);
    ASSERT_TRUE(waitFor([&] { return stack->topName() == ui::routes::kStage; }));
    EXPECT_EQ(ui::AppOrientation::landscapeAllowedCount(), before + 1);
    stack->pop();
    // Popping the route ends the detached push, which gives the landscape hold back a little
    // later; hence the wait.
    ASSERT_TRUE(waitFor([&] { return ui::AppOrientation::landscapeAllowedCount() == before; }));

    // Outside a room: no device plays, no up-next card, not kept awake.
    member->connection->leaveRoom();
    // Waits for both the room and the player's item to go, as the idle view needs both to be gone.
    ASSERT_TRUE(waitFor([&] { return member->room.value() == nullptr && !member->state().item(); }));
    settle();
    EXPECT_EQ(tab->body()->header()->line().text, QStringLiteral("No device is playing audio"));
    // The card is not merely hidden outside a room: the body has no card at all, so code that uses
    // upNext() must allow for null.
    EXPECT_EQ(tab->body()->upNext(), nullptr);
    EXPECT_EQ(memberTab->keepAwake.holders(), 0);
    EXPECT_EQ(memberTab->chipModes.back(), DanceChipMode::start);
    ASSERT_NE(tab->body()->idle(), nullptr);
    // The idle view's button changes the shared destination holder, and that is what the check
    // reads.
    tab->body()->idle()->openMusic()->click();
    EXPECT_EQ(memberTab->destination.value(), RoomDestination::music);
}

// Compares the same body before and after the master vanishes, so the disabled state is known to
// come from the loss and not from the start.
TEST_F(NowTabTest, LostAudioDisablesTheTransportAndSwapAndHidesTheTempo)
{
    // The random source is set before the room is made, as the swap button exists for random picks
    // alone.
    ItemData pick = songItem("item-1", "Moon River");
    pick.randomSource = true;
    ASSERT_TRUE(masterWith({pick, songItem("item-2", "Tango")}, "item-1"));
    ASSERT_TRUE(memberJoins());
    show(*memberTab, {390, 844});
    NowBody* body = tab->body();
    ASSERT_TRUE(waitFor([&] { return body->headline() && body->headline()->model().randomPick; }));
    EXPECT_TRUE(body->headline()->swapButton()->isVisible());
    EXPECT_TRUE(body->headline()->swapButton()->isEnabled());
    // The song has a dance, a title and an artist, so the title's place wins over the artist's.
    EXPECT_EQ(body->headline()->model().swap, NowHeadlineModel::SwapPlace::title);
    EXPECT_TRUE(body->tempo()->isVisible());
    EXPECT_TRUE(body->transport()->next()->isEnabled());
    render(QStringLiteral("random_pick"));
    // The swap is sent for the entry, not for the song: the frame carries "item-1", which stays
    // the same when the song behind it changes.
    body->headline()->swapButton()->click();
    ASSERT_TRUE(waitFor([&] { return !sent(*member, "queue_reroll_random").empty(); }));
    EXPECT_EQ(sent(*member, "queue_reroll_random").front().value("itemId", std::string()), "item-1");

    // The master is set to a connection and a device that no member has. The reconnecting flag
    // must be false as well, or the header would wait for the device instead of calling it lost.
    peer.rooms().edit(roomId, [](RoomData& r) {
        r.masterConnId = "gone";
        r.masterDeviceId = "nowhere";
        r.masterReconnecting = false;
    });
    ASSERT_TRUE(waitFor([&] { return tab->audioDevice().value().lost; }));
    // The model is already lost at this point; settling lets the widgets catch up before their
    // states are read.
    settle();
    EXPECT_FALSE(body->transport()->previous()->isEnabled());
    EXPECT_FALSE(body->transport()->playPause()->isEnabled());
    EXPECT_FALSE(body->transport()->next()->isEnabled());
    EXPECT_FALSE(body->headline()->swapButton()->isEnabled());
    // The tempo row is hidden, while the transport and the swap stay visible and disabled.
    EXPECT_FALSE(body->tempo()->isVisible()) << "the tempo row is gone";
    EXPECT_EQ(body->header()->line().text, QStringLiteral("No device is playing audio"));
    render(QStringLiteral("lost"));
}

// A double click as the platform delivers it to a widget: press, release, double click, release.
void doubleClick(QAbstractButton* button)
{
    // The events go straight to the widget, with no window system in between. A plain QWidget
    // treats the double-click event as another press, so an ordinary button clicks twice in this
    // sequence.
    const QPointF at = QRectF(button->rect()).center();
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                                    QEvent::MouseButtonRelease}) {
        // On a release the button is no longer among those held, as Qt reports it. It is still the
        // button that caused the event.
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, at, button->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
        QApplication::sendEvent(button, &event);
    }
    QCoreApplication::processEvents();
}

// Each entry has its own guard against repeated swaps, which opens again when the entry gets a new
// song or after 5 s. Two entries are used to show that one guard does not hold up the other.
TEST_F(NowTabTest, ASwapSendsOnceWhileItIsInFlight)
{
    ItemData current = songItem("item-1", "Moon River");
    current.randomSource = true;
    // The peer hands these songs out in order: the first swap of item-1 gives "t-Tango". The
    // second entry has a single song to draw.
    current.redraws = {"t-Tango", "t-Samba"};
    ItemData next = songItem("item-2", "Rumba");
    next.randomSource = true;
    next.redraws = {"t-Mambo"};
    ASSERT_TRUE(masterWith({current, next}, "item-1"));
    ASSERT_TRUE(memberJoins());
    show(*memberTab, {390, 844});
    NowBody* body = tab->body();
    ASSERT_TRUE(waitFor([&] { return body->headline() && body->headline()->model().randomPick; }));
    ASSERT_TRUE(body->upNext()->model().swapItemId.has_value());
    // Counts the swaps the peer has received for one entry over the whole test. The comparison
    // adds 1 for a match and 0 otherwise.
    const auto swaps = [&](const std::string& itemId) {
        int count = 0;
        for (const auto& frame : sent(*member, "queue_reroll_random"))
            count += frame.value("itemId", std::string()) == itemId;
        return count;
    };
    // Every frame the member sent before it has reached the peer once this swap of no entry has.
    int flushes = 0;
    // A missing second swap proves nothing while frames may still be on their way. This sends a
    // swap with a fresh, unknown id on the same connection; once it has arrived, all earlier
    // frames have too. It goes through the connection and not a button, so no guard applies.
    const auto settleFrames = [&] {
        const std::string mark = "flush-" + std::to_string(++flushes);
        member->connection->rerollRandomItem(mark);
        // The ASSERT leaves just this lambda. The checks after the call still run and would report
        // the failure in their own terms.
        ASSERT_TRUE(waitFor([&] { return swaps(mark) == 1; }));
    };

    // The server is slow to answer: a double click and a later tap send one swap of each entry.
    peer.rooms().holdCommands("queue_reroll_random", true);
    // The peer holds the answers back, so both entries keep their old songs and the guards stay
    // closed through these clicks.
    doubleClick(body->headline()->swapButton());
    doubleClick(body->upNext()->swapButton());
    ASSERT_TRUE(waitFor([&] { return swaps("item-1") == 1 && swaps("item-2") == 1; }));
    body->headline()->swapButton()->click();
    body->upNext()->swapButton()->click();
    // Without this, the counts below could read 1 simply because the second frame had not arrived.
    settleFrames();
    EXPECT_EQ(swaps("item-1"), 1) << "in flight";
    EXPECT_EQ(swaps("item-2"), 1) << "in flight";

    // The room answers with the new songs: the next tap is a new swap.
    peer.rooms().releaseHeld("queue_reroll_random");
    // The button opens again when the new song is in the member's own room, so the test waits for
    // that and not for the peer's answer.
    ASSERT_TRUE(waitFor([&] { return songIdOf(member->room.value().get(), "item-2") == std::optional<std::string>("t-Mambo"); }));
    ASSERT_TRUE(waitFor([&] { return songIdOf(member->room.value().get(), "item-1") == std::optional<std::string>("t-Tango"); }));
    body->upNext()->swapButton()->click();
    ASSERT_TRUE(waitFor([&] { return swaps("item-2") == 2; }));

    // A swap the room never answers holds the button for 5 s only.
    time.advance(5s - 1ms);
    // One millisecond before the limit the click must still be swallowed, and settleFrames() makes
    // sure that a frame sent by mistake would be counted.
    body->upNext()->swapButton()->click();
    settleFrames();
    EXPECT_EQ(swaps("item-2"), 2);
    // Completes the 5 s on the virtual clock, so the next click is sent although the entry's song
    // has not changed. Without this limit an unanswered swap would block the button for good.
    time.advance(1ms);
    body->upNext()->swapButton()->click();
    EXPECT_TRUE(waitFor([&] { return swaps("item-2") == 3; }));
}

// The member steers the master's player here, so a committed seek shows up as a "playback_seek"
// frame. Counting those frames shows which gestures commit.
TEST_F(NowTabTest, TheRailSeeksOnTapAndReleaseButNotOnCancelOrAnotherItem)
{
    ASSERT_TRUE(masterWith({songItem("item-1", "Moon River"), songItem("item-2", "Tango")}, "item-1"));
    ASSERT_TRUE(memberJoins());
    show(*memberTab, {390, 844});
    NowClock* clock = tab->body()->clock();
    NowSeekRail* rail = clock->rail();
    // The rail takes no input until the player can be steered and a length is known, so a click
    // before that would be lost.
    ASSERT_TRUE(waitFor([&] { return rail->fields().enabled; }));
    auto seeks = [&] { return sent(*member, "playback_seek"); };
    // Gives a point at half the rail's height, with x rounded to whole pixels. This rounding is
    // why the dragged values are compared with a tolerance.
    auto at = [&](double x) { return QPoint(int(std::lround(x)), rail->height() / 2); };
    EXPECT_EQ(rail->accessibleName(), QStringLiteral("Position in song"));

    // A tap at the right end seeks to the length, at the left end to 0.
    QTest::mouseClick(rail, Qt::LeftButton, {}, at(rail->width()));
    ASSERT_TRUE(waitFor([&] { return seeks().size() == 1; }));
    // The click lies at x = width, one pixel beyond the last column. It is held at the fraction 1,
    // so the seek is the full 200,000 ms and not slightly less.
    EXPECT_EQ(seeks().back().value("positionMs", std::int64_t(-1)), 200'000);
    QTest::mouseClick(rail, Qt::LeftButton, {}, at(0));
    ASSERT_TRUE(waitFor([&] { return seeks().size() == 2; }));
    EXPECT_EQ(seeks().back().value("positionMs", std::int64_t(-1)), 0);

    // A drag previews without seeking; Escape cancels it and the real position comes back.
    QTest::mousePress(rail, Qt::LeftButton, {}, at(10));
    // Two moves are made so that the preview has to follow the pointer and not keep its first
    // value.
    QTest::mouseMove(rail, at(rail->width() * 0.5));
    QTest::mouseMove(rail, at(rail->width() * 0.75));
    EXPECT_TRUE(clock->model().dragging);
    EXPECT_NEAR(clock->model().railValue, 0.75, 0.01);
    render(QStringLiteral("dragging"));
    QTest::keyClick(rail, Qt::Key_Escape);
    // The preview ends with the key press, while the mouse button is still down. The release that
    // follows must not be taken for a tap or a commit.
    EXPECT_FALSE(clock->model().dragging);
    QTest::mouseRelease(rail, Qt::LeftButton, {}, at(rail->width() * 0.75));
    // Gives a wrong seek real time to reach the peer; without the wait the count would pass too
    // early.
    QTest::qWait(50);
    EXPECT_EQ(seeks().size(), 2u) << "a cancelled drag seeks nothing";

    // A drag whose item changes before release ends without a seek.
    QTest::mousePress(rail, Qt::LeftButton, {}, at(10));
    QTest::mouseMove(rail, at(rail->width() * 0.5));
    QTest::mouseMove(rail, at(rail->width() * 0.6));
    // The preview remembers the item it began on. This shows that it is bound to one before the
    // item changes below.
    ASSERT_FALSE(clock->preview().itemId.value_or("").empty());
    peer.rooms().edit(roomId, [](RoomData& r) { r.activeItemId = "item-2"; });
    // The test waits for the member's player to change, because the clock compares the preview
    // with that item and not with the peer's room.
    ASSERT_TRUE(waitFor([&] { return member->state().item() && member->state().item()->id() == "item-2"; }));
    EXPECT_FALSE(clock->model().dragging) << "the real position shows";
    // The button is released on the same spot, now over another song's rail. Since the ids differ,
    // 0.6 of the old song must not become a seek in the new one.
    QTest::mouseRelease(rail, Qt::LeftButton, {}, at(rail->width() * 0.6));
    QTest::qWait(50);
    EXPECT_EQ(seeks().size(), 2u) << "no seek into the next song";

    // ±15 s for assistive technology and the arrow keys.
    const Millis position = member->state().position();
    // Stepping up asks for the present position plus 15 s.
    rail->stepUp();
    ASSERT_TRUE(waitFor([&] { return seeks().size() == 3; }));
    // The position may move between reading it and the step, so a second of difference is allowed.
    EXPECT_NEAR(double(seeks().back().value("positionMs", std::int64_t(-1))), double((position + 15s).count()), 1000);
}

// The master is shown, since it is the device that listens for the clap.
TEST_F(NowTabTest, ClockOfAClapBreakAndASongWithoutLength)
{
    ASSERT_TRUE(masterWith({tabBreak("clap-1", "clap"), songItem("item-2", "Moon River")}, "clap-1"));
    show(*masterTab, {390, 844});
    NowClock* clock = tab->body()->clock();
    ASSERT_EQ(clock->model().kind, NowClockModel::Kind::clap);
    EXPECT_FALSE(clock->rail()->isVisible());
    // The body still has a tempo row during a break; it is hidden and not removed, so the pointer
    // can be used.
    EXPECT_FALSE(tab->body()->tempo()->isVisible()) << "no tempo row during a break";
    EXPECT_EQ(tab->body()->headline()->model().headline, QStringLiteral("Clap break"));
    EXPECT_EQ(tab->body()->transport()->next()->accessibleName(), QStringLiteral("Skip break"));
    // Listening begins some time after the break does, so the state is waited for before the clock
    // and its spoken name are checked.
    ASSERT_TRUE(waitFor([&] { return master->state().clapListening(); }));
    EXPECT_TRUE(clock->model().listening);
    EXPECT_EQ(clock->accessibleName(), QStringLiteral("Listening for a clap"));
    render(QStringLiteral("clap_break"));
}

// Goes through the three ways a step is worked out: in BPM, into the limit, and in percent for a
// song without a tempo.
TEST_F(NowTabTest, TempoSteppersTapAndTheirLimits)
{
    ASSERT_TRUE(masterWith({songItem("item-1", "Moon River", 128), songItem("item-2", "Tango", 120), songItem("item-3", "Rumba", std::nullopt)},
                           "item-1"));
    show(*masterTab, {800, 1000});
    NowTempo* tempo = tab->body()->tempo();
    EXPECT_EQ(tempo->slower()->objectName(), QStringLiteral("now-tempo-slower"));
    EXPECT_EQ(tempo->readout()->objectName(), QStringLiteral("now-tempo-readout"));
    EXPECT_EQ(tempo->faster()->accessibleName(), QStringLiteral("2 BPM faster"));
    QTest::mouseClick(tempo->faster(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return speedsSent(*master).size() == 2; })) << "the live step, then the commit";
    // Both frames carry the same speed: the live step changes what is heard, and the commit
    // follows on release. 130 ÷ 128 is 1.015625, which a double holds exactly, so the values can
    // be compared with ==.
    EXPECT_EQ(speedsSent(*master), (std::vector{130.0 / 128, 130.0 / 128}));
    EXPECT_DOUBLE_EQ(master->state().speed(), 1.015625);
    EXPECT_EQ(plain(tempo->readout()->fields().text), QStringLiteral("130 BPM"));

    // 120 BPM at 0.71: one step slower lands on the limit, and slower turns disabled.
    peer.rooms().edit(roomId, [](RoomData& r) {
        r.activeItemId = "item-2";
        // The stored multiplier belongs to the second entry, so it takes effect because that entry
        // becomes active in the same edit.
        r.queue[1].speedMultiplier = 0.71;
    });
    // The item and its speed are both waited for; the id alone could be there while the former
    // song's 1.015625 still applied.
    ASSERT_TRUE(waitFor([&] { return master->state().item()->id() == "item-2" && std::abs(master->state().speed() - 0.71) < 1e-9; }));
    QTest::mouseClick(tempo->slower(), Qt::LeftButton);
    // 83 ÷ 120 would be about 0.692, so the step is cut to the limit. The result is the limit
    // itself and not a value near it, which allows the exact comparison.
    ASSERT_TRUE(waitFor([&] { return master->state().speed() == 0.7; }));
    EXPECT_FALSE(tempo->slower()->isEnabled());
    EXPECT_TRUE(tempo->faster()->isEnabled());

    // No tempo at normal speed: the multiplier, "TEMPO" and percent labels.
    peer.rooms().edit(roomId, [](RoomData& r) { r.activeItemId = "item-3"; });
    // The third song has no stored speed, so the 0.7 of the song before must not carry over.
    ASSERT_TRUE(waitFor([&] { return master->state().item()->id() == "item-3" && master->state().speed() == 1.0; }));
    EXPECT_EQ(tempo->readout()->fields().text, QStringLiteral("1.00\u00d7"));
    EXPECT_EQ(tempo->readout()->caption(), QStringLiteral("TEMPO"));
    EXPECT_EQ(tempo->slower()->accessibleName(), QStringLiteral("2% slower"));
    EXPECT_EQ(tempo->faster()->toolTip(), QStringLiteral("2% faster"));
    // Keys work: Space steps once and commits.
    const std::size_t before = speedsSent(*master).size();
    tempo->faster()->setFocus();
    QTest::keyClick(tempo->faster(), Qt::Key_Space);
    // The earlier taps are in the list too, so the two new frames are counted from the size taken
    // before the key press.
    ASSERT_TRUE(waitFor([&] { return speedsSent(*master).size() == before + 2; }));
    EXPECT_DOUBLE_EQ(master->state().speed(), 1.02);
}

// The first step comes with the long press, further ones follow 180 ms apart, and the release
// sends one commit. The song has no tempo, so the steps are an even 0.02 and easy to count.
TEST_F(NowTabTest, HoldingAStepperRepeatsEvery180MsAndCommitsOnce)
{
    ASSERT_TRUE(masterWith({songItem("item-1", "Rumba", std::nullopt), tabBreak("break-1", "silent")}, "item-1"));
    show(*masterTab, {800, 1000});
    TempoStepper* faster = tab->body()->tempo()->faster();
    QTest::mousePress(faster, Qt::LeftButton);
    // Crosses the long press threshold on the virtual clock; real time spent in the test does not
    // count towards it.
    time.advance(pressAndHold());
    EXPECT_TRUE(faster->holding());
    EXPECT_DOUBLE_EQ(master->state().speed(), 1.02) << "one step at once";
    std::vector<double> seen{master->state().speed()};
    for (int tick = 1; tick <= 5; ++tick) {
        // Stops 1 ms short of each tick to show that it is not early, then completes the 180 ms.
        // After five ticks the speed is 1.0 + 0.02 × 6 = 1.12.
        time.advance(179ms);
        EXPECT_EQ(master->state().speed(), seen.back()) << "tick " << tick << " not yet";
        time.advance(1ms);
        seen.push_back(master->state().speed());
        EXPECT_NEAR(seen.back(), 1.0 + 0.02 * (tick + 1), 1e-9) << "tick " << tick;
    }
    time.advance(100ms); // one second after the long press
    QTest::mouseRelease(faster, Qt::LeftButton);
    EXPECT_FALSE(faster->holding());
    // One step at the long press, five ticks and one commit make seven frames.
    ASSERT_TRUE(waitFor([&] { return speedsSent(*master).size() == 7; }));
    // Waits a little longer in real time so that an eighth frame would be seen.
    QTest::qWait(50);
    const std::vector<double> speeds = speedsSent(*master);
    ASSERT_EQ(speeds.size(), 7u) << "six live steps and one commit";
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_NEAR(speeds[i], 1.0 + 0.02 * double(i + 1), 1e-9);
    EXPECT_NEAR(speeds[6], 1.12, 1e-9) << "the commit of the speed reached";
    // Reads the speed from the room that came back and not from the player, so it proves that the
    // commit was stored.
    ASSERT_TRUE(waitFor([&] {
        const auto& item = master->room.value()->queue().front();
        return item->speedMultiplier() && std::abs(*item->speedMultiplier() - 1.12) < 1e-9;
    })) << "stored on the song";
    // A second would hold five more ticks if the repeat timer had outlived the release.
    time.advance(1s);
    QTest::qWait(20);
    EXPECT_EQ(speedsSent(*master).size(), 7u) << "nothing after the release";

    // Leaving the screen mid-hold commits nothing: the row goes when a break starts.
    QTest::mousePress(faster, Qt::LeftButton);
    time.advance(pressAndHold());
    ASSERT_TRUE(faster->holding());
    // The new hold sends its first live step, the eighth frame. It is waited for here so that it
    // cannot be mistaken for a late commit below.
    ASSERT_TRUE(waitFor([&] { return speedsSent(*master).size() == 8; }));
    master->player->next();
    ASSERT_TRUE(waitFor([&] { return master->state().item() && master->state().item()->id() == "break-1"; }));
    // Hiding the row ends the hold by itself, although the mouse button is still down. Otherwise
    // the ticks would go on into the break.
    EXPECT_FALSE(faster->holding());
    time.advance(1s);
    // The release reaches a stepper that no longer holds, so it must not commit the speed to
    // whatever plays now.
    QTest::mouseRelease(faster, Qt::LeftButton);
    QTest::qWait(50);
    EXPECT_EQ(speedsSent(*master).size(), 8u) << "no ticks and no commit after leaving";
}

// At the limit the button disables itself under the pointer, so the commit cannot depend on an
// ordinary release. The speed reached must still be stored.
TEST_F(NowTabTest, AHoldIntoTheLimitStopsAndCommits)
{
    ItemData rumba = songItem("item-1", "Rumba", std::nullopt);
    // One step below the top: 1.28 + 0.02 = 1.30, so the first step of the hold already ends it.
    rumba.speedMultiplier = 1.28;
    ASSERT_TRUE(masterWith({rumba}, "item-1"));
    // The stored speed has to be in the player first; from 1.0 the hold would have fifteen steps
    // to go.
    ASSERT_TRUE(waitFor([&] { return std::abs(master->state().speed() - 1.28) < 1e-9; }));
    show(*masterTab, {800, 1000});
    TempoStepper* faster = tab->body()->tempo()->faster();
    ASSERT_TRUE(faster->isEnabled());
    QTest::mousePress(faster, Qt::LeftButton);
    time.advance(pressAndHold());
    EXPECT_DOUBLE_EQ(master->state().speed(), 1.3) << "one step to the limit";
    EXPECT_FALSE(faster->isEnabled());
    EXPECT_FALSE(faster->holding()) << "the limit ends the hold";
    // Holding on for another second would give five ticks if the repeat had not stopped.
    time.advance(1s);
    QTest::mouseRelease(faster, Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return speedsSent(*master).size() >= 2; }));
    QTest::qWait(50);
    // Both values are the exact limit: the live step and one commit. The release after the hold
    // has ended adds nothing.
    EXPECT_EQ(speedsSent(*master), (std::vector{1.3, 1.3})) << "the live step and one commit, no further ticks";
    ASSERT_TRUE(waitFor([&] {
        const auto& item = master->room.value()->queue().front();
        return item->speedMultiplier() && std::abs(*item->speedMultiplier() - 1.3) < 1e-9;
    })) << "the speed reached is stored on the song";
}

// Runs the same window with and without reduced motion. The tint comes from the dance, since the
// song has no cover, so a target colour is there from the start.
TEST_F(NowTabTest, TheWashReachesItsColourAfterThreeSecondsOrAtOnce)
{
    ASSERT_TRUE(masterWith({songItem("item-1", "Moon River")}, "item-1"));
    ui::AnimationDriver::setAnimationsEnabled(true);
    for (const bool reduce : {false, true}) {
        // Destroys the first round's window before the next is made; assigning alone would build
        // the new one while the old still exists.
        root.reset();
        root = std::make_unique<QWidget>();
        // Set before the tab is built, because the tab starts its first transition as it is shown.
        root->setProperty("reduceMotion", reduce);
        root->resize(800, 1000);
        tab = new NowTab(masterTab->inputs(driver), root.get());
        tab->resize(800, 1000);
        root->show();
        QCoreApplication::processEvents();
        ui::AmbientTintBuilder* builder = tab->findChild<ui::AmbientTintBuilder*>();
        ASSERT_NE(builder, nullptr);
        ASSERT_TRUE(builder->tint().has_value()) << "the dance's colour without a cover";
        // Both sides are reduced to their opaque RGB value, so a difference in alpha does not
        // count.
        const QRgb target = QColor::fromRgba(*builder->tint()).rgb();
        if (reduce) {
            ASSERT_TRUE(tab->wash().tint().has_value());
            EXPECT_EQ(QColor::fromRgba(*tab->wash().tint()).rgb(), target) << "at once with reduced motion";
            EXPECT_EQ(tab->glowOpacity(), 1);
            continue;
        }
        // Half of the 3 s tween: the colour must be on its way but not there, while the 700 ms
        // glow has already finished.
        time.advance(1500ms);
        ASSERT_TRUE(tab->wash().tint().has_value());
        EXPECT_NE(QColor::fromRgba(*tab->wash().tint()).rgb(), target) << "half way";
        EXPECT_EQ(tab->glowOpacity(), 1) << "the glow is in after 700 ms";
        render(QStringLiteral("wash_half"));
        time.advance(1500ms);
        EXPECT_EQ(QColor::fromRgba(*tab->wash().tint()).rgb(), target);
        // The label colour is worked out against the washed surface and not the plain theme
        // surface, so it must follow the tint that has been reached.
        EXPECT_EQ(tab->wash().labelColor(ui::themeOf(tab)), ui::readableOnDark(*tab->wash().tint(), tab->wash().washedSurface()));
    }
}

// A hidden tab must not keep the animation driver busy. Hiding it therefore finishes the running
// transitions at once instead of pausing them.
TEST_F(NowTabTest, BehindAnotherTabTheWashAndGlowRunNoFrames)
{
    ASSERT_TRUE(masterWith({songItem("item-1", "Moon River")}, "item-1"));
    ui::AnimationDriver::setAnimationsEnabled(true);
    root = std::make_unique<QWidget>();
    root->setProperty("reduceMotion", false);
    root->resize(800, 1000);
    tab = new NowTab(masterTab->inputs(driver), root.get());
    tab->resize(800, 1000);
    root->show();
    QCoreApplication::processEvents();
    ui::AmbientTintBuilder* builder = tab->findChild<ui::AmbientTintBuilder*>();
    ASSERT_NE(builder, nullptr);
    ASSERT_TRUE(builder->tint().has_value());
    // 300 ms lies within both the 700 ms glow and the 3 s wash, so both are cut off midway.
    time.advance(300ms);
    ASSERT_TRUE(tab->animating()) << "the wash is on its way";
    int washFrames = 0;
    // The lambda writes to a local variable, and the tab outlives this function, as TearDown
    // destroys it. The connection is kept so that it can be cut at the end.
    const QMetaObject::Connection counting = QObject::connect(&tab->wash(), &StageWash::changed, tab, [&] { ++washFrames; });

    // Another tab shows: the wash and glow stand where they were going, and no frame runs.
    tab->hide();
    EXPECT_FALSE(tab->animating());
    // The wash stands at its final colour right after hiding, so a return to the tab does not
    // start from a half-mixed one.
    EXPECT_EQ(QColor::fromRgba(*tab->wash().tint()).rgb(), QColor::fromRgba(*builder->tint()).rgb());
    EXPECT_EQ(tab->glowOpacity(), 1);
    // Jumping to the end may itself have reported a change; just the frames after it are of
    // interest.
    washFrames = 0;
    time.advance(3000ms);
    EXPECT_EQ(washFrames, 0);

    tab->show();
    time.advance(3000ms);
    // Showing the tab again does not replay the transition, even over the full length of the wash.
    EXPECT_EQ(washFrames, 0) << "nothing left to move once shown again";
    EXPECT_EQ(tab->glowOpacity(), 1);
    // Must come before washFrames goes out of scope, or a later change would write to a variable
    // that no longer exists.
    QObject::disconnect(counting);
}

// The queue holds an entry for each kind of view, and the pictures cover both sides of the compact
// limit as well as wide windows.
TEST_F(NowTabTest, PicturesOfEachStateAtEachSize)
{
    ItemData pick = songItem("item-2", "A Very Long Title That Will Not Fit On One Line At All");
    pick.randomSource = true;
    pick.folderName = "Viennese Waltz";
    ItemData round1 = songItem("item-4", "Por Una Cabeza");
    round1.folderName = "Tango";
    round1.roundInstanceId = "r1";
    round1.roundName = "Bronze";
    round1.heatInstanceId = "h1";
    round1.heatName = "Heat 2";
    // The copy keeps the round and the heat, so the two entries form one heat of two songs. Only
    // its ids are changed, as each entry needs its own.
    ItemData round2 = round1;
    round2.id = "item-5";
    round2.trackId = "t-5";
    // Starts with nothing active, so the idle view can be drawn before the first song.
    ASSERT_TRUE(masterWith({songItem("item-1", "Moon River"), pick, tabBreak("clap-1", "clap"), round1, round2}, std::nullopt));
    const QSize sizes[] = {{390, 844}, {800, 1000}, {340, 680}, {339, 679}, {1280, 800}, {1600, 1000}};
    show(*masterTab, sizes[0]);
    // The same tab is resized and not rebuilt, so these pictures also show it changing between its
    // forms.
    for (const QSize& size : sizes) {
        resize(size);
        render(QStringLiteral("idle"));
    }
    auto play = [&](const std::string& id) {
        peer.rooms().edit(roomId, [&](RoomData& r) {
            r.activeItemId = id;
            r.playing = true;
        });
        // Loading must be over before the clock is advanced, or the 40 s would not all count as
        // playing time. The ASSERT ends just this lambda and not the test.
        ASSERT_TRUE(waitFor([&] { return master->state().item() && master->state().item()->id() == id && !master->state().loading(); }));
        // Into the song; a clap break waits for its clap.
        time.advance(id == "clap-1" ? 2s : 40s);
        // Replaces the widgets of the former state before the first resize and picture.
        settle();
    };
    const std::pair<std::string, QString> states[] = {
        {"item-1", QStringLiteral("song")}, {"item-2", QStringLiteral("random_pick")}, {"clap-1", QStringLiteral("clap_break")},
        {"item-4", QStringLiteral("round")}};
    for (const auto& [id, name] : states) {
        // The states run in queue order on one tab, so each view is built from the one before it.
        play(id);
        for (const QSize& size : sizes) {
            resize(size);
            render(name);
        }
    }
    // Position ticks repaint the clock and rebuild nothing.
    const int rebuilds = tab->body()->rebuilds();
    const int planRebuilds = tab->body()->planLine()->rebuilds();
    time.advance(500ms);
    settle();
    // The position moved by half a second without rebuilding the body; a full rebuild per tick
    // would be costly and could disturb a running drag.
    EXPECT_EQ(tab->body()->rebuilds(), rebuilds);
    // Half a second can cross at most one full second, so the time left in the plan line may
    // change once.
    EXPECT_LE(tab->body()->planLine()->rebuilds(), planRebuilds + 1) << "the plan line at most once a second";
}

} // namespace
} // namespace fc::screens
