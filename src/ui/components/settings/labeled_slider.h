#pragma once
// A slider under a one-line heading: the label (filling the width), the readout in bold monospaced
// figures, and, when the description has a reset action, a compact "Reset" text button. While the
// thumb is dragged a bubble over it shows the same readout.
//
// The slider shows the description it is given and reports what the user does; its owner keeps the
// value and hands a new description (setConfig) when it changes, so the slider never keeps a value
// of its own. Every move is reported (onChanged) and the end of a change once (onChangeEnd): a drag
// when the thumb is let go; wheel notches, keys and clicks on the track once their input has rested
// (SettlingSlider, which also leaves the wheel to the page while the slider has no focus). Values
// outside the range are shown at its nearer end and are not reported.
//
// Two looks: the settings pages' (a body-size label cut to one line, the bubble while dragging) and the
// sheets' (a title-size label that wraps, a taller track, no bubble).

#include "ui/components/settings/settling_slider.h"
#include "util/time/clock.h"

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace fc::ui {

struct LabeledSliderConfig {
    QString label = {};
    double value = 0;
    double min = 0;
    double max = 1;
    // Stops between min and max; 0 or less: continuous.
    int divisions = 0;
    // The readout of a value (and the accessible value of the slider).
    std::function<QString(double)> format = {};
    std::function<void(double)> onChanged = {};
    std::function<void(double)> onChangeEnd = {};
    // Absent: no "Reset" button.
    std::function<void()> onReset = {};
};

enum class LabeledSliderLook { settings, sheet };

class StopSlider;

class LabeledSlider final : public QWidget {
    Q_OBJECT
public:
    LabeledSlider(Scheduler& scheduler, LabeledSliderConfig config, QWidget* parent = nullptr,
                  LabeledSliderLook look = LabeledSliderLook::settings);

    // A new description. The slider moves to its value unless the thumb is held.
    void setConfig(LabeledSliderConfig config);
    const LabeledSliderConfig& config() const { return m_config; }

    // The value the slider's position stands for.
    double sliderValue() const;
    // The thumb is held by the pointer.
    bool isDragging() const;

    QLabel* labelWidget() const { return m_label; }
    QLabel* readout() const { return m_readout; }
    SettlingSlider* slider() const;
    StopSlider* track() const { return m_track; }
    // Null while the description has no reset action.
    QPushButton* resetButton() const;
    QLabel* valueIndicator() const { return m_indicator; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void apply();
    QString text(double value) const;
    void placeIndicator();

    LabeledSliderConfig m_config;
    QLabel* m_label;
    QLabel* m_readout;
    QPushButton* m_reset;
    StopSlider* m_track;
    QLabel* m_indicator;
};

} // namespace fc::ui
