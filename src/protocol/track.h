#pragma once
// A user's music library and account as the server sends them: songs of four kinds, folders,
// the library, playlists, the signed-in user, the lobby's room list and linked streaming accounts.
//
// Songs share the abstract base `Track`; the kind travels in the key "source" and every kind's
// writer puts it first. `Track` carries the accessors of the keys all kinds share, so code that
// only reads a song never needs to know its kind.

#include "protocol/json_fields.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fc::protocol {

// ---- songs ------------------------------------------------------------------------------------

class Track {
public:
    virtual ~Track() = default;
    Track& operator=(const Track&) = delete;
    Track& operator=(Track&&) = delete;

    // Reads a song of any kind, chosen by "source" ("upload", "spotify", "youtube", "appleMusic").
    // Any other value, a missing key or a null fails with FormatError "Unknown Track source: <value>".
    static Ptr<Track> fromJson(const Json& json);
    virtual Json toJson() const = 0;

    // The kind's "source" text.
    virtual std::string_view source() const = 0;

    virtual const std::string& id() const = 0;
    virtual const std::string& userId() const = 0;
    virtual const std::optional<std::string>& folderId() const = 0;
    virtual double sortOrder() const = 0;
    virtual const std::string& title() const = 0;
    virtual const std::optional<std::string>& artist() const = 0;
    virtual const std::optional<std::int64_t>& durationMs() const = 0;
    virtual const std::optional<double>& detectedBpm() const = 0;
    virtual const std::optional<double>& manualBpm() const = 0;
    virtual const std::optional<double>& targetBpm() const = 0;
    virtual const std::optional<std::string>& coverUrl() const = 0;
    virtual std::int64_t createdAt() const = 0;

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

    const std::string& id() const final { return m_fields.id; }
    const std::string& userId() const final { return m_fields.userId; }
    const std::optional<std::string>& folderId() const final { return m_fields.folderId; }
    double sortOrder() const final { return m_fields.sortOrder; }
    const std::string& title() const final { return m_fields.title; }
    const std::optional<std::string>& artist() const final { return m_fields.artist; }
    const std::optional<std::int64_t>& durationMs() const final { return m_fields.durationMs; }
    const std::optional<double>& detectedBpm() const final { return m_fields.detectedBpm; }
    const std::optional<double>& manualBpm() const final { return m_fields.manualBpm; }
    const std::optional<double>& targetBpm() const final { return m_fields.targetBpm; }
    const std::optional<std::string>& coverUrl() const final { return m_fields.coverUrl; }
    std::int64_t createdAt() const final { return m_fields.createdAt; }

protected:
    explicit TrackWithFields(F fields)
        : m_fields(std::move(fields))
    {
    }

private:
    F m_fields;
};

} // namespace detail

// The fields of each kind, in written order: the shared keys with the kind's own keys after
// "sortOrder".
struct UploadTrackFields {
    std::string id{};
    std::string userId{};
    std::optional<std::string> folderId{};
    double sortOrder{};
    std::string blobSha{};
    std::string title{};
    std::optional<std::string> artist{};
    std::optional<std::int64_t> durationMs{};
    std::optional<double> detectedBpm{};
    std::optional<double> manualBpm{};
    std::optional<double> targetBpm{};
    std::optional<std::string> coverUrl{};
    std::int64_t createdAt{};
};

struct SpotifyTrackFields {
    std::string id{};
    std::string userId{};
    std::optional<std::string> folderId{};
    double sortOrder{};
    std::string spotifyUri{};
    std::string title{};
    std::optional<std::string> artist{};
    std::optional<std::int64_t> durationMs{};
    std::optional<double> detectedBpm{};
    std::optional<double> manualBpm{};
    std::optional<double> targetBpm{};
    std::optional<std::string> coverUrl{};
    std::int64_t createdAt{};
};

struct YouTubeTrackFields {
    std::string id{};
    std::string userId{};
    std::optional<std::string> folderId{};
    double sortOrder{};
    std::string youtubeVideoId{};
    std::string title{};
    std::optional<std::string> artist{};
    std::optional<std::int64_t> durationMs{};
    std::optional<double> detectedBpm{};
    std::optional<double> manualBpm{};
    std::optional<double> targetBpm{};
    std::optional<std::string> coverUrl{};
    std::int64_t createdAt{};
};

struct AppleMusicTrackFields {
    std::string id{};
    std::string userId{};
    std::optional<std::string> folderId{};
    double sortOrder{};
    std::string appleMusicSongId{};
    std::string storefront{};
    std::string title{};
    std::optional<std::string> artist{};
    std::optional<std::int64_t> durationMs{};
    std::optional<double> detectedBpm{};
    std::optional<double> manualBpm{};
    std::optional<double> targetBpm{};
    std::optional<std::string> coverUrl{};
    std::int64_t createdAt{};
};

