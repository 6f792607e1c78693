#pragma once
// The hold rules of a stepper button, on the Scheduler seam. A tap steps once and commits; a hold
// steps when recognised, then repeats on its schedule until it ends, and commits once at the end.
// The default schedule repeats six times 140 ms apart, then every 60 ms; a steady one keeps one
// interval. Disabling the button during a hold ends it (commits what was stepped), also when the
// step itself disables it; destroying it during a hold stops the repeats without a commit.

#include "util/time/clock.h"

#include <functional>
#include <memory>

namespace fc::ui {

// The delays between a hold's steps: `slowRepeats` of `slow`, then `fast` for the rest of the hold.
struct StepHoldSchedule {
    Millis slow{140};
    int slowRepeats = 6;
    Millis fast{60};
};

class StepHold {
public:
    using Schedule = StepHoldSchedule;
    static constexpr Millis kSlowRepeat = StepHoldSchedule{}.slow;
    static constexpr Millis kFastRepeat = StepHoldSchedule{}.fast;
    static constexpr int kSlowRepeats = StepHoldSchedule{}.slowRepeats;

    static constexpr Schedule steady(Millis every) { return {every, 0, every}; }

    StepHold(Scheduler& scheduler, std::function<void()> step, std::function<void()> commit, Schedule schedule = {});

    // Without a step action the button is disabled; taking it away during a hold ends the hold.
    void setStep(std::function<void()> step);
    void setCommit(std::function<void()> commit) { m_commit = std::move(commit); }
    bool enabled() const { return bool(m_step); }
    bool holding() const { return m_holding; }

    void tap();
    void startHold();
    void endHold();
    // Ends a hold without its commit (the control leaves the screen while held).
    void dropHold();

private:
    void tick();
    void schedule();

    Scheduler& m_scheduler;
    std::function<void()> m_step;
    std::function<void()> m_commit;
    Schedule m_schedule;
    std::unique_ptr<Timer> m_timer;
    bool m_holding = false;
    int m_repeats = 0;
};

} // namespace fc::ui
