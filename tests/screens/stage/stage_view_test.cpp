// The stage view over real player controllers of a master and a member in a room of the test peer:
// the status line as the room's audio device comes and goes (and the play-here request it sends),
// the transport and its keys, Escape alone closing (repeats too, not with a modifier, not while it
// leaves full screen), the keep-awake hold, the layouts at their limits, and pictures of each state
// at each window size.
#include "player_fixture.h"

#include "app/full_screen.h"
#include "app/full_screen_keys.h"
#include "screens/room/room_join_poster.h"
#include "screens/stage/stage_view.h"
#include "ui/playback/keep_awake.h"
#include "ui/theme/app_style.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/color_tokens.h"
#include "ui/components/theme_scope.h"
#include "ui/theme/motion.h"
#include "ui/theme/theme_controller.h"
#include "util/detached_task.h"
#include "test_support.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QTest>

#include <cmath>

using namespace std::chrono_literals;

namespace fc::screens {
namespace {

using test::PlayerDevice;
using RoomData = test::PeerRoomModel::RoomData;
using ItemData = test::PeerRoomModel::ItemData;

// A song entry for the test peer's room. Artist and folder are the same for all songs, so a test
// tells entries apart by id and title; the folder "Waltz" is also what gives a stage without a
// cover its tint.
ItemData songItem(std::string id, std::string trackId, std::string title, std::optional<double> bpm = 120)
{
    ItemData item{std::move(id), std::move(trackId), 200'000};
    item.title = std::move(title);
    item.artist = "Henry Mancini";
    item.detectedBpm = bpm;
    item.folderName = "Waltz";
    return item;
}

// The missing track id and the spacer mode make this entry a break. The silent mode is the one
// that the stage titles "Break".
ItemData breakItem(std::string id)
{
    ItemData item{std::move(id), std::nullopt, 30'000};
    item.spacerMode = "silent";
    return item;
}

// What one device's stage reads beyond the device itself.
struct StageHarness {
    // Keeps a reference to the device and derives isMaster from two of its sources, so the device
    // must outlive the harness. The fixture's TearDown follows that order.
    explicit StageHarness(PlayerDevice& d)
        : device(d)
        , isMaster(
              [&d] {
                  // Worked out again when the room or the connection changes, so the value follows
                  // a promotion by the server without the test touching it.
                  const auto& room = d.room.value();
                  const auto& connId = d.connection->value().connId();
                  // A missing or empty connection id is ruled out first; otherwise it could equal
                  // a room's empty master id and make a device that is not connected the master.
                  return room && connId && !connId->empty() && room->masterConnId() == *connId;
              },
              {&d.room, d.connection.get()})
    {
    }

    // The YouTube pointer and the close callback point into this harness, so a view built from
    // these inputs has to be destroyed before it.
    StageViewInputs inputs(ui::AnimationDriver& driver)
    {
        return {.player = *device.player,
                .room = device.room,
                .connection = *device.connection,
                .isMaster = isMaster,
                .roomPlayback = device.roomPlayback,
                .youtube = &youtube,
                .serverUrl = device.serverUrl,
                .lanOrigin = lanOrigin,
                .keepAwake = keepAwake,
                .animations = driver,
                .onClose = [this] { ++closes; }};
    }

    PlayerDevice& device;
    DerivedValue<bool> isMaster;
    SettableHolder<audio::YouTubeDriverState> youtube{audio::YouTubeDriverState{}};
    // Finishes with no address, so the stage is tested without a LAN origin.
    AsyncValue<std::optional<QString>> lanOrigin{[]() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; }};
    // Records the switches in place of changing the computer's real sleep setting. It is declared
    // before the controller below, because members are built in that order and the controller
    // takes the backend when it is built.
    struct Backend final : audio::KeepAwakeBackend {
        void setAwake(bool awake) override { switches.push_back(awake); }
        std::vector<bool> switches;
    } backend;
    audio::KeepAwakeController keepAwake{backend};
    // Closing only counts here and leaves the view alive, which lets one test send several close
    // requests to the same stage.
    int closes = 0;
};

// Holds up to two devices, a master and a member, in one room on a local peer, and one stage shown
// for either. Tests call masterWith first, then memberJoins if they need the second device, then
// show. They change the room by editing it on the peer and wait until the devices have followed.
class StageViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ui::applyAppTheme(*qApp, ui::buildAppTheme(ui::kBrandSeed), 1.0);
        // Animations are switched off for the whole process, so pictures and sizes are final at
        // once. TearDown has to switch them on again for the tests that run after this one.
        ui::AnimationDriver::setAnimationsEnabled(false);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs without a
        // peer.
        ASSERT_TRUE(peer.start());
        peer.rooms().reset();
    }
    // Takes things down from the user to the used: the view first, then the harnesses whose
    // members it uses, then the devices that the harnesses refer to.
    void TearDown() override
    {
        stage.reset();
        memberStage.reset();
        masterStage.reset();
        member.reset();
        master.reset();
        ui::AnimationDriver::setAnimationsEnabled(true);
    }

