#pragma once
// The sheet that overrides, for one round of a heat, the round's own fade and default break while
// the round plays inside this heat. The fade switch and slider send their change at once; the break
// settings stay in the sheet until "Save", which sends them in one change (nothing on "Cancel").
// A change that fails says "Couldn't save the change. <reason>": a failed fade change puts the
// sheet's fade back to what the heat holds, a failed Save keeps the sheet open with its values.
// Signed out nothing is sent and Save leaves the sheet open.

#include "protocol/plan_templates.h"
#include "screens/plans/flow/plan_break_section.h"
#include "screens/plans/heat_rules.h"
#include "screens/plans/plan_inputs.h"
#include "ui/pickers/library_source_picker.h"
#include "ui/plan/plan_controls.h"
#include "ui/components/icons.h"

#include <QLabel>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

namespace fc::ui {
class AnimationDriver;
}

namespace fc::screens {

// What the heat editor and its sheet read: the plans' holders and services, the library's sources
// for the filler picker, and the animation driver its reorderable list moves with.
struct HeatEditorInputs {
    PlanInputs plans;
    ui::LibrarySourcePickerInputs picker;
    ui::AnimationDriver& animations;
};

namespace heatIcons {
inline constexpr char16_t kTune = ui::icons::kTune;
inline constexpr char16_t kGradient = ui::icons::kGradient;
inline constexpr char16_t kTimer = ui::icons::kTimer;
inline constexpr char16_t kPause = ui::icons::kPause;
inline constexpr char16_t kHand = ui::icons::kPanTool;
inline constexpr char16_t kVolume = ui::icons::kVolumeUp;
inline constexpr char16_t kMusicNote = ui::icons::kMusicNote;
inline constexpr char16_t kPlay = ui::icons::kPlayArrow;
inline constexpr char16_t kClose = ui::icons::kClose;
inline constexpr char16_t kDragHandle = ui::icons::kDragIndicator;
inline constexpr char16_t kRoundList = ui::icons::kViewList;
inline constexpr char16_t kAdd = ui::icons::kAdd;
inline constexpr char16_t kPanTool = ui::icons::kPanTool;
inline constexpr char16_t kDrag = ui::icons::kDragHandle;
} // namespace heatIcons

// A label that paints its plain text (or glyph) in one colour, on a rounded tile when it has one:
// what a label with a style sheet of its own shows, without a style sheet per label (the heat's
// rows and cards have several each).
class HeatPaintedLabel final : public QLabel {
    Q_OBJECT
public:
    HeatPaintedLabel(const QString& text, quint32 color, QWidget* parent = nullptr);
    void setTile(quint32 color, double radius);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    quint32 m_color;
    std::optional<quint32> m_tile;
    double m_radius = 0;
};

// A glyph of the icon font at `size` px in `color`.
HeatPaintedLabel* heatIconLabel(char16_t glyph, int size, quint32 color, QWidget* parent);

// Opens "<round name>" · "Heat overrides for this round" over `view`; completes when it closes.
QCoro::Task<> showRefSettingsDialog(QWidget* view, HeatEditorInputs inputs, protocol::Ptr<protocol::HeatTemplate> heat,
                                    protocol::Ptr<protocol::HeatRoundRef> ref, protocol::Ptr<protocol::RoundTemplate> round);

// The sheet's body (object name "heatRefSheet").
class HeatRefSettingsSheet final : public QWidget {
    Q_OBJECT
public:
    HeatRefSettingsSheet(HeatEditorInputs inputs, protocol::Ptr<protocol::HeatTemplate> heat, protocol::Ptr<protocol::HeatRoundRef> ref,
                         protocol::Ptr<protocol::RoundTemplate> round, QWidget* parent = nullptr);

    const HeatRefSheetState& state() const { return m_state; }
    void setFade(bool on);
    void setBreak(bool on);
    void setMode(protocol::SpacerMode mode);

    ui::PlanToggleRow* fadeToggle() const { return m_fadeToggle; }
    ui::PlanSlider* fadeSlider() const { return m_fade; }
    QLabel* fadeNote() const { return m_fadeNote; }
    QLabel* playTimeValue() const { return m_playValue; }
    QLabel* playTimeDetail() const { return m_playDetail; }
    ui::PlanToggleRow* breakToggle() const { return m_breakToggle; }
    PlanBreakSection* breakSection() const { return m_breakSection; }
    ui::PlanBreakModeSelector* modeSelector() const { return m_breakSection->modeSelector(); }
    ui::PlanSlider* breakSlider() const { return m_breakSection->breakSlider(); }
    ui::PlanSlider* volumeSlider() const { return m_breakSection->volumeSlider(); }
    ui::PlanSlider* beepsSlider() const { return m_breakSection->beepsSlider(); }
    ui::PlanFillerActions* fillerActions() const { return m_breakSection->fillerActions(); }
    QLabel* breakNote() const { return m_breakNote; }

private:
    void sync();
    // Sends the fade as it now is; a failure puts back the fade the heat last took.
    void commitFade(bool on, std::int64_t ms);

    HeatEditorInputs m_inputs;
    protocol::Ptr<protocol::HeatTemplate> m_heat;
    protocol::Ptr<protocol::HeatRoundRef> m_ref;
    protocol::Ptr<protocol::RoundTemplate> m_round;
    HeatRefSheetState m_state;
    // The fade the heat holds as far as the sheet knows: what it opened with, then each change sent.
    bool m_heldFadeOn;
    std::int64_t m_heldFadeMs;
    ui::PlanToggleRow* m_fadeToggle;
    QLabel* m_playValue;
    QLabel* m_playDetail;
    ui::PlanSlider* m_fade;
    QLabel* m_fadeNote;
    ui::PlanToggleRow* m_breakToggle;
    PlanBreakSection* m_breakSection;
    QLabel* m_breakNote;
};

} // namespace fc::screens
