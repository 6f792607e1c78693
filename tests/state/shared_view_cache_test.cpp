// The shared-view cache: one request per owner and kind, answers dropped after an evict, a stale mark
// or a clear, share levels, room changes and art-pending times.
#include "state/shared_view_cache.h"

#include "services/task_probe.h"

#include <gtest/gtest.h>

namespace fc {
namespace {

using protocol::Library;
using protocol::Ptr;

// Builds a library whose tracks are t0, t1 and so on, alike but for their id. Two calls never
// return the same pointer, so the tests can tell answers apart by comparing pointers, or by the
// track count after a patch.
Ptr<Library> libraryOf(const std::string& owner, std::size_t tracks = 0)
{
    protocol::PtrList<protocol::Track> list;
    for (std::size_t i = 0; i < tracks; ++i) {
        list.push_back(protocol::Track::fromJson({{"source", "upload"},
                                                  {"id", "t" + std::to_string(i)},
                                                  {"userId", owner},
                                                  {"sortOrder", 1.0},
                                                  {"title", "T"},
                                                  {"createdAt", 1},
                                                  {"blobSha", "ab"}}));
    }
    return std::make_shared<const Library>(Library({.userId = owner, .folders = {}, .tracks = std::move(list)}));
}

// Requests the test answers by hand, counted.
class Requests {
public:
    using Outcome = detail::SharedOutcome<SharedLibraryFetch>;

