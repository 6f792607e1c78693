// Bridge tokens (one cached token, ten minutes, virtual time), player page addresses and track
// resolution against the test peer.
#include "services/bridge_tokens.h"

#include "task_probe.h"
#include "virtual_time.h"

#include "peer/http/http_server.h"

#include <QNetworkAccessManager>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace fc {
namespace {

using test::PeerHttpAnswer;
using test::PeerHttpServer;

// The fixture is built anew for each test, so the token numbering, the recorded requests and the
// cached slot start over. The cache is constructed from the clock and the clients take the address
// of the network manager, so both are declared ahead of the cache and outlive it.
class BridgeTokenTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(peer.listen()); }

    // The session token is derived from the user, so user "a" signs in with "tok-a" and a test can
    // tell from the Authorization header whose client made the request.
    ApiClient client(const QString& user) { return {peer.baseUrl(), user, QStringLiteral("tok-") + user, time, &network}; }
    // Runs a fetch to its end. The outcome holds an optional of an optional: the outer one says
    // whether the task produced a value, the inner one whether there was a token, and value_or
    // folds both into one. A missing token must be an ordinary result, hence the check that no
    // error was raised.
    std::optional<QString> fetch(const QString& user)
    {
        auto outcome = test::finish(cache.fetchBridgeToken(client(user)));
        EXPECT_TRUE(outcome->done && !outcome->error);
        return outcome->value.value_or(std::nullopt);
    }
    // Counts the requests that reached the peer, which is how a test tells a cached token from one
    // fetched again.
    qsizetype tokenRequests() const { return peer.requestsTo("POST", "/api/bridge/token").size(); }

    PeerHttpServer peer;
    QNetworkAccessManager network;
    test::VirtualTime time;
    BridgeTokenCache cache{time};
};

TEST_F(BridgeTokenTest, TokenIsReusedForTenMinutesInclusiveThenFetchedAgain)
{
    EXPECT_EQ(fetch("a"), QStringLiteral("bridge-1"));
    const auto request = peer.requests().first();
    EXPECT_TRUE(request.body.isEmpty());
    EXPECT_FALSE(request.hasHeader("Content-Type"));
    EXPECT_EQ(request.header("Authorization"), "Bearer tok-a");

    // 599 s and then 600 s are both inside the lifetime, since the limit itself still counts; the
    // next step to 601 s is the first moment the token is gone.
    time.advance(599s);
    EXPECT_EQ(cache.cachedBridgeToken(peer.baseUrl(), "a"), QStringLiteral("bridge-1"));
    time.advance(1s);
    EXPECT_EQ(cache.cachedBridgeToken(peer.baseUrl(), "a"), QStringLiteral("bridge-1"));
    // Still at exactly 600 s: the fetch is answered from the slot, so the request count stays at
    // one.
    EXPECT_EQ(fetch("a"), QStringLiteral("bridge-1"));
    EXPECT_EQ(tokenRequests(), 1);

    time.advance(1s);
    EXPECT_EQ(cache.cachedBridgeToken(peer.baseUrl(), "a"), std::nullopt);
    EXPECT_EQ(fetch("a"), QStringLiteral("bridge-2"));
    EXPECT_EQ(tokenRequests(), 2);
    EXPECT_EQ(cache.cachedBridgeToken(peer.baseUrl(), "a"), QStringLiteral("bridge-2"));
}

// The slot belongs to one pair of base address and user. A lookup that differs in either part
// finds nothing, and a fetch for "b" pushes out the token of "a" instead of being stored beside
// it.
TEST_F(BridgeTokenTest, AnotherUsersTokenReplacesTheCachedOne)
{
    EXPECT_EQ(fetch("a"), QStringLiteral("bridge-1"));
    EXPECT_EQ(cache.cachedBridgeToken(peer.baseUrl(), "b"), std::nullopt);
    EXPECT_EQ(cache.cachedBridgeToken("http://other.example", "a"), std::nullopt);

    EXPECT_EQ(fetch("b"), QStringLiteral("bridge-2"));
    EXPECT_EQ(cache.cachedBridgeToken(peer.baseUrl(), "a"), std::nullopt);
    EXPECT_EQ(cache.cachedBridgeToken(peer.baseUrl(), "b"), QStringLiteral("bridge-2"));

    cache.clear();
    EXPECT_EQ(cache.cachedBridgeToken(peer.baseUrl(), "b"), std::nullopt);
}

