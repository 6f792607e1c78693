#pragma once
// What the plan services send and get back besides the templates themselves: the change sets of an
// edit, the warnings a plan start reports per dance, the results of a start, and the typed
// refusals that say a plan cannot start.

#include "protocol/enums.h"
#include "protocol/json_fields.h"
#include "protocol/plan_templates.h"
#include "services/rest/api_errors.h"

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
    // The same with the round named `round` (the warning's own name may be empty).
    QString describe(const QString& round) const;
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

// A plan call answered outside 200 to 299 (and not one of the typed refusals below). The detail
// is the answer's "message" when it is a text, else the whole body.
class PlanApiException : public RefusedCallException {
public:
    using RefusedCallException::RefusedCallException;

    const QString& detail() const { return text(); }
};

// A plan that cannot start, with the warnings of its dances. Its text is for the user.
template <class Warning>
class PlanStartRefusal : public std::runtime_error {
public:
    // The warnings are taken by reference, so a text made from them is made before they move.
    PlanStartRefusal(const QString& text, std::vector<Warning>&& warnings)
        : std::runtime_error(text.toStdString())
        , m_warnings(std::move(warnings))
    {
    }
    const std::vector<Warning>& warnings() const { return m_warnings; }

private:
    std::vector<Warning> m_warnings;
};

// The round cannot start: some dances have no playable song.
class RoundNotConfiguredException : public PlanStartRefusal<RoundSlotWarning> {
public:
    explicit RoundNotConfiguredException(std::vector<RoundSlotWarning> warnings);
};

// The heat has nothing to play: every dance is empty.
class HeatEmptyException : public PlanStartRefusal<HeatSlotWarning> {
public:
    explicit HeatEmptyException(std::vector<HeatSlotWarning> warnings);
};

class SocialNotConfiguredException : public PlanStartRefusal<SocialSlotWarning> {
public:
    explicit SocialNotConfiguredException(std::vector<SocialSlotWarning> warnings);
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
