#pragma once
// TLS trust for every HTTPS and WebSocket connection of the process: the system's roots plus two
// public roots carried in the program (read from the system's store as handshakes need them where
// it holds both). Install before any network object exists; every QNetworkAccessManager and
// QWebSocket made afterwards starts from this default configuration.

#include <QList>
#include <QStringList>

#include <qcoro/qcorotask.h>

class QSslCertificate;

namespace fc {

// The two extra roots (ISRG Root X1, ISRG Root X2), in that order.
QList<QSslCertificate> extraTrustRoots();

// The directories the system's roots are looked up in by subject hash.
QStringList systemTrustStoreDirectories();
// Whether both extra roots stand in one of `directories` under their subject hashes.
bool storeHoldsExtraRoots(const QStringList& directories);

// Makes the system roots plus the extra roots the process-wide default trust; where the system's
// store (in `storeDirectories`) already holds the extra roots, the default trust is left as it is.
void installLetsEncryptTrust(const QStringList& storeDirectories = systemTrustStoreDirectories());

// The same, with the system's roots read on a worker thread (reading them takes about a tenth of a
// second, which start-up spends painting instead); the default trust is set on the calling thread
// when the task completes.
QCoro::Task<void> installLetsEncryptTrustInBackground(QStringList storeDirectories = systemTrustStoreDirectories());

} // namespace fc
