/*
 * Cancels the timer at once, but leaves its destruction to a queued empty call that holds the last
 * reference.
 */
#include "util/time/pause.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace fc {

void retireLater(std::unique_ptr<Timer> timer)
{
    if (!timer)
        return;
    timer->cancel();
    std::shared_ptr<Timer> parked(std::move(timer));
    QMetaObject::invokeMethod(QCoreApplication::instance(), [parked] {}, Qt::QueuedConnection);
}

} // namespace fc
