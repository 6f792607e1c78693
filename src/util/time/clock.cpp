#include "util/time/clock.h"

#include <QPointer>
#include <QTimer>

namespace fc {

namespace {

class QtTimer final : public Timer {
public:
    QtTimer(Millis interval, bool repeat, std::function<void()> callback)
        : m_timer(new QTimer)
    {
        m_timer->setTimerType(Qt::PreciseTimer);
        m_timer->setSingleShot(!repeat);
        m_timer->setInterval(interval);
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
