#include "services/rest/bounded_download.h"

#include "services/rest/reply_deadline.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <algorithm>

namespace fc {

namespace {

// How far the reply may read ahead of the caller.
constexpr qint64 kReadAhead = 64 * 1024;

} // namespace

QCoro::Task<Download> boundedGet(QPointer<QNetworkAccessManager> network, Scheduler& scheduler, QNetworkRequest request,
                                 DownloadLimits limits)
{
    using Outcome = Download::Outcome;
    if (!network)
        co_return Download{};
    const Clock& clock = scheduler.clock();
    const Millis end = clock.now() + limits.deadline;
    detail::ReplyOwner reply(network->get(request)); // aborted when this ends early
    reply.get()->setReadBufferSize(kReadAhead);
    QByteArray body;
    bool headersSeen = false;
    while (true) {
        QNetworkReply* running = reply.get();
        if (!running)
            co_return Download{}; // destroyed under us (the application is ending)
        if (!headersSeen && running->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) {
            headersSeen = true;
            if (detail::httpStatus(*running) != 200)
                co_return Download{};
            const QVariant announced = running->header(QNetworkRequest::ContentLengthHeader);
            if (announced.isValid() && announced.toLongLong() > limits.maxBytes)
                co_return Download{.outcome = Outcome::tooLarge, .body = {}};
        }
        if (running->bytesAvailable() > 0) {
            if (body.size() + running->bytesAvailable() > limits.maxBytes)
                co_return Download{.outcome = Outcome::tooLarge, .body = {}};
            body += running->readAll();
        }
        if (running->isFinished()) {
            if (running->error() != QNetworkReply::NoError || detail::httpStatus(*running) != 200)
                co_return Download{};
            co_return Download{.outcome = Outcome::ok, .body = std::move(body)};
        }
        const Millis left = end - clock.now();
        if (left <= Millis::zero())
            co_return Download{.outcome = Outcome::timedOut, .body = {}};
        const bool progressed = co_await detail::ReplyDeadline(running, scheduler, left, !headersSeen, true);
        if (!progressed)
            co_return Download{.outcome = Outcome::timedOut, .body = {}};
    }
}

} // namespace fc
