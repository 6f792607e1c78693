// The application library's entry point: prepares the process, then starts the root view in the
// surface the host hands over.
#include "floorcast_app.h"
#include "platform_channel.h"

#include "services/app_version.h"
#include "session/app_context.h"
#include "session/full_screen.h"
#include "session/trust_roots.h"
#include "util/log.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QVBoxLayout>

#include <mpv/client.h>

#include <clocale>
#include <memory>

namespace fc::app {

namespace {

// Routes key presses to the full-screen keys before any widget sees them.
class GlobalKeyFilter : public QObject {
public:
    GlobalKeyFilter(FullScreenController& fullScreen, QObject* parent) : QObject(parent), m_fullScreen(fullScreen) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
            const auto* key = static_cast<QKeyEvent*>(event);
            // Only the window's own delivery counts, not its re-delivery to parents.
            if (static_cast<QWidget*>(watched)->isWindow() || watched == QApplication::focusWidget())
                return m_fullScreen.handleKeyPress(key->key(), key->isAutoRepeat());
        }
        return QObject::eventFilter(watched, event);
    }

private:
    FullScreenController& m_fullScreen;
};

struct Application {
    std::unique_ptr<AppContext> context;
    std::unique_ptr<FullScreenController> fullScreen;
    QPointer<FloorcastApp> root;
};

Application& application()
{
    static Application instance;
    return instance;
}

void prepareAudioBackend()
{
    // libmpv parses numbers with the C library; a locale with decimal commas breaks it.
    std::setlocale(LC_NUMERIC, "C");
    const unsigned long api = mpv_client_api_version();
    log::line(QStringLiteral("[audio] libmpv client API %1.%2").arg(api >> 16).arg(api & 0xffff));
}

AppVersion::PlatformVersion hostVersion()
{
    const auto version = callPlatform<QString>(QStringLiteral("app_version"), "version");
    const auto build = callPlatform<QString>(QStringLiteral("app_version"), "buildNumber");
    if (!version)
        return AppVersion::platformLookup();
    return {*version, build.value_or(QString())};
}

QCoro::Task<bool> requestFullScreen(bool fullScreen)
{
    co_return callPlatform<bool>(QStringLiteral("window_manager"), "setFullScreen", Q_ARG(bool, fullScreen)).value_or(false);
}

QCoro::Task<void> start(QPointer<QWidget> surface)
{
    installLetsEncryptTrust();
    prepareAudioBackend();
    AppVersion::init(hostVersion);
    callPlatform<bool>(QStringLiteral("window_manager"), "setMinimumSize", Q_ARG(int, 640), Q_ARG(int, 480));

    auto& app = application();
    app.fullScreen = std::make_unique<FullScreenController>(requestFullScreen);
    qApp->installEventFilter(new GlobalKeyFilter(*app.fullScreen, qApp));

    app.context = co_await AppContext::create();
    if (!surface)
        co_return;
    auto* layout = new QVBoxLayout(surface);
    layout->setContentsMargins(0, 0, 0, 0);
    app.root = new FloorcastApp(*app.context, surface);
    layout->addWidget(app.root);
    log::line(QStringLiteral("[app] started"));
}

} // namespace

} // namespace fc::app

extern "C" Q_DECL_EXPORT void floorcast_app_start(QWidget* surface)
{
    fc::app::start(QPointer<QWidget>(surface));
}
