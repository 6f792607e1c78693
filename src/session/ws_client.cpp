#include "session/ws_client.h"

#include "protocol/client_messages.h"
#include "protocol/decode.h"
#include "protocol/server_messages.h"
#include "services/crash/crash_reporting.h"
#include "util/time/clock.h"
#include "util/log.h"

#include <QCoreApplication>
#include <QFuture>
#include <QFutureWatcher>
#include <QStringDecoder>
#include <QThread>
#include <QWebSocket>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorosignal.h>

#include <atomic>

namespace fc {

namespace {

// Wakes the connect() coroutine. A separate object (kept alive by the coroutine) so that the
// coroutine can resume safely even when the client was destroyed while it waited.
class ConnectNotifier : public QObject {
    Q_OBJECT
signals:
    void settled();
};

// The thread the clients' sockets live on. Reading a large frame off the network, checking its
// UTF-8 and joining its fragments into one text takes the thread that does it tens of milliseconds
// at a time for a library of tens of thousands of songs, which the window must not spend: the
// window's thread sees only finished texts. Made on first use; stopped as the application object
// goes.
QThread* socketThread()
{
    static QThread* thread = nullptr;
    if (!thread) {
        thread = new QThread;
        thread->setObjectName(QStringLiteral("ws sockets"));
        thread->start();
        qAddPostRoutine([] {
            thread->quit();
            thread->wait();
            delete thread;
            thread = nullptr;
        });
    }
    return thread;
}

} // namespace

// The client's socket, on the sockets' thread. It is told what to do by queued calls and reports
// every event of the socket by a signal, which reaches the client on its own thread in the order
// the socket had them.
class WsSocketLink final : public QObject {
    Q_OBJECT
public:
    void open(const QUrl& url)
    {
        m_socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
        QObject::connect(m_socket, &QWebSocket::connected, this, [this] { emit connected(m_socket->localPort()); });
        QObject::connect(m_socket, &QWebSocket::textMessageReceived, this, &WsSocketLink::textReceived);
        QObject::connect(m_socket, &QWebSocket::binaryMessageReceived, this, [this](const QByteArray& bytes) {
            QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            QString text = decoder.decode(bytes);
            emit binaryReceived(decoder.hasError() ? QString() : std::move(text), !decoder.hasError());
        });
        QObject::connect(m_socket, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error), this,
                         [this](QAbstractSocket::SocketError error) { emit failed(error, m_socket->errorString()); });
        QObject::connect(m_socket, &QWebSocket::disconnected, this, &WsSocketLink::disconnected);
        m_socket->open(url);
    }
    void sendText(const QString& text)
    {
        if (m_socket && m_socket->state() == QAbstractSocket::ConnectedState && m_socket->sendTextMessage(text) > 0)
            m_written.fetch_add(1, std::memory_order_relaxed);
        // Released after the count of written frames: whoever sees this frame taken sees it counted.
        m_taken.fetch_add(1, std::memory_order_release);
    }
    void close()
    {
        if (m_socket && m_socket->state() != QAbstractSocket::UnconnectedState)
            m_socket->close();
    }
    void abort()
    {
        if (m_socket)
            m_socket->abort();
    }

signals:
    void connected(quint16 localPort);
    void textReceived(const QString& text);
    // A binary frame read as UTF-8 text; `readable` false when it is not UTF-8.
    void binaryReceived(const QString& text, bool readable);
    void failed(QAbstractSocket::SocketError error, const QString& reason);
    void disconnected();

public:
    // Read on the client's thread: the frames the socket was handed (written or dropped), and the
    // frames it wrote.
    std::uint64_t taken() const { return m_taken.load(std::memory_order_acquire); }
    std::uint64_t written() const { return m_written.load(std::memory_order_relaxed); }

private:
    QWebSocket* m_socket = nullptr;
    std::atomic<std::uint64_t> m_taken{0};
    std::atomic<std::uint64_t> m_written{0};
};

WsDecodeError::WsDecodeError(const std::string& cause)
    : std::runtime_error("WsDecodeError: " + cause)
    , m_cause(cause)
{
}

WsConnectError::WsConnectError(const std::string& text, std::optional<QAbstractSocket::SocketError> socketError)
    : std::runtime_error(text)
    , m_socketError(socketError)
{
}

struct WsClient::ConnectWait {
    ConnectNotifier notifier;
    bool settled = false;
    std::optional<WsConnectError> failure;
};

struct WsClient::ParseResult {
    protocol::Ptr<protocol::ServerToClientMessage> message;
    std::string error;
};

namespace {

WsClient::TextDecoder defaultDecoder()
{
    return [](std::string_view text) { return protocol::decodeServerMessage(text); };
}

} // namespace

WsClient::WsClient(QUrl url, Scheduler& scheduler, QObject* parent)
    : QObject(parent)
    , m_url(std::move(url))
    , m_scheduler(scheduler)
    , m_decoder(defaultDecoder())
{
}

