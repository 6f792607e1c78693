#pragma once
// A user's music library and account as the server sends them: songs of four kinds, folders,
// the library, playlists, the signed-in user, the lobby's room list and linked streaming accounts.
//
// Songs share the abstract base `Track`; the kind travels in the key "source" and every kind's
// writer puts it first. `Track` carries the accessors of the keys all kinds share, so code that
// only reads a song never needs to know its kind.

#include "protocol/field_table.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fc::protocol {

// ---- songs ------------------------------------------------------------------------------------

// The keys every song kind shares, in written order; each kind's own keys come between the two
// parts, after "sortOrder".
#define FC_TRACK_HEAD_FIELDS(F)                                    \
    F(std::string, id, "id", req)                                  \
    F(std::string, userId, "userId", req)                          \
    F(std::optional<std::string>, folderId, "folderId", opt)       \
    F(double, sortOrder, "sortOrder", req)
#define FC_TRACK_TAIL_FIELDS(F)                                    \
    F(std::string, title, "title", req)                            \
    F(std::optional<std::string>, artist, "artist", opt)           \
    F(std::optional<std::int64_t>, durationMs, "durationMs", opt)  \
    F(std::optional<double>, detectedBpm, "detectedBpm", opt)      \
    F(std::optional<double>, manualBpm, "manualBpm", opt)          \
    F(std::optional<double>, targetBpm, "targetBpm", opt)          \
    F(std::optional<std::string>, coverUrl, "coverUrl", opt)       \
    F(std::int64_t, createdAt, "createdAt", req)
#define FC_TRACK_SHARED_FIELDS(F) FC_TRACK_HEAD_FIELDS(F) FC_TRACK_TAIL_FIELDS(F)

#define FC_TRACK_VIRTUAL_GETTER(type, name, key, rule) virtual ::fc::protocol::field::Get<type> name() const = 0;
#define FC_TRACK_FINAL_GETTER(type, name, key, rule) \
    ::fc::protocol::field::Get<type> name() const final { return m_fields.name; }

class Track {
public:
    virtual ~Track() = default;
    Track& operator=(const Track&) = delete;
    Track& operator=(Track&&) = delete;

    // Reads a song of any kind, chosen by "source" ("upload", "spotify", "youtube", "appleMusic").
    // Any other value, a missing key or a null fails with FormatError "Unknown Track source: <value>".
    static Ptr<Track> fromJson(const Json& json);
    static Ptr<Track> fromView(const field::JsonView& value);
    static Ptr<Track> fromView(const field::DomView& value);
    virtual Json toJson() const = 0;

    // The kind's "source" text.
    virtual std::string_view source() const = 0;

    FC_TRACK_SHARED_FIELDS(FC_TRACK_VIRTUAL_GETTER)

protected:
    Track() = default;
    Track(const Track&) = default;
    Track(Track&&) = default;
};

namespace detail {

// Holds a kind's fields and answers the shared accessors from them.
template <class F>
class TrackWithFields : public Track {
public:
    const F& fields() const { return m_fields; }

    FC_TRACK_SHARED_FIELDS(FC_TRACK_FINAL_GETTER)

protected:
    explicit TrackWithFields(F fields)
        : m_fields(std::move(fields))
    {
    }

private:
    F m_fields;
};

} // namespace detail

// A song kind: its Fields (the shared keys around the kind's own, OWN), its table, its readers
// (which read the keys of this kind; "source" is not looked at) and the accessors of its own keys.
#define FC_TRACK_KIND_BODY(Class, LIST, OWN, wireSource)                                        \
public:                                                                                         \
    using Fields = Class##Fields;                                                               \
    static constexpr std::string_view sourceName = wireSource;                                  \
    static constexpr auto fieldTable = std::tuple{LIST(FC_FIELD_DEF)};                          \
    explicit Class(Fields fields)                                                               \
        : TrackWithFields(std::move(fields))                                                    \
    {                                                                                           \
    }                                                                                           \
    FC_DECLARE_READERS(Class)                                                                   \
    Json toJson() const override;                                                               \
    std::string_view source() const override { return sourceName; }                             \
    OWN(FC_FIELD_GETTER_VIA_FIELDS)

