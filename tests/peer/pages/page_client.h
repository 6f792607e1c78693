#pragma once
// PeerPageClient: a scripted stand-in for the fake player page, for unit tests on virtual time.
//
// It speaks to the peer exactly as the served page does (the room-session socket, "player_page_hello",
// "player_page_command" in, "player_page_state" out) and simulates the same player, but its position
// moves with the clock it is given, so a test decides how far the video has played. It reports on every
// command, as the page does, and whenever the test calls report().

#include "protocol/json_fields.h"
#include "util/time/clock.h"

#include <QObject>
#include <QStringList>
#include <QUrl>

#include <cstdint>
#include <optional>
#include <string>

class QWebSocket;

namespace fc::test {

class PeerPageClient : public QObject {
    Q_OBJECT
public:
    // `clock` moves the simulated position; it must outlive the client.
    PeerPageClient(const Clock& clock, QObject* parent = nullptr);
    ~PeerPageClient() override;

    // Connects to the session address as the page of that user (`bridge`: "youtube" or "apple-music").
    void open(const QUrl& sessionUrl, const std::string& userId, const std::string& bridge = "youtube");
    void close();
    bool isConnected() const;

    // While set, "play" loads the video and reports it paused; startPlayback() then starts it.
    bool holdStarts = false;
    void startPlayback();
    // Sends the current state now.
    void report();
    // What an Apple Music page reports of its user: authorised, and with a subscription.
    bool authorized = true;
    bool subscribed = true;

    // What the page was told, in order ("play", "volume", ...).
    const QStringList& commands() const { return m_commands; }
    std::optional<std::string> videoId() const { return m_id; }
    bool playing() const { return m_playing; }
    std::int64_t positionMs() const;
    double volume() const { return m_volume; }
    double rate() const { return m_rate; }
    std::optional<std::string> cued() const { return m_cued; }

signals:
    void commandReceived(const QString& name);

private:
    void onMessage(const QString& text);
    void settle();
    void send(const protocol::Json& message);

    const Clock& m_clock;
    QWebSocket* m_socket = nullptr;
    std::string m_userId;
    std::string m_bridge = "youtube";
    QStringList m_commands;
    std::optional<std::string> m_id;
    std::optional<std::string> m_cued;
    std::optional<std::int64_t> m_error;
    bool m_playing = false;
    double m_position = 0;
    std::int64_t m_length = 0;
    Millis m_at{0};
    double m_volume = 1.0;
    double m_rate = 1.0;
};

} // namespace fc::test
