#pragma once
// The kernel the player's collaborators share: the published state, the inputs, the role, the
// bookkeeping of the current load and the optimistic expectations. The controller owns one; each
// collaborator reads and writes it, and owns only the state of its own rule.
//
// Every asynchronous step of a load carries the generation it began with (`ActiveLoad::begin`) and
// ends quietly once `isCurrentLoad` fails: a newer load, a role change or a room that no longer
// names the item has moved on, so the newest room always wins.

#include "audio/engine/master_role.h"
#include "audio/engine/player_inputs.h"
#include "audio/engine/player_state.h"
#include "state/expected_field.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace fc::audio {

// The published state as the collaborators reach it.
class PlayerStateSink {
public:
    virtual const PlayerState& state() const = 0;
    // Changes the fields given; the rest stay.
    virtual void update(const PlayerState::Changes& changes) = 0;
    virtual void set(PlayerState state) = 0;

protected:
    ~PlayerStateSink() = default;
};

// What the engine knows of the item it plays (master) or mirrors (member): which load is current,
// and the flags of the item's run.
struct ActiveLoad {
    std::optional<std::string> itemId;   // the item last begun to load or mirror
    std::optional<std::string> trackKey; // its track's id: a song swapped in place is a new load
    std::uint64_t generation = 0;
    bool remoteStarted = false;     // a streaming bridge accepted the start
    bool failed = false;            // the item failed to load or to start
    bool playIntent = false;        // the master means the item to be playing
    bool autoAdvanceIntent = false; // an advance asked for the next item, which is to start playing
    bool parkedAtQueueEnd = false;  // an advance met the end of the queue and stopped
    bool itemEnded = false;         // the item's natural end has been handled: no second advance
    bool rewindPending = false;     // a restart in place waits for its position to leave the end zone
    double fadeGain = 1.0;          // the gain the fade last gave, 0..1

    // Starts a load of `item` (none: back to idle); the new generation.
    std::uint64_t begin(const protocol::QueueItem* item);
    // A fresh run of the item: full gain, not ended, no rewind pending.
    void startRun()
    {
        fadeGain = 1.0;
        itemEnded = false;
        rewindPending = false;
    }
};

// Values set here that win over what decks, bridges and the server report for 1.5 s.
struct Expectations {
    static constexpr Millis kHold{1'500};
    // Two positions this close count as the same expectation.
    static constexpr std::int64_t kPositionSameMs = 2'000;

    explicit Expectations(const Clock& clock);

    ExpectedField<Millis> position;
    ExpectedField<bool> playing;
    ExpectedField<bool> playlistPlaying;
};

// The room's active item: the queue item whose id the room names as active; none without one.
protocol::Ptr<protocol::QueueItem> resolveActive(const protocol::Room* room);
// The id of the item's track; none for an item without one.
std::optional<std::string> trackKeyOf(const protocol::QueueItem* item);

class EngineCore {
public:
    EngineCore(PlayerInputs& inputs, PlayerStateSink& sink);

    PlayerInputs& in;
    PlayerStateSink& sink;
    MasterRole role;
    ActiveLoad load;
    Expectations expect;

    // The coordinator's steps that collaborators call: what plays after the current item (by the
    // room's mode) and the report to the room, now. Set once the controller is built.
    std::function<void()> advance;
    std::function<void()> pushState;

    bool isMaster() const { return role.isMaster(); }
    const PlayerState& state() const { return sink.state(); }
    void update(const PlayerState::Changes& changes) { sink.update(changes); }
    void set(PlayerState state) { sink.set(std::move(state)); }

    Scheduler& scheduler() const { return in.seams.scheduler; }
    Millis now() const { return in.seams.scheduler.clock().now(); }
    protocol::Ptr<protocol::Room> room() const { return in.room.value(); }
    protocol::Ptr<protocol::QueueItem> activeItem() const { return resolveActive(in.room.value().get()); }
    // The load of `generation` for `itemId` still counts: no newer load, still master, and the room
    // still names the item as active.
    bool isCurrentLoad(std::uint64_t generation, const std::string& itemId) const;
    // The HTTP base of the room session's address (blobs come from there).
    QString httpBase() const;

    // So the item the server selects next starts playing, even when the deck had stopped: expects
    // playing, sets the play and auto-advance intents, and shows playing.
    void ensurePlayingIntent();
};

} // namespace fc::audio
