#pragma once
// A narrow view of the player's state: each piece of the bar picks the few values it shows, and
// is told only when those change, so a position tick wakes nothing that does not show the position.

#include "audio/engine/player_state.h"
#include "state/value_holder.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>

namespace fc::screens {

using PlayerStateHolder = ValueHolder<audio::PlayerState>;

// Calls `onChange` with the selection now and again whenever a new state selects a different
// value, for as long as `owner` lives. Returns how many times it has called it, for the tests.
template <class T>
std::shared_ptr<int> watchPlayerSelection(QObject* owner, const PlayerStateHolder& holder,
                                          std::function<T(const audio::PlayerState&)> select,
                                          std::function<void(const T&)> onChange)
{
    auto calls = std::make_shared<int>(0);
    auto last = std::make_shared<std::optional<T>>();
    auto check = [&holder, select = std::move(select), onChange = std::move(onChange), last, calls] {
        T next = select(holder.value());
        if (*last && **last == next)
            return;
        *last = next;
        ++*calls;
        onChange(next);
    };
    check();
    QObject::connect(&holder, &StateHolder::changed, owner, check);
    return calls;
}

} // namespace fc::screens
