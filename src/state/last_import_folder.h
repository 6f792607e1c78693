#pragma once
// Remembers, per user, the library folder that the user's last import went into, so the import
// sheet can preselect it. Survives restarts and sign-outs; each user has a key of their own.

#include "util/store/secure_store.h"

#include <optional>
#include <string>

namespace fc {

class LastImportFolder {
public:
    explicit LastImportFolder(SecureStore& store);

    static QString keyFor(const std::string& userId);

    // The remembered folder id; none when nothing (or an empty text) is stored, or it cannot be read.
    QCoro::Task<std::optional<std::string>> get(std::string userId);
    // Remembers the folder, or forgets it for none. True when the store took the change; the import
    // sheet ignores a failure.
    QCoro::Task<bool> set(std::string userId, std::optional<std::string> folderId);

private:
    SecureStore& m_store;
};

} // namespace fc
