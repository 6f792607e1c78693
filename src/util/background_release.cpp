/*
 * Drops the reference on Qt's global thread pool, so a last one is freed there.
 */
#include "util/background_release.h"

#include <QThreadPool>

namespace fc::detail {

void releaseOnWorker(std::shared_ptr<const void> last)
{
    QThreadPool::globalInstance()->start([last = std::move(last)]() mutable { last.reset(); });
}

} // namespace fc::detail
