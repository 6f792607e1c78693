#pragma once
// The platform services the executable offers the application library, as one typed interface.
//
// The host makes one implementation before it starts the library and hands it to the library's entry
// point (platform/app_entry.h); it stays valid until that entry point returns. Host and library are
// built from this header together, so a renamed method or a changed argument fails to compile on
// both sides instead of failing a call at run time. Qt Core types only: the library's lower layers
// never see Widgets through it.
//
// Every call runs on the application's thread.

#include <QRect>
#include <QString>

#include <array>
#include <functional>
#include <string_view>

namespace fc::platform {

// The services the host registers, in its registration order: links first, window management last.
// Most have no methods on this platform (links, drag and drop, the audio session and the rest are
// handled inside the process by Qt); their presence says the host was asked for them.
enum class Service {
    AppLinks,
    AudioSession,
    DropTarget,
    FilePicker,
    WebView,
    SecureStorage,
    GoogleSignIn,
    AudioPlayer,
    AudioCodecs, // the audio player's decoders: nothing of its own to register
    AppVersion,
    Microphone,
    ScreenGeometry,
    AppleSignIn,
    UrlLauncher,
    KeepAwake,
    WindowManager,
};

struct ServiceEntry {
    Service service;
    std::string_view key; // the name the host's log lines use
};

inline constexpr std::array<ServiceEntry, 16> kServices = {{
    {Service::AppLinks, "app_links"},
    {Service::AudioSession, "audio_session"},
    {Service::DropTarget, "drop_target"},
    {Service::FilePicker, "file_picker"},
    {Service::WebView, "web_view"},
    {Service::SecureStorage, "secure_storage"},
    {Service::GoogleSignIn, "google_sign_in"},
    {Service::AudioPlayer, "audio_player"},
    {Service::AudioCodecs, "audio_codecs"},
    {Service::AppVersion, "app_version"},
    {Service::Microphone, "microphone"},
    {Service::ScreenGeometry, "screen_geometry"},
    {Service::AppleSignIn, "apple_sign_in"},
    {Service::UrlLauncher, "url_launcher"},
    {Service::KeepAwake, "keep_awake"},
    {Service::WindowManager, "window_manager"},
}};

// The table follows the enumeration, so a service's entry is found by its value.
constexpr std::string_view serviceKey(Service service)
{
    return kServices[static_cast<std::size_t>(service)].key;
}

consteval bool servicesInEnumerationOrder()
{
    for (std::size_t i = 0; i < kServices.size(); ++i) {
        if (static_cast<std::size_t>(kServices[i].service) != i)
            return false;
    }
    return kServices.back().service == Service::WindowManager;
}
static_assert(servicesInEnumerationOrder(), "kServices lists every Service once, in enumeration order");

// Opens an address in the default browser.
class UrlLauncherService {
public:
    virtual ~UrlLauncherService() = default;
    // True when the system took the address.
    virtual bool openUrl(const QString& address) = 0;
};

// The primary screen's area without panels and docks.
class ScreenGeometryService {
public:
    virtual ~ScreenGeometryService() = default;
    // An empty rectangle when there is no screen.
    virtual QRect availableGeometry() const = 0;
};

// The version the executable was built as.
class AppVersionService {
public:
    virtual ~AppVersionService() = default;
    virtual QString version() const = 0;
    // Empty when the build has none.
    virtual QString buildNumber() const = 0;
};

// The main window. Each request returns false when the window is gone.
class WindowManagerService {
public:
    virtual ~WindowManagerService() = default;
    virtual bool setMinimumSize(int width, int height) = 0;
    // Enters (true) or leaves (false) full screen.
    virtual bool setFullScreen(bool fullScreen) = 0;
    virtual bool isFullScreen() const = 0;
};

class HostServices {
public:
    virtual ~HostServices() = default;

    // Whether the host registered the service.
    virtual bool offers(Service service) const = 0;

    virtual UrlLauncherService& urlLauncher() = 0;
    virtual ScreenGeometryService& screenGeometry() = 0;
    virtual AppVersionService& appVersion() = 0;
    virtual WindowManagerService& windowManager() = 0;

    // Receives every exception the host catches while delivering an event: the error text and where
    // it happened ("while delivering <event> to <class>"). The event then counts as not handled and
    // the application goes on. One handler at a time: a new one replaces the last, an empty one
    // stops the reports. The library clears it before its entry point returns.
    using ExceptionHandler = std::function<void(const QString& error, const QString& context)>;
    virtual void setUncaughtExceptionHandler(ExceptionHandler handler) = 0;

    // The host's log lines (its window's frame, the services it registered, Qt's own messages) belong
    // in the application's log: the host keeps them until the library gives it a writer, hands them
    // over in order, and passes on later ones as they come. An empty writer ends the hand-over; the
    // library clears it before its entry point returns.
    using LogWriter = std::function<void(const QString& line)>;
    virtual void setLogWriter(LogWriter writer) = 0;
};

} // namespace fc::platform
