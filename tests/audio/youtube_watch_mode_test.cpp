// The video driver's watch mode against the test peer's scripted page on virtual time, with a
// recording stand-in for the watch host's page: a video that refuses the embedded player moves to
// the site's watch page, the page's reports drive the state, commands become page scripts, a lost
// view resumes where it stood, and the next play() leaves watch mode for the bridge again.
#include "youtube_fixture.h"

#include "audio/bridges/web_view_host_epoch.h"
#include "util/log.h"

using namespace std::chrono_literals;

namespace fc {
namespace {

using audio::YouTubeAvailability;

// The watch host's page as the driver sees it: what it was told to load and to run.
class RecordingWatchPage final : public audio::WatchPageController {
public:
    void load(const QUrl& url) override { loads.push_back(url.toString()); }
    void evaluate(const QString& script) override { scripts.push_back(script); }
    std::vector<QString> loads;
    std::vector<QString> scripts;
};

class YouTubeWatchModeTest : public test::YouTubeBridgeTest {
protected:
    void SetUp() override
    {
        YouTubeBridgeTest::SetUp();
        ASSERT_TRUE(enterRoom({{"clip", "youtube"}}, false));
        ASSERT_TRUE(edit([](auto& room) { room.activeItemId = "item-1"; }));
        pages.setVideoError("v-locked", 150);
        ASSERT_TRUE(openPage());
    }
    void TearDown() override
    {
        driver().detachWatchController(&watchPage);
        YouTubeBridgeTest::TearDown();
    }
    // play() of a video the embedded player refuses; true once the driver is in watch mode.
    bool playLocked(Millis start)
    {
        auto played = test::startTask(driver().play(start, QStringLiteral("v-locked")));
        return waitFor([&] { return played->done && driver().inWatchMode(); });
    }
    void playConfirmedClip()
    {
        auto played = test::startTask(driver().play(0ms, QStringLiteral("v-clip")));
        ASSERT_TRUE(waitFor([&] { return played->done && !driver().value().starting; }));
    }
    void watchReport(QVariantMap message) { driver().onWatchState(message); }
    QString watchUrl(const QString& id) { return driver().videoSite().watchUrl(id).toString(); }

