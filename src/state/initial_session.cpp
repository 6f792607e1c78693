/*
 * Computes the starting session by waiting for the saved server address and only then asking the
 * auth service for the stored session.
 */
#include "state/initial_session.h"

namespace fc {

InitialSessionProvider::InitialSessionProvider(AuthService& auth, ServerUrlNotifier& serverUrl, QObject* parent)
    : AsyncValue<std::optional<Session>>([&auth, &serverUrl] { return load(QPointer<AuthService>(&auth), serverUrl); },
                                         false, parent)
{
}

QCoro::Task<std::optional<Session>> InitialSessionProvider::load(QPointer<AuthService> auth,
                                                                 ServerUrlNotifier& serverUrl)
{
    co_await serverUrl.loaded();
    // The service may have been destroyed during the wait; that counts as no session.
    if (!auth)
        co_return std::nullopt;
    co_return co_await auth->loadSession();
}

} // namespace fc
