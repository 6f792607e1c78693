/*
 * Turns scheduler ticks into progress callbacks for the interface's animations. AnimationDriver
 * picks an Animation implementation and returns it as a unique_ptr; the object owns a repeating
 * timer whose callback reads the clock and derives progress from the time since construction.
 * Because progress comes from the clock and not from a count of ticks, a late tick skips ahead
 * instead of stretching the animation. The process-wide switch is read when a timed or reversing
 * animation is started, so flipping it leaves running ones alone.
 */
#include "ui/theme/motion.h"

#include <QApplication>
#include <QVariant>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace fc::ui {

namespace {

bool g_animationsEnabled = true;

class FinishedAnimation final : public Animation {
public:
    bool isRunning() const override { return false; }
};

class TimedAnimation final : public Animation {
public:
    TimedAnimation(Scheduler& scheduler, Millis duration, Easing easing, std::function<void(double)> onFrame)
        : m_start(scheduler.clock().now())
        , m_duration(duration)
        , m_easing(easing)
        , m_onFrame(std::move(onFrame))
    {
        const Clock& clock = scheduler.clock();
        // The callback holds `this` and a reference to the scheduler's clock, so the object must
        // stay at one address and the clock must outlive it.
        m_timer = scheduler.repeating(AnimationDriver::kFrameInterval, [this, &clock] { frame(clock.now()); });
    }

    bool isRunning() const override { return m_timer && m_timer->isActive(); }

private:
    void frame(Millis now)
    {
        // The duration must be above zero, which animate() ensures before it builds this class.
        // For 700 ms, a tick at 352 ms gives about 0.503, and one at 704 ms is clamped to 1.
        const double t = std::clamp(double((now - m_start).count()) / double(m_duration.count()), 0.0, 1.0);
        if (t >= 1.0)
            m_timer->cancel();
        m_onFrame(t >= 1.0 ? 1.0 : ease(m_easing, t));
    }

    Millis m_start;
    Millis m_duration;
    Easing m_easing;
    std::function<void(double)> m_onFrame;
    std::unique_ptr<Timer> m_timer;
};

class ReversingAnimation final : public Animation {
public:
    ReversingAnimation(Scheduler& scheduler, Millis duration, Easing easing, std::function<void(double)> onFrame)
        : m_start(scheduler.clock().now())
        , m_duration(duration)
        , m_easing(easing)
        , m_onFrame(std::move(onFrame))
    {
        const Clock& clock = scheduler.clock();
        m_timer = scheduler.repeating(AnimationDriver::kFrameInterval, [this, &clock] { frame(clock.now()); });
    }

    bool isRunning() const override { return true; }

private:
    void frame(Millis now)
    {
        // Whole legs choose the direction and the remainder the place within the leg. With 1000 ms
        // and linear easing, 1250 ms elapsed is leg 1 at t = 0.25, so the callback gets 0.75. A
        // zero duration would divide by zero here; animateReversing() filters it out.
        const auto elapsed = (now - m_start).count();
        const auto leg = elapsed / m_duration.count();
        const double t = double(elapsed % m_duration.count()) / double(m_duration.count());
        m_onFrame(leg % 2 == 0 ? ease(m_easing, t) : 1.0 - ease(m_easing, t));
    }

    Millis m_start;
    Millis m_duration;
    Easing m_easing;
    std::function<void(double)> m_onFrame;
    std::unique_ptr<Timer> m_timer;
};

class FrameClock final : public Animation {
public:
    FrameClock(Scheduler& scheduler, std::function<void(Millis)> onTick)
        : m_start(scheduler.clock().now())
        , m_onTick(std::move(onTick))
    {
        const Clock& clock = scheduler.clock();
        m_timer = scheduler.repeating(AnimationDriver::kFrameInterval, [this, &clock] { m_onTick(clock.now() - m_start); });
    }

    bool isRunning() const override { return m_timer && m_timer->isActive(); }

private:
    Millis m_start;
    std::function<void(Millis)> m_onTick;
    std::unique_ptr<Timer> m_timer;
};

} // namespace

double ease(Easing easing, double t)
{
    t = std::clamp(t, 0.0, 1.0);
    switch (easing) {
    case Easing::linear:
        return t;
    case Easing::easeInOutCubic:
        // The two halves meet at 0.5: t = 0.25 gives 0.0625 and t = 0.75 gives 0.9375.
        return t < 0.5 ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3) / 2;
    case Easing::easeOutCubic:
        return 1 - std::pow(1 - t, 3);
    }
    return t;
}

AnimationDriver::AnimationDriver(Scheduler& scheduler)
    : m_scheduler(scheduler)
{
}

std::unique_ptr<Animation> AnimationDriver::animate(Millis duration, Easing easing, std::function<void(double)> onFrame)
{
    if (duration <= Millis::zero() || !g_animationsEnabled) {
        // Runs before animate() returns, so the caller does not have its Animation yet when this
        // callback fires.
        onFrame(1.0);
        return std::make_unique<FinishedAnimation>();
    }
    return std::make_unique<TimedAnimation>(m_scheduler, duration, easing, std::move(onFrame));
}

std::unique_ptr<Animation> AnimationDriver::animateReversing(Millis duration, Easing easing,
                                                            std::function<void(double)> onFrame)
{
    if (duration <= Millis::zero() || !g_animationsEnabled)
        return std::make_unique<FinishedAnimation>();
    return std::make_unique<ReversingAnimation>(m_scheduler, duration, easing, std::move(onFrame));
}

std::unique_ptr<Animation> AnimationDriver::frameClock(std::function<void(Millis elapsed)> onTick)
{
    return std::make_unique<FrameClock>(m_scheduler, std::move(onTick));
}

void AnimationDriver::setAnimationsEnabled(bool enabled) { g_animationsEnabled = enabled; }

bool AnimationDriver::animationsEnabled() { return g_animationsEnabled; }

bool reduceMotionOf(const QWidget* context)
{
    if (!g_animationsEnabled)
        return true;
    // The nearest valid property ends the walk, even when it is false, and so overrides outer
    // widgets and the desktop setting. A null context goes straight to the desktop setting.
    for (const QWidget* w = context; w; w = w->parentWidget()) {
        const QVariant setting = w->property("reduceMotion");
        if (setting.isValid())
            return setting.toBool();
    }
    return !QApplication::isEffectEnabled(Qt::UI_General);
}

} // namespace fc::ui
