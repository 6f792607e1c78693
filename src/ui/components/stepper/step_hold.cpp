#include "ui/components/stepper/step_hold.h"

namespace fc::ui {

StepHold::StepHold(Scheduler& scheduler, std::function<void()> step, std::function<void()> commit, Schedule schedule)
    : m_scheduler(scheduler)
    , m_step(std::move(step))
    , m_commit(std::move(commit))
    , m_schedule(schedule)
{
}

void StepHold::setStep(std::function<void()> step)
{
    // The step may be replaced from inside its own call (it disabled the button): the running call
    // holds a copy.
    m_step = std::move(step);
    if (!m_step && holding())
        endHold();
}

void StepHold::tap()
{
    if (!enabled())
        return;
    const std::function<void()> step = m_step;
    step();
    if (m_commit)
        m_commit();
}

void StepHold::startHold()
{
    if (!enabled())
        return;
    m_repeats = 0;
    m_timer.reset();
    m_holding = true;
    const std::function<void()> step = m_step;
    step();
    if (m_holding) // the step may have disabled the button and ended the hold
        schedule();
}

void StepHold::schedule()
{
    const Millis delay = m_repeats < m_schedule.slowRepeats ? m_schedule.slow : m_schedule.fast;
    m_timer = m_scheduler.singleShot(delay, [this] { tick(); });
}

void StepHold::tick()
{
    if (!enabled()) {
        endHold();
        return;
    }
    const std::function<void()> step = m_step;
    step();
    ++m_repeats;
    if (m_holding)
        schedule();
}

void StepHold::endHold()
{
    if (!m_holding)
        return;
    m_holding = false;
    // Moved out first: the commit may rebuild the owner, and the timer must already be gone.
    if (const std::unique_ptr<Timer> timer = std::move(m_timer))
        timer->cancel();
    if (m_commit) {
        const std::function<void()> commit = m_commit;
        commit();
    }
}

void StepHold::dropHold()
{
    m_holding = false;
    if (const std::unique_ptr<Timer> timer = std::move(m_timer))
        timer->cancel();
}

} // namespace fc::ui
