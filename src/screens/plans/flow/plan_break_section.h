#pragma once
// The break settings a heat's round sheet and a round's "Default break" sheet share: the break-mode
// selector, the break length (the longest wait in clap mode, with the clap note), the filler music
// (its card, the same-song switch for a folder, the volume and the pick buttons; filler mode only)
// and the count-in beeps with their note. The section shows the values its sheet gives it and
// reports each change; the sheet keeps the state, applies its own rules and shows it again.

#include "protocol/room.h"
#include "ui/plan/filler_pick.h"
#include "ui/plan/plan_controls.h"

#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>

class QLabel;

namespace fc {
class Scheduler;
}

namespace fc::screens {

// The break a sheet works on: its mode, length, filler music with its volume, and count-in beeps.
struct PlanBreakSettings {
    protocol::SpacerMode mode = protocol::SpacerMode::silent;
    std::int64_t breakMs = 0;
    ui::FillerPick filler{};
    int volumePercent = 100;
    int beeps = 0;
};

// The break fields of a sheet's state, and the same fields written back into it.
template <class State>
PlanBreakSettings breakSettingsOf(const State& state)
{
    return {.mode = state.mode, .breakMs = state.breakMs, .filler = state.filler, .volumePercent = state.volumePercent, .beeps = state.beeps};
}
template <class State>
void takeBreakSettings(State& state, const PlanBreakSettings& settings)
{
    state.mode = settings.mode;
    state.breakMs = settings.breakMs;
    state.filler = settings.filler;
    state.volumePercent = settings.volumePercent;
    state.beeps = settings.beeps;
}

struct PlanBreakSectionConfig {
    // The section's controls are named "<prefix>BreakMode", "<prefix>BreakModeLine",
    // "<prefix>BreakLength", "<prefix>FillerCard", "<prefix>FillerVolume" and "<prefix>Beeps".
    QString namePrefix;
    // The "Break type" heading above the modes and a line under them saying what the chosen mode does.
    bool titled = false;
    // The note under "Filler music".
    QString fillerNote;
    // A mode chosen: the sheet applies its own rule for the length that goes with it.
    std::function<void(protocol::SpacerMode)> onMode;
    // Any other change: the settings shown with that one change.
    std::function<void(const PlanBreakSettings&)> onChanged;
};

class PlanBreakSection final : public QWidget {
    Q_OBJECT
public:
    // Opens on `initial`'s mode and filler; the rest shows from the first setValues.
    PlanBreakSection(Scheduler& scheduler, ui::FillerPicker picker, PlanBreakSectionConfig config, const PlanBreakSettings& initial,
                     QWidget* parent = nullptr);

    // Shows `settings`, the break slider with `breakText` as its value and `breakMinSeconds` as
    // its lowest stop.
    void setValues(const PlanBreakSettings& settings, const QString& breakText, double breakMinSeconds);

    ui::PlanBreakModeSelector* modeSelector() const { return m_mode; }
    ui::PlanSlider* breakSlider() const { return m_break; }
    ui::FillerSummaryCard* fillerCard() const { return m_card; }
    ui::FillerSameSongToggle* sameSongToggle() const { return m_sameSong; }
    ui::PlanSlider* volumeSlider() const { return m_volume; }
    ui::PlanFillerActions* fillerActions() const { return m_fillerActions; }
    ui::PlanSlider* beepsSlider() const { return m_beeps; }

private:
    void report(const std::function<void(PlanBreakSettings&)>& change) const;

    PlanBreakSectionConfig m_config;
    PlanBreakSettings m_shown;
    ui::PlanBreakModeSelector* m_mode;
    QLabel* m_modeLine = nullptr;
    ui::PlanSlider* m_break;
    QLabel* m_clapNote;
    QWidget* m_fillerSection;
    ui::FillerSummaryCard* m_card;
    ui::FillerSameSongToggle* m_sameSong;
    ui::PlanSlider* m_volume;
    ui::PlanFillerActions* m_fillerActions;
    ui::PlanSlider* m_beeps;
    QLabel* m_beepsNote;
};

// The count-in beeps slider's value: "Off", "1 beep", "<n> beeps".
QString beepsValueText(int beeps);

} // namespace fc::screens
