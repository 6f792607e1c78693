#pragma once
// A SecureStore double for holder tests: values in memory, every write and removal recorded, and
// reads that can be held back until the test opens the gate (to finish a load "late").

#include "util/store/in_memory_secure_store.h"

#include <coroutine>
#include <utility>
#include <vector>

namespace fc::test {

class RecordingSecureStore final : public SecureStore {
public:
    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        // The value is taken when the read starts, as a keychain answers from its state at request time.
        std::optional<QString> value = co_await m_inner.read(std::move(key));
        if (m_holdReads)
            co_await Gate{this};
        co_return value;
    }
    QCoro::Task<bool> write(QString key, QString value) override
    {
        writes.emplace_back(key, value);
        co_return co_await m_inner.write(std::move(key), std::move(value));
    }
    QCoro::Task<bool> remove(QString key) override
    {
        removals.push_back(key);
        co_return co_await m_inner.remove(std::move(key));
    }

    bool remembersAcrossRuns() const override { return remembers; }

    // Puts a value in place without recording it as a write.
    void preset(const QString& key, const QString& value) { QCoro::waitFor(m_inner.write(key, value)); }
    std::optional<QString> stored(const QString& key) const
    {
        return m_inner.values().contains(key) ? std::optional(m_inner.values().value(key)) : std::nullopt;
    }
    void setAllFailing(bool failing) { m_inner.setAllFailing(failing); }

    // Reads started from now on deliver their value only at releaseReads().
    void holdReads() { m_holdReads = true; }
    void releaseReads()
    {
        m_holdReads = false;
        for (auto waiter : std::exchange(m_waiting, {}))
            waiter.resume();
    }

    std::vector<std::pair<QString, QString>> writes;
    std::vector<QString> removals;
    // False stands for a keychain that took the values into memory for this run only.
    bool remembers = true;

private:
    struct Gate {
        RecordingSecureStore* store;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> waiter) { store->m_waiting.push_back(waiter); }
        void await_resume() const noexcept {}
    };

    InMemorySecureStore m_inner;
    bool m_holdReads = false;
    std::vector<std::coroutine_handle<>> m_waiting;
};

} // namespace fc::test
