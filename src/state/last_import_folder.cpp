/*
 * Keeps one folder id per user in the store, under a key that ends in the user id, and reads an
 * empty text as no folder.
 */
#include "state/last_import_folder.h"

#include "util/store/delete_secure_key.h"

namespace fc {

LastImportFolder::LastImportFolder(SecureStore& store)
    : m_store(store)
{
}

QString LastImportFolder::keyFor(const std::string& userId)
{
    return QStringLiteral("last_import_folder_id:") + QString::fromStdString(userId);
}

QCoro::Task<std::optional<std::string>> LastImportFolder::get(std::string userId)
{
    const std::optional<QString> text = co_await m_store.read(keyFor(userId));
    if (!text || text->isEmpty())
        co_return std::nullopt;
    co_return text->toStdString();
}

QCoro::Task<bool> LastImportFolder::set(std::string userId, std::optional<std::string> folderId)
{
    // Choosing none removes the entry instead of storing an empty text; only a write passes on the
    // store's own result.
    if (!folderId) {
        co_await deleteSecureKey(m_store, keyFor(userId));
        co_return true;
    }
    co_return co_await m_store.write(keyFor(userId), QString::fromStdString(*folderId));
}

} // namespace fc
