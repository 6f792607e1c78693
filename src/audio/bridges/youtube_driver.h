#pragma once
// YouTubeDriver: plays videos for the master device by remote-controlling the server's video player
// page ("youtube-player.html"). It never plays audio itself.
//
// Every command is a POST to "/api/youtube/playback/<name>", which the server relays to the page; the
// page reports its state back to the room, and those reports (the bridge-state holder) drive the
// driver's own YouTubeDriverState: whether a page is connected, what it plays, the position (moved
// on every 100 ms between reports while this device is the master and a streaming song is active),
// and the last error as a code and a one-line text. Commands go out one at a time through the bridge
// driver's command channel, so a fade's volume steps collapse into the latest value.
//
// Starts are ordered by a start token: prepareStart() and play() without a token take a new one,
// and so do pause() and fadeOutAndPause(); a start that finds the token changed after one of its
// waits gives up. While a start is pending, reports of an older video move nothing.
//
// No operation raises: every one gives yes or no (or nothing), and failures stay in the state's
// error fields. The page address carries the bridge token ("bt") and is never logged. Everything
// runs on the UI thread; time comes from the scheduler, so tests drive it virtually.

#include "audio/bridges/bridge_driver.h"
#include "audio/bridges/youtube_watch.h"
#include "protocol/playback_relay.h"
#include "services/bridge_tokens.h"
#include "state/topic_holders.h"
#include "util/url_opener.h"

#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <memory>
#include <optional>

namespace fc::audio {

// Displays that switch on it rely on `ready` coming first.
enum class YouTubeAvailability {
    ready,         // a page reported itself online
    bridgeOffline, // no page is known to be connected, or the server said so; the initial value
};

struct YouTubeDriverState {
    YouTubeAvailability availability = YouTubeAvailability::bridgeOffline;
    std::optional<QString> deviceId{};      // the device hosting the connected page, as reported
    bool playing = false;                   // optimistic while an expectation holds
    Millis position{0};
    std::optional<Millis> duration{};
    std::optional<QString> activeVideoId{}; // the video the page reports
    bool starting = false;                  // a start was asked for and the page has not confirmed it
    std::optional<QString> errorCode{};     // machine-readable
    std::optional<QString> errorMessage{};  // one line for the user

    // A field left empty keeps its value; the flags clear theirs, clearError winning over error
    // values given in the same call.
    struct Changes {
        std::optional<YouTubeAvailability> availability{};
        std::optional<QString> deviceId{};
        std::optional<bool> playing{};
        std::optional<Millis> position{};
        std::optional<Millis> duration{};
        std::optional<QString> activeVideoId{};
        std::optional<bool> starting{};
        std::optional<QString> errorCode{};
        std::optional<QString> errorMessage{};
        bool clearDevice = false;
        bool clearActive = false;
        bool clearError = false;
    };
    YouTubeDriverState copyWith(const Changes& changes) const;

