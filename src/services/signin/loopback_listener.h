#pragma once
// LoopbackListener: the one-shot HTTP listener on 127.0.0.1 that receives the browser's redirect at
// the end of a browser sign-in.
//
// It reads one request per connection (request line and headers, at most 16 KiB) and hands it out
// through requestReceived() without answering it: the receiver answers when it knows the outcome,
// so the browser's page reports the final result. Answering writes the page and closes the
// connection gracefully; the answered socket outlives the listener until its bytes are out.
// closeNow() stops listening and drops every connection that has not been answered.

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>
#include <utility>

class QTcpServer;
class QTcpSocket;

namespace fc {

// One request the listener received. Answer it once; later answers are ignored.
class LoopbackRequest {
public:
    LoopbackRequest(QTcpSocket* socket, QString method, QString path, QList<std::pair<QString, QString>> query);

    const QString& method() const { return m_method; }
    // The path as on the request line, without the query (not decoded).
    const QString& path() const { return m_path; }
    // Query parameters, form-decoded ("+" is a blank), in order.
    const QList<std::pair<QString, QString>>& query() const { return m_query; }
    // The first value of that parameter.
    std::optional<QString> queryValue(const QString& key) const;

    // Writes an HTML page with the status and closes the connection. Write errors are ignored.
    void respondHtml(int status, const QString& html);
    bool answered() const { return m_answered; }

private:
    QPointer<QTcpSocket> m_socket;
    QString m_method;
    QString m_path;
    QList<std::pair<QString, QString>> m_query;
    bool m_answered = false;
};

class LoopbackListener : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype kMaxRequestBytes = 16 * 1024;

    explicit LoopbackListener(QObject* parent = nullptr);
    ~LoopbackListener() override;

    // Binds 127.0.0.1 on a port the system picks. False when that fails.
    bool listen();
    quint16 port() const;
    // Stops listening and drops every connection that has not been answered.
    void closeNow();

signals:
    void requestReceived(std::shared_ptr<fc::LoopbackRequest> request);
    // The listener failed (for example, it could not accept a connection).
    void failed(const QString& text);

private:
    void onNewConnection();
    void onReadable(QTcpSocket* socket);

    QTcpServer* m_server;
};

// The page the browser shows at the end: a small self-contained UTF-8 HTML card on a dark
// background, the heading repeated as the title. `paragraph` is escaped here.
QString loopbackResultPage(const QString& heading, const QString& paragraph);
// Text made safe to place inside HTML element content or an attribute.
QString htmlEscaped(const QString& text);

} // namespace fc