    // Runs the event loop until the condition holds, and returns false once the network wait is
    // over. The peer's frames arrive through that loop, so a plain check right after an edit would
    // still see the old room.
    static bool waitFor(const std::function<bool()>& condition) { return QTest::qWaitFor(condition, test::kNetworkWaitMs); }

    // Both devices share the fixture's virtual clock, so one advance moves them together. The
    // cached path is in place before the device signs in and loads anything.
    std::unique_ptr<PlayerDevice> device(const QString& id)
    {
        auto d = std::make_unique<PlayerDevice>(time, peer.wsUrl(), id);
        d->blobs->cached[QString(64, QLatin1Char('a'))] = QStringLiteral("/cache/a.mp3");
        return d;
    }

    // Ana's computer makes the room and plays `start` of `queue` (none: nothing active).
    bool masterWith(std::vector<ItemData> queue, std::optional<std::string> start, bool playing = true)
    {
        master = device(QStringLiteral("device-A"));
        masterStage = std::make_unique<StageHarness>(*master);
        // The helpers return false on a failed step, and the ASSERT_TRUE around the call then ends
        // the test. An ASSERT in here would end just the helper.
        if (!master->signIn(QStringLiteral("Ana")))
            return false;
        master->connection->createRoom("Floor");
        if (!waitFor([&] { return master->room.value() != nullptr; }))
            return false;
        // Kept for memberJoins and for the later edits, which all name the room by this id.
        roomId = master->room.value()->id();
        // Queue, active entry and play state change in one edit, so the devices do not see a room
        // with an active id that its queue lacks.
        peer.rooms().edit(roomId, [&](RoomData& r) {
            r.queue = std::move(queue);
            r.activeItemId = start;
            // Without an active entry there is nothing to play, so playing stays false whatever
            // the caller asked for.
            r.playing = playing && start.has_value();
        });
        // The player has no item before the edit arrives either, so the item alone would let this
        // return too early. The revision shows that the edited room has come in.
        if (!start)
            return waitFor([&] { return master->room.value()->revision() > 0 && !master->state().item(); });
        // Waits for the right entry, loaded and in the wanted play state, so that a test does not
        // begin on a stage that still shows its buffering line.
        return waitFor([&] {
            const auto& s = master->state();
            return s.item() && s.item()->id() == *start && !s.loading() && s.playing() == playing;
        });
    }

    // Ben's computer joins the master's room.
    bool memberJoins()
    {
        // Needs the room id that masterWith stores, so the master has to come first.
        member = device(QStringLiteral("device-B"));
        memberStage = std::make_unique<StageHarness>(*member);
        if (!member->signIn(QStringLiteral("Ben")))
            return false;
        member->connection->joinRoom(roomId);
        // Waits on the member's own copy of the room until it lists both people; the stage of this
        // device reads that copy and not the peer's.
        return waitFor([&] { return member->room.value() && member->room.value()->members().size() == 2; });
    }

    StageView* show(StageHarness& harness, QSize size, std::optional<double> textScale = std::nullopt)
    {
        // The old view goes before the theme it may be scoped to, and before a new view is built.
        // Pointers taken from an earlier show are invalid after this.
        stage.reset();
        theme.reset();
        stage.reset(new StageView(harness.inputs(driver)));
        if (textScale) {
            // In the app the stage opens inside the root view, which carries the theme.
            theme = std::make_unique<ui::ThemeController>(driver, nullptr, *textScale);
            theme->setSeed(ui::kBrandSeed, true);
            ui::setThemeScope(stage.get(), theme.get());
        }
        stage->resize(size);
        stage->show();
        // Lets the first layout and paint run, so callers can read sizes and focusable children
        // straight away.
        QCoreApplication::processEvents();
        return stage.get();
    }

    // Queued layout work is done before this returns. The view itself stays the same, so a test
    // can check what survives a change of size.
    void resize(QSize size)
    {
        stage->resize(size);
        QCoreApplication::processEvents();
    }

    // The file name holds the state and the size, for example stage_break_1600x1000.png, and a
    // second picture of the same state and size replaces the first. It fails only when the picture
    // cannot be saved; the pixels are for people to look at.
    void render(const QString& name)
    {
        QCoreApplication::processEvents();
        QDir().mkpath(test::outputDir());
        EXPECT_TRUE(stage->grab().save(test::outputDir() + QStringLiteral("/stage_%1_%2x%3.png")
                                                                .arg(name)
                                                                .arg(stage->width())
                                                                .arg(stage->height())));
    }

