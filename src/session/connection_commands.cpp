// The thin command layer: room, queue and transport commands, one client message each, sent only
// while this socket is inside a room; outside a room they are dropped without a report.
#include "session/connection_controller.h"

#include "services/rest/api_client.h"
#include "session/rest_auth.h"
#include "session/session_values.h"

#include <QPointer>

#include <cmath>

namespace fc {

using namespace protocol;

bool ConnectionController::sendRoom(const ClientToServerMessage& message)
{
    return m_membership.inRoom() && send(message);
}

bool ConnectionController::canInsertAfter() const
{
    return serverProtocolVersion() >= 5;
}

std::optional<std::string> ConnectionController::insertAfter(std::optional<std::string> itemId) const
{
    return canInsertAfter() ? std::move(itemId) : std::nullopt;
}

void ConnectionController::selectQueueItem(const std::string& itemId)
{
    // Shown at once, also on a held room, and held against stale rooms for a moment.
    m_holders.room.expectActiveItemId(itemId);
    sendRoom(QueueSelect({.itemId = itemId}));
}

void ConnectionController::setPlaybackMode(PlaybackMode mode)
{
    m_holders.room.expectPlaybackMode(mode);
    sendRoom(SetPlaybackMode({.mode = mode}));
}

void ConnectionController::setPlaying(bool playing, bool forwardToMaster)
{
    const bool sent = sendRoom(SetPlaying({.playing = playing}));
    if (!sent) {
        // The held room shows the master's choice so a rejoin can re-assert it.
        if (heldAsMaster())
            m_holders.room.patchHeldPlaying(playing);
        return;
    }
    // Servers before 5 do not relay "set_playing" to the master by themselves.
    if (forwardToMaster && serverProtocolVersion() < 5) {
        if (playing)
            sendRoom(PlaybackPlay());
        else
            sendRoom(PlaybackPause());
    }
}

void ConnectionController::playbackPlay()
{
    sendRoom(PlaybackPlay());
}

void ConnectionController::playbackPause()
{
    sendRoom(PlaybackPause());
}

void ConnectionController::playbackNext()
{
    sendRoom(PlaybackNext());
}

void ConnectionController::playbackSeek(std::int64_t positionMs)
{
    sendRoom(PlaybackSeek({.positionMs = positionMs}));
}

void ConnectionController::pushPlaybackState(const PlaybackReport& report)
{
    const int version = serverProtocolVersion();
    PlaybackStatePush::Fields fields{
        .playing = report.playing,
        .positionMs = static_cast<std::int64_t>(std::trunc(report.positionMs)),
        .durationMs = report.durationMs ? std::optional(static_cast<std::int64_t>(std::trunc(*report.durationMs))) : std::nullopt,
        .error = report.error,
        .stalled = report.stalled.value_or(false),
        .degraded = report.degraded,
        .loading = report.loading && version >= 3,
        .itemId = version >= 5 ? report.itemId : std::nullopt,
    };
    m_lastPush = LastPush{fields, m_scheduler.clock().now()};
    sendRoom(PlaybackStatePush(std::move(fields)));
}

void ConnectionController::addToQueue(const std::string& trackId, std::optional<std::string> afterItemId)
{
    sendRoom(QueueAdd({.trackId = trackId, .afterItemId = insertAfter(std::move(afterItemId))}));
}

void ConnectionController::addRandomFromFolder(const std::string& folderId, const std::string& label, std::optional<std::string> ownerId,
                                               std::optional<std::string> afterItemId)
{
    sendRoom(QueueAddRandom({.kind = QueueAddRandomKind::folder,
                             .folderId = folderId,
                             .ownerId = std::move(ownerId),
                             .label = label,
                             .afterItemId = insertAfter(std::move(afterItemId))}));
}

void ConnectionController::addRandomFromPlaylist(const std::string& playlistId, const std::string& label,
                                                 std::optional<std::string> afterItemId)
{
    sendRoom(QueueAddRandom({.kind = QueueAddRandomKind::playlist,
                             .playlistId = playlistId,
                             .label = label,
                             .afterItemId = insertAfter(std::move(afterItemId))}));
}

void ConnectionController::addRandomFromTrackPool(const std::string& label, PtrList<RandomPoolTrack> pool,
                                                  std::optional<std::string> afterItemId)
{
    if (pool.empty())
        return;
    sendRoom(QueueAddRandom({.kind = QueueAddRandomKind::trackPool,
                             .pool = std::move(pool),
                             .label = label,
                             .afterItemId = insertAfter(std::move(afterItemId))}));
}

void ConnectionController::addSpacerToQueue(std::optional<std::int64_t> durationMs, std::optional<SpacerMode> mode,
                                            std::optional<std::string> afterItemId)
{
    sendRoom(QueueAddSpacer({.durationMs = durationMs, .mode = mode, .afterItemId = insertAfter(std::move(afterItemId))}));
}

void ConnectionController::reorderQueue(const std::string& itemId, std::int64_t toIndex)
{
    sendRoom(QueueReorder({.itemId = itemId, .toIndex = toIndex}));
}

void ConnectionController::removeFromQueue(const std::string& itemId)
{
    sendRoom(QueueRemove({.itemId = itemId}));
}

void ConnectionController::removeRoundFromQueue(const std::string& roundInstanceId)
{
    sendRoom(QueueRemoveRound({.roundInstanceId = roundInstanceId}));
}

void ConnectionController::removeHeatFromQueue(const std::string& heatInstanceId)
{
    sendRoom(QueueRemoveHeat({.heatInstanceId = heatInstanceId}));
}

void ConnectionController::removeSocialFromQueue(const std::string& socialInstanceId)
{
    sendRoom(QueueRemoveSocial({.socialInstanceId = socialInstanceId}));
}

void ConnectionController::reshuffleRound(const std::string& roundInstanceId)
{
    sendRoom(QueueReshuffleRound({.roundInstanceId = roundInstanceId}));
}

void ConnectionController::updateRound(const std::string& roundInstanceId, std::optional<std::int64_t> breakMs,
                                       std::optional<std::int64_t> musicMs)
{
    if (!breakMs && !musicMs)
        return;
    sendRoom(QueueUpdateRound({.roundInstanceId = roundInstanceId, .breakMs = breakMs, .musicMs = musicMs}));
}

void ConnectionController::rerollRandomItem(const std::string& itemId)
{
    sendRoom(QueueRerollRandom({.itemId = itemId}));
}

void ConnectionController::clearQueue()
{
    const Ptr<Room> room = m_holders.room.value();
    if (!room)
        return;
    if (serverProtocolVersion() >= 4) {
        sendRoom(QueueClear());
        return;
    }
    // Item by item, the active one last so the player is not moved along the queue meanwhile.
    const std::optional<std::string>& active = room->activeItemId();
    bool activeInQueue = false;
    for (const Ptr<QueueItem>& item : room->queue()) {
        if (item->id() == active) {
            activeInQueue = true;
            continue;
        }
        sendRoom(QueueRemove({.itemId = item->id()}));
    }
    if (activeInQueue)
        sendRoom(QueueRemove({.itemId = *active}));
}

void ConnectionController::setQueueItemSpeed(const std::string& itemId, double speedMultiplier)
{
    sendRoom(SetQueueItemSpeed({.itemId = itemId, .speedMultiplier = speedMultiplier}));
}

void ConnectionController::setQueueItemFade(const std::string& itemId, const FadeChange& change)
{
    sendRoom(SetQueueItemFade({.itemId = itemId,
                               .fadeStartAtMs = change.fadeStartAtMs,
                               .fadeDurationMs = change.fadeDurationMs,
                               .clearFadeStart = change.clearFadeStart,
                               .clearFadeDuration = change.clearFadeDuration}));
}

void ConnectionController::setQueueItemSpacer(const std::string& itemId, const SpacerChange& change)
{
    sendRoom(SetQueueItemSpacer({.itemId = itemId,
                                 .durationMs = change.durationMs,
                                 .fillerTrackId = change.fillerTrackId,
                                 .fillerPlaylistId = change.fillerPlaylistId,
                                 .fillerFolderId = change.fillerFolderId,
                                 .clearFillerTrack = change.clearFillerTrack,
                                 .clearFillerPlaylist = change.clearFillerPlaylist,
                                 .clearFillerFolder = change.clearFillerFolder,
                                 .fillerSameSong = change.fillerSameSong,
                                 .fillerVolumePercent = change.fillerVolumePercent,
                                 .clearFillerVolume = change.clearFillerVolume,
                                 .mode = change.mode,
                                 .countInBeeps = change.countInBeeps}));
}

void ConnectionController::setQueueDefaults(const DefaultsChange& change)
{
    // This message has no clear keys: an empty id clears that filler.
    const auto filler = [](const std::optional<std::string>& id, bool clear) { return clear ? std::optional<std::string>("") : id; };
    sendRoom(SetQueueDefaults({.fadeStartAtMs = change.fadeStartAtMs,
                               .fadeDurationMs = change.fadeDurationMs,
                               .defaultSpacerMs = change.defaultSpacerMs,
                               .fillerTrackId = filler(change.fillerTrackId, change.clearFillerTrack),
                               .fillerPlaylistId = filler(change.fillerPlaylistId, change.clearFillerPlaylist),
                               .fillerFolderId = filler(change.fillerFolderId, change.clearFillerFolder),
                               .fillerSameSong = change.fillerSameSong,
                               .fillerVolumePercent = change.fillerVolumePercent}));
}

void ConnectionController::stopSocial(bool removeUpcoming)
{
    sendRoom(SocialStop({.removeUpcoming = removeUpcoming}));
}

bool ConnectionController::promoteMaster(const std::string& deviceId)
{
    return sendRoom(PromoteMaster({.deviceId = deviceId}));
}

void ConnectionController::disconnectMember(const std::string& connId)
{
    sendRoom(DisconnectMember({.connId = connId}));
}

void ConnectionController::disconnectOthers()
{
    sendRoom(DisconnectOthers());
}

QCoro::Task<> ConnectionController::setThemeColor(std::int64_t color)
{
    if (m_themeColor)
        m_themeColor->set(color);
    const ConnectionState& state = value();
    const QString address = m_serverUrl.value();
    // The token goes only to the server that issued it.
    if (!state.user() || !m_session || !m_session->belongsTo(address))
        co_return;
    const RestAuth auth{.userId = QString::fromStdString(state.user()->id()), .bearerToken = state.bearerToken()};
    std::optional<ApiClient> client = auth.restClient(wsUrlToHttpBase(address), m_scheduler);
    if (!client)
        co_return;
    protocol::Json body = protocol::Json::object();
    protocol::field::put(body, "color", color);
    try {
        co_await client->patch(client->url(QStringLiteral("/api/profile/color")), body);
    } catch (...) {
        // The local colour stays.
    }
}

} // namespace fc
