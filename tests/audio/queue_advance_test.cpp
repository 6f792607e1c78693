// What the master does next in each playback mode, from tables: the advance decision composed from
// the pure rules the way the player controller composes them, whether advancing replays the current
// item, the next item to prepare, stepping, and the first item added to a grown queue.
#include "audio/rules/queue_advance.h"

#include "audio/engine/streaming_bridges.h"

#include "queue_fixture.h"

#include <gtest/gtest.h>

namespace fc::audio {
namespace {

using protocol::PlaybackMode;
using Ids = ItemIds;

// The comma goes in only once the text is non-empty, so a and c give "a,c" and an empty list gives
// an empty string.
std::string joined(const Ids& ids)
{
    std::string text;
    for (const auto& id : ids)
        text += (text.empty() ? "" : ",") + id;
    return text;
}

// The master's advance as one line: "select c", "end", "restart playing", "reroll c", "pick a,c",
// "pick a,c reset", or "nothing" (an empty queue).
std::string decide(PlaybackMode mode, const std::optional<std::string>& active, const Ids& ids,
                   const std::set<std::string>& played, bool lastHasRandomSource)
{
    // The empty queue is answered before the mode is looked at, so even the modes that restart the
    // current item give "nothing" here.
    if (ids.empty())
        return "nothing";
    // `nextId` is dereferenced for every kind except `endOfQueue`, so the rule has to fill it in
    // whenever it does not report the end. With `wrap` the step after c in a,b,c is a; without it
    // the result is "end".
    const auto linear = [&](bool wrap) {
        const LinearAdvance next = resolveLinearAdvance(active, ids, wrap);
        return next.kind == LinearAdvanceKind::endOfQueue ? std::string("end") : "select " + *next.nextId;
    };
    // The played set is pruned before the candidates are worked out, and that order matters: with
    // b active in a,b,c and {a, removed} played, pruning gives {a, b}, which leaves "pick c". All
    // candidates are listed instead of one being drawn, so the expected text does not depend on
    // chance.
    const auto random = [&](bool repeat) {
        const RandomAdvance next = resolveRandomAdvance(active, prunedRandomPlayed(played, active, ids), ids, repeat);
        if (next.kind == RandomAdvanceKind::endOfQueue)
            return std::string("end");
        return "pick " + joined(next.candidates) + (next.resetPlayed ? " reset" : "");
    };
    // There is no `default`, so a compiler that checks enum switches can point out an unhandled
    // action. A value that matches no case falls through to "?", which equals no expected text in
    // the table.
    switch (advanceActionFor(mode)) {
    case AdvanceAction::restartStopped: return "restart stopped";
    case AdvanceAction::restartPlaying: return "restart playing";
    case AdvanceAction::linear: return linear(false);
    case AdvanceAction::linearWrap: return linear(true);
    case AdvanceAction::linearOrRepeatLast:
        // An active id that is missing from the queue is not at the last place either, so it takes
        // the linear path and selects the first item. Past this check `ids.back()` is the active
        // item itself, which is why "reroll c" names the item that has just played.
        if (!isAtLastItem(active, ids))
            return linear(false);
        return lastHasRandomSource ? "reroll " + ids.back() : "restart playing";
    case AdvanceAction::random: return random(false);
    case AdvanceAction::randomRepeat: return random(true);
    }
    return "?";
}

TEST(QueueAdvance, EveryModeDecidesWhatPlaysNext)
{
    // Each row feeds one queue state to three separate rules, so a row also shows where they
    // differ. With "gone" active in `play_all`, the advance selects a, yet nothing is upcoming.
    struct Case {
        PlaybackMode mode;
        std::optional<std::string> active;
        Ids ids;
        std::set<std::string> played;
        bool randomSource; // the active item was drawn at random
        std::string advance;
        // True only when the same item plays on again unchanged: stopping at the start
        // (`play_one`) and rerolling the last item both count as false. A one-item queue in
        // `repeat_all` or `repeat_random` counts as true, because the advance comes back to the
        // same item.
        bool repeatsCurrent;
        // Stays empty in both random modes, at the end without wrapping, when the active item is
        // missing, and when the wrap would lead back to the active item itself.
        std::optional<std::string> upcoming;
    };
    const Ids abc{"a", "b", "c"};
    // The `repeat_random` rows show when a pass starts over. With b active and {a, c} played, the
    // pruned set covers all of a,b,c, so the candidates become a,c with "reset"; the active item
    // is left out. Only when it is the sole item does it become a candidate again, as in "pick a
    // reset".
    const Case cases[] = {
        {PlaybackMode::play_one, "b", abc, {}, false, "restart stopped", false, std::nullopt},
        {PlaybackMode::play_one, "c", abc, {}, false, "restart stopped", false, std::nullopt},
        {PlaybackMode::play_all, "b", abc, {}, false, "select c", false, "c"},
        {PlaybackMode::play_all, "c", abc, {}, false, "end", false, std::nullopt},
        {PlaybackMode::play_all, "gone", abc, {}, false, "select a", false, std::nullopt},
        {PlaybackMode::play_all, std::nullopt, abc, {}, false, "select a", false, std::nullopt},
        {PlaybackMode::play_all, std::nullopt, {}, {}, false, "nothing", false, std::nullopt},
        {PlaybackMode::play_all_repeat_last, "b", abc, {}, false, "select c", false, "c"},
        {PlaybackMode::play_all_repeat_last, "c", abc, {}, false, "restart playing", true, std::nullopt},
        {PlaybackMode::play_all_repeat_last, "c", abc, {}, true, "reroll c", false, std::nullopt},
        {PlaybackMode::play_all_repeat_last, "gone", abc, {}, false, "select a", false, std::nullopt},
        {PlaybackMode::repeat_one, "b", abc, {}, false, "restart playing", true, std::nullopt},
        {PlaybackMode::repeat_all, "b", abc, {}, false, "select c", false, "c"},
        {PlaybackMode::repeat_all, "c", abc, {}, false, "select a", false, "a"},
        {PlaybackMode::repeat_all, "gone", abc, {}, false, "select a", false, std::nullopt},
        {PlaybackMode::repeat_all, "a", {"a"}, {}, false, "select a", true, std::nullopt},
        {PlaybackMode::random, "b", abc, {}, false, "pick a,c", false, std::nullopt},
        {PlaybackMode::random, "b", abc, {"a", "removed"}, false, "pick c", false, std::nullopt},
        {PlaybackMode::random, "b", abc, {"a", "c"}, false, "end", false, std::nullopt},
        {PlaybackMode::random, "gone", abc, {}, false, "pick a,b,c", false, std::nullopt},
        {PlaybackMode::repeat_random, "b", abc, {"a"}, false, "pick c", false, std::nullopt},
        {PlaybackMode::repeat_random, "b", abc, {"a", "c"}, false, "pick a,c reset", false, std::nullopt},
        {PlaybackMode::repeat_random, "a", {"a"}, {}, false, "pick a reset", true, std::nullopt},
        {PlaybackMode::repeat_random, "a", {"a", "b"}, {"b"}, false, "pick b reset", false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(protocol::debugText(c.mode) + " active " + c.active.value_or("-") + " of [" + joined(c.ids) + "]");
        EXPECT_EQ(decide(c.mode, c.active, c.ids, c.played, c.randomSource), c.advance);
        EXPECT_EQ(advanceRepeatsCurrent(c.mode, c.randomSource, c.active, c.ids), c.repeatsCurrent);

        // This rule reads a whole room instead of a list of ids, so the same ids are turned into
        // uploaded songs first.
        protocol::PtrList<protocol::QueueItem> queue;
        for (const auto& id : c.ids)
            queue.push_back(test::song(id));
        const auto upcoming = upcomingLinearItem(test::room(queue, c.active, c.mode));
        // The rule returns a pointer that may be null; turning it into an optional id lets "no
        // item" be compared with `std::nullopt` and avoids dereferencing null.
        EXPECT_EQ(upcoming ? std::optional(upcoming->id()) : std::nullopt, c.upcoming);
    }
}

// A video of `id` in the queue.
protocol::Ptr<protocol::QueueItem> video(const std::string& id)
{
    // The item has the same `track` kind as an uploaded song, so only the type of its track tells
    // the two apart.
    auto track = std::make_shared<const protocol::YouTubeTrack>(
        protocol::YouTubeTrack::Fields{.id = "t-" + id, .userId = "u1", .youtubeVideoId = "v-" + id});
    return std::make_shared<const protocol::QueueItem>(protocol::QueueItem::Fields{
        .id = id, .addedByUserId = "u1", .addedAt = 1, .kind = protocol::QueueItemKind::track, .track = std::move(track)});
}

TEST(QueueAdvance, ThePlayerPageIsWantedWhileAStreamingSongIsActiveOrNext)
{
    struct Case {
        const char* name;
        protocol::PtrList<protocol::QueueItem> queue;
        std::optional<std::string> active;
        PlaybackMode mode;
        bool wanted;
    };
    // The look-ahead covers one place and follows the mode: the video in front of b counts under
    // `repeat_all`, which wraps round to it, but not under `play_all`. Without a known active item
    // there is no next one, so even a queue holding just a video gives false.
    const Case cases[] = {
        {"uploads only", {test::song("a"), test::song("b")}, "a", PlaybackMode::play_all, false},
        {"a video plays", {test::song("a"), video("b")}, "b", PlaybackMode::play_all, true},
        {"a video comes next", {test::song("a"), video("b")}, "a", PlaybackMode::play_all, true},
        {"a video two ahead", {test::song("a"), test::song("b"), video("c")}, "a", PlaybackMode::play_all, false},
        {"the video wraps round next", {video("a"), test::song("b")}, "b", PlaybackMode::repeat_all, true},
        {"the video lies behind", {video("a"), test::song("b")}, "b", PlaybackMode::play_all, false},
        {"no next in random order", {test::song("a"), video("b")}, "a", PlaybackMode::random, false},
        {"nothing active", {video("a")}, std::nullopt, PlaybackMode::play_all, false},
        {"the active item is gone", {video("a")}, "gone", PlaybackMode::play_all, false},
        {"a break before a video", {test::pause("p"), video("b")}, "p", PlaybackMode::play_all, true},
    };
    for (const Case& c : cases) {
        // The room gets a name because the rule takes its address.
        const protocol::Room room = test::room(c.queue, c.active, c.mode);
        EXPECT_EQ(streamingSongAtHand(&room), c.wanted) << c.name;
    }
    // A null pointer, meaning no room at all, is accepted and gives false.
    EXPECT_FALSE(streamingSongAtHand(nullptr));
}

TEST(QueueAdvance, TheRandomPassForgetsRemovedItemsAndCountsTheActiveOneAsPlayed)
{
    // x and y are no longer in the queue and drop out, while the active b is added although it was
    // not in the played set.
    EXPECT_EQ(prunedRandomPlayed({"a", "x", "y"}, "b", {"a", "b", "c"}), (std::set<std::string>{"a", "b"}));
    EXPECT_EQ(prunedRandomPlayed({"a"}, std::nullopt, {"b"}), std::set<std::string>{});
}

TEST(QueueAdvance, StepsMoveByPlacesWithoutWrappingAndStartAtTheFirstItem)
{
    struct Case {
        const char* name;
        std::optional<std::string> active;
        Ids ids;
        // Signed distance from the active item: positive moves towards the end, negative towards
        // the start.
        int places;
        std::optional<std::string> target;
    };
    const Ids abc{"a", "b", "c"};
    // Without a known active item any forward step lands on the first item, whatever its size:
    // "gone" with 2 places gives a, not b. A backward step has nowhere to start from and gives
    // none.
    const Case cases[] = {
        {"next", "b", abc, 1, "c"},
        {"previous", "b", abc, -1, "a"},
        {"two ahead", "a", abc, 2, "c"},
        {"previous of the first", "a", abc, -1, std::nullopt},
        {"past the last", "c", abc, 1, std::nullopt},
        {"forward without an active item", std::nullopt, abc, 1, "a"},
        {"forward from an item not in the queue", "gone", abc, 2, "a"},
        {"back from an item not in the queue", "gone", abc, -1, std::nullopt},
        {"an empty queue", std::nullopt, {}, 1, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(stepQueueTarget(c.active, c.ids, c.places), c.target);
    }
}

TEST(QueueAdvance, TheLastItemAndTheFirstAddedItem)
{
    EXPECT_TRUE(isAtLastItem("c", {"a", "b", "c"}));
    EXPECT_FALSE(isAtLastItem("b", {"a", "b", "c"}));
    EXPECT_FALSE(isAtLastItem("gone", {"a", "b", "c"}));
    // Having no active item is not the same as being at the end, even in a queue of one.
    EXPECT_FALSE(isAtLastItem(std::nullopt, {"a"}));
    EXPECT_FALSE(isAtLastItem("a", {}));

    // The order of the new list decides: both x and y are new, and x comes first.
    EXPECT_EQ(firstAddedItemId({"a", "b"}, {"a", "x", "b", "y"}), "x");
    // Reordering adds nothing, since the ids are compared by membership and not by place.
    EXPECT_EQ(firstAddedItemId({"a", "b"}, {"b", "a"}), std::nullopt);
    EXPECT_EQ(firstAddedItemId({"a", "b"}, {"a"}), std::nullopt);
    EXPECT_EQ(firstAddedItemId({}, {"n"}), "n");
}

} // namespace
} // namespace fc::audio
