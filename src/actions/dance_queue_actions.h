#pragma once
// DanceQueueActions: three one-tap wishes turned into room commands. playDance queues a random song
// of a dance's folder and moves it to play next (starting it when asked, or when the room is idle);
// keepPlaying keeps a dance going as a one-dance social; addBreakNext puts a break right after the
// song that plays. The dance chips, the Now tab and the studio break key use them.
//
// An action adds and places its entry through the one play-next flow (addAndPlaceNext), polling the
// held room 52 times, 80 ms apart (at most 4,080 ms of pauses); the entry goes right after the song
// that was active when it was added, and only then is it started where asked. The break is the one
// break-next flow the queue uses too (fc::addBreakNext, with its own wait). An entry that arrives
// after the wait gave up is left where the server put it.
//
// Instances are cheap and hold no state; every call copies what it reads when it starts, so it
// runs to its end even when the instance, or the screen that made it, is gone. Callers check that
// they are still shown before they report anything. UI thread only.

#include "protocol/plan_templates.h"
#include "protocol/room.h"
#include "services/plans/plan_apis.h"
#include "session/connection_controller.h"
#include "session/session_values.h"
#include "state/room_notifier.h"
#include "state/topic_holders.h"
#include "state/value_holder.h"
#include "util/dance/dance_choices.h"
#include "util/dance/dance_queue_rules.h"
#include "util/time/clock.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>

namespace fc {

// What the player of this device reports, as the idle rule reads it. The engine sits above the
// actions, so its state comes in through a function.
struct DancePlayerSnapshot {
    bool loading = false;
    bool playing = false;
    double positionMs = 0;
    // None while the length is unknown.
    std::optional<double> durationMs;
};

// What the actions read and command; the references must outlive every call made through them.
struct DanceQueueInputs {
    RoomNotifier& room;
    const ValueHolder<ConnectionState>& connection;
    ConnectionController& commands;
    Scheduler& scheduler;
    // The signed-in user's social templates.
    const SocialsNotifier& socials;
    // The socials service, none while nobody is signed in.
    const ServiceHolder<SocialsApi>& socialsApi;
    std::function<DancePlayerSnapshot()> player;
};

// Another social runs in the room and is not a kept-going dance: it has to be stopped first.
class KeepPlayingBlockedException : public std::runtime_error {
public:
    explicit KeepPlayingBlockedException(QString socialName);
    const QString& socialName() const { return m_socialName; }

private:
    QString m_socialName;
};

class DanceQueueActions {
public:
    static constexpr Millis kPollPause{80};
    static constexpr int kPollChecks = 52;

    explicit DanceQueueActions(DanceQueueInputs inputs);

    // True when a song of the dance's folder (of `ownerId`'s shared library, none for the own) was
    // queued and moved next. It is started when `playNow` is set or when the room was idle for a
    // dance at the moment of the tap. False without a room or when no song arrived in time.
    QCoro::Task<bool> playDance(DanceChoice choice, std::optional<std::string> ownerId, bool playNow = false) const;
    // Keeps the dance going as the user's one-dance social named by `keepPlayingName`, made on first
    // use. Finishes quietly when that social already runs. Raises KeepPlayingBlockedException when
    // another social runs that is no kept-going dance; std::runtime_error "not in a room" or "left
    // the room"; ApiTimeoutException "social_stop" when a kept-going dance did not stop in time; and
    // any failure of the socials service. What was done before a failure stays done.
    QCoro::Task<> keepPlaying(DanceChoice choice, KeepPlayingName keepPlayingName) const;
    // True when a break with the room's defaults was added and moved next; it is never started.
    QCoro::Task<bool> addBreakNext() const;

private:
    DanceQueueInputs m_in;
};

} // namespace fc
