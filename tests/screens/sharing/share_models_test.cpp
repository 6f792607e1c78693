// The sharing page's rules without widgets, against the test peer's sharing routes: one change at a
// time with its exact request body, a reload of that layer only after a change the server took, one
// notice and no reload after one it refused, nothing sent without a user, and the room layer keyed
// by the room's id. The linked accounts flow: the consent address to the browser, the failures it
// reports, the confirmation before an unlink, one service in flight.
#include "screens/accounts/linked_accounts_model.h"
#include "screens/sharing/share_settings_model.h"

#include "fake_url_opener.h"
#include "peer/http/account_routes.h"
#include "peer/http/http_server.h"
#include "services/rest/api_errors.h"
#include "services/rest/humanize_error.h"
#include "task_probe.h"
#include "util/time/clock.h"

#include <gtest/gtest.h>

using namespace fc;
using namespace fc::screens;
using protocol::Json;

namespace {

// A service holder whose key is switched by `signedIn`, like the session's. Signed out at first: the
// fixture signs in once the server listens, so the key carries its address.
template <class Api>
class Services {
public:
    // Keeps references, so the server and the scheduler must outlive this object. The fixtures
    // declare them earlier for that reason.
    Services(test::PeerHttpServer& http, Scheduler& scheduler)
        : m_http(http)
        , m_scheduler(scheduler)
    {
    }

    // Declared before `holder`, which takes its address. It must also start as false: members are
    // initialised in order, so `m_http` is not bound yet while `holder` is built, and the key
    // function returns at its first test without touching it.
    SettableHolder<bool> signedIn{false};
    // Takes three parts: a function giving the current key, or none when signed out; a factory
    // building the service from a key; and the values whose change makes the key worth reading
    // again.
    ServiceHolder<Api> holder{[this]() -> std::optional<ServiceKey> {
                                  if (!signedIn.value())
                                      return std::nullopt;
                                  // User id and bearer token are the same text. The routes file
                                  // the settings under "anna", and the tests read or seed them
                                  // there by that name.
                                  return ServiceKey{m_http.baseUrl(), QStringLiteral("anna"), QStringLiteral("anna"), std::nullopt};
                              },
                              [this](const ServiceKey& key) {
                                  return std::make_shared<Api>(key.baseUrl, key.userId, key.bearerToken, m_scheduler);
                              },
                              {&signedIn}};

private:
    test::PeerHttpServer& m_http;
    Scheduler& m_scheduler;
};

// Models are created inside each test and not here, so a test can first sign out or queue an
// answer and so decide what the first load meets.
class ShareModels : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(http.listen());
        sharing.signedIn.set(true);
    }

    // Counts what the server has received since the test began, whatever it answered. Refused
    // requests are included, and the first load of a model counts as one GET.
    int count(const QByteArray& method, const QByteArray& path) const { return int(http.requestsTo(method, path).size()); }
    // True once the layer is neither loading nor sending. A failed load counts as settled too, so
    // a test that needs loaded settings has to check the phase or the settings itself. False means
    // that the wait ran out.
    bool settled(const ShareLayerModel& model) const
    {
        return test::pumpUntil([&] { return model.phase() != ShareLayerModel::Phase::loading && !model.busy(); });
    }
    // Runs a task to its end and drops its result. A taken change is followed by a reload, so
    // tests still call settled() before they look at the settings.
    template <class T>
    void finish(QCoro::Task<T> task)
    {
        auto outcome = test::startTask(std::move(task));
        ASSERT_TRUE(test::pumpUntil([&] { return outcome->done; }));
    }

    test::PeerHttpServer http;
    test::PeerAccountRoutes routes{http};
    // Real time, because the answers come over a real connection to the test server.
    SystemScheduler realTime;
    Services<SharingApi> sharing{http, realTime};
    QStringList notices;
    // Collects notices instead of showing them, so the size of the list tells how many times a
    // model reported something.
    ShareNotify notify = [this](const QString& text) { notices.append(text); };
};

} // namespace

