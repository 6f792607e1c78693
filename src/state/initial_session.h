#pragma once
// The saved session the application starts with, loaded once per sign-in: the session controller
// reads it at start-up and invalidates it on sign-out, so the next read loads the (then empty)
// saved session again.
//
// It waits until the saved server address has been read, so that whoever reads it compares the
// session with the address the run starts with. It gives the stored session as it is, also a token
// session of another server: the session controller never connects with that one, and tells the
// user to sign in on the current server instead (the stored sign-in stays for its own server).

#include "services/signin/auth_service.h"
#include "state/async_value.h"
#include "state/server_url_notifier.h"

#include <optional>

namespace fc {

class InitialSessionProvider final : public AsyncValue<std::optional<Session>> {
public:
    // Both must outlive the provider.
    InitialSessionProvider(AuthService& auth, ServerUrlNotifier& serverUrl, QObject* parent = nullptr);

    QCoro::Task<std::optional<Session>> session() { return future(); }

private:
    static QCoro::Task<std::optional<Session>> load(QPointer<AuthService> auth, ServerUrlNotifier& serverUrl);
};

} // namespace fc