TEST_F(BridgeTokenTest, UnusableAnswersGiveNoneAndKeepTheSlot)
{
    // The 201 answer carries a well-formed token, so only its status can make it unusable; the
    // following cases have status 200 and fail on their content.
    const std::pair<const char*, PeerHttpAnswer> cases[] = {
        {"status 201", PeerHttpAnswer::json(201, R"({"token":"t"})")},
        {"empty token", PeerHttpAnswer::json(200, R"({"token":""})")},
        {"token not text", PeerHttpAnswer::json(200, R"({"token":5})")},
        {"no object", PeerHttpAnswer::json(200, R"(["t"])")},
        {"not json", PeerHttpAnswer::text(200, "t")},
        {"dropped", PeerHttpAnswer::dropped()},
    };
    // The slot must be filled first, otherwise the check that the token of "a" survives would mean
    // nothing. The failing fetches use "b" because the cached token would answer for "a" without a
    // request.
    ASSERT_EQ(fetch("a"), QStringLiteral("bridge-1"));
    for (const auto& [name, answer] : cases) {
        SCOPED_TRACE(name);
        // A fixed answer: the HTTP client resends once when a kept-alive connection closes unanswered.
        peer.setAnswer("POST", "/api/bridge/token", answer);
        EXPECT_EQ(fetch("b"), std::nullopt);
        EXPECT_EQ(cache.cachedBridgeToken(peer.baseUrl(), "a"), QStringLiteral("bridge-1"));
    }
}

TEST_F(BridgeTokenTest, GivesUpAfterFiveSeconds)
{
    peer.setAnswer("POST", "/api/bridge/token", PeerHttpAnswer::hanging());
    auto outcome = test::startTask(cache.fetchBridgeToken(client("a")));
    // The request travels over a real connection while the timeout runs on virtual time, so the
    // test waits until the peer has the request before it moves the clock.
    ASSERT_TRUE(test::pumpUntil([&] { return tokenRequests() == 1; }));
    time.advance(4999ms);
    EXPECT_FALSE(outcome->done);
    time.advance(1ms);
    // No events are pumped after the last millisecond: at 4999 + 1 = 5000 ms the task has to
    // finish inside the advance call itself, with an empty token and no error.
    ASSERT_TRUE(outcome->done);
    EXPECT_FALSE(outcome->error);
    ASSERT_TRUE(outcome->value);
    EXPECT_EQ(*outcome->value, std::nullopt);
}

