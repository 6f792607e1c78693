#pragma once
// The saved dance programmes of a user: rounds (ordered dances), heats (ordered references to
// rounds with break overrides) and socials (weighted dances mixed continuously), plus the
// slot sources that say where a dance's song comes from.

#include "protocol/enums.h"
#include "protocol/field_table.h"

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
    static Ptr<RoundSlotSource> fromView(const field::JsonView& value);
    static Ptr<RoundSlotSource> fromView(const field::DomView& value);
    virtual Json toJson() const = 0;

protected:
    RoundSlotSource() = default;
    RoundSlotSource(const RoundSlotSource&) = default;
    RoundSlotSource(RoundSlotSource&&) = default;
    RoundSlotSource& operator=(const RoundSlotSource&) = default;
    RoundSlotSource& operator=(RoundSlotSource&&) = default;
};

// One particular song.
#define FC_ROUND_SLOT_SOURCE_TRACK_FIELDS(F) \
    F(std::string, trackId, "trackId", req)
class RoundSlotSourceTrack final : public RoundSlotSource {
public:
    static constexpr const char* wireKind = "track";

    // The readers read the kind's own key only; "kind" was already checked by the dispatch.
    FC_RECORD_WITH(RoundSlotSourceTrack, FC_ROUND_SLOT_SOURCE_TRACK_FIELDS, override)
};

// A song drawn from a library folder, or from the whole library when no folder is named.
#define FC_ROUND_SLOT_SOURCE_FOLDER_FIELDS(F) \
    F(std::optional<std::string>, folderId, "folderId", opt)
class RoundSlotSourceFolder final : public RoundSlotSource {
public:
    static constexpr const char* wireKind = "folder";

    FC_RECORD_WITH(RoundSlotSourceFolder, FC_ROUND_SLOT_SOURCE_FOLDER_FIELDS, override)
};

// A song drawn from a playlist.
#define FC_ROUND_SLOT_SOURCE_PLAYLIST_FIELDS(F) \
    F(std::string, playlistId, "playlistId", req)
class RoundSlotSourcePlaylist final : public RoundSlotSource {
public:
    static constexpr const char* wireKind = "playlist";

    FC_RECORD_WITH(RoundSlotSourcePlaylist, FC_ROUND_SLOT_SOURCE_PLAYLIST_FIELDS, override)
};

// Field runs that several plan records share, each declared once and spliced into the records'
// lists where the run stands (the order of a list is the order its keys are written in).

// What every saved template begins with: its id, owner, name and place in the user's list.
#define FC_PLAN_TEMPLATE_HEAD_FIELDS(F) \
    F(std::string, id, "id", req) \
    F(std::string, userId, "userId", req) \
    F(std::string, name, "name", req) \
    F(double, sortOrder, "sortOrder", req)

// What every saved template ends with.
#define FC_PLAN_TEMPLATE_STAMP_FIELDS(F) \
    F(std::int64_t, createdAt, "createdAt", req) \
    F(std::int64_t, updatedAt, "updatedAt", req)

// The fade and break settings of a round, which a heat's reference to the round overrides. An empty
// break mode (how clients reset it) reads as none.
#define FC_PLAN_BREAK_SETTING_FIELDS(F) \
    F(std::optional<std::int64_t>, fadeDurationMs, "fadeDurationMs", opt) \
    F(std::optional<std::int64_t>, defaultBreakMs, "defaultBreakMs", opt) \
    F(std::optional<std::string>, defaultBreakFillerTrackId, "defaultBreakFillerTrackId", opt) \
    F(std::optional<std::string>, defaultBreakFillerPlaylistId, "defaultBreakFillerPlaylistId", opt) \
    F(std::optional<std::string>, defaultBreakFillerFolderId, "defaultBreakFillerFolderId", opt) \
    F(std::optional<bool>, defaultBreakFillerSameSong, "defaultBreakFillerSameSong", opt) \
    F(std::optional<std::int64_t>, defaultBreakFillerVolumePercent, "defaultBreakFillerVolumePercent", opt) \
    F(std::optional<SpacerMode>, defaultBreakMode, "defaultBreakMode", optBlank) \
    F(std::optional<std::int64_t>, defaultBreakBeeps, "defaultBreakBeeps", opt)

