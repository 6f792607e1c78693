/*
 * Queues failure reports by collapse key and sends them as one JSON batch. add() merges a repeat
 * or appends an entry and arms a single-shot timer; when it fires, flush() copies the queue,
 * clears it and awaits the sender. configure() supplies the address and token that both steps
 * need. The m_sending flag keeps batches from overlapping, and a weak reference to m_alive tells
 * the timer callback and the resumed flush whether the uploader still exists.
 */
#include "services/crash/crash_report_uploader.h"

#include "services/rest/api_client.h"
#include "services/update/app_version.h"
#include "util/detached_task.h"

#include <QStringList>

#include <algorithm>

namespace fc {

namespace {

// A free coroutine, so that nothing it needs lives in a lambda that is gone before it resumes.
QCoro::Task<void> postBatch(Scheduler* scheduler, QString baseUrl, QString token, protocol::Json body)
{
    // The client lives in the coroutine frame, so it stays valid across the co_await until the
    // post completes.
    const ApiClient client(std::move(baseUrl), QString(), std::move(token), *scheduler);
    co_await client.post(client.url(QString::fromLatin1(CrashReportUploader::kPath)), std::move(body),
                         CrashReportUploader::kSendTimeout);
}

std::optional<std::string> toStd(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    return text->toStdString();
}

} // namespace

// An empty sender is replaced here, so flush() can call m_sender without testing it.
CrashReportUploader::CrashReportUploader(Scheduler& scheduler, Sender sender)
    : m_scheduler(scheduler)
    , m_sender(sender ? std::move(sender) : defaultSender(scheduler))
{
}

CrashReportUploader::~CrashReportUploader() = default;

QString CrashReportUploader::collapseKey(const QString& kind, const QString& message,
                                         const std::optional<QString>& stack)
{
    QString firstLine;
    // Trimming before the split keeps leading blank lines from giving an empty first line. Kind
    // "qt", message "boom" and stack "\n #0 main\n#1 run" give "qt::boom::#0 main".
    if (stack)
        firstLine = stack->trimmed().section(QLatin1Char('\n'), 0, 0).trimmed();
    return kind + QStringLiteral("::") + message + QStringLiteral("::") + firstLine;
}

QString CrashReportUploader::platformLabel()
{
    return QStringLiteral("linux");
}

protocol::Json CrashReportUploader::batchBody(const std::vector<PendingCrashReport>& reports)
{
    namespace field = protocol::field;
    // Starting from an array makes an empty batch read "reports": [] rather than null.
    protocol::Json list = protocol::Json::array();
    for (const PendingCrashReport& report : reports)
        list.push_back(report.toJson());
    protocol::Json body = protocol::Json::object();
    field::put(body, "appVersion", AppVersion::currentOrFallback().toStdString());
    field::put(body, "platform", platformLabel().toStdString());
    field::put(body, "reports", list);
    return body;
}

CrashReportUploader::Sender CrashReportUploader::defaultSender(Scheduler& scheduler)
{
    // Captures the scheduler's address, so the scheduler must outlive every copy of this sender.
    return [scheduler = &scheduler](QString baseUrl, QString token, protocol::Json body) {
        return postBatch(scheduler, std::move(baseUrl), std::move(token), std::move(body));
    };
}

std::vector<PendingCrashReport> CrashReportUploader::pendingReports() const
{
    std::vector<PendingCrashReport> reports;
    reports.reserve(m_pending.size());
    for (const auto& entry : m_pending)
        reports.push_back(entry.second);
    return reports;
}

bool CrashReportUploader::flushScheduled() const
{
    return m_flushTimer && m_flushTimer->isActive();
}

bool CrashReportUploader::canSend() const
{
    // The address must be present and not empty; the token only has to be present. flush()
    // dereferences both after this test.
    return m_baseUrl && !m_baseUrl->isEmpty() && m_token;
}

void CrashReportUploader::configure(std::optional<QString> baseUrl, std::optional<QString> token)
{
    m_baseUrl = std::move(baseUrl);
    m_token = std::move(token);
    // Reports queued before sending was possible got no timer, because scheduleFlush() returned
    // early for them.
    if (canSend() && !m_pending.empty())
        scheduleFlush();
}

void CrashReportUploader::scheduleFlush()
{
    // A running timer is not restarted, so reports at 0 s and 4 s both go out with the flush at 5
    // s.
    if (!canSend() || flushScheduled())
        return;
    // A flush() that finishes without suspending can get here from inside the timer's own
    // callback, so the spent timer stays alive until the next replacement.
    m_retiredTimer = std::move(m_flushTimer);
    m_flushTimer = m_scheduler.singleShot(kFlushDelay, [this, alive = std::weak_ptr<int>(m_alive)] {
        if (!alive.expired())
            startDetached(flush(), QStringLiteral("crash report batch")); // runs on by itself
    });
}

void CrashReportUploader::add(const QString& error, const std::optional<QString>& stack,
                              const std::optional<QString>& context, bool fatal, const QString& kind) noexcept
{
    try {
        const QString key = collapseKey(kind, error, stack);
        const auto pending = std::find_if(m_pending.begin(), m_pending.end(),
                                          [&key](const auto& entry) { return entry.first == key; });
        if (pending != m_pending.end()) {
            pending->second = pending->second.withAnotherOccurrence();
        } else {
            // Checked after the search: with 25 keys queued, a repeat still updates its entry
            // while a 26th key is dropped.
            if (m_pending.size() >= static_cast<std::size_t>(kMaxPending))
                return;
            m_pending.emplace_back(key, PendingCrashReport({
                                            .kind = kind.toStdString(),
                                            .message = error.toStdString(),
                                            .stack = toStd(stack),
                                            .context = toStd(context),
                                            .fatal = fatal,
                                            .occurredAt = m_scheduler.clock().wallMs(),
                                            .occurrences = 1,
                                        }));
        }
        scheduleFlush();
    } catch (...) {
        // A report that cannot be queued is lost; the caller is already handling a failure.
    }
}

QCoro::Task<void> CrashReportUploader::flush()
{
    // Returning here leaves m_pending as it is, so the reports wait for a later flush.
    if (m_sending || m_pending.empty() || !canSend())
        co_return;
    if (m_batchesSent >= kMaxBatches) {
        m_pending.clear();
        co_return;
    }
    // All state changes come before the co_await: the flag holds off a second flush, the emptied
    // queue collects reports that arrive during the send, and the batch counts towards kMaxBatches
    // even if it fails.
    m_sending = true;
    std::vector<PendingCrashReport> batch = pendingReports();
    m_pending.clear();
    ++m_batchesSent;

    const std::weak_ptr<int> alive = m_alive;
    try {
        // Copied into the coroutine frame, because m_sender goes away if the uploader is destroyed
        // during the wait.
        const Sender sender = m_sender;
        co_await sender(*m_baseUrl, *m_token, batchBody(batch));
    } catch (...) {
        // A failed batch is lost; reporting it would only feed the same failure back in.
    }
    // From here on members may be touched only if the uploader still exists; `alive` is a local,
    // so reading it is valid either way.
    if (alive.expired())
        co_return;
    m_sending = false;
    // Reports that arrived while the batch was in flight may have found their timer already spent;
    // give them one so they do not wait for an unrelated later report.
    if (!m_pending.empty())
        scheduleFlush();
}

CrashReportUploader& crashUploader()
{
    // Never destroyed: reports may arrive until the process ends.
    static CrashReportUploader* uploader = new CrashReportUploader(*new SystemScheduler);
    return *uploader;
}

} // namespace fc