TEST_F(ShareModels, AScopeIsSentWithTheLoadedAllowEditAndShownOnlyAfterTheReload)
{
    ProfileShareModel model(sharing.holder, notify);
    ASSERT_TRUE(settled(model));
    EXPECT_EQ(model.settings()->defaults.scope, ShareScope::none);

    // Starting the task runs it up to its first real wait. That is why `busy` can be checked on
    // the next line, before the event loop has had a chance to deliver an answer.
    auto change = test::startTask(model.chooseScope(ShareScope::all));
    EXPECT_TRUE(model.busy()) << "every control is disabled while the change is out";
    EXPECT_EQ(model.settings()->defaults.scope, ShareScope::none) << "nothing shown before the server answered";
    // Finishes at once without any pumping. The single PATCH counted below confirms that the call
    // was dropped and not queued for later.
    auto second = test::startTask(model.setWriteDefault(true));
    EXPECT_TRUE(second->done) << "a second change while busy is not sent";
    ASSERT_TRUE(test::pumpUntil([&] { return change->done; }));
    ASSERT_TRUE(settled(model));
    const auto patches = http.requestsTo("PATCH", "/api/library/share-settings/default");
    ASSERT_EQ(patches.size(), 1);
    EXPECT_EQ(patches.first().body, R"({"scope":"all","writeDefault":false})");
    // The first load and the reload after the change. The dropped second call caused neither a
    // request nor a reload.
    EXPECT_EQ(count("GET", "/api/library/share-settings"), 2) << "reloaded";
    EXPECT_EQ(model.settings()->defaults, (ShareDefault{ShareScope::all, false}));

    // The same call that was dropped while busy now goes through. Its body carries the scope as
    // reloaded, "all", because both values are sent whichever of them changed.
    finish(model.setWriteDefault(true));
    ASSERT_TRUE(settled(model));
    EXPECT_EQ(http.requestsTo("PATCH", "/api/library/share-settings/default").last().body, R"({"scope":"all","writeDefault":true})");
    EXPECT_TRUE(model.settings()->defaults.writeDefault);
    EXPECT_TRUE(notices.isEmpty());
}

TEST_F(ShareModels, ARefusedChangeGivesOneNoticeKeepsTheLoadedSettingsAndDoesNotReload)
{
    ProfileShareModel model(sharing.holder, notify);
    ASSERT_TRUE(settled(model));
    http.queueAnswer("PATCH", "/api/library/share-settings/default", test::PeerHttpAnswer::json(500, R"({"message":"boom"})"));
    finish(model.chooseScope(ShareScope::specific));
    // Checked without settled() in between: when the task of a refused change ends, the model is
    // already idle again and still in its loaded phase.
    EXPECT_FALSE(model.busy());
    EXPECT_EQ(model.phase(), ShareLayerModel::Phase::loaded);
    EXPECT_EQ(model.settings()->defaults.scope, ShareScope::none);
    EXPECT_EQ(count("GET", "/api/library/share-settings"), 1) << "no reload after a failure";
    ASSERT_EQ(notices.size(), 1);
    EXPECT_FALSE(notices.first().isEmpty());
}

TEST_F(ShareModels, WithoutAUserNothingIsSentAndTheLayerReloadsToShareNothing)
{
    // Signed out before the model exists, so that even its first load finds no service.
    sharing.signedIn.set(false);
    ProfileShareModel model(sharing.holder, notify);
    ASSERT_TRUE(settled(model));
    EXPECT_EQ(model.settings()->defaults, (ShareDefault{ShareScope::none, false}));
    finish(model.chooseScope(ShareScope::all));
    // The layer settles again after the attempt, and it does so without the network, as the empty
    // request list below shows.
    ASSERT_TRUE(settled(model));
    EXPECT_EQ(model.settings()->defaults.scope, ShareScope::none);
    EXPECT_TRUE(http.requests().isEmpty());
}

