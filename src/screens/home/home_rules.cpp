/*
 * Maps the session state, and whether a room is shown, to the home screen's body, its brand and
 * its texts. homeBodyOf builds on heldRoom and rejoining; sessionNoticeText goes through
 * masterReconnectingNotice to the label from reconnectingDeviceLabel. Only logErrorBannerOnce
 * keeps something between calls.
 */
#include "screens/home/home_rules.h"

#include "l10n/app_localizations.h"
#include "util/log.h"
#include "util/room/member_labels.h"

namespace fc::screens {

using l10n::AppLocalizations;

namespace {
constexpr int kBrandWithRoomWidth = 1000;
} // namespace

bool heldRoom(const ConnectionState& state, bool roomShown)
{
    return roomShown && state.roomStale();
}

bool inRoom(const ConnectionState& state, bool roomShown)
{
    return roomShown && (state.status() == Status::ready || heldRoom(state, roomShown));
}

bool rejoining(const ConnectionState& state, bool roomShown)
{
    return !roomShown && state.status() == Status::ready && state.rejoiningRoomId().has_value();
}

HomeBody homeBodyOf(const ConnectionState& state, bool roomShown)
{
    switch (state.status()) {
    case Status::idle:
    case Status::disconnected:
        return HomeBody::signIn;
    case Status::connecting:
    case Status::authenticating:
        // A held room wins over both cards, whatever the attempt count. Without one, attempt 0
        // gives the status card and attempt 2 the reconnect card.
        if (heldRoom(state, roomShown))
            return HomeBody::room;
        return state.reconnectAttempt() > 0 ? HomeBody::reconnect : HomeBody::status;
    case Status::ready:
        if (roomShown)
            return HomeBody::room;
        return rejoining(state, roomShown) ? HomeBody::rejoining : HomeBody::lobby;
    }
    // Reached only by a value outside the listed statuses, as each case above returns.
    return HomeBody::status;
}

bool brandShown(bool phone, bool roomShown, bool rejoiningRoom, int windowWidth)
{
    if (phone)
        return false;
    // A room being rejoined counts like one on screen, so the brand does not appear and vanish
    // again in a narrow window: at 999 it is hidden, at 1000 shown.
    return (!roomShown && !rejoiningRoom) || windowWidth >= kBrandWithRoomWidth;
}

QString statusCardText(Status status)
{
    return status == Status::authenticating ? AppLocalizations::homeAuthenticating() : AppLocalizations::statusConnecting();
}

QString reconnectAttemptText(int attempt)
{
    return attempt <= 1 ? AppLocalizations::homeFirstRetry() : AppLocalizations::homeAttempt(attempt);
}

QString heldRoomBannerText(bool reconnecting, bool master)
{
    // Once the session is back, the master role no longer affects the text.
    if (!reconnecting)
        return AppLocalizations::homeRejoiningRoom();
    return master ? AppLocalizations::homeHeldOnMaster() : AppLocalizations::homeHeldOnMember();
}

std::optional<QString> reconnectingDeviceLabel(const protocol::Room& room)
{
    for (const auto& member : room.members()) {
        if (member && member->deviceId() == room.masterDeviceId())
            return memberDeviceLabel(*member, room.members());
    }
    return std::nullopt;
}

QString masterReconnectingNotice(const protocol::Room* room)
{
    // A missing room and a room without a member on the master device both end in the generic
    // sentence.
    const std::optional<QString> label = room ? reconnectingDeviceLabel(*room) : std::nullopt;
    return label ? AppLocalizations::errorMasterReconnecting(*label) : AppLocalizations::homeMasterReconnectingGeneric();
}

QString sessionNoticeText(const ConnectionState& state, const protocol::Room* room)
{
    // This code takes precedence over the text in lastError; an absent code never matches.
    if (state.lastErrorCode() == std::optional<std::string>("master_reconnecting"))
        return masterReconnectingNotice(room);
    return state.lastError().value_or(QString());
}

std::optional<QString> roomNameIn(const protocol::PtrList<protocol::RoomSummary>& rooms, const std::optional<std::string>& id)
{
    if (!id)
        return std::nullopt;
    for (const auto& summary : rooms) {
        if (summary && summary->id() == *id)
            return QString::fromStdString(summary->name());
    }
    return std::nullopt;
}

bool logErrorBannerOnce(const QString& message)
{
    // Starts empty, so the first message is logged even if it is an empty string. Only the latest
    // message is remembered: A, A, B, A logs A, B, A.
    static std::optional<QString> last;
    if (last == message)
        return false;
    last = message;
    log::line(QStringLiteral("[error-banner] ") + message);
    return true;
}

} // namespace fc::screens
