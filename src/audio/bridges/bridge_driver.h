#pragma once
// BridgeDriver: what the two streaming drivers (the video bridge's and the Apple Music bridge's)
// do alike, beneath the rules each keeps for itself.
//
//  - Commands: one BridgeCommandChannel posts them to "<prefix><name>" one at a time; the driver
//    reads the answers of the loud ones (readReply).
//  - Starts and settings: the start token, and the rate and volume last sent.
//  - The fade to silence: from the volume of the moment down to nothing over 3 s, a step every
//    80 ms; then a pause, with full volume queued behind it.
//  - The position between reports: each report anchors it; while a user is signed in, this device
//    is the master, the room's active item plays through the bridge (playsActiveItem) and the
//    anchor advances, it moves on every 100 ms at the rate, and the driver shows each step
//    (showInterpolated).
//  - What the user just chose: the position and the playing flag, laid over the reports for 1.5 s.
//
// The driver watches its page's reports and the room through watch(), and calls stopAll() first in
// its destructor, while it is still whole: a waiting command's caller resumes there with false.
// Everything runs on the UI thread.

#include "audio/bridges/bridge_command_channel.h"
#include "audio/bridges/bridge_transport.h"
#include "audio/engine/playback_seams.h"
#include "protocol/json_fields.h"
#include "protocol/track.h"
#include "session/connection_state.h"
#include "state/expected_field.h"
#include "state/room_notifier.h"
#include "state/value_holder.h"
#include "util/time/clock.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

class QObject;

namespace fc::audio {

// The fields both drivers' states hold, as a driver's state takes them from its changes: a field
// left empty keeps its value, and clearDevice wins over a device given in the same changes.
template <class State, class Changes>
void applySharedChanges(State& next, const Changes& c)
{
    if (c.availability)
        next.availability = *c.availability;
    if (c.deviceId)
        next.deviceId = c.deviceId;
    if (c.playing)
        next.playing = *c.playing;
    if (c.position)
        next.position = *c.position;
    if (c.duration)
        next.duration = c.duration;
    if (c.errorMessage)
        next.errorMessage = c.errorMessage;
    if (c.clearDevice)
        next.deviceId.reset();
}

class BridgeDriver : public BridgeTransport {
public:
    static constexpr Millis kInterpolationTick{100};
    static constexpr Millis kFadeStep{80};
    static constexpr Millis kFadeLength{3'000};
    static constexpr Millis kExpectHold{1'500};
    static constexpr Millis kQuietTimeout = BridgeCommandChannel::kQuietTimeout;
    // Two positions this close count as the same expectation.
    static constexpr std::int64_t kPositionSameMs = 2'000;

    BridgeDriver(const BridgeDriver&) = delete;
    BridgeDriver& operator=(const BridgeDriver&) = delete;

    int currentStartToken() const { return m_startToken; }
    double playbackRate() const { return m_rate; }
    double volume() const { return m_volume; }
    bool interpolating() const { return m_interpolation != nullptr; }

protected:
    // What the shared part reads; each reference must outlive the driver.
    struct Inputs {
        Scheduler& scheduler;
        ApiClientSource apiClient; // none while nobody is signed in
        const ValueHolder<ConnectionState>& connection;
        const RoomNotifier& room;
        QString commandPrefix; // "/api/<bridge>/playback/"
        QString taskName;      // names the steps it leaves running in the log ("<name> fade")
    };

    // Where each report anchors the position between reports.
    struct Anchor {
        Millis position{0};
        std::int64_t atMs = 0;
        bool advancing = false;
    };

    explicit BridgeDriver(Inputs inputs);
    // From a driver's own inputs, which hold the scheduler, the REST client, the connection and the
    // room under the same names.
    template <class DriverInputs>
    BridgeDriver(const DriverInputs& inputs, QString commandPrefix, QString taskName)
        : BridgeDriver(Inputs{.scheduler = inputs.scheduler,
                              .apiClient = inputs.apiClient,
                              .connection = inputs.connection,
                              .room = inputs.room,
                              .commandPrefix = std::move(commandPrefix),
                              .taskName = std::move(taskName)})
    {
    }
    ~BridgeDriver() override;

    // ---- what each driver gives ------------------------------------------------------------------
    // A loud command's answer.
    virtual void readReply(const BridgeCommandChannel::Reply& reply) = 0;
    // The page's report changed.
    virtual void onBridgeState() = 0;
    // Pauses at once, whatever a fade does.
    virtual QCoro::Task<bool> pauseNow() = 0;
    // Whether the room's active item plays through this bridge, as the position between reports
    // asks it.
    virtual bool playsActiveItem() const = 0;
    // A tick's position: the anchor moved on by the time since, at the rate.
    virtual void showInterpolated(Millis candidate) = 0;

    // ---- for the driver --------------------------------------------------------------------------
    // Follows the page's reports and the room; call once at the end of the driver's constructor.
    // A report the holder had before the driver existed is not replayed.
    void watch(QObject& driver, const StateHolder& bridgeState);
    // Ends the fade and the interpolation, and every waiting command gives false.
    void stopAll();

    // Queue a command; true when the server accepted it (or the command that replaced it).
    QCoro::Task<bool> sendCommand(QString name, std::optional<protocol::Json> body = std::nullopt);
    QCoro::Task<bool> sendSeek(Millis position);
    // The volume and the rate as they stand.
    QCoro::Task<bool> sendVolume();
    QCoro::Task<bool> sendRate();

    // Fades from the volume of the moment; the fade under way, if any, is the caller's to end.
    void startFade();
    // True when a fade was under way.
    bool cancelFade();
    // Full volume again, queued behind what is already waiting.
    void restoreVolume();
    // Ends a fade under way and pauses at once; full volume comes back queued behind the pause, so
    // the page never sounds at full volume before it stops.
    QCoro::Task<bool> pauseEndingFade();

    bool isMaster() const;
    // The track of the room's active item (none without a room, an active item or its entry).
    const protocol::Track* activeTrack() const;
    void reconcileInterpolation();
    // May run inside the interpolation's own tick.
    void stopInterpolation();

    std::int64_t nowMs() const { return m_scheduler.clock().wallMs(); }
    // A text of a report.
    static std::optional<QString> textOf(const std::optional<std::string>& text);

    int m_startToken = 0;
    double m_rate = 1.0;
    double m_volume = 1.0;
    Anchor m_anchor;
    ExpectedField<Millis> m_expectedPosition;
    ExpectedField<bool> m_expectedPlaying;

private:
    void tickFade();
    void tickInterpolation();

    Scheduler& m_scheduler;
    const ValueHolder<ConnectionState>& m_connection;
    const RoomNotifier& m_room;
    QString m_taskName;
    BridgeCommandChannel m_commands;
    std::unique_ptr<Timer> m_interpolation;
    std::unique_ptr<Timer> m_fade;
    double m_fadeFrom = 1.0;
    std::int64_t m_fadeStartMs = 0;
};

} // namespace fc::audio
