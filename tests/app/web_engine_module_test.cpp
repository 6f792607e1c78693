// The web engine is paid for only when a page is needed: the root view of a device that is signed
// out maps none of it, and the module, opened later into a process that never linked the engine,
// renders a page.
#include "app/app_context.h"
#include "app/floorcast_app.h"
#include "screens/player_hosts/web_engine_loader.h"
#include "util/store/in_memory_secure_store.h"
#include "virtual_time.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

namespace fc {
namespace {

bool webEngineMapped()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return false;
    return maps.readAll().contains("libQt6WebEngineCore");
}

// Runs the event loop until `condition` holds or 20 s pass (the engine's own pump needs a real loop).
bool waitFor(const std::function<bool()>& condition)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition() && clock.elapsed() < 20'000) {
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return condition();
}

TEST(WebEngineModuleTest, TheRootViewOfASignedOutDeviceMapsNoWebEngine)
{
    AppContext context(std::make_unique<test::VirtualTime>(), std::make_unique<InMemorySecureStore>());
    app::FloorcastApp root(context);
    root.resize(760, 600);
    root.show();
    QCoreApplication::processEvents();
    EXPECT_FALSE(screens::webEngineLoaded());
    EXPECT_FALSE(webEngineMapped());
}

TEST(WebEngineModuleTest, TheModuleOpenedLateRendersAPage)
{
    ASSERT_FALSE(webEngineMapped()) << "this binary does not link the web engine";
    web::WebEngine* engine = screens::webEngine();
    ASSERT_NE(engine, nullptr);
    EXPECT_TRUE(webEngineMapped());
    EXPECT_EQ(screens::webEngine(), engine) << "opened once";

    QWidget window;
    window.resize(200, 150);
    std::unique_ptr<web::WebView> view = engine->createView(nullptr, &window);
    view->widget()->setGeometry(window.rect());
    bool loaded = false;
    view->onLoadSucceeded = [&](const QUrl&) { loaded = true; };
    window.show();
    view->load(QUrl(QStringLiteral("data:text/html,<body style='margin:0;background:%23ff0000'></body>")));
    ASSERT_TRUE(waitFor([&] { return loaded; }));
    // The page is drawn through the engine's shared context, which the module set up by itself.
    EXPECT_TRUE(waitFor([&] { return window.grab().toImage().pixel(100, 75) == qRgb(255, 0, 0); }))
        << std::hex << window.grab().toImage().pixel(100, 75);

    // A view destroyed from inside its own callback is safe, and says nothing afterwards.
    std::unique_ptr<web::WebView>* holder = &view;
    int calls = 0;
    view->onLoadSucceeded = [&, holder](const QUrl&) {
        ++calls;
        holder->reset();
    };
    view->load(QUrl(QStringLiteral("data:text/html,<p>next</p>")));
    ASSERT_TRUE(waitFor([&] { return !view; }));
    EXPECT_EQ(calls, 1);
}

} // namespace
} // namespace fc
