#pragma once
// A room as the server sends it: the room, its members, its queue of songs and breaks, the queue
// defaults, where randomly drawn entries came from, and the running social.
//
// The room holder makes optimistic variants of a room by writing it, changing keys and reading it
// back, so every record here round-trips exactly: each key written is read, and nothing else.

#include "protocol/json_fields.h"
#include "protocol/track.h"

#include <cstdint>
#include <optional>
#include <string>

namespace fc::protocol {

// One device of a user in the room.
class Member {
public:
    struct Fields {
        std::string userId{};
        std::string displayName{};
        std::string connId{};
        std::string deviceId{};
        DeviceKind deviceKind{};
        std::int64_t joinedAt{};
        bool isMaster{};
        std::optional<bool> online{};
        std::optional<std::int64_t> lastSeenAt{};
        MemberLibraryShareLevel libraryShareLevel{};
        std::optional<std::string> pictureUrl{};
        std::optional<std::int64_t> colorSeed{};
    };

    explicit Member(Fields fields);
    static Member fromJson(const Json& json);
    Json toJson() const;
    const Fields& fields() const { return m_fields; }

    const std::string& userId() const { return m_fields.userId; }
    const std::string& displayName() const { return m_fields.displayName; }
    const std::string& connId() const { return m_fields.connId; }
    const std::string& deviceId() const { return m_fields.deviceId; }
    DeviceKind deviceKind() const { return m_fields.deviceKind; }
    std::int64_t joinedAt() const { return m_fields.joinedAt; }
    bool isMaster() const { return m_fields.isMaster; }
    const std::optional<bool>& online() const { return m_fields.online; }
    const std::optional<std::int64_t>& lastSeenAt() const { return m_fields.lastSeenAt; }
    MemberLibraryShareLevel libraryShareLevel() const { return m_fields.libraryShareLevel; }
    const std::optional<std::string>& pictureUrl() const { return m_fields.pictureUrl; }
    const std::optional<std::int64_t>& colorSeed() const { return m_fields.colorSeed; }

private:
    Fields m_fields;
};

// The settings of a break entry.
class QueueItemSpacer {
public:
    struct Fields {
        std::int64_t durationMs{};
        std::optional<SpacerMode> mode{};
        std::optional<std::int64_t> countInBeeps{};
    };

    explicit QueueItemSpacer(Fields fields);
    static QueueItemSpacer fromJson(const Json& json);
    Json toJson() const;
    const Fields& fields() const { return m_fields; }

    std::int64_t durationMs() const { return m_fields.durationMs; }
    const std::optional<SpacerMode>& mode() const { return m_fields.mode; }
    const std::optional<std::int64_t>& countInBeeps() const { return m_fields.countInBeeps; }

private:
    Fields m_fields;
};

// A streaming song offered in a random pool.
class RandomPoolTrack {
public:
    struct Fields {
        RandomPoolTrackSource source{};
        // For an Apple Music song: the storefront and the song id joined by ":".
        std::string ref{};
        std::string title{};
        std::optional<std::string> artist{};
        std::optional<std::int64_t> durationMs{};
        std::optional<std::string> coverUrl{};
    };

    explicit RandomPoolTrack(Fields fields);
    static RandomPoolTrack fromJson(const Json& json);
    Json toJson() const;
    const Fields& fields() const { return m_fields; }

    RandomPoolTrackSource source() const { return m_fields.source; }
    const std::string& ref() const { return m_fields.ref; }
    const std::string& title() const { return m_fields.title; }
    const std::optional<std::string>& artist() const { return m_fields.artist; }
    const std::optional<std::int64_t>& durationMs() const { return m_fields.durationMs; }
    const std::optional<std::string>& coverUrl() const { return m_fields.coverUrl; }

private:
    Fields m_fields;
};

// Where a randomly drawn entry came from, so that it can be drawn again.
class QueueRandomSource {
public:
    struct Fields {
        QueueRandomSourceKind kind{};
        std::optional<std::string> folderId{};
        std::optional<std::string> playlistId{};
        std::optional<PtrList<RandomPoolTrack>> pool{};
        std::string ownerId{};
        std::optional<std::string> label{};
        std::optional<double> targetBpm{};
    };

    explicit QueueRandomSource(Fields fields);
    static QueueRandomSource fromJson(const Json& json);
    Json toJson() const;
    const Fields& fields() const { return m_fields; }