// What a dance of a round or of a social begins with: its id, its template, its place and label.
#define FC_PLAN_SLOT_HEAD_FIELDS(F) \
    F(std::string, id, "id", req) \
    F(std::string, templateId, "templateId", req) \
    F(double, position, "position", req) \
    F(std::string, label, "label", req)

// What a dance of a round or of a social ends with: its fade, tempo, song source and creation time.
#define FC_PLAN_SLOT_TAIL_FIELDS(F) \
    F(std::optional<std::int64_t>, fadeDurationMs, "fadeDurationMs", opt) \
    F(std::optional<double>, targetBpm, "targetBpm", opt) \
    F(Ptr<RoundSlotSource>, source, "source", req) \
    F(std::int64_t, createdAt, "createdAt", req)

// One dance of a round.
// breakAfterMs: 0: no break after this dance
#define FC_ROUND_SLOT_FIELDS(F) \
    FC_PLAN_SLOT_HEAD_FIELDS(F) \
    F(std::optional<std::int64_t>, durationMs, "durationMs", opt) \
    F(std::int64_t, breakAfterMs, "breakAfterMs", req) \
    FC_PLAN_SLOT_TAIL_FIELDS(F)
class RoundSlot {
public:
    FC_RECORD(RoundSlot, FC_ROUND_SLOT_FIELDS)
};

// A saved round: an ordered list of dances with the round's fade and break settings.
// The dances travel under "slots"; in code they are slotList, since Qt defines `slots` as a macro.
#define FC_ROUND_TEMPLATE_FIELDS(F) \
    FC_PLAN_TEMPLATE_HEAD_FIELDS(F) \
    F(std::optional<std::int64_t>, fadeStartAtMs, "fadeStartAtMs", opt) \
    FC_PLAN_BREAK_SETTING_FIELDS(F) \
    F(PtrList<RoundSlot>, slotList, "slots", req) \
    FC_PLAN_TEMPLATE_STAMP_FIELDS(F)
class RoundTemplate {
public:
    FC_RECORD(RoundTemplate, FC_ROUND_TEMPLATE_FIELDS)
};

// One round's place in a heat. Every optional field overrides the round's own setting of the
// same name for this heat.
#define FC_HEAT_ROUND_REF_FIELDS(F) \
    F(std::string, id, "id", req) \
    F(std::string, heatId, "heatId", req) \
    F(double, position, "position", req) \
    F(std::string, roundTemplateId, "roundTemplateId", req) \
    FC_PLAN_BREAK_SETTING_FIELDS(F)
class HeatRoundRef {
public:
    FC_RECORD(HeatRoundRef, FC_HEAT_ROUND_REF_FIELDS)
};

// A saved heat: an ordered list of round references.
#define FC_HEAT_TEMPLATE_FIELDS(F) \
    FC_PLAN_TEMPLATE_HEAD_FIELDS(F) \
    F(PtrList<HeatRoundRef>, rounds, "rounds", req) \
    FC_PLAN_TEMPLATE_STAMP_FIELDS(F)
class HeatTemplate {
public:
    FC_RECORD(HeatTemplate, FC_HEAT_TEMPLATE_FIELDS)
};

// One dance of a social.
// weight: absent counts as 1
#define FC_SOCIAL_SLOT_FIELDS(F) \
    FC_PLAN_SLOT_HEAD_FIELDS(F) \
    F(std::optional<std::int64_t>, weight, "weight", opt) \
    F(std::optional<std::int64_t>, durationMs, "durationMs", opt) \
    FC_PLAN_SLOT_TAIL_FIELDS(F)
class SocialSlot {
public:
    FC_RECORD(SocialSlot, FC_SOCIAL_SLOT_FIELDS)
};

// A saved social: weighted dances that are mixed continuously.
#define FC_SOCIAL_TEMPLATE_FIELDS(F) \
    FC_PLAN_TEMPLATE_HEAD_FIELDS(F) \
    F(std::optional<std::int64_t>, defaultDurationMs, "defaultDurationMs", opt) \
    F(std::optional<std::int64_t>, fadeDurationMs, "fadeDurationMs", opt) \
    F(PtrList<SocialSlot>, slotList, "slots", req) \
    FC_PLAN_TEMPLATE_STAMP_FIELDS(F)
class SocialTemplate {
public:
    FC_RECORD(SocialTemplate, FC_SOCIAL_TEMPLATE_FIELDS)
};

} // namespace fc::protocol