    // The peer's record of what one device sent, limited to one frame type. Naming the device
    // keeps the master's frames out of a check on the member.
    std::vector<protocol::Json> sent(const PlayerDevice& d, const std::string& type) const
    {
        return test::framesSentBy(peer.ws(), d, type);
    }

    // Members are destroyed in reverse order, so the peer, the clock and the driver declared here
    // outlast the devices and views that use them.
    test::TestPeer peer;
    test::VirtualTime time;
    ui::AnimationDriver driver{time};
    std::unique_ptr<PlayerDevice> master, member;
    std::unique_ptr<StageHarness> masterStage, memberStage;
    std::unique_ptr<ui::ThemeController> theme;
    std::unique_ptr<StageView> stage;
    std::string roomId;
};

TEST_F(StageViewTest, TheStatusLineFollowsTheRoomsAudioDeviceAndPlayHereAsksForIt)
{
    ASSERT_TRUE(masterWith({songItem("item-1", "song-1", "Moon River")}, "item-1"));
    ASSERT_TRUE(memberJoins());
    // The stage is the member's, since the lines about a lost or reconnecting master are meant for
    // the devices that listen in.
    StageView* view = show(*memberStage, {1280, 800});
    StageStatusLine* line = view->body()->statusLine();
    ASSERT_NE(line, nullptr);
    // The message is evaluated only when the check fails, which is when there is a status to read,
    // so the arrow does not meet an empty optional.
    EXPECT_FALSE(line->status()) << line->status()->text.toStdString();
    EXPECT_TRUE(view->body()->transport()->next()->isEnabled());
    // Noted before the edits: the master device id is overwritten and put back further down, and
    // the play-here request is compared with the member's id.
    const std::string anaDevice = master->connection->value().deviceId().value_or("");
    const std::string benDevice = member->connection->value().deviceId().value_or("");

    // The master's connection is gone but Ana's computer still sits on the master device.
    peer.rooms().edit(roomId, [](RoomData& r) {
        // This id matches no connection, so nobody in the room counts as master any more, while
        // the master device id still leads to Ana's name.
        r.masterConnId = "gone";
        r.masterReconnecting = false;
    });
    ASSERT_TRUE(waitFor([&] { return line->status() && line->status()->icon == StageStatus::Icon::cast; }));
    EXPECT_EQ(line->status()->text, QStringLiteral("Ana disconnected \u2014 playback paused"));
    // Screen readers get the same words as the eye, also after the text has changed.
    EXPECT_EQ(line->accessibleName(), line->status()->text);
    EXPECT_FALSE(line->playHereButton()->isHidden());
    EXPECT_EQ(line->playHereButton()->accessibleName(), QStringLiteral("Play audio on this device"));
    EXPECT_FALSE(view->body()->transport()->next()->isEnabled()) << "nothing plays the presses";
    render(QStringLiteral("no_audio_device"));

    // Nobody on the master device.
    peer.rooms().edit(roomId, [](RoomData& r) { r.masterDeviceId = "nowhere"; });
    ASSERT_TRUE(waitFor([&] { return line->status() && line->status()->text == QStringLiteral("No audio device \u2014 playback paused"); }));
    // The button depends on this device's own id, so it stays when the master's name is gone.
    EXPECT_TRUE(line->status()->playHere);

    // The server says the master reconnects: the sync line and no button.
    peer.rooms().edit(roomId, [&](RoomData& r) {
        // The device id is put back in the same edit because the reconnecting line takes its name
        // from the member on that device.
        r.masterDeviceId = anaDevice;
        r.masterReconnecting = true;
    });
    ASSERT_TRUE(waitFor([&] { return line->status() && line->status()->icon == StageStatus::Icon::sync; }));
    EXPECT_EQ(line->status()->text, QStringLiteral("Reconnecting to Ana\u2026"));
    EXPECT_TRUE(line->playHereButton()->isHidden());
    render(QStringLiteral("reconnecting"));

    // Lost again; the button asks the server to make this device the master, and the server's room
    // clears the line.
    peer.rooms().edit(roomId, [](RoomData& r) { r.masterReconnecting = false; });
    // Waits for the button to be offered again, since the click below needs it shown.
    ASSERT_TRUE(waitFor([&] { return line->status() && line->status()->playHere; }));
    line->playHereButton()->click();
    // The click just sends a request. Nothing on this device turns it into the master until the
    // server's room comes back, which the next waits look for.
    ASSERT_TRUE(waitFor([&] { return !sent(*member, "promote_master").empty(); }));
    const protocol::Json request = sent(*member, "promote_master").back();
    EXPECT_EQ(request.value("deviceId", std::string()), benDevice);
    ASSERT_TRUE(waitFor([&] { return memberStage->isMaster.value(); }));
    // Another line may follow, such as buffering while the new master loads the song, so only the
    // lost line's icon has to be gone.
    ASSERT_TRUE(waitFor([&] { return !line->status() || line->status()->icon != StageStatus::Icon::cast; }));
    EXPECT_TRUE(view->audioDevice().value().selfPlaying);
}

TEST_F(StageViewTest, PositionTicksDoNotWorkTheStatusLineOutAgain)
{
    ASSERT_TRUE(masterWith({songItem("item-1", "song-1", "Moon River")}, "item-1"));
    StageView* view = show(*masterStage, {1280, 800});
    StageStatusLine* line = view->body()->statusLine();
    ASSERT_NE(line, nullptr);
    // Read once the stage has settled; the later comparison is against this count and not against
    // a fixed number.
    const int evaluations = line->evaluations();
    const Millis startedAt = master->state().position();
    time.advance(5000ms);
    // Guards the check below: if the clock had not moved, an unchanged count would prove nothing.
    ASSERT_GT(master->state().position(), startedAt) << "the position ticked all along";
    EXPECT_EQ(line->evaluations(), evaluations);
}

TEST_F(StageViewTest, TheAudioDeviceRecordNotifiesOnlyWhenItChanges)
{
    ASSERT_TRUE(masterWith({songItem("item-1", "song-1", "Moon River"), songItem("item-2", "song-2", "Tango")}, "item-1"));
    ASSERT_TRUE(memberJoins());
    // The record is watched without a view, so the count below holds just its own notifications
    // and not those of the stage.
    auto device = watchAudioDevice(*member->connection, member->room);
    int changes = 0;
    QObject::connect(device.get(), &StateHolder::changed, [&] { ++changes; });
    EXPECT_EQ(device->value().masterName, QStringLiteral("Ana"));
    // Comparing with the old room shows that a new one has really arrived before the zero is
    // checked; otherwise the test could pass before the edit had any effect.
    const auto before = member->room.value();
    // A new room that changes nothing of the record: the queue moves on.
    peer.rooms().edit(roomId, [](RoomData& r) { r.activeItemId = "item-2"; });
    ASSERT_TRUE(waitFor([&] { return member->room.value() != before && member->room.value()->activeItemId() == "item-2"; }));
    EXPECT_EQ(changes, 0);
    // The server saying the master reconnects changes nothing while a member is flagged master.
    peer.rooms().edit(roomId, [](RoomData& r) { r.masterReconnecting = true; });
    // Compared with a set optional, so a room that leaves the value out does not count as true.
    ASSERT_TRUE(waitFor([&] { return member->room.value()->masterReconnecting() == std::optional<bool>(true); }));
    EXPECT_EQ(changes, 0);
    // The room already says reconnecting, so losing the master goes straight to that state. One
    // change is expected, with no lost record in between.
    peer.rooms().edit(roomId, [](RoomData& r) { r.masterConnId = "gone"; });
    ASSERT_TRUE(waitFor([&] { return changes == 1; }));
    EXPECT_TRUE(device->value().reconnecting);
    EXPECT_EQ(device->value().masterName, QStringLiteral("Ana"));
}

TEST_F(StageViewTest, TransportButtonsCarryTheirKeysLabelsAndAct)
{
    // The break sits directly after the song, so a press of Next lands on it.
    ASSERT_TRUE(masterWith({songItem("item-1", "song-1", "Moon River"), breakItem("break-1"), songItem("item-2", "song-2", "Tango")},
                           "item-1"));
    StageView* view = show(*masterStage, {1600, 1000});
    StageTransport* transport = view->body()->transport();
    struct Expect {
        // The key is the button's object name, which is how findChild reaches it.
        const char* key;
        QString label;
        int size;
    };
    // The middle label is "Pause" because masterWith leaves the song playing. The window is large
    // enough for the full layout, hence 112 for the big disc and 72 for the others.
    const Expect buttons[] = {{"stage-prev", QStringLiteral("Previous"), 72},
                              {"stage-play", QStringLiteral("Pause"), 112},
                              {"stage-next", QStringLiteral("Next"), 72}};
    for (const Expect& e : buttons) {
        auto* button = view->findChild<StageRoundButton*>(QString::fromLatin1(e.key));
        ASSERT_NE(button, nullptr) << e.key;
        EXPECT_EQ(button->accessibleName(), e.label) << e.key;
        EXPECT_EQ(button->toolTip(), e.label) << e.key;
        EXPECT_EQ(button->width(), e.size) << e.key;
        EXPECT_TRUE(button->isEnabled()) << e.key;
    }
    EXPECT_TRUE(transport->playPause()->fields().primary);

    // Keys work on the buttons: Space presses the focused one.
    transport->next()->setFocus();
    QTest::keyClick(transport->next(), Qt::Key_Space);
    // The press goes through the server's room and comes back, so the new entry is waited for and
    // not expected at once.
    ASSERT_TRUE(waitFor([&] { return master->state().item() && master->state().item()->id() == "break-1"; }));
    // During a break: the timer tile, no tempo, and still "Next".
    ASSERT_TRUE(waitFor([&] { return view->body()->text()->model().isBreak; }));
    // A break has no picture of its own, and the art falls back to the timer tile.
    EXPECT_EQ(view->body()->art()->cover(), nullptr);
    EXPECT_FALSE(view->body()->text()->clock()->model().tempo);
    EXPECT_EQ(view->findChild<StageRoundButton*>(QStringLiteral("stage-next"))->accessibleName(), QStringLiteral("Next"));
    EXPECT_EQ(view->body()->text()->model().title, QStringLiteral("Break"));
    render(QStringLiteral("break"));

    // Pause through the disc: its label follows.
    transport->playPause()->click();
    // The player's state changes first and the label follows from it, so the two are waited for
    // one after the other.
    ASSERT_TRUE(waitFor([&] { return !master->state().playing(); }));
    ASSERT_TRUE(waitFor([&] { return transport->playPause()->accessibleName() == QStringLiteral("Play"); }));
}

TEST_F(StageViewTest, EscapeAloneClosesRepeatsTooAndFullScreenIsLeftFirst)
{
    ASSERT_TRUE(masterWith({songItem("item-1", "song-1", "Moon River")}, "item-1"));
    StageView* view = show(*masterStage, {1280, 800});
    view->activateWindow();
    // Key presses go to the view itself here, and it has to hold the focus before the first
    // Escape.
    ASSERT_TRUE(waitFor([&] { return QApplication::focusWidget() == view; })) << "the frame takes the focus when shown";

    QTest::keyClick(view, Qt::Key_Escape, Qt::ShiftModifier);
    EXPECT_EQ(masterStage->closes, 0) << "Shift+Escape is another shortcut";
    QTest::keyClick(view, Qt::Key_Escape);
    EXPECT_EQ(masterStage->closes, 1);
    // The last argument marks the event as an auto-repeat. QTest::keyClick sends a fresh press, so
    // a held key has to be built by hand.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(view, &repeat);
    EXPECT_EQ(masterStage->closes, 2) << "a held Escape's repeats close too";
    // From a focused button, Escape travels up to the frame.
    view->body()->transport()->previous()->setFocus();
    // The button does not use Escape, and Qt passes a key event that a widget ignores on to its
    // parent until the frame takes it.
    QTest::keyClick(view->body()->transport()->previous(), Qt::Key_Escape);
    EXPECT_EQ(masterStage->closes, 3);
    // The close button.
    view->closeButton()->click();
    EXPECT_EQ(masterStage->closes, 4);
    EXPECT_EQ(view->closeButton()->accessibleName(), QStringLiteral("Exit stage view (Esc)"));
    EXPECT_EQ(view->closeButton()->toolTip(), QStringLiteral("Exit stage view (Esc)"));

    // In full screen the application's key filter takes the first Escape: the window leaves full
    // screen and the stage stays; the next Escape closes it.
    FullScreenController fullScreen([](bool) -> QCoro::Task<bool> { co_return true; });
    ui::FullScreenKeyFilter filter(fullScreen);
    // A filter on the application sees events before the widgets do. That is how the first Escape
    // can leave full screen without reaching the stage.
    qApp->installEventFilter(&filter);
    startDetached(fullScreen.setFullScreen(true), QStringLiteral("full screen"));
    ASSERT_TRUE(waitFor([&] { return fullScreen.isFullScreen() && !fullScreen.changeInProgress(); }));
    // The focus was last set on a transport button, so it is given back to the frame.
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Escape);
    // Leaving full screen runs as a task. The second Escape must wait until the change is over, or
    // it would meet a window that is still leaving.
    ASSERT_TRUE(waitFor([&] { return !fullScreen.isFullScreen() && !fullScreen.changeInProgress(); }));
    EXPECT_EQ(masterStage->closes, 4);
    QTest::keyClick(view, Qt::Key_Escape);
    EXPECT_EQ(masterStage->closes, 5);
    qApp->removeEventFilter(&filter);
}