#define FC_UPLOAD_TRACK_OWN_FIELDS(F) F(std::string, blobSha, "blobSha", req)
#define FC_UPLOAD_TRACK_FIELDS(F) FC_TRACK_HEAD_FIELDS(F) FC_UPLOAD_TRACK_OWN_FIELDS(F) FC_TRACK_TAIL_FIELDS(F)
struct UploadTrackFields {
    FC_UPLOAD_TRACK_FIELDS(FC_FIELD_MEMBER)
};

#define FC_SPOTIFY_TRACK_OWN_FIELDS(F) F(std::string, spotifyUri, "spotifyUri", req)
#define FC_SPOTIFY_TRACK_FIELDS(F) FC_TRACK_HEAD_FIELDS(F) FC_SPOTIFY_TRACK_OWN_FIELDS(F) FC_TRACK_TAIL_FIELDS(F)
struct SpotifyTrackFields {
    FC_SPOTIFY_TRACK_FIELDS(FC_FIELD_MEMBER)
};

#define FC_YOUTUBE_TRACK_OWN_FIELDS(F) F(std::string, youtubeVideoId, "youtubeVideoId", req)
#define FC_YOUTUBE_TRACK_FIELDS(F) FC_TRACK_HEAD_FIELDS(F) FC_YOUTUBE_TRACK_OWN_FIELDS(F) FC_TRACK_TAIL_FIELDS(F)
struct YouTubeTrackFields {
    FC_YOUTUBE_TRACK_FIELDS(FC_FIELD_MEMBER)
};

#define FC_APPLE_MUSIC_TRACK_OWN_FIELDS(F)                          \
    F(std::string, appleMusicSongId, "appleMusicSongId", req)       \
    F(std::string, storefront, "storefront", req)
#define FC_APPLE_MUSIC_TRACK_FIELDS(F) FC_TRACK_HEAD_FIELDS(F) FC_APPLE_MUSIC_TRACK_OWN_FIELDS(F) FC_TRACK_TAIL_FIELDS(F)
struct AppleMusicTrackFields {
    FC_APPLE_MUSIC_TRACK_FIELDS(FC_FIELD_MEMBER)
};

// An uploaded audio file stored on the server; its audio, peaks and cover are fetched by blobSha.
class UploadTrack final : public detail::TrackWithFields<UploadTrackFields> {
    FC_TRACK_KIND_BODY(UploadTrack, FC_UPLOAD_TRACK_FIELDS, FC_UPLOAD_TRACK_OWN_FIELDS, "upload")
};

class SpotifyTrack final : public detail::TrackWithFields<SpotifyTrackFields> {
    FC_TRACK_KIND_BODY(SpotifyTrack, FC_SPOTIFY_TRACK_FIELDS, FC_SPOTIFY_TRACK_OWN_FIELDS, "spotify")
};

class YouTubeTrack final : public detail::TrackWithFields<YouTubeTrackFields> {
    FC_TRACK_KIND_BODY(YouTubeTrack, FC_YOUTUBE_TRACK_FIELDS, FC_YOUTUBE_TRACK_OWN_FIELDS, "youtube")
};

class AppleMusicTrack final : public detail::TrackWithFields<AppleMusicTrackFields> {
    FC_TRACK_KIND_BODY(AppleMusicTrack, FC_APPLE_MUSIC_TRACK_FIELDS, FC_APPLE_MUSIC_TRACK_OWN_FIELDS, "appleMusic")
};

// ---- library ----------------------------------------------------------------------------------

