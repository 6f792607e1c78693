// The now-playing bar over real player controllers of a master and a member in a room of the test
// peer: the tier it shows for the space and window it gets, the empty hint and its dismissal, the
// speed controls on a member, the disc on an unsupported song, the song row's switch, the pulsing
// cover, the phone bar's tint, and pictures of each layout at each window size.
#include "player_fixture.h"

#include "screens/nowplaying/break_display.h"
#include "screens/nowplaying/now_playing_bar.h"
#include "screens/nowplaying/speed_controls.h"
#include "screens/nowplaying/transport_buttons.h"
#include "ui/art/ambient_tint.h"
#include "ui/art/art_colors.h"
#include "ui/components/stepper/app_stepper.h"
#include "ui/components/theme_scope.h"
#include "ui/playback/beat_pulse.h"
#include "ui/theme/app_style.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/motion.h"
#include "ui/theme/theme_controller.h"
#include "services/task_probe.h"
#include "services/waveform_peaks.h"
#include "test_support.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QSlider>
#include <QTest>

#include <cmath>

using namespace std::chrono_literals;

namespace fc::screens {
namespace {

using protocol::Json;
using test::PlayerDevice;
using RoomData = test::PeerRoomModel::RoomData;
using ItemData = test::PeerRoomModel::ItemData;

// Later tests rest on these values: 120 BPM makes a speed of 1.05 read as 126 BPM and gives the
// cover two beats a second, and the folder "Waltz" gives the phone bar its tint. The source
// decides whether the master can play the item; "upload" can be played, "spotify" can't in this
// setup.
ItemData described(std::string id, std::string trackId, std::string source = "upload")
{
    ItemData item{std::move(id), std::move(trackId), 200'000};
    item.source = std::move(source);
    item.title = "Moon River";
    item.artist = "Henry Mancini";
    item.detectedBpm = 120;
    item.folderName = "Waltz";
    return item;
}

// Puts a player device in a room of the peer and a bar over that device's player. A test first
// calls masterWith or memberWith to reach a known playback state, then barIn to build the bar.
// Network waits run in real time, while `time` moves just when a test advances it.
class NowPlayingBarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ui::applyAppTheme(*qApp, ui::buildAppTheme(ui::kBrandSeed), 1.0);
        // With animations off a change of content is complete at once, so most tests can check it
        // directly. The switch is shared by the whole process; the tests about motion turn it on
        // themselves, and TearDown leaves it on.
        ui::AnimationDriver::setAnimationsEnabled(false);
        ASSERT_TRUE(peer.start());
        peer.rooms().reset(); // the peer speaks the room protocol from here on
    }
    // The window goes first because its bar was given references to the player and the clock mode
    // notifier. The notifier goes next, since it was built on a device's store, and the devices
    // follow.
    void TearDown() override
    {
        window.reset();
        clockMode.reset();
        member.reset();
        master.reset();
        ui::AnimationDriver::setAnimationsEnabled(true);
    }

    // Runs the event loop until the condition holds or the network limit passes, in which case it
    // returns false. It does not advance `time`, so anything that waits for virtual time needs an
    // explicit advance.
    static bool waitFor(const std::function<bool()>& condition) { return QTest::qWaitFor(condition, test::kNetworkWaitMs); }

    std::unique_ptr<PlayerDevice> device(const QString& id)
    {
        auto d = std::make_unique<PlayerDevice>(time, peer.wsUrl(), id);
        d->blobs->cached[QString(64, QLatin1Char('a'))] = QStringLiteral("/cache/a.mp3");
        return d;
    }

    // The master in a room of `queue`, playing `start` (none: nothing active).
    bool masterWith(std::vector<ItemData> queue, std::optional<std::string> start)
    {
        // The device creates the room itself, which makes it the master. The functions return
        // false instead of asserting, so each call has to stand in an ASSERT_TRUE for the test to
        // stop.
        master = device(QStringLiteral("device-A"));
        if (!master->signIn(QStringLiteral("Ana"))) {
            ADD_FAILURE() << "no sign-in";
            return false;
        }
        master->connection->createRoom("Floor");
        if (!waitFor([&] { return master->room.value() != nullptr; })) {
            ADD_FAILURE() << "no room";
            return false;
        }
        roomId = master->room.value()->id();
        // Queue, active item and playing state change in one edit, so the client doesn't pass
        // through a state with an active item that is missing from its queue.
        peer.rooms().edit(roomId, [&](RoomData& r) {
            r.queue = std::move(queue);
            r.activeItemId = start;
            r.playing = start.has_value();
        });
        if (!start)
            return waitFor([&] { return master->room.value()->queue().size() == 0 || !master->state().item(); });
        // The right item is not enough: the song must also have finished loading, or the checks
        // that follow would see the bar in the middle of a start.
        const bool ok = waitFor([&] {
            const auto& s = master->state();
            return s.item() && s.item()->id() == *start && !s.loading();
        });
        // The values tell the possible causes apart: the queue did not arrive, the wrong item is
        // active, the song is still loading, or this device is not the master.
        if (!ok)
            ADD_FAILURE() << "item " << (master->state().item() ? master->state().item()->id() : "none") << " loading "
                          << master->state().loading() << " queue " << master->room.value()->queue().size()
                          << " master " << master->player->isMaster();
        return ok;
    }

