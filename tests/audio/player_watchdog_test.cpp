// The master's stall watchdog in the player controller, against the test peer on virtual time with
// fake decks that play without moving on: the first stall reloads the song where it stands and the
// report says "stalled"; a second stall skips it with its text, or rewinds and stops it where
// advancing would replay it; a failed load retries after 2 s; a paused song is never struck.
#include "player_fixture.h"

#include "audio/cache/audio_cache.h"
#include "services/rest/api_client.h"

#include "services/task_probe.h"
#include "util/log.h"

using namespace std::chrono_literals;

namespace fc {
namespace {

using protocol::Json;
using test::FakeAudioDeck;
using test::PlayerDevice;
using RoomData = test::PeerRoomModel::RoomData;

const QString kRetrying = QStringLiteral("Playback stalled \u2014 retrying\u2026");
const QString kSkipping = QStringLiteral("Couldn't play this track \u2014 skipping.");
const QString kFailed = QStringLiteral("Couldn't play this track.");

class PlayerWatchdogTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(peer.start()); }
    void TearDown() override { a.reset(); }

    static bool waitFor(const std::function<bool()>& condition) { return QTest::qWaitFor(condition, test::kNetworkWaitMs); }

    // A (the master) in a room of two cached songs in `mode`, playing "item-1" on decks that do not
    // move on while `frozen` is set.
    bool masterPlaying(const std::string& mode, bool untilPlaying = true)
    {
        a = std::make_unique<PlayerDevice>(time, peer.wsUrl(), QStringLiteral("device-A"));
        PlayerDevice* raw = a.get();
        a->deckFactory = [this, raw] {
            auto deck = raw->makeFakeDeck();
            static_cast<FakeAudioDeck&>(*deck).frozen = frozen;
            static_cast<FakeAudioDeck&>(*deck).hanging = hanging;
            static_cast<FakeAudioDeck&>(*deck).noOutput = noOutput;
            static_cast<FakeAudioDeck&>(*deck).unreadable = unreadable;
            return deck;
        };
        a->blobs->cached[QString(64, QLatin1Char('a'))] = QStringLiteral("/cache/a.mp3");
        if (!a->signIn(QStringLiteral("Ana")))
            return false;
        a->connection->createRoom("Floor");
        if (!waitFor([&] { return a->room.value() != nullptr; }))
            return false;
        roomId = a->room.value()->id();
        a->connection->addToQueue("song-1");
        a->connection->addToQueue("song-2");
        if (!waitFor([&] { return a->room.value()->queue().size() == 2; }))
            return false;
        peer.rooms().edit(roomId, [&](RoomData& r) {
            r.playbackMode = mode;
            r.activeItemId = "item-1";
            r.playing = true;
        });
        return waitFor([&] {
            const auto& s = a->state();
            return s.item() && s.item()->id() == "item-1" && (s.playing() || !untilPlaying) && !s.loading();
        });
    }

    std::vector<Json> pushes() const
    {
        std::vector<Json> out;
        for (auto* connection : peer.ws().connections()) {
            if (connection->connectionId() != a->connection->value().connId())
                continue;
            for (const auto& frame : connection->framesOfType("playback_state_push"))
                out.push_back(frame.json.value_or(Json()));
        }
        return out;
    }
    // Moves time on a second at a time, letting each report reach the peer, until `condition` holds
    // (at most `seconds`); the seconds it took, or none.
    std::optional<int> secondsUntil(const std::function<bool()>& condition, int seconds)
    {
        for (int second = 1; second <= seconds; ++second) {
            if (!test::waitUntilReceived(*a->connection, peer.ws()))
                return std::nullopt;
            const auto before = pushes().size();
            time.advance(1s);
            waitFor([&] { return pushes().size() > before; });
            if (condition())
                return second;
        }
        return std::nullopt;
    }
    bool reported(const std::function<bool(const Json&)>& match) const
    {
        const auto all = pushes();
        return std::any_of(all.begin(), all.end(), match);
    }

    test::TestPeer peer;
    test::VirtualTime time;
    std::unique_ptr<PlayerDevice> a;
    std::string roomId;
    bool frozen = true;
    bool noOutput = false; // the decks made from now on find no sound output
    std::set<QString> hanging; // sources whose open never ends on the decks made from now on
    std::set<QString> unreadable; // sources that fail to open on the decks made from now on
};

