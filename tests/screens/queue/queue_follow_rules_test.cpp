// The follow, drop and header rules of the queue panel from tables: the row that stands for the
// active entry, the offset estimate, scroll durations, the follow alignment, the follow decision,
// collapsed-group ids and the drop slots they make, the pickers' extensions, the clear question and
// the bottom fade's stops.
#include "screens/queue/queue_follow_rules.h"

#include "protocol/json_fields.h"
#include "screens/queue/queue_drop_rules.h"
#include "screens/queue/queue_header_rules.h"
#include "ui/pickers/file_picker.h"

#include <gtest/gtest.h>

namespace queue_follow_rules_test { // a batched build compiles this file with others

using namespace fc;
using namespace fc::screens;
using protocol::Json;

namespace {

// One queue entry in short form. A nullopt group id leaves the key out of the JSON, while an empty
// string is written as an empty id; the "y" cases depend on that difference.
struct Entry {
    std::string id;
    std::optional<std::string> round = std::nullopt;
    std::optional<std::string> heat = std::nullopt;
    std::optional<std::string> social = std::nullopt;
    bool isBreak = false;
};

// Builds a room by writing JSON and parsing it with Room::fromJson, so the rules run on real model
// objects. Queue order is the order of the list. The active id is written without checking that it
// is queued, which lets a case name a missing entry.
protocol::Ptr<protocol::Room> roomOf(const std::vector<Entry>& entries, std::optional<std::string> active)
{
    Json json = protocol::field::parse(R"({"id":"r","name":"Floor","hostUserId":"u1","masterDeviceId":"d1","masterConnId":"c1",
        "createdAt":1,"members":[],"queue":[],"playbackMode":"play_all","playing":false,
        "queueDefaults":{"fadeStartAtMs":90000,"fadeDurationMs":5000,"defaultSpacerMs":10000}})");
    for (const Entry& e : entries) {
        Json item = {{"id", e.id}, {"addedByUserId", "u1"}, {"addedAt", 0}, {"kind", e.isBreak ? "spacer" : "track"}};
        // The payload key has to agree with the kind chosen above: a spacer carries only a
        // duration, a track its whole description.
        if (e.isBreak)
            item["spacer"] = {{"durationMs", 10'000}};
        else
            item["track"] = {{"source", "upload"}, {"id", "t-" + e.id}, {"userId", "u1"}, {"sortOrder", 1},
                             {"blobSha", std::string(64, 'a')}, {"title", "Song " + e.id}, {"durationMs", 100'000}, {"createdAt", 0}};
        // This tests presence, not content, so an id of "" still reaches the room.
        if (e.round)
            item["roundInstanceId"] = *e.round;
        if (e.heat)
            item["heatInstanceId"] = *e.heat;
        if (e.social)
            item["socialInstanceId"] = *e.social;
        json["queue"].push_back(item);
    }
    if (active)
        json["activeItemId"] = *active;
    return std::make_shared<const protocol::Room>(protocol::Room::fromJson(json));
}

// A loose song, a break, a heat h of rounds r1 (a, b) and r2 (c), an empty-id round, a social s
// (d, e) and a loose song f.
std::vector<Entry> evening()
{
    // Positions matter as much as ids: the tests below count pixels over this order, take index 2
    // to be "a" and expect nine entries. Adding or moving one shifts the offsets, row count and
    // drop indices.
    return {{.id = "x"},
            {.id = "brk", .isBreak = true},
            {.id = "a", .round = "r1", .heat = "h"},
            {.id = "b", .round = "r1", .heat = "h"},
            {.id = "c", .round = "r2", .heat = "h"},
            {.id = "y", .round = ""},
            {.id = "d", .social = "s"},
            {.id = "e", .social = "s"},
            {.id = "f"}};
}

TEST(QueueFollowRulesTest, TheAnchorIsTheCollapsedGroupsFirstRowElseTheEntry)
{
    struct Case {
        const char* name;
        std::optional<std::string> active;
        CollapsedGroups collapsed;
        std::optional<std::string> anchor;
    };
    // Case "c" shows the precedence: its round r2 begins at "c" itself, but heat h begins at "a",
    // so the answer "a" can only come from the heat. In the "y" case the empty id is listed as
    // collapsed and must still be ignored.
    const Case cases[] = {
        {"no active entry", std::nullopt, {}, std::nullopt},
        {"an active id not queued", "gone", {}, std::nullopt},
        {"expanded groups", "b", {}, "b"},
        {"collapsed round", "b", {.rounds = {"r1"}}, "a"},
        {"collapsed heat wins over its round", "c", {.rounds = {"r2"}, .heats = {"h"}}, "a"},
        {"another round collapsed", "b", {.rounds = {"r2"}}, "b"},
        {"collapsed social", "e", {.socials = {"s"}}, "d"},
        {"an empty round id forms no group", "y", {.rounds = {""}}, "y"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto room = roomOf(evening(), c.active);
        EXPECT_EQ(activeScrollAnchorId(room.get(), c.collapsed), c.anchor);
    }
    // A null room is accepted and gives no anchor.
    EXPECT_EQ(activeScrollAnchorId(nullptr, {}), std::nullopt);
}

TEST(QueueFollowRulesTest, TheEstimateCountsShownRowsOnly)
{
    // No entry is active, because the estimate is asked for an explicit target id.
    const auto room = roomOf(evening(), std::nullopt);
    struct Case {
        const char* name;
        std::string target;
        CollapsedGroups collapsed;
        std::optional<double> offset;
    };
    // Offsets sum the rows above the target, 62 for a song and 48 for a break. For "f" fully
    // expanded that is seven songs and one break: 434 + 48 = 482. With heat h collapsed, a, b and
    // c count as one row, so "y" lies at 62 + 48 + 62 = 172. Hidden "c" gets the same 172, since
    // the group's row is already counted before it.
    const Case cases[] = {
        {"the first row", "x", {}, 0},
        {"after a song", "brk", {}, 62},
        {"after a song and a break", "a", {}, 110},
        {"all expanded", "f", {}, 62 * 7 + 48},
        {"the heat collapsed: one row for a, b, c", "y", {.heats = {"h"}}, 110 + 62},
        {"a hidden member answers its own place", "c", {.heats = {"h"}}, 172},
        {"the social collapsed", "f", {.socials = {"s"}}, 62 * 6 + 48},
        {"not queued", "nope", {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(estimatedOffsetOf(*room, c.collapsed, c.target), c.offset);
    }
}

TEST(QueueFollowRulesTest, ScrollsLastFrom600To1800Ms)
{
    // The expected time is 600 ms plus 1 ms per pixel of distance, rounded and capped at 1800. The
    // sign is ignored: -300 gives 900, and 599.6 gives 1199.6, rounded to 1200.
    const std::pair<double, long long> cases[] = {{0, 600}, {-300, 900}, {599.6, 1200}, {1200, 1800}, {5000, 1800}, {-5000, 1800}};
    for (const auto& [distance, ms] : cases)
        EXPECT_EQ(scrollDurationFor(distance).count(), ms) << distance;
}

TEST(QueueFollowRulesTest, TheActiveRowStandsBelowThePinnedHeaderOnlyAfterAnotherMemberOfItsGroup)
{
    struct Case {
        const char* name;
        std::optional<std::string> active;
        CollapsedGroups collapsed;
        double viewport;
        double header;
        bool hasScroll;
        double alignment;
    };
    // The alignment is a fraction of the viewport: the 54 px header plus 6 px gives 60 / 800 =
    // 0.075. At 109 px the same sum would be about 0.55, so the cap of 0.3 applies, while exactly
    // twice the header (108) already gives 0. "c" follows "b" in the same heat, yet gets 0 because
    // its round differs.
    const Case cases[] = {
        {"the second song of an expanded round", "b", {}, 800, 54, true, 60.0 / 800},
        {"no scroll position yet", "b", {}, 800, 54, false, 0},
        {"the first of its round", "a", {}, 800, 54, true, 0},
        {"the round's first after another round of the heat", "c", {}, 800, 54, true, 0},
        {"hidden in its collapsed round", "b", {.rounds = {"r1"}}, 800, 54, true, 0},
        {"a loose song", "f", {}, 800, 54, true, 0},
        {"the first queue entry", "x", {}, 800, 54, true, 0},
        {"a social's second song", "e", {}, 800, 54, true, 60.0 / 800},
        {"a viewport of twice the header", "b", {}, 108, 54, true, 0},
        {"a viewport just over twice the header: capped", "b", {}, 109, 54, true, 0.3},
        {"no active entry", std::nullopt, {}, 800, 54, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto room = roomOf(evening(), c.active);
        // The rule receives raw pointers to the room and the collapsed set, so both must outlive
        // the call; the local shared pointer and the case table see to that.
        const double alignment = followAlignment({.hasScrollPosition = c.hasScroll,
                                                  .room = room.get(),
                                                  .collapsed = &c.collapsed,
                                                  .viewportHeight = c.viewport,
                                                  .pinnedHeaderHeight = c.header});
        EXPECT_DOUBLE_EQ(alignment, c.alignment);
    }
    // At alignment a, a row 62 high in an 800 px viewport stands a × 738 px below the top.
    EXPECT_DOUBLE_EQ(offsetToReveal(1000, 62, 800, 0), 1000);
    // The free space is 800 - 62 = 738, so alignment 0.2 puts the row 147.6 px down and the scroll
    // offset becomes 852.4.
    EXPECT_DOUBLE_EQ(offsetToReveal(1000, 62, 800, 0.2), 1000 - 0.2 * 738);
}

TEST(QueueFollowRulesTest, AChangeOfTheActiveEntryFollowsUnlessNothingChangedOrARowIsDragged)
{
    struct Case {
        std::optional<std::string> previous, next;
        bool reordering;
        FollowDecision decision;
    };
    // A default FollowDecision stands for doing nothing. Going from no active entry to one counts
    // as a change, but losing the active entry does not, and a drag suppresses an otherwise valid
    // change.
    const Case cases[] = {
        {"a", "b", false, {true, true}},
        {std::nullopt, "b", false, {true, true}},
        {"a", "a", false, {}},
        {"a", std::nullopt, false, {}},
        {"a", "b", true, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(decideOnActiveItemChanged(c.previous, c.next, c.reordering), c.decision)
            << c.previous.value_or("-") << " → " << c.next.value_or("-") << (c.reordering ? " dragging" : "");
}

TEST(QueueFollowRulesTest, DropSlotsMergeOnlyCollapsedGroups)
{
    const auto room = roomOf(evening(), std::nullopt);
    const CollapsedGroups collapsed{.rounds = {"r1"}, .socials = {"s"}};
    struct Case {
        std::string id;
        std::optional<QString> group;
    };
    const Case cases[] = {{"x", std::nullopt}, {"a", "round:r1"}, {"c", std::nullopt}, {"y", std::nullopt}, {"d", "social:s"}};
    for (const Case& c : cases) {
        const auto& queue = room->queue();
        // The result is dereferenced without an end check, so every id in the table must exist in
        // evening().
        const auto it = std::find_if(queue.begin(), queue.end(), [&](const auto& i) { return i->id() == c.id; });
        EXPECT_EQ(collapsedGroupIdFor(**it, collapsed), c.group) << c.id;
    }
    // Entry "a" belongs to both a collapsed round and a collapsed heat; the heat's id wins, the
    // same precedence as for the scroll anchor.
    EXPECT_EQ(collapsedGroupIdFor(*room->queue()[2], {.rounds = {"r1"}, .heats = {"h"}}), QStringLiteral("heat:h"));

    // Rows 60 px high from y = 100; a and b (collapsed round r1) stand as one 60 px frame, b hidden.
    std::map<std::string, QRectF> rects;
    double y = 100;
    for (const auto& item : room->queue()) {
        if (item->id() == "b")
            continue; // a hidden member has no box
        // y advances only for entries that have a box, so "c" directly follows the frame of "a" at
        // 280.
        rects[item->id()] = QRectF(0, y, 300, 60);
        y += 60;
    }
    // Returning nullopt for "b" leaves it out of the rows, hence eight rows for nine entries.
    const auto rows = queueDropRows(room->queue(), collapsed, [&](const std::string& id) -> std::optional<QRectF> {
        const auto it = rects.find(id);
        return it == rects.end() ? std::nullopt : std::optional(it->second);
    });
    ASSERT_EQ(rows.size(), 8u);
    const int length = int(room->queue().size());
    // x 100..160, brk 160..220, [a,b] 220..280, c 280..340.
    const std::pair<double, int> drops[] = {{110, 0}, {150, 1}, {230, 2}, {270, 4}, {300, 4}, {320, 5}, {2000, length}};
    for (const auto& [pointer, index] : drops)
        EXPECT_EQ(ui::resolveDropInsertIndex(length, rows, pointer), index) << pointer;
}

TEST(QueueFollowRulesTest, PickersClearQuestionAndBottomFade)
{
    // List equality includes order, so rearranging the extensions fails here too.
    EXPECT_EQ(queuePickerExtensions(), (QStringList{"mp3", "m4a", "aac", "flac", "wav", "ogg", "opus", "wma"}));
    EXPECT_EQ(ui::filePickerNameFilter({.title = {}, .extensions = {"mp3", "wma"}, .filterName = "Audio files", .allowMultiple = true}),
              QStringLiteral("Audio files (*.mp3 *.wma)"));
    // Without extensions the filter is an empty string, not a name with empty brackets.
    EXPECT_EQ(ui::filePickerNameFilter({.title = {}, .extensions = {}, .filterName = {}, .allowMultiple = false}), QString());

    // Only the noun changes with the count; "all 1 song" is the exact text expected.
    EXPECT_EQ(clearQueueBody(1), QStringLiteral("This removes all 1 song from the play queue."));
    EXPECT_EQ(clearQueueBody(12), QStringLiteral("This removes all 12 songs from the play queue."));

    // Heights of 100 and 112, the latter twice the 56 px fade, give no stops at all.
    EXPECT_TRUE(bottomFadeStops(100).isEmpty());
    EXPECT_TRUE(bottomFadeStops(112).isEmpty());
    const QGradientStops stops = bottomFadeStops(200);
    // This must be an ASSERT, because the lines below index the stops.
    ASSERT_EQ(stops.size(), 3);
    EXPECT_EQ(stops[0].second.alpha(), 255);
    // The content stays opaque down to 200 - 56 = 144 px, a position of 0.72, then fades to
    // transparent at the bottom edge.
    EXPECT_DOUBLE_EQ(stops[1].first, 144.0 / 200);
    EXPECT_EQ(stops[1].second.alpha(), 255);
    EXPECT_DOUBLE_EQ(stops[2].first, 1.0);
    EXPECT_EQ(stops[2].second.alpha(), 0);
}

} // namespace
} // namespace queue_follow_rules_test