// An uploaded audio file stored on the server; its audio, peaks and cover are fetched by blobSha.
class UploadTrack final : public detail::TrackWithFields<UploadTrackFields> {
public:
    using Fields = UploadTrackFields;
    static constexpr std::string_view sourceName = "upload";

    explicit UploadTrack(Fields fields);
    // Reads the keys of this kind; "source" is not looked at.
    static UploadTrack fromJson(const Json& json);
    Json toJson() const override;
    std::string_view source() const override { return sourceName; }

    const std::string& blobSha() const { return fields().blobSha; }
};

class SpotifyTrack final : public detail::TrackWithFields<SpotifyTrackFields> {
public:
    using Fields = SpotifyTrackFields;
    static constexpr std::string_view sourceName = "spotify";

    explicit SpotifyTrack(Fields fields);
    static SpotifyTrack fromJson(const Json& json);
    Json toJson() const override;
    std::string_view source() const override { return sourceName; }

    const std::string& spotifyUri() const { return fields().spotifyUri; }
};

class YouTubeTrack final : public detail::TrackWithFields<YouTubeTrackFields> {
public:
    using Fields = YouTubeTrackFields;
    static constexpr std::string_view sourceName = "youtube";

    explicit YouTubeTrack(Fields fields);
    static YouTubeTrack fromJson(const Json& json);
    Json toJson() const override;
    std::string_view source() const override { return sourceName; }

    const std::string& youtubeVideoId() const { return fields().youtubeVideoId; }
};

class AppleMusicTrack final : public detail::TrackWithFields<AppleMusicTrackFields> {
public:
    using Fields = AppleMusicTrackFields;
    static constexpr std::string_view sourceName = "appleMusic";

    explicit AppleMusicTrack(Fields fields);
    static AppleMusicTrack fromJson(const Json& json);
    Json toJson() const override;
    std::string_view source() const override { return sourceName; }

    const std::string& appleMusicSongId() const { return fields().appleMusicSongId; }
    const std::string& storefront() const { return fields().storefront; }
};

// ---- library ----------------------------------------------------------------------------------

class Folder {
public:
    struct Fields {
        std::string id{};
        std::string userId{};
        std::optional<std::string> parentId{};
        std::string name{};
        double sortOrder{};
        std::optional<double> targetBpm{};
        std::optional<std::vector<std::string>> previewCoverUrls{};
        std::optional<FolderLockedSource> lockedSource{};
        std::optional<std::string> lockedPlaylistId{};
        std::optional<std::int64_t> syncedAt{};
        std::optional<FolderSyncState> syncState{};
        std::optional<std::string> artText{};
        std::optional<std::int64_t> artHue{};
        std::optional<std::string> artImageUrl{};
        std::optional<bool> artImageAi{};
        std::optional<FolderArtAi> artAi{};
        std::int64_t createdAt{};
    };

    explicit Folder(Fields fields);
    static Folder fromJson(const Json& json);
    Json toJson() const;
    const Fields& fields() const { return m_fields; }

    const std::string& id() const { return m_fields.id; }
    const std::string& userId() const { return m_fields.userId; }
    const std::optional<std::string>& parentId() const { return m_fields.parentId; }
    const std::string& name() const { return m_fields.name; }
    double sortOrder() const { return m_fields.sortOrder; }
    const std::optional<double>& targetBpm() const { return m_fields.targetBpm; }
    const std::optional<std::vector<std::string>>& previewCoverUrls() const { return m_fields.previewCoverUrls; }
    const std::optional<FolderLockedSource>& lockedSource() const { return m_fields.lockedSource; }
    const std::optional<std::string>& lockedPlaylistId() const { return m_fields.lockedPlaylistId; }
    const std::optional<std::int64_t>& syncedAt() const { return m_fields.syncedAt; }
    const std::optional<FolderSyncState>& syncState() const { return m_fields.syncState; }
    const std::optional<std::string>& artText() const { return m_fields.artText; }
    const std::optional<std::int64_t>& artHue() const { return m_fields.artHue; }
    const std::optional<std::string>& artImageUrl() const { return m_fields.artImageUrl; }
    const std::optional<bool>& artImageAi() const { return m_fields.artImageAi; }
    const std::optional<FolderArtAi>& artAi() const { return m_fields.artAi; }
    std::int64_t createdAt() const { return m_fields.createdAt; }

private:
    Fields m_fields;
};

class Library {
public:
    struct Fields {
        std::string userId{};
        PtrList<Folder> folders{};
        PtrList<Track> tracks{};
    };

