/*
 * Derives services and values from the session state, the room and the server address. Each REST
 * service holder has a key function, which yields none while nobody is signed in, and a factory
 * that builds the service from the key. The two answers asked from the server run as coroutines
 * that turn a failure into false or none, and once started they are refreshed when the credentials
 * change. The crash uploader does not read its address and token but has them pushed to it.
 */
#include "session/session_values.h"

#include "services/update/app_update_controller.h"
#include "services/crash/crash_report_uploader.h"
#include "util/color_seed.h"

#include <QUrl>

namespace fc {

namespace field = protocol::field;

namespace {

// The body as a JSON object, or none.
std::optional<protocol::Json> jsonObject(const QByteArray& body)
{
    // The view carries the length, so the body needs no terminating null. Only DecodeError becomes
    // none; other exceptions reach the callers' catch (...).
    try {
        protocol::Json value = field::parse(std::string_view(body.constData(), static_cast<size_t>(body.size())));
        field::requireObject(value, "answer");
        return value;
    } catch (const protocol::DecodeError&) {
        return std::nullopt;
    }
}

bool isLoopbackHost(const QString& host)
{
    // QUrl::host() gives an IPv6 host without brackets, hence the bare form here.
    return host == QLatin1String("127.0.0.1") || host == QLatin1String("localhost") || host == QLatin1String("::1");
}

} // namespace

MyThemeColorNotifier::MyThemeColorNotifier(const ValueHolder<ConnectionState>& connection, QObject* parent)
    : ValueHolder<std::optional<std::int64_t>>(std::nullopt, parent)
{
    // The user is part of the selection: a colour set by one user (who had no seed of their own)
    // must not stay on after sign-out or for the next user.
    const auto selection = [&connection]() -> Selection {
        const auto& user = connection.value().user();
        return user ? Selection{user->id(), user->colorSeed()} : Selection{};
    };
    m_selected = selection();
    replace(m_selected.second);
    // The slot copies the lambda, whose capture refers to the holder itself, so it stays usable
    // after the constructor has returned.
    connect(&connection, &StateHolder::changed, this, [this, selection] {
        Selection next = selection();
        // Changes that leave id and seed alone stop here, or replace() would put the seed back
        // over a colour set since. Going from one user without a seed to another changes the id,
        // so the value is still reset to none.
        if (next == m_selected)
            return;
        m_selected = std::move(next);
        replace(m_selected.second);
    });
}

// The key functions read m_restAuth, m_roomId and m_serverUrl through the this pointer; members
// are initialised in declaration order, so those must stay declared ahead of the services. Without
// updateCheck the update holder gets no address.
SessionValues::SessionValues(Scheduler& scheduler, const ValueHolder<ConnectionState>& connection,
                                 const RoomNotifier& room, const ServerUrlNotifier& serverUrl,
                                 const ValueHolder<std::optional<std::string>>* viewedLibraryOwner,
                                 CrashReportUploader* crashUploader,
                                 std::optional<UpdateCheckServices> updateCheck, QObject* parent)
    : QObject(parent)
    , m_scheduler(scheduler)
    , m_connection(connection)
    , m_room(room)
    , m_serverUrl(serverUrl)
    , m_viewedLibraryOwner(viewedLibraryOwner)
    , m_crashUploader(crashUploader)
    , m_updateCheck(std::move(updateCheck))
    , m_restAuth(connection, serverUrl)
    , m_roomId([&room]() -> std::optional<std::string> { return room.value() ? std::optional(room.value()->id()) : std::nullopt; },
               {&room})
    , m_libraryApi([this] { return libraryKey(); },
                   [&scheduler](const ServiceKey& key) {
                       return std::make_shared<LibraryApi>(key.baseUrl, key.userId, key.bearerToken, scheduler, key.owner);
                   },
                   {&m_restAuth, &serverUrl, &m_roomId, viewedLibraryOwner})
    , m_playlistsApi([this] { return serviceKey(); },
                     [&scheduler](const ServiceKey& key) {
                         return std::make_shared<PlaylistsApi>(key.baseUrl, key.userId, key.bearerToken, scheduler);
                     },
                     {&m_restAuth, &serverUrl})
    , m_sharingApi([this] { return serviceKey(); },
                   [&scheduler](const ServiceKey& key) {
                       return std::make_shared<SharingApi>(key.baseUrl, key.userId, key.bearerToken, scheduler);
                   },
                   {&m_restAuth, &serverUrl})
    , m_accountApi([this] { return serviceKey(); },
                   [&scheduler](const ServiceKey& key) {
                       return std::make_shared<AccountApi>(key.baseUrl, key.userId, key.bearerToken, scheduler);
                   },
                   {&m_restAuth, &serverUrl})
    , m_voiceApi([this] { return serviceKey(); },
                 [&scheduler](const ServiceKey& key) {
                     return std::make_shared<VoiceApi>(key.baseUrl, key.userId, key.bearerToken, scheduler);
                 },
                 {&m_restAuth, &serverUrl})
    , m_roundsApi([this] { return serviceKey(); },
                  [&scheduler](const ServiceKey& key) {
                      return std::make_shared<RoundsApi>(key.baseUrl, key.userId, key.bearerToken, scheduler);
                  },
                  {&m_restAuth, &serverUrl})
    , m_heatsApi([this] { return serviceKey(); },
                 [&scheduler](const ServiceKey& key) {
                     return std::make_shared<HeatsApi>(key.baseUrl, key.userId, key.bearerToken, scheduler);
                 },
                 {&m_restAuth, &serverUrl})
    , m_socialsApi([this] { return serviceKey(); },
                   [&scheduler](const ServiceKey& key) {
                       return std::make_shared<SocialsApi>(key.baseUrl, key.userId, key.bearerToken, scheduler);
                   },
                   {&m_restAuth, &serverUrl})
    , m_isMaster(
          [&room, &connection] {
              // An empty connection id never makes this client master, even if the room's master
              // id is empty too.
              const auto& current = room.value();
              const auto& connId = connection.value().connId();
              return current && connId && !connId->empty() && current->masterConnId() == *connId;
          },
          {&room, &connection})
    , m_appleMusicConfigured([this] {
          // The address is read once per computation, not watched.
          return fetchAppleMusicConfigured(m_restAuth.value().restClient(httpBase(), m_scheduler));
      })
    , m_lanOrigin([this]() -> QCoro::Task<std::optional<QString>> {
          const QString base = httpBase();
          // The server is asked for its LAN origin only when its address is loopback; any other
          // host gives none without a request. The inner lambda captures nothing, so its coroutine
          // does not depend on the temporary closure, which is destroyed when this statement ends.
          if (!isLoopbackHost(QUrl(m_serverUrl.value()).host()))
              return [] () -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; }();
          return fetchLanOrigin(m_restAuth.value().restClient(base, m_scheduler));
      })
    , m_myThemeColor(connection)
    , m_activeThemeSeed(
          [this] {
              const auto& color = m_myThemeColor.value();
              return color ? opaqueSeed(*color) : kDefaultThemeSeed;
          },
          {&m_myThemeColor})
{
    connect(&m_restAuth, &StateHolder::changed, this, [this] {
        // Only a value that has already started is refreshed, so a credential change starts no
        // first request on its own.
        if (m_appleMusicConfigured.hasStarted())
            m_appleMusicConfigured.refresh();
        if (m_lanOrigin.hasStarted())
            m_lanOrigin.refresh();
        configureCrashUploader();
    });
    // m_restAuth connected to this signal in its own constructor, and Qt calls direct slots in
    // connection order, so the credentials already fit the new address here. The LAN origin needs
    // its own refresh because a session without a token keeps equal credentials across an address
    // change.
    connect(&serverUrl, &StateHolder::changed, this, [this] {
        if (m_lanOrigin.hasStarted())
            m_lanOrigin.refresh();
        configureCrashUploader();
    });
    // The first push; the signals above report only later changes.
    configureCrashUploader();
}

