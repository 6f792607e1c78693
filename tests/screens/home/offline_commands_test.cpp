// Every control of the room that sends a room command, used while the session has dropped and holds
// its room (its next hello goes unanswered): nothing looks done. Each says that the change was not
// saved (or gives its own failure text), a dialog it came from stays open for another try, and the
// room on screen stays as the room has it. Through the real root view against the test peer, driven
// by the controls a user would use.
#include "app/app_context.h"
#include "app/floorcast_app.h"
#include "l10n/app_localizations.h"
#include "overlay_buttons.h"
#include "peer/http/account_routes.h"
#include "peer/http/http_server.h"
#include "peer/http/one_port_front.h"
#include "peer/test_peer.h"
#include "screens/home/voice/home_voice.h"
#include "screens/home/room_pane.h"
#include "screens/home/room_view.h"
#include "screens/queue/rows/queue_entry_row.h"
#include "screens/queue/queue_panel.h"
#include "screens/queue/queue_timeline_model.h"
#include "test_support.h"
#include "ui/navigation/route_stack.h"
#include "ui/overlays/app_menu.h"
#include "ui/overlays/app_sheet.h"
#include "ui/overlays/notices.h"
#include "util/detached_task.h"
#include "util/queue_durations.h"
#include "util/store/in_memory_secure_store.h"
#include "util/time/clock.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace fc;
using namespace fc::screens;
using Text = l10n::AppLocalizations;

namespace {

using RoomData = test::PeerRoomModel::RoomData;
using ItemData = test::PeerRoomModel::ItemData;

// Polls `holds` while running the event loop, so socket traffic, timers and repaints go on between
// checks. The result is whether the condition came true within `ms`, so callers assert on it.
bool waitFor(const std::function<bool()>& holds, int ms = 10000)
{
    return QTest::qWaitFor(holds, ms);
}

// Builds a queue item whose track id follows from its id: `song("s1", "Song 1")` has track `t-s1`.
// A random one also carries one other track id, `t-s3-again` for `s3`, so a redraw can be told
// from the song it replaced.
ItemData song(const std::string& id, const std::string& title, bool random = false)
{
    ItemData item{.id = id, .trackId = "t-" + id, .randomSource = random, .title = title};
    if (random)
        item.redraws = {"t-" + id + "-again"};
    return item;
}

// What the room on screen holds that a command could change.
struct Shown {
    std::string roomId;
    std::vector<std::string> queue; // ids in order, each with its song
    std::optional<std::string> active;
    bool playing = false;
    std::size_t members = 0;
    // Memberwise, so a field added to this struct joins the before-and-after comparison without
    // further code.
    bool operator==(const Shown&) const = default;
};

// Signs in, creates a room, fills it from the peer's side and then cuts the session, so a test
// body starts with a held room on screen and no working connection. The helpers find widgets
// afresh at each call instead of keeping pointers, because menus, dialogs and rows come and go
// between steps.
struct OfflineCommands : ::testing::Test {
    void SetUp() override
    {
        peer.rooms();
        ASSERT_TRUE(front.listen());
        // The address is read after `listen()` and set before the connection starts.
        context.serverUrl().update(front.wsUrl().toString());
        root = std::make_unique<app::FloorcastApp>(context);
        root->resize(1280, 800);
        root->show();
        // Sign-in runs as a detached task, so its outcome is seen only through the connection's
        // status, which the next line waits for.
        startDetached(context.connection().connect(Session::dev(QStringLiteral("Ana"))), QStringLiteral("sign-in"));
        ASSERT_TRUE(waitFor([&] { return context.connection().value().status() == Status::ready; }));
        context.connection().createRoom("Friday");
        // The room value and the view are both awaited: the next line dereferences the room, and
        // the helpers work on the widgets.
        ASSERT_TRUE(waitFor([&] { return context.room().value() != nullptr && view() != nullptr; }));
        roomId = context.room().value()->id();
        peer.rooms().edit(roomId, [](RoomData& r) {
            r.members.push_back({.userId = "u-ben", .displayName = "Ben", .connId = "c-ben", .deviceId = "d-ben"});
            // Both dances carry the same `r1` instance id, which makes them one round of two; the
            // label of the button that removes the round is later built from that count.
            ItemData first = song("r1a", "Waltz one", true), second = song("r1b", "Waltz two", true);
            for (ItemData* item : {&first, &second}) {
                item->roundInstanceId = "r1";
                item->roundName = "Waltz round";
            }
            // Five entries, of which `s3` is random so that the swap case has a song to act on.
            r.queue = {song("s1", "Song 1"), song("s2", "Song 2"), song("s3", "Song 3", true), first, second};
            r.activeItemId.reset(); // nothing plays: a break goes in without a place
        });
        // The edit is made at the peer and has to travel to the client. The row is awaited as well
        // as the model, since the cases act on visible rows.
        ASSERT_TRUE(waitFor([&] { return context.room().value()->queue().size() == 5 && row("Song 3") != nullptr; }));
        // Ana, who signed in, and Ben, added in the same edit as the queue, hence no wait of its
        // own.
        ASSERT_EQ(context.room().value()->members().size(), 2u);
        ASSERT_TRUE(waitFor([&] { return context.sessionValues().voiceApi().value() != nullptr; }));

        // The session drops; its next hello goes unanswered, so the room stays held.
        peer.ws().setAutoWelcome(false);
        // Answering hellos was switched off first; dropping the connections before that could let
        // a quick reconnect be welcomed and end the outage.
        for (auto* connection : peer.ws().connections())
            if (connection->isOpen())
                connection->drop();
        // The cases may begin only once the client itself has noticed the drop; a command pressed
        // earlier would not be testing the held room.
        ASSERT_TRUE(waitFor([&] { return context.connection().value().roomStale(); }));
    }

