#pragma once
// What the video driver needs to play a video on the video site's own watch page, for videos that
// refuse the embedded player: where the site lives, the page's controller as the watch host gives
// it, the scripts the driver evaluates in the page, and the wish for the site's sign-in window.
//
// The scripts run in the page's isolated script world, which the page's own scripts cannot reach:
// they find the page's first video element, drive it, and report it through the native handler
// "ytWatchState". The host provides that handler in the same isolated world as
// `window.floorcastNative.callHandler(name, message)` and accepts its messages only while the page
// is the site's watch page, so no other page the sign-in window visits can pose as the player.

#include "state/value_holder.h"

#include <QString>
#include <QUrl>

namespace fc::audio {

// The video site. Both values are settings; the test peer stands in for the site in tests.
struct VideoSiteSettings {
    QUrl origin;           // scheme, host and port of the site
    QString consentCookie; // the value of the site's "SOCS" consent cookie (42 base64url characters)

    // The real site and a consent that declines everything optional.
    static VideoSiteSettings defaults();

    // The watch page of a video: the origin, the path "/watch" and the query "v".
    QUrl watchUrl(const QString& videoId) const;
    // The site's account page, where a user signs in.
    QUrl accountUrl() const;
    // Whether `url` is a watch page of this site: the same scheme, host and port, and the path "/watch".
    bool isWatchPage(const QUrl& url) const;
};

inline constexpr char kWatchStateHandler[] = "ytWatchState";
inline constexpr char kConsentCookieName[] = "SOCS";

// The watch page's web view, as the watch host hands it to the driver. Both calls ignore failures.
class WatchPageController {
public:
    virtual ~WatchPageController() = default;
    virtual void load(const QUrl& url) = 0;
    // Evaluates `script` in the page's isolated world; the result is dropped.
    virtual void evaluate(const QString& script) = 0;
};

// The commands the driver evaluates in the watch page. Each acts on the page's first video element
// and only when there is one; none of them lets an error escape.
enum class WatchCommand { pause, play, seek, volume, rate };
QString watchCommandJs(WatchCommand command, double value = 0);

// Installs the reporter on the page's first video element (waiting for one every 300 ms), seeks it
// to `startSeconds` when that is past the first second and more than 1.5 s away, and starts it. A
// second evaluation in the same document seeks and starts again but installs nothing more.
QString watchShimJs(double startSeconds);

// The wish for the video site's sign-in window: `show` asks for it, the window's "Done" ends it.
class YouTubeSignIn final : public ValueHolder<bool> {
public:
    explicit YouTubeSignIn(QObject* parent = nullptr)
        : ValueHolder<bool>(false, parent)
    {
    }
    void show() { replace(true); }
    void close() { replace(false); }
};

} // namespace fc::audio
