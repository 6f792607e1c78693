#pragma once
// How a room member (one device of a user) is named in the room pane, the audio hand-off and the
// playback readouts, so that a user's phone and computer can be told apart.

#include "protocol/room.h"

#include <QString>

#include <optional>

namespace fc {

// The trimmed display name, or none when it is blank or looks like an id (a UUID at the start:
// servers fall back to the user id when a user has no name).
std::optional<QString> cleanMemberDisplayName(const std::optional<QString>& name);

// "You" for this device's own member, else the cleaned name, else the device kind ("Phone").
QString memberTitle(const protocol::Member& member, bool own);

// "This computer" / "Computer", with " · " and a short device id when the same user has another
// device of the same kind in the room.
QString memberSubtitle(const protocol::Member& member, bool own, const protocol::PtrList<protocol::Member>& members);

// Names one device among the same user's other devices: the title, then (for a named user with
// several devices) " · " and the device kind, and the short device id when two are of one kind.
QString memberDeviceLabel(const protocol::Member& member, const protocol::PtrList<protocol::Member>& members);

// Several lines for diagnostics: name (when usable), user, device kind, device and connection ids.
QString memberDebugDetails(const protocol::Member& member);

// The last four letters or digits of a device id, upper-cased ("ab-12" -> "AB12").
QString shortDeviceId(const QString& deviceId);

} // namespace fc
