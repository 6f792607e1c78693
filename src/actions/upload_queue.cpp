/*
 * Drains a list of upload jobs one after another in a single coroutine, publishing a new state at
 * each step. enqueue() and retryFailed() put jobs into pending and start drain() unless m_running
 * says one is under way; a running drain picks up the additions on its next pass. Each pass takes
 * the front job, checks its account, reads its bytes, uploads them, and files the job as
 * completed, failed or pending again. The controller can be destroyed while the coroutine is
 * suspended, so drain() goes through a QPointer and tests it after each wait.
 */
#include "actions/upload_queue.h"

#include "l10n/app_localizations.h"
#include "services/rest/humanize_error.h"
#include "util/detached_task.h"
#include "util/log.h"
#include "util/time/pause.h"

#include <QPointer>

namespace fc {

namespace {

using Text = l10n::AppLocalizations;

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// A failure's own text, for the log.
QString describe(const std::exception_ptr& error)
{
    // Rethrowing is how the standard library lets the exception behind an exception_ptr be read.
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

// `head` is taken by value, so the list in the current state stays as it is and the result is a
// new one.
template <class T>
std::vector<T> joined(std::vector<T> head, const std::vector<T>& tail)
{
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

} // namespace

UploadQueueState UploadQueueState::copyWith(const Changes& changes) const
{
    UploadQueueState next = *this;
    if (changes.pending)
        next.pending = *changes.pending;
    if (changes.failedJobs)
        next.failedJobs = *changes.failedJobs;
    // A null `active` in the changes means "keep", so emptying the field needs its own flag.
    if (changes.clearActive)
        next.active = nullptr;
    else if (changes.active)
        next.active = changes.active;
    if (changes.completed)
        next.completed = *changes.completed;
    if (changes.failed)
        next.failed = *changes.failed;
    if (changes.duplicates)
        next.duplicates = *changes.duplicates;
    if (changes.total)
        next.total = *changes.total;
    if (changes.clearError)
        next.lastError.reset();
    else if (changes.lastError)
        next.lastError = changes.lastError;
    return next;
}

UploadQueueController::UploadQueueController(const ValueHolder<std::shared_ptr<LibraryApi>>& libraryApi,
                                             Scheduler& scheduler, QObject* parent)
    : ValueHolder(UploadQueueState(), parent)
    , m_libraryApi(libraryApi)
    , m_scheduler(scheduler)
{
}

void UploadQueueController::enqueue(std::vector<UploadJobRef> jobs)
{
    if (jobs.empty())
        return;
    log::line(QStringLiteral("[upload-queue] enqueue %1 jobs (was running=%2, pending=%3)")
                  .arg(QString::number(jobs.size()), boolText(m_running), QString::number(value().pending.size())));
    // The library shown now is the one these files were dropped on.
    if (const std::shared_ptr<LibraryApi>& current = m_libraryApi.value()) {
        // Without a current service the jobs stay unbound here, and drain() binds each one when
        // its turn comes.
        for (const UploadJobRef& job : jobs) {
            if (!job->binding)
                job->binding = UploadBinding::of(*current);
        }
    }
    // Pending and total grow in one publication, so the counts add up for watchers: 2 jobs on a
    // total of 3 give 5.
    const int added = int(jobs.size());
    publish({.pending = joined(value().pending, jobs), .total = value().total + added});
    // A QCoro task runs straight away up to its first suspension, so drain() has set m_running by
    // the time control returns here.
    if (!m_running)
        startDrain();
}

void UploadQueueController::retryFailed()
{
    const UploadQueueState& state = value();
    if (state.failedJobs.empty() || !state.idle())
        return;
    // With the old count of 2 the next failure would be final at once; from 0 the job gets its
    // automatic retry again.
    for (const UploadJobRef& job : state.failedJobs)
        job->attempts = 0;
    // The total stays. With 3 completed and 2 failed of 5, this gives 3 completed, 0 failed and 2
    // pending, still 5.
    publish({.pending = joined(state.pending, state.failedJobs),
             .failedJobs = std::vector<UploadJobRef>(),
             .failed = 0,
             .clearError = true});
    if (!m_running)
        startDrain();
}

void UploadQueueController::clearError()
{
    if (value().lastError)
        publish({.clearError = true});
}

void UploadQueueController::reset()
{
    if (value().idle())
        replace(UploadQueueState());
}

void UploadQueueController::startDrain()
{
    startDetached(drain(), QStringLiteral("upload queue"));
}

std::shared_ptr<const LibraryApi> UploadQueueController::serviceFor(const std::shared_ptr<LibraryApi>& current,
                                                                     const UploadJob& job)
{
    // Owners are compared because the user may have switched libraries since queueing. On a
    // difference a separate service is built with the session's present token and the job's owner,
    // leaving the shared one untouched.
    const std::optional<LibraryOwnerContext>& owner = job.binding ? job.binding->owner : current->owner();
    if (current->owner() == owner)
        return current;
    return std::make_shared<const LibraryApi>(current->baseUrl(), current->userId(), current->sessionToken(),
                                              m_scheduler, owner);
}

QCoro::Task<> UploadQueueController::drain()
{
    QPointer<UploadQueueController> self(this);
    log::line(QStringLiteral("[upload-queue] _drain start"));
    // Set before the first suspension, so an enqueue() during any wait below adds to this drain
    // instead of starting a second one.
    m_running = true;
    try {
        while (!self->value().pending.empty()) {
            std::shared_ptr<LibraryApi> current = self->m_libraryApi.value();
            // Up to 50 reads 100 ms apart, so about 5 s for a service to appear before giving up.
            for (int spin = 0; !current && spin < kApiSpins; ++spin) {
                Pause pause(self->m_scheduler, kApiSpin);
                co_await pause;
                if (!self)
                    co_return;
                current = self->m_libraryApi.value();
            }
            const UploadQueueState& state = self->value();
            // All waiting jobs move to the failed list in one step: 3 pending and 1 failed become
            // 0 pending and 4 failed. They remain available to retryFailed().
            if (!current) {
                log::line(QStringLiteral("[upload-queue] no api after spin; aborting"));
                self->publish({.pending = std::vector<UploadJobRef>(),
                               .failedJobs = joined(state.failedJobs, state.pending),
                               .failed = state.failed + int(state.pending.size()),
                               .lastError = Text::uploadNoLibraryConnection()});
                break;
            }

            // A copy of the shared pointer, which keeps the job alive once it has left the pending
            // list.
            const UploadJobRef job = state.pending.front();
            // Queued while nobody was signed in: the account that signs in takes it.
            if (!job->binding)
                job->binding = UploadBinding::of(*current);
            if (!job->binding->sameAccount(*current)) {
                // Another user or another server now: the file is never sent to that account.
                log::line(QStringLiteral("[upload-queue] %1 was queued for another sign-in; not sent").arg(job->name));
                self->publish({.pending = std::vector<UploadJobRef>(state.pending.begin() + 1, state.pending.end()),
                               .failedJobs = joined(state.failedJobs, {job}),
                               .failed = state.failed + 1,
                               .lastError = Text::uploadNoLibraryConnection()});
                continue;
            }
            // Leaving pending and becoming active is a single publication; in two steps the job
            // would briefly be missing from the counts.
            self->publish({.pending = std::vector<UploadJobRef>(state.pending.begin() + 1, state.pending.end()),
                           .active = job});
            log::line(QStringLiteral("[upload-queue] uploading %1 (folderId=%2, attempt=%3)")
                          .arg(job->name, job->folderId.value_or(QStringLiteral("null")), QString::number(job->attempts + 1)));
            // Counted before the read, so a failure to read the file uses up an attempt just like
            // a failed upload.
            ++job->attempts;

            // Held across the upload, so the service outlives a session change that replaces the
            // current one.
            const std::shared_ptr<const LibraryApi> api = self->serviceFor(current, *job);
            std::optional<UploadResult> result;
            std::exception_ptr error;
            // Covers both the read and the upload. The error is kept for later because C++ does
            // not allow co_await inside a catch handler, and the retry below has to wait.
            try {
                QByteArray bytes = co_await job->readBytes();
                if (!self)
                    co_return;
                result = co_await api->uploadFile(std::move(bytes), job->name, job->folderId, job->sortOrder);
            } catch (...) {
                error = std::current_exception();
            }
            if (!self)
                co_return;

            // Read afresh, since jobs may have been enqueued while the upload was suspended; lists
            // taken from the earlier state would drop them.
            const UploadQueueState& after = self->value();
            if (result) {
                log::line(QStringLiteral("[upload-queue] uploaded %1 (duplicate=%2)").arg(job->name, boolText(result->duplicate)));
                self->publish({.clearActive = true,
                               .completed = after.completed + 1,
                               .duplicates = after.duplicates + (result->duplicate ? 1 : 0)});
            } else if (job->attempts >= 2) {
                log::line(QStringLiteral("[upload-queue] upload failed %1: %2").arg(job->name, describe(error)));
                self->publish({.failedJobs = joined(after.failedJobs, {job}),
                               .clearActive = true,
                               .failed = after.failed + 1,
                               .lastError = Text::uploadFailed(job->name, humanizeError(error))});
            } else {
                log::line(QStringLiteral("[upload-queue] will retry %1: %2").arg(job->name, describe(error)));
                // The job goes to the back, so the others get their turn first. With A and B
                // pending, a failed A leaves B, A, and B runs next without a pause. Alone in the
                // list, A would restart immediately, hence the 2 s wait in that case.
                self->publish({.pending = joined(after.pending, {job}), .clearActive = true});
                if (self->value().pending.size() == 1) {
                    Pause pause(self->m_scheduler, retryDelay);
                    co_await pause;
                    if (!self)
                        co_return;
                }
            }
        }
    } catch (...) {
        // m_running must be cleared on this path too, or no later enqueue() would start a drain.
        // If the controller has gone there is no flag left to clear.
        if (self) {
            log::line(QStringLiteral("[upload-queue] _drain done"));
            self->m_running = false;
        }
        throw;
    }
    log::line(QStringLiteral("[upload-queue] _drain done"));
    self->m_running = false;
}

} // namespace fc
