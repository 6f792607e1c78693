/*
 * Each sheet's state is a plain value that open() fills from the round, with defaults for what is
 * unset. For the dance sheet, reduceSlotSettings takes the old state and one action and returns a
 * step: the new state, optionally a report for the dance's row and optionally the changes to send.
 * The two round sheets instead collect edits in their state and turn them into changes once, in
 * save(). Nothing here sends or draws anything, so the caller has to carry out what a step or
 * save() returns.
 */
#include "screens/plans/rounds_dialogs.h"

#include "l10n/app_localizations.h"
#include "l10n/round_texts.h"
#include "screens/plans/round_rules.h"
#include "screens/queue/settings/queue_settings_rules.h"
#include "util/queue_durations.h"

#include <algorithm>
#include <cmath>

// The round sheets' logic without widgets: what each opens with, how it changes, what it sends.

namespace fc::screens {

using protocol::Ptr;
using protocol::RoundSlot;
using protocol::RoundTemplate;
using protocol::SpacerMode;
using L = l10n::AppLocalizations;
using RT = l10n::RoundTexts;

namespace {

// One PATCH of a dance, holding only what `fill` sets.
template <class Fill>
RoundSlotChanges slotChanges(Fill&& fill)
{
    // Starts with nothing set and runs `fill` at once, so lambdas that capture locals by reference
    // are fine here.
    RoundSlotChanges changes;
    fill(changes);
    return changes;
}

constexpr std::int64_t kDefaultFadeMs = 5000;
constexpr std::int64_t kDefaultRoundBreakMs = 30'000;
// Breaks shorter than this are not kept when a mode other than clap is chosen; see withMode.
constexpr std::int64_t kShortestTimedBreakMs = 5000;

} // namespace

// ---- the dance settings sheet's logic ----

SlotSettingsState SlotSettingsState::open(const RoundTemplate& round, const RoundSlot& slot, std::int64_t breakAfterMs,
                                          std::optional<std::int64_t> playOverrideMs)
{
    SlotSettingsState state;
    state.source = slot.source();
    // Either one makes the play time the dance's own. has_value() matters: a stored fade of 0
    // counts too, as that is how a full song is kept.
    state.customPlayTime = slot.fadeDurationMs().has_value() || playOverrideMs.has_value();
    // The override wins, then the round's play time, then the default. With an override of 75 s in
    // a round of 100 s the sheet opens at 75 s.
    state.playForMs = playOverrideMs.value_or(round.fadeStartAtMs().value_or(kDefaultDancePlayMs));
    state.breakAfterMs = breakAfterMs;
    state.fadeMs = slot.fadeDurationMs().value_or(round.fadeDurationMs().value_or(kDefaultFadeMs));
    // A fade of 0 means full song only for a dance with its own play time; one that follows the
    // round opens as timed even if the round's fade is 0.
    state.fadeMode = state.customPlayTime && state.fadeMs == 0 ? SlotFadeMode::fullSong : SlotFadeMode::timed;
    state.targetTempo = slot.targetBpm().has_value();
    // Only a starting value for the control; `targetTempo` stays off, so nothing is sent until it
    // is switched on.
    state.targetBpm = slot.targetBpm().value_or(120.0);
    return state;
}

// The play time the dance's row should show as its own: none while it follows the round, and none
// for a full song, which has no fixed length.
std::optional<std::int64_t> SlotSettingsState::localDurationOverride() const
{
    if (customPlayTime && fadeMode == SlotFadeMode::timed)
        return playForMs;
    return std::nullopt;
}

std::int64_t SlotSettingsState::timedFadeSeedMs(const RoundTemplate& round) const
{
    // Full song leaves the fade at 0, which timed play cannot use. With a round fade of 3000 the
    // seed is then 3000; with a round fade of 0 or none it is 5000.
    if (fadeMs > 0)
        return fadeMs;
    if (round.fadeDurationMs().value_or(0) >= 1)
        return *round.fadeDurationMs();
    return kDefaultFadeMs;
}

SlotSettingsStep reduceSlotSettings(const RoundTemplate& round, const SlotSettingsState& state, const SlotSettingsAction& action)
{
    // Begins as an unchanged copy with no report and nothing to send, so every early return below
    // means that nothing happens. `state` remains the old value to compare with, while `next`
    // takes the edits.
    SlotSettingsStep step{state, std::nullopt, std::nullopt};
    SlotSettingsState& next = step.state;
    // Switching to timed play: the play-for time with a fade that is never 0.
    const auto startTimed = [&] {
        next.fadeMode = SlotFadeMode::timed;
        next.fadeMs = state.timedFadeSeedMs(round);
        step.report = SlotRowReport{next.playForMs, next.breakAfterMs};
        // Both values go in one change. If the stored fade stayed 0, open() would read the dance
        // as full song again.
        step.send = slotChanges([&](RoundSlotChanges& c) {
            c.durationMs = next.playForMs;
            c.fadeDurationMs = next.fadeMs;
        });
    };
    std::visit(
        [&](const auto& act) {
            using A = std::decay_t<decltype(act)>;
            if constexpr (std::is_same_v<A, slotAction::SourcePicked>) {
                if (!act.source)
                    return;
                next.source = act.source;
                step.send = slotChanges([&](RoundSlotChanges& c) { c.source = act.source; });
            } else if constexpr (std::is_same_v<A, slotAction::CustomPlayTime>) {
                // Setting the switch to where it already stands must not send a change; the fade
                // mode and target tempo guard the same way.
                if (act.on == state.customPlayTime)
                    return;
                next.customPlayTime = act.on;
                if (act.on) {
                    startTimed();
                } else {
                    // playForMs is left alone, so switching back on in the same sheet starts from
                    // the last play time.
                    next.fadeMode = SlotFadeMode::timed;
                    step.report = SlotRowReport{std::nullopt, next.breakAfterMs};
                    // Both have to be cleared: a fade left behind would make open() take the play
                    // time for the dance's own again.
                    step.send = slotChanges([](RoundSlotChanges& c) {
                        c.clearDuration = true;
                        c.clearFadeDuration = true;
                    });
                }
            } else if constexpr (std::is_same_v<A, slotAction::FadeModeChosen>) {
                // The fade mode has no meaning while the dance follows the round, so a choice is
                // ignored then.
                if (act.mode == state.fadeMode || !state.customPlayTime)
                    return;
                if (act.mode == SlotFadeMode::fullSong) {
                    next.fadeMode = SlotFadeMode::fullSong;
                    next.fadeMs = 0;
                    step.report = SlotRowReport{std::nullopt, next.breakAfterMs};
                    // The duration is cleared but the fade is stored as 0. Clearing the fade as
                    // well would say "follow the round" instead of "full song".
                    step.send = slotChanges([](RoundSlotChanges& c) {
                        c.clearDuration = true;
                        c.fadeDurationMs = 0;
                    });
                } else {
                    startTimed();
                }
            } else if constexpr (std::is_same_v<A, slotAction::PlayFor>) {
                // The sliders work in two stages: an action without `end` changes the state, and
                // one with `end` only sends the value it carries. So a drag gives many local
                // updates but a single change to send.
                if (act.end) {
                    step.send = slotChanges([&](RoundSlotChanges& c) { c.durationMs = secondsToMs(act.seconds); });
                } else {
                    next.playForMs = secondsToMs(act.seconds);
                    step.report = SlotRowReport{next.playForMs, next.breakAfterMs};
                }
            } else if constexpr (std::is_same_v<A, slotAction::FadeDuration>) {
                // No report here: the row is told the play time and the break, not the fade.
                if (act.end)
                    step.send = slotChanges([&](RoundSlotChanges& c) { c.fadeDurationMs = secondsToMs(act.seconds); });
                else
                    next.fadeMs = secondsToMs(act.seconds);
            } else if constexpr (std::is_same_v<A, slotAction::BreakAfter>) {
                if (act.end) {
                    step.send = slotChanges([&](RoundSlotChanges& c) { c.breakAfterMs = secondsToMs(act.seconds); });
                } else {
                    next.breakAfterMs = secondsToMs(act.seconds);
                    // Asks for the override instead of passing playForMs, so a dance that follows
                    // the round or plays in full does not suddenly show a fixed play time in its
                    // row.
                    step.report = SlotRowReport{next.localDurationOverride(), next.breakAfterMs};
                }
            } else if constexpr (std::is_same_v<A, slotAction::UseRoundDefault>) {
                // 0 is the value for "no break of its own", so it is sent as a value and not as a
                // clear.
                next.breakAfterMs = 0;
                step.report = SlotRowReport{next.localDurationOverride(), 0};
                step.send = slotChanges([](RoundSlotChanges& c) { c.breakAfterMs = 0; });
            } else if constexpr (std::is_same_v<A, slotAction::TargetTempo>) {
                if (act.on == state.targetTempo)
                    return;
                next.targetTempo = act.on;
                // Switching off keeps targetBpm in the state, so switching on again sends the last
                // tempo, or 120 if none was ever set.
                step.send = slotChanges([&](RoundSlotChanges& c) {
                    if (act.on)
                        c.targetBpm = next.targetBpm;
                    else
                        c.clearTargetBpm = true;
                });
            } else if constexpr (std::is_same_v<A, slotAction::TargetBpm>) {
                if (act.end)
                    step.send = slotChanges([&](RoundSlotChanges& c) { c.targetBpm = act.bpm; });
                else
                    next.targetBpm = act.bpm;
            }
        },
        action);
    return step;
}

SlotSettingsTexts slotSettingsTexts(const RoundTemplate& round, const SlotSettingsState& state)
{
    // In full-song mode neither play-time branch applies and that hint keeps its initial value.
    SlotSettingsTexts texts;
    if (!state.customPlayTime)
        texts.playTimeHint = L::roundPlayTimeInherited(formatDuration(round.fadeStartAtMs().value_or(kDefaultDancePlayMs)));
    else if (state.fadeMode == SlotFadeMode::timed)
        texts.playTimeHint = RT::ownPlayTime();
    texts.playForValue = formatDuration(state.playForMs);
    // One decimal: 5000 becomes "5.0 s" and 2500 becomes "2.5 s".
    texts.fadeValue = QString::number(double(state.fadeMs) / 1000.0, 'f', 1) + QStringLiteral(" s");
    texts.breakValue = state.breakAfterMs > 0 ? formatDuration(state.breakAfterMs) : RT::breakDefault();
    // The dance's own break comes first, then the round's default, then the hint that there is
    // none. A default of 0 counts as none.
    if (state.breakAfterMs > 0)
        texts.breakHint = RT::customBreak();
    else if (round.defaultBreakMs().value_or(0) != 0)
        texts.breakHint = RT::usingRoundDefault(formatDuration(*round.defaultBreakMs()));
    else
        texts.breakHint = RT::noBreakHint();
    // Rounded to a whole number, so 127.6 shows as 128; the isolation keeps the digits in place
    // within right-to-left text.
    texts.bpmValue = bidiIsolateValue(int(std::lround(state.targetBpm)));
    texts.tempoHint = state.targetTempo ? RT::targetTempoOn() : RT::targetTempoOff();
    return texts;
}

// ---- the round's sheets' logic ----

RoundPlayTimeState RoundPlayTimeState::open(const RoundTemplate& round)
{
    // One value of its own is enough to open the sheet as set; the other field then shows its
    // default.
    return {round.fadeStartAtMs().has_value() || round.fadeDurationMs().has_value(), round.fadeStartAtMs().value_or(kDefaultDancePlayMs),
            round.fadeDurationMs().value_or(kDefaultFadeMs)};
}

RoundChanges RoundPlayTimeState::save() const
{
    RoundChanges changes;
    // Both values are written or both cleared. A round that had only a fade therefore also gets an
    // explicit play time once it is saved as set.
    if (set) {
        changes.fadeStartAtMs = playForMs;
        changes.fadeDurationMs = fadeMs;
    } else {
        changes.clearFadeStart = true;
        changes.clearFadeDuration = true;
    }
    return changes;
}

DefaultBreakState DefaultBreakState::open(const RoundTemplate& round, const protocol::Ptr<protocol::Library>& library,
                                          const protocol::PtrList<protocol::Playlist>& playlists)
{
    // The client clears a filler with empty ids: those name nothing.
    const auto named = [](const std::optional<std::string>& id) { return id && !id->empty(); };
    DefaultBreakState state;
    // Clap counts as automatic without any length, since such a break can wait for the clap alone.
    state.automatic = round.defaultBreakMs().value_or(0) >= 1 || round.defaultBreakMode() == SpacerMode::clap;
    // The 30 s stand in only for a missing value; a stored 0 stays 0, which in clap mode has a
    // meaning of its own.
    state.breakMs = round.defaultBreakMs().value_or(kDefaultRoundBreakMs);
    // A stored mode decides. Without one, any filler id that names something implies filler, and
    // otherwise the break is silent.
    if (round.defaultBreakMode())
        state.mode = *round.defaultBreakMode();
    else if (named(round.defaultBreakFillerTrackId()) || named(round.defaultBreakFillerPlaylistId())
             || named(round.defaultBreakFillerFolderId()))
        state.mode = SpacerMode::filler;
    else
        state.mode = SpacerMode::silent;
    state.beeps = int(round.defaultBreakBeeps().value_or(0));
    state.filler = ui::resolveFillerFromIds(library, playlists, round.defaultBreakFillerFolderId(), round.defaultBreakFillerPlaylistId(),
                                            round.defaultBreakFillerTrackId(), round.defaultBreakFillerSameSong().value_or(false));
    // Clamped while still 64 bits wide, so that an extreme value cannot be cut to a wrong int. A
    // value of 140 becomes 100, and a missing one is 100 as well.
    state.volumePercent = int(std::clamp<std::int64_t>(round.defaultBreakFillerVolumePercent().value_or(100), 0, 100));
    return state;
}

DefaultBreakState DefaultBreakState::withMode(SpacerMode chosen) const
{
    DefaultBreakState next = *this;
    next.mode = chosen;
    // Clap may run with 0, the other modes need a real length. Going from clap with 0 to silent
    // gives 30 s, and so does 4 s, while 5 s or 12 s is kept.
    if (chosen != SpacerMode::clap && next.breakMs < kShortestTimedBreakMs)
        next.breakMs = kDefaultRoundBreakMs;
    return next;
}

RoundChanges DefaultBreakState::save() const
{
    RoundChanges changes;
    // When automatic is off, the state is not passed on, so its mode, length and filler are not
    // sent.
    if (!automatic)
        clearBreakChanges(changes);
    else
        setBreakChanges(changes, *this);
    return changes;
}

QString defaultBreakValueText(const DefaultBreakState& state)
{
    // Only clap reads 0 as open-ended; a clap break with a length shows that length like the other
    // modes.
    if (state.mode == SpacerMode::clap && state.breakMs == 0)
        return RT::untilClap();
    return formatDuration(state.breakMs);
}

} // namespace fc::screens
