/*
 * Awaits the removal and drops its result, so a reported failure goes no further.
 */
#include "util/store/delete_secure_key.h"

namespace fc {

QCoro::Task<> deleteSecureKey(SecureStore& store, QString key)
{
    co_await store.remove(std::move(key));
}

} // namespace fc
