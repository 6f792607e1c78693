#pragma once
// What the room workspace and its parts are made from: the holders and services of the composition
// root and the places other screens fill.

#include "screens/home/room_pane.h"
#include "screens/home/room_slots.h"
#include "state/interface_preferences.h"
#include "state/navigation_signals.h"
#include "state/topic_holders.h"
#include "state/viewed_library_owner.h"

#include <QWidget>

#include <functional>
#include <optional>

namespace fc::ui {
class LibraryAvatarDropRegistry;
}

namespace fc::screens {

// Every reference must outlive the widgets made from these inputs.
struct RoomViewInputs {
    // The connection, room, server address, LAN origin, player state and scheduler of the room's
    // dialogs and hand-off.
    RoomPaneInputs pane;
    const ValueHolder<bool>& isMaster;
    const RoomPlaybackNotifier& roomPlayback;
    RoomDestinationNotifier& destination;
    const LibrarySearchActive& librarySearch;
    RightPaneWidthNotifier& rightPaneWidth;
    ViewedLibraryOwnerNotifier& viewedOwner;
    const ValueHolder<std::optional<std::int64_t>>& peerAccentSeed;
    ui::LibraryAvatarDropRegistry& avatarDrops;
    // Fetches the shared views of the room's sharing members ahead (it repeats nothing unchanged).
    std::function<void(const protocol::Room& room, const std::string& ownUserId)> warmSharedViews = {};
    RoomSlots roomSlots = {};
    // Opens the stage view (allowing landscape) and the library page; none: not offered.
    std::function<void(QWidget* context)> openStageView = {};
    std::function<void(QWidget* context)> openLibrary = {};
};

// A 1 px line in `argb`: vertical (fixed width) or horizontal (fixed height).
QWidget* dividerLine(quint32 argb, bool vertical, QWidget* parent);

} // namespace fc::screens
