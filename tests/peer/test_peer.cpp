/*
 * Forwards start and shutdown to a WebSocket server it creates as its child, and builds the room
 * model over it once, on first request.
 */
#include "peer/test_peer.h"

namespace fc::test {

TestPeer::TestPeer(QObject* parent)
    : QObject(parent)
    , m_ws(new PeerWsServer(this))
{
}

bool TestPeer::start(const QHostAddress& address, quint16 wsPort)
{
    return m_ws->listen(address, wsPort);
}

PeerRoomModel& TestPeer::rooms()
{
    if (!m_rooms)
        m_rooms = new PeerRoomModel(*m_ws, this);
    return *m_rooms;
}

void TestPeer::shutdown()
{
    m_ws->shutdown();
}

} // namespace fc::test
