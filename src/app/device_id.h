#pragma once
// This installation's device id.

#include "state/async_value.h"
#include "util/store/secure_store.h"

#include <QString>

namespace fc {

// The device id: "device_id" from the secure store, or, when nothing (or an empty text) is stored,
// a new version 4 UUID that is written there first. Computed once per process; every caller that
// asks while it is computed gets the same id. A store that cannot save the new id fails the
// request (the session treats that like a failed connection attempt); the next request tries again.
class DeviceIdProvider final : public AsyncValue<QString> {
public:
    static constexpr auto kKey = "device_id";

    // `store` must outlive the provider.
    explicit DeviceIdProvider(SecureStore& store, QObject* parent = nullptr);

    QCoro::Task<QString> deviceId() { return future(); }

private:
    static QCoro::Task<QString> readOrCreate(SecureStore& store);
};

} // namespace fc
