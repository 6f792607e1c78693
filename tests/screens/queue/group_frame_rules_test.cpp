// The group frames' and the pinned header's rules from tables: header texts and buttons per kind,
// when a removal asks first, the frames' boxes around a row, the pinned header's height at a text
// scale, which group is pinned for given row rectangles (and its push), and when a new value
// replaces the held one.
#include "screens/queue/groups/group_frame_rules.h"

#include "protocol/json_fields.h"
#include "ui/theme/app_theme.h"

#include <gtest/gtest.h>

namespace group_frame_rules_test { // a batched build compiles this file with others

using namespace fc;
using namespace fc::screens;
using protocol::Json;

namespace {

// A short description of one queue entry that entryJson turns into protocol JSON. An unset round,
// heat or social leaves its JSON keys out altogether, so a bare id such as {.id = "f"} gives a
// loose song.
struct Entry {
    std::string id;
    std::optional<std::string> round = std::nullopt;
    std::optional<std::string> heat = std::nullopt;
    std::optional<std::string> social = std::nullopt;
    bool isBreak = false;
    bool random = false;
};

// Lengths are fixed so that group totals can be worked out by hand: a song lasts 120 s and a break
// 30 s. Round r2 (song c plus break brk) therefore totals 2:30 but counts as one dance.
Json entryJson(const Entry& e)
{
    Json json = {{"id", e.id}, {"addedByUserId", "u1"}, {"addedAt", 0}, {"kind", e.isBreak ? "spacer" : "track"}};
    // The sub-object has to match the kind set above: a spacer carries just its duration, a track
    // carries the upload's fields.
    if (e.isBreak)
        json["spacer"] = {{"durationMs", 30'000}};
    else
        json["track"] = {{"source", "upload"}, {"id", "t-" + e.id}, {"userId", "u1"}, {"sortOrder", 1}, {"blobSha", std::string(64, 'a')},
                         {"title", "Song " + e.id}, {"durationMs", 120'000}, {"createdAt", 0}};
    // The names are derived from the ids, so the heat "h" is called "Heat h". That is the text the
    // pinned round's subtitle starts with in PinnedHeaderContent.
    if (e.round) {
        json["roundInstanceId"] = *e.round;
        json["roundName"] = "Round " + *e.round;
    }
    if (e.heat) {
        json["heatInstanceId"] = *e.heat;
        json["heatName"] = "Heat " + *e.heat;
    }
    // Each social gets the same name whatever its id, and roomOf gives the running social that
    // name too.
    if (e.social) {
        json["socialInstanceId"] = *e.social;
        json["socialName"] = "Friday mix";
    }
    // In heatAndSocial only song a sets this. It makes r1 a random round, which is why r1 offers
    // the re-shuffle button further down and r2 does not.
    if (e.random)
        json["randomSource"] = {{"kind", "folder"}, {"ownerId", "u1"}};
    return json;
}

// Builds the room by the same JSON parsing that protocol messages have, instead of filling the
// model by hand. An unset active means no entry is playing. An unset runningSocial means the
// social's songs may still be queued while nothing adds to them.
protocol::Ptr<protocol::Room> roomOf(const std::vector<Entry>& entries, std::optional<std::string> active,
                                     std::optional<std::string> runningSocial = std::nullopt)
{
    // The queue starts empty and is filled below in the order of entries, so an index into the
    // vector is also the row index that the tests pass to planQueueRow.
    Json json = protocol::field::parse(R"({"id":"r","name":"Floor","hostUserId":"u1","masterDeviceId":"d1","masterConnId":"c1",
        "createdAt":1,"members":[],"queue":[],"playbackMode":"play_all","playing":false,
        "queueDefaults":{"fadeStartAtMs":90000,"fadeDurationMs":5000,"defaultSpacerMs":10000}})");
    for (const Entry& e : entries)
        json["queue"].push_back(entryJson(e));
    if (active)
        json["activeItemId"] = *active;
    // The instance id is what ties the running social to its queue entries: "s" here matches the
    // socialInstanceId of d and e.
    if (runningSocial)
        json["activeSocial"] = {{"instanceId", *runningSocial}, {"templateId", "t"}, {"name", "Friday mix"}, {"startedByUserId", "u1"}, {"startedAt", 0}};
    return std::make_shared<const protocol::Room>(protocol::Room::fromJson(json));
}

// A heat h of rounds r1 (a, b) and r2 (c, brk), a break of the heat alone (hb), a social s (d, e)
// and a loose song f.
std::vector<Entry> heatAndSocial()
{
    // The order is part of the fixture. Tests address rows by index (0 = a, 1 = b, 5 = d, 7 = f),
    // and PinnedGroupForScrolledRows lists one height for each of these eight entries. Adding or
    // moving an entry means updating both.
    return {{.id = "a", .round = "r1", .heat = "h", .random = true},
            {.id = "b", .round = "r1", .heat = "h"},
            {.id = "c", .round = "r2", .heat = "h"},
            {.id = "brk", .round = "r2", .heat = "h", .isBreak = true},
            {.id = "hb", .heat = "h", .isBreak = true},
            {.id = "d", .social = "s"},
            {.id = "e", .social = "s"},
            {.id = "f"}};
}

// Reduces the buttons to their tooltips in display order, so that one comparison catches a
// missing, an extra and a misplaced button.
QStringList tooltips(const std::vector<GroupHeaderActionSpec>& actions)
{
    QStringList out;
    for (const auto& a : actions)
        out << a.tooltip;
    return out;
}

} // namespace

// The frame plans are filled in by hand, so this checks only the step from plan to text. The
// offers flags decide which buttons appear; the summary, progress and running flag shape the
// wording.
TEST(GroupFrameRules, FrameHeaderTextsAndButtons)
{
    struct Case {
        const char* name;
        GroupFramePlan frame;
        QString title;
        QString subtitle;
        QStringList actions;
    };
    // The total is in milliseconds and includes breaks, so round(1, 125'000) reads "1 dance ·
    // 2:05". With no songs, a round's subtitle stays empty although its breaks last a minute, and
    // its remove label drops the count.
    const auto round = [](int songs, std::int64_t total, bool random = false) {
        return GroupSummary(RoundGroupSummary{.name = QStringLiteral("Latin"), .random = random, .songs = songs, .total = total});
    };
    // Progress replaces the plain total: 60'000 of 240'000 reads "1:00 / 4:00". A plan without a
    // summary falls back to the kind's name as title, "Round" or "Social".
    const Case cases[] = {
        {"round of breaks only",
         {.kind = GroupKind::round, .id = "r", .start = true, .summary = round(0, 60'000), .offersSettings = true, .offersRemove = true},
         "Latin", "", {"Round settings \u2014 music & break lengths", "Remove round"}},
        {"round of one dance",
         {.kind = GroupKind::round, .id = "r", .start = true, .summary = round(1, 125'000), .offersRemove = true},
         "Latin", "1 dance \u00b7 2:05", {"Remove round (1 dance)"}},
        {"random round, collapsed, with progress",
         {.kind = GroupKind::round, .id = "r", .start = true, .collapsed = true, .summary = round(2, 240'000, true),
          .progress = GroupProgress{60'000, 240'000}, .offersReshuffle = true, .offersSettings = true, .offersRemove = true},
         "Latin", "2 dances \u00b7 1:00 / 4:00",
         {"Re-shuffle round \u2014 pick fresh songs", "Round settings \u2014 music & break lengths", "Remove round (2 dances)"}},
        {"round without a summary", {.kind = GroupKind::round, .id = "r", .start = true, .offersRemove = true}, "Round", "", {"Remove round"}},
        {"heat", {.kind = GroupKind::heat, .id = "h", .start = true, .summary = GroupSummary(HeatGroupSummary{"Final", 2, 5, 600'000}),
                  .offersRemove = true},
         "Final", "2 rounds \u00b7 5 dances \u00b7 10:00", {"Remove heat (5 dances)"}},
        {"heat of breaks only", {.kind = GroupKind::heat, .id = "h", .start = true, .summary = GroupSummary(HeatGroupSummary{"Final", 0, 0, 30'000}),
                                 .offersRemove = true},
         "Final", "0:30", {"Remove heat"}},
        {"running social",
         {.kind = GroupKind::social, .id = "s", .start = true, .summary = GroupSummary(SocialGroupSummary{"Friday mix", 3, 360'000}),
          .running = true, .offersOptions = true, .offersRemove = true},
         "Friday mix", "3 songs \u00b7 6:00 \u00b7 more on the way",
         {"Social options \u2014 stop mixing", "End social \u2014 stop mixing and remove its songs"}},
        {"social no longer running",
         {.kind = GroupKind::social, .id = "s", .start = true, .summary = GroupSummary(SocialGroupSummary{"Friday mix", 1, 120'000}),
          .offersRemove = true},
         "Friday mix", "1 song \u00b7 2:00", {"Remove social songs"}},
        {"running social without a summary", {.kind = GroupKind::social, .id = "s", .start = true, .running = true}, "Social",
         "more on the way", {}},
    };
    for (const Case& c : cases) {
        const GroupHeaderContent content = frameHeaderContent(c.frame);
        EXPECT_EQ(content.title, c.title) << c.name;
        EXPECT_EQ(content.subtitle, c.subtitle) << c.name;
        EXPECT_EQ(tooltips(content.actions), c.actions) << c.name;
    }
    // The flag is the current state, while the label names what a click will do: a collapsed heat
    // (true) offers "Expand heat".
    EXPECT_EQ(groupToggleLabel(GroupKind::heat, true), QStringLiteral("Expand heat"));
    EXPECT_EQ(groupToggleLabel(GroupKind::social, false), QStringLiteral("Collapse social"));
}

// Unlike the frame headers, the pinned header's remove button carries no song count. Its subtitle
// can also name the heat that a round belongs to.
TEST(GroupFrameRules, PinnedHeaderContent)
{
    struct Case {
        const char* name;
        std::optional<std::string> active;
        std::optional<std::string> running;
        GroupKind kind;
        std::string id;
        // Milliseconds played of the active entry, not of the group. With b active at 60'000, r1
        // has played a (120 s) plus 60 s, which gives 3:00 of 4:00.
        std::int64_t position;
        QString subtitle;
        QStringList actions;
        // Unset and 0.0 differ: without an active entry there is no progress at all, while a group
        // still to play has progress that stands at zero.
        std::optional<double> progress;
    };
    const Case cases[] = {
        {"round in a heat, nothing active", std::nullopt, std::nullopt, GroupKind::round, "r2", 0, "Heat h \u00b7 1 dance",
         {"Round settings \u2014 music & break lengths", "Remove round"}, std::nullopt},
        {"round still to play", "a", std::nullopt, GroupKind::round, "r2", 0, "Heat h \u00b7 1 dance \u00b7 0:00 / 2:30",
         {"Round settings \u2014 music & break lengths", "Remove round"}, 0.0},
        {"round half played", "b", std::nullopt, GroupKind::round, "r1", 60'000, "Heat h \u00b7 2 dances \u00b7 3:00 / 4:00",
         {"Re-shuffle round \u2014 pick fresh songs", "Round settings \u2014 music & break lengths", "Remove round"}, 0.75},
        {"no active entry: no time, no fill", std::nullopt, std::nullopt, GroupKind::heat, "h", 0, "2 rounds \u00b7 3 dances", {"Remove heat"}, std::nullopt},
        {"running social", "d", "s", GroupKind::social, "s", 0, "2 songs \u00b7 0:00 / 4:00 \u00b7 more on the way",
         {"Social options \u2014 stop mixing", "End social \u2014 stop mixing and remove its songs"}, 0.0},
        {"social that ended", "d", std::nullopt, GroupKind::social, "s", 0, "2 songs \u00b7 0:00 / 4:00", {"Remove social songs"}, 0.0},
    };
    for (const Case& c : cases) {
        const QueueTimelineData data(roomOf(heatAndSocial(), c.active, c.running), {}, "u1");
        const auto content = pinnedHeaderContent(data, c.kind, c.id, c.position);
        // The result is optional and is dereferenced below, so a missing one has to end the test
        // here.
        ASSERT_TRUE(content) << c.name;
        EXPECT_EQ(content->header.subtitle, c.subtitle) << c.name;
        EXPECT_EQ(tooltips(content->header.actions), c.actions) << c.name;
        // An exact comparison is fine for these values: 180'000 / 240'000 is 0.75, which a double
        // holds exactly.
        EXPECT_EQ(content->progress, c.progress) << c.name;
        EXPECT_FALSE(content->header.collapsed) << c.name;
    }
    const QueueTimelineData data(roomOf(heatAndSocial(), std::nullopt), {}, "u1");
    EXPECT_FALSE(pinnedHeaderContent(data, GroupKind::round, "gone", 0)); // nothing left of it
}

TEST(GroupFrameRules, RemovalAsksFromTwoUnplayedSongs)
{
    // The limit lies between one and two songs: taking out a single song goes ahead without a
    // question.
    for (const auto& [count, asks] : std::vector<std::pair<int, bool>>{{0, false}, {1, false}, {2, true}, {7, true}})
        EXPECT_EQ(groupRemovalAsks(count), asks) << count;
    EXPECT_EQ(groupRemovalTitle(GroupKind::round), QStringLiteral("Remove this round?"));
    EXPECT_EQ(groupRemovalTitle(GroupKind::heat), QStringLiteral("Remove this heat?"));
    EXPECT_EQ(groupRemovalTitle(GroupKind::social), QStringLiteral("End this social?"));
    // The noun follows the kind, dances for rounds and heats, songs for socials, and turns
    // singular for a count of one.
    EXPECT_EQ(groupRemovalMessage(GroupKind::round, 2), QStringLiteral("2 dances will be taken out of the queue."));
    EXPECT_EQ(groupRemovalMessage(GroupKind::heat, 1), QStringLiteral("1 dance will be taken out of the queue."));
    EXPECT_EQ(groupRemovalMessage(GroupKind::social, 3), QStringLiteral("3 songs will be taken out of the queue."));
}

// Rows are laid out 400 wide with content 66 high, so the expected boxes follow from the margins
// and insets alone.
TEST(GroupFrameRules, FrameBoxesAroundARow)
{
    const QueueTimelineData data(roomOf(heatAndSocial(), std::nullopt), {}, "u1");
    // The first row of a heat and its first round: two headers with dividers, the content inside
    // both insets (heat 8 left and 4 right, round 4 left).
    const RowFrameLayout first = rowFrameLayout(planQueueRow(data, 0, {}, 0), 400, 66);
    // Frames run from the outside in: index 0 is the heat, index 1 the round. The size is asserted
    // first because the checks below index into the list.
    ASSERT_EQ(first.frames.size(), 2u);
    // The outer margin is 4 on each side, leaving 392. The heat's insets move the round's header
    // to x = 4 + 8 = 12 with its right edge at 392, so it is 380 wide. Each header takes up 51 px
    // of height, 48 plus 3, so the content starts at 102 and the row is 102 + 66 = 168 high.
    EXPECT_EQ(first.frames[0].header, QRectF(4, 0, 392, 48));
    EXPECT_EQ(first.frames[1].header, QRectF(12, 51, 380, 48));
    EXPECT_EQ(first.content, QRectF(16, 102, 376, 66));
    EXPECT_DOUBLE_EQ(first.height, 168);
    EXPECT_TRUE(first.frames[0].roundTop && !first.frames[0].roundBottom);
    // The round's last row: the round closes (padding, gap), the heat goes on.
    const RowFrameLayout endOfRound = rowFrameLayout(planQueueRow(data, 1, {}, 0), 400, 66);
    // No group starts on this row, so there is no header above the content. The round ends 4 px
    // below it (66 + 4 = 70), another 4 px of gap makes 74, and the heat's frame fills that gap so
    // that it joins up with the next row.
    EXPECT_EQ(endOfRound.content.top(), 0);
    EXPECT_DOUBLE_EQ(endOfRound.frames[1].rect.bottom(), 70);
    EXPECT_DOUBLE_EQ(endOfRound.height, 74);
    EXPECT_DOUBLE_EQ(endOfRound.frames[0].rect.bottom(), 74);
    // A collapsed group is its header alone, even on a song row.
    const QueueRowPlan collapsed = planQueueRow(data, 5, {.socials = {"s"}}, 0);
    // Row 5 is d, the first entry of the social, so it is the one that carries the header.
    EXPECT_FALSE(collapsed.showsRow);
    const RowFrameLayout alone = rowFrameLayout(collapsed, 400, 0);
    ASSERT_EQ(alone.frames.size(), 1u);
    EXPECT_TRUE(alone.content.isEmpty());
    EXPECT_EQ(alone.frames[0].rect, QRectF(4, 0, 392, 48));
    EXPECT_FALSE(alone.frames[0].divider);
    // A loose row: the content between the outer margins.
    EXPECT_EQ(rowFrameLayout(planQueueRow(data, 7, {}, 0), 400, 66).content, QRectF(4, 0, 392, 66));
}

TEST(GroupFrameRules, PinnedHeaderHeightFollowsTheTextScale)
{
    const ui::AppTextTheme text = ui::buildAppTheme(ui::kBrandSeed).text;
    // The height does not grow in proportion to the text: scale 1.3 adds 4.08 px to 54, not 30
    // percent.
    EXPECT_DOUBLE_EQ(pinnedHeaderHeight(text, 1.0), 54);
    EXPECT_NEAR(pinnedHeaderHeight(text, 1.3), 58.08, 1e-9);
    ui::AppTextTheme bare; // sizes of a theme without the styles: 14 and 12, line height 1.35
    // A size or line height of zero counts as not set. The fallbacks have to give the same 58.08
    // as the brand theme above.
    bare.titleSmall.size = 0;
    bare.bodySmall.size = 0;
    bare.bodySmall.height = 0;
    EXPECT_NEAR(pinnedHeaderHeight(bare, 1.3), 58.08, 1e-9);
}

namespace {

// Rows stacked from window y 100 (the list's top) scrolled by `scroll`: each row's height in order
// (0 for rows not built).
struct Stack {
    std::vector<double> heights;
    double scroll = 0;
    double top = 100;
    // Scrolling moves the rows up: at scroll 242, row 2 has 168 + 74 = 242 px of rows before it
    // and so starts exactly at top. The index must be within heights.
    std::optional<QRectF> rect(int index) const
    {
        if (heights[std::size_t(index)] <= 0)
            return std::nullopt;
        double y = top - scroll;
        for (int i = 0; i < index; ++i)
            y += heights[std::size_t(i)];
        return QRectF(0, y, 400, heights[std::size_t(index)]);
    }
};

} // namespace

TEST(GroupFrameRules, PinnedGroupForScrolledRows)
{
    // Made-up row heights (the layout does not matter here, only where the rows are).
    const std::vector<double> heights{168, 74, 121, 58, 52, 117, 74, 66};
    // Cases fill these fields by position, so their order matters, above all for the two
    // neighbouring flags, which would swap without a compile error. An unset expected means that
    // nothing is pinned.
    struct Case {
        const char* name;
        double scroll;
        std::optional<std::string> active;
        CollapsedGroups collapsed = {};
        bool reordering = false;
        bool dropHover = false;
        std::optional<PinnedGroup> expected = std::nullopt;
    };
    // Groups end at these content offsets: r1 at 168 + 74 = 242, the heat at 473, the social at
    // 664. The push is the space left minus the header's 54, at most 0. At scroll 198, r1 has 44
    // px left, giving -10; at 422 the heat has 51 left, giving -3.
    const Case cases[] = {
        {"at the very top", 0, std::nullopt},
        {"own header 8 px above: still in view", 8, std::nullopt},
        {"own header 9 px above: pinned", 9, std::nullopt, {}, false, false, PinnedGroup{"r1", GroupKind::round, 0}},
        {"the round's last row passing: pushed up pixel for pixel", 242 - 54 + 10, std::nullopt, {}, false, false,
         PinnedGroup{"r1", GroupKind::round, -10}},
        {"2 px of the last row left", 240, std::nullopt, {}, false, false, PinnedGroup{"r1", GroupKind::round, -52}},
        {"the last row's bottom reaches the top: gone", 242, std::nullopt},
        {"a break of the heat alone pins the heat", 242 + 121 + 58 + 1, std::nullopt, {}, false, false, PinnedGroup{"h", GroupKind::heat, -3}},
        {"a social", 242 + 121 + 58 + 52 + 20, std::nullopt, {}, false, false, PinnedGroup{"s", GroupKind::social, 0}},
        {"an entry of no group", 242 + 121 + 58 + 52 + 117 + 74 + 10, std::nullopt},
        {"during a reorder drag", 20, std::nullopt, {}, true},
        {"while files hover with an insert index", 20, std::nullopt, {}, false, true},
        {"collapsed group", 20, std::nullopt, {.rounds = {"r1"}}},
        {"played out", 20, "c"},
        {"still to play", 242 + 121 + 58 + 52 + 20, "a", {}, false, false, PinnedGroup{"s", GroupKind::social, 0}},
        {"playing", 20, "b", {}, false, false, PinnedGroup{"r1", GroupKind::round, 0}},
    };
    // Kept in a local because the inputs hold a pointer to it. The room has no active entry; each
    // case passes its own through activeItemId.
    const QueueList queue = roomOf(heatAndSocial(), std::nullopt)->queue();
    for (const Case& c : cases) {
        const Stack stack{heights, c.scroll};
        PinnedResolveInputs in;
        in.queue = &queue;
        in.activeItemId = c.active;
        in.collapsed = &c.collapsed;
        in.reordering = c.reordering;
        in.dropHoverHasInsertIndex = c.dropHover;
        // Must equal Stack::top, so that a scroll of 0 puts the first row's top exactly on the
        // line.
        in.referenceLine = 100;
        in.headerHeight = 54;
        // Captures this round's stack by reference, which is enough because the resolver is called
        // before the loop body ends.
        in.rowRect = [&](int i) { return stack.rect(i); };
        EXPECT_EQ(resolvePinnedGroup(in), c.expected) << c.name;
    }
}

// Small differences in the push count as no change, but another id or another kind counts even at
// an equal push.
TEST(GroupFrameRules, PinnedValueChangesOnlyPastHalfAPixel)
{
    const PinnedGroup r{"r", GroupKind::round, 0};
    struct Case {
        std::optional<PinnedGroup> held, next;
        bool changed;
    };
    // The limit itself still keeps the held value: a push of -0.5 against 0 is no change, -0.6 is
    // one. Gaining or losing a pinned group is always a change.
    const Case cases[] = {
        {std::nullopt, std::nullopt, false},
        {std::nullopt, r, true},
        {r, std::nullopt, true},
        {r, PinnedGroup{"r", GroupKind::round, -0.5}, false},
        {r, PinnedGroup{"r", GroupKind::round, -0.6}, true},
        {r, PinnedGroup{"r", GroupKind::heat, 0}, true},
        {r, PinnedGroup{"q", GroupKind::round, 0}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pinnedGroupChanged(c.held, c.next), c.changed);
}
} // namespace group_frame_rules_test
