/*
 * Wraps text in Unicode isolate marks, and builds the localised tempo label that is wrapped
 * likewise.
 */
#include "util/library/bidi.h"

#include "l10n/app_localizations.h"

namespace fc {

QString bidiIsolate(const QString& text)
{
    if (text.isEmpty())
        return text;
    return QChar(0x2068) + text + QChar(0x2069);
}

QString bidiIsolateValue(int bpm)
{
    return bidiIsolate(l10n::AppLocalizations::bpmValue(QString::number(bpm)));
}

} // namespace fc
