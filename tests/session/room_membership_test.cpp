// The room membership's transitions, from tables: a value before, one event, the value after and
// what the controller is told to do.
#include "session/room_membership.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

namespace fc {

// Readable failures for the tables.
void PrintTo(const RoomMembership& value, std::ostream* out)
{
    // GoogleTest finds this overload through the namespace of its argument, so it has to stay
    // outside the nested test namespace.
    const RoomMembership::Fields& f = value.fields();
    const auto text = [](const auto& v) -> std::string {
        // A missing value prints as "-" and an empty string as nothing, so a failure tells the two
        // apart.
        if (!v)
            return "-";
        // The parameter type is deduced, so the branch not taken is not compiled; std::string has
        // no toStdString.
        if constexpr (std::is_same_v<std::decay_t<decltype(*v)>, QString>)
            return v->toStdString();
        else
            return *v;
    };
    *out << "{inRoom=" << f.inRoom << " held=" << text(f.heldRoomId) << "/" << text(f.heldConnId) << " pending=" << text(f.pendingRoomId)
         << " join=" << text(f.joinRequestId) << "/" << text(f.joinRoomId) << " abandon=" << f.abandonJoin
         << " name=" << text(f.rejoinRoomName) << " sighting=" << (f.lastSighting ? "yes" : "-") << " leaving=" << text(f.leavingRoomId)
         << "/" << text(f.leaveRequestId) << "}";
}

namespace test {
namespace {

using Fields = RoomMembership::Fields;
using Kind = RoomMembership::RoomArrival::Kind;

// The two differ in revision, item and playing, so an expected value shows which one was kept. The
// tables start from kBefore and feed kNow in as the new sighting.
const RoomSighting kBefore{.revision = 4, .incarnation = "inc-1", .activeItemId = "item-1", .playing = true};
const RoomSighting kNow{.revision = 7, .incarnation = "inc-1", .activeItemId = "item-2", .playing = false};

// A value in a room, dropped while "room-1" was on screen and welcomed again on "conn-2".
const Fields kRejoining{.heldRoomId = "room-1", .heldConnId = "conn-2", .joinRequestId = "req-1", .joinRoomId = "room-1",
                        .rejoinRoomName = QStringLiteral("Friday"), .lastSighting = kBefore};

TEST(RoomMembership, AWelcomeKeepsTheHeldRoomOnlyWhileItIsStillOnScreenAndTakesTheWaitingRoom)
{
    struct Case {
        const char* name;
        Fields before;
        std::optional<std::string> shown;
        Fields after;
        RoomMembership::Welcomed welcomed;
    };
    // In the first row the room on screen is the held "room-1": the hold survives and moves to
    // "conn-2". With "room-9" or nothing on screen the hold ends. A waiting room leaves the value
    // and travels in the result, so a second welcome cannot use it again. heldCounts tells
    // planWelcomeJoin whether the hold survived.
    const Case cases[] = {
        {"held room still on screen", {.inRoom = true, .heldRoomId = "room-1", .pendingRoomId = "room-1"}, "room-1",
         {.heldRoomId = "room-1", .heldConnId = "conn-2"}, {.heldCounts = true, .heldRoomId = "room-1", .pendingRoomId = "room-1"}},
        {"another room on screen", {.heldRoomId = "room-1", .pendingRoomId = "room-1"}, "room-9", {},
         {.heldCounts = false, .pendingRoomId = "room-1"}},
        {"nothing on screen", {.heldRoomId = "room-1", .heldConnId = "conn-1"}, std::nullopt, {}, {}},
        {"no held room, the last room of a run waits", {.pendingRoomId = "room-5"}, std::nullopt, {}, {.pendingRoomId = "room-5"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RoomMembership value(c.before);
        EXPECT_EQ(value.welcome("conn-2", c.shown), c.welcomed);
        EXPECT_EQ(value, RoomMembership(c.after));
    }
}

TEST(RoomMembership, AfterAWelcomeTheHeldRoomIsRejoinedUnlessAJoinFromOutsideGoesElsewhere)
{
    struct Case {
        const char* name;
        Fields before; // as the welcome left it
        RoomMembership::Welcomed welcomed;
        std::optional<std::string> outside;
        RoomMembership::WelcomeJoin join;
    };
    // The old join and its abandon flag are set so that the checks in the loop can see them go.
    const Fields held{.heldRoomId = "room-1", .heldConnId = "conn-2", .joinRequestId = "old", .joinRoomId = "room-0", .abandonJoin = true};
    const RoomMembership::Welcomed heldCounts{.heldCounts = true, .heldRoomId = "room-1"};
    // target is the room the controller is told to join. A link to the held room becomes the
    // rejoin; a link elsewhere gives no target and asks for the hold to be released. When the user
    // left meanwhile, the welcome still says heldCounts but the value holds nothing, and the value
    // decides. A waiting room becomes the target only when no link was given.
    const Case cases[] = {
        {"the held room", held, heldCounts, std::nullopt, {.target = "room-1"}},
        {"a link to the held room", held, heldCounts, "room-1", {.target = "room-1"}},
        {"a link elsewhere", held, heldCounts, "room-2", {.releaseHeld = true}},
        {"the user left the held room meanwhile", {}, heldCounts, std::nullopt, {}},
        {"the waiting room", {}, {.pendingRoomId = "room-5"}, std::nullopt, {.target = "room-5"}},
        {"a link wins over the waiting room", {}, {.pendingRoomId = "room-5"}, "room-6", {}},
        {"nothing", {}, {}, std::nullopt, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RoomMembership value(c.before);
        EXPECT_EQ(value.planWelcomeJoin(c.welcomed, c.outside), c.join);
        // The join tracked before is forgotten either way.
        EXPECT_EQ(value.fields().joinRequestId, std::nullopt);
        EXPECT_FALSE(value.fields().abandonJoin);
    }
}

TEST(RoomMembership, ARoomStateLeavesAgainCompletesTheRejoinOrEntersTheRoom)
{
    struct Case {
        const char* name;
        Fields before;
        std::string roomId;
        RoomMembership::RoomArrival arrival;
        Fields after;
    };
    Fields abandoned = kRejoining;
    abandoned.abandonJoin = true;
    Fields heldOnly = kRejoining; // dropped, not welcomed yet: no connection to rejoin under
    heldOnly.heldConnId.reset();
    heldOnly.joinRequestId.reset();
    heldOnly.joinRoomId.reset();
    const Fields entered{.inRoom = true, .lastSighting = kNow};
    // The leave went out as "req-9" and is not answered yet, so states of "room-1" may still
    // arrive.
    const Fields leaving{.lastSighting = kBefore, .leavingRoomId = "room-1", .leaveRequestId = "req-9"};
    // A state of "room-1" completes the rejoin while the room is held under a connection; before
    // the welcome the same room is merely entered and the hold released. An abandoned join yields
    // leaveAgain and keeps the hold, the name and the old sighting. Entering "room-2" instead
    // drops the hold but leaves "req-1" tracked. A pending room survives entering. While "room-1"
    // is being left its states are stale and change nothing, but "room-2" is entered with the
    // leave still tracked.
    const Case cases[] = {
        {"the answer to a rejoin the user left", abandoned, "room-1", {.kind = Kind::leaveAgain},
         {.heldRoomId = "room-1", .heldConnId = "conn-2", .rejoinRoomName = QStringLiteral("Friday"), .lastSighting = kBefore}},
        {"the held room comes back", kRejoining, "room-1", {.kind = Kind::rejoined, .connId = "conn-2", .lastSighting = kBefore}, entered},
        {"another room while one is held", kRejoining, "room-2", {.kind = Kind::entered, .connId = "conn-2", .releasedHeld = true},
         {.inRoom = true, .joinRequestId = "req-1", .joinRoomId = "room-1", .lastSighting = kNow}},
        {"the held room before the welcome", heldOnly, "room-1", {.kind = Kind::entered, .releasedHeld = true}, entered},
        {"a room joined by the user", {.pendingRoomId = "room-3"}, "room-3", {.kind = Kind::entered},
         {.inRoom = true, .pendingRoomId = "room-3", .lastSighting = kNow}},
        {"the next state of the same room", {.inRoom = true, .lastSighting = kBefore}, "room-3", {.kind = Kind::entered}, entered},
        {"a state of the room being left", leaving, "room-1", {.kind = Kind::stale}, leaving},
        {"another room while one is being left", leaving, "room-2", {.kind = Kind::entered},
         {.inRoom = true, .lastSighting = kNow, .leavingRoomId = "room-1", .leaveRequestId = "req-9"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RoomMembership value(c.before);
        // On a rejoin the value stores kNow and the result hands back kBefore, the sighting from
        // before the drop, so that the two can still be compared.
        EXPECT_EQ(value.roomArrived(c.roomId, kNow), c.arrival);
        EXPECT_EQ(value, RoomMembership(c.after));
    }
}

TEST(RoomMembership, ARefusedRejoinNamesTheLostRoomUnlessTheUserLeftFirst)
{
    struct Case {
        const char* name;
        Fields before;
        std::optional<std::string> errorId;
        // No refusal means that the error was not about the join, and the value stays untouched.
        // An empty JoinRefusal is a refusal of a room without a name.
        std::optional<RoomMembership::JoinRefusal> refusal;
        Fields after;
    };
    Fields abandoned = kRejoining;
    abandoned.abandonJoin = true;
    Fields unnamed = kRejoining;
    // Set but empty, which is not the same as no name at all: the refusal then carries no
    // lostRoomName.
    unnamed.rejoinRoomName = QString();
    // A refusal ends the join and uses up the name; the held room, its connection and the sighting
    // stay.
    Fields afterRefusal = kRejoining;
    afterRefusal.joinRequestId.reset();
    afterRefusal.joinRoomId.reset();
    afterRefusal.rejoinRoomName.reset();
    // No room is reported as lost in this case, so the name stays. The abandon flag is cleared,
    // because this value descends from kRejoining and not from abandoned.
    Fields afterAbandoned = afterRefusal;
    afterAbandoned.rejoinRoomName = QStringLiteral("Friday");
    const Case cases[] = {
        {"refused", kRejoining, "req-1", RoomMembership::JoinRefusal{.lostRoomName = QStringLiteral("Friday")}, afterRefusal},
        {"refused, the room had no name", unnamed, "req-1", RoomMembership::JoinRefusal{}, afterRefusal},
        {"refused after the user left", abandoned, "req-1", RoomMembership::JoinRefusal{.abandoned = true}, afterAbandoned},
        {"an error about something else", kRejoining, "req-9", std::nullopt, kRejoining},
        {"an error quoting no request", kRejoining, std::nullopt, std::nullopt, kRejoining},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RoomMembership value(c.before);
        EXPECT_EQ(value.joinAnswered(c.errorId), c.refusal);
        EXPECT_EQ(value, RoomMembership(c.after));
    }
}

TEST(RoomMembership, DropsLeavingAndTheEndOfARoomChangeOnlyWhatTheyShould)
{
    struct Case {
        const char* name;
        Fields before;
        // An event may be several calls in a row, as when socketLost is followed by hold.
        std::function<void(RoomMembership&)> event;
        Fields after;
    };
    const Fields inRoom{.inRoom = true, .lastSighting = kBefore};
    const RoomMembership::ShownRoom friday{"room-1", QStringLiteral("Friday")};
    // A leave is tracked until an answer quotes "req-9", "room-1" is joined again or a new socket
    // is welcomed. An answer to "req-8" or a join of "room-2" leaves it in place.
    const Fields kLeaving{.lastSighting = kBefore, .leavingRoomId = "room-1", .leaveRequestId = "req-9"};
    // After a drop, hold records the shown room as held, pending and named, but without a
    // connection, which a welcome fills in. hold without a room leaves an earlier hold alone, so a
    // drop during a rejoin loses just "conn-2". releaseHeld hands back that connection and leaves
    // the join tracked. roomExited does the reverse: it ends the join and its abandon flag and
    // keeps the hold. restoreLastRoom fills an empty pending room and does not replace "room-1".
    const Case cases[] = {
        {"a drop with the room on screen", inRoom, [&](RoomMembership& m) { m.socketLost(); m.hold(friday); },
         {.heldRoomId = "room-1", .pendingRoomId = "room-1", .rejoinRoomName = QStringLiteral("Friday"), .lastSighting = kBefore}},
        {"a drop during a rejoin forgets the connection it was under", kRejoining, [](RoomMembership& m) { m.socketLost(); m.hold(std::nullopt); },
         {.heldRoomId = "room-1", .joinRequestId = "req-1", .joinRoomId = "room-1", .rejoinRoomName = QStringLiteral("Friday"), .lastSighting = kBefore}},
        {"the held room is released", kRejoining, [](RoomMembership& m) { EXPECT_EQ(m.releaseHeld(), "conn-2"); },
         {.joinRequestId = "req-1", .joinRoomId = "room-1", .rejoinRoomName = QStringLiteral("Friday"), .lastSighting = kBefore}},
        {"leaving during a rejoin abandons it", kRejoining, [](RoomMembership& m) { m.forgetPending(); m.abandonJoinInFlight(); m.left(); },
         [] { Fields f = kRejoining; f.abandonJoin = true; return f; }()},
        {"leaving with no join in flight", {.inRoom = true, .pendingRoomId = "room-1", .joinRequestId = "req-1"},
         [](RoomMembership& m) { m.forgetPending(); m.abandonJoinInFlight(); m.left(); }, {.joinRequestId = "req-1"}},
        {"the server ends the room", [] { Fields f = kRejoining; f.inRoom = true; f.pendingRoomId = "room-1"; f.abandonJoin = true; return f; }(),
         [](RoomMembership& m) { m.roomExited(); },
         {.heldRoomId = "room-1", .heldConnId = "conn-2", .rejoinRoomName = QStringLiteral("Friday"), .lastSighting = kBefore}},
        {"a restart", {.inRoom = true, .pendingRoomId = "room-1", .lastSighting = kBefore}, [](RoomMembership& m) { m.restart(); },
         {.lastSighting = kBefore}},
        {"the last room of a run waits", {}, [](RoomMembership& m) { m.restoreLastRoom("room-7"); }, {.pendingRoomId = "room-7"}},
        {"unless a room waits already", {.pendingRoomId = "room-1"}, [](RoomMembership& m) { m.restoreLastRoom("room-7"); },
         {.pendingRoomId = "room-1"}},
        {"a join of the controller's own", {.abandonJoin = true}, [](RoomMembership& m) { m.trackJoin("req-2", "room-2"); },
         {.joinRequestId = "req-2", .joinRoomId = "room-2"}},
        {"a leave that went out waits for its answer", inRoom, [](RoomMembership& m) { m.left("room-1", "req-9"); },
         {.lastSighting = kBefore, .leavingRoomId = "room-1", .leaveRequestId = "req-9"}},
        {"another message's answer", kLeaving, [](RoomMembership& m) { m.answered("req-8"); }, kLeaving},
        {"the leave's answer", kLeaving, [](RoomMembership& m) { m.answered("req-9"); }, {.lastSighting = kBefore}},
        {"a join of the room left", kLeaving, [](RoomMembership& m) { m.joinAsked("room-1"); }, {.lastSighting = kBefore}},
        {"a join elsewhere", kLeaving, [](RoomMembership& m) { m.joinAsked("room-2"); }, kLeaving},
        {"a new socket", kLeaving, [](RoomMembership& m) { m.welcome("conn-3", std::nullopt); }, {.lastSighting = kBefore}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RoomMembership value(c.before);
        // abandonJoinInFlight sets the flag on kRejoining but not in the row that has a request id
        // without a joinRoomId. trackJoin clears the flag, so a new join does not inherit the
        // abandonment of an old one.
        c.event(value);
        EXPECT_EQ(value, RoomMembership(c.after));
    }
}

TEST(RejoinPolicy, AReturningMasterReassertsOnlyWhatTheServerStillShows)
{
    struct Case {
        const char* name;
        // The plan is empty unless the member was master before and still is; the last two rows
        // each miss one of the two.
        bool wasMaster;
        bool isMasterNow;
        std::optional<RoomSighting> last;
        RoomSighting returned;
        RejoinPlan plan;
    };
    // The master picked item-3 and paused while away; item-3 is still queued.
    const RoomSighting seen{.revision = 4, .incarnation = "inc-1", .activeItemId = "item-2", .playing = true};
    const auto returned = [&](std::int64_t revision, const char* incarnation, const char* active) {
        return RoomSighting{.revision = revision, .incarnation = incarnation, .activeItemId = active, .playing = true};
    };
    // The item is reasserted when the server still shows "item-2", the one seen last, even at
    // revision 5. If it shows "item-1", that pick stands and just playing and the push go out. The
    // exception is a new incarnation at revision 0, which has no changes to protect, so "item-3"
    // is sent again; at revision 3 it is not. Without an earlier sighting only the push is resent.
    const Case cases[] = {
        {"unchanged", true, true, seen, returned(4, "inc-1", "item-2"), {.activeItemId = "item-3", .playing = false, .resendPush = true}},
        {"another member picked", true, true, seen, returned(5, "inc-1", "item-1"), {.playing = false, .resendPush = true}},
        {"changed, but not the active item", true, true, seen, returned(5, "inc-1", "item-2"),
         {.activeItemId = "item-3", .playing = false, .resendPush = true}},
        {"restarted server at revision 0", true, true, seen, returned(0, "inc-2", "item-1"),
         {.activeItemId = "item-3", .playing = false, .resendPush = true}},
        {"restarted server at revision 3", true, true, seen, returned(3, "inc-2", "item-1"), {.playing = false, .resendPush = true}},
        {"never seen", true, true, std::nullopt, returned(4, "inc-1", "item-2"), {.resendPush = true}},
        {"lost the master role", true, false, seen, returned(4, "inc-1", "item-2"), {}},
        {"a member", false, true, seen, returned(4, "inc-1", "item-2"), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The queue test rejects only "item-9", so "item-3" counts as queued in each row and the
        // queue does not affect these results.
        EXPECT_EQ(planRejoin({.isMasterNow = c.isMasterNow,
                              .lastSighting = c.last,
                              .localActiveItemId = "item-3",
                              .localPlaying = false,
                              .returned = c.returned,
                              .inReturnedQueue = [](const std::string& id) { return id != "item-9"; },
                              .wasMaster = c.wasMaster}),
                  c.plan);
    }
}

} // namespace
} // namespace test
} // namespace fc
