// The room model's rooms in their wire form: a room's state and the lobby's room list.

#include "peer/models/room_model.h"

#include "peer/socket/room_messages.h"
#include "protocol/room.h"
#include "protocol/track.h"

#include <algorithm>

namespace fc::test {

using protocol::Json;
using namespace room_messages;

namespace {

// A pool in its wire form as records.
std::optional<protocol::PtrList<protocol::RandomPoolTrack>> poolOf(const std::optional<protocol::Json>& pool)
{
    // An absent pool stays absent, whereas an empty array gives a present but empty list, so the
    // caller can still tell the two apart.
    if (!pool)
        return std::nullopt;
    protocol::PtrList<protocol::RandomPoolTrack> tracks;
    for (const protocol::Json& entry : *pool)
        tracks.push_back(std::make_shared<const protocol::RandomPoolTrack>(protocol::RandomPoolTrack::fromJson(entry)));
    return tracks;
}

} // namespace

// Copies the model's plain data into the protocol's own types and lets Room::toJson() write it, so
// the keys follow the protocol rather than being spelled out here. The model is only read. The
// joinedAt, addedAt, startedAt and room createdAt times are written as 0, so the output does not
// depend on when things happened.
Json PeerRoomModel::roomJson(const RoomData& room) const
{
    using namespace protocol;
    PtrList<Member> members;
    // Offline members are listed too, marked by their online flag, and the model's order is kept.
    for (const auto& m : room.members) {
        members.push_back(std::make_shared<const Member>(Member({
            .userId = m.userId,
            .displayName = m.displayName,
            .connId = m.connId,
            .deviceId = m.deviceId,
            .deviceKind = enumFromJson<DeviceKind>(m.deviceKind),
            .joinedAt = 0,
            // A master whose connection dropped is not flagged while the room waits for it.
            .isMaster = m.connId == room.masterConnId && m.online,
            .online = m.online,
            .lastSeenAt = m.lastSeenAt,
            .libraryShareLevel = enumFromJson<MemberLibraryShareLevel>(m.libraryShareLevel),
            .pictureUrl = m.pictureUrl,
        })));
    }
    PtrList<QueueItem> queue;
    for (const auto& item : room.queue) {
        // An entry with no recorded adder is attributed to the host, so addedByUserId is filled
        // from one of the two in either case.
        QueueItem::Fields fields{.id = item.id, .addedByUserId = item.addedBy.empty() ? room.hostUserId : item.addedBy, .addedAt = 0};
        fields.speedMultiplier = item.speedMultiplier;
        fields.fadeStartAtMs = item.fadeStartAtMs;
        fields.fadeDurationMs = item.fadeDurationMs;
        // The song's shared keys, whatever its kind.
        const auto described = [&item](auto songFields) {
            // The callers below preset the title to the track id or to a fallback, so it is
            // replaced only when the entry has one: an untitled entry with trackId "t1" keeps
            // "t1". The assignments after it are unconditional and overwrite whatever the caller
            // had set.
            if (item.title)
                songFields.title = *item.title;
            songFields.artist = item.artist;
            songFields.detectedBpm = item.detectedBpm;
            songFields.manualBpm = item.manualBpm;
            songFields.coverUrl = item.coverUrl;
            // Taking the fields by value and returning them lets one generic lambda wrap the
            // initialiser of each track type below, provided that type has these five members.
            return songFields;
        };
        // The kind is chosen in the order pool, playlist, folder, so an entry with both a pool and
        // a playlist id goes out as trackPool while still carrying its playlistId. A folderId is
        // given only for the folder kind, with "folder-random" standing in when the entry names
        // none. The owner falls back to the host. Without randomSource, the pool, playlist, folder
        // and owner values are not sent at all.
        if (item.randomSource)
            fields.randomSource = std::make_shared<const QueueRandomSource>(
                QueueRandomSource({.kind = item.randomPool         ? QueueRandomSourceKind::trackPool
                                           : item.randomPlaylistId ? QueueRandomSourceKind::playlist
                                                                   : QueueRandomSourceKind::folder,
                                   .folderId = item.randomPlaylistId || item.randomPool
                                                   ? std::nullopt
                                                   : std::optional(item.randomFolderId.value_or("folder-random")),
                                   .playlistId = item.randomPlaylistId,
                                   .pool = poolOf(item.randomPool),
                                   .ownerId = item.randomOwnerId.value_or(room.hostUserId),
                                   .label = item.randomLabel}));
        fields.roundInstanceId = item.roundInstanceId;
        fields.roundName = item.roundName;
        fields.roundLabel = item.roundLabel;
        // A song drawn from a folder names that folder unless the entry says otherwise.
        fields.folderName = item.folderName ? item.folderName : item.randomSource ? item.randomLabel : std::nullopt;
        fields.heatInstanceId = item.heatInstanceId;
        fields.heatName = item.heatName;
        fields.socialInstanceId = item.socialInstanceId;
        fields.socialName = item.socialName;
        fields.socialLabel = item.socialLabel;
        fields.fillerTrackId = item.fillerTrackId;
        fields.fillerPlaylistId = item.fillerPlaylistId;
        fields.fillerFolderId = item.fillerFolderId;
        fields.fillerSameSong = item.fillerSameSong;
        fields.fillerVolumePercent = item.fillerVolumePercent;
        // Falls back from the entry's title to its track id, then to an empty string, which keeps
        // the expression valid for spacers that have neither.
        const std::string title = item.title.value_or(item.trackId.value_or(""));
        // This test has to come first: a missing song is still a track entry but carries no track
        // object, even when the entry has a track id or ready-made track data that a later branch
        // would use.
        if (item.songMissing) {
            fields.kind = QueueItemKind::track;
        } else if (item.trackId && item.track) {
            fields.kind = QueueItemKind::track;
            // Ready-made track JSON takes precedence over the source name and is used as it
            // stands. The entry's own title, artist, tempo and cover are not applied to it.
            fields.track = Track::fromJson(*item.track);
        } else if (item.trackId && item.source == "youtube") {
            fields.kind = QueueItemKind::track;
            // The video id is derived from the track id, so "abc" gives "v-abc" and a test can
            // predict it. The title preset here is replaced by described() when the entry has one.
            fields.track = std::make_shared<const YouTubeTrack>(YouTubeTrack(described(YouTubeTrack::Fields{
                .id = *item.trackId, .userId = room.hostUserId, .sortOrder = 1, .youtubeVideoId = "v-" + *item.trackId,
                .title = *item.trackId, .durationMs = item.durationMs})));
        } else if (item.trackId && item.source == "spotify") {
            fields.kind = QueueItemKind::track;
            // Follows the same pattern with a Spotify track URI: track id "abc" gives
            // "spotify:track:abc".
            fields.track = std::make_shared<const SpotifyTrack>(SpotifyTrack(described(SpotifyTrack::Fields{
                .id = *item.trackId, .userId = room.hostUserId, .sortOrder = 1, .spotifyUri = "spotify:track:" + *item.trackId,
                .title = *item.trackId, .durationMs = item.durationMs})));
        } else if (item.trackId && item.source == "apple") {
            fields.kind = QueueItemKind::track;
            // Here "abc" gives the song id "am-abc", and the storefront is fixed to "us".
            fields.track = std::make_shared<const AppleMusicTrack>(AppleMusicTrack(described(AppleMusicTrack::Fields{
                .id = *item.trackId, .userId = room.hostUserId, .sortOrder = 1, .appleMusicSongId = "am-" + *item.trackId,
                .storefront = "us", .title = *item.trackId, .durationMs = item.durationMs})));
        } else if (item.trackId) {
            fields.kind = QueueItemKind::track;
            // Catches every entry with a track id whose source matched none of the branches above.
            // Without a blobSha it gets 64 letters "a", so all such uploads share one value; a
            // test that must tell blobs apart has to set its own.
            fields.track = std::make_shared<const UploadTrack>(UploadTrack(described(UploadTrack::Fields{
                .id = *item.trackId,
                .userId = room.hostUserId,
                .sortOrder = 1,
                .blobSha = item.blobSha.value_or(std::string(64, 'a')),
                .title = title,
                .artist = item.artist,
                .durationMs = item.durationMs,
            })));
        } else {
            // No track id means a spacer, unless songMissing was set. The mode is converted only
            // when present, since an absent one must stay absent rather than be parsed.
            fields.kind = QueueItemKind::spacer;
            fields.spacer = std::make_shared<const QueueItemSpacer>(QueueItemSpacer(
                {.durationMs = item.durationMs,
                 .mode = item.spacerMode ? std::optional(enumFromJson<SpacerMode>(*item.spacerMode)) : std::nullopt,
                 .countInBeeps = item.countInBeeps}));
        }
        // The fields are moved out here, so anything that sets them must come before this line.
        queue.push_back(std::make_shared<const QueueItem>(QueueItem(std::move(fields))));
    }
    // The master counts as online only if a member with its connection id exists and is online. A
    // room without members therefore yields false.
    const bool masterOnline = std::any_of(room.members.begin(), room.members.end(),
                                          [&](const MemberData& m) { return m.connId == room.masterConnId && m.online; });
    // A room's masterReconnecting is passed on when it tests true. Otherwise the flag is absent
    // while the master is online and true when it is offline or gone, so the member list and this
    // flag agree by default.
    return Room({
                    .id = room.id,
                    .joinCode = room.joinCode,
                    .name = room.name,
                    .hostUserId = room.hostUserId,
                    .masterDeviceId = room.masterDeviceId,
                    .masterConnId = room.masterConnId,
                    .createdAt = 0,
                    .members = std::move(members),
                    .queue = std::move(queue),
                    .activeItemId = room.activeItemId,
                    .playbackMode = enumFromJson<PlaybackMode>(room.playbackMode),
                    .playing = room.playing,
                    .queueDefaults = std::make_shared<const QueueDefaults>(QueueDefaults({.fadeStartAtMs = room.defaultFadeStartAtMs,
                                                                                          .fadeDurationMs = room.defaultFadeDurationMs,
                                                                                          .fadeInMs = room.defaultFadeInMs,
                                                                                          .defaultSpacerMs = room.defaultSpacerMs,
                                                                                          .fillerTrackId = room.fillerTrackId,
                                                                                          .fillerPlaylistId = room.fillerPlaylistId,
                                                                                          .fillerFolderId = room.fillerFolderId,
                                                                                          .fillerSameSong = room.fillerSameSong,
                                                                                          .fillerVolumePercent = room.fillerVolumePercent})),
                    .activeSocial = room.activeSocial ? std::make_shared<const ActiveSocial>(ActiveSocial(
                                                            {.instanceId = room.activeSocial->instanceId,
                                                             .templateId = room.activeSocial->templateId,
                                                             .name = room.activeSocial->name,
                                                             .startedByUserId = room.activeSocial->startedBy,
                                                             .startedAt = 0}))
                                                      : nullptr,
                    .revision = room.revision,
                    .incarnation = room.incarnation,
                    .masterReconnecting = room.masterReconnecting ? room.masterReconnecting
                                          : masterOnline          ? std::nullopt
                                                                  : std::optional<bool>(true),
                })
        .toJson();
}

Json PeerRoomModel::roomListJson() const
{
    // Pointers avoid copying whole rooms just to sort them. They stay valid because m_rooms is not
    // changed during this call.
    std::vector<const RoomData*> rooms;
    for (const auto& entry : m_rooms)
        rooms.push_back(&entry.second);
    // Oldest room first. std::sort is not stable, so rooms with equal createdAt have no guaranteed
    // order; tests that check the order need distinct times.
    std::sort(rooms.begin(), rooms.end(), [](const RoomData* a, const RoomData* b) { return a->createdAt < b->createdAt; });
    // Starting from an explicit array makes a lobby without rooms send [] instead of null.
    Json list = Json::array();
    for (const RoomData* room : rooms) {
        // Only online members are counted: three members with one offline give 2, although
        // roomJson() would list all three.
        const auto online = std::count_if(room->members.begin(), room->members.end(), [](const MemberData& m) { return m.online; });
        // An empty join code is left absent rather than sent as an empty string. Unlike in
        // roomJson(), createdAt is the room's real value.
        list.push_back(protocol::RoomSummary({.id = room->id,
                                              .joinCode = room->joinCode.empty() ? std::nullopt : std::optional(room->joinCode),
                                              .name = room->name,
                                              .memberCount = static_cast<std::int64_t>(online),
                                              .createdAt = room->createdAt})
                           .toJson());
    }
    Json message = typed("room_list");
    message["rooms"] = std::move(list);
    return message;
}

} // namespace fc::test
