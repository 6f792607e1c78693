// Start-up, opening a socket, hello and welcome, tear-down, sign-out and disposal.
#include "session/connection_controller.h"

#include "services/app_version.h"
#include "services/auth_service.h"
#include "util/os_text.h"
#include "session/ws_client.h"
#include "util/log.h"

#include <QMetaObject>
#include <QPointer>

#include <exception>

namespace fc {

using namespace protocol;

ConnectionController::ConnectionController(Collaborators c, QObject* parent)
    : ValueHolder<ConnectionState>(ConnectionState(), parent)
    , m_scheduler(c.scheduler)
    , m_store(c.store)
    , m_holders(c.holders)
    , m_deviceId(c.deviceId)
    , m_initialSession(c.initialSession)
    , m_auth(c.auth)
    , m_serverUrl(c.serverUrl)
    , m_wsClientFactory(std::move(c.wsClientFactory))
    , m_appVersion(std::move(c.appVersion))
    , m_osText(std::move(c.osText))
{
    if (!m_wsClientFactory)
        m_wsClientFactory = defaultWsClientFactory(m_scheduler);
    if (!m_appVersion)
        m_appVersion = [] { return AppVersion::current(); };
    if (!m_osText)
        m_osText = [] { return detectOs(); };
    // After the first read returns: whoever made the controller sees the initial state first.
    QMetaObject::invokeMethod(
        this, [this] { tryAutoConnect(); }, Qt::QueuedConnection);
}

ConnectionController::~ConnectionController()
{
    m_disposed = true;
    ++m_generation;
    m_rejoiningTimer.reset();
    m_reconnectTimer.reset();
    teardownSocket();
}

std::string ConnectionController::appVersionText() const
{
    return m_appVersion().value_or(QString::fromLatin1(AppVersion::kFallback)).toStdString();
}

QCoro::Task<> ConnectionController::tryAutoConnect()
{
    const auto mayStart = [this] { return !m_disposed && !m_session && value().status() == Status::idle; };
    if (!mayStart())
        co_return;
    QPointer<ConnectionController> self(this);
    std::optional<Session> saved;
    try {
        saved = co_await m_initialSession.future();
    } catch (...) {
        co_return; // stays idle: the sign-in form shows
    }
    if (!self || !saved)
        co_return;
    const std::optional<std::string> lastRoom = co_await loadLastRoomId();
    // A sign-in may have happened while the store was read: that session keeps its own rooms and
    // must not be sent into the saved session's last room after its next drop.
    if (!self || !mayStart())
        co_return;
    m_storedLastRoomId = lastRoom;
    if (!m_pendingRoomId)
        m_pendingRoomId = lastRoom;
    co_await connect(std::move(*saved));
}

QCoro::Task<> ConnectionController::connect(Session session)
{
    const Status status = value().status();
    if (status != Status::idle && status != Status::disconnected)
        co_return;
    m_session = std::move(session);
    m_stopped = false;
    m_attempt = 0;
    m_reconnectTimer.reset();
    co_await open();
}

QCoro::Task<> ConnectionController::open()
{
    if (!m_session)
        co_return;
    const std::uint64_t generation = ++m_generation;
    teardownSocket();
    m_reconnectTimer.reset();
    const Session session = *m_session;

    // A token goes only to the server that issued it; for any other server the user signs in anew.
    const QString address = m_serverUrl.value();
    if (!session.belongsTo(address)) {
        forceSignOut();
        co_return;
    }

    // Every opening clears the last notice and its code.
    update({.status = Status::connecting, .bearerToken = session.sessionToken(), .bearerSentinel = true, .errorSentinel = true});

    QPointer<ConnectionController> self(this);
    std::optional<QString> failure;
    try {
        const QString deviceId = co_await m_deviceId.future();
        if (!self || m_generation != generation)
            co_return;
        update({.deviceId = deviceId.toStdString()});

        std::unique_ptr<WsClient> client = m_wsClientFactory(QUrl(address));
        co_await client->connect();
        if (!self || m_generation != generation) {
            client->close();
            co_return;
        }

        m_client = std::move(client);
        WsClient* raw = m_client.get();
        QObject::connect(raw, &WsClient::messageReceived, this, [this, generation](const Ptr<ServerToClientMessage>& message) {
            if (m_generation != generation || !message)
                return;
            noteFrame();
            onMessage(message);
        });
        QObject::connect(raw, &WsClient::decodeError, this, [this, generation](const WsDecodeError& error) {
            if (m_generation != generation)
                return;
            noteFrame();
            onDecodeError(error);
        });
        QObject::connect(raw, &WsClient::failed, this, [this, generation](const QString& text) { handleDrop(generation, text); });
        QObject::connect(raw, &WsClient::ended, this, [this, generation] { handleDrop(generation, std::nullopt); });

        update({.status = Status::authenticating});
        m_helloTimer = m_scheduler.singleShot(kHelloLimit, [this, generation] {
            if (m_generation != generation)
                return;
            if (m_helloWasResume)
                m_protocolVersion = 1; // the next hello does not try to resume
            handleDrop(generation, QString::fromUtf8(connectiontext::helloTimeout));
        });
        sendHello(session, deviceId.toStdString(), m_protocolVersion >= 5 ? m_lastConnectionId : std::nullopt);
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    } catch (...) {
        failure = QStringLiteral("Connection failed");
    }
    if (failure && self)
        handleDrop(generation, failure);
}

void ConnectionController::sendHello(const Session& session, const std::string& deviceId, std::optional<std::string> resumeConnId)
{
    m_helloWasResume = resumeConnId.has_value();
    Device device({.id = deviceId, .os = m_osText().toStdString(), .appVersion = appVersionText()});
    std::variant<HelloAuth, HelloDevAuth> credentials = HelloAuth({});
    if (session.sessionToken())
        credentials = HelloAuth({.sessionToken = session.sessionToken()->toStdString()});
    else
        credentials = HelloDevAuth({.fakeUserId = session.user().id(), .displayName = session.user().displayName()});
    send(Hello({.device = std::move(device), .credentials = std::move(credentials), .resumeConnId = std::move(resumeConnId)}));
}

void ConnectionController::onWelcome(const Welcome& welcome)
{
    m_helloTimer.reset();
    m_welcomedOnce = true;
    m_attempt = 0;
    m_inRoom = false;
    m_lastConnectionId = welcome.connectionId();
    const int version = static_cast<int>(welcome.protocolVersion().value_or(1));
    m_protocolVersion = version;
    startLivenessWatch(m_generation);

    // The held room counts only while it is still the room on screen.
    const Ptr<Room>& shown = m_holders.room.value();
    const bool heldCounts = m_heldRoomId && shown && shown->id() == *m_heldRoomId;
    if (!heldCounts)
        m_heldRoomId.reset();
    m_heldConnId = heldCounts ? std::optional(welcome.connectionId()) : std::nullopt;
    const std::optional<std::string> heldRoomId = m_heldRoomId;

    // What waits to be joined is read before "ready" goes out: a link handler that hears of it
    // joins its room and clears its request at once, and the room to join must not change under us.
    const std::optional<PendingJoin> outsideJoin = m_holders.pendingJoin.value();
    const std::optional<std::string> pending = std::exchange(m_pendingRoomId, std::nullopt);

    ConnectionState::Changes changes{.status = Status::ready,
                                     .user = welcome.user(),
                                     .reconnectAttempt = 0,
                                     .serverProtocolVersion = version};
    // While the held room counts the old connection id stays, so a master keeps counting as master
    // until the rejoin completes.
    if (!heldCounts)
        changes.connId = welcome.connectionId();
    update(changes);

    if (version >= 2)
        send(ClientInfo({.appVersion = appVersionText()}));

    // The room to join: outside join requests are handled by their own handler.
    m_joinRequestId.reset();
    m_joinRoomId.reset();
    m_abandonJoin = false;
    std::optional<std::string> target;
    if (!heldCounts) {
        target = outsideJoin ? std::nullopt : pending;
    } else if (outsideJoin && outsideJoin->roomId != *heldRoomId) {
        releaseHeldRoom();
    } else {
        // The link handler may have left the held room meanwhile; then there is nothing to rejoin.
        target = m_heldRoomId;
    }

    if (!target) {
        m_rejoinRoomName.reset();
        setRejoining(std::nullopt);
        return;
    }
    const JoinRoom join({.roomId = *target});
    m_joinRequestId = join.id();
    m_joinRoomId = target;
    m_abandonJoin = false;
    send(join);
    // The held room stays on screen while it is rejoined, so no rejoining card for it.
    setRejoining(heldCounts ? std::nullopt : target);
}

bool ConnectionController::send(const ClientToServerMessage& message)
{
    return m_client && m_client->send(message);
}

void ConnectionController::teardownSocket()
{
    m_livenessTimer.reset();
    failProbe();
    m_helloTimer.reset();
    if (std::unique_ptr<WsClient> client = std::move(m_client)) {
        client->disconnect(this);
        client->close();
        // Possibly inside one of its own signals: deleted once control returns to the event loop.
        client.release()->deleteLater();
    }
}

void ConnectionController::forgetSessionContinuity()
{
    m_inRoom = false;
    m_heldRoomId.reset();
    m_heldConnId.reset();
    m_joinRoomId.reset();
    m_lastConnectionId.reset();
    m_lastSighting.reset();
    m_lastPush.reset();
    m_abandonJoin = false;
    m_protocolVersion = 1;
}

// Steps shared by both sign-outs: no reconnect, no room, no socket.
void ConnectionController::endSession()
{
    m_stopped = true;
    ++m_generation;
    m_reconnectTimer.reset();
    m_rejoiningTimer.reset();
    m_session.reset();
    m_attempt = 0;
    m_welcomedOnce = false;
    m_pendingRoomId.reset();
    m_joinRequestId.reset();
    setLastRoomId(std::nullopt);
    forgetSessionContinuity();
    teardownSocket();
}

void ConnectionController::clearUserHolders()
{
    m_holders.room.clear();
    m_holders.roomList.clear();
    m_holders.library.clear();
    m_holders.playlists.clear();
    m_holders.rounds.clear();
    m_holders.heats.clear();
    m_holders.socials.clear();
    m_holders.linkedAccounts.clear();
    m_holders.roomPlayback.clear();
    m_holders.youtubeBridgeState.clear();
    m_holders.appleMusicBridgeState.clear();
}

QCoro::Task<> ConnectionController::disconnect()
{
    endSession();
    clearUserHolders();
    QPointer<ConnectionController> self(this);
    try {
        co_await m_auth.signOut();
    } catch (...) {
        // The stored keys are the sign-in service's concern; the session here is gone either way.
    }
    if (!self)
        co_return;
    m_initialSession.invalidate();
    replace(ConnectionState());
}

// The server refused the session. Everything of the user goes, as on the user's own sign-out, so
// the next user of this computer does not see the previous user's library, playlists, plans,
// linked accounts or player states.
void ConnectionController::forceSignOut()
{
    endSession();
    clearUserHolders();
    [](QPointer<AuthService> auth) -> QCoro::Task<> {
        try {
            if (auth)
                co_await auth->signOut();
        } catch (...) {
        }
    }(QPointer<AuthService>(&m_auth));
    m_initialSession.invalidate();
    replace(ConnectionState().copyWith({.lastError = QString::fromUtf8(connectiontext::sessionExpired),
                                        .lastNoticeTone = AppNoticeTone::error,
                                        .errorSentinel = true}));
}

void ConnectionController::clearError()
{
    if (value().lastError())
        update({.errorSentinel = true});
}

void ConnectionController::clearLostRoom()
{
    if (value().lostRoomName())
        update({.lostRoomName = std::nullopt});
}

} // namespace fc