TEST_F(ShareModels, FolderLevelsSendTheirGrantAndReloadOnlyTheirLayer)
{
    // Both layers use the same service holder, so the counts below can show that a change in one
    // does not make the other reload.
    ProfileShareModel profile(sharing.holder, notify);
    RoomShareModel room(sharing.holder, "r1", notify);
    ASSERT_TRUE(settled(profile) && settled(room));
    // Order matters within each layer: `off` comes last, when there is a grant to remove. Read and
    // write differ only in the body, while `off` is a DELETE with an empty body.
    const struct {
        bool roomLayer;
        FolderShareLevel level;
        QByteArray method;
        QByteArray path;
        QByteArray body;
    } cases[] = {
        {false, FolderShareLevel::read, "PUT", "/api/library/share-settings/folders/f1", R"({"write":false})"},
        {false, FolderShareLevel::write, "PUT", "/api/library/share-settings/folders/f1", R"({"write":true})"},
        {false, FolderShareLevel::off, "DELETE", "/api/library/share-settings/folders/f1", ""},
        {true, FolderShareLevel::read, "PUT", "/api/rooms/r1/library-share-settings/folders/f1", R"({"write":false})"},
        {true, FolderShareLevel::write, "PUT", "/api/rooms/r1/library-share-settings/folders/f1", R"({"write":true})"},
        {true, FolderShareLevel::off, "DELETE", "/api/rooms/r1/library-share-settings/folders/f1", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.method + ' ' + c.path + ' ' + c.body).toStdString());
        // Both counts are taken anew for every case, so each case is judged by what it adds and
        // not by a running total.
        const int profileLoads = count("GET", "/api/library/share-settings");
        const int roomLoads = count("GET", "/api/rooms/r1/library-share-settings");
        if (c.roomLayer)
            finish(room.setFolderLevel(QStringLiteral("f1"), c.level));
        else
            finish(profile.setFolderLevel(QStringLiteral("f1"), c.level));
        ASSERT_TRUE(settled(profile) && settled(room));
        // The last request is the reload, so the change itself is the one before it. This pins the
        // order, and also that nothing else was sent in between.
        ASSERT_EQ(http.requests().at(http.requests().size() - 2).method, c.method);
        const auto sent = http.requestsTo(c.method, c.path);
        ASSERT_FALSE(sent.isEmpty());
        EXPECT_EQ(sent.last().body, c.body);
        EXPECT_EQ(count("GET", "/api/library/share-settings"), profileLoads + (c.roomLayer ? 0 : 1));
        EXPECT_EQ(count("GET", "/api/rooms/r1/library-share-settings"), roomLoads + (c.roomLayer ? 1 : 0));
        const auto& grants = c.roomLayer ? room.settings()->folderGrants : profile.settings()->folderGrants;
        // A grant is stored as folder id and write flag, and a missing entry means `off`. After
        // {"write":false} the index holds f1 as false, which reads as `read`; after the DELETE f1
        // is gone. contains() has to come first, as at() needs an existing entry.
        const auto level = grantIndexOf(grants).contains("f1")
            ? (grantIndexOf(grants).at("f1") ? FolderShareLevel::write : FolderShareLevel::read)
            : FolderShareLevel::off;
        EXPECT_EQ(level, c.level) << "the reload shows the server's grant";
    }
}

