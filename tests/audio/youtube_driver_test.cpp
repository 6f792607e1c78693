// The video bridge's driver against the test peer's player pages and relay, with the scripted page
// client on virtual time: the main road (play, the page's reports, interpolation, pause, seek, rate,
// the fade then pause), and the edge cases of starts, answers, reports and the page address.
#include "youtube_fixture.h"

#include "util/log.h"

#include <QUrlQuery>

using namespace std::chrono_literals;

namespace fc {
namespace {

using audio::YouTubeAvailability;
using protocol::Json;
using test::PeerPlayerPages;

// Runs the driver of the fixture's first device against the test peer and checks each step from
// several sides: the driver's own state, the commands the relay passed on, the page's state and
// the raw requests. A driver call is started as a task. waitFor then runs the event loop until
// network answers and reports have landed, while timers move only when the test advances virtual
// time, so positions can be compared exactly. State reaches the driver by two roads: a scripted
// page connected with openPage(), or report(), which puts a bridge report straight into the
// device's holder. A room must be entered first, since that creates the device and driver the
// other helpers use.
class YouTubeDriverTest : public test::YouTubeBridgeTest {
protected:
    // A master in a room whose active item is a video, so the driver interpolates.
    void enterVideoRoom()
    {
        // The false keeps the driver detached from the device's player, so the commands a test
        // counts come from its own calls.
        ASSERT_TRUE(enterRoom({{"clip", "youtube"}}, false));
        // enterRoom numbers its items from the queue length, so the single clip queued above is
        // "item-1".
        ASSERT_TRUE(edit([](auto& room) { room.activeItemId = "item-1"; }));
    }
    // play() on a connected page, until the page's report confirmed the start.
    void playConfirmed(const QString& videoId, Millis start = 0ms)
    {
        // The task ends with the answer to the play command, while `starting` ends with the page's
        // later report. Waiting for both keeps a test from going on with a start that is sent but
        // not yet confirmed.
        auto played = test::startTask(driver().play(start, videoId));
        ASSERT_TRUE(waitFor([&] { return played->done && !driver().value().starting; }));
        ASSERT_TRUE(played->value.value_or(false));
    }
    std::vector<Json> relayedBodies(const std::string& name) const
    {
        // Keeps the order in which the relay passed the commands on, so back() is the latest body
        // and the volume list can be checked for its direction.
        std::vector<Json> out;
        for (const auto& relayed : pages.relayed()) {
            if (relayed.command == name)
                out.push_back(relayed.body);
        }
        return out;
    }
};

TEST_F(YouTubeDriverTest, PlaysThroughThePageAndFollowsItsReports)
{
    enterVideoRoom();
    // Capturing starts before the page connects, so the token check at the end covers the
    // connection and every command of this test.
    log::LogCapture logs;
    ASSERT_TRUE(openPage());
    playConfirmed(QStringLiteral("v-clip"), 5'000ms);
    EXPECT_EQ(page.videoId(), "v-clip");
    EXPECT_EQ(relayedBodies("play").at(0), (Json{{"videoId", "v-clip"}, {"positionMs", 5000}}));
    auto s = driver().value();
    EXPECT_EQ(s.availability, YouTubeAvailability::ready);
    EXPECT_EQ(s.activeVideoId, QStringLiteral("v-clip"));
    EXPECT_TRUE(s.playing);
    EXPECT_EQ(s.duration, Millis(PeerPlayerPages::kDefaultLengthMs));
    EXPECT_TRUE(driver().interpolating());

    // Between reports the position moves on by itself.
    time.advance(1'000ms);
    // 5'000 ms from the start plus 1'000 ms at rate 1 gives 6'000 ms. Virtual time stands still
    // while the test waits for the network, so no tolerance is needed.
    EXPECT_EQ(driver().value().position, 6'000ms);

    auto paused = test::startTask(driver().pause());
    ASSERT_TRUE(waitFor([&] { return paused->done && !page.playing(); }));
    EXPECT_TRUE(*paused->value);
    // The wait above covers the command's answer and the page; the driver's own state follows with
    // the page's report, so it gets a wait of its own.
    ASSERT_TRUE(waitFor([&] { return !driver().value().playing && !driver().interpolating(); }));

    auto seeked = test::startTask(driver().seek(60'000ms));
    ASSERT_TRUE(waitFor([&] { return seeked->done && page.positionMs() == 60'000; }));
    // Playback is paused here, so nothing is added to the position and it equals the seek target
    // exactly.
    EXPECT_EQ(driver().value().position, 60'000ms);

    // nullopt means the change belongs to no particular start; the test on rates covers what a
    // token does.
    auto rated = test::startTask(driver().setPlaybackRate(1.1, std::nullopt));
    ASSERT_TRUE(waitFor([&] { return rated->done && page.rate() == 1.1; }));
    auto resumed = test::startTask(driver().resume());
    ASSERT_TRUE(waitFor([&] { return resumed->done && page.playing() && driver().value().playing; }));
    ASSERT_TRUE(waitFor([&] { return driver().interpolating(); }));
    time.advance(1'000ms);
    // The position runs at the playback rate: 60'000 ms from the seek plus 1'000 ms times 1.1 is
    // 61'100 ms. This is why the wait above asks for interpolation before time is advanced.
    EXPECT_EQ(driver().value().position, 61'100ms);

    // The fade steps the volume down over 3 s, then pauses and restores the volume for the next song.
    auto fading = test::startTask(driver().fadeOutAndPause());
    // The task ends at once and the fade goes on from timers, so a finished task does not mean
    // that the page has been paused.
    ASSERT_TRUE(fading->done);
    // 40 steps of 80 ms make 3'200 ms, just past the 3 s fade. Events are processed after each
    // step so that the volume commands can leave while the fade runs.
    for (int step = 0; step < 40; ++step) {
        time.advance(80ms);
        QCoreApplication::processEvents();
    }
    // "volume" is also the last command during the fade itself; only together with a stopped page
    // does it mark the final restore.
    ASSERT_TRUE(waitFor([&] { return !page.playing() && page.commands().endsWith(QStringLiteral("volume")); }));
    EXPECT_EQ(page.volume(), 1.0);
    std::vector<double> volumes;
    for (const auto& body : relayedBodies("volume"))
        volumes.push_back(body.at("volume").get<double>());
    // The checks below leave out the last entry and index the one before it, so the list must not
    // be too short.
    ASSERT_GE(volumes.size(), 3u);
    // The last entry is the restore to 1.0 and is left out of the comparison. Equal neighbours
    // pass, a rise does not. The entry before the restore is the fade's last step, which must be
    // close to silence.
    EXPECT_TRUE(std::is_sorted(volumes.begin(), volumes.end() - 1, std::greater<>())) << "the fade only falls";
    EXPECT_LT(volumes.at(volumes.size() - 2), 0.1);
    // The pause has to come before the restored volume; the other way round the song would be
    // heard at full volume again before it stops.
    const QStringList tail = page.commands().mid(page.commands().size() - 2);
    EXPECT_EQ(tail, (QStringList{QStringLiteral("pause"), QStringLiteral("volume")}));

    // The page address carries the bridge token: nothing the driver does writes it to the log.
    for (const QString& line : logs.lines())
        EXPECT_FALSE(line.contains(QStringLiteral("bt="))) << line.toStdString();
}

TEST_F(YouTubeDriverTest, TransportDuringAFadeStopsItAndSaysWhetherTheVolumeComesBack)
{
    enterVideoRoom();
    ASSERT_TRUE(openPage());
    playConfirmed(QStringLiteral("v-clip"));
    struct Case {
        const char* name;
        std::function<QCoro::Task<bool>()> call;
        QStringList commands; // what the page is told once the fade has run for a second
        bool fullVolume;
    };
    const std::vector<Case> cases{
        {"seek keeps the faded volume", [&] { return driver().seek(20'000ms); }, {"seek"}, false},
        {"pause restores it after pausing", [&] { return driver().pause(); }, {"pause", "volume"}, true},
        {"resume restores it before resuming", [&] { return driver().resume(); }, {"volume", "resume"}, true},
    };
    // The cases share one page and run in this order, each from the state the last one left. After
    // the seek the volume is still lowered when the second fade starts, and after the pause the
    // page is paused when the third one starts.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto fading = test::startTask(driver().fadeOutAndPause());
        ASSERT_TRUE(fading->done);
        // 12 steps of 80 ms are 960 ms, so about a third of the fade has passed when the transport
        // call arrives.
        for (int step = 0; step < 12; ++step) {
            time.advance(80ms);
            QCoreApplication::processEvents();
        }
        // Page and driver agree on the volume once no volume command is still on its way. Without
        // this a late one would be counted after `before` and spoil the comparison of commands.
        ASSERT_TRUE(waitFor([&] { return page.volume() == driver().volume() && driver().volume() < 0.8; }));
        const auto before = page.commands().size();
        auto done = test::startTask(c.call());
        ASSERT_TRUE(waitFor([&] { return done->done && page.commands().size() == before + c.commands.size(); }));
        EXPECT_EQ(page.commands().mid(before), c.commands);
        EXPECT_EQ(page.volume() == 1.0, c.fullVolume);
        // Long enough for the rest of the fade to run if its timer were still alive; any step or
        // final pause would raise the command count.
        time.advance(3'000ms);
        QCoreApplication::processEvents();
        EXPECT_EQ(page.commands().size(), before + c.commands.size()) << "the fade is over";
    }
}

TEST_F(YouTubeDriverTest, AnswersOtherThan204AreFailuresWithTheServersOrTheFallbackText)
{
    struct Case {
        const char* name;
        test::PeerHttpAnswer answer;
        QString code;
        QString message;
    };
    // Only 204 counts as success, so even a 200 fails. Code and message are taken when they are
    // texts; the 7 and the null of the 502 are both replaced by the fallback, whose text carries
    // the status.
    const std::vector<Case> cases{
        {"200 without a body", test::PeerHttpAnswer::text(200, ""), "playback_failed", "YouTube playback failed (200)."},
        {"500 with code and message", test::PeerHttpAnswer::json(500, R"({"code":"quota","message":"Try later."})"),
         "quota", "Try later."},
        {"502 whose fields are not texts", test::PeerHttpAnswer::json(502, R"({"code":7,"message":null})"),
         "playback_failed", "YouTube playback failed (502)."},
        {"400 with an unreadable body", test::PeerHttpAnswer::text(400, "<html>"), "playback_failed",
         "YouTube playback failed (400)."},
    };
    enterVideoRoom();
    ASSERT_TRUE(openPage());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The queued answer takes the relay's place for one request, so the play command does not
        // reach the page.
        http.queueAnswer("POST", "/api/youtube/playback/play", c.answer);
        auto played = test::startTask(driver().play(0ms, QStringLiteral("v-clip")));
        ASSERT_TRUE(waitFor([&] { return played->done; }));
        EXPECT_FALSE(*played->value);
        EXPECT_EQ(driver().value().errorCode, c.code);
        EXPECT_EQ(driver().value().errorMessage, c.message);
        EXPECT_FALSE(driver().value().starting);
        // A failed command says nothing about the page's connection, so the bridge stays ready and
        // the next case can send at once.
        EXPECT_EQ(driver().value().availability, YouTubeAvailability::ready);
    }
    // Quiet commands leave the error alone; a reported command's 204 clears it.
    http.queueAnswer("POST", "/api/youtube/playback/volume", test::PeerHttpAnswer::text(500, ""));
    // The error still standing is that of the last case above. The failing volume command must not
    // clear it; the pause below gets the relay's own 204 and does.
    auto volume = test::startTask(driver().setVolume(0.5));
    ASSERT_TRUE(waitFor([&] { return volume->done; }));
    EXPECT_TRUE(driver().value().errorCode);
    auto paused = test::startTask(driver().pause());
    ASSERT_TRUE(waitFor([&] { return paused->done; }));
    EXPECT_TRUE(*paused->value);
    EXPECT_FALSE(driver().value().errorCode);
}

TEST_F(YouTubeDriverTest, ABridgeOfflineAnswerWaitsForThePageAndSendsPlayOnceMore)
{
    enterVideoRoom();
    ASSERT_TRUE(openPage());
    http.queueAnswer("POST", "/api/youtube/playback/play",
                     test::PeerHttpAnswer::json(409, R"({"code":"bridge_offline","message":"No page."})"));
    auto played = test::startTask(driver().play(0ms, QStringLiteral("v-clip")));
    ASSERT_TRUE(waitFor([&] { return driver().value().availability == YouTubeAvailability::bridgeOffline; }));
    EXPECT_FALSE(driver().value().playing);
    EXPECT_EQ(driver().value().errorCode, QStringLiteral("bridge_offline"));
    // Ten polls of 200 ms: the start keeps looking for the page and does not send again while the
    // bridge is offline.
    advance(2'000ms);
    EXPECT_FALSE(played->done) << "still waiting for the page";
    EXPECT_TRUE(pages.relayedNames().empty());

    page.report(); // the page is back
    ASSERT_TRUE(waitFor([&] { return driver().value().availability == YouTubeAvailability::ready; }));
    // The waiting start looks at the availability only once per poll, so time must move one poll
    // further before it can notice the page and send.
    advance(kPoll);
    ASSERT_TRUE(waitFor([&] { return played->done; }));
    EXPECT_TRUE(*played->value);
    // Two requests but one relayed command: the first was used up by the queued 409, the second
    // went through the relay.
    EXPECT_EQ(http.requestsTo("POST", "/api/youtube/playback/play").size(), 2);
    EXPECT_EQ(pages.relayedNames(), std::vector<std::string>{"play"});
}

TEST_F(YouTubeDriverTest, WithoutAPageAStartWaitsTwelveSecondsThenGivesUpWithTheTextOfItsDevice)
{
    enterVideoRoom();
    // The master's hidden view loads the page by itself: nothing is opened, and nothing is sent.
    auto played = test::startTask(driver().play(0ms, QStringLiteral("v-clip")));
    // 11'800 ms is 59 polls, still short of the limit of twelve seconds; the 400 ms below bring
    // the total to 12'200 ms and pass it.
    advance(11'800ms);
    EXPECT_FALSE(played->done);
    advance(400ms);
    ASSERT_TRUE(waitFor([&] { return played->done; }));
    EXPECT_FALSE(*played->value);
    EXPECT_EQ(driver().value().errorMessage, QStringLiteral("Connecting the YouTube player\u2026 try again in a moment."));
    EXPECT_FALSE(driver().value().starting);
    EXPECT_TRUE(a().urlOpener.opened().isEmpty());
    EXPECT_TRUE(http.requestsTo("POST", "/api/youtube/playback/play").isEmpty());

    // Elsewhere the page opens in the browser, with the user and a fresh bridge token.
    struct Case {
        test::FakeUrlOpener::Outcome outcome;
        QString message;
    };
    const std::vector<Case> cases{
        {test::FakeUrlOpener::Outcome::Refused,
         "The browser blocked the YouTube player tab \u2014 open it with the button on the now-playing bar."},
        {test::FakeUrlOpener::Outcome::Throws, "Could not open browser: no URL handler available"},
        {test::FakeUrlOpener::Outcome::Opened,
         "The YouTube player tab didn't connect \u2014 check the tab that just opened, then try again."},
    };
    // With another connection as master, this device has no hidden view to rely on, so from here a
    // start opens a browser tab.
    ASSERT_TRUE(edit([](auto& room) { room.masterConnId = "conn-elsewhere"; }));
    for (const auto& c : cases) {
        a().urlOpener.setOutcome(c.outcome);
        const qsizetype opened = a().urlOpener.opened().size();
        auto again = test::startTask(driver().play(0ms, QStringLiteral("v-clip"), driver().prepareStart()));
        // The address needs a bridge token from the server, which is a network step. The test
        // waits for the opener before moving time, and compares counts because the list of opened
        // addresses grows from case to case.
        ASSERT_TRUE(waitFor([&] { return a().urlOpener.opened().size() > opened; }));
        advance(12'200ms);
        ASSERT_TRUE(waitFor([&] { return again->done; }));
        EXPECT_FALSE(*again->value);
        EXPECT_EQ(driver().value().errorMessage, c.message);
        const QUrl address = a().urlOpener.opened().back();
        EXPECT_EQ(address.path(), QStringLiteral("/youtube-player.html"));
        EXPECT_EQ(QUrlQuery(address).queryItemValue(QStringLiteral("userId")), QString::fromStdString(userId()));
        EXPECT_TRUE(QUrlQuery(address).queryItemValue(QStringLiteral("bt")).startsWith(QStringLiteral("bridge-")));
        EXPECT_FALSE(QUrlQuery(address).hasQueryItem(QStringLiteral("embedded")));
    }
}

TEST_F(YouTubeDriverTest, PauseDuringAPendingStartAbandonsIt)
{
    enterVideoRoom();
    // Still waiting for the page: the start gives up at its next check and sends nothing.
    auto waiting = test::startTask(driver().play(0ms, QStringLiteral("v-clip")));
    const int token = driver().currentStartToken();
    auto paused = test::startTask(driver().pause());
    // Done without a pass of the event loop: with no page connected, the pause has no command to
    // send and succeeds at once.
    ASSERT_TRUE(paused->done);
    EXPECT_TRUE(*paused->value) << "nothing to pause on a page that is not there";
    // The pause moves the start token on, which is how the waiting start learns that it has been
    // overtaken.
    EXPECT_GT(driver().currentStartToken(), token);
    EXPECT_FALSE(driver().value().starting);
    // The page connects only after the pause, so the start finds a ready page at its next poll and
    // must still send nothing.
    ASSERT_TRUE(openPage());
    advance(kPoll);
    ASSERT_TRUE(waitFor([&] { return waiting->done; }));
    EXPECT_FALSE(*waiting->value);
    EXPECT_TRUE(pages.relayedNames().empty());

    // Already sent: the start returns its command's answer and leaves `starting` to the newer one.
    page.holdStarts = true;
    auto sent = test::startTask(driver().play(0ms, QStringLiteral("v-clip")));
    ASSERT_TRUE(waitFor([&] { return page.commands().contains(QStringLiteral("play")); }));
    const int prepared = driver().prepareStart();
    auto paused2 = test::startTask(driver().pause());
    ASSERT_TRUE(waitFor([&] { return sent->done && paused2->done; }));
    EXPECT_TRUE(*sent->value);
    // The pause overtakes the start prepared just before it too, not only the one already sent.
    EXPECT_NE(driver().currentStartToken(), prepared);
    EXPECT_FALSE(driver().value().starting);
    EXPECT_EQ(pages.relayedNames(), (std::vector<std::string>{"play", "pause"}));
}

TEST_F(YouTubeDriverTest, CuesEachNextVideoOnceAndNeverTheActiveOne)
{
    enterVideoRoom();
    ASSERT_TRUE(openPage());
    playConfirmed(QStringLiteral("v-clip"));
    // The repeated "v-next" is already cued and "v-clip" is the active video, so just "v-next" and
    // "v-other" go out, once each.
    for (const char* id : {"v-next", "v-next", "v-clip", "", "v-other"}) {
        auto cue = test::startTask(driver().cueNext(QString::fromLatin1(id)));
        ASSERT_TRUE(waitFor([&] { return cue->done; }));
    }
    std::vector<std::string> cued;
    for (const auto& body : relayedBodies("cue-next")) {
        EXPECT_EQ(body.at("positionMs"), 0);
        cued.push_back(body.at("videoId").get<std::string>());
    }
    EXPECT_EQ(cued, (std::vector<std::string>{"v-next", "v-other"}));
    // A new start forgets what was cued.
    playConfirmed(QStringLiteral("v-other"));
    auto cue = test::startTask(driver().cueNext(QStringLiteral("v-next")));
    // Two cues were relayed before the new start. "v-next" was among them, so a third one shows
    // that the start cleared the memory.
    ASSERT_TRUE(waitFor([&] { return cue->done && relayedBodies("cue-next").size() == 3; }));
}

TEST_F(YouTubeDriverTest, RatesAreClampedAndAnOldStartTokenChangesNothing)
{
    enterVideoRoom();
    ASSERT_TRUE(openPage());
    struct Case {
        double asked;
        bool oldToken; // the start that gave the token has been overtaken
        double rate;
    };
    // The range is 0.25 to 2.0: 2.5 becomes 2.0 and 0.1 becomes 0.25. The last case relies on the
    // one before it: 1.7 with an overtaken token sends nothing and leaves the rate at 1.1.
    const std::vector<Case> cases{{2.5, false, 2.0}, {0.1, false, 0.25}, {1.1, false, 1.1}, {1.7, true, 1.1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        const std::size_t before = relayedBodies("rate").size();
        const int token = driver().prepareStart();
        if (c.oldToken)
            driver().prepareStart();
        // Ends the pending start without making its token old: in the first three cases the rate
        // still goes out with that token. Only another prepareStart overtakes it.
        driver().cancelStart();
        auto rated = test::startTask(driver().setPlaybackRate(c.asked, token));
        ASSERT_TRUE(waitFor([&] { return rated->done; }));
        EXPECT_DOUBLE_EQ(driver().playbackRate(), c.rate);
        ASSERT_EQ(relayedBodies("rate").size(), before + (c.oldToken ? 0 : 1));
        // For the old token this reads the body of the case before, which is the rate that must
        // still hold.
        EXPECT_DOUBLE_EQ(relayedBodies("rate").back().at("rate").get<double>(), c.rate);
    }
}

TEST_F(YouTubeDriverTest, ReportsMoveTheStateOnlyForTheStartThatIsPending)
{
    enterVideoRoom();
    using Fields = protocol::YouTubeBridgeState::Fields;
    report(Fields{.online = true, .playing = true, .positionMs = 10'000, .durationMs = 200'000, .videoId = "v-a"});
    ASSERT_TRUE(driver().interpolating());
    ASSERT_EQ(driver().value().position, 10'000ms);

    // After prepareStart a report of the previous video moves nothing.
    driver().prepareStart();
    EXPECT_TRUE(driver().value().playing);
    report(Fields{.online = true, .playing = true, .positionMs = 80'000, .videoId = "v-a"});
    EXPECT_EQ(driver().value().position, 10'000ms);
    EXPECT_TRUE(driver().value().playing);
    EXPECT_TRUE(driver().value().starting);
    EXPECT_FALSE(driver().interpolating());
    driver().cancelStart();

    // The pending video, loaded but paused: its id and length, still starting, no interpolation; once
    // it plays the start is confirmed.
    ASSERT_TRUE(openPage());
    page.holdStarts = true;
    pages.setVideoLength("v-b", 200'000);
    auto played = test::startTask(driver().play(0ms, QStringLiteral("v-b"), driver().prepareStart()));
    // A finished task shows only that the command was answered; the video id comes with the page's
    // report, so both are awaited.
    ASSERT_TRUE(waitFor([&] { return played->done && driver().value().activeVideoId == QStringLiteral("v-b"); }));
    EXPECT_EQ(driver().value().duration, 200'000ms);
    EXPECT_TRUE(driver().value().starting);
    EXPECT_FALSE(driver().interpolating());
    page.startPlayback();
    ASSERT_TRUE(waitFor([&] { return !driver().value().starting; }));
    EXPECT_TRUE(driver().interpolating());

    // Smoothing: a report 1 s behind is kept back, 2 s behind moves the position.
    time.advance(5'000ms);
    // With 5'000 ms shown, a report of 4'000 ms changes nothing and one of 3'000 ms is taken over.
    // Small steps back are held off so that the position does not jitter, while a real jump gets
    // through.
    const Millis shown = driver().value().position;
    report(Fields{.online = true, .playing = true, .positionMs = (shown - 1'000ms).count(), .videoId = "v-b"});
    EXPECT_EQ(driver().value().position, shown);
    report(Fields{.online = true, .playing = true, .positionMs = (shown - 2'000ms).count(), .videoId = "v-b"});
    EXPECT_EQ(driver().value().position, shown - 2'000ms);

    // Offline: the page and its video are forgotten; the error stays.
    report(Fields{.online = false});
    EXPECT_EQ(driver().value().availability, YouTubeAvailability::bridgeOffline);
    EXPECT_FALSE(driver().value().activeVideoId);
    EXPECT_FALSE(driver().interpolating());
    // The active item is still a video after this edit, so the room alone would allow
    // interpolation; the offline bridge must keep it stopped.
    ASSERT_TRUE(edit([](auto& room) { room.name = "Floor 2"; }));
    EXPECT_FALSE(driver().interpolating()) << "a room update does not restart it";
}

TEST_F(YouTubeDriverTest, PlayerErrorsBecomeTheirCodeAndText)
{
    enterVideoRoom();
    using Fields = protocol::YouTubeBridgeState::Fields;
    // 101 and 150 share one text but keep their own codes, "yt_101" and "yt_150". 3 has no text of
    // its own and gets the general one with its number.
    const std::vector<std::pair<std::int64_t, QString>> cases{
        {2, "YouTube rejected the video id."},
        {5, "The browser hit a YouTube player error. Refresh the YouTube player tab."},
        {100, "This YouTube video is unavailable (removed or private)."},
        {101, "This video's owner has disabled playback in embedded players. Pick a different video."},
        {150, "This video's owner has disabled playback in embedded players. Pick a different video."},
        {3, "YouTube playback error (code 3)."},
    };
    for (const auto& [code, text] : cases) {
        report(Fields{.online = true, .playing = false, .videoId = "v-x", .errorCode = code});
        EXPECT_EQ(driver().value().errorCode, QStringLiteral("yt_%1").arg(code));
        EXPECT_EQ(driver().value().errorMessage, text);
    }
    // A report without an error code clears the error, so an error lasts no longer than the page
    // reports it.
    report(Fields{.online = true, .playing = false, .videoId = "v-x"});
    EXPECT_FALSE(driver().value().errorCode);

    // Through the page: a video the page cannot play fails its start with its text. (A refusal of
    // embedding moves the video to the site's watch page instead.)
    ASSERT_TRUE(openPage());
    pages.setVideoError("v-gone", 100);
    auto played = test::startTask(driver().play(0ms, QStringLiteral("v-gone")));
    ASSERT_TRUE(waitFor([&] { return played->done && driver().value().errorCode == QStringLiteral("yt_100"); }));
    // 100 means the video is unavailable, not that embedding is refused, so the driver must not
    // switch to the watch page.
    EXPECT_FALSE(driver().inWatchMode());
    EXPECT_FALSE(driver().value().starting);
}

TEST_F(YouTubeDriverTest, ALocalSeekOutlastsStaleReportsForItsWindow)
{
    enterVideoRoom();
    using Fields = protocol::YouTubeBridgeState::Fields;
    // The video is reported as paused, so any change of position below comes from the seek or a
    // report and not from passing time.
    report(Fields{.online = true, .playing = false, .positionMs = 10'000, .videoId = "v-clip"});
    // No page answers the command; the expectation stands all the same.
    auto seeked = test::startTask(driver().seek(60'000ms));
    // The new position shows at once, before the command has been answered.
    EXPECT_EQ(driver().value().position, 60'000ms);
    ASSERT_TRUE(waitFor([&] { return seeked->done; }));
    report(Fields{.online = true, .playing = false, .positionMs = 10'000, .videoId = "v-clip"});
    EXPECT_EQ(driver().value().position, 60'000ms);
    // 61'000 ms is close enough to the 60'000 ms asked for to fulfil the expectation. The same
    // 10'000 ms report that was ignored before is then accepted. Virtual time does not move here,
    // so it is the match that ends the expectation, not the end of its window.
    report(Fields{.online = true, .playing = false, .positionMs = 61'000, .videoId = "v-clip"});
    EXPECT_EQ(driver().value().position, 61'000ms);
    report(Fields{.online = true, .playing = false, .positionMs = 10'000, .videoId = "v-clip"});
    EXPECT_EQ(driver().value().position, 10'000ms) << "the expectation ended";
}

TEST_F(YouTubeDriverTest, ThePageAddressCarriesTheUserTheTokenAndTheEmbeddedFlag)
{
    ASSERT_TRUE(enterRoom({}, false));
    const QString base = wsUrlToHttpBase(front.wsUrl().toString());
    const QString user = QString::fromStdString(userId());
    // No token has been fetched yet, so the address lacks `bt`. Resolving it below gets one, and
    // afterwards the plain call includes it as well.
    EXPECT_EQ(driver().playerPageUrl(false), base + "/youtube-player.html?userId=" + user);
    auto resolved = test::startTask(driver().resolvePlayerPageUrl(true));
    ASSERT_TRUE(waitFor([&] { return resolved->done; }));
    EXPECT_EQ(*resolved->value, base + "/youtube-player.html?userId=" + user + "&bt=bridge-1&embedded=1");
    EXPECT_EQ(driver().playerPageUrl(false), base + "/youtube-player.html?userId=" + user + "&bt=bridge-1");

    // Nobody signed in: no address, no tab, and no command leaves.
    signedIn = false;
    EXPECT_FALSE(driver().playerPageUrl(true));
    auto tab = test::startTask(driver().openPlayerTab());
    ASSERT_TRUE(tab->done);
    EXPECT_FALSE(*tab->value);
    // Drops the requests recorded so far, so the empty list below speaks for the volume command
    // alone.
    http.clearRequests();
    auto seek = test::startTask(driver().setVolume(0.3));
    ASSERT_TRUE(seek->done);
    EXPECT_TRUE(http.requests().isEmpty());
}

} // namespace
} // namespace fc
