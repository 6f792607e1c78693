/*
 * Empties a list of waiting commands from the front with one detached coroutine. send() overwrites
 * a waiting entry or appends one and starts the drain, then returns a task that waits on the
 * entry's Result; drain() or clear() completes that Result and thereby resumes the callers. The
 * list, the send function and the draining flag live in a State that the running drain co-owns, so
 * it can finish its command after the queue object is destroyed.
 */
#include "audio/bridges/bridge_command_queue.h"

#include "util/detached_task.h"

#include <coroutine>
#include <utility>

namespace fc::audio {

// A one-shot completion of a boolean: the first value given wins, every waiter receives it.
struct BridgeCommandQueue::Result {
    std::optional<bool> value;
    std::vector<std::coroutine_handle<>> waiters;

    void complete(bool outcome)
    {
        if (value)
            return;
        // The value is set and the waiters are moved out before the first one is resumed, since a
        // caller runs inside resume() and may come back to this queue.
        value = outcome;
        auto ready = std::move(waiters);
        waiters.clear();
        for (auto handle : ready)
            handle.resume();
    }

    struct Awaiter {
        std::shared_ptr<Result> result;
        bool await_ready() const noexcept { return result->value.has_value(); }
        void await_suspend(std::coroutine_handle<> handle) { result->waiters.push_back(handle); }
        void await_resume() const noexcept {}
    };
};

BridgeCommand BridgeCommand::of(QString name, std::optional<protocol::Json> body)
{
    std::optional<QString> key;
    if (name == QLatin1String("volume") || name == QLatin1String("rate"))
        key = name;
    return BridgeCommand{std::move(name), std::move(body), std::move(key)};
}

QString BridgeCommand::text() const
{
    if (!body)
        return name;
    return name + QLatin1Char(' ') + QString::fromStdString(protocol::field::dump(*body));
}

BridgeCommandQueue::BridgeCommandQueue(SendFunction send)
    : m_state(std::make_shared<State>())
{
    m_state->send = std::move(send);
}

BridgeCommandQueue::~BridgeCommandQueue()
{
    clear();
}

QCoro::Task<bool> BridgeCommandQueue::send(BridgeCommand command)
{
    std::shared_ptr<Result> result;
    if (command.key) {
        // With play, volume 0.5 and rate 1.5 waiting, a new volume 0.4 passes the rate and
        // overwrites 0.5. With volume 0.5 and pause waiting, it stops at the pause and is
        // appended.
        for (auto entry = m_state->pending.rbegin(); entry != m_state->pending.rend(); ++entry) {
            if (!entry->command.key)
                break;
            if (*entry->command.key == *command.key) {
                // The new value takes the old one's place; both callers get its result.
                entry->command = std::move(command);
                result = entry->result;
                break;
            }
        }
    }
    if (!result) {
        result = std::make_shared<Result>();
        m_state->pending.push_back(PendingCommand{std::move(command), result});
        startDrain(m_state);
    }
    return resultOf(std::move(result));
}

void BridgeCommandQueue::clear()
{
    // The list is emptied first, so a command that a resumed caller queues again is not cleared
    // with the old ones.
    auto cleared = std::move(m_state->pending);
    m_state->pending.clear();
    for (PendingCommand& entry : cleared)
        entry.result->complete(false);
}

std::vector<BridgeCommand> BridgeCommandQueue::pending() const
{
    std::vector<BridgeCommand> commands;
    for (const PendingCommand& entry : m_state->pending)
        commands.push_back(entry.command);
    return commands;
}

void BridgeCommandQueue::startDrain(const std::shared_ptr<State>& state)
{
    // The running drain reaches the new entry.
    if (state->draining)
        return;
    state->draining = true;
    startDetached(drain(state), QStringLiteral("bridge commands"));
}

QCoro::Task<> BridgeCommandQueue::drain(std::shared_ptr<State> state)
{
    // The flag drops however the loop ends.
    struct Draining {
        State& state;
        ~Draining() { state.draining = false; }
    } draining{*state};

    while (!state->pending.empty()) {
        // Once popped, the entry is out of reach for both the key search and clear().
        PendingCommand entry = std::move(state->pending.front());
        state->pending.pop_front();
        bool sent = false;
        try {
            QCoro::Task<bool> sending = state->send(entry.command);
            sent = co_await std::move(sending);
        } catch (...) {
            sent = false;
        }
        // Callers resumed here may queue more while the flag is still set; the loop's next test
        // finds those entries.
        entry.result->complete(sent);
    }
}

QCoro::Task<bool> BridgeCommandQueue::resultOf(std::shared_ptr<Result> result)
{
    Result::Awaiter awaiter{result};
    co_await awaiter;
    co_return *result->value;
}

} // namespace fc::audio
