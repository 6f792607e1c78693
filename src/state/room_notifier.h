#pragma once
// The room the user is in, as the server last described it, with the user's own recent choices
// (the active item, the playback mode) and a returning master's re-assertions laid over it for a
// short window while the server has not yet caught up. None outside a room.
//
// The session controller is its writer; the queue and library action controllers may also apply a
// local reorder. Every change publishes a new Room; a Room is never changed in place.

#include "protocol/room.h"
#include "state/expected_field.h"
#include "state/value_holder.h"
#include "util/time/clock.h"

#include <optional>
#include <string>

namespace fc {

class RoomNotifier final : public ValueHolder<protocol::Ptr<protocol::Room>> {
public:
    static constexpr Millis selectionHold{1500};
    static constexpr Millis rejoinHold{5000};

    explicit RoomNotifier(const Clock& clock, QObject* parent = nullptr);

    // A room from the server, with any standing expectations laid over it.
    void apply(protocol::Ptr<protocol::Room> room);
    // A returning master re-asserts its item and playing flag for a while, then applies the room.
    void applyRejoin(protocol::Ptr<protocol::Room> room, std::optional<std::string> itemId, std::optional<bool> playing);
    // The user picked a queue item / changed the mode: shown at once, held against stale rooms.
    void expectActiveItemId(std::string itemId);
    void expectPlaybackMode(protocol::PlaybackMode mode);
    // Shows a playing flag on the held room without expecting it from the server.
    void patchHeldPlaying(bool playing);
    // Moves a queue item to `index` (clamped) locally; the server's next room replaces it.
    void patchQueueReorder(const std::string& itemId, int index);
    // No room, and no expectation left.
    void clear();

    struct Changes {
        std::optional<std::string> activeItemId = std::nullopt;
        // With true, activeItemId is applied even when absent (which removes the active item).
        bool setActiveItemId = false;
        std::optional<protocol::PlaybackMode> playbackMode = std::nullopt;
        std::optional<bool> playing = std::nullopt;
        std::optional<protocol::PtrList<protocol::QueueItem>> queue = std::nullopt;
    };
    // A fully independent copy of `room` with the changes, made through the room's JSON form.
    static protocol::Ptr<protocol::Room> cloneRoom(const protocol::Room& room, const Changes& changes);

private:
    ExpectedField<std::string> m_selectedItem;
    ExpectedField<protocol::PlaybackMode> m_playbackMode;
    ExpectedField<std::string> m_rejoinItem;
    ExpectedField<bool> m_rejoinPlaying;
};

} // namespace fc
