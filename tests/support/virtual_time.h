#pragma once
// Virtual time for tests: a Clock and Scheduler whose time moves only when the test calls advance().
// Timers fire in due order, each with now() set to its due time, so "after 20 s, then 10 s more"
// rules run in microseconds and in a deterministic order.

#include "util/time/clock.h"

#include <map>
#include <memory>

namespace fc::test {

class VirtualTime final : public Scheduler, public Clock {
public:
    explicit VirtualTime(std::int64_t wallStartMs = 1'700'000'000'000);

    const Clock& clock() const override { return *this; }
    Millis now() const override { return m_state->now; }
    std::int64_t wallMs() const override { return m_wallStart + m_state->now.count(); }

    std::unique_ptr<Timer> singleShot(Millis delay, std::function<void()> callback) override;
    std::unique_ptr<Timer> repeating(Millis interval, std::function<void()> callback) override;

    // Moves time forward by `step`, firing every timer that falls due on the way (including timers
    // that callbacks start, when they fall due within the step).
    void advance(Millis step);
    // Timers that are still waiting.
    std::size_t pendingTimers() const;

    struct Entry {
        Millis due;
        Millis interval;
        bool repeat;
        std::function<void()> callback;
    };
    struct State {
        Millis now{0};
        std::uint64_t nextId = 1;
        std::map<std::uint64_t, Entry> timers;
    };

private:
    std::unique_ptr<Timer> add(Millis delay, bool repeat, std::function<void()> callback);

    std::shared_ptr<State> m_state = std::make_shared<State>();
    std::int64_t m_wallStart;
};

} // namespace fc::test
