// The room pane, its member rows and dialogs, and the audio hand-off, with real connection
// controllers of two devices in a room of the test peer, each under its own root view: the
// hand-off asks only where it must and sends the target's device; a hand-off that the session
// could not send leaves the members dialog open; rows show badges, fade offline members and offer
// only the actions that apply; the recovery cards follow the master; the confirmations send exactly
// their commands; the info dialog closes itself after 10 s left alone; names show as typed. Renders
// the pane (2 and 8 members, each recovery card) and the dialogs at each window size.
#include "screens/home/room_dialogs.h"
#include "screens/home/room_pane.h"

#include "app/app_context.h"
#include "app/floorcast_app.h"
#include "overlay_buttons.h"
#include "peer/test_peer.h"
#include "services/signin/user_profile.h"
#include "test_support.h"
#include "ui/overlays/app_menu.h"
#include "ui/overlays/app_sheet.h"
#include "util/detached_task.h"
#include "util/room/member_labels.h"
#include "util/store/in_memory_secure_store.h"
#include "util/time/clock.h"
#include "virtual_time.h"
#include "widget_events.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace fc;
using namespace fc::screens;
using namespace std::chrono_literals;

namespace {

using RoomData = test::PeerRoomModel::RoomData;
using MemberData = test::PeerRoomModel::MemberData;

// Runs the event loop until `holds` is true or `ms` milliseconds have passed, and returns whether
// it held. Sockets, coroutines and timers of the devices move on during the wait, which a plain
// sleep on this thread would block. The limit is real time, also in the test that uses a virtual
// scheduler.
bool waitUntil(const std::function<bool()>& holds, int ms = 10000)
{
    return QTest::qWaitFor(holds, ms);
}

// The window sizes `render` uses when none are given. They lie on both sides of the 720 px at
// which the pane goes from stacked to side by side: 390 is below it, the other three widths above.
const QSize kSizes[] = {{390, 844}, {800, 1000}, {1280, 800}, {1600, 1000}};

// A device: its context against the peer, its root view on screen, signed in.
class PaneDevice {
public:
    // Returns before the device is signed in: `connect` is only started here, so a test waits for
    // `ready()` before it uses the connection. The scheduler can be replaced, which lets a test
    // move the device's timers by hand.
    PaneDevice(test::TestPeer& peer, const QString& name, QSize size = {1280, 800},
           std::unique_ptr<Scheduler> scheduler = std::make_unique<SystemScheduler>())
        : context(std::move(scheduler), std::make_unique<InMemorySecureStore>())
        , root(context)
        , player(&context.player())
    {
        // The address has to be set before `connect` below, so that the sign-in goes to the test
        // peer.
        context.serverUrl().update(peer.wsUrl().toString());
        root.resize(size);
        root.show();
        startDetached(context.connection().connect(Session::dev(name)), QStringLiteral("sign-in"));
    }

    // Waits for the sign-in and gives false after the 10 s limit of `waitUntil`.
    bool ready() { return waitUntil([&] { return context.connection().value().status() == Status::ready; }); }
    // Looks at the present state without waiting. After a create or join it belongs inside
    // `waitUntil`, since the room arrives later.
    bool inRoom() { return context.room().value() != nullptr; }
    // Empty as long as the connection has no id. It names the connection, while `deviceId` names
    // the device; rows and frames are looked up by this one, and a hand-off carries the other.
    std::string connId() const { return context.connectionState().value().connId().value_or(""); }
    std::string deviceId() const { return context.connectionState().value().deviceId().value_or(""); }

    // Built anew on each call, with `player` read at that moment. Pointing `player` elsewhere
    // therefore reaches only a pane or dialog made from a later call, not one already on screen.
    RoomPaneInputs inputs()
    {
        return {.connection = context.connection(),
                .room = context.room(),
                .serverUrl = context.serverUrl(),
                .lanOrigin = context.sessionValues().lanOrigin(),
                .player = *player,
                .scheduler = context.scheduler()};
    }

    // Makes a new pane the page of the root view and remembers it in `pane` for `row`. Calling it
    // again builds another pane from the current `inputs()`, and rows then have to be looked up
    // again.
    RoomPane* showPane()
    {
        RoomPane* made = nullptr;
        root.setPage([&](QWidget* host) -> QWidget* { return made = new RoomPane(inputs(), host); });
        QCoreApplication::processEvents();
        pane = made;
        return made;
    }

    // Searches the rows of the pane only; rows of an open members dialog are found below the
    // dialog instead. Gives null when no row has the id, so a test can poll it until a member
    // appears. `showPane` must have run, as `pane` is null before.
    MemberRow* row(const std::string& connId) const
    {
        for (MemberRow* r : pane->rows())
            if (r->member()->connId() == connId)
                return r;
        return nullptr;
    }

    // Searches the whole widget tree of this device and gives null if no widget has both the name
    // and the class `W`. Hidden widgets are found too, so a result proves that a widget exists,
    // not that it shows; `overlayOpen` checks both.
    template <class W = QWidget>
    W* find(const char* name) const
    {
        return root.findChild<W*>(QString::fromLatin1(name));
    }

    // Handles the pending events at once, so that layouts and size-dependent parts have reacted
    // when the caller goes on.
    void resize(QSize size)
    {
        root.resize(size);
        QCoreApplication::processEvents();
    }