SessionValues::~SessionValues() = default;

const ValueHolder<std::shared_ptr<AppUpdateController>>& SessionValues::appUpdate()
{
    // Built on the first call and kept, so later callers share one holder.
    if (!m_appUpdate) {
        using Holder = RebuiltService<AppUpdateController, QString>;
        m_appUpdate.reset(new Holder(
            [this]() -> std::optional<QString> {
                if (!m_updateCheck)
                    return std::nullopt;
                return m_serverUrl.value();
            },
            [this](const QString& address) {
                // Dereferencing m_updateCheck relies on the key function above, which yields an
                // address only when it is set.
                return std::make_shared<AppUpdateController>(address, m_updateCheck->store, m_scheduler,
                                                             m_updateCheck->urlOpener, m_updateCheck->network);
            },
            {&m_serverUrl}));
    }
    return *m_appUpdate;
}

QString SessionValues::httpBase() const
{
    return wsUrlToHttpBase(m_serverUrl.value());
}

std::optional<ServiceKey> SessionValues::serviceKey() const
{
    const RestAuth& auth = m_restAuth.value();
    if (!auth.userId)
        return std::nullopt;
    // The owner starts as none; libraryKey() fills it in where another user's library is viewed.
    return ServiceKey{httpBase(), *auth.userId, auth.bearerToken, std::nullopt};
}

