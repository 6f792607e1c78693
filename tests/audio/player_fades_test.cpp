// Fades and count-ins on the master against the test peer, in virtual time on fake decks: the fade
// envelope read back from the deck and the single hand-over once it has run out, the crossfade of a
// replaced song, losing the master role during one, the count-in beeps of timed breaks, and the song
// after a count-in going on from it on the count-in's deck.
#include "player_fixture.h"
#include "util/log.h"
#include "player_probe.h"

#include "services/task_probe.h"

using namespace std::chrono_literals;

namespace fc {
namespace player_fades_test { // a batched build compiles this file with others
namespace {

using audio::PlaybackSupport;
using audio::PlayerState;
using protocol::Json;
using test::FakeAudioDeck;
using test::PlayerDevice;

// The 64 characters have the length of a SHA-256 in hex. One letter per song keeps the keys apart:
// `sha('b')` is the key under which the device's blob store finds /cache/b.mp3.
QString sha(char c)
{
    return QString(64, QLatin1Char(c));
}

// The deck of the device's last count-in.
FakeAudioDeck* lastCountInDeck(const PlayerDevice& d)
{
    FakeAudioDeck* found = nullptr;
    // `decks` holds weak pointers that turn null once a deck is deleted, and a deck that has had
    // no call yet has no `front()`, so both are checked first. The loop runs on after a match,
    // which makes the newest count-in win.
    for (const auto& deck : d.decks) {
        if (deck && !deck->calls.isEmpty() && deck->calls.front().contains(QStringLiteral("floorcast-count-in")))
            found = deck;
    }
    return found;
}

class PlayerFadesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(peer.start());
        peer.rooms();
    }
    // The devices go here, not with the fixture's members: `advances` is declared after them and
    // would be destroyed first, while their players still hold an observer that writes to it.
    void TearDown() override
    {
        b.reset();
        a.reset();
    }

    // Turns the real event loop until the condition holds, or returns false at the timeout.
    // Virtual time stands still meanwhile, so a deck's position and the player's timers do not
    // move during a wait.
    static bool waitFor(const std::function<bool()>& condition) { return QTest::qWaitFor(condition, test::kNetworkWaitMs); }

    // Builds a device that is not signed in yet, with the blobs of songs a, b and c already
    // cached, so their loads end in a local path such as /cache/a.mp3.
    std::unique_ptr<PlayerDevice> device(const QString& id)
    {
        auto d = std::make_unique<PlayerDevice>(time, peer.wsUrl(), id);
        for (const char c : {'a', 'b', 'c'})
            d->blobs->cached[sha(c)] = QStringLiteral("/cache/%1.mp3").arg(c);
        // The lambda captures the raw pointer because `d` is moved out to the caller. The device
        // owns the factory, so the pointer stays valid as long as the factory does. `songLength`
        // is read when a deck is made; changing it later leaves existing decks as they are.
        d->deckFactory = [raw = d.get(), this] {
            auto deck = raw->makeFakeDeck();
            static_cast<FakeAudioDeck&>(*deck).defaultLength = songLength;
            return deck;
        };
        // Both devices would write into the same `advances`, each hand-over stamped with the
        // virtual time at which it happened.
        d->player->setAdvanceObserver([this, raw = d.get()] { advances.push_back(raw->time.now()); });
        return d;
    }

    // A (the master) in a fresh room with `songs` (blobs a, b, c…); with `member`, B has joined too.
    bool enterRoom(const std::vector<std::string>& songs, bool member = false)
    {
        // Tests call this once per case, so the previous case is torn down first: devices, then
        // the peer's rooms, then the record of hand-overs. Item ids start again at item-1 in the
        // new room, which the tests rely on.
        b.reset();
        a.reset();
        peer.rooms().reset();
        advances.clear();
        a = device(QStringLiteral("device-A"));
        if (!a->signIn(QStringLiteral("Ana")))
            return false;
        a->connection->createRoom("Floor");
        if (!waitFor([&] { return a->room.value() != nullptr; }))
            return false;
        roomId = a->room.value()->id();
        for (const auto& song : songs)
            a->connection->addToQueue(song);
        if (!waitFor([&] { return a->room.value()->queue().size() == songs.size(); }))
            return false;
        // The blob key follows the place in the queue, not the song's name: index 0 gets
        // `sha('a')`, index 1 `sha('b')`. Only a, b and c are cached, so a fourth song would have
        // a key the store was not given here.
        if (!edit([](auto& r) {
                for (std::size_t i = 0; i < r.queue.size(); ++i)
                    r.queue[i].blobSha = sha(static_cast<char>('a' + i)).toStdString();
            }))
            return false;
        if (!member)
            return true;
        b = device(QStringLiteral("device-B"));
        if (!b->signIn(QStringLiteral("Ben")))
            return false;
        b->connection->joinRoom(roomId);
        // B counts as joined only when it sees the whole queue, so a test can let it act on the
        // room straight away.
        return waitFor([&] { return b->room.value() && b->room.value()->queue().size() == songs.size(); });
    }