TEST_F(StageViewTest, TheDisplayStaysAwakeWhileOpenInARoom)
{
    ASSERT_TRUE(masterWith({songItem("item-1", "song-1", "Moon River")}, "item-1"));
    show(*masterStage, {1280, 800});
    // Each open stage holds the display awake once. The controller belongs to the harness and
    // outlives the view, so the count can still be read after the view is gone.
    EXPECT_EQ(masterStage->keepAwake.holders(), 1);
    stage.reset();
    EXPECT_EQ(masterStage->keepAwake.holders(), 0) << "closing lets go";
    show(*masterStage, {1280, 800});
    EXPECT_EQ(masterStage->keepAwake.holders(), 1);
    master->connection->leaveRoom();
    ASSERT_TRUE(waitFor([&] { return master->room.value() == nullptr; }));
    // The stage is still open here: the hold depends on being in a room and not just on the view
    // existing.
    EXPECT_EQ(masterStage->keepAwake.holders(), 0) << "leaving the room lets go";
    EXPECT_EQ(stage->body()->mode(), StageBody::Mode::empty);
}

TEST_F(StageViewTest, LayoutsAtTheirLimits)
{
    ASSERT_TRUE(masterWith({songItem("item-1", "song-1", "Moon River"), songItem("item-2", "song-2", "Tango")}, "item-1"));
    StageView* view = show(*masterStage, {1280, 800});
    struct Case {
        QSize size;
        StageBody::Mode mode;
        bool compact;
        int art;
        int bigButton;
    };
    // The widget sizes are the rule's sizes rounded and limited: 449.5 becomes 450, 189.5 becomes
    // 190, 540 stops at 520, and 100 is raised to 140. The play button is 84 in a compact layout
    // and 112 otherwise. Pairs such as 900×899 and 900×900 sit on both sides of a limit.
    const Case cases[] = {
        {{900, 899}, StageBody::Mode::row, false, 450, 112},  {{900, 900}, StageBody::Mode::column, false, 450, 112},
        {{899, 600}, StageBody::Mode::column, true, 450, 84}, {{1000, 600}, StageBody::Mode::row, true, 300, 84},
        {{379, 900}, StageBody::Mode::column, true, 190, 84}, {{1200, 619}, StageBody::Mode::row, true, 310, 84},
        {{200, 800}, StageBody::Mode::column, true, 140, 84}, {{1920, 1080}, StageBody::Mode::row, false, 520, 112},
    };
    for (const Case& c : cases) {
        // One view goes through all the sizes, so the switches between row and column and in and
        // out of compact are tested as well as the end results.
        resize(c.size);
        StageBody* body = view->body();
        const std::string what = std::to_string(c.size.width()) + "×" + std::to_string(c.size.height());
        EXPECT_EQ(body->mode(), c.mode) << what;
        EXPECT_EQ(body->layout().compact, c.compact) << what;
        // In a compact layout the up-next part is not built at all, so callers have to expect a
        // null pointer.
        EXPECT_EQ(body->upNext() != nullptr, !c.compact) << what;
        ASSERT_NE(body->art(), nullptr) << what;
        EXPECT_EQ(body->art()->width(), c.art) << what;
        EXPECT_EQ(body->transport()->playPause()->width(), c.bigButton) << what;
        // The title's size follows the text column's width.
        const double textWidth = body->text()->width();
        // Computed from the real width of the text column, because margins and the art take a
        // share of the window that the table does not list.
        EXPECT_DOUBLE_EQ(body->text()->title()->style().size, std::clamp(textWidth / 13, 30.0, 76.0)) << what;
        if (!c.compact) {
            // One entry follows the active one in this queue, so one row is expected.
            EXPECT_EQ(body->upNext()->rows().size(), 1u) << what;
        }
    }
    resize({390, 844});
    EXPECT_EQ(view->body()->text()->title()->style().size, 30) << "under 390 wide";
    resize({1920, 1080});
    // The limit of 820 keeps a row's title at 820 / 13, about 63, so a row cannot reach the
    // largest title size of 76.
    EXPECT_LE(view->body()->text()->width(), 820);
    EXPECT_GT(view->body()->text()->width(), 700);
    // The row's text column stops at 820; a tall window's column gives the title more.
    resize({1100, 1400});
    EXPECT_EQ(view->body()->mode(), StageBody::Mode::column);
    EXPECT_GT(view->body()->text()->width(), 988);
    EXPECT_EQ(view->body()->text()->title()->style().size, 76) << "over 988 wide";
}

