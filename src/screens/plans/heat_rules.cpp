#include "screens/plans/heat_rules.h"

#include "l10n/app_localizations.h"
#include "l10n/heat_texts.h"
#include "l10n/round_texts.h"
#include "screens/plans/round_rules.h"
#include "util/library/reorder_sort.h"
#include "util/queue_durations.h"

#include <algorithm>
#include <cmath>

namespace fc::screens {

using l10n::HeatTexts;
using protocol::HeatRoundRef;
using protocol::HeatTemplate;
using protocol::Ptr;
using protocol::PtrList;
using protocol::RoundTemplate;
using protocol::SpacerMode;

namespace {

constexpr std::int64_t kHeatDefaultFadeMs = 5000;
constexpr std::int64_t kHeatDefaultBreakMs = 30'000;
constexpr std::int64_t kHeatShortestTimedBreakMs = 5000;

// The client clears a filler with empty ids: those name nothing.
bool heatFillerNamed(const std::optional<std::string>& id) { return id && !id->empty(); }

} // namespace

PtrList<HeatRoundRef> orderedRefs(const HeatTemplate& heat)
{
    PtrList<HeatRoundRef> refs;
    for (const auto& ref : heat.rounds())
        if (ref)
            refs.push_back(ref);
    std::stable_sort(refs.begin(), refs.end(), [](const auto& a, const auto& b) { return a->position() < b->position(); });
    return refs;
}

Ptr<RoundTemplate> findRound(const PtrList<RoundTemplate>& rounds, const std::string& id)
{
    for (const auto& round : rounds)
        if (round && round->id() == id)
            return round;
    return nullptr;
}

HeatMetrics heatMetrics(const HeatTemplate& heat, const PtrList<RoundTemplate>& rounds)
{
    HeatMetrics metrics;
    for (const auto& ref : orderedRefs(heat)) {
        ++metrics.rounds;
        if (const auto round = findRound(rounds, ref->roundTemplateId())) {
            const int dances = int(round->slotList().size());
            metrics.dances += dances;
            metrics.roundsThrough = std::max(metrics.roundsThrough, dances);
        }
    }
    return metrics;
}

QString heatSummary(const HeatTemplate& heat, const PtrList<RoundTemplate>& rounds)
{
    const HeatMetrics metrics = heatMetrics(heat, rounds);
    if (metrics.rounds == 0)
        return HeatTexts::emptySummary();
    return HeatTexts::summary(metrics.rounds, metrics.dances, metrics.roundsThrough);
}

QString heatPlanSummary(const HeatTemplate& heat) { return l10n::AppLocalizations::plansHeatSummary(qint64(heat.rounds().size())); }

std::vector<HeatRefPosition> heatReorderChanges(const HeatTemplate& heat, int from, int to)
{
    const PtrList<HeatRoundRef> refs = orderedRefs(heat);
    if (from < 0 || from >= int(refs.size()) || from == to)
        return {};
    std::vector<double> positions;
    positions.reserve(refs.size());
    for (const auto& ref : refs)
        positions.push_back(ref->position());
    if (const std::optional<double> position = reorderSortOrder(from, positions, to))
        return {{refs[std::size_t(from)]->id(), *position}};
    std::vector<HeatRefPosition> changes;
    for (const auto& [index, position] : renumberedSortOrders(from, positions, to))
        changes.push_back({refs[std::size_t(index)]->id(), position});
    return changes;
}

std::optional<PlanFixTarget> heatFixTarget(const HeatTemplate& heat, const std::vector<HeatSlotWarning>& warnings,
                                           const std::function<Ptr<RoundTemplate>(const std::string&)>& roundById)
{
    if (warnings.empty())
        return std::nullopt;
    const HeatSlotWarning& first = warnings.front();
    const auto ref = std::find_if(heat.rounds().begin(), heat.rounds().end(), [&](const auto& r) { return r && r->id() == first.refId; });
    if (ref == heat.rounds().end())
        return std::nullopt;
    const Ptr<RoundTemplate> round = roundById ? roundById((*ref)->roundTemplateId()) : nullptr;
    if (!round)
        return std::nullopt;
    // The index comes from the server: one outside the round (below 0 too) names no dance.
    const auto& dances = round->slotList();
    if (first.slotIndex < 0 || first.slotIndex >= std::int64_t(dances.size()) || !dances[std::size_t(first.slotIndex)])
        return std::nullopt;
    return PlanFixTarget{.kind = PlanKind::round, .planId = round->id(), .slotId = dances[std::size_t(first.slotIndex)]->id()};
}

QString heatWarningText(const HeatSlotWarning& warning, const HeatTemplate& heat,
                        const std::function<Ptr<RoundTemplate>(const std::string&)>& roundById)
{
    if (!QString::fromStdString(warning.roundName).trimmed().isEmpty())
        return warning.describe();
    const auto ref = std::find_if(heat.rounds().begin(), heat.rounds().end(), [&](const auto& r) { return r && r->id() == warning.refId; });
    const Ptr<RoundTemplate> round = ref != heat.rounds().end() && roundById ? roundById((*ref)->roundTemplateId()) : nullptr;
    return warning.describe(round ? QString::fromStdString(round->name()) : l10n::HeatTexts::roundDeleted());
}

bool hasFadeOverride(const HeatRoundRef& ref) { return ref.fadeDurationMs().has_value(); }

bool hasBreakOverride(const HeatRoundRef& ref)
{
    return ref.defaultBreakMs() || heatFillerNamed(ref.defaultBreakFillerTrackId()) || heatFillerNamed(ref.defaultBreakFillerPlaylistId())
           || heatFillerNamed(ref.defaultBreakFillerFolderId()) || ref.defaultBreakFillerSameSong() || ref.defaultBreakFillerVolumePercent()
           || ref.defaultBreakMode() || ref.defaultBreakBeeps();
}

SpacerMode roundEffectiveBreakMode(const RoundTemplate& round)
{
    if (round.defaultBreakMode())
        return *round.defaultBreakMode();
    if (heatFillerNamed(round.defaultBreakFillerTrackId()) || heatFillerNamed(round.defaultBreakFillerPlaylistId()) || heatFillerNamed(round.defaultBreakFillerFolderId()))
        return SpacerMode::filler;
    return SpacerMode::silent;
}

HeatRefSheetState HeatRefSheetState::open(const HeatRoundRef& ref, const RoundTemplate& round, const Ptr<protocol::Library>& library,
                                          const PtrList<protocol::Playlist>& playlists)
{
    HeatRefSheetState state;
    state.fadeOn = hasFadeOverride(ref);
    state.fadeMs = ref.fadeDurationMs().value_or(round.fadeDurationMs().value_or(kHeatDefaultFadeMs));
    state.breakOn = hasBreakOverride(ref);
    state.hadBreakOverride = state.breakOn;
    const SpacerMode roundMode = roundEffectiveBreakMode(round);
    state.mode = state.breakOn ? ref.defaultBreakMode().value_or(SpacerMode::filler) : roundMode;
    if (state.breakOn && ref.defaultBreakMs())
        state.breakMs = *ref.defaultBreakMs();
    else
        state.breakMs = round.defaultBreakMs().value_or(roundMode == SpacerMode::clap ? 0 : kHeatDefaultBreakMs);
    // The other values come from the override when it is on, else from the round it inherits.
    const auto pick = [&](auto ofRef, auto ofRound) { return state.breakOn ? ofRef(ref) : ofRound(round); };
    state.beeps = int(pick([](const HeatRoundRef& r) { return r.defaultBreakBeeps(); },
                           [](const RoundTemplate& r) { return r.defaultBreakBeeps(); })
                          .value_or(0));
    if (state.breakOn)
        state.filler = ui::resolveFillerFromIds(library, playlists, ref.defaultBreakFillerFolderId(), ref.defaultBreakFillerPlaylistId(),
                                                ref.defaultBreakFillerTrackId(), ref.defaultBreakFillerSameSong().value_or(false));
    else
        state.filler = ui::resolveFillerFromIds(library, playlists, round.defaultBreakFillerFolderId(), round.defaultBreakFillerPlaylistId(),
                                                round.defaultBreakFillerTrackId(), round.defaultBreakFillerSameSong().value_or(false));
    const std::optional<std::int64_t> volume = pick([](const HeatRoundRef& r) { return r.defaultBreakFillerVolumePercent(); },
                                                    [](const RoundTemplate& r) { return r.defaultBreakFillerVolumePercent(); });
    state.volumePercent = int(std::clamp<std::int64_t>(volume.value_or(100), 0, 100));
    return state;
}

HeatRefSheetState HeatRefSheetState::withBreak(bool on) const
{
    HeatRefSheetState next = *this;
    next.breakOn = on;
    if (on && next.mode != SpacerMode::clap && next.breakMs < kHeatShortestTimedBreakMs)
        next.breakMs = kHeatDefaultBreakMs;
    return next;
}

HeatRefSheetState HeatRefSheetState::withMode(SpacerMode chosen) const
{
    HeatRefSheetState next = *this;
    next.mode = chosen;
    if (chosen != SpacerMode::clap && next.breakMs < kHeatShortestTimedBreakMs)
        next.breakMs = kHeatDefaultBreakMs;
    return next;
}

std::optional<HeatRoundRefChanges> HeatRefSheetState::spacerChanges() const
{
    HeatRoundRefChanges changes;
    if (!breakOn) {
        if (!hadBreakOverride)
            return std::nullopt;
        clearBreakChanges(changes);
        return changes;
    }
    setBreakChanges(changes, *this);
    return changes;
}

HeatRoundRefChanges heatFadeChanges(bool on, std::int64_t ms)
{
    HeatRoundRefChanges changes;
    if (on)
        changes.fadeDurationMs = ms;
    else
        changes.clearFadeDuration = true;
    return changes;
}

QString oneDecimalSeconds(std::int64_t ms) { return QString::number(double(ms) / 1000.0, 'f', 1); }

QString heatFadeNote(const HeatRefSheetState& state, const RoundTemplate& round)
{
    if (state.fadeOn)
        return HeatTexts::fadeCustom();
    if (!round.fadeDurationMs())
        return HeatTexts::fadeFromRoom();
    return HeatTexts::fadeFromRound(oneDecimalSeconds(*round.fadeDurationMs()));
}

QString heatBreakValue(const HeatRefSheetState& state)
{
    if (state.breakMs == 0)
        return state.mode == SpacerMode::clap ? l10n::RoundTexts::untilClap() : HeatTexts::noBreaks();
    return formatDuration(state.breakMs);
}

QString heatBreakNote(const HeatRefSheetState& state, const RoundTemplate& round)
{
    if (state.breakOn)
        return state.breakMs != 0 || state.mode == SpacerMode::clap ? HeatTexts::breakReplaces() : HeatTexts::breakNone();
    if (round.defaultBreakMs().value_or(0) == 0)
        return HeatTexts::breakFromRoundSettings();
    return HeatTexts::breakFromRound(formatDuration(*round.defaultBreakMs()));
}

QString heatRefPlayTimeValue(const RoundTemplate& round)
{
    std::optional<std::int64_t> shortest, longest;
    for (const auto& slot : round.slotList()) {
        if (!slot)
            continue;
        const std::int64_t ms = roundSlotPlayMs(round, *slot);
        shortest = std::min(shortest.value_or(ms), ms);
        longest = std::max(longest.value_or(ms), ms);
    }
    if (!shortest)
        return formatDuration(round.fadeStartAtMs().value_or(kDefaultDancePlayMs));
    if (*shortest == *longest)
        return formatDuration(*shortest);
    return formatDuration(*shortest) + QLatin1Char('-') + formatDuration(*longest);
}

QString heatRefPlayTimeDetail(const RoundTemplate& round)
{
    std::vector<std::int64_t> times;
    bool ownTime = false;
    for (const auto& slot : round.slotList()) {
        if (!slot)
            continue;
        times.push_back(roundSlotPlayMs(round, *slot));
        ownTime = ownTime || slot->durationMs().has_value();
    }
    if (times.empty())
        return round.fadeStartAtMs() ? HeatTexts::playNoDancesInherit() : HeatTexts::playNoDancesFallback();
    if (std::adjacent_find(times.begin(), times.end(), std::not_equal_to<>()) != times.end())
        return HeatTexts::playVaries();
    if (ownTime)
        return HeatTexts::playDanceWins();
    if (!round.fadeStartAtMs())
        return HeatTexts::playFallback();
    return HeatTexts::playInherited();
}

QString heatSpacerOverrideLabel(const HeatRoundRef& ref)
{
    const std::optional<SpacerMode> mode = ref.defaultBreakMode();
    const std::optional<std::int64_t> length = ref.defaultBreakMs();
    if (mode == SpacerMode::clap)
        return length && *length != 0 ? HeatTexts::clapFor(formatDuration(*length)) : HeatTexts::clapBreaks();
    if (length)
        return *length != 0 ? HeatTexts::breaksOf(formatDuration(*length)) : HeatTexts::noBreaks();
    if (mode == SpacerMode::filler)
        return HeatTexts::fillerBreaks();
    if (mode == SpacerMode::silent)
        return HeatTexts::silentBreaks();
    if (const auto volume = ref.defaultBreakFillerVolumePercent())
        return HeatTexts::fillerAt(*volume);
    return HeatTexts::customBreaks();
}

} // namespace fc::screens