    // Changes the room on the peer directly, without a client command, which lets tests set values
    // such as a negative length. It returns true once each existing device has caught up with the
    // change.
    bool edit(const std::function<void(test::PeerRoomModel::RoomData&)>& change)
    {
        peer.rooms().edit(roomId, change);
        // The revision is read after the change, and a device passes at this revision or a later
        // one: another update may already have moved it further on.
        const auto revision = peer.rooms().room(roomId)->revision;
        return waitFor([&] {
            for (const PlayerDevice* d : {a.get(), b.get()}) {
                if (d && (!d->room.value() || d->room.value()->revision() < revision))
                    return false;
            }
            return true;
        });
    }

    // Waits until A has this item loaded and playing. Without the check on `loading()` it could
    // return before the song's deck is in place, and the tests read `a->deck()` right afterwards.
    bool plays(const std::string& itemId)
    {
        return waitFor([&] {
            const PlayerState& s = a->state();
            return s.item() && s.item()->id() == itemId && s.playing() && !s.loading();
        });
    }

    // Reads what the peer received, not what the player meant to send. The peer's connections are
    // matched by connection id, so the other device's pushes stay out.
    std::vector<Json> pushes(const PlayerDevice& d) const
    {
        std::vector<Json> out;
        for (auto* connection : peer.ws().connections()) {
            if (connection->connectionId() != d.connection->value().connId())
                continue;
            for (const auto& frame : connection->framesOfType("playback_state_push"))
                out.push_back(frame.json.value_or(Json()));
        }
        return out;
    }

