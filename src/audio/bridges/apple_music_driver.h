#pragma once
// AppleMusicDriver: plays Apple Music songs for the master through the server's Apple Music player
// page, which the user opens in the default browser and signs in to there.
//
// Commands go to "/api/apple/playback/<name>" one at a time through the bridge driver's command
// channel; the page's reports arrive as the room relays them. The page itself tells whether the user
// authorised it and holds a subscription. On the master, while an Apple Music song is active and the
// page is ready, the position moves on every 100 ms between reports. Nothing raises to the caller:
// failures yield false, and only a 409 answer (no page) and the reports change the availability.
// Everything runs on the UI thread.

#include "audio/bridges/bridge_driver.h"
#include "protocol/playback_relay.h"
#include "services/bridge_tokens.h"
#include "state/topic_holders.h"
#include "util/url_opener.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <cstdint>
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

class AppleMusicDriver final : public ValueHolder<AppleMusicDriverState>, public BridgeDriver {
public:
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

private:
    // A loud command's answer: success clears the error, a 409 takes the page offline.
    void readReply(const BridgeCommandChannel::Reply& reply) override;
    QCoro::Task<bool> pauseNow() override;
    void onBridgeState() override;
    // An Apple Music song is active and the page is ready.
    bool playsActiveItem() const override;
    // A small step back keeps the shown position; a large one (a seek elsewhere) is taken.
    void showInterpolated(Millis candidate) override;

    void update(const AppleMusicDriverState::Changes& changes) { replace(value().copyWith(changes)); }

    AppleMusicDriverInputs m_in;
};

} // namespace fc::audio
