#pragma once
// The settings sheets of a round: a dance's own settings (songs, play time and fade, break after it,
// target tempo), sent change by change, and the round's play time and default break, each sent once
// on "Save" (the sheet that makes a round from a competition preset: round_preset_sheet.h).
//
// Their logic is pure: the dance sheet is a reducer from (state, user action) to the new state,
// what the opening row is told (its play time and break, so it redraws at once) and the one change
// to send, if any; the round sheets build their PATCH from their local values. The widgets only
// show a state and feed actions in. Sends of the dance sheet are not awaited and go out in the
// order of the user's actions; a failed one says "Couldn't update the dance. <reason>". A failed
// "Save" says "Couldn't save the change. <reason>" and keeps its sheet open; signed out, "Save" does
// nothing and the sheet stays.

#include "protocol/plan_templates.h"
#include "screens/plans/flow/plan_break_section.h"
#include "screens/plans/rounds_slot_card.h"
#include "services/plans/plan_records.h"
#include "ui/plan/filler_pick.h"
#include "ui/plan/plan_controls.h"

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

class QLabel;
class QPushButton;

namespace fc::ui {
class AppSegmentedChoice;
class ModalOverlay;
class PlanSlider;
class PlanToggleRow;
} // namespace fc::ui

namespace fc::screens {

class SlotSendQueue;
class SourceChip;

// ---- the dance settings sheet, without widgets ----

enum class SlotFadeMode { timed, fullSong };

// The sheet's local values (durations in milliseconds).
struct SlotSettingsState {
    protocol::Ptr<protocol::RoundSlotSource> source{};
    bool customPlayTime = false;
    std::int64_t playForMs = 90'000;
    std::int64_t breakAfterMs = 0;
    std::int64_t fadeMs = 5000;
    SlotFadeMode fadeMode = SlotFadeMode::timed;
    bool targetTempo = false;
    double targetBpm = 120;

    // `breakAfterMs` and `playOverrideMs` as the opening row shows them (they may be newer than the
    // dance record).
    static SlotSettingsState open(const protocol::RoundTemplate& round, const protocol::RoundSlot& slot, std::int64_t breakAfterMs,
                                  std::optional<std::int64_t> playOverrideMs);
    // The play time the row shows as the dance's own: play-for while custom and timed.
    std::optional<std::int64_t> localDurationOverride() const;
    // The fade a switch back to timed starts from.
    std::int64_t timedFadeSeedMs(const protocol::RoundTemplate& round) const;
    bool operator==(const SlotSettingsState&) const = default;
};

// What the user does in the sheet. Slider values are in seconds (BPM for the tempo); `end` marks the
// end of a drag or the release of a Less/More button.
namespace slotAction {
struct SourcePicked {
    protocol::Ptr<protocol::RoundSlotSource> source;
};
struct CustomPlayTime {
    bool on;
};
struct FadeModeChosen {
    SlotFadeMode mode;
};
struct PlayFor {
    double seconds;
    bool end = false;
};
struct FadeDuration {
    double seconds;
    bool end = false;
};
struct BreakAfter {
    double seconds;
    bool end = false;
};
struct UseRoundDefault {};
struct TargetTempo {
    bool on;
};
struct TargetBpm {
    double bpm;
    bool end = false;
};
} // namespace slotAction
using SlotSettingsAction =
    std::variant<slotAction::SourcePicked, slotAction::CustomPlayTime, slotAction::FadeModeChosen, slotAction::PlayFor,
                 slotAction::FadeDuration, slotAction::BreakAfter, slotAction::UseRoundDefault, slotAction::TargetTempo,
                 slotAction::TargetBpm>;

// What the opening row is told: its play time override (none: the round's) and its break.
struct SlotRowReport {
    std::optional<std::int64_t> playMs{};
    std::int64_t breakAfterMs = 0;
    bool operator==(const SlotRowReport&) const = default;
};

struct SlotSettingsStep {
    SlotSettingsState state;
    std::optional<SlotRowReport> report;
    std::optional<RoundSlotChanges> send;
};
SlotSettingsStep reduceSlotSettings(const protocol::RoundTemplate& round, const SlotSettingsState& state,
                                    const SlotSettingsAction& action);

// The sheet's texts for a state; an absent hint is not shown.
struct SlotSettingsTexts {
    std::optional<QString> playTimeHint;
    QString playForValue;
    QString fadeValue;
    QString breakValue;
    QString breakHint;
    QString bpmValue;
    QString tempoHint;
};
SlotSettingsTexts slotSettingsTexts(const protocol::RoundTemplate& round, const SlotSettingsState& state);

// ---- the round's sheets, without widgets ----

struct RoundPlayTimeState {
    bool set = false;
    std::int64_t playForMs = 90'000;
    std::int64_t fadeMs = 5000;

    static RoundPlayTimeState open(const protocol::RoundTemplate& round);
    RoundChanges save() const;
    bool operator==(const RoundPlayTimeState&) const = default;
};

struct DefaultBreakState {
    bool automatic = false;
    std::int64_t breakMs = 30'000;
    protocol::SpacerMode mode = protocol::SpacerMode::silent;
    int beeps = 0;
    ui::FillerPick filler{};
    int volumePercent = 100;

