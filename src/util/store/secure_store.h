#pragma once
// Secure key-value store seam: small persisted values (session token, preferences) live in the
// system keychain. Every operation is asynchronous; failures are reported, never thrown, and the
// callers decide to ignore them (preferences) or surface them (sign-in).
//
// Implementations: KeychainSecureStore (Secret Service through qtkeychain) and InMemorySecureStore
// (tests, and the fallback for a run on which no keychain service answers).

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace fc {

class SecureStore {
public:
    virtual ~SecureStore() = default;
    // The stored value, or none when the key is absent or the store cannot be read.
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    // True when the value was stored.
    virtual QCoro::Task<bool> write(QString key, QString value) = 0;
    // True when the key is gone afterwards (also when it never existed).
    virtual QCoro::Task<bool> remove(QString key) = 0;
    // False while what is written now is kept in memory only and is gone when the program ends
    // (no keychain answered, or it refused a value): sign-in tells the user so.
    virtual bool remembersAcrossRuns() const { return true; }
};

} // namespace fc
