// The dance row's and the social pill's rules from tables: whose library the row offers, the chip
// menu's rows, the landing values, the fading edges and their mask, and what the pill reads.
#include "screens/dances/dance_row_rules.h"

#include <gtest/gtest.h>

namespace dance_row_rules_test { // a batched build compiles this file with others

using namespace fc;
using namespace fc::screens;

namespace {

// The library has an owner but no folders or tracks, because the choice of library tested below
// turns on who owns it and not on what it holds.
protocol::Ptr<protocol::Library> library(const std::string& owner)
{
    return std::make_shared<const protocol::Library>(protocol::Library::Fields{.userId = owner, .folders = {}, .tracks = {}});
}

// Ties a track entry to a social run through its instance id and carries the label that run gave
// it. Both matter to the pill: the instance id says which run the entry belongs to, the label
// which dance it was drawn for.
protocol::Ptr<protocol::QueueItem> socialItem(const std::string& id, const std::string& instance, std::optional<std::string> label)
{
    return std::make_shared<const protocol::QueueItem>(protocol::QueueItem::Fields{
        .id = id, .addedByUserId = "bob", .addedAt = 0, .kind = protocol::QueueItemKind::track, .socialInstanceId = instance,
        .socialLabel = std::move(label)});
}

// With no social given, activeSocial stays null, which is how a room without a running social
// looks. The queue is empty unless a test needs entries that speak for the social.
protocol::Ptr<protocol::Room> roomWith(std::optional<protocol::ActiveSocial::Fields> social, protocol::PtrList<protocol::QueueItem> queue = {})
{
    return std::make_shared<const protocol::Room>(protocol::Room::Fields{
        .id = "room-1",
        .name = "Friday",
        .hostUserId = "ana",
        .masterDeviceId = "d",
        .masterConnId = "c",
        .createdAt = 0,
        .members = {},
        .queue = std::move(queue),
        .playbackMode = protocol::PlaybackMode::play_all,
        .playing = false,
        .queueDefaults = std::make_shared<const protocol::QueueDefaults>(
            protocol::QueueDefaults::Fields{.fadeStartAtMs = 0, .fadeDurationMs = 0, .defaultSpacerMs = 0}),
        .activeSocial = social ? std::make_shared<const protocol::ActiveSocial>(*social) : nullptr});
}

// Builds a template with a single folder slot by going through fromJson, so its fields are read
// the way received JSON is. The slot's label is the dance; the template's name is independent of
// it, and the pill test relies on setting the two separately.
protocol::Ptr<protocol::SocialTemplate> social(const std::string& id, const std::string& name, const std::string& label)
{
    protocol::Json json = protocol::field::parse(R"({"userId":"ana","sortOrder":1,"createdAt":1,"updatedAt":1,"slots":[
        {"id":"s1","templateId":"","position":1,"label":"","source":{"kind":"folder","folderId":"f1"},"createdAt":1}]})");
    // Set on the parsed object rather than spliced into the text, so a name or label needs no JSON
    // escaping.
    json["id"] = id;
    json["name"] = name;
    json["slots"][0]["label"] = label;
    return std::make_shared<const protocol::SocialTemplate>(protocol::SocialTemplate::fromJson(json));
}

} // namespace

