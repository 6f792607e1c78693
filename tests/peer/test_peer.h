#pragma once
// TestPeer: the one handle tests and the development server hold on the test peer.
//
// It owns the peer's halves (the WebSocket room session now; the HTTP half for the REST routes and
// the shared room model join it here) and starts them together on loopback, so a test writes
//   TestPeer peer; ASSERT_TRUE(peer.start()); client.connect(peer.wsUrl()) ...
// and scripts each half through its accessor.

#include "peer/models/room_model.h"
#include "peer/socket/ws_server.h"

#include <QHostAddress>
#include <QObject>
#include <QUrl>

namespace fc::test {

class TestPeer : public QObject {
    Q_OBJECT
public:
    explicit TestPeer(QObject* parent = nullptr);

    // Starts listening on `address`; port 0 picks a free port. False when the port cannot be bound.
    bool start(const QHostAddress& address = QHostAddress::LocalHost, quint16 wsPort = 0);
    // Closes every connection and stops listening.
    void shutdown();

    PeerWsServer& ws() { return *m_ws; }
    const PeerWsServer& ws() const { return *m_ws; }
    // The room-session address, "ws://127.0.0.1:<port>/ws".
    QUrl wsUrl() const { return m_ws->url(); }
    // The room model on the WebSocket half; made on first use, so a peer that never asks for it
    // only welcomes and records.
    PeerRoomModel& rooms();

private:
    PeerWsServer* m_ws;
    PeerRoomModel* m_rooms = nullptr;
};

} // namespace fc::test