    // The root view was built on `context`, so it goes first, while the context, the front and the
    // peer still exist. After a setup that stopped early `root` may be null, and the reset does
    // nothing.
    void TearDown() override { root.reset(); }

    RoomView* view() const { return root->findChild<RoomView*>(QStringLiteral("roomView")); }

    // Reads the client's room, not the peer's. Each entry pairs item and track, such as `s3=t-s3`,
    // so a swap that took hold would show as a changed right side under the same id.
    Shown shown()
    {
        Shown s;
        const auto room = context.room().value();
        // Without a room the default value comes back, and its empty room id cannot equal the
        // snapshot taken at the start.
        if (!room)
            return s;
        s.roomId = room->id();
        for (const auto& item : room->queue())
            s.queue.push_back(item->id() + "=" + (item->track() ? item->track()->id() : std::string("break")));
        s.active = room->activeItemId();
        s.playing = room->playing();
        s.members = room->members().size();
        return s;
    }

    QueuePanel* panel() const
    {
        for (auto* found : root->findChildren<QueuePanel*>())
            if (found->isVisible())
                return found;
        return nullptr;
    }

    QueueEntryRow* row(const QString& title) const
    {
        for (auto* found : root->findChildren<QueueEntryRow*>())
            if (found->isVisible() && found->title() == title)
                return found;
        return nullptr;
    }

    // A visible button by its accessible name.
    QAbstractButton* control(const QString& name) const
    {
        for (auto* button : root->findChildren<QAbstractButton*>())
            if (button->accessibleName() == name && button->isVisible())
                return button;
        return nullptr;
    }

