// The application library's entry point: prepares the process, then starts the root view in the
// surface the host hands over.
#include "app/floorcast_app.h"
#include "app/platform_channel.h"

#include "services/app_version.h"
#include "services/crash_reporter.h"
#include "services/crash_reporting.h"
#include "app/app_context.h"
#include "app/full_screen.h"
#include "app/trust_roots.h"
#include "app/full_screen_keys.h"
#include "util/log.h"

#include <QApplication>
#include <QPointer>
#include <QVBoxLayout>

#include <mpv/client.h>

#include <clocale>
#include <memory>

namespace fc::app {

namespace {

// Receives the host's announcement of an exception that escaped an event handler.
class UncaughtExceptionSink : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

public slots:
    void report(const QString& error, const QString& context)
    {
        CrashReporter::instance().report(error, std::nullopt, context, false, QStringLiteral("qt"));
    }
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
    auto* sink = new UncaughtExceptionSink(qApp);
    QObject::connect(qApp, SIGNAL(uncaughtException(QString,QString)), sink, SLOT(report(QString,QString)));

    installLetsEncryptTrust();
    prepareAudioBackend();
    AppVersion::init(hostVersion);
    callPlatform<bool>(QStringLiteral("window_manager"), "setMinimumSize", Q_ARG(int, 640), Q_ARG(int, 480));

    auto& app = application();
    app.fullScreen = std::make_unique<FullScreenController>(requestFullScreen);
    qApp->installEventFilter(new ui::FullScreenKeyFilter(*app.fullScreen, qApp));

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

// The library's entry point: runs the client inside the crash guard until the application quits.
extern "C" Q_DECL_EXPORT int floorcast_app_run(QWidget* surface)
{
    QPointer<QWidget> target(surface);
    const int status = fc::installCrashReportingAndRun([target] { return fc::app::start(target); });
    // Screens go before the state they watch.
    auto& app = fc::app::application();
    delete app.root;
    app.fullScreen.reset();
    app.context.reset();
    return status;
}

#include "app_main.moc"