    static DefaultBreakState open(const protocol::RoundTemplate& round, const protocol::Ptr<protocol::Library>& library,
                                  const protocol::PtrList<protocol::Playlist>& playlists);
    // A mode other than clap never keeps a break under 5 s (it becomes 0:30).
    DefaultBreakState withMode(protocol::SpacerMode mode) const;
    RoundChanges save() const;
    bool operator==(const DefaultBreakState&) const = default;
};

// The break slider's value: m:ss, or "until clap" for 0 in clap mode.
QString defaultBreakValueText(const DefaultBreakState& state);

// ---- the sheets ----

// The row that opens the dance sheet: told of each change, and of a send that failed.
struct SlotSheetOpener {
    std::function<void(SlotRowReport)> onChanged;
    std::function<void()> onSendFailed;
};

// Opens "Dance settings" over `view`; completes when the sheet closes.
QCoro::Task<> showSlotSettingsSheet(QWidget* view, RoundDanceInputs inputs, std::int64_t breakAfterMs,
                                    std::optional<std::int64_t> playOverrideMs, SlotSheetOpener opener,
                                    protocol::Ptr<protocol::RoundTemplate> round, protocol::Ptr<protocol::RoundSlot> slot);
// Open "Round play time" and "Default break" over `view`; complete when the sheet closes.
QCoro::Task<> showRoundFadeDialog(QWidget* view, RoundDanceInputs inputs, protocol::Ptr<protocol::RoundTemplate> round);
QCoro::Task<> showRoundDefaultBreakDialog(QWidget* view, RoundDanceInputs inputs, protocol::Ptr<protocol::RoundTemplate> round);

// The body of "Dance settings" (object name "slotSettingsSheet").
class SlotSettingsSheet final : public QWidget {
    Q_OBJECT
public:
    SlotSettingsSheet(RoundDanceInputs inputs, protocol::Ptr<protocol::RoundTemplate> round, protocol::Ptr<protocol::RoundSlot> slot,
                      SlotSettingsState state, SlotSheetOpener opener, QPointer<QWidget> view, QWidget* parent = nullptr);

    const SlotSettingsState& state() const { return m_state; }
    void apply(const SlotSettingsAction& action);
    QCoro::Task<> pickSource();

    SourceChip* sourceChip() const { return m_chip; }
    ui::PlanToggleRow* customToggle() const { return m_custom; }
    ui::AppSegmentedChoice* fadeModeChoice() const { return m_fadeMode; }
    ui::PlanSlider* playForSlider() const { return m_playFor; }
    ui::PlanSlider* fadeSlider() const { return m_fade; }
    ui::PlanSlider* breakSlider() const { return m_break; }
    ui::PlanSlider* bpmSlider() const { return m_bpm; }
    ui::PlanToggleRow* tempoToggle() const { return m_tempo; }
    QPushButton* roundDefaultButton() const { return m_useDefault; }
    QLabel* playTimeHint() const { return m_playHint; }
    QLabel* naturalEndLine() const { return m_naturalEnd; }
    QLabel* breakHint() const { return m_breakHint; }
    QLabel* tempoHint() const { return m_tempoHint; }

private:
    void sync();
    void send(RoundSlotChanges changes);

    RoundDanceInputs m_inputs;
    protocol::Ptr<protocol::RoundTemplate> m_round;
    protocol::Ptr<protocol::RoundSlot> m_slot;
    SlotSettingsState m_state;
    SlotSheetOpener m_opener;
    QPointer<QWidget> m_view;
    std::shared_ptr<SlotSendQueue> m_sends; // made at the first send, with the user's service then
    SourceChip* m_chip;
    ui::PlanToggleRow* m_custom;
    QWidget* m_customSection;
    ui::AppSegmentedChoice* m_fadeMode;
    ui::PlanSlider* m_playFor;
    ui::PlanSlider* m_fade;
    QLabel* m_naturalEnd;
    QLabel* m_playHint;
    ui::PlanSlider* m_break;
    QLabel* m_breakHint;
    QPushButton* m_useDefault;
    ui::PlanToggleRow* m_tempo;
    ui::PlanSlider* m_bpm;
    QLabel* m_tempoHint;
};

// The body of "Round play time" (object name "roundPlayTimeSheet").
class RoundPlayTimeSheet final : public QWidget {
    Q_OBJECT
public:
    RoundPlayTimeSheet(Scheduler& scheduler, RoundPlayTimeState state, QWidget* parent = nullptr);
    const RoundPlayTimeState& state() const { return m_state; }
    ui::PlanToggleRow* toggle() const { return m_toggle; }
    ui::PlanSlider* playForSlider() const { return m_playFor; }
    ui::PlanSlider* fadeSlider() const { return m_fade; }

private:
    void sync();
    RoundPlayTimeState m_state;
    ui::PlanToggleRow* m_toggle;
    ui::PlanSlider* m_playFor;
    ui::PlanSlider* m_fade;
};

// The body of "Default break" (object name "roundDefaultBreakSheet").
class DefaultBreakSheet final : public QWidget {
    Q_OBJECT
public:
    DefaultBreakSheet(Scheduler& scheduler, ui::FillerPicker picker, DefaultBreakState state, QWidget* parent = nullptr);
    const DefaultBreakState& state() const { return m_state; }
    ui::PlanToggleRow* toggle() const { return m_toggle; }
    PlanBreakSection* breakSection() const { return m_section; }
    ui::PlanBreakModeSelector* modeSelector() const { return m_section->modeSelector(); }
    ui::PlanSlider* breakSlider() const { return m_section->breakSlider(); }
    ui::PlanSlider* volumeSlider() const { return m_section->volumeSlider(); }
    ui::PlanSlider* beepsSlider() const { return m_section->beepsSlider(); }
    ui::FillerSummaryCard* fillerCard() const { return m_section->fillerCard(); }
    ui::PlanFillerActions* fillerActions() const { return m_section->fillerActions(); }
    ui::FillerSameSongToggle* sameSongToggle() const { return m_section->sameSongToggle(); }

private:
    void sync();
    DefaultBreakState m_state;
    ui::PlanToggleRow* m_toggle;
    PlanBreakSection* m_section;
};

} // namespace fc::screens
