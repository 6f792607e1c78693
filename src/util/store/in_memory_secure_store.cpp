/*
 * Keeps values in a hash; each operation first asks whether its key is set to fail, and if so
 * leaves the hash untouched.
 */
#include "util/store/in_memory_secure_store.h"

namespace fc {

QCoro::Task<std::optional<QString>> InMemorySecureStore::read(QString key)
{
    if (fails(key) || !m_values.contains(key))
        co_return std::nullopt;
    co_return m_values.value(key);
}

QCoro::Task<bool> InMemorySecureStore::write(QString key, QString value)
{
    if (fails(key))
        co_return false;
    m_values.insert(key, value);
    co_return true;
}

QCoro::Task<bool> InMemorySecureStore::remove(QString key)
{
    if (fails(key))
        co_return false;
    // Removing an absent key also succeeds, as the key is gone either way.
    m_values.remove(key);
    co_return true;
}

void InMemorySecureStore::setFailing(const QString& key, bool failing)
{
    if (failing)
        m_failing.insert(key);
    else
        m_failing.remove(key);
}

} // namespace fc
