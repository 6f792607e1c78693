#pragma once
// The shared controls of the round, heat and social editors: a labelled slider with a stepper, a
// switch row, a divider, a round icon button, a statistic line, the break-mode selector, the
// break-music buttons and the editor header. Each shows the description it is given and reports
// what the user does through the description's callbacks; the editor owns the values and passes a
// new description (set...) when they change, so a control never changes its own value.

#include "protocol/enums.h"
#include "ui/components/settings/settling_slider.h"
#include "ui/plan/filler_pick.h"
#include "util/time/clock.h"
#include "ui/components/icons.h"

#include <QAbstractButton>
#include <QHash>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QToolButton;
class QPushButton;

namespace fc::ui {

class AppSegmentedChoice;
class AppStepper;
class InlineRenameTitle;
class StopSlider;
class WrapRowLayout;

// Glyphs of the icon font the plan controls use.
namespace planIcons {
inline constexpr char16_t kVolumeOff = ui::icons::kVolumeOff;
inline constexpr char16_t kLibraryMusic = ui::icons::kLibraryMusic;
inline constexpr char16_t kRaisedHand = ui::icons::kPanTool;
inline constexpr char16_t kClear = ui::icons::kClear;
} // namespace planIcons

// ---- Slider with a stepper ----

struct PlanSliderConfig {
    std::optional<char16_t> icon;
    QString label;
    QString valueText;
    double value = 0, min = 0, max = 1;
    int divisions = 0; // discrete stops when 1 or more, continuous otherwise
    std::function<void(double)> onChanged;
    std::function<void(double)> onChangeEnd;
    double step = 1;
};

// Where a slider of this description sits: `value` clamped into [min, max].
double planSliderPosition(const PlanSliderConfig& config);
// The next pending value of a step: pending + delta clamped into [min, max].
double planSliderStep(const PlanSliderConfig& config, double pending, double delta);

// Not a LabeledSlider: its heading carries an icon and a stepper instead of a readout, and the stepper's
// steps gather into a pending value that ends as one change. The track under it is the same StopSlider.
class PlanSlider final : public QWidget {
    Q_OBJECT
public:
    PlanSlider(Scheduler& scheduler, PlanSliderConfig config, QWidget* parent = nullptr);

    // A new description: the pending value of the steps starts again from its value.
    void setConfig(PlanSliderConfig config);
    const PlanSliderConfig& config() const { return m_config; }

    AppStepper* stepper() const { return m_stepper; }
    SettlingSlider* slider() const;
    QLabel* valueIndicator() const { return m_indicator; }
    // The slider's position as a value between min and max.
    double sliderValue() const;

    // One step of the stepper's buttons (−step or +step) from the pending value.
    void stepBy(double delta);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void apply();
    void commit();
    void placeIndicator();

    PlanSliderConfig m_config;
    double m_pending = 0;
    bool m_stepped = false;
    QLabel* m_icon;
    QLabel* m_label;
    QLabel* m_valueText;
    AppStepper* m_stepper;
    StopSlider* m_track;
    QLabel* m_indicator;
};

// ---- Switch row ----

// A switch that shows the value it is given; flipping it reports the new value and leaves the shown
// state to the owner.
class PlanSwitch final : public QAbstractButton {
    Q_OBJECT
public:
    explicit PlanSwitch(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {52, 32}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void nextCheckState() override {}
};

struct PlanToggleRowConfig {
    char16_t icon = 0;
    QString label;
    bool value = false;
    std::function<void(bool)> onChanged;
};

class PlanToggleRow final : public QWidget {
    Q_OBJECT
public:
    explicit PlanToggleRow(PlanToggleRowConfig config, QWidget* parent = nullptr);
    void setConfig(PlanToggleRowConfig config);
    PlanSwitch* toggle() const { return m_switch; }
    QLabel* label() const { return m_label; }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    PlanToggleRowConfig m_config;
    bool m_hover = false;
    QLabel* m_icon;
    QLabel* m_label;
    PlanSwitch* m_switch;
};

// ---- Divider and statistic (a row's icon button is ui::GlyphButton with GlyphButtonLook::row()) ----

class PlanSectionDivider final : public QWidget {
    Q_OBJECT
public:
    explicit PlanSectionDivider(QWidget* parent = nullptr);
    // A vertical one stands between panes side by side.
    PlanSectionDivider(Qt::Orientation orientation, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};

class PlanStat final : public QWidget {
    Q_OBJECT
public:
    PlanStat(const QString& label, const QString& value, QWidget* parent = nullptr);
    void setValues(const QString& label, const QString& value);

private:
    QLabel* m_label;
    QLabel* m_value;
};

// ---- Break mode and break music ----

class PlanBreakModeSelector final : public QWidget {
    Q_OBJECT
public:
    PlanBreakModeSelector(protocol::SpacerMode mode, std::function<void(protocol::SpacerMode)> onChanged,
                          QWidget* parent = nullptr);
    void setMode(protocol::SpacerMode mode);
    protocol::SpacerMode mode() const { return m_mode; }
    QAbstractButton* segment(protocol::SpacerMode mode) const;

private:
    protocol::SpacerMode m_mode;
    std::function<void(protocol::SpacerMode)> m_onChanged;
    AppSegmentedChoice* m_choice;
};

// Opens the break-music picker; the editor supplies the library's sources through it.
using FillerPicker = std::function<QCoro::Task<std::optional<FillerPick>>(QWidget* context, FillerPick current)>;
// The break music picker over the own library and playlists.
FillerPicker libraryFillerPicker(LibrarySourcePickerInputs inputs);

class PlanFillerActions final : public QWidget {
    Q_OBJECT
public:
    PlanFillerActions(FillerPick filler, std::function<void(FillerPick)> onChanged, FillerPicker picker,
                      QWidget* parent = nullptr);
    void setFiller(FillerPick filler);
    QPushButton* pickButton() const { return m_pick; }
    QPushButton* clearButton() const { return m_clear; }

    // What the pick button does: opens the picker and reports a choice; a dismissed picker changes nothing.
    QCoro::Task<void> pick();

private:
    FillerPick m_filler;
    std::function<void(FillerPick)> m_onChanged;
    FillerPicker m_picker;
    QPushButton* m_pick;
    QPushButton* m_clear;
};

// ---- Editor header ----

struct PlanEditorHeaderConfig {
    QString title;
    std::function<void(const QString&)> onRename; // none: a plain title
    QString summary;
    QList<QWidget*> actions; // taken over by the header
    std::optional<QString> note;
};

// Below this width inside the padding the actions sit under the title instead of beside it.
inline constexpr int kPlanHeaderWideWidth = 720;

class PlanEditorHeader final : public QWidget {
    Q_OBJECT
public:
    explicit PlanEditorHeader(PlanEditorHeaderConfig config, QWidget* parent = nullptr);
    void setSummary(const QString& summary);
    void setTitle(const QString& title);

    bool actionsBeside() const { return m_beside; }
    QWidget* titleBlock() const { return m_titleBlock; }
    QWidget* actionsBlock() const { return m_actions; }
    InlineRenameTitle* renameTitle() const { return m_rename; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, heightForWidth(width())}; }

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int arrange(int width, bool apply);

    mutable QHash<int, int> m_heights; // heightForWidth by width
    bool m_beside = false;
    QWidget* m_titleBlock;
    InlineRenameTitle* m_rename = nullptr;
    QLabel* m_plainTitle = nullptr;
    QLabel* m_summary;
    QWidget* m_actions = nullptr;
    WrapRowLayout* m_actionsLayout = nullptr;
    QLabel* m_note = nullptr;
};

} // namespace fc::ui
