// The engine's seams: the REST client follows the session and the server address, the server
// stream resolver asks the server only with a signed-in user and never fails, and the fake deck
// keeps the deck contract the engine's tests rely on (33 ms position events, events on change).
#include "audio/engine/playback_seams.h"

#include "playback_doubles.h"
#include "queue_fixture.h"
#include "services/task_probe.h"
#include "virtual_time.h"

#include "peer/http/http_server.h"

#include <QNetworkAccessManager>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace fc::audio {
namespace {

using test::PeerHttpAnswer;

// The storefront and the Apple Music song id are what the resolver joins into the reference
// "us:123"; the item's own id "am1" does not appear in the request.
protocol::Ptr<protocol::AppleMusicTrack> appleSong()
{
    return std::make_shared<const protocol::AppleMusicTrack>(protocol::AppleMusicTrack::Fields{
        .id = "am1", .userId = "u1", .appleMusicSongId = "123", .storefront = "us", .title = "Cheek to Cheek", .artist = "Ella"});
}

// The artist is left unset on purpose of the body check: the expected request then has no artist
// key at all, not an empty one.
protocol::Ptr<protocol::SpotifyTrack> spotifySong()
{
    return std::make_shared<const protocol::SpotifyTrack>(
        protocol::SpotifyTrack::Fields{.id = "sp1", .userId = "u1", .spotifyUri = "spotify:track:9", .title = "Mambo"});
}

TEST(PlaybackSeams, TheRestClientFollowsTheSessionAndTheServerAddress)
{
    test::VirtualTime time;
    SettableHolder<RestAuth> auth(RestAuth{});
    SettableHolder<QString> serverUrl(QStringLiteral("wss://floor.example:8443/ws"));
    // The source is made once, before anyone is signed in. Each later call has to read both
    // holders afresh, which is why the same object gives different clients below.
    const ApiClientSource client = sessionApiClient(auth, serverUrl, time);

    EXPECT_EQ(client(), std::nullopt);
    auth.set(RestAuth{QStringLiteral("u1"), QStringLiteral("tok")});
    ASSERT_TRUE(client());
    // The base address is derived from the socket address: wss becomes https, host and port 8443
    // stay, and the path /ws is dropped.
    EXPECT_EQ(client()->baseUrl(), "https://floor.example:8443");
    EXPECT_EQ(client()->userId(), "u1");
    EXPECT_EQ(client()->sessionToken(), "tok");
    serverUrl.set(QStringLiteral("ws://127.0.0.1:9000/ws"));
    // Plain ws maps to http, and the new address shows without making a new source or signing in
    // again.
    EXPECT_EQ(client()->baseUrl(), "http://127.0.0.1:9000");
}

// The resolver gets its client through a callback that reads the fixture's members at call time,
// so a test can sign out between two requests by flipping a flag. The resolver is declared last
// because its callback uses the members above it: they exist before it and are destroyed after it.
class ServerStreamResolverTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test asks a server that is
    // not listening.
    void SetUp() override { ASSERT_TRUE(peer.listen()); }

    test::PeerHttpServer peer;
    QNetworkAccessManager network;
    test::VirtualTime time;
    bool signedIn = true;
    ServerStreamResolver resolver{[this]() -> std::optional<ApiClient> {
        if (!signedIn)
            return std::nullopt;
        return ApiClient(peer.baseUrl(), QStringLiteral("u1"), QStringLiteral("tok"), time, &network);
    }};
};

TEST_F(ServerStreamResolverTest, AsksTheServerWithTheSongsReference)
{
    peer.setAnswer("POST", "/api/resolve/apple-youtube", PeerHttpAnswer::json(200, R"({"youtubeVideoId":"vid-a"})"));
    const auto apple = test::finish(resolver.appleVideoId(appleSong()));
    ASSERT_TRUE(apple->done);
    EXPECT_EQ(*apple->value, QStringLiteral("vid-a"));
    // The body is compared as text, so the order of the keys and the absence of further fields are
    // checked along with the values.
    EXPECT_EQ(peer.requestsTo("POST", "/api/resolve/apple-youtube").first().body,
              R"({"appleRef":"us:123","title":"Cheek to Cheek","artist":"Ella"})");

    peer.setAnswer("POST", "/api/resolve/spotify-youtube", PeerHttpAnswer::json(200, R"({"youtubeVideoId":"vid-s"})"));
    const auto spotify = test::finish(resolver.spotifyVideoId(spotifySong()));
    ASSERT_TRUE(spotify->done);
    EXPECT_EQ(*spotify->value, QStringLiteral("vid-s"));
    EXPECT_EQ(peer.requestsTo("POST", "/api/resolve/spotify-youtube").first().body,
              R"({"spotifyRef":"spotify:track:9","title":"Mambo"})");
}

