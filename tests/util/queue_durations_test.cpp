// The queue's durations and group summaries from tables: the m:ss texts and their rounding, how long
// an entry counts, the run and whole-group summaries, a group's progress and its header time.
#include "util/queue_durations.h"

#include "protocol/json_fields.h"

#include <gtest/gtest.h>

using namespace fc;
using protocol::QueueItem;

namespace {

// Describes one queue row for the tests, which make() turns into JSON and parses into a QueueItem,
// and queueOf() strings into a list whose indexes the summary calls use. Each test then compares a
// whole summary or text with worked-out totals. Rows name only the fields they care about and
// leave the rest at these defaults, so a plain entry is a 180'000 ms song in no group. Designated
// initializers must follow the declaration order, so moving a field here breaks the rows below.
struct Entry {
    std::string id;
    std::optional<std::int64_t> durationMs = 180'000; // the song's own length; none: unknown
    bool isBreak = false;
    std::optional<std::string> round = std::nullopt;
    std::optional<std::string> heat = std::nullopt;
    std::optional<std::string> social = std::nullopt;
    std::optional<std::int64_t> fadeStart = std::nullopt;
    std::optional<std::int64_t> fadeLength = std::nullopt;
    std::optional<double> speed = std::nullopt;
    bool random = false;
    std::optional<std::string> name = std::nullopt; // round, heat or social name, as given
};

// Goes through QueueItem::fromJson instead of setting fields, so an empty optional becomes a
// missing key, not a null or a zero.
protocol::Ptr<QueueItem> make(const Entry& e)
{
    protocol::Json json = {{"id", e.id}, {"addedByUserId", "u1"}, {"addedAt", 0}, {"kind", e.isBreak ? "spacer" : "track"}};
    if (e.isBreak) {
        // A break without a length is written as 0 ms, while a song without one gets no durationMs
        // key at all.
        json["spacer"] = {{"durationMs", e.durationMs.value_or(0)}};
    } else {
        json["track"] = {{"source", "upload"}, {"id", "t-" + e.id}, {"userId", "u1"}, {"sortOrder", 1}, {"blobSha", std::string(64, 'a')},
                         {"title", "Song " + e.id}, {"createdAt", 0}};
        if (e.durationMs)
            json["track"]["durationMs"] = *e.durationMs;
    }
    // The one name field goes to whichever groups the entry belongs to; an entry in both a round
    // and a heat would give both the same name.
    if (e.round) {
        json["roundInstanceId"] = *e.round;
        if (e.name)
            json["roundName"] = *e.name;
    }
    if (e.heat) {
        json["heatInstanceId"] = *e.heat;
        if (e.name)
            json["heatName"] = *e.name;
    }
    if (e.social) {
        json["socialInstanceId"] = *e.social;
        if (e.name)
            json["socialName"] = *e.name;
    }
    if (e.fadeStart)
        json["fadeStartAtMs"] = *e.fadeStart;
    if (e.fadeLength)
        json["fadeDurationMs"] = *e.fadeLength;
    if (e.speed)
        json["speedMultiplier"] = *e.speed;
    // The random source is added beside the track, so such an entry still has its title and its
    // 180'000 ms.
    if (e.random)
        json["randomSource"] = {{"kind", "folder"}, {"ownerId", "u1"}};
    return std::make_shared<const QueueItem>(QueueItem::fromJson(json));
}

QueueList queueOf(const std::vector<Entry>& entries)
{
    QueueList list;
    for (const Entry& e : entries)
        list.push_back(make(e));
    return list;
}

} // namespace