    RecordingWatchPage watchPage;
};

TEST_F(YouTubeWatchModeTest, AnEmbeddingRefusalMovesTheVideoToTheWatchPageWhereItsReportsRule)
{
    ASSERT_TRUE(playLocked(30'000ms));
    // No view yet: the state says playing at once, the page loads when the host attaches one.
    auto s = driver().value();
    EXPECT_EQ(s.availability, YouTubeAvailability::ready);
    EXPECT_TRUE(s.playing);
    EXPECT_EQ(s.activeVideoId, QStringLiteral("v-locked"));
    EXPECT_FALSE(s.errorCode.has_value()) << s.errorCode->toStdString();
    driver().attachWatchController(&watchPage);
    ASSERT_EQ(watchPage.loads, std::vector<QString>{watchUrl(QStringLiteral("v-locked"))});
    EXPECT_TRUE(watchPage.loads[0].endsWith(QStringLiteral("/watch?v=v-locked")));
    driver().onWatchPageLoaded();
    ASSERT_EQ(watchPage.scripts.size(), 1u);
    EXPECT_TRUE(watchPage.scripts[0].contains(QStringLiteral("var s=30;"))) << watchPage.scripts[0].toStdString();

    // The page's reports (once the start's own expectation has run out): a missing "paused" counts
    // as paused, a 0 duration keeps the old one.
    time.advance(2'000ms);
    watchReport({{"positionMs", 35'000.4}, {"durationMs", 240'000.0}, {"paused", false}});
    s = driver().value();
    EXPECT_TRUE(s.playing);
    EXPECT_FALSE(s.starting);
    EXPECT_EQ(s.position, 35'000ms);
    EXPECT_EQ(s.duration, 240'000ms);
    EXPECT_TRUE(driver().interpolating());
    time.advance(2'000ms); // past the playing flag's expectation
    watchReport({{"positionMs", 40'000}, {"durationMs", 0}});
    s = driver().value();
    EXPECT_FALSE(s.playing);
    EXPECT_EQ(s.position, 40'000ms);
    EXPECT_EQ(s.duration, 240'000ms);
    EXPECT_FALSE(driver().interpolating());

    // The bridge no longer matters: its page going away, the hidden host crashing and cues change
    // nothing, and nothing goes out over REST.
    const auto relayedBefore = pages.relayed().size();
    page.close();
    ASSERT_TRUE(waitFor([&] {
        const auto& bridge = a().youtubeBridgeState.value();
        return bridge && !bridge->online();
    }));
    driver().onPlayerHostCrashed();
    auto cued = test::startTask(driver().cueNext(QStringLiteral("v-next")));
    ASSERT_TRUE(cued->done);
    EXPECT_EQ(driver().value().availability, YouTubeAvailability::ready);
    EXPECT_EQ(driver().value().activeVideoId, QStringLiteral("v-locked"));
    EXPECT_EQ(pages.relayed().size(), relayedBefore);
}

TEST_F(YouTubeWatchModeTest, CommandsBecomePageScriptsAndFadesRunThroughThePage)
{
    ASSERT_TRUE(playLocked(0ms));
    driver().attachWatchController(&watchPage);
    const auto relayedBefore = pages.relayed().size();
    // Each command runs to its end at once: no answer is waited for.
    struct Case {
        const char* name;
        std::function<bool()> run;
        QString script;
    };
    const std::vector<Case> cases{
        {"pause", [&] { return test::startTask(driver().pause())->done; }, QStringLiteral("v.pause();")},
        {"resume", [&] { return test::startTask(driver().resume())->done; }, QStringLiteral("var p=v.play();")},
        {"seek", [&] { return test::startTask(driver().seek(95'000ms))->done; }, QStringLiteral("v.currentTime=95;")},
        {"volume", [&] { return test::startTask(driver().setVolume(1.5))->done; }, QStringLiteral("v.volume=1;")},
        {"rate", [&] { return test::startTask(driver().setPlaybackRate(3.0, std::nullopt))->done; },
         QStringLiteral("v.playbackRate=2;")},
    };
    for (const Case& c : cases) {
        watchPage.scripts.clear();
        ASSERT_TRUE(c.run()) << c.name;
        ASSERT_EQ(watchPage.scripts.size(), 1u) << c.name;
        EXPECT_TRUE(watchPage.scripts[0].contains(c.script)) << c.name << ": " << watchPage.scripts[0].toStdString();
        EXPECT_TRUE(watchPage.scripts[0].contains(QStringLiteral("if(!v)return;"))) << c.name;
    }
    EXPECT_EQ(driver().value().position, 95'000ms);

    // A fade steps the page's volume down, pauses it and restores the volume, bridge or no bridge.
    page.close();
    watchPage.scripts.clear();
    auto faded = test::startTask(driver().fadeOutAndPause());
    advance(audio::YouTubeDriver::kFadeLength + 200ms);
    ASSERT_TRUE(faded->done);
    const auto& scripts = watchPage.scripts;
    EXPECT_GT(std::count_if(scripts.begin(), scripts.end(), [](const QString& s) { return s.contains(QStringLiteral("v.volume=0.")); }), 10);
    ASSERT_GE(scripts.size(), 3u);
    EXPECT_TRUE(scripts[scripts.size() - 2].contains(QStringLiteral("v.pause();")));
    EXPECT_TRUE(scripts.back().contains(QStringLiteral("v.volume=1;")));
    EXPECT_EQ(pages.relayed().size(), relayedBefore);
}

TEST_F(YouTubeWatchModeTest, ALostViewResumesWhereItStoodAndTheNextPlayLeavesWatchMode)
{
    ASSERT_TRUE(playLocked(0ms));
    driver().attachWatchController(&watchPage);
    time.advance(2'000ms);
    watchReport({{"positionMs", 95'000}, {"durationMs", 240'000}, {"paused", false}});
    ASSERT_EQ(driver().value().position, 95'000ms);

    // The view dies (or the watchdog replaces it): the next view seeks to where the song stood.
    driver().onWatchHostLost();
    EXPECT_EQ(driver().watchResumePosition(), 95'000ms);
    RecordingWatchPage next;
    driver().attachWatchController(&next);
    EXPECT_EQ(next.loads, std::vector<QString>{watchUrl(QStringLiteral("v-locked"))});
    driver().onWatchPageLoaded();
    ASSERT_EQ(next.scripts.size(), 1u);
    EXPECT_TRUE(next.scripts[0].contains(QStringLiteral("var s=95;")));
    EXPECT_TRUE(watchPage.scripts.empty()) << "the lost view is not talked to";
    // A detach of a view that is no longer the driver's keeps the current one.
    driver().detachWatchController(&watchPage);

    // "Done" in the sign-in window brings the watch page back.
    next.loads.clear();
    driver().onSignInClosed();
    EXPECT_EQ(next.loads, std::vector<QString>{watchUrl(QStringLiteral("v-locked"))});

    // The next song: the page is paused and blanked, and the bridge gets its "play" again.
    next.loads.clear();
    next.scripts.clear();
    auto played = test::startTask(driver().play(0ms, QStringLiteral("v-clip")));
    ASSERT_TRUE(waitFor([&] {
        return played->done && page.playing() && driver().value().activeVideoId == QStringLiteral("v-clip");
    }));
    EXPECT_TRUE(*played->value);
    EXPECT_FALSE(driver().inWatchMode());
    ASSERT_EQ(next.scripts.size(), 1u);
    EXPECT_TRUE(next.scripts[0].contains(QStringLiteral("v.pause();")));
    EXPECT_EQ(next.loads, std::vector<QString>{QStringLiteral("about:blank")});
    EXPECT_EQ(driver().watchResumePosition(), 0ms);

    // Outside watch mode "Done" blanks the view; page loads and reports no longer count.
    next.loads.clear();
    next.scripts.clear();
    driver().onSignInClosed();
    EXPECT_EQ(next.loads, std::vector<QString>{QStringLiteral("about:blank")});
    driver().onWatchPageLoaded();
    EXPECT_TRUE(next.scripts.empty());
    watchReport({{"positionMs", 5}, {"paused", true}});
    EXPECT_EQ(driver().value().activeVideoId, QStringLiteral("v-clip"));
    driver().detachWatchController(&next);
}

TEST_F(YouTubeWatchModeTest, ARefusalOfAnotherVideoIsAnErrorNotWatchMode)
{
    playConfirmedClip();
    // The page reports a refusal naming a video that was not asked for last.
    report({.online = true, .videoId = std::string("v-other"), .errorCode = 150, .updatedAt = 1});
    EXPECT_FALSE(driver().inWatchMode());
    EXPECT_EQ(driver().value().errorCode, QStringLiteral("yt_150"));
    EXPECT_EQ(driver().value().errorMessage,
              QStringLiteral("This video's owner has disabled playback in embedded players. Pick a different video."));
    // Without a video id, the refusal is the requested video's.
    report({.online = true, .errorCode = 101, .updatedAt = 2});
    EXPECT_TRUE(driver().inWatchMode());
    EXPECT_EQ(driver().watchVideoId(), QStringLiteral("v-clip"));
}

TEST(VideoSiteSettings, OnlyTheSiteOwnWatchPathIsAWatchPage)
{
    const audio::VideoSiteSettings site{.origin = QUrl(QStringLiteral("https://video.example")), .consentCookie = {}};
    EXPECT_EQ(site.watchUrl(QStringLiteral("a&b=c#d")).toString(QUrl::FullyEncoded),
              QStringLiteral("https://video.example/watch?v=a%26b%3Dc%23d"));
    EXPECT_EQ(site.accountUrl().toString(), QStringLiteral("https://video.example/account"));
    const std::vector<std::pair<const char*, bool>> cases{
        {"https://video.example/watch?v=x", true},
        {"https://video.example:443/watch?v=x", true},
        {"https://video.example/watch", true},
        {"http://video.example/watch?v=x", false},
        {"https://video.example:8443/watch?v=x", false},
        {"https://other.example/watch?v=x", false},
        {"https://video.example.other.example/watch?v=x", false},
        {"https://video.example/account?next=/watch", false},
        {"https://video.example/watch/x", false},
        {"https://video.example/watchlater", false},
        {"about:blank", false},
    };
    for (const auto& [address, watch] : cases)
        EXPECT_EQ(site.isWatchPage(QUrl(QString::fromLatin1(address))), watch) << address;
}

} // namespace
} // namespace fc
