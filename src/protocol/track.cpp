#include "protocol/track.h"

#include <utility>

namespace fc::protocol {

namespace {

// The keys every song kind shares are read and written here, in written order; `kindKeys`
// reads or writes the kind's own keys at their place after "sortOrder".
template <class F, class KindKeys>
F readTrackFields(const Json& json, KindKeys kindKeys)
{
    field::requireObject(json, "Track");
    F f;
    f.id = field::requiredText(json, "id");
    f.userId = field::requiredText(json, "userId");
    f.folderId = field::optionalText(json, "folderId");
    f.sortOrder = field::requiredReal(json, "sortOrder");
    kindKeys(f);
    f.title = field::requiredText(json, "title");
    f.artist = field::optionalText(json, "artist");
    f.durationMs = field::optionalInt(json, "durationMs");
    f.detectedBpm = field::optionalReal(json, "detectedBpm");
    f.manualBpm = field::optionalReal(json, "manualBpm");
    f.targetBpm = field::optionalReal(json, "targetBpm");
    f.coverUrl = field::optionalText(json, "coverUrl");
    f.createdAt = field::requiredInt(json, "createdAt");
    return f;
}

template <class F, class KindKeys>
Json writeTrackFields(std::string_view source, const F& f, KindKeys kindKeys)
{
    Json json = Json::object();
    field::put(json, "source", std::string(source));
    field::put(json, "id", f.id);
    field::put(json, "userId", f.userId);
    field::put(json, "folderId", f.folderId);
    field::put(json, "sortOrder", f.sortOrder);
    kindKeys(json);
    field::put(json, "title", f.title);
    field::put(json, "artist", f.artist);
    field::put(json, "durationMs", f.durationMs);
    field::put(json, "detectedBpm", f.detectedBpm);
    field::put(json, "manualBpm", f.manualBpm);
    field::put(json, "targetBpm", f.targetBpm);
    field::put(json, "coverUrl", f.coverUrl);
    field::put(json, "createdAt", f.createdAt);
    return json;
}

} // namespace

Ptr<Track> Track::fromJson(const Json& json)
{
    field::requireObject(json, "Track");
    // Kinds are compared in declaration order.
    if (const auto source = field::kindName(json, "source")) {
        if (*source == UploadTrack::sourceName)
            return field::readRecord<UploadTrack>(json);
        if (*source == SpotifyTrack::sourceName)
            return field::readRecord<SpotifyTrack>(json);
        if (*source == YouTubeTrack::sourceName)
            return field::readRecord<YouTubeTrack>(json);
        if (*source == AppleMusicTrack::sourceName)
            return field::readRecord<AppleMusicTrack>(json);
    }
    field::failUnknownKind(json, "Track", "source");
}

// ---- UploadTrack ------------------------------------------------------------------------------

UploadTrack::UploadTrack(Fields fields)
    : TrackWithFields(std::move(fields))
{
}

UploadTrack UploadTrack::fromJson(const Json& json)
{
    return UploadTrack(readTrackFields<Fields>(json, [&](Fields& f) { f.blobSha = field::requiredText(json, "blobSha"); }));
}

Json UploadTrack::toJson() const
{
    return writeTrackFields(sourceName, fields(), [this](Json& json) { field::put(json, "blobSha", blobSha()); });
}

// ---- SpotifyTrack -----------------------------------------------------------------------------

SpotifyTrack::SpotifyTrack(Fields fields)
    : TrackWithFields(std::move(fields))
{
}

SpotifyTrack SpotifyTrack::fromJson(const Json& json)
{
    return SpotifyTrack(readTrackFields<Fields>(json, [&](Fields& f) { f.spotifyUri = field::requiredText(json, "spotifyUri"); }));
}

Json SpotifyTrack::toJson() const
{
    return writeTrackFields(sourceName, fields(), [this](Json& json) { field::put(json, "spotifyUri", spotifyUri()); });
}

// ---- YouTubeTrack -----------------------------------------------------------------------------

YouTubeTrack::YouTubeTrack(Fields fields)
    : TrackWithFields(std::move(fields))
{
}

YouTubeTrack YouTubeTrack::fromJson(const Json& json)
{
    return YouTubeTrack(
        readTrackFields<Fields>(json, [&](Fields& f) { f.youtubeVideoId = field::requiredText(json, "youtubeVideoId"); }));
}

Json YouTubeTrack::toJson() const
{
    return writeTrackFields(sourceName, fields(), [this](Json& json) { field::put(json, "youtubeVideoId", youtubeVideoId()); });
}

// ---- AppleMusicTrack --------------------------------------------------------------------------

AppleMusicTrack::AppleMusicTrack(Fields fields)
    : TrackWithFields(std::move(fields))
{
}

AppleMusicTrack AppleMusicTrack::fromJson(const Json& json)
{
    return AppleMusicTrack(readTrackFields<Fields>(json, [&](Fields& f) {
        f.appleMusicSongId = field::requiredText(json, "appleMusicSongId");
        f.storefront = field::requiredText(json, "storefront");
    }));
}

Json AppleMusicTrack::toJson() const
{
    return writeTrackFields(sourceName, fields(), [this](Json& json) {
        field::put(json, "appleMusicSongId", appleMusicSongId());
        field::put(json, "storefront", storefront());
    });
}

// ---- Folder -----------------------------------------------------------------------------------

Folder::Folder(Fields fields)
    : m_fields(std::move(fields))
{
}

Folder Folder::fromJson(const Json& json)
{
    field::requireObject(json, "Folder");
    Fields f;
    f.id = field::requiredText(json, "id");
    f.userId = field::requiredText(json, "userId");
    f.parentId = field::optionalText(json, "parentId");
    f.name = field::requiredText(json, "name");
    f.sortOrder = field::requiredReal(json, "sortOrder");
    f.targetBpm = field::optionalReal(json, "targetBpm");
    f.previewCoverUrls = field::optionalTextList(json, "previewCoverUrls");
    f.lockedSource = field::optionalEnum<FolderLockedSource>(json, "lockedSource");
    f.lockedPlaylistId = field::optionalText(json, "lockedPlaylistId");
    f.syncedAt = field::optionalInt(json, "syncedAt");
    f.syncState = field::optionalEnum<FolderSyncState>(json, "syncState");
    f.artText = field::optionalText(json, "artText");
    f.artHue = field::optionalInt(json, "artHue");
    f.artImageUrl = field::optionalText(json, "artImageUrl");
    f.artImageAi = field::optionalFlag(json, "artImageAi");
    f.artAi = field::optionalEnum<FolderArtAi>(json, "artAi");
    f.createdAt = field::requiredInt(json, "createdAt");
    return Folder(std::move(f));
}

Json Folder::toJson() const
{
    const Fields& f = m_fields;
    Json json = Json::object();
    field::put(json, "id", f.id);
    field::put(json, "userId", f.userId);
    field::put(json, "parentId", f.parentId);
    field::put(json, "name", f.name);
    field::put(json, "sortOrder", f.sortOrder);
    field::put(json, "targetBpm", f.targetBpm);
    field::put(json, "previewCoverUrls", f.previewCoverUrls);
    field::put(json, "lockedSource", f.lockedSource);
    field::put(json, "lockedPlaylistId", f.lockedPlaylistId);
    field::put(json, "syncedAt", f.syncedAt);
    field::put(json, "syncState", f.syncState);
    field::put(json, "artText", f.artText);
    field::put(json, "artHue", f.artHue);
    field::put(json, "artImageUrl", f.artImageUrl);
    field::put(json, "artImageAi", f.artImageAi);
    field::put(json, "artAi", f.artAi);
    field::put(json, "createdAt", f.createdAt);
    return json;
}

// ---- Library ----------------------------------------------------------------------------------

Library::Library(Fields fields)
    : m_fields(std::move(fields))
{
}

Library Library::fromJson(const Json& json)
{
    field::requireObject(json, "Library");
    Fields f;
    f.userId = field::requiredText(json, "userId");
    f.folders = field::requiredList<Folder>(json, "folders");
    f.tracks = field::requiredList<Track>(json, "tracks");
    return Library(std::move(f));
}

Json Library::toJson() const
{
    Json json = Json::object();
    field::put(json, "userId", m_fields.userId);
    field::put(json, "folders", m_fields.folders);
    field::put(json, "tracks", m_fields.tracks);
    return json;
}

// ---- PlaylistItem -----------------------------------------------------------------------------

PlaylistItem::PlaylistItem(Fields fields)
    : m_fields(std::move(fields))
{
}

PlaylistItem PlaylistItem::fromJson(const Json& json)
{
    field::requireObject(json, "PlaylistItem");
    Fields f;
    f.id = field::requiredText(json, "id");
    f.playlistId = field::requiredText(json, "playlistId");
    f.position = field::requiredReal(json, "position");
    f.track = field::requiredRecord<Track>(json, "track");
    f.createdAt = field::requiredInt(json, "createdAt");
    return PlaylistItem(std::move(f));
}

Json PlaylistItem::toJson() const
{
    Json json = Json::object();
    field::put(json, "id", m_fields.id);
    field::put(json, "playlistId", m_fields.playlistId);
    field::put(json, "position", m_fields.position);
    field::put(json, "track", m_fields.track);
    field::put(json, "createdAt", m_fields.createdAt);
    return json;
}

// ---- Playlist ---------------------------------------------------------------------------------

Playlist::Playlist(Fields fields)
    : m_fields(std::move(fields))
{
}

Playlist Playlist::fromJson(const Json& json)
{
    field::requireObject(json, "Playlist");
    Fields f;
    f.id = field::requiredText(json, "id");
    f.userId = field::requiredText(json, "userId");
    f.name = field::requiredText(json, "name");
    f.sortOrder = field::requiredReal(json, "sortOrder");
    f.items = field::requiredList<PlaylistItem>(json, "items");
    f.createdAt = field::requiredInt(json, "createdAt");
    f.updatedAt = field::requiredInt(json, "updatedAt");
    return Playlist(std::move(f));
}

Json Playlist::toJson() const
{
    Json json = Json::object();
    field::put(json, "id", m_fields.id);
    field::put(json, "userId", m_fields.userId);
    field::put(json, "name", m_fields.name);
    field::put(json, "sortOrder", m_fields.sortOrder);
    field::put(json, "items", m_fields.items);
    field::put(json, "createdAt", m_fields.createdAt);
    field::put(json, "updatedAt", m_fields.updatedAt);
    return json;
}

// ---- User -------------------------------------------------------------------------------------

User::User(Fields fields)
    : m_fields(std::move(fields))
{
}

User User::fromJson(const Json& json)
{
    field::requireObject(json, "User");
    Fields f;
    f.id = field::requiredText(json, "id");
    f.displayName = field::requiredText(json, "displayName");
    f.pictureUrl = field::optionalText(json, "pictureUrl");
    f.isAdmin = field::optionalFlag(json, "isAdmin");
    f.colorSeed = field::optionalInt(json, "colorSeed");
    return User(std::move(f));
}

Json User::toJson() const
{
    Json json = Json::object();
    field::put(json, "id", m_fields.id);
    field::put(json, "displayName", m_fields.displayName);
    field::put(json, "pictureUrl", m_fields.pictureUrl);
    field::put(json, "isAdmin", m_fields.isAdmin);
    field::put(json, "colorSeed", m_fields.colorSeed);
    return json;
}

// ---- RoomSummary ------------------------------------------------------------------------------

RoomSummary::RoomSummary(Fields fields)
    : m_fields(std::move(fields))
{
}

RoomSummary RoomSummary::fromJson(const Json& json)
{
    field::requireObject(json, "RoomSummary");
    Fields f;
    f.id = field::requiredText(json, "id");
    f.joinCode = field::optionalText(json, "joinCode");
    f.name = field::requiredText(json, "name");
    f.memberCount = field::requiredInt(json, "memberCount");
    f.createdAt = field::requiredInt(json, "createdAt");
    return RoomSummary(std::move(f));
}

Json RoomSummary::toJson() const
{
    Json json = Json::object();
    field::put(json, "id", m_fields.id);
    field::put(json, "joinCode", m_fields.joinCode);
    field::put(json, "name", m_fields.name);
    field::put(json, "memberCount", m_fields.memberCount);
    field::put(json, "createdAt", m_fields.createdAt);
    return json;
}

// ---- LinkedAccount ----------------------------------------------------------------------------

LinkedAccount::LinkedAccount(Fields fields)
    : m_fields(std::move(fields))
{
}

LinkedAccount LinkedAccount::fromJson(const Json& json)
{
    field::requireObject(json, "LinkedAccount");
    Fields f;
    f.platform = field::requiredEnum<LinkedAccountPlatform>(json, "platform");
    f.linked = field::requiredFlag(json, "linked");
    f.externalDisplayName = field::optionalText(json, "externalDisplayName");
    f.linkedAt = field::optionalInt(json, "linkedAt");
    f.scopes = field::optionalText(json, "scopes");
    f.missingScopes = field::optionalTextList(json, "missingScopes");
    return LinkedAccount(std::move(f));
}

Json LinkedAccount::toJson() const
{
    Json json = Json::object();
    field::put(json, "platform", m_fields.platform);
    field::put(json, "linked", m_fields.linked);
    field::put(json, "externalDisplayName", m_fields.externalDisplayName);
    field::put(json, "linkedAt", m_fields.linkedAt);
    field::put(json, "scopes", m_fields.scopes);
    field::put(json, "missingScopes", m_fields.missingScopes);
    return json;
}

} // namespace fc::protocol
