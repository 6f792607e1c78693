/*
 * Adapts the host's platform services to the callbacks and interfaces the application expects. The
 * version lookup, the full-screen request and the URL opener keep a reference to the host and ask
 * it at each call, so the host must outlive them. The two registrations run the other way: they
 * give the host functions without captures that forward to the crash reporter and the log.
 */
#include "app/host_platform.h"

#include "services/crash/crash_reporter.h"
#include "util/log.h"

#include <stdexcept>

namespace fc::app {

namespace {

class HostUrlOpener final : public UrlOpener {
public:
    explicit HostUrlOpener(platform::HostServices& host) : m_host(host) {}

    bool openExternal(const QUrl& url) override
    {
        // An invalid address is refused here and never reaches the launcher.
        return url.isValid() && m_host.urlLauncher().openUrl(url.toString(QUrl::FullyEncoded));
    }

private:
    platform::HostServices& m_host;
};

} // namespace

AppVersion::Lookup hostVersionLookup(platform::HostServices& host)
{
    return [&host]() -> AppVersion::PlatformVersion {
        const platform::AppVersionService& service = host.appVersion();
        const QString version = service.version();
        if (version.isEmpty())
            throw std::runtime_error("the host has no version");
        return {version, service.buildNumber()};
    };
}

FullScreenController::WindowRequest hostFullScreenRequest(platform::HostServices& host)
{
    // The body has no co_await, so the captured host is read before the call returns; a suspension
    // ahead of that read would need the closure kept alive.
    return [&host](bool fullScreen) -> QCoro::Task<bool> { co_return host.windowManager().setFullScreen(fullScreen); };
}

std::unique_ptr<UrlOpener> hostUrlOpener(platform::HostServices& host)
{
    return std::make_unique<HostUrlOpener>(host);
}

void reportHostExceptions(platform::HostServices& host)
{
    host.setUncaughtExceptionHandler([](const QString& error, const QString& context) {
        CrashReporter::instance().report(error, std::nullopt, context, false,
                                         QString::fromLatin1(CrashReporter::kFrameworkKind));
    });
}

void logHostLines(platform::HostServices& host)
{
    host.setLogWriter([](const QString& line) { log::line(line); });
}

} // namespace fc::app
