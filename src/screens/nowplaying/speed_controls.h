#pragma once
// The speed controls of the now-playing bar: the hero layout's speed row (a large readout in a
// stepper, the reset and a slider under them) and the slider control of the compact layout (one
// row that fits its readout to the width) and of the player sheet (stacked). A drag sets the speed
// live and commits once on release; a step nudges and commits when the press ends; reset sets and
// commits 1.0. Everything goes to the player controller; the controls redraw from its state.

#include "protocol/track.h"
#include "screens/nowplaying/player_selection.h"
#include "ui/theme/app_theme.h"
#include "util/time/clock.h"

#include <QWidget>

#include <functional>
#include <memory>

class QSlider;

namespace fc::audio {
class PlayerController;
}
namespace fc::ui {
class AppStepper;
class TempoReadout;
} // namespace fc::ui

namespace fc::screens {

class SpeedResetButton;

// A text's width in `style` at the desktop's text scale as the inline row counts it: measured on one
// line, rounded up, plus 1.
double readoutWidthOf(const QString& text, const ui::TextStyle& style, double textScale);

// One line of text scaled down (never up) to fit its width; a double click runs its reset action.
class SpeedReadoutText final : public QWidget {
    Q_OBJECT
public:
    explicit SpeedReadoutText(QWidget* parent = nullptr);

    void setText(const QString& text, const ui::TextStyle& style);
    void setOnDoubleTap(std::function<void()> onDoubleTap) { m_onDoubleTap = std::move(onDoubleTap); }
    const QString& text() const { return m_text; }
    // The text's own width on one line, as the inline row counts it (rounded up, plus 1).
    double naturalWidth(const QString& text) const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QString m_text;
    ui::TextStyle m_style;
    std::function<void()> m_onDoubleTap;
};

// The 0.70..1.30 slider in whole percents.
class SpeedTrackSlider;

// What the speed controls call; the watchers bind them to the player controller.
struct SpeedActions {
    std::function<void(double)> onChanged;   // live, while dragged
    std::function<void(double)> onChangeEnd; // the final value
    std::function<void(double)> onNudge;     // ± 0.01
    std::function<void()> onReset;
    std::function<void()> onStepCommit;      // when a step's press ends
};

SpeedActions speedActionsOf(audio::PlayerController& player);

class SpeedSlider final : public QWidget {
    Q_OBJECT
public:
    SpeedSlider(Scheduler& scheduler, SpeedActions actions, bool isInline, QWidget* parent = nullptr);

    void setValues(double speed, protocol::Ptr<protocol::Track> track, bool enabled);

    ui::AppStepper* stepper() const { return m_stepper; }
    QSlider* slider() const;
    SpeedResetButton* resetButton() const { return m_reset; }
    // The inline row's readout (null when stacked).
    SpeedReadoutText* readout() const { return m_readout; }
    ui::TempoReadout* tempoReadout() const { return m_tempo; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void apply();
    void layoutInline();
    ui::TextStyle readoutStyle() const;

    SpeedActions m_actions;
    bool m_inline;
    double m_speed = 1.0;
    protocol::Ptr<protocol::Track> m_track;
    bool m_enabled = false;
    SpeedReadoutText* m_readout = nullptr;
    ui::TempoReadout* m_tempo = nullptr;
    ui::AppStepper* m_stepper;
    SpeedTrackSlider* m_slider;
    SpeedResetButton* m_reset;
};

// The slider control over the player: (speed, song) selected from its state.
class SpeedSliderWatcher final : public QWidget {
    Q_OBJECT
public:
    SpeedSliderWatcher(audio::PlayerController& player, Scheduler& scheduler, bool enabled, bool isInline,
                       QWidget* parent = nullptr);

    SpeedSlider* control() const { return m_control; }
    int rebuilds() const { return *m_rebuilds; }

private:
    SpeedSlider* m_control;
    std::shared_ptr<int> m_rebuilds;
};

// The hero layout's speed: a large readout with "SPEED" under it inside a ghost stepper, the reset
// beside it, and the slider across the full width under them.
class HeroSpeedRow final : public QWidget {
    Q_OBJECT
public:
    HeroSpeedRow(audio::PlayerController& player, Scheduler& scheduler, bool enabled, QWidget* parent = nullptr);

    ui::AppStepper* stepper() const { return m_stepper; }
    QSlider* slider() const;
    SpeedResetButton* resetButton() const { return m_reset; }
    SpeedReadoutText* readout() const { return m_readout; }
    int rebuilds() const { return *m_rebuilds; }

private:
    void apply(double speed, const protocol::Ptr<protocol::Track>& track);

    audio::PlayerController& m_player;
    bool m_enabled;
    SpeedReadoutText* m_readout;
    ui::AppStepper* m_stepper;
    SpeedTrackSlider* m_slider;
    SpeedResetButton* m_reset;
    std::shared_ptr<int> m_rebuilds;
};

} // namespace fc::screens
