/*
 * Lets the held number rise by one when enough time has passed since the last rise, and builds the
 * view key from that number.
 */
#include "audio/bridges/web_view_host_epoch.h"

#include "util/log.h"

namespace fc::audio {

WebViewHostEpoch::WebViewHostEpoch(QString tag, const Clock& clock, QObject* parent)
    : ValueHolder<int>(0, parent)
    , m_tag(std::move(tag))
    , m_clock(clock)
{
}

bool WebViewHostEpoch::remountDue() const
{
    // Without an earlier remount one is due at once; after 2999 ms it is refused, after 3000 ms
    // allowed.
    return !m_lastRemount || m_clock.now() - *m_lastRemount >= kMinInterval;
}

bool WebViewHostEpoch::remount(const QString& reason)
{
    if (!remountDue())
        return false;
    m_lastRemount = m_clock.now();
    log::line(QStringLiteral("[") + m_tag + QStringLiteral("] remounting WebView: ") + reason);
    replace(value() + 1);
    return true;
}

QString WebViewHostEpoch::viewKey() const
{
    return m_tag + QStringLiteral("-webview-") + QString::number(value());
}

} // namespace fc::audio
