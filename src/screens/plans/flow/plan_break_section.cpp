/*
 * Builds a column of break controls once in the constructor and fills them in setValues, which
 * also decides which of them are visible. A change made in a control is not kept here: report
 * copies the settings last shown, alters one field and passes the copy to the sheet's onChanged,
 * while a chosen mode goes to onMode alone. The sheet answers by calling setValues again, and that
 * call is what updates m_shown for the next report.
 */
#include "screens/plans/flow/plan_break_section.h"

#include "l10n/round_texts.h"
#include "screens/queue/settings/queue_sheet_controls.h"
#include "ui/components/icons.h"

#include <QBoxLayout>
#include <QLabel>

#include <cmath>

namespace fc::screens {

using protocol::SpacerMode;
using RT = l10n::RoundTexts;

namespace {

// The margins are zero so that the nested filler column lines up with the controls above and below
// it. The widget passed to the constructor owns the layout.
QVBoxLayout* breakColumn(QWidget* widget)
{
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    return layout;
}

// Returns the pointer with its own type, so a control can be created, named and assigned to its
// member in one expression.
template <class T>
T* namedFor(const PlanBreakSectionConfig& config, T* widget, const char* name)
{
    widget->setObjectName(config.namePrefix + QLatin1String(name));
    return widget;
}

} // namespace

QString beepsValueText(int beeps) { return beeps == 0 ? RT::beepsOff() : RT::beeps(beeps); }

// The body reads m_config because `config` has been moved from by then. The sliders start with an
// empty configuration and get their labels, ranges and handlers in setValues, so the sheet must
// call that before the section is of use.
PlanBreakSection::PlanBreakSection(Scheduler& scheduler, ui::FillerPicker picker, PlanBreakSectionConfig config,
                                   const PlanBreakSettings& initial, QWidget* parent)
    : QWidget(parent)
    , m_config(std::move(config))
    , m_shown(initial)
{
    QVBoxLayout* on = breakColumn(this);
    if (m_config.titled)
        on->addWidget(sheetHeading(RT::breakType(), this));
    // The mode bypasses report, so m_shown keeps the old mode until the sheet calls setValues with
    // the new one.
    m_mode = namedFor(m_config, new ui::PlanBreakModeSelector(initial.mode, [this](SpacerMode mode) {
        if (m_config.onMode)
            m_config.onMode(mode);
    }, this), "BreakMode");
    m_mode->setAccessibleName(RT::breakType());
    on->addWidget(m_mode);
    if (m_config.titled) {
        // Without a title m_modeLine stays null, and setValues tests for that.
        m_modeLine = namedFor(m_config, sheetNote(QString(), this), "BreakModeLine");
        on->addWidget(m_modeLine);
    }
    m_break = namedFor(m_config, new ui::PlanSlider(scheduler, {}, this), "BreakLength");
    on->addWidget(m_break);
    m_clapNote = sheetNote(RT::clapNote(), this);
    on->addWidget(m_clapNote);

    // The filler controls share one parent widget, so a single setVisible hides or shows them all
    // with their heading and note.
    m_fillerSection = new QWidget(this);
    QVBoxLayout* filler = breakColumn(m_fillerSection);
    filler->addWidget(sheetHeading(RT::fillerMusic(), m_fillerSection));
    filler->addWidget(sheetNote(m_config.fillerNote, m_fillerSection));
    m_card = namedFor(m_config, new ui::FillerSummaryCard(initial.filler, m_fillerSection), "FillerCard");
    filler->addWidget(m_card);
    // The empty folder is a placeholder; setValues hands over the real one, or hides the switch
    // when the pick is not a folder.
    m_sameSong = new ui::FillerSameSongToggle(ui::FillerFolder{}, [this](ui::FillerFolder folder) {
        report([&](PlanBreakSettings& next) { next.filler = std::move(folder); });
    }, m_fillerSection);
    filler->addWidget(m_sameSong);
    m_volume = namedFor(m_config, new ui::PlanSlider(scheduler, {}, m_fillerSection), "FillerVolume");
    filler->addWidget(m_volume);
    m_fillerActions = new ui::PlanFillerActions(initial.filler, [this](ui::FillerPick pick) {
        report([&](PlanBreakSettings& next) { next.filler = std::move(pick); });
    }, std::move(picker), m_fillerSection);
    filler->addWidget(m_fillerActions);
    on->addWidget(m_fillerSection);

    m_beeps = namedFor(m_config, new ui::PlanSlider(scheduler, {}, this), "Beeps");
    on->addWidget(m_beeps);
    m_beepsNote = sheetNote(RT::beepsNote(), this);
    on->addWidget(m_beepsNote);
}

// Works on a copy and leaves m_shown alone. With volume 80 and 2 beeps shown, moving the beeps to
// 3 reports volume 80 and 3 beeps. The sheet has to show an accepted change through setValues, or
// the next report starts from the old values.
void PlanBreakSection::report(const std::function<void(PlanBreakSettings&)>& change) const
{
    if (!m_config.onChanged)
        return;
    PlanBreakSettings next = m_shown;
    change(next);
    m_config.onChanged(next);
}

void PlanBreakSection::setValues(const PlanBreakSettings& settings, const QString& breakText, double breakMinSeconds)
{
    // Stored before the controls are touched, so a change reported from here on starts from the
    // new settings.
    m_shown = settings;
    const SpacerMode mode = settings.mode;
    const bool clap = mode == SpacerMode::clap;
    m_mode->setMode(mode);
    if (m_modeLine)
        m_modeLine->setText(mode == SpacerMode::filler ? RT::fillerBreaks() : clap ? RT::clapBreaks() : RT::silentBreaks());
    // Serves both the drag and its end. The slider works in seconds and the settings in
    // milliseconds, so 2.5 becomes 2500, rounded and not cut off.
    const auto setBreak = [this](double seconds) {
        report([&](PlanBreakSettings& next) { next.breakMs = std::llround(seconds * 1000.0); });
    };
    // With a minimum of 0, 60 divisions over 300 seconds are 5 seconds each, equal to the step.
    m_break->setConfig({.icon = clap ? ui::icons::kTimer : ui::icons::kPause, .label = clap ? RT::waitUpTo() : RT::breakLength(),
                        .valueText = breakText, .value = double(settings.breakMs) / 1000.0, .min = breakMinSeconds,
                        .max = 300, .divisions = 60, .onChanged = setBreak, .onChangeEnd = setBreak, .step = 5});
    m_clapNote->setVisible(clap);

    // The controls inside are still updated while hidden, so they are current when the mode
    // changes to filler.
    m_fillerSection->setVisible(mode == SpacerMode::filler);
    m_card->setPick(settings.filler);
    // Null when the pick holds another alternative; the hidden switch then keeps its earlier
    // folder.
    const auto* folder = std::get_if<ui::FillerFolder>(&settings.filler);
    m_sameSong->setVisible(folder != nullptr);
    if (folder)
        m_sameSong->setFolder(*folder);
    const auto setVolume = [this](double v) {
        report([&](PlanBreakSettings& next) { next.volumePercent = int(std::lround(v)); });
    };
    m_volume->setConfig({.icon = ui::icons::kVolumeUp, .label = RT::fillerVolume(),
                         .valueText = QString::number(settings.volumePercent) + QStringLiteral("%"), .value = double(settings.volumePercent),
                         .min = 0, .max = 100, .divisions = 20, .onChanged = setVolume, .onChangeEnd = setVolume, .step = 5});
    m_fillerActions->setFiller(settings.filler);

    const auto setBeeps = [this](double v) {
        report([&](PlanBreakSettings& next) { next.beeps = int(std::lround(v)); });
    };
    // Eight divisions from 0 to 8 give one stop for each beep count.
    m_beeps->setConfig({.icon = ui::icons::kMusicNote, .label = RT::countInBeeps(), .valueText = beepsValueText(settings.beeps),
                        .value = double(settings.beeps), .min = 0, .max = 8, .divisions = 8, .onChanged = setBeeps,
                        .onChangeEnd = setBeeps, .step = 1});
    m_beepsNote->setVisible(settings.beeps > 0);
}

} // namespace fc::screens
