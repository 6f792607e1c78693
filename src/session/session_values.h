#pragma once
// The values derived from the session state and the server address: the REST credentials, the
// per-area REST services, the master flag, the server's Apple Music and LAN-origin answers, the
// crash uploader's configuration, the update check and the theme colour.
//
// Every value here is rebuilt only when what it watches really changes: a change of the session's
// status alone keeps every service object, while a new user, token or server address replaces
// them, and they are none while nobody is signed in. A service handed out earlier stays usable.

#include "services/area_services.h"
#include "state/async_value.h"
#include "session/connection_state.h"
#include "session/rest_auth.h"
#include "state/room_notifier.h"
#include "state/server_url_notifier.h"
#include "state/value_holder.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <utility>

class QNetworkAccessManager;

namespace fc {

class AppUpdateController;
class CrashReportUploader;
class SecureStore;
class UrlOpener;

// A service object rebuilt from a key: a new object whenever the key changes, none while the key is
// none, and the same object as long as the key stays equal.
template <class T, class Key>
class RebuiltService final : public ValueHolder<std::shared_ptr<T>> {
public:
    using KeyOf = std::function<std::optional<Key>()>;
    using Make = std::function<std::shared_ptr<T>(const Key&)>;

    // Null inputs are skipped (an input that does not exist yet).
    RebuiltService(KeyOf key, Make make, std::initializer_list<const StateHolder*> inputs, QObject* parent = nullptr)
        : ValueHolder<std::shared_ptr<T>>(nullptr, parent)
        , m_keyOf(std::move(key))
        , m_make(std::move(make))
    {
        rebuild();
        for (const StateHolder* input : inputs) {
            if (input)
                QObject::connect(input, &StateHolder::changed, this, [this] { rebuild(); });
        }
    }

private:
    void rebuild()
    {
        std::optional<Key> key = m_keyOf();
        if (key == m_key)
            return;
        m_key = std::move(key);
        this->replace(m_key ? m_make(*m_key) : nullptr);
    }

    KeyOf m_keyOf;
    Make m_make;
    std::optional<Key> m_key;
};

// What a REST service is built from.
struct ServiceKey {
    QString baseUrl;
    QString userId;
    std::optional<QString> bearerToken;
    std::optional<LibraryOwnerContext> owner;

    friend bool operator==(const ServiceKey&, const ServiceKey&) = default;
};

template <class T>
using ServiceHolder = RebuiltService<T, ServiceKey>;

// The signed-in user's theme colour (32-bit ARGB): the colour seed of the session's user, following
// every change of that seed or of the user (none when the user goes away), unless set() in between.
class MyThemeColorNotifier final : public ValueHolder<std::optional<std::int64_t>> {
public:
    explicit MyThemeColorNotifier(const ValueHolder<ConnectionState>& connection, QObject* parent = nullptr);

