// The application library's entry point: prepares the process, then starts the root view in the
// surface the host hands over, using the platform services the host hands over with it.
#include "app/app_context.h"
#include "app/floorcast_app.h"
#include "app/full_screen.h"
#include "app/full_screen_keys.h"
#include "app/host_platform.h"
#include "app/trust_roots.h"
#include "platform/app_entry.h"
#include "platform/host_services.h"
#include "screens/signin/connect_form.h"
#include "screens/startup/starting_view.h"
#include "services/update/app_version.h"
#include "services/crash/crash_reporting.h"
#include "util/log.h"
#include "util/startup_mark.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>
#include <type_traits>

namespace fc::app {

namespace {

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

// For the start-up trace: marks "form" once the window that first shows the sign-in form has been
// painted (the turn of the event loop after the form's first paint event, so after the whole window).
class SignInFormPaintTrace final : public QObject {
public:
    explicit SignInFormPaintTrace(QObject* parent) : QObject(parent) { qApp->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_seen && insideForm(watched)) {
            m_seen = true;
            qApp->removeEventFilter(this);
            // A turn of the event loop, not a wait: a QTimer, not the Scheduler (virtual time would hold it).
            QTimer::singleShot(0, this, [this] {
                log::startupMark("form");
                deleteLater();
            });
        }
        return false;
    }

private:
    // The form itself gets no paint event while its scroll area covers it.
    static bool insideForm(const QObject* object)
    {
        for (; object; object = object->parent()) {
            if (qobject_cast<const screens::ConnectForm*>(object))
                return true;
        }
        return false;
    }

    bool m_seen = false;
};

QCoro::Task<void> start(platform::HostServices& host, QPointer<QWidget> surface)
{
    log::startupMark("app");
    if (qEnvironmentVariableIsSet("FLOORCAST_STARTUP_TRACE"))
        new SignInFormPaintTrace(qApp);
    reportHostExceptions(host);
    AppVersion::init(hostVersionLookup(host));
    host.windowManager().setMinimumSize(kMinimumWindowWidth, kMinimumWindowHeight);

    auto& app = application();
    app.fullScreen = std::make_unique<FullScreenController>(hostFullScreenRequest(host));
    qApp->installEventFilter(new ui::FullScreenKeyFilter(*app.fullScreen, qApp));

    // The first screen goes up before anything slow; the trust roots are read on a worker while the
    // keychain answers, and the context (whose connection starts by itself) waits for both.
    QPointer<QWidget> starting;
    if (surface) {
        auto* layout = new QVBoxLayout(surface);
        layout->setContentsMargins(0, 0, 0, 0);
        starting = new screens::StartingView(surface);
        layout->addWidget(starting);
    }
    log::startupMark("starting view");
    app.context = co_await AppContext::create(installLetsEncryptTrustInBackground(), hostUrlOpener(host));
    log::startupMark("context");
    if (!surface)
        co_return;
    app.root = new FloorcastApp(*app.context, surface, app.fullScreen.get());
    surface->layout()->addWidget(app.root);
    delete starting;
    log::line(QStringLiteral("[app] started"));
    log::startupMark("started");
}

} // namespace

} // namespace fc::app

// The library's entry point (platform::AppRun): runs the client inside the crash guard until the
// application quits.
extern "C" Q_DECL_EXPORT int floorcast_app_run(QWidget* surface, fc::platform::HostServices* host)
{
    if (!host) {
        fc::log::line(QStringLiteral("[app] cannot start without the host's platform services"));
        return 1;
    }
    // The host's lines so far (its window, its services) and every later one join the log first.
    fc::app::logHostLines(*host);
    QPointer<QWidget> target(surface);
    const int status = fc::installCrashReportingAndRun([host, target] { return fc::app::start(*host, target); });
    // Screens go before the state they watch.
    auto& app = fc::app::application();
    delete app.root;
    app.fullScreen.reset();
    app.context.reset();
    // The host outlives this library's code: it must not call back into it.
    host->setUncaughtExceptionHandler({});
    host->setLogWriter({});
    return status;
}
static_assert(std::is_same_v<decltype(&floorcast_app_run), fc::platform::AppRun>,
              "the entry point is what the host resolves");