    // A member of a room whose master is elsewhere, mirroring `start`.
    bool memberWith(std::vector<ItemData> queue, const std::string& start)
    {
        // The room is made and filled on the peer before the device signs in, so the device joins
        // a room that is already playing and did not create it. The wait at the end asks for the
        // item alone, not for the end of loading as masterWith does.
        roomId = peer.rooms().addRoom("Floor");
        peer.rooms().edit(roomId, [&](RoomData& r) {
            r.queue = std::move(queue);
            r.activeItemId = start;
            r.playing = true;
        });
        member = device(QStringLiteral("device-B"));
        if (!member->signIn(QStringLiteral("Ben")))
            return false;
        member->connection->joinRoom(roomId);
        return waitFor([&] { return member->state().item() && member->state().item()->id() == start; });
    }

    test::PeerWsConnection* connectionOf(const PlayerDevice& d) const
    {
        return test::peerConnectionOf(peer.ws(), d);
    }

    // Frames of this one device, gathered since the test began. Tests therefore look at the last
    // entry, or at whether there is one at all.
    std::vector<Json> sent(const PlayerDevice& d, const std::string& type) const
    {
        return test::framesSentBy(peer.ws(), d, type);
    }

    // The bar of `d` alone in a window of `windowSize`, `barWidth` wide.
    NowPlayingBar* barIn(PlayerDevice& d, QSize windowSize, int barWidth, NowPlayingBarInputs inputs,
                         std::optional<double> textScale = std::nullopt)
    {
        // A second call destroys the window with the bar in it, so pointers from an earlier call
        // must not be used afterwards. The window goes before the theme because it may still be
        // scoped to it.
        window.reset();
        theme.reset();
        window = std::make_unique<QWidget>();
        window->resize(windowSize);
        // Without a text scale the bar takes the application theme from SetUp. With one, the
        // window gets a theme of its own, and the scale doesn't reach other windows.
        if (textScale) {
            theme = std::make_unique<ui::ThemeController>(driver, nullptr, *textScale);
            theme->setSeed(ui::kBrandSeed, true);
            ui::setThemeScope(window.get(), theme.get());
        }
        // Built on the store of the first device that gets a bar and kept for later bars in the
        // same test.
        if (!clockMode)
            clockMode = std::make_unique<PlaybackClockModeNotifier>(d.store);
        // The bar is a child of the window, which owns it and deletes it.
        auto* bar = new NowPlayingBar({.player = *d.player,
                                       .scheduler = time,
                                       .driver = driver,
                                       .serverUrl = d.serverUrl,
                                       .clockMode = *clockMode,
                                       .peaks = peaks,
                                       .statuses = {.room = d.room, .isMaster = isMaster}},
                                      hintDismissed(d), window.get());
        // The inputs help to decide which content the bar shows, and its size hint depends on that
        // content, so they are set before the height is read. barWidth includes the bar's padding
        // on both sides.
        bar->setInputs(inputs);
        bar->setGeometry(0, 0, barWidth, bar->sizeHint().height());
        window->show();
        QCoreApplication::processEvents();
        return bar;
    }

    // One notifier serves all the bars of a test, so a dismissal made in one bar also holds for
    // the next one built.
    NowPlayingHintDismissedNotifier& hintDismissed(PlayerDevice& d)
    {
        if (!dismissed)
            dismissed = std::make_unique<NowPlayingHintDismissedNotifier>(d.store, prefkey::nowPlayingHintDismissed);
        return *dismissed;
    }

    // Fits the bar to its content's height and writes a picture of the window.
    void render(NowPlayingBar* bar, const QString& name)
    {
        // The taller of the two hints is used so that the content isn't cut in the picture. The
        // width is left alone, since changing it could switch the bar to another layout.
        bar->resize(bar->width(), std::max(bar->sizeHint().height(), bar->minimumSizeHint().height()));
        QCoreApplication::processEvents();
        QDir().mkpath(test::outputDir());
        window->grab().save(test::outputDir() + QStringLiteral("/now_playing_%1.png").arg(name));
    }