WsClient::~WsClient()
{
    if (m_connectWait) {
        settleConnect(WsConnectError("Connection failed: the client was discarded", std::nullopt));
    }
    if (m_socket) {
        // Its last signals must not reach a half-destroyed client; it goes on its own thread.
        m_socket->disconnect(this);
        m_socket->deleteLater();
    }
}

void WsClient::onSocket(std::function<void(WsSocketLink&)> call)
{
    if (m_socket)
        QMetaObject::invokeMethod(m_socket, [link = m_socket, call = std::move(call)] { call(*link); }, Qt::QueuedConnection);
}

void WsClient::setTextDecoder(TextDecoder decoder)
{
    m_decoder = decoder ? std::move(decoder) : defaultDecoder();
}

QCoro::Task<> WsClient::connect()
{
    if (m_state != State::unused)
        throw WsConnectError("Connection failed: the client was already used", std::nullopt);
    m_state = State::connecting;

    auto wait = std::make_shared<ConnectWait>();
    m_connectWait = wait;

    // No subprotocols, no extra headers; TLS comes from the process's default configuration. The
    // socket lives on the sockets' thread; its events come here queued, in their order.
    m_socket = new WsSocketLink;
    m_socket->moveToThread(socketThread());
    QObject::connect(m_socket, &WsSocketLink::connected, this, [this](quint16 localPort) {
        if (m_state != State::connecting)
            return; // closed, refused or timed out first: connect() has failed already
        m_socketOpen = true;
        m_localPort = localPort;
        m_state = State::handover;
        emit socketReady();
        settleConnect(std::nullopt);
    });
    QObject::connect(m_socket, &WsSocketLink::textReceived, this, &WsClient::onText);
    QObject::connect(m_socket, &WsSocketLink::binaryReceived, this, &WsClient::onBinary);
    QObject::connect(m_socket, &WsSocketLink::failed, this, &WsClient::onSocketError);
    QObject::connect(m_socket, &WsSocketLink::disconnected, this, &WsClient::onDisconnected);

    m_readyTimer = m_scheduler.singleShot(kReadyLimit, [this] {
        // The half-open socket is closed; the failure reads as a network time-out.
        m_state = State::refused;
        settleConnect(WsConnectError("Connection timed out: the server was not ready within 10 s",
                                     QAbstractSocket::SocketTimeoutError));
        onSocket([](WsSocketLink& link) { link.abort(); });
    });
    onSocket([url = m_url](WsSocketLink& link) { link.open(url); });

    QPointer<WsClient> self(this);
    if (!wait->settled)
        co_await qCoro(&wait->notifier, &ConnectNotifier::settled);

    // The resume is queued, so the client may have been closed or destroyed even after the socket
    // became ready: only `wait` is known to be alive here.
    if (wait->failure)
        throw *wait->failure;
    if (!self)
        throw WsConnectError("Connection failed: the client was discarded", std::nullopt);
    if (m_state == State::ended)
        throw WsConnectError("Connection failed: the client was closed", std::nullopt);

    // Frames that arrived since the socket became ready wait until the caller, which resumes right
    // after this returns, has connected to the signals. A socket that ended meanwhile has its end
    // waiting among them.
    if (m_state == State::handover)
        m_state = State::open;
    QMetaObject::invokeMethod(this, &WsClient::pump, Qt::QueuedConnection);
}

void WsClient::settleConnect(std::optional<WsConnectError> failure)
{
    auto wait = std::move(m_connectWait);
    m_connectWait.reset();
    // Cancelled, not destroyed: this may run inside the timer's own callback.
    if (m_readyTimer)
        m_readyTimer->cancel();
    if (!wait || wait->settled)
        return;
    wait->settled = true;
    wait->failure = std::move(failure);
    emit wait->notifier.settled();
}

bool WsClient::send(const protocol::ClientToServerMessage& message)
{
    return sendJson(message.toJson());
}

bool WsClient::sendJson(const protocol::Json& value)
{
    if ((m_state != State::open && m_state != State::handover) || !m_socket)
        return false;
    return sendText(QString::fromStdString(protocol::field::dump(value)));
}

bool WsClient::sendText(const QString& text)
{
    if (!m_socketOpen) {
        // The socket is already going away; nothing more can be sent on it. (During the hand-over
        // its end waits among the frames and moves the state on once they flow.)
        if (m_state == State::open)
            m_state = State::closing;
        return false;
    }
    onSocket([text](WsSocketLink& link) { link.sendText(text); });
    ++m_sent;
    return true;
}

std::uint64_t WsClient::framesWritten() const
{
    // writing() first: once the socket has taken every frame, its count of written ones is final.
    return m_socket ? m_socket->written() : 0;
}

bool WsClient::writing() const
{
    return m_socket && m_socket->taken() < m_sent;
}