TEST_F(StageViewTest, TheEmptyStageShowsThePosterSizedFromTheBox)
{
    ASSERT_TRUE(masterWith({songItem("item-1", "song-1", "Moon River")}, std::nullopt));
    StageView* view = show(*masterStage, {380, 800});
    ASSERT_EQ(view->body()->mode(), StageBody::Mode::empty);
    ASSERT_NE(view->body()->empty(), nullptr);
    // 0.42 × 380 is 159.6, just under the lower limit, so 160 is used.
    EXPECT_EQ(view->body()->empty()->qrSize(), 160);
    ASSERT_NE(view->body()->empty()->poster(), nullptr);
    EXPECT_TRUE(view->body()->empty()->poster()->content().has_value());
    resize({1920, 1080});
    // 0.42 × 1080 is 453.6, which the upper limit cuts to 380.
    EXPECT_EQ(view->body()->empty()->qrSize(), 380);
    resize({800, 1000});
    // Between the limits the smaller side counts, here the width: 0.42 × 800 = 336.
    EXPECT_DOUBLE_EQ(view->body()->empty()->qrSize(), 336);
}

TEST_F(StageViewTest, ResizingTheEmptyStageSizesItsQrCodeWithoutEncodingItAgain)
{
    ASSERT_TRUE(masterWith({songItem("item-1", "song-1", "Moon River")}, std::nullopt));
    StageView* view = show(*masterStage, {800, 1000});
    ASSERT_EQ(view->body()->mode(), StageBody::Mode::empty);
    RoomJoinPoster* poster = view->body()->empty()->poster();
    ASSERT_NE(poster, nullptr);
    // The link must not be empty, or comparing it after the resizes would say nothing.
    const QString link = poster->qrBox()->text();
    ASSERT_FALSE(link.isEmpty());
    const int encodes = poster->qrBox()->encodes();
    // A window edge dragged a pixel at a time.
    for (int width = 801; width <= 840; ++width)
        resize({width, 1000});
    // The same pointer shows that the poster was resized and not replaced, so the encode count
    // below belongs to the same box.
    EXPECT_EQ(view->body()->empty()->poster(), poster) << "the poster is kept";
    EXPECT_EQ(poster->qrBox()->encodes(), encodes) << "the code is not encoded again";
    EXPECT_EQ(poster->qrBox()->text(), link);
    // The width is still the smaller side: 0.42 × 840 = 352.8, rounded to 353, plus 16 on both
    // edges gives 385.
    EXPECT_EQ(poster->qrBox()->maxSide(), int(std::lround(0.42 * 840)) + 2 * 16) << "but sized from the box";
}

