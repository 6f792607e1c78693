#include "util/library/track_naming.h"

#include <QRegularExpression>

namespace fc {

QString fileExtension(const QString& fileName)
{
    const qsizetype dot = fileName.lastIndexOf(u'.');
    if (dot <= 0)
        return {};
    return fileName.mid(dot);
}

ParsedTrackName parseOrderedFilename(const QString& fileName)
{
    // \z rather than $: a trailing line break must not be swallowed by "$" matching before it.
    // The blank class spells out the Unicode spaces so that non-breaking spaces count as blanks.
    static const QRegularExpression numbered(QStringLiteral(
        "^([0-9]+)[\\s\\x{00A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}\\x{3000}\\x{FEFF}]*-"
        "[\\s\\x{00A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}\\x{3000}\\x{FEFF}]*(.+)\\z"));

    const QString extension = fileExtension(fileName);
    const QString base = fileName.left(fileName.size() - extension.size());
    const QRegularExpressionMatch match = numbered.match(base);
    if (match.hasMatch()) {
        bool ok = false;
        const qint64 number = match.captured(1).toLongLong(&ok);
        const QString title = match.captured(2).trimmed();
        if (ok && !title.isEmpty())
            return {title + extension, number};
    }
    return {fileName, std::nullopt};
}

} // namespace fc