    QueueRandomSourceKind kind() const { return m_fields.kind; }
    const std::optional<std::string>& folderId() const { return m_fields.folderId; }
    const std::optional<std::string>& playlistId() const { return m_fields.playlistId; }
    const std::optional<PtrList<RandomPoolTrack>>& pool() const { return m_fields.pool; }
    const std::string& ownerId() const { return m_fields.ownerId; }
    const std::optional<std::string>& label() const { return m_fields.label; }
    const std::optional<double>& targetBpm() const { return m_fields.targetBpm; }

private:
    Fields m_fields;
};

// One entry of the queue: a song ("track") or a break ("spacer"). The reader takes `track` and
// `spacer` as they come, whatever the kind says.
class QueueItem {
public:
    struct Fields {
        std::string id{};
        std::string addedByUserId{};
        std::int64_t addedAt{};
        QueueItemKind kind{};
        Ptr<Track> track{};
        Ptr<QueueItemSpacer> spacer{};
        // Absent means normal speed (1.0).
        std::optional<double> speedMultiplier{};
        // Absent fade values: the room's defaults apply.
        std::optional<std::int64_t> fadeStartAtMs{};
        std::optional<std::int64_t> fadeDurationMs{};
        std::optional<std::int64_t> fadeInMs{};
        std::optional<std::string> fillerTrackId{};
        std::optional<std::string> fillerPlaylistId{};
        std::optional<std::string> fillerFolderId{};
        std::optional<bool> fillerSameSong{};
        std::optional<std::int64_t> fillerVolumePercent{};
        std::optional<std::string> roundInstanceId{};
        std::optional<std::string> roundLabel{};
        std::optional<std::string> roundName{};
        std::optional<std::string> folderName{};
        std::optional<std::string> heatInstanceId{};
        std::optional<std::string> heatName{};
        std::optional<std::string> socialInstanceId{};
        std::optional<std::string> socialName{};
        std::optional<std::string> socialLabel{};
        std::optional<std::string> socialSlotId{};
        Ptr<QueueRandomSource> randomSource{};
    };

    explicit QueueItem(Fields fields);
    static QueueItem fromJson(const Json& json);
    Json toJson() const;
    const Fields& fields() const { return m_fields; }

    const std::string& id() const { return m_fields.id; }
    const std::string& addedByUserId() const { return m_fields.addedByUserId; }
    std::int64_t addedAt() const { return m_fields.addedAt; }
    QueueItemKind kind() const { return m_fields.kind; }
    const Ptr<Track>& track() const { return m_fields.track; }
    const Ptr<QueueItemSpacer>& spacer() const { return m_fields.spacer; }
    const std::optional<double>& speedMultiplier() const { return m_fields.speedMultiplier; }
    const std::optional<std::int64_t>& fadeStartAtMs() const { return m_fields.fadeStartAtMs; }
    const std::optional<std::int64_t>& fadeDurationMs() const { return m_fields.fadeDurationMs; }
    const std::optional<std::int64_t>& fadeInMs() const { return m_fields.fadeInMs; }
    const std::optional<std::string>& fillerTrackId() const { return m_fields.fillerTrackId; }
    const std::optional<std::string>& fillerPlaylistId() const { return m_fields.fillerPlaylistId; }
    const std::optional<std::string>& fillerFolderId() const { return m_fields.fillerFolderId; }
    const std::optional<bool>& fillerSameSong() const { return m_fields.fillerSameSong; }
    const std::optional<std::int64_t>& fillerVolumePercent() const { return m_fields.fillerVolumePercent; }
    const std::optional<std::string>& roundInstanceId() const { return m_fields.roundInstanceId; }
    const std::optional<std::string>& roundLabel() const { return m_fields.roundLabel; }
    const std::optional<std::string>& roundName() const { return m_fields.roundName; }
    const std::optional<std::string>& folderName() const { return m_fields.folderName; }
    const std::optional<std::string>& heatInstanceId() const { return m_fields.heatInstanceId; }
    const std::optional<std::string>& heatName() const { return m_fields.heatName; }
    const std::optional<std::string>& socialInstanceId() const { return m_fields.socialInstanceId; }
    const std::optional<std::string>& socialName() const { return m_fields.socialName; }
    const std::optional<std::string>& socialLabel() const { return m_fields.socialLabel; }
    const std::optional<std::string>& socialSlotId() const { return m_fields.socialSlotId; }
    const Ptr<QueueRandomSource>& randomSource() const { return m_fields.randomSource; }

private:
    Fields m_fields;
};

// The room's defaults for fades and breaks; the per-entry keys of QueueItem override them.
class QueueDefaults {
public:
    struct Fields {
        std::int64_t fadeStartAtMs{};
        // 0: songs play in full.
        std::int64_t fadeDurationMs{};
        std::optional<std::int64_t> fadeInMs{};
        std::int64_t defaultSpacerMs{};
        std::optional<std::string> fillerTrackId{};
        std::optional<std::string> fillerPlaylistId{};
        std::optional<std::string> fillerFolderId{};
        std::optional<bool> fillerSameSong{};
        std::optional<std::int64_t> fillerVolumePercent{};
    };

