#include "ui/components/step_hold.h"

namespace fc::ui {

StepHold::StepHold(Scheduler& scheduler, std::function<void()> step, std::function<void()> commit)
    : m_scheduler(scheduler)
    , m_step(std::move(step))
    , m_commit(std::move(commit))
{
}

void StepHold::setStep(std::function<void()> step)
{
    m_step = std::move(step);
    if (!m_step && holding())
        endHold();
}

void StepHold::tap()
{
    if (!enabled())
        return;
    m_step();
    if (m_commit)
        m_commit();
}

void StepHold::startHold()
{
    if (!enabled())
        return;
    m_repeats = 0;
    m_timer.reset();
    m_step();
    schedule();
}

void StepHold::schedule()
{
    const Millis delay = m_repeats < kSlowRepeats ? kSlowRepeat : kFastRepeat;
    m_timer = m_scheduler.singleShot(delay, [this] { tick(); });
}

void StepHold::tick()
{
    if (!enabled()) {
        endHold();
        return;
    }
    m_step();
    ++m_repeats;
    if (m_timer) // the step action may have disabled the button and ended the hold
        schedule();
}

void StepHold::endHold()
{
    if (!m_timer)
        return;
    // Moved out first: the commit may rebuild the owner, and the timer must already be gone.
    const std::unique_ptr<Timer> timer = std::move(m_timer);
    timer->cancel();
    if (m_commit)
        m_commit();
}

} // namespace fc::ui
