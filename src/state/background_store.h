#pragma once
// Secure-store access for persisted holders: reads and writes run in the background, nobody waits
// for them, and their failures are dropped (a failed read leaves the holder's value, a failed write
// leaves the value in memory only).

#include "util/store/secure_store.h"

#include <QObject>

#include <functional>
#include <optional>

namespace fc {

// Reads `key`; when a text is stored and `owner` still exists, hands it to `apply` on the UI thread.
void readInBackground(QObject* owner, SecureStore& store, QString key, std::function<void(const QString&)> apply);
// Like readInBackground, but `apply` also runs (with none) for an absent or unreadable entry.
void readOrAbsentInBackground(QObject* owner, SecureStore& store, QString key, std::function<void(const std::optional<QString>&)> apply);
void writeInBackground(SecureStore& store, QString key, QString value);
void deleteInBackground(SecureStore& store, QString key);

} // namespace fc