    // Deferred deletions are not delivered by `processEvents()`, so they are sent explicitly; the
    // second pass handles what those deletions posted.
    void settle() const
    {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    // Chooses the open menu's entry whose label is one of `labels`.
    bool choose(const QStringList& labels)
    {
        // Refilled by the polling lambda; if several visible entries match, the last one found is
        // used.
        ui::AppMenuEntry* chosen = nullptr;
        if (!waitFor([&] {
                for (auto* entry : root->findChildren<ui::AppMenuEntry*>())
                    if (entry->isVisible() && labels.contains(entry->item().label))
                        chosen = entry;
                return chosen != nullptr;
            }, 5000))
            return false;
        chosen->choose();
        settle();
        return true;
    }

    // Looks only in the topmost open overlay, so a confirmation is answered rather than a button
    // with the same text in the dialog beneath it.
    bool press(const QString& label) { return test::pressInTopOverlay(*root, label); }

    // Pending deletions are flushed first, so a widget already on its way out is not counted as
    // open.
    bool open(const char* name) const
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        auto* widget = root->findChild<QWidget*>(QString::fromLatin1(name));
        return widget && widget->isVisible();
    }

    bool anyOverlay() const
    {
        for (auto* overlay : root->findChildren<ui::ModalOverlay*>())
            if (!overlay->isClosed())
                return true;
        return false;
    }

    // Empty when no bar is up, which lets the end of each case wait for the notice to be gone.
    QString notice() const
    {
        ui::NoticeBar* bar = root->noticeHost().current();
        auto* label = bar ? bar->findChild<QLabel*>(QStringLiteral("noticeMessage")) : nullptr;
        return label ? label->text() : QString();
    }

    // The row's menu at "More" (Shift+F10 on the row), then an entry of it.
    void fromRowMenu(const QString& title, const QString& entry)
    {
        QueueEntryRow* target = row(title);
        ASSERT_NE(target, nullptr) << title.toStdString();
        target->content()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(target->content(), Qt::Key_F10, Qt::ShiftModifier);
        ASSERT_TRUE(choose({entry})) << entry.toStdString();
    }

    // Drags the row's handle up to the top of the list and lets go.
    void dragToTop(const QString& title)
    {
        QueueEntryRow* target = row(title);
        ASSERT_NE(target, nullptr);
        ui::ReorderableList* list = panel()->list();
        QWidget* viewport = list->viewport();
        // Events go straight to the viewport, so positions are in its coordinates. On release the
        // left button is the one that changed, while the set of buttons still held is empty.
        const auto mouse = [&](QEvent::Type type, QPointF at) {
            QMouseEvent event(type, at, viewport->mapToGlobal(at), Qt::LeftButton,
                              type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(viewport, &event);
        };
        // The pointer comes over the row first: its actions and handle show.
        const QPointF over = QRectF(target->content()->rect()).center();
        QMouseEvent hover(QEvent::MouseMove, over, target->content()->mapToGlobal(over), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(target->content(), &hover);
        // The handle's rectangle is empty until the hover takes effect, and the press needs a real
        // point inside it.
        ASSERT_TRUE(waitFor([&] { return !target->dragHandleRect().isEmpty(); }, 5000));
        const QPointF start = target->mapTo(viewport, target->dragHandleRect().center().toPoint());
        mouse(QEvent::MouseButtonPress, start);
        // Twelve equal moves end at y = 2. From y = 122 each is 10 px: 112, 102 and so on down to
        // 2.
        for (int step = 1; step <= 12; ++step)
            mouse(QEvent::MouseMove, start - QPointF(0, (start.y() - 2) * step / 12.0));
        // Without this check a press that missed the handle would leave the order unchanged and
        // look like a correct result.
        ASSERT_TRUE(panel()->reordering()) << "the handle took the drag";
        mouse(QEvent::MouseButtonRelease, QPointF(start.x(), 2));
        ASSERT_TRUE(waitFor([&] { return !panel()->reordering(); }, 5000));
    }

    void members()
    {
        QAbstractButton* stack = root->findChild<QAbstractButton*>(QStringLiteral("presenceStack"));
        ASSERT_NE(stack, nullptr);
        QTest::mouseClick(stack, Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return open("membersDialog"); }, 5000));
    }

