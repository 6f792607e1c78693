#include "app/host_platform.h"

#include "services/crash_reporter.h"

#include <stdexcept>

namespace fc::app {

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
    return [&host](bool fullScreen) -> QCoro::Task<bool> { co_return host.windowManager().setFullScreen(fullScreen); };
}

void reportHostExceptions(platform::HostServices& host)
{
    host.setUncaughtExceptionHandler([](const QString& error, const QString& context) {
        CrashReporter::instance().report(error, std::nullopt, context, false,
                                         QString::fromLatin1(CrashReporter::kFrameworkKind));
    });
}

} // namespace fc::app
