#pragma once
// Waiting for web views: a nested event loop that checks `condition` every 10 ms until it holds or
// `limit` passes. QTest's waits starve Chromium's event pump (an 80 ms load becomes seconds).

#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <functional>

namespace fc::test {

inline bool waitOnEventLoop(const std::function<bool()>& condition, std::chrono::milliseconds limit)
{
    if (condition())
        return true;
    QEventLoop loop;
    QTimer poll;
    QTimer deadline;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (condition())
            loop.quit();
    });
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    poll.start(10);
    deadline.setSingleShot(true);
    deadline.start(limit);
    loop.exec();
    return condition();
}

} // namespace fc::test
