/*
 * Derives the role from the room's master connection and hands out the noted resume position once.
 */
#include "audio/engine/master_role.h"

namespace fc::audio {

bool isMasterOf(const protocol::Room* room, const std::optional<std::string>& connId)
{
    return room && connId && room->masterConnId() == *connId;
}

RoleChange MasterRole::follow(const protocol::Room* room, const std::optional<std::string>& connId)
{
    const bool was = std::exchange(m_isMaster, isMasterOf(room, connId));
    if (was == m_isMaster)
        return RoleChange::kept;
    return m_isMaster ? RoleChange::gained : RoleChange::lost;
}

std::int64_t MasterRole::takeResumeAt(const std::string& itemId)
{
    // The note is taken before the ids are compared, so one for another item is dropped too and
    // cannot apply later.
    const auto resume = std::exchange(m_resume, std::nullopt);
    return resume && resume->first == itemId ? resume->second : 0;
}

} // namespace fc::audio
