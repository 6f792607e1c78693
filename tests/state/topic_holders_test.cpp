// Per-topic holders: the library delta merge and patches, plan templates and their loaded flag,
// relayed playback, commands as events, and list identity.
#include "state/topic_holders.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <atomic>

#include <gtest/gtest.h>

namespace fc {
namespace topic_holders_test { // a batched build compiles this file with others
namespace {

using namespace protocol;

// Each call makes a new record, so two folders with equal fields are still different pointers.
Ptr<Folder> folder(const std::string& id, const std::string& name)
{
    return std::make_shared<const Folder>(Folder::Fields{.id = id, .userId = "u1", .name = name, .sortOrder = 1});
}

Ptr<Track> track(const std::string& id, const std::string& title)
{
    return std::make_shared<const UploadTrack>(UploadTrack::Fields{.id = id, .userId = "u1", .blobSha = "ab", .title = title});
}

// The common starting point of the merge and patch tests: two folders and two tracks, in the order
// the expected lists below rely on.
Ptr<Library> library()
{
    return std::make_shared<const Library>(Library::Fields{
        .userId = "u1",
        .folders = {folder("f1", "Waltz"), folder("f2", "Tango")},
        .tracks = {track("t1", "One"), track("t2", "Two")},
    });
}

// "id:name" of each entry, in order.
std::vector<std::string> folderEntries(const Library& lib)
{
    std::vector<std::string> out;
    for (const auto& f : lib.folders())
        out.push_back(f->id() + ":" + f->name());
    return out;
}

std::vector<std::string> trackEntries(const Library& lib)
{
    std::vector<std::string> out;
    for (const auto& t : lib.tracks())
        out.push_back(t->id() + ":" + t->title());
    return out;
}

TEST(LibraryDelta, MergesUpsertsAndDeletesInPlace)
{
    struct Case {
        const char* what;
        LibraryDelta::Fields delta;
        std::vector<std::string> folders;
        std::vector<std::string> tracks;
    };
    // Deletes apply before upserts. In the second case removing t1 leaves t2, and the upsert then
    // finds no t1 and appends it, giving t2, t1. In the third, t3 is appended, then t4, and the
    // second t3 replaces the first where it stands, so it stays ahead of t4.
    const Case cases[] = {
        {"an upsert keeps its place, a new one appends",
         {.userId = "u1", .folderUpserts = {folder("f3", "Jive"), folder("f1", "Slow waltz")}},
         {"f1:Slow waltz", "f2:Tango", "f3:Jive"},
         {"t1:One", "t2:Two"}},
        {"delete and upsert of one id ends last",
         {.userId = "u1", .trackUpserts = {track("t1", "One again")}, .trackDeletes = {"t1"}},
         {"f1:Waltz", "f2:Tango"},
         {"t2:Two", "t1:One again"}},
        {"a double upsert of a new id appends once, with the last record",
         {.userId = "u1", .trackUpserts = {track("t3", "First"), track("t4", "Four"), track("t3", "Second")}},
         {"f1:Waltz", "f2:Tango"},
         {"t1:One", "t2:Two", "t3:Second", "t4:Four"}},
        {"deletes drop entries, unknown ids change nothing",
         {.userId = "u1", .folderDeletes = {"f2", "nope"}, .trackDeletes = {"t1"}},
         {"f1:Waltz"},
         {"t2:Two"}},
    };
    for (const Case& c : cases) {
        // A new holder for each case keeps one merge from becoming the base of the next.
        LibraryNotifier holder;
        holder.set(library());
        holder.applyDelta(LibraryDelta(c.delta));
        EXPECT_EQ(folderEntries(*holder.value()), c.folders) << c.what;
        EXPECT_EQ(trackEntries(*holder.value()), c.tracks) << c.what;
        EXPECT_EQ(holder.value()->userId(), "u1");
    }
}

TEST(LibraryDelta, IsIgnoredBeforeALibraryAndForAnotherUser)
{
    const LibraryDelta delta({.userId = "u1", .folderUpserts = {folder("f9", "New")}});
    LibraryNotifier holder;
    QSignalSpy spy(&holder, &StateHolder::changed);
    // A delta only describes changes, so without a library there is no base to merge into and the
    // value stays null.
    holder.applyDelta(delta);
    EXPECT_EQ(holder.value(), nullptr);

    const Ptr<Library> own = library();
    holder.set(own);
    holder.applyDelta(LibraryDelta({.userId = "someone-else", .folderUpserts = {folder("f9", "New")}}));
    // Compares pointers: a delta for another user must leave the very same library in place, not
    // publish an equal copy.
    EXPECT_EQ(holder.value(), own);
    // The one signal comes from set(own); neither of the two deltas sent any.
    EXPECT_EQ(spy.count(), 1);
}

TEST(LibraryPatch, ReplacesMatchingEntriesAndAlwaysPublishes)
{
    LibraryNotifier holder;
    // Without a library the patch has nothing to search, so it publishes nothing. Once a library
    // is there, even a patch without a match publishes.
    holder.patchTrack("t1", [](const Track&) { return track("t1", "never"); });
    EXPECT_EQ(holder.value(), nullptr);

    holder.set(library());
    // Keeps the old library alive past the patch, so that its folders can be compared with the new
    // one's.
    const Ptr<Library> before = holder.value();
    holder.patchTrack("t2", [](const Track& t) { return track(t.id(), t.title() + " (edited)"); });
    EXPECT_EQ(trackEntries(*holder.value()), (std::vector<std::string>{"t1:One", "t2:Two (edited)"}));
    // Patching a track must carry the folder list over unchanged.
    EXPECT_EQ(holder.value()->folders(), before->folders());

    QSignalSpy spy(&holder, &StateHolder::changed);
    holder.patchTrack("missing", [](const Track&) { return track("x", "x"); });
    holder.patchFolder("f1", [](const Folder& f) { return folder(f.id(), "Renamed"); });
    EXPECT_EQ(spy.count(), 2) << "a patch that matches nothing still publishes a new library";
    EXPECT_EQ(folderEntries(*holder.value()), (std::vector<std::string>{"f1:Renamed", "f2:Tango"}));
}

// A library freed where it was last dropped reports the thread it was freed on.
struct Freed {
    // Atomic because the deleter may write these on another thread while the test polls them.
    std::atomic<bool> done{false};
    std::atomic<bool> onUiThread{false};
};

protocol::Ptr<protocol::Library> watchedLibrary(const std::shared_ptr<Freed>& freed)
{
    // A custom deleter records the thread it runs on. It shares ownership of the flags, so they
    // are still there if the library is freed after the test has let go of them.
    return {new protocol::Library({.userId = "u1"}), [freed](const protocol::Library* library) {
                freed->onUiThread = QThread::currentThread() == QCoreApplication::instance()->thread();
                delete library;
                // Set last: the test waits for this flag and then reads onUiThread, which must
                // already hold its final value.
                freed->done = true;
            }};
}

TEST(LibraryHolder, AReplacedLibraryIsFreedOffTheUiThreadUnlessSomeoneStillHoldsIt)
{
    for (const bool heldElsewhere : {false, true}) {
        SCOPED_TRACE(heldElsewhere ? "held elsewhere" : "last reference");
        LibraryNotifier holder;
        auto freed = std::make_shared<Freed>();
        holder.set(watchedLibrary(freed));
        // When set, this second reference keeps the library alive after the holder replaces it, so
        // freeing falls to whoever drops it last.
        protocol::Ptr<protocol::Library> reader = heldElsewhere ? holder.value() : nullptr;

        holder.set(std::make_shared<const protocol::Library>(protocol::Library::Fields{.userId = "u1"}));
        if (heldElsewhere) {
            EXPECT_FALSE(freed->done) << "freed while a reader still held it";
            // Dropping the last reference runs the deleter inside reset(), on this thread, so the
            // flags can be checked without waiting.
            reader.reset();
            EXPECT_TRUE(freed->done);
            EXPECT_TRUE(freed->onUiThread) << "the last reader frees it where it drops it";
        } else {
            // The free happens on another thread at no fixed moment, so the test waits up to 5
            // seconds for it. The ASSERT stops here on a timeout, as onUiThread would mean nothing
            // before the deleter has run.
            ASSERT_TRUE(QTest::qWaitFor([&] { return freed->done.load(); }, 5000));
            EXPECT_FALSE(freed->onUiThread);
        }
    }
}

TEST(PlanTemplates, AnyArrivalMarksLoadedAndOnlyClearingRoundsResetsIt)
{
    // Both list holders write to this one flag, so it has to be declared before them and outlive
    // them.
    PlanTemplatesLoadedNotifier loaded;
    RoundsNotifier rounds(loaded);
    HeatsNotifier heats(loaded);
    heats.apply({});
    EXPECT_TRUE(loaded.value()) << "an empty list counts as arrived";
    // Clearing the heats empties that list only; the shared flag resets when the rounds are
    // cleared, as the end of the test shows.
    heats.clear();
    EXPECT_TRUE(loaded.value());

    rounds.apply({std::make_shared<const RoundTemplate>(RoundTemplate::Fields{.id = "r1", .name = "A"}),
                  std::make_shared<const RoundTemplate>(RoundTemplate::Fields{.id = "r2", .name = "B"})});
    ASSERT_NE(rounds.byId("r2"), nullptr);
    EXPECT_EQ(rounds.byId("r2")->name(), "B");
    EXPECT_EQ(rounds.byId("r3"), nullptr);
    rounds.clear();
    EXPECT_FALSE(loaded.value());
    EXPECT_TRUE(rounds.list().empty());
}

TEST(ListHolders, ClearingAnEmptyHolderTellsNobodyButAnArrivingEmptyListDoes)
{
    PlaylistsNotifier playlists;
    QSignalSpy spy(&playlists, &StateHolder::changed);
    playlists.clear();
    EXPECT_EQ(spy.count(), 0);
    playlists.set({});
    EXPECT_EQ(spy.count(), 1) << "a message is a new state even when empty";
    // After the arrived empty list one clear is still a change, back to the state before any
    // arrival, and the next is not: 1 signal from set() and 1 from the two clears make 2.
    playlists.clear();
    playlists.clear();
    EXPECT_EQ(spy.count(), 2);
}

TEST(PlaybackCommands, IdenticalDeliveriesNotifyEveryTime)
{
    PlaybackCommandNotifier commands;
    QSignalSpy spy(&commands, &StateHolder::changed);
    const PlaybackCommand pause({.kind = PlaybackCommandKind::pause});
    // A command is an event, not a state: pausing twice has to reach listeners twice, although the
    // second delivery equals the first.
    commands.deliver(pause);
    commands.deliver(pause);
    EXPECT_EQ(spy.count(), 2);
    EXPECT_EQ(commands.value()->kind(), "pause");

    // The value is the latest command alone, so the seek and its position take the place of the
    // pause.
    commands.deliver(PlaybackCommand({.kind = PlaybackCommandKind::seek, .positionMs = 42000}));
    EXPECT_EQ(commands.value()->kind(), "seek");
    EXPECT_EQ(commands.value()->positionMs(), 42000);
}

TEST(RoomPlayback, SnapshotCarriesTheRelayedStateAndTellsWhichItemItDescribes)
{
    RoomPlaybackNotifier playback;
    playback.apply(RoomPlaybackState({.roomId = "r1", .playing = true, .positionMs = 61500, .durationMs = 180000,
                                      .updatedAt = 5, .stalled = true, .itemId = "q2"}));
    // A reference into the snapshot the holder owns. It must not be used after the next apply(),
    // which replaces that snapshot and may free it.
    const auto& snapshot = *playback.value();
    EXPECT_TRUE(snapshot.playing());
    EXPECT_EQ(snapshot.position(), std::chrono::milliseconds(61500));
    EXPECT_EQ(snapshot.duration(), std::chrono::milliseconds(180000));
    EXPECT_EQ(snapshot.stalled(), true);
    // A field the message left out stays unknown (nullopt) and does not turn into false.
    EXPECT_EQ(snapshot.loading(), std::nullopt);
    EXPECT_TRUE(snapshot.describes("q2"));
    EXPECT_FALSE(snapshot.describes("q3"));

    // A second snapshot replaces the first as a whole: the 180000 ms duration and the item q2 do
    // not linger.
    playback.apply(RoomPlaybackState({.roomId = "r1"}));
    EXPECT_EQ(playback.value()->duration(), std::nullopt);
    EXPECT_TRUE(playback.value()->describes("anything")) << "a snapshot without an item describes every item";
    playback.clear();
    EXPECT_EQ(playback.value(), nullptr);
}

} // namespace
} // namespace topic_holders_test
} // namespace fc