TEST_F(StageViewTest, TheBackgroundIsWashedWithTheSongsTint)
{
    ASSERT_TRUE(masterWith({songItem("item-1", "song-1", "Moon River")}, "item-1"));
    StageView* view = show(*masterStage, {800, 600});
    // Without a cover the dance's colour tints the stage.
    ASSERT_TRUE(view->wash().tint().has_value());
    const QImage picture = view->grab().toImage();
    // One pixel in from opposite corners of the 800×600 window, clear of the content in the
    // middle.
    const QColor topLeft = picture.pixelColor(1, 1), bottomRight = picture.pixelColor(798, 598);
    EXPECT_EQ(QColor::fromRgba(view->wash().washedSurface()).rgb(), topLeft.rgb());
    // The tint fades across the window: the first corner has the washed colour and the far one
    // differs from it.
    EXPECT_NE(topLeft.rgb(), bottomRight.rgb());
    // The label colour is fitted to the washed surface and not to the plain one, so it stays
    // readable where the tint is strongest.
    EXPECT_EQ(view->wash().labelColor(ui::themeOf(view)),
              ui::readableOnDark(*view->wash().tint(), view->wash().washedSurface()));
}

TEST_F(StageViewTest, StatsOfASongAtItsSpeed)
{
    ASSERT_TRUE(masterWith({songItem("item-1", "song-1", "Moon River", 120)}, "item-1"));
    StageView* view = show(*masterStage, {1280, 800});
    StageClock* clock = view->body()->text()->clock();
    EXPECT_TRUE(clock->model().tempo);
    // At normal speed the speed stat is left out, so its appearance below comes from setSpeed
    // alone.
    EXPECT_FALSE(clock->model().speed);
    master->player->setSpeed(1.1);
    ASSERT_TRUE(waitFor([&] { return clock->model().speed.has_value(); }));
    EXPECT_EQ(*clock->model().speed, QStringLiteral("1.10\u00d7"));
    ASSERT_TRUE(clock->model().tempo);
    // The tempo follows the speed: 120 × 1.1 = 132.
    EXPECT_TRUE(clock->model().tempo->contains(QStringLiteral("132")));
    // Position ticks repaint the clock and rebuild nothing.
    const int rebuilds = view->body()->rebuilds();
    // Three seconds of ticks change the countdown. The unchanged count shows that they did not
    // make the body build its parts again.
    time.advance(3s);
    QCoreApplication::processEvents();
    EXPECT_EQ(view->body()->rebuilds(), rebuilds);
}

