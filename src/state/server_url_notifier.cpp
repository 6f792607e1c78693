/*
 * Publishes the server address and keeps it in step with one key of the secure store. The
 * constructor starts readSaved() detached; it publishes a stored address and then resumes the
 * coroutines parked in loaded(). Both work on one shared Load record. update() publishes at once
 * and leaves the storing to a detached save().
 */
#include "state/server_url_notifier.h"

#include "util/store/delete_secure_key.h"
#include "util/detached_task.h"
#include "util/server_address.h"

namespace fc {

namespace {

struct LoadAwaiter {
    bool ready;
    std::vector<std::coroutine_handle<>>* waiters;
    bool await_ready() const noexcept { return ready; }
    void await_suspend(std::coroutine_handle<> handle) { waiters->push_back(handle); }
    void await_resume() const noexcept {}
};

} // namespace

QString ServerUrlNotifier::defaultServerUrl()
{
    return QStringLiteral("ws://127.0.0.1:8787/ws");
}

ServerUrlNotifier::ServerUrlNotifier(SecureStore& store, QObject* parent)
    : ValueHolder<QString>(defaultServerUrl(), parent)
    , m_store(store)
{
    startDetached(readSaved(QPointer<ServerUrlNotifier>(this), m_store, m_load), QStringLiteral("server address read"));
}

ServerUrlNotifier::~ServerUrlNotifier() = default;

QCoro::Task<> ServerUrlNotifier::readSaved(QPointer<ServerUrlNotifier> self, SecureStore& store,
                                           std::shared_ptr<Load> load)
{
    const std::optional<QString> saved = co_await store.read(QString::fromLatin1(kKey));
    // The QPointer is null if the notifier was destroyed during the read, so no member is touched
    // then.
    if (!self)
        co_return;
    const QString address = saved ? saved->trimmed() : QString();
    if (!address.isEmpty() && !self->m_updated)
        self->replace(address);
    // Set before resuming, so a resumed coroutine already sees isLoaded() as true.
    load->done = true;
    auto waiters = std::move(load->waiters);
    load->waiters.clear();
    for (auto handle : waiters)
        handle.resume();
}

QCoro::Task<> ServerUrlNotifier::loaded()
{
    // This copy keeps the Load alive while suspended, since the awaiter holds only a raw pointer
    // into it.
    const std::shared_ptr<Load> load = m_load;
    LoadAwaiter awaiter{load->done, &load->waiters};
    co_await awaiter;
}

void ServerUrlNotifier::update(const QString& address)
{
    QString next = address.trimmed();
    if (next.isEmpty())
        next = defaultServerUrl();
    m_updated = true;
    replace(next);
    startDetached(save(m_store, next), QStringLiteral("server address save"));
}

// The address is taken by value so that the coroutine frame owns it across the suspension.
QCoro::Task<> ServerUrlNotifier::save(SecureStore& store, QString address)
{
    // Failures are ignored: the address stays in use for this run either way.
    if (sameServerAddress(address, defaultServerUrl()))
        co_await deleteSecureKey(store, QString::fromLatin1(kKey));
    else
        co_await store.write(QString::fromLatin1(kKey), address);
}

} // namespace fc
