/*
 * Supplies the base class with a coroutine that yields the stored id or creates one; the base
 * decides when it runs.
 */
#include "app/device_id.h"

#include "l10n/app_localizations.h"
#include "protocol/uuid.h"

#include <stdexcept>

namespace fc {

DeviceIdProvider::DeviceIdProvider(SecureStore& store, QObject* parent)
    : AsyncValue<QString>([&store] { return readOrCreate(store); }, true, parent)
{
}

QCoro::Task<QString> DeviceIdProvider::readOrCreate(SecureStore& store)
{
    const std::optional<QString> stored = co_await store.read(QString::fromLatin1(kKey));
    if (stored && !stored->isEmpty())
        co_return *stored;
    const QString id = QString::fromStdString(protocol::makeUuidV4());
    // The id is handed out only once saved, since an unsaved one would be different after a
    // restart.
    if (!co_await store.write(QString::fromLatin1(kKey), id))
        throw std::runtime_error(l10n::AppLocalizations::deviceIdNotSaved().toStdString());
    co_return id;
}

} // namespace fc