TEST_F(StageViewTest, TheDesktopsTextSizeReachesTheStage)
{
    ASSERT_TRUE(masterWith({songItem("item-1", "song-1", "Moon River", 120)}, "item-1"));
    for (const double scale : {1.0, 1.3}) {
        // A new stage is built for each scale, because the theme controller takes the text scale
        // when it is built.
        show(*masterStage, {1280, 800}, scale);
        time.advance(40s);
        // One decimal keeps the names apart and steady, as text_scale_1.0 and text_scale_1.3.
        render(QStringLiteral("text_scale_%1").arg(scale, 0, 'f', 1));
    }
}

TEST_F(StageViewTest, PicturesOfEachStateAtEachSize)
{
    ASSERT_TRUE(masterWith({songItem("item-1", "song-1", "Moon River"), breakItem("break-1"),
                            songItem("item-2", "song-2", "A Very Long Title That Will Not Fit On One Line At All, Not Even Close")},
                           "item-1"));
    // Rows and columns are both covered: the three wide sizes lay out as rows, and the tall ones
    // and the square as columns.
    const QSize sizes[] = {{390, 844}, {800, 1000}, {1280, 800}, {1600, 1000}, {1920, 1080}, {900, 900}};
    show(*masterStage, sizes[0]);
    // Moves the song on, so the pictures show a clock and a progress bar that are under way and
    // not at zero.
    time.advance(40s);
    for (const QSize& size : sizes) {
        resize(size);
        render(QStringLiteral("playing"));
    }
    // The call returns a task that nobody awaits here. The wait below takes its place, so no
    // picture is made before the pause has arrived.
    startDetached(master->player->togglePlayPause(), QStringLiteral("pause"));
    ASSERT_TRUE(waitFor([&] { return !master->state().playing(); }));
    for (const QSize& size : sizes) {
        resize(size);
        render(QStringLiteral("paused"));
    }
    // Skips while paused, so the break and the long title are pictured in that state too.
    master->player->next();
    ASSERT_TRUE(waitFor([&] { return master->state().item() && master->state().item()->id() == "break-1"; }));
    for (const QSize& size : sizes) {
        resize(size);
        render(QStringLiteral("break"));
    }
    master->player->next();
    ASSERT_TRUE(waitFor([&] { return master->state().item() && master->state().item()->id() == "item-2"; }));
    // The loop left the window at its last size, 900×900. The long title is pictured once, in a
    // row, where the text column is narrower than the window.
    resize({1280, 800});
    render(QStringLiteral("long_title"));
    peer.rooms().edit(roomId, [](RoomData& r) {
        // With no active entry the stage goes to its empty state although the queue still holds
        // entries.
        r.activeItemId.reset();
        r.playing = false;
    });
    ASSERT_TRUE(waitFor([&] { return !master->state().item(); }));
    for (const QSize& size : sizes) {
        resize(size);
        render(QStringLiteral("empty"));
    }
}

