/*
 * Counts mounted library screens and picks the address for a join QR code; the two listener hooks
 * finish without doing anything.
 */
#include "state/pending_links.h"

#include <QUrl>

namespace fc {

LibraryMountedNotifier::LibraryMountedNotifier(QObject* parent)
    : ValueHolder(false, parent)
{
}

void LibraryMountedNotifier::registerScreen()
{
    ++m_count;
    replace(m_count > 0);
}

void LibraryMountedNotifier::unregisterScreen()
{
    // Needs an earlier registerScreen for each call; with two screens mounted, one leaving gives 1
    // and the value stays true.
    --m_count;
    replace(m_count > 0);
}

QCoro::Task<> initDeepLinkListener(AppContext&)
{
    co_return;
}

QCoro::Task<> initShareIntentListener(AppContext&)
{
    co_return;
}

QString joinQrBase(const QString& base, const std::optional<QString>& lanOrigin)
{
    const QUrl url(base, QUrl::StrictMode);
    // An address that fails strict parsing gets an empty host, matches no loopback name and is
    // returned unchanged.
    const QString host = url.isValid() ? url.host() : QString();
    const bool loopback = host == QLatin1String("127.0.0.1") || host == QLatin1String("localhost") || host == QLatin1String("::1");
    if (loopback && lanOrigin && !lanOrigin->isEmpty())
        return *lanOrigin;
    return base;
}

} // namespace fc
