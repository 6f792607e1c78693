// Clap breaks, break music and the lead-in on the master, with devices in a room of the test peer,
// fake decks, a microphone double and virtual time: a clap and its count-in, the fall-back at the
// break's length, a denied microphone, a member that never listens; filler music adopted from a
// lead-in, faded in, paused, tailed out.
#include "audio/breaks/filler_engine.h"
#include "player_fixture.h"
#include "player_probe.h"

using namespace std::chrono_literals;


namespace fc {
namespace {

using audio::FillerPhase;
using test::PlayerControllerProbe;
using test::PlayerDevice;

class PlayerBreaksTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(peer.start());
        peer.rooms();
    }
    void TearDown() override
    {
        b.reset();
        a.reset();
    }

    static bool waitFor(const std::function<bool()>& condition) { return QTest::qWaitFor(condition, test::kNetworkWaitMs); }

    // A (the master) in a new room; with `member`, B too. `build` fills the peer's room.
    bool enterRoom(const std::function<void(test::PeerRoomModel::RoomData&)>& build, bool member = false)
    {
        a = std::make_unique<PlayerDevice>(time, peer.wsUrl(), QStringLiteral("device-A"));
        if (!a->signIn(QStringLiteral("Ana")))
            return false;
        a->connection->createRoom("Floor");
        if (!waitFor([&] { return a->room.value() != nullptr; }))
            return false;
        roomId = a->room.value()->id();
        if (member) {
            b = std::make_unique<PlayerDevice>(time, peer.wsUrl(), QStringLiteral("device-B"));
            if (!b->signIn(QStringLiteral("Ben")))
                return false;
            b->connection->joinRoom(roomId);
            if (!waitFor([&] { return b->room.value() != nullptr; }))
                return false;
        }
        return edit(build);
    }

    bool edit(const std::function<void(test::PeerRoomModel::RoomData&)>& change)
    {
        peer.rooms().edit(roomId, change);
        const auto revision = peer.rooms().room(roomId)->revision;
        return waitFor([&] {
            for (const PlayerDevice* d : {a.get(), b.get()})
                if (d && (!d->room.value() || d->room.value()->revision() < revision))
                    return false;
            return true;
        });
    }

    bool select(const std::string& itemId)
    {
        a->connection->selectQueueItem(itemId);
        return waitFor([&] { return a->state().item() && a->state().item()->id() == itemId && !a->state().loading(); });
    }

    bool playRoom()
    {
        a->connection->setPlaying(true);
        return waitFor([&] { return a->state().playing() && !a->state().loading(); });
    }

    test::TestPeer peer;
    test::VirtualTime time;
    std::unique_ptr<PlayerDevice> a, b;
    std::string roomId;
};

