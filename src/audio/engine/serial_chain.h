#pragma once
// SerialChain: asynchronous steps that run one after another, each starting once the step before
// it has ended (succeeded or failed). A step's failure reaches only the caller of that step; the
// chain goes on with the next one. Used for deck seeks, so that a seek and its volume ramp never
// interleave with the next seek. UI thread only.

#include <qcoro/qcorotask.h>

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace fc::audio {

class SerialChain {
public:
    // Runs `step` after every step appended before it; completes (or fails) with the step.
    QCoro::Task<> append(std::function<QCoro::Task<>()> step)
    {
        const std::shared_ptr<Gate> previous = std::exchange(m_tail, std::make_shared<Gate>());
        const std::shared_ptr<Gate> mine = m_tail;
        GateAwaiter turn{previous};
        co_await turn;
        std::exception_ptr failure;
        try {
            QCoro::Task<> running = step();
            co_await std::move(running);
        } catch (...) {
            failure = std::current_exception();
        }
        mine->open();
        if (failure)
            std::rethrow_exception(failure);
    }

private:
    struct Gate {
        bool opened = false;
        std::vector<std::coroutine_handle<>> waiting;
        void open()
        {
            opened = true;
            for (auto handle : std::exchange(waiting, {}))
                handle.resume();
        }
    };
    struct GateAwaiter {
        std::shared_ptr<Gate> gate;
        bool await_ready() const noexcept { return gate->opened; }
        void await_suspend(std::coroutine_handle<> handle) { gate->waiting.push_back(handle); }
        void await_resume() const noexcept {}
    };

    // The gate the next step waits for; the first step finds it open.
    std::shared_ptr<Gate> m_tail = [] {
        auto gate = std::make_shared<Gate>();
        gate->opened = true;
        return gate;
    }();
};

} // namespace fc::audio
