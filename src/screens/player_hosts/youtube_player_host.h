#pragma once
// YouTubePlayerHost: the master's hidden web view that runs the server's video player page.
//
// On the master, while a streaming song is the active or the next item (`pageWanted`), a 1×1 view
// in the window's top-left corner, out of the focus chain and inert to the pointer, loads the player
// page in its embedded form; the page then connects to the server and plays what the video driver
// commands. Once no streaming song is at hand the view stays kLinger longer (the outgoing song's
// fade or pause still runs on it), then goes, and with it the web engine's renderer. On any other
// device no view exists. The web engine itself is opened with the first view. The address is asked
// for (refreshing the bridge token) whenever a view is first wanted on this master, the signed-in
// user or the server changes; it is only the initial address of each new view, so a refresh never
// reloads a view that plays. A renderer that dies tells the driver and raises the host's epoch (at most once
// every 3 s); each epoch gets a fresh view keyed "yt-player-webview-N".

#include "audio/bridges/web_view_host_epoch.h"
#include "audio/bridges/youtube_driver.h"
#include "state/value_holder.h"
#include "util/time/clock.h"
#include "web/web_engine.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace fc::screens {

class YouTubePlayerHost final : public QWidget {
    Q_OBJECT
public:
    struct Inputs {
        const ValueHolder<bool>& isMaster;
        audio::YouTubeDriver& driver;
        audio::WebViewHostEpoch& epoch;
        // A streaming song is the active or the next item: the page is needed.
        const ValueHolder<bool>& pageWanted;
        // Times the linger after the last streaming song.
        Scheduler& scheduler;
        // Holders that may change what the address depends on, and that dependency (the signed-in
        // user's id and the server address): the address is asked for again when it changes.
        std::vector<const StateHolder*> addressInputs{};
        std::function<QString()> addressKey{};
    };

    static constexpr Millis kLinger{10'000};

    YouTubePlayerHost(Inputs inputs, QWidget* parent = nullptr);
    ~YouTubePlayerHost() override;

    // The current view's widget (none on a member, without a streaming song at hand, or before the
    // address first arrived).
    QWidget* view() const { return m_view ? m_view->widget() : nullptr; }

private:
    void sync();
    void refreshAddress();
    void mountView();
    void dropView();
    void onCrashed(const QString& reason);
    bool wanted() const;

    Inputs m_in;
    std::unique_ptr<web::WebView> m_view;
    std::unique_ptr<Timer> m_linger;
    int m_viewEpoch = -1;
    bool m_addressSettled = false;          // the address was asked for and an answer came
    std::optional<QString> m_address;       // that answer (none without a user)
    std::uint64_t m_addressRequest = 0;     // the newest request; older answers are dropped
    QString m_addressKey;
};

} // namespace fc::screens
