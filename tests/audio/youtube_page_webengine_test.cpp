// The test peer's fake video player page in a real web view (Qt WebEngine, offscreen): it loads from
// the address the driver builds, connects back to the peer, plays what the driver sends through the
// relay and reports back, and the driver follows its reports.
#include "youtube_fixture.h"

#include "web_engine_support.h"

#include <QEventLoop>
#include <QTimer>
#include <QUrlQuery>
#include <QWebEnginePage>
#include <QWebEngineView>

using namespace std::chrono_literals;

namespace fc {
namespace {

// WebEngine shares its contexts with the application's; this must be set before the application.
class YouTubePageWebEngineTest : public test::YouTubeBridgeTest {
protected:
    static bool pump(const std::function<bool()>& condition, std::chrono::milliseconds limit = 15s)
    {
        return test::waitOnEventLoop(condition, limit);
    }
    QVariant js(QWebEngineView& view, const QString& code)
    {
        std::optional<QVariant> result;
        view.page()->runJavaScript(code, [&](const QVariant& value) { result = value; });
        EXPECT_TRUE(pump([&] { return result.has_value(); }));
        return result.value_or(QVariant());
    }
    // The page handles a relayed command a little after the relay answered: asks again until it holds.
    bool jsUntil(QWebEngineView& view, const QString& code, const std::function<bool(const QVariant&)>& holds)
    {
        for (int attempt = 0; attempt < 200; ++attempt) {
            if (holds(js(view, code)))
                return true;
        }
        return false;
    }
};

TEST_F(YouTubePageWebEngineTest, TheServedPageInAWebViewPlaysWhatTheDriverSends)
{
    ASSERT_TRUE(test::kWebEngineContexts);
    ASSERT_TRUE(enterRoom({{"clip", "youtube"}}, false));
    ASSERT_TRUE(edit([](auto& room) { room.activeItemId = "item-1"; }));
    auto address = test::startTask(driver().resolvePlayerPageUrl(true));
    ASSERT_TRUE(pump([&] { return address->done; }));
    ASSERT_TRUE(address->value && *address->value);

    QWebEngineView view;
    view.resize(320, 200);
    view.load(QUrl(**address->value));
    view.show();
    ASSERT_TRUE(pump([&] { return driver().value().availability == audio::YouTubeAvailability::ready; }));
    QUrlQuery query;
    query.setQueryItems(pages.lastPageQuery());
    EXPECT_EQ(query.queryItemValue(QStringLiteral("embedded")), QStringLiteral("1"));
    EXPECT_FALSE(query.queryItemValue(QStringLiteral("bt")).isEmpty());

    auto played = test::startTask(driver().play(0ms, QStringLiteral("v-clip")));
    ASSERT_TRUE(pump([&] {
        const auto& s = driver().value();
        return played->done && !s.starting && s.playing && s.activeVideoId == QStringLiteral("v-clip");
    }));
    EXPECT_TRUE(*played->value);
    EXPECT_TRUE(driver().interpolating());
    EXPECT_EQ(js(view, QStringLiteral("window.fcPage.id")).toString(), QStringLiteral("v-clip"));
    EXPECT_TRUE(js(view, QStringLiteral("window.fcPage.playing")).toBool());

    auto rated = test::startTask(driver().setPlaybackRate(1.1, std::nullopt));
    ASSERT_TRUE(pump([&] { return rated->done; }));
    EXPECT_TRUE(jsUntil(view, QStringLiteral("window.fcPage.rate"), [](const QVariant& v) { return v.toDouble() == 1.1; }));
    auto seeked = test::startTask(driver().seek(42'000ms));
    ASSERT_TRUE(pump([&] { return seeked->done; }));
    EXPECT_TRUE(jsUntil(view, QStringLiteral("window.fcPage.pos"), [](const QVariant& v) { return v.toDouble() >= 42'000; }));

    auto paused = test::startTask(driver().pause());
    ASSERT_TRUE(pump([&] { return paused->done && !driver().value().playing; }));
    EXPECT_TRUE(jsUntil(view, QStringLiteral("window.fcCommands.join(',')"),
                        [](const QVariant& v) { return v.toString() == QStringLiteral("play,rate,seek,pause"); }));
    EXPECT_FALSE(js(view, QStringLiteral("window.fcPage.playing")).toBool());

    // Closing the page tells the room that the bridge went offline.
    view.close();
    view.setUrl(QUrl(QStringLiteral("about:blank")));
    ASSERT_TRUE(pump([&] { return driver().value().availability == audio::YouTubeAvailability::bridgeOffline; }));
}

} // namespace
} // namespace fc