TEST_F(PlayerWatchdogTest, AStuckSongIsReloadedWhereItStandsThenGivenUpOn)
{
    struct Case {
        const char* mode;
        const char* after;     // the active item once the song has been given up on
        bool playingAfter;
        QString errorAfter;
    };
    const std::vector<Case> cases{
        {"play_all", "item-2", true, QString()},
        {"repeat_one", "item-1", false, kFailed}, // advancing would replay it: rewound and stopped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        peer.rooms().reset();
        log::LogCapture log;
        ASSERT_TRUE(masterPlaying(c.mode));
        QStringList errors;
        QObject::connect(a->player.get(), &StateHolder::changed, [&] {
            if (a->state().error() && !errors.contains(*a->state().error()))
                errors << *a->state().error();
        });
        const std::size_t opensBefore = a->deck()->calls.filter(QStringLiteral("openFile")).size();

        // Nine seconds without progress: reloaded once, where it stood, and reported as stalled.
        const auto strike = secondsUntil([&] { return !log.withTag(QStringLiteral("[watchdog]")).isEmpty(); }, 15);
        ASSERT_TRUE(strike);
        EXPECT_GE(*strike, 9);
        EXPECT_LE(*strike, 10);
        EXPECT_EQ(log.withTag(QStringLiteral("[watchdog]")),
                  QStringList{QStringLiteral("[watchdog] item-1 not progressing \u2014 reloading")});
        EXPECT_EQ(a->deck()->calls.filter(QStringLiteral("openFile")).size(), opensBefore + 1);
        ASSERT_TRUE(waitFor([&] { return reported([](const Json& j) { return j.value("stalled", false); }); }));
        EXPECT_TRUE(errors.contains(kRetrying)) << "the reload shows why";

        // It stalls again: given up on.
        const auto skip = secondsUntil([&] { return log.withTag(QStringLiteral("[watchdog]")).size() == 2; }, 15);
        ASSERT_TRUE(skip);
        EXPECT_GE(*skip, 9);
        EXPECT_EQ(log.withTag(QStringLiteral("[watchdog]")).last(),
                  QStringLiteral("[watchdog] item-1 failed again \u2014 giving up on it"));
        frozen = false;
        for (auto& deck : a->decks) {
            if (deck)
                deck->frozen = false;
        }
        ASSERT_TRUE(waitFor([&] { return a->room.value()->activeItemId() == c.after; }));
        if (c.errorAfter.isEmpty()) {
            EXPECT_TRUE(reported([](const Json& j) { return j.value("error", std::string()) == kSkipping.toStdString(); }));
            ASSERT_TRUE(waitFor([&] { return a->state().item()->id() == c.after && a->state().playing(); }));
        } else {
            ASSERT_TRUE(waitFor([&] { return reported([&](const Json& j) { return j.value("error", std::string()) == c.errorAfter.toStdString(); }); }));
            EXPECT_FALSE(a->state().playing());
            EXPECT_EQ(a->state().error(), c.errorAfter);
        }
        // Given up: silent for this song, and no longer reported as stalled.
        secondsUntil([] { return false; }, 12);
        EXPECT_EQ(log.withTag(QStringLiteral("[watchdog]")).size(), 2);
        EXPECT_FALSE(pushes().back().contains("stalled"));
        a.reset();
        frozen = true;
    }
}

TEST_F(PlayerWatchdogTest, ANewItemStartsWithoutTheStallOfTheOneBefore)
{
    peer.rooms().reset();
    ASSERT_TRUE(masterPlaying("play_all"));
    ASSERT_TRUE(secondsUntil([&] { return reported([](const Json& j) { return j.value("stalled", false); }); }, 15));

    frozen = false;
    for (auto& deck : a->decks) {
        if (deck)
            deck->frozen = false;
    }
    a->connection->selectQueueItem("item-2");
    ASSERT_TRUE(waitFor([&] { return reported([](const Json& j) { return j.value("itemId", std::string()) == "item-2"; }); }));
    for (const Json& push : pushes()) {
        if (push.value("itemId", std::string()) == "item-2") {
            EXPECT_FALSE(push.contains("stalled")) << push.dump();
        }
    }
}

TEST_F(PlayerWatchdogTest, ASongStillOpeningFromItsAddressOpensFromTheCacheOnceItsDownloadEnds)
{
    peer.rooms().reset();
    frozen = false;
    ASSERT_TRUE(masterPlaying("play_all"));
    const QString sha(64, QLatin1Char('b'));
    const QString address = audio::blobAddress(wsUrlToHttpBase(peer.wsUrl().toString()), sha).toString();
    // A song not cached yet, away from the one queued next on the deck.
    a->connection->addToQueue("song-3");
    ASSERT_TRUE(waitFor([&] { return a->room.value()->queue().size() == 3; }));
    peer.rooms().edit(roomId, [&](RoomData& r) { r.queue[2].blobSha = sha.toStdString(); });
    ASSERT_TRUE(waitFor([&] {
        const auto& song = static_cast<const protocol::UploadTrack&>(*a->room.value()->queue()[2]->track());
        return song.blobSha() == sha.toStdString();
    }));
    // The server's body never comes through; the cache finishes its download after three seconds.
    hanging.insert(address);
    for (FakeAudioDeck* deck : a->decks) {
        if (deck)
            deck->hanging.insert(address);
    }
    a->connection->selectQueueItem("item-3");
    ASSERT_TRUE(waitFor([&] { return a->state().item()->id() == "item-3" && a->state().loading(); }));
    time.advance(3s);
    EXPECT_TRUE(a->state().loading());
    a->blobs->cached[sha] = QStringLiteral("/cache/b.mp3");
    time.advance(audio::DeckPlayer::kCacheWatchStep);
    ASSERT_TRUE(waitFor([&] { return !a->state().loading() && a->state().playing(); }));
    EXPECT_EQ(a->state().item()->id(), "item-3");
    EXPECT_TRUE(std::any_of(a->decks.begin(), a->decks.end(),
                            [](FakeAudioDeck* d) { return d && d->calls.contains("openFile /cache/b.mp3"); }));
    EXPECT_FALSE(a->state().error());
}