TEST_F(PlayerBreaksTest, AClapBreakCountsInOnAClapOrAtItsLength)
{
    struct Case {
        const char* name;
        std::int64_t beeps;
        bool micAllowed;
        std::optional<Millis> clapAt;          // after play
        std::vector<Millis> beepsAt;           // after play
        Millis endsAt;
        std::int64_t length = 30'000;
    };
    std::vector<Millis> twentyBeeps;
    for (int k = 0; k < 20; ++k)
        twentyBeeps.push_back(Millis(1'000 + k * 800));
    const Case cases[] = {
        {"a clap with three beeps; a second clap changes nothing", 3, true, 5'000ms, {5'000ms, 5'800ms, 6'600ms}, 7'400ms},
        {"nobody claps: the count-in starts at the break's length", 2, true, std::nullopt, {30'000ms, 30'800ms}, 31'600ms},
        {"a denied microphone ends the break by time", 0, false, std::nullopt, {}, 30'000ms},
        {"a count no break can hold counts in what fits into its length at the 50 ms floor", 1'000'000'000, false,
         std::nullopt, twentyBeeps, 17'000ms, 1'000},
    };
    const QByteArray clap = test::Recording(1.5).clap(1'000).pcm();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(enterRoom([&](auto& r) {
            r.queue.push_back({.id = "item-1", .trackId = std::nullopt, .durationMs = c.length, .spacerMode = "clap", .countInBeeps = c.beeps});
        }));
        a->micPermission = c.micAllowed;
        std::vector<Millis> beeps;
        PlayerControllerProbe::onBeep(*a->player, time, [&](Millis at) { beeps.push_back(at); });

        {
            log::LogCapture log;
            ASSERT_TRUE(select("item-1"));
            time.advance(5s);
            EXPECT_TRUE(a->microphones.empty()) << "a break loaded while paused does not listen";
            EXPECT_FALSE(a->state().clapListening());
            EXPECT_TRUE(log.lines().contains(
                QStringLiteral("[clap] break loaded but transport is PAUSED \u2014 press play to start listening")));
        }
        log::LogCapture log;
        ASSERT_TRUE(playRoom());
        const Millis start = time.now();
        ASSERT_EQ(a->microphones.size(), 1u);
        EXPECT_EQ(a->state().clapListening(), c.micAllowed);
        EXPECT_EQ(a->microphones[0]->isRecording(), c.micAllowed);

        // The break's end shows its full length once, then the queue moves on (here: rewinds the
        // last item and stops).
        std::optional<Millis> ended;
        const QMetaObject::Connection watch = QObject::connect(a->player.get(), &StateHolder::changed, [&] {
            if (!ended && a->state().position() == Millis(c.length))
                ended = time.now() - start;
        });
        while (!ended && time.now() - start < 40s) {
            if (c.clapAt && time.now() - start == *c.clapAt)
                a->microphones[0]->play(clap);
            if (c.clapAt && time.now() - start == *c.clapAt + 1'000ms)
                a->microphones[0]->play(clap); // during the count-in
            time.advance(100ms);
        }
        QObject::disconnect(watch);
        std::vector<Millis> relative;
        for (const Millis at : beeps)
            relative.push_back(at - start);
        EXPECT_EQ(relative, c.beepsAt);
        EXPECT_EQ(ended, c.endsAt);
        EXPECT_FALSE(a->state().clapListening());
        EXPECT_FALSE(a->microphones[0]->isRecording());
        if (!c.micAllowed) {
            EXPECT_TRUE(log.lines().contains(QStringLiteral(
                "[clap] mic unavailable \u2014 clap break will NOT advance: microphone permission denied")));
        }
        b.reset();
        a.reset();
    }
}

TEST_F(PlayerBreaksTest, AMemberNeverOpensTheMicrophone)
{
    ASSERT_TRUE(enterRoom([](auto& r) { r.queue.push_back({.id = "item-1", .trackId = std::nullopt, .durationMs = 30'000, .spacerMode = "clap"}); }, true));
    ASSERT_TRUE(select("item-1"));
    ASSERT_TRUE(playRoom());
    EXPECT_TRUE(a->state().clapListening());
    ASSERT_TRUE(waitFor([&] { return b->state().item() && b->state().item()->id() == "item-1" && b->state().playing(); }));
    time.advance(2s);
    EXPECT_FALSE(b->state().clapListening());
    EXPECT_TRUE(b->microphones.empty());
}

// Songs s1 and s2 in folder f1 of A's own library.
protocol::Ptr<protocol::Library> fillerLibrary()
{
    const auto upload = [](const std::string& id, const std::string& sha) -> protocol::Ptr<protocol::Track> {
        return std::make_shared<const protocol::UploadTrack>(
            protocol::UploadTrack::Fields{.id = id, .userId = "u1", .folderId = "f1", .blobSha = sha, .title = id});
    };
    return std::make_shared<const protocol::Library>(protocol::Library::Fields{
        .userId = "u1",
        .folders = {std::make_shared<const protocol::Folder>(protocol::Folder::Fields{.id = "f1", .userId = "u1", .name = "Soft"})},
        .tracks = {upload("s1", std::string(64, 'b')), upload("s2", std::string(64, 'c'))}});
}

TEST_F(PlayerBreaksTest, FillerRisesUnderTheFadingSongPlaysThroughTheBreakAndFallsUnderTheNext)
{
    ASSERT_TRUE(enterRoom([](auto& r) {
        r.fillerFolderId = "f1";
        r.fillerVolumePercent = 50;
        r.queue.push_back({.id = "item-1", .trackId = "song-1"});
        r.queue.push_back({.id = "item-2", .trackId = std::nullopt, .durationMs = 4'000, .spacerMode = "filler"});
        r.queue.push_back({.id = "item-3", .trackId = std::nullopt, .durationMs = 4'000});
    }));
    a->library.set(fillerLibrary());
    ASSERT_TRUE(select("item-1"));
    ASSERT_TRUE(playRoom());
    auto& player = *a->player;

    // The song falls from 0.7 to 0.3 … the filler of the break after it rises as 1 − song volume,
    // times its own 50 %.
    PlayerControllerProbe::driveLeadIn(player, 5'000ms, 0.3);
    audio::FillerEngine* filler = PlayerControllerProbe::filler(player);
    ASSERT_NE(filler, nullptr);
    auto* fillerDeck = static_cast<test::FakeAudioDeck*>(filler->deck());
    EXPECT_TRUE(filler->isLeadInFor("item-2"));
    EXPECT_TRUE(fillerDeck->isPlaying());
    EXPECT_DOUBLE_EQ(fillerDeck->volume(), 0.35);
    PlayerControllerProbe::driveLeadIn(player, 4'000ms, 0.6);
    EXPECT_DOUBLE_EQ(fillerDeck->volume(), 0.2);
    // A seek back before the fade start: the song is at full volume again and the lead-in stops.
    PlayerControllerProbe::driveLeadIn(player, 0ms, 1.0);
    EXPECT_EQ(filler->phase(), FillerPhase::none);
    EXPECT_FALSE(fillerDeck->isPlaying());

    // The fade comes round again; then the break begins and takes the rising music over as it is.
    PlayerControllerProbe::driveLeadIn(player, 3'000ms, 0.5);
    ASSERT_TRUE(filler->isLeadInFor("item-2"));
    const auto opens = fillerDeck->calls.filter(QStringLiteral("open")).size();
    ASSERT_TRUE(select("item-2"));
    EXPECT_EQ(filler->phase(), FillerPhase::spacer);
    EXPECT_DOUBLE_EQ(fillerDeck->volume(), 0.5);
    EXPECT_EQ(fillerDeck->calls.filter(QStringLiteral("open")).size(), opens);
    EXPECT_TRUE(a->state().fillerActive());
    time.advance(1'000ms);
    EXPECT_DOUBLE_EQ(fillerDeck->volume(), 0.5) << "an adopted lead-in does not fade in again";

    // The break ends at its length and the queue moves on to the next break by itself: a break
    // without a mode plays filler from silence, faded in over half its length; pausing it pauses
    // the music, playing resumes it, and a song selected while it plays makes it tail out.
    std::optional<Millis> ended;
    const Millis breakStart = time.now() - 1'000ms;
    const QMetaObject::Connection watch = QObject::connect(a->player.get(), &StateHolder::changed, [&] {
        if (!ended && a->state().position() == 4'000ms)
            ended = time.now() - breakStart;
    });
    time.advance(3'000ms);
    QObject::disconnect(watch);
    EXPECT_EQ(ended, 4'000ms);
    ASSERT_TRUE(waitFor([&] { return a->state().item() && a->state().item()->id() == "item-3" && !a->state().loading(); }));
    EXPECT_EQ(filler->phase(), FillerPhase::spacer);
    EXPECT_DOUBLE_EQ(fillerDeck->volume(), 0.0);
    time.advance(1'000ms);
    EXPECT_DOUBLE_EQ(fillerDeck->volume(), 0.25);
    a->connection->setPlaying(false);
    ASSERT_TRUE(waitFor([&] { return !a->state().playing(); }));
    EXPECT_FALSE(fillerDeck->isPlaying());
    EXPECT_FALSE(a->state().fillerActive());
    ASSERT_TRUE(playRoom());
    EXPECT_TRUE(fillerDeck->isPlaying());
    EXPECT_TRUE(a->state().fillerActive());
    ASSERT_TRUE(select("item-1"));
    EXPECT_EQ(filler->phase(), FillerPhase::tailOut);
}

TEST_F(PlayerBreaksTest, LosingTheMasterRoleDuringABreakStopsItsMusicAndItsFlags)
{
    ASSERT_TRUE(enterRoom(
        [](auto& r) {
            r.fillerFolderId = "f1";
            r.queue.push_back({.id = "item-1", .trackId = std::nullopt, .durationMs = 60'000, .spacerMode = "filler"});
        },
        true));
    a->library.set(fillerLibrary());
    ASSERT_TRUE(select("item-1"));
    ASSERT_TRUE(playRoom());
    ASSERT_TRUE(waitFor([&] { return a->state().fillerActive(); }));

    b->connection->promoteMaster("device-B");
    ASSERT_TRUE(waitFor([&] { return !a->player->isMaster() && b->player->isMaster(); }));
    EXPECT_FALSE(a->state().fillerActive()) << "the device that no longer plays shows no break music";
    EXPECT_FALSE(a->state().clapListening());
    EXPECT_EQ(PlayerControllerProbe::filler(*a->player)->phase(), FillerPhase::none);
}

} // namespace
} // namespace fc
