#pragma once
// SecureStore kept in memory: the store of tests, and the fallback for a run on which no keychain
// service answers (values then last until the program ends; nothing is written to disk).

#include "util/store/secure_store.h"

#include <QHash>
#include <QSet>

namespace fc {

class InMemorySecureStore final : public SecureStore {
public:
    // The store of tests stands for a keychain that remembers; the fallback of a run says that it
    // does not.
    enum class Stands { forKeychain, forThisRunOnly };
    explicit InMemorySecureStore(Stands stands = Stands::forKeychain)
        : m_stands(stands)
    {
    }

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<bool> write(QString key, QString value) override;
    QCoro::Task<bool> remove(QString key) override;
    bool remembersAcrossRuns() const override { return m_stands == Stands::forKeychain; }

    // Test hooks: the stored values, and keys whose operations fail as a broken keychain would.
    const QHash<QString, QString>& values() const { return m_values; }
    void setFailing(const QString& key, bool failing);
    void setAllFailing(bool failing) { m_allFailing = failing; }

private:
    bool fails(const QString& key) const { return m_allFailing || m_failing.contains(key); }

    Stands m_stands;
    QHash<QString, QString> m_values;
    QSet<QString> m_failing;
    bool m_allFailing = false;
};

} // namespace fc
