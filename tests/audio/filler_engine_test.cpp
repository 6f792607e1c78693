// The filler engine on fake decks in virtual time: which songs a break plays (own library only,
// folder subtrees, playlists, one song, the same song looped, room defaults), the volume percent,
// random start points, the fade-in under a break, the tail-out, load failures and their limit, a
// lead-in handed to its break, and loads that finish after a stop.
#include "audio/breaks/filler_engine.h"
#include "playback_doubles.h"
#include "queue_fixture.h"
#include "util/detached_task.h"
#include "virtual_time.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <coroutine>

using namespace std::chrono_literals;

namespace fc {
namespace {

using audio::FillerEngine;
using audio::FillerPhase;
using test::FakeAudioDeck;
using protocol::Ptr;

constexpr auto kBase = "http://127.0.0.1:9/api/blobs/";

// Swaps the first character for an "a", so "s1" gives "a1" and "s100" gives "a100". opened()
// undoes this to get the song's id back from a URL. The id must not be empty, or substr(1) throws.
QString shaOf(const std::string& songId)
{
    return QString::fromStdString("a" + songId.substr(1));
}

Ptr<protocol::Track> upload(const std::string& id, const std::string& folder)
{
    return std::make_shared<const protocol::UploadTrack>(protocol::UploadTrack::Fields{
        .id = id, .userId = "u1", .folderId = folder, .blobSha = shaOf(id).toStdString(), .title = id});
}

// Has a video id and no blob, so it stands for the streaming songs that filler has to pass over.
Ptr<protocol::Track> video(const std::string& id, const std::string& folder)
{
    return std::make_shared<const protocol::YouTubeTrack>(
        protocol::YouTubeTrack::Fields{.id = id, .userId = "u1", .folderId = folder, .youtubeVideoId = "v" + id, .title = id});
}

// A parent of nullopt makes a top-level folder.
Ptr<protocol::Folder> folder(const std::string& id, std::optional<std::string> parent)
{
    return std::make_shared<const protocol::Folder>(protocol::Folder::Fields{.id = id, .userId = "u1", .parentId = parent, .name = id});
}

// Folders: f1 ⊃ f2 ⊃ f3, and f4 beside them. Songs s1 (f1), s2 (f2), s3 (f3), s4 (f4), s9 (f9, one
// song of 20 s), and a video v1 in f1.
Ptr<protocol::Library> ownLibrary()
{
    // f3 is listed before its parent f2 on purpose: finding the subtree of f1 must not depend on
    // parents coming first. Naming f1 therefore has to give s1, s2 and s3, and naming f4 gives s4
    // alone.
    return std::make_shared<const protocol::Library>(protocol::Library::Fields{
        .userId = "u1",
        .folders = {folder("f1", std::nullopt), folder("f3", "f2"), folder("f2", "f1"), folder("f4", std::nullopt),
                    folder("f9", std::nullopt)},
        .tracks = {upload("s1", "f1"), video("v1", "f1"), upload("s2", "f2"), upload("s3", "f3"), upload("s4", "f4"),
                   upload("s9", "f9")}});
}

// Item ids come from the track ids, so they are unique as long as a track is listed once.
Ptr<protocol::Playlist> playlist(const std::string& id, const std::vector<Ptr<protocol::Track>>& tracks)
{
    protocol::PtrList<protocol::PlaylistItem> items;
    for (const auto& track : tracks)
        items.push_back(std::make_shared<const protocol::PlaylistItem>(
            protocol::PlaylistItem::Fields{.id = "i-" + track->id(), .playlistId = id, .track = track}));
    return std::make_shared<const protocol::Playlist>(protocol::Playlist::Fields{.id = id, .userId = "u1", .name = id, .items = items});
}

using DefaultsTweak = std::function<void(protocol::QueueDefaults::Fields&)>;

// Waits on an open gate: each cached-path lookup waits until the test lets it through.
class GatedBlobStore final : public audio::AudioBlobStore {
public:
    // An awaiter that is not ready at first, so the lookup suspends and its handle is queued.
    // Control then returns to whoever started the load.
    struct Gate {
        std::vector<std::coroutine_handle<>>* waiting;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle) { waiting->push_back(handle); }
        void await_resume() const noexcept {}
    };
    // Handles in the order the lookups were made. A released slot stays in place as an empty
    // handle, so the third lookup has index 2 even after the first two were let through.
    std::vector<std::coroutine_handle<>> waiting;

