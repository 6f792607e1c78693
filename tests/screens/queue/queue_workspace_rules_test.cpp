// The queue workspace's rules from tables: the summary bar's figures, the structure list (heats and
// the rounds outside them in queue order, the playing group's progress), the entry after the active
// one, and the side panel's entry titles and second lines.
#include "screens/queue/queue_workspace_rules.h"

#include "protocol/json_fields.h"
#include "util/library/bidi.h"

#include <gtest/gtest.h>

namespace queue_workspace_rules_test { // a batched build compiles this file with others

using namespace fc;
using namespace fc::screens;
using protocol::Json;

namespace {

using Group = QueueWorkspaceGroup;

// One queue entry in short form. The default length of 200 s shows as 3:20, which makes the sums
// in the tables easy to follow. The names of the round and the heat are separate from their ids,
// so a group can be left without one.
struct Entry {
    std::string id;
    std::optional<std::string> round = std::nullopt;
    std::optional<std::string> heat = std::nullopt;
    std::int64_t ms = 200'000; // a song's length, a break's length
    bool isBreak = false;
    std::optional<std::string> roundName = std::nullopt;
    std::optional<std::string> heatName = std::nullopt;
};

// Writes a song's JSON. Without a length the key is left out, which is a different input from a
// length of 0.
Json songJson(const std::string& id, const std::string& title, std::optional<std::int64_t> ms)
{
    Json track = {{"source", "upload"}, {"id", "t-" + id}, {"userId", "u1"}, {"sortOrder", 1},
                  {"blobSha", std::string(64, 'a')}, {"title", title}, {"createdAt", 0}};
    if (ms)
        track["durationMs"] = *ms;
    return {{"id", id}, {"addedByUserId", "u1"}, {"addedAt", 0}, {"kind", "track"}, {"track", track}};
}

// Writes a break's JSON. Without a spacer the entry is still of the kind "spacer" but has no
// settings, which is the case "a break without settings" further down.
Json breakJson(const std::string& id, std::optional<Json> spacer)
{
    Json item = {{"id", id}, {"addedByUserId", "u1"}, {"addedAt", 0}, {"kind", "spacer"}};
    if (spacer)
        item["spacer"] = *spacer;
    return item;
}

protocol::Ptr<protocol::QueueItem> itemOf(const Json& json) { return std::make_shared<const protocol::QueueItem>(protocol::QueueItem::fromJson(json)); }

QueueList queueOf(const std::vector<Entry>& entries)
{
    QueueList queue;
    for (const Entry& e : entries) {
        Json item = e.isBreak ? breakJson(e.id, Json{{"durationMs", e.ms}}) : songJson(e.id, "Song " + e.id, e.ms);
        // The check is for a set value, not for a non-empty one, so an empty round id does reach
        // the model. The queue with entry e needs that.
        if (e.round)
            item["roundInstanceId"] = *e.round;
        if (e.heat)
            item["heatInstanceId"] = *e.heat;
        if (e.roundName)
            item["roundName"] = *e.roundName;
        if (e.heatName)
            item["heatName"] = *e.heatName;
        queue.push_back(itemOf(item));
    }
    return queue;
}

} // namespace

namespace fc::screens {
std::ostream& operator<<(std::ostream& out, const QueueWorkspaceGroup& g)
{
    return out << (g.icon == QueueWorkspaceGroup::Icon::heat ? "heat '" : "round '") << g.title.toStdString() << "' '"
               << g.detail.toStdString() << "'" << (g.active ? " active" : "");
}
std::ostream& operator<<(std::ostream& out, const QueueWorkspaceSummary& s)
{
    return out << s.songs << " songs " << s.breaks << " breaks " << s.rounds << " rounds " << s.heats << " heats " << s.total << " ms";
}
} // namespace fc::screens

TEST(QueueWorkspaceRulesTest, SummaryAndStructureOfEachQueue)
{
    struct Case {
        const char* name;
        std::vector<Entry> queue;
        std::optional<std::string> active;
        // The position inside the active entry, not inside its group. The lengths of the group's
        // earlier entries come on top of it.
        std::int64_t positionMs;
        QueueWorkspaceSummary summary;
        std::vector<Group> groups;
    };
    // Five 3:20 songs and two 30 s breaks without plans.
    std::vector<Entry> plain;
    // The breaks follow songs 2 and 4, so the total is 5 × 200 s + 2 × 30 s = 1,060 s.
    for (int i = 1; i <= 5; ++i) {
        plain.push_back({.id = "s" + std::to_string(i)});
        if (i == 2 || i == 4)
            plain.push_back({.id = "b" + std::to_string(i), .ms = 30'000, .isBreak = true});
    }
    // A heat of two rounds (2 + 1 songs, a break between them), then a loose song.
    const std::vector<Entry> heat = {
        {.id = "a", .round = "r1", .heat = "h1", .heatName = "Final"},
        {.id = "b", .round = "r1", .heat = "h1"},
        {.id = "x", .heat = "h1", .ms = 20'000, .isBreak = true},
        {.id = "c", .round = "r2", .heat = "h1"},
        {.id = "z"},
    };
    // Round A (two songs), a loose song, round B (one song), an empty round id, and a late member
    // of round A, which adds no second line.
    const std::vector<Entry> rounds = {
        {.id = "a1", .round = "rA", .roundName = "Waltz round"},
        {.id = "a2", .round = "rA"},
        {.id = "loose"},
        {.id = "b1", .round = "rB"},
        {.id = "e", .round = ""},
        {.id = "a3", .round = "rA", .ms = 100'000},
    };
    // The heat lasts 3 × 200 s + 20 s = 620 s, or 10:20, and its break x counts although it is in
    // no round. With b at 30 s, a's 200 s come first: 230 s, or 3:50. Round A takes in the late
    // a3: 200 + 200 + 100 = 500 s, or 8:20, with 3 dances. The empty round id makes no round, so
    // the summary counts 2, but its song counts among the 6. A group without a name is listed as
    // "Round".
    const Case cases[] = {
        {"5 songs and 2 breaks without plans", plain, std::nullopt, 0, {5, 2, 0, 0, 1'060'000}, {}},
        {"one song", {{.id = "only"}}, std::nullopt, 0, {1, 0, 0, 0, 200'000}, {}},
        {"an empty queue", {}, std::nullopt, 0, {}, {}},
        {"a heat of two rounds: only the heat is listed", heat, std::nullopt, 0, {4, 1, 2, 1, 820'000},
         {{Group::Icon::heat, "Final", "2 rounds \u00b7 3 dances \u00b7 10:20", false}}},
        {"the heat plays: its progress", heat, "b", 30'000, {4, 1, 2, 1, 820'000},
         {{Group::Icon::heat, "Final", "2 rounds \u00b7 3 dances \u00b7 3:50 / 10:20", true}}},
        {"a round 1 min in is highlighted with its progress; others show their totals", rounds, "a1", 60'000, {6, 0, 2, 0, 1'100'000},
         {{Group::Icon::round, "Waltz round", "3 dances \u00b7 1:00 / 8:20", true}, {Group::Icon::round, "Round", "1 dance \u00b7 3:20", false}}},
        {"a loose song plays: no group is highlighted", rounds, "loose", 60'000, {6, 0, 2, 0, 1'100'000},
         {{Group::Icon::round, "Waltz round", "3 dances \u00b7 8:20", false}, {Group::Icon::round, "Round", "1 dance \u00b7 3:20", false}}},
        {"an active id not in the queue", rounds, "gone", 60'000, {6, 0, 2, 0, 1'100'000},
         {{Group::Icon::round, "Waltz round", "3 dances \u00b7 8:20", false}, {Group::Icon::round, "Round", "1 dance \u00b7 3:20", false}}},
        {"a round of songs without length: no time", {{.id = "n", .round = "r", .ms = 0}}, std::nullopt, 0, {1, 0, 1, 0, 0},
         {{Group::Icon::round, "Round", "1 dance", false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QueueList queue = queueOf(c.queue);
        // The summary does not depend on what is playing, so it takes only the queue. The groups
        // need the active entry and its position as well.
        EXPECT_EQ(summarizeQueueWorkspace(queue), c.summary);
        EXPECT_EQ(queueWorkspaceGroups(queue, c.active, c.positionMs), c.groups);
    }

    // Fifteen rounds are all listed, in queue order (the side panel shows the first twelve).
    std::vector<Entry> many;
    // Every song gets a round of its own, so the number of groups equals the number of songs.
    for (int i = 1; i <= 15; ++i)
        many.push_back({.id = "m" + std::to_string(i), .round = "r" + std::to_string(i), .roundName = "R" + std::to_string(i)});
    const std::vector<Group> groups = queueWorkspaceGroups(queueOf(many), std::nullopt, 0);
    // An assertion, because front and back need at least one group.
    ASSERT_EQ(groups.size(), 15u);
    EXPECT_EQ(groups.front().title, "R1");
    EXPECT_EQ(groups.back().title, "R15");
}

TEST(QueueWorkspaceRulesTest, DetailTextsCountZeroAndTakeTheProgressOnlyFromOneMillisecond)
{
    // Sets only the fields a round's detail text depends on here. The others keep their defaults.
    const auto round = [](int songs, std::int64_t total) {
        RoundGroupSummary summary;
        summary.songs = songs;
        summary.total = total;
        return summary;
    };
    // Rounds and songs are set by hand and need not fit together, so a heat of no rounds at all
    // can be tested too.
    const auto heat = [](int rounds, int songs, std::int64_t total) {
        HeatGroupSummary summary;
        summary.rounds = rounds;
        summary.songs = songs;
        summary.total = total;
        return summary;
    };
    // A count of zero is still written, in the plural, while a total of zero leaves the time out.
    EXPECT_EQ(workspaceRoundDetail(round(0, 0), std::nullopt), "0 dances");
    // Progress with a total of 0 is passed over and the summary's own 90 s are shown as 1:30.
    EXPECT_EQ(workspaceRoundDetail(round(1, 90'000), GroupProgress{0, 0}), "1 dance \u00b7 1:30");
    // With real progress both figures come from it: the total reads 0:01 from its 1,000 ms, not
    // 1:30 from the summary. The 500 ms also read 0:01, so a half second is not cut off to 0:00.
    EXPECT_EQ(workspaceRoundDetail(round(2, 90'000), GroupProgress{500, 1'000}), "2 dances \u00b7 0:01 / 0:01");
    EXPECT_EQ(workspaceHeatDetail(heat(0, 0, 0), std::nullopt), "0 rounds \u00b7 0 dances");
    // The singular is chosen for each count by itself: one round next to four dances.
    EXPECT_EQ(workspaceHeatDetail(heat(1, 4, 600'000), std::nullopt), "1 round \u00b7 4 dances \u00b7 10:00");
}

TEST(QueueWorkspaceRulesTest, TheNextEntryFollowsTheActiveOneOrIsTheFirst)
{
    const QueueList queue = queueOf({{.id = "a"}, {.id = "b"}, {.id = "c"}});
    struct Case {
        const char* name;
        int active;
        const char* next; // null: nothing
    };
    // Index -1 needs no branch of its own in the reader's mind: the next entry is at the index
    // plus one, so -1 leads to a at 0. From index 2 on there is no entry left in a queue of three,
    // and an index far past the end gives nothing as well.
    const Case cases[] = {
        {"nothing active: the first", -1, "a"},
        {"the first active", 0, "b"},
        {"the last active: nothing", 2, nullptr},
        {"past the end", 7, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto next = nextQueueItem(queue, c.active);
        // A missing entry becomes "-" on both sides, so a failure prints two readable ids and a
        // null is never dereferenced. No entry in the queue has that id.
        EXPECT_EQ(next ? next->id() : std::string("-"), c.next ? std::string(c.next) : std::string("-"));
    }
    // With an empty queue the first entry does not exist either.
    EXPECT_EQ(nextQueueItem({}, -1), nullptr);
    // The next row's text with the last entry active.
    EXPECT_EQ(queueWorkspaceItemTitle(nextQueueItem(queue, 2).get()), "Nothing queued");
}

TEST(QueueWorkspaceRulesTest, TitlesAndSecondLinesOfEntries)
{
    // Starts from a song without a length and sets the given fields inside its track, so each case
    // holds exactly the details it names.
    const auto songWith = [](const std::string& title, const Json& fields) {
        Json item = songJson("s", title, std::nullopt);
        for (const auto& [key, value] : fields.items())
            item["track"][key] = value;
        return itemOf(item);
    };
    // The entry still says it is a track, but the song itself is missing. It must get a title
    // without the track being read.
    Json noTrack = songJson("s", "x", std::nullopt);
    noTrack.erase("track");
    // The tempo is expected in the same isolated form the subtitle uses, so the text is compared
    // with its direction marks included.
    const QString tempo = bidiIsolateValue(128);
    struct Case {
        const char* name;
        protocol::Ptr<protocol::QueueItem> item;
        QString title;
        // No value means there is no second line at all, which is not the same as an empty one.
        std::optional<QString> subtitle;
    };
    // For a clap break the length is a maximum: 0 ms reads "No max wait", 45 s reads "Max 0:45".
    // For other breaks it is the length itself. Zero beeps are left out and one beep is singular.
    // For the song, the manual 127.6 wins over the detected 120 and rounds to 128. Parts that are
    // missing or empty, such as the artist of "Tango", drop out together with their separator.
    const Case cases[] = {
        {"nothing", nullptr, "Nothing queued", std::nullopt},
        {"a clap break of 0 ms with 4 beeps", itemOf(breakJson("b", Json{{"durationMs", 0}, {"mode", "clap"}, {"countInBeeps", 4}})),
         "Clap break", "No max wait \u00b7 4 beeps"},
        {"a silent 90 s break with 1 beep", itemOf(breakJson("b", Json{{"durationMs", 90'000}, {"mode", "silent"}, {"countInBeeps", 1}})),
         "Break", "1:30 \u00b7 1 beep"},
        {"a clap break with a maximum", itemOf(breakJson("b", Json{{"durationMs", 45'000}, {"mode", "clap"}})), "Clap break", "Max 0:45"},
        {"a break without a mode", itemOf(breakJson("b", Json{{"durationMs", 30'000}, {"countInBeeps", 0}})), "Break", "0:30"},
        {"a break without settings", itemOf(breakJson("b", std::nullopt)), "Break", "0:00"},
        {"a song with artist, tempo and length", songWith("Moon River", {{"artist", "Andy"}, {"detectedBpm", 120.0}, {"manualBpm", 127.6}, {"durationMs", 200'000}}),
         "Moon River", "Andy \u00b7 " + tempo + " \u00b7 3:20"},
        {"a song with an empty artist and only a length", songWith("Tango", {{"artist", ""}, {"durationMs", 61'000}}), "Tango", "1:01"},
        {"a song with nothing to say", songWith("Bare", Json::object()), "Bare", std::nullopt},
        {"a song without a title", songWith("", {{"detectedBpm", 128.0}}), "Song", tempo},
        {"an entry without its song", itemOf(noTrack), "Song", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The functions take a plain pointer and accept null, which is what the first case hands
        // them.
        EXPECT_EQ(queueWorkspaceItemTitle(c.item.get()), c.title);
        EXPECT_EQ(queueWorkspaceItemSubtitle(c.item.get()), c.subtitle);
    }
}
} // namespace queue_workspace_rules_test
