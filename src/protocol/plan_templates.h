#pragma once
// The saved dance programmes of a user: rounds (ordered dances), heats (ordered references to
// rounds with break overrides) and socials (weighted dances mixed continuously), plus the
// slot sources that say where a dance's song comes from.

#include "protocol/enums.h"
#include "protocol/json_fields.h"

#include <cstdint>
#include <optional>
#include <string>

namespace fc::protocol {

// Where the song of a round's or a social's dance comes from. The kinds travel under "kind",
// which every kind's writer puts first.
class RoundSlotSource {
public:
    virtual ~RoundSlotSource() = default;

    // Picks the kind by "kind" ("track", "folder", "playlist", compared in that order); any other
    // value, a missing key or a null fails with FormatError "Unknown RoundSlotSource kind: <value>".
    static Ptr<RoundSlotSource> fromJson(const Json& json);
    virtual Json toJson() const = 0;

protected:
    RoundSlotSource() = default;
    RoundSlotSource(const RoundSlotSource&) = default;
    RoundSlotSource(RoundSlotSource&&) = default;
    RoundSlotSource& operator=(const RoundSlotSource&) = default;
    RoundSlotSource& operator=(RoundSlotSource&&) = default;
};

// One particular song.
class RoundSlotSourceTrack final : public RoundSlotSource {
public:
    static constexpr const char* wireKind = "track";

    struct Fields {
        std::string trackId = {};
    };

    explicit RoundSlotSourceTrack(Fields fields);
    // Reads the kind's own key only; "kind" was already checked by the dispatch.
    static RoundSlotSourceTrack fromJson(const Json& json);
    Json toJson() const override;

    const Fields& fields() const { return m_fields; }
    const std::string& trackId() const { return m_fields.trackId; }

private:
    Fields m_fields;
};

// A song drawn from a library folder, or from the whole library when no folder is named.
class RoundSlotSourceFolder final : public RoundSlotSource {
public:
    static constexpr const char* wireKind = "folder";

    struct Fields {
        std::optional<std::string> folderId = std::nullopt;
    };

    explicit RoundSlotSourceFolder(Fields fields);
    static RoundSlotSourceFolder fromJson(const Json& json);
    Json toJson() const override;

    const Fields& fields() const { return m_fields; }
    const std::optional<std::string>& folderId() const { return m_fields.folderId; }

private:
    Fields m_fields;
};

// A song drawn from a playlist.
class RoundSlotSourcePlaylist final : public RoundSlotSource {
public:
    static constexpr const char* wireKind = "playlist";

    struct Fields {
        std::string playlistId = {};
    };

    explicit RoundSlotSourcePlaylist(Fields fields);
    static RoundSlotSourcePlaylist fromJson(const Json& json);
    Json toJson() const override;

    const Fields& fields() const { return m_fields; }
    const std::string& playlistId() const { return m_fields.playlistId; }

private:
    Fields m_fields;
};

// One dance of a round.
class RoundSlot {
public:
    struct Fields {
        std::string id = {};
        std::string templateId = {};
        double position = 0.0;
        std::string label = {};
        std::optional<std::int64_t> durationMs = std::nullopt;
        std::int64_t breakAfterMs = 0; // 0: no break after this dance
        std::optional<std::int64_t> fadeDurationMs = std::nullopt;
        std::optional<double> targetBpm = std::nullopt;
        Ptr<RoundSlotSource> source = nullptr;
        std::int64_t createdAt = 0;
    };

    explicit RoundSlot(Fields fields);
    static RoundSlot fromJson(const Json& json);
    Json toJson() const;

    const Fields& fields() const { return m_fields; }
    const std::string& id() const { return m_fields.id; }
    const std::string& templateId() const { return m_fields.templateId; }
    double position() const { return m_fields.position; }
    const std::string& label() const { return m_fields.label; }
    const std::optional<std::int64_t>& durationMs() const { return m_fields.durationMs; }
    std::int64_t breakAfterMs() const { return m_fields.breakAfterMs; }
    const std::optional<std::int64_t>& fadeDurationMs() const { return m_fields.fadeDurationMs; }
    const std::optional<double>& targetBpm() const { return m_fields.targetBpm; }
    const Ptr<RoundSlotSource>& source() const { return m_fields.source; }
    std::int64_t createdAt() const { return m_fields.createdAt; }

private:
    Fields m_fields;
};

// A saved round: an ordered list of dances with the round's fade and break settings.
// The dances travel under "slots"; in code they are slotList, since Qt defines `slots` as a macro.
class RoundTemplate {
public:
    struct Fields {
        std::string id = {};
        std::string userId = {};
        std::string name = {};
        double sortOrder = 0.0;
        std::optional<std::int64_t> fadeStartAtMs = std::nullopt;
        std::optional<std::int64_t> fadeDurationMs = std::nullopt;
        std::optional<std::int64_t> defaultBreakMs = std::nullopt;
        std::optional<std::string> defaultBreakFillerTrackId = std::nullopt;
        std::optional<std::string> defaultBreakFillerPlaylistId = std::nullopt;
        std::optional<std::string> defaultBreakFillerFolderId = std::nullopt;
        std::optional<bool> defaultBreakFillerSameSong = std::nullopt;
        std::optional<std::int64_t> defaultBreakFillerVolumePercent = std::nullopt;
        std::optional<SpacerMode> defaultBreakMode = std::nullopt;
        std::optional<std::int64_t> defaultBreakBeeps = std::nullopt;
        PtrList<RoundSlot> slotList = {};
        std::int64_t createdAt = 0;
        std::int64_t updatedAt = 0;
    };

