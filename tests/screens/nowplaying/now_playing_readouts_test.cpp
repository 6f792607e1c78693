// The bar's readouts over real player controllers of a master and a member in a room of the test
// peer (its room session and REST halves on one port): the clocks, skips and drags of the scrub
// row, the waveform peaks, the footnotes with the streaming drivers, the context and up-next lines,
// the break displays with their slot heights and the phone break bar's hook, and pictures of each
// layout at each window size.
#include "player_fixture.h"

#include "audio/bridges/apple_music_driver.h"
#include "audio/bridges/youtube_driver.h"
#include "peer/http/http_server.h"
#include "peer/http/one_port_front.h"
#include "screens/nowplaying/break_display.h"
#include "screens/nowplaying/now_playing_bar.h"
#include "screens/nowplaying/scrub_row.h"
#include "screens/nowplaying/status_lines.h"
#include "screens/nowplaying/transport_buttons.h"
#include "services/task_probe.h"
#include "test_support.h"
#include "ui/components/app_pill.h"
#include "ui/components/theme_scope.h"
#include "ui/playback/waveform_scrub.h"
#include "ui/theme/app_style.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/motion.h"
#include "util/time/pause.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QTest>

using namespace std::chrono_literals;

namespace fc::screens {
namespace {

using audio::PlaybackSupport;
using test::PlayerDevice;
using RoomData = test::PeerRoomModel::RoomData;
using ItemData = test::PeerRoomModel::ItemData;

// The peaks route in SetUp answers for this hash alone, so an upload that carries it gets a
// waveform. Its first letter also names the cached audio file, /cache/c.mp3.
const std::string kWaveHash(64, 'c');
// The peaks route passes this hash on, the server then answers 404, and the row keeps its plain
// slider. The cached audio file is /cache/d.mp3.
const std::string kNoPeaksHash(64, 'd');
const QString kMinus = QStringLiteral("\u2212");

// The defaults give an upload without peaks, so a test that doesn't ask for kWaveHash gets the
// slider. The default duration equals the length the fake decks report, which keeps clock texts
// and seek targets based on the same 3:05.
ItemData songItem(std::string id, std::int64_t durationMs = 185'000, std::string source = "upload",
                  std::string hash = kNoPeaksHash)
{
    ItemData item{id, "song-" + id, durationMs};
    item.source = std::move(source);
    item.blobSha = hash;
    item.title = "Moon River";
    item.artist = "Henry Mancini";
    item.detectedBpm = 120;
    item.folderName = "Waltz";
    return item;
}

// A break is an item without a song id. Without a mode it simply counts down; the mode "clap"
// makes the player listen, and the beeps are then the count-in it announces.
ItemData breakItem(std::string id, std::int64_t durationMs, std::optional<std::string> mode = std::nullopt,
                   std::optional<std::int64_t> beeps = std::nullopt)
{
    ItemData item{std::move(id), std::nullopt, durationMs};
    item.spacerMode = std::move(mode);
    item.countInBeeps = beeps;
    return item;
}

// Holds the server side, the virtual clock and up to two signed-in devices for one test. Tests
// call masterWith first, then joinMember or makeDrivers where needed, and build widgets last,
// because services() hands the widgets whatever drivers exist at that moment.
class NowPlayingReadoutsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ui::applyAppTheme(*qApp, ui::buildAppTheme(ui::kBrandSeed), 1.0);
        // The switch is static and so outlives this fixture; TearDown turns it back on. With
        // animations off, widgets take their final state at once and the checks needn't step
        // through transitions.
        ui::AnimationDriver::setAnimationsEnabled(false);
        ASSERT_TRUE(peer.start());
        peer.rooms().reset();
        ASSERT_TRUE(front.listen());
        // Returning nullopt leaves a request to the server's other routes, so every path but the
        // one for kWaveHash goes on unanswered from here.
        http.addRouteFamily([](const test::PeerHttpRequest& request) -> std::optional<test::PeerHttpAnswer> {
            if (request.rawPath != QByteArray("/api/blobs/" + QByteArray::fromStdString(kWaveHash) + "/peaks"))
                return std::nullopt;
            // Builds 500 uneven values between 25 and 94, with a raised stretch of 20 in every 60.
            // For i = 1 that is 25 + 7 + 25 = 57; for i = 30 it is 25 + 210 % 45 = 55 with no
            // raise.
            QByteArray values;
            for (int i = 0; i < 500; ++i)
                values += (i ? "," : "") + QByteArray::number(25 + (i * 7) % 45 + (i % 60 < 20 ? 25 : 0));
            return test::PeerHttpAnswer::json(200, "{\"peaks\":[" + values + "]}");
        });
    }
    void TearDown() override
    {
        // The widgets go first because they were built on the notifiers, drivers and players that
        // are destroyed below.
        window.reset();
        // The player is told to drop the YouTube driver before that driver is destroyed; otherwise
        // it would keep a pointer to a dead object. The master itself goes last, since the drivers
        // were built on its connection, room and bridge states.
        if (master)
            master->player->setYouTubeDriver(nullptr);
        youtube.reset();
        apple.reset();
        clockMode.reset();
        member.reset();
        master.reset();
        ui::AnimationDriver::setAnimationsEnabled(true);
    }

    // Runs the event loop in real time until the condition holds or the network limit passes. It
    // doesn't advance the virtual clock, so anything that waits on `time` needs a time.advance
    // before this call.
    static bool waitFor(const std::function<bool()>& condition) { return QTest::qWaitFor(condition, test::kNetworkWaitMs); }

    std::unique_ptr<PlayerDevice> device(const QString& id)
    {
        // The deck factory below captures the raw pointer, not the unique_ptr, because `d` is
        // moved out to the caller. The device stays at the same heap address, so the pointer holds
        // for as long as the device lives.
        auto d = std::make_unique<PlayerDevice>(time, front.wsUrl(), id);
        // Every song opens at 3:05, the length the engine then reports.
        d->deckFactory = [raw = d.get()]() -> std::unique_ptr<audio::AudioDeck> {
            auto deck = std::make_unique<test::FakeAudioDeck>(raw->time);
            deck->defaultLength = 185'000ms;
            // Each deck copies the sets of unreadable and hanging files when it is made. A test
            // that changes the device's sets later must also write them into the decks that
            // already exist.
            deck->unreadable = raw->unreadable;
            deck->hanging = raw->hanging;
            raw->decks.emplace_back(deck.get());
            return deck;
        };
        // Puts three blobs in the cache so that opening them needs no download. The path takes the
        // hash's first letter: 64 times 'a' becomes /cache/a.mp3, the name tests use to make a
        // file fail or hang.
        for (const std::string& hash : {std::string(64, 'a'), kWaveHash, kNoPeaksHash})
            d->blobs->cached[QString::fromStdString(hash)] = QStringLiteral("/cache/%1.mp3").arg(QString::fromStdString(hash.substr(0, 1)));
        return d;
    }

    // Changes the room on the server and returns once each device that exists has seen the change.
    // After it, a test may read device state without racing the broadcast. It returns false on a
    // timeout, so callers assert it.
    bool edit(const std::function<void(RoomData&)>& change)
    {
        peer.rooms().edit(roomId, change);
        const auto revision = peer.rooms().room(roomId)->revision;
        return waitFor([&] {
            // A device not made yet is skipped, while one that exists but is in no room holds the
            // wait until it times out. A revision newer than the awaited one also counts, since
            // other changes may follow this edit.
            for (PlayerDevice* d : {master.get(), member.get()}) {
                if (d && (!d->room.value() || d->room.value()->revision() < revision))
                    return false;
            }
            return true;
        });
    }