TEST_F(StageViewTest, PicturesOfTheMemberWithoutRoomAudio)
{
    ASSERT_TRUE(masterWith({songItem("item-1", "song-1", "Moon River"), songItem("item-2", "song-2", "Tango")}, "item-1"));
    ASSERT_TRUE(memberJoins());
    show(*memberStage, {390, 844});
    // No member is master after this and the server does not announce a return, so the member's
    // stage shows the lost line with its button.
    peer.rooms().edit(roomId, [](RoomData& r) {
        r.masterConnId = "gone";
        r.masterReconnecting = false;
    });
    // The line is checked before its status, because a body without a status line gives a null
    // pointer.
    ASSERT_TRUE(waitFor([&] { return stage->body()->statusLine() && stage->body()->statusLine()->status(); }));
    const QSize sizes[] = {{390, 844}, {800, 1000}, {1280, 800}, {1600, 1000}};
    for (const QSize& size : sizes) {
        resize(size);
        render(QStringLiteral("no_room_audio"));
    }
    // The master connection is still "gone" from the first edit. This flag alone turns the lost
    // line into the reconnecting one.
    peer.rooms().edit(roomId, [](RoomData& r) { r.masterReconnecting = true; });
    ASSERT_TRUE(waitFor([&] {
        return stage->body()->statusLine()->status() && stage->body()->statusLine()->status()->icon == StageStatus::Icon::sync;
    }));
    for (const QSize& size : sizes) {
        resize(size);
        render(QStringLiteral("reconnecting"));
    }
}

} // namespace
} // namespace fc::screens