// The member picked and the library at hand can disagree while a load is under way. The result
// then has a null library but already names the picked member, so the previous owner's dances are
// never offered under the new one. An absent owner id in the result means the user's own library,
// also when the user picked their own avatar.
TEST(DanceLibraryOf, TheOwnLibraryUnlessAnotherMembersLoadedLibraryIsViewed)
{
    const auto own = library("ana");
    const auto bobs = library("bob");
    const ViewedLibraryState bobView{.library = bobs, .ownerId = "bob", .ownerName = "Bob", .canWrite = false, .isOwn = false};
    const ViewedLibraryState ownView{.library = own, .ownerId = "ana", .ownerName = "Ana", .canWrite = true, .isOwn = true};
    const struct {
        const char* name;
        std::optional<std::string> viewed;
        std::optional<ViewedLibraryState> state;
        DanceLibrary expected;
    } cases[] = {
        {"own library", std::nullopt, ownView, {own, std::nullopt}},
        {"own avatar picked", "ana", ownView, {own, std::nullopt}},
        {"member loaded", "bob", bobView, {bobs, "bob"}},
        {"member still loading", "bob", std::nullopt, {nullptr, "bob"}},
        {"member, the own library still shown", "bob", ownView, {nullptr, "bob"}},
        {"another member's library still shown", "cleo", bobView, {nullptr, "cleo"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(danceLibraryOf("ana", c.viewed, c.state, own), c.expected) << c.name;
    // With no user, no view and no library, the result takes the own-library form with a null
    // library.
    EXPECT_EQ(danceLibraryOf(std::nullopt, std::nullopt, std::nullopt, nullptr), (DanceLibrary{nullptr, std::nullopt}));
}

TEST(DanceMenuRows, KeepPlayingInTheOwnLibraryPlayThreeInAMembers)
{
    const DanceChoice waltz{.folder = std::make_shared<const protocol::Folder>(
                                protocol::Folder::Fields{.id = "f1", .userId = "ana", .name = "Waltz", .sortOrder = 1}),
                            .songCount = 4,
                            .dance = QStringLiteral("Waltz"),
                            .qualifier = QStringLiteral("Smooth")};
    const auto own = danceMenuRows(waltz, true);
    // Asserted rather than expected, since the lines below index up to the third row.
    ASSERT_EQ(own.size(), 3u);
    EXPECT_EQ(own[0].title, QStringLiteral("Play now"));
    EXPECT_EQ(own[0].hint, QStringLiteral("Starts a random Waltz right away")) << "the plain name, never the qualifier";
    EXPECT_EQ(own[1].title, QStringLiteral("Keep playing Waltz"));
    EXPECT_EQ(own[1].hint, QStringLiteral("Another Waltz after each one, until you stop it"));
    EXPECT_EQ(own[2].title, QStringLiteral("Open folder"));
    const auto member = danceMenuRows(waltz, false);
    EXPECT_EQ(member[1].title, QStringLiteral("Play three Waltz songs next"));
    EXPECT_EQ(member[1].hint, std::nullopt);
    // The row keeps the keepPlaying action although its title promises three songs, so the action
    // value alone does not tell the two wordings apart.
    EXPECT_EQ(member[1].action, DanceMenuAction::keepPlaying);
}

TEST(LandingValue, AddingWhilePendingAddedWhenDone)
{
    // Idle gives no value at all, which is different from an empty text.
    EXPECT_EQ(landingValue(ChipLanding::idle), std::nullopt);
    EXPECT_EQ(landingValue(ChipLanding::pending), QStringLiteral("Adding\u2026"));
    EXPECT_EQ(landingValue(ChipLanding::done), QStringLiteral("Added"));
}

// Each index is a place in the new order and its value the old place, so the entries that may stay
// form the longest rising run of values. For {1, 2, 3, 0} that is 1, 2, 3, and only the last entry
// moves. An entry without an old place is new and never stays.
TEST(KeptInPlace, TheLongestRunInOrderStaysAndOnlyTheOthersMove)
{
    using Places = std::vector<std::optional<std::size_t>>;
    const std::optional<std::size_t> none;
    struct Case {
        const char* what;
        Places places; // where each entry of the new order stands now
        std::vector<bool> stays;
    };
    // Where two runs are equally long, the expected one ends on the smaller old places: {0, 2, 1,
    // 3} keeps 0, 1, 3 rather than 0, 2, 3, and {2, 1, 0} keeps the 0. Gaps left by removed
    // entries do not matter, only the order does.
    const Case cases[] = {
        {"nothing", {}, {}},
        {"the same order", {0, 1, 2, 3}, {true, true, true, true}},
        {"one moved from the front to the back", {1, 2, 3, 0}, {true, true, true, false}},
        {"one moved from the back to the front", {3, 0, 1, 2}, {false, true, true, true}},
        {"two swapped", {0, 2, 1, 3}, {true, false, true, true}},
        {"new entries between, and one gone", {none, 0, none, 2, 3}, {false, true, false, true, true}},
        {"all new", {none, none}, {false, false}},
        {"reversed: one stays", {2, 1, 0}, {false, false, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<bool> stays = keptInPlace(c.places);
        EXPECT_EQ(stays, c.stays);
        // What stays is in its old order.
        std::optional<std::size_t> last;
        for (std::size_t i = 0; i < stays.size(); ++i) {
            if (!stays[i])
                continue;
            // Stops here if a new entry is marked as staying, because the next line reads its old
            // place.
            ASSERT_TRUE(c.places[i]);
            // Strictly rising, so two entries cannot both claim one old place.
            EXPECT_TRUE(!last || *last < *c.places[i]);
            last = c.places[i];
        }
    }
}

TEST(FadingEdges, EachEdgeFadesOver32pxWhileContentLiesBeyondIt)
{
    // The flags are left then right on screen. Right to left, the start lies at the right, so at
    // offset 0 the hidden content is on the left and that edge fades. Half a pixel of hidden
    // content is too little to fade: offset 0.5 in a range of 0 to 1 gives neither edge.
    const struct {
        const char* name;
        double offset, min, max;
        bool rtl;
        FadingEdgeFlags expected;
    } edges[] = {
        {"wider than its content", 0, 0, 0, false, {false, false}},
        {"at the start", 0, 0, 300, false, {false, true}},
        {"in the middle", 150, 0, 300, false, {true, true}},
        {"at the end", 300, 0, 300, false, {true, false}},
        {"half a pixel either side", 0.5, 0, 1, false, {false, false}},
        {"right to left, at the start", 0, 0, 300, true, {true, false}},
    };
    for (const auto& c : edges)
        EXPECT_EQ(fadingEdgesFor(c.offset, c.min, c.max, c.rtl), c.expected) << c.name;

    // The inner stops are 32 divided by the width, and its mirror: 32 / 400 gives 0.08 and 0.92.
    // The share is capped at 0.5, otherwise a width of 40 would give 0.8 and 0.2 and the stops
    // would cross. Stops stay put whichever edges fade; only the outer alpha values drop to 0.
    const struct {
        const char* name;
        double width;
        FadingEdgeFlags edges;
        FadeMask expected;
    } masks[] = {
        {"no fades", 400, {false, false}, {{0, 0.08, 0.92, 1}, {1, 1, 1, 1}}},
        {"both fade over 32 px", 400, {true, true}, {{0, 0.08, 0.92, 1}, {0, 1, 1, 0}}},
        {"left only", 320, {true, false}, {{0, 0.1, 0.9, 1}, {0, 1, 1, 1}}},
        {"exactly 64 px", 64, {true, true}, {{0, 0.5, 0.5, 1}, {0, 1, 1, 0}}},
        {"narrower than 64 px: each edge to the middle", 40, {true, true}, {{0, 0.5, 0.5, 1}, {0, 1, 1, 0}}},
        {"no width counts as 1", 0, {true, true}, {{0, 0.5, 0.5, 1}, {0, 1, 1, 0}}},
    };
    for (const auto& c : masks) {
        const FadeMask mask = fadeMaskFor(c.width, c.edges);
        for (std::size_t i = 0; i < 4; ++i) {
            // Stops come from a division and are compared with a tolerance; alpha values are plain
            // 0 or 1 and must match exactly.
            EXPECT_NEAR(mask.stops[i], c.expected.stops[i], 1e-9) << c.name << " stop " << i;
            EXPECT_EQ(mask.alpha[i], c.expected.alpha[i]) << c.name << " alpha " << i;
        }
    }
}

TEST(SocialPill, NamesTheSocialOrTheDanceKeptGoing)
{
    // Every run is started by bob, even one of the user's own templates, so the starter gives no
    // hint of whose template it is.
    const auto running = [](const char* templateId, const char* name) {
        return protocol::ActiveSocial::Fields{.instanceId = "run-1", .templateId = templateId, .name = name, .startedByUserId = "bob",
                                              .startedAt = 0};
    };
    // The templates the user owns. The template id s-bob used below is not among them, which
    // forces the dance to be told from the queue instead.
    const protocol::PtrList<protocol::SocialTemplate> mine{social("s-party", "Friday party", "Tango"),
                                                           social("s-waltz", "Waltz \u00b7 keep playing", "Waltz")};
    // A kept dance is recognised when the social's name is a label followed by the keep playing
    // ending. For the user's own template the label comes from its slot, so an empty queue is
    // enough. Otherwise it comes from entries of the same run, with surrounding spaces ignored: "
    // Jive " matches, while Samba does not, and the pill falls back to the full name.
    const struct {
        const char* name;
        protocol::Ptr<protocol::Room> room;
        std::optional<SocialPillContent> expected;
        QString text;
        QString stop;
    } cases[] = {
        {"no room", nullptr, std::nullopt, {}, {}},
        {"no social", roomWith(std::nullopt), std::nullopt, {}, {}},
        {"an ordinary social of the user", roomWith(running("s-party", "Friday party")),
         SocialPillContent{std::nullopt, "Friday party"}, "Mixing Friday party", "Stop mixing Friday party"},
        {"a kept-going dance of the user", roomWith(running("s-waltz", "Waltz \u00b7 keep playing")),
         SocialPillContent{"Waltz", "Waltz \u00b7 keep playing"}, "Keep playing: Waltz", "Stop keeping Waltz going"},
        {"another member's kept dance, told by its entries' label",
         roomWith(running("s-bob", "Jive \u00b7 keep playing"), {socialItem("i1", "other", "Jive"), socialItem("i2", "run-1", " Jive ")}),
         SocialPillContent{"Jive", "Jive \u00b7 keep playing"}, "Keep playing: Jive", "Stop keeping Jive going"},
        {"another member's social whose entries name another dance",
         roomWith(running("s-bob", "Jive \u00b7 keep playing"), {socialItem("i2", "run-1", "Samba")}),
         SocialPillContent{std::nullopt, "Jive \u00b7 keep playing"}, "Mixing Jive \u00b7 keep playing", "Stop mixing Jive \u00b7 keep playing"},
    };
    for (const auto& c : cases) {
        // The room goes in as a raw pointer that may be null, as in the first row, and then yields
        // no content.
        const auto content = socialPillContentOf(c.room.get(), mine);
        EXPECT_EQ(content, c.expected) << c.name;
        // Rows that expect no pill leave both texts empty, and there is no content to build them
        // from.
        if (content) {
            EXPECT_EQ(socialPillText(*content), c.text) << c.name;
            EXPECT_EQ(socialPillStopLabel(*content), c.stop) << c.name;
        }
    }
}
} // namespace dance_row_rules_test