    // Saves one picture per size and then puts the former size back, so that checks after a render
    // run at the size the test had chosen. Without `sizes` it goes through `kSizes`.
    void render(const QString& name, std::initializer_list<QSize> sizes = {})
    {
        QDir().mkpath(test::outputDir());
        const QSize before = root.size();
        const QList<QSize> all = sizes.size() ? QList<QSize>(sizes) : QList<QSize>(std::begin(kSizes), std::end(kSizes));
        for (const QSize size : all) {
            resize(size);
            QCoreApplication::processEvents();
            // The size becomes part of the name: "handoff-question" at 390 by 844 is saved as
            // handoff-question-390x844.png.
            root.grab().save(QDir(test::outputDir()).filePath(QString("%1-%2x%3.png").arg(name).arg(size.width()).arg(size.height())));
        }
        resize(before);
    }

    // Declared before `root` and `player`, because both are initialised from it. Members are
    // destroyed in reverse order, so the root view goes while the context it was given still
    // exists.
    AppContext context;
    app::FloorcastApp root;
    // A pointer, so that a test can put its own player state in place of the context's.
    const ValueHolder<audio::PlayerState>* player;
    // Null until `showPane`, then the newest pane. It is a child of the host widget, which deletes
    // it; nothing here does.
    RoomPane* pane = nullptr;
};

// Finds the peer's end of a device's socket. Only an open connection counts, and the result is
// null without one, so callers that drop it directly need a device that is still connected.
test::PeerWsConnection* connectionOf(test::TestPeer& peer, const std::string& connId)
{
    for (auto* connection : peer.ws().connections())
        if (connection->connectionId() == connId && connection->isOpen())
            return connection;
    return nullptr;
}

// The frames of a type a device sent.
QList<test::PeerFrame> sent(test::TestPeer& peer, const PaneDevice& device, const std::string& type)
{
    QList<test::PeerFrame> frames;
    // Open and closed connections both count, unlike in `connectionOf`, so a frame is not lost
    // from the list by a later drop. The list covers the whole test so far: a second hand-off is
    // checked as size 2 and read at index 1.
    for (auto* connection : peer.ws().connections())
        if (connection->connectionId() == device.connId())
            frames += connection->framesOfType(type);
    return frames;
}

// Gives an empty string for a frame without JSON or without the key, so a comparison with an
// expected id fails as a normal test failure instead of reading a missing value.
std::string textField(const test::PeerFrame& frame, const char* key)
{
    return frame.json && frame.json->contains(key) ? (*frame.json)[key].get<std::string>() : std::string();
}

// Chooses an entry of the member menu of a row, as a user would: the menu button, then the entry.
bool chooseFromMenu(PaneDevice& device, MemberRow* row, const QString& label, QStringList* shown = nullptr)
{
    // The click only opens the menu. Its entries may come later, hence the wait for the first of
    // them below.
    QTest::mouseClick(static_cast<QAbstractButton*>(row->menuButton()), Qt::LeftButton);
    // False here means that no menu appeared; below it means that the menu has no entry of that
    // label. Callers can't tell the two apart.
    if (!waitUntil([&] { return !device.root.findChildren<ui::AppMenuEntry*>().isEmpty(); }, 5000))
        return false;
    ui::AppMenuEntry* chosen = nullptr;
    for (auto* entry : device.root.findChildren<ui::AppMenuEntry*>()) {
        // Dividers are entries of the same class. Skipping them keeps `shown` to the labels a user
        // can choose.
        if (entry->item().divider)
            continue;
        // The loop goes on after a match, so `shown` receives every label of the menu and not just
        // those up to the chosen one.
        if (shown)
            shown->append(entry->item().label);
        if (entry->item().label == label)
            chosen = entry;
    }
    if (!chosen) {
        // Closes the menu again, so that its entries are not found by the next call, which looks
        // for entries in the whole root view.
        QTest::keyClick(device.root.findChild<ui::ModalOverlay*>("menuOverlay"), Qt::Key_Escape);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return false;
    }
    chosen->choose();
    // Lets the reaction to the choice run, then carries out deletions requested with deleteLater.
    // Those normally wait for the event loop, and until then the entries of the closed menu could
    // still be found.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return true;
}

// Presses the button that reads `label` in the topmost open overlay (alert, sheet or dialog).
bool press(PaneDevice& device, const QString& label)
{
    return test::pressInTopOverlay(device.root, label);
}

// An absent label, or a widget of that name that is no QLabel, reads as an empty string, so the
// comparison in the test fails without a crash.
QString textOf(PaneDevice& device, const char* name)
{
    auto* label = device.find<QLabel>(name);
    return label ? label->text() : QString();
}

// Pending deletions are carried out first: an overlay that has closed but is not yet deleted would
// otherwise still be found by name. Thus a false right after a press can be trusted without a
// further wait.
bool overlayOpen(PaneDevice& device, const char* contentName)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QWidget* content = device.find(contentName);
    return content && content->isVisible();
}

// Two signed-in devices: Ana opens the room (and plays its audio), Ben joins it.
struct TwoDevices : ::testing::Test {
    // Ana creates the room before Ben joins, which makes her device the one that plays at the
    // start of each test. A failed ASSERT in here keeps the test body from running, so the bodies
    // may rely on both devices being in the room.
    void SetUp() override
    {
        ASSERT_TRUE(peer.start());
        peer.rooms();
        ana = std::make_unique<PaneDevice>(peer, QStringLiteral("Ana"));
        ben = std::make_unique<PaneDevice>(peer, QStringLiteral("Ben"));
        ASSERT_TRUE(ana->ready());
        ASSERT_TRUE(ben->ready());
        ana->context.connection().createRoom("Friday floor");
        ASSERT_TRUE(waitUntil([&] { return ana->inRoom(); }));
        roomId = ana->context.room().value()->id();
        ben->context.connection().joinRoom(roomId);
        // Waits for both sides. Ben can be in the room before Ana's own copy of it lists him, and
        // her pane is built from that copy.
        ASSERT_TRUE(waitUntil([&] { return ben->inRoom() && ana->context.room().value()->members().size() == 2; }));
    }

