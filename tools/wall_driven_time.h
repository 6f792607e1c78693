#pragma once
// The real-time benchmarks run the client's engine on virtual time that follows the wall clock: the
// event loop runs for real while every timer of the engine sees time go by as it does outside.

#include "virtual_time.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <functional>

namespace fc::bench {

class WallDrivenTime {
public:
    explicit WallDrivenTime(test::VirtualTime& time)
        : m_time(time)
    {
        m_wall.start();
    }

    // Real time goes by; the engine's timers follow it.
    void pump(int ms)
    {
        const qint64 until = m_wall.elapsed() + ms;
        while (m_wall.elapsed() < until)
            step();
    }
    bool pumpUntil(const std::function<bool()>& condition, int limitMs)
    {
        const qint64 until = m_wall.elapsed() + limitMs;
        while (!condition() && m_wall.elapsed() < until)
            step();
        return condition();
    }

private:
    void step()
    {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        const qint64 now = m_wall.elapsed();
        m_time.advance(Millis(now - m_advanced));
        m_advanced = now;
    }

    test::VirtualTime& m_time;
    QElapsedTimer m_wall;
    qint64 m_advanced = 0;
};

} // namespace fc::bench