    explicit RoundTemplate(Fields fields);
    static RoundTemplate fromJson(const Json& json);
    Json toJson() const;

    const Fields& fields() const { return m_fields; }
    const std::string& id() const { return m_fields.id; }
    const std::string& userId() const { return m_fields.userId; }
    const std::string& name() const { return m_fields.name; }
    double sortOrder() const { return m_fields.sortOrder; }
    const std::optional<std::int64_t>& fadeStartAtMs() const { return m_fields.fadeStartAtMs; }
    const std::optional<std::int64_t>& fadeDurationMs() const { return m_fields.fadeDurationMs; }
    const std::optional<std::int64_t>& defaultBreakMs() const { return m_fields.defaultBreakMs; }
    const std::optional<std::string>& defaultBreakFillerTrackId() const { return m_fields.defaultBreakFillerTrackId; }
    const std::optional<std::string>& defaultBreakFillerPlaylistId() const { return m_fields.defaultBreakFillerPlaylistId; }
    const std::optional<std::string>& defaultBreakFillerFolderId() const { return m_fields.defaultBreakFillerFolderId; }
    const std::optional<bool>& defaultBreakFillerSameSong() const { return m_fields.defaultBreakFillerSameSong; }
    const std::optional<std::int64_t>& defaultBreakFillerVolumePercent() const { return m_fields.defaultBreakFillerVolumePercent; }
    const std::optional<SpacerMode>& defaultBreakMode() const { return m_fields.defaultBreakMode; }
    const std::optional<std::int64_t>& defaultBreakBeeps() const { return m_fields.defaultBreakBeeps; }
    const PtrList<RoundSlot>& slotList() const { return m_fields.slotList; }
    std::int64_t createdAt() const { return m_fields.createdAt; }
    std::int64_t updatedAt() const { return m_fields.updatedAt; }

private:
    Fields m_fields;
};

// One round's place in a heat. Every optional field overrides the round's own setting of the
// same name for this heat.
class HeatRoundRef {
public:
    struct Fields {
        std::string id = {};
        std::string heatId = {};
        double position = 0.0;
        std::string roundTemplateId = {};
        std::optional<std::int64_t> fadeDurationMs = std::nullopt;
        std::optional<std::int64_t> defaultBreakMs = std::nullopt;
        std::optional<std::string> defaultBreakFillerTrackId = std::nullopt;
        std::optional<std::string> defaultBreakFillerPlaylistId = std::nullopt;
        std::optional<std::string> defaultBreakFillerFolderId = std::nullopt;
        std::optional<bool> defaultBreakFillerSameSong = std::nullopt;
        std::optional<std::int64_t> defaultBreakFillerVolumePercent = std::nullopt;
        std::optional<SpacerMode> defaultBreakMode = std::nullopt;
        std::optional<std::int64_t> defaultBreakBeeps = std::nullopt;
    };

    explicit HeatRoundRef(Fields fields);
    static HeatRoundRef fromJson(const Json& json);
    Json toJson() const;