    // Changes the room at the peer, not in the devices. A test has to wait until the change has
    // reached the device it looks at.
    void edit(const std::function<void(RoomData&)>& change) { peer.rooms().edit(roomId, change); }

    // Cuts a device's socket; the next hello waits, so its room stays held.
    void dropHeld(PaneDevice& device)
    {
        // Has to come before the drop. With automatic welcomes still on, the device could be back
        // in the room before the wait below sees it stale. It is a setting of the peer, so it
        // applies to both devices.
        peer.ws().setAutoWelcome(false);
        connectionOf(peer, device.connId())->drop();
        ASSERT_TRUE(waitUntil([&] { return device.context.connection().value().roomStale(); }));
    }

    // Declared first and so destroyed last: the devices are taken down while the peer they are
    // connected to still exists.
    test::TestPeer peer;
    std::unique_ptr<PaneDevice> ana;
    std::unique_ptr<PaneDevice> ben;
    std::string roomId;
};

} // namespace

// The audio goes from Ana to Ben, back to Ana and to Ben again. Each step starts from the room the
// one before left behind, and the counts of promote_master add up per device.
TEST_F(TwoDevices, AHandOffAsksOnlyWhereItMustAndSendsTheTargetsDevice)
{
    ben->showPane();
    ana->showPane();

    // A wide window, music paused: Ben takes the audio from Ana without a question.
    ASSERT_TRUE(chooseFromMenu(*ben, ben->row(ben->connId()), "Play audio on this device"));
    ASSERT_TRUE(waitUntil([&] { return sent(peer, *ben, "promote_master").size() == 1; }));
    EXPECT_EQ(textField(sent(peer, *ben, "promote_master")[0], "deviceId"), ben->deviceId()) << "the device, not the connection";
    EXPECT_EQ(ben->find("handoffSheet"), nullptr) << "no question";
    // The next part needs Ben to play: a row of the device that plays offers no "Play audio on
    // this device", so Ana could not ask for it back.
    ASSERT_TRUE(waitUntil([&] { return deviceHasRoomAudio(*ben->context.room().value(), ben->connId()); }));

    // A phone-sized window always asks: "Cancel" sends nothing, "Move audio here" sends Ana's device.
    ana->resize({390, 844});
    // Two actions are "Copy details" and the play action; while Ana plays, her row has only the
    // first. Waiting for the row, not just for the room, makes sure the menu opened next is built
    // from the new state.
    ASSERT_TRUE(waitUntil([&] { return ana->row(ana->connId())->model().actions.size() == 2; })) << "Ana no longer plays";
    ASSERT_TRUE(chooseFromMenu(*ana, ana->row(ana->connId()), "Play audio on this device"));
    ASSERT_TRUE(waitUntil([&] { return overlayOpen(*ana, "handoffSheet"); }));
    EXPECT_EQ(textOf(*ana, "sheetTitle"), "Move audio to this computer?");
    EXPECT_EQ(textOf(*ana, "handoffBody"), "The speakers on Ben will stop, and the music will play from this computer instead.");
    // Renders at the size the window already has, so the open question is not laid out for another
    // width in between.
    ana->render("handoff-question", {{390, 844}});
    ASSERT_TRUE(press(*ana, "Cancel"));
    // Gives a frame sent by mistake time to reach the peer. Without the pause the check for
    // "nothing sent" would pass simply because it came too early.
    QTest::qWait(100);
    EXPECT_TRUE(sent(peer, *ana, "promote_master").isEmpty()) << "declined: nothing sent";
    ASSERT_TRUE(chooseFromMenu(*ana, ana->row(ana->connId()), "Play audio on this device"));
    ASSERT_TRUE(press(*ana, "Move audio here"));
    ASSERT_TRUE(waitUntil([&] { return sent(peer, *ana, "promote_master").size() == 1; }));
    EXPECT_EQ(textField(sent(peer, *ana, "promote_master")[0], "deviceId"), ana->deviceId());
    ASSERT_TRUE(waitUntil([&] { return deviceHasRoomAudio(*ben->context.room().value(), ana->connId()); }));

    // A wide window while music plays asks too; from the device that plays, the body says so.
    SettableHolder<audio::PlayerState> playing{audio::PlayerState(audio::PlayerState::Fields{.playing = true})};
    ana->player = &playing;
    // Back to the width at which Ben's hand-off above asked nothing. The question that comes now
    // can thus only be due to the playing music.
    ana->resize({1280, 800});
    ana->showPane();
    ASSERT_TRUE(chooseFromMenu(*ana, ana->row(ben->connId()), "Play audio on this device"));
    ASSERT_TRUE(waitUntil([&] { return overlayOpen(*ana, "handoffSheet"); }));
    EXPECT_EQ(textOf(*ana, "sheetTitle"), "Move audio to Ben?");
    EXPECT_EQ(textOf(*ana, "handoffBody"), "This computer will stop playing, and the music will play from Ben instead.");
    ana->render("handoff-question-from-here");
    ASSERT_TRUE(press(*ana, "Move audio"));
    ASSERT_TRUE(waitUntil([&] { return sent(peer, *ana, "promote_master").size() == 2; }));
    EXPECT_EQ(textField(sent(peer, *ana, "promote_master")[1], "deviceId"), ben->deviceId());

    // A target that already plays, or no own member: false and nothing sent.
    ASSERT_TRUE(waitUntil([&] { return ben->context.room().value()->masterConnId() == ben->connId(); }));
    // The member of this row is passed to `moveAudioTo` below. If it were read before Ana's row
    // had caught up, it would not be the master yet, and the call would test an ordinary hand-off.
    ASSERT_TRUE(waitUntil([&] { return ana->row(ben->connId())->member()->isMaster(); }));
    // Starts as true, so the false checked below must have been written by the call.
    bool answer = true;
    bool done = false;
    // The lambda captures nothing and takes all it needs as parameters. Parameters are kept in the
    // coroutine's frame, while captures would go with the temporary lambda at the end of this
    // statement. `answer` and `done` are references, so the test waits for `done` before it leaves
    // their scope.
    startDetached([](PaneDevice& d, protocol::Ptr<protocol::Member> target, bool& result, bool& finished) -> QCoro::Task<> {
        // A local of the coroutine, so it stays alive while `co_await` is suspended.
        const AudioHandoffInputs handoff = d.inputs().handoff();
        result = co_await moveAudioTo(d.pane, handoff, true, std::move(target));
        finished = true;
    }(*ana, ana->row(ben->connId())->member(), answer, done),
                  QStringLiteral("test"));
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_FALSE(answer);
    EXPECT_EQ(sent(peer, *ana, "promote_master").size(), 2);
}

