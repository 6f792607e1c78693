// The video site's watch page host with a real web view (WebEngine offscreen) against the test
// peer, which stands in for the site (its watch and account pages) and for the video bridge (the
// scripted page on virtual time): a refused video plays on the watch page and reports its position,
// the next song leaves it, a crashed view comes back where the song stood, only the injected
// reporter on the site's watch path is heard, and the sign-in window keeps its session across a
// restart.
#include "youtube_fixture.h"

#include "peer/pages/video_site.h"
#include "screens/player_hosts/youtube_watch_host.h"
#include "test_support.h"
#include "util/log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include "web_engine_support.h"

#include <QAccessible>
#include <QEventLoop>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <cmath>
#include <csignal>

using namespace std::chrono_literals;

namespace fc {
namespace {

class YouTubeWatchHostTest : public test::YouTubeBridgeTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(test::kWebEngineContexts);
        YouTubeBridgeTest::SetUp();
        // The web engine may still write to the profile after the host is gone: the folder stays
        // with the test output.
        ASSERT_TRUE(QDir().mkpath(test::outputDir()));
        storage.emplace(QDir(test::outputDir()).filePath(QStringLiteral("watch-profile-XXXXXX")));
        ASSERT_TRUE(storage->isValid());
        storage->setAutoRemove(false);
        videoSite = audio::VideoSiteSettings{.origin = QUrl(front.httpBaseUrl()), .consentCookie = kConsent};
        pages.setVideoError("v-locked", 150);
        window.resize(800, 600);
    }
    void TearDown() override
    {
        host.reset();
        YouTubeBridgeTest::TearDown();
    }

    static bool pump(const std::function<bool()>& condition, std::chrono::milliseconds limit = 20s)
    {
        return test::waitOnEventLoop(condition, limit);
    }
    QWebEnginePage* webPage() const { return qobject_cast<QWebEngineView*>(host->view())->page(); }
    // Runs `script` in the page's isolated world (where the reporter lives) or its main world.
    QVariant run(const QString& script, quint32 world = QWebEngineScript::ApplicationWorld)
    {
        std::optional<QVariant> result;
        webPage()->runJavaScript(script, world, [&](const QVariant& value) { result = value; });
        pump([&] { return result.has_value(); }, 5s);
        return result.value_or(QVariant());
    }
    void makeHost()
    {
        host = std::make_unique<screens::YouTubeWatchHost>(
            screens::YouTubeWatchHost::Inputs{
                .isMaster = master, .driver = driver(), .epoch = epoch, .signIn = signIn, .storagePath = storage->path()},
            &window);
        window.show();
    }
    // A master playing a video that refuses the embedded player, until the watch page reports it
    // playing.
    void playOnWatchPage()
    {
        ASSERT_TRUE(enterRoom({{"clip", "youtube"}}, false));
        ASSERT_TRUE(openPage());
        master.set(true);
        makeHost();
        EXPECT_EQ(host->profile(), nullptr) << "a master with no refused video needs no web view";
        auto played = test::startTask(driver().play(0ms, QStringLiteral("v-locked")));
        ASSERT_TRUE(pump([&] { return played->done && driver().inWatchMode(); }));
        ASSERT_TRUE(pump([&] { return pageUrl().endsWith(QStringLiteral("/watch?v=v-locked")); })) << pageUrl().toStdString();
        ASSERT_TRUE(pump([&] { return driver().value().playing && driver().value().position >= 300ms; }))
            << driver().value().playing << " " << driver().value().position.count() << " "
            << run(QStringLiteral("var v=document.querySelector('video');JSON.stringify(v?[v.paused,v.currentTime,v.readyState,v.networkState,v.error&&v.error.code,!!window.__floorcastytInstalled,typeof window.floorcastNative]:'none')"))
                   .toString()
                   .toStdString();
    }
    QString pageUrl() const { return webPage()->url().toString(); }
    bool killRenderer()
    {
        const qint64 pid = webPage()->renderProcessPid();
        if (pid <= 0)
            return false;
        ::kill(static_cast<pid_t>(pid), SIGKILL);
        return true;
    }

