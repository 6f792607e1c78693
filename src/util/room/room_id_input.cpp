/*
 * Works out what to join from typed or pasted text, trying a join code first, then a link's query,
 * then its path, and last the trimmed text itself. isCompleteJoinCode and roomIdFromInput share
 * compactCode and one pattern, so they agree on what a code is. formatEditUpdate stands apart and
 * changes only letter case during typing.
 */
#include "util/room/room_id_input.h"

#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

namespace fc {
namespace {

// Codes avoid letters and digits that read alike (I, L, O, 0, 1).
const QRegularExpression& joinCodePattern()
{
    static const QRegularExpression pattern(QStringLiteral("^[A-HJ-KM-NP-Z2-9]{6}$"));
    return pattern;
}

QString compactCode(const QString& input)
{
    QString compact;
    for (const QChar c : input.trimmed()) {
        // U+FEFF is not a space to isSpace, so it is named separately. "abc-2 3d" becomes
        // "ABC23D".
        if (!c.isSpace() && c != u'-' && c != QChar(0xFEFF))
            compact.append(c);
    }
    return compact.toUpper();
}

std::optional<QString> nonEmptyTrimmed(const QString& value)
{
    const QString trimmed = value.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

} // namespace

bool isCompleteJoinCode(const QString& input)
{
    return joinCodePattern().match(compactCode(input)).hasMatch();
}

std::optional<QString> roomIdFromInput(const QString& input)
{
    const QString trimmed = input.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    // Tested before the link, because a bare code also parses as a relative URL and would then
    // come back without being compacted.
    const QString code = compactCode(trimmed);
    if (joinCodePattern().match(code).hasMatch())
        return code;

    const QUrl url(trimmed, QUrl::TolerantMode);
    if (!url.isValid())
        return trimmed;

    const QUrlQuery query(url);
    // "room" wins over "join"; a blank value falls through to the next key and then to the path.
    for (const QString& key : {QStringLiteral("room"), QStringLiteral("join")}) {
        if (!query.hasQueryItem(key))
            continue;
        if (auto id = nonEmptyTrimmed(query.queryItemValue(key, QUrl::FullyDecoded)))
            return id;
    }

    QStringList segments = url.path(QUrl::FullyDecoded).split(u'/');
    if (!segments.isEmpty() && segments.first().isEmpty())
        segments.removeFirst();
    // "/join/abc" gives "abc"; a "join" with no segment after it, or a blank one, yields no id
    // here.
    const qsizetype join = segments.indexOf(QStringLiteral("join"));
    if (join >= 0 && join + 1 < segments.size()) {
        if (auto id = nonEmptyTrimmed(segments.at(join + 1)))
            return id;
    }
    // A plain room id ends up here, with its letter case kept.
    return trimmed;
}

JoinCodeCapsFormatter::Value JoinCodeCapsFormatter::formatEditUpdate(const Value& oldValue, const Value& newValue)
{
    Q_UNUSED(oldValue);
    static const QRegularExpression linkPunctuation(QStringLiteral("[/:.?=]"));
    // Eight characters leave room for a six-character code and two separators.
    if (newValue.text.size() > 8 || newValue.text.contains(linkPunctuation))
        return newValue;
    const QString upper = newValue.text.toUpper();
    if (upper == newValue.text)
        return newValue;
    // Copied whole so that the selection and the composing range carry over.
    Value formatted = newValue;
    formatted.text = upper;
    return formatted;
}

} // namespace fc