// Runs the same choice twice, once connected and once with the session down, and compares what
// becomes of the dialog.
TEST_F(TwoDevices, TheMembersDialogClosesOnlyWhenTheHandOffWentOut)
{
    ben->showPane();
    ana->showPane();
    // Connected: a hand-off from a row of the dialog goes out and closes the dialog.
    startDetached(showMembersDialog(ben->pane, ben->inputs(), ben->context.room().value()), QStringLiteral("members"));
    ASSERT_TRUE(waitUntil([&] { return overlayOpen(*ben, "membersDialog"); }));
    EXPECT_EQ(textOf(*ben, "dialogTitle"), "Members (2)");
    ben->render("members-dialog");
    MemberRow* benInDialog = nullptr;
    // The dialog has rows of its own beside those of the pane behind it. `row()` would return the
    // pane's, and choosing there would not touch the dialog.
    for (auto* row : ben->find("membersDialog")->findChildren<MemberRow*>())
        if (row->member()->connId() == ben->connId())
            benInDialog = row;
    ASSERT_NE(benInDialog, nullptr);
    ASSERT_TRUE(chooseFromMenu(*ben, benInDialog, "Play audio on this device"));
    ASSERT_TRUE(waitUntil([&] { return sent(peer, *ben, "promote_master").size() == 1; }));
    ASSERT_TRUE(waitUntil([&] { return !overlayOpen(*ben, "membersDialog"); }));
    // Ana's room is held as it is once her socket drops. It must already show Ben as the player by
    // then, as her own row would otherwise lack the play action chosen below.
    ASSERT_TRUE(waitUntil([&] { return ana->context.room().value()->masterConnId() == ben->connId(); }));

    // Ana's session drops while her room is held: the request cannot go out, so the dialog stays.
    dropHeld(*ana);
    startDetached(showMembersDialog(ana->pane, ana->inputs(), ana->context.room().value()), QStringLiteral("members"));
    ASSERT_TRUE(waitUntil([&] { return overlayOpen(*ana, "membersDialog"); }));
    MemberRow* anaInDialog = nullptr;
    for (auto* row : ana->find("membersDialog")->findChildren<MemberRow*>())
        if (row->member()->connId() == ana->connId())
            anaInDialog = row;
    ASSERT_NE(anaInDialog, nullptr);
    // Counted over the whole peer, where Ben's hand-off has already left one frame. The check is
    // therefore that the number stays the same, not that it is zero.
    const int framesBefore = int(peer.ws().framesOfType("promote_master").size());
    ASSERT_TRUE(chooseFromMenu(*ana, anaInDialog, "Play audio on this device"));
    // Time for a late frame or a late closing to show up before both are ruled out.
    QTest::qWait(200);
    EXPECT_TRUE(overlayOpen(*ana, "membersDialog")) << "nothing went out: the dialog stays for another try";
    EXPECT_EQ(peer.ws().framesOfType("promote_master").size(), framesBefore);
    ASSERT_TRUE(press(*ana, "Done"));
    EXPECT_FALSE(overlayOpen(*ana, "membersDialog"));
}

