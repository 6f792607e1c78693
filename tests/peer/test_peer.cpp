#include "test_peer.h"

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

void TestPeer::shutdown()
{
    m_ws->shutdown();
}

} // namespace fc::test