TEST_F(PlayerWatchdogTest, APausedRoomOrAMovingSongIsNeverStruck)
{
    for (const bool pausedRoom : {true, false}) {
        SCOPED_TRACE(pausedRoom);
        peer.rooms().reset();
        frozen = pausedRoom;
        log::LogCapture log;
        ASSERT_TRUE(masterPlaying("play_all"));
        if (pausedRoom) {
            a->connection->setPlaying(false);
            ASSERT_TRUE(waitFor([&] { return !a->room.value()->playing() && !a->state().playing(); }));
        }
        secondsUntil([] { return false; }, 30);
        EXPECT_TRUE(log.withTag(QStringLiteral("[watchdog]")).isEmpty());
        EXPECT_FALSE(reported([](const Json& j) { return j.contains("stalled"); }));
        a.reset();
    }
}

// A song that fails to load is tried again after 2 s, with the stall's note while it reloads, and
// given up on when it fails again. Every report with an error in it says not playing: nothing sounds.
TEST_F(PlayerWatchdogTest, AFailedLoadIsRetriedThenGivenUpOnAndNoReportSaysPlayingWithAnError)
{
    peer.rooms().reset();
    frozen = false;
    unreadable = {QStringLiteral("/cache/a.mp3")};
    log::LogCapture log;
    ASSERT_TRUE(masterPlaying("play_all", false));
    ASSERT_TRUE(a->state().error());
    a->deck()->openDelay = 100ms; // a reload takes a moment, and reports meanwhile
    const auto given = secondsUntil([&] { return log.withTag(QStringLiteral("[watchdog]")).size() == 2; }, 10);
    ASSERT_TRUE(given);
    EXPECT_LE(*given, 5) << "2 s after each failure";
    EXPECT_TRUE(reported([](const Json& j) { return j.value("error", std::string()) == kRetrying.toStdString(); }));
    ASSERT_TRUE(waitFor([&] { return a->room.value()->activeItemId() == "item-2"; }));
    secondsUntil([] { return false; }, 3);
    for (const Json& push : pushes())
        EXPECT_FALSE(push.value("playing", false) && push.contains("error")) << push.dump();
}

TEST_F(PlayerWatchdogTest, WithoutSoundOutputTheMasterSaysSoSkipsNothingAndTriesAgainOnTheNextPlay)
{
    const QString kNoOutput = QStringLiteral("No sound output on this device");
    peer.rooms().reset();
    frozen = false;
    noOutput = true;
    log::LogCapture log;
    ASSERT_TRUE(masterPlaying("play_all", false));
    ASSERT_TRUE(waitFor([&] { return reported([&](const Json& j) { return j.value("error", std::string()) == kNoOutput.toStdString(); }); }));
    EXPECT_FALSE(a->state().playing());
    EXPECT_EQ(a->state().error(), kNoOutput);
    EXPECT_TRUE(a->state().playlistPlaying()) << "the room still means to play";

    // A minute on: nothing retried, nothing skipped, every report paused with why.
    secondsUntil([] { return false; }, 60);
    EXPECT_TRUE(log.withTag(QStringLiteral("[watchdog]")).isEmpty());
    EXPECT_EQ(a->room.value()->activeItemId(), "item-1");
    EXPECT_EQ(a->deck()->calls.filter(QStringLiteral("open")).size(), 1) << "opened once, not reloaded";
    for (const Json& push : pushes())
        EXPECT_FALSE(push.value("playing", false)) << push.dump();
    EXPECT_EQ(pushes().back().value("error", std::string()), kNoOutput.toStdString());

    // The output is back: the next play opens the song again and it sounds.
    a->deck()->noOutput = false;
    test::finish(a->player->togglePlayPause());
    ASSERT_TRUE(waitFor([&] { return a->state().playing() && !a->state().loading() && a->deck()->isPlaying(); }));
    EXPECT_FALSE(a->state().error());
    EXPECT_EQ(a->state().item()->id(), "item-1");
}

} // namespace
} // namespace fc
