#pragma once
// What tests with real web views (WebEngine offscreen) share: the shared GL contexts WebEngine needs
// before the application object exists, and a wait that keeps Chromium's event pump running.

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <functional>

namespace fc::test {

// Set while the test binary starts, before main() makes the application object; a test asserts it
// so that the flag is in the binary.
inline const bool kWebEngineContexts = [] {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    return true;
}();

// Checks `condition` every 10 ms on a nested event loop until it holds or `limit` passes. QTest's
// waits starve Chromium's event pump (an 80 ms load becomes seconds).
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