TEST(QueueDurations, FormatDurationRoundsToTheNearestSecond)
{
    // Halves round up, not to the even second: 2'500 ms gives 0:03. Rounding comes before the
    // split into minutes, so 59'500 ms carries over to 1:00 instead of showing 0:60. Minutes run
    // on past the hour, and negative lengths show as 0:00.
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "0:00"},      {499, "0:00"},       {500, "0:01"},        {1'500, "0:02"},      {2'500, "0:03"},
        {59'499, "0:59"}, {59'500, "1:00"},    {754'000, "12:34"},   {3'600'000, "60:00"}, {-1, "0:00"},
        {-90'000, "0:00"}};
    for (const auto& [ms, text] : cases)
        EXPECT_EQ(formatDuration(ms), QString::fromLatin1(text)) << ms;
    // The variant for seconds rounds by the same rule: 65.4 s drops to 1:05 and 0.5 s rises to
    // 0:01.
    const std::pair<double, const char*> seconds[] = {{65.4, "1:05"}, {600, "10:00"}, {0, "0:00"}, {0.5, "0:01"}, {-3, "0:00"}};
    for (const auto& [s, text] : seconds)
        EXPECT_EQ(formatDurationSec(s), QString::fromLatin1(text)) << s;
}

TEST(QueueDurations, TimelineLengthOfAnEntry)
{
    // A fade cuts the entry only when both its start and its length are set: 90'000 + 5'000 =
    // 95'000 ms. Speed does not shorten the timeline: at 1.2 the song would play for 150'000 ms,
    // yet it counts 180'000. An unknown length counts as 0.
    const std::pair<Entry, std::int64_t> cases[] = {
        {{.id = "fade", .fadeStart = 90'000, .fadeLength = 5'000}, 95'000},
        {{.id = "fade-start-only", .fadeStart = 90'000}, 180'000},
        {{.id = "fast", .speed = 1.2}, 180'000},
        {{.id = "unknown", .durationMs = std::nullopt}, 0},
        {{.id = "break", .durationMs = 12'000, .isBreak = true}, 12'000},
    };
    for (const auto& [entry, ms] : cases)
        EXPECT_EQ(queueItemTimelineMs(*make(entry)), ms) << entry.id;
}

TEST(QueueDurations, RoundSummaryCoversTheRunOrTheWholeGroup)
{
    // Members at 2, 3, 4 and 9; the one at 3 is a break, the one at 9 drawn at random.
    const QueueList queue = queueOf({{.id = "0"},
                                     {.id = "1"},
                                     {.id = "2", .round = "r", .name = "Standard"},
                                     {.id = "3", .durationMs = 10'000, .isBreak = true, .round = "r"},
                                     {.id = "4", .durationMs = std::nullopt, .round = "r"},
                                     {.id = "5"},
                                     {.id = "6"},
                                     {.id = "7"},
                                     {.id = "8"},
                                     {.id = "9", .round = "r", .random = true}});
    // The run ends at entry 5, so entry 9 is left out. The break adds its 10'000 ms but is no
    // song; entry 4 is a song of unknown length and adds 0 ms: two songs, 180'000 + 10'000.
    EXPECT_EQ(summarizeRoundGroup(queue, 2, "r"), (RoundGroupSummary{"Standard", false, 2, 190'000}));
    // With the last argument true the start index has no effect. Entry 9 joins in, which makes
    // three songs and 370'000 ms and turns the flag true.
    for (const int start : {0, 2, 7})
        EXPECT_EQ(summarizeRoundGroup(queue, start, "r", true), (RoundGroupSummary{"Standard", true, 3, 370'000})) << start;
    // A start that is not a member does not end the scan by itself; the next non-member does.
    EXPECT_EQ(summarizeRoundGroup(queue, 1, "r"), (RoundGroupSummary{"Standard", false, 2, 190'000}));
    // Entry 0 is passed over as the start, then entry 1, also no member, ends the scan before it
    // reaches the round at 2.
    EXPECT_EQ(summarizeRoundGroup(queue, 0, "r").songs, 0);
    // A group without members still gets a usable name, the default "Round".
    EXPECT_EQ(summarizeRoundGroup(queue, 0, "missing", true), (RoundGroupSummary{"Round", false, 0, 0}));
}

TEST(QueueDurations, HeatCountsDistinctRoundsAndSocialHasDefaultName)
{
    // Rounds are r1, shared by a and b, and r2, held only by the break d, so two in all; c and e
    // have no round and add none. The heat's name is found on e, its last member, so the search
    // must not stop at the first one.
    const QueueList queue = queueOf({{.id = "a", .round = "r1", .heat = "h"},
                                     {.id = "b", .round = "r1", .heat = "h"},
                                     {.id = "c", .heat = "h"},
                                     {.id = "d", .durationMs = 5'000, .isBreak = true, .round = "r2", .heat = "h"},
                                     {.id = "e", .heat = "h", .name = "Final"},
                                     {.id = "s", .social = "s1"}});
    const HeatGroupSummary heat = summarizeHeatGroup(queue, 0, "h");
    EXPECT_EQ(heat, (HeatGroupSummary{"Final", 2, 4, 4 * 180'000 + 5'000}));
    // Index 5 is where the social's only entry stands; the run has to start there, as the entries
    // before it are not members.
    EXPECT_EQ(summarizeSocialGroup(queue, 5, "s1"), (SocialGroupSummary{"Social", 1, 180'000}));
    EXPECT_EQ(summarizeHeatGroup(queue, 0, "none").name, QStringLiteral("Heat"));
}

TEST(QueueDurations, GroupProgress)
{
    const QueueList queue = queueOf({{.id = "a", .round = "r"},
                                     {.id = "x"},
                                     {.id = "b", .round = "r"},
                                     {.id = "zero", .durationMs = std::nullopt, .round = "r"},
                                     {.id = "c", .durationMs = 200'000, .round = "r"},
                                     {.id = "d", .round = "r"}});
    // An item without a round holds an empty optional, which never equals "r".
    const auto inRound = [](const QueueItem& item) { return item.roundInstanceId() == std::optional<std::string>("r"); };
    // The members a, b and d count 180'000 ms each and c counts 200'000; x is outside the round
    // and "zero" has no known length.
    const std::int64_t total = 180'000 * 3 + 200'000;
    struct Case {
        std::optional<std::string> active;
        std::int64_t position;
        std::optional<GroupProgress> expected;
    };
    // Elapsed time is the sum of the members before the active entry plus the position within it,
    // held between 0 and its length. For c at 60'000: a and b give 360'000, "zero" gives 0, so
    // 420'000. For x only a counts, since its own position is not group time. No active entry, or
    // one not in the queue, gives no progress.
    const Case cases[] = {
        {"c", 60'000, GroupProgress{420'000, total}},
        {"c", 999'000, GroupProgress{560'000, total}}, // past the entry's length: its full length
        {"c", -5, GroupProgress{360'000, total}},
        {"a", 0, GroupProgress{0, total}},
        {"x", 10'000, GroupProgress{180'000, total}}, // not a member itself
        {std::nullopt, 0, std::nullopt},
        {"gone", 0, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(summarizeGroupProgress(queue, c.active, c.position, inRound), c.expected) << c.active.value_or("-");
    // A group whose total is 0 ms has no progress, even though its member is the one compared
    // against and a is active.
    EXPECT_EQ(summarizeGroupProgress(queue, "a", 0, [](const QueueItem& i) { return i.id() == "zero"; }), std::nullopt);
}

TEST(QueueDurations, GroupTimeText)
{
    EXPECT_EQ(groupTimeText(0, std::nullopt), std::nullopt);
    EXPECT_EQ(groupTimeText(65'000, std::nullopt), QStringLiteral("1:05"));
    // With progress given, the first argument no longer shows: 185'000 and 760'000 ms make the
    // text, not 65'000.
    EXPECT_EQ(groupTimeText(65'000, GroupProgress{185'000, 760'000}), QStringLiteral("3:05 / 12:40"));
    // A total of 0 gives no text, just as a zero length without progress does above.
    EXPECT_EQ(groupTimeText(0, GroupProgress{0, 0}), std::nullopt);
}