TEST_F(TwoDevices, TheStatusLineFollowsTheRoomAndOffersTheAudioHere)
{
    // Builds a page with two status lines for a device, the full one first and the compact one
    // second, and returns both. The widgets belong to the page; the pair only points at them.
    const auto page = [](PaneDevice& device) {
        std::pair<AudioStatusLine*, AudioStatusLine*> lines;
        device.root.setPage([&](QWidget* host) -> QWidget* {
            auto* made = new QWidget(host);
            auto* column = new QVBoxLayout(made);
            lines.first = new AudioStatusLine(device.inputs().handoff(), false, made);
            lines.second = new AudioStatusLine(device.inputs().handoff(), true, made);
            column->addWidget(lines.first);
            column->addWidget(lines.second);
            // The stretch takes the spare height, so the two lines are not pulled apart over the
            // window.
            column->addStretch(1);
            return made;
        });
        QCoreApplication::processEvents();
        return lines;
    };
    const auto [benLine, benCompact] = page(*ben);
    const auto [anaLine, anaCompact] = page(*ana);
    ASSERT_TRUE(benLine->status());
    EXPECT_EQ(benLine->status()->text, "Playing on Ana · you control playback");
    // `isVisibleTo` asks whether the button would show if the line did. That tests the line's own
    // decision about the action, apart from whether the window or the line is on screen.
    EXPECT_TRUE(benLine->action()->isVisibleTo(benLine));
    EXPECT_TRUE(benCompact->isHidden()) << "compact hides a healthy room";
    EXPECT_EQ(anaLine->status()->text, "Playing on this device · you control playback");
    EXPECT_FALSE(anaLine->action()->isVisibleTo(anaLine)) << "this device plays";
    ben->render("audio-status-line", {{1280, 800}});

    // The window is 1280 px wide and no music plays, so this click sends the request without a
    // question.
    QTest::mouseClick(benLine->action(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return sent(peer, *ben, "promote_master").size() == 1; }));
    EXPECT_EQ(textField(sent(peer, *ben, "promote_master")[0], "deviceId"), ben->deviceId());
    ASSERT_TRUE(waitUntil([&] { return benLine->status()->text == "Playing on this device · you control playback"; }));
    ASSERT_TRUE(waitUntil([&] { return anaLine->status()->text == "Playing on Ben · you control playback"; }));
    EXPECT_TRUE(anaLine->action()->isVisibleTo(anaLine));

    // The master drops: the reconnecting line, and no action while it reconnects.
    peer.ws().setAutoWelcome(false);
    connectionOf(peer, ben->connId())->drop();
    // The status is tested before it is read, since a line may have none. Waiting for the icon
    // rules out the earlier "Playing on Ben" status.
    ASSERT_TRUE(waitUntil([&] { return anaCompact->status() && anaCompact->status()->icon == AudioStatus::Icon::sync; }));
    EXPECT_FALSE(anaCompact->isHidden());
    EXPECT_EQ(anaCompact->status()->text, QString::fromUtf8("Reconnecting to Ben…"));
    EXPECT_FALSE(anaCompact->action()->isVisibleTo(anaCompact));
}

// One room is taken through a series of edits at the peer. Each part undoes or overrides what the
// part before set, so moving a part changes what the later ones start from.
TEST_F(TwoDevices, RowsCardsAndTheTwoColumns)
{
    RoomPane* pane = ana->showPane();
    EXPECT_TRUE(ana->find("disconnectOthers")->isVisibleTo(pane)) << "two members";
    EXPECT_EQ(ana->row(ana->connId())->model().actions, (std::vector<MemberAction>{MemberAction::copyDetails}))
        << "Ana plays: no play-here on her own row, and never a disconnect";
    EXPECT_EQ(pane->model()->card, RecoveryCard::none);
    ana->render("room-pane-2-members");

    // An offline other member: faded, its pill, "Remove from room" sends disconnect_member.
    const std::int64_t twoHoursAgo = QDateTime::currentMSecsSinceEpoch() - 2 * 3'600'000 - 5'000;
    edit([&](RoomData& room) {
        room.members.push_back({.userId = "cy", .displayName = "Cy", .connId = "conn-cy", .deviceId = "device-cy", .online = false,
                                .deviceKind = "phone", .lastSeenAt = twoHoursAgo, .libraryShareLevel = "read"});
    });
    // The row is looked up again on each try and is null until the edit has reached Ana's pane.
    ASSERT_TRUE(waitUntil([&] { return ana->row("conn-cy") != nullptr; }));
    MemberRow* cy = ana->row("conn-cy");
    EXPECT_TRUE(cy->model().faded());
    EXPECT_EQ(cy->model().offlinePill, std::optional<QString>("offline · 2h ago"));
    QStringList entries;
    // Also collects the labels of the menu, so one opening proves both what is offered and that
    // the choice sends its command.
    ASSERT_TRUE(chooseFromMenu(*ana, cy, "Remove from room", &entries));
    EXPECT_EQ(entries, (QStringList{"Copy details", "Remove from room"}));
    ASSERT_TRUE(waitUntil([&] { return sent(peer, *ana, "disconnect_member").size() == 1; }));
    EXPECT_EQ(textField(sent(peer, *ana, "disconnect_member")[0], "connId"), "conn-cy");

    // An offline own member: "This device", the offline pill, faded, nothing but "Copy details".
    edit([&](RoomData& room) {
        for (MemberData& m : room.members)
            if (m.connId == ana->connId())
                m.online = false;
        room.masterReconnecting = false;
    });
    ASSERT_TRUE(waitUntil([&] { return ana->row(ana->connId())->model().faded(); }));
    const MemberRowModel own = ana->row(ana->connId())->model();
    EXPECT_TRUE(own.self);
    EXPECT_EQ(own.offlinePill, std::optional<QString>("offline"));
    EXPECT_EQ(own.actions, (std::vector<MemberAction>{MemberAction::copyDetails}));
    // Nobody flagged and nobody reconnecting: the no-device card, here without play-here (Ana is offline).
    EXPECT_EQ(pane->model()->card, RecoveryCard::noMaster);
    EXPECT_NE(ana->find("noMasterRecoveryCard"), nullptr);
    EXPECT_EQ(ana->find("recoveryPlayHere"), nullptr);
    // Without an own member, moving the audio here answers false and sends nothing.
    bool movedHere = true;
    bool finished = false;
    startDetached([](PaneDevice& d, bool& result, bool& over) -> QCoro::Task<> {
        const AudioHandoffInputs handoff = d.inputs().handoff();
        result = co_await moveAudioHere(d.pane, handoff, true);
        over = true;
    }(*ana, movedHere, finished),
                  QStringLiteral("test"));
    ASSERT_TRUE(waitUntil([&] { return finished; }));
    EXPECT_FALSE(movedHere);
    EXPECT_EQ(ana->find("handoffSheet"), nullptr) << "no question either";
    EXPECT_TRUE(sent(peer, *ana, "promote_master").isEmpty());

    // Ben's pane while Ana's device reconnects: the reconnecting card, never the no-device card.
    edit([&](RoomData& room) {
        for (MemberData& m : room.members)
            if (m.connId == ana->connId())
                m.online = true;
        room.masterReconnecting.reset();
    });
    ben->showPane();
    // Starts from a pane without a card, so the card awaited below is the result of the drop and
    // not a leftover of the edits before.
    ASSERT_TRUE(waitUntil([&] { return ben->pane->model()->card == RecoveryCard::none; }));
    peer.ws().setAutoWelcome(false);
    connectionOf(peer, ana->connId())->drop();
    ASSERT_TRUE(waitUntil([&] { return ben->pane->model()->card == RecoveryCard::masterReconnecting; }));
    EXPECT_EQ(ben->find("noMasterRecoveryCard"), nullptr);
    EXPECT_EQ(textOf(*ben, "masterReconnectingText"), QString::fromUtf8("Reconnecting to Ana…"));
    ben->render("room-pane-reconnecting-card");
    // As soon as a member carries the master flag, neither card.
    edit([&](RoomData& room) {
        room.masterConnId = ben->connId();
        room.masterDeviceId = ben->deviceId();
    });
    ASSERT_TRUE(waitUntil([&] { return ben->pane->model()->card == RecoveryCard::none; }));
    EXPECT_EQ(ben->find("masterReconnectingCard"), nullptr);

    // Nobody plays: Ben may play here from the card (a wide window asks nothing).
    edit([&](RoomData& room) {
        room.masterConnId = "conn-gone";
        room.masterDeviceId = "device-gone";
        room.masterReconnecting = false;
    });
    // Waits for the button, not just for the card in the model, because the click needs the
    // widget. Ben is online, so his card has it, while Ana's above did not.
    ASSERT_TRUE(waitUntil([&] { return ben->find<QPushButton>("recoveryPlayHere") != nullptr; }));
    ben->render("room-pane-no-device-card");
    QTest::mouseClick(ben->find<QPushButton>("recoveryPlayHere"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return sent(peer, *ben, "promote_master").size() == 1; }));
    EXPECT_EQ(textField(sent(peer, *ben, "promote_master")[0], "deviceId"), ben->deviceId());

    // 719 px: stacked; 720 px: side by side.
    for (const auto& [width, side] : {std::pair{719, false}, std::pair{720, true}, std::pair{719, false}}) {
        ben->resize({width, 800});
        // Makes sure the pane fills the window, as the limit is checked on the pane but the test
        // sets the window's width.
        ASSERT_EQ(ben->pane->width(), width);
        EXPECT_EQ(ben->pane->isSideBySide(), side) << width;
    }
}

