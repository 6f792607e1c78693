#pragma once
// Internal to the REST layer: waiting for a QNetworkReply against a time limit on the Scheduler,
// and telling an HTTP answer apart from a failure of the HTTP client.

#include "services/rest/api_client.h"
#include "util/time/clock.h"

#include <QNetworkReply>
#include <QPointer>

#include <coroutine>
#include <memory>

namespace fc::detail {

// co_await ReplyDeadline(reply, scheduler, limit, untilHeaders) resumes when the reply has finished
// (or, with untilHeaders, as soon as its status arrived; with untilData, as soon as body bytes are
// there to read), or when the limit passes first. It yields true when the reply answered (or
// finished, or was destroyed) and false when the limit passed. Neither outcome cancels the reply;
// that is the caller's choice.
class ReplyDeadline {
public:
    ReplyDeadline(QNetworkReply* reply, Scheduler& scheduler, std::chrono::milliseconds limit, bool untilHeaders,
                  bool untilData = false);

    bool await_ready() const noexcept;
    void await_suspend(std::coroutine_handle<> awaiting);
    bool await_resume() const noexcept;

    struct State;

private:
    QPointer<QNetworkReply> m_reply;
    Scheduler* m_scheduler;
    std::chrono::milliseconds m_limit;
    bool m_untilHeaders;
    bool m_untilData;
    std::shared_ptr<State> m_state;
};

// Called as the application object goes: from then on a reply that finishes or is destroyed ends
// no wait, since whatever waited on it belonged to objects gone by then.
void markApplicationEnding();

// The reply property that names the scheduler a ReplyDeadline waits with.
inline constexpr char kSchedulerProperty[] = "fcReplyScheduler";
// Ends the running replies of `network` that wait with `scheduler` (deleted, so their waits end at
// once). Not to be called from a reply's own signal.
void abortRepliesWaitingOn(QNetworkAccessManager& network, const Scheduler& scheduler);

// Owns a running reply inside a coroutine: when the owner goes away the reply is deleted later,
// which ends its request if it is still running, unless it was abandoned to finish on its own.
class ReplyOwner {
public:
    explicit ReplyOwner(QNetworkReply* reply) : m_reply(reply) {}
    ~ReplyOwner();
    ReplyOwner(const ReplyOwner&) = delete;
    ReplyOwner& operator=(const ReplyOwner&) = delete;

    QNetworkReply* get() const { return m_reply.data(); }
    // Lets the request run to its end unobserved; the reply deletes itself when it finishes.
    void abandon();
    // Gives up ownership without touching the reply.
    QNetworkReply* release();

private:
    QPointer<QNetworkReply> m_reply;
};

// True when the reply carries an HTTP answer (any status), false when the HTTP client failed.
bool hasHttpAnswer(const QNetworkReply& reply);
int httpStatus(const QNetworkReply& reply);
// Status, headers and the whole body read so far.
ApiResponse takeResponse(QNetworkReply& reply);

// Sends one request and waits for the whole answer within `limit`: ApiTimeoutException (labelled
// `label`) when the limit passes first, leaving the request to finish unobserved; NetworkException
// when the HTTP client fails. A body of none sends the verb without a body.
QCoro::Task<ApiResponse> sendTimed(QPointer<QNetworkAccessManager> network, Scheduler* scheduler,
                                   QNetworkRequest request, QByteArray verb, std::optional<QByteArray> body,
                                   std::chrono::milliseconds limit, QString label);

} // namespace fc::detail