    explicit Library(Fields fields);
    static Library fromJson(const Json& json);
    Json toJson() const;
    const Fields& fields() const { return m_fields; }

    const std::string& userId() const { return m_fields.userId; }
    const PtrList<Folder>& folders() const { return m_fields.folders; }
    const PtrList<Track>& tracks() const { return m_fields.tracks; }

private:
    Fields m_fields;
};

// ---- playlists --------------------------------------------------------------------------------

class PlaylistItem {
public:
    struct Fields {
        std::string id{};
        std::string playlistId{};
        double position{};
        Ptr<Track> track{};
        std::int64_t createdAt{};
    };

    explicit PlaylistItem(Fields fields);
    static PlaylistItem fromJson(const Json& json);
    Json toJson() const;
    const Fields& fields() const { return m_fields; }

    const std::string& id() const { return m_fields.id; }
    const std::string& playlistId() const { return m_fields.playlistId; }
    double position() const { return m_fields.position; }
    const Ptr<Track>& track() const { return m_fields.track; }
    std::int64_t createdAt() const { return m_fields.createdAt; }

private:
    Fields m_fields;
};

class Playlist {
public:
    struct Fields {
        std::string id{};
        std::string userId{};
        std::string name{};
        double sortOrder{};
        PtrList<PlaylistItem> items{};
        std::int64_t createdAt{};
        std::int64_t updatedAt{};
    };

    explicit Playlist(Fields fields);
    static Playlist fromJson(const Json& json);
    Json toJson() const;
    const Fields& fields() const { return m_fields; }

    const std::string& id() const { return m_fields.id; }
    const std::string& userId() const { return m_fields.userId; }
    const std::string& name() const { return m_fields.name; }
    double sortOrder() const { return m_fields.sortOrder; }
    const PtrList<PlaylistItem>& items() const { return m_fields.items; }
    std::int64_t createdAt() const { return m_fields.createdAt; }
    std::int64_t updatedAt() const { return m_fields.updatedAt; }

private:
    Fields m_fields;
};

// ---- account and lobby ------------------------------------------------------------------------

// The signed-in user.
class User {
public:
    struct Fields {
        std::string id{};
        std::string displayName{};
        std::optional<std::string> pictureUrl{};
        std::optional<bool> isAdmin{};
        std::optional<std::int64_t> colorSeed{};
    };

    explicit User(Fields fields);
    static User fromJson(const Json& json);
    Json toJson() const;
    const Fields& fields() const { return m_fields; }

    const std::string& id() const { return m_fields.id; }
    const std::string& displayName() const { return m_fields.displayName; }
    const std::optional<std::string>& pictureUrl() const { return m_fields.pictureUrl; }
    const std::optional<bool>& isAdmin() const { return m_fields.isAdmin; }
    const std::optional<std::int64_t>& colorSeed() const { return m_fields.colorSeed; }

private:
    Fields m_fields;
};

// One entry of the lobby's room list.
class RoomSummary {
public:
    struct Fields {
        std::string id{};
        std::optional<std::string> joinCode{};
        std::string name{};
        std::int64_t memberCount{};
        std::int64_t createdAt{};
    };

    explicit RoomSummary(Fields fields);
    static RoomSummary fromJson(const Json& json);
    Json toJson() const;
    const Fields& fields() const { return m_fields; }

    const std::string& id() const { return m_fields.id; }
    const std::optional<std::string>& joinCode() const { return m_fields.joinCode; }
    const std::string& name() const { return m_fields.name; }
    std::int64_t memberCount() const { return m_fields.memberCount; }
    std::int64_t createdAt() const { return m_fields.createdAt; }

private:
    Fields m_fields;
};

// A streaming account linked to the user.
class LinkedAccount {
public:
    struct Fields {
        LinkedAccountPlatform platform{};
        bool linked{};
        std::optional<std::string> externalDisplayName{};
        std::optional<std::int64_t> linkedAt{};
        std::optional<std::string> scopes{};
        std::optional<std::vector<std::string>> missingScopes{};
    };

    explicit LinkedAccount(Fields fields);
    static LinkedAccount fromJson(const Json& json);
    Json toJson() const;
    const Fields& fields() const { return m_fields; }

    LinkedAccountPlatform platform() const { return m_fields.platform; }
    bool linked() const { return m_fields.linked; }
    const std::optional<std::string>& externalDisplayName() const { return m_fields.externalDisplayName; }
    const std::optional<std::int64_t>& linkedAt() const { return m_fields.linkedAt; }
    const std::optional<std::string>& scopes() const { return m_fields.scopes; }
    const std::optional<std::vector<std::string>>& missingScopes() const { return m_fields.missingScopes; }

private:
    Fields m_fields;
};

} // namespace fc::protocol
