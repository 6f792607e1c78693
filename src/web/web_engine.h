#pragma once
// The web engine behind a narrow edge.
//
// The engine's library is large, maps a hundred megabytes and starts processes of its own. The
// application opens it (the floorcast_web module, beside the executable) only when a page is first
// needed, so a device that never plays a streaming song and never signs in to the video site never
// pays for it. Only Qt types and these interfaces cross the edge: the module links nothing of the
// application's, so no state of the application exists twice.

#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <functional>
#include <memory>

class QWidget;

namespace fc::web {

struct ProfileOptions {
    // The profile's storage name; empty: an off-the-record profile.
    QString name;
    // Where cookies and storage go; empty: the engine's default for `name`.
    QString storagePath;
    bool persistentCookies = false;
    // When set, every top document gets `window.floorcastNative.callHandler(name, message)` in its
    // isolated script world, and calls that name this handler with an object reach the view's
    // onMessage. The page's own scripts (the main world) see neither the entry point nor the channel.
    QString channelHandler;
};

class WebProfile {
public:
    virtual ~WebProfile() = default;
    // Sets a cookie for `origin` before any page of it loads.
    virtual void setCookie(const QString& name, const QString& value, const QString& path, const QUrl& origin) = 0;
};

// One web view. Its widget belongs to the parent it was made with; destroying the WebView hides the
// widget and deletes it once control returns to the event loop (it may be destroyed from inside one
// of its own callbacks). From that moment no callback runs.
class WebView {
public:
    virtual ~WebView() = default;

    virtual QWidget* widget() const = 0;
    virtual void load(const QUrl& url) = 0;
    // Runs `script` in the page's isolated script world.
    virtual void evaluate(const QString& script) = 0;
    // The page's current address.
    virtual QUrl url() const = 0;

    // The renderer died; `reason` says how, for the log.
    std::function<void(const QString& reason)> onCrashed;
    // A load succeeded; `url` is the load's own address (the page's can still name the previous one).
    std::function<void(const QUrl& url)> onLoadSucceeded;
    // A message through the profile's channel (an object from the page's isolated world).
    std::function<void(const QVariantMap& message)> onMessage;
    // A line the page wrote to its console.
    std::function<void(const QString& line)> onConsoleMessage;
};

class WebEngine {
public:
    virtual ~WebEngine() = default;
    virtual std::unique_ptr<WebProfile> createProfile(const ProfileOptions& options) = 0;
    // A view on `profile` (none: the engine's default profile), autoplay allowed, never taking focus
    // on navigation, on a transparent background. A profile outlives its views; destroying it first
    // deletes the views still made on it.
    virtual std::unique_ptr<WebView> createView(WebProfile* profile, QWidget* parent) = 0;
};

// The module's one export: the engine, made on the first call and kept until the process ends.
using WebEngineEntry = WebEngine* (*)();
inline constexpr const char* kWebEngineEntrySymbol = "floorcast_web_engine";
inline constexpr const char* kWebEngineModuleName = "floorcast_web";

} // namespace fc::web
