#pragma once
// The one animation driver. Every animation of the interface runs through it: frames come from the
// Scheduler seam (so tests drive them with virtual time), progress is eased here, and animations
// can be switched off process-wide (tests) or per context when the desktop asks for reduced motion,
// in which case they complete at once.

#include "util/time/clock.h"

#include <QObject>

#include <functional>
#include <memory>

class QWidget;

namespace fc::ui {

enum class Easing { linear, easeInOutCubic, easeOutCubic };

double ease(Easing easing, double t);

// A running animation; destroying it stops it without a last frame.
class Animation {
public:
    virtual ~Animation() = default;
    virtual bool isRunning() const = 0;
};

class AnimationDriver {
public:
    static constexpr Millis kFrameInterval{16};

    explicit AnimationDriver(Scheduler& scheduler);

    // Calls `onFrame` with the eased progress (0 < p <= 1) once per frame for `duration`, ending with
    // exactly 1. With a zero duration, or while animations are switched off, `onFrame(1)` runs at
    // once and the result is an animation that has already finished.
    std::unique_ptr<Animation> animate(Millis duration, Easing easing, std::function<void(double)> onFrame);

    // Runs back and forth without end: `onFrame` gets the eased progress rising from 0 to 1 over
    // `duration`, then falling back to 0 over the next `duration`, and so on, until the animation is
    // destroyed. While animations are switched off it runs no frame and has already finished; the
    // caller shows its resting state.
    std::unique_ptr<Animation> animateReversing(Millis duration, Easing easing, std::function<void(double)> onFrame);

    // A frame clock: calls `onTick` once per frame with the time elapsed since the clock started
    // (the first frame comes one interval after the start) until it is destroyed. It ignores the
    // process-wide switch: its user decides whether motion is wanted (reduceMotionOf).
    std::unique_ptr<Animation> frameClock(std::function<void(Millis elapsed)> onTick);

    // Process-wide switch; tests turn animations off unless they drive frames themselves.
    static void setAnimationsEnabled(bool enabled);
    static bool animationsEnabled();

private:
    Scheduler& m_scheduler;
};

// True when animations should be skipped for `context`: the nearest widget up the tree with a
// "reduceMotion" property decides (the screen's own media settings); without one, the desktop's
// accessibility setting does (its effects switch), and so does the process-wide switch.
bool reduceMotionOf(const QWidget* context);

} // namespace fc::ui