std::optional<ServiceKey> SessionValues::libraryKey() const
{
    std::optional<ServiceKey> key = serviceKey();
    if (!key)
        return key;
    const std::optional<std::string> owner = m_viewedLibraryOwner ? m_viewedLibraryOwner->value() : std::nullopt;
    const std::optional<std::string>& roomId = m_roomId.value();
    // Signed in as u1 and viewing u2 inside room r, the key carries owner u2 with r; viewing u1,
    // or being in no room, leaves the plain key for u1.
    if (owner && QString::fromStdString(*owner) != key->userId && roomId)
        key->owner = LibraryOwnerContext{*owner, *roomId};
    return key;
}

void SessionValues::configureCrashUploader()
{
    std::pair<QString, std::optional<QString>> config{httpBase(), m_restAuth.value().bearerToken};
    // One address change can lead here twice, through m_restAuth and through the address itself;
    // an unchanged pair is not passed on again.
    if (m_crashConfig == config)
        return;
    m_crashConfig = config;
    if (m_crashUploader)
        m_crashUploader->configure(config.first, config.second);
}

// The client is taken by value so that the coroutine frame owns it across the co_await. An absent
// client, a status other than 200, a malformed body and a missing flag read as false.
QCoro::Task<bool> SessionValues::fetchAppleMusicConfigured(std::optional<ApiClient> client)
{
    if (!client)
        co_return false;
    try {
        const ApiResponse response = co_await client->get(client->url(QStringLiteral("/api/apple/config")));
        if (response.status != 200)
            co_return false;
        const std::optional<protocol::Json> body = jsonObject(response.body);
        if (!body)
            co_return false;
        try {
            co_return field::optionalFlag(*body, "configured").value_or(false);
        } catch (const protocol::DecodeError&) {
            co_return false;
        }
    } catch (...) {
        co_return false;
    }
}

QCoro::Task<std::optional<QString>> SessionValues::fetchLanOrigin(std::optional<ApiClient> client)
{
    if (!client)
        co_return std::nullopt;
    try {
        const ApiResponse response =
            co_await client->get(client->url(QStringLiteral("/api/net/lan-origin")), kLanOriginTimeout);
        if (response.status != 200)
            co_return std::nullopt;
        const std::optional<protocol::Json> body = jsonObject(response.body);
        if (!body)
            co_return std::nullopt;
        const std::optional<std::string> origin = field::optionalText(*body, "origin");
        // An empty origin counts as none, so a caller that gets a value has text to use.
        if (!origin || origin->empty())
            co_return std::nullopt;
        co_return QString::fromStdString(*origin);
    } catch (...) {
        co_return std::nullopt;
    }
}

} // namespace fc
