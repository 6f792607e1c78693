// The controller's lifecycle: start-up, opening a socket, hello and welcome, drops and the
// reconnect back-off, sign-out and disposal. The server messages are in connection_messages.cpp,
// the room and its membership's side effects in connection_room.cpp.
#include "session/connection_controller.h"

#include "l10n/app_localizations.h"
#include "services/update/app_version.h"
#include "services/signin/auth_service.h"
#include "session/ws_client.h"
#include "util/detached_task.h"
#include "util/os_text.h"
#include "util/server_address.h"

#include <QMetaObject>
#include <QPointer>

#include <exception>

namespace fc {

using namespace protocol;
using Text = l10n::AppLocalizations;

// ---- lifecycle ------------------------------------------------------------------------------------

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
    , m_liveness(c.scheduler,
                 {.probe = [this] { return sendProbe(); },
                  // The watch stops with every socket, so its report is about the current one.
                  .dropped = [this] { handleDrop(m_generation, Text::connectionProbeFailed()); }})
{
    if (!m_wsClientFactory)
        m_wsClientFactory = defaultWsClientFactory(m_scheduler);
    if (!m_appVersion)
        m_appVersion = [] { return AppVersion::current(); };
    if (!m_osText)
        m_osText = [] { return detectOs(); };
    // After the first read returns: whoever made the controller sees the initial state first.
    QMetaObject::invokeMethod(
        this, [this] { startDetached(tryAutoConnect(), QStringLiteral("auto-connect")); }, Qt::QueuedConnection);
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
    if (!saved->belongsTo(m_serverUrl.value())) {
        // A stored token of another server: it stays stored for that server and is not offered
        // here; the user signs in on this one.
        if (mayStart())
            update({.lastError = Text::connectionSignInOnOtherServer(serverDisplayName(m_serverUrl.value())),
                    .lastNoticeTone = AppNoticeTone::warning,
                    .errorSentinel = true});
        co_return;
    }
    const std::optional<std::string> lastRoom = co_await loadLastRoomId();
    // A sign-in may have happened while the store was read: that session keeps its own rooms and
    // must not be sent into the saved session's last room after its next drop.
    if (!self || !mayStart())
        co_return;
    m_storedLastRoomId = lastRoom;
    m_membership.restoreLastRoom(lastRoom);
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

    // A token goes only to the server that issued it.
    if (refuseForeignSession())
        co_return;
    const QString address = m_serverUrl.value();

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
            m_liveness.noteFrame();
            onMessage(message);
        });
        QObject::connect(raw, &WsClient::decodeError, this, [this, generation](const WsDecodeError& error) {
            if (m_generation != generation)
                return;
            m_liveness.noteFrame();
            onDecodeError(error);
        });
        QObject::connect(raw, &WsClient::failed, this, [this, generation](const QString& text) { handleDrop(generation, text); });
        QObject::connect(raw, &WsClient::ended, this, [this, generation] { handleDrop(generation, std::nullopt); });

        update({.status = Status::authenticating});
        m_helloTimer = m_scheduler.singleShot(kHelloLimit, [this, generation] {
            if (m_generation != generation)
                return;
            if (m_helloWasResume)
                m_nextHelloMayResume = false;
            handleDrop(generation, Text::connectionHelloTimeout());
        });
        sendHello(session, deviceId.toStdString(), m_nextHelloMayResume ? m_lastConnectionId : std::nullopt);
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
    m_lastConnectionId = welcome.connectionId();
    const int version = static_cast<int>(welcome.protocolVersion().value_or(1));
    m_nextHelloMayResume = version >= 5;
    m_liveness.start();

    // The held room counts only while it is still the room on screen.
    const Ptr<Room>& shown = m_holders.room.value();
    const RoomMembership::Welcomed welcomed
        = m_membership.welcome(welcome.connectionId(), shown ? std::optional(shown->id()) : std::nullopt);

    // What waits to be joined is read before "ready" goes out: a link handler that hears of it
    // joins its room and clears its request at once, and the room to join must not change under us.
    const std::optional<PendingJoin> outsideJoin = m_holders.pendingJoin.value();

    ConnectionState::Changes changes{.status = Status::ready,
                                     .user = welcome.user(),
                                     .reconnectAttempt = 0,
                                     .serverProtocolVersion = version};
    // While the held room counts the old connection id stays, so a master keeps counting as master
    // until the rejoin completes.
    if (!welcomed.heldCounts)
        changes.connId = welcome.connectionId();
    update(changes);

    if (version >= 2)
        send(ClientInfo({.appVersion = appVersionText()}));

    // The room to join: outside join requests are handled by their own handler.
    const RoomMembership::WelcomeJoin plan
        = m_membership.planWelcomeJoin(welcomed, outsideJoin ? std::optional(outsideJoin->roomId) : std::nullopt);
    if (plan.releaseHeld)
        releaseHeldRoom();
    if (!plan.target) {
        m_membership.noJoin();
        setRejoining(std::nullopt);
        return;
    }
    const JoinRoom join({.roomId = *plan.target});
    m_membership.trackJoin(join.id(), *plan.target);
    send(join);
    // The held room stays on screen while it is rejoined, so no rejoining card for it.
    setRejoining(welcomed.heldCounts ? std::nullopt : plan.target);
}

