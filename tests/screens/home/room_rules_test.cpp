// The room's audio roles and the pane's rules from tables: who plays and who a hand-off silences
// (last fit wins, the reconnecting master's device), when a hand-off asks first and how the question
// reads, the status line's rows, what a member row and the pane show, last-seen times, and the
// dialogs' titles, actions and widths.
#include "screens/home/audio_handoff.h"
#include "screens/home/room_pane_rules.h"

#include "protocol/json_fields.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace room_rules_test { // a batched build compiles this file with others

using namespace fc;
using namespace fc::screens;
using protocol::DeviceKind;
using protocol::Member;
using protocol::Ptr;
using protocol::Room;

namespace {

// One row of a member table. The rows use designated initializers, which C++ accepts only in
// declaration order, so moving a field here breaks the rows that set it. Fields left out keep
// these defaults, so a row states just what its case turns on.
struct M {
    std::string conn;
    std::string device;
    bool master = false;
    // Three states, not two. Absent is treated like true by the rules below, and an explicit false
    // is what makes a member offline. The default is therefore an online member whose row doesn't
    // say so.
    std::optional<bool> online = std::nullopt;
    std::string name = "Ana";
    std::string user = "ana";
    DeviceKind kind = DeviceKind::desktop;
    protocol::MemberLibraryShareLevel share = protocol::MemberLibraryShareLevel::none;
    std::optional<std::int64_t> lastSeenAt = std::nullopt;
};

// Turns a table row into the shared immutable member that a room holds. The join time is fixed at
// 0, so no expectation here can depend on who joined first; position in the list is what separates
// first from last.
Ptr<Member> member(const M& m)
{
    return std::make_shared<const Member>(Member({.userId = m.user,
                                                  .displayName = m.name,
                                                  .connId = m.conn,
                                                  .deviceId = m.device,
                                                  .deviceKind = m.kind,
                                                  .joinedAt = 0,
                                                  .isMaster = m.master,
                                                  .online = m.online,
                                                  .lastSeenAt = m.lastSeenAt,
                                                  .libraryShareLevel = m.share}));
}

// Builds a room around the given members. The master connection and device ids are plain arguments
// and are not derived from the members' master flags, so a case can make the two disagree on
// purpose, or name a device such as d9 that no member is on. Without further arguments the room
// points at c1 on d1 and carries no reconnecting mark.
Room room(std::vector<M> members, std::string masterConn = "c1", std::string masterDevice = "d1", std::optional<bool> reconnecting = {})
{
    protocol::PtrList<Member> list;
    // Keeps the table's order. Several rules pick the first or the last fitting member, so sorting
    // or regrouping here would change their answers.
    for (const M& m : members)
        list.push_back(member(m));
    return Room({.id = "r1",
                 .joinCode = "ABCDEF",
                 .name = "Floor",
                 .hostUserId = "ana",
                 .masterDeviceId = masterDevice,
                 .masterConnId = masterConn,
                 .createdAt = 0,
                 .members = std::move(list),
                 .queue = {},
                 .playbackMode = protocol::PlaybackMode::play_all,
                 .playing = false,
                 .queueDefaults = std::make_shared<const protocol::QueueDefaults>(
                     protocol::QueueDefaults({.fadeStartAtMs = 0, .fadeDurationMs = 0, .defaultSpacerMs = 0})),
                 .masterReconnecting = reconnecting});
}

// Gives a role a printable value: the connection id, or "-" when nobody fills it. The expected
// column can then say nobody without a null pointer, and a failed comparison prints which member
// was picked.
std::string connOf(const Ptr<Member>& m)
{
    return m ? m->connId() : std::string("-");
}

// An own connection id that isn't known yet. It differs from an id that matches no member, such as
// c7 further down, though both leave the device without a member of its own.
const std::optional<std::string> kNone = std::nullopt;

} // namespace

