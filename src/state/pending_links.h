#pragma once
// Links that reach the application from outside wait here until something can act on them: a room
// to join (possibly on another server) and a link to import into the library. The start-up
// bootstrappers consume the pending join, a mounted library screen the pending import link.
// Nothing on this platform delivers such links yet; the listeners below complete at once.

#include "state/value_holder.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>
#include <string>

namespace fc {

class AppContext;

struct PendingJoin {
    std::string roomId;               // room id or join code
    std::optional<QString> serverUrl; // WebSocket address of the hosting server; none: the current one

    bool operator==(const PendingJoin&) const = default;
};

using PendingJoinNotifier = SettableHolder<std::optional<PendingJoin>>;
using PendingImportUrlNotifier = SettableHolder<std::optional<QString>>;

// Whether at least one library screen is mounted (so an import link has a screen to go to).
class LibraryMountedNotifier final : public ValueHolder<bool> {
public:
    explicit LibraryMountedNotifier(QObject* parent = nullptr);

    void registerScreen();
    void unregisterScreen();

private:
    int m_count = 0;
};

// Hooks for platform link sources; on this platform there is none, so both complete at once.
QCoro::Task<> initDeepLinkListener(AppContext& context);
QCoro::Task<> initShareIntentListener(AppContext& context);

// The base address for a room's join QR code: a server reached through loopback is shown under
// its LAN origin when one is known, so other devices can scan it; anything else stays as it is.
QString joinQrBase(const QString& base, const std::optional<QString>& lanOrigin);

} // namespace fc