// After a room change the section showed the last room's choices and sent its "write" flag to the
// new room; keyed by the room's id, it reloads at once and sends the new room's own values.
TEST_F(ShareModels, ARoomChangeReloadsAtOnceAndSendsTheNewRoomsOwnWrite)
{
    {
        // Seeds both rooms through a service of its own, before the model exists. The two differ
        // in mode and in write, so values carried over from one to the other would show.
        SharingApi api(http.baseUrl(), QStringLiteral("anna"), QStringLiteral("anna"), realTime);
        finish(api.setRoomOverride(QStringLiteral("r1"), {ShareMode::none, true}));
        finish(api.setRoomOverride(QStringLiteral("r2"), {ShareMode::specific, false}));
    }
    RoomShareModel room(sharing.holder, "r1", notify);
    ASSERT_TRUE(settled(room));
    EXPECT_EQ(room.settings()->roomOverride, (ShareOverride{ShareMode::none, true}));

    // The phase changes inside the call itself, with no pumping, so there is no moment at which r2
    // is the room while r1's choices are still displayed as loaded.
    room.setRoom("r2");
    EXPECT_EQ(room.phase(), ShareLayerModel::Phase::loading) << "the last room's choices are not shown";
    auto early = test::startTask(room.chooseMode(ShareMode::all));
    EXPECT_TRUE(early->done) << "nothing is sent while the new room loads";
    ASSERT_TRUE(settled(room));
    // One load for the new room: the early choice above was dropped and brought no reload with it.
    EXPECT_EQ(count("GET", "/api/rooms/r2/library-share-settings"), 1);
    EXPECT_EQ(room.settings()->roomOverride, (ShareOverride{ShareMode::specific, false}));

    finish(room.chooseMode(ShareMode::all));
    ASSERT_TRUE(settled(room));
    const auto sent = http.requestsTo("PATCH", "/api/rooms/r2/library-share-settings/override");
    // The first of the two is the seeding at the top of the test, and the second is the choice
    // just made.
    ASSERT_EQ(sent.size(), 2);
    // r1's write is true and r2's is false. A flag left over from the last room would therefore
    // appear here as "write":true.
    EXPECT_EQ(sent.last().body, R"({"mode":"all","write":false})") << "the new room's write, not r1's";
    EXPECT_EQ(routes.roomSettings("anna", "r1")["override"]["mode"], "none") << "the last room is left alone";

    room.setRoom("r2");
    // Checked right after the call, where a reload would already show as loading.
    EXPECT_EQ(room.phase(), ShareLayerModel::Phase::loaded) << "the same id reloads nothing";
}

TEST_F(ShareModels, ALoadThatFailsShowsItsTextAndAnOlderLoadsAnswerIsDropped)
{
    // Queued before the model is built, because the first load starts with it.
    http.queueAnswer("GET", "/api/rooms/r1/library-share-settings", test::PeerHttpAnswer::json(500, "{}"));
    RoomShareModel room(sharing.holder, "r1", notify);
    ASSERT_TRUE(settled(room));
    EXPECT_EQ(room.phase(), ShareLayerModel::Phase::failed);
    EXPECT_FALSE(room.failure().isEmpty());

    // r3 answers at once, r4 (asked after it) later: r3's answer arrives while r4 is the room and is
    // dropped, so the first settled state is r4's.
    {
        SharingApi api(http.baseUrl(), QStringLiteral("anna"), QStringLiteral("anna"), realTime);
        // The opposite of what r4 will answer, so that r3's settings could not be mistaken for
        // r4's in the final check.
        finish(api.setRoomOverride(QStringLiteral("r3"), {ShareMode::all, true}));
    }
    auto late = test::PeerHttpAnswer::json(200, R"({"override":{"mode":"none","write":false},"folderGrants":[]})");
    late.delay = std::chrono::milliseconds(200);
    http.queueAnswer("GET", "/api/rooms/r4/library-share-settings", late);
    // Both calls are made without running the event loop between them, so the load for r3 is still
    // unanswered when r4 becomes the room.
    room.setRoom("r3");
    room.setRoom("r4");
    // With r3's answer dropped the layer stays in its loading phase, so this wait lasts until r4's
    // delayed answer is in.
    ASSERT_TRUE(settled(room));
    EXPECT_EQ(room.roomId(), "r4");
    EXPECT_EQ(room.settings()->roomOverride, (ShareOverride{ShareMode::none, false}));
    EXPECT_TRUE(notices.isEmpty()) << "a failed load is shown in place, not as a notice";
}

// ---- linked accounts --------------------------------------------------------------------------------

namespace {

// Builds on the sharing fixture for its server, account routes and list of notices, and adds a
// library service, a fake browser and a scripted confirmation.
class LinkFlow : public ShareModels {
protected:
    void SetUp() override
    {
        // The base has to run first, since it makes the server listen and the key made at sign-in
        // contains the server's address.
        ShareModels::SetUp();
        library.signedIn.set(true);
    }

