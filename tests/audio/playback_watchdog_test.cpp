// The stall watchdog in virtual time: a song described second by second (position, loading, meant
// to play, which song), observed once a second as the master does, and the verdicts with the second
// they fell on.
#include "audio/rules/playback_watchdog.h"

#include "queue_fixture.h"
#include "virtual_time.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace std::chrono_literals;

namespace fc::audio {

// GoogleTest finds this printer by argument-dependent lookup, so it stands outside the unnamed
// namespace, where that lookup would miss it. Failed verdict lists then show words where they
// would show raw bytes.
void PrintTo(StallAction action, std::ostream* out)
{
    *out << (action == StallAction::retry ? "retry" : action == StallAction::skip ? "skip" : "none");
}

namespace {

using Verdict = std::pair<std::int64_t, StallAction>; // second, action
using Verdicts = std::vector<Verdict>;
using BySecond = std::function<std::int64_t(std::int64_t)>;
using FlagBySecond = std::function<bool(std::int64_t)>;

// The defaults describe a frozen song: position 0, not loading, meant to play, normal window, one
// key. A table row overrides only what it is about, and an empty script is the frozen song itself.
// Each function receives the second of the observation, starting with 1.
struct Script {
    BySecond positionMs = [](std::int64_t) { return 0; };
    FlagBySecond loading = [](std::int64_t) { return false; };
    FlagBySecond expect = [](std::int64_t) { return true; };
    FlagBySecond fast = [](std::int64_t) { return false; };
    std::function<std::string(std::int64_t)> key = [](std::int64_t) { return std::string("item-1|t-1"); };
};

// Runs the script for `seconds` seconds with one observation per second.
Verdicts run(const Script& script, std::int64_t seconds)
{
    test::VirtualTime time;
    // A fresh watchdog for each run keeps a strike or a skipped key from leaking into the next
    // script.
    PlaybackWatchdog watchdog;
    Verdicts verdicts;
    const auto tick = time.repeating(1s, [&] {
        const std::int64_t second = time.now().count() / 1000;
        const StallAction action = watchdog.observe(script.expect(second), script.fast(second), script.key(second),
                                                    script.loading(second), time.wallMs(), script.positionMs(second));
        // Quiet seconds are not recorded, so an empty verdict list means that nothing was struck
        // during the whole run.
        if (action != StallAction::none)
            verdicts.emplace_back(second, action);
    });
    time.advance(std::chrono::seconds(seconds));
    return verdicts;
}

constexpr auto retry = StallAction::retry;
constexpr auto skip = StallAction::skip;

TEST(PlaybackWatchdog, StallsAreRetriedOnceThenSkipped)
{
    struct Case {
        const char* name;
        Script script;
        Verdicts verdicts;
    };
    // The first observation falls on second 1 and only arms the measure, so the 9 s window ends at
    // 10 and the next at 19. In the creeping rows the position at second 10 is 9 * 250 / 9 = 250
    // ms, still a stall, or 260 ms, which is progress. Where something restarts the measure, count
    // from that second: a jump at 8 gives 17 and 26, loading that ends at 40 gives 49 and 58, and
    // resuming at 31 gives 40 and 49.
    const Case cases[] = {
        {"a playing song", {.positionMs = [](auto s) { return s * 1000; }}, {}},
        {"a frozen song: retry after 9 s, then skip, then silence", {}, {{10, retry}, {19, skip}}},
        {"creeping by 250 ms in 9 s is no progress", {.positionMs = [](auto s) { return (s - 1) * 250 / 9; }},
         {{10, retry}, {19, skip}}},
        {"creeping by 260 ms in 9 s is progress", {.positionMs = [](auto s) { return (s - 1) * 260 / 9; }}, {}},
        {"a seek back by more than 1.5 s restarts the measure",
         {.positionMs = [](auto s) { return s < 8 ? 60'000 : 58'000; }}, {{17, retry}, {26, skip}}},
        {"a seek back by 1 s is no progress", {.positionMs = [](auto s) { return s < 8 ? 60'000 : 59'000; }},
         {{10, retry}, {19, skip}}},
        {"a seek forward is progress", {.positionMs = [](auto s) { return s < 8 ? 0 : 30'000; }}, {{17, retry}, {26, skip}}},
        {"progress clears the strike",
         {.positionMs = [](auto s) { return s <= 10 ? 0 : s <= 20 ? (s - 10) * 1000 : 10'000; }}, {{10, retry}, {29, retry}, {38, skip}}},
        {"loading for 45 s", {.loading = [](auto) { return true; }}, {{46, retry}, {91, skip}}},
        {"loading that ends restarts the measure at the position",
         {.loading = [](auto s) { return s < 40; }}, {{49, retry}, {58, skip}}},
        {"after a load failure the window is 2 s", {.fast = [](auto) { return true; }}, {{3, retry}, {5, skip}}},
        {"a song not meant to play is never struck", {.expect = [](auto) { return false; }}, {}},
        {"a pause stops the clock and resuming re-arms it", {.expect = [](auto s) { return s < 5 || s > 30; }},
         {{40, retry}, {49, skip}}},
        {"after a skip only another song is watched again",
         {.key = [](auto s) { return s < 30 ? std::string("item-1|t-1") : std::string("item-2|t-2"); }},
         {{10, retry}, {19, skip}, {39, retry}, {48, skip}}},
        {"a new song drawn into the same item is another key",
         {.key = [](auto s) { return s < 15 ? std::string("item-1|t-1") : std::string("item-1|t-9"); }},
         {{10, retry}, {24, retry}, {33, skip}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The run has to outlast the latest expected verdict, the skip at second 91 in the loading
        // row. It also shows that a skipped song stays quiet while its key is unchanged.
        EXPECT_EQ(run(c.script, 100), c.verdicts);
    }
}

TEST(PlaybackWatchdog, ResetForgetsTheStrike)
{
    test::VirtualTime time;
    PlaybackWatchdog watchdog;
    const std::optional<std::string> key = "item-1|t-1";
    // Time is the only thing that changes between calls; the position stays at 5,000 ms, so each
    // full window without a reset counts as a stall.
    const auto observe = [&] { return watchdog.observe(true, false, key, false, time.wallMs(), 5'000); };
    // The first call has nothing to compare with and only starts the window.
    EXPECT_EQ(observe(), StallAction::none);
    time.advance(9s);
    EXPECT_EQ(observe(), StallAction::retry);
    watchdog.reset();
    // Although no time has passed since the retry, this call starts a new window, just like the
    // very first one.
    EXPECT_EQ(observe(), StallAction::none);
    time.advance(9s);
    // Without the reset, a second stalled window would give skip, as in the table above. Retry
    // shows that the strike is gone.
    EXPECT_EQ(observe(), StallAction::retry);
}

TEST(PlaybackWatchdog, TheKeyNamesTheItemAndItsSong)
{
    // The key joins the item's id and its song's id, so either one changing makes it a different
    // key. A break has no song and keeps the separator with nothing after it.
    EXPECT_EQ(watchKeyOf(test::song("a").get()), "a|t-a");
    EXPECT_EQ(watchKeyOf(test::pause("p").get()), "p|");
    EXPECT_EQ(watchKeyOf(nullptr), std::nullopt);
}

TEST(PlaybackWatchdog, OnlyASongTheMasterMeansToPlayIsWatched)
{
    const auto item = test::song("a");
    // This is the base that the rows vary. The ended, load-failed and video-error flags are left
    // at their defaults, and loadedItemId matches the item's id "a", without which nothing would
    // be expected to progress.
    const StallContext meant{.isMaster = true, .playIntent = true, .roomPlaying = true, .loadedItemId = "a"};
    const auto state = [&](PlaybackSupport support, bool loading = false) {
        return PlayerState({.item = item, .support = support, .loading = loading});
    };
    // The change is applied to a copy, so one row's variation does not reach the others.
    const auto with = [&](auto change) {
        StallContext context = meant;
        change(context);
        return context;
    };
    struct Case {
        const char* name;
        PlayerState state;
        StallContext context;
        bool expect;
        bool fast;
    };
    // The rows first vary one condition at a time to show that each can switch watching off. The
    // last ones cover the short window: a load failure hurries the uploaded song, while a video
    // error hurries only a video, and only when that video is no longer loading.
    const Case cases[] = {
        {"an uploaded song meant to play", state(PlaybackSupport::uploaded), meant, true, false},
        {"a video", state(PlaybackSupport::youtubeRemote), meant, true, false},
        {"an Apple Music song", state(PlaybackSupport::appleMusicRemote), meant, true, false},
        {"on a member", state(PlaybackSupport::uploaded), with([](auto& c) { c.isMaster = false; }), false, false},
        {"paused by the user", state(PlaybackSupport::uploaded), with([](auto& c) { c.playIntent = false; }), false, false},
        {"a paused room", state(PlaybackSupport::uploaded), with([](auto& c) { c.roomPlaying = false; }), false, false},
        {"a finished song", state(PlaybackSupport::uploaded), with([](auto& c) { c.itemEnded = true; }), false, false},
        {"another item loaded", state(PlaybackSupport::uploaded), with([](auto& c) { c.loadedItemId = "b"; }), false, false},
        {"a break", state(PlaybackSupport::spacer), meant, false, false},
        {"an item this device cannot play", state(PlaybackSupport::unsupported), meant, false, false},
        {"no item", PlayerState(), meant, false, false},
        {"after a load failure", state(PlaybackSupport::uploaded), with([](auto& c) { c.loadFailed = true; }), true, true},
        {"a video error", state(PlaybackSupport::youtubeRemote), with([](auto& c) { c.videoErrorWhileStopped = true; }), true, true},
        {"a video error while still loading", state(PlaybackSupport::youtubeRemote, true),
         with([](auto& c) { c.videoErrorWhileStopped = true; }), true, false},
        {"a video error does not hurry an uploaded song", state(PlaybackSupport::uploaded),
         with([](auto& c) { c.videoErrorWhileStopped = true; }), true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const StallObservation observation = stallObservationOf(c.state, c.context);
        EXPECT_EQ(observation.expectProgress, c.expect);
        EXPECT_EQ(observation.fast, c.fast);
        // The key does not depend on whether progress is expected: a paused or ended song still
        // has one, and only a state without an item has none.
        EXPECT_EQ(observation.key, c.state.item() ? std::optional<std::string>("a|t-a") : std::nullopt);
    }
}

} // namespace
} // namespace fc::audio
