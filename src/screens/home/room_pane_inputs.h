#pragma once
// What the room pane, its member rows, its confirmations and the room dialogs read and command,
// and the invitation's parts read from it (the LAN origin once known, the join code).

#include "screens/home/audio_handoff.h"
#include "state/async_value.h"
#include "util/time/clock.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace fc::screens {

// What the pane, the rows and the dialogs read and command. Every reference must outlive them.
struct RoomPaneInputs {
    ConnectionController& connection;
    const ValueHolder<protocol::Ptr<protocol::Room>>& room;
    // The WebSocket address of the server and its LAN origin (the room link of the invitation).
    const ValueHolder<QString>& serverUrl;
    AsyncValue<std::optional<QString>>& lanOrigin;
    // Whether music plays now (when a hand-off asks first).
    const ValueHolder<audio::PlayerState>& player;
    // The clock of "last seen" and the room info dialog's idle timer.
    Scheduler& scheduler;
    // Opens the library sharing settings of this room as a page; none: the entry is disabled.
    std::function<void(QWidget* context)> openLibrarySharing = {};

    AudioHandoffInputs handoff() const { return {room, connection, player}; }
};

// The LAN origin once known: none while it loads or after a failure.
std::optional<QString> knownLanOrigin(const AsyncValue<std::optional<QString>>& origin);
// Starts asking for the LAN origin unless that has started already.
void askForLanOrigin(AsyncValue<std::optional<QString>>& origin);
std::optional<QString> joinCodeOf(const protocol::Room& room);

} // namespace fc::screens
