#pragma once
// PeerTestBrowser: a stand-in for the user's browser. It loads an address, follows redirects (up to
// ten, as a browser would, across hosts and ports) and keeps the final page of every load.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

namespace fc::test {

struct BrowserPage {
    QList<QUrl> visited; // every address loaded, the redirects' targets included
    int status = 0;      // of the final answer; 0 when no answer came
    QByteArray body;
    QString error;       // why the load failed, when it did

    QUrl url() const { return visited.isEmpty() ? QUrl() : visited.last(); }
};

class PeerTestBrowser : public QObject {
    Q_OBJECT
public:
    explicit PeerTestBrowser(QObject* parent = nullptr);

    // Starts loading; the page arrives with pageLoaded().
    void open(const QUrl& url);
    const QList<BrowserPage>& pages() const { return m_pages; }
    const QList<QUrl>& opened() const { return m_opened; }

signals:
    void pageLoaded(int index);

private:
    void load(int index, const QUrl& url, int hops);

    QNetworkAccessManager* m_network;
    QList<QUrl> m_opened;
    QList<BrowserPage> m_pages;
};

} // namespace fc::test
