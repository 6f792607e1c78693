#pragma once
// What the plan services send and get back besides the templates themselves: the change sets of an
// edit, the warnings a plan start reports per dance, the results of a start, and the typed
// refusals that say a plan cannot start.

#include "protocol/enums.h"
#include "protocol/json_fields.h"
#include "protocol/plan_templates.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace fc {

// ---- change sets ----------------------------------------------------------------------------------
// Each is a set of optional values plus clear flags. toJson() holds only the keys that are set, in
// a fixed order; a clear flag sends its key as JSON null (the server then removes the value) and
// wins over a value given for the same key. Durations are milliseconds.

// The break settings a round has and a heat's reference to it overrides.
struct BreakSettingsChanges {
    std::optional<std::int64_t> fadeDurationMs;
    bool clearFadeDuration = false;
    std::optional<std::int64_t> defaultBreakMs;
    bool clearDefaultBreak = false;
    std::optional<std::string> defaultBreakFillerTrackId;
    std::optional<std::string> defaultBreakFillerPlaylistId;
    std::optional<std::string> defaultBreakFillerFolderId;
    // Sends all three filler ids as empty texts (the server's "no filler") and none of the ids above.
    bool clearDefaultBreakFiller = false;
    std::optional<bool> defaultBreakFillerSameSong;
    std::optional<std::int64_t> defaultBreakFillerVolumePercent;
    bool clearDefaultBreakFillerVolume = false;
    // A break mode's wire name (breakModeName), or the empty text from callers that reset the break.
    std::optional<std::string> defaultBreakMode;
    std::optional<std::int64_t> defaultBreakBeeps; // count-in beeps after a break

protected:
    void writeTo(protocol::Json& body) const;
};

// PATCH of a round: "name", "fadeStartAtMs", then the break settings.
struct RoundChanges : BreakSettingsChanges {
    std::optional<std::string> name;
    std::optional<std::int64_t> fadeStartAtMs;
    bool clearFadeStart = false;

    protocol::Json toJson() const;
};

// PATCH of a heat's round reference: the break settings only.
struct HeatRoundRefChanges : BreakSettingsChanges {
    protocol::Json toJson() const;
};

struct RoundSlotChanges {
    std::optional<std::string> label;
    std::optional<std::int64_t> durationMs;
    bool clearDuration = false;
    std::optional<std::int64_t> breakAfterMs;
    protocol::Ptr<protocol::RoundSlotSource> source;
    std::optional<std::int64_t> fadeDurationMs;
    bool clearFadeDuration = false;
    std::optional<double> targetBpm;
    bool clearTargetBpm = false;

    protocol::Json toJson() const;
};

struct SocialChanges {
    std::optional<std::string> name;
    std::optional<std::int64_t> defaultDurationMs;
    bool clearDefaultDuration = false;
    std::optional<std::int64_t> fadeDurationMs;
    bool clearFadeDuration = false;

    protocol::Json toJson() const;
};

struct SocialSlotChanges {
    std::optional<std::string> label;
    std::optional<std::int64_t> weight;
    std::optional<std::int64_t> durationMs;
    bool clearDuration = false;
    std::optional<std::int64_t> fadeDurationMs;
    bool clearFadeDuration = false;
    std::optional<double> targetBpm;
    bool clearTargetBpm = false;
    protocol::Ptr<protocol::RoundSlotSource> source;

    protocol::Json toJson() const;
};

// The wire name of a break mode, for BreakSettingsChanges::defaultBreakMode.
std::string breakModeName(protocol::SpacerMode mode);

// ---- warnings -------------------------------------------------------------------------------------
// Why a dance of a plan has no playable song. Every field is required.

struct RoundSlotWarning {
    std::string slotId;
    std::string label;
    std::string reason; // "empty_folder", "empty_playlist", "missing_track", or another

    static RoundSlotWarning fromJson(const protocol::Json& json);
    // One line for the user, naming the dance by its label in quotation marks.
    QString describe() const;
};

struct SocialSlotWarning {
    std::string slotId;
    std::string label;
    std::string reason;

    static SocialSlotWarning fromJson(const protocol::Json& json);
    QString describe() const;
};

struct HeatSlotWarning {
    std::string refId;
    std::string roundName;
    std::int64_t slotIndex = 0; // 0-based place of the dance in its round
    std::string slotLabel;
    std::string reason;

    static HeatSlotWarning fromJson(const protocol::Json& json);
    // Names the dance as "<round name> · <label>", an unlabelled one by its place ("Dance 3").
    QString describe() const;
};

// ---- results of a start ---------------------------------------------------------------------------

struct RoundMaterializeResult {
    std::string roundInstanceId;
    // Present when the server placed the new queue items itself.
    std::optional<std::string> placement;
};

struct HeatMaterializeResult {
    std::string heatInstanceId;
    std::vector<HeatSlotWarning> warnings;
    std::optional<std::string> placement;
};

struct SocialStartResult {
    std::string socialInstanceId;
};

// ---- failures -------------------------------------------------------------------------------------

// A plan call answered outside 200 to 299 (and not one of the typed refusals below). Text form:
// "<label> failed (<status>): <detail>", the detail being the answer's "message" when it is a text,
// else the whole body; as it begins with a method word, the user sees the generic failure line.
class PlanApiException : public std::runtime_error {
public:
    PlanApiException(QString label, int statusCode, QString detail);

    const QString& label() const { return m_label; }
    int statusCode() const { return m_statusCode; }
    const QString& detail() const { return m_detail; }

private:
    QString m_label;
    int m_statusCode;
    QString m_detail;
};

// The round cannot start: some dances have no playable song. Its text is for the user.
class RoundNotConfiguredException : public std::runtime_error {
public:
    explicit RoundNotConfiguredException(std::vector<RoundSlotWarning> warnings);
    const std::vector<RoundSlotWarning>& warnings() const { return m_warnings; }

private:
    std::vector<RoundSlotWarning> m_warnings;
};

// The heat has nothing to play: every dance is empty.
class HeatEmptyException : public std::runtime_error {
public:
    explicit HeatEmptyException(std::vector<HeatSlotWarning> warnings);
    const std::vector<HeatSlotWarning>& warnings() const { return m_warnings; }

private:
    std::vector<HeatSlotWarning> m_warnings;
};

class SocialNotConfiguredException : public std::runtime_error {
public:
    explicit SocialNotConfiguredException(std::vector<SocialSlotWarning> warnings);
    const std::vector<SocialSlotWarning>& warnings() const { return m_warnings; }

private:
    std::vector<SocialSlotWarning> m_warnings;
};

// Another social already runs in the room; the caller offers to replace it.
class SocialAlreadyActiveException : public std::runtime_error {
public:
    explicit SocialAlreadyActiveException(QString message);
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

} // namespace fc