    // Every call adds one outcome, and its place in the list is the index that answer() and fail()
    // take. Indexes therefore follow the order in which loaders were handed out, even when the
    // cache never runs some of them.
    SharedViewSlot<SharedLibraryFetch>::Loader loader()
    {
        auto pending = std::make_shared<Outcome>();
        m_pending.push_back(pending);
        // The capture lives in the closure and not in the coroutine frame, so whoever runs the
        // loader must keep it alive until the task ends. The list holds a second reference, so the
        // test can settle an outcome whatever became of the loader.
        return [pending]() -> QCoro::Task<SharedLibraryFetch> {
            co_await Outcome::Awaiter{pending.get()};
            if (pending->error)
                std::rethrow_exception(pending->error);
            co_return *pending->value;
        };
    }
    // The loaders are called at most once each; the count is of loaders handed out and started.
    std::size_t started() const
    {
        std::size_t count = 0;
        // A loader that was never run has no waiter and is not done, so it adds 0. One that is
        // suspended counts through its waiter, an answered one through done.
        for (const auto& pending : m_pending)
            count += pending->waiters.empty() && !pending->done ? 0 : 1;
        return count;
    }
    void answer(std::size_t index, Ptr<Library> library, bool canWrite = false)
    {
        // The value has to be in place before settle(), because the resumed coroutine dereferences
        // it at once.
        m_pending.at(index)->value = SharedLibraryFetch{std::move(library), canWrite};
        m_pending.at(index)->settle();
    }
    void fail(std::size_t index)
    {
        // The resumed coroutine looks at the error first and rethrows it, so the value may stay
        // empty here.
        m_pending.at(index)->error = std::make_exception_ptr(std::runtime_error("offline"));
        m_pending.at(index)->settle();
    }

private:
    std::vector<std::shared_ptr<Outcome>> m_pending;
};

TEST(SharedViewCache, FetchesForOneOwnerShareTheRequestAndStoreBeforeCallersResume)
{
    SharedViewCache cache;
    Requests requests;
    // These calls take indexes 0, 1 and 2. The second loader is handed out but not run, since
    // bob's fetch joins the first request; index 1 stays unanswered and carol's request is index
    // 2.
    auto first = test::startTask(cache.fetchLibrary("bob", requests.loader()));
    auto second = test::startTask(cache.fetchLibrary("bob", requests.loader()));
    auto other = test::startTask(cache.fetchLibrary("carol", requests.loader()));
    EXPECT_EQ(requests.started(), 2u); // bob once, carol once
    EXPECT_TRUE(cache.isLibraryInFlight("bob"));

    // A caller that awaited the fetch finds the answer in the cache when it resumes.
    bool cachedOnResume = false;
    // A coroutine's captures live in the lambda object, which must outlive the coroutine.
    const auto observe = [&]() -> QCoro::Task<bool> {
        // Bob's request is in flight, so this loader must not run. If it did, nobody would answer
        // it and the observer would never finish.
        Requests unused;
        auto joined = cache.fetchLibrary("bob", unused.loader());
        co_await std::move(joined);
        cachedOnResume = cache.libraryFor("bob").has_value();
        co_return true;
    };
    auto observer = test::startTask(observe());

    const auto library = libraryOf("bob", 2);
    // No event loop runs between this answer and the checks below, so storing the library and
    // resuming all three of bob's callers has to happen inside this call.
    requests.answer(0, library, true);
    ASSERT_TRUE(first->done && second->done && observer->done);
    EXPECT_EQ(first->value->library, library);
    EXPECT_EQ(second->value->library, library);
    EXPECT_TRUE(cachedOnResume);
    EXPECT_TRUE(cache.libraryFor("bob")->canWrite);
    EXPECT_FALSE(cache.isLibraryInFlight("bob"));
    // Settling bob's request leaves carol's waiting, as each owner has a request of its own.
    EXPECT_FALSE(other->done);

    // A failure reaches the caller, stores nothing and frees the owner for a new request.
    requests.fail(2);
    EXPECT_TRUE(test::failure<std::runtime_error>(other));
    EXPECT_FALSE(cache.libraryFor("carol"));
    EXPECT_FALSE(cache.isLibraryInFlight("carol"));
}

// Each case overtakes a running request in a different way, then lets the old answer arrive before
// the new one. That order is the hard one: the late answer meets both an empty cache entry and a
// newer request.
TEST(SharedViewCache, AnAnswerOvertakenByEvictStaleOrClearIsNotStored)
{
    struct Case {
        const char* name;
        std::function<void(SharedViewCache&)> act;
    };
    const Case cases[] = {
        {"evict", [](SharedViewCache& cache) { cache.evictOwner("bob"); }},
        {"stale", [](SharedViewCache& cache) { cache.staleLibrary("bob"); }},
        {"clear", [](SharedViewCache& cache) { cache.clear(); }},
        {"another room", [](SharedViewCache& cache) { cache.syncRoom("r2"); }},
    };
    for (const Case& c : cases) {
        SharedViewCache cache;
        // The cache starts in a known room, so that r2 in the last case is a change from one room
        // to another.
        cache.syncRoom("r1");
        Requests requests;
        auto first = test::startTask(cache.fetchLibrary("bob", requests.loader()));
        c.act(cache);
        EXPECT_FALSE(cache.isLibraryInFlight("bob")) << c.name;
        auto second = test::startTask(cache.fetchLibrary("bob", requests.loader()));
        // The second fetch must not join the overtaken request: two started requests mean it ran
        // its own loader.
        EXPECT_EQ(requests.started(), 2u) << c.name;

        const auto stale = libraryOf("bob", 1);
        requests.answer(0, stale);
        EXPECT_EQ(first->value->library, stale) << c.name; // the caller still receives it
        EXPECT_FALSE(cache.libraryFor("bob")) << c.name;
        // The old request's end must not remove the in-flight mark of the newer one, or a third
        // fetch would start a needless request.
        EXPECT_TRUE(cache.isLibraryInFlight("bob")) << c.name;

        const auto fresh = libraryOf("bob", 2);
        requests.answer(1, fresh);
        EXPECT_EQ(cache.libraryFor("bob")->library, fresh) << c.name;
    }
}

// The cache is destroyed while its request is open, so the code that runs after the answer has to
// notice that and store nothing, yet still pass the value on to the caller.
TEST(SharedViewCache, AnswersOfADroppedCacheLandNowhere)
{
    Requests requests;
    auto cache = std::make_unique<SharedViewCache>();
    auto pending = test::startTask(cache->fetchLibrary("bob", requests.loader()));
    cache.reset();
    requests.answer(0, libraryOf("bob"));
    EXPECT_TRUE(pending->done && pending->value);
}

TEST(SharedViewCache, ShareLevelsRoomsArtTimesAndPatches)
{
    using Level = protocol::MemberLibraryShareLevel;
    SharedViewCache cache;
    EXPECT_FALSE(cache.noteShareLevel("bob", Level::read));  // first sighting
    EXPECT_FALSE(cache.noteShareLevel("bob", Level::read));  // same level
    EXPECT_TRUE(cache.noteShareLevel("bob", Level::write));  // changed
    // Losing the share is a change from write to no level. Bob stays listed with an empty level,
    // which is why he is still among the owners below.
    EXPECT_TRUE(cache.noteShareLevel("bob", std::nullopt));  // left
    // A first sighting is not a change, even when it brings no level, but it does record ann. The
    // expected list is in order of sighting, bob before ann, not alphabetical.
    EXPECT_FALSE(cache.noteShareLevel("ann", std::nullopt));
    EXPECT_EQ(cache.shareLevelOwners(), (std::vector<std::string>{"bob", "ann"}));
    // An owner seen without a share gives a filled optional holding an empty level; an owner never
    // seen gives nullopt. Callers can tell the two apart.
    EXPECT_EQ(cache.shareLevelEntry("bob"), std::optional<SharedViewCache::ShareLevel>(SharedViewCache::ShareLevel{}));
    EXPECT_EQ(cache.shareLevelEntry("zed"), std::nullopt);

    cache.syncRoom("r1");
    const auto generation = cache.generation();
    cache.noteShareLevel("bob", Level::read);
    // Syncing the same room again keeps the generation and the levels. The single owner is the bob
    // noted just above; the earlier bob and ann went when the cache entered r1.
    cache.syncRoom("r1");
    EXPECT_EQ(cache.generation(), generation);
    EXPECT_EQ(cache.shareLevelOwners().size(), 1u);
    // Leaving for no room counts as a room change: the generation grows and the levels go.
    cache.syncRoom(std::nullopt);
    EXPECT_GT(cache.generation(), generation);
    EXPECT_TRUE(cache.shareLevelOwners().empty());
    EXPECT_EQ(cache.roomId(), std::nullopt);

    // The first time given is kept until a reset: 5 is stored, a later 90 still returns 5, and
    // after the reset 90 becomes the new start.
    EXPECT_EQ(cache.artPendingSince("bob", Millis{5}), Millis{5});
    EXPECT_EQ(cache.artPendingSince("bob", Millis{90}), Millis{5});
    cache.resetArtPending("bob");
    EXPECT_EQ(cache.artPendingSince("bob", Millis{90}), Millis{90});

    const auto edit = [](const Library& library) { return libraryOf(library.userId(), 3); };
    // With no library stored there is nothing to edit, and the patch must not create an entry.
    cache.patchLibrary("bob", edit);
    EXPECT_FALSE(cache.libraryFor("bob"));
    Requests requests;
    auto fetched = test::startTask(cache.fetchLibrary("bob", requests.loader()));
    requests.answer(0, libraryOf("bob", 1), true);
    // The patch replaces the library alone: its 1 track becomes 3, while the write permission
    // fetched with it stays true.
    cache.patchLibrary("bob", edit);
    EXPECT_EQ(cache.libraryFor("bob")->library->tracks().size(), 3u);
    EXPECT_TRUE(cache.libraryFor("bob")->canWrite);
}

} // namespace
} // namespace fc
