#pragma once
// The rules of a heat that need no view: its metrics and one-line texts, where a moved round
// reference goes, which round and dance a Fix opens, the round settings sheet's working values with
// the one change its Save sends, and the texts of the play-time readout and a row's break pill.
//
// A heat keeps its round references ordered by a real position. A moved reference takes the
// midpoint of its new neighbours (first − 1 at the front, last + 1 at the end); where tied positions
// leave no room between them, the whole list is renumbered instead of making a tie.

#include "protocol/plan_templates.h"
#include "services/plans/plan_records.h"
#include "ui/plan/filler_pick.h"
#include "util/plans/plan_launch_rules.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace fc::screens {

// ---- the editor ----

// The heat's references in their order (by position; equal positions keep the server's order).
protocol::PtrList<protocol::HeatRoundRef> orderedRefs(const protocol::HeatTemplate& heat);

// The first round of `rounds` with this id, or none.
protocol::Ptr<protocol::RoundTemplate> findRound(const protocol::PtrList<protocol::RoundTemplate>& rounds, const std::string& id);

struct HeatMetrics {
    int rounds = 0;       // references, those to deleted rounds too
    int dances = 0;       // the found rounds' dances, a round held twice counted twice
    int roundsThrough = 0; // the passes the interleaved heat makes: the most dances of a found round
    bool operator==(const HeatMetrics&) const = default;
};
HeatMetrics heatMetrics(const protocol::HeatTemplate& heat, const protocol::PtrList<protocol::RoundTemplate>& rounds);
// "Empty — drag rounds in to build a schedule." or "3 rounds · 10 dances · 5 rounds through".
QString heatSummary(const protocol::HeatTemplate& heat, const protocol::PtrList<protocol::RoundTemplate>& rounds);
// The plan list's line: "Heat · 1 round", "Heat · <n> rounds".
QString heatPlanSummary(const protocol::HeatTemplate& heat);

struct HeatRefPosition {
    std::string refId;
    double position = 0;
    bool operator==(const HeatRefPosition&) const = default;
};
// The positions to send when the reference at `from` (in orderedRefs) ends at `to` in the list
// without it: one change, or, without room between tied neighbours, every reference whose position
// changes in the renumbered list. Nothing for the same index or an index outside the list.
std::vector<HeatRefPosition> heatReorderChanges(const protocol::HeatTemplate& heat, int from, int to);

// Which round and dance a Fix opens for the first warning: none without warnings, when its
// reference left the heat, its round is gone (`roundById` answers none), or its dance index is not
// inside the round (0 ≤ index < dances).
std::optional<PlanFixTarget> heatFixTarget(const protocol::HeatTemplate& heat, const std::vector<HeatSlotWarning>& warnings,
                                           const std::function<protocol::Ptr<protocol::RoundTemplate>(const std::string&)>& roundById);

// A warning's text, its round named by the server's name, else by the name of the round the
// warning's reference stands for among the user's rounds, else "(round deleted)".
QString heatWarningText(const HeatSlotWarning& warning, const protocol::HeatTemplate& heat,
                        const std::function<protocol::Ptr<protocol::RoundTemplate>(const std::string&)>& roundById);

// ---- a reference's overrides ----

bool hasFadeOverride(const protocol::HeatRoundRef& ref);
// Any of the break fields is set (filler ids only when they name something: empty ones clear).
bool hasBreakOverride(const protocol::HeatRoundRef& ref);
// The round's own mode: its break mode, else filler when it names a filler, else silent.
protocol::SpacerMode roundEffectiveBreakMode(const protocol::RoundTemplate& round);

// The sheet's working values, made from the reference and its round when the sheet opens.
struct HeatRefSheetState {
    bool fadeOn = false;
    std::int64_t fadeMs = 5000;
    bool breakOn = false;
    bool hadBreakOverride = false; // at opening: Save with the switch off then clears it
    protocol::SpacerMode mode = protocol::SpacerMode::filler;
    std::int64_t breakMs = 30'000;
    int beeps = 0;
    ui::FillerPick filler{};
    int volumePercent = 100;

    static HeatRefSheetState open(const protocol::HeatRoundRef& ref, const protocol::RoundTemplate& round,
                                  const protocol::Ptr<protocol::Library>& library, const protocol::PtrList<protocol::Playlist>& playlists);
    // The break switch; turned on outside clap mode, a break under 5 s becomes 0:30.
    HeatRefSheetState withBreak(bool on) const;
    // A mode other than clap never keeps a break under 5 s (it becomes 0:30).
    HeatRefSheetState withMode(protocol::SpacerMode mode) const;
    // What Save sends: the break override as set, the clearing patch when the switch is off over an
    // override the reference had, else nothing.
    std::optional<HeatRoundRefChanges> spacerChanges() const;
    bool operator==(const HeatRefSheetState&) const = default;
};
// The fade switch's and slider's immediate change: the ramp length, or null to inherit again.
HeatRoundRefChanges heatFadeChanges(bool on, std::int64_t ms);

// The sheet's texts for its working values and the round.
QString heatFadeNote(const HeatRefSheetState& state, const protocol::RoundTemplate& round);
QString heatBreakValue(const HeatRefSheetState& state);
QString heatBreakNote(const HeatRefSheetState& state, const protocol::RoundTemplate& round);
// Seconds with one decimal: "5.0", "2.5".
QString oneDecimalSeconds(std::int64_t ms);

// The "Play for" readout of a round: one m:ss, or the shortest and longest joined by a hyphen.
QString heatRefPlayTimeValue(const protocol::RoundTemplate& round);
QString heatRefPlayTimeDetail(const protocol::RoundTemplate& round);
// A row's break pill.
QString heatSpacerOverrideLabel(const protocol::HeatRoundRef& ref);

} // namespace fc::screens
