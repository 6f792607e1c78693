// The master's hidden player page host with a real web view (WebEngine offscreen) against the test
// peer's fake player page: it exists only on the master while a streaming song is at hand, loads the
// embedded page that connects back, lets it go a while after the last streaming song, and after its
// renderer is killed remounts at most once every 3 s with the next view key, while the driver hears
// of every crash.
#include "youtube_fixture.h"

#include "screens/player_hosts/youtube_player_host.h"
#include "util/log.h"

#include "web_engine_support.h"

#include <QAccessible>
#include <QApplication>
#include <QEventLoop>
#include <QLineEdit>
#include <QTimer>
#include <QUrlQuery>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <csignal>

using namespace std::chrono_literals;

namespace fc {
namespace {

class YouTubePlayerHostTest : public test::YouTubeBridgeTest {
protected:
    static bool pump(const std::function<bool()>& condition, std::chrono::milliseconds limit = 20s)
    {
        return test::waitOnEventLoop(condition, limit);
    }
    bool pageOnline() { return driver().value().availability == audio::YouTubeAvailability::ready; }
    // Kills the renderer of the host's current view; true once the host has seen it die.
    bool killRenderer(screens::YouTubePlayerHost& host, const std::function<bool()>& seen)
    {
        const qint64 pid = qobject_cast<QWebEngineView*>(host.view())->page()->renderProcessPid();
        if (pid <= 0)
            return false;
        ::kill(static_cast<pid_t>(pid), SIGKILL);
        return pump(seen);
    }

    screens::YouTubePlayerHost::Inputs inputs(audio::WebViewHostEpoch& epoch)
    {
        return {.isMaster = master, .driver = driver(), .epoch = epoch, .pageWanted = streaming, .scheduler = time};
    }