    // Replaces the current flow, so a reference from an earlier call is dead afterwards. Call it
    // again only when the earlier flow's task has finished. The confirmation answers with
    // `confirmAnswer`, and an absent answer counts as a refusal.
    LinkedAccountsFlow& flow(std::optional<bool> confirmAnswer = true)
    {
        m_answer = confirmAnswer;
        m_flow = std::make_unique<LinkedAccountsFlow>(
            inputs,
            [this](const QString& title) -> QCoro::Task<bool> {
                // Titles pile up across flows, as the list belongs to the fixture. The last check
                // of the unlink test counts on that.
                titles.append(title);
                co_return m_answer.value_or(false);
            },
            [this](const QString& text) { notices.append(text); });
        return *m_flow;
    }

    Services<LibraryApi> library{http, realTime};
    test::FakeUrlOpener opener;
    LinkedAccountsNotifier accounts;
    AsyncValue<bool> configured{[]() -> QCoro::Task<bool> { co_return true; }};
    // Declared after the holder, opener, notifier and value it is built from, as these must exist
    // first. `m_flow` comes later still, so the flow is destroyed before its inputs.
    LinkedAccountsInputs inputs{library.holder, opener, accounts, configured, {}, {}};
    QStringList titles;
    std::optional<bool> m_answer;
    std::unique_ptr<LinkedAccountsFlow> m_flow;
};

} // namespace