void WsClient::close()
{
    // During the hand-over the state stays until the stream ends below, so no waiting frame is
    // delivered on the way.
    if (m_state == State::unused || m_state == State::connecting)
        m_state = State::refused;
    else if (m_state == State::open)
        m_state = State::closing;
    if (m_connectWait) {
        settleConnect(WsConnectError("Connection failed: the client was closed", std::nullopt));
        onSocket([](WsSocketLink& link) { link.abort(); });
    } else {
        onSocket([](WsSocketLink& link) { link.close(); });
    }
    m_socketOpen = false;
    endStream();
}

void WsClient::onSocketError(QAbstractSocket::SocketError error, const QString& reason)
{
    if (m_state == State::connecting || m_state == State::refused) {
        m_state = State::refused;
        const bool tls = error == QAbstractSocket::SslHandshakeFailedError
            || error == QAbstractSocket::SslInternalError || error == QAbstractSocket::SslInvalidUserDataError;
        // Network failures carry a common prefix; TLS failures keep their own text.
        const QString text = tls ? reason : QStringLiteral("Connection failed: ") + reason;
        settleConnect(WsConnectError(text.toStdString(), error));
        return;
    }
    enqueue({Item::Kind::Failure, reason});
}

void WsClient::onDisconnected()
{
    m_socketOpen = false;
    if (m_state == State::connecting || m_state == State::refused) {
        m_state = State::refused;
        settleConnect(WsConnectError("Connection failed: the connection closed before it was ready",
                                     QAbstractSocket::RemoteHostClosedError));
        return;
    }
    // Frames that arrived before the end are still delivered, then the stream ends.
    if (m_state == State::open)
        m_state = State::closing;
    enqueue({Item::Kind::End, {}});
}

void WsClient::onText(const QString& text)
{
    enqueue({Item::Kind::Text, text});
}

void WsClient::onBinary(const QString& text, bool readable)
{
    if (!readable) {
        // Not delivered, and not a decode error of the stream: a peer that sends such bytes is
        // broken, so crash reports should see it. Later frames go on normally.
        reportCaughtError(WsDecodeError("a binary frame is not valid UTF-8"), QStringLiteral("ws binary frame"));
        return;
    }
    enqueue({Item::Kind::Text, text});
}

void WsClient::enqueue(Item item)
{
    if (m_state == State::ended)
        return;
    m_queue.push_back(std::move(item));
    pump();
}

void WsClient::pump()
{
    if (m_pumping || m_busy || m_state == State::handover)
        return;
    m_pumping = true;
    QPointer<WsClient> self(this);
    while (!m_queue.empty() && m_state != State::ended && !m_busy) {
        Item item = std::move(m_queue.front());
        m_queue.pop_front();
        switch (item.kind) {
        case Item::Kind::Text:
            if (item.text.size() < kWorkerThreshold) {
                deliver(decodeFrame(m_decoder, item.text));
            } else {
                m_busy = true;
                // The watcher goes with the client, so a client destroyed while its frame is
                // decoded hears nothing of it (a continuation would look for it from the worker).
                auto* watcher = new QFutureWatcher<ParseResult>(this);
                QObject::connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
                    watcher->deleteLater();
                    m_busy = false;
                    QPointer<WsClient> alive(this);
                    deliver(watcher->result());
                    if (alive)
                        pump();
                });
                watcher->setFuture(QtConcurrent::run(
                    [decoder = m_decoder, text = std::move(item.text)]() mutable { return decodeFrame(decoder, std::move(text)); }));
            }
            break;
        case Item::Kind::Failure:
            emit failed(item.text);
            break;
        case Item::Kind::End:
            endStream();
            break;
        }
        if (!self)
            return; // a listener destroyed the client
    }
    m_pumping = false;
}

void WsClient::deliver(ParseResult result)
{
    if (m_state == State::ended)
        return; // the stream ended while this frame was being decoded
    if (!result.message) {
        emit decodeError(WsDecodeError(result.error));
        return;
    }
    emit messageReceived(std::move(result.message));
}

void WsClient::endStream()
{
    if (m_state == State::ended)
        return;
    m_state = State::ended;
    m_queue.clear();
    emit ended();
}

// Text to a finished message, on the UI thread or on the worker. Never throws.
WsClient::ParseResult WsClient::decodeFrame(const TextDecoder& decoder, QString text)
{
    try {
        std::string utf8 = text.toStdString();
        text = QString(); // a library's text is tens of megabytes: only one form of it is kept
        auto message = decoder(utf8);
        if (!message)
            return {nullptr, "no message"};
        return {std::move(message), {}};
    } catch (const std::exception& error) {
        return {nullptr, error.what()};
    } catch (...) {
        // Anything else thrown on the worker would stay in the future unread and stall the queue.
        return {nullptr, "an unknown failure while decoding"};
    }
}

} // namespace fc

#include "ws_client.moc"
