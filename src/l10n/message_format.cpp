#include "l10n/message_format.h"

#include <unicode/fmtable.h>
#include <unicode/locid.h>
#include <unicode/msgfmt.h>
#include <unicode/unistr.h>

#include <QChar>
#include <QTextBoundaryFinder>
#include <QHash>

#include <memory>
#include <vector>

namespace fc::l10n {

namespace {

icu::UnicodeString toIcu(QStringView text)
{
    return icu::UnicodeString(reinterpret_cast<const UChar*>(text.utf16()), static_cast<int32_t>(text.size()));
}

QString fromIcu(const icu::UnicodeString& text)
{
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

// Compiled patterns, one cache per thread (a MessageFormat is not meant to be shared across threads).
const icu::MessageFormat* compiled(QStringView pattern)
{
    thread_local QHash<QString, std::shared_ptr<icu::MessageFormat>> cache;
    const QString key = pattern.toString();
    if (auto it = cache.constFind(key); it != cache.constEnd())
        return it->get();
    UErrorCode status = U_ZERO_ERROR;
    auto format = std::make_shared<icu::MessageFormat>(toIcu(pattern), icu::Locale::getEnglish(), status);
    if (U_FAILURE(status)) {
        Q_ASSERT_X(false, "formatMessage", "pattern does not compile");
        return nullptr;
    }
    cache.insert(key, format);
    return format.get();
}

} // namespace

QString formatMessage(QStringView pattern, std::initializer_list<MessageArg> args)
{
    const icu::MessageFormat* format = compiled(pattern);
    if (!format)
        return pattern.toString();
    std::vector<icu::UnicodeString> names;
    std::vector<icu::Formattable> values;
    names.reserve(args.size());
    values.reserve(args.size());
    for (const MessageArg& arg : args) {
        names.emplace_back(icu::UnicodeString::fromUTF8(arg.name));
        if (const auto* text = std::get_if<QString>(&arg.value))
            values.emplace_back(toIcu(isolatedRun(lineHead(*text))));
        else
            values.emplace_back(static_cast<int64_t>(std::get<qint64>(arg.value)));
    }
    icu::UnicodeString out;
    UErrorCode status = U_ZERO_ERROR;
    format->format(names.data(), values.data(), static_cast<int32_t>(values.size()), out, status);
    if (U_FAILURE(status)) {
        Q_ASSERT_X(false, "formatMessage", "arguments do not fit the pattern");
        return pattern.toString();
    }
    return fromIcu(out);
}

namespace {

constexpr char16_t kLri = 0x2066, kRli = 0x2067, kFsi = 0x2068, kPdi = 0x2069;

bool opensIsolate(char16_t c) { return c == kLri || c == kRli || c == kFsi; }

// Whether a character standing outside any isolate can move the text around it.
bool movesNeighbours(char32_t c)
{
    switch (QChar::direction(c)) {
    case QChar::DirR:
    case QChar::DirAL:
    case QChar::DirAN:
    case QChar::DirB:
    case QChar::DirLRE:
    case QChar::DirRLE:
    case QChar::DirLRO:
    case QChar::DirRLO:
    case QChar::DirPDF:
        return true;
    default:
        return false;
    }
}

} // namespace

QString textHead(const QString& text, int limit)
{
    // A character is at least one code unit: a text this short has no more characters either.
    if (text.size() <= limit)
        return text;
    // Characters are looked for in a head of the text only: a few code units per character leave
    // room for marks and joined emoji. A boundary before the head's last code unit is one in the
    // whole text too.
    const QString head = text.left(qsizetype(limit) * 4 + 1);
    const bool whole = head.size() == text.size();
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, head);
    qsizetype end = 0;
    for (int count = 0; count < limit; ++count) {
        const qsizetype next = characters.toNextBoundary();
        if (next < 0)
            break;
        if (next >= head.size()) {
            if (whole)
                return text;
            break; // the head may end inside a character: cut before it
        }
        end = next;
    }
    return text.left(end) + QChar(0x2026);
}

namespace {

enum class LineForm { keep, space, drop };

LineForm lineFormOf(char16_t unit)
{
    switch (unit) {
    case u'\t':
    case u'\n':
    case 0x0B: // line tabulation
    case 0x0C: // form feed
    case u'\r':
    case 0x1C: // the file, group, record and unit separators: paragraph and segment breaks
    case 0x1D:
    case 0x1E:
    case 0x1F:
    case 0x85: // next line
    case 0x2028: // line separator
    case 0x2029: // paragraph separator
        return LineForm::space;
    default:
        return unit < 0x20 || (unit >= 0x7F && unit <= 0x9F) ? LineForm::drop : LineForm::keep;
    }
}

} // namespace

QString oneLine(const QString& text)
{
    qsizetype first = 0;
    while (first < text.size() && lineFormOf(text[first].unicode()) == LineForm::keep)
        ++first;
    if (first == text.size())
        return text;
    QString line;
    line.reserve(text.size());
    line.append(QStringView(text).left(first));
    for (qsizetype i = first; i < text.size(); ++i) {
        const QChar c = text[i];
        switch (lineFormOf(c.unicode())) {
        case LineForm::keep: line += c; break;
        case LineForm::space: line += QLatin1Char(' '); break;
        case LineForm::drop: break;
        }
    }
    return line;
}

QString lineHead(const QString& text, int limit)
{
    return oneLine(textHead(text, limit));
}

QString isolatedRun(const QString& text)
{
    // One pass: is the text safe as it stands?
    int depth = 0;
    bool moves = false;
    for (qsizetype i = 0; i < text.size() && !moves; ++i) {
        const char16_t unit = text[i].unicode();
        if (opensIsolate(unit)) {
            ++depth;
        } else if (unit == kPdi) {
            moves = depth == 0; // it would close an isolate around the text
            --depth;
        } else if (depth == 0) {
            char32_t c = unit;
            if (QChar::isHighSurrogate(unit) && i + 1 < text.size() && text[i + 1].isLowSurrogate())
                c = QChar::surrogateToUcs4(unit, text[++i].unicode());
            moves = movesNeighbours(c);
        }
    }
    if (!moves && depth == 0)
        return text;
    QString run;
    run.reserve(text.size() + 2);
    run += QChar(kFsi);
    int open = 0;
    for (const QChar c : text) {
        if (opensIsolate(c.unicode())) {
            ++open;
        } else if (c.unicode() == kPdi) {
            if (open == 0)
                continue; // it would close the run early
            --open;
        }
        run += c;
    }
    run += QString(open + 1, QChar(kPdi));
    return run;
}

QString selectKey(const QString& value, std::initializer_list<const char*> keys)
{
    const auto known = [&](QStringView candidate) {
        for (const char* key : keys)
            if (candidate == QLatin1String(key))
                return true;
        return false;
    };
    if (known(value))
        return value;
    if (const qsizetype dot = value.lastIndexOf(QLatin1Char('.')); dot >= 0) {
        const QStringView tail = QStringView(value).mid(dot + 1);
        if (known(tail))
            return tail.toString();
    }
    return QStringLiteral("other");
}

} // namespace fc::l10n