    QCoro::Task<std::optional<QString>> cachedPath(QString) override
    {
        co_await Gate{&waiting};
        // No cached file, which sends the engine on to open the song by its URL.
        co_return std::nullopt;
    }
    QCoro::Task<> prefetch(QStringList, QString) override { co_return; }
    // The handle is taken out of the vector before it resumes, because the resumed load may start
    // another lookup and make the vector grow. Release an index once at most: its slot is then
    // empty, and an empty handle must not be resumed.
    void release(std::size_t index) { std::exchange(waiting[index], {}).resume(); }
};

class FillerEngineTest : public ::testing::Test {
protected:
    // The library and playlists are in place before the room names anything in them.
    void SetUp() override
    {
        library.set(ownLibrary());
        playlists.set({playlist("p-up", {upload("s2", "f2"), video("v1", "f1"), upload("s4", "f4")}),
                       playlist("p-streams", {video("v1", "f1")})});
        setRoom();
    }

    // A break in a room whose defaults name folder f1 at 40 %, changed by `tweak`.
    Ptr<protocol::QueueItem> setRoom(const test::ItemTweak& itemTweak = {}, const DefaultsTweak& defaultsTweak = {})
    {
        // Starts from the shared test defaults and applies the tweak last, so a case can override
        // or reset the folder and percent set here.
        protocol::QueueDefaults::Fields d = test::defaults().fields();
        d.fillerFolderId = "f1";
        d.fillerVolumePercent = 40;
        if (defaultsTweak)
            defaultsTweak(d);
        // The break lasts 30,000 ms, the same as the initial `spacerLeft`.
        Ptr<protocol::QueueItem> item = test::pause("b1", 30'000, protocol::SpacerMode::filler, itemTweak);
        room.apply(std::make_shared<const protocol::Room>(test::room({item}, "b1", protocol::PlaybackMode::play_all,
                                                                     protocol::QueueDefaults(std::move(d)))));
        return item;
    }

    // Gives the ids as a set, since the order of the songs is not what these cases check. With the
    // same-song flag a call makes a new draw, so two calls may differ.
    std::set<std::string> chosen(const Ptr<protocol::QueueItem>& item)
    {
        std::set<std::string> ids;
        for (const auto& song : engine.resolveFillerConfig(item.get()).songs)
            ids.insert(song->id());
        return ids;
    }

    // The songs the deck opened, in order ("s1", ...).
    QStringList opened() const
    {
        QStringList songs;
        for (const auto& deck : decks)
            for (const QString& call : deck->calls)
                if (call.startsWith(QStringLiteral("openUrl ")))
                    songs << QStringLiteral("s") + call.mid(call.lastIndexOf('/') + 2);
        return songs;
    }
    // The cast holds because the fixture's deckFactory makes nothing but FakeAudioDeck.
    FakeAudioDeck* deck() const { return static_cast<FakeAudioDeck*>(engine.deck()); }
    // Runs the engine's start without waiting for it. With the fake blob store the tests look at
    // the deck right afterwards, without advancing the clock, so they count on the load getting as
    // far as playing within this call.
    void startBreak(Millis run = 30'000ms, FillerPhase phase = FillerPhase::spacer, double initial = 0.0)
    {
        startDetached(engine.start(run, room.value()->queue().front(), phase, initial), QStringLiteral("filler test"));
    }

    // Declared ahead of the room, the decks' factory and the engine, which refer to it. Members
    // are destroyed in reverse order, so the engine goes first and the clock last.
    test::VirtualTime time;
    RoomNotifier room{time};
    LibraryNotifier library;
    PlaylistsNotifier playlists;
    SettableHolder<QString> serverUrl{QStringLiteral("ws://127.0.0.1:9/ws")};
    std::shared_ptr<audio::AudioBlobStore> blobs = std::make_shared<test::FakeBlobStore>();
    // Full URLs whose open fails. The factory copies this set, `hanging` and `lengths` into a deck
    // when it makes it, so a change reaches a deck only if it is made before that deck exists.
    std::set<QString> unreadable;
    std::set<QString> hanging;
    // Song lengths keyed by full URL, as in the two sets above.
    std::map<QString, Millis> lengths;
    // Borrowed pointers in order of creation; the engine owns the decks. Clear the list before the
    // engine lets go of a deck.
    std::vector<FakeAudioDeck*> decks;
    // False makes this device a member. The engine asks through a lambda, so a change counts from
    // its next question.
    bool master = true;
    // The time left in the break as the engine is told it. It is a fixed value and does not count
    // down with the virtual clock.
    Millis spacerLeft{30'000};
    // Stands last because it takes references to the notifiers above and its lambdas read the
    // fields through `this`.
    FillerEngine engine{audio::FillerInputs{.scheduler = time,
                                            .room = room,
                                            .library = &library,
                                            .playlists = &playlists,
                                            .serverUrl = serverUrl,
                                            .blobStore = blobs,
                                            .deckFactory =
                                                [this] {
                                                    // The raw pointer is noted before ownership passes
                                                    // to the engine with the return, so the test can
                                                    // still read the deck's log.
                                                    auto made = std::make_unique<FakeAudioDeck>(time);
                                                    made->unreadable = unreadable;
                                                    made->hanging = hanging;
                                                    made->lengths = lengths;
                                                    decks.push_back(made.get());
                                                    return made;
                                                }},
                        [this] { return master; }, [this] { return spacerLeft; }};
};

// The rows pin the order of choice. An item that names a source of its own sets aside the room's
// sources; then a song comes before a playlist and a playlist before a folder. The percent is
// settled apart from that: the item's, else the room's, else 100, capped at full volume. So an
// item with just 70 % keeps the room's folder f1 and plays at 0.7.
TEST_F(FillerEngineTest, ChoosingTheSongs)
{
    using F = protocol::QueueItem::Fields;
    struct Case {
        const char* name;
        test::ItemTweak item;
        DefaultsTweak defaults;
        std::set<std::string> songs;
        double volume;
    };
    const Case cases[] = {
        {"room defaults: the folder with its subfolders, at the room's percent", {}, {}, {"s1", "s2", "s3"}, 0.4},
        {"only the item's percent: the defaults' songs at the item's volume", [](F& f) { f.fillerVolumePercent = 70; }, {},
         {"s1", "s2", "s3"}, 0.7},
        {"150 % plays at full volume", [](F& f) { f.fillerVolumePercent = 150; }, {}, {"s1", "s2", "s3"}, 1.0},
        {"no percent anywhere: 100", {}, [](protocol::QueueDefaults::Fields& d) { d.fillerVolumePercent.reset(); },
         {"s1", "s2", "s3"}, 1.0},
        {"the item's own folder replaces all of the defaults", [](F& f) { f.fillerFolderId = "f4"; }, {}, {"s4"}, 0.4},
        {"the item's own song", [](F& f) { f.fillerTrackId = "s2"; }, {}, {"s2"}, 0.4},
        {"a song not in the own library gives no music, whatever else is named",
         [](F& f) {
             // With three sources named, the unknown song still decides. Falling back to p-up or
             // f1 would play music nobody asked for in place of the named song.
             f.fillerTrackId = "elsewhere";
             f.fillerPlaylistId = "p-up";
             f.fillerFolderId = "f1";
         },
         {}, {}, 0.4},
        {"a video named as the song gives no music", [](F& f) { f.fillerTrackId = "v1"; }, {}, {}, 0.4},
        {"a playlist's uploaded songs, streaming ones skipped", [](F& f) { f.fillerPlaylistId = "p-up"; }, {}, {"s2", "s4"}, 0.4},
        {"a playlist of streaming songs only gives no music; the folder is not tried",
         [](F& f) {
             // The playlist exists, so it settles the choice even though its one video leaves
             // nothing to play.
             f.fillerPlaylistId = "p-streams";
             f.fillerFolderId = "f1";
         },
         {}, {}, 0.4},
        {"a playlist that is gone falls through to the folder",
         [](F& f) {
             // Unlike the playlist of streaming songs, this one is not in the list at all, so the
             // choice moves on to f4.
             f.fillerPlaylistId = "gone";
             f.fillerFolderId = "f4";
         },
         {}, {"s4"}, 0.4},
        {"nothing named anywhere", {}, [](protocol::QueueDefaults::Fields& d) { d.fillerFolderId.reset(); }, {}, 0.4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The room is applied anew for each row, because the engine reads the defaults from the
        // room and the item from its argument.
        const auto item = setRoom(c.item, c.defaults);
        EXPECT_EQ(chosen(item), c.songs);
        EXPECT_DOUBLE_EQ(engine.resolveFillerConfig(item.get()).volume, c.volume);
    }

    // The same-song flag keeps one random song of the folder.
    std::set<std::string> seen;
    const auto same = setRoom({}, [](protocol::QueueDefaults::Fields& d) { d.fillerSameSong = true; });
    // Forty draws make a false alarm negligible: with three equally likely songs, the chance of
    // the same one every time is 3 × (1/3)^40, below one in 10^18.
    for (int run = 0; run < 40; ++run) {
        const auto songs = chosen(same);
        ASSERT_EQ(songs.size(), 1u);
        seen.insert(songs.begin(), songs.end());
    }
    EXPECT_GT(seen.size(), 1u);
    EXPECT_TRUE(std::includes(std::set<std::string>{"s1", "s2", "s3"}.begin(), std::set<std::string>{"s1", "s2", "s3"}.end(),
                              seen.begin(), seen.end()));

    // A member plays no filler.
    master = false;
    // The same room gave three songs while `master` was true, so the empty result comes from the
    // role alone.
    EXPECT_TRUE(chosen(setRoom()).empty());
}

// The fade lasts half the break or 3,000 ms, whichever is shorter, and its end point is the
// percent. For the 4,000 ms break at 60 %, 1,000 ms is half of the 2,000 ms fade, so the volume is
// 0.5 × 0.6 = 0.3. In the 1 ms break, half is 0 in whole milliseconds, and the volume is not
// raised at either instant.
TEST_F(FillerEngineTest, FadesInOverHalfTheBreakAtMostThreeSeconds)
{
    struct Case {
        const char* name;
        Millis length;
        std::int64_t percent;
        std::vector<std::pair<Millis, double>> volumes; // after the envelope at that elapsed time
    };
    const Case cases[] = {
        {"4,000 ms break: 2,000 ms fade", 4'000ms, 100, {{0ms, 0.0}, {1'000ms, 0.5}, {1'900ms, 0.95}, {2'000ms, 1.0}}},
        {"60,000 ms break: 3,000 ms fade", 60'000ms, 100, {{1'500ms, 0.5}, {2'900ms, 2.9 / 3}, {3'000ms, 1.0}}},
        {"at 60 % the fade ends at 0.6", 4'000ms, 60, {{1'000ms, 0.3}, {3'000ms, 0.6}}},
        {"150 % plays at full volume", 4'000ms, 150, {{3'000ms, 1.0}}},
        {"a 1 ms break has no fade and stays at 0", 1ms, 100, {{0ms, 0.0}, {1ms, 0.0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setRoom([&](protocol::QueueItem::Fields& f) { f.fillerVolumePercent = c.percent; });
        startBreak(c.length);
        ASSERT_TRUE(engine.isActive());
        // The deck already plays, but at volume 0: the music has to be running before the envelope
        // lifts it, or its beginning would be heard at full volume.
        EXPECT_DOUBLE_EQ(deck()->volume(), 0.0);
        EXPECT_TRUE(deck()->isPlaying());
        for (const auto& [elapsed, volume] : c.volumes) {
            // The envelope is called by hand with exact elapsed times, so the virtual clock stays
            // still and the expected volumes are exact.
            engine.applySpacerEnvelope(elapsed, c.length);
            EXPECT_NEAR(deck()->volume(), volume, 1e-9) << elapsed.count();
        }
        engine.stop();
    }
}

// The start is drawn so that the rest of the break and 500 ms more still fit in the song: 180,000
// − 30,000 − 500 gives points from 0 up to but not including 149,500.
TEST_F(FillerEngineTest, SongsStartAtARandomPointThatLeavesTheRestOfTheBreak)
{
    // Set before the first start, since the deck copies the lengths when it is made.
    lengths = {{QString::fromLatin1(kBase) + shaOf("s1"), 180'000ms}, {QString::fromLatin1(kBase) + shaOf("s9"), 20'000ms}};
    std::set<std::int64_t> starts;
    setRoom([](protocol::QueueItem::Fields& f) { f.fillerTrackId = "s1"; });
    // No stop between the runs: a new start has to take over from the one still playing.
    for (int run = 0; run < 30; ++run) {
        startBreak();
        // A point of 0 (drawn now and then) is the song's start and needs no seek.
        const QStringList seeks = deck()->calls.filter(QStringLiteral("seek "));
        ASSERT_LE(seeks.size(), 1);
        // Drops the five characters of "seek " to leave the milliseconds.
        const auto at = seeks.isEmpty() ? 0 : seeks.front().mid(5).toLongLong();
        EXPECT_GE(at, 0);
        EXPECT_LT(at, 149'500);
        starts.insert(at);
        // Empties the log so that the next run's seek is counted by itself.
        deck()->calls.clear();
    }
    // Shows that the point is really drawn; a constant start would pass the range checks above.
    EXPECT_GT(starts.size(), 1u);

    // A song shorter than the break starts from its beginning, and plays again when it ends.
    engine.stop();
    setRoom([](protocol::QueueItem::Fields& f) { f.fillerTrackId = "s9"; });
    deck()->calls.clear();
    startBreak();
    EXPECT_TRUE(deck()->calls.filter(QStringLiteral("seek ")).isEmpty());
    // The 20 s song ends and 100 ms are left for the repeat. A list of one song wraps round to
    // itself, so the second open is the same URL.
    time.advance(20'100ms);
    EXPECT_EQ(deck()->calls.filter(QStringLiteral("openUrl ")).size(), 2);
    EXPECT_TRUE(deck()->isPlaying());

    // A 500 ms song leaves no room at all once the margin is taken off.
    EXPECT_EQ(engine.pickFillerStartMs(500, 0), 0);
    // 30,500 − 30,000 − 500 is exactly 0, so the start is 0 here too: the edge at which nothing is
    // left to draw from.
    EXPECT_EQ(engine.pickFillerStartMs(30'500, 30'000), 0);
}

// Three bad songs are tried once each, with no second round, while 25 bad songs stop at 20
// attempts. Without a limit a folder of broken files would keep the engine loading for the whole
// break.
TEST_F(FillerEngineTest, FailingSongsAreSkippedUpToALimit)
{
    struct Case {
        int songs;
        int attempts;
    };
    for (const Case c : {Case{3, 3}, Case{25, 20}, Case{1, 1}}) {
        SCOPED_TRACE(c.songs);
        std::vector<Ptr<protocol::Track>> tracks;
        protocol::PtrList<protocol::Folder> folders{folder("fx", std::nullopt)};
        for (int i = 0; i < c.songs; ++i) {
            // Numbers from 100 give s100 to s124, apart from the ids of the usual library.
            const std::string id = "s" + std::to_string(100 + i);
            tracks.push_back(upload(id, "fx"));
            unreadable.insert(QString::fromLatin1(kBase) + shaOf(id));
        }
        library.set(std::make_shared<const protocol::Library>(protocol::Library::Fields{.userId = "u1", .folders = folders, .tracks = tracks}));
        setRoom([](protocol::QueueItem::Fields& f) { f.fillerFolderId = "fx"; });
        decks.clear();
        // Disposing makes the next start ask the factory for a new deck. That deck gets the URLs
        // just added to `unreadable`, and its log holds this case's attempts alone.
        engine.dispose();
        startBreak();
        // A virtual minute, so that further attempts would have had time to happen before they are
        // counted.
        time.advance(60s);
        EXPECT_EQ(opened().size(), c.attempts);
        EXPECT_TRUE(engine.isActive()); // silent, but still running until the break ends
        EXPECT_FALSE(deck()->isPlaying());
        engine.stop();
    }
}

// A song that is still opening after 10 s is started anyway, from its beginning, and does not
// count as a failure: the engine does not move on to the next song.
TEST_F(FillerEngineTest, ASlowOpenPlaysOnAfterTenSeconds)
{
    hanging.insert(QString::fromLatin1(kBase) + shaOf("s1"));
    setRoom([](protocol::QueueItem::Fields& f) { f.fillerTrackId = "s1"; });
    startBreak();
    // 9,999 ms and then 1 ms pin the limit to the millisecond: nothing plays before 10,000 ms, and
    // play is the last call at it.
    time.advance(9'999ms);
    EXPECT_FALSE(deck()->calls.contains(QStringLiteral("play")));
    time.advance(1ms);
    // The filter matches text anywhere in a call, so it would catch an open by URL or by file.
    EXPECT_EQ(deck()->calls.filter(QStringLiteral("open")).size(), 1);
    EXPECT_EQ(deck()->calls.back(), QStringLiteral("play"));
    EXPECT_TRUE(deck()->calls.filter(QStringLiteral("seek")).isEmpty());
    // Another minute without a second open shows that the late song did not fall into the path for
    // failures.
    time.advance(60s);
    EXPECT_EQ(deck()->calls.filter(QStringLiteral("open")).size(), 1);
    EXPECT_TRUE(engine.isActive());
}

// The tail-out takes 30 steps of 100 ms down from the current volume. After step n the volume is
// 0.8 × (30 − n) / 30, so the first step gives about 0.773.
TEST_F(FillerEngineTest, TailOutFallsOverThreeSecondsThenStops)
{
    setRoom([](protocol::QueueItem::Fields& f) { f.fillerVolumePercent = 80; });
    startBreak();
    // Skips the fade-in. The argument is a share of the item's volume, so 1.0 at 80 % puts the
    // deck at 0.8.
    engine.setVolume(1.0);
    ASSERT_DOUBLE_EQ(deck()->volume(), 0.8);
    deck()->calls.clear();
    engine.beginTailOut();
    EXPECT_EQ(engine.phase(), FillerPhase::tailOut);
    std::vector<double> written;
    for (int step = 0; step < 3; ++step) {
        time.advance(100ms);
        written.push_back(deck()->volume());
    }
    EXPECT_NEAR(written[0], 0.8 * 29 / 30, 1e-9);
    EXPECT_NEAR(written[1], 0.8 * 28 / 30, 1e-9);
    EXPECT_NEAR(written[2], 0.8 * 27 / 30, 1e-9);
    // Together with the three steps above this makes 2,900 ms: step 29, still sounding. The next
    // 100 ms bring step 30, which stops the deck.
    time.advance(2'600ms);
    EXPECT_EQ(engine.phase(), FillerPhase::tailOut);
    time.advance(100ms);
    EXPECT_EQ(engine.phase(), FillerPhase::none);
    EXPECT_FALSE(engine.isActive());
    EXPECT_EQ(deck()->calls.back(), QStringLiteral("stop"));

    // Nearly silent music stops at once.
    setRoom([](protocol::QueueItem::Fields& f) { f.fillerVolumePercent = 1; });
    // An initial share of 1.0 at 1 % gives 0.01. The phase is checked straight after beginTailOut
    // with no time passing, so no step of a fade can have run.
    startBreak(30s, FillerPhase::spacer, 1.0);
    ASSERT_DOUBLE_EQ(deck()->volume(), 0.01);
    engine.beginTailOut();
    EXPECT_EQ(engine.phase(), FillerPhase::none);
    EXPECT_FALSE(engine.isActive());
}

// The lead-in's volume is a share of the item's 50 %: 0.7 gives 0.35 and 0.8 gives 0.4. Taking it
// over as the break sets the full 0.5 while the same music goes on.
TEST_F(FillerEngineTest, ALeadInRisesUnderTheSongAndBecomesTheBreak)
{
    setRoom([](protocol::QueueItem::Fields& f) { f.fillerVolumePercent = 50; });
    startBreak(35'000ms, FillerPhase::leadIn, 0.7);
    EXPECT_TRUE(engine.isLeadInFor("b1"));
    // A lead-in belongs to one break; another break must not take it for its own.
    EXPECT_FALSE(engine.isLeadInFor("b2"));
    EXPECT_DOUBLE_EQ(deck()->volume(), 0.35);
    engine.setVolume(0.8);
    EXPECT_DOUBLE_EQ(deck()->volume(), 0.4);
    engine.setVolume(0.81); // a step under 0.02 is not written
    EXPECT_DOUBLE_EQ(deck()->volume(), 0.4);

    engine.adoptLeadInAsSpacer();
    EXPECT_EQ(engine.phase(), FillerPhase::spacer);
    EXPECT_FALSE(engine.isLeadInFor("b1"));
    EXPECT_DOUBLE_EQ(deck()->volume(), 0.5);
    // A fresh fade-in would be at 100 / 3,000 of 0.5 here, about 0.017, which would be heard as a
    // sudden drop in the music.
    engine.applySpacerEnvelope(100ms, 30'000ms); // no second fade-in
    EXPECT_DOUBLE_EQ(deck()->volume(), 0.5);
}

// A load that ends after a stop (or after the next start) must not open or play anything.
TEST_F(FillerEngineTest, ALoadThatEndsAfterAStopLeavesTheDeckUnplayed)
{
    // This test needs an engine of its own, because the fixture's engine already holds a store
    // that does not wait.
    auto gated = std::make_shared<GatedBlobStore>();
    FillerEngine late{audio::FillerInputs{.scheduler = time,
                                          .room = room,
                                          .library = &library,
                                          .playlists = &playlists,
                                          .serverUrl = serverUrl,
                                          .blobStore = gated,
                                          .deckFactory = [this] { return std::make_unique<FakeAudioDeck>(time); }},
                      [] { return true; }, [] { return 30'000ms; }};
    setRoom([](protocol::QueueItem::Fields& f) { f.fillerTrackId = "s1"; });
    startDetached(late.start(30s, room.value()->queue().front()), QStringLiteral("first"));
    // The stop comes while the first load is still held in its lookup, so it cannot find a song to
    // stop.
    late.stop();
    setRoom([](protocol::QueueItem::Fields& f) { f.fillerTrackId = "s4"; });
    startDetached(late.start(30s, room.value()->queue().front()), QStringLiteral("second"));
    // The stopped load keeps its place: index 0 is the lookup for s1 and index 1 the one for s4.
    ASSERT_EQ(gated->waiting.size(), 2u);
    auto* lateDeck = static_cast<FakeAudioDeck*>(late.deck());

    // The stale load wakes while a newer start is active. Checking only whether the engine is
    // running would let s1 through, so the load has to know that its own start is over.
    gated->release(0);
    EXPECT_TRUE(lateDeck->calls.filter(QStringLiteral("open")).isEmpty());
    EXPECT_FALSE(lateDeck->isPlaying());
    gated->release(1);
    EXPECT_EQ(lateDeck->calls.filter(QStringLiteral("open")), QStringList{QStringLiteral("openUrl ") + kBase + shaOf("s4")});
    EXPECT_TRUE(lateDeck->isPlaying());

    // Now the other order: nothing new has started when the third load wakes. The room still names
    // s4, and the count of opens has to stay at 1.
    late.stop();
    startDetached(late.start(30s, room.value()->queue().front()), QStringLiteral("third"));
    late.stop();
    gated->release(2);
    EXPECT_EQ(lateDeck->calls.filter(QStringLiteral("open")).size(), 1);
}

} // namespace
} // namespace fc