TEST_F(TwoDevices, EightMembersOfEveryKind)
{
    // Six members on top of Ana and Ben make eight. They exist only in the peer's room data and
    // have no connection behind them.
    edit([&](RoomData& room) {
        const struct {
            const char* name;
            const char* kind;
            bool online;
            const char* share;
        } more[] = {{"Cy", "phone", true, "read"},       {"Di", "tablet", true, "write"},         {"Ed", "phone", false, "none"},
                    {"Fay", "desktop", false, "read"},   {"Gus with a very long name indeed", "tablet", true, "none"},
                    {"Ben", "phone", true, "none"}};
        int n = 0;
        for (const auto& m : more) {
            // Counts from 1 and feeds both the ids and the ages. Ed is the third, so he is
            // "conn-x3" and was last seen 3 hours ago; Fay is the fourth with 4 hours; Ben's phone
            // is "conn-x6".
            ++n;
            // Comparing with a std::string compares the characters and not two pointers. The last
            // entry gets the user id "ben", which makes it a second device of the same user
            // instead of a stranger with the same name.
            room.members.push_back({.userId = m.name == std::string("Ben") ? "ben" : std::string(m.name),
                                    .displayName = m.name,
                                    .connId = "conn-x" + std::to_string(n),
                                    .deviceId = "device-x" + std::to_string(n),
                                    .online = m.online,
                                    .deviceKind = m.kind,
                                    .lastSeenAt = m.online ? std::nullopt : std::optional<std::int64_t>(QDateTime::currentMSecsSinceEpoch() - n * 3'600'000),
                                    .libraryShareLevel = m.share});
        }
    });
    ASSERT_TRUE(waitUntil([&] { return ana->context.room().value()->members().size() == 8; }));
    // Built only after all eight have arrived, so the row count can be checked at once.
    RoomPane* pane = ana->showPane();
    EXPECT_EQ(pane->rows().size(), 8);
    EXPECT_EQ(pane->model()->memberCount, "8 members");
    EXPECT_EQ(ana->row("conn-x6")->model().subtitle, "Phone") << "Ben's phone beside his computer";
    ana->render("room-pane-8-members");
    startDetached(showMembersDialog(pane, ana->inputs(), ana->context.room().value()), QStringLiteral("members"));
    ASSERT_TRUE(waitUntil([&] { return overlayOpen(*ana, "membersDialog"); }));
    ana->render("members-dialog-8");
}