#define FC_FOLDER_FIELDS(F) \
    F(std::string, id, "id", req) \
    F(std::string, userId, "userId", req) \
    F(std::optional<std::string>, parentId, "parentId", opt) \
    F(std::string, name, "name", req) \
    F(double, sortOrder, "sortOrder", req) \
    F(std::optional<double>, targetBpm, "targetBpm", opt) \
    F(std::optional<std::vector<std::string>>, previewCoverUrls, "previewCoverUrls", opt) \
    F(std::optional<FolderLockedSource>, lockedSource, "lockedSource", opt) \
    F(std::optional<std::string>, lockedPlaylistId, "lockedPlaylistId", opt) \
    F(std::optional<std::int64_t>, syncedAt, "syncedAt", opt) \
    F(std::optional<FolderSyncState>, syncState, "syncState", opt) \
    F(std::optional<std::string>, artText, "artText", opt) \
    F(std::optional<std::int64_t>, artHue, "artHue", opt) \
    F(std::optional<std::string>, artImageUrl, "artImageUrl", opt) \
    F(std::optional<bool>, artImageAi, "artImageAi", opt) \
    F(std::optional<FolderArtAi>, artAi, "artAi", opt) \
    F(std::int64_t, createdAt, "createdAt", req)
class Folder {
public:
    FC_RECORD(Folder, FC_FOLDER_FIELDS)
};

#define FC_LIBRARY_FIELDS(F) \
    F(std::string, userId, "userId", req) \
    F(PtrList<Folder>, folders, "folders", req) \
    F(PtrList<Track>, tracks, "tracks", req)
class Library {
public:
    FC_RECORD(Library, FC_LIBRARY_FIELDS)
};

// ---- playlists --------------------------------------------------------------------------------

#define FC_PLAYLIST_ITEM_FIELDS(F) \
    F(std::string, id, "id", req) \
    F(std::string, playlistId, "playlistId", req) \
    F(double, position, "position", req) \
    F(Ptr<Track>, track, "track", req) \
    F(std::int64_t, createdAt, "createdAt", req)
class PlaylistItem {
public:
    FC_RECORD(PlaylistItem, FC_PLAYLIST_ITEM_FIELDS)
};

#define FC_PLAYLIST_FIELDS(F) \
    F(std::string, id, "id", req) \
    F(std::string, userId, "userId", req) \
    F(std::string, name, "name", req) \
    F(double, sortOrder, "sortOrder", req) \
    F(PtrList<PlaylistItem>, items, "items", req) \
    F(std::int64_t, createdAt, "createdAt", req) \
    F(std::int64_t, updatedAt, "updatedAt", req)
class Playlist {
public:
    FC_RECORD(Playlist, FC_PLAYLIST_FIELDS)
};

// ---- account and lobby ------------------------------------------------------------------------

// The signed-in user.
#define FC_USER_FIELDS(F) \
    F(std::string, id, "id", req) \
    F(std::string, displayName, "displayName", req) \
    F(std::optional<std::string>, pictureUrl, "pictureUrl", opt) \
    F(std::optional<bool>, isAdmin, "isAdmin", opt) \
    F(std::optional<std::int64_t>, colorSeed, "colorSeed", opt)
class User {
public:
    FC_RECORD(User, FC_USER_FIELDS)
};

// One entry of the lobby's room list.
#define FC_ROOM_SUMMARY_FIELDS(F) \
    F(std::string, id, "id", req) \
    F(std::optional<std::string>, joinCode, "joinCode", opt) \
    F(std::string, name, "name", req) \
    F(std::int64_t, memberCount, "memberCount", req) \
    F(std::int64_t, createdAt, "createdAt", req)
class RoomSummary {
public:
    FC_RECORD(RoomSummary, FC_ROOM_SUMMARY_FIELDS)
};

// A streaming account linked to the user.
#define FC_LINKED_ACCOUNT_FIELDS(F) \
    F(LinkedAccountPlatform, platform, "platform", req) \
    F(bool, linked, "linked", req) \
    F(std::optional<std::string>, externalDisplayName, "externalDisplayName", opt) \
    F(std::optional<std::int64_t>, linkedAt, "linkedAt", opt) \
    F(std::optional<std::string>, scopes, "scopes", opt) \
    F(std::optional<std::vector<std::string>>, missingScopes, "missingScopes", opt)
class LinkedAccount {
public:
    FC_RECORD(LinkedAccount, FC_LINKED_ACCOUNT_FIELDS)
};

} // namespace fc::protocol
