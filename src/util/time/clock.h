#pragma once
// Time seam. Every rule that waits ("after 5 s", "for 1.5 s") reads time and sets timers through
// Clock and Scheduler, never through QTimer or std::chrono clocks directly, so tests can drive
// virtual time (see VirtualTime in tests/support) and check a 30-second rule in microseconds.
//
//  Clock::now()      monotonic milliseconds (for durations and deadlines; origin unspecified)
//  Clock::wallMs()   wall-clock milliseconds since the Unix epoch (for instants shown or sent)
//  Scheduler         one-shot and repeating timers; the returned Timer cancels on destruction.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace fc {

using Millis = std::chrono::milliseconds;

class Clock {
public:
    virtual ~Clock() = default;
    virtual Millis now() const = 0;
    virtual std::int64_t wallMs() const = 0;
};

class Timer {
public:
    virtual ~Timer() = default;
    virtual void cancel() = 0;
    virtual bool isActive() const = 0;
};

class Scheduler {
public:
    virtual ~Scheduler() = default;
    virtual const Clock& clock() const = 0;
    // Calls `callback` once after `delay` on the UI thread, unless the timer is cancelled or destroyed first.
    virtual std::unique_ptr<Timer> singleShot(Millis delay, std::function<void()> callback) = 0;
    // Calls `callback` every `interval` until the timer is cancelled or destroyed.
    virtual std::unique_ptr<Timer> repeating(Millis interval, std::function<void()> callback) = 0;
};

// Production time: steady clock, system clock and QTimer.
class SystemScheduler final : public Scheduler, private Clock {
public:
    const Clock& clock() const override { return *this; }
    std::unique_ptr<Timer> singleShot(Millis delay, std::function<void()> callback) override;
    std::unique_ptr<Timer> repeating(Millis interval, std::function<void()> callback) override;

private:
    Millis now() const override;
    std::int64_t wallMs() const override;
};

} // namespace fc