// The room shrinks and grows in a fixed order: Ben leaves, joins again, is disconnected, and Ana
// is left alone. The last part depends on that, since a room of one member changes the buttons of
// the members dialog.
TEST_F(TwoDevices, ConfirmationsSendExactlyTheirCommands)
{
    // Leaving from a device that does not play: at once.
    ben->showPane();
    QTest::mouseClick(ben->find<QPushButton>("leaveRoom"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return sent(peer, *ben, "leave_room").size() == 1; }));
    EXPECT_EQ(ben->find("appAlert"), nullptr);
    // Has to be seen before Ben joins again. Otherwise the wait for two members below could be met
    // by the old list.
    ASSERT_TRUE(waitUntil([&] { return ana->context.room().value()->members().size() == 1; }));

    // Disconnect others: asked, then sent.
    ben->context.connection().joinRoom(roomId);
    ASSERT_TRUE(waitUntil([&] { return ana->context.room().value()->members().size() == 2; }));
    RoomPane* pane = ana->showPane();
    QTest::mouseClick(ana->find<QPushButton>("disconnectOthers"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return overlayOpen(*ana, "appAlert"); }));
    EXPECT_EQ(textOf(*ana, "appAlertTitle"), "Disconnect the other devices?");
    ASSERT_TRUE(press(*ana, "Disconnect others"));
    ASSERT_TRUE(waitUntil([&] { return sent(peer, *ana, "disconnect_others").size() == 1; }));
    ASSERT_TRUE(waitUntil([&] { return ana->context.room().value()->members().size() == 1; }));
    // The pane keeps this button and hides it, so the widget is still found. The dialog below
    // leaves its own button out altogether, which is why that one is compared with null.
    EXPECT_FALSE(ana->find("disconnectOthers")->isVisibleTo(pane)) << "one member";

    // Leaving from the device that plays: asked; "Cancel" keeps it in the room.
    QTest::mouseClick(ana->find<QPushButton>("leaveRoom"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return overlayOpen(*ana, "appAlert"); }));
    EXPECT_EQ(textOf(*ana, "appAlertTitle"), "Leave the room?");
    EXPECT_EQ(textOf(*ana, "appAlertBody"),
              "This device is playing the room's audio. If you leave, the music stops until another device plays it.");
    ana->render("leave-confirm");
    ASSERT_TRUE(press(*ana, "Cancel"));
    // Time for a leave_room sent by mistake to arrive before the check that there is none.
    QTest::qWait(100);
    EXPECT_TRUE(sent(peer, *ana, "leave_room").isEmpty());
    EXPECT_TRUE(ana->inRoom());

    // Closing from the members dialog of a one-member room: "Cancel" keeps the dialog, confirming
    // closes the room and the dialog.
    startDetached(showMembersDialog(pane, ana->inputs(), ana->context.room().value()), QStringLiteral("members"));
    ASSERT_TRUE(waitUntil([&] { return overlayOpen(*ana, "membersDialog"); }));
    EXPECT_EQ(ana->find("membersDisconnectOthers"), nullptr);
    EXPECT_NE(ana->find("membersCloseRoom"), nullptr);
    EXPECT_NE(ana->find("membersDone"), nullptr);
    QTest::mouseClick(ana->find<QPushButton>("membersCloseRoom"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return overlayOpen(*ana, "appAlert"); }));
    EXPECT_EQ(textOf(*ana, "appAlertTitle"), "Close this room?");
    ana->render("close-confirm");
    // `press` works on the topmost overlay. That is the alert above the members dialog, so the
    // answer goes to the alert and the dialog stays.
    ASSERT_TRUE(press(*ana, "Cancel"));
    EXPECT_TRUE(overlayOpen(*ana, "membersDialog"));
    EXPECT_TRUE(sent(peer, *ana, "close_room").isEmpty());
    QTest::mouseClick(ana->find<QPushButton>("membersCloseRoom"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return overlayOpen(*ana, "appAlert"); }));
    ASSERT_TRUE(press(*ana, "Close room"));
    ASSERT_TRUE(waitUntil([&] { return sent(peer, *ana, "close_room").size() == 1; }));
    EXPECT_FALSE(overlayOpen(*ana, "membersDialog"));
    ASSERT_TRUE(waitUntil([&] { return !ana->inRoom(); }));
}

