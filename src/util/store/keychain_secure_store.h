#pragma once
// SecureStore over the system keychain (Secret Service through qtkeychain). Every value of the
// client lives under one service name; keys are the store keys the holders use.
//
// No plain-text fallback exists: when no keychain service answers, openSecureStore() picks the
// in-memory store for the whole run instead (values then vanish when the program ends).
//
// Every keychain call has its own time limit, so a session bus that accepts and never answers
// cannot hold the client up for the bus's own 25-second reply time-out. A call that passes its limit
// fails as "no answer", is left to finish unobserved, and from then on the store keeps every value
// in memory for the rest of the run, said once in the log. A keychain that answers but refuses to
// store a value (no default collection, no prompt to make one) is treated the same way: the value
// and every later one are kept in memory for the run.

#include "util/time/clock.h"
#include "util/store/in_memory_secure_store.h"
#include "util/store/secure_store.h"

#include <memory>

namespace fc {

class KeychainSecureStore final : public SecureStore {
public:
    static constexpr const char* defaultService = "floorcast";
    // A healthy keychain answers within tens of milliseconds.
    static constexpr Millis kCallLimit{3'000};

    // `scheduler` times each call and must outlive the store.
    explicit KeychainSecureStore(Scheduler& scheduler, QString service = QString::fromLatin1(defaultService));

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<bool> write(QString key, QString value) override;
    QCoro::Task<bool> remove(QString key) override;

    // True when a keychain service answered a harmless read (a missing entry counts as an answer)
    // within the time limit.
    QCoro::Task<bool> answers();

    const QString& service() const { return m_service; }
    // True once a call passed its limit or a write was refused: values are kept in memory from then on.
    bool keptInMemory() const { return m_fallback != nullptr; }
    bool remembersAcrossRuns() const override { return !keptInMemory(); }

private:
    void keepInMemory(const QString& why);

    Scheduler& m_scheduler;
    QString m_service;
    std::unique_ptr<InMemorySecureStore> m_fallback;
};

// The start-up choice of store: the keychain when it answers, otherwise the in-memory store for
// this run, said once in the log. Never a file.
// `scheduler` times the keychain calls and must outlive the store.
QCoro::Task<std::unique_ptr<SecureStore>> openSecureStore(Scheduler& scheduler,
                                                          QString service = QString::fromLatin1(KeychainSecureStore::defaultService));

} // namespace fc
