#pragma once
// AppleMusicDriver: plays Apple Music songs for the master through the server's Apple Music player
// page, which the user opens in the default browser and signs in to there.
//
// Commands go to "/api/apple/playback/<name>" one at a time through a bridge command queue; the
// page's reports arrive as the room relays them. The page itself tells whether the user authorised
// it and holds a subscription. On the master, while an Apple Music song is active and the page is
// ready, the position moves on every 100 ms between reports. Nothing raises to the caller: failures
// yield false, and only a 409 answer (no page) and the reports change the availability.
// Everything runs on the UI thread.

#include "audio/bridges/bridge_command_channel.h"
#include "audio/bridges/bridge_transport.h"
#include "audio/engine/playback_seams.h"
#include "protocol/playback_relay.h"
#include "services/bridge_tokens.h"
#include "session/connection_state.h"
#include "state/expected_field.h"
#include "state/room_notifier.h"
#include "state/topic_holders.h"
#include "state/value_holder.h"
#include "util/url_opener.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <memory>
#include <optional>

namespace fc::audio {

enum class AppleMusicAvailability {
    bridgeOffline,  // no page is connected; the initial value
    needsAuthorize, // a page is connected, but the user has not authorised it
    notSubscribed,  // authorised, without a subscription
    ready,          // authorised and subscribed
};

struct AppleMusicDriverState {
    AppleMusicAvailability availability = AppleMusicAvailability::bridgeOffline;
    std::optional<QString> deviceId{};
    bool playing = false;
    Millis position{0};
    std::optional<Millis> duration{};
    std::optional<QString> activeSongId{};
    std::optional<QString> errorMessage{};

    // A field left empty keeps its value.
    struct Changes {
        std::optional<AppleMusicAvailability> availability{};
        std::optional<QString> deviceId{};
        std::optional<bool> playing{};
        std::optional<Millis> position{};
        std::optional<Millis> duration{};
        std::optional<QString> activeSongId{};
        std::optional<QString> errorMessage{};
        bool clearDevice = false;
        bool clearError = false;
    };
    AppleMusicDriverState copyWith(const Changes& changes) const;

    friend bool operator==(const AppleMusicDriverState&, const AppleMusicDriverState&) = default;
};

// What the driver reads; each must outlive it.
struct AppleMusicDriverInputs {
    Scheduler& scheduler;
    ApiClientSource apiClient; // none while nobody is signed in
    BridgeTokenCache& bridgeTokens;
    UrlOpener& urlOpener;
    const AppleMusicBridgeStateNotifier& bridgeState;
    const ValueHolder<ConnectionState>& connection;
    const RoomNotifier& room;
};

class AppleMusicDriver final : public ValueHolder<AppleMusicDriverState>, public BridgeTransport {
public:
    static constexpr Millis kInterpolationTick{100};
    static constexpr Millis kFadeStep{80};
    static constexpr Millis kFadeLength{3'000};
    static constexpr Millis kExpectHold{1'500};
    static constexpr Millis kQuietTimeout = BridgeCommandChannel::kQuietTimeout;
    static constexpr std::int64_t kPositionSameMs = 2'000;
    // An interpolated position this close behind the shown one keeps the shown one.
    static constexpr std::int64_t kHoldBackMs = 2'000;

    explicit AppleMusicDriver(AppleMusicDriverInputs inputs, QObject* parent = nullptr);
    ~AppleMusicDriver() override;

    // A new start token; a play or rate change with an older one does nothing.
    int prepareStart() override;
    QCoro::Task<bool> play(Millis start, QString songId, int startToken);
    QCoro::Task<bool> pause() override;
    QCoro::Task<bool> resume() override;
    QCoro::Task<bool> seek(Millis position) override;
    QCoro::Task<> setVolume(double volume) override;
    QCoro::Task<> setPlaybackRate(double rate, std::optional<int> startToken = std::nullopt) override;
    // Fades to silence over 3 s, then pauses; returns once the fade has started.
    QCoro::Task<> fadeOutAndPause() override;
    // Opens the page in the default browser; false without a user or when the browser refused.
    QCoro::Task<bool> openPlayerTab();

    int currentStartToken() const { return m_startToken; }
    double playbackRate() const { return m_rate; }
    double volume() const { return m_volume; }
    bool interpolating() const { return m_interpolation != nullptr; }

private:
    struct Anchor {
        Millis position{0};
        std::int64_t atMs = 0;
        bool advancing = false;
    };

    // A loud command's answer: success clears the error, a 409 takes the page offline.
    void readReply(const BridgeCommandChannel::Reply& reply);
    bool cancelFade();
    void tickFade();
    QCoro::Task<bool> pauseNow();
    bool isMaster() const;
    bool appleItemActive() const;
    void onBridgeState();
    void reconcileInterpolation();
    void stopInterpolation();
    void tickInterpolation();

    void update(const AppleMusicDriverState::Changes& changes) { replace(value().copyWith(changes)); }
    std::int64_t nowMs() const { return m_in.scheduler.clock().wallMs(); }

    AppleMusicDriverInputs m_in;
    BridgeCommandChannel m_commands;
    int m_startToken = 0;
    double m_rate = 1.0;
    double m_volume = 1.0;
    Anchor m_anchor;
    std::unique_ptr<Timer> m_interpolation;
    std::unique_ptr<Timer> m_fade;
    double m_fadeFrom = 1.0;
    std::int64_t m_fadeStartMs = 0;
    ExpectedField<Millis> m_expectedPosition;
    ExpectedField<bool> m_expectedPlaying;
};

} // namespace fc::audio
