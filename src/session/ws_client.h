#pragma once
// WsClient: one WebSocket connection to the server, for exactly one socket lifetime.
//
// Outgoing client messages become JSON text frames; incoming frames become decoded server messages,
// emitted strictly in arrival order. The socket itself lives on a thread of its own, so the window's
// thread never reads, checks or joins the bytes of a frame: it gets each frame as one text. Frames of
// 16384 UTF-16 code units or more are decoded whole (text to finished, immutable records) on a
// worker thread, so that a large room or library frame does not stall the UI: the UI thread only
// dispatches the finished message. One decode chain serialises everything: at most one frame is
// being decoded at a time and a small frame waits for a large one ahead of it.
//
// Signals stand for the stream of server messages:
//   messageReceived  each decoded message
//   decodeError      a frame that is not JSON, not an object, or not a known message (the
//                    connection stays open)
//   failed           a socket failure while open (the session treats it as a drop)
//   ended            the end of the stream; emitted exactly once, after the frames that arrived
//                    before the socket's end (or at once on close())
//
// Calling order: construct, connect(), connect the signals, any number of send(), close().
// The socket writes what send() hands it on its own thread, a moment later: framesSent(),
// framesWritten() and writing() tell how far it has come, so a test can know when its peer can
// have everything the client sent.
// TLS: the socket takes the process's default QSslConfiguration (trust roots set at start-up).

#include "protocol/json_fields.h"

#include <QAbstractSocket>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace fc::protocol {
class ClientToServerMessage;
class ServerToClientMessage;
} // namespace fc::protocol

namespace fc {

class Scheduler;
class Timer;
class WsSocketLink;

// A frame that could not be decoded. The text form is "WsDecodeError: " followed by the cause.
class WsDecodeError : public std::runtime_error {
public:
    explicit WsDecodeError(const std::string& cause);
    const std::string& cause() const { return m_cause; }
    QString text() const { return QString::fromStdString(what()); }

private:
    std::string m_cause;
};

// connect() failed: the socket could not be opened, was not ready in time, or the client was
// closed first. Failures of the network itself read "Connection failed: ..." or "Connection timed
// out ..." so the session can tell them from TLS and protocol failures by their text.
class WsConnectError : public std::runtime_error {
public:
    WsConnectError(const std::string& text, std::optional<QAbstractSocket::SocketError> socketError);
    // The socket's error code, none for the ready limit and for a client closed while connecting.
    std::optional<QAbstractSocket::SocketError> socketError() const { return m_socketError; }
    QString text() const { return QString::fromStdString(what()); }

private:
    std::optional<QAbstractSocket::SocketError> m_socketError;
};

class WsClient : public QObject {
    Q_OBJECT
public:
    // Text to a server message, throwing a DecodeError (or any exception) for a frame it cannot
    // read. Called on a worker thread for large frames, so it must be thread-safe.
    using TextDecoder = std::function<protocol::Ptr<protocol::ServerToClientMessage>(std::string_view text)>;

    // Frames of this many UTF-16 code units or more are decoded on the worker.
    static constexpr qsizetype kWorkerThreshold = 16384;
    // How long connect() waits for the socket to be ready.
    static constexpr std::chrono::milliseconds kReadyLimit{10'000};

    // An unconnected client for a "ws" or "wss" address. The scheduler times the ready limit.
    WsClient(QUrl url, Scheduler& scheduler, QObject* parent = nullptr);
    ~WsClient() override;

    const QUrl& url() const { return m_url; }

    // Opens the socket and waits until it is ready, at most kReadyLimit. Throws WsConnectError.
    // A client connects once; it never reopens.
    QCoro::Task<> connect();

    // Hands the message to the socket as one JSON text frame. False before connect(), after close()
    // or the socket's end, and when the socket refuses because it is closed (the client then counts
    // as closed).
    bool send(const protocol::ClientToServerMessage& message);
    // The same for an already built JSON value.
    bool sendJson(const protocol::Json& value);

    // No more sends; closes the socket (close frame) and ends the stream at once unless it has ended.
    // Frames still being decoded are dropped.
    void close();

    // Where the client is in its one socket lifetime.
    enum class State {
        unused,     // made; connect() not called yet
        connecting, // the socket opens, for at most kReadyLimit
        handover,   // ready; frames wait until connect()'s caller has resumed and connected the signals
        open,       // ready; frames flow and sends go out
        refused,    // the socket was not ready: failed, timed out, or ended first (connect() throws)
        closing,    // no more sends; frames that arrived before the socket's end are still delivered
        ended,      // ended() was emitted; nothing more happens
    };
    State state() const { return m_state; }

    bool isClosed() const { return m_state == State::refused || m_state == State::closing || m_state == State::ended; }

    // Frames handed to the socket by send() (those it returned true for).
    std::uint64_t framesSent() const { return m_sent; }
    // Of those, the frames the socket has written out. A frame the socket could no longer write
    // (it had closed meanwhile) is not counted.
    std::uint64_t framesWritten() const;
    // Some frame handed to the socket has not been written (or dropped) by it yet.
    bool writing() const;

    // The socket's own port on this machine, from the moment it is ready to the client's end (0
    // before): what the server sees the socket come from, and so how a test peer tells it apart.
    quint16 localPort() const { return m_localPort; }

    // Replaces the decoder (by default protocol::decodeServerMessage), for a test.
    void setTextDecoder(TextDecoder decoder);

signals:
    // The socket is ready; connect() resumes on a later turn.
    void socketReady();
    void messageReceived(fc::protocol::Ptr<fc::protocol::ServerToClientMessage> message);
    void decodeError(const fc::WsDecodeError& error);
    void failed(const QString& text);
    void ended();

private:
    struct ConnectWait;
    struct ParseResult;
    // One entry of the decode chain, in arrival order.
    struct Item {
        enum class Kind { Text, Failure, End };
        Kind kind;
        QString text;
    };

    static ParseResult decodeFrame(const TextDecoder& decoder, QString text);
    void settleConnect(std::optional<WsConnectError> failure);
    void onText(const QString& text);
    void onBinary(const QString& text, bool readable);
    void onSocketError(QAbstractSocket::SocketError error, const QString& reason);
    void onDisconnected();
    void enqueue(Item item);
    void pump();
    void deliver(ParseResult result);
    void endStream();
    bool sendText(const QString& text);
    // Runs `call` on the socket's own thread, after the calls made before it.
    void onSocket(std::function<void(WsSocketLink&)> call);

    QUrl m_url;
    Scheduler& m_scheduler;
    WsSocketLink* m_socket = nullptr;
    // Between the socket's connected and disconnected (or close()), as the socket last told.
    bool m_socketOpen = false;
    std::unique_ptr<Timer> m_readyTimer;
    std::shared_ptr<ConnectWait> m_connectWait;
    State m_state = State::unused;
    // The decode chain: a frame is being decoded on the worker; pump() is running.
    bool m_busy = false;
    bool m_pumping = false;
    std::deque<Item> m_queue;
    TextDecoder m_decoder;
    std::uint64_t m_sent = 0;
    quint16 m_localPort = 0;
};

} // namespace fc