    // The session controller sets the colour before telling the server.
    void set(std::optional<std::int64_t> color) { replace(color); }

private:
    // The user's id and colour seed; both none without a user.
    using Selection = std::pair<std::optional<std::string>, std::optional<std::int64_t>>;
    Selection m_selected;
};

// What the update check needs besides the server address; each must outlive the SessionValues.
struct UpdateCheckServices {
    SecureStore& store;        // the dismissed version
    UrlOpener& urlOpener;      // the download page
    QNetworkAccessManager* network = nullptr; // none: the process-wide HTTP client
};

class SessionValues final : public QObject {
    Q_OBJECT
public:
    // The theme seed while the user has no colour of their own.
    static constexpr quint32 kDefaultThemeSeed = 0xFF4C1D95;
    static constexpr std::chrono::milliseconds kLanOriginTimeout{4'000};

    // Every reference must outlive this object. `viewedLibraryOwner` (the member whose library the
    // library screen shows; none for the own library) may be null until that holder exists;
    // `crashUploader` may be null where no crash reports are sent; without `updateCheck` no update
    // check runs.
    SessionValues(Scheduler& scheduler, const ValueHolder<ConnectionState>& connection, const RoomNotifier& room,
                    const ServerUrlNotifier& serverUrl,
                    const ValueHolder<std::optional<std::string>>* viewedLibraryOwner,
                    CrashReportUploader* crashUploader, std::optional<UpdateCheckServices> updateCheck = std::nullopt,
                    QObject* parent = nullptr);
    ~SessionValues() override;

    const RestAuthNotifier& restAuth() const { return m_restAuth; }

    const ServiceHolder<LibraryApi>& libraryApi() const { return m_libraryApi; }
    const ServiceHolder<PlaylistsApi>& playlistsApi() const { return m_playlistsApi; }
    const ServiceHolder<SharingApi>& sharingApi() const { return m_sharingApi; }
    const ServiceHolder<AccountApi>& accountApi() const { return m_accountApi; }
    const ServiceHolder<VoiceApi>& voiceApi() const { return m_voiceApi; }
    const ServiceHolder<RoundsApi>& roundsApi() const { return m_roundsApi; }
    const ServiceHolder<HeatsApi>& heatsApi() const { return m_heatsApi; }
    const ServiceHolder<SocialsApi>& socialsApi() const { return m_socialsApi; }

    // This device is the master: the room's master connection id equals the session's connection id.
    const ValueHolder<bool>& isMaster() const { return m_isMaster; }

    // Whether the server offers Apple Music (GET /api/apple/config); false without a user and on
    // any failure. Computed on first use, again when the credentials change.
    AsyncValue<bool>& appleMusicConfigured() { return m_appleMusicConfigured; }
    // The address under which devices on the local network reach a server this client addresses
    // through loopback (GET /api/net/lan-origin); none for other servers, without a user and on any
    // failure. Computed on first use, again when the address or the credentials change.
    AsyncValue<std::optional<QString>>& lanOrigin() { return m_lanOrigin; }

    // The update check of the current server address, whoever is signed in: made on first use (it
    // starts checking at once), made anew with a fresh state and a fresh six-hour timer for every new
    // address, and none without update check services.
    const ValueHolder<std::shared_ptr<AppUpdateController>>& appUpdate();

    MyThemeColorNotifier& myThemeColor() { return m_myThemeColor; }
    // The colour the theme is built from: the user's colour, else kDefaultThemeSeed.
    const ValueHolder<quint32>& activeThemeSeed() const { return m_activeThemeSeed; }

private:
    QString httpBase() const;
    std::optional<ServiceKey> serviceKey() const;
    std::optional<ServiceKey> libraryKey() const;
    void configureCrashUploader();
    static QCoro::Task<bool> fetchAppleMusicConfigured(std::optional<ApiClient> client);
    static QCoro::Task<std::optional<QString>> fetchLanOrigin(std::optional<ApiClient> client);

    Scheduler& m_scheduler;
    const ValueHolder<ConnectionState>& m_connection;
    const RoomNotifier& m_room;
    const ServerUrlNotifier& m_serverUrl;
    const ValueHolder<std::optional<std::string>>* m_viewedLibraryOwner;
    CrashReportUploader* m_crashUploader;
    std::optional<UpdateCheckServices> m_updateCheck;

    RestAuthNotifier m_restAuth;
    DerivedValue<std::optional<std::string>> m_roomId;
    ServiceHolder<LibraryApi> m_libraryApi;
    ServiceHolder<PlaylistsApi> m_playlistsApi;
    ServiceHolder<SharingApi> m_sharingApi;
    ServiceHolder<AccountApi> m_accountApi;
    ServiceHolder<VoiceApi> m_voiceApi;
    ServiceHolder<RoundsApi> m_roundsApi;
    ServiceHolder<HeatsApi> m_heatsApi;
    ServiceHolder<SocialsApi> m_socialsApi;
    DerivedValue<bool> m_isMaster;
    AsyncValue<bool> m_appleMusicConfigured;
    AsyncValue<std::optional<QString>> m_lanOrigin;
    MyThemeColorNotifier m_myThemeColor;
    DerivedValue<quint32> m_activeThemeSeed;
    std::optional<std::pair<QString, std::optional<QString>>> m_crashConfig;
    std::unique_ptr<RebuiltService<AppUpdateController, QString>> m_appUpdate;
};

} // namespace fc
