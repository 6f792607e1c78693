// The server address, the device id, the saved session's server check and the values derived from
// the session state (REST credentials and services, master flag, server answers, crash uploader
// settings, theme colour).
#include "app/device_id.h"
#include "util/os_text.h"
#include "state/initial_session.h"
#include "state/server_url_notifier.h"
#include "session/session_values.h"

#include "fake_url_opener.h"
#include "peer/http/http_server.h"
#include "recording_secure_store.h"
#include "services/update/app_update_controller.h"
#include "services/update/app_version.h"
#include "services/crash/crash_report_uploader.h"
#include "services/task_probe.h"
#include "virtual_time.h"

#include <QNetworkAccessManager>
#include <QPointer>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace fc {
namespace {

using protocol::Room;
using protocol::User;
using test::PeerHttpAnswer;
using test::PeerHttpServer;

// Initialised before main, so defaultServerUrl() must not rely on globals that another translation
// unit sets up at run time. Cases that expect this value also expect no stored entry, because the
// default is not kept in the store.
const QString kDefault = ServerUrlNotifier::defaultServerUrl();

// The id doubles as display name. Without a seed the user has no colour of their own, which the
// theme tests use to reach the fallback.
protocol::Ptr<User> user(const std::string& id, std::optional<std::int64_t> seed = std::nullopt)
{
    return std::make_shared<const User>(User({.id = id, .displayName = id, .colorSeed = seed}));
}

// Starts from a blank ConnectionState, so nothing of an earlier connection carries over.
// bearerSentinel goes with bearerToken to mark it as meant, so that nullopt here gives a session
// without a token; copies that name neither of the two keep the token they have.
ConnectionState signedIn(const std::string& id, std::optional<QString> token, std::optional<std::int64_t> seed = {})
{
    return ConnectionState().copyWith(
        {.status = Status::ready, .user = user(id, seed), .bearerToken = token, .bearerSentinel = true});
}

// Runs the task through test::finish and unwraps its value. An unfinished or failed task is
// recorded as a test failure but does not stop the test: the caller gets T{}, so T must be default
// constructible. A comparison with false or nullopt could then still match, but the expectations
// here have already failed the test.
template <class T>
T awaitValue(QCoro::Task<T> task)
{
    auto outcome = test::finish(std::move(task));
    EXPECT_TRUE(outcome->done);
    EXPECT_FALSE(outcome->error);
    return outcome->value ? *outcome->value : T{};
}

// ---- server address ---------------------------------------------------------------------------------

TEST(ServerUrl, UpdateTrimsPublishesAndSaves)
{
    // An empty stored means that the key must be gone afterwards, not merely that nothing was
    // written.
    struct Case {
        const char* input;
        QString value;
        std::optional<QString> stored;
    };
    // The first input loses its blanks and is saved. The second trims to nothing, which stands for
    // the default. The third is the default typed out in full. The last two both remove the saved
    // entry.
    const Case cases[] = {
        {"  wss://club.example.org/ws  ", QStringLiteral("wss://club.example.org/ws"),
         QStringLiteral("wss://club.example.org/ws")},
        {"   ", kDefault, std::nullopt},
        {"ws://127.0.0.1:8787/ws", kDefault, std::nullopt},
    };
    for (const Case& c : cases) {
        test::RecordingSecureStore store;
        // The old address makes removal visible: without it, a store that was never touched would
        // look the same as one whose key was deleted.
        store.preset(QString::fromLatin1(ServerUrlNotifier::kKey), QStringLiteral("wss://old.example.org/ws"));
        ServerUrlNotifier holder(store);
        // Called without waiting for loaded(), so the old saved address must not win over the one
        // typed here.
        holder.update(QString::fromLatin1(c.input));
        EXPECT_EQ(holder.value(), c.value) << c.input;
        EXPECT_EQ(store.stored(QString::fromLatin1(ServerUrlNotifier::kKey)), c.stored) << c.input;
    }
}

// Equality is judged after trimming. An unchanged address sends no changed signal, so nothing that
// depends on it is rebuilt, yet it is still written to the store.
TEST(ServerUrl, TheAddressInUseTellsNobodyButIsSavedAgain)
{
    test::RecordingSecureStore store;
    ServerUrlNotifier holder(store);
    holder.update(QStringLiteral("wss://a.example.org/ws"));
    // Attached after the first update, so that only the second one is counted.
    QSignalSpy changed(&holder, &StateHolder::changed);
    // Replaces the saved value behind the holder's back. Only a real second write can turn it back
    // into the address expected below.
    store.preset(QString::fromLatin1(ServerUrlNotifier::kKey), QStringLiteral("stale"));
    holder.update(QStringLiteral(" wss://a.example.org/ws"));
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(store.stored(QString::fromLatin1(ServerUrlNotifier::kKey)), QStringLiteral("wss://a.example.org/ws"));
}

// The first holder reads the saved address undisturbed. The second gets a new address while its
// read is still pending, and the late result must not overwrite that choice.
TEST(ServerUrl, SavedAddressIsReadBackAtStartUpUnlessTheUserChoseFirst)
{
    test::RecordingSecureStore store;
    store.preset(QString::fromLatin1(ServerUrlNotifier::kKey), QStringLiteral("wss://custom.example.org/ws"));
    {
        ServerUrlNotifier holder(store);
        // The wrapper gives the wait on loaded() a value that awaitValue can return. Its closure
        // is a temporary that captures by reference, which works because the task is finished
        // before this full expression ends.
        awaitValue([&]() -> QCoro::Task<bool> { co_await holder.loaded(); co_return true; }());
        EXPECT_EQ(holder.value(), QStringLiteral("wss://custom.example.org/ws"));
    }
    // Holding the reads fixes the order: the second holder starts to load, update() runs, and only
    // then does the store answer. Without the hold the load could complete before the update.
    store.holdReads();
    ServerUrlNotifier holder(store);
    auto loaded = test::startTask(holder.loaded());
    EXPECT_FALSE(loaded->done);
    holder.update(QStringLiteral("wss://typed.example.org/ws"));
    store.releaseReads();
    EXPECT_TRUE(loaded->done);
    // The store had answered the read with the custom address, but the typed one stays.
    EXPECT_EQ(holder.value(), QStringLiteral("wss://typed.example.org/ws"));
}

// ---- the saved session belongs to its server ----------------------------------------------------------

// The provider gives the stored session as it is, once the saved address is known; the connection
// uses a token session only with the server that issued it (and otherwise asks for a new sign-in).
TEST(InitialSession, StoredTokenSessionIsOnlyUsedWithTheServerThatIssuedIt)
{
    // withToken and sessionServer vary separately, so that a token without a recorded server can
    // be told from a session that has no token at all.
    struct Case {
        const char* name;
        std::optional<QString> savedServerUrl;      // "server_url"
        std::optional<QString> sessionServer;       // "session_server_url"
        bool withToken;
        bool expectSession;
    };
    const QString custom = QStringLiteral("wss://custom.example.org/ws");
    const QString customBase = QStringLiteral("https://custom.example.org");
    const Case cases[] = {
        {"custom server saved with its session", custom, customBase, true, true},
        {"session of a custom server, default address", std::nullopt, customBase, true, false},
        {"session stored without its server", custom, std::nullopt, true, false},
        {"session of the default server", std::nullopt, QStringLiteral("http://127.0.0.1:8787"), true, true},
        {"development session anywhere", custom, std::nullopt, false, true},
    };
    for (const Case& c : cases) {
        test::RecordingSecureStore store;
        if (c.savedServerUrl)
            store.preset(QString::fromLatin1(ServerUrlNotifier::kKey), *c.savedServerUrl);
        if (c.withToken)
            store.preset(QStringLiteral("session_token"), QStringLiteral("tok-secret"));
        if (c.sessionServer)
            store.preset(QStringLiteral("session_server_url"), *c.sessionServer);
        store.preset(QStringLiteral("session_user_json"),
                     QStringLiteral(R"({"id":"u1","email":"u1@x.org","displayName":"U","oauthProvider":"google"})"));
        test::VirtualTime time;
        ServerUrlNotifier serverUrl(store);
        AuthService auth(store, time);
        InitialSessionProvider initial(auth, serverUrl);
        const std::optional<Session> session = awaitValue(initial.session());
        // The session is returned in every case, also when it does not fit the server; only the
        // result of belongsTo() differs. ASSERT stops here because the next line dereferences it.
        ASSERT_TRUE(session.has_value()) << c.name;
        // Awaiting session() has already waited for the saved address, so serverUrl.value() is the
        // loaded one here and not the start value.
        EXPECT_EQ(session->belongsTo(serverUrl.value()), c.expectSession) << c.name;
    }
}

// ---- device id --------------------------------------------------------------------------------------

TEST(DeviceId, StoredIdIsKeptAndAMissingOrEmptyOneIsCreatedOnce)
{
    // Three starting points: no entry, an entry holding an empty string, and a usable id. An empty
    // entry counts as missing, so it must lead to a new id rather than be returned.
    for (const std::optional<QString>& stored : {std::optional<QString>(), std::optional<QString>(QString()),
                                                 std::optional<QString>(QStringLiteral("device-7"))}) {
        test::RecordingSecureStore store;
        if (stored)
            store.preset(QString::fromLatin1(DeviceIdProvider::kKey), *stored);
        DeviceIdProvider provider(store);
        const QString first = awaitValue(provider.deviceId());
        // Asked twice of the same provider, so that a newly created id is seen to stay the same
        // and to be written once, not once per call.
        const QString second = awaitValue(provider.deviceId());
        EXPECT_EQ(first, second);
        if (stored && !stored->isEmpty()) {
            EXPECT_EQ(first, *stored);
            // A usable id is only read. Writing it back would be needless, and the recorded writes
            // would show it.
            EXPECT_TRUE(store.writes.empty());
        } else {
            EXPECT_EQ(first.size(), 36);
            // ASSERT rather than EXPECT, since the next line indexes the first write.
            ASSERT_EQ(store.writes.size(), 1u);
            EXPECT_EQ(store.writes[0].second, first);
        }
    }
}

// Both requests start before the store has answered. If each created an id of its own there would
// be two writes, and one caller would hold an id that is no longer the stored one.
TEST(DeviceId, CallersWaitingTogetherShareOneResult)
{
    test::RecordingSecureStore store;
    store.holdReads();
    DeviceIdProvider provider(store);
    auto a = test::startTask(provider.deviceId());
    auto b = test::startTask(provider.deviceId());
    store.releaseReads();
    // Both values are dereferenced below, so the test must stop if either task is still waiting.
    ASSERT_TRUE(a->done && b->done);
    EXPECT_EQ(*a->value, *b->value);
    EXPECT_EQ(store.writes.size(), 1u);
}

// An id that could not be saved is not handed out, because the next start would not find it. The
// failure is not remembered either: the same provider succeeds once the store works again.
TEST(DeviceId, AStoreThatCannotSaveFailsTheRequestAndTheNextOneTriesAgain)
{
    test::RecordingSecureStore store;
    store.setAllFailing(true);
    DeviceIdProvider provider(store);
    // Uses test::finish directly, since awaitValue would report the expected error as a test
    // failure.
    auto failed = test::finish(provider.deviceId());
    EXPECT_TRUE(failed->done && failed->error);
    store.setAllFailing(false);
    EXPECT_EQ(awaitValue(provider.deviceId()).size(), 36);
}

TEST(DetectOs, NamesThisOperatingSystem)
{
    EXPECT_TRUE(detectOs().startsWith(QStringLiteral("linux-")));
    // The prefix "linux-" has six characters, so a longer result means that something follows it.
    EXPECT_GT(detectOs().size(), 6);
}

// ---- derived values ---------------------------------------------------------------------------------

class SessionServicesTest : public ::testing::Test {
protected:
    // The port is known only after listen(), so the address is set next. The SessionValues are
    // built last, which lets them follow every later change of the holders and start from the
    // peer's address.
    void SetUp() override
    {
        ASSERT_TRUE(peer.listen());
        serverUrl.update(QStringLiteral("ws://127.0.0.1:%1/ws").arg(peer.port()));
        services();
    }