// Two clocks are at work: the dialog's 10 s run on the virtual scheduler and pass only through
// `advance`, while `waitUntil` waits in real time for sockets and widgets. The waits therefore use
// up nothing of the dialog's time.
TEST(RoomInfoDialog, ClosesAfterTenSecondsLeftAloneAndAPressKeepsItOpen)
{
    test::TestPeer peer;
    ASSERT_TRUE(peer.start());
    peer.rooms();
    auto scheduler = std::make_unique<test::VirtualTime>();
    // Taken before the scheduler is moved into the device. The move hands over ownership, not the
    // object itself, so the reference stays valid as long as `ana` lives.
    test::VirtualTime& time = *scheduler;
    PaneDevice ana(peer, QStringLiteral("Ana"), {1280, 800}, std::move(scheduler));
    ASSERT_TRUE(ana.ready());
    ana.context.connection().createRoom("<b>Friday</b>");
    ASSERT_TRUE(waitUntil([&] { return ana.inRoom(); }));
    RoomPane* pane = ana.showPane();

    startDetached(showRoomInfoDialog(pane, ana.inputs(), ana.context.room().value()), QStringLiteral("info"));
    ASSERT_TRUE(waitUntil([&] { return overlayOpen(ana, "roomInfoDialog"); }));
    EXPECT_EQ(textOf(ana, "dialogTitle"), "<b>Friday</b>") << "the name as typed";
    ana.render("room-info-dialog");
    // One second before the dialog would close.
    time.advance(9s);
    EXPECT_TRUE(overlayOpen(ana, "roomInfoDialog"));
    // Looked up below the dialog, so a button of the same name elsewhere can't be meant. The press
    // comes 9 s after the opening and starts the 10 s again.
    QTest::mouseClick(ana.find("roomInfoDialog")->findChild<QAbstractButton*>("copyJoinCode"), Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), *ana.context.room().value()->joinCode()) << "the press reached the button";
    // Now 18.9 s after the opening but only 9.9 s after the press. Without the restart the dialog
    // would have closed long ago.
    time.advance(9900ms);
    EXPECT_TRUE(overlayOpen(ana, "roomInfoDialog")) << "10 s from the press, not from the opening";
    // This makes 10.1 s since the press, just past the limit.
    time.advance(200ms);
    ASSERT_TRUE(waitUntil([&] { return !overlayOpen(ana, "roomInfoDialog"); }, 2000));

    // A 300 px window: the members list is 260 px wide, the info dialog's content 220 px.
    ana.resize({300, 700});
    startDetached(showMembersDialog(pane, ana.inputs(), ana.context.room().value()), QStringLiteral("members"));
    ASSERT_TRUE(waitUntil([&] { return overlayOpen(ana, "membersDialog"); }));
    EXPECT_EQ(ana.find("membersDialogList")->width(), 260);
    // `right()` is the left edge plus the width minus one, so a dialog that reaches exactly to the
    // edge of the window gives 299.
    EXPECT_LE(ana.find("membersDialog")->parentWidget()->geometry().right(), 300) << "the dialog stays inside the window";
    ana.render("members-dialog-300", {{300, 700}});
    ASSERT_TRUE(press(ana, "Done"));
    startDetached(showRoomInfoDialog(pane, ana.inputs(), ana.context.room().value()), QStringLiteral("info"));
    ASSERT_TRUE(waitUntil([&] { return overlayOpen(ana, "roomInfoDialog"); }));
    EXPECT_EQ(ana.find("roomInfoContent")->width(), 220);
    ana.render("room-info-dialog-300", {{300, 700}});
    ASSERT_TRUE(press(ana, "Close"));
}

// Ana's name carries tags, which Qt would turn into bold text wherever a widget is free to detect
// rich text. Each place that shows the name is checked for the plain characters.
TEST(RoomPane, NamesShowAsTypedAndCopyDetailsCopiesTheDiagnostics)
{
    test::TestPeer peer;
    ASSERT_TRUE(peer.start());
    peer.rooms();
    PaneDevice ana(peer, QStringLiteral("<b>Ana</b>"));
    // At 390 px Ben's window is phone-sized, so his hand-off asks even without music. The test
    // needs that question to read the name in it.
    PaneDevice ben(peer, QStringLiteral("Ben"), {390, 844});
    ASSERT_TRUE(ana.ready());
    ASSERT_TRUE(ben.ready());
    ana.context.connection().createRoom("Floor");
    ASSERT_TRUE(waitUntil([&] { return ana.inRoom(); }));
    ben.context.connection().joinRoom(ana.context.room().value()->id());
    ASSERT_TRUE(waitUntil([&] { return ben.inRoom(); }));
    ben.showPane();
    ASSERT_TRUE(waitUntil([&] { return ben.row(ana.connId()) != nullptr; }));
    MemberRow* row = ben.row(ana.connId());
    auto* title = row->findChild<QLabel*>("memberTitle");
    EXPECT_EQ(title->text(), "<b>Ana</b>");
    // `text()` returns the same string whether or not the label draws it as rich text, so the text
    // alone would prove nothing. The format does.
    EXPECT_EQ(title->textFormat(), Qt::PlainText);
    EXPECT_EQ(test::shownToolTip(title), "<b>Ana</b>") << "the tooltip shows the characters, not bold text";
    EXPECT_EQ(row->accessibleName(), "<b>Ana</b>");

    ASSERT_TRUE(chooseFromMenu(ben, row, "Copy details"));
    // Compared with what `memberDebugDetails` gives for the same member, so the test doesn't fix
    // the layout of the details; the next line checks only that the name is in there unchanged.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), memberDebugDetails(*row->member()));
    EXPECT_TRUE(QGuiApplication::clipboard()->text().contains("<b>Ana</b>"));

    // The hand-off question names the member as typed too.
    ASSERT_TRUE(chooseFromMenu(ben, row, "Play audio on this device") == false) << "Ana plays: no play-here on her row";
    ASSERT_TRUE(chooseFromMenu(ben, ben.row(ben.connId()), "Play audio on this device"));
    ASSERT_TRUE(waitUntil([&] { return overlayOpen(ben, "handoffSheet"); }));
    EXPECT_EQ(textOf(ben, "handoffBody"), "The speakers on <b>Ana</b> will stop, and the music will play from this computer instead.");
    EXPECT_EQ(test::shownToolTip(ben.find("sheetTitle")), "Move audio to this computer?");
    ASSERT_TRUE(press(ben, "Cancel"));

    startDetached(showMembersDialog(ben.pane, ben.inputs(), ben.context.room().value()), QStringLiteral("members"));
    ASSERT_TRUE(waitUntil([&] { return overlayOpen(ben, "membersDialog"); }));
    // Collected from all rows of the dialog, because the check is about the name and not about the
    // order of the members.
    QStringList titles;
    for (auto* label : ben.find("membersDialog")->findChildren<QLabel*>("memberTitle"))
        titles << label->text();
    EXPECT_TRUE(titles.contains("<b>Ana</b>"));
    ben.render("members-dialog-names", {{390, 844}});
}
