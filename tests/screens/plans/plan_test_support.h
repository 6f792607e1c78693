#pragma once
// What the plans' tests share: the answer of an operation collected while the test drives the event
// loop, letting posted work and deferred deletes run, driving virtual time until a condition holds,
// and the dialog open over a window.

#include "ui/overlays/app_sheet.h"
#include "virtual_time.h"

#include <QCoreApplication>
#include <QTest>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace fc::test {

// An operation's result once it has finished; a task without a result answers true.
template <class T>
struct TaskAnswer {
    bool done = false;
    std::optional<T> value;
};

template <class T>
std::shared_ptr<TaskAnswer<T>> collect(QCoro::Task<T>&& task)
{
    auto answer = std::make_shared<TaskAnswer<T>>();
    task.then([answer](T value) {
        answer->value = std::move(value);
        answer->done = true;
    });
    return answer;
}

inline std::shared_ptr<TaskAnswer<bool>> collect(QCoro::Task<>&& task)
{
    auto answer = std::make_shared<TaskAnswer<bool>>();
    task.then([answer] {
        answer->value = true;
        answer->done = true;
    });
    return answer;
}

// Runs what is posted, deletions included.
inline void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Lets the network answer, moving virtual time on by 100 ms whenever nothing happened for a moment,
// until `done` or after `steps` such steps.
inline bool drive(VirtualTime& time, const std::function<bool()>& done, int steps = 150)
{
    using namespace std::chrono_literals;
    for (int i = 0; i < steps && !done(); ++i) {
        if (!QTest::qWaitFor(done, 20))
            time.advance(100ms);
    }
    settle();
    return done();
}

// The alert or prompt open over `window`, if any.
inline ui::ModalOverlay* openDialog(const QWidget& window)
{
    for (auto* overlay : window.findChildren<ui::ModalOverlay*>(QStringLiteral("dialogOverlay")))
        if (!overlay->isClosed())
            return overlay;
    return nullptr;
}

} // namespace fc::test
