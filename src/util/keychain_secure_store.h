#pragma once
// SecureStore over the system keychain (Secret Service through qtkeychain). Every value of the
// client lives under one service name; keys are the store keys the holders use.
//
// No plain-text fallback exists: when no keychain service answers, openSecureStore() picks the
// in-memory store for the whole run instead (values then vanish when the program ends).

#include "util/secure_store.h"

#include <memory>

namespace fc {

class KeychainSecureStore final : public SecureStore {
public:
    static constexpr const char* defaultService = "floorcast";

    explicit KeychainSecureStore(QString service = QString::fromLatin1(defaultService));

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<bool> write(QString key, QString value) override;
    QCoro::Task<bool> remove(QString key) override;

    // True when a keychain service answered a harmless read (a missing entry counts as an answer).
    QCoro::Task<bool> answers();

    const QString& service() const { return m_service; }

private:
    QString m_service;
};

// The start-up choice of store: the keychain when it answers, otherwise the in-memory store for
// this run, said once in the log. Never a file.
QCoro::Task<std::unique_ptr<SecureStore>> openSecureStore(QString service = QString::fromLatin1(KeychainSecureStore::defaultService));

} // namespace fc