TEST(AudioRoles, TheLastFitFillsEachRoleTheFirstNamesTheReconnectingDevice)
{
    // Two flagged masters and two members on the master device: the situation takes the last of
    // each, the reconnecting label the first.
    const Room r = room({{.conn = "c1", .device = "d1", .master = true, .name = "Ana", .user = "ana"},
                         {.conn = "c2", .device = "d1", .master = true, .name = "Ben", .user = "ben"},
                         {.conn = "c3", .device = "d3", .online = false, .name = "Cy", .user = "cy"},
                         {.conn = "c4", .device = "d4", .name = "Di", .user = "di"}});
    // Walks the list for three roles at once. c1 and c2 are both flagged and both on d1, so
    // keeping the last fit gives c2 for the master and for the master device. c3 and c4 don't
    // compete for either role.
    const AudioSituation s = audioSituationOf(r, std::string("c4"));
    EXPECT_EQ(connOf(s.masterMember), "c2");
    EXPECT_EQ(connOf(s.masterDeviceMember), "c2");
    EXPECT_EQ(connOf(s.selfMember), "c4") << "online absent counts as online";
    // The label goes the other way from the situation above: d1 is held by Ana (c1) and then Ben
    // (c2), and the first of them gives the name.
    EXPECT_EQ(reconnectingDeviceLabel(r), std::optional<QString>("Ana"));
    // c3 is in the room and its id matches, but its online value is an explicit false. A match
    // alone isn't enough to count as the own member.
    EXPECT_EQ(audioSituationOf(r, std::string("c3")).selfMember, nullptr) << "an offline own member is no self member";
    EXPECT_EQ(audioSituationOf(r, kNone).selfMember, nullptr) << "unknown connection id";

    // This device plays by masterConnId alone, whatever the flags say.
    EXPECT_TRUE(deviceHasRoomAudio(room({{.conn = "c9", .device = "d9"}}, "c9"), std::string("c9")));
    // The reverse of the check before it: c9 carries the master flag while the room names c1 as
    // the master connection, so c9 doesn't have the audio.
    EXPECT_FALSE(deviceHasRoomAudio(room({{.conn = "c9", .device = "d9", .master = true}}, "c1"), std::string("c9")));
    // An unknown own id never equals the room's master connection, even though the room names one.
    EXPECT_FALSE(deviceHasRoomAudio(room({}, "c9"), kNone));
    // Two things must hold: the room says its master is reconnecting, and no member is flagged as
    // master. The next check keeps the first and breaks the second.
    EXPECT_TRUE(isMasterReconnecting(room({{.conn = "c1", .device = "d1", .online = false}}, "c1", "d1", true)));
    EXPECT_FALSE(isMasterReconnecting(room({{.conn = "c1", .device = "d1", .master = true}}, "c1", "d1", true)))
        << "a flagged master is back";
    // With no name to show, the text falls back to a description of the device instead of leaving
    // a gap in the sentence.
    EXPECT_EQ(audioReconnectingText(std::nullopt), QString::fromUtf8("Reconnecting to the device playing audio…"));
    EXPECT_EQ(audioReconnectingText(QString("Ana")), QString::fromUtf8("Reconnecting to Ana…"));
}

