/*
 * Starts each store operation as a detached coroutine without waiting for it. Both reads share
 * readTask, which awaits the store and calls `apply` only if the owner still exists;
 * readInBackground wraps `apply` so that an absent text is skipped. Writes and deletes have no
 * owner, so the end of the holder that asked for them does not cancel them.
 */
#include "state/background_store.h"

#include "util/store/delete_secure_key.h"
#include "util/detached_task.h"

#include <QPointer>

namespace fc {

namespace {

// `store` is held by reference across the wait, so it must outlive the task.
QCoro::Task<> readTask(QPointer<QObject> owner, SecureStore& store, QString key,
                       std::function<void(const std::optional<QString>&)> apply)
{
    const std::optional<QString> text = co_await store.read(std::move(key));
    if (!owner)
        co_return;
    apply(text);
}

QCoro::Task<> writeTask(SecureStore& store, QString key, QString value)
{
    co_await store.write(std::move(key), std::move(value));
}

} // namespace

void readOrAbsentInBackground(QObject* owner, SecureStore& store, QString key, std::function<void(const std::optional<QString>&)> apply)
{
    startDetached(readTask(owner, store, std::move(key), std::move(apply)), QStringLiteral("stored value read"));
}

void readInBackground(QObject* owner, SecureStore& store, QString key, std::function<void(const QString&)> apply)
{
    startDetached(readTask(owner, store, std::move(key), [apply = std::move(apply)](const std::optional<QString>& text) {
        if (text)
            apply(*text);
    }), QStringLiteral("stored value read"));
}

void writeInBackground(SecureStore& store, QString key, QString value)
{
    startDetached(writeTask(store, std::move(key), std::move(value)), QStringLiteral("stored value write"));
}

void deleteInBackground(SecureStore& store, QString key)
{
    startDetached(deleteSecureKey(store, std::move(key)), QStringLiteral("stored value delete"));
}

} // namespace fc
