#pragma once
// The master role of this device: it plays when its connection is the room's master connection.
//
// The role changes only with a room update. A device that becomes master continues the song it was
// mirroring at the position it showed (the resume hint), so the floor hears no restart.

#include "protocol/room.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace fc::audio {

// Whether the device with connection `connId` is the master of `room` (no room or no connection: no).
bool isMasterOf(const protocol::Room* room, const std::optional<std::string>& connId);

enum class RoleChange { kept, gained, lost };

class MasterRole {
public:
    // Follows a room update; what changed for this device.
    RoleChange follow(const protocol::Room* room, const std::optional<std::string>& connId);
    bool isMaster() const { return m_isMaster; }
    // Ends the role without a room (the player is going away): loads in flight see a member.
    void relinquish() { m_isMaster = false; }

    // Notes where the mirrored item stood when this device became master.
    void noteResume(std::string itemId, std::int64_t positionMs) { m_resume = std::pair(std::move(itemId), positionMs); }
    // The position to start `itemId` at: the noted one when it names this item, else 0. Clears the note.
    std::int64_t takeResumeAt(const std::string& itemId);

private:
    bool m_isMaster = false;
    std::optional<std::pair<std::string, std::int64_t>> m_resume;
};

} // namespace fc::audio
