/*
 * Reduces an address to a base and a path in one private parser; the public functions return, join
 * or compare those parts. A rejected address yields an empty base, which stands for "no address"
 * throughout.
 */
#include "util/server_address.h"

#include <QUrl>

namespace fc {

namespace {

struct Parsed {
    QString base;
    QString path;
};

Parsed parse(const QString& address)
{
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return {};
    const QString scheme = url.scheme().toLower();
    bool secure = false;
    if (scheme == QLatin1String("wss") || scheme == QLatin1String("https"))
        secure = true;
    else if (scheme != QLatin1String("ws") && scheme != QLatin1String("http"))
        return {};
    const int defaultPort = secure ? 443 : 80;
    QString host = url.host().toLower();
    // QUrl::host() gives an IPv6 literal without its brackets; they are put back so that a port's
    // colon stays distinct from the host's own.
    if (host.contains(QLatin1Char(':')))
        host = QLatin1Char('[') + host + QLatin1Char(']');
    QString base = (secure ? QStringLiteral("https://") : QStringLiteral("http://")) + host;
    const int port = url.port(defaultPort);
    if (port != defaultPort)
        base += QLatin1Char(':') + QString::number(port);
    QString path = url.path(QUrl::FullyEncoded);
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return {base, path};
}

} // namespace

QString comparableServerBase(const QString& address)
{
    return parse(address).base;
}

QString comparableServerAddress(const QString& address)
{
    const Parsed parsed = parse(address);
    return parsed.base.isEmpty() ? QString() : parsed.base + parsed.path;
}

QString serverDisplayName(const QString& address)
{
    const QString base = parse(address).base;
    if (base.isEmpty())
        return address.trimmed();
    return base.mid(base.indexOf(QLatin1String("://")) + 3);
}

bool sameServerAddress(const QString& a, const QString& b)
{
    const QString first = comparableServerAddress(a);
    // Two texts that are no address both give an empty form; the check keeps them from counting as
    // the same server.
    return !first.isEmpty() && first == comparableServerAddress(b);
}

} // namespace fc
