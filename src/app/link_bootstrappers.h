#pragma once
// Acting on links that reach the application from outside.
//
// DeepLinkBootstrapper joins a pending room once a session is ready: it leaves the room on screen
// first, or only clears the request when that room is already shown. A link that names another
// server (compared as server addresses, not as text) switches the address and restarts the
// connection; the join waits until the session is ready there. The session decides whether it may
// go along: a development session does, a token session never reaches a server that did not issue
// it (the connection signs it out and asks the user to sign in on the new server).
//
// ShareIntentBootstrapper asks for a library screen when a link waits to be imported, a library
// client exists and no library screen is showing (a showing one takes the link itself).

#include "session/connection_state.h"
#include "state/pending_links.h"
#include "state/value_holder.h"

#include <QObject>

#include <functional>

namespace fc {

class RoomNotifier;
class ServerUrlNotifier;

class DeepLinkBootstrapper final : public QObject {
    Q_OBJECT
public:
    // What the bootstrapper asks of the session (the session controller's commands).
    struct SessionActions {
        std::function<void(const std::string& roomId)> joinRoom;
        std::function<void()> leaveRoom;
        // A fresh connection to the current server address (after it changed).
        std::function<void()> restartConnection;
    };

    DeepLinkBootstrapper(PendingJoinNotifier& pendingJoin, ServerUrlNotifier& serverUrl,
                         const ValueHolder<ConnectionState>& connection, const RoomNotifier& room,
                         SessionActions actions, QObject* parent = nullptr);

private:
    void maybeJoin();

    PendingJoinNotifier& m_pendingJoin;
    ServerUrlNotifier& m_serverUrl;
    const ValueHolder<ConnectionState>& m_connection;
    const RoomNotifier& m_room;
    SessionActions m_actions;
};

class ShareIntentBootstrapper final : public QObject {
    Q_OBJECT
public:
    // `hasLibraryClient` tells whether a library client exists (somebody is signed in).
    ShareIntentBootstrapper(const PendingImportUrlNotifier& pendingImport, const LibraryMountedNotifier& libraryMounted,
                            std::function<bool()> hasLibraryClient, std::initializer_list<const StateHolder*> clientInputs,
                            QObject* parent = nullptr);

signals:
    // A library screen should be opened as a page of its own; it takes the pending link.
    void openLibraryRequested();

private:
    void maybeOpenLibrary();

    const PendingImportUrlNotifier& m_pendingImport;
    const LibraryMountedNotifier& m_libraryMounted;
    std::function<bool()> m_hasLibraryClient;
};

} // namespace fc
