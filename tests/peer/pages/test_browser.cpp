/*
 * Fetches pages as a browser would, following redirects itself so that each address on the way is
 * recorded, and emits pageLoaded once the last answer or the failure is stored.
 */
#include "peer/pages/test_browser.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace fc::test {

namespace {
constexpr int kMaxRedirects = 10;
}

PeerTestBrowser::PeerTestBrowser(QObject* parent)
    : QObject(parent)
    , m_network(new QNetworkAccessManager(this))
{
}

void PeerTestBrowser::open(const QUrl& url)
{
    m_opened.append(url);
    m_pages.append(BrowserPage{});
    load(static_cast<int>(m_pages.size()) - 1, url, 0);
}

void PeerTestBrowser::load(int index, const QUrl& url, int hops)
{
    m_pages[index].visited.append(url);
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply* reply = m_network->get(request);
    connect(reply, &QNetworkReply::finished, this, [this, reply, index, hops] {
        reply->deleteLater();
        // Looked up by index on arrival, since m_pages may have grown and moved its entries
        // meanwhile.
        BrowserPage& page = m_pages[index];
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        const QByteArray location = reply->rawHeader("Location");
        // Ten redirects are followed, so at most eleven requests; one more redirect is kept as the
        // page itself, with its 3xx status.
        if (status.isValid() && status.toInt() / 100 == 3 && !location.isEmpty() && hops < kMaxRedirects) {
            load(index, reply->url().resolved(QUrl::fromEncoded(location)), hops + 1);
            return;
        }
        page.status = status.isValid() ? status.toInt() : 0;
        page.body = reply->readAll();
        if (!status.isValid())
            page.error = reply->errorString();
        emit pageLoaded(index);
    });
}

} // namespace fc::test
