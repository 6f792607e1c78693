#pragma once
// Downloads that can neither grow without end nor last for ever: the pictures of covers, folder
// art and members, from the session's server or from wherever a streaming service points.
//
// A download stops, and counts as failed, when the answer announces more than its byte limit or
// more bytes than that arrive, when its deadline passes (counted from the request, not from the
// last byte: a host that trickles a byte a second is cut off all the same), when no body byte came
// within its first-byte limit or its headers ran past theirs, on any status but 200 and when the
// HTTP client fails. A stopped download's reply is dropped, so nothing goes on arriving
// unobserved, and the reply reads at most a small buffer ahead of the caller, so the bytes held
// never run far past the limit.
//
// The HTTP client reads headers whole before it reports anything, on its one thread for every
// host; boundedGet is for the session's own server. A host outside the client's control is asked
// with directGet (direct_download.h), which holds headers to their limit as they arrive.

#include "util/time/clock.h"

#include <QByteArray>
#include <QNetworkRequest>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <chrono>

class QNetworkAccessManager;

namespace fc {

struct DownloadLimits {
    qint64 maxBytes = 0;
    std::chrono::milliseconds deadline{0};
    // Stopped (timedOut) when no body byte has arrived this long after the request; none when zero.
    std::chrono::milliseconds firstByte{0};
    // Stopped (tooLarge) when the status line and headers run past this; none when zero.
    qint64 maxHeaderBytes = 0;
};

struct Download {
    enum class Outcome { ok, failed, tooLarge, timedOut };
    Outcome outcome = Outcome::failed;
    QByteArray body; // the whole body when ok, else empty

    bool ok() const { return outcome == Outcome::ok; }
};

// GET `request` through `network`, its deadline on `scheduler` (which must outlive the call; the
// reply is tagged with it, so ApiClient::abortCallsOn ends it too). No network: failed at once.
QCoro::Task<Download> boundedGet(QPointer<QNetworkAccessManager> network, Scheduler& scheduler, QNetworkRequest request,
                                 DownloadLimits limits);

} // namespace fc
