#include "services/rest/reply_deadline.h"

#include "services/rest/api_errors.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>

namespace fc::detail {

struct ReplyDeadline::State {
    std::coroutine_handle<> awaiting;
    bool done = false;
    bool timedOut = false;
    QMetaObject::Connection finished;
    QMetaObject::Connection headers;
    QMetaObject::Connection data;
    QMetaObject::Connection destroyed;
    std::unique_ptr<Timer> timer;
};

namespace {

bool g_applicationEnding = false;

bool applicationEnding()
{
    return g_applicationEnding || !QCoreApplication::instance() || QCoreApplication::closingDown();
}

bool statusArrived(const QNetworkReply& reply)
{
    return reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
}

// Ends the wait once: drops the other triggers and resumes the coroutine.
void settle(const std::weak_ptr<ReplyDeadline::State>& weak, bool timedOut)
{
    const auto state = weak.lock();
    if (!state || state->done)
        return;
    state->done = true;
    state->timedOut = timedOut;
    QObject::disconnect(state->finished);
    QObject::disconnect(state->headers);
    QObject::disconnect(state->data);
    QObject::disconnect(state->destroyed);
    // Replies still open when the application object goes are destroyed with the network manager.
    // Whatever waited on them belonged to objects gone by then: it is not run again, and its frame
    // ends with the process.
    if (applicationEnding()) {
        (void)state->timer.release();
        return;
    }
    if (state->timer) {
        // The timer may be the one calling us: destroy it on the next turn of the event loop.
        std::shared_ptr<Timer> timer(std::move(state->timer));
        timer->cancel();
        QMetaObject::invokeMethod(QCoreApplication::instance(), [timer] {}, Qt::QueuedConnection);
    }
    state->awaiting.resume();
}

} // namespace

void markApplicationEnding()
{
    g_applicationEnding = true;
}

ReplyDeadline::ReplyDeadline(QNetworkReply* reply, Scheduler& scheduler, std::chrono::milliseconds limit,
                             bool untilHeaders, bool untilData)
    : m_reply(reply)
    , m_scheduler(&scheduler)
    , m_limit(limit)
    , m_untilHeaders(untilHeaders)
    , m_untilData(untilData)
    , m_state(std::make_shared<State>())
{
    // Whose time limits the reply waits with, so that calls can be ended before that time goes.
    if (reply)
        reply->setProperty(kSchedulerProperty, QVariant::fromValue(quintptr(&scheduler)));
}

void abortRepliesWaitingOn(QNetworkAccessManager& network, const Scheduler& scheduler)
{
    // Each reply is deleted rather than aborted (see ~ReplyOwner): its waiting coroutine resumes at
    // once, finding it gone, and may send its next request: go round until none is left (a bounded
    // number of times).
    const QVariant tag = QVariant::fromValue(quintptr(&scheduler));
    for (int round = 0; round < 8; ++round) {
        QList<QPointer<QNetworkReply>> ending;
        for (QNetworkReply* reply : network.findChildren<QNetworkReply*>(Qt::FindDirectChildrenOnly)) {
            if (reply->isRunning() && reply->property(kSchedulerProperty) == tag)
                ending.append(reply);
        }
        if (ending.isEmpty())
            return;
        for (const QPointer<QNetworkReply>& reply : ending)
            delete reply.data(); // a coroutine resumed by one may have ended another // a coroutine resumed by one may have ended another
    }
}

bool ReplyDeadline::await_ready() const noexcept
{
    if (!m_reply || m_reply->isFinished())
        return true;
    return (m_untilHeaders && statusArrived(*m_reply)) || (m_untilData && m_reply->bytesAvailable() > 0);
}

bool ReplyDeadline::await_resume() const noexcept
{
    return !m_state->timedOut;
}

void ReplyDeadline::await_suspend(std::coroutine_handle<> awaiting)
{
    m_state->awaiting = awaiting;
    const std::weak_ptr<State> weak = m_state;
    QNetworkReply* reply = m_reply.data();
    m_state->finished = QObject::connect(reply, &QNetworkReply::finished, [weak] { settle(weak, false); });
    m_state->destroyed = QObject::connect(reply, &QObject::destroyed, [weak] { settle(weak, false); });
    if (m_untilHeaders) {
        m_state->headers = QObject::connect(reply, &QNetworkReply::metaDataChanged, [weak, reply] {
            if (statusArrived(*reply))
                settle(weak, false);
        });
    }
    if (m_untilData)
        m_state->data = QObject::connect(reply, &QIODevice::readyRead, [weak] { settle(weak, false); });
    m_state->timer = m_scheduler->singleShot(m_limit, [weak] { settle(weak, true); });
}

ReplyOwner::~ReplyOwner()
{
    if (!m_reply)
        return;
    // A reply still running is dropped, never aborted: the HTTP client's thread may already have
    // sent it a failure (a 404, a closed connection) that has not arrived yet, and a reply that is
    // aborted and then told of that failure prints a warning that it failed twice. Deleting the
    // reply ends its request just the same (the connection is closed) and drops what was on its way.
    m_reply->setProperty(kSchedulerProperty, QVariant());
    m_reply->deleteLater();
}

void ReplyOwner::abandon()
{
    QNetworkReply* reply = release();
    if (!reply)
        return;
    if (reply->isFinished())
        reply->deleteLater();
    else
        QObject::connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
}

QNetworkReply* ReplyOwner::release()
{
    QNetworkReply* reply = m_reply.data();
    m_reply.clear();
    return reply;
}

bool hasHttpAnswer(const QNetworkReply& reply)
{
    if (!statusArrived(reply))
        return false;
    const QNetworkReply::NetworkError error = reply.error();
    if (error == QNetworkReply::NoError)
        return true;
    // Error statuses (4xx, 5xx) come as content and server errors; connection, proxy and protocol
    // failures mean the answer did not arrive whole.
    const int code = static_cast<int>(error);
    if (code > 0 && code < 200)
        return false;
    return error != QNetworkReply::ProtocolUnknownError && error != QNetworkReply::ProtocolFailure;
}

int httpStatus(const QNetworkReply& reply)
{
    return reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

ApiResponse takeResponse(QNetworkReply& reply)
{
    ApiResponse response;
    response.status = httpStatus(reply);
    response.headers = reply.rawHeaderPairs();
    response.body = reply.readAll();
    return response;
}

QCoro::Task<ApiResponse> sendTimed(QPointer<QNetworkAccessManager> network, Scheduler* scheduler,
                                   QNetworkRequest request, QByteArray verb, std::optional<QByteArray> body,
                                   std::chrono::milliseconds limit, QString label)
{
    if (!network)
        throw NetworkException(label, QNetworkReply::OperationCanceledError, QStringLiteral("no HTTP client"));
    QNetworkReply* sent = nullptr;
    if (verb == "GET")
        sent = network->get(request);
    else if (verb == "DELETE" && !body)
        sent = network->deleteResource(request);
    else if (verb == "POST" && !body)
        sent = network->post(request, QByteArray()); // "Content-Length: 0", still no Content-Type
    else if (body)
        sent = network->sendCustomRequest(request, verb, *body);
    else
        sent = network->sendCustomRequest(request, verb);
    ReplyOwner reply(sent);

    const bool answered = co_await ReplyDeadline(sent, *scheduler, limit, false);
    if (!answered) {
        reply.abandon();
        throw ApiTimeoutException(label, limit);
    }
    if (!reply.get())
        throw NetworkException(label, QNetworkReply::OperationCanceledError, QStringLiteral("request cancelled"));
    if (!hasHttpAnswer(*reply.get()))
        throw NetworkException(label, reply.get()->error(), reply.get()->errorString());
    co_return takeResponse(*reply.get());
}

} // namespace fc::detail