    // The peer and the virtual time are declared before the devices, which hold a reference to
    // that time and so must be destroyed before it.
    test::TestPeer peer;
    test::VirtualTime time;
    Millis songLength{200'000};
    std::unique_ptr<PlayerDevice> a, b;
    std::string roomId;
    std::vector<Millis> advances; // when the engine handed over to what follows
};

// Each case is measured from 165 s. Ten seconds later the song is at 175 s, halfway through a fade
// from 170 s to 180 s, hence the expected volume of 0.5.
TEST_F(PlayerFadesTest, TheEnvelopeShapesTheDeckVolumeAndEndsTheSongOnce)
{
    struct Case {
        const char* name;
        // An empty value falls back to the room's default, each field for itself, while 0 is a
        // value of its own. In the last case the item's duration of 0 therefore switches the fade
        // off although the room has one of 10,000 ms.
        std::optional<std::int64_t> itemStart, itemDuration;
        std::int64_t defaultStart, defaultDuration;
        double volumeAt175s; // -1: the song plays out at full volume to its end
    };
    // In the second case the room's 4,000 ms must lose to the item's 10,000 ms: with the shorter
    // fade the song would already be over at 175 s.
    const std::vector<Case> cases{
        {"the item's own fade", 170'000, 10'000, 0, 0, 0.5},
        {"only the duration set: start from the room", std::nullopt, 10'000, 170'000, 4'000, 0.5},
        {"the room's fade", std::nullopt, std::nullopt, 170'000, 10'000, 0.5},
        {"start beyond the song", 200'000, 10'000, 0, 0, -1},
        {"no duration", 170'000, 0, 170'000, 10'000, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(enterRoom({"song-a"}));
        ASSERT_TRUE(edit([&](auto& r) {
            r.queue[0].fadeStartAtMs = c.itemStart;
            r.queue[0].fadeDurationMs = c.itemDuration;
            r.defaultFadeStartAtMs = c.defaultStart;
            r.defaultFadeDurationMs = c.defaultDuration;
        }));
        a->connection->setPlaying(true);
        ASSERT_TRUE(plays("item-1"));
        test::startTask(a->player->seek(165s));
        ASSERT_TRUE(waitFor([&] { return a->state().position() == 165s; }));
        // Virtual time has not moved since the seek landed, so this is the moment of position 165
        // s, and a fade ending at 180 s ends 15,000 ms after it.
        const Millis fadeFrom = time.now();
        FakeAudioDeck* deck = a->deck();
        time.advance(10s);
        if (c.volumeAt175s < 0) {
            EXPECT_DOUBLE_EQ(deck->volume(), 1.0);
            EXPECT_FALSE(deck->calls.contains("pause"));
            // From 175 s to 201 s, just past the 200 s the fake deck gives each song, so the end
            // comes from the file and not from a fade.
            time.advance(26s);
            EXPECT_EQ(deck->processingState(), audio::AudioDeck::ProcessingState::completed) << "it ends on its own";
            EXPECT_DOUBLE_EQ(deck->volume(), 1.0);
            EXPECT_EQ(advances.size(), 1U);
            continue;
        }
        EXPECT_NEAR(deck->volume(), c.volumeAt175s, 0.01);
        EXPECT_TRUE(deck->isPlaying());
        EXPECT_TRUE(advances.empty());

        // Deck volume steps under 0.01 are not applied: every change is a step of at least 0.01.
        std::vector<double> steps;
        for (const QString& call : std::as_const(deck->calls)) {
            if (call.startsWith("volume "))
                steps.push_back(call.mid(7).toDouble());
        }
        // Starts at 2, so the first comparison is between the second and third recorded volumes;
        // the change between the first two is not held to the minimum step.
        for (std::size_t i = 2; i < steps.size(); ++i)
            EXPECT_GE(std::abs(steps[i] - steps[i - 1]), 0.01) << i;

        // Takes the song to 180.1 s, a little past the end of the fade, so that its last step has
        // certainly run.
        time.advance(5'100ms);
        EXPECT_FALSE(deck->isPlaying()) << "paused where the fade ends";
        EXPECT_TRUE(deck->calls.contains("pause"));
        ASSERT_EQ(advances.size(), 1U);
        EXPECT_NEAR((advances.front() - fadeFrom).count(), 15'000, 40) << "the song ends where its fade does (180,000)";
        // Playing the same deck again after the hand-over makes it report once more. The count has
        // to stay at one, or the queue would skip a song.
        time.advance(3s);
        test::startTask(a->player->play());
        time.advance(2s);
        EXPECT_EQ(advances.size(), 1U) << "one hand-over per song, whatever the deck reports later";

        // Seeking back before the fade restores full volume.
        test::startTask(a->player->seek(100s));
        // The upper bound matters: the position before the seek, near 180 s, is also above 100 s
        // and would end the wait too early.
        ASSERT_TRUE(waitFor([&] { return a->state().position() >= 100s && a->state().position() < 110s; }));
        time.advance(50ms); // the seek's volume ramp
        EXPECT_DOUBLE_EQ(deck->volume(), 1.0);
    }
}

// Here two things end the song at once: the fade's last step and the end of the file, both at 200
// s. If each of them handed over, the song that follows would be skipped.
TEST_F(PlayerFadesTest, AFadeEndingWithItsSongHandsOverOnceInEveryMode)
{
    for (const char* mode : {"play_all", "random"}) {
        SCOPED_TRACE(mode);
        ASSERT_TRUE(enterRoom({"song-a", "song-b", "song-c"}));
        ASSERT_TRUE(edit([&](auto& r) {
            r.playbackMode = mode;
            // Naming the active item makes the start the same in both modes; otherwise random
            // could begin with a song that has no fade.
            r.activeItemId = "item-1";
            r.queue[0].fadeStartAtMs = 190'000;
            r.queue[0].fadeDurationMs = 10'000; // ends exactly where the song does
        }));
        a->connection->setPlaying(true);
        ASSERT_TRUE(plays("item-1"));
        test::startTask(a->player->seek(195s));
        ASSERT_TRUE(waitFor([&] { return a->state().position() == 195s; }));
        advances.clear();
        // The fade's last step and the end of the file arrive in one turn of the event loop.
        time.advance(5'100ms);
        EXPECT_EQ(advances.size(), 1U) << "one hand-over per song";
        ASSERT_TRUE(waitFor([&] { return a->state().item()->id() != "item-1" && a->state().playing() && !a->state().loading(); }));
        const std::string next = a->state().item()->id();
        // A second hand-over could also come late, so the next song has to survive two more
        // seconds with the same id, and the count has to stay at one.
        time.advance(2s);
        EXPECT_EQ(a->state().item()->id(), next) << "the song that came next keeps playing";
        EXPECT_EQ(advances.size(), 1U);
    }
}

TEST_F(PlayerFadesTest, AReplacedSongFadesOutOnItsOwnDeckWhileTheNextPlays)
{
    ASSERT_TRUE(enterRoom({"song-a", "song-b", "song-c"}));
    a->connection->setPlaying(true);
    ASSERT_TRUE(plays("item-1"));
    time.advance(10s);
    // The player disposes of a replaced deck and may then delete it, so the decks are held through
    // weak pointers from here on.
    QPointer<FakeAudioDeck> first = a->deck();

    a->connection->selectQueueItem("item-2");
    ASSERT_TRUE(plays("item-2"));
    ASSERT_EQ(a->player->fadingDeck(), first.data());
    QPointer<FakeAudioDeck> second = a->deck();
    ASSERT_NE(second, first);
    // Taken before virtual time moves, so the slice after it holds the fade's steps from the very
    // first one and none of the volumes set while the song played.
    const qsizetype before = first->calls.size();
    time.advance(3s);
    // 60 steps of 50 ms, each 1/60 lower, while the new song plays at full volume.
    QStringList expected;
    // Step 1 gives 59/60, step 30 gives 0.5 and step 60 gives 0. The values are written as text
    // like the recorded calls, where 59/60 becomes 0.983333; compared unrounded, they would miss
    // the 1e-9 tolerance.
    for (int step = 1; step <= 60; ++step)
        expected << QStringLiteral("volume %1").arg(1.0 - step / 60.0);
    QStringList volumes;
    for (const QString& call : first->calls.mid(before)) {
        if (call.startsWith("volume "))
            volumes << call;
    }
    ASSERT_EQ(volumes.size(), expected.size());
    for (qsizetype i = 0; i < volumes.size(); ++i)
        EXPECT_NEAR(volumes[i].mid(7).toDouble(), expected[i].mid(7).toDouble(), 1e-9) << i;
    EXPECT_EQ(first->calls.last(), "dispose");
    EXPECT_TRUE(second->isPlaying());
    EXPECT_DOUBLE_EQ(second->volume(), 1.0);

    // A third song while the second still fades: the second goes at once.
    a->connection->selectQueueItem("item-3");
    ASSERT_TRUE(plays("item-3"));
    // One second is less than the 3 s a crossfade takes, so the second deck is still fading when
    // item-1 is chosen and has to make way for the third.
    time.advance(1s);
    QPointer<FakeAudioDeck> third = a->deck();
    a->connection->selectQueueItem("item-1");
    ASSERT_TRUE(plays("item-1"));
    EXPECT_TRUE(second.isNull() || second->calls.last() == "dispose") << "no more than two decks sound at once";
    EXPECT_EQ(a->player->fadingDeck(), third.data());
    EXPECT_TRUE(a->deck()->isPlaying());
    EXPECT_TRUE(advances.empty()) << "a replaced song never hands over by itself";
}

// The crossfade is caught halfway when B takes the master role. Which deck then gets the short
// final fade depends on whether A still has a current deck.
TEST_F(PlayerFadesTest, LosingTheMasterRoleDuringACrossfade)
{
    struct Case {
        const char* name;
        bool nextIsSong; // a song: the current deck plays; a break: there is no current deck
    };
    for (const Case& c : {Case{"the current deck plays", true}, Case{"the current deck is idle", false}}) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(enterRoom({"song-a", "song-b"}, true));
        // The break is added after the two songs and so becomes item-3. It has no count-in, so
        // playing it leaves the player without a current deck.
        a->connection->addSpacerToQueue(20'000);
        ASSERT_TRUE(waitFor([&] { return a->room.value()->queue().size() == 3; }));
        a->connection->setPlaying(true);
        ASSERT_TRUE(plays("item-1"));
        time.advance(5s);
        const std::string next = c.nextIsSong ? "item-2" : "item-3";
        a->connection->selectQueueItem(next);
        ASSERT_TRUE(plays(next));
        // Half of the 3 s crossfade, so the replaced song stands at 0.5.
        time.advance(1'500ms);
        QPointer<FakeAudioDeck> fading = static_cast<FakeAudioDeck*>(a->player->fadingDeck());
        QPointer<FakeAudioDeck> current = a->deck();
        ASSERT_TRUE(fading);
        ASSERT_EQ(current.isNull(), !c.nextIsSong);
        EXPECT_DOUBLE_EQ(fading->volume(), 0.5);

        b->connection->promoteMaster("device-B");
        ASSERT_TRUE(waitFor([&] { return !a->player->isMaster(); }));
        if (c.nextIsSong) {
            // No virtual time has passed: it was disposed of (and may be deleted already) at once.
            EXPECT_TRUE(fading.isNull() || fading->calls.last() == "dispose") << "the fading deck stops at once";
            // The current deck takes the place of the one just dropped. It starts from full
            // volume, so half of the 300 ms leaves it at 0.5.
            EXPECT_EQ(a->player->fadingDeck(), current.data());
            time.advance(150ms);
            EXPECT_DOUBLE_EQ(current->volume(), 0.5) << "the current one fades over 300 ms";
            time.advance(150ms);
            EXPECT_TRUE(current.isNull() || current->calls.last() == "dispose");
        } else {
            // With no current deck to fade, the old one keeps its place but finishes faster: from
            // 0.5 to 0 in 300 ms, so 0.25 after half of that.
            EXPECT_EQ(a->player->fadingDeck(), fading.data());
            time.advance(150ms);
            EXPECT_DOUBLE_EQ(fading->volume(), 0.25) << "it finishes over 300 ms from where it stood";
            time.advance(150ms);
            EXPECT_TRUE(fading.isNull() || fading->calls.last() == "dispose");
        }
        EXPECT_EQ(a->player->fadingDeck(), nullptr);
    }
}

// Checks the beep positions against the break's length, then the clock shown while it runs, the
// one moment its full length is shown, and the single hand-over exactly at its end.
TEST_F(PlayerFadesTest, TimedBreaksCountInAndHandOverAtTheirEnd)
{
    struct Case {
        std::int64_t length;
        std::optional<std::int64_t> resumeAt; // seeked to while paused, then played
        std::vector<std::int64_t> beeps;      // break position of each beep, on the audio clock
        std::int64_t count = 4;
    };
    // The beeps are evenly spaced and the last is one gap before the end: 800 ms gaps in 10,000
    // ms, 400 ms in 2,000 ms. In 100 ms the 50 ms floor leaves room for one beep, at 50. Resuming
    // at 8,000 drops the beeps at 6,800 and 7,600.
    const std::vector<Case> cases{
        {10'000, std::nullopt, {6'800, 7'600, 8'400, 9'200}},
        {2'000, std::nullopt, {400, 800, 1'200, 1'600}},
        {100, std::nullopt, {50}},
        {10'000, 8'000, {8'400, 9'200}},
        // A count no break can hold plays what fits at the 50 ms floor.
        {1'000, std::nullopt, {50, 100, 150, 200, 250, 300, 350, 400, 450, 500, 550, 600, 650, 700, 750, 800, 850, 900, 950},
         1'000'000'000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " beeps in " << c.length << " ms from " << c.resumeAt.value_or(0));
        ASSERT_TRUE(enterRoom({}));
        a->connection->addSpacerToQueue(c.length);
        ASSERT_TRUE(waitFor([&] { return a->room.value()->queue().size() == 1; }));
        ASSERT_TRUE(edit([&](auto& r) { r.queue[0].countInBeeps = c.count; }));
        a->connection->selectQueueItem("item-1");
        ASSERT_TRUE(waitFor([&] { return a->state().support() == PlaybackSupport::spacer; }));
        // Each count-in that starts: the break positions of its beeps.
        std::vector<std::int64_t> beeps;
        bool started = false;
        // Installed while the break is still paused, so no count-in is missed. The callback gets
        // the offsets of the whole break along with the starting point, and those before it are
        // left out because they do not sound.
        test::PlayerControllerProbe::onCountIn(*a->player, [&](const std::vector<std::int64_t>& offsets, Millis from) {
            started = true;
            for (const std::int64_t offset : offsets) {
                if (offset >= from.count())
                    beeps.push_back(offset);
            }
        });
        if (c.resumeAt) {
            test::startTask(a->player->seek(Millis(*c.resumeAt)));
            time.advance(2s);
            EXPECT_FALSE(started) << "a paused break does not count in";
        }
        a->connection->setPlaying(true);
        ASSERT_TRUE(plays("item-1"));
        // The moment at which the break would have been at position 0. After resuming at 8,000
        // that is 8 s before now, so `now - start` is the break's position in every case.
        const Millis start = time.now() - Millis(c.resumeAt.value_or(0));

        // The end shows the break's full length once; then the queue moves on (here the last item
        // rewinds and stops).
        std::optional<Millis> shownEnd;
        // The end position is visible only until the queue moves on, so it is caught in the change
        // signal; reading the state between the 100 ms steps could miss it.
        const QMetaObject::Connection watch = QObject::connect(a->player.get(), &StateHolder::changed, [&] {
            if (!shownEnd && a->state().position() == Millis(c.length))
                shownEnd = time.now() - start;
        });
        // The extra second bounds the loop: a break that never hands over fails the count below
        // instead of running on.
        while (advances.empty() && time.now() - start < Millis(c.length + 1'000)) {
            time.advance(100ms);
            // Compared only while the break runs. Once it has ended, the position may already be
            // the rewound one.
            if (advances.empty() && a->state().position() < Millis(c.length)) {
                EXPECT_EQ(a->state().position(), time.now() - start) << "the clock shows the break's position";
            }
        }
        EXPECT_EQ(beeps, c.beeps);
        ASSERT_EQ(advances.size(), 1U);
        EXPECT_EQ(advances.front() - start, Millis(c.length)) << "the next item starts at the break's end";
        QObject::disconnect(watch);
        EXPECT_EQ(shownEnd, Millis(c.length));
        ASSERT_TRUE(waitFor([&] {
            for (const auto& push : pushes(*a))
                if (push["positionMs"] == c.length)
                    return true;
            return false;
        })) << "the room sees the end of the break";
        time.advance(1s);
        EXPECT_EQ(advances.size(), 1U);
    }
}

// Lengths from the room that no break should have: one so long it never ends (its count-in is as
// long as its beeps, not the break) and one below zero (read as none: it ends at once, and nothing
// negative is reported).
TEST_F(PlayerFadesTest, ExtremeBreakLengthsPlayWithoutAllocatingForThemOrReportingBelowZero)
{
    struct Case {
        const char* name;
        std::int64_t length;
        std::int64_t shownLength;
        bool ends;
    };
    const Case cases[] = {
        {"10^15 ms with a count-in", 1'000'000'000'000'000, 1'000'000'000'000'000, false},
        {"-60,000 ms", -60'000, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Captures the log of the whole case, so that the last check can demand that nothing was
        // logged under [task].
        log::LogCapture log;
        ASSERT_TRUE(enterRoom({"song-a"}));
        // The break is added with an ordinary length and given the extreme one on the peer, so the
        // value reaches the player as room data.
        a->connection->addSpacerToQueue(1'000);
        ASSERT_TRUE(waitFor([&] { return a->room.value()->queue().size() == 2; }));
        ASSERT_TRUE(edit([&](auto& r) {
            r.queue[1].durationMs = c.length;
            r.queue[1].countInBeeps = 4;
        }));
        a->connection->selectQueueItem("item-2");
        a->connection->setPlaying(true);
        // `plays()` would not do here: the break below zero ends at once and may never be seen
        // playing.
        ASSERT_TRUE(waitFor([&] { return a->state().support() == PlaybackSupport::spacer && a->room.value()->playing(); }));
        EXPECT_EQ(a->state().duration(), Millis(c.shownLength));
        // Thirty steps make 3,000 ms of virtual time. The short real wait in each lets network
        // events and pushes through between the timers.
        for (int step = 0; step < 30; ++step) {
            time.advance(100ms);
            QTest::qWait(1);
        }
        EXPECT_EQ(advances.size(), c.ends ? 1U : 0U);
        if (!c.ends) {
            EXPECT_TRUE(a->state().playing());
            EXPECT_EQ(a->state().position(), 3'000ms) << "the break runs";
        }
        // Without at least one push the loop below would check nothing and pass.
        ASSERT_TRUE(waitFor([&] { return !pushes(*a).empty(); }));
        for (const Json& push : pushes(*a)) {
            EXPECT_GE(push.value("positionMs", std::int64_t{0}), 0) << push.dump();
            EXPECT_GE(push.value("durationMs", std::int64_t{0}), 0) << push.dump();
        }
        EXPECT_TRUE(log.withTag(QStringLiteral("[task]")).isEmpty()) << log.withTag(QStringLiteral("[task]")).join('\n').toStdString();
    }
}

// The song after a break waits behind the count-in on the count-in's deck, which goes on into it with
// the count-in's last sample and at the song's speed; the break ends once it has, and the song's load
// takes the deck over playing: nothing opens the song afresh.
TEST_F(PlayerFadesTest, TheSongAfterACountInGoesOnFromItsLastSampleOnTheCountInsDeck)
{
    struct Case {
        const char* name;
        std::string mode; // the break's
        std::int64_t length, beeps;
        std::optional<double> speed;
        Millis songStart; // after play, where the count-in's sound ends
    };
    // In the clap case nobody claps, so the counting starts only at the break's length: 1,000 ms
    // plus two beeps of 800 ms puts the song at 2,600 ms. The timed breaks count in within their
    // length, so their song starts at 4,000 ms.
    const Case cases[] = {
        {"a timed break", "silent", 4'000, 4, std::nullopt, 4'000ms},
        {"a timed break, the song at 1.2x", "silent", 4'000, 4, 1.2, 4'000ms},
        {"a clap break nobody claps in, counting in 2 beeps at its length", "clap", 1'000, 2, 1.2, 2'600ms},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(enterRoom({}));
        ASSERT_TRUE(edit([&](auto& r) {
            r.queue.push_back({.id = "break", .trackId = std::nullopt, .durationMs = c.length, .spacerMode = c.mode, .countInBeeps = c.beeps});
            r.queue.push_back({.id = "song", .trackId = "song-b", .blobSha = sha('b').toStdString(), .speedMultiplier = c.speed});
        }));
        a->connection->selectQueueItem("break");
        a->connection->setPlaying(true);
        ASSERT_TRUE(plays("break"));
        const Millis start = time.now();
        FakeAudioDeck* countIn = lastCountInDeck(*a);
        ASSERT_NE(countIn, nullptr);
        EXPECT_TRUE(countIn->calls.contains(QStringLiteral("queueNext /cache/b.mp3 at %1").arg(c.speed.value_or(1.0))))
            << "the song waits behind the count-in, at its speed";

        std::optional<Millis> switched;
        // Stamps the moment the deck itself moves on, which is compared below with the time the
        // player handed over.
        QObject::connect(countIn, &audio::AudioDeck::nextStarted, countIn, [&] { switched = time.now() - start; });
        // Steps of 1 ms are finer than the deck's position period, so the time of the switch is
        // not blurred by the loop. The events processed in each step let the player react before
        // time moves on.
        while (advances.empty() && time.now() - start < c.songStart + 1s) {
            time.advance(1ms);
            QCoreApplication::processEvents();
        }
        ASSERT_TRUE(switched);
        EXPECT_GE(*switched, c.songStart);
        EXPECT_LT(*switched, c.songStart + audio::AudioDeck::kPositionPeriod)
            << "with the count-in's last sample (the fake deck moves on in 33 ms steps)";
        ASSERT_EQ(advances.size(), 1U);
        EXPECT_EQ(advances.front() - start, *switched) << "the break ends as the song starts";

        ASSERT_TRUE(plays("song"));
        EXPECT_EQ(a->player->deck(), countIn) << "the song plays on, on the count-in's deck";
        // Looks through each deck the device made that still exists, since a needless second load
        // could have been on a deck other than the one now playing.
        for (const auto& deck : a->decks) {
            if (deck) {
                EXPECT_FALSE(deck->calls.contains("openFile /cache/b.mp3")) << deck->calls.join(", ").toStdString();
            }
        }
        EXPECT_DOUBLE_EQ(countIn->speed(), c.speed.value_or(1.0));
        EXPECT_DOUBLE_EQ(a->state().speed(), c.speed.value_or(1.0));
        time.advance(1s);
        EXPECT_TRUE(countIn->isPlaying());
        EXPECT_GT(a->state().position(), 900ms) << "the song's own position";
        EXPECT_EQ(advances.size(), 1U);
    }
}

// Three ways in which the queued song may not be the one to follow: the queue changes, the user
// skips ahead, or the deck never moves on. In the last two the count-in's deck has to be stopped
// and emptied, or the song would sound twice.
TEST_F(PlayerFadesTest, TheSongBehindACountInFollowsTheQueueAndAnythingElseOpensAsUsual)
{
    const auto breakThenSongs = [](auto& r) {
        r.queue.push_back({.id = "break", .trackId = std::nullopt, .durationMs = 4'000, .spacerMode = "silent", .countInBeeps = 4});
        r.queue.push_back({.id = "song-b", .trackId = "song-b", .blobSha = sha('b').toStdString()});
        r.queue.push_back({.id = "song-c", .trackId = "song-c", .blobSha = sha('c').toStdString()});
    };
    const auto startBreak = [&] {
        a->connection->selectQueueItem("break");
        a->connection->setPlaying(true);
        return plays("break");
    };
    {
        SCOPED_TRACE("another song is moved behind the break while it runs: that one follows");
        ASSERT_TRUE(enterRoom({}));
        ASSERT_TRUE(edit(breakThenSongs));
        ASSERT_TRUE(startBreak());
        FakeAudioDeck* countIn = lastCountInDeck(*a);
        ASSERT_NE(countIn, nullptr);
        time.advance(1s);
        // The break stays at index 0 and the two songs change places, so song-c now comes right
        // after it. The deck has to drop b.mp3 and queue c.mp3 while the count-in goes on.
        ASSERT_TRUE(edit([](auto& r) { std::swap(r.queue[1], r.queue[2]); }));
        ASSERT_TRUE(waitFor([&] { return countIn->queued() == QStringLiteral("/cache/c.mp3"); }));
        EXPECT_TRUE(countIn->calls.contains("clearNext"));
        // With the second already passed this makes 4,100 ms, just beyond the break's 4,000.
        time.advance(3'100ms);
        ASSERT_TRUE(plays("song-c"));
        EXPECT_EQ(a->player->deck(), countIn);
    }
    {
        SCOPED_TRACE("next during the count-in: the song opens as usual and nothing goes on from the count-in");
        ASSERT_TRUE(enterRoom({}));
        ASSERT_TRUE(edit(breakThenSongs));
        ASSERT_TRUE(startBreak());
        FakeAudioDeck* countIn = lastCountInDeck(*a);
        ASSERT_NE(countIn, nullptr);
        // Half a second before the break's end, with the next song still queued behind the
        // count-in.
        time.advance(3'500ms);
        a->player->next();
        ASSERT_TRUE(plays("song-b"));
        ASSERT_NE(a->player->deck(), countIn);
        EXPECT_TRUE(static_cast<FakeAudioDeck*>(a->player->deck())->calls.contains("openFile /cache/b.mp3"));
        EXPECT_FALSE(countIn->isPlaying());
        EXPECT_TRUE(countIn->queued().isEmpty());
        // Goes past the 4,000 ms mark, where the count-in's deck would have moved on into the song
        // had it been left running.
        time.advance(2s);
        EXPECT_FALSE(countIn->isPlaying());
        EXPECT_EQ(advances.size(), 1U);
    }
    {
        SCOPED_TRACE("a song that does not go on from the count-in in time opens as usual once the wait is over");
        ASSERT_TRUE(enterRoom({}));
        ASSERT_TRUE(edit(breakThenSongs));
        ASSERT_TRUE(startBreak());
        const Millis start = time.now();
        FakeAudioDeck* countIn = lastCountInDeck(*a);
        ASSERT_NE(countIn, nullptr);
        // A frozen deck makes no progress and so never reports that the next song has started,
        // which leaves the player's own time limit to end the break.
        countIn->frozen = true;
        while (advances.empty() && time.now() - start < 6s)
            time.advance(100ms);
        ASSERT_EQ(advances.size(), 1U);
        // The break waits for the deck beyond its length, but only for `kFollowGrace`. The
        // equality is exact although the loop moves in 100 ms steps, because the observer records
        // the virtual time at which the hand-over ran.
        EXPECT_EQ(advances.front() - start, 4'000ms + audio::BreakRunner::kFollowGrace);
        EXPECT_FALSE(countIn->isPlaying());
        EXPECT_TRUE(countIn->queued().isEmpty());
        ASSERT_TRUE(plays("song-b"));
        ASSERT_NE(a->player->deck(), countIn);
        EXPECT_TRUE(static_cast<FakeAudioDeck*>(a->player->deck())->calls.contains("openFile /cache/b.mp3"));
    }
}

} // namespace
} // namespace player_fades_test
} // namespace fc