    const Fields& fields() const { return m_fields; }
    const std::string& id() const { return m_fields.id; }
    const std::string& heatId() const { return m_fields.heatId; }
    double position() const { return m_fields.position; }
    const std::string& roundTemplateId() const { return m_fields.roundTemplateId; }
    const std::optional<std::int64_t>& fadeDurationMs() const { return m_fields.fadeDurationMs; }
    const std::optional<std::int64_t>& defaultBreakMs() const { return m_fields.defaultBreakMs; }
    const std::optional<std::string>& defaultBreakFillerTrackId() const { return m_fields.defaultBreakFillerTrackId; }
    const std::optional<std::string>& defaultBreakFillerPlaylistId() const { return m_fields.defaultBreakFillerPlaylistId; }
    const std::optional<std::string>& defaultBreakFillerFolderId() const { return m_fields.defaultBreakFillerFolderId; }
    const std::optional<bool>& defaultBreakFillerSameSong() const { return m_fields.defaultBreakFillerSameSong; }
    const std::optional<std::int64_t>& defaultBreakFillerVolumePercent() const { return m_fields.defaultBreakFillerVolumePercent; }
    const std::optional<SpacerMode>& defaultBreakMode() const { return m_fields.defaultBreakMode; }
    const std::optional<std::int64_t>& defaultBreakBeeps() const { return m_fields.defaultBreakBeeps; }

private:
    Fields m_fields;
};

// A saved heat: an ordered list of round references.
class HeatTemplate {
public:
    struct Fields {
        std::string id = {};
        std::string userId = {};
        std::string name = {};
        double sortOrder = 0.0;
        PtrList<HeatRoundRef> rounds = {};
        std::int64_t createdAt = 0;
        std::int64_t updatedAt = 0;
    };

    explicit HeatTemplate(Fields fields);
    static HeatTemplate fromJson(const Json& json);
    Json toJson() const;

    const Fields& fields() const { return m_fields; }
    const std::string& id() const { return m_fields.id; }
    const std::string& userId() const { return m_fields.userId; }
    const std::string& name() const { return m_fields.name; }
    double sortOrder() const { return m_fields.sortOrder; }
    const PtrList<HeatRoundRef>& rounds() const { return m_fields.rounds; }
    std::int64_t createdAt() const { return m_fields.createdAt; }
    std::int64_t updatedAt() const { return m_fields.updatedAt; }

private:
    Fields m_fields;
};

// One dance of a social.
class SocialSlot {
public:
    struct Fields {
        std::string id = {};
        std::string templateId = {};
        double position = 0.0;
        std::string label = {};
        std::optional<std::int64_t> weight = std::nullopt; // absent counts as 1
        std::optional<std::int64_t> durationMs = std::nullopt;
        std::optional<std::int64_t> fadeDurationMs = std::nullopt;
        std::optional<double> targetBpm = std::nullopt;
        Ptr<RoundSlotSource> source = nullptr;
        std::int64_t createdAt = 0;
    };

    explicit SocialSlot(Fields fields);
    static SocialSlot fromJson(const Json& json);
    Json toJson() const;

    const Fields& fields() const { return m_fields; }
    const std::string& id() const { return m_fields.id; }
    const std::string& templateId() const { return m_fields.templateId; }
    double position() const { return m_fields.position; }
    const std::string& label() const { return m_fields.label; }
    const std::optional<std::int64_t>& weight() const { return m_fields.weight; }
    const std::optional<std::int64_t>& durationMs() const { return m_fields.durationMs; }
    const std::optional<std::int64_t>& fadeDurationMs() const { return m_fields.fadeDurationMs; }
    const std::optional<double>& targetBpm() const { return m_fields.targetBpm; }
    const Ptr<RoundSlotSource>& source() const { return m_fields.source; }
    std::int64_t createdAt() const { return m_fields.createdAt; }

private:
    Fields m_fields;
};

// A saved social: weighted dances that are mixed continuously.
class SocialTemplate {
public:
    struct Fields {
        std::string id = {};
        std::string userId = {};
        std::string name = {};
        double sortOrder = 0.0;
        std::optional<std::int64_t> defaultDurationMs = std::nullopt;
        std::optional<std::int64_t> fadeDurationMs = std::nullopt;
        PtrList<SocialSlot> slotList = {};
        std::int64_t createdAt = 0;
        std::int64_t updatedAt = 0;
    };

    explicit SocialTemplate(Fields fields);
    static SocialTemplate fromJson(const Json& json);
    Json toJson() const;

    const Fields& fields() const { return m_fields; }
    const std::string& id() const { return m_fields.id; }
    const std::string& userId() const { return m_fields.userId; }
    const std::string& name() const { return m_fields.name; }
    double sortOrder() const { return m_fields.sortOrder; }
    const std::optional<std::int64_t>& defaultDurationMs() const { return m_fields.defaultDurationMs; }
    const std::optional<std::int64_t>& fadeDurationMs() const { return m_fields.fadeDurationMs; }
    const PtrList<SocialSlot>& slotList() const { return m_fields.slotList; }
    std::int64_t createdAt() const { return m_fields.createdAt; }
    std::int64_t updatedAt() const { return m_fields.updatedAt; }

private:
    Fields m_fields;
};

} // namespace fc::protocol
