// The queue panel's rules without widgets, from tables: the snapshot, the per-row plan (frames, what
// shows, summaries, progress, actions, dimming), the overrides flag, the bookkeeping of rows that
// enter and leave with a pending file drop, and the queue area's rule.
#include "screens/queue/queue_timeline_model.h"

#include "protocol/json_fields.h"

#include <gtest/gtest.h>

using namespace fc;
using namespace fc::screens;
using protocol::Json;

namespace {

// One queue entry in short form for the tables. With only an id it is a song added by u1 that
// belongs to no round, heat or social. Designated initializers must follow the order of the
// fields, so a new field goes where the existing rows still compile, and needs a default so they
// can leave it out.
struct Entry {
    std::string id;
    std::optional<std::string> round = std::nullopt;
    std::optional<std::string> heat = std::nullopt;
    std::optional<std::string> social = std::nullopt;
    bool isBreak = false;
    bool random = false;
    std::string by = "u1";
};

// Builds the JSON that QueueItem::fromJson reads. A song lasts 100 s and a break 10 s, and an
// entry carries either a track or a spacer object, never both. The track's id is the entry's id
// with "t-" in front, so the two ids cannot be mixed up unnoticed.
Json entryJson(const Entry& e)
{
    Json json = {{"id", e.id}, {"addedByUserId", e.by}, {"addedAt", 0}, {"kind", e.isBreak ? "spacer" : "track"}};
    if (e.isBreak)
        json["spacer"] = {{"durationMs", 10'000}};
    else
        json["track"] = {{"source", "upload"}, {"id", "t-" + e.id}, {"userId", "u1"}, {"sortOrder", 1}, {"blobSha", std::string(64, 'a')},
                         {"title", "Song " + e.id}, {"durationMs", 100'000}, {"createdAt", 0}};
    // The group ids and the random source are written only when the entry has them, so an entry
    // outside a group lacks the key altogether instead of holding a null or an empty string.
    if (e.round)
        json["roundInstanceId"] = *e.round;
    if (e.heat)
        json["heatInstanceId"] = *e.heat;
    if (e.social)
        json["socialInstanceId"] = *e.social;
    if (e.random)
        json["randomSource"] = {{"kind", "folder"}, {"ownerId", "u1"}};
    return json;
}

// Makes a room by adding the entries to a fixed one and parsing the whole. The active id is not
// checked against the entries, so a test can name one that is not in the queue.
protocol::Ptr<protocol::Room> roomOf(const std::vector<Entry>& entries, std::optional<std::string> active,
                                     std::optional<std::string> runningSocial = std::nullopt)
{
    // Anna (u1) is the only member. A user id such as u2 therefore has no display name here, which
    // the tests of the adder's name rely on.
    Json json = protocol::field::parse(R"({"id":"r","name":"Floor","hostUserId":"u1","masterDeviceId":"d1","masterConnId":"c1",
        "createdAt":1,"members":[{"userId":"u1","displayName":"Anna","connId":"c1","deviceId":"d1","deviceKind":"desktop",
        "joinedAt":0,"isMaster":true,"libraryShareLevel":"none"}],"queue":[],"playbackMode":"play_all","playing":false,
        "queueDefaults":{"fadeStartAtMs":90000,"fadeDurationMs":5000,"defaultSpacerMs":10000}})");
    for (const Entry& e : entries)
        json["queue"].push_back(entryJson(e));
    if (active)
        json["activeItemId"] = *active;
    // The running social is a field of the room, separate from the active entry, so a social can
    // run while an entry outside it is the active one.
    if (runningSocial)
        json["activeSocial"] = {{"instanceId", *runningSocial}, {"templateId", "t"}, {"name", "Mix"}, {"startedByUserId", "u1"}, {"startedAt", 0}};
    return std::make_shared<const protocol::Room>(protocol::Room::fromJson(json));
}

// A heat h of rounds r1 (a, b) and r2 (c, brk), then a social s (d, e) and a loose song f.
std::vector<Entry> heatAndSocial()
{
    // The tests address these entries by index: a 0, b 1, c 2, brk 3, d 4, e 5, f 6. Moving or
    // inserting an entry shifts the expected indices and the per-row tables. Only a has a random
    // source, and only f was added by someone other than u1.
    return {{.id = "a", .round = "r1", .heat = "h", .random = true},
            {.id = "b", .round = "r1", .heat = "h"},
            {.id = "c", .round = "r2", .heat = "h"},
            {.id = "brk", .round = "r2", .heat = "h", .isBreak = true},
            {.id = "d", .social = "s"},
            {.id = "e", .social = "s"},
            {.id = "f", .by = "u2"}};
}

// The part of a frame that the tables compare. Summary and progress are reduced to whether they
// are there, so their figures are not checked here. The five flags stand in the tables in the
// order start, end, collapsed, summary, progress.
struct FrameFacts {
    GroupKind kind;
    std::string id;
    bool start, end, collapsed, summary, progress;
    // The defaulted comparison is what lets whole vectors of facts be compared with EXPECT_EQ.
    bool operator==(const FrameFacts&) const = default;
};

// Keeps the order of the plan's frames, so a table also fixes the nesting: the heat's frame comes
// before the frame of the round inside it.
std::vector<FrameFacts> factsOf(const QueueRowPlan& plan)
{
    std::vector<FrameFacts> out;
    for (const auto& f : plan.frames)
        out.push_back({f.kind, f.id, f.start, f.end, f.collapsed, f.summary.has_value(), f.progress.has_value()});
    return out;
}

} // namespace

TEST(QueueTimelineData, SnapshotOfTheRoom)
{
    // The active entry c is at index 2 and carries heat h and round r2, which is where the active
    // heat and round below come from.
    const QueueTimelineData data(roomOf(heatAndSocial(), "c"), QStringLiteral("http://h"), "u1");
    EXPECT_EQ(data.activeIndex(), 2);
    EXPECT_EQ(data.activeHeatId(), "h");
    EXPECT_EQ(data.activeRoundId(), "r2");
    // The active entry c has no social id, so there is no active social group, although the queue
    // does hold a social.
    EXPECT_EQ(data.activeSocialGroupId(), std::nullopt);
    // Round r2 starts at c, index 2. Heat h starts with its first round, at index 0. The social's
    // first entry is d, at index 4.
    EXPECT_EQ(data.firstIndexOfRound("r2"), 2);
    EXPECT_EQ(data.firstIndexOfHeat("h"), 0);
    EXPECT_EQ(data.firstIndexOfSocial("s"), 4);
    EXPECT_EQ(data.firstIndexOfSocial("nope"), -1);
    EXPECT_EQ(data.memberName("u1"), QStringLiteral("Anna"));
    EXPECT_EQ(data.memberName("u2"), QStringLiteral("u2")); // not a member: the raw user id
    // An active id that no entry has gives -1, the same as a lookup of an unknown group.
    EXPECT_EQ(QueueTimelineData(roomOf(heatAndSocial(), "gone"), {}, std::nullopt).activeIndex(), -1);
    // No room at all gives an empty snapshot, so a loop over its rows runs zero times.
    EXPECT_EQ(QueueTimelineData(nullptr, {}, std::nullopt).size(), 0);
}

TEST(QueueTimelineModel, ItemHasOverrides)
{
    // The fades of the cases are measured against these defaults: a fade of 90 s equals the
    // default and is no override, while 60 s is one.
    const auto defaults = protocol::QueueDefaults::fromJson(protocol::field::parse(R"({"fadeStartAtMs":90000,"fadeDurationMs":5000,"defaultSpacerMs":0})"));
    struct Case {
        const char* extra;
        bool isBreak;
        bool expected;
    };
    // Speed has a tolerance around 1: a difference of 0.004 to either side does not count, a
    // difference of 0.006 does. The last row has two values that would each count for a song,
    // which shows that the kind of entry decides first.
    const Case cases[] = {
        {R"({})", false, false},
        {R"({"speedMultiplier":1.004})", false, false},
        {R"({"speedMultiplier":1.006})", false, true},
        {R"({"speedMultiplier":0.994})", false, true},
        {R"({"speedMultiplier":0.996})", false, false},
        {R"({"fadeStartAtMs":90000})", false, false},
        {R"({"fadeStartAtMs":60000})", false, true},
        {R"({"fadeDurationMs":3000})", false, true},
        {R"({"fadeDurationMs":3000,"speedMultiplier":1.3})", true, false}, // a break never
    };
    for (const Case& c : cases) {
        Json json = entryJson({.id = "x", .isBreak = c.isBreak});
        // Merges the case's keys into the top level of the entry, where speed and fades are read,
        // and leaves its track or spacer untouched.
        json.update(protocol::field::parse(c.extra));
        EXPECT_EQ(itemHasOverrides(protocol::QueueItem::fromJson(json), defaults), c.expected) << c.extra;
    }
}

TEST(QueueTimelineModel, FramePlanOfEachPosition)
{
    using K = GroupKind;
    // The vectors hidden and frames hold one element for each of the seven entries, by index. The
    // frames of a hidden row are left empty in the table and are not compared.
    struct Case {
        const char* name;
        CollapsedGroups collapsed;
        std::optional<std::string> active;
        std::vector<bool> hidden;
        std::vector<std::vector<FrameFacts>> frames;
    };
    // Follow heat h through the open case: it starts at row 0, runs through rows 1 and 2 and ends
    // at the break in row 3, with a summary at the start only. Once r1 is collapsed, row 0 stands
    // for a and b, so its round frame is start and end at once and row 1 is hidden. Progress
    // appears only on a collapsed group that holds the active entry: r1 has it with b active, but
    // the collapsed heat has none while e plays.
    const Case cases[] = {
        {"open",
         {},
         "d",
         {false, false, false, false, false, false, false},
         {{{K::heat, "h", true, false, false, true, false}, {K::round, "r1", true, false, false, true, false}},
          {{K::heat, "h", false, false, false, false, false}, {K::round, "r1", false, true, false, false, false}},
          {{K::heat, "h", false, false, false, false, false}, {K::round, "r2", true, false, false, true, false}},
          {{K::heat, "h", false, true, false, false, false}, {K::round, "r2", false, true, false, false, false}},
          {{K::social, "s", true, false, false, true, false}},
          {{K::social, "s", false, true, false, false, false}},
          {}}},
        {"collapsed round r1, active inside it",
         {.rounds = {"r1"}},
         "b",
         {false, true, false, false, false, false, false},
         {{{K::heat, "h", true, false, false, true, false}, {K::round, "r1", true, true, true, true, true}},
          {},
          {{K::heat, "h", false, false, false, false, false}, {K::round, "r2", true, false, false, true, false}},
          {{K::heat, "h", false, true, false, false, false}, {K::round, "r2", false, true, false, false, false}},
          {{K::social, "s", true, false, false, true, false}},
          {{K::social, "s", false, true, false, false, false}},
          {}}},
        {"heat collapsed over a collapsed round: the heat alone",
         {.rounds = {"r1"}, .heats = {"h"}},
         "e",
         {false, true, true, true, false, false, false},
         {{{K::heat, "h", true, true, true, true, false}},
          {},
          {},
          {},
          {{K::social, "s", true, false, false, true, false}},
          {{K::social, "s", false, true, false, false, false}},
          {}}},
        {"collapsed social holding the active entry",
         {.socials = {"s"}},
         "e",
         {false, false, false, false, false, true, false},
         {{{K::heat, "h", true, false, false, true, false}, {K::round, "r1", true, false, false, true, false}},
          {{K::heat, "h", false, false, false, false, false}, {K::round, "r1", false, true, false, false, false}},
          {{K::heat, "h", false, false, false, false, false}, {K::round, "r2", true, false, false, true, false}},
          {{K::heat, "h", false, true, false, false, false}, {K::round, "r2", false, true, false, false, false}},
          {{K::social, "s", true, true, true, true, true}},
          {},
          {}}},
    };
    for (const Case& c : cases) {
        const QueueTimelineData data(roomOf(heatAndSocial(), c.active), {}, "u1");
        for (int i = 0; i < data.size(); ++i) {
            // The position of 30 s gives a collapsed group some progress to show. The table checks
            // only that it is there, not the figure.
            const QueueRowPlan plan = planQueueRow(data, i, c.collapsed, 30'000);
            EXPECT_EQ(plan.hidden, c.hidden[std::size_t(i)]) << c.name << " @" << i;
            // A hidden row draws nothing, so only its hidden flag matters and its frames may be
            // anything.
            if (!plan.hidden) {
                EXPECT_EQ(factsOf(plan), c.frames[std::size_t(i)]) << c.name << " @" << i;
            }
        }
    }
}

TEST(QueueTimelineModel, DimmingAndItsExceptions)
{
    struct Case {
        const char* name;
        CollapsedGroups collapsed;
        std::string active;
        int index;
        bool dimmed;
    };
    // A row is dimmed when all it stands for lies before the active entry. Collapsed r1 in row 0
    // covers indices 0 and 1: with b active (1) it is still playing and stays bright, with c
    // active (2) it is over and dims. The collapsed heat covers 0 to 3, so c keeps it bright and d
    // (4) dims it. An active entry in the middle of a collapsed group must not dim it, although
    // the row's own index is lower.
    const Case cases[] = {
        {"played loose row", {}, "f", 4, true},
        {"active row", {}, "c", 2, false},
        {"later row", {}, "c", 3, false},
        {"collapsed round holding the active song", {.rounds = {"r1"}}, "b", 0, false},
        {"collapsed round wholly played", {.rounds = {"r1"}}, "c", 0, true},
        {"collapsed heat holding the active song", {.heats = {"h"}}, "c", 0, false},
        {"collapsed heat wholly played", {.heats = {"h"}}, "d", 0, true},
        {"collapsed social holding the active song", {.socials = {"s"}}, "e", 4, false},
    };
    for (const Case& c : cases) {
        const QueueTimelineData data(roomOf(heatAndSocial(), c.active), {}, "u1");
        const QueueRowPlan plan = planQueueRow(data, c.index, c.collapsed, 0);
        EXPECT_EQ(plan.dimmed, c.dimmed) << c.name;
    }
}

TEST(QueueTimelineModel, ActionsOfARow)
{
    // The active entry is b in the heat, while social s is the running one, so the two states can
    // be told apart below.
    const QueueTimelineData data(roomOf(heatAndSocial(), "b", "s"), {}, "u1");
    // The playing entry offers neither to be played next nor to be swiped away.
    const QueueRowPlan active = planQueueRow(data, 1, {}, 0);
    EXPECT_TRUE(active.active);
    EXPECT_FALSE(active.offersPlayNext);
    EXPECT_FALSE(active.swipeToRemove);
    // Row 0 is a, the only entry with a random source. It lies before the active entry and still
    // offers to be played next.
    const QueueRowPlan random = planQueueRow(data, 0, {}, 0);
    EXPECT_TRUE(random.offersReroll);
    EXPECT_TRUE(random.offersPlayNext);
    // An assertion, since the lines below index into the frames: 0 is the heat, 1 the round.
    ASSERT_EQ(random.frames.size(), 2u);
    EXPECT_TRUE(random.frames[1].offersReshuffle); // the round's summary reports random songs
    EXPECT_TRUE(random.frames[1].offersSettings);
    EXPECT_TRUE(random.frames[0].offersRemove);
    // A break can be swiped away like a song, but offers no way to be played next, by swipe or by
    // button.
    const QueueRowPlan brk = planQueueRow(data, 3, {}, 0);
    EXPECT_TRUE(brk.isBreak);
    EXPECT_TRUE(brk.swipeToRemove);
    EXPECT_FALSE(brk.swipeToPlayNext);
    EXPECT_FALSE(brk.offersPlayNext);
    const QueueRowPlan social = planQueueRow(data, 4, {}, 0);
    ASSERT_EQ(social.frames.size(), 1u);
    // This comes from the room's active social, not from the active entry, which is b.
    EXPECT_TRUE(social.frames[0].running);
    EXPECT_TRUE(social.frames[0].offersOptions);
    EXPECT_FALSE(planQueueRow(data, 5, {}, 0).frames[0].offersOptions); // only at the frame's start
    // The viewer is u1 and f was added by u2, who is not a member, so the adder is shown by the
    // raw id.
    const QueueRowPlan other = planQueueRow(data, 6, {}, 0);
    EXPECT_FALSE(other.ownItem);
    EXPECT_EQ(other.adderName, QStringLiteral("u2"));
    EXPECT_TRUE(planQueueRow(data, 0, {}, 0).ownItem);
}

TEST(QueueTimelineModel, IdsChangeBookkeeping)
{
    // The book carries over from step to step: each call compares the new ids with those the
    // previous call left in it. The steps therefore cannot be reordered or dropped without
    // changing what the later ones expect.
    QueueRowBook book;
    EXPECT_FALSE(applyQueueIdsChange(book, QStringLiteral("a b c"), std::nullopt, {}).rebuild); // first fill: nothing enters
    EXPECT_TRUE(book.entering.isEmpty());

    // A reorder: nothing added, nothing gone.
    EXPECT_FALSE(applyQueueIdsChange(book, QStringLiteral("c a b"), std::nullopt, {}).rebuild);

    // Someone adds d: it enters.
    auto change = applyQueueIdsChange(book, QStringLiteral("c a b d"), std::nullopt, {});
    EXPECT_TRUE(change.rebuild);
    EXPECT_EQ(change.entered, (QSet<QString>{QStringLiteral("d")}));

    // b is exiting here; the server removes it: it leaves the exiting set. Removed by others: gone at once.
    book.exiting.insert(QStringLiteral("b"));
    change = applyQueueIdsChange(book, QStringLiteral("c d"), std::nullopt, {});
    // Both a and b have left the queue, but only b is reported: gone names those that were exiting
    // here. That a went as well shows only in the known ids.
    EXPECT_EQ(change.gone, (QSet<QString>{QStringLiteral("b")}));
    EXPECT_TRUE(book.exiting.isEmpty());
    EXPECT_EQ(book.knownIds, (QSet<QString>{QStringLiteral("c"), QStringLiteral("d")}));

    // A pending drop of 3 with 1 arrived; another member adds x while the user's u1, u2, u3 arrive:
    // only the user's next two fill placeholders, x animates in, and so does the user's third.
    change = applyQueueIdsChange(book, QStringLiteral("c x u1 u2 u3 d"), PendingDropView{1, 2},
                                 {QStringLiteral("u1"), QStringLiteral("u2"), QStringLiteral("u3")});
    // Four ids are new: x, u1, u2 and u3. The last argument tells which of them are the user's
    // own, so x never takes a placeholder. Two are taken by u1 and u2 in queue order, and the
    // other two new ids animate in.
    EXPECT_EQ(change.arrivals, 2);
    EXPECT_EQ(change.entered, (QSet<QString>{QStringLiteral("x"), QStringLiteral("u3")}));
}

TEST(QueueTimelineModel, QueueAreaRule)
{
    struct Case {
        const char* name;
        QueueAreaInputs in;
        double side;
        double bottom;
        bool list;
        bool openWorkspace;
    };
    // Each breakpoint is tested one pixel below and at its width: 1040 opens the side panel at
    // 330, 1320 widens it to 380. An empty queue closes it even at 1600. An upload lifts the
    // actions from 12 to 60. Opening the workspace is offered only where it can be opened and is
    // not already showing.
    const Case cases[] = {
        {"workspace 1039", {.workspaceMode = true, .width = 1039, .queueLength = 3}, 0, 12, true, false},
        {"workspace 1040", {.workspaceMode = true, .width = 1040, .queueLength = 3}, 330, 12, true, false},
        {"workspace 1319", {.workspaceMode = true, .width = 1319, .queueLength = 3}, 330, 12, true, false},
        {"workspace 1320", {.workspaceMode = true, .width = 1320, .queueLength = 3}, 380, 12, true, false},
        {"workspace, empty queue", {.workspaceMode = true, .width = 1600, .queueLength = 0}, 0, 12, false, false},
        {"room view uploading", {.hasOpenWorkspace = true, .width = 600, .queueLength = 3, .uploading = 1}, 0, 60, true, true},
        {"room view, empty", {.hasOpenWorkspace = true, .width = 600}, 0, 12, false, true},
        {"phone tab", {.width = 390, .queueLength = 3}, 0, 12, true, false},
        {"workspace never offers to open itself", {.workspaceMode = true, .hasOpenWorkspace = true, .width = 900, .queueLength = 1}, 0, 12, true, false},
    };
    for (const Case& c : cases) {
        const QueueAreaPlan plan = planQueueArea(c.in);
        EXPECT_EQ(plan.sidePanelWidth, c.side) << c.name;
        EXPECT_EQ(plan.actionsBottom, c.bottom) << c.name;
        EXPECT_EQ(plan.showsList, c.list) << c.name;
        // The list, guidance, bottom fade, break action and clearing all follow the same
        // condition, so one column of the table stands for five flags.
        EXPECT_EQ(plan.showsGuidance, c.list) << c.name;
        EXPECT_EQ(plan.showsBottomFade, c.list) << c.name;
        EXPECT_EQ(plan.offersAddBreak, c.list) << c.name;
        EXPECT_EQ(plan.canClear, c.list) << c.name;
        EXPECT_EQ(plan.offersOpenWorkspace, c.openWorkspace) << c.name;
    }
    // The pill needs something to lead back to: with following off it shows for an active entry at
    // index 0, but not when the index is -1.
    EXPECT_TRUE(planQueueArea({.queueLength = 2, .follow = false, .activeIndex = 0}).showFollowPill);
    EXPECT_FALSE(planQueueArea({.queueLength = 2, .follow = false, .activeIndex = -1}).showFollowPill);
    EXPECT_EQ(planQueueArea({.width = 419}).rowLayout.tier, ui::QueueRowTier::compact);
    EXPECT_EQ(planQueueArea({.width = 620}).rowLayout.tier, ui::QueueRowTier::full);
}
