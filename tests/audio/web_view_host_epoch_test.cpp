// The web-view host epoch on virtual time: remounts at most once per 3 s, each raising the view key,
// with its log line; and the two hosts' epochs throttle independently.
#include "audio/bridges/web_view_host_epoch.h"

#include <gtest/gtest.h>
#include "util/log.h"
#include "virtual_time.h"

using namespace std::chrono_literals;

namespace fc {
namespace {

using audio::WebViewHostEpoch;

TEST(WebViewHostEpochTest, RemountsAtMostOnceEveryThreeSeconds)
{
    struct Step {
        std::chrono::milliseconds wait; // since the step before
        bool remounted;
        const char* key;
    };
    const std::vector<Step> steps{
        {0ms, true, "yt-player-webview-1"},     // the first crash
        {1'000ms, false, "yt-player-webview-1"}, // a second crash 1 s later
        {1'999ms, false, "yt-player-webview-1"}, // just inside the window
        {1ms, true, "yt-player-webview-2"},     // 3 s after the last remount
        {5'000ms, true, "yt-player-webview-3"},
    };
    test::VirtualTime time;
    WebViewHostEpoch player(QStringLiteral("yt-player"), time);
    WebViewHostEpoch watch(QStringLiteral("yt-watch"), time);
    EXPECT_EQ(player.viewKey(), "yt-player-webview-0");
    log::LogCapture log;
    for (const Step& step : steps) {
        time.advance(step.wait);
        SCOPED_TRACE(time.now().count());
        EXPECT_EQ(player.remount(QStringLiteral("web content process terminated")), step.remounted);
        EXPECT_EQ(player.viewKey(), step.key);
    }
    EXPECT_EQ(log.withTag(QStringLiteral("[yt-player]")).size(), 3);
    EXPECT_EQ(log.lines().first(), "[yt-player] remounting WebView: web content process terminated");

    // The watch host's throttle is its own.
    EXPECT_TRUE(watch.remount(QStringLiteral("watchdog: no progress in watch mode")));
    EXPECT_FALSE(watch.remount(QStringLiteral("render process gone (crashed: true)")));
    EXPECT_EQ(watch.value(), 1);
    EXPECT_EQ(player.value(), 3);
}

} // namespace
} // namespace fc