    // Waits until `d` shows `id` as its active item, loaded (none: nothing active).
    bool activeOn(PlayerDevice& d, std::optional<std::string> id)
    {
        return waitFor([&] {
            const auto& s = d.state();
            if (!id)
                return !s.item();
            // The load must be over as well, so a caller can seek right away. Tests that want to
            // see the loading state can't use this helper and wait on state() themselves.
            return s.item() && s.item()->id() == *id && !s.loading();
        });
    }

    // The master (Ana) in a room of `queue`, playing `start`.
    bool masterWith(std::vector<ItemData> queue, std::optional<std::string> start)
    {
        master = device(QStringLiteral("device-A"));
        if (!master->signIn(QStringLiteral("Ana")))
            return false;
        // The room id comes from the server, so it can be read only after the room has arrived on
        // the device. The later edits and joinMember rely on roomId being set here.
        master->connection->createRoom("Floor");
        if (!waitFor([&] { return master->room.value() != nullptr; }))
            return false;
        roomId = master->room.value()->id();
        // Queue, active item and play state change in a single edit, so the device doesn't see a
        // queue without its active item in between. Without a start item the room stays stopped.
        if (!edit([&](RoomData& r) {
                r.queue = std::move(queue);
                r.activeItemId = start;
                r.playing = start.has_value();
            }))
            return false;
        return activeOn(*master, start);
    }

    // Ben joins the master's room.
    bool joinMember()
    {
        member = device(QStringLiteral("device-B"));
        if (!member->signIn(QStringLiteral("Ben")))
            return false;
        member->connection->joinRoom(roomId);
        // Also waits for an item in the member's own state, so the room must have an active item
        // before Ben joins; in a room with nothing active this would time out.
        return waitFor([&] { return member->room.value() && member->room.value()->id() == roomId && member->state().item(); });
    }

    // The streaming drivers of the master and the server's Apple Music answer, which arrives after
    // `appleAnswerIn` of virtual time.
    void makeDrivers(Millis appleAnswerIn = 0ms, bool appleConfigured = true)
    {
        // Needs a signed-in master and must run before services(), which copies the raw driver
        // pointers. Tests that skip this call get null drivers in their statuses.
        PlayerDevice* raw = master.get();
        // Asked anew on each call, so it follows the sign-in state: without a user there is no
        // client, and with one the address and user id are the current ones.
        auto apiClient = [this, raw]() -> std::optional<ApiClient> {
            if (!raw->connection->value().user())
                return std::nullopt;
            return ApiClient(wsUrlToHttpBase(raw->serverUrl.value()), QString::fromStdString(raw->connection->value().user()->id()),
                             std::nullopt, time);
        };
        tokens = std::make_unique<BridgeTokenCache>(time);
        youtube = std::make_unique<audio::YouTubeDriver>(audio::YouTubeDriverInputs{.scheduler = time,
                                                                                   .apiClient = apiClient,
                                                                                   .bridgeTokens = *tokens,
                                                                                   .urlOpener = raw->urlOpener,
                                                                                   .bridgeState = raw->youtubeBridgeState,
                                                                                   .connection = *raw->connection,
                                                                                   .room = raw->room});
        apple = std::make_unique<audio::AppleMusicDriver>(audio::AppleMusicDriverInputs{.scheduler = time,
                                                                                       .apiClient = apiClient,
                                                                                       .bridgeTokens = *tokens,
                                                                                       .urlOpener = raw->urlOpener,
                                                                                       .bridgeState = raw->appleMusicBridgeState,
                                                                                       .connection = *raw->connection,
                                                                                       .room = raw->room});
        // The delay runs on the virtual clock, so a test can look at the time before the answer
        // and then release it with time.advance. A delay of zero skips the pause altogether.
        appleAnswer = std::make_unique<AsyncValue<bool>>([this, appleAnswerIn, appleConfigured]() -> QCoro::Task<bool> {
            if (appleAnswerIn > 0ms)
                co_await Pause(time, appleAnswerIn);
            co_return appleConfigured;
        });
    }

    void appleReport(bool online, std::optional<bool> authorized, std::optional<bool> subscribed)
    {
        // Writes the state the player page would report straight into the holder, as a new
        // immutable object, so no page has to connect.
        master->appleMusicBridgeState.set(std::make_shared<const protocol::AppleMusicBridgeState>(
            protocol::AppleMusicBridgeState::Fields{.online = online, .authorized = authorized, .subscribed = subscribed}));
    }

    // Gathers what a bar or a lone readout is built on, seen from device `d`. The master gets the
    // streaming drivers, and a member gets null in their place.
    BarServices services(PlayerDevice& d)
    {
        // Made once, on the store of the first device that asks, and then shared by later widgets
        // of the test. That way a bar built later keeps the mode chosen in an earlier one.
        if (!clockMode)
            clockMode = std::make_unique<PlaybackClockModeNotifier>(d.store);
        // A single holder serves all widgets of the test, so it tells the role of the device
        // passed last. Asking for the other device's services changes the role for widgets already
        // standing.
        isMaster.set(&d == master.get());
        return BarServices{.player = *d.player,
                           .scheduler = time,
                           .driver = driver,
                           .serverUrl = d.serverUrl,
                           .clockMode = *clockMode,
                           .peaks = peaks,
                           .statuses = {.room = d.room,
                                        .isMaster = isMaster,
                                        .youtube = &d == master.get() ? youtube.get() : nullptr,
                                        .appleMusic = &d == master.get() ? apple.get() : nullptr,
                                        .appleMusicConfigured = &d == master.get() ? appleAnswer.get() : nullptr},
                           .openPlayer = [this] { ++openedPlayer; }};
    }

    QWidget* freshWindow(QSize size)
    {
        // Replacing the window destroys the previous one with all its child widgets. Pointers to
        // an earlier bar, row or line are dead after the next barIn or alone, so read what you
        // need from them first.
        window = std::make_unique<QWidget>();
        window->resize(size);
        // A bare window would paint the platform's own background; the theme's surface colour
        // gives the pictures the ground the widgets are drawn for.
        QPalette palette = window->palette();
        palette.setColor(QPalette::Window, QColor::fromRgba(ui::themeOf(window.get()).colors.surface));
        window->setPalette(palette);
        window->setAutoFillBackground(true);
        return window.get();
    }

    // The bar of `d` alone in a window of `windowSize`, `barWidth` wide.
    NowPlayingBar* barIn(PlayerDevice& d, QSize windowSize, int barWidth, NowPlayingBarInputs inputs)
    {
        QWidget* host = freshWindow(windowSize);
        const BarServices s = services(d);
        if (!dismissed)
            dismissed = std::make_unique<NowPlayingHintDismissedNotifier>(d.store, prefkey::nowPlayingHintDismissed);
        // The window owns the bar through the parent argument, so the returned pointer lives until
        // the next freshWindow or TearDown.
        auto* bar = new NowPlayingBar({.player = s.player,
                                       .scheduler = time,
                                       .driver = driver,
                                       .serverUrl = s.serverUrl,
                                       .clockMode = s.clockMode,
                                       .peaks = peaks,
                                       .statuses = s.statuses},
                                      *dismissed, host);
        bar->setOnOpenPlayer([this](std::optional<QRectF>) { ++openedPlayer; });
        bar->setInputs(inputs);
        // The width is what the test asks for and the height only a first guess. The layout
        // settles once the window is shown and events have run, and fit() then corrects the
        // height.
        bar->setGeometry(12, 40, barWidth, bar->sizeHint().height());
        host->show();
        QCoreApplication::processEvents();
        fit(bar);
        return bar;
    }

