// The room workspace's rules from tables: the unseen-songs badge through a session of queue edits
// and tab changes, the stall hint's clock, the degraded hint's texts, the member library rail, the
// presence stack, the room actions menu and the sizes that follow the window.
#include "screens/home/room_view_rules.h"

#include <gtest/gtest.h>

namespace room_view_rules_test { // a batched build compiles this file with others

using namespace fc;
using namespace fc::screens;
using namespace std::chrono_literals;
using protocol::Member;
using protocol::Ptr;
using protocol::QueueItem;
using protocol::Room;
using Share = protocol::MemberLibraryShareLevel;

namespace {

// A member row filled by position, so the field order is part of every row below. Swapping the two
// flags would still compile where both are given and silently change the case.
struct M {
    std::string user;
    std::string name;
    std::string conn;
    bool master = false;
    std::optional<bool> online = std::nullopt;
    Share share = Share::none;
};

// A queue row that defaults to an ordinary song. A second value of false makes it a break, and a
// third gives it a social instance id, which keeps it a song but not one the badge counts.
struct Q {
    std::string id;
    bool song = true;
    std::optional<std::string> social = std::nullopt;
};

// Returns a pointer rather than a room so that a table can use null for having no room. Each
// member gets a device of its own, named after its connection. The master connection defaults to
// c1, but this doesn't flag that member as master; a row has to do that itself.
Ptr<Room> room(std::vector<M> members, std::vector<Q> queue = {}, std::string id = "r1", std::optional<std::string> active = {},
               std::string masterConn = "c1")
{
    protocol::PtrList<Member> list;
    for (const M& m : members)
        list.push_back(std::make_shared<const Member>(Member({.userId = m.user,
                                                               .displayName = m.name,
                                                               .connId = m.conn,
                                                               .deviceId = "d-" + m.conn,
                                                               .deviceKind = protocol::DeviceKind::desktop,
                                                               .joinedAt = 0,
                                                               .isMaster = m.master,
                                                               .online = m.online,
                                                               .libraryShareLevel = m.share})));
    // The active id is passed separately and isn't checked against these items. A case that needs
    // a song or a break to be playing must therefore name an id that is in its queue.
    protocol::PtrList<QueueItem> items;
    for (const Q& q : queue)
        items.push_back(std::make_shared<const QueueItem>(QueueItem({.id = q.id,
                                                                      .kind = q.song ? protocol::QueueItemKind::track
                                                                                     : protocol::QueueItemKind::spacer,
                                                                      .socialInstanceId = q.social})));
    return std::make_shared<const Room>(Room({.id = std::move(id),
                                              .name = "Floor",
                                              .hostUserId = "ana",
                                              .masterDeviceId = "d-" + masterConn,
                                              .masterConnId = masterConn,
                                              .createdAt = 0,
                                              .members = std::move(list),
                                              .queue = std::move(items),
                                              .activeItemId = std::move(active),
                                              .playbackMode = protocol::PlaybackMode::play_all,
                                              .playing = true,
                                              .queueDefaults = std::make_shared<const protocol::QueueDefaults>(protocol::QueueDefaults(
                                                  {.fadeStartAtMs = 0, .fadeDurationMs = 0, .defaultSpacerMs = 0}))}));
}

// The arguments run from stalled to error, while the snapshot's own fields have the error first.
// Both are optional, so check the order when adding a call: the tables often pass an empty value
// for the one they don't need.
RoomPlaybackSnapshot snapshot(bool playing, Millis position, std::optional<bool> stalled = {},
                              std::optional<std::string> error = {}, std::optional<std::string> degraded = {})
{
    return RoomPlaybackSnapshot({.playing = playing, .position = position, .error = error, .stalled = stalled, .degraded = degraded});
}

} // namespace

// The steps are one session, not separate cases. What counts as seen is carried from one to the
// next, so inserting or moving a step changes the results after it.
TEST(UnseenSongs, CountsSongsQueuedWhileTheQueueIsHiddenAndStartsEveryRoomAtZero)
{
    const M ana{"ana", "Ana", "c1", true};
    struct Step {
        Ptr<Room> room;
        bool queueShown;
        int expected;
        const char* why;
    };
    // The first look at a room takes its whole queue as seen, which is why a and b give 0 and
    // adding c gives 1. Showing the queue marks a, b and c as seen. Later b, c, d and e give 2,
    // for d and e; a plain difference in length would say 1. The new room id then starts afresh,
    // even though x and y were never seen.
    const Step steps[] = {
        {room({ana}, {{"a"}, {"b"}}), false, 0, "a new navigation has seen everything"},
        {room({ana}, {{"a"}, {"b"}, {"c"}}), false, 1, "another song while the queue is hidden"},
        {room({ana}, {{"a"}, {"b"}, {"c"}, {"gap", false}, {"s1", true, "social-1"}}), false, 1, "breaks and social songs never count"},
        {room({ana}, {{"a"}, {"b"}, {"c"}}), true, 0, "showing the queue clears it"},
        {room({ana}, {{"a"}, {"b"}, {"c"}}), false, 0, "and it stays clear on another tab"},
        {room({ana}, {{"b"}, {"c"}, {"d"}, {"e"}}), false, 2, "removed songs drop out, new ones count"},
        {room({ana}, {{"x"}, {"y"}}, "r2"), false, 0, "another room starts at 0 whatever it holds"},
        {nullptr, false, 0, "no room"},
    };
    // Lives outside the loop because it holds the memory under test. A fresh one per step would
    // take each queue as seen and always answer 0.
    UnseenSongs unseen;
    for (const Step& step : steps)
        EXPECT_EQ(unseen.count(badgeSongs(step.room.get()), step.queueShown), step.expected) << step.why;

    // The badge works from a reduced form of the room: its id and the countable song ids, joined
    // by commas in queue order. The break and the social song are gone before any counting starts.
    EXPECT_EQ(badgeSongs(room({ana}, {{"a"}, {"gap", false}, {"b"}, {"s", true, "soc"}}).get()),
              (BadgeSongs{"r1", QStringLiteral("a,b")}));
}

// The first half drives one state object through time, with the clock passed in so no real waiting
// is needed. The second half gives each condition a fresh object.
TEST(RemoteStallHint, ShowsAfterSixStillSecondsWhileASongPlaysAtOnceWhenStalledNeverOnTheMasterOrInABreak)
{
    const M ana{"ana", "Ana", "c1", true};
    // The active item is a song here and a break in the next room. That is the sole difference the
    // rule has to notice, as both rooms are playing and have Ana as master.
    const Ptr<Room> song = room({ana}, {{"a"}}, "r1", "a");
    const Ptr<Room> pause = room({ana}, {{"gap", false}}, "r1", "gap");
    RemoteStallHintState state(0ms);
    // Kept in a named variable because the check takes a pointer to the snapshot, and the address
    // of a temporary can't be taken.
    const RoomPlaybackSnapshot at10 = snapshot(true, 10s);
    EXPECT_FALSE(state.check({false, song.get(), &at10}, 0ms)) << "the first look only notes the position";
    // The position is noted at 0 ms, so the wait ends at 6000 ms. The limit itself counts as
    // stalled: 5999 is too early and 6000 is enough.
    EXPECT_EQ(state.pendingUntil(), std::optional(6000ms)) << "a look again is due when the 6 s are up";
    EXPECT_FALSE(state.check({false, song.get(), &at10}, 5999ms));
    EXPECT_TRUE(state.check({false, song.get(), &at10}, 6000ms)) << "the position stood still for 6 s";
    const RoomPlaybackSnapshot at11 = snapshot(true, 11s);
    // A changed position restarts the wait from this look, not from the start. Noted at 6500 ms,
    // it runs out at 12500, so 12000 is still 500 ms short.
    EXPECT_FALSE(state.check({false, song.get(), &at11}, 6500ms)) << "it moved again";
    EXPECT_FALSE(state.check({false, song.get(), &at11}, 12000ms));
    EXPECT_TRUE(state.check({false, song.get(), &at11}, 12500ms));

    struct Case {
        bool master;
        Ptr<Room> room;
        RoomPlaybackSnapshot snap;
        bool shown;
        const char* why;
    };
    // The same snapshot is looked at twice, so in all these rows the position has stood still for
    // longer than the limit. The rows expecting no hint therefore show that their one condition
    // overrides the clock, including a master that plainly reports it isn't stalled.
    const Case cases[] = {
        {false, song, snapshot(true, 11s, true), true, "the master reports stalled: at once"},
        {false, song, snapshot(true, 11s, false), false, "the master reports not stalled: never"},
        {true, song, snapshot(true, 11s, true), false, "never on the master"},
        {false, pause, snapshot(true, 11s), false, "never in a break"},
        {false, song, snapshot(false, 11s), false, "not while paused"},
        {false, song, snapshot(true, 11s, true, std::string("decode_failed")), false, "an error hides it"},
    };
    for (const Case& c : cases) {
        RemoteStallHintState fresh(0ms);
        // This look only sets the starting point at 0 ms, and its answer is dropped. Without it
        // the look at 7000 ms would be the first and would have no earlier position to compare
        // with.
        fresh.check({c.master, c.room.get(), &c.snap}, 0ms);
        EXPECT_EQ(fresh.check({c.master, c.room.get(), &c.snap}, 7000ms), c.shown) << c.why;
    }
    RemoteStallHintState none(0ms);
    // Nine seconds pass with no playback state at all. There is no position that could have stood
    // still, so nothing is shown.
    EXPECT_FALSE(none.check({false, song.get(), nullptr}, 9000ms)) << "without a relayed state";

    EXPECT_EQ(stallHintText(*song), "Playback looks stalled on Ana — check that device.");
    // Ana is on the room's master connection here too, but without the flag. The text goes by the
    // flag and falls back to a general wording.
    EXPECT_EQ(stallHintText(*room({{"ana", "Ana", "c1"}})), "Playback looks stalled on the playing device — check that device.");
}

TEST(RemoteDegradedHint, NamesTheReducedModeOnRemoteDevicesOnly)
{
    struct Case {
        bool master;
        std::optional<std::string> reason;
        std::optional<std::string> error;
        std::optional<QString> text;
    };
    // Known reasons have a sentence of their own, and an unknown one gets a general sentence, so a
    // reason added elsewhere still tells the user something. The last row pairs a known reason
    // with an error: the error wins and the hint stays away.
    const Case cases[] = {
        {false, "apple_fallback_youtube", {}, "Apple Music playback is unavailable on the playing device — playing the YouTube version instead."},
        {false, "youtube_bridge_offline", {}, "The playing device's YouTube player isn't running — playback can't start until it's reopened there."},
        {false, "youtube_signin_required", {}, "YouTube needs a sign-in on the playing device before this video will play."},
        {false, "something_new", {}, "Playback is running in a reduced mode on the playing device."},
        {true, "apple_fallback_youtube", {}, std::nullopt},
        {false, std::nullopt, {}, std::nullopt},
        {false, "youtube_bridge_offline", "boom", std::nullopt},
    };
    for (const Case& c : cases) {
        const RoomPlaybackSnapshot snap = snapshot(true, 1s, {}, c.error, c.reason);
        EXPECT_EQ(degradedHintText(c.master, &snap), c.text) << c.reason.value_or("none");
    }
    EXPECT_EQ(degradedHintText(false, nullptr), std::nullopt);
}

// Builds the rail from connections but shows users: one entry each, the own one first, and the
// others only if they share something.
TEST(MemberLibraryRail, OwnAvatarFirstThenSharingPeersByNameAndTheSelectedSlot)
{
    // Zed comes first in the room so that putting the own entry first can't happen by accident. Bo
    // has two connections and the earlier one is kept, with its name and its share level; taking
    // the later one would drop Bo, as it shares nothing. Cy shares nothing and gets no entry.
    const Ptr<Room> r = room({{"zed", "Zed", "c9", false, {}, Share::read},
                              {"ana", "Ana", "c1", true},
                              {"bo", "Bo", "c2", false, {}, Share::write},
                              {"bo", "Bo (phone)", "c3", false, {}, Share::none},
                              {"cy", "Cy", "c4", false, {}, Share::none}});
    const MemberRailModel model = memberRailModel(r.get(), std::string("ana"), std::nullopt);
    // Stops here if the size is wrong, since the lines below index the entries directly.
    ASSERT_EQ(model.entries.size(), 3u);
    EXPECT_EQ(model.entries[0].label, "You");
    EXPECT_EQ(model.entries[0].name, "Ana") << "the own member, not the room's first";
    // Ana's row shares nothing with the room, yet the own entry has full access, because the share
    // level limits what others may do with a library.
    EXPECT_EQ(model.entries[0].shareLevel, Share::write);
    EXPECT_TRUE(model.entries[0].isSelf);
    EXPECT_EQ(model.entries[1].name, "Bo") << "the first member of each user is kept";
    EXPECT_EQ(model.entries[2].name, "Zed");
    EXPECT_EQ(model.selected, 0);
    EXPECT_EQ(memberRailModel(r.get(), std::string("ana"), std::string("zed")).selected, 2);
    // An owner who isn't in the rail falls back to slot 0, so the selection always points at an
    // existing entry.
    EXPECT_EQ(memberRailModel(r.get(), std::string("ana"), std::string("gone")).selected, 0) << "a viewed owner who left";
    EXPECT_EQ(memberRailModel(r.get(), std::string("ana"), std::string("ana")).selected, 0);
    // The own entry alone isn't worth a rail. Without a sharing peer the list is empty instead of
    // holding just "You".
    EXPECT_TRUE(memberRailModel(room({{"ana", "Ana", "c1"}, {"cy", "Cy", "c4"}}).get(), std::string("ana"), std::nullopt).entries.empty())
        << "nobody shares: no rail";
    EXPECT_TRUE(memberRailModel(r.get(), std::nullopt, std::nullopt).entries.empty()) << "nobody signed in";
    EXPECT_EQ(memberRingTop(2), 151);

    // Plain text order: capitals first, the same on every device.
    const MemberRailModel mixed = memberRailModel(
        room({{"ana", "Ana", "c1"}, {"al", "alice", "c2", false, {}, Share::read}, {"zo", "Zoe", "c3", false, {}, Share::read}}).get(),
        std::string("ana"), std::nullopt);
    ASSERT_EQ(mixed.entries.size(), 3u);
    // Comparing character codes puts "Z" (90) before "a" (97). A sort that ignores case or follows
    // the user's language would put alice first.
    EXPECT_EQ(mixed.entries[1].name, "Zoe");
    EXPECT_EQ(mixed.entries[2].name, "alice");
}

// Three different counts come from the same members, and the room below is chosen so that they
// can't be mixed up.
TEST(PresenceStack, ThreeAvatarsThenACountTheOnlineNamesOnceAndEveryMemberForScreenReaders)
{
    const Ptr<Room> five = room({{"ana", "Ana", "c1"},
                                 {"bo", "Bo", "c2", false, true},
                                 {"ana", "Ana", "c3"},
                                 {"cy", "Cy", "c4", false, false},
                                 {"di", "Di", "c5"}});
    // Four of the five connections are online, so three avatars leave one more. Counting everybody
    // would leave two, and counting users once would leave none. The tooltip drops Cy, who is
    // offline, and names Ana once for her two connections. The label counts all five.
    const PresenceModel model = presenceOf(*five);
    EXPECT_EQ(model.shown.size(), 3u);
    EXPECT_EQ(model.more, 1);
    EXPECT_EQ(model.tooltip, "In the room: Ana, Bo, Di");
    EXPECT_EQ(model.label, "Members (5)");
    EXPECT_EQ(model.width, 68);
    const PresenceModel one = presenceOf(*room({{"ana", "Ana", "c1"}}));
    EXPECT_EQ(one.shown.size(), 1u);
    EXPECT_EQ(one.more, 0);
    EXPECT_EQ(one.label, "Members (1)");
    EXPECT_EQ(one.width, 28);

    // The limit lies at 266 for a scale of 1.0 and is inclusive. At 1.3 even 300 is too narrow, so
    // the room needed grows with the second argument.
    EXPECT_FALSE(titleShowsPresence(265, 1.0));
    EXPECT_TRUE(titleShowsPresence(266, 1.0));
    EXPECT_FALSE(titleShowsPresence(300, 1.3));
}

TEST(RoomActionsMenu, PlayHereOnlyForAPhoneNotPlayingTheTitleFormAddsTheStage)
{
    const Ptr<Room> r = room({{"ana", "Ana", "c1", true}, {"bo", "Bo", "c2"}, {"cy", "Cy", "c3", false, false}});
    // Reduces the entries to their actions, so that the order and the set can be compared in one
    // go. Texts and markers are checked separately further down.
    auto actions = [&](const std::string& conn, bool asTitle) {
        std::vector<RoomAction> list;
        for (const RoomActionEntry& entry : roomActionEntries(*r, conn, asTitle))
            list.push_back(entry.action);
        return list;
    };
    using A = RoomAction;
    // Playing here needs an own member that is online and isn't the master. c2 meets both, c1 is
    // the master and c3 is offline. The title form leaves it out even for c2 and puts the stage
    // before leaving.
    EXPECT_EQ(actions("c2", false), (std::vector{A::playHere, A::info, A::members, A::leave, A::close})) << "a phone that is not the master";
    EXPECT_EQ(actions("c1", false), (std::vector{A::info, A::members, A::leave, A::close})) << "the master";
    EXPECT_EQ(actions("c3", false), (std::vector{A::info, A::members, A::leave, A::close})) << "offline: no own online member";
    EXPECT_EQ(actions("c2", true), (std::vector{A::info, A::members, A::stage, A::leave, A::close})) << "the title never";
    // The indexes follow the title order for c2: info, members, stage, leave, close. The divider
    // thus sits before leave and the destructive mark is on close. The member count of 3 includes
    // Cy, who is offline.
    const auto title = roomActionEntries(*r, std::string("c2"), true);
    EXPECT_EQ(title[0].text, "Invite · join code & QR");
    EXPECT_EQ(title[1].text, "Members (3)");
    EXPECT_TRUE(title[3].dividerBefore);
    EXPECT_TRUE(title[4].destructive);
    // Index 1 and not 0, because c2's plain menu starts with playing here. The same info action
    // also has a shorter text in this form.
    EXPECT_EQ(roomActionEntries(*r, std::string("c2"), false)[1].text, "Room info");
}

TEST(RoomViewLayout, BarHeightsAndTheDesktopPane)
{
    // Both heights leave 220 of the window free where space is short: 300 gives 80 here and 800
    // gives 580 for the console bar. At 1000 that would allow 780, so the tab bar's own limit of
    // 400 takes over.
    EXPECT_DOUBLE_EQ(tabBarMaxHeight(1000), 400);
    EXPECT_DOUBLE_EQ(tabBarMaxHeight(300), 80);
    EXPECT_DOUBLE_EQ(consoleBarMaxHeight(800), 580);
    // The desktop has no separate content for what is playing now or for the queue; both land on
    // the library. A destination chosen in another layout thus still has something to show.
    EXPECT_EQ(desktopContentOf(RoomDestination::now), DesktopContent::library);
    EXPECT_EQ(desktopContentOf(RoomDestination::queue), DesktopContent::library);
    EXPECT_EQ(desktopContentOf(RoomDestination::practice), DesktopContent::practice);
    EXPECT_EQ(desktopContentOf(RoomDestination::room), DesktopContent::room);
    // The rail's positions are a mapping of their own and not the order of the destinations. Now
    // and queue have no place among these three, so an index can't simply be cast to a
    // destination.
    EXPECT_EQ(desktopRailDestination(0), RoomDestination::music);
    EXPECT_EQ(desktopRailDestination(1), RoomDestination::practice);
    EXPECT_EQ(desktopRailDestination(2), RoomDestination::room);
}
} // namespace room_view_rules_test