TEST_F(ServerStreamResolverTest, GivesNoneWithoutAUserOrAnAnswerAndNeverFails)
{
    signedIn = false;
    // The tasks are only started here, not driven to their end, so being done already shows that
    // the signed-out path does not wait for anything.
    const auto apple = test::startTask(resolver.appleVideoId(appleSong()));
    const auto spotify = test::startTask(resolver.spotifyVideoId(spotifySong()));
    // Answered at once, without a request.
    EXPECT_TRUE(apple->done && spotify->done);
    EXPECT_EQ(*apple->value, std::nullopt);
    EXPECT_EQ(*spotify->value, std::nullopt);
    EXPECT_TRUE(peer.requests().isEmpty());

    signedIn = true;
    // One answer breaks the connection and the other is a proper reply with an error status. Both
    // have to end as a finished task with an empty value, so a caller needs no error path of its
    // own.
    for (const PeerHttpAnswer& answer : {PeerHttpAnswer::dropped(), PeerHttpAnswer::json(500, "{}")}) {
        peer.setAnswer("POST", "/api/resolve/apple-youtube", answer);
        const auto failed = test::finish(resolver.appleVideoId(appleSong()));
        ASSERT_TRUE(failed->done);
        EXPECT_FALSE(failed->error);
        EXPECT_EQ(*failed->value, std::nullopt);
    }
}

TEST(FakeAudioDeck, PlaysInVirtualTimeLikeADeck)
{
    test::VirtualTime time;
    test::FakeAudioDeck deck(time);
    deck.lengths[QStringLiteral("/cache/a.mp3")] = 1'000ms;
    deck.unreadable.insert(QStringLiteral("/cache/broken.mp3"));
    std::vector<Millis> positions;
    std::vector<AudioDeck::ProcessingState> states;
    int durationEvents = 0;
    // The observers are connected before the first open, since the state list checked at the end
    // includes the loading steps of both files.
    QObject::connect(&deck, &AudioDeck::positionChanged, [&](Millis p) { positions.push_back(p); });
    QObject::connect(&deck, &AudioDeck::processingStateChanged, [&](AudioDeck::ProcessingState s) { states.push_back(s); });
    QObject::connect(&deck, &AudioDeck::durationChanged, [&](auto) { ++durationEvents; });

    EXPECT_TRUE(test::startTask(deck.openFile(QStringLiteral("/cache/broken.mp3"), std::nullopt))->error);
    // The file opens at 100 ms, and the later position check builds on that start.
    EXPECT_FALSE(test::startTask(deck.openFile(QStringLiteral("/cache/a.mp3"), 100ms))->error);
    EXPECT_EQ(deck.duration(), 1'000ms);
    // Opening may already have reported positions; dropping them makes the count below cover
    // playing alone.
    positions.clear();

    test::startTask(deck.play());
    time.advance(330ms);
    // 330 ms hold exactly ten steps of 33 ms, and the position is the 100 ms start plus those 330
    // ms.
    EXPECT_EQ(positions.size(), 10u);
    EXPECT_EQ(deck.position(), 430ms);
    test::startTask(deck.pause());
    positions.clear();
    time.advance(1s);
    EXPECT_TRUE(positions.empty());

    test::startTask(deck.play());
    // 570 ms of the 1,000 ms file are left, so one second runs past the end and the deck completes
    // by itself.
    time.advance(1s);
    EXPECT_EQ(deck.processingState(), AudioDeck::ProcessingState::completed);
    EXPECT_FALSE(deck.isPlaying());
    // Only the readable file announced a length; the failed open added no duration event.
    EXPECT_EQ(durationEvents, 1);
    using S = AudioDeck::ProcessingState;
    // The unreadable file accounts for loading and idle, the good one for loading and ready, and
    // its end for completed. Playing and pausing add no entry, because they do not change the
    // processing state.
    EXPECT_EQ(states, (std::vector<S>{S::loading, S::idle, S::loading, S::ready, S::completed}));
}

} // namespace
} // namespace fc::audio
