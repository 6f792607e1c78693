/*
 * Splits whole seconds by integer division and writes hours only when there are some.
 */
#include "util/library/library_duration.h"

namespace fc {

QString formatLibraryDuration(std::int64_t ms)
{
    const std::int64_t seconds = ms > 0 ? ms / 1000 : 0;
    const std::int64_t hours = seconds / 3600;
    // For 3725999 ms, 3725 / 60 is 62 and 62 % 60 leaves 2.
    const std::int64_t minutes = seconds / 60 % 60;
    const std::int64_t rest = seconds % 60;
    const QString minutesAndSeconds =
        QStringLiteral("%1:%2").arg(minutes, 2, 10, QLatin1Char('0')).arg(rest, 2, 10, QLatin1Char('0'));
    return hours > 0 ? QStringLiteral("%1:").arg(hours) + minutesAndSeconds : minutesAndSeconds;
}

} // namespace fc