TEST_F(LinkFlow, LinkHandsTheConsentAddressToTheBrowserAndReportsWhatFailed)
{
    // "not configured" has to stay last: the notices are cleared at the start of each round, and
    // the check after the loop reads the one this case leaves behind.
    const struct {
        const char* name;
        std::optional<std::string> url; // none: the server has no Spotify (503)
        test::FakeUrlOpener::Outcome opener;
        bool reported;
        bool browserText;
    } cases[] = {
        {"opened", "https://consent.example/a?b=1", test::FakeUrlOpener::Outcome::Opened, false, false},
        {"the browser refused", "https://consent.example/a", test::FakeUrlOpener::Outcome::Refused, true, true},
        {"the opener failed outright", "https://consent.example/a", test::FakeUrlOpener::Outcome::Throws, true, false},
        {"not configured", std::nullopt, test::FakeUrlOpener::Outcome::Opened, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        notices.clear();
        routes.setSpotifyLinkUrl(c.url);
        opener.setOutcome(c.opener);
        const int openedBefore = int(opener.opened().size());
        LinkedAccountsFlow& link = flow();
        auto task = test::startTask(link.link());
        // Set before the task first waits, so it can be seen without pumping.
        EXPECT_EQ(link.inFlight(), kSpotifyKey) << "the Spotify tile spins";
        ASSERT_TRUE(test::pumpUntil([&] { return task->done; }));
        EXPECT_EQ(link.inFlight(), std::nullopt) << "usable again";
        // The browser is tried whenever the server gave an address, even in the cases where it
        // then refuses or throws. Without an address it is not called.
        EXPECT_EQ(int(opener.opened().size()), openedBefore + (c.url ? 1 : 0));
        if (c.url) {
            EXPECT_EQ(opener.opened().last(), QUrl(QString::fromStdString(*c.url)));
        }
        ASSERT_EQ(notices.size(), c.reported ? 1 : 0);
        // Only a browser that refuses gives the fixed sentence. An opener that throws and a server
        // without Spotify each give one notice with a different text.
        if (c.browserText) {
            EXPECT_EQ(notices.first(), "Couldn't open your browser to link it.");
        } else if (c.reported) {
            EXPECT_NE(notices.first(), "Couldn't open your browser to link it.");
        }
    }
    // The 503's humanized text is what the notice says.
    EXPECT_EQ(notices.first(), humanizeError(ApiException(QStringLiteral("POST /api/auth/spotify/start (not configured)"), 503,
                                                          QStringLiteral(R"({"message":"Spotify is not configured on this server."})"))));
}

TEST_F(LinkFlow, UnlinkAsksWithThePlatformKeyAndCancelSendsNothing)
{
    // The answer is fixed as "no" here. The title is recorded before the answer is given, so the
    // list shows that the question was asked although nothing was sent.
    LinkedAccountsFlow& cancelled = flow(false);
    finish(cancelled.unlink(kAppleMusicKey));
    EXPECT_EQ(titles, QStringList{"Unlink appleMusic?"}) << "the key as sent, not the service's name";
    EXPECT_TRUE(http.requestsTo("DELETE", "/api/auth/appleMusic").isEmpty());
    EXPECT_EQ(cancelled.inFlight(), std::nullopt) << "no spinner for a cancelled unlink";

    routes.setLinkedAccounts("anna", Json::array({Json{{"platform", "spotify"}, {"linked", true}}}));
    LinkedAccountsFlow& confirmed = flow(true);
    auto task = test::startTask(confirmed.unlink(kSpotifyKey));
    // The spinner starts only after the question is answered, so it is waited for and not checked
    // at once. The task may also finish between two polls, and `task->done` ends the wait in that
    // case.
    ASSERT_TRUE(test::pumpUntil([&] { return confirmed.inFlight() == kSpotifyKey || task->done; }));
    ASSERT_TRUE(test::pumpUntil([&] { return task->done; }));
    EXPECT_EQ(titles.last(), "Unlink spotify?");
    ASSERT_EQ(http.requestsTo("DELETE", "/api/auth/spotify").size(), 1);
    EXPECT_TRUE(routes.linkedAccounts("anna").empty());
    EXPECT_TRUE(notices.isEmpty());

    // Both actions stop before asking when there is no service. The two titles counted below are
    // those of the cancelled and the confirmed unlink above.
    library.signedIn.set(false);
    finish(flow(true).unlink(kSpotifyKey));
    finish(flow(true).link());
    EXPECT_EQ(titles.size(), 2) << "signed out: nothing is asked or sent";
}

TEST(LinkedAccountRules, TheFirstAccountOfAPlatformCountsAndOnlyALinkedOneIsLinked)
{
    const auto account = [](protocol::LinkedAccountPlatform platform, bool linked, const char* name) {
        return std::make_shared<const protocol::LinkedAccount>(
            protocol::LinkedAccount::Fields{.platform = platform, .linked = linked, .externalDisplayName = std::string(name)});
    };
    using P = protocol::LinkedAccountPlatform;
    // Spotify appears twice, first unlinked and then linked, so the test can tell "the first
    // record" from "the first linked record".
    const protocol::PtrList<protocol::LinkedAccount> list{account(P::youtube, true, "y"), account(P::spotify, false, "first"),
                                                         account(P::spotify, true, "second")};
    EXPECT_EQ(*accountFor(list, P::spotify)->externalDisplayName(), "first");
    EXPECT_FALSE(isLinked(accountFor(list, P::spotify))) << "a record whose flag is false shows Link";
    EXPECT_EQ(accountFor(list, P::appleMusic), nullptr);
    EXPECT_FALSE(isLinked(nullptr));

    // Would answer true, but nobody has asked for it yet. A value without an answer counts as no,
    // so the Apple Music tile is not shown too early.
    AsyncValue<bool> pending{[]() -> QCoro::Task<bool> { co_return true; }};
    EXPECT_FALSE(showsAppleMusic(pending)) << "not asked yet";
    AsyncValue<bool> no{[]() -> QCoro::Task<bool> { co_return false; }};
    AsyncValue<bool> yes{[]() -> QCoro::Task<bool> { co_return true; }};
    // Asking for the future is what starts the request. Each value must have its answer before the
    // rule is checked again, or `yes` would look the same as `pending`.
    for (AsyncValue<bool>* value : {&no, &yes}) {
        auto answer = test::startTask(value->future());
        ASSERT_TRUE(test::pumpUntil([&] { return answer->done; }));
    }
    EXPECT_FALSE(showsAppleMusic(no));
    EXPECT_TRUE(showsAppleMusic(yes));
}