bool ConnectionController::send(const ClientToServerMessage& message)
{
    return m_client && m_client->send(message);
}

LivenessWatch::Probe ConnectionController::sendProbe()
{
    const int version = serverProtocolVersion();
    if (version < 2)
        return LivenessWatch::Probe::notNeeded;
    const bool sent = version >= 5 ? send(Ping()) : send(ClientInfo({.appVersion = appVersionText()}));
    return sent ? LivenessWatch::Probe::sent : LivenessWatch::Probe::notSent;
}

void ConnectionController::teardownSocket()
{
    m_liveness.stop();
    m_helloTimer.reset();
    if (std::unique_ptr<WsClient> client = std::move(m_client)) {
        client->disconnect(this);
        client->close();
        // Possibly inside one of its own signals: deleted once control returns to the event loop.
        client.release()->deleteLater();
    }
}

void ConnectionController::handleDrop(std::uint64_t generation, std::optional<QString> text)
{
    if (generation != m_generation || m_disposed)
        return; // a late callback of an old socket
    ++m_generation;
    teardownSocket();
    m_membership.socketLost();
    setRejoining(std::nullopt);

    if (m_stopped || !m_session) {
        releaseHeldRoom();
        m_holders.roomList.clear();
        update({.status = Status::disconnected, .lastError = userFacingConnectionError(text, m_serverUrl.value()), .lastNoticeTone = AppNoticeTone::error});
        return;
    }

    // The room on screen stays there as a held copy and is joined again after the next welcome.
    const Ptr<Room> shown = m_holders.room.value();
    m_membership.hold(shown ? std::optional(RoomMembership::ShownRoom{shown->id(), QString::fromStdString(shown->name())}) : std::nullopt);
    if (shown && !value().roomStale())
        update({.roomStale = true});
    scheduleReconnect(text);
}

void ConnectionController::scheduleReconnect(const std::optional<QString>& text)
{
    const ReconnectPlan plan = planReconnect(m_attempt, m_welcomedOnce);
    const std::optional<QString> shown = userFacingConnectionError(text, m_serverUrl.value());
    if (!plan.retry) {
        update({.status = Status::disconnected, .lastError = shown, .lastNoticeTone = AppNoticeTone::error});
        return;
    }
    m_attempt = plan.nextAttempt;
    update({.status = Status::connecting,
            .reconnectAttempt = plan.displayAttempt,
            .lastError = plan.showError ? shown : std::nullopt,
            .lastNoticeTone = AppNoticeTone::error,
            .errorSentinel = true});
    m_reconnectTimer = m_scheduler.singleShot(plan.delay, [this] {
        if (!m_disposed && !m_stopped && m_session)
            startDetached(open(), QStringLiteral("reconnect"));
    });
}

void ConnectionController::retryNow()
{
    if (m_disposed || m_stopped || !m_session)
        return;
    if (m_reconnectTimer && m_reconnectTimer->isActive()) {
        m_reconnectTimer->cancel();
        startDetached(open(), QStringLiteral("retry"));
    }
}

void ConnectionController::restartConnection()
{
    if (!m_session || refuseForeignSession())
        return;
    m_stopped = false;
    m_attempt = 0;
    m_reconnectTimer.reset();
    m_membership.restart();
    releaseHeldRoom();
    handleDrop(m_generation, std::nullopt);
}

// Steps shared by both sign-outs: no reconnect, no room, no socket, nothing to resume.
void ConnectionController::endSession()
{
    m_stopped = true;
    ++m_generation;
    m_reconnectTimer.reset();
    m_rejoiningTimer.reset();
    m_session.reset();
    m_attempt = 0;
    m_welcomedOnce = false;
    setLastRoomId(std::nullopt);
    m_membership = RoomMembership();
    m_lastPush.reset();
    m_lastConnectionId.reset();
    m_nextHelloMayResume = false;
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

// The server refused the session, or it is a token session and the current address names another
// server than the one that issued it. Everything of the user goes, as on the user's own sign-out, so
// the next user of this computer does not see the previous user's library, playlists, plans,
// linked accounts or player states.
void ConnectionController::forceSignOut(const QString& notice, AppNoticeTone tone)
{
    endSession();
    clearUserHolders();
    startDetached(m_auth.signOut(), QStringLiteral("forced sign-out"));
    m_initialSession.invalidate();
    replace(ConnectionState().copyWith({.lastError = notice, .lastNoticeTone = tone, .errorSentinel = true}));
}

bool ConnectionController::refuseForeignSession()
{
    const QString address = m_serverUrl.value();
    if (!m_session || m_session->belongsTo(address))
        return false;
    forceSignOut(Text::connectionSignInOnOtherServer(serverDisplayName(address)), AppNoticeTone::warning);
    return true;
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
