#pragma once
// A bounded GET from a host outside the client's control (a streaming service's picture, a member's
// picture elsewhere), on a connection of its own, read on the calling thread.
//
// Why not the HTTP client: QNetworkAccessManager reads every answer on one thread of its own, and it
// reads an answer's header a byte at a time, answering nothing else until the header ends. A host
// that sends an endless header line holds every request of that client, to every host, and an
// abort is not even seen until the header is over. Here each download owns its socket, reads only
// what has arrived (at most 64 KiB at a time) and is stopped at once by closing it.
//
// The limits are those of boundedGet, headers held to 64 KiB when no limit is given. It follows up to five redirects to http or https (never from https to
// http), all within the one deadline. No credentials are sent; the body is asked for as it is
// (no compression).

#include "services/rest/bounded_download.h"

#include <QUrl>

namespace fc {

QCoro::Task<Download> directGet(Scheduler& scheduler, QUrl url, DownloadLimits limits);

// Ends the direct downloads whose limits run on `scheduler`, failed, their coroutines resumed at
// once. The owner of a scheduler calls it before the scheduler goes.
void abortDirectDownloadsOn(const Scheduler& scheduler);

} // namespace fc
