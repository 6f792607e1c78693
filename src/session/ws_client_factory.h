#pragma once
// The factory the session controller makes every WebSocket client with: a new, unconnected client
// for a server address. Tests replace it to hand out clients of their own.

#include "session/ws_client.h"
#include "util/time/clock.h"

#include <QUrl>

#include <functional>
#include <memory>

namespace fc {

using WsClientFactory = std::function<std::unique_ptr<WsClient>(const QUrl& address)>;

// Clients timed by `scheduler`, which must outlive them.
inline WsClientFactory defaultWsClientFactory(Scheduler& scheduler)
{
    return [&scheduler](const QUrl& address) { return std::make_unique<WsClient>(address, scheduler); };
}

} // namespace fc
