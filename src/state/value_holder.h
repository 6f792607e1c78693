#pragma once
// State holders: the observable application state that screens and the playback engine watch.
//
// A holder owns one immutable value and replaces it whole; it emits changed() only when the new
// value differs from the old one under its equality policy, so watchers never wake for nothing.
//  - ValueHolder<T, Equal>    read-only from outside; subclasses write through replace().
//  - SettableHolder<T, Equal> a holder whose value any owner of a reference may set.
//  - DerivedValue<T, Equal>   recomputes from declared input holders, notifying only on a change.
//  - NeverEqual               the equality policy of event holders: every delivery notifies, even
//                             of a value equal to the last one.
// Records are held as shared pointers to const, so the default policy compares them by identity:
// every record that arrives from the server reaches the watchers, while re-setting the very same
// shared value (an already-cleared list) tells nobody.
// Everything runs on the UI thread.

#include <QObject>

#include <functional>
#include <initializer_list>
#include <utility>

namespace fc {

class StateHolder : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    void changed();
};

struct NeverEqual {
    template <class T>
    bool operator()(const T&, const T&) const
    {
        return false;
    }
};

template <class T, class Equal = std::equal_to<T>>
class ValueHolder : public StateHolder {
public:
    using Value = T;

    explicit ValueHolder(T initial, QObject* parent = nullptr)
        : StateHolder(parent)
        , m_value(std::move(initial))
    {
    }

    const T& value() const { return m_value; }

protected:
    // Replaces the value whole and notifies when it differs; true when it did.
    bool replace(T next)
    {
        if (Equal{}(m_value, next))
            return false;
        m_value = std::move(next);
        emit changed();
        return true;
    }

    // Notifies the watchers without a change of value (for the few rules that ask for it).
    void notify() { emit changed(); }

private:
    T m_value;
};

template <class T, class Equal = std::equal_to<T>>
class SettableHolder : public ValueHolder<T, Equal> {
public:
    using ValueHolder<T, Equal>::ValueHolder;

    bool set(T next) { return this->replace(std::move(next)); }
};

template <class T, class Equal = std::equal_to<T>>
class DerivedValue : public ValueHolder<T, Equal> {
public:
    // `compute` reads the inputs; it runs now and again whenever one of them changes.
    DerivedValue(std::function<T()> compute, std::initializer_list<const StateHolder*> inputs, QObject* parent = nullptr)
        : ValueHolder<T, Equal>(compute(), parent)
        , m_compute(std::move(compute))
    {
        for (const StateHolder* input : inputs)
            QObject::connect(input, &StateHolder::changed, this, [this] { this->replace(m_compute()); });
    }

private:
    std::function<T()> m_compute;
};

} // namespace fc