    // Builds the object on the first call and returns the same one afterwards, so the tests can
    // compare services before and after a change.
    SessionValues& services()
    {
        if (!m_services)
            m_services = std::make_unique<SessionValues>(time, connection, room, serverUrl, &viewedOwner, &crash);
        return *m_services;
    }

    // The eight service objects, in a fixed order.
    std::vector<const void*> serviceObjects()
    {
        // The pointers serve only to compare identities. They keep nothing alive and must not be
        // dereferenced after a change. Index 1 is the playlists service, which a later test relies
        // on.
        SessionValues& s = services();
        return {s.libraryApi().value().get(), s.playlistsApi().value().get(), s.sharingApi().value().get(),
                s.accountApi().value().get(), s.voiceApi().value().get(),     s.roundsApi().value().get(),
                s.heatsApi().value().get(),   s.socialsApi().value().get()};
    }

    // Each call applies a new Room object. Repeating an id therefore means a new state of the same
    // room, not a return to it.
    void enterRoom(const std::string& id, const std::string& masterConnId)
    {
        room.apply(std::make_shared<const Room>(Room({.id = id, .masterConnId = masterConnId})));
    }

    // Declaration order matters from here on: a member that takes another by reference comes after
    // it, as serverUrl comes after store, and is destroyed before it.
    PeerHttpServer peer;
    test::VirtualTime time;
    test::RecordingSecureStore store;
    SettableHolder<ConnectionState> connection{ConnectionState()};
    RoomNotifier room{time};
    SettableHolder<std::optional<std::string>> viewedOwner{std::nullopt};
    ServerUrlNotifier serverUrl{store};
    // Stands before the uploader because the uploader's send function appends to it.
    std::vector<std::pair<QString, QString>> crashBatches;
    // The send function records address and token instead of posting, and drops the report itself.
    // An entry therefore means that the uploader had both settings and really tried to send.
    CrashReportUploader crash{time, [this](QString base, QString token, protocol::Json) -> QCoro::Task<void> {
                                  crashBatches.emplace_back(base, token);
                                  co_return;
                              }};

private:
    // Last member, so it is destroyed first, while the holders and the crash uploader it was given
    // still exist.
    std::unique_ptr<SessionValues> m_services;
};

// Follows one full cycle from signed out to signed in and back. The services exist only in
// between, so callers must expect a null value.
TEST_F(SessionServicesTest, ServicesAreAbsentSignedOutAndBuiltFromAddressUserAndToken)
{
    for (const void* service : serviceObjects())
        EXPECT_EQ(service, nullptr);

    connection.set(signedIn("u1", QStringLiteral("tok-1")));
    for (const void* service : serviceObjects())
        EXPECT_NE(service, nullptr);
    const auto playlists = services().playlistsApi().value();
    // The base is derived from the WebSocket address set in SetUp: ws becomes http and the /ws
    // path goes.
    EXPECT_EQ(playlists->baseUrl(), peer.baseUrl());
    EXPECT_EQ(playlists->userId(), QStringLiteral("u1"));
    EXPECT_EQ(playlists->sessionToken(), QStringLiteral("tok-1"));
    // Must be checked before client() is called below, because the client is made on demand.
    EXPECT_FALSE(playlists->hasClient());
    EXPECT_EQ(playlists->client().authHeaders().first().second, "Bearer tok-1");

    connection.set(ConnectionState());
    for (const void* service : serviceObjects())
        EXPECT_EQ(service, nullptr);
}

TEST_F(SessionServicesTest, OnlyANewUserTokenOrAddressReplacesTheServices)
{
    connection.set(signedIn("u1", QStringLiteral("tok-1")));
    const auto before = serviceObjects();
    // Watches the credentials as well as the services, so an unchanged status update is seen to
    // stop before it reaches them.
    QSignalSpy authChanged(&services().restAuth(), &StateHolder::changed);

    // A reconnect changes status and attempt count but neither user, token nor address. The
    // services must survive it, or each reconnect would throw away their state.
    connection.set(connection.value().copyWith({.status = Status::connecting, .reconnectAttempt = 2}));
    EXPECT_EQ(serviceObjects(), before);
    EXPECT_EQ(authChanged.count(), 0);

    connection.set(connection.value().copyWith({.bearerToken = QStringLiteral("tok-2"), .bearerSentinel = true}));
    const auto renewed = serviceObjects();
    // Checks that every service was replaced and that none has merely gone missing. One that kept
    // its old credentials would show up as an equal pointer.
    for (std::size_t i = 0; i < renewed.size(); ++i) {
        EXPECT_NE(renewed[i], nullptr);
        EXPECT_NE(renewed[i], before[i]);
    }

    connection.set(signedIn("u2", QStringLiteral("tok-2")));
    EXPECT_EQ(services().accountApi().value()->userId(), QStringLiteral("u2"));
}

TEST_F(SessionServicesTest, TheUpdateCheckIsMadeOnFirstUseAndAnewForEveryServerAddress)
{
    // The parts of a version are compared as numbers: 1.2.10 is newer than 1.2.9, although it
    // would sort first as text. The override is shared by the process, so the end of the test
    // resets it.
    AppVersion::setCurrentForTesting(QStringLiteral("1.2.9+4"));
    peer.setLatestRelease(QStringLiteral("1.2.10"));
    PeerHttpServer other;
    ASSERT_TRUE(other.listen());
    other.setLatestRelease(QStringLiteral("1.3.0"));
    // Stored before the controller exists, since it is read when the controller starts.
    store.preset(QString::fromLatin1(AppUpdateController::kDismissedKey), QStringLiteral("1.2.10"));
    QNetworkAccessManager network;
    test::FakeUrlOpener opener;
    // Counts the requests a server has received so far, so the expectations below are running
    // totals per server.
    const auto checks = [](const PeerHttpServer& server) {
        return server.requestsTo("GET", "/api/releases/latest").size();
    };

    EXPECT_EQ(services().appUpdate().value(), nullptr) << "no update check without its services";
    // The fixture's own SessionValues were built without update services and give no controller,
    // so this test needs a second object. The store, opener and network it borrows are declared
    // earlier and outlive it.
    SessionValues values(time, connection, room, serverUrl, nullptr, nullptr,
                         UpdateCheckServices{.store = store, .urlOpener = opener, .network = &network});
    // Gives a request made too early the chance to be sent, so that the count of zero below means
    // something.
    QCoreApplication::processEvents();
    EXPECT_EQ(checks(peer), 0) << "nothing is asked before the first use";

    // First use: the dismissed version is loaded, then the server is asked.
    QPointer<AppUpdateController> first = values.appUpdate().value().get();
    // The QPointer turns null when the controller is deleted. That is how the test sees further
    // down that the old one is gone.
    ASSERT_TRUE(first);
    // Timers run in virtual time, but the HTTP exchange is real and needs the event loop, hence
    // the pump instead of a time step.
    ASSERT_TRUE(test::pumpUntil([&] { return first->state().available().has_value(); }));
    EXPECT_EQ(first->state().available()->version, QStringLiteral("1.2.10"));
    EXPECT_EQ(first->state().dismissedVersion(), QStringLiteral("1.2.10"));
    // The release is still reported as available; only the banner is held back, because this very
    // version was dismissed.
    EXPECT_FALSE(first->state().showBanner());
    EXPECT_EQ(checks(peer), 1);

    // Every six hours again.
    time.advance(AppUpdateController::kCheckInterval - 1ms);
    // One millisecond short of the interval no second request may go out. The next step completes
    // it.
    EXPECT_EQ(checks(peer), 1);
    time.advance(1ms);
    ASSERT_TRUE(test::pumpUntil([&] { return checks(peer) == 2; }));

    // A new address: a new controller with a fresh state and its own timer; the old one is gone.
    QSignalSpy replaced(&values.appUpdate(), &StateHolder::changed);
    serverUrl.update(QStringLiteral("ws://127.0.0.1:%1/ws").arg(other.port()));
    EXPECT_EQ(replaced.count(), 1);
    EXPECT_FALSE(first);
    QPointer<AppUpdateController> second = values.appUpdate().value().get();
    ASSERT_TRUE(second);
    // Holds before the new server has answered: nothing found at the old address may be carried
    // over.
    EXPECT_EQ(second->state().available(), std::nullopt);
    ASSERT_TRUE(test::pumpUntil([&] { return second->state().available().has_value(); }));
    EXPECT_EQ(second->state().available()->version, QStringLiteral("1.3.0"));
    // 1.3.0 differs from the dismissed 1.2.10, so the banner shows again.
    EXPECT_TRUE(second->state().showBanner());

    time.advance(AppUpdateController::kCheckInterval);
    ASSERT_TRUE(test::pumpUntil([&] { return checks(other) == 2; }));
    // A timer left over from the first controller would have raised this to three.
    EXPECT_EQ(checks(peer), 2) << "the old address is no longer asked";
    AppVersion::setCurrentForTesting(std::nullopt);
}

// Without a token there is nothing tied to one server, so a new address rebuilds the services
// instead of withdrawing them. The next test shows the opposite for a token.
TEST_F(SessionServicesTest, ADevelopmentSessionFollowsANewAddress)
{
    connection.set(signedIn("dev user", std::nullopt));
    const auto before = serviceObjects();
    serverUrl.update(QStringLiteral("wss://other.example.org/ws"));
    EXPECT_NE(serviceObjects()[1], before[1]);
    EXPECT_EQ(services().playlistsApi().value()->baseUrl(), QStringLiteral("https://other.example.org"));
    EXPECT_EQ(services().playlistsApi().value()->sessionToken(), std::nullopt);
}

// The token counts only for the address at which it arrived. Elsewhere the credentials are empty,
// and with them go the services and the crash uploader's settings.
TEST_F(SessionServicesTest, ATokenIsNeverUsedWithAnotherServer)
{
    connection.set(signedIn("u1", QStringLiteral("tok-1")));
    const QString home = serverUrl.value();

    serverUrl.update(QStringLiteral("wss://other.example.org/ws"));
    EXPECT_EQ(services().restAuth().value(), RestAuth{});
    for (const void* service : serviceObjects())
        EXPECT_EQ(service, nullptr);
    // A report is queued on purpose, so that an empty batch list proves that flush() held it back.
    crash.add(QStringLiteral("boom"), std::nullopt, std::nullopt, false, QStringLiteral("error"));
    test::finish(crash.flush());
    EXPECT_TRUE(crashBatches.empty());

    // The connection state kept the token all along, so going back to its server restores the
    // services without a new sign-in.
    serverUrl.update(home);
    EXPECT_EQ(services().restAuth().value().bearerToken, QStringLiteral("tok-1"));
    EXPECT_NE(services().voiceApi().value(), nullptr);
}

TEST_F(SessionServicesTest, LibraryGetsAnOwnerContextOnlyForAnotherMembersLibraryInARoom)
{
    struct Case {
        const char* name;
        std::optional<std::string> viewed;
        std::optional<std::string> roomId;
        std::optional<LibraryOwnerContext> expected;
    };
    // An owner context needs two things: a viewed id that differs from the signed-in user, and a
    // room. With u1 signed in, u2 in r1 gives {u2, r1}, while u1 in r1 gives none.
    const Case cases[] = {
        {"own library", std::nullopt, "r1", std::nullopt},
        {"own id set explicitly", "u1", "r1", std::nullopt},
        {"another member outside a room", "u2", std::nullopt, std::nullopt},
        {"another member in a room", "u2", "r1", LibraryOwnerContext{"u2", "r1"}},
    };
    connection.set(signedIn("u1", QStringLiteral("tok-1")));
    for (const Case& c : cases) {
        // The cases share one fixture, so the third has to leave r1 explicitly; otherwise it would
        // still be inside the room of the case before.
        if (c.roomId)
            enterRoom(*c.roomId, "m");
        else
            room.clear();
        viewedOwner.set(c.viewed);
        ASSERT_NE(services().libraryApi().value(), nullptr) << c.name;
        EXPECT_EQ(services().libraryApi().value()->owner(), c.expected) << c.name;
    }
    // A new room state of the same room keeps the library service.
    const auto library = services().libraryApi().value();
    // Only the master connection differs, and the owner context uses just the room id. The service
    // therefore keeps its identity.
    enterRoom("r1", "m2");
    EXPECT_EQ(services().libraryApi().value(), library);
}

TEST_F(SessionServicesTest, MasterFlagFollowsTheRoomsMasterConnection)
{
    struct Case {
        std::optional<std::string> masterConnId; // none: outside a room
        std::optional<std::string> connId;
        bool master;
    };
    // True needs both ids, and they must be equal. A missing connection id is not a match, even
    // inside a room.
    const Case cases[] = {
        {std::nullopt, "c1", false}, {"c1", std::nullopt, false}, {"c1", "c1", true}, {"c1", "c2", false},
    };
    for (const Case& c : cases) {
        // Built from a blank state each time, so the connection id of the case before cannot
        // remain.
        connection.set(c.connId ? ConnectionState().copyWith({.connId = *c.connId}) : ConnectionState());
        if (c.masterConnId)
            enterRoom("r1", *c.masterConnId);
        else
            room.clear();
        EXPECT_EQ(services().isMaster().value(), c.master);
    }
}

TEST_F(SessionServicesTest, AppleMusicIsConfiguredOnlyForTheJsonValueTrue)
{
    struct Case {
        PeerHttpAnswer answer;
        bool configured;
    };
    // Only a 200 answer holding an object whose configured is the JSON value true counts. The text
    // "true", an array, plain text, an error status with a good body, and a dropped connection all
    // become false rather than an error.
    const Case cases[] = {
        {PeerHttpAnswer::json(200, R"({"configured":true})"), true},
        {PeerHttpAnswer::json(200, R"({"configured":"true"})"), false},
        {PeerHttpAnswer::json(200, R"({"configured":false})"), false},
        {PeerHttpAnswer::json(200, R"([true])"), false},
        {PeerHttpAnswer::text(200, "yes"), false},
        {PeerHttpAnswer::json(500, R"({"configured":true})"), false},
        {PeerHttpAnswer::dropped(), false},
    };
    // Signed out there are no credentials, so the answer is false at once and the peer is not
    // asked.
    EXPECT_FALSE(awaitValue(services().appleMusicConfigured().future()));
    EXPECT_TRUE(peer.requests().isEmpty());

    connection.set(signedIn("u1", QStringLiteral("tok-1")));
    EXPECT_FALSE(awaitValue(services().appleMusicConfigured().future())); // recomputed for the new user
    for (const Case& c : cases) {
        peer.queueAnswer("GET", "/api/apple/config", c.answer);
        // The answer has to be queued first, because refresh() starts the request that takes it.
        // Without refresh() the result of the previous case would be returned again.
        services().appleMusicConfigured().refresh();
        EXPECT_EQ(awaitValue(services().appleMusicConfigured().future()), c.configured) << c.answer.body.toStdString();
    }
    EXPECT_EQ(peer.requestsTo("GET", "/api/apple/config").last().header("Authorization"), "Bearer tok-1");
}

TEST_F(SessionServicesTest, LanOriginIsAskedOnlyOfALoopbackServer)
{
    struct Case {
        PeerHttpAnswer answer;
        std::optional<QString> origin;
    };
    // An empty string, a number and an error status all give no origin, so a caller never has to
    // handle an empty address.
    const Case cases[] = {
        {PeerHttpAnswer::json(200, R"({"origin":"http://192.168.1.20:8787"})"), QStringLiteral("http://192.168.1.20:8787")},
        {PeerHttpAnswer::json(200, R"({"origin":""})"), std::nullopt},
        {PeerHttpAnswer::json(200, R"({"origin":7})"), std::nullopt},
        {PeerHttpAnswer::json(404, R"({"origin":"http://x"})"), std::nullopt},
    };
    connection.set(signedIn("u1", QStringLiteral("tok-1")));
    for (const Case& c : cases) {
        peer.queueAnswer("GET", "/api/net/lan-origin", c.answer);
        services().lanOrigin().refresh();
        EXPECT_EQ(awaitValue(services().lanOrigin().future()), c.origin) << c.answer.body.toStdString();
    }

    serverUrl.update(QStringLiteral("wss://club.example.org/ws"));
    EXPECT_EQ(awaitValue(services().lanOrigin().future()), std::nullopt);
    // Cleared so that the check at the end covers only what happens after the address has changed.
    peer.clearRequests();
    // A session without a token is valid at the new address, so missing credentials cannot explain
    // the empty result. What remains is that club.example.org is not a loopback host.
    connection.set(signedIn("dev", std::nullopt));
    EXPECT_EQ(awaitValue(services().lanOrigin().future()), std::nullopt);
    EXPECT_TRUE(peer.requests().isEmpty());
}

TEST_F(SessionServicesTest, CrashUploaderFollowsTheAddressAndTheToken)
{
    services();
    // Adds one report and runs the flush to its end, so crashBatches can be checked right after
    // the call.
    const auto sendOne = [&] {
        crash.add(QStringLiteral("boom"), std::nullopt, std::nullopt, false, QStringLiteral("error"));
        test::finish(crash.flush());
    };
    sendOne();
    EXPECT_TRUE(crashBatches.empty()); // no token yet

    connection.set(signedIn("u1", QStringLiteral("tok-1")));
    // No report is added here. The one from before the sign-in was kept by the earlier flush and
    // goes out now, as the first batch.
    test::finish(crash.flush());
    ASSERT_EQ(crashBatches.size(), 1u);
    EXPECT_EQ(crashBatches[0], std::make_pair(peer.baseUrl(), QStringLiteral("tok-1")));

    // The uploader lives on while the token changes, so the new token has to be handed to it;
    // otherwise the second batch would still carry tok-1.
    connection.set(connection.value().copyWith({.bearerToken = QStringLiteral("tok-2"), .bearerSentinel = true}));
    sendOne();
    ASSERT_EQ(crashBatches.size(), 2u);
    EXPECT_EQ(crashBatches[1].second, QStringLiteral("tok-2"));
}

TEST_F(SessionServicesTest, ThemeColourFollowsTheUserAndFallsBackAfterSignOut)
{
    const quint32 fallback = SessionValues::kDefaultThemeSeed;
    // Pins the number itself, so that a changed default is noticed.
    EXPECT_EQ(fallback, 4283178389u);
    EXPECT_EQ(services().activeThemeSeed().value(), fallback);

    connection.set(signedIn("u1", QStringLiteral("tok-1"), 0xFF00AA00));
    EXPECT_EQ(services().myThemeColor().value(), 0xFF00AA00);
    EXPECT_EQ(services().activeThemeSeed().value(), 0xFF00AA00u);

    // Set by the user: kept while the selection stays, replaced when it changes.
    services().myThemeColor().set(0xFF112233);
    // Same user, same seed: a mere status change must not undo the colour the user picked.
    connection.set(connection.value().copyWith({.status = Status::connecting}));
    EXPECT_EQ(services().activeThemeSeed().value(), 0xFF112233u);
    // The user is the same but the seed is new, and that is enough to replace the picked colour.
    connection.set(signedIn("u1", QStringLiteral("tok-1"), 0xFF445566));
    EXPECT_EQ(services().activeThemeSeed().value(), 0xFF445566u);

    connection.set(ConnectionState());
    // The user's colour becomes empty and is not set to the fallback; only activeThemeSeed fills
    // the gap.
    EXPECT_EQ(services().myThemeColor().value(), std::nullopt);
    EXPECT_EQ(services().activeThemeSeed().value(), fallback);
}

TEST_F(SessionServicesTest, AThemeSeedWithoutItsAlphaByteIsOpaque)
{
    // As some servers store it: the RGB alone, or with a part alpha.
    for (const std::int64_t seed : {std::int64_t(0x00FDEF43), std::int64_t(0x80FDEF43), std::int64_t(0x1FFFDEF43)}) {
        // All three end as 0xFFFDEF43. The first two get FF in place of 00 and 80. The third does
        // not fit in 32 bits: its leading 1 is cut off, which leaves FFFDEF43.
        connection.set(signedIn("u1", QStringLiteral("tok-1"), seed));
        EXPECT_EQ(services().activeThemeSeed().value(), 0xFFFDEF43u) << seed;
        // Signing out drops the colour, so each seed is applied afresh and cannot pass on the
        // result of the one before.
        connection.set(ConnectionState());
    }
    connection.set(signedIn("u1", QStringLiteral("tok-1")));
    // The rule also holds for a colour that is set directly: 0x00112233 is read back as
    // 0xFF112233.
    services().myThemeColor().set(0x00112233);
    EXPECT_EQ(services().activeThemeSeed().value(), 0xFF112233u) << "a stored value alike";
}

TEST_F(SessionServicesTest, AColourPickedByAUserWithoutASeedGoesWithThatUser)
{
    const quint32 fallback = SessionValues::kDefaultThemeSeed;
    // No seed before and none after sign-out, so the seed alone would show no change. The user has
    // to be part of the comparison for the picked colour to go.
    connection.set(signedIn("u1", QStringLiteral("tok-1")));
    services().myThemeColor().set(0xFF112233);
    EXPECT_EQ(services().activeThemeSeed().value(), 0xFF112233u);

    connection.set(ConnectionState());
    EXPECT_EQ(services().activeThemeSeed().value(), fallback) << "signed out";
    // Set while nobody is signed in, then u2 arrives without a seed. The colour must not pass to
    // that user.
    services().myThemeColor().set(0xFF112233);
    connection.set(signedIn("u2", QStringLiteral("tok-2")));
    EXPECT_EQ(services().activeThemeSeed().value(), fallback) << "another user";
}

} // namespace
} // namespace fc
