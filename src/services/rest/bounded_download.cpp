/*
 * Fetches one body through a network manager, in a coroutine that alternates between taking what
 * has arrived and waiting for more. Each pass looks at the headers once they are known, then at
 * the bytes, then at whether the reply has finished, and last at the time left, so data already
 * here is used before a timeout is declared.
 */
#include "services/rest/bounded_download.h"

#include "services/rest/reply_deadline.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <algorithm>
#include <optional>

namespace fc {

namespace {

// How far the reply may read ahead of the caller.
constexpr qint64 kReadAhead = 64 * 1024;

// The size of an answer's headers as they came ("Name: value" and the line end each, the status
// line with its reason).
qint64 headerBytes(const QNetworkReply& reply)
{
    // "HTTP/1.1 200 " is 13 characters and the line end 2, which makes 15; the 4 below is the
    // colon, blank and line end of one header.
    qint64 bytes = 15 + reply.attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray().size();
    for (const auto& [name, value] : reply.rawHeaderPairs())
        bytes += name.size() + value.size() + 4;
    return bytes;
}

} // namespace

QCoro::Task<Download> boundedGet(QPointer<QNetworkAccessManager> network, Scheduler& scheduler, QNetworkRequest request,
                                 DownloadLimits limits)
{
    using Outcome = Download::Outcome;
    if (!network)
        co_return Download{};
    const Clock& clock = scheduler.clock();
    const Millis start = clock.now();
    const Millis end = start + limits.deadline;
    const std::optional<Millis> firstByteEnd =
        limits.firstByte > Millis::zero() ? std::optional(start + limits.firstByte) : std::nullopt;
    detail::ReplyOwner reply(network->get(request)); // dropped when this ends early
    reply.get()->setReadBufferSize(kReadAhead);
    QByteArray body;
    bool headersSeen = false;
    while (true) {
        // Fetched again on each pass, since the reply may have gone during the wait.
        QNetworkReply* running = reply.get();
        if (!running)
            co_return Download{}; // destroyed under us (the application is ending)
        if (!headersSeen && running->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) {
            headersSeen = true;
            if (limits.maxHeaderBytes > 0 && headerBytes(*running) > limits.maxHeaderBytes)
                co_return Download{.outcome = Outcome::tooLarge, .body = {}};
            if (detail::httpStatus(*running) != 200)
                co_return Download{};
            // An answer that announces no length passes here and is held to the limit by the byte
            // count below.
            const QVariant announced = running->header(QNetworkRequest::ContentLengthHeader);
            if (announced.isValid() && announced.toLongLong() > limits.maxBytes)
                co_return Download{.outcome = Outcome::tooLarge, .body = {}};
        }
        // Read before the finished check, so that the last bytes of a finished reply are not lost.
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
        // Worked out anew from the fixed end, so arriving bytes do not extend it. With a deadline
        // of 20 s and a first-byte limit of 5 s, 3 s without a body leaves min(17, 2) = 2 s.
        Millis left = end - clock.now();
        if (firstByteEnd && body.isEmpty())
            left = std::min(left, *firstByteEnd - clock.now());
        if (left <= Millis::zero())
            co_return Download{.outcome = Outcome::timedOut, .body = {}};
        const bool progressed = co_await detail::ReplyDeadline(running, scheduler, left, !headersSeen, true);
        if (!progressed)
            co_return Download{.outcome = Outcome::timedOut, .body = {}};
    }
}

} // namespace fc