    // A widget alone in a window, at `width`.
    template <class W>
    W* alone(W* widget, int width = 700)
    {
        // The extra 40 px leave a 20 px margin on both sides. The widget is parented before the
        // show() below because Qt doesn't show a child that joins an already visible window by
        // itself.
        QWidget* host = freshWindow({width + 40, 200});
        widget->setParent(host);
        widget->setGeometry(20, 60, width, std::max(widget->sizeHint().height(), widget->minimumHeight()));
        host->show();
        QCoreApplication::processEvents();
        return widget;
    }

    void fit(NowPlayingBar* bar)
    {
        // The bar sits in no layout, so nothing resizes it when its content changes. Tests call
        // this again after a change that may alter its height, such as a footnote that appears.
        bar->resize(bar->width(), std::max(bar->sizeHint().height(), bar->minimumSizeHint().height()));
        QCoreApplication::processEvents();
    }

    void render(const QString& name)
    {
        // Lets pending layout and paint work finish so that the picture shows the settled state.
        // The pictures are for viewing: nothing here compares them.
        QCoreApplication::processEvents();
        QDir().mkpath(test::outputDir());
        window->grab().save(test::outputDir() + QStringLiteral("/readouts_%1.png").arg(name));
    }

    static ScrubRow* rowOf(NowPlayingBar* bar)
    {
        // Null when the bar has no song layout, as during a break, or when the loading row stands
        // in for the scrub row. Fetch the row again after an item change, as the old pointer may
        // belong to a replaced layout.
        return bar->activeLayout() && bar->activeLayout()->scrubRow() ? bar->activeLayout()->scrubRow()->row() : nullptr;
    }

    int peakRequests(const std::string& hash) const
    {
        // Counts what reached the server, which is how the tests tell an answer from the cache
        // apart from a second request.
        return int(http.requestsTo("GET", QByteArray("/api/blobs/" + QByteArray::fromStdString(hash) + "/peaks")).size());
    }

    QStringList deckSeeks() const
    {
        // Collects "seek <ms>" calls of the master's decks that still exist, deck by deck and not
        // in order of time. The last entry is therefore the newest seek only as long as one deck
        // does the seeking.
        QStringList seeks;
        for (const auto& deck : master->decks) {
            if (deck)
                for (const QString& call : deck->calls)
                    if (call.startsWith(QLatin1String("seek ")))
                        seeks << call;
        }
        return seeks;
    }

    bool seekMaster(Millis to)
    {
        // The seek runs as a task and is seen through the state. Comparing for equality works
        // because the virtual clock stands still during the wait, so a playing song doesn't move
        // past the target.
        test::startTask(master->player->seek(to));
        return waitFor([&] { return master->state().position() == to; });
    }

    // The order matters: C++ builds members from top to bottom and destroys them in reverse. The
    // front refers to the peer and the HTTP server, and the animation driver and the peaks store
    // refer to the clock, so each stands below what it uses.
    test::TestPeer peer;
    test::PeerHttpServer http;
    test::OnePortFront front{peer.ws(), http};
    test::VirtualTime time;
    ui::AnimationDriver driver{time};
    QNetworkAccessManager network;
    WaveformPeaksStore peaks{time, &network};
    std::unique_ptr<PlayerDevice> master, member;
    std::unique_ptr<PlaybackClockModeNotifier> clockMode;
    std::unique_ptr<NowPlayingHintDismissedNotifier> dismissed;
    SettableHolder<bool> isMaster{true};
    std::unique_ptr<BridgeTokenCache> tokens;
    std::unique_ptr<audio::YouTubeDriver> youtube;
    std::unique_ptr<audio::AppleMusicDriver> apple;
    std::unique_ptr<AsyncValue<bool>> appleAnswer;
    std::unique_ptr<QWidget> window;
    std::string roomId;
    int openedPlayer = 0;
};

