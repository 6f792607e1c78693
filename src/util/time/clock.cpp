#include "util/time/clock.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <limits>

namespace fc {

namespace {

class QtTimer final : public Timer {
public:
    QtTimer(Millis interval, bool repeat, std::function<void()> callback)
        : m_timer(new QTimer)
    {
        m_timer->setTimerType(Qt::PreciseTimer);
        m_timer->setSingleShot(!repeat);
        // QTimer counts in int milliseconds: a longer delay (some 24 days) would wrap around and fire
        // early; it waits the longest QTimer can, and a negative one fires at once.
        m_timer->setInterval(std::clamp<Millis>(interval, Millis(0), Millis(std::numeric_limits<int>::max())));
        QObject::connect(m_timer, &QTimer::timeout, m_timer, std::move(callback));
        m_timer->start();
    }
    ~QtTimer() override { delete m_timer; }
    QtTimer(const QtTimer&) = delete;
    QtTimer& operator=(const QtTimer&) = delete;

    void cancel() override { m_timer->stop(); }
    bool isActive() const override { return m_timer->isActive(); }

private:
    QTimer* m_timer;
};

} // namespace

Millis SystemScheduler::now() const
{
    return std::chrono::duration_cast<Millis>(std::chrono::steady_clock::now().time_since_epoch());
}

std::int64_t SystemScheduler::wallMs() const
{
    return std::chrono::duration_cast<Millis>(std::chrono::system_clock::now().time_since_epoch()).count();
}

std::unique_ptr<Timer> SystemScheduler::singleShot(Millis delay, std::function<void()> callback)
{
    return std::make_unique<QtTimer>(delay, false, std::move(callback));
}

std::unique_ptr<Timer> SystemScheduler::repeating(Millis interval, std::function<void()> callback)
{
    return std::make_unique<QtTimer>(interval, true, std::move(callback));
}

} // namespace fc
