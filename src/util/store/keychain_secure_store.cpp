#include "util/store/keychain_secure_store.h"

#include "util/log.h"
#include "util/time/signal_deadline.h"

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
    JobPtr<Job> job(new Job(service), [](Job* j) { j->deleteLater(); });
    job->setAutoDelete(false); // owned here, so the results can be read after finished()
    job->setInsecureFallback(false);
    job->setKey(key);
    return job;
}

// Runs one keychain job to its end and hands it back for its results; null when the limit passed
// first. A job past its limit is left to finish unobserved and then deletes itself.
template <class Job>
QCoro::Task<JobPtr<Job>> run(JobPtr<Job> job, Scheduler& scheduler)
{
    auto* base = static_cast<QKeychain::Job*>(job.get());
    SignalDeadline finished(base, &QKeychain::Job::finished, scheduler, KeychainSecureStore::kCallLimit);
    job->start();
    if (!co_await std::move(finished)) {
        base->setAutoDelete(true);
        job.release();
        co_return JobPtr<Job>(nullptr, [](Job*) {});
    }
    co_return job;
}

} // namespace

KeychainSecureStore::KeychainSecureStore(Scheduler& scheduler, QString service)
    : m_scheduler(scheduler)
    , m_service(std::move(service))
{
}

void KeychainSecureStore::keepInMemory(const QString& why)
{
    if (m_fallback)
        return;
    m_fallback = std::make_unique<InMemorySecureStore>(InMemorySecureStore::Stands::forThisRunOnly);
    log::line(QStringLiteral("[store] %1; settings and sign-in are kept in memory for the rest of this run").arg(why));
}

namespace {

const QString noAnswer = QStringLiteral("the keychain did not answer in time");

} // namespace

QCoro::Task<std::optional<QString>> KeychainSecureStore::read(QString key)
{
    if (m_fallback)
        co_return co_await m_fallback->read(std::move(key));
    auto job = co_await run(makeJob<QKeychain::ReadPasswordJob>(m_service, key), m_scheduler);
    if (!job) {
        keepInMemory(noAnswer);
        co_return std::nullopt;
    }
    if (job->error() != QKeychain::NoError)
        co_return std::nullopt;
    co_return job->textData();
}

QCoro::Task<bool> KeychainSecureStore::write(QString key, QString value)
{
    if (m_fallback)
        co_return co_await m_fallback->write(std::move(key), std::move(value));
    auto job = makeJob<QKeychain::WritePasswordJob>(m_service, key);
    job->setTextData(value);
    job = co_await run(std::move(job), m_scheduler);
    if (!job) {
        // The value is not lost for this run: it is what the in-memory store starts with.
        keepInMemory(noAnswer);
        co_return co_await m_fallback->write(std::move(key), std::move(value));
    }
    if (job->error() != QKeychain::NoError) {
        // Refused, not lost: the value is kept for this run like one that met no answer.
        keepInMemory(QStringLiteral("the keychain refused to store a value (%1)").arg(job->errorString()));
        co_return co_await m_fallback->write(std::move(key), std::move(value));
    }
    co_return true;
}

QCoro::Task<bool> KeychainSecureStore::remove(QString key)
{
    if (m_fallback)
        co_return co_await m_fallback->remove(std::move(key));
    auto job = co_await run(makeJob<QKeychain::DeletePasswordJob>(m_service, key), m_scheduler);
    if (!job) {
        keepInMemory(noAnswer);
        co_return co_await m_fallback->remove(std::move(key));
    }
    co_return job->error() == QKeychain::NoError || job->error() == QKeychain::EntryNotFound;
}

QCoro::Task<bool> KeychainSecureStore::answers()
{
    if (m_fallback)
        co_return false;
    auto job = co_await run(makeJob<QKeychain::ReadPasswordJob>(m_service, probeKey), m_scheduler);
    if (!job)
        co_return false;
    co_return job->error() == QKeychain::NoError || job->error() == QKeychain::EntryNotFound;
}

QCoro::Task<std::unique_ptr<SecureStore>> openSecureStore(Scheduler& scheduler, QString service)
{
    auto keychain = std::make_unique<KeychainSecureStore>(scheduler, std::move(service));
    if (co_await keychain->answers())
        co_return keychain;
    log::line(QStringLiteral("[store] no keychain service answers; settings and sign-in are kept in memory for this run"));
    co_return std::make_unique<InMemorySecureStore>(InMemorySecureStore::Stands::forThisRunOnly);
}

} // namespace fc
