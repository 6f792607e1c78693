/*
 * Timers live as entries in a map inside a shared state, and their callbacks run only while a test
 * moves time forward. add() stores an entry under a fresh id and returns a handle that holds the
 * id and a weak pointer. advance() searches the map again after each callback, so timers that a
 * callback starts or cancels count at once.
 */
#include "virtual_time.h"

namespace fc::test {

namespace {

class VirtualTimer final : public Timer {
public:
    VirtualTimer(std::weak_ptr<VirtualTime::State> state, std::uint64_t id) : m_state(std::move(state)), m_id(id) {}
    ~VirtualTimer() override { cancel(); }
    VirtualTimer(const VirtualTimer&) = delete;
    VirtualTimer& operator=(const VirtualTimer&) = delete;

    void cancel() override
    {
        // The lock fails once the state is gone, so a handle may outlive it. Erasing the id of a
        // one-shot that has fired does nothing.
        if (auto state = m_state.lock())
            state->timers.erase(m_id);
    }
    bool isActive() const override
    {
        auto state = m_state.lock();
        return state && state->timers.count(m_id) > 0;
    }

private:
    std::weak_ptr<VirtualTime::State> m_state;
    std::uint64_t m_id;
};

} // namespace

VirtualTime::VirtualTime(std::int64_t wallStartMs) : m_wallStart(wallStartMs) {}

std::unique_ptr<Timer> VirtualTime::add(Millis delay, bool repeat, std::function<void()> callback)
{
    const auto id = m_state->nextId++;
    const Millis step = delay < Millis(0) ? Millis(0) : delay;
    m_state->timers.emplace(id, Entry{m_state->now + step, step, repeat, std::move(callback)});
    return std::make_unique<VirtualTimer>(m_state, id);
}

std::unique_ptr<Timer> VirtualTime::singleShot(Millis delay, std::function<void()> callback)
{
    return add(delay, false, std::move(callback));
}

std::unique_ptr<Timer> VirtualTime::repeating(Millis interval, std::function<void()> callback)
{
    // A repeat of 0 ms would stay due at the same instant and keep advance() looping for ever.
    return add(interval < Millis(1) ? Millis(1) : interval, true, std::move(callback));
}

void VirtualTime::advance(Millis step)
{
    const Millis target = m_state->now + step;
    for (;;) {
        auto next = m_state->timers.end();
        for (auto it = m_state->timers.begin(); it != m_state->timers.end(); ++it) {
            // The strict comparison over ascending ids lets the timer started first win a tie.
            if (it->second.due <= target && (next == m_state->timers.end() || it->second.due < next->second.due))
                next = it;
        }
        if (next == m_state->timers.end())
            break;
        m_state->now = next->second.due;
        auto callback = next->second.callback; // the callback may cancel or destroy its own timer
        // Counting from the due time avoids drift: from 0, a 10 ms repeat under a 35 ms step fires
        // at 10, 20 and 30, then waits for 40.
        if (next->second.repeat)
            next->second.due += next->second.interval;
        else
            m_state->timers.erase(next);
        callback();
    }
    m_state->now = target;
}

std::size_t VirtualTime::pendingTimers() const
{
    return m_state->timers.size();
}

} // namespace fc::test