    static inline const QString kConsent = QStringLiteral("CAISNQgDEitib3FfaWRlbnRpdHlmcm9udGVuZHVp");
    std::optional<QTemporaryDir> storage;
    test::PeerVideoSite site{http};
    QWidget window;
    SettableHolder<bool> master{false};
    audio::WebViewHostEpoch epoch{QStringLiteral("yt-watch"), time};
    audio::YouTubeSignIn signIn;
    std::unique_ptr<screens::YouTubeWatchHost> host;
};

TEST_F(YouTubeWatchHostTest, ARefusedVideoPlaysOnTheWatchPageUntilTheNextSong)
{
    ASSERT_NO_FATAL_FAILURE(playOnWatchPage());
    EXPECT_EQ(host->view()->objectName(), "yt-watch-webview-0");
    EXPECT_EQ(host->geometry(), QRect(0, 0, 1, 1));
    EXPECT_EQ(host->view()->geometry(), QRect(0, 0, 1, 1));
    EXPECT_EQ(host->view()->focusPolicy(), Qt::NoFocus);
    EXPECT_TRUE(host->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_TRUE(pageUrl().endsWith(QStringLiteral("/watch?v=v-locked"))) << pageUrl().toStdString();
    // The site saw the consent cookie with the very first watch page.
    EXPECT_TRUE(site.lastCookies("/watch").contains("SOCS=" + kConsent.toUtf8())) << site.lastCookies("/watch").toStdString();
    const auto s = driver().value();
    EXPECT_EQ(s.activeVideoId, QStringLiteral("v-locked"));
    EXPECT_EQ(s.duration, 60'000ms);
    EXPECT_FALSE(s.errorCode.has_value());

    // A pause reaches the page's video.
    auto paused = test::startTask(driver().pause());
    ASSERT_TRUE(paused->done);
    ASSERT_TRUE(pump([&] { return run(QStringLiteral("document.querySelector('video').paused")).toBool(); }));

    // The next song lets the watch view go and goes to the bridge again.
    QPointer<QWidget> watchView = host->view();
    auto played = test::startTask(driver().play(0ms, QStringLiteral("v-clip")));
    ASSERT_TRUE(pump([&] { return played->done && page.videoId() == "v-clip" && page.playing(); }));
    EXPECT_FALSE(driver().inWatchMode());
    EXPECT_EQ(host->view(), nullptr);
    EXPECT_FALSE(host->isVisible());
    ASSERT_TRUE(pump([&] { return !watchView; }));
}

TEST_F(YouTubeWatchHostTest, ACrashedWatchViewComesBackWhereTheSongStood)
{
    ASSERT_NO_FATAL_FAILURE(playOnWatchPage());
    auto seeked = test::startTask(driver().seek(20'000ms));
    ASSERT_TRUE(seeked->done);
    // The page's video has taken the seek before its reports rule again: on a busy machine the page
    // can take longer than the seek's expectation, which runs on virtual time here.
    ASSERT_TRUE(pump([&] { return run(QStringLiteral("document.querySelector('video').currentTime")).toDouble() >= 19.5; }));
    time.advance(2s); // past the seek's expectation: the page's reports rule again
    ASSERT_TRUE(pump([&] { return driver().value().position >= 20'000ms && driver().value().playing; }));

    log::LogCapture log;
    ASSERT_TRUE(killRenderer());
    ASSERT_TRUE(pump([&] { return epoch.value() == 1; }));
    EXPECT_GE(driver().watchResumePosition(), 20'000ms);
    EXPECT_EQ(driver().value().availability, audio::YouTubeAvailability::ready);
    ASSERT_TRUE(pump([&] { return host->view() && host->view()->objectName() == "yt-watch-webview-1"; }));
    ASSERT_TRUE(pump([&] { return pageUrl().endsWith(QStringLiteral("/watch?v=v-locked")); }));
    // The new page was sought to where the old one stood, and plays on from there.
    ASSERT_TRUE(pump([&] { return run(QStringLiteral("(document.querySelector('video') || {}).currentTime || 0")).toDouble() >= 19.5; }));
    ASSERT_TRUE(pump([&] { return driver().value().position >= 20'000ms && driver().value().playing; }));
    EXPECT_TRUE(log.lines().filter(QStringLiteral("[yt-watch] remounting WebView: render process gone (crashed: ")).size() == 1)
        << log.lines().join('\n').toStdString();
}

TEST_F(YouTubeWatchHostTest, OnlyTheInjectedReporterOnTheSiteWatchPathIsHeard)
{
    ASSERT_NO_FATAL_FAILURE(playOnWatchPage());
    QSignalSpy accepted(host.get(), &screens::YouTubeWatchHost::watchMessageAccepted);
    QSignalSpy refused(host.get(), &screens::YouTubeWatchHost::watchMessageRefused);

    // The site's own scripts see neither the channel nor the reporter's entry point.
    EXPECT_EQ(run(QStringLiteral("typeof qt + ',' + typeof window.floorcastNative + ',' + typeof window.__floorcastytInstalled"),
                  QWebEngineScript::MainWorld)
                  .toString(),
              QStringLiteral("undefined,undefined,undefined"));
    ASSERT_TRUE(pump([&] { return accepted.count() > 0; }));

    // A second evaluation in the same document adds no second timer and no second set of listeners.
    EXPECT_EQ(run(QStringLiteral(
                      "window.__timers=0;window.__listeners=0;"
                      "var si=window.setInterval;window.setInterval=function(){window.__timers++;return si.apply(window,arguments);};"
                      "var ael=HTMLMediaElement.prototype.addEventListener;"
                      "HTMLMediaElement.prototype.addEventListener=function(){window.__listeners++;return ael.apply(this,arguments);};"
                      "1"))
                  .toInt(),
              1);
    webPage()->runJavaScript(audio::watchShimJs(0), QWebEngineScript::ApplicationWorld);
    EXPECT_EQ(run(QStringLiteral("window.__timers + ',' + window.__listeners")).toString(), QStringLiteral("0,0"));

    // The same reporter on pages that are not the site's watch page is refused: the account page,
    // and a watch path on another origin.
    const QString base = front.httpBaseUrl();
    QString otherOrigin = base;
    otherOrigin.replace(QStringLiteral("127.0.0.1"), QStringLiteral("localhost"));
    ASSERT_NE(otherOrigin, base);
    for (const QString& address : {base + QStringLiteral("/account"), otherOrigin + QStringLiteral("/watch?v=v-locked")}) {
        QSignalSpy loaded(webPage(), &QWebEnginePage::loadFinished);
        webPage()->load(QUrl(address));
        ASSERT_TRUE(pump([&] { return loaded.count() > 0; })) << address.toStdString();
        // A round trip through the new document: what the previous one still had in flight is in.
        ASSERT_EQ(run(QStringLiteral("location.href")).toString(), address);
        accepted.clear();
        refused.clear();
        webPage()->runJavaScript(audio::watchShimJs(0), QWebEngineScript::ApplicationWorld);
        ASSERT_TRUE(pump([&] { return refused.count() >= 2; })) << address.toStdString();
        EXPECT_EQ(accepted.count(), 0) << address.toStdString();
    }
}

TEST_F(YouTubeWatchHostTest, TheReporterSeeksOnlyPastTheFirstSecondAndWhenFarFromWhereThePageStands)
{
    ASSERT_NO_FATAL_FAILURE(playOnWatchPage());
    const auto currentTime = [&] { return run(QStringLiteral("document.querySelector('video').currentTime")).toDouble(); };
    struct Case {
        double resumeSeconds;
        double expected;
    };
    // The page stands at 10 s each time.
    for (const Case c : {Case{1.0, 10.0}, Case{0.5, 10.0}, Case{11.4, 10.0}, Case{8.6, 10.0}, Case{30.0, 30.0}, Case{1.6, 1.6}}) {
        run(QStringLiteral("var v=document.querySelector('video');v.pause();v.currentTime=10;1"));
        ASSERT_TRUE(pump([&] { return std::abs(currentTime() - 10.0) < 0.05; }));
        webPage()->runJavaScript(audio::watchShimJs(c.resumeSeconds), QWebEngineScript::ApplicationWorld);
        EXPECT_NEAR(currentTime(), c.expected, 0.5) << c.resumeSeconds;
    }
}

TEST_F(YouTubeWatchHostTest, TheSignInWindowCoversAnyDeviceAndItsSessionSurvivesARestart)
{
    ASSERT_TRUE(enterRoom({}, false));
    makeHost();
    EXPECT_FALSE(host->isVisible()) << "a member without a sign-in shows nothing";
    EXPECT_EQ(host->view(), nullptr);
    EXPECT_EQ(host->profile(), nullptr) << "the web engine is not started for nothing";

    signIn.show();
    ASSERT_NE(host->view(), nullptr);
    EXPECT_TRUE(host->isVisible());
    EXPECT_EQ(host->geometry(), window.rect());
    EXPECT_EQ(host->view()->geometry(), QRect(12, 64, 800 - 24, 600 - 76));
    EXPECT_FALSE(host->testAttribute(Qt::WA_TransparentForMouseEvents));
    ASSERT_TRUE(pump([&] { return pageUrl().endsWith(QStringLiteral("/account")); }));
    EXPECT_TRUE(host->signingIn());
    QAccessibleInterface* shown = QAccessible::queryAccessibleInterface(host.get());
    ASSERT_TRUE(shown);
    EXPECT_FALSE(shown->state().invisible) << "the sign-in window is there for assistive technology too";
    EXPECT_GT(shown->childCount(), 0);
    EXPECT_EQ(host->view()->focusPolicy(), Qt::StrongFocus);
    for (const QSize size : {QSize(360, 640), QSize(800, 600), QSize(1280, 800), QSize(1920, 1080)}) {
        window.resize(size);
        EXPECT_EQ(host->geometry(), window.rect());
        const QRect bar = host->findChild<QWidget*>(QStringLiteral("signInBar"))->geometry();
        EXPECT_LE(bar.bottom(), host->view()->geometry().top()) << size.width();
        window.grab().save(QDir(test::outputDir()).filePath(
            QStringLiteral("watch-signin-%1x%2.png").arg(size.width()).arg(size.height())));
    }

    // The user signs in on the site (the site sets a session cookie), then presses "Done".
    QSignalSpy loaded(webPage(), &QWebEnginePage::loadFinished);
    webPage()->load(QUrl(front.httpBaseUrl() + QStringLiteral("/account?signin=1")));
    ASSERT_TRUE(pump([&] { return loaded.count() > 0; }));
    auto* done = host->findChild<QPushButton*>(QStringLiteral("signInDone"));
    ASSERT_NE(done, nullptr);
    EXPECT_EQ(done->text(), QStringLiteral("Done"));
    done->click();
    EXPECT_FALSE(signIn.value());
    EXPECT_FALSE(host->isVisible());
    EXPECT_EQ(host->view(), nullptr);
    QAccessibleInterface* hidden = QAccessible::queryAccessibleInterface(host.get());
    EXPECT_TRUE(!hidden || (hidden->state().invisible && hidden->childCount() == 0)) << "hidden again";

    // A restart: a new host on the same storage still holds the site's session.
    host.reset();
    // The engine writes its cookie store some time after the file appears: wait for the session in it.
    ASSERT_TRUE(pump([&] {
        QFile cookies(storage->filePath(QStringLiteral("Cookies")));
        return cookies.open(QIODevice::ReadOnly) && cookies.readAll().contains(test::PeerVideoSite::kSessionCookie);
    }));
    makeHost();
    signIn.show();
    ASSERT_TRUE(pump([&] { return !http.requestsTo("GET", "/account").isEmpty() && pageUrl().endsWith(QStringLiteral("/account")); }));
    EXPECT_TRUE(site.lastCookies("/account").contains(QByteArray(test::PeerVideoSite::kSessionCookie) + "=signed-in"))
        << site.lastCookies("/account").toStdString();
}

} // namespace
} // namespace fc
