#pragma once
// AsyncValue<T>: an application-wide value that takes a wait to compute (a store read, a request).
//
// The computation runs on first use (future()) or at once on refresh(); every caller that waits
// while it runs receives the one result. refresh() starts a new computation whose result replaces
// the old one; a result that arrives after a newer computation started is dropped. changed() is
// emitted when a computation settles (with data or an error) and when a refresh starts loading.
//
// With retryAfterError, a failed computation is not kept: the next future() computes again.

#include "state/value_holder.h"
#include "util/detached_task.h"

#include <QPointer>

#include <qcoro/qcorotask.h>

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace fc {

template <class T>
class AsyncValue : public StateHolder {
public:
    using Compute = std::function<QCoro::Task<T>()>;

    explicit AsyncValue(Compute compute, bool retryAfterError = false, QObject* parent = nullptr)
        : StateHolder(parent)
        , m_compute(std::move(compute))
        , m_retryAfterError(retryAfterError)
    {
    }

    // Callers still waiting are never resumed: the value lives as long as the application.
    ~AsyncValue() override { m_shared->gone = true; }

    bool isLoading() const { return m_shared->loading; }
    // A computation ran or runs (the value was asked for, or refreshed).
    bool hasStarted() const { return m_shared->loading || m_shared->value || m_shared->error; }
    // The last result, if the last computation that settled gave one.
    const std::optional<T>& value() const { return m_shared->value; }
    std::exception_ptr error() const { return m_shared->error; }

    // The current result; starts the computation when none ran yet (or the last one failed with
    // retryAfterError), and waits while one runs.
    QCoro::Task<T> future()
    {
        const std::shared_ptr<Shared> shared = m_shared;
        bool started = false;
        for (;;) {
            if (shared->gone)
                throw std::runtime_error("the value was disposed while it was computed");
            if (!shared->loading) {
                if (shared->value) {
                    // A copy: co_return of a named value moves from it.
                    T result = *shared->value;
                    co_return result;
                }
                if (shared->error && (started || !m_retryAfterError))
                    std::rethrow_exception(shared->error);
                // `this` is alive: the shared state is marked gone before it goes.
                start(false);
                started = true;
            }
            Waiter waiter{shared};
            co_await waiter;
        }
    }

    // Computes again now (an input changed).
    void refresh() { start(true); }
    // Forgets the result; the next future() computes again.
    void invalidate()
    {
        ++m_shared->generation;
        m_shared->loading = false;
        m_shared->value.reset();
        m_shared->error = nullptr;
        resumeWaiters(m_shared);
    }

private:
    struct Shared {
        std::uint64_t generation = 0;
        bool loading = false;
        bool gone = false;
        std::optional<T> value;
        std::exception_ptr error;
        std::vector<std::coroutine_handle<>> waiters;
    };

    struct Waiter {
        std::shared_ptr<Shared> shared;
        bool await_ready() const noexcept { return !shared->loading || shared->gone; }
        void await_suspend(std::coroutine_handle<> handle) { shared->waiters.push_back(handle); }
        void await_resume() const noexcept {}
    };

    static void resumeWaiters(const std::shared_ptr<Shared>& shared)
    {
        auto waiters = std::move(shared->waiters);
        shared->waiters.clear();
        for (auto handle : waiters)
            handle.resume();
    }

    void start(bool notifyLoading)
    {
        const std::uint64_t generation = ++m_shared->generation;
        m_shared->loading = true;
        if (notifyLoading)
            emit changed();
        startDetached(run(m_compute, m_shared, generation, QPointer<AsyncValue>(this)), QStringLiteral("value computation"));
    }

    static QCoro::Task<> run(Compute compute, std::shared_ptr<Shared> shared, std::uint64_t generation,
                             QPointer<AsyncValue> self)
    {
        std::optional<T> value;
        std::exception_ptr error;
        try {
            value.emplace(co_await compute());
        } catch (...) {
            error = std::current_exception();
        }
        if (shared->gone || shared->generation != generation)
            co_return;
        shared->loading = false;
        shared->value = std::move(value);
        shared->error = error;
        if (self)
            emit self->changed();
        resumeWaiters(shared);
    }

    Compute m_compute;
    bool m_retryAfterError;
    std::shared_ptr<Shared> m_shared = std::make_shared<Shared>();
};

} // namespace fc
