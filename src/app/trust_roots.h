#pragma once
// TLS trust for every HTTPS and WebSocket connection of the process: the system's roots plus two
// public roots carried in the program. Install before any network object exists; every
// QNetworkAccessManager and QWebSocket made afterwards starts from this default configuration.

#include <QList>

class QSslCertificate;

namespace fc {

// The two extra roots (ISRG Root X1, ISRG Root X2), in that order.
QList<QSslCertificate> extraTrustRoots();

// Makes the system roots plus the extra roots the process-wide default trust.
void installLetsEncryptTrust();

} // namespace fc