// Checks two functions against one table: the plan (send, ask or refuse) and who would go silent.
// The plan asks only if some other device would be silenced, and then only if music is on or the
// caller forces the question.
TEST(AudioHandoff, WhoIsSilencedAndWhenTheUserIsAskedFirst)
{
    using Step = HandoffPlan::Step;
    // Nobody is flagged here, yet the room still names c1 and d1 as its master by default. The "-"
    // expected for this room shows that those ids alone don't make a device one to be silenced.
    const Room nobody = room({{.conn = "c1", .device = "d1", .name = "Ana", .user = "ana"},
                              {.conn = "c2", .device = "d2", .name = "Ben", .user = "ben"}});
    // The same two members with Ana flagged, so the flag is the sole difference between this room
    // and the one above.
    const Room anaPlays = room({{.conn = "c1", .device = "d1", .master = true, .name = "Ana", .user = "ana"},
                                {.conn = "c2", .device = "d2", .name = "Ben", .user = "ben"}});
    // Ana's laptop dropped; her second connection on the same device is a member too.
    const Room reconnecting = room({{.conn = "c1", .device = "d1", .online = false, .name = "Ana", .user = "ana"},
                                    {.conn = "c2", .device = "d2", .name = "Ben", .user = "ben"},
                                    {.conn = "c3", .device = "d1", .name = "Ana", .user = "ana"}},
                                   "c1", "d1", true);
    // The columns playing and force are the two ways to get a question. With Ana playing, paused
    // and unforced sends straight away, while either one set to true asks first. With nobody
    // playing, even both together just send.
    const struct {
        const char* name;
        const Room* room;
        std::string self;
        std::string target;
        bool playing;
        bool force;
        Step step;
        std::string silenced;
    } cases[] = {
        {"nobody plays, forced", &nobody, "c2", "c2", true, true, Step::send, "-"},
        {"another device plays, forced", &anaPlays, "c2", "c2", false, true, Step::ask, "c1"},
        {"another device plays, wide window, paused", &anaPlays, "c2", "c2", false, false, Step::send, "c1"},
        {"another device plays, wide window, music on", &anaPlays, "c2", "c2", true, false, Step::ask, "c1"},
        {"the target already plays", &anaPlays, "c2", "c1", true, true, Step::refuse, "-"},
        // The last member on the master device stands for it.
        {"master reconnecting: its device is silenced", &reconnecting, "c2", "c2", false, true, Step::ask, "c3"},
        {"master reconnecting: a target on that device", &reconnecting, "c2", "c3", false, true, Step::send, "-"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Rows name the target by connection id, and the member is looked up in the row's own
        // room. In the reconnecting room that matters: c1 and c3 share a device and a name, and
        // only the id tells them apart.
        Ptr<Member> target;
        for (const auto& m : c.room->members())
            if (m->connId() == c.target)
                target = m;
        // Stops the test if a row names a connection its room doesn't hold; the lines below
        // dereference the target.
        ASSERT_NE(target, nullptr);
        EXPECT_EQ(planAudioHandoff(c.room, c.self, c.playing, c.force, *target).step, c.step);
        // A refused hand-off silences nobody because it doesn't happen, so the last column of such
        // a row is just a filler and isn't compared.
        if (c.step != Step::refuse) {
            EXPECT_EQ(connOf(audioSilencedBy(*c.room, *target)), c.silenced);
        }
    }
    // Ben's own request with music on and the question forced is sent in the first row of the
    // table. The same arguments without a room are refused, so the missing room alone decides.
    const Ptr<Member> ben = nobody.members()[1];
    EXPECT_EQ(planAudioHandoff(nullptr, std::string("c2"), true, true, *ben).step, Step::refuse) << "no room";
}

// The question is built from two choices made independently: how to name the device that stops and
// how to name the one that starts. Either can be this device, which is then called by its kind, or
// another one, which is called by its label.
TEST(AudioHandoff, TheQuestionNamesDevicesByKindAndLabel)
{
    using Q = HandoffQuestion;
    // An empty target means this device: targetKind supplies the noun and the button says "here".
    // With a target name the kind goes unused, as in the row that moves audio to a phone but
    // speaks of Ben. A set silencedSelf likewise replaces the silenced label, so "You" never
    // reaches the text. Tags in a name come back unchanged, neither escaped nor stripped.
    const struct {
        const char* name;
        QString silenced;
        std::optional<DeviceKind> silencedSelf;
        std::optional<QString> target;
        DeviceKind targetKind;
        Q question;
    } cases[] = {
        {"to this computer", "Ana", std::nullopt, std::nullopt, DeviceKind::desktop,
         {"Move audio to this computer?", "The speakers on Ana will stop, and the music will play from this computer instead.",
          "Move audio here"}},
        {"to this phone", "Ana", std::nullopt, std::nullopt, DeviceKind::phone,
         {"Move audio to this phone?", "The speakers on Ana will stop, and the music will play from this phone instead.",
          "Move audio here"}},
        {"between two others", "Ana", std::nullopt, QString("Ben"), DeviceKind::tablet,
         {"Move audio to Ben?", "The speakers on Ana will stop, and the music will play from Ben instead.", "Move audio"}},
        {"away from this computer", "You", DeviceKind::desktop, QString("<b>Ben</b>"), DeviceKind::phone,
         {"Move audio to <b>Ben</b>?", "This computer will stop playing, and the music will play from <b>Ben</b> instead.",
          "Move audio"}},
        {"away from this tablet", "You", DeviceKind::tablet, QString("Ben"), DeviceKind::desktop,
         {"Move audio to Ben?", "This tablet will stop playing, and the music will play from Ben instead.", "Move audio"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Q q = handoffQuestion(c.silenced, c.silencedSelf, c.target, c.targetKind);
        // Compared as UTF-8 standard strings, which the test framework prints as readable text
        // when a sentence differs.
        EXPECT_EQ(q.title.toStdString(), c.question.title.toStdString());
        EXPECT_EQ(q.body.toStdString(), c.question.body.toStdString());
        EXPECT_EQ(q.confirmLabel.toStdString(), c.question.confirmLabel.toStdString());
    }
}

// The rows are tried in a fixed order: this device plays, another plays, the master is
// reconnecting, its device is lost, nobody plays. The first two are the healthy ones, which the
// compact form leaves out; the troubled ones still show there.
TEST(AudioStatusLine, TheFirstMatchingRowDecidesAndCompactHidesTheHealthyOnes)
{
    using Icon = AudioStatus::Icon;
    const M ana{.conn = "c1", .device = "d1", .name = "Ana", .user = "ana"};
    const M ben{.conn = "c2", .device = "d2", .name = "Ben", .user = "ben"};
    // Takes the member by value, so the change lands on a copy and the shared base rows stay as
    // they are for the next variant.
    const auto with = [](M m, auto change) {
        change(m);
        return m;
    };
    const M anaMaster = with(ana, [](M& m) { m.master = true; });
    const M benMaster = with(ben, [](M& m) { m.master = true; });
    const M anaOffline = with(ana, [](M& m) { m.online = false; });
    // The last value of a status says whether it offers an action. It does so when the audio could
    // be moved here: c2 gets it while Ana plays or is gone, but not while she is reconnecting. A
    // device that already plays doesn't get it, nor does c7, which has no member in the room.
    const struct {
        const char* name;
        Room room;
        std::string self;
        bool compact;
        std::optional<AudioStatus> status;
    } cases[] = {
        {"this device by masterConnId, another flagged", room({ana, benMaster}, "c1"), "c1", false,
         AudioStatus{Icon::speaker, "Playing on this device · you control playback", false}},
        {"another device plays", room({anaMaster, ben}, "c1"), "c2", false,
         AudioStatus{Icon::cast, "Playing on Ana · you control playback", true}},
        {"compact: this device plays", room({anaMaster, ben}, "c1"), "c1", true, std::nullopt},
        {"compact: another device plays", room({anaMaster, ben}, "c1"), "c2", true, std::nullopt},
        {"master reconnecting", room({anaOffline, ben}, "c1", "d1", true), "c2", true,
         AudioStatus{Icon::sync, "Reconnecting to Ana…", false}},
        {"master device lost", room({anaOffline, ben}, "c1", "d1"), "c2", true,
         AudioStatus{Icon::castOutlined, "Ana disconnected — playback is paused.", true}},
        {"nobody, no master-device member", room({ben}, "c9", "d9"), "c2", false,
         AudioStatus{Icon::castOutlined, "No device is playing audio — choose one below.", true}},
        {"nobody, no own member", room({ben}, "c9", "d9"), "c7", false,
         AudioStatus{Icon::castOutlined, "No device is playing audio — choose one below.", false}},
        {"no members", room({}, "c9", "d9"), "c2", false, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<AudioStatus> status = audioStatusOf(&c.room, c.self, c.compact);
        // Ends the test when just one side has a status. Past this point both are set or both are
        // empty, so testing one of them is enough before both are read.
        ASSERT_EQ(status.has_value(), c.status.has_value());
        if (status) {
            EXPECT_EQ(status->icon, c.status->icon);
            EXPECT_EQ(status->text.toStdString(), c.status->text.toStdString());
            EXPECT_EQ(status->showsAction, c.status->showsAction);
        }
    }
    // No room gives no status line at all, rather than the line that says nobody is playing.
    EXPECT_EQ(audioStatusOf(nullptr, std::string("c1"), false), std::nullopt);
}

// Ages are cut, never rounded up, and the largest unit that fits at least once is the one shown.
TEST(RoomPaneRules, LastSeenIsRoundedDownToTheLargestWholeUnit)
{
    const std::int64_t now = 1'700'000'000'000;
    const std::int64_t minute = 60'000, hour = 60 * minute;
    // The rows sit on both sides of each unit's edge. One hour less a second is 59 full minutes, a
    // day less a minute is 23 full hours, and 73 hours are three days with one hour dropped. The
    // negative age is a time 5 seconds ahead of now, as when two clocks disagree, and reads as
    // just now instead of a negative count.
    const struct {
        std::int64_t age;
        const char* text;
    } cases[] = {
        {-5000, "just now"},        {0, "just now"},         {59'999, "just now"},      {60'000, "1m ago"},
        {hour - 1000, "59m ago"},   {hour, "1h ago"},        {24 * hour - minute, "23h ago"},
        {24 * hour, "1d ago"},      {73 * hour, "3d ago"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatLastSeen(now - c.age, now), std::optional<QString>(c.text)) << c.age;
    // A member with no recorded time gets no text, so the caller can leave the time out instead of
    // showing a made-up one.
    EXPECT_EQ(formatLastSeen(std::nullopt, now), std::nullopt);
}

// Whether a row is the own one is settled by connection id. The own row can play here while online
// but never offers disconnect; another member's row is the other way round.
TEST(RoomPaneRules, AMemberRowShowsItsBadgesAndOnlyTheActionsThatApply)
{
    const std::int64_t now = 1'700'000'000'000;
    using A = MemberAction;
    // An offline member shows a time only if one is known: 120'000 ms before now gives "2m ago",
    // while Ben, without a last-seen time, gets the bare word. Being offline also turns
    // disconnecting into removing, as there is no live connection left to cut.
    const struct {
        const char* name;
        M member;
        std::string self;
        QString title;
        QStringList badges; // this device, playing, share, offline
        std::vector<A> actions;
        bool removeWording;
    } cases[] = {
        {"own row", {.conn = "c1", .device = "d1", .name = "Ana"}, "c1", "You", {"This device"}, {A::copyDetails, A::playHere}, false},
        {"own row offline", {.conn = "c1", .device = "d1", .online = false, .name = "Ana", .lastSeenAt = now - 120'000}, "c1", "You",
         {"This device", "offline · 2m ago"}, {A::copyDetails}, true},
        {"another, playing, sharing to read", {.conn = "c2", .device = "d2", .master = true, .name = "<b>Ana</b>",
                                               .share = protocol::MemberLibraryShareLevel::read},
         "c1", "<b>Ana</b>", {"PLAYING AUDIO", "Library · view only"}, {A::copyDetails, A::disconnect}, false},
        {"another offline, never seen, can edit", {.conn = "c2", .device = "d2", .online = false, .name = "Ben",
                                                   .share = protocol::MemberLibraryShareLevel::write},
         "c1", "Ben", {"Library · can edit", "offline"}, {A::copyDetails, A::disconnect}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const MemberRowModel model = memberRowModel(*member(c.member), c.self, {}, now);
        EXPECT_EQ(model.title, c.title);
        // Gathers separate model fields into one list so that a single comparison also catches a
        // badge that shouldn't be there. The order is set by this code and must match the order
        // used in the table.
        QStringList badges;
        if (model.self)
            badges << "This device";
        if (model.playingAudio)
            badges << "PLAYING AUDIO";
        if (model.shareBadge)
            badges << *model.shareBadge;
        if (model.offlinePill)
            badges << *model.offlinePill;
        EXPECT_EQ(badges, c.badges);
        EXPECT_EQ(model.actions, c.actions);
        // Follows the explicit false alone. A member whose online value is absent isn't faded.
        EXPECT_EQ(model.faded(), c.member.online == std::optional<bool>(false));
        // Disconnect is the last action wherever it is offered, so looking at the end is enough to
        // find the rows with a label to check. Reading the end also relies on the list not being
        // empty, which holds because copying the details is offered in all of these rows.
        if (model.actions.back() == A::disconnect) {
            EXPECT_EQ(memberActionLabel(A::disconnect, model.removeWording), c.removeWording ? "Remove from room" : "Disconnect");
        }
    }
}

// One model decides the card, the two buttons and the count, and the cases show that these don't
// simply follow one another.
TEST(RoomPaneRules, TheRecoveryCardAndTheDisconnectOthersButton)
{
    const M ana{.conn = "c1", .device = "d1", .name = "Ana", .user = "ana"};
    const M anaOffline{.conn = "c1", .device = "d1", .online = false, .name = "Ana", .user = "ana"};
    const M ben{.conn = "c2", .device = "d2", .name = "Ben", .user = "ben"};
    const M benMaster{.conn = "c2", .device = "d2", .master = true, .name = "Ben", .user = "ben"};
    // A flagged master beats the room's reconnecting mark and removes the card. Otherwise the mark
    // beats the card for no master, and an empty room shows neither. Playing here needs the own
    // member in the room: Ana alone gets it, but c1 looking at Ben's room doesn't. That same room
    // has one member and no disconnect-others button, although Ben isn't the viewer.
    const struct {
        const char* name;
        Room room;
        std::string self;
        RecoveryCard card;
        bool playHere;
        bool disconnectOthers;
        const char* count;
    } cases[] = {
        {"one member, nobody plays", room({ana}, "c9", "d9"), "c1", RecoveryCard::noMaster, true, false, "1 member"},
        {"nobody plays, no own member", room({ben}, "c9", "d9"), "c1", RecoveryCard::noMaster, false, false, "1 member"},
        {"master reconnecting: never the no-device card", room({anaOffline, ben}, "c1", "d1", true), "c2",
         RecoveryCard::masterReconnecting, false, true, "2 members"},
        {"a flagged master: no card", room({anaOffline, benMaster}, "c1", "d1", true), "c2", RecoveryCard::none, false, true,
         "2 members"},
        {"no members: no card", room({}, "c9", "d9"), "c1", RecoveryCard::none, false, false, "0 members"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RoomPaneModel model = roomPaneModel(c.room, c.self);
        EXPECT_EQ(model.card, c.card);
        EXPECT_EQ(model.canPlayHere, c.playHere);
        EXPECT_EQ(model.showsDisconnectOthers, c.disconnectOthers);
        EXPECT_EQ(model.memberCount, c.count);
    }
    // Ana's offline member still supplies the name, because the label looks for who is on the
    // master device d1 and not for who is online.
    EXPECT_EQ(roomPaneModel(room({anaOffline, ben}, "c1", "d1", true), std::string("c2")).reconnectingLabel, std::optional<QString>("Ana"));
}

TEST(RoomDialogs, TitlesActionsAndWidths)
{
    using A = MembersDialogAction;
    // A count of zero is left out of the title instead of being shown as "(0)".
    EXPECT_EQ(membersDialogTitle(0), "Members");
    EXPECT_EQ(membersDialogTitle(1), "Members (1)");
    EXPECT_EQ(membersDialogTitle(12), "Members (12)");
    // Disconnecting the others appears from two members on. The rest of the list keeps its order,
    // with done at the end.
    EXPECT_EQ(membersDialogActions(1), (std::vector<A>{A::closeRoom, A::done}));
    EXPECT_EQ(membersDialogActions(0), (std::vector<A>{A::closeRoom, A::done}));
    EXPECT_EQ(membersDialogActions(2), (std::vector<A>{A::disconnectOthers, A::closeRoom, A::done}));
    // Between the limits both dialogs are 88 narrower than the window: 390 gives 302 and 400 gives
    // 312. At 300 that would leave 212, so the floors of 260 and 220 take over. At 600 it would be
    // 512, above the caps of 480 and 320, and wider windows change nothing more.
    const struct {
        int window, list, info;
    } widths[] = {{300, 260, 220}, {390, 302, 302}, {400, 312, 312}, {600, 480, 320}, {1600, 480, 320}};
    for (const auto& w : widths) {
        EXPECT_EQ(membersDialogContentWidth(w.window), w.list) << w.window;
        EXPECT_EQ(roomInfoContentWidth(w.window), w.info) << w.window;
    }
}
} // namespace room_rules_test