    SettableHolder<bool> master{false};
    SettableHolder<bool> streaming{true};
};

TEST_F(YouTubePlayerHostTest, OnlyTheMasterHostsThePageAndARenderCrashRemountsItAtMostEveryThreeSeconds)
{
    ASSERT_TRUE(test::kWebEngineContexts);
    ASSERT_TRUE(enterRoom({{"clip", "youtube"}}, false));
    audio::WebViewHostEpoch epoch(QStringLiteral("yt-player"), time);
    QWidget window;
    window.resize(400, 300);
    screens::YouTubePlayerHost host(inputs(epoch), &window);
    window.show();

    // A member hosts nothing and asks for no address.
    pump([] { return false; }, 200ms);
    EXPECT_EQ(host.view(), nullptr);
    EXPECT_TRUE(pages.lastPageQuery().isEmpty());

    master.set(true);
    ASSERT_TRUE(pump([&] { return host.view() && pageOnline(); }));
    EXPECT_EQ(host.view()->objectName(), "yt-player-webview-0");
    EXPECT_EQ(host.view()->geometry(), QRect(0, 0, 1, 1));
    EXPECT_EQ(host.view()->focusPolicy(), Qt::NoFocus);
    EXPECT_TRUE(host.view()->testAttribute(Qt::WA_TransparentForMouseEvents));
    QUrlQuery query;
    query.setQueryItems(pages.lastPageQuery());
    EXPECT_EQ(query.queryItemValue(QStringLiteral("embedded")), "1");
    EXPECT_EQ(query.queryItemValue(QStringLiteral("userId")), QString::fromStdString(userId()));
    EXPECT_FALSE(query.queryItemValue(QStringLiteral("bt")).isEmpty());

    // The renderer dies: the driver hears of it and a fresh view loads the page again.
    log::LogCapture log;
    ASSERT_TRUE(killRenderer(host, [&] { return epoch.value() == 1; }));
    EXPECT_FALSE(pageOnline()) << "the bridge is offline until the new page reports";
    ASSERT_TRUE(pump([&] { return host.view() && host.view()->objectName() == "yt-player-webview-1" && pageOnline(); }));
    EXPECT_TRUE(log.lines().contains(QStringLiteral("[yt-player] remounting WebView: render process gone (crashed: false)")))
        << log.lines().join('\n').toStdString();

    // A second crash 1 s later: the driver hears of it, the dead view stays.
    time.advance(1s);
    QPointer<QWidget> dead = host.view();
    ASSERT_TRUE(killRenderer(host, [&] { return !pageOnline(); }));
    pump([] { return false; }, 300ms);
    EXPECT_EQ(epoch.value(), 1);
    EXPECT_EQ(host.view(), dead.data());

    // 3 s after the last remount, a remount (here the stall watchdog's) replaces the dead view with the
    // next key.
    time.advance(2s);
    epoch.remount(QStringLiteral("watchdog: bridge offline"));
    ASSERT_TRUE(pump([&] { return host.view() && host.view()->objectName() == "yt-player-webview-2" && pageOnline(); }));

    // Losing the master role drops the view.
    master.set(false);
    EXPECT_EQ(host.view(), nullptr);
    ASSERT_TRUE(pump([&] { return !pageOnline(); }));
}

TEST_F(YouTubePlayerHostTest, ThePageComesWithTheFirstStreamingSongAndGoesAWhileAfterTheLast)
{
    ASSERT_TRUE(enterRoom({{"clip", "youtube"}}, false));
    audio::WebViewHostEpoch epoch(QStringLiteral("yt-player"), time);
    QWidget window;
    window.resize(400, 300);
    streaming.set(false);
    master.set(true);
    screens::YouTubePlayerHost host(inputs(epoch), &window);
    window.show();

    // A master playing uploaded songs asks for no address and shows no page.
    pump([] { return false; }, 200ms);
    EXPECT_EQ(host.view(), nullptr);
    EXPECT_TRUE(pages.lastPageQuery().isEmpty());

    streaming.set(true);
    ASSERT_TRUE(pump([&] { return host.view() && pageOnline(); }));
    QPointer<QWidget> first = host.view();

    // The last streaming song is done: the page stays while its fade or pause may run, then goes.
    streaming.set(false);
    time.advance(screens::YouTubePlayerHost::kLinger - 1s);
    EXPECT_EQ(host.view(), first.data());
    // A streaming song back within the linger keeps the same page.
    streaming.set(true);
    time.advance(screens::YouTubePlayerHost::kLinger);
    EXPECT_EQ(host.view(), first.data());
    streaming.set(false);
    time.advance(screens::YouTubePlayerHost::kLinger);
    EXPECT_EQ(host.view(), nullptr);
    ASSERT_TRUE(pump([&] { return !pageOnline() && !first; }));

    // The next streaming song mounts a fresh page.
    streaming.set(true);
    ASSERT_TRUE(pump([&] { return host.view() && pageOnline(); }));
    EXPECT_EQ(host.view()->objectName(), "yt-player-webview-0");
}

// Every widget of `root` and below, `root` first.
std::vector<QWidget*> widgetTree(QWidget* root)
{
    std::vector<QWidget*> out{root};
    for (QWidget* child : root->findChildren<QWidget*>())
        out.push_back(child);
    return out;
}

TEST_F(YouTubePlayerHostTest, TheHiddenPageNeverTakesFocusAndAssistiveTechnologyDoesNotSeeIt)
{
    ASSERT_TRUE(test::kWebEngineContexts);
    ASSERT_TRUE(enterRoom({{"clip", "youtube"}}, false));
    audio::WebViewHostEpoch epoch(QStringLiteral("yt-player"), time);
    QWidget window;
    window.resize(400, 300);
    QLineEdit field(&window);
    field.setAccessibleName(QStringLiteral("Search"));
    screens::YouTubePlayerHost host(inputs(epoch), &window);
    window.show();
    QApplication::setActiveWindow(&window);
    field.setFocus();
    ASSERT_TRUE(pump([&] { return QApplication::focusWidget() == &field; }));

    master.set(true);
    ASSERT_TRUE(pump([&] { return host.view() && pageOnline(); }));
    pump([] { return false; }, 500ms); // the page settles
    EXPECT_EQ(QApplication::focusWidget(), &field) << "focus stays where the user left it";
    for (QWidget* widget : widgetTree(&host)) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
        EXPECT_TRUE(!accessible || accessible->state().invisible) << widget->metaObject()->className();
        if (accessible) {
            EXPECT_EQ(accessible->childCount(), 0) << widget->metaObject()->className();
            EXPECT_FALSE(accessible->state().focused);
        }
    }
    QAccessibleInterface* top = QAccessible::queryAccessibleInterface(&window);
    ASSERT_TRUE(top);
    for (int i = 0; i < top->childCount(); ++i) {
        QAccessibleInterface* child = top->child(i);
        EXPECT_TRUE(child->object() == &field || child->state().invisible) << "only the field shows";
    }
}

} // namespace
} // namespace fc
