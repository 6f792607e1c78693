#pragma once
// What the home screen shows, decided from the session state and the room alone: which body, the
// title's parts, and the texts of its cards and banners. Pure, so every status is table-tested.

#include "protocol/room.h"
#include "protocol/track.h"
#include "session/connection_state.h"

#include <QString>

#include <optional>
#include <string>

namespace fc::screens {

// The one body under the app bar and the banners.
enum class HomeBody {
    signIn,    // idle or disconnected: the sign-in form, also with a held room
    status,    // connecting or authenticating, nothing held, no attempt counted: "Connecting…"
    reconnect, // connecting or authenticating after a drop, no room held: the reconnect card
    rejoining, // ready, no room yet, a room is being rejoined: the placeholder
    lobby,     // ready outside a room
    room,      // a room on screen (a held one too, while the session comes back)
};
HomeBody homeBodyOf(const ConnectionState& state, bool roomShown);

// A room stays on screen while the session reconnects.
bool heldRoom(const ConnectionState& state, bool roomShown);
// A room is on screen and the session is ready, or the room is held.
bool inRoom(const ConnectionState& state, bool roomShown);
// No room on screen, ready, and a room is being rejoined.
bool rejoining(const ConnectionState& state, bool roomShown);
// The product name shows beside the mark: never on a phone; in the lobby (and the other pages
// without a room) always, and with a room from a 1000 px wide window on.
bool brandShown(bool phone, bool roomShown, bool rejoining, int windowWidth);

// The status card's text: "Connecting…" or "Authenticating…".
QString statusCardText(Status status);
// The reconnect card's attempt line: "First retry" for 1 or less, else "Attempt N".
QString reconnectAttemptText(int attempt);
// The held room's banner: who keeps the music while the session reconnects, then "Rejoining the room…".
QString heldRoomBannerText(bool reconnecting, bool master);
// The label of the device on the room's master device: the first member, in room order, on it.
std::optional<QString> reconnectingDeviceLabel(const protocol::Room& room);
// The session notice for the "master_reconnecting" code.
QString masterReconnectingNotice(const protocol::Room* room);
// The text of the session notice: `lastError`, or the reconnecting device's sentence for its code.
QString sessionNoticeText(const ConnectionState& state, const protocol::Room* room);
// The name of the room being rejoined, from the lobby's list (none when it is not listed).
std::optional<QString> roomNameIn(const protocol::PtrList<protocol::RoomSummary>& rooms, const std::optional<std::string>& id);

// Logs "[error-banner] <message>" when it differs from the last message logged by any banner of
// the process; true when it logged.
bool logErrorBannerOnce(const QString& message);

} // namespace fc::screens
