#pragma once
// TLS trust for every HTTPS and WebSocket connection of the process: the system's roots plus two
// public roots carried in the program. Install before any network object exists; every
// QNetworkAccessManager and QWebSocket made afterwards starts from this default configuration.

#include <QList>

#include <qcoro/qcorotask.h>

class QSslCertificate;

namespace fc {

// The two extra roots (ISRG Root X1, ISRG Root X2), in that order.
QList<QSslCertificate> extraTrustRoots();

// Makes the system roots plus the extra roots the process-wide default trust.
void installLetsEncryptTrust();

// The same, with the system's roots read on a worker thread (reading them takes about a tenth of a
// second, which start-up spends painting instead); the default trust is set on the calling thread
// when the task completes.
QCoro::Task<void> installLetsEncryptTrustInBackground();

} // namespace fc