    test::TestPeer peer;
    test::VirtualTime time;
    // The driver and the peaks store below are built on `time`, so they must stay declared after
    // it: fields are built from top to bottom and destroyed from bottom to top.
    ui::AnimationDriver driver{time};
    std::unique_ptr<PlayerDevice> master, member;
    std::unique_ptr<NowPlayingHintDismissedNotifier> dismissed;
    std::unique_ptr<PlaybackClockModeNotifier> clockMode;
    WaveformPeaksStore peaks{time};
    // Handed to the bar's status inputs and separate from the role a device has in its room. It
    // stays true in this fixture, for the bar of a member too.
    SettableHolder<bool> isMaster{true};
    // Declared above the window so that the window, which may be scoped to this theme, is
    // destroyed first.
    std::unique_ptr<ui::ThemeController> theme;
    std::unique_ptr<QWidget> window;
    std::string roomId;
};

TEST_F(NowPlayingBarTest, TheTierFollowsTheSpaceAndTheWindowAtEveryLimit)
{
    ASSERT_TRUE(masterWith({described("item-1", "song-1")}, "item-1"));
    struct Case {
        const char* what;
        int windowWidth;
        NowPlayingBarInputs inputs;
        int contentWidth; // inside the padding
        BarContent content;
        int leastContentHeight;
    };
    // The rows come in neighbours one pixel apart. At a height of 400, a width of 720 gives the
    // hero and 719 the compact layout; at 300, 520 gives compact and 519 mini. Below 520 the
    // compact layout is taller, 280 instead of 228, so at 519 it needs more room: 300 is too
    // little and 308 is enough. A least height of 0 skips the height check.
    const Case cases[] = {
        {"console 720 × 400", 1600, {true, false, 400}, 720, BarContent::hero, 372},
        {"console 719 × 400", 1600, {true, false, 400}, 719, BarContent::compact, 228},
        {"console 519 × 300", 1600, {true, false, 300}, 519, BarContent::mini, 0},
        {"console 520 × 300", 1600, {true, false, 300}, 520, BarContent::compact, 228},
        {"console 519 × 308", 1600, {true, false, 308}, 519, BarContent::compact, 280},
        {"phone tab 599, tall", 599, {false, false, 2000}, 575, BarContent::mini, 0},
        {"tab on 600, 280 high, 520 content", 600, {false, false, 280}, 520, BarContent::compact, 228},
        {"tab on 600, 280 high, 519 content", 600, {false, false, 280}, 519, BarContent::mini, 0},
        {"search on a phone tab", 390, {false, true, 300}, 366, BarContent::searchCompact, 0},
        {"search in the console", 1600, {true, true, 400}, 720, BarContent::hero, 372},
    };
    for (const Case& c : cases) {
        // The padding has to match the bar's own for the content width in the table to come out
        // right. Phone windows and search outside the console take 12 a side, the rest 18: a
        // content width of 575 on a phone makes a bar of 599, and 720 in the console makes one of
        // 756.
        const bool tight = (!c.inputs.wide && c.windowWidth < 600) || (c.inputs.search && !c.inputs.wide);
        const int pad = tight ? 12 : 18;
        NowPlayingBar* bar = barIn(*master, {c.windowWidth, 1000}, c.contentWidth + 2 * pad, c.inputs);
        EXPECT_EQ(bar->content(), c.content) << c.what;
        if (c.leastContentHeight > 0) {
            ASSERT_NE(bar->activeLayout(), nullptr) << c.what;
            EXPECT_EQ(bar->activeLayout()->minimumHeight(), c.leastContentHeight) << c.what;
        }
    }

    // A resize alone switches the layout at once, and so does a window crossing 600.
    NowPlayingBar* bar = barIn(*master, {1600, 1000}, 756, {true, false, 400});
    EXPECT_EQ(bar->content(), BarContent::hero);
    // 756 less two paddings of 18 leaves 720, the least width for the hero; 755 leaves 719. No
    // events are processed in between, so the bar must switch within the resize itself.
    bar->resize(755, bar->height());
    EXPECT_EQ(bar->content(), BarContent::compact);
    bar = barIn(*master, {600, 1000}, 556, {false, false, 280});
    EXPECT_EQ(bar->content(), BarContent::compact);
    // The bar keeps its width of 556, which leaves enough content width for the compact layout.
    // The change to mini therefore comes from the window's width alone.
    window->resize(599, 1000);
    QCoreApplication::processEvents();
    EXPECT_EQ(bar->content(), BarContent::mini);
}

TEST_F(NowPlayingBarTest, TheEmptyHintIsDismissedForGoodUntilASongPlays)
{
    // The queue holds a song but nothing is active, and it is the missing active item that makes
    // the bar empty.
    ASSERT_TRUE(masterWith({described("item-1", "song-1")}, std::nullopt));
    NowPlayingBar* bar = barIn(*master, {1280, 800}, 600, {true, false, 400});
    ASSERT_EQ(bar->content(), BarContent::empty);
    auto* text = bar->findChild<QLabel*>(QStringLiteral("nowPlayingEmptyText"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), "Add a song to the queue to cue it up.");
    render(bar, QStringLiteral("empty_1280x800"));

    auto* dismiss = bar->findChild<TransportIconButton*>(QStringLiteral("nowPlayingDismiss"));
    ASSERT_NE(dismiss, nullptr);
    EXPECT_EQ(dismiss->accessibleName(), "Dismiss");
    QTest::mouseClick(dismiss, Qt::LeftButton);
    EXPECT_EQ(bar->content(), BarContent::hidden);
    EXPECT_EQ(bar->sizeHint().height(), 0);
    // A maximum height of 0 keeps a surrounding layout from giving space to the hidden bar. It has
    // to be lifted again when a song starts, which the end of this test checks.
    EXPECT_EQ(bar->maximumHeight(), 0);
    // The bar hides at once, but the write to the store comes later, so it is waited for. The pair
    // is the key and the value as text.
    ASSERT_TRUE(waitFor([&] {
        return std::find(master->store.writes.begin(), master->store.writes.end(),
                         std::pair<QString, QString>(QStringLiteral("now_playing_hint_dismissed"), QStringLiteral("true")))
               != master->store.writes.end();
    }));
    // A new start on the same store keeps it hidden.
    NowPlayingHintDismissedNotifier again(master->store, prefkey::nowPlayingHintDismissed);
    // A new notifier learns the stored value some time after it is built, so the value is waited
    // for and not read straight away.
    EXPECT_TRUE(waitFor([&] { return again.value(); }));

    peer.rooms().edit(roomId, [](RoomData& r) {
        r.activeItemId = "item-1";
        r.playing = true;
    });
    ASSERT_TRUE(waitFor([&] { return master->state().item() != nullptr; }));
    // The dismissal applies to the hint and not to the bar: the same bar comes back when an item
    // becomes active.
    EXPECT_EQ(bar->content(), BarContent::compact);
    EXPECT_GT(bar->maximumHeight(), 0);
}

TEST_F(NowPlayingBarTest, AMembersSpeedControlsSendOnlyWhatTheyMean)
{
    ASSERT_TRUE(memberWith({described("item-1", "song-1"), described("item-2", "song-2")}, "item-1"));
    NowPlayingBar* bar = barIn(*member, {1280, 800}, 700, {true, false, 300});
    ASSERT_EQ(bar->content(), BarContent::compact);
    auto* control = bar->findChild<SpeedSlider*>();
    ASSERT_NE(control, nullptr);

    // A drag: every step goes to setSpeed (the shown speed follows), the release commits once.
    std::vector<double> shown;
    QObject::connect(member->player.get(), &StateHolder::changed, bar, [&] {
        // The player signals other changes as well as the speed, so a value is recorded just when
        // it differs from the one before.
        if (shown.empty() || shown.back() != member->state().speed())
            shown.push_back(member->state().speed());
    });
    QSlider* slider = control->slider();
    // Marks the start of a drag. Values set while the slider is down count as steps of that drag,
    // and letting go further down is what commits.
    slider->setSliderDown(true);
    // Slider steps are hundredths of the speed: 31 is 1.01 and 35 is 1.05, which puts normal speed
    // at 30.
    for (int step = 31; step <= 35; ++step)
        slider->setValue(step);
    slider->setSliderDown(false);
    EXPECT_EQ(shown, (std::vector<double>{1.01, 1.02, 1.03, 1.04, 1.05}));
    ASSERT_TRUE(waitFor([&] {
        const auto frames = sent(*member, "set_queue_item_speed");
        return !frames.empty() && frames.back()["speedMultiplier"].get<double>() == 1.05;
    }));
    // A second of virtual time lets held-back frames go out, and 50 ms of real time lets them
    // reach the peer. Without both, the count below could miss a frame that comes late.
    time.advance(1s);
    QTest::qWait(50);
    // The engine streams a drag's first value at once and the release's final one; nothing between.
    const auto frames = sent(*member, "set_queue_item_speed");
    EXPECT_LE(frames.size(), 2u);
    EXPECT_DOUBLE_EQ(frames.back()["speedMultiplier"].get<double>(), 1.05);

    // The compact row's readout: "126 BPM · 1.05×" when it fits, "126 BPM" when not, nothing at 156.
    const QString full = QStringLiteral("\u2068126 BPM\u2069 \u00B7 \u20681.05\u00D7\u2069");
    struct Width {
        int w;
        std::optional<QString> text; // none: no room
    };
    // 120 BPM at 1.05 is 126. The marks around each part are Unicode isolates, which keep the
    // parts in order when the surrounding text runs from right to left. As the width shrinks the
    // speed goes first, then the whole readout.
    for (const Width& c : {Width{600, full}, Width{300, QStringLiteral("\u2068126 BPM\u2069")}, Width{156, std::nullopt}}) {
        control->resize(c.w, control->height());
        QCoreApplication::processEvents();
        if (c.text) {
            EXPECT_EQ(control->readout()->text(), *c.text) << c.w;
            EXPECT_GT(control->readout()->width(), 0) << c.w;
        } else {
            EXPECT_FALSE(control->readout()->isVisible()) << c.w;
        }
    }

    // The ends of the range and normal speed.
    struct End {
        double speed;
        bool minus, plus, reset;
    };
    // At 0.70 there is nothing lower to step to, at 1.30 nothing higher, and at 1.00 nothing to
    // reset. Normal speed must stay last, because the key press further down steps from there and
    // expects 1.01.
    for (const End& c : {End{0.70, false, true, true}, End{1.30, true, false, true}, End{1.00, true, true, false}}) {
        member->player->setSpeed(c.speed);
        member->player->commitSpeed(c.speed);
        EXPECT_EQ(control->stepper()->minusButton()->isStepEnabled(), c.minus) << c.speed;
        EXPECT_EQ(control->stepper()->plusButton()->isStepEnabled(), c.plus) << c.speed;
        EXPECT_EQ(control->resetButton()->isEnabled(), c.reset) << c.speed;
    }
    EXPECT_EQ(control->resetButton()->accessibleName(), "Reset speed to 1.00\u00D7");

    // The steppers are buttons for the keyboard and assistive technology: Return steps once and commits.
    ui::AppStepButton* plus = control->stepper()->plusButton();
    QAccessibleInterface* plusNode = QAccessible::queryAccessibleInterface(plus);
    EXPECT_EQ(plusNode->role(), QAccessible::Button);
    EXPECT_FALSE(plusNode->text(QAccessible::Name).isEmpty());
    EXPECT_TRUE(plus->focusPolicy() & Qt::TabFocus);
    plus->setFocus();
    QTest::keyClick(plus, Qt::Key_Return);
    // The stepped speed is the result of floating point arithmetic, so it is compared within a
    // tiny margin. The last frame is the one that counts, as the drag and the loop above have sent
    // speeds of their own.
    ASSERT_TRUE(waitFor([&] {
        const auto speeds = sent(*member, "set_queue_item_speed");
        return !speeds.empty() && std::abs(speeds.back()["speedMultiplier"].get<double>() - 1.01) < 1e-9;
    }));
    render(bar, QStringLiteral("compact_member_1280x800"));
}

TEST_F(NowPlayingBarTest, AnUnsupportedSongCannotBeToggledButSkipsStillSend)
{
    // Without a video bridge the master cannot play a Spotify song.
    ASSERT_TRUE(masterWith({described("item-1", "song-1"), described("item-2", "song-2", "spotify"), described("item-3", "song-3")},
                           "item-2"));
    // The rest of the test means nothing if the song can be played, so this is settled first.
    ASSERT_EQ(master->state().support(), audio::PlaybackSupport::unsupported);
    NowPlayingBar* bar = barIn(*master, {1280, 800}, 900, {true, false, 500});
    ASSERT_NE(bar->activeLayout(), nullptr);
    PlayPauseButton* disc = bar->activeLayout()->playPause()->button();
    EXPECT_FALSE(disc->isEnabled());
    // The room's state says that it is playing, but this device cannot play the item, so the disc
    // must offer Play and not Pause.
    EXPECT_FALSE(disc->playing());
    EXPECT_EQ(disc->toolTip(), "Play (Space)");
    EXPECT_EQ(disc->accessibleName(), "Play (Space)");
    QTest::mouseClick(disc, Qt::LeftButton);
    // A frame that should not be sent gives nothing to wait for, so the test allows a short time
    // for a wrong one to arrive and then checks that there is none.
    QTest::qWait(50);
    EXPECT_TRUE(sent(*master, "set_playing").empty());

    auto* previous = bar->findChild<TransportIconButton*>(QStringLiteral("nowPlayingPrevious"));
    auto* next = bar->findChild<TransportIconButton*>(QStringLiteral("nowPlayingNext"));
    ASSERT_NE(previous, nullptr);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(previous->toolTip(), "Previous (Ctrl+\u2190)");
    EXPECT_EQ(next->accessibleName(), "Next (Ctrl+\u2192)");
    QTest::mouseClick(previous, Qt::LeftButton);
    EXPECT_TRUE(waitFor([&] {
        const auto frames = sent(*master, "queue_select");
        return !frames.empty() && frames.back()["itemId"] == "item-1";
    }));
    // Previous asked for item-1, so the room is put back on item-2. From item-1 the next button
    // would ask for item-2, and the check for item-3 would fail.
    peer.rooms().edit(roomId, [](RoomData& r) { r.activeItemId = "item-2"; });
    ASSERT_TRUE(waitFor([&] { return master->state().item()->id() == "item-2"; }));
    // The layout was built again for the other kind of song.
    next = bar->findChild<TransportIconButton*>(QStringLiteral("nowPlayingNext"));
    ASSERT_NE(next, nullptr);
    QTest::mouseClick(next, Qt::LeftButton);
    EXPECT_TRUE(waitFor([&] {
        const auto frames = sent(*master, "queue_select");
        return !frames.empty() && frames.back()["itemId"] == "item-3";
    }));
}

TEST_F(NowPlayingBarTest, TheSameSongAsTheNextItemStillSwitchesTheRowWithoutOverlap)
{
    // Both items point to the same track. The row's key joins the item id and the track id, so the
    // two keys still differ and the switch is not skipped.
    ASSERT_TRUE(masterWith({described("item-1", "song-1"), described("item-2", "song-1")}, "item-1"));
    NowPlayingBar* bar = barIn(*master, {1280, 800}, 700, {true, false, 300});
    ASSERT_NE(bar->activeLayout(), nullptr);
    SongRowSwitcher* switcher = bar->activeLayout()->switcher();
    EXPECT_EQ(switcher->key(), "track-item-1-song-1");
    const int rebuilds = bar->rebuilds();

    // Turned on after the bar is built, so the switch between the two items is the motion being
    // observed, and `time` can step through it.
    ui::AnimationDriver::setAnimationsEnabled(true);
    peer.rooms().edit(roomId, [](RoomData& r) { r.activeItemId = "item-2"; });
    ASSERT_TRUE(waitFor([&] { return switcher->key() == "track-item-2-song-1"; }));
    EXPECT_EQ(bar->rebuilds(), rebuilds); // the layout stays; only its row switches
    EXPECT_TRUE(switcher->switching());
    bool sawLeaving = false, sawEntering = false;
    // 40 steps of 16 ms make 640 ms, in which the whole switch has to finish. At no step may both
    // rows be visible: the old one fades out fully before the new one appears, or their texts
    // would lie over each other.
    for (int i = 0; i < 40; ++i) {
        time.advance(16ms);
        const double leaving = switcher->leavingOpacity();
        const double entering = switcher->enteringOpacity();
        sawLeaving = sawLeaving || leaving > 0;
        sawEntering = sawEntering || entering > 0;
        EXPECT_FALSE(leaving > 0 && entering > 0) << i;
    }
    EXPECT_TRUE(sawLeaving);
    EXPECT_TRUE(sawEntering);
    EXPECT_DOUBLE_EQ(switcher->enteringOpacity(), 1.0);
}

TEST_F(NowPlayingBarTest, ASongAfterNothingOrABreakBuildsItsLayoutOnce)
{
    // An item without a track id is a break, and its spacer mode says which kind.
    ItemData timer{"timer", std::nullopt, 20'000};
    timer.spacerMode = "silent";
    ASSERT_TRUE(masterWith({timer, described("item-1", "song-1")}, std::nullopt));
    NowPlayingBar* bar = barIn(*master, {1280, 800}, 700, {true, false, 300});
    ASSERT_EQ(bar->content(), BarContent::empty);
    // Plays the item and checks that the bar went from one content to the other with a single
    // rebuild.
    const auto playFrom = [&](BarContent before, const std::string& id, BarContent after) {
        SCOPED_TRACE(id);
        EXPECT_EQ(bar->content(), before);
        const int rebuilds = bar->rebuilds();
        peer.rooms().edit(roomId, [&](RoomData& r) {
            r.activeItemId = id;
            r.playing = true;
        });
        // The new state arrives in stages: the item, the end of loading, then playing. The wait
        // covers all of them, so a rebuild at any stage beyond the first would show up in the
        // count below.
        ASSERT_TRUE(waitFor([&] {
            const auto& s = master->state();
            return s.item() && s.item()->id() == id && !s.loading() && s.playing();
        }));
        QCoreApplication::processEvents();
        EXPECT_EQ(bar->content(), after);
        EXPECT_EQ(bar->rebuilds(), rebuilds + 1);
    };
    // The three starts cover a song after nothing, a break after a song and a song after a break.
    // Each begins with the content that the one before it left.
    playFrom(BarContent::empty, "item-1", BarContent::compact);
    playFrom(BarContent::compact, "timer", BarContent::breakSlot);
    playFrom(BarContent::breakSlot, "item-1", BarContent::compact);
}

TEST_F(NowPlayingBarTest, TheDesktopsTextSizeReachesTheHeroAndItsTitleGrowsNoMoreThanOnePointSixTimes)
{
    ASSERT_TRUE(masterWith({described("item-1", "song-1")}, "item-1"));
    // Builds the hero at one text scale and returns its sizes as plain numbers, because the next
    // call destroys these widgets. A missing widget is recorded as a failure and gives 0.
    const auto fontsAt = [&](double scale) {
        NowPlayingBar* bar = barIn(*master, {1600, 1000}, 1000, {true, false, 500}, scale);
        EXPECT_EQ(bar->content(), BarContent::hero) << scale;
        auto* title = bar->activeLayout()->findChild<QLabel*>(QStringLiteral("title"));
        auto* artist = bar->activeLayout()->findChild<QLabel*>(QStringLiteral("artist"));
        EXPECT_NE(title, nullptr);
        EXPECT_NE(artist, nullptr);
        auto* readout = bar->activeLayout()->findChild<SpeedReadoutText*>(QStringLiteral("heroSpeedReadout"));
        EXPECT_NE(readout, nullptr);
        if (scale == 1.3)
            render(bar, QStringLiteral("hero_text_scale_1.3_1600x1000"));
        struct Sizes {
            int title, artist;
            double readout;
        };
        return Sizes{title ? title->font().pixelSize() : 0, artist ? artist->font().pixelSize() : 0,
                     readout ? readout->naturalWidth(readout->text()) : 0};
    };
    const auto at10 = fontsAt(1.0);
    const auto at13 = fontsAt(1.3);
    const auto at20 = fontsAt(2.0);
    // Pixel sizes are whole numbers, so the ratios can't be exact: a font of 22 pixels at 1.3
    // would be 28.6, and 29 gives a ratio of 1.32. The artist line gets a wider margin than the
    // title.
    EXPECT_NEAR(double(at13.title) / at10.title, 1.3, 0.05);
    EXPECT_NEAR(double(at13.artist) / at10.artist, 1.3, 0.08);
    EXPECT_NEAR(double(at20.title) / at10.title, 1.6, 0.05) << "the hero's title is capped";
    // Just the title is held back at large scales; the artist line goes on growing past its size
    // at 1.3.
    EXPECT_GT(at20.artist, at13.artist);
    // The speed readout is measured in the font it is painted in, so it is not cut at its ends.
    EXPECT_NEAR(at13.readout / at10.readout, 1.3, 0.05);
}

TEST_F(NowPlayingBarTest, TheHeroCoverPulsesWithTheBeatAndTicksRebuildNothing)
{
    ui::AnimationDriver::setAnimationsEnabled(true);
    ASSERT_TRUE(masterWith({described("item-1", "song-1")}, "item-1"));
    ASSERT_TRUE(master->state().playing());
    NowPlayingBar* bar = barIn(*master, {1600, 1000}, 1000, {true, false, 500});
    window->setProperty("reduceMotion", false); // the desktop's own setting does not decide here
    ASSERT_EQ(bar->content(), BarContent::hero);
    EXPECT_EQ(bar->activeLayout()->playPause()->button()->toolTip(), "Pause (Space)");
    auto* art = bar->activeLayout()->findChild<PulsingArtwork*>();
    ASSERT_NE(art, nullptr);
    // The pulse is told to read the window's setting again after each change of the property.
    art->pulse()->refreshMotion();
    EXPECT_TRUE(art->pulse()->running());
    // Both counts are taken before time moves, so that the ticks below can be shown to repaint
    // without building anything anew.
    const int barRebuilds = bar->rebuilds();
    const int artRebuilds = art->rebuilds();

    // Two beats a second: the swell reaches its peak of 1.035 within each half second.
    const Millis startedAt = master->state().position();
    double peak = 1.0;
    // 60 steps of 16 ms make 960 ms, more than one full beat of 500 ms, so a peak falls inside the
    // loop wherever in the beat it starts.
    for (int i = 0; i < 60; ++i) {
        time.advance(16ms);
        peak = std::max(peak, art->pulse()->contentScale());
    }
    // Steps of 16 ms can pass by the exact top of the swell, so the lower limit stays a little
    // under 1.035, while the upper one allows no more than rounding.
    EXPECT_GT(peak, 1.03);
    EXPECT_LE(peak, 1.035 + 1e-9);
    EXPECT_GT(master->state().position(), startedAt); // the position ticked all along
    EXPECT_EQ(bar->rebuilds(), barRebuilds);
    EXPECT_EQ(art->rebuilds(), artRebuilds);
    render(bar, QStringLiteral("hero_1600x1000"));

    // Reduced motion stills it.
    window->setProperty("reduceMotion", true);
    art->pulse()->refreshMotion();
    EXPECT_FALSE(art->pulse()->running());
    // Stopping has to bring the cover back to its own size; otherwise it would stay frozen part of
    // the way through a swell.
    EXPECT_DOUBLE_EQ(art->pulse()->contentScale(), 1.0);
    window->setProperty("reduceMotion", false);
    art->pulse()->refreshMotion();
    EXPECT_TRUE(art->pulse()->running());

    // pause() gives back a task, which is started here; the wait below sees its effect on the
    // state.
    test::startTask(master->player->pause());
    ASSERT_TRUE(waitFor([&] { return !master->state().playing(); }));
    EXPECT_FALSE(art->pulse()->running());
    EXPECT_DOUBLE_EQ(art->pulse()->contentScale(), 1.0);
}

TEST_F(NowPlayingBarTest, APhoneBarTakesTheCoverTintOnlyWhileASongPlays)
{
    ItemData pause{"item-2", std::nullopt, 20'000};
    ASSERT_TRUE(masterWith({described("item-1", "song-1"), pause}, "item-1"));
    // 366 is the content width of a 390 window once 12 is taken off each side. With a window under
    // 600 and no console, this bar is a phone bar.
    NowPlayingBar* bar = barIn(*master, {390, 844}, 366, {false, false, 280});
    const quint32 surface = ui::themeOf(bar).colors.surfaceContainer;
    ASSERT_TRUE(bar->boxColor().has_value());
    // The song has no cover: the colour of its dance (its folder) tints the box.
    EXPECT_EQ(*bar->boxColor(), barBoxColor(ui::normalizeTint(ui::danceColor(QStringLiteral("Waltz"))), surface));
    // Makes sure that the tint can be seen: the check above would also hold if the blend simply
    // gave the surface colour back.
    EXPECT_NE(*bar->boxColor(), surface);

    peer.rooms().edit(roomId, [](RoomData& r) { r.activeItemId = "item-2"; });
    ASSERT_TRUE(waitFor([&] { return master->state().support() == audio::PlaybackSupport::spacer; }));
    EXPECT_EQ(bar->content(), BarContent::phoneSpacer);
    // A break has no cover and no dance, so the box falls back to the plain surface colour. It
    // must still have a colour, unlike the console bar below.
    EXPECT_EQ(bar->boxColor(), surface);

    // Replaces the window, so the phone bar above is gone from here on. The console bar has no box
    // of its own, which shows as nullopt and not as the surface colour.
    NowPlayingBar* console = barIn(*master, {1600, 1000}, 900, {true, false, 500});
    EXPECT_EQ(console->boxColor(), std::nullopt);
}

TEST_F(NowPlayingBarTest, TheBreakSlotLaysItsContentOutAgainForABreakOfTheOtherKind)
{
    ItemData timer{"timer", std::nullopt, 20'000};
    timer.spacerMode = "silent";
    ItemData clap{"clap", std::nullopt, 20'000};
    clap.spacerMode = "clap";
    ItemData timerAgain{"timer-2", std::nullopt, 20'000};
    timerAgain.spacerMode = "silent";
    // The queue alternates between the two kinds of break, so the slot changes from silent to clap
    // and back again. The second silent break has its own id, so the wait can tell it from the
    // first.
    ASSERT_TRUE(masterWith({timer, clap, timerAgain}, "timer"));
    NowPlayingBar* bar = barIn(*master, {1280, 800}, 800, {true, false, 580});
    ASSERT_EQ(bar->content(), BarContent::breakSlot);
    auto* slot = bar->findChild<BreakSlot*>(QStringLiteral("nowPlayingBreakSlot"));
    ASSERT_NE(slot, nullptr);
    for (const char* next : {"clap", "timer-2"}) {
        SCOPED_TRACE(next);
        peer.rooms().edit(roomId, [&](RoomData& r) { r.activeItemId = next; });
        ASSERT_TRUE(waitFor([&] { return master->state().item() && master->state().item()->id() == next; }));
        // A change of content posts a layout request, which is delivered here before the heights
        // are read.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
        // The same slot (no resize) holds the other kind's content at that content's own height.
        ASSERT_EQ(bar->findChild<BreakSlot*>(QStringLiteral("nowPlayingBreakSlot")), slot);
        EXPECT_EQ(slot->content()->height(), slot->content()->sizeHint().height());
        render(bar, QStringLiteral("break_slot_after_%1").arg(QString::fromUtf8(next)));
    }
}

TEST_F(NowPlayingBarTest, EachLayoutAtEachWindowSize)
{
    // The second item has a title too long for one line and a source the master cannot play, so
    // its pictures show the cut title and the disabled disc together.
    ItemData spotify = described("item-2", "song-2", "spotify");
    spotify.title = "A Very Long Title That Will Not Fit On One Line Of The Compact Layout";
    ASSERT_TRUE(masterWith({described("item-1", "song-1"), spotify}, "item-1"));
    struct Shot {
        const char* name;
        QSize window;
        int barWidth;
        NowPlayingBarInputs inputs;
    };
    // With 36 of padding, the bars of 556 and 555 have content widths of 520 and 519, the two
    // sides of the limit below which the compact layout becomes taller. The content is not checked
    // here; the test of the tiers does that.
    const Shot shots[] = {
        {"phone_390x844", {390, 844}, 366, {false, false, 280}},
        {"phone_search_390x844", {390, 844}, 366, {false, true, 280}},
        {"compact_520_800x1000", {800, 1000}, 556, {false, false, 400}},
        {"compact_519_800x1000", {800, 1000}, 555, {false, false, 400}},
        {"console_compact_1280x800", {1280, 800}, 700, {true, false, 300}},
        {"console_hero_1280x800", {1280, 800}, 800, {true, false, 580}},
        {"console_hero_1600x1000", {1600, 1000}, 1000, {true, false, 780}},
    };
    // Seven shots for each of two items make 14 pictures, with names like
    // now_playing_phone_390x844_item-1.png. The item is part of the name so that the second round
    // doesn't write over the first.
    for (const char* item : {"item-1", "item-2"}) {
        peer.rooms().edit(roomId, [&](RoomData& r) { r.activeItemId = item; });
        ASSERT_TRUE(waitFor([&] { return master->state().item() && master->state().item()->id() == item; }));
        for (const Shot& s : shots) {
            NowPlayingBar* bar = barIn(*master, s.window, s.barWidth, s.inputs);
            render(bar, QStringLiteral("%1_%2").arg(QString::fromUtf8(s.name), QString::fromUtf8(item)));
        }
    }
}

} // namespace
} // namespace fc::screens