    friend bool operator==(const YouTubeDriverState&, const YouTubeDriverState&) = default;
};

// What the driver reads; each must outlive it.
struct YouTubeDriverInputs {
    Scheduler& scheduler;                           // timers, and the wall clock of the playback clock
    ApiClientSource apiClient;                      // none while nobody is signed in
    BridgeTokenCache& bridgeTokens;
    UrlOpener& urlOpener;
    const YouTubeBridgeStateNotifier& bridgeState;  // the page's reports as the room relays them
    const ValueHolder<ConnectionState>& connection; // the signed-in user and this connection's id
    const RoomNotifier& room;
    VideoSiteSettings videoSite = VideoSiteSettings::defaults(); // where watch mode plays
};

class YouTubeDriver final : public ValueHolder<YouTubeDriverState>, public BridgeDriver {
public:
    static constexpr Millis kReadyWait{12'000};
    static constexpr Millis kReadyPoll{200};
    // A report this close behind the shown position, of the same video while playing, is not applied.
    static constexpr std::int64_t kBackwardToleranceMs = 1'500;

    explicit YouTubeDriver(YouTubeDriverInputs inputs, QObject* parent = nullptr);
    // Every command still waiting gets false.
    ~YouTubeDriver() override;

    // ---- playback (BridgeTransport) ------------------------------------------------------------
    int prepareStart() override;
    // Starts the video at `start`; true when the server accepted "play". Waits up to 12 s for a page
    // when none is connected, and once more after a "bridge_offline" answer before one resend.
    QCoro::Task<bool> play(Millis start, QString videoId, std::optional<int> startToken = std::nullopt);
    // Drops the pending start, unless `token` is given and no longer current.
    void cancelStart(std::optional<int> token = std::nullopt);
    // Asks the page to preload the next video; once per id, never the active one.
    QCoro::Task<> cueNext(QString videoId);
    QCoro::Task<bool> pause() override;
    QCoro::Task<bool> resume() override;
    QCoro::Task<bool> seek(Millis position) override;
    QCoro::Task<> setVolume(double volume) override;
    QCoro::Task<> setPlaybackRate(double rate, std::optional<int> startToken) override;
    QCoro::Task<> fadeOutAndPause() override;

    // ---- the page --------------------------------------------------------------------------------
    // Opens the page in the default browser; false without a user or when the browser refused.
    QCoro::Task<bool> openPlayerTab();
    // Refreshes the bridge token, then gives the page address (none without a user).
    QCoro::Task<std::optional<QString>> resolvePlayerPageUrl(bool embedded = false);
    // The page address with the cached bridge token; `embedded` for the master's hidden web view.
    std::optional<QString> playerPageUrl(bool embedded) const;
    // The hidden web view that hosts the page died; in watch mode the bridge does not matter.
    void onPlayerHostCrashed();

    // ---- watch mode ----------------------------------------------------------------------------------
    // A video that refuses the embedded player (errors 101 and 150) plays on the site's own watch
    // page, in the watch host's web view, from that refusal until the next play(). Meanwhile bridge
    // reports are ignored, no REST command goes out and the page's own reports drive the state.
    bool inWatchMode() const { return m_watch; }
    // The same, to watch: the watch host keeps a view only while it holds (or a sign-in lasts).
    const ValueHolder<bool>& watchModeHeld() const { return m_watchHeld; }
    const std::optional<QString>& watchVideoId() const { return m_watchVideoId; }
    Millis watchResumePosition() const { return m_watchResume; }
    const VideoSiteSettings& videoSite() const { return m_in.videoSite; }
    // A report of the watch page's video ("positionMs", "durationMs", "paused"); missing keys read as
    // 0, 0 and paused. Ignored outside watch mode.
    void onWatchState(const QVariantMap& message);
    // A watch page finished loading: the reporter goes in, seeking to the resume position.
    void onWatchPageLoaded();
    // The watch view died or is about to be replaced: the next one resumes where this one stood.
    void onWatchHostLost();
    // The host's controller; it must stay valid until detached or until onWatchHostLost().
    void attachWatchController(WatchPageController* controller);
    void detachWatchController(WatchPageController* controller);
    // The sign-in window closed: back to the watch page, or a blank view outside watch mode.
    void onSignInClosed();

private:
    // A loud command's answer: success clears the error; a refusal or no answer sets it.
    void readReply(const BridgeCommandChannel::Reply& reply) override;
    void mapHttpError(const ApiResponse& response);
    void setError(const QString& code, const QString& message);
    void abandonStart();
    QCoro::Task<bool> pauseNow() override;
    QCoro::Task<bool> openTabAndWait();
    QCoro::Task<bool> waitForReady();
    QCoro::Task<std::optional<bool>> recoverBridge(std::int64_t positionMs);

    void onBridgeState() override;
    Millis smoothedReportPosition(Millis reported, bool playing, bool sameVideo);
    void markBridgeOffline();
    // A streaming song (a video, a Spotify or an Apple Music song) is active.
    bool playsActiveItem() const override;
    // Never a small step back: the shown position does not jitter backwards.
    void showInterpolated(Millis candidate) override;

    void enterWatchMode(const QString& videoId, Millis start);
    void exitWatchMode();
    void loadWatch(const QString& videoId);
    void evalWatch(const QString& script);

    void update(const YouTubeDriverState::Changes& changes) { replace(value().copyWith(changes)); }

    YouTubeDriverInputs m_in;
    std::optional<QString> m_pendingStart;
    std::optional<QString> m_lastVideoId;
    std::int64_t m_lastStartMs = 0;
    std::optional<QString> m_lastCued;
    bool m_watch = false;
    SettableHolder<bool> m_watchHeld{false};
    std::optional<QString> m_watchVideoId;
    Millis m_watchResume{0};
    WatchPageController* m_watchController = nullptr;
};

} // namespace fc::audio
