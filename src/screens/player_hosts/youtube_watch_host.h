#pragma once
// YouTubeWatchHost: the web view of the video site's own pages. It plays the videos that refuse the
// embedded player (the driver's watch mode) and doubles as the site's sign-in window.
//
// On the master while a video plays in watch mode, and on any device while a sign-in is wanted, the
// host keeps one view on a persistent web profile (made with the first view, which opens the web
// engine), so a session signed in once stays on this device across restarts. Outside
// a sign-in the view is 1×1 in the window's top-left corner, out of the focus chain and inert to the
// pointer; during one it fills the window under a bar with "Done", over a dimmed backdrop.
//
// Every new view gets the site's consent cookie and hands its page to the driver; a finished watch
// page gets the driver's reporter. The reporter talks through a channel that exists only in the
// page's isolated script world, and its messages count only while the page stands on the site's
// watch path: the site's own scripts, and any page the sign-in visits, cannot pose as the player.
// A renderer that dies tells the driver (which keeps the video and its position) and raises the
// watch epoch, at most once every 3 s; each epoch gets a fresh view keyed "yt-watch-webview-N".

#include "audio/bridges/web_view_host_epoch.h"
#include "audio/bridges/youtube_driver.h"
#include "audio/bridges/youtube_watch.h"
#include "state/value_holder.h"
#include "web/web_engine.h"

#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class QPushButton;

namespace fc::screens {

class YouTubeWatchHost final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSidePadding = 12;
    static constexpr int kViewTop = 64;
    static constexpr int kBarTop = 8;
    static constexpr double kBarrierOpacity = 0.54;

    struct Inputs {
        const ValueHolder<bool>& isMaster;
        audio::YouTubeDriver& driver;
        audio::WebViewHostEpoch& epoch;
        audio::YouTubeSignIn& signIn;
        // Where the profile keeps cookies and storage; empty: the application's data folder.
        QString storagePath{};
    };

    // `parent` is the window's root view; the host covers it while a sign-in lasts.
    YouTubeWatchHost(Inputs inputs, QWidget* parent);
    ~YouTubeWatchHost() override;

    // The current view's widget (none while the host shows nothing).
    QWidget* view() const;
    // The web profile, made with the first view (none before).
    web::WebProfile* profile() const { return m_profile.get(); }
    bool signingIn() const { return m_signingIn; }

signals:
    // A reporter message was taken (on the watch page) or refused (anywhere else).
    void watchMessageAccepted();
    void watchMessageRefused();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    class PageController;
    class Bar;

    void sync();
    void layoutChildren();
    bool ensureProfile();
    void mountView();
    void dropView();
    void enterSignIn();
    void closeSignIn();
    void onCrashed(PageController* controller, const QString& reason);
    void onMessage(const web::WebView* view, const QVariantMap& message);

    Inputs m_in;
    std::unique_ptr<web::WebProfile> m_profile;
    std::unique_ptr<web::WebView> m_view;
    int m_viewEpoch = -1;
    std::unique_ptr<PageController> m_controller; // the current view's; none after a crash
    bool m_signingIn = false;
    bool m_lastSignInWish = false;
    Bar* m_bar = nullptr;
};

} // namespace fc::screens
