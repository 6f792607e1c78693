#pragma once
// CrashReportUploader: collapses repeated crash reports and posts them in batches to the server's
// "/api/client-errors" endpoint.
//
// A report's collapse key is its kind, its message and the first line of its stack, so a failure
// that repeats a hundred times only raises one report's occurrence count. At most 25 distinct reports
// wait at a time (further distinct ones are dropped, repeats are still counted), and at most 20
// batches go out per run; after that the pending reports are dropped at every flush.
//
// A flush is scheduled 5 s after a report arrives, and only while sending is possible: a non-empty
// base address and a session token (configure()). Without a token (a development session) reports
// wait without a timer until a configuration with a token arrives. One batch is in flight at a time;
// a batch that fails is lost. Nothing here throws, and the token is never logged.
//
// All of it runs on the application's thread. The process-wide instance is crashUploader().

#include "services/crash/pending_crash_report.h"
#include "util/time/clock.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace fc {

class CrashReportUploader {
public:
    static constexpr std::chrono::milliseconds kFlushDelay{5'000};
    static constexpr std::chrono::milliseconds kSendTimeout{10'000};
    static constexpr int kMaxPending = 25;
    static constexpr int kMaxBatches = 20;
    static constexpr auto kPath = "/api/client-errors";

    // Sends one batch body to base address + "/api/client-errors" with the token as bearer
    // credential. Its outcome is not acted on; a failure it raises is swallowed.
    using Sender = std::function<QCoro::Task<void>(QString baseUrl, QString token, protocol::Json body)>;

    // `scheduler` must outlive the uploader. Without a sender batches go out through the process's
    // REST client (defaultSender()).
    explicit CrashReportUploader(Scheduler& scheduler, Sender sender = {});
    ~CrashReportUploader();
    CrashReportUploader(const CrashReportUploader&) = delete;
    CrashReportUploader& operator=(const CrashReportUploader&) = delete;

    // The server's HTTP base address and the session token; either may be absent.
    void configure(std::optional<QString> baseUrl, std::optional<QString> token);
    void add(const QString& error, const std::optional<QString>& stack, const std::optional<QString>& context,
             bool fatal, const QString& kind) noexcept;
    // Sends everything pending as one batch, when possible; completes when the batch was sent or
    // given up.
    QCoro::Task<void> flush();

    // kind "::" message "::" the first line of the stack, trimmed (empty without a stack).
    static QString collapseKey(const QString& kind, const QString& message, const std::optional<QString>& stack);
    // {"appVersion": the running version or "0.0.1", "platform": platformLabel(), "reports": [...]}
    static protocol::Json batchBody(const std::vector<PendingCrashReport>& reports);
    // "linux" for this client.
    static QString platformLabel();
    // POST with "Content-Type: application/json" and "Authorization: Bearer <token>" through the
    // REST client, within 10 s.
    static Sender defaultSender(Scheduler& scheduler);

    // The reports waiting for the next batch, in the order their keys were first added.
    std::vector<PendingCrashReport> pendingReports() const;
    int batchesSent() const { return m_batchesSent; }
    bool isSending() const { return m_sending; }
    bool flushScheduled() const;

private:
    bool canSend() const;
    void scheduleFlush();

    Scheduler& m_scheduler;
    Sender m_sender;
    std::optional<QString> m_baseUrl;
    std::optional<QString> m_token;
    std::vector<std::pair<QString, PendingCrashReport>> m_pending;
    std::unique_ptr<Timer> m_flushTimer;
    // A timer replaced while its own callback runs is parked here rather than destroyed under itself.
    std::unique_ptr<Timer> m_retiredTimer;
    int m_batchesSent = 0;
    bool m_sending = false;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

// The process-wide uploader (system time, the REST client), made on first use and kept for the run.
CrashReportUploader& crashUploader();

} // namespace fc