// Checks both clock modes from one position: at 1:00 of 3:05 the right clock reads either the 2:05
// left or the full 3:05, and the strong clock tells which mode is on.
TEST_F(NowPlayingReadoutsTest, ClocksFollowTheModeAndSkipsStayInsideTheSong)
{
    ASSERT_TRUE(masterWith({songItem("item-1")}, "item-1"));
    NowPlayingBar* bar = barIn(*master, {1600, 1000}, 1000, {true, false, 780});
    ScrubRow* row = rowOf(bar);
    ASSERT_NE(row, nullptr);
    ASSERT_TRUE(seekMaster(60s));
    // A screen reader hears the position as a time, not as the slider's 0..1000.
    QAccessibleInterface* slider = QAccessible::queryAccessibleInterface(row->slider());
    EXPECT_EQ(slider->role(), QAccessible::Slider);
    EXPECT_EQ(slider->text(QAccessible::Value), "1:00 of 3:05");
    EXPECT_EQ(row->leftClock()->text(), "1:00");
    EXPECT_FALSE(row->leftClock()->strong());
    EXPECT_EQ(row->rightClock()->text(), kMinus + "2:05");
    EXPECT_TRUE(row->rightClock()->strong());
    EXPECT_EQ(row->rightClock()->accessibleName(), "Time left");

    // A click on the elapsed clock makes it the strong one. The right clock then changes from the
    // time left to the length, because the left one already answers where the song is.
    QTest::mouseClick(row->leftClock(), Qt::LeftButton);
    EXPECT_EQ(row->leftClock()->text(), "1:00");
    EXPECT_TRUE(row->leftClock()->strong());
    EXPECT_EQ(row->rightClock()->text(), "3:05");
    EXPECT_FALSE(row->rightClock()->strong());
    // The choice is written to the store asynchronously, so the test waits for the value. This is
    // what lets the mode survive into a later bar.
    ASSERT_TRUE(waitFor([&] { return master->store.stored(prefkey::nowPlayingClockMode) == QStringLiteral("elapsed"); }))
        << master->store.writes.size();

    // Back 15 s at 0:08 lands on 0:00; forward 15 s at 2:55 on the end, 3:05.
    ASSERT_TRUE(seekMaster(8s));
    QTest::mouseClick(row->backButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return master->state().position() == 0ms; })) << deckSeeks().join(", ").toStdString();
    ASSERT_TRUE(seekMaster(175s));
    // The forward step goes through the keyboard while the back step used the mouse, so both ways
    // to press the buttons are covered. 175 + 15 would be 190 s, and the seek stops at the song's
    // 185 s.
    row->forwardButton()->setFocus();
    QTest::keyClick(row->forwardButton(), Qt::Key_Space);
    ASSERT_TRUE(waitFor([&] { return master->state().position() == 185'000ms; })) << deckSeeks().join(", ").toStdString();
    EXPECT_EQ(row->backButton()->accessibleName(), "Back 15 seconds");
    EXPECT_EQ(row->forwardButton()->toolTip(), "Forward 15 seconds");
}

TEST_F(NowPlayingReadoutsTest, NothingActiveOrAnUnsupportedSongDisablesTheRow)
{
    ItemData unknown = songItem("item-2", 185'000, "spotify"); // no video bridge on this master
    ASSERT_TRUE(masterWith({songItem("item-1"), unknown}, "item-2"));
    // The case rests on this: if the master could play the song, the row would be enabled and the
    // checks below would test nothing.
    ASSERT_EQ(master->state().support(), PlaybackSupport::unsupported);
    NowPlayingBar* bar = barIn(*master, {1280, 800}, 800, {true, false, 580});
    ScrubRow* row = rowOf(bar);
    ASSERT_NE(row, nullptr);
    EXPECT_FALSE(row->slider()->isEnabled());
    EXPECT_FALSE(row->backButton()->isEnabled());
    // The clocks still have something to say in a disabled row: the start, and the whole length
    // from the item as time left.
    EXPECT_EQ(row->leftClock()->text(), "0:00");
    EXPECT_EQ(row->rightClock()->text(), kMinus + "3:05");

    // A streaming song gives no peaks address, so nothing is asked of the server.
    EXPECT_EQ(row->inputs().peaksUrl, std::nullopt);
    // The watcher works without a bar around it and must reach the same disabled state. Building
    // it replaces the window, so `bar` and `row` are gone from here on.
    auto* lone = alone(new ScrubRowWatcher(services(*master)));
    ASSERT_NE(lone->row(), nullptr);
    EXPECT_FALSE(lone->row()->forwardButton()->isEnabled());
}

// Position ticks come many times a second; the thumb of a long song moves a pixel every second or
// so. The slider paints again only when its thumb reaches another pixel, and its value follows
// every tick.
TEST(ScrubSliderPaints, OnlyWhenTheThumbReachesAnotherPixel)
{
    ScrubSlider slider;
    slider.resize(600, 44);
    slider.show();
    // Showing the slider causes paints of its own. Waiting for the exposed window keeps those out
    // of the counts.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&slider));
    // Counts paint events on their way to the slider. The filter returns false, so the slider
    // still gets every event and paints as usual.
    struct Counter : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            paints += event->type() == QEvent::Paint;
            return false;
        }
    } counter;
    slider.installEventFilter(&counter);
    // The fraction that moves the thumb by one physical pixel: the track is the width less the
    // inset at both ends, and a screen with a higher pixel ratio has more pixels on the same
    // track.
    const double pixel = 1.0 / (slider.width() - 2 * kSliderBubbleInset) / slider.devicePixelRatioF();
    const auto paintsAfter = [&](double fraction) {
        counter.paints = 0;
        slider.setFraction(fraction);
        // Qt merges update requests until the event loop runs, so one step gives at most one paint
        // here, however many updates it asked for.
        QCoreApplication::processEvents();
        return counter.paints;
    };
    // Puts the thumb on a known pixel; its own paint doesn't matter. The fractions that follow are
    // all measured from this 0.5, not from the step before.
    paintsAfter(0.5);
    EXPECT_EQ(paintsAfter(0.5 + 0.2 * pixel), 0) << "a fifth of a pixel";
    EXPECT_EQ(paintsAfter(0.5 + 0.4 * pixel), 0) << "though the value moved on";
    // The value has 1000 steps. At a pixel ratio of 1 and a track of at most 600 px, 0.4 of a
    // pixel is at least 0.67 of a step, so 500.67 rounds to 501 although nothing was painted.
    EXPECT_EQ(slider.value(), 501);
    EXPECT_EQ(paintsAfter(0.5 + 1.2 * pixel), 1) << "the next pixel";
    EXPECT_EQ(paintsAfter(0.7), 1);
    EXPECT_EQ(slider.value(), 700) << "the value follows every tick";
}

TEST_F(NowPlayingReadoutsTest, DraggingAnUploadScrubsLiveAndSeeksOnceAtTheEnd)
{
    // The first song has no peaks, so the slider is what gets dragged. The second has another
    // hash, hence a file of its own, and serves the item change at the end.
    ASSERT_TRUE(masterWith({songItem("item-1"), songItem("item-2", 185'000, "upload", std::string(64, 'a'))}, "item-1"));
    NowPlayingBar* bar = barIn(*master, {1600, 1000}, 1000, {true, false, 780});
    ScrubRow* row = rowOf(bar);
    ASSERT_NE(row, nullptr);
    // The store remembers a 404 as an answer too, so this waits until the question is settled.
    // Before that, the row might still swap the slider for a waveform in mid-drag.
    ASSERT_TRUE(waitFor([&] { return peaks.waveformPeaksCached(*row->inputs().peaksUrl); }));
    QCoreApplication::processEvents();
    ASSERT_FALSE(row->showsWaveform()) << "a 404 keeps the slider";
    // Seeks made before the drag would spoil absolute counts, so the counts below are relative to
    // this one.
    const int before = int(deckSeeks().size());

    ScrubSlider* slider = row->slider();
    const double track = slider->width() - 2 * kSliderBubbleInset;
    // Turns a track fraction into a point on the slider. Fraction 0 lies one inset from the left
    // edge, not at the edge itself.
    auto at = [&](double f) { return QPoint(qRound(kSliderBubbleInset + f * track), slider->height() / 2); };
    QTest::mousePress(slider, Qt::LeftButton, {}, at(0.25));
    // The pointer lands on a whole pixel, so the fraction is only near 0.25. The expected seek is
    // worked out from the value the row really holds, not from the number asked for.
    const double first = *row->dragValue();
    ASSERT_TRUE(waitFor([&] { return deckSeeks().size() == before + 1; })) << "the first position applies at once";
    EXPECT_EQ(deckSeeks().back(), QStringLiteral("seek %1").arg(std::llround(first * 185'000)));

    QTest::mouseMove(slider, at(0.5));
    const double middle = *row->dragValue();
    // The bubble stands over the finger: inset + f × (w − 2 × inset), 4 above the slider.
    ASSERT_NE(row->bubble(), nullptr);
    EXPECT_TRUE(row->bubble()->isVisible());
    const QPoint anchor = slider->mapTo(window.get(), QPoint(qRound(kSliderBubbleInset + middle * track), -4));
    EXPECT_NEAR(row->bubble()->geometry().center().x(), anchor.x(), 1);
    // QRect::bottom() is the last row inside the rectangle, so one is added to get the edge that
    // touches the anchor.
    EXPECT_EQ(row->bubble()->geometry().bottom() + 1, anchor.y());
    EXPECT_EQ(row->leftClock()->text(), barClockText(Millis(std::llround(middle * 185'000))));
    EXPECT_EQ(row->bubble()->accessibleName(), QString()) << "the bubble is never read out";
    // The second position comes inside the throttle's interval and is held back. It reaches the
    // deck only when the virtual clock has moved on by that interval.
    time.advance(audio::ScrubThrottle::kInterval);
    ASSERT_TRUE(waitFor([&] { return deckSeeks().size() == before + 2; }));
    EXPECT_EQ(deckSeeks().back(), QStringLiteral("seek %1").arg(std::llround(middle * 185'000)));

    // The last move waits for the throttle; the release drops it and seeks once to where it ended.
    QTest::mouseMove(slider, at(0.7));
    // Read before the release, which ends the drag and clears the value.
    const double last = *row->dragValue();
    QTest::mouseRelease(slider, Qt::LeftButton, {}, at(0.7));
    const Millis target(std::llround(last * 185'000));
    // The song goes on playing after the release, so the position may lie a little past the
    // target. Less than a second ahead still counts as having landed there.
    auto near = [&] { return master->state().position() >= target && master->state().position() < target + 1s; };
    ASSERT_TRUE(waitFor(near)) << master->state().position().count();
    // One seek for the release, and the throttled position never lands after it.
    for (int i = 0; i < 3; ++i) {
        // Gives a position left in the throttle several chances to fire. Checking right after the
        // release would miss a late seek that pulls the song back.
        time.advance(audio::ScrubThrottle::kInterval);
        QCoreApplication::processEvents();
    }
    // The three seeks are the press, the middle position after its interval, and the release.
    EXPECT_EQ(deckSeeks().size(), before + 3) << deckSeeks().join(", ").toStdString();
    EXPECT_EQ(deckSeeks().back(), QStringLiteral("seek %1").arg(target.count()));
    EXPECT_FALSE(row->dragValue().has_value());
    EXPECT_FALSE(row->bubble()->isVisible());

    // A new item mid-drag ends the drag without a seek into the new song.
    QTest::mousePress(slider, Qt::LeftButton, {}, at(0.8));
    // Lets the new press send whatever it has to send into the old song, so that seeksSoFar marks
    // where the new song begins.
    time.advance(audio::ScrubThrottle::kInterval);
    QCoreApplication::processEvents();
    const int seeksSoFar = int(deckSeeks().size());
    ASSERT_TRUE(edit([](RoomData& r) { r.activeItemId = "item-2"; }));
    ASSERT_TRUE(activeOn(*master, "item-2"));
    ScrubRow* now = rowOf(bar);
    ASSERT_NE(now, nullptr);
    EXPECT_FALSE(now->dragValue().has_value());
    if (now->slider()->isVisible()) {
        // Plays the rest of the gesture on the row now shown, as a finger still down would. The
        // press belonged to the old song, so this move and release must not count as a drag.
        const QPoint end(now->slider()->width() - 30, now->slider()->height() / 2);
        QTest::mouseMove(now->slider(), end);
        QTest::mouseRelease(now->slider(), Qt::LeftButton, {}, end);
    }
    time.advance(audio::ScrubThrottle::kInterval);
    QCoreApplication::processEvents();
    // A leftover drag position would show as a six-digit seek: 0.8 of 185 000 is 148 000, and the
    // release near the end lies higher still, so both begin with "seek 1". A seek to 0 when the
    // new song opens is allowed.
    for (int i = seeksSoFar; i < deckSeeks().size(); ++i)
        EXPECT_FALSE(deckSeeks().at(i).startsWith(QStringLiteral("seek 1"))) << deckSeeks().at(i).toStdString();
}

// A member has no deck to scrub, so its drag is checked by the frames that reach the server: none
// while the pointer is down, and a single one after the release.
TEST_F(NowPlayingReadoutsTest, AStreamingSongSeeksOnlyOnReleaseFromAMember)
{
    ASSERT_TRUE(masterWith({songItem("item-1", 185'000, "spotify")}, "item-1"));
    ASSERT_TRUE(joinMember());
    NowPlayingBar* bar = barIn(*member, {1280, 800}, 700, {true, false, 300});
    ScrubRow* row = rowOf(bar);
    ASSERT_NE(row, nullptr);
    // The row must take the drag and yet not scrub live: enabled and scrubs are separate inputs,
    // and this song on a member has the first without the second.
    ASSERT_TRUE(row->inputs().enabled);
    EXPECT_FALSE(row->inputs().scrubs);
    ScrubSlider* slider = row->slider();
    const double track = slider->width() - 2 * kSliderBubbleInset;
    auto at = [&](double f) { return QPoint(qRound(kSliderBubbleInset + f * track), slider->height() / 2); };
    auto seeks = [&] { return test::framesSentBy(peer.ws(), *member, "playback_seek"); };
    QTest::mousePress(slider, Qt::LeftButton, {}, at(0.2));
    QTest::mouseMove(slider, at(0.4));
    QTest::mouseMove(slider, at(0.6));
    // A throttled seek would fire within this second of virtual time. The real 50 ms after it give
    // a frame sent by mistake time to reach the server, since there is no event to wait for when
    // nothing should happen.
    time.advance(1s);
    QTest::qWait(50);
    EXPECT_TRUE(seeks().empty()) << "nothing is sent during the drag";
    // The clock follows the finger although nothing has been sent, so during the drag it shows the
    // drag value and not the room's position.
    EXPECT_EQ(row->leftClock()->text(), barClockText(Millis(std::llround(*row->dragValue() * 185'000))));
    const double last = *row->dragValue();
    QTest::mouseRelease(slider, Qt::LeftButton, {}, at(0.6));
    ASSERT_TRUE(waitFor([&] { return seeks().size() == 1; }));
    // If the frame had no position the fallback of -1 would come back, and the comparison would
    // fail.
    EXPECT_EQ(seeks().front().value("positionMs", std::int64_t(-1)), std::llround(last * 185'000));
}

TEST_F(NowPlayingReadoutsTest, PeaksPaintTheWaveformAndA404IsNeverAskedAgain)
{
    ASSERT_TRUE(masterWith({songItem("item-1", 185'000, "upload", kWaveHash), songItem("item-2", 185'000, "upload", kNoPeaksHash)},
                           "item-1"));
    NowPlayingBar* bar = barIn(*master, {1600, 1000}, 1000, {true, false, 780});
    ScrubRow* row = rowOf(bar);
    ASSERT_NE(row, nullptr);
    // The waveform appears when the peaks arrive, which happens after the bar is built, so this
    // has to be waited for.
    ASSERT_TRUE(waitFor([&] { return row->showsWaveform(); }));
    EXPECT_EQ(row->waveform()->peaks()->values().size(), 500u);
    EXPECT_TRUE(row->waveform()->isVisible());
    EXPECT_FALSE(row->slider()->isVisible());
    ASSERT_TRUE(seekMaster(70s));
    render(QStringLiteral("waveform_hero_1600x1000"));
    // The waveform is a slider for the keyboard and assistive technology: it takes the focus, reads
    // the position as a time and moves it 15 s with the arrow keys.
    ui::WaveformScrub* wave = row->waveform();
    QAccessibleInterface* waveNode = QAccessible::queryAccessibleInterface(wave);
    EXPECT_EQ(waveNode->role(), QAccessible::Slider);
    EXPECT_EQ(waveNode->text(QAccessible::Name), "Playback position");
    EXPECT_EQ(waveNode->text(QAccessible::Value), "1:10 of 3:05");
    EXPECT_TRUE(wave->focusPolicy() & Qt::TabFocus);
    wave->setFocus();
    // One step is 15 s: 70 s becomes 85 s, read out as 1:25. The decrease action below takes the
    // route of assistive technology and brings it back to 70 s.
    QTest::keyClick(wave, Qt::Key_Right);
    ASSERT_TRUE(waitFor([&] { return master->state().position() == 85'000ms; })) << deckSeeks().join(", ").toStdString();
    ASSERT_TRUE(waitFor([&] { return waveNode->text(QAccessible::Value) == "1:25 of 3:05"; }));
    waveNode->actionInterface()->doAction(QAccessibleActionInterface::decreaseAction());
    ASSERT_TRUE(waitFor([&] { return master->state().position() == 70'000ms; })) << deckSeeks().join(", ").toStdString();

    ASSERT_TRUE(edit([](RoomData& r) { r.activeItemId = "item-2"; }));
    ASSERT_TRUE(activeOn(*master, "item-2"));
    // Waits for both the request and the stored answer. Going on after the request alone could
    // leave the 404 on its way and let the slider check pass too early.
    ASSERT_TRUE(waitFor([&] { return peakRequests(kNoPeaksHash) == 1 && rowOf(bar) && peaks.waveformPeaksCached(*rowOf(bar)->inputs().peaksUrl); }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(rowOf(bar)->showsWaveform());
    render(QStringLiteral("slider_hero_1600x1000"));

    // Back to the first song and on again: both answers come from the cache.
    ASSERT_TRUE(edit([](RoomData& r) { r.activeItemId = "item-1"; }));
    ASSERT_TRUE(activeOn(*master, "item-1"));
    // Checked without a wait: with the answer in the store, the waveform is there as soon as the
    // song is loaded.
    EXPECT_TRUE(rowOf(bar)->showsWaveform());
    // A second bar in a new window uses the same store, so it shows the waveform without asking
    // the server. The first bar is destroyed by this call.
    NowPlayingBar* second = barIn(*master, {800, 1000}, 556, {false, false, 400});
    EXPECT_TRUE(rowOf(second)->showsWaveform());
    render(QStringLiteral("waveform_compact_800x1000"));
    ASSERT_TRUE(edit([](RoomData& r) { r.activeItemId = "item-2"; }));
    ASSERT_TRUE(activeOn(*master, "item-2"));
    // A repeated request would come late and unannounced, so the test waits a moment before it
    // counts. One request for each hash is the total over both songs, both visits and both bars.
    QTest::qWait(50);
    EXPECT_EQ(peakRequests(kWaveHash), 1);
    EXPECT_EQ(peakRequests(kNoPeaksHash), 1);
}

TEST_F(NowPlayingReadoutsTest, TheLoadingRowStandsInWhileTheItemOpens)
{
    ASSERT_TRUE(masterWith({songItem("item-1"), songItem("item-2")}, "item-1"));
    NowPlayingBar* bar = barIn(*master, {1280, 800}, 800, {true, false, 580});
    // Both songs use the file /cache/d.mp3, so it is marked as hanging only after the first one
    // has opened. The loop below passes the set on to the decks that already exist.
    master->hanging.insert(QStringLiteral("/cache/d.mp3"));
    for (auto& deck : master->decks)
        if (deck)
            deck->hanging = master->hanging;
    ASSERT_TRUE(edit([](RoomData& r) { r.activeItemId = "item-2"; }));
    // activeOn would wait for the load to end, which this file doesn't let happen, so the test
    // looks for the loading state instead.
    ASSERT_TRUE(waitFor([&] { return master->state().loading(); }));
    ScrubRowWatcher* watcher = bar->activeLayout()->scrubRow();
    ASSERT_TRUE(waitFor([&] { return watcher->loadingRow() != nullptr; }));
    EXPECT_EQ(watcher->row(), nullptr);
    // The loading row fills the same height as the scrub row, so the bar doesn't jump when one
    // replaces the other.
    EXPECT_EQ(watcher->height(), ScrubRowWatcher::kHeight);
    render(QStringLiteral("loading_hero_1280x800"));
}

TEST_F(NowPlayingReadoutsTest, TheErrorRowWinsAndDismissClearsTheEnginesError)
{
    ASSERT_TRUE(masterWith({songItem("item-1"), songItem("item-2", 185'000, "upload", std::string(64, 'a'))}, "item-1"));
    // Only the second song's file is made unreadable, so the bar starts on a song that plays and
    // the error comes with the item change.
    master->unreadable.insert(QStringLiteral("/cache/a.mp3"));
    for (auto& deck : master->decks)
        if (deck)
            deck->unreadable = master->unreadable;
    NowPlayingBar* bar = barIn(*master, {1600, 1000}, 1000, {true, false, 780});
    ASSERT_TRUE(edit([](RoomData& r) { r.activeItemId = "item-2"; }));
    ASSERT_TRUE(waitFor([&] { return master->state().error().has_value(); }));
    fit(bar);
    StatusFootnote* footnote = bar->activeLayout()->footnote();
    ASSERT_NE(footnote, nullptr);
    EXPECT_EQ(footnote->height(), StatusFootnote::kHeight);
    ASSERT_EQ(footnote->view().kind, FootnoteKind::error);
    ASSERT_NE(footnote->dismissButton(), nullptr);
    EXPECT_EQ(footnote->textLabel()->text(), *master->state().error());
    EXPECT_EQ(footnote->dismissButton()->toolTip(), "Dismiss");
    render(QStringLiteral("footnote_error_hero_1600x1000"));
    QTest::mouseClick(footnote->dismissButton(), Qt::LeftButton);
    // The dismissal goes through to the player's state and isn't just hidden in this footnote, so
    // other readouts of the same error lose it too.
    ASSERT_TRUE(waitFor([&] { return !master->state().error(); }));
    EXPECT_EQ(footnote->view().kind, FootnoteKind::none);
    EXPECT_EQ(footnote->height(), StatusFootnote::kHeight) << "the empty box keeps its height";
}

TEST_F(NowPlayingReadoutsTest, TheAppleMusicRowsFollowThePlayerPageAndOpenIt)
{
    ASSERT_TRUE(masterWith({songItem("item-1", 185'000, "apple")}, "item-1"));
    // Has to come before services() below, which picks up the driver and answer pointers. The
    // three seconds leave room to look at the footnote while the answer is still out.
    makeDrivers(3s);
    auto* footnote = alone(new StatusFootnote(services(*master), PlaybackSupport::youtubeRemote));
    // While the server's Apple Music answer loads, the song is like any other YouTube-played one.
    EXPECT_EQ(footnote->view().kind, FootnoteKind::youtube);
    EXPECT_EQ(footnote->textLabel()->text(), QString::fromUtf8("Connecting the YouTube player…"));
    time.advance(3s);
    ASSERT_TRUE(waitFor([&] { return footnote->view().kind == FootnoteKind::apple; }));

    struct Case {
        bool online;
        std::optional<bool> authorized, subscribed;
        const char* text;
        const char* tip;
    };
    // Authorization decides the tip: a signed-in page is offered to be re-opened, otherwise to be
    // opened for sign-in. The subscription matters only after that, and an offline page without
    // any report reads like one that isn't signed in.
    const Case cases[] = {
        {true, true, true, "Apple Music connected — playing directly.", "Re-open Apple Music player"},
        {true, true, false, "No Apple Music subscription on the player — playing via YouTube.", "Re-open Apple Music player"},
        {true, false, std::nullopt, "Playing via YouTube — sign in to Apple Music to play directly.", "Open Apple Music player & sign in"},
        {false, std::nullopt, std::nullopt, "Playing via YouTube — sign in to Apple Music to play directly.",
         "Open Apple Music player & sign in"},
    };
    for (const Case& c : cases) {
        appleReport(c.online, c.authorized, c.subscribed);
        QCoreApplication::processEvents();
        // The label and the button are fetched again in each round, because a new report may
        // rebuild the row. The footnote itself stays the same object throughout.
        ASSERT_NE(footnote->textLabel(), nullptr);
        EXPECT_EQ(footnote->view().line->text, QString::fromUtf8(c.text));
        EXPECT_EQ(footnote->textLabel()->toolTip(), QString::fromUtf8(c.text));
        ASSERT_NE(footnote->openButton(), nullptr);
        EXPECT_EQ(footnote->openButton()->toolTip(), QString::fromUtf8(c.tip));
    }
    render(QStringLiteral("footnote_apple_signin"));
    QTest::mouseClick(footnote->openButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return !master->urlOpener.opened().isEmpty(); }));
    EXPECT_TRUE(master->urlOpener.opened().front().toString().contains(QLatin1String("apple-music-player")))
        << master->urlOpener.opened().front().toString().toStdString();
}

TEST_F(NowPlayingReadoutsTest, AMemberReadsWhoPlaysTheSongAndTheMiniBarSaysNothing)
{
    ASSERT_TRUE(masterWith({songItem("item-1", 185'000, "spotify")}, "item-1"));
    ASSERT_TRUE(joinMember());
    // The line names the master, so the member must know both people in the room before the text
    // can be right.
    ASSERT_TRUE(waitFor([&] { return member->room.value()->members().size() == 2; }));
    const BarServices s = services(*member);
    // The last argument tells the two phone places apart: with true the line is shown, and with
    // false, as for the mini bar below, the same song gives no line and no label.
    auto* sheet = alone(new PhoneStatusFootnote(s, PlaybackSupport::youtubeRemote, true), 360);
    ASSERT_NE(sheet->textLabel(), nullptr);
    EXPECT_EQ(sheet->textLabel()->text(), "Playing on Ana via Spotify");
    render(QStringLiteral("footnote_member_sheet"));
    auto* mini = new PhoneStatusFootnote(s, PlaybackSupport::youtubeRemote, false);
    mini->setParent(window.get());
    EXPECT_EQ(mini->view().kind, FootnoteKind::none);
    EXPECT_EQ(mini->textLabel(), nullptr);
    auto* console = new StatusFootnote(s, PlaybackSupport::youtubeRemote, window.get());
    EXPECT_EQ(console->view().line->text, "Playing on Ana via Spotify");
}

TEST_F(NowPlayingReadoutsTest, TheContextLineNamesThePlaceAndKeepsItsHeightWithoutOne)
{
    // Puts an item into one round and heat and takes its folder away, so that the line can draw on
    // nothing but the plan.
    auto inRound = [](ItemData item, std::optional<std::string> label) {
        item.roundInstanceId = "round-1";
        item.roundName = "Waltz round";
        item.roundLabel = std::move(label);
        item.heatInstanceId = "heat-1";
        item.heatName = "Finals";
        item.folderName = std::nullopt;
        return item;
    };
    std::vector<ItemData> queue;
    for (int i = 1; i <= 5; ++i)
        queue.push_back(inRound(songItem("item-" + std::to_string(i)), "Waltz"));
    // The break goes in after the third song and belongs to the round, but the count still reads 3
    // OF 5: only songs are counted.
    queue.insert(queue.begin() + 3, inRound(breakItem("pause", 20'000), std::nullopt));
    ItemData plain = songItem("item-6");
    plain.folderName = std::nullopt;
    queue.push_back(plain);
    ASSERT_TRUE(masterWith(queue, "item-3"));
    NowPlayingBar* hero = barIn(*master, {1600, 1000}, 1000, {true, false, 780});
    PlaybackContextLine* pillLine = hero->activeLayout()->contextLine();
    ASSERT_NE(pillLine, nullptr);
    EXPECT_EQ(pillLine->accessibleName(), QString::fromUtf8("WALTZ · FINALS · WALTZ ROUND · 3 OF 5"));
    render(QStringLiteral("context_hero_1600x1000"));
    // The round growing by a song moves the count on in the pill that stands.
    const QPointer<ui::AppPill> pill = pillLine->findChild<ui::AppPill*>(QStringLiteral("contextPill"));
    // The pointer is a QPointer, which turns null when its widget is destroyed. Comparing it below
    // shows that the count changed inside the same pill and that no new one was built.
    ASSERT_NE(pill, nullptr);
    ASSERT_TRUE(edit([&](RoomData& r) { r.queue.push_back(inRound(songItem("item-7"), "Waltz")); }));
    ASSERT_TRUE(waitFor([&] { return pillLine->accessibleName().endsWith(QStringLiteral("3 OF 6")); }));
    EXPECT_EQ(pillLine->findChild<ui::AppPill*>(QStringLiteral("contextPill")), pill.data());
    EXPECT_EQ(pill->frame()->shownLabel(), QString::fromUtf8("WALTZ · FINALS · WALTZ ROUND · 3 OF 6"));
    // Takes the added song away again, so the checks on the compact bar start from five songs.
    ASSERT_TRUE(edit([](RoomData& r) { r.queue.pop_back(); }));
    ASSERT_TRUE(waitFor([&] { return pillLine->accessibleName().endsWith(QStringLiteral("3 OF 5")); }));

    // Gives the songs a label that equals the round's name apart from case. The line then says the
    // name once: WALTZ ROUND · FINALS, not WALTZ ROUND · FINALS · WALTZ ROUND. The break has no
    // label and is left alone.
    ASSERT_TRUE(edit([](RoomData& r) {
        for (auto& item : r.queue)
            if (item.roundLabel)
                item.roundLabel = "waltz round";
    }));
    NowPlayingBar* compact = barIn(*master, {800, 1000}, 556, {false, false, 400});
    PlaybackContextLine* plainLine = compact->activeLayout()->contextLine();
    ASSERT_NE(plainLine, nullptr);
    EXPECT_EQ(plainLine->accessibleName(), QString::fromUtf8("WALTZ ROUND · FINALS · 3 OF 5"));
    // Kept as a plain number, because the next window destroys this line before the empty one is
    // compared with it.
    const int height = plainLine->height();
    render(QStringLiteral("context_compact_800x1000"));

    // The up-next line names the break that follows.
    auto* upNext = alone(new UpNextLine(services(*master)), 360);
    // The item after item-3 is the break inserted above. It has no title, so the line uses the
    // general word.
    EXPECT_EQ(upNext->text(), QString::fromUtf8("Up next · Break"));

    // A song of no plan and no folder: nothing to say, the same height, nothing read out.
    ASSERT_TRUE(edit([](RoomData& r) { r.activeItemId = "item-6"; }));
    ASSERT_TRUE(activeOn(*master, "item-6"));
    NowPlayingBar* again = barIn(*master, {800, 1000}, 556, {false, false, 400});
    PlaybackContextLine* empty = again->activeLayout()->contextLine();
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->text(), std::nullopt);
    EXPECT_EQ(empty->height(), height);
    EXPECT_TRUE(empty->accessibleName().isEmpty());
}

// Runs one break through the sizes a bar can have. The slot's height is fixed for each tier, so a
// countdown can take the place of a song layout without depending on its own text.
TEST_F(NowPlayingReadoutsTest, TheBreakCountsDownInASlotOfTheTiersHeight)
{
    ASSERT_TRUE(masterWith({songItem("item-1"), breakItem("pause", 30'000)}, "pause"));
    struct Case {
        const char* what;
        QSize window;
        int barWidth;
        NowPlayingBarInputs inputs;
        BarContent content;
        int height;
    };
    // A height of 0 means that the height isn't checked. The third and fourth cases have the same
    // window and almost the same width but different inputs, and end up with different contents.
    const Case cases[] = {
        {"console hero", {1600, 1000}, 1000, {true, false, 780}, BarContent::breakSlot, 372},
        {"console compact from 520", {1280, 800}, 700, {true, false, 300}, BarContent::breakSlot, 228},
        {"compact below 520", {800, 1000}, 555, {false, false, 400}, BarContent::breakSlot, 280},
        {"search on a wide tab", {800, 1000}, 556, {false, true, 400}, BarContent::compactSpacer, 0},
        {"phone", {390, 844}, 366, {false, false, 280}, BarContent::phoneSpacer, 0},
    };
    // 30 s less 12.4 s leaves 17.6 s, and the displays read 0:17: the remaining time is cut to
    // whole seconds, not rounded up to 0:18.
    time.advance(12'400ms);
    ASSERT_TRUE(waitFor([&] { return master->state().position() >= 12'400ms; }));
    for (const Case& c : cases) {
        NowPlayingBar* bar = barIn(*master, c.window, c.barWidth, c.inputs);
        ASSERT_EQ(bar->content(), c.content) << c.what;
        if (c.height) {
            EXPECT_EQ(bar->body()->height(), c.height) << c.what;
        }
        // The body's type depends on the case, so the casts pick the checks that fit it. The
        // content check above has already made sure that the expected kind is there.
        if (auto* slot = qobject_cast<BreakSlot*>(bar->body())) {
            EXPECT_EQ(slot->content()->countdown()->look().remaining, "0:17") << c.what;
            EXPECT_EQ(slot->content()->nextButton()->toolTip(), "Skip break");
        }
        if (auto* row = qobject_cast<CompactSpacerContent*>(bar->body())) {
            EXPECT_EQ(row->look().subtitle, "0:17 remaining");
        }
        // The content goes into the name because two cases share the 800x1000 window, and the
        // second picture would otherwise replace the first.
        render(QStringLiteral("break_%1x%2_%3").arg(c.window.width()).arg(c.window.height()).arg(int(c.content)));
    }
}

TEST_F(NowPlayingReadoutsTest, AClapBreakPromptsAndCountsItsBeeps)
{
    ASSERT_TRUE(masterWith({songItem("item-1"), breakItem("clap", 30'000, "clap", 4)}, "clap"));
    // Listening begins some time after the item is active, and the prompt depends on it, so the
    // bar is built only once it has started.
    ASSERT_TRUE(waitFor([&] { return master->state().clapListening(); }));
    NowPlayingBar* bar = barIn(*master, {1600, 1000}, 1000, {true, false, 780});
    auto* slot = qobject_cast<BreakSlot*>(bar->body());
    ASSERT_NE(slot, nullptr);
    // A reference into the first window's widget: it is valid up to the next barIn, which is why
    // all its checks come before the phone bar is built.
    const CountdownLook& look = slot->content()->countdown()->look();
    EXPECT_EQ(look.header, "LISTENING");
    EXPECT_EQ(look.prompt, "Clap to start the next song");
    EXPECT_EQ(look.countIn, "4-beep count-in");
    // The same 372 as a plain break in this window: the prompt and the count-in line have to fit
    // into the slot and don't make it grow.
    EXPECT_EQ(bar->body()->height(), 372);
    render(QStringLiteral("clap_break_hero_1600x1000"));
    NowPlayingBar* phone = barIn(*master, {390, 844}, 366, {false, false, 280});
    auto* mini = qobject_cast<PhoneMiniSpacerContent*>(phone->body());
    ASSERT_NE(mini, nullptr);
    EXPECT_EQ(mini->content()->look().subtitle, "Listening for a clap");
    render(QStringLiteral("clap_break_phone_390x844"));
}

TEST_F(NowPlayingReadoutsTest, ThePhoneBreakBarOpensThePlayerOnATapOrAFastFlingUp)
{
    ASSERT_TRUE(masterWith({songItem("item-1"), breakItem("pause", 30'000)}, "pause"));
    NowPlayingBar* bar = barIn(*master, {390, 844}, 366, {false, false, 280});
    auto* mini = qobject_cast<PhoneMiniSpacerContent*>(bar->body());
    ASSERT_NE(mini, nullptr);
    EXPECT_EQ(mini->objectName(), "phone-mini-spacer");
    EXPECT_EQ(mini->accessibleName(), "Open full-screen player");
    EXPECT_GE(mini->height(), 56);

    // A tap on an empty part of the bar (left of the tile's text, right of nothing).
    const QPoint empty(mini->width() / 2, 2);
    // The point is 2 px below the top edge, away from the controls, so the click reaches the bar's
    // own handler and not a button.
    QTest::mouseClick(mini, Qt::LeftButton, {}, empty);
    EXPECT_EQ(openedPlayer, 1);
    mini->setFocus();
    QTest::keyClick(mini, Qt::Key_Space);
    EXPECT_EQ(openedPlayer, 2);

    // Drags with their own timestamps: 40 px up in 100 ms is 400 px/s, in 400 ms only 100 px/s.
    auto drag = [&](int dy, quint64 ms) {
        // Starts 40 px down, inside a bar that is at least 56 px high. Events are made by hand and
        // sent directly, because the fling's speed must come from the timestamps and not from how
        // fast the test runs.
        const QPointF from(mini->width() / 2.0, 40), to(mini->width() / 2.0, 40.0 + dy);
        QMouseEvent press(QEvent::MouseButtonPress, from, mini->mapToGlobal(from), Qt::LeftButton, Qt::LeftButton, {});
        press.setTimestamp(1'000);
        QCoreApplication::sendEvent(mini, &press);
        // A move carries no button of its own but reports the left one as held, which is how Qt
        // describes a drag.
        QMouseEvent move(QEvent::MouseMove, to, mini->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, {});
        move.setTimestamp(1'000 + ms);
        QCoreApplication::sendEvent(mini, &move);
        QMouseEvent release(QEvent::MouseButtonRelease, to, mini->mapToGlobal(to), Qt::LeftButton, Qt::NoButton, {});
        release.setTimestamp(1'000 + ms);
        QCoreApplication::sendEvent(mini, &release);
    };
    drag(-40, 100);
    EXPECT_EQ(openedPlayer, 3);
    drag(-40, 400);
    EXPECT_EQ(openedPlayer, 3) << "too slow";
    // At 40 px in 50 ms this is the fastest of the three, 800 px/s, so it is the direction alone
    // that keeps the player closed.
    drag(40, 50);
    EXPECT_EQ(openedPlayer, 3) << "downwards";
}

TEST_F(NowPlayingReadoutsTest, EachLayoutAtEachWindowSize)
{
    // The long title tests how the narrow layouts shorten text, and the round fields give the
    // context line something to show. The other songs stay as they are.
    ItemData youtubeSong = songItem("item-yt", 214'000, "youtube");
    youtubeSong.title = "A Very Long Title That Will Not Fit On One Line Of The Compact Layout";
    youtubeSong.roundInstanceId = "round-1";
    youtubeSong.roundName = "Finals";
    youtubeSong.roundLabel = "Quickstep";
    ASSERT_TRUE(masterWith({songItem("item-1", 185'000, "upload", kWaveHash), youtubeSong, breakItem("pause", 30'000)}, "item-1"));
    makeDrivers();
    // Lets the master play the YouTube song in the third series of pictures. TearDown takes the
    // driver away from the player again before it is destroyed.
    master->player->setYouTubeDriver(youtube.get());
    NowPlayingBar* first = barIn(*master, {1600, 1000}, 1000, {true, false, 780});
    // Once the peaks are stored, the bars built below find them there, so the first pictures don't
    // depend on how soon the server answers.
    ASSERT_TRUE(waitFor([&] { return rowOf(first)->showsWaveform(); }));
    ASSERT_TRUE(seekMaster(64s));
    struct Shot {
        const char* name;
        QSize window;
        int barWidth;
        NowPlayingBarInputs inputs;
    };
    const Shot shots[] = {
        {"phone_390x844", {390, 844}, 366, {false, false, 280}},
        {"medium_800x1000", {800, 1000}, 556, {false, false, 400}},
        {"console_compact_1280x800", {1280, 800}, 700, {true, false, 300}},
        {"console_hero_1280x800", {1280, 800}, 800, {true, false, 580}},
        {"console_hero_1600x1000", {1600, 1000}, 1000, {true, false, 780}},
    };
    auto shoot = [&](const QString& state) {
        // Each step builds a new bar in a new window, so a picture shows a layout built at that
        // size and not one resized from the step before. The state name in front keeps the series
        // apart.
        for (const Shot& s : shots) {
            barIn(*master, s.window, s.barWidth, s.inputs);
            render(QStringLiteral("%1_%2").arg(state, QString::fromUtf8(s.name)));
        }
    };
    shoot(QStringLiteral("playing"));
    test::startTask(master->player->pause());
    ASSERT_TRUE(waitFor([&] { return !master->state().playing(); }));
    shoot(QStringLiteral("paused"));
    ASSERT_TRUE(edit([](RoomData& r) { r.activeItemId = "item-yt"; }));
    // Waits for the item alone, whether or not it is still loading, unlike activeOn. The footnote
    // can be pictured as soon as the song is the active one.
    ASSERT_TRUE(waitFor([&] { return master->state().item() && master->state().item()->id() == "item-yt"; }));
    shoot(QStringLiteral("youtube_footnote"));
    ASSERT_TRUE(edit([](RoomData& r) { r.activeItemId = "pause"; }));
    ASSERT_TRUE(activeOn(*master, "pause"));
    time.advance(5s);
    shoot(QStringLiteral("break"));
}

} // namespace
} // namespace fc::screens