TEST(BridgePageUrl, EncodesPairsInOrder)
{
    const QString base = QStringLiteral("https://h.example");
    struct Case {
        std::optional<QString> token;
        QString user;
        QueryItems extra;
        QString expected;
    };
    // The order is userId, then bt when the token is neither absent nor empty, then the extra
    // pairs. Values are form-encoded: a space becomes +, and "t/+=" becomes t%2F%2B%3D. An extra
    // pair whose key is already present replaces the value where it stands, so userId=x%26y stays
    // in front of bt.
    const Case cases[] = {
        {std::nullopt, "u1", {}, "https://h.example/youtube-player.html?userId=u1"},
        {QString(), "u1", {}, "https://h.example/youtube-player.html?userId=u1"},
        {"b.t", "Anna B", {}, "https://h.example/youtube-player.html?userId=Anna+B&bt=b.t"},
        {"t/+=", "u1", {{"embedded", "1"}}, "https://h.example/youtube-player.html?userId=u1&bt=t%2F%2B%3D&embedded=1"},
        {"t", "u1", {{"userId", "x&y"}, {"é", "~"}}, "https://h.example/youtube-player.html?userId=x%26y&bt=t&%C3%A9=~"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(bridgePageUrl(base, "youtube-player.html", c.user, c.token, c.extra), c.expected);
}

class ResolveTest : public BridgeTokenTest {};

TEST_F(ResolveTest, AsksWithTheReferenceTitleAndArtistAndReadsTheVideoId)
{
    struct Case {
        const char* name;
        bool apple;
        std::optional<QString> artist;
        std::optional<PeerHttpAnswer> answer; // none: the peer's own answer
        QByteArray body;
        // Says whether an id must come back at all; videoId is compared only when set, so the case
        // with the peer's own answer checks just that there is one. An empty body skips the check
        // of the request.
        bool found;
        std::optional<QString> videoId;
    };
    // The 404 case has a usable id in its body, so the status alone must reject it. The case
    // without an artist expects the key to be left out, not sent as null.
    const Case cases[] = {
        {"apple with artist", true, "Ella", PeerHttpAnswer::json(200, R"({"youtubeVideoId":"abc123"})"),
         R"({"appleRef":"us:123","title":"Cheek to Cheek","artist":"Ella"})", true, "abc123"},
        {"spotify without artist", false, std::nullopt, PeerHttpAnswer::json(200, R"({"youtubeVideoId":"v"})"),
         R"({"spotifyRef":"spotify:track:9","title":"Cheek to Cheek"})", true, "v"},
        {"peer's answer", false, "X", std::nullopt, R"({"spotifyRef":"spotify:track:9","title":"Cheek to Cheek","artist":"X"})",
         true, std::nullopt},
        {"404", true, std::nullopt, PeerHttpAnswer::json(404, R"({"youtubeVideoId":"v"})"), {}, false, std::nullopt},
        {"null id", true, std::nullopt, PeerHttpAnswer::json(200, R"({"youtubeVideoId":null})"), {}, false, std::nullopt},
        {"id not text", true, std::nullopt, PeerHttpAnswer::json(200, R"({"youtubeVideoId":7})"), {}, false, std::nullopt},
        {"no object", true, std::nullopt, PeerHttpAnswer::text(200, "v"), {}, false, std::nullopt},
        {"dropped", true, std::nullopt, PeerHttpAnswer::dropped(), {}, false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The peer is shared by all cases, so older requests are dropped to make first() below
        // belong to this one.
        peer.clearRequests();
        const QByteArray path = c.apple ? "/api/resolve/apple-youtube" : "/api/resolve/spotify-youtube";
        // Answers stay set between cases. The second case leaves a fixed one on the spotify path,
        // which the third replaces with an empty handler to reach the peer's own answer.
        if (c.answer)
            peer.setAnswer("POST", path, *c.answer);
        else
            peer.setHandler("POST", path, {});
        auto outcome = test::finish(c.apple ? resolveAppleVideoId("us:123", "Cheek to Cheek", c.artist, client("a"))
                                            : resolveSpotifyVideoId("spotify:track:9", "Cheek to Cheek", c.artist,
                                                                    client("a")));
        ASSERT_TRUE(outcome->done && !outcome->error);
        // At least one and not exactly one, because a dropped connection may lead the HTTP client
        // to send the request again.
        ASSERT_GE(peer.requestsTo("POST", path).size(), 1);
        if (!c.body.isEmpty()) {
            EXPECT_EQ(peer.requests().first().body, c.body);
            EXPECT_EQ(peer.requests().first().header("Content-Type"), "application/json");
        }
        EXPECT_EQ(outcome->value->has_value(), c.found);
        if (c.videoId) {
            EXPECT_EQ(*outcome->value, c.videoId);
        }
    }
}

} // namespace
} // namespace fc
