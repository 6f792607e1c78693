#pragma once
// The target tempo row of the song settings: a tinted box with the label "Target tempo" and a
// stepper whose value is the tempo the song plays at (its source tempo times the speed), which
// moves the speed by one whole BPM per step within 0.7..1.3. Every step reports the new speed
// (onChanged); the commit (onCommit) runs after each tap, at the end of a hold (also when the hold
// runs into a bound and disables its button) and after a step made through accessibility actions.
// The owner keeps the speed and hands it back with setSpeed, which the next step moves from.

#include "ui/components/stepper/app_stepper.h"

#include <QWidget>

#include <functional>

class QLabel;

namespace fc::screens {

class QueueTargetTempoRow final : public QWidget {
    Q_OBJECT
public:
    // `tempo` is above 0 (a song without one shows no row).
    QueueTargetTempoRow(Scheduler& scheduler, double tempo, double speed, std::function<void(double speed)> onChanged,
                        std::function<void()> onCommit, QWidget* parent = nullptr);

    void setTempo(double tempo);
    void setSpeed(double speed);
    double tempo() const { return m_tempo; }
    double speed() const { return m_speed; }
    // The speed one step of `step` BPM away.
    double stepped(double step) const;

    ui::AppStepper* stepper() const { return m_stepper; }
    QLabel* valueLabel() const { return m_value; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void apply();

    double m_tempo;
    double m_speed;
    std::function<void(double)> m_onChanged;
    std::function<void()> m_onCommit;
    QLabel* m_value;
    ui::AppStepper* m_stepper;
};

} // namespace fc::screens
