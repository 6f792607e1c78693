// The stall watchdog with a streaming song against the test peer's scripted video page on virtual
// time: a page that goes away leaves the song without progress, and the first strike remounts the
// hidden player page host before reloading the song where it stood.
#include "youtube_fixture.h"

#include "audio/bridges/web_view_host_epoch.h"
#include "util/log.h"

using namespace std::chrono_literals;

namespace fc {
namespace {

using audio::PlaybackSupport;

class PlayerStreamWatchdogTest : public test::YouTubeBridgeTest {
protected:
    void TearDown() override
    {
        if (!devices.empty())
            a().player->setWebViewEpochs(nullptr, nullptr);
        YouTubeBridgeTest::TearDown();
    }
    // The master plays a video that refuses the embedded player, so it moves to the watch page.
    void playRefusedVideo()
    {
        pages.setVideoError("v-locked", 150);
        ASSERT_TRUE(enterRoom({{"locked", "youtube"}}));
        a().player->setWebViewEpochs(&playerHost, &watchHost);
        ASSERT_TRUE(openPage());
        ASSERT_TRUE(edit([](auto& room) {
            room.activeItemId = "item-1";
            room.playing = true;
        }));
        ASSERT_TRUE(waitFor([&] { return driver().inWatchMode(); }));
    }

    audio::WebViewHostEpoch playerHost{QStringLiteral("yt-player"), time};
    audio::WebViewHostEpoch watchHost{QStringLiteral("yt-watch"), time};
};

TEST_F(PlayerStreamWatchdogTest, AVideoWhosePageWentAwayRemountsThePlayerHostOnTheFirstStrike)
{
    ASSERT_TRUE(enterRoom({{"clip", "youtube"}}));
    a().player->setWebViewEpochs(&playerHost, &watchHost);
    ASSERT_TRUE(openPage());
    ASSERT_TRUE(edit([](auto& room) {
        room.activeItemId = "item-1";
        room.playing = true;
    }));
    ASSERT_TRUE(waitFor([&] {
        const auto& s = a().state();
        return s.support() == PlaybackSupport::youtubeRemote && s.playing() && !s.loading();
    }));
    advance(2s);
    page.report();
    const auto stoppedAt = a().state().position();

    log::LogCapture log;
    page.close();
    ASSERT_TRUE(waitFor([&] { return driver().value().availability == audio::YouTubeAvailability::bridgeOffline; }));
    for (int second = 0; second < 12 && playerHost.value() == 0; ++second)
        advance(1s);
    EXPECT_EQ(playerHost.value(), 1);
    EXPECT_EQ(watchHost.value(), 0);
    EXPECT_TRUE(log.lines().contains(QStringLiteral("[yt-player] remounting WebView: watchdog: bridge offline")))
        << log.lines().join('\n').toStdString();
    EXPECT_TRUE(log.withTag(QStringLiteral("[watchdog]")).contains(QStringLiteral("[watchdog] item-1 not progressing \u2014 reloading")));

    // The remounted page comes back and the reloaded song starts where it stood.
    const auto relayedBefore = pages.relayed().size();
    ASSERT_TRUE(openPage());
    for (int step = 0; step < 60 && pages.relayed().size() == relayedBefore; ++step)
        advance(kPoll);
    ASSERT_TRUE(waitFor([&] {
        return std::any_of(pages.relayed().begin() + static_cast<std::ptrdiff_t>(relayedBefore), pages.relayed().end(),
                           [](const auto& r) { return r.command == "play"; });
    }));
    const auto play = std::find_if(pages.relayed().begin() + static_cast<std::ptrdiff_t>(relayedBefore), pages.relayed().end(),
                                   [](const auto& r) { return r.command == "play"; });
    EXPECT_EQ(play->body.at("videoId"), "v-clip");
    EXPECT_NEAR(static_cast<double>(play->body.at("positionMs").get<std::int64_t>()), static_cast<double>(stoppedAt.count()), 1'000.0);
}

TEST_F(PlayerStreamWatchdogTest, AVideoStuckOnTheWatchPageRemountsTheWatchHostOnTheFirstStrike)
{
    ASSERT_NO_FATAL_FAILURE(playRefusedVideo());
    struct IdlePage final : audio::WatchPageController {
        void load(const QUrl&) override {}
        void evaluate(const QString&) override {}
    } watchPage;
    driver().attachWatchController(&watchPage);

    // The watch page says it plays but its video stands still: the first strike replaces its view.
    log::LogCapture log;
    const QVariantMap stuck{{"positionMs", 5'000}, {"durationMs", 200'000}, {"paused", false}};
    for (int second = 0; second < 12 && watchHost.value() == 0; ++second) {
        driver().onWatchState(stuck);
        advance(1s);
    }
    EXPECT_EQ(watchHost.value(), 1);
    EXPECT_EQ(playerHost.value(), 0);
    EXPECT_TRUE(log.lines().contains(QStringLiteral("[yt-watch] remounting WebView: watchdog: no progress in watch mode")))
        << log.lines().join('\n').toStdString();
    driver().detachWatchController(&watchPage);
}

TEST_F(PlayerStreamWatchdogTest, AWatchViewRemountedMomentsAgoStaysTheDriversWhenTheWatchdogStrikes)
{
    ASSERT_NO_FATAL_FAILURE(playRefusedVideo());
    struct RecordingPage final : audio::WatchPageController {
        void load(const QUrl& url) override { loads.push_back(url.toString()); }
        void evaluate(const QString&) override {}
        std::vector<QString> loads;
    } watchPage;
    driver().attachWatchController(&watchPage);

    // The watch view keeps crashing (a remount every 3 s), so when the watchdog strikes the last
    // remount is always under 3 s old: its own is refused, and the live view stays the driver's.
    log::LogCapture log;
    const QVariantMap stuck{{"positionMs", 5'000}, {"durationMs", 200'000}, {"paused", false}};
    const auto struck = [&] { return !log.withTag(QStringLiteral("[watchdog]")).isEmpty(); };
    for (int second = 0; second < 12 && !struck(); ++second) {
        watchHost.remount(QStringLiteral("render process gone (crashed: true)"));
        driver().onWatchState(stuck);
        advance(1s);
    }
    ASSERT_TRUE(struck());
    EXPECT_FALSE(log.lines().contains(QStringLiteral("[yt-watch] remounting WebView: watchdog: no progress in watch mode")));
    // The retry's new start leaves watch mode through the view the driver still holds.
    ASSERT_TRUE(waitFor([&] { return !watchPage.loads.empty() && watchPage.loads.back() == QStringLiteral("about:blank"); }));
    driver().detachWatchController(&watchPage);
}

} // namespace
} // namespace fc
