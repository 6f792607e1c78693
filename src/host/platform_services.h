#pragma once
// The host's platform services: the implementation of platform::HostServices that the executable
// hands to the application library when it starts it.

#include "platform/host_services.h"

#include <QMetaObject>
#include <QPointer>

#include <array>
#include <memory>

class QMainWindow;

namespace fc::host {

class HostApplication;

class HostPlatformServices final : public platform::HostServices {
public:
    // Registers every service in platform::kServices order and logs one line per service
    // ("[host] registered <key>"; the audio player's decoders get a line of their own) to the host's
    // log (host_log.h), which the library takes over with setLogWriter. Exceptions
    // the application catches are passed to the library's handler; window requests go to `window`
    // while it exists.
    HostPlatformServices(HostApplication& application, QMainWindow* window);
    ~HostPlatformServices() override;
    HostPlatformServices(const HostPlatformServices&) = delete;
    HostPlatformServices& operator=(const HostPlatformServices&) = delete;

    bool offers(platform::Service service) const override;
    platform::UrlLauncherService& urlLauncher() override;
    platform::ScreenGeometryService& screenGeometry() override;
    platform::AppVersionService& appVersion() override;
    platform::WindowManagerService& windowManager() override;
    void setUncaughtExceptionHandler(ExceptionHandler handler) override;
    void setLogWriter(LogWriter writer) override;

private:
    struct Services;

    HostApplication& m_application;
    std::unique_ptr<Services> m_services;
    std::array<bool, platform::kServices.size()> m_registered{};
    QMetaObject::Connection m_exceptionConnection;
};

} // namespace fc::host
