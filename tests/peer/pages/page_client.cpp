/*
 * Acts as a player page over a WebSocket, keeping playback as a stored position, the clock time it
 * was taken at, and a rate. Once connected it sends a hello; after that, incoming commands change
 * the state and most are answered with a report. No timer runs, as the position is worked out
 * whenever it is asked for. Code that changes the rate or the playing flag must settle the
 * position first, or time already passed would be counted under the new values.
 */
#include "peer/pages/page_client.h"

#include <QWebSocket>

#include <algorithm>

namespace fc::test {

using protocol::Json;

PeerPageClient::PeerPageClient(const Clock& clock, QObject* parent)
    : QObject(parent)
    , m_clock(clock)
{
}

PeerPageClient::~PeerPageClient()
{
    close();
}

void PeerPageClient::open(const QUrl& sessionUrl, const std::string& userId, const std::string& bridge)
{
    // Drops any earlier socket first. Playback state and the command list carry over to the new
    // connection.
    close();
    m_userId = userId;
    m_bridge = bridge;
    m_socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    connect(m_socket, &QWebSocket::connected, this, [this] {
        Json hello = Json::object();
        hello["type"] = "player_page_hello";
        hello["bridge"] = m_bridge;
        hello["userId"] = m_userId;
        send(hello);
    });
    connect(m_socket, &QWebSocket::textMessageReceived, this, &PeerPageClient::onMessage);
    m_socket->open(sessionUrl);
}

void PeerPageClient::close()
{
    if (!m_socket)
        return;
    // Disconnecting first keeps signals raised by close() from reaching this object. deleteLater()
    // allows closing from within one of the socket's own signals.
    m_socket->disconnect(this);
    m_socket->close();
    m_socket->deleteLater();
    m_socket = nullptr;
}

bool PeerPageClient::isConnected() const
{
    return m_socket && m_socket->state() == QAbstractSocket::ConnectedState;
}

std::int64_t PeerPageClient::positionMs() const
{
    // From 1000 ms, 500 ms of clock time at rate 2 gives 2000. A length of 0 means unknown, so no
    // cap applies.
    double position = m_position;
    if (m_playing)
        position += static_cast<double>((m_clock.now() - m_at).count()) * m_rate;
    if (m_length > 0)
        position = std::min(position, static_cast<double>(m_length));
    return static_cast<std::int64_t>(position + 0.5);
}

void PeerPageClient::settle()
{
    // The time is renewed even when paused; otherwise the pause would count as played once
    // playback starts.
    m_position = static_cast<double>(positionMs());
    m_at = m_clock.now();
}

void PeerPageClient::startPlayback()
{
    settle();
    if (m_id && !m_error)
        m_playing = true;
    report();
}

void PeerPageClient::report()
{
    Json state = Json::object();
    state["type"] = "player_page_state";
    state["playing"] = m_playing;
    state["buffering"] = false;
    state["positionMs"] = positionMs();
    state["durationMs"] = m_length;
    if (m_id)
        state[m_bridge == "youtube" ? "videoId" : "songId"] = *m_id;
    if (m_bridge != "youtube") {
        state["authorized"] = authorized;
        state["subscribed"] = subscribed;
    }
    if (m_error) {
        if (m_bridge == "youtube")
            state["errorCode"] = *m_error;
        else
            state["errorMessage"] = "Playback error " + std::to_string(*m_error);
    }
    send(state);
}

void PeerPageClient::onMessage(const QString& text)
{
    Json message;
    try {
        message = protocol::field::parse(text.toStdString());
    } catch (const std::exception&) {
        return;
    }
    if (!message.is_object() || message.value("type", std::string()) != "player_page_command")
        return;
    const std::string name = message.value("command", std::string());
    const Json body = message.value("body", Json::object());
    const Json script = message.value("script", Json::object());
    m_commands << QString::fromStdString(name);
    const auto number = [&](const Json& object, const char* key, double fallback) {
        const auto it = object.find(key);
        return it != object.end() && it->is_number() ? it->get<double>() : fallback;
    };
    if (name == "play") {
        settle();
        m_id = body.value("videoId", body.value("songId", std::string()));
        m_position = number(body, "positionMs", 0);
        m_length = static_cast<std::int64_t>(number(script, "durationMs", 0));
        m_error = script.contains("errorCode") ? std::optional(static_cast<std::int64_t>(number(script, "errorCode", 0)))
                                               : std::nullopt;
        m_playing = false;
        m_rate = 1.0;
        m_volume = 1.0;
        report();
        // The paused state is reported before starting, so a normal play sends two reports. A
        // scripted error sends one and never starts.
        if (!m_error && !holdStarts)
            startPlayback();
    } else if (name == "pause") {
        settle();
        m_playing = false;
        report();
    } else if (name == "resume") {
        startPlayback();
    } else if (name == "seek") {
        settle();
        m_position = number(body, "positionMs", 0);
        report();
    } else if (name == "volume") {
        m_volume = number(body, "volume", m_volume);
    } else if (name == "rate") {
        settle();
        m_rate = number(body, "rate", m_rate);
    } else if (name == "cue-next") {
        m_cued = body.value("videoId", std::string());
    }
    // Emitted after the command is applied, so handlers see the new state; unknown commands are
    // announced too.
    emit commandReceived(QString::fromStdString(name));
}

void PeerPageClient::send(const Json& message)
{
    // Messages are dropped, not queued, while unconnected.
    if (isConnected())
        m_socket->sendTextMessage(QString::fromStdString(protocol::field::dump(message)));
}

} // namespace fc::test
