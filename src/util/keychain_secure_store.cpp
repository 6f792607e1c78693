/*
 * Stores values through keychain jobs, each built by makeJob() and awaited in run(), which hands
 * the job back so its error and data can be read. openSecureStore() probes the keychain once and
 * returns either that store or an in-memory one.
 */
#include "util/keychain_secure_store.h"

#include "util/in_memory_secure_store.h"
#include "util/log.h"

#include <qcoro/qcorosignal.h>
#include <qt6keychain/keychain.h>

namespace fc {

namespace {

// Key of the start-up probe; it is only ever read, never written.
const QString probeKey = QStringLiteral("keychain_probe");

template <class Job>
using JobPtr = std::unique_ptr<Job, void (*)(Job*)>;

template <class Job>
JobPtr<Job> makeJob(const QString& service, const QString& key)
{
    // deleteLater() leaves the deletion to the event loop, because the awaiting coroutine can be
    // resumed from inside the job's own finished() signal.
    JobPtr<Job> job(new Job(service), [](Job* j) { j->deleteLater(); });
    job->setAutoDelete(false); // owned here, so the results can be read after finished()
    // Without a keychain the job then fails instead of storing the value unencrypted.
    job->setInsecureFallback(false);
    job->setKey(key);
    return job;
}

// Runs one keychain job to its end and hands it back for its results.
template <class Job>
QCoro::Task<JobPtr<Job>> run(JobPtr<Job> job)
{
    auto finished = qCoro(static_cast<QKeychain::Job*>(job.get()), &QKeychain::Job::finished);
    job->start();
    co_await std::move(finished);
    co_return job;
}

} // namespace

KeychainSecureStore::KeychainSecureStore(QString service)
    : m_service(std::move(service))
{
}

QCoro::Task<std::optional<QString>> KeychainSecureStore::read(QString key)
{
    auto job = co_await run(makeJob<QKeychain::ReadPasswordJob>(m_service, key));
    // A missing entry and a failed read both give nullopt, so callers cannot tell them apart.
    if (job->error() != QKeychain::NoError)
        co_return std::nullopt;
    co_return job->textData();
}

QCoro::Task<bool> KeychainSecureStore::write(QString key, QString value)
{
    auto job = makeJob<QKeychain::WritePasswordJob>(m_service, key);
    job->setTextData(value);
    job = co_await run(std::move(job));
    co_return job->error() == QKeychain::NoError;
}

QCoro::Task<bool> KeychainSecureStore::remove(QString key)
{
    auto job = co_await run(makeJob<QKeychain::DeletePasswordJob>(m_service, key));
    // A missing entry counts as removed, so removing the same key twice succeeds both times.
    co_return job->error() == QKeychain::NoError || job->error() == QKeychain::EntryNotFound;
}

QCoro::Task<bool> KeychainSecureStore::answers()
{
    auto job = co_await run(makeJob<QKeychain::ReadPasswordJob>(m_service, probeKey));
    // EntryNotFound can only come from a working service, and it is the usual result for a key
    // nobody writes.
    co_return job->error() == QKeychain::NoError || job->error() == QKeychain::EntryNotFound;
}

QCoro::Task<std::unique_ptr<SecureStore>> openSecureStore(QString service)
{
    auto keychain = std::make_unique<KeychainSecureStore>(std::move(service));
    if (co_await keychain->answers())
        co_return keychain;
    log::line(QStringLiteral("[store] no keychain service answers; settings and sign-in are kept in memory for this run"));
    co_return std::make_unique<InMemorySecureStore>();
}

} // namespace fc
