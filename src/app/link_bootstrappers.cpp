#include "app/link_bootstrappers.h"

#include "state/room_notifier.h"
#include "state/server_url_notifier.h"
#include "util/log.h"

#include <QPointer>

namespace fc {

DeepLinkBootstrapper::DeepLinkBootstrapper(PendingJoinNotifier& pendingJoin, ServerUrlNotifier& serverUrl,
                                           const ValueHolder<ConnectionState>& connection, const RoomNotifier& room,
                                           SessionActions actions, QObject* parent)
    : QObject(parent)
    , m_pendingJoin(pendingJoin)
    , m_serverUrl(serverUrl)
    , m_connection(connection)
    , m_room(room)
    , m_actions(std::move(actions))
{
    // Acts on changes only, not on the values present when it starts.
    connect(&m_pendingJoin, &StateHolder::changed, this, &DeepLinkBootstrapper::maybeJoin);
    connect(&m_connection, &StateHolder::changed, this, &DeepLinkBootstrapper::maybeJoin);
}

void DeepLinkBootstrapper::maybeJoin()
{
    const std::optional<PendingJoin> pending = m_pendingJoin.value();
    if (!pending || m_switching)
        return;
    // A blank address names no server: the link is for the current one. (Switching to it would
    // land on the default address, which never equals the blank text, and switch again forever.)
    const QString address = pending->serverUrl ? pending->serverUrl->trimmed() : QString();
    if (!address.isEmpty() && address != m_serverUrl.value()) {
        switchServer(address);
        return;
    }
    const ConnectionState& state = m_connection.value();
    if (state.status() != Status::ready || !state.user())
        return; // the join waits for a session
    const auto& room = m_room.value();
    if (!room || room->id() != pending->roomId) {
        if (room)
            m_actions.leaveRoom();
        m_actions.joinRoom(pending->roomId);
    }
    m_pendingJoin.set(std::nullopt);
}

QCoro::Task<> DeepLinkBootstrapper::switchServer(QString address)
{
    // The current session belongs to the current server: sign out of it before the address changes,
    // so no later connection can offer it to the new server.
    m_switching = true;
    QPointer<DeepLinkBootstrapper> self(this);
    if (m_connection.value().status() != Status::idle) {
        log::line(QStringLiteral("[ws] join link names another server; signing out before switching"));
        auto signOut = m_actions.signOut();
        co_await signOut;
        if (!self)
            co_return;
    }
    m_serverUrl.update(address);
    m_switching = false;
    maybeJoin();
}

ShareIntentBootstrapper::ShareIntentBootstrapper(const PendingImportUrlNotifier& pendingImport,
                                                 const LibraryMountedNotifier& libraryMounted,
                                                 std::function<bool()> hasLibraryClient,
                                                 std::initializer_list<const StateHolder*> clientInputs, QObject* parent)
    : QObject(parent)
    , m_pendingImport(pendingImport)
    , m_libraryMounted(libraryMounted)
    , m_hasLibraryClient(std::move(hasLibraryClient))
{
    connect(&m_pendingImport, &StateHolder::changed, this, &ShareIntentBootstrapper::maybeOpenLibrary);
    for (const StateHolder* input : clientInputs)
        connect(input, &StateHolder::changed, this, &ShareIntentBootstrapper::maybeOpenLibrary);
}

void ShareIntentBootstrapper::maybeOpenLibrary()
{
    if (!m_pendingImport.value() || !m_hasLibraryClient() || m_libraryMounted.value())
        return;
    emit openLibraryRequested();
}

} // namespace fc
