#pragma once
// The one way to delete a key from the secure store. The store's own failures (a keychain that
// cannot delete) are ignored: a key that stays behind is harmless to every caller.

#include "util/store/secure_store.h"

namespace fc {

QCoro::Task<> deleteSecureKey(SecureStore& store, QString key);

} // namespace fc
