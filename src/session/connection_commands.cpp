// The thin command layer: room, queue and transport commands, one client message each, sent only
// while this socket is inside a room. Each returns whether its message went out, so a screen can
// put a control back instead of showing a change the room never got; callers may ignore it.
#include "session/connection_controller.h"

#include "services/rest/api_client.h"
#include "session/rest_auth.h"
#include "session/session_values.h"

#include <QPointer>

#include <cmath>

namespace fc {

using namespace protocol;

// The gate the room commands below go through. Outside a room the message is not handed to send()
// at all, and the result is false.
bool ConnectionController::sendRoom(const ClientToServerMessage& message)
{
    return m_membership.inRoom() && send(message);
}

// Lets a caller ask beforehand, without sending anything, whether the room gate is open and the
// client still usable. A true answer is no promise for a later command, as the socket can close in
// between.
bool ConnectionController::sendsRoomCommands() const
{
    return m_membership.inRoom() && m_client && !m_client->isClosed();
}

// Inserting behind a given item takes protocol 5; insertAfter() applies the same test to each add
// command.
bool ConnectionController::canInsertAfter() const
{
    return serverProtocolVersion() >= 5;
}

std::optional<std::string> ConnectionController::insertAfter(std::optional<std::string> itemId) const
{
    // With a version 4 server the id "q7" becomes none, and the add command still goes out, just
    // without a position. Its true result therefore does not say that the position was honoured.
    return canInsertAfter() ? std::move(itemId) : std::nullopt;
}

bool ConnectionController::selectQueueItem(const std::string& itemId)
{
    // Shown at once, also on a held room, and held against stale rooms for a moment.
    m_holders.room.expectActiveItemId(itemId);
    // The result speaks only for the message. The expectation set above is not withdrawn here when
    // the send fails.
    return sendRoom(QueueSelect({.itemId = itemId}));
}

bool ConnectionController::setPlaybackMode(PlaybackMode mode)
{
    // Set before the send, as in selectQueueItem(), so the new mode shows without waiting for the
    // server's next room.
    m_holders.room.expectPlaybackMode(mode);
    return sendRoom(SetPlaybackMode({.mode = mode}));
}

bool ConnectionController::setPlaying(bool playing, bool forwardToMaster)
{
    // Sent first, because the outcome decides between patching the held room and forwarding to the
    // master.
    const bool sent = sendRoom(SetPlaying({.playing = playing}));
    if (!sent) {
        // The held room shows the master's choice so a rejoin can re-assert it.
        if (heldAsMaster())
            m_holders.room.patchHeldPlaying(playing);
        // False even when the held room was patched: the choice is shown locally, but no message
        // went out.
        return false;
    }
    // Servers before 5 do not relay "set_playing" to the master by themselves.
    if (forwardToMaster && serverProtocolVersion() < 5)
        return playing ? sendRoom(PlaybackPlay()) : sendRoom(PlaybackPause());
    // With version 5 one message is enough. With version 4 and forwardToMaster the play or pause
    // message follows, and the result is then that of the second message alone.
    return true;
}

// Sends the transport message only; unlike setPlaying() it sends no "set_playing" and leaves a
// held room untouched.
bool ConnectionController::playbackPlay()
{
    return sendRoom(PlaybackPlay());
}

bool ConnectionController::playbackPause()
{
    return sendRoom(PlaybackPause());
}

bool ConnectionController::playbackNext()
{
    return sendRoom(PlaybackNext());
}

// The position goes out as given, with no range check here.
bool ConnectionController::playbackSeek(std::int64_t positionMs)
{
    return sendRoom(PlaybackSeek({.positionMs = positionMs}));
}

void ConnectionController::pushPlaybackState(const PlaybackReport& report)
{
    // Read once, so that all fields of one report are shaped for the same protocol version.
    const int version = serverProtocolVersion();
    // Fractions of a millisecond are cut, not rounded: 1234.9 is sent as 1234. Positions and
    // durations must be finite and fit 64 bits, as the casts are undefined otherwise. A version 4
    // server gets `loading` but no item id; a version 2 server gets neither.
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
    // Recorded with its time whether or not the send succeeds, and before the fields are moved
    // into the message; after the move the copy could be hollow.
    m_lastPush = LastPush{fields, m_scheduler.clock().now()};
    sendRoom(PlaybackStatePush(std::move(fields)));
}

bool ConnectionController::addToQueue(const std::string& trackId, std::optional<std::string> afterItemId)
{
    return sendRoom(QueueAdd({.trackId = trackId, .afterItemId = insertAfter(std::move(afterItemId))}));
}

// The three random adds share one message type. `kind` says which source applies, and each method
// fills only the fields of its own source.
bool ConnectionController::addRandomFromFolder(const std::string& folderId, const std::string& label, std::optional<std::string> ownerId,
                                               std::optional<std::string> afterItemId)
{
    return sendRoom(QueueAddRandom({.kind = QueueAddRandomKind::folder,
                             .folderId = folderId,
                             .ownerId = std::move(ownerId),
                             .label = label,
                             .afterItemId = insertAfter(std::move(afterItemId))}));
}

bool ConnectionController::addRandomFromPlaylist(const std::string& playlistId, const std::string& label,
                                                 std::optional<std::string> afterItemId)
{
    return sendRoom(QueueAddRandom({.kind = QueueAddRandomKind::playlist,
                             .playlistId = playlistId,
                             .label = label,
                             .afterItemId = insertAfter(std::move(afterItemId))}));
}

bool ConnectionController::addRandomFromTrackPool(const std::string& label, PtrList<RandomPoolTrack> pool,
                                                  std::optional<std::string> afterItemId)
{
    // Nothing could be drawn from an empty pool, so this counts as not sent and the server is not
    // asked.
    if (pool.empty())
        return false;
    return sendRoom(QueueAddRandom({.kind = QueueAddRandomKind::trackPool,
                             .pool = std::move(pool),
                             .label = label,
                             .afterItemId = insertAfter(std::move(afterItemId))}));
}

// An absent duration or mode is passed on as absent; no default is filled in here.
bool ConnectionController::addSpacerToQueue(std::optional<std::int64_t> durationMs, std::optional<SpacerMode> mode,
                                            std::optional<std::string> afterItemId)
{
    return sendRoom(QueueAddSpacer({.durationMs = durationMs, .mode = mode, .afterItemId = insertAfter(std::move(afterItemId))}));
}

bool ConnectionController::reorderQueue(const std::string& itemId, std::int64_t toIndex)
{
    return sendRoom(QueueReorder({.itemId = itemId, .toIndex = toIndex}));
}

bool ConnectionController::removeFromQueue(const std::string& itemId)
{
    return sendRoom(QueueRemove({.itemId = itemId}));
}

bool ConnectionController::removeRoundFromQueue(const std::string& roundInstanceId)
{
    return sendRoom(QueueRemoveRound({.roundInstanceId = roundInstanceId}));
}

bool ConnectionController::removeHeatFromQueue(const std::string& heatInstanceId)
{
    return sendRoom(QueueRemoveHeat({.heatInstanceId = heatInstanceId}));
}

bool ConnectionController::removeSocialFromQueue(const std::string& socialInstanceId)
{
    return sendRoom(QueueRemoveSocial({.socialInstanceId = socialInstanceId}));
}

bool ConnectionController::reshuffleRound(const std::string& roundInstanceId)
{
    return sendRoom(QueueReshuffleRound({.roundInstanceId = roundInstanceId}));
}

bool ConnectionController::updateRound(const std::string& roundInstanceId, std::optional<std::int64_t> breakMs,
                                       std::optional<std::int64_t> musicMs)
{
    // Counts as success even outside a room, so a screen does not put its control back over an
    // edit that changed nothing.
    if (!breakMs && !musicMs)
        return true; // nothing to change, nothing lost
    // A value that is absent stays absent in the message, so changing only the break does not make
    // up a music length.
    return sendRoom(QueueUpdateRound({.roundInstanceId = roundInstanceId, .breakMs = breakMs, .musicMs = musicMs}));
}

bool ConnectionController::rerollRandomItem(const std::string& itemId)
{
    return sendRoom(QueueRerollRandom({.itemId = itemId}));
}

bool ConnectionController::clearQueue()
{
    // Held in a local for the whole method, because `active` and the loop below refer into this
    // room.
    const Ptr<Room> room = m_holders.room.value();
    if (!room)
        return false;
    if (serverProtocolVersion() >= 4)
        return sendRoom(QueueClear());
    // Item by item, the active one last so the player is not moved along the queue meanwhile.
    const std::optional<std::string>& active = room->activeItemId();
    // Stays false when no item is active or the active id is not in the queue. `active` is
    // dereferenced only when this is true, which proves that it holds a value.
    bool activeInQueue = false;
    bool sent = true;
    for (const Ptr<QueueItem>& item : room->queue()) {
        if (item->id() == active) {
            activeInQueue = true;
            continue;
        }
        // The send stands left of && so that the remaining items are still tried after one has
        // failed. For the queue a, b, c with b active the removals go out as a, c, b.
        sent = sendRoom(QueueRemove({.itemId = item->id()})) && sent;
    }
    if (activeInQueue)
        sent = sendRoom(QueueRemove({.itemId = *active})) && sent;
    // True only if every removal went out. An empty queue sends nothing on this path and gives
    // true.
    return sent;
}

bool ConnectionController::setQueueItemSpeed(const std::string& itemId, double speedMultiplier)
{
    return sendRoom(SetQueueItemSpeed({.itemId = itemId, .speedMultiplier = speedMultiplier}));
}

bool ConnectionController::setQueueItemFade(const std::string& itemId, const FadeChange& change)
{
    // Value and clear flag travel side by side: neither set leaves the setting alone, and the flag
    // is what asks for its removal, since an absent value alone cannot say so.
    return sendRoom(SetQueueItemFade({.itemId = itemId,
                               .fadeStartAtMs = change.fadeStartAtMs,
                               .fadeDurationMs = change.fadeDurationMs,
                               .clearFadeStart = change.clearFadeStart,
                               .clearFadeDuration = change.clearFadeDuration}));
}

bool ConnectionController::setQueueItemSpacer(const std::string& itemId, const SpacerChange& change)
{
    const FillerChange& filler = change.filler;
    // The clear flags for track, playlist and folder come from the filler part, but the one for
    // the volume sits on the change itself.
    return sendRoom(SetQueueItemSpacer({.itemId = itemId,
                                 .durationMs = change.durationMs,
                                 .fillerTrackId = filler.trackId,
                                 .fillerPlaylistId = filler.playlistId,
                                 .fillerFolderId = filler.folderId,
                                 .clearFillerTrack = filler.clearTrack,
                                 .clearFillerPlaylist = filler.clearPlaylist,
                                 .clearFillerFolder = filler.clearFolder,
                                 .fillerSameSong = filler.sameSong,
                                 .fillerVolumePercent = filler.volumePercent,
                                 .clearFillerVolume = change.clearFillerVolume,
                                 .mode = change.mode,
                                 .countInBeeps = change.countInBeeps}));
}

bool ConnectionController::setQueueDefaults(const DefaultsChange& change)
{
    // This message has no clear keys: an empty id clears that filler.
    const auto emptyIfCleared = [](const std::optional<std::string>& id, bool clear) { return clear ? std::optional<std::string>("") : id; };
    const FillerChange& filler = change.filler;
    // The clear flag wins over a value: clearTrack with the track id "t1" sends an empty id.
    // Without the flag the id passes through, and an absent one stays absent, which keeps "clear"
    // and "no change" apart.
    return sendRoom(SetQueueDefaults({.fadeStartAtMs = change.fadeStartAtMs,
                               .fadeDurationMs = change.fadeDurationMs,
                               .defaultSpacerMs = change.defaultSpacerMs,
                               .fillerTrackId = emptyIfCleared(filler.trackId, filler.clearTrack),
                               .fillerPlaylistId = emptyIfCleared(filler.playlistId, filler.clearPlaylist),
                               .fillerFolderId = emptyIfCleared(filler.folderId, filler.clearFolder),
                               .fillerSameSong = filler.sameSong,
                               .fillerVolumePercent = filler.volumePercent}));
}

bool ConnectionController::stopSocial(bool removeUpcoming)
{
    return sendRoom(SocialStop({.removeUpcoming = removeUpcoming}));
}

bool ConnectionController::promoteMaster(const std::string& deviceId)
{
    return sendRoom(PromoteMaster({.deviceId = deviceId}));
}

// Takes a connection id, whereas promoteMaster() takes a device id; the two are not
// interchangeable.
bool ConnectionController::disconnectMember(const std::string& connId)
{
    return sendRoom(DisconnectMember({.connId = connId}));
}

bool ConnectionController::disconnectOthers()
{
    return sendRoom(DisconnectOthers());
}

// A REST call on the user's profile rather than a room message, so it does not depend on being
// inside a room. The new colour is applied locally first and stays whether or not the server takes
// it.
QCoro::Task<> ConnectionController::setThemeColor(std::int64_t color)
{
    if (m_themeColor)
        m_themeColor->set(color);
    const ConnectionState& state = value();
    // Copied once, so the ownership test on the session and the request below use the same address
    // even if the setting changes later.
    const QString address = m_serverUrl.value();
    // The token goes only to the server that issued it.
    if (!state.user() || !m_session || !m_session->belongsTo(address))
        co_return;
    const RestAuth auth{.userId = QString::fromStdString(state.user()->id()), .bearerToken = state.bearerToken()};
    // Lives in the coroutine frame, so the client lasts until the request has ended. None means
    // that no request can be made, and the colour stays local.
    std::optional<ApiClient> client = auth.restClient(wsUrlToHttpBase(address), m_scheduler);
    if (!client)
        co_return;
    protocol::Json body = protocol::Json::object();
    protocol::field::put(body, "color", color);
    try {
        // No member is used after this suspension, so the coroutine needs no guard against the
        // controller being destroyed meanwhile.
        co_await client->patch(client->url(QStringLiteral("/api/profile/color")), body);
    } catch (...) {
        // The local colour stays.
    }
}

} // namespace fc
