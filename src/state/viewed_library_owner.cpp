/*
 * Holds the owner whose library is being viewed and drops that choice when the room id changes.
 */
#include "state/viewed_library_owner.h"

namespace fc {

namespace {

std::optional<std::string> roomIdOf(const RoomNotifier& room)
{
    return room.value() ? std::optional(room.value()->id()) : std::nullopt;
}

} // namespace

ViewedLibraryOwnerNotifier::ViewedLibraryOwnerNotifier(const RoomNotifier& room, QObject* parent)
    : SettableHolder<std::optional<std::string>>(std::nullopt, parent)
    , m_roomId(roomIdOf(room))
{
    connect(&room, &StateHolder::changed, this, [this, &room] {
        std::optional<std::string> roomId = roomIdOf(room);
        // Other changes to the same room keep the choice; entering, leaving or switching rooms
        // clears it.
        if (roomId == m_roomId)
            return;
        m_roomId = std::move(roomId);
        set(std::nullopt);
    });
}

} // namespace fc
