/*
 * Wraps text in Unicode isolate marks (U+2068 and U+2069); empty text stays empty.
 */
#include "util/bidi.h"

namespace fc {

QString bidiIsolate(const QString& text)
{
    if (text.isEmpty())
        return text;
    return QChar(0x2068) + text + QChar(0x2069);
}

QString bidiIsolateValue(int bpm)
{
    return bidiIsolate(QString::number(bpm) + QStringLiteral(" BPM"));
}

} // namespace fc
