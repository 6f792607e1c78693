#pragma once
// One value the user just chose, laid over what the server reports for a short window.
//
// While the window lasts and the server still reports something else, the expected value wins; as
// soon as the server agrees, or the window has passed, the expectation is dropped and the server's
// value rules. An expectation ends only when an observed value is resolved: a window that runs out
// with no new server value changes nothing by itself. Windows are measured on the monotonic clock,
// so a change of the wall clock cannot stretch or cut them.

#include "util/time/clock.h"

#include <functional>
#include <optional>
#include <utility>

namespace fc {

template <class T>
class ExpectedField {
public:
    // How an expected value compares with an observed one; plain equality when absent.
    using Equals = std::function<bool(const T& expected, const T& observed)>;

    ExpectedField(const Clock& clock, Millis hold, Equals equals = {})
        : m_clock(clock)
        , m_hold(hold)
        , m_equals(std::move(equals))
    {
    }

    void expect(T value)
    {
        m_expected = std::move(value);
        m_expectedAt = m_clock.now();
    }

    void clear()
    {
        m_expected.reset();
        m_expectedAt.reset();
    }

    // The value to show for `observed`.
    T resolve(const T& observed)
    {
        if (holds(&observed))
            return *m_expected;
        clear();
        return observed;
    }

    // For values the server may leave out: an absent observation differs from any expected value.
    std::optional<T> resolve(const std::optional<T>& observed)
    {
        if (holds(observed ? &*observed : nullptr))
            return m_expected;
        clear();
        return observed;
    }

    bool isExpecting() const { return m_expected.has_value(); }
    Millis hold() const { return m_hold; }

private:
    // True while the expectation stands against `observed` (null: nothing observed).
    bool holds(const T* observed) const
    {
        if (!m_expected || !m_expectedAt)
            return false;
        if (m_clock.now() - *m_expectedAt > m_hold)
            return false;
        if (!observed)
            return true;
        const bool same = m_equals ? m_equals(*m_expected, *observed) : *m_expected == *observed;
        return !same;
    }

    const Clock& m_clock;
    Millis m_hold;
    Equals m_equals;
    std::optional<T> m_expected;
    std::optional<Millis> m_expectedAt;
};

} // namespace fc
