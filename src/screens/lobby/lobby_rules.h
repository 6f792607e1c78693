#pragma once
// What the lobby shows and decides, without widgets: the headline from the user's name and the
// hour, the line under a room card, and what a typed join code or pasted room link asks for.

#include "protocol/track.h"

#include <QString>

#include <optional>

namespace fc::screens {

enum class PartOfDay { morning, afternoon, evening };

// 0–11 morning, 12–17 afternoon, 18–23 evening.
PartOfDay partOfDay(int hour);

// The display name's first word (split at runs of white space), or none for no name or a blank one.
std::optional<QString> firstName(const QString& displayName);

// "Good evening, Ada" for a first name at the local hour; "Rooms" without one.
QString lobbyHeadline(const std::optional<QString>& firstName, int hour);

// The line under a room's name: its member count and, when it has a join code, the grouped code
// ("2 members · Join code ABC DEF").
QString roomCardLine(const protocol::RoomSummary& room);

// Whether a room card shows the live dot (one member or more) rather than the muted one.
bool roomIsLive(const protocol::RoomSummary& room);

// Whether an id read from the join field may be sent: an id that differs from the text as typed
// (trimmed) was reformatted or taken from a link and is accepted; a bare text must be a join code
// (six of the 31 characters that leave out I, L, O, 0 and 1) or a room id (a UUID, any case, each
// hyphen optional).
bool looksLikeRoomIdentifier(const QString& typed, const QString& id);

// What the join field's text asks for: a room id to join, or the error to show under the field.
struct JoinRequest {
    std::optional<QString> roomId;
    std::optional<QString> error;
};
JoinRequest joinRequestOf(const QString& text);

// The room name to create, or none when the trimmed text is empty.
std::optional<QString> roomNameToCreate(const QString& text);

} // namespace fc::screens
