/*
 * Builds the clear question and the fade's stops from the arguments alone; at height 200 the
 * opaque part ends at 144 / 200 = 0.72.
 */
#include "screens/queue/queue_header_rules.h"

#include "l10n/app_localizations.h"

#include <QColor>

namespace fc::screens {

QString clearQueueBody(int count)
{
    return l10n::AppLocalizations::queueClearBody(count);
}

QGradientStops bottomFadeStops(double height)
{
    if (height <= 2 * kBottomFadeExtent)
        return {};
    return {{0.0, QColor(0, 0, 0, 255)}, {(height - kBottomFadeExtent) / height, QColor(0, 0, 0, 255)}, {1.0, QColor(0, 0, 0, 0)}};
}

} // namespace fc::screens
