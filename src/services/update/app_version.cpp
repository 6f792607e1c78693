/*
 * Holds one process-wide version text and compares version texts number by number. init() fills
 * the value from a lookup and turns a failure into a log line, so it has to run before the
 * readers; until then current() and dotted() give none and currentOrFallback() gives the constant.
 * The value is a plain static without a lock.
 */
#include "services/update/app_version.h"

#include "util/log.h"

#include <QCoreApplication>
#include <QStringList>

#include <stdexcept>

#ifndef FC_BUILD_NUMBER
#define FC_BUILD_NUMBER ""
#endif

namespace fc {

namespace {

std::optional<QString>& storage()
{
    static std::optional<QString> current;
    return current;
}

QList<qint64> versionParts(const QString& version)
{
    QList<qint64> parts;
    // "1.4.2+37" gives 1, 4, 2, 37. A part counts as a whole or not at all, so "2-beta" gives 0,
    // not 2.
    for (const QString& part : QString(version).replace(QLatin1Char('+'), QLatin1Char('.')).split(QLatin1Char('.'))) {
        bool ok = false;
        const qint64 number = part.toLongLong(&ok, 10);
        parts.append(ok ? number : 0);
    }
    return parts;
}

} // namespace

void AppVersion::init(const Lookup& lookup)
{
    try {
        const PlatformVersion found = lookup();
        QString text = found.version;
        if (!found.buildNumber.isEmpty() && !text.contains(QLatin1Char('+')))
            text += QLatin1Char('+') + found.buildNumber;
        // Assigned only once the text is complete, so a lookup that throws leaves the previous
        // value in place.
        storage() = text;
    } catch (const std::exception& error) {
        log::line(QStringLiteral("[app-version] lookup failed: ") + QString::fromUtf8(error.what()));
    } catch (...) {
        log::line(QStringLiteral("[app-version] lookup failed: unknown error"));
    }
}

AppVersion::PlatformVersion AppVersion::platformLookup()
{
    const QString version = QCoreApplication::applicationVersion();
    if (version.isEmpty())
        throw std::runtime_error("the application has no version");
    return {version, QStringLiteral(FC_BUILD_NUMBER)};
}

std::optional<QString> AppVersion::current()
{
    return storage();
}

std::optional<QString> AppVersion::dotted()
{
    if (!storage())
        return std::nullopt;
    return QString(*storage()).replace(QLatin1Char('+'), QLatin1Char('.'));
}

QString AppVersion::currentOrFallback()
{
    return storage().value_or(QString::fromLatin1(kFallback));
}

void AppVersion::setCurrentForTesting(std::optional<QString> version)
{
    storage() = std::move(version);
}

bool isNewerVersion(const QString& candidate, const QString& current)
{
    const QList<qint64> offered = versionParts(candidate);
    const QList<qint64> running = versionParts(current);
    const qsizetype length = std::max(offered.size(), running.size());
    // Numeric order puts 1.10 after 1.9. "1.4" and "1.4.0" run through as equal and give false,
    // while "1.4.2+38" beats "1.4.2+37" on the fourth part.
    for (qsizetype i = 0; i < length; ++i) {
        const qint64 a = i < offered.size() ? offered[i] : 0;
        const qint64 b = i < running.size() ? running[i] : 0;
        if (a != b)
            return a > b;
    }
    return false;
}

} // namespace fc
