// The phone mini bar, the player sheet and the cover flight over a real master's player controller
// in a room of the test peer, with the sheet's route animation on virtual time: the subtitle and the
// progress bar, the taps and flings that open the sheet, the flight frame by frame and when there is
// none, the sheet closing by itself, the sheet during a break, and pictures of all of it.
#include "player_fixture.h"

#include "screens/nowplaying/break_display.h"
#include "screens/nowplaying/cover_flight.h"
#include "screens/nowplaying/now_playing_bar.h"
#include "screens/nowplaying/phone_mini.h"
#include "screens/nowplaying/player_sheet.h"
#include "screens/nowplaying/scrub_row.h"
#include "screens/nowplaying/transport_buttons.h"
#include "services/task_probe.h"
#include "services/waveform_peaks.h"
#include "test_support.h"
#include "ui/art/cover_image.h"
#include "ui/components/theme_scope.h"
#include "ui/navigation/route_stack.h"
#include "ui/overlays/app_sheet.h"
#include "ui/playback/beat_pulse.h"
#include "ui/theme/app_style.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/motion.h"
#include "ui/theme/theme_controller.h"
#include "util/library/bidi.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QTest>

#include <map>

using namespace std::chrono_literals;

namespace fc::screens {
namespace {

using test::PlayerDevice;
using RoomData = test::PeerRoomModel::RoomData;
using ItemData = test::PeerRoomModel::ItemData;

// Drives a real player controller against a room on a test server and reads what the mini bar and
// the sheet show. A test edits the room on the peer, waits until the player follows, docks a bar
// in a fresh window with its own route stack, then taps or drags it. Network traffic needs the
// event loop, which the waiting helpers turn, while playback and animation move when the virtual
// time is advanced. The songs made here carry a round label with blanks around it and an artist
// that differs from it only in capital letters, so the subtitle leaves the artist out.
ItemData chaCha(std::string id, std::int64_t durationMs = 180'000)
{
    ItemData item{id, "song-" + id, durationMs};
    item.title = "Chan Chan";
    item.artist = "cha cha";
    item.detectedBpm = 120;
    item.roundInstanceId = "round-1";
    item.roundName = "Latin";
    item.roundLabel = " Cha Cha ";
    return item;
}

// A queue entry without a song id is a break; the duration is what its countdown runs over.
ItemData sheetBreak(std::string id, std::int64_t durationMs)
{
    ItemData item{std::move(id), std::nullopt, durationMs};
    item.spacerMode = "silent";
    return item;
}

// Holds the peer, the virtual time, one master device and the current window. Tests call
// masterWith first, since barIn takes the player, the store and the room from the device, and may
// then call barIn again for a new window on the same playback.
class PlayerSheetTest : public ::testing::Test {
protected:
    // The animation switch and the mini cover's spot are shared by the whole process, so both are
    // put in a known state before each test. Animations start switched off; a test that watches
    // the flight turns them on itself. A spot left from an earlier test would give the sheet a
    // false start rectangle.
    void SetUp() override
    {
        ui::applyAppTheme(*qApp, ui::buildAppTheme(ui::kBrandSeed), 1.0);
        ui::AnimationDriver::setAnimationsEnabled(false);
        miniCoverSpot().clear();
        ASSERT_TRUE(peer.start());
        peer.rooms().reset();
    }
    // The order matters: the bar in the window holds references to the clock mode and to the
    // master's player, and the clock mode was built on the master's store, so users go before what
    // they use.
    void TearDown() override
    {
        window.reset();
        clockMode.reset();
        master.reset();
        ui::AnimationDriver::setAnimationsEnabled(true);
    }

    // Runs the event loop until the condition holds, which lets the peer's messages arrive, and
    // returns false on a timeout. It does not move the virtual time, so a condition that needs
    // playback to run on must be preceded by an advance.
    static bool waitFor(const std::function<bool()>& condition) { return QTest::qWaitFor(condition, test::kNetworkWaitMs); }

    // Signs a device in, creates a room, then writes the queue straight into the peer's copy of it
    // and waits for the player to follow. Without a start id the room has no active item and does
    // not play. False means that one of the steps failed or timed out.
    bool masterWith(std::vector<ItemData> queue, std::optional<std::string> start)
    {
        master = std::make_unique<PlayerDevice>(time, peer.wsUrl(), QStringLiteral("device-A"));
        // Put in the cache before the queue exists: activeOn waits for the end of loading, and a
        // song whose audio is not found would keep it waiting until the timeout.
        master->blobs->cached[QString(64, QLatin1Char('a'))] = QStringLiteral("/cache/a.mp3");
        if (!master->signIn(QStringLiteral("Ana")))
            return false;
        master->connection->createRoom("Floor");
        // The room arrives by message some time after the call, and its id is needed for the edit
        // below.
        if (!waitFor([&] { return master->room.value() != nullptr; }))
            return false;
        roomId = master->room.value()->id();
        peer.rooms().edit(roomId, [&](RoomData& r) {
            r.queue = std::move(queue);
            r.activeItemId = start;
            r.playing = start.has_value();
        });
        return activeOn(start);
    }

    // With an id, waits until that item is active and no longer loading; without one, until no
    // item is left. A test that wants to see the loading state needs its own condition.
    bool activeOn(std::optional<std::string> id)
    {
        return waitFor([&] {
            const auto& s = master->state();
            return id ? s.item() && s.item()->id() == *id && !s.loading() : !s.item();
        });
    }

    // An exact comparison works because the position runs on the virtual time, which stands still
    // during the wait. The labels can then be checked to the second.
    bool seekMaster(Millis to)
    {
        test::startTask(master->player->seek(to));
        return waitFor([&] { return master->state().position() == to; });
    }

    // A window that is the root view, with its route stack, and the bar docked at its bottom as the
    // room view places it under the tabs (`barWidth` wide, at the left).
    NowPlayingBar* barIn(QSize windowSize, int barWidth, NowPlayingBarInputs inputs, std::optional<double> textScale = std::nullopt)
    {
        // The old window goes before the old theme, because its theme scope points at that theme.
        // With it go its bar, its route stack and any sheet still open, so each call starts from a
        // bare view.
        window.reset();
        theme.reset();
        window = std::make_unique<QWidget>();
        window->resize(windowSize);
        // Without a scale the window uses the application's theme from SetUp; with one it gets a
        // theme of its own, which overlays must find through the window.
        if (textScale) {
            theme = std::make_unique<ui::ThemeController>(driver, nullptr, *textScale);
            theme->setSeed(ui::kBrandSeed, true);
            ui::setThemeScope(window.get(), theme.get());
        }
        QPalette palette = window->palette();
        palette.setColor(QPalette::Window, QColor::fromRgba(ui::themeOf(window.get()).colors.surface));
        window->setPalette(palette);
        window->setAutoFillBackground(true);
        // Motion as on a desktop that wants it (the offscreen platform has no such setting).
        window->setProperty("reduceMotion", false);
        // Everything animated below this window now takes its frames from the test's driver, so a
        // frame passes when the virtual time is advanced.
        ui::setAnimationScope(window.get(), &driver);
        stack = new ui::RouteStack(window.get(), &driver);
        // Built once and kept for later windows, because it depends on the master's store and not
        // on the window.
        if (!clockMode)
            clockMode = std::make_unique<PlaybackClockModeNotifier>(master->store);
        if (!dismissed)
            dismissed = std::make_unique<NowPlayingHintDismissedNotifier>(master->store, prefkey::nowPlayingHintDismissed);
        auto* bar = new NowPlayingBar({.player = *master->player,
                                       .scheduler = time,
                                       .driver = driver,
                                       .serverUrl = master->serverUrl,
                                       .clockMode = *clockMode,
                                       .peaks = peaks,
                                       .statuses = {.room = master->room, .isMaster = isMaster}},
                                      *dismissed, window.get());
        // Every request to open is recorded, but a sheet is shown only when the test asked for it.
        // This lets the gesture tests count openings while the bar stays uncovered.
        bar->setOnOpenPlayer([this, bar](std::optional<QRectF> coverFrom) {
            opened.push_back(coverFrom);
            if (openSheets)
                test::startTask(showExpandedPlayerSheet(bar, bar->services(), coverFrom));
        });
        // Given before the window is shown and the bar is placed, since the inputs help to choose
        // the content and the height is read from that content's size hints.
        bar->setInputs(inputs);
        window->show();
        placeBar(bar, barWidth);
        return bar;
    }

    // Events are processed first so that the size hints are those of the finished content, and
    // again afterwards so that the new geometry reaches the children before a test measures them.
    void placeBar(NowPlayingBar* bar, int barWidth)
    {
        QCoreApplication::processEvents();
        const int height = std::max(bar->sizeHint().height(), bar->minimumSizeHint().height());
        bar->setGeometry(0, window->height() - height, barWidth, height);
        QCoreApplication::processEvents();
    }

    // Paints the window the way the screen would, so the mini cover reports where it is.
    void paint()
    {
        // Pending layout has to be done before the grab, or the cover would report a place it is
        // about to leave.
        QCoreApplication::processEvents();
        (void)window->grab();
    }

    // Looks at the top route only: the result is null with nothing open and also while a dialog
    // lies above the sheet.
    ExpandedPlayerSheet* sheet() const
    {
        ui::Route* top = stack ? stack->top() : nullptr;
        return top ? qobject_cast<ExpandedPlayerSheet*>(top->page()) : nullptr;
    }

    // The copy is a child of the window, not of the sheet, and is found by its object name. Null
    // means that no flight is under way, which the tests use as the sign of its end.
    FlightLayer* flightLayer() const { return window->findChild<FlightLayer*>(QStringLiteral("cover-flight")); }

    // Writes a picture for people to look at; the result of the save is not checked, so a picture
    // cannot fail a test.
    void render(const QString& name)
    {
        QCoreApplication::processEvents();
        QDir().mkpath(test::outputDir());
        window->grab().save(test::outputDir() + QStringLiteral("/player_sheet_%1.png").arg(name));
    }

    // Opens the sheet as the mini bar does and lets the launch run.
    void openFromMini(NowPlayingBar* bar)
    {
        // Stays set for the rest of the test. The assertion below leaves only this helper, so
        // callers check for themselves that a sheet is open.
        openSheets = true;
        ASSERT_NE(bar->miniLayout(), nullptr);
        QTest::mouseClick(bar->miniLayout()->tapArea(), Qt::LeftButton, {}, QPoint(4, 4));
        QCoreApplication::processEvents();
    }

    test::TestPeer peer;
    // Declared before the driver, the master and the peaks, which are all built on it and so must
    // be destroyed earlier.
    test::VirtualTime time;
    ui::AnimationDriver driver{time};
    std::unique_ptr<PlayerDevice> master;
    std::unique_ptr<NowPlayingHintDismissedNotifier> dismissed;
    std::unique_ptr<PlaybackClockModeNotifier> clockMode;
    WaveformPeaksStore peaks{time};
    SettableHolder<bool> isMaster{true};
    std::unique_ptr<ui::ThemeController> theme;
    std::unique_ptr<QWidget> window;
    // The window owns the stack; this pointer turns null by itself when the window is replaced or
    // reset.
    QPointer<ui::RouteStack> stack;
    // One entry for each opening. An entry without a value means that the player was opened with
    // no cover rectangle to fly from.
    std::vector<std::optional<QRectF>> opened;
    bool openSheets = false;
    std::string roomId;
};

TEST_F(PlayerSheetTest, TheDesktopsTextSizeReachesTheSheet)
{
    ASSERT_TRUE(masterWith({chaCha("item-1")}, "item-1"));
    // Keyed by text scale, to compare the same title in two windows that differ in nothing else.
    std::map<double, int> titleSizes;
    for (const double scale : {1.0, 1.3}) {
        NowPlayingBar* bar = barIn({390, 844}, 390, {false, false, 280}, scale);
        openSheets = true;
        QTest::mouseClick(bar->miniLayout()->tapArea(), Qt::LeftButton, {}, QPoint(4, 4));
        ExpandedPlayerSheet* open = sheet();
        ASSERT_NE(open, nullptr);
        time.advance(1s);
        QCoreApplication::processEvents();
        ASSERT_NE(open->titleLabel(), nullptr);
        titleSizes[scale] = open->titleLabel()->font().pixelSize();
        render(QStringLiteral("text_scale_%1_390x844").arg(scale, 0, 'f', 1));
    }
    // Pixel sizes are whole numbers, so the ratio can miss 1.3 a little: 22 px would scale to
    // 28.6, round to 29 and give 1.318.
    EXPECT_NEAR(double(titleSizes[1.3]) / titleSizes[1.0], 1.3, 0.06);
}

TEST_F(PlayerSheetTest, TheMiniBarShowsTheDanceTheTempoAndTheProgressAndOpensOnATap)
{
    ASSERT_TRUE(masterWith({chaCha("item-1")}, "item-1"));
    struct Shot {
        const char* name;
        QSize window;
        int barWidth;
        NowPlayingBarInputs inputs;
    };
    // A phone, and a medium window whose bar is too narrow for the compact tier at its height.
    const Shot shots[] = {{"mini_390x844", {390, 844}, 390, {false, false, 280}},
                          {"mini_medium_800x1000", {800, 1000}, 543, {false, false, 280}}};
    // Done before the bars are built, so both show the same place: 60 of 180 seconds is a third,
    // 33 in the description.
    ASSERT_TRUE(seekMaster(60s));
    for (const Shot& s : shots) {
        NowPlayingBar* bar = barIn(s.window, s.barWidth, s.inputs);
        ASSERT_EQ(bar->content(), BarContent::mini) << s.name;
        PhoneMiniActive* mini = bar->miniLayout();
        ASSERT_NE(mini, nullptr);
        EXPECT_EQ(mini->objectName(), "phone-mini-player");
        EXPECT_EQ(mini->tapArea()->accessibleName(), "Open full-screen player");
        EXPECT_GE(mini->tapArea()->height(), 56);
        // The key joins the item's id and the song's id, so it changes with either of them.
        EXPECT_EQ(mini->switcher()->key(), "track-item-1-song-item-1");
        ASSERT_NE(mini->subtitle(), nullptr);
        EXPECT_EQ(mini->subtitle()->text(), QStringLiteral("Cha Cha \u00b7 ") + bidiIsolateValue(120));
        auto* progress = mini->findChild<PhoneMiniProgressWatcher*>(QStringLiteral("phone-mini-progress"));
        ASSERT_NE(progress, nullptr);
        EXPECT_EQ(progress->height(), 3);
        EXPECT_EQ(progress->accessibleName(), "Playback progress, 1:00 of 3:00");
        EXPECT_EQ(progress->accessibleDescription(), "33");
        EXPECT_TRUE(progress->look().accent);
        render(QString::fromUtf8(s.name));
    }

    // The tempo follows the speed live, without rebuilding the row.
    NowPlayingBar* bar = barIn({390, 844}, 390, {false, false, 280});
    PhoneMiniActive* mini = bar->miniLayout();
    // Taken before the speed changes. 120 × 1.05 is 126, and the label must reach it with this
    // count unchanged, which shows that the text was updated in place.
    const int rebuilds = bar->rebuilds();
    master->player->setSpeed(1.05);
    ASSERT_TRUE(waitFor([&] { return mini->subtitle()->text().endsWith(bidiIsolateValue(126)); }));
    EXPECT_EQ(bar->rebuilds(), rebuilds);

    // A tap before the cover was painted opens without a rectangle; after a paint, from the cover.
    QTest::mouseClick(mini->tapArea(), Qt::LeftButton, {}, QPoint(4, 4));
    ASSERT_EQ(opened.size(), 1u);
    // Painting is what makes the mini cover report its rectangle, and the tap after it hands that
    // rectangle on.
    paint();
    QTest::mouseClick(mini->tapArea(), Qt::LeftButton, {}, QPoint(4, 4));
    ASSERT_EQ(opened.size(), 2u);
    ASSERT_TRUE(opened[1]);
    const QRectF cover = artworkCoverRect(*mini->cover());
    EXPECT_EQ(*opened[1], cover);
    EXPECT_EQ(cover.size(), QSizeF(44, 44));
    // The keyboard opens it too; a fling up opens it, a slow drag does not.
    mini->tapArea()->setFocus();
    QTest::keyClick(mini->tapArea(), Qt::Key_Space);
    EXPECT_EQ(opened.size(), 3u);
    // The events are built by hand because the fling is measured from their timestamps. The
    // release comes 10 ms after the move at the same spot: 40 px in 70 ms is about 571 px/s, above
    // the limit of 250, while 40 px in 410 ms is about 98 px/s on average.
    auto drag = [&](int dy, quint64 ms) {
        QWidget* area = mini->tapArea();
        const QPointF from(4, 40), to(4, 40.0 + dy);
        QMouseEvent press(QEvent::MouseButtonPress, from, area->mapToGlobal(from), Qt::LeftButton, Qt::LeftButton, {});
        press.setTimestamp(10'000);
        QCoreApplication::sendEvent(area, &press);
        QMouseEvent move(QEvent::MouseMove, to, area->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, {});
        move.setTimestamp(10'000 + ms);
        QCoreApplication::sendEvent(area, &move);
        QMouseEvent release(QEvent::MouseButtonRelease, to, area->mapToGlobal(to), Qt::LeftButton, Qt::NoButton, {});
        release.setTimestamp(10'000 + ms + 10);
        QCoreApplication::sendEvent(area, &release);
    };
    drag(-40, 60);
    EXPECT_EQ(opened.size(), 4u) << "40 px up in 70 ms";
    drag(-40, 400);
    EXPECT_EQ(opened.size(), 4u) << "a slow drag";
    drag(40, 60);
    EXPECT_EQ(opened.size(), 4u) << "downwards";
}

TEST_F(PlayerSheetTest, TheProgressBarRunsWhileLoadingAndFallsBackToTheSongsLength)
{
    ItemData slow = chaCha("item-2", 200'000);
    slow.blobSha = std::string(64, 'b'); // not in the device's cache: the song stays loading
    ASSERT_TRUE(masterWith({chaCha("item-1"), slow}, "item-1"));
    NowPlayingBar* bar = barIn({390, 844}, 390, {false, false, 280});
    // The path is marked as hanging on the device and on its present decks before the audio
    // becomes available and the item active. In the other order a deck could finish loading before
    // the test looked.
    master->hanging.insert(QStringLiteral("/cache/b.mp3"));
    for (const auto& deck : master->decks)
        if (deck)
            deck->hanging.insert(QStringLiteral("/cache/b.mp3"));
    master->blobs->cached[QString(64, QLatin1Char('b'))] = QStringLiteral("/cache/b.mp3");
    peer.rooms().edit(roomId, [](RoomData& r) { r.activeItemId = "item-2"; });
    // Not activeOn, which waits for loading to be over and here would time out.
    ASSERT_TRUE(waitFor([&] { return master->state().item() && master->state().item()->id() == "item-2" && master->state().loading(); }));
    auto* progress = bar->findChild<PhoneMiniProgressWatcher*>(QStringLiteral("phone-mini-progress"));
    ASSERT_NE(progress, nullptr);
    EXPECT_TRUE(progress->look().indeterminate);
    EXPECT_FALSE(progress->look().accent);
    EXPECT_EQ(progress->accessibleName(), "Track loading");
    // A running bar has no percent, so the description is empty and not 0.
    EXPECT_EQ(progress->accessibleDescription(), "");
    render(QStringLiteral("mini_loading_390x844"));
}

TEST_F(PlayerSheetTest, TheCoverFliesWithTheSheetsEntranceAndLandsOnTheLargeCover)
{
    ASSERT_TRUE(masterWith({chaCha("item-1")}, "item-1"));
    for (const QSize size : {QSize(390, 844), QSize(800, 1000)}) {
        SCOPED_TRACE(size.width());
        NowPlayingBar* bar = barIn(size, size.width() == 390 ? 390 : 543, {false, false, 280});
        paint();
        // Read before the sheet opens, as the fixed start for every frame compared below.
        const QRectF start = artworkCoverRect(*bar->miniLayout()->cover());
        // Switched on after the bar is in place, so that the sheet's entrance runs frame by frame
        // under the virtual time.
        ui::AnimationDriver::setAnimationsEnabled(true);
        openFromMini(bar);
        ExpandedPlayerSheet* open = sheet();
        ASSERT_NE(open, nullptr);
        ASSERT_NE(open->coverFlight(), nullptr);
        EXPECT_EQ(open->coverFlight()->state(), CoverFlightState::flying);
        EXPECT_FALSE(open->coverFlight()->artworkVisible());
        FlightLayer* layer = flightLayer();
        ASSERT_NE(layer, nullptr);
        ASSERT_TRUE(layer->currentRect());
        EXPECT_EQ(*layer->currentRect(), start) << "the first frame starts on the mini cover";

        // Frame by frame: the copy grows steadily and follows the large cover as the sheet rises.
        double lastWidth = 0;
        int frames = 0;
        std::optional<QRectF> last;
        // The layer is looked up anew each time round, because advancing the time can end the
        // flight and take the layer away.
        while (flightLayer()) {
            const std::optional<QRectF> now = flightLayer()->currentRect();
            ASSERT_TRUE(now);
            EXPECT_GE(now->width(), lastWidth);
            lastWidth = now->width();
            // Read again for every frame: the large cover moves up with the sheet, so the copy
            // heads for a moving target.
            const QRectF target = artworkCoverRect(*open->coverFlight()->artwork());
            const double value = stack->top()->animationValue();
            // Ties the painted copy to the tested rule: the same start, the target of this moment
            // and the route's own animation value must give the same rectangle.
            EXPECT_EQ(*now, coverFlightRect(start, target, value));
            if (size.width() == 390 && (frames == 1 || frames == 4 || frames == 9))
                render(QStringLiteral("flight_frame_%1").arg(frames));
            last = now;
            time.advance(ui::AnimationDriver::kFrameInterval);
            ++frames;
            // A limit, so that a flight which never lands fails the test and does not loop
            // forever.
            ASSERT_LT(frames, 40);
        }
        // The last frame of the flight lies on the large cover; then the copy is gone and it shows.
        const QRectF target = artworkCoverRect(*open->coverFlight()->artwork());
        ASSERT_TRUE(last);
        // The last rectangle was taken one step before the copy went, so it may still be a little
        // short of the end; the slow finish of the curve keeps that under a pixel.
        EXPECT_NEAR(last->left(), target.left(), 1.0);
        EXPECT_NEAR(last->width(), target.width(), 1.0);
        EXPECT_EQ(coverFlightRect(start, target, 1.0), target);
        // Rules out a copy that jumps to its end: the flight has to be seen over more than ten
        // frames.
        EXPECT_GT(frames, 10);
        EXPECT_EQ(open->coverFlight()->state(), CoverFlightState::landed);
        EXPECT_TRUE(open->coverFlight()->artworkVisible());
        EXPECT_EQ(open->coverFlight()->artwork()->graphicsEffect(), nullptr);
        render(QStringLiteral("song_%1x%2").arg(size.width()).arg(size.height()));
        // Switched off again before the pop, so that the next size builds its bar under the same
        // conditions as this one.
        ui::AnimationDriver::setAnimationsEnabled(false);
        stack->pop();
    }
}

TEST_F(PlayerSheetTest, ClicksPassThroughTheCopyAndClosingMidFlightRemovesItAtOnce)
{
    ASSERT_TRUE(masterWith({chaCha("item-1")}, "item-1"));
    NowPlayingBar* bar = barIn({390, 844}, 390, {false, false, 280});
    paint();
    ui::AnimationDriver::setAnimationsEnabled(true);
    openFromMini(bar);
    // Three frames in, the flight is still under way; the test above requires it to last more than
    // ten.
    for (int i = 0; i < 3; ++i)
        time.advance(ui::AnimationDriver::kFrameInterval);
    ExpandedPlayerSheet* open = sheet();
    ASSERT_NE(open, nullptr);
    FlightLayer* layer = flightLayer();
    ASSERT_NE(layer, nullptr);
    EXPECT_TRUE(layer->testAttribute(Qt::WA_TransparentForMouseEvents));
    // Above the sheet, yet the window finds the sheet's own widgets under it.
    ui::Route* route = stack->top();
    // Guarded, because the page is checked again after the route has left the stack and would turn
    // null if it were deleted by then.
    QPointer<QWidget> page = route->page();
    // Among siblings the later child lies on top. The page's parent is compared, as that is the
    // widget which stands beside the layer in the window.
    EXPECT_GT(window->children().indexOf(layer), window->children().indexOf(page->parentWidget()));
    TransportIconButton* collapse = open->collapseButton();
    const QPoint onCollapse = collapse->mapTo(window.get(), collapse->rect().center());
    // childAt passes over widgets that are transparent for the mouse, so finding the button proves
    // that the layer does not block it.
    EXPECT_EQ(window->childAt(onCollapse), collapse);
    EXPECT_EQ(collapse->accessibleName(), "Collapse player");

    // Collapsing while the cover flies: the copy goes at once, the resting cover leaves with the sheet.
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, onCollapse);
    QCoreApplication::processEvents();
    EXPECT_EQ(flightLayer(), nullptr);
    EXPECT_EQ(stack->top(), nullptr);
    // The route is off the stack but its page still exists, so the cover inside it can be checked
    // while the sheet leaves.
    ASSERT_TRUE(page);
    CoverFlight* flight = page->findChild<CoverFlight*>();
    ASSERT_NE(flight, nullptr);
    EXPECT_TRUE(flight->artworkVisible());
}

TEST_F(PlayerSheetTest, WithoutAPaintedMiniCoverReducedMotionOrFromTheBreakBarThereIsNoFlight)
{
    ASSERT_TRUE(masterWith({chaCha("item-1"), sheetBreak("pause", 30'000)}, "item-1"));
    struct Case {
        const char* what;
        bool paintFirst;
        bool reduceMotion;
    };
    for (const Case& c : {Case{"never painted", false, false}, Case{"reduced motion", true, true}}) {
        SCOPED_TRACE(c.what);
        // The spot outlives the window, so the rectangle of the case before has to be removed
        // here.
        miniCoverSpot().clear();
        NowPlayingBar* bar = barIn({390, 844}, 390, {false, false, 280});
        // Set after barIn, which turns reduced motion off for every new window.
        if (c.reduceMotion)
            window->setProperty("reduceMotion", true);
        if (c.paintFirst)
            paint();
        else
            miniCoverSpot().clear(); // as before the first frame of the mini bar
        ui::AnimationDriver::setAnimationsEnabled(true);
        openSheets = true;
        QTest::mouseClick(bar->miniLayout()->tapArea(), Qt::LeftButton, {}, QPoint(4, 4));
        ExpandedPlayerSheet* open = sheet();
        ASSERT_NE(open, nullptr);
        ASSERT_NE(open->coverFlight(), nullptr);
        // Checked before any event is processed: with no start rectangle the large cover is never
        // hidden, not even while the launch is pending.
        EXPECT_TRUE(open->coverFlight()->artworkVisible()) << "from the first frame";
        QCoreApplication::processEvents();
        time.advance(ui::AnimationDriver::kFrameInterval);
        EXPECT_EQ(flightLayer(), nullptr);
        // Resting and not landed: a flight was never begun, so there was nothing to end.
        EXPECT_EQ(open->coverFlight()->state(), CoverFlightState::resting);
        ui::AnimationDriver::setAnimationsEnabled(false);
        stack->pop();
    }

    // From the phone break bar: no rectangle, no flight, and the countdown in the cover's place.
    peer.rooms().edit(roomId, [](RoomData& r) { r.activeItemId = "pause"; });
    ASSERT_TRUE(activeOn("pause"));
    NowPlayingBar* bar = barIn({390, 844}, 390, {false, false, 280});
    paint();
    // During a break the bar's body is a different widget, with no mini layout and no cover to
    // take a rectangle from.
    auto* spacer = qobject_cast<PhoneMiniSpacerContent*>(bar->body());
    ASSERT_NE(spacer, nullptr);
    openSheets = true;
    // The openings of the two cases above were recorded too.
    opened.clear();
    QTest::mouseClick(spacer, Qt::LeftButton, {}, QPoint(spacer->width() / 2, 2));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_FALSE(opened[0]);
    QCoreApplication::processEvents();
    EXPECT_EQ(flightLayer(), nullptr);
    ASSERT_NE(sheet(), nullptr);
}

TEST_F(PlayerSheetTest, ATargetWithoutASizePaintsNothing)
{
    ASSERT_TRUE(masterWith({chaCha("item-1")}, "item-1"));
    NowPlayingBar* bar = barIn({390, 844}, 390, {false, false, 280});
    paint();
    openSheets = true;
    QTest::mouseClick(bar->miniLayout()->tapArea(), Qt::LeftButton, {}, QPoint(4, 4));
    ui::Route* route = stack->top();
    ASSERT_NE(route, nullptr);
    // A copy of a real tile toward a cover squeezed to nothing.
    auto* target = new PulsingArtwork(bar->services(), nullptr, std::nullopt, 44, 8, window.get());
    target->setFixedSize(0, 0);
    target->show();
    QPixmap tile(44, 44);
    tile.fill(Qt::red);
    auto* layer = new FlightLayer(*route, QRectF(10, 10, 44, 44), target, tile, window.get());
    // With a target of no size there is no rectangle to aim at, and the grab below must then leave
    // the paint count at 0.
    EXPECT_EQ(layer->currentRect(), std::nullopt);
    (void)window->grab();
    EXPECT_EQ(layer->paints(), 0);
    // And a tile of no size toward a real one.
    target->setFixedSize(60, 60);
    auto* empty = new FlightLayer(*route, QRectF(10, 10, 44, 44), target, QPixmap(), window.get());
    EXPECT_EQ(empty->currentRect(), std::nullopt);
    EXPECT_TRUE(layer->currentRect());
    delete empty;
    delete layer;
}

TEST_F(PlayerSheetTest, TheSheetClosesWhenPlaybackEndsUnlessADialogLiesAboveIt)
{
    ASSERT_TRUE(masterWith({chaCha("item-1")}, "item-1"));
    NowPlayingBar* bar = barIn({390, 844}, 390, {false, false, 280});
    openSheets = true;
    QTest::mouseClick(bar->miniLayout()->tapArea(), Qt::LeftButton, {}, QPoint(4, 4));
    ASSERT_NE(sheet(), nullptr);
    // 844 × 0.92 is 776.48, rounded to 776.
    EXPECT_EQ(sheet()->box()->height(), qRound(844 * 0.92));

    // A dialog above it: the end of playback leaves the sheet where it is.
    auto prompt = test::startTask(ui::promptText(window.get(), QStringLiteral("Name")));
    QCoreApplication::processEvents();
    ASSERT_EQ(stack->routes().size(), 2u);
    peer.rooms().edit(roomId, [](RoomData& r) {
        r.activeItemId = std::nullopt;
        r.playing = false;
    });
    ASSERT_TRUE(activeOn(std::nullopt));
    // Gives a close that was put off to the event loop its chance to happen before the count is
    // taken.
    QCoreApplication::processEvents();
    EXPECT_EQ(stack->routes().size(), 2u);
    stack->pop();
    // With the dialog gone, a close that was merely postponed would show up here. The end of
    // playback counts only at the moment it happens.
    QCoreApplication::processEvents();
    ASSERT_EQ(stack->routes().size(), 1u) << "it stays after the dialog too";
    stack->pop();

    // As the top route it closes by itself when the item ends with nothing after it.
    peer.rooms().edit(roomId, [](RoomData& r) {
        r.activeItemId = "item-1";
        r.playing = true;
    });
    // The sheet needs an item to show, so the song has to be back before the bar is built and
    // tapped again.
    ASSERT_TRUE(activeOn("item-1"));
    bar = barIn({390, 844}, 390, {false, false, 280});
    QTest::mouseClick(bar->miniLayout()->tapArea(), Qt::LeftButton, {}, QPoint(4, 4));
    ASSERT_NE(sheet(), nullptr);
    peer.rooms().edit(roomId, [](RoomData& r) {
        r.activeItemId = std::nullopt;
        r.playing = false;
    });
    ASSERT_TRUE(activeOn(std::nullopt));
    QCoreApplication::processEvents();
    EXPECT_EQ(stack->top(), nullptr);
}

TEST_F(PlayerSheetTest, ASongShowsItsTitleBlockAndTempoAndABreakOnlyTheCountdownAndTheTransport)
{
    ItemData song = chaCha("item-1");
    song.detectedBpm = 128;
    song.title = "Quando, Quando, Quando (Extended Dance Version With A Long Name)";
    ASSERT_TRUE(masterWith({song, sheetBreak("pause", 30'000)}, "item-1"));
    ASSERT_TRUE(seekMaster(60s));
    // 128 × 1.015625 is 130, the value the badge is waited for below.
    master->player->setSpeed(1.015625);
    for (const QSize size : {QSize(390, 844), QSize(800, 1000)}) {
        NowPlayingBar* bar = barIn(size, size.width() == 390 ? 390 : 543, {false, false, 280});
        openSheets = true;
        QTest::mouseClick(bar->miniLayout()->tapArea(), Qt::LeftButton, {}, QPoint(4, 4));
        ExpandedPlayerSheet* open = sheet();
        ASSERT_NE(open, nullptr);
        ASSERT_TRUE(waitFor([&] { return open->badge() && open->badge()->value() == 130; }));
        EXPECT_NE(open->scrubRow(), nullptr);
        EXPECT_NE(open->speedSlider(), nullptr);
        EXPECT_NE(open->titleLabel(), nullptr);
        EXPECT_EQ(open->breakBox(), nullptr);
        // The inputs come to 342 by 764 in the small window and, with the width held at 640, to
        // 592 by 908 in the large one.
        const double side = sheetCoverSide(std::min(size.width(), 640) - 48, qRound(size.height() * 0.92) - 12);
        // The cover gives up height to the long title, the tempo and the controls: the speed slider,
        // the last of them, stands inside the sheet without scrolling.
        const int cover = open->coverFlight()->artwork()->cover()->width();
        // The fitted cover may be smaller than the side but not larger, and it keeps at least 96.
        // Its exact size depends on the height of the text, so only the range is checked.
        EXPECT_LE(cover, int(side));
        EXPECT_GE(cover, 96);
        // Mapped into the sheet's coordinates, the ones in which the box's geometry is given.
        const QRect speed(open->speedSlider()->mapTo(open, QPoint(0, 0)), open->speedSlider()->size());
        EXPECT_TRUE(open->box()->geometry().contains(speed)) << "the speed slider at " << speed.y() << "+" << speed.height();
        render(QStringLiteral("song_settled_%1x%2").arg(size.width()).arg(size.height()));

        // The break replaces the cover and the title block in place; the transport stays.
        peer.rooms().edit(roomId, [](RoomData& r) { r.activeItemId = "pause"; });
        ASSERT_TRUE(activeOn("pause"));
        // Moves playback 12.4 s into the 30 s break, so the picture shows a countdown in progress
        // and not a full one.
        time.advance(12'400ms);
        QCoreApplication::processEvents();
        // Comparing the pointer shows that the sheet was filled anew and not closed and reopened.
        ASSERT_EQ(sheet(), open) << "the same sheet";
        ASSERT_NE(open->breakBox(), nullptr);
        EXPECT_EQ(open->breakBox()->height(), 220);
        // The box takes the cover's full side, not the fitted one, as the title and the tempo no
        // longer ask for room.
        EXPECT_EQ(open->breakBox()->width(), int(side));
        EXPECT_NE(open->countdown(), nullptr);
        EXPECT_EQ(open->scrubRow(), nullptr);
        EXPECT_EQ(open->speedSlider(), nullptr);
        EXPECT_EQ(open->titleLabel(), nullptr);
        EXPECT_EQ(open->badge(), nullptr);
        EXPECT_NE(open->playPause(), nullptr);
        render(QStringLiteral("break_%1x%2").arg(size.width()).arg(size.height()));
        stack->pop();
        // The song is made active again so that the next window size starts with it.
        peer.rooms().edit(roomId, [](RoomData& r) { r.activeItemId = "item-1"; });
        ASSERT_TRUE(activeOn("item-1"));
    }
}

// Routine updates must change the widgets in place. If the sheet were rebuilt for them, the
// keyboard focus would be lost with the button that held it.
TEST_F(PlayerSheetTest, PositionStateAndRoomUpdatesKeepTheSheetsWidgetsAndItsFocus)
{
    ASSERT_TRUE(masterWith({chaCha("item-1"), chaCha("item-2")}, "item-1"));
    NowPlayingBar* bar = barIn({390, 844}, 390, {false, false, 280});
    openFromMini(bar);
    ExpandedPlayerSheet* open = sheet();
    ASSERT_NE(open, nullptr);
    time.advance(1s);
    QCoreApplication::processEvents();
    ASSERT_NE(open->playPause(), nullptr);
    QWidget* focused = open->playPause()->button();
    focused->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(focused->hasFocus());
    const int rebuilds = open->rebuilds();
    // The pointers themselves are kept, so the later comparison notices a widget that was
    // replaced, added or moved in the order, even if the new one looks the same.
    const QList<QWidget*> widgets = open->box()->findChildren<QWidget*>();
    // Runs after each update: pending events first, so that a delayed rebuild would be caught,
    // then the sheet, the count, the widgets and the focus. The step's name is added to any
    // failure.
    const auto same = [&](const char* step) {
        SCOPED_TRACE(step);
        QCoreApplication::processEvents();
        EXPECT_EQ(sheet(), open);
        EXPECT_EQ(open->rebuilds(), rebuilds);
        EXPECT_EQ(open->box()->findChildren<QWidget*>(), widgets) << "the same widgets stand";
        EXPECT_TRUE(focused->hasFocus());
    };
    // The position runs on.
    time.advance(5s);
    same("ticks");
    ASSERT_TRUE(seekMaster(90s));
    same("seek");
    test::startTask(master->player->pause());
    // The pause goes through a task, so the state is waited for; checking at once could pass
    // before anything had happened.
    ASSERT_TRUE(waitFor([&] { return !master->state().playing(); }));
    same("pause");
    test::startTask(master->player->play());
    ASSERT_TRUE(waitFor([&] { return master->state().playing(); }));
    same("play");
    // The room is published again with the same entry (a song added after it, outside its round).
    peer.rooms().edit(roomId, [](RoomData& r) { r.queue.push_back(ItemData{"item-3", "song-item-3", 180'000}); });
    // Waits until the master's own copy of the room has the third entry, which proves that the
    // update arrived before the widgets are compared.
    ASSERT_TRUE(waitFor([&] { return master->room.value() && master->room.value()->queue().size() == 3; }));
    same("room update");
    // Another song is another build.
    peer.rooms().edit(roomId, [](RoomData& r) { r.activeItemId = "item-2"; });
    ASSERT_TRUE(activeOn("item-2"));
    QCoreApplication::processEvents();
    // Exactly one more: the change of song is a single rebuild, and the updates before it added
    // none.
    EXPECT_EQ(open->rebuilds(), rebuilds + 1);
}

} // namespace
} // namespace fc::screens
