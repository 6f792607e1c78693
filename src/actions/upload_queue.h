#pragma once
// The upload queue: audio files go up into a library on the server strictly one at a time, each
// with one automatic retry, and files that failed twice wait in a list of their own until the user
// retries them. Its observable UploadQueueState is what the library screen's upload chip and the
// queue workspace's getting-started card show.
//
// A job goes to the library that was shown when it was queued: enqueue() binds each job to the
// signed-in user, the server and the owner context of the current library REST service (another
// member's library inside a room, or none for the own), unless the job came bound already (a dropped
// folder tree is bound to the library its folders were made in). The upload is sent with that
// context and the credentials current when it starts. Switching to another member's library while
// the queue drains does not redirect the files already queued, and a job whose user or server is no
// longer the session's fails instead of reaching another account.
//
// The controller lives as long as the composition root. Everything runs on the UI thread.

#include "services/library/library_api.h"
#include "state/value_holder.h"
#include "util/time/clock.h"

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace fc {

// The account and library an upload was queued for.
struct UploadBinding {
    QString userId;
    QString baseUrl;
    // None: the user's own library.
    std::optional<LibraryOwnerContext> owner;

    // The binding of the library `service` reaches.
    static UploadBinding of(const LibraryApi& service) { return {service.userId(), service.baseUrl(), service.owner()}; }
    // The same user on the same server (the owner may differ).
    bool sameAccount(const LibraryApi& service) const
    {
        return userId == service.userId() && baseUrl == service.baseUrl();
    }
};

// One file to upload. Shared by reference between the lists of the state: the queue counts its
// attempts on the job itself.
struct UploadJob {
    using ReadBytes = std::function<QCoro::Task<QByteArray>()>;

    // The multipart part's file name; also written into log lines and the failure text.
    QString name{};
    // None: the library's top level.
    std::optional<QString> folderId = std::nullopt;
    // Sent only when present.
    std::optional<double> sortOrder = std::nullopt;
    // Called once per attempt, just before the upload.
    ReadBytes readBytes{};
    // 0 when made; +1 when an attempt starts; back to 0 on retryFailed().
    int attempts = 0;
    // Where it goes, bound by enqueue() unless set before.
    std::optional<UploadBinding> binding = std::nullopt;
};

using UploadJobRef = std::shared_ptr<UploadJob>;

// The queue's progress. Every job is in exactly one of pending, active, completed or failed, so
// completed + failed + remaining() == total in every published state.
struct UploadQueueState {
    // Waiting, in the order they will run.
    std::vector<UploadJobRef> pending;
    // Failed for good, in the order they failed.
    std::vector<UploadJobRef> failedJobs;
    // Being uploaded now; null when none is.
    UploadJobRef active;
    // Successful uploads, duplicates included.
    int completed = 0;
    // Jobs that failed for good (the length of failedJobs).
    int failed = 0;
    // Successful uploads the server already held.
    int duplicates = 0;
    // Jobs enqueued since the last reset; a retried job is not counted again.
    int total = 0;
    // The last user-facing error.
    std::optional<QString> lastError;

    // An absent member keeps the current value; clearActive and clearError win over a value given
    // for the same field.
    struct Changes {
        std::optional<std::vector<UploadJobRef>> pending = std::nullopt;
        std::optional<std::vector<UploadJobRef>> failedJobs = std::nullopt;
        UploadJobRef active = nullptr;
        bool clearActive = false;
        std::optional<int> completed = std::nullopt;
        std::optional<int> failed = std::nullopt;
        std::optional<int> duplicates = std::nullopt;
        std::optional<int> total = std::nullopt;
        std::optional<QString> lastError = std::nullopt;
        bool clearError = false;
    };
    UploadQueueState copyWith(const Changes& changes) const;

    // No job active and none pending.
    bool idle() const { return !active && pending.empty(); }
    // Pending jobs, plus the active one.
    int remaining() const { return int(pending.size()) + (active ? 1 : 0); }
};

// Every published state is a new value: each publication reaches the watchers.
class UploadQueueController final : public ValueHolder<UploadQueueState, NeverEqual> {
public:
    // The pause before a lone job's second attempt.
    static constexpr Millis retryDelay{2000};
    // How long a drain waits for a library REST client: kApiSpins reads kApiSpin apart.
    static constexpr Millis kApiSpin{100};
    static constexpr int kApiSpins = 50;

    // `libraryApi` (the current library REST service, none while nobody is signed in) and
    // `scheduler` must outlive the controller.
    UploadQueueController(const ValueHolder<std::shared_ptr<LibraryApi>>& libraryApi, Scheduler& scheduler,
                          QObject* parent = nullptr);

    // Appends the jobs, each bound to the library shown now, and starts draining unless a drain
    // runs. Returns at once; an empty list changes nothing.
    void enqueue(std::vector<UploadJobRef> jobs);
    // When idle, moves the failed jobs back into the queue with fresh attempts and drains them.
    void retryFailed();
    void clearError();
    // When idle, back to the initial state.
    void reset();

private:
    void publish(const UploadQueueState::Changes& changes) { replace(value().copyWith(changes)); }
    void startDrain();
    QCoro::Task<> drain();
    // The service a job's attempt goes through: the current credentials with the job's owner.
    std::shared_ptr<const LibraryApi> serviceFor(const std::shared_ptr<LibraryApi>& current, const UploadJob& job);

    const ValueHolder<std::shared_ptr<LibraryApi>>& m_libraryApi;
    Scheduler& m_scheduler;
    bool m_running = false;
};

} // namespace fc
