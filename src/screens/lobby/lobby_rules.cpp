/*
 * Decides the lobby's headline, card line, join target and new room name from plain values,
 * keeping nothing between calls but its compiled patterns. The headline takes a name already
 * reduced by firstName and picks its greeting through partOfDay. Join text is trimmed, parsed by
 * roomIdFromInput and then vetted by looksLikeRoomIdentifier; the caller gets either a room id or
 * an error, with the other left empty.
 */
#include "screens/lobby/lobby_rules.h"

#include "screens/room/room_join_poster.h"

#include "l10n/app_localizations.h"
#include "util/room/room_id_input.h"

#include <QRegularExpression>
#include <QStringList>

namespace fc::screens {

namespace {
using Catalogue = l10n::AppLocalizations;
} // namespace

PartOfDay partOfDay(int hour)
{
    if (hour < 12)
        return PartOfDay::morning;
    if (hour < 18)
        return PartOfDay::afternoon;
    return PartOfDay::evening;
}

std::optional<QString> firstName(const QString& displayName)
{
    static const QRegularExpression whiteSpace(QStringLiteral("\\s+"));
    // Splitting an empty string still yields one empty word, so a blank name is caught by the
    // check on the first word, not by an empty list.
    const QStringList words = displayName.trimmed().split(whiteSpace);
    if (words.isEmpty() || words.first().isEmpty())
        return std::nullopt;
    return words.first();
}

QString lobbyHeadline(const std::optional<QString>& name, int hour)
{
    if (!name)
        return Catalogue::lobbyRoomsHeadline();
    // Indexed by PartOfDay, so the keys must stay in the enum's order: hour 18 gives evening,
    // value 2, the third key.
    static const char* const keys[] = {"morning", "afternoon", "evening"};
    return Catalogue::lobbyGreeting(QString::fromLatin1(keys[static_cast<int>(partOfDay(hour))]), *name);
}

QString roomCardLine(const protocol::RoomSummary& room)
{
    QString line = Catalogue::roomMemberCount(room.memberCount());
    const QString code = QString::fromStdString(room.joinCode().value_or(std::string()));
    if (!code.isEmpty())
        line += QStringLiteral(" \u00B7 ") + Catalogue::lobbyJoinCodeInline(groupedJoinCode(code));
    return line;
}

bool roomIsLive(const protocol::RoomSummary& room)
{
    return room.memberCount() >= 1;
}

bool looksLikeRoomIdentifier(const QString& typed, const QString& id)
{
    if (id != typed)
        return true;
    static const QRegularExpression joinCode(QStringLiteral("^[A-HJ-KM-NP-Z2-9]{6}$"));
    static const QRegularExpression roomId(QStringLiteral("^[0-9a-fA-F]{8}(-?[0-9a-fA-F]{4}){3}-?[0-9a-fA-F]{12}$"));
    return joinCode.match(id).hasMatch() || roomId.match(id).hasMatch();
}

JoinRequest joinRequestOf(const QString& text)
{
    const QString typed = text.trimmed();
    if (typed.isEmpty())
        return {.roomId = std::nullopt, .error = Catalogue::lobbyJoinRequired()};
    const std::optional<QString> id = roomIdFromInput(typed);
    if (id && !id->isEmpty() && looksLikeRoomIdentifier(typed, *id))
        return {.roomId = *id, .error = std::nullopt};
    return {.roomId = std::nullopt, .error = Catalogue::lobbyJoinInvalid()};
}

std::optional<QString> roomNameToCreate(const QString& text)
{
    const QString name = text.trimmed();
    if (name.isEmpty())
        return std::nullopt;
    return name;
}

} // namespace fc::screens
