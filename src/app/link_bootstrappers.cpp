#include "app/link_bootstrappers.h"

#include "state/room_notifier.h"
#include "state/server_url_notifier.h"
#include "util/log.h"
#include "util/server_address.h"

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
    if (!pending)
        return;
    // A blank address names no server: the link is for the current one. (Switching to it would
    // land on the default address, which never equals the blank text, and switch again forever.)
    // Equal text counts as the same server even when it is no address, for the same reason.
    const QString address = pending->serverUrl ? pending->serverUrl->trimmed() : QString();
    const QString current = m_serverUrl.value();
    if (!address.isEmpty() && address != current && !sameServerAddress(address, current)) {
        log::line(QStringLiteral("[ws] join link names another server; switching to it"));
        m_serverUrl.update(address);
        m_actions.restartConnection();
        return; // the join waits until the session is ready there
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
