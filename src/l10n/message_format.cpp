#include "l10n/message_format.h"

#include <unicode/fmtable.h>
#include <unicode/locid.h>
#include <unicode/msgfmt.h>
#include <unicode/unistr.h>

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
            values.emplace_back(toIcu(*text));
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