    // Declaration order matters: the routes and the front take `http`, the front also takes the
    // peer's socket side, and `voiceInputs` reads from `context`. Destruction runs the other way
    // round.
    test::TestPeer peer;
    test::PeerHttpServer http;
    test::PeerAccountRoutes routes{http};
    test::OnePortFront front{peer.ws(), http};
    AppContext context{std::make_unique<SystemScheduler>(), std::make_unique<InMemorySecureStore>()};
    std::unique_ptr<app::FloorcastApp> root;
    std::string roomId;
    VoiceDialogInputs voiceInputs{.voiceApi = context.sessionValues().voiceApi(),
                                  .room = context.room(),
                                  .connection = context.connection(),
                                  .player = context.player(),
                                  .scheduler = context.scheduler(),
                                  .makeRecorder = {}};
};

} // namespace

// All cases run in one outage against one room. That works because none may change it, so each
// finds the state the previous one started from.
TEST_F(OfflineCommands, NothingThatWasNotSentLooksDone)
{
    const QString notSaved = Text::roomChangeNotSaved();
    struct Case {
        const char* name;
        std::function<void()> act;
        QString says;                 // the notice, or with `label` that label's text
        const char* label = nullptr;  // the failure text stands in the dialog, not in a notice
        const char* dialog = nullptr; // the dialog that stays open
    };
    const std::vector<Case> cases = {
        {"a row dragged to the top", [&] { dragToTop(QStringLiteral("Song 3")); }, notSaved},
        {"Play next from the row menu", [&] { fromRowMenu(QStringLiteral("Song 3"), Text::queuePlayNext()); }, notSaved},
        {"Start here (Enter on a row)",
         [&] {
             row(QStringLiteral("Song 2"))->content()->setFocus(Qt::TabFocusReason);
             QTest::keyClick(row(QStringLiteral("Song 2"))->content(), Qt::Key_Return);
         },
         notSaved},
        {"a row removed (Delete)",
         [&] {
             row(QStringLiteral("Song 1"))->content()->setFocus(Qt::TabFocusReason);
             QTest::keyClick(row(QStringLiteral("Song 1"))->content(), Qt::Key_Delete);
         },
         notSaved},
        {"Swap song from the row menu", [&] { fromRowMenu(QStringLiteral("Song 3"), Text::queueSwapSong()); }, notSaved},
        {"a break added with nothing playing",
         [&] {
             QTest::mouseClick(control(Text::queueAddBreak()), Qt::LeftButton);
             ASSERT_TRUE(choose({Text::queueAddTimedBreak(formatDuration(10'000))}));
         },
         Text::queueAddBreakFailed()},
        {"the round re-shuffled", [&] { QTest::mouseClick(control(Text::queueReshuffleRound()), Qt::LeftButton); }, notSaved},
        {"the round removed",
         [&] {
             // The count is 2 for `r1a` and `r1b`. The click only opens a confirmation; the
             // removal is asked for by the press that follows.
             QTest::mouseClick(control(Text::queueRemoveRoundCounted(Text::queueCountDances(2))), Qt::LeftButton);
             ASSERT_TRUE(press(Text::queueRemove()));
         },
         notSaved},
        {"a member disconnected from the members dialog",
         [&] {
             members();
             MemberRow* ben = nullptr;
             // Picked by connection id, so the menu opened is Ben's and not Ana's own.
             for (auto* memberRow : root->findChild<QWidget*>(QStringLiteral("membersDialog"))->findChildren<MemberRow*>())
                 if (memberRow->member()->connId() == "c-ben")
                     ben = memberRow;
             ASSERT_NE(ben, nullptr);
             QTest::mouseClick(static_cast<QAbstractButton*>(ben->menuButton()), Qt::LeftButton);
             // Either wording of the entry is accepted.
             ASSERT_TRUE(choose({Text::memberDisconnect(), Text::memberRemoveFromRoom()}));
         },
         notSaved, nullptr, "membersDialog"},
        {"Disconnect others from the members dialog",
         [&] {
             members();
             QTest::mouseClick(root->findChild<QPushButton*>(QStringLiteral("membersDisconnectOthers")), Qt::LeftButton);
             ASSERT_TRUE(press(Text::roomDisconnectOthers()));
         },
         notSaved, nullptr, "membersDialog"},
        {"Close room from the members dialog",
         [&] {
             members();
             QTest::mouseClick(root->findChild<QPushButton*>(QStringLiteral("membersCloseRoom")), Qt::LeftButton);
             ASSERT_TRUE(press(Text::roomCloseRoom()));
         },
         notSaved, nullptr, "membersDialog"},
        {"a voice plan run",
         [&] {
             // Queued before the text is sent. Only the socket connections were dropped, so
             // interpreting succeeds over HTTP and the failure comes from running the plan.
             http.queueAnswer("POST", "/api/voice/interpret",
                              test::PeerHttpAnswer::json(200, R"({"configured":true,"plan":{"actionType":"direct_command",)"
                                                              R"("interpretedGoal":"Play","suggestedActionName":"play","confidence":0.9}})"));
             // The dialog its app-bar button opens (the button itself hides while the session is down).
             startDetached(showAiCommandDialog(root.get(), voiceInputs), QStringLiteral("voice"));
             ASSERT_TRUE(waitFor([&] { return open("voiceTranscript"); }, 5000));
             root->findChild<QPlainTextEdit*>(QStringLiteral("voiceTranscript"))->setPlainText(QStringLiteral("play"));
             QTest::mouseClick(root->findChild<QPushButton*>(QStringLiteral("voiceSend")), Qt::LeftButton);
             ASSERT_TRUE(waitFor([&] { return open("voiceRunPlan"); }, 5000));
             QTest::mouseClick(root->findChild<QPushButton*>(QStringLiteral("voiceRunPlan")), Qt::LeftButton);
             ASSERT_TRUE(waitFor([&] { return open("voiceError"); }, 5000));
         },
         notSaved, "voiceError", "voiceTranscript"},
    };

    // Taken once, after the drop, and compared after every case, so a change left behind by any of
    // them shows.
    const Shown before = shown();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.act();
        // An `ASSERT` inside a case's lambda or a helper leaves only that function, so the loop
        // has to stop itself.
        if (HasFatalFailure())
            return;
        settle();
        if (c.label) {
            auto* label = root->findChild<QLabel*>(QString::fromLatin1(c.label));
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(label->text(), c.says);
        } else {
            EXPECT_TRUE(waitFor([&] { return notice() == c.says; }, 5000)) << "shown: " << notice().toStdString();
        }
        if (c.dialog) {
            EXPECT_TRUE(open(c.dialog)) << "the dialog stays for another try";
        }
        EXPECT_EQ(shown(), before) << "the room on screen is the room's";
        ASSERT_NE(view(), nullptr) << "still in the room";
        // `shown()` covers the room's data; this covers the list widget, where a dragged row could
        // stay in its new place although the data is unchanged. Expected indexes run from 0 for
        // `s1` to 4 for `r1b`.
        if (QueuePanel* queue = panel()) {
            int index = 0;
            for (const char* id : {"s1", "s2", "s3", "r1a", "r1b"})
                EXPECT_EQ(queue->list()->indexOfKey(queueRowKey(id)), index++) << id << ": the rows in the room's order";
        }
        // Ready for the next one: dialogs closed, the notice gone.
        while (root->routes().pop()) {
        }
        // Most cases expect the same text, so a notice left up would satisfy the next case before
        // it had done anything.
        root->noticeHost().dismiss();
        ASSERT_TRUE(waitFor([&] { return !anyOverlay() && notice().isEmpty(); }, 5000));
    }
    // Had the session come back midway, later commands could have been sent and the earlier checks
    // would no longer speak for an outage.
    EXPECT_TRUE(context.connection().value().roomStale()) << "the session stayed down throughout";
}