    explicit QueueDefaults(Fields fields);
    static QueueDefaults fromJson(const Json& json);
    Json toJson() const;
    const Fields& fields() const { return m_fields; }

    std::int64_t fadeStartAtMs() const { return m_fields.fadeStartAtMs; }
    std::int64_t fadeDurationMs() const { return m_fields.fadeDurationMs; }
    const std::optional<std::int64_t>& fadeInMs() const { return m_fields.fadeInMs; }
    std::int64_t defaultSpacerMs() const { return m_fields.defaultSpacerMs; }
    const std::optional<std::string>& fillerTrackId() const { return m_fields.fillerTrackId; }
    const std::optional<std::string>& fillerPlaylistId() const { return m_fields.fillerPlaylistId; }
    const std::optional<std::string>& fillerFolderId() const { return m_fields.fillerFolderId; }
    const std::optional<bool>& fillerSameSong() const { return m_fields.fillerSameSong; }
    const std::optional<std::int64_t>& fillerVolumePercent() const { return m_fields.fillerVolumePercent; }

private:
    Fields m_fields;
};

// The social running in a room; its queue entries carry `instanceId` as socialInstanceId.
class ActiveSocial {
public:
    struct Fields {
        std::string instanceId{};
        std::string templateId{};
        std::string name{};
        std::string startedByUserId{};
        std::int64_t startedAt{};
    };

    explicit ActiveSocial(Fields fields);
    static ActiveSocial fromJson(const Json& json);
    Json toJson() const;
    const Fields& fields() const { return m_fields; }

    const std::string& instanceId() const { return m_fields.instanceId; }
    const std::string& templateId() const { return m_fields.templateId; }
    const std::string& name() const { return m_fields.name; }
    const std::string& startedByUserId() const { return m_fields.startedByUserId; }
    std::int64_t startedAt() const { return m_fields.startedAt; }

private:
    Fields m_fields;
};

// The whole state of one room, as sent in every "room_state".
class Room {
public:
    struct Fields {
        std::string id{};
        std::optional<std::string> joinCode{};
        std::string name{};
        std::string hostUserId{};
        std::string masterDeviceId{};
        // A device is the master when its own connection id equals this.
        std::string masterConnId{};
        std::int64_t createdAt{};
        PtrList<Member> members{};
        PtrList<QueueItem> queue{};
        std::optional<std::string> activeItemId{};
        PlaybackMode playbackMode{};
        bool playing{};
        Ptr<QueueDefaults> queueDefaults{};
        Ptr<ActiveSocial> activeSocial{};
        std::optional<std::int64_t> revision{};
        // With `revision`, tells an unchanged room from one held by a restarted server.
        std::optional<std::string> incarnation{};
        std::optional<bool> masterReconnecting{};
    };

    explicit Room(Fields fields);
    static Room fromJson(const Json& json);
    Json toJson() const;
    const Fields& fields() const { return m_fields; }

    const std::string& id() const { return m_fields.id; }
    const std::optional<std::string>& joinCode() const { return m_fields.joinCode; }
    const std::string& name() const { return m_fields.name; }
    const std::string& hostUserId() const { return m_fields.hostUserId; }
    const std::string& masterDeviceId() const { return m_fields.masterDeviceId; }
    const std::string& masterConnId() const { return m_fields.masterConnId; }
    std::int64_t createdAt() const { return m_fields.createdAt; }
    const PtrList<Member>& members() const { return m_fields.members; }
    const PtrList<QueueItem>& queue() const { return m_fields.queue; }
    const std::optional<std::string>& activeItemId() const { return m_fields.activeItemId; }
    PlaybackMode playbackMode() const { return m_fields.playbackMode; }
    bool playing() const { return m_fields.playing; }
    const Ptr<QueueDefaults>& queueDefaults() const { return m_fields.queueDefaults; }
    const Ptr<ActiveSocial>& activeSocial() const { return m_fields.activeSocial; }
    const std::optional<std::int64_t>& revision() const { return m_fields.revision; }
    const std::optional<std::string>& incarnation() const { return m_fields.incarnation; }
    const std::optional<bool>& masterReconnecting() const { return m_fields.masterReconnecting; }

private:
    Fields m_fields;
};

} // namespace fc::protocol
