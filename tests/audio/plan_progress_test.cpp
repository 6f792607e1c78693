// Plan progress from tables: where an item stands in its round or social, how long an item plays,
// how long the heat or round still runs, and what the playback mode plays next.
#include "audio/rules/plan_progress.h"

#include "queue_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace std::chrono_literals;

namespace fc::audio {
namespace {

using protocol::PlaybackMode;
using protocol::PtrList;
using protocol::QueueItem;
using protocol::SpacerMode;
using test::inRound;
using test::pause;
using test::song;

// The returned tweak runs first and then second on the same fields, so where both write a field
// the value from second stays. The capture is by copy because the closure is called after this
// function has returned.
test::ItemTweak both(test::ItemTweak first, test::ItemTweak second)
{
    return [=](QueueItem::Fields& f) {
        first(f);
        second(f);
    };
}

// The name is stored exactly as given, surrounding spaces included, so a test can hand over an
// untidy name and see how it is matched.
test::ItemTweak folder(std::string name)
{
    return [=](QueueItem::Fields& f) { f.folderName = name; };
}

// Reduces items to their ids in list order, so one comparison checks membership, order and length
// together, and a failure prints ids instead of pointers.
std::vector<std::string> idsOf(const PtrList<QueueItem>& items)
{
    std::vector<std::string> ids;
    for (const auto& item : items)
        ids.push_back(item->id());
    return ids;
}

TEST(PlanProgress, AnItemsPlaceInItsRoundOrSocial)
{
    // The spaces around the round's name are deliberate: the expected place holds "Standard", so
    // the name has to come back trimmed.
    const auto round = inRound("r1", "  Standard ", "h1", "Championship");
    PtrList<QueueItem> queue;
    // Songs and breaks alternate, with no break after the fifth song: s1, b1, s2, b2, s3 and so on
    // at indexes 0 to 8. The rows below rely on this layout: queue[4] is s3 and queue[3] is the
    // break b2.
    for (int i = 1; i <= 5; ++i) {
        queue.push_back(song("s" + std::to_string(i), 180'000, round));
        if (i < 5)
            queue.push_back(pause("b" + std::to_string(i), 20'000, std::nullopt, round));
    }
    // Has to stay the last item added, as the table reaches it through queue.back(). The social
    // and blank-name items below are not put in the queue.
    queue.push_back(song("other", 180'000, inRound("r2", "Latin")));
    const auto social = song("social", 180'000, [](QueueItem::Fields& f) {
        f.socialInstanceId = "so1";
        f.socialName = "Friday social";
    });
    // A round name of spaces and an empty heat name both have to come out unset, while the round
    // id still makes the place a round.
    const auto blankNames = song("blank", 180'000, inRound("r3", "   ", "h3", ""));

    struct Case {
        const char* name;
        protocol::Ptr<QueueItem> item;
        // Empty when the item belongs to neither a round nor a social.
        std::optional<PlanPlace> place;
    };
    // Position and count stay unset here, which is the full expectation for a break and for a song
    // that has left the queue.
    const PlanPlace standard{.kind = PlanPlaceKind::round, .name = QStringLiteral("Standard"), .heatName = QStringLiteral("Championship")};
    // The count is 5 although the round has nine queue items, because its four breaks are not
    // counted.
    const auto at = [&](int position) {
        PlanPlace place = standard;
        place.position = position;
        place.count = 5;
        return place;
    };
    const Case cases[] = {
        {"the third song of five", queue[4], at(3)},
        {"the first song", queue[0], at(1)},
        {"a break of the round has no position", queue[3], standard},
        {"a song the queue no longer holds keeps its names", song("gone", 180'000, round), standard},
        {"a song of another round counts only its own", queue.back(),
         PlanPlace{.kind = PlanPlaceKind::round, .name = QStringLiteral("Latin"), .position = 1, .count = 1}},
        {"a social item", social, PlanPlace{.kind = PlanPlaceKind::social, .name = QStringLiteral("Friday social")}},
        {"blank names are none", blankNames, PlanPlace{.kind = PlanPlaceKind::round}},
        {"an item of no plan", song("plain"), std::nullopt},
        {"an empty round id is no round", song("empty", 180'000, inRound("", "Standard")), std::nullopt},
    };
    for (const Case& c : cases) {
        // Adds the row's name to a failure message, since the expectation's line number is the
        // same for the whole table.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(planPlaceOf(*c.item, queue), c.place);
    }
}

TEST(PlanProgress, HowLongAnItemPlays)
{
    // The arguments are the fade's start and its length, so a song long enough to reach the fade
    // plays 90,000 + 5,000 = 95,000 ms.
    const auto fadeAt90 = test::defaults(90'000, 5'000);
    // A fade length of 0 turns the fade off: the start at 90 s is then ignored and a 180 s song
    // plays all 180 s.
    const auto noFade = test::defaults(90'000, 0);
    // The item's own values replace the room's defaults: 30,000 + 2,000 = 32,000 ms instead of
    // 95,000.
    const auto ownFade = [](QueueItem::Fields& f) {
        f.fadeStartAtMs = 30'000;
        f.fadeDurationMs = 2'000;
    };
    struct Case {
        const char* name;
        protocol::Ptr<QueueItem> item;
        protocol::QueueDefaults defaults;
        // A duration known from elsewhere, which replaces the length stored in the song when set.
        std::optional<std::int64_t> durationMs;
        std::optional<std::int64_t> playMs;
    };
    // The expected time is the smaller of the fade's end and the song's length: 170,000 + 20,000 =
    // 190,000 ms is cut to 180,000. A length of 0 is treated like a missing one and gives no
    // result, not 0. A clap break gives none even though it carries 20,000 ms.
    const Case cases[] = {
        {"a 3-minute song fades out at 90 s over 5 s", song("a", 180'000), fadeAt90, std::nullopt, 95'000},
        {"a 60-second song ends before its fade", song("a", 60'000), fadeAt90, std::nullopt, 60'000},
        {"without a fade a song plays in full", song("a", 180'000), noFade, std::nullopt, 180'000},
        {"the item's own fade", song("a", 180'000, ownFade), fadeAt90, std::nullopt, 32'000},
        {"a known duration wins over the song's", song("a", 180'000), noFade, 100'000, 100'000},
        {"a fade running past the end ends with the song", song("a", 180'000), test::defaults(170'000, 20'000),
         std::nullopt, 180'000},
        {"a song without a length", song("a", std::nullopt), fadeAt90, std::nullopt, std::nullopt},
        {"a song of length 0", song("a", 0), fadeAt90, std::nullopt, std::nullopt},
        {"a silent break", pause("p", 20'000), fadeAt90, std::nullopt, 20'000},
        {"a filler break", pause("p", 15'000, SpacerMode::filler), fadeAt90, std::nullopt, 15'000},
        {"a clap break waits for the clap", pause("p", 20'000, SpacerMode::clap), fadeAt90, std::nullopt, std::nullopt},
        {"a break without settings", pause("p", 20'000, std::nullopt, [](auto& f) { f.spacer = nullptr; }), fadeAt90,
         std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(itemPlayMs(*c.item, c.defaults, c.durationMs), c.playMs);
    }
}

TEST(PlanProgress, TimeLeftInTheHeatOrRound)
{
    // Both rounds share heat h1, so time left in the first one runs on into the second.
    const auto heatRound1 = inRound("r1", "Standard", "h1", "Final");
    const auto heatRound2 = inRound("r2", "Latin", "h1", "Final");
    // Shortens song c in the sum: 60,000 / 1.2 = 50,000 ms.
    const auto faster = [](QueueItem::Fields& f) { f.speedMultiplier = 1.2; };
    // Item x belongs to no plan and sits between the two rounds, so its 120 s must be left out
    // without ending the count.
    const PtrList<QueueItem> heat{
        song("a", 100'000, heatRound1), pause("b", 20'000, std::nullopt, heatRound1), song("x", 120'000),
        song("c", 60'000, both(heatRound2, faster)), pause("d", 10'000, std::nullopt, heatRound2)};
    const auto heatRoom = test::room(heat, "a", PlaybackMode::play_all, test::defaults(90'000, 0));

    // A round without a heat stands alone: song c of r2 adds nothing to what is left of r1.
    const auto round = inRound("r1");
    const PtrList<QueueItem> rounds{song("a", 100'000, round), song("b", 50'000, round), song("c", 70'000, inRound("r2"))};
    const auto roundRoom = test::room(rounds, "a", PlaybackMode::play_all, test::defaults(90'000, 0));

    const PtrList<QueueItem> clapLater{song("a", 100'000, heatRound1), pause("b", 20'000, SpacerMode::clap, heatRound1)};
    const auto clapRoom = test::room(clapLater, "a", PlaybackMode::play_all, test::defaults(90'000, 0));

    struct Case {
        const char* name;
        // Refers to one of the rooms built above, which outlive the table.
        const protocol::Room& room;
        protocol::Ptr<QueueItem> current;
        std::optional<std::int64_t> durationMs;
        Millis position;
        // Applies to the current item; later songs use their own multiplier. In the break row a
        // speed of 2.0 leaves c at 50 s.
        double speed;
        std::optional<Millis> left;
    };
    // The sum starts from the item passed in, not from the room's active one: the rows with
    // rounds[1] leave out song a although the room has it active. With a given duration of 100,000
    // ms at speed 1.25 that item counts 80,000. A position past the end gives 0 for the current
    // item, not a negative amount that would eat into the later 50,000.
    const Case cases[] = {
        {"the heat counts its later rounds and skips other items", heatRoom, heat[0], std::nullopt, 0ms, 1.0,
         100'000ms + 20'000ms + 50'000ms + 10'000ms},
        {"at speed 1.25, 100 s of the song count as 80 s", roundRoom, rounds[1], 100'000, 0ms, 1.25, 80'000ms},
        {"the position counts", roundRoom, rounds[0], std::nullopt, 40'000ms, 1.0, 60'000ms + 50'000ms},
        {"a position past the end leaves the later items", roundRoom, rounds[0], std::nullopt, 500'000ms, 1.0, 50'000ms},
        {"a break is not sped up", heatRoom, heat[1], std::nullopt, 5'000ms, 2.0, 15'000ms + 50'000ms + 10'000ms},
        {"an unusable speed counts as 1", roundRoom, rounds[1], std::nullopt, 0ms, 0.0, 50'000ms},
        {"a speed that is not a number counts as 1", roundRoom, rounds[1], std::nullopt, 0ms, std::nan(""), 50'000ms},
        {"a later clap break leaves it unknown", clapRoom, clapLater[0], std::nullopt, 0ms, 1.0, std::nullopt},
        {"an item of no plan", heatRoom, heat[2], std::nullopt, 0ms, 1.0, std::nullopt},
        {"an item no longer queued", roundRoom, song("gone", 100'000, round), std::nullopt, 0ms, 1.0, std::nullopt},
        {"a current song without a length", roundRoom, song("a", std::nullopt, round), std::nullopt, 0ms, 1.0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(planTimeLeft(c.room, *c.current, c.durationMs, c.position, c.speed), c.left);
    }
}

TEST(PlanProgress, UpNextFollowsThePlaybackMode)
{
    const PtrList<QueueItem> four{song("a"), song("b"), song("c"), song("d")};
    // The padded " Rumba " has to count as the same folder as "Rumba" for the pool to get its
    // label.
    const PtrList<QueueItem> rumba{song("a", 1, folder("Rumba")), song("b", 1, folder(" Rumba ")), song("c", 1, folder("Rumba"))};
    struct Case {
        const char* name;
        protocol::Room room;
        // An upper limit: a row may expect fewer items than it asks for.
        int count;
        UpNextKind kind;
        std::vector<std::string> items;
        std::optional<QString> poolLabel;
    };
    // With repeat_all, c active in a, b, c gives a and b, but a queue of two gives just the other
    // song and a queue of one gives nothing. The random modes list no items, and carry a label
    // when the songs to pick from share one folder. An active id missing from the queue gives
    // none, even in random mode.
    const Case cases[] = {
        {"play_all shows the next two", test::room(four, "b", PlaybackMode::play_all), 2, UpNextKind::items, {"c", "d"}, {}},
        {"asked for one", test::room(four, "b", PlaybackMode::play_all_repeat_last), 1, UpNextKind::items, {"c"}, {}},
        {"play_one near the end", test::room(four, "c", PlaybackMode::play_one), 2, UpNextKind::items, {"d"}, {}},
        {"nothing after the last", test::room(four, "d", PlaybackMode::play_all), 2, UpNextKind::none, {}, {}},
        {"repeat_one shows the song itself", test::room(four, "b", PlaybackMode::repeat_one), 2, UpNextKind::items, {"b"}, {}},
        {"repeat_all wraps", test::room(PtrList<QueueItem>(four.begin(), four.begin() + 3), "c", PlaybackMode::repeat_all), 2,
         UpNextKind::items, {"a", "b"}, {}},
        {"repeat_all never shows the active item again", test::room({song("a"), song("b")}, "a", PlaybackMode::repeat_all),
         2, UpNextKind::items, {"b"}, {}},
        {"repeat_all on a queue of one", test::room({song("a")}, "a", PlaybackMode::repeat_all), 2, UpNextKind::none, {}, {}},
        {"random from one folder", test::room(rumba, "a", PlaybackMode::random), 2, UpNextKind::randomPick, {}, QStringLiteral("Rumba")},
        {"repeat_random from two folders", test::room({song("a"), song("b", 1, folder("Rumba")), song("c", 1, folder("Jive"))}, "a",
                                                      PlaybackMode::repeat_random),
         2, UpNextKind::randomPick, {}, std::nullopt},
        {"random with an item of no folder", test::room({song("a", 1, folder("Rumba")), song("b", 1, folder("Rumba")), pause("p")},
                                                        "a", PlaybackMode::random),
         2, UpNextKind::randomPick, {}, std::nullopt},
        {"random with no other item", test::room({song("a", 1, folder("Rumba"))}, "a", PlaybackMode::random), 2,
         UpNextKind::randomPick, {}, std::nullopt},
        {"no active item", test::room(four, std::nullopt, PlaybackMode::play_all), 2, UpNextKind::none, {}, {}},
        {"an active item not in the queue", test::room(four, "gone", PlaybackMode::random), 2, UpNextKind::none, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const UpNextPreview preview = upNextPreview(c.room, c.count);
        EXPECT_EQ(preview.kind, c.kind);
        // Compared by id, so the order of the preview counts too.
        EXPECT_EQ(idsOf(preview.items), c.items);
        EXPECT_EQ(preview.poolLabel, c.poolLabel);
    }
}

} // namespace
} // namespace fc::audio
