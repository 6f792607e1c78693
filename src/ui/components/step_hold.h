#pragma once
// The repeat schedule of a stepper button, on the Scheduler seam. A tap steps once and commits; a
// hold steps when recognised, six more times 140 ms apart, then every 60 ms until it ends, and
// commits once at the end. Disabling the button during a hold ends it (commits what was stepped);
// destroying it during a hold stops the repeats without a commit.

#include "util/time/clock.h"

#include <functional>
#include <memory>

namespace fc::ui {

class StepHold {
public:
    static constexpr Millis kSlowRepeat{140};
    static constexpr Millis kFastRepeat{60};
    static constexpr int kSlowRepeats = 6;

    StepHold(Scheduler& scheduler, std::function<void()> step, std::function<void()> commit);

    // Without a step action the button is disabled; taking it away during a hold ends the hold.
    void setStep(std::function<void()> step);
    void setCommit(std::function<void()> commit) { m_commit = std::move(commit); }
    bool enabled() const { return bool(m_step); }
    bool holding() const { return m_timer != nullptr; }

    void tap();
    void startHold();
    void endHold();

private:
    void tick();
    void schedule();

    Scheduler& m_scheduler;
    std::function<void()> m_step;
    std::function<void()> m_commit;
    std::unique_ptr<Timer> m_timer;
    int m_repeats = 0;
};

} // namespace fc::ui
