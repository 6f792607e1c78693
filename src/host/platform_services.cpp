/*
 * Gives the application library its services for links, screen size, version and window control,
 * each as a small class on top of Qt. The four objects sit together in Services, owned by
 * HostPlatformServices; the accessors return references into it, which are valid as long as the
 * host object lives. Uncaught exceptions and log lines take another way: they go to callbacks the
 * library sets.
 */
#include "platform_services.h"

#include "host_application.h"
#include "host_log.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QUrl>

namespace fc::host {

namespace {

class UrlLauncher final : public platform::UrlLauncherService {
public:
    bool openUrl(const QString& address) override { return QDesktopServices::openUrl(QUrl(address)); }
};

class ScreenGeometry final : public platform::ScreenGeometryService {
public:
    QRect availableGeometry() const override
    {
        const QScreen* screen = QGuiApplication::primaryScreen();
        // Without a screen the caller gets a null rectangle.
        return screen ? screen->availableGeometry() : QRect();
    }
};

class AppVersion final : public platform::AppVersionService {
public:
    QString version() const override { return QCoreApplication::applicationVersion(); }
    QString buildNumber() const override { return QStringLiteral(FLOORCAST_BUILD_NUMBER); }
};

class WindowManager final : public platform::WindowManagerService {
public:
    explicit WindowManager(QMainWindow* window) : m_window(window) {}

    bool setMinimumSize(int width, int height) override
    {
        if (!m_window)
            return false;
        m_window->setMinimumSize(width, height);
        return true;
    }
    bool setFullScreen(bool fullScreen) override
    {
        if (!m_window)
            return false;
        if (fullScreen)
            m_window->showFullScreen();
        else
            m_window->showNormal();
        return true;
    }
    bool isFullScreen() const override { return m_window && m_window->isFullScreen(); }

private:
    // Becomes null when the window is destroyed. The setters then return false, and isFullScreen()
    // answers false.
    QPointer<QMainWindow> m_window;
};

} // namespace

struct HostPlatformServices::Services {
    UrlLauncher urlLauncher;
    ScreenGeometry screenGeometry;
    AppVersion appVersion;
    WindowManager windowManager;
};

HostPlatformServices::HostPlatformServices(HostApplication& application, QMainWindow* window)
    : m_application(application)
    , m_services(new Services{{}, {}, {}, WindowManager(window)})
{
    for (const platform::ServiceEntry& entry : platform::kServices) {
        const QString key = QString::fromLatin1(entry.key.data(), qsizetype(entry.key.size()));
        if (entry.service == platform::Service::AudioCodecs) {
            // The decoders ship inside libmpv; nothing to register beyond noting it.
            logLine(QStringLiteral("[host] ") + key + QStringLiteral(": provided by the audio player"));
        } else {
            logLine(QStringLiteral("[host] registered ") + key);
        }
        // The enum's value is the index, so each Service value has to be below the size of
        // kServices.
        m_registered[std::size_t(entry.service)] = true;
    }
}

HostPlatformServices::~HostPlatformServices()
{
    // The connection hangs on the application object, which main() destroys after this one; left
    // in place, it could still call the handler.
    QObject::disconnect(m_exceptionConnection);
}

bool HostPlatformServices::offers(platform::Service service) const
{
    return m_registered[std::size_t(service)];
}

platform::UrlLauncherService& HostPlatformServices::urlLauncher()
{
    return m_services->urlLauncher;
}

platform::ScreenGeometryService& HostPlatformServices::screenGeometry()
{
    return m_services->screenGeometry;
}

platform::AppVersionService& HostPlatformServices::appVersion()
{
    return m_services->appVersion;
}

platform::WindowManagerService& HostPlatformServices::windowManager()
{
    return m_services->windowManager;
}

void HostPlatformServices::setUncaughtExceptionHandler(ExceptionHandler handler)
{
    // The old handler goes first, so at most one is connected and a failure is reported once. An
    // empty handler leaves none.
    QObject::disconnect(m_exceptionConnection);
    m_exceptionConnection = {};
    if (handler)
        m_exceptionConnection = QObject::connect(&m_application, &HostApplication::uncaughtException, &m_application, std::move(handler));
}

void HostPlatformServices::setLogWriter(LogWriter writer)
{
    // The host:: prefix selects the free function; the bare name would find this method again.
    host::setLogWriter(std::move(writer));
}

} // namespace fc::host
