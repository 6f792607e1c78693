#pragma once
// ViewedLibraryOwnerNotifier: whose library the library screen shows: a room member's user id, or
// none for the signed-in user's own library. The library screen writes it (selecting the own avatar
// writes none); it goes back to none whenever the current room's id changes (entering, leaving or
// switching rooms), while other changes of the room leave it alone.

#include "state/room_notifier.h"
#include "state/value_holder.h"

#include <optional>
#include <string>

namespace fc {

class ViewedLibraryOwnerNotifier final : public SettableHolder<std::optional<std::string>> {
public:
    // `room` must outlive the holder.
    explicit ViewedLibraryOwnerNotifier(const RoomNotifier& room, QObject* parent = nullptr);

private:
    std::optional<std::string> m_roomId;
};

} // namespace fc
