// The queue's first steps, gesture tip and empty view in the root view, signed in to a room of the
// test peer (room session and library routes on one port, virtual time), driven through their
// accessible controls: the ladder from an empty library through uploads (running, failed, done),
// "Open Music", a queued song and the room playing; hiding it, and a new user bringing it back; the
// tip's dismissal kept in the store; the empty queue's actions and its join poster by window class
// and height. Renders the full ladder, the card, the tip and the empty view at each window class.
#include "screens/queue/queue_onboarding.h"

#include "app/app_context.h"
#include "app/floorcast_app.h"
#include "peer/fake_audio.h"
#include "peer/http/http_server.h"
#include "peer/models/library_model.h"
#include "peer/http/one_port_front.h"
#include "peer/http/queue_uploads.h"
#include "peer/test_peer.h"
#include "file_dialogs.h"
#include "recording_file_picker.h"
#include "screens/home/room_view.h"
#include "screens/queue/queue_panel.h"
#include "test_support.h"
#include "ui/components/text_block.h"
#include "util/detached_task.h"
#include "util/store/in_memory_secure_store.h"
#include "virtual_time.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace fc {
namespace {

using screens::GettingStarted;
using screens::LadderPhase;
using screens::QueuePanel;

// Runs the real root view against an in-process peer, with the app's scheduler on a virtual clock.
// Tests change the room on the peer, or click in the view, and then wait until the client's own
// state or widgets follow. The lookups skip hidden widgets, so a null result means "not on screen"
// and can be asserted as such.
class QueueOnboardingTest : public ::testing::Test {
protected:
    // Ends with a signed-in user in a joined room, an empty library and an empty queue. The flag
    // for the real file dialog is read here, so a derived fixture has to set it before SetUp runs.
    void SetUp() override
    {
        // Listening comes first because the server address given to the context below is read from
        // the front.
        ASSERT_TRUE(front.listen());
        peer.rooms();
        libraries.pushStatesOver(peer.ws());
        http.setKeepRequests(true);
        if (!realFileDialog) {
            auto recording = std::make_unique<test::RecordingFilePicker>();
            // The raw pointer is taken before the picker is moved into the context, which owns it
            // from then on. With the real dialog this block is skipped and the pointer stays null.
            picker = recording.get();
            context.setFilePicker(std::move(recording));
        }
        // A touch device: no mouse, so the gesture tip may show.
        context.setHasHoverPointer([] { return false; });
        context.serverUrl().update(front.wsUrl().toString());
        root.resize(390, 844);
        root.show();
        signIn(QStringLiteral("Ana"));
        // Another device plays the room's audio: this one only shows and sends.
        roomId = peer.rooms().addRoom("Friday", "device-elsewhere");
        context.connection().joinRoom(roomId);
        // Both conditions are needed: the room state and the view that shows it are separate, and
        // the tests dereference both.
        ASSERT_TRUE(QTest::qWaitFor([&] { return context.room().value() != nullptr && view() != nullptr; }, 10000));
    }

    // Waits for the library as well as for the ready status, because the ladder does not start
    // from idle while the library is null. A failed ASSERT leaves only this helper, not the test
    // that called it.
    void signIn(const QString& name)
    {
        startDetached(context.connection().connect(Session::dev(name)), QStringLiteral("sign-in"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return context.connection().value().status() == Status::ready; }, 10000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return context.library().value() != nullptr; }, 10000));
    }

    // Looked up afresh on each call, since there is no room view before a room is joined and a
    // later sign-in may build another one.
    screens::RoomView* view() const { return root.findChild<screens::RoomView*>(QStringLiteral("roomView")); }

    void resize(int width, int height)
    {
        root.resize(width, height);
        settle();
    }

    // Handling one event can post further ones, hence several rounds. Deferred deletes are sent
    // explicitly because processEvents may leave them pending, and a widget waiting for deletion
    // could still be found by the lookups.
    void settle()
    {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    // Lets the network answer, one 100 ms pause of virtual time at a time, until `done`.
    bool drive(const std::function<bool()>& done, int steps = 120)
    {
        // Each step gives the condition up to 20 ms of real time and moves the virtual clock only
        // if it still fails. The default 120 steps thus cover at most 12 s of virtual time, and 5
        // steps cover 500 ms. The condition is called many times, so it must not have side
        // effects.
        for (int i = 0; i < steps && !done(); ++i) {
            if (!QTest::qWaitFor(done, 20))
                time.advance(100ms);
        }
        settle();
        // Asked again after settling, so a condition that held only for a moment counts as failed.
        return done();
    }

    // A visible widget of that type and accessible name (any name when empty), or null.
    template <class W = QAbstractButton>
    W* control(const QString& name = {}) const
    {
        // isVisible is also false when a parent is hidden, so a button on a page that is not
        // showing is passed over. If several widgets match, the first visible one is returned.
        for (W* widget : root.findChildren<W*>()) {
            if ((name.isEmpty() || widget->accessibleName() == name) && widget->isVisible())
                return widget;
        }
        return nullptr;
    }

    // Settles after the click so that the next lookup sees the rebuilt widgets. A missing button
    // fails the test, but the ASSERT returns only from this helper and the caller carries on.
    void click(const QString& name)
    {
        QAbstractButton* button = control(name);
        ASSERT_NE(button, nullptr) << name.toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
        settle();
    }

    // Sets the destination directly instead of clicking through the navigation, so it works the
    // same way at each window size.
    void showQueue()
    {
        context.roomDestination().set(RoomDestination::queue);
        settle();
    }

    QueuePanel* panel() const { return control<QueuePanel>(); }
    // The visible widget of that type and object name, or null.
    template <class W = QWidget>
    W* visible(const QString& name) const
    {
        // Matches the object name, unlike control(), which matches the accessible name that a user
        // of assistive technology would hear.
        for (W* widget : root.findChildren<W*>(name)) {
            if (widget->isVisible())
                return widget;
        }
        return nullptr;
    }
    // The full ladder and the card are the same widget type, so only the object name tells the two
    // forms apart.
    GettingStarted* ladder(const char* name) const { return visible<GettingStarted>(QString::fromLatin1(name)); }
    QWidget* named(const char* name) const { return visible(QString::fromLatin1(name)); }
    // Steps count from 1: stepTitle(2) looks inside "queueStartStep2". The result is null when
    // that row is not visible, so callers that wait on it check for null first.
    QLabel* stepTitle(int step) const
    {
        QWidget* row = named(QStringLiteral("queueStartStep%1").arg(step).toLatin1().constData());
        return row ? row->findChild<QLabel*>(QStringLiteral("queueStartStepTitle")) : nullptr;
    }

    // Writes a file into the temporary directory, with content made from its name. The bytes are
    // certain to be on disk only once the helper returns and the QFile closes, so the item should
    // not be read earlier.
    DropItem file(const QString& name)
    {
        const QString path = files.filePath(name);
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(test::fakeAudio(name.toUtf8()));
        return DropItem{path, name, fileByteReader(path)};
    }

    // Adds the song on the peer and waits until the client's room has it. Meant for an empty
    // queue: a second call would repeat the id "item-1", and its wait would end at once because
    // the queue is already non-empty.
    void queueASong()
    {
        peer.rooms().edit(roomId, [](auto& room) { room.queue.push_back({.id = "item-1", .trackId = "t-1"}); });
        ASSERT_TRUE(QTest::qWaitFor([&] { return !context.room().value()->queue().empty(); }, 5000));
        settle();
    }

    // The window size is part of the file name, as in "queue-ladder-390x844.png", so one name can
    // be rendered at several sizes. The same name at the same size overwrites the earlier picture.
    // Only the saving is checked, not the picture itself.
    void render(const QString& name)
    {
        settle();
        QDir().mkpath(test::outputDir());
        EXPECT_TRUE(root.grab().save(
            QDir(test::outputDir()).filePath(QStringLiteral("%1-%2x%3.png").arg(name).arg(root.width()).arg(root.height()))));
    }

    // The order of the members matters: the library routes and the front use the peer and the HTTP
    // server, and the root view uses the context, so each is declared after what it refers to and
    // destroyed before it.
    QTemporaryDir files;
    test::TestPeer peer;
    test::PeerHttpServer http;
    test::PeerLibraryModel libraries{http};
    test::OnePortFront front{peer.ws(), http};
    // The context takes ownership of this clock through the unique_ptr on the next line. The
    // reference is only a way to advance it and must not be used to delete it.
    test::VirtualTime& time = *new test::VirtualTime;
    AppContext context{std::unique_ptr<Scheduler>(&time), std::make_unique<InMemorySecureStore>()};
    app::FloorcastApp root{context};
    test::RecordingFilePicker* picker = nullptr;
    // The context's own picker, the real file dialog, instead of the double.
    bool realFileDialog = false;
    std::string roomId;
};

TEST_F(QueueOnboardingTest, TheLadderWalksANewTeacherFromAnEmptyLibraryToTheFirstSong)
{
    showQueue();
    ASSERT_NE(panel(), nullptr);
    // An empty library and queue: the full ladder, which starts once it has been on screen.
    ASSERT_NE(ladder("queueStartLadder"), nullptr);
    EXPECT_EQ(context.ladderPhase().value(), LadderPhase::active);
    EXPECT_NE(control(QStringLiteral("Upload songs")), nullptr);
    EXPECT_EQ(control(QStringLiteral("Hide these steps")), nullptr) << "the full form has no close button";
    ASSERT_NE(stepTitle(1), nullptr);
    EXPECT_FALSE(stepTitle(1)->font().strikeOut());
    render(QStringLiteral("queue-ladder"));

    // An upload that fails twice leaves its error above the button.
    libraries.scriptUpload(QStringLiteral("Bad.mp3"), test::PeerHttpAnswer::json(500, R"({"error":"disk full"})"));
    // One answer is scripted for each attempt at the same file. The failed count below still
    // reaches only 1, since it counts files and not attempts.
    libraries.scriptUpload(QStringLiteral("Bad.mp3"), test::PeerHttpAnswer::json(500, R"({"error":"disk full"})"));
    // The answer has to be in place before the click, because the click is what asks the picker.
    picker->answerFiles(QList<DropItem>{file(QStringLiteral("Bad.mp3"))});
    click(QStringLiteral("Upload songs"));
    ASSERT_EQ(picker->requests().size(), 1);
    EXPECT_EQ(picker->requests()[0].title, QStringLiteral("Upload songs to your library"));
    ASSERT_TRUE(drive([&] { return context.uploadQueue().value().failed == 1; }));
    const std::optional<QString> error = context.uploadQueue().value().lastError;
    ASSERT_TRUE(error.has_value());
    auto* errorLine = named("queueStartUploadError");
    ASSERT_NE(errorLine, nullptr);
    // The shown text is compared with the upload queue's own error, so the wording can change
    // without breaking this test. The cast is unchecked and relies on that object name belonging
    // to a TextBlock.
    EXPECT_EQ(static_cast<ui::TextBlock*>(errorLine)->text(), *error);
    EXPECT_NE(control(QStringLiteral("Upload songs")), nullptr);

    // Three uploads under way: the spinner and the count, no button; the first answers late.
    test::PeerHttpAnswer late = test::PeerHttpAnswer::json(500, "{}");
    // The delay holds the first upload back while the count is read; without it the count could
    // already have dropped below 3.
    late.delay = 400ms;
    libraries.scriptUpload(QStringLiteral("A.mp3"), late);
    picker->answerFiles(QList<DropItem>{file(QStringLiteral("A.mp3")), file(QStringLiteral("B.mp3")), file(QStringLiteral("C.mp3"))});
    click(QStringLiteral("Upload songs"));
    ASSERT_TRUE(drive([&] { return named("queueStartUploading") != nullptr; }, 5));
    EXPECT_EQ(named("queueStartUploading")->findChild<QLabel*>(QStringLiteral("queueStartUploadingText"))->text(),
              QStringLiteral("Uploading 3 songs\u2026"));
    EXPECT_EQ(control(QStringLiteral("Upload songs")), nullptr);
    render(QStringLiteral("queue-ladder-uploading"));

    // Songs in the library: step 1 struck through, step 2 offers "Open Music".
    ASSERT_TRUE(drive([&] { return context.uploadQueue().value().idle() && stepTitle(1) && stepTitle(1)->font().strikeOut(); }));
    EXPECT_EQ(named("queueStartUploadError"), nullptr);
    click(QStringLiteral("Open Music"));
    EXPECT_EQ(context.roomDestination().value(), RoomDestination::music);
    // "Open Music" has left the queue, and the lookups below find only visible widgets, so the
    // test has to go back first.
    showQueue();

    // A queued song: the ladder moves into the card with step 3 current.
    queueASong();
    EXPECT_EQ(ladder("queueStartLadder"), nullptr);
    GettingStarted* card = ladder("queueStartCard");
    ASSERT_NE(card, nullptr);
    // Index 2 is step 3. In the card only the current step has a body, which is why step 3 must
    // have one and step 1 must not.
    EXPECT_TRUE(card->plan().steps[2].current);
    EXPECT_TRUE(stepTitle(2)->font().strikeOut());
    EXPECT_NE(named("queueStartStep3")->findChild<QWidget*>(QStringLiteral("queueStartStepBody")), nullptr);
    EXPECT_EQ(named("queueStartStep1")->findChild<QWidget*>(QStringLiteral("queueStartStepBody")), nullptr);
    render(QStringLiteral("queue-ladder-card"));

    // The room plays: the card goes and, without a mouse, the tip takes its place.
    ASSERT_FALSE(panel()->hasMouse());
    // The active id has to be the one queueASong() gave its item. A queued song together with a
    // playing room is what makes the plan finish, which moves the phase to done.
    peer.rooms().edit(roomId, [](auto& room) {
        room.activeItemId = "item-1";
        room.playing = true;
    });
    ASSERT_TRUE(drive([&] { return context.ladderPhase().value() == LadderPhase::done; }, 20));
    EXPECT_EQ(ladder("queueStartCard"), nullptr);
    EXPECT_NE(named("queueGestureTip"), nullptr);
    render(QStringLiteral("queue-gesture-tip"));
}

TEST_F(QueueOnboardingTest, HidingTheStepsEndsThemUntilAnotherUserSignsIn)
{
    showQueue();
    ASSERT_NE(ladder("queueStartLadder"), nullptr);
    // The button that hides the steps exists only on the card, and the card needs a non-empty
    // queue.
    queueASong();
    ASSERT_NE(ladder("queueStartCard"), nullptr);
    click(QStringLiteral("Hide these steps"));
    EXPECT_EQ(context.ladderPhase().value(), LadderPhase::done);
    EXPECT_EQ(ladder("queueStartCard"), nullptr);

    // The queue empties again: the ladder stays finished, so the empty queue shows.
    peer.rooms().edit(roomId, [](auto& room) { room.queue.clear(); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return context.room().value()->queue().empty(); }, 5000));
    settle();
    EXPECT_EQ(ladder("queueStartLadder"), nullptr);
    EXPECT_NE(named("queueEmpty"), nullptr);

    // Another user (with an empty library too) gets the ladder again.
    startDetached(context.connection().disconnect(), QStringLiteral("sign-out"));
    // Waiting for idle keeps the ready check in signIn() from being met by the session that is
    // just ending.
    ASSERT_TRUE(QTest::qWaitFor([&] { return context.connection().value().status() == Status::idle; }, 10000));
    signIn(QStringLiteral("Bea"));
    // Checked before the queue is shown, because the ladder becomes active once it is on screen.
    EXPECT_EQ(context.ladderPhase().value(), LadderPhase::idle);
    context.connection().joinRoom(roomId);
    ASSERT_TRUE(QTest::qWaitFor([&] { return context.room().value() != nullptr && view() != nullptr; }, 10000));
    showQueue();
    EXPECT_NE(ladder("queueStartLadder"), nullptr);
}

TEST_F(QueueOnboardingTest, ALibraryWithMusicOrStillLoadingShowsTheEmptyQueueAndItsActions)
{
    // Still loading: the empty queue, and the ladder stays idle.
    context.library().clear();
    // With the library null the ladder does not show, so nothing starts it and the phase stays
    // idle.
    showQueue();
    EXPECT_NE(named("queueEmpty"), nullptr);
    EXPECT_EQ(ladder("queueStartLadder"), nullptr);
    EXPECT_EQ(context.ladderPhase().value(), LadderPhase::idle);

    // With music: the empty queue too.
    libraries.addTrack("ana", "Waltz in A");
    // The null check matters here because the library was cleared above and stays null until the
    // peer's new state arrives.
    ASSERT_TRUE(QTest::qWaitFor([&] { return context.library().value() && !context.library().value()->tracks().empty(); }, 5000));
    settle();
    EXPECT_NE(named("queueEmpty"), nullptr);
    // The ladder has not been on screen at any point in this test, so its phase was never started.
    EXPECT_EQ(context.ladderPhase().value(), LadderPhase::idle);
    render(QStringLiteral("queue-empty"));

    click(QStringLiteral("Play files without saving"));
    ASSERT_EQ(picker->requests().size(), 1);
    EXPECT_NE(picker->requests()[0].title, QStringLiteral("Upload songs to your library")) << "the queue's own picker";

    click(QStringLiteral("Open Music"));
    EXPECT_EQ(context.roomDestination().value(), RoomDestination::music);
    showQueue();

    click(QStringLiteral("Add break"));
    // Only the request that reaches the peer is checked, not the break appearing in the queue.
    ASSERT_TRUE(drive([&] { return !peer.ws().framesOfType("queue_add_spacer").isEmpty(); }, 20));
}

TEST_F(QueueOnboardingTest, TheGestureTipIsDismissedForGood)
{
    // Going straight to done keeps the ladder's card out of the guidance slot, which leaves it to
    // the tip.
    context.ladderPhase().finish();
    queueASong();
    showQueue();
    ASSERT_NE(named("queueGestureTip"), nullptr);
    click(QStringLiteral("Got it"));
    EXPECT_EQ(named("queueGestureTip"), nullptr);
    EXPECT_EQ(context.queueGestureTipDismissed().value(), true);
    // The cast holds because the fixture hands the context an InMemorySecureStore.
    auto& store = static_cast<InMemorySecureStore&>(context.secureStore());
    // The holder changes at once but the store may be written later, hence the wait. The value is
    // kept as the text "true".
    ASSERT_TRUE(QTest::qWaitFor([&] { return store.values().contains(QStringLiteral("queue_gesture_tip_dismissed")); }, 5000));
    EXPECT_EQ(store.values().value(QStringLiteral("queue_gesture_tip_dismissed")), QStringLiteral("true"));
    // A new holder over the same store reads it back.
    QueueGestureTipDismissedNotifier again(store, QStringLiteral("queue_gesture_tip_dismissed"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return again.value(); }, 5000));

    // With a mouse the tip never shows, dismissed or not.
    QueueGestureTipDismissedNotifier fresh(store, QStringLiteral("another_key"));
    // Nothing is stored under the second key, so the tip counts as not dismissed and the mouse
    // flag is the only difference between these two widgets.
    screens::QueueGestureTip withMouse(fresh, true);
    EXPECT_FALSE(withMouse.shows());
    screens::QueueGestureTip withoutMouse(fresh, false);
    EXPECT_TRUE(withoutMouse.shows());
}

TEST_F(QueueOnboardingTest, TheJoinPosterStandsUnderTheEmptyQueueOnLargeTallWindows)
{
    // A song in the library keeps the ladder away, so the queue area holds the empty view whose
    // poster is under test.
    libraries.addTrack("ana", "Waltz in A");
    ASSERT_TRUE(QTest::qWaitFor([&] { return context.library().value() && !context.library().value()->tracks().empty(); }, 5000));
    showQueue();
    // The last row has the same width as the third and differs only in height. Its window is
    // taller than the rule's limit of 560 and still gets no poster, because the height that counts
    // is that of the queue area inside the window.
    struct Case {
        int width, height;
        bool poster;
    } cases[] = {{390, 844, false}, {800, 1000, false}, {1280, 1000, true}, {1600, 1000, true}, {1280, 620, false}};
    for (const Case& c : cases) {
        resize(c.width, c.height);
        showQueue();
        auto* empty = static_cast<screens::QueueEmpty*>(named("queueEmpty"));
        ASSERT_NE(empty, nullptr) << c.width << "x" << c.height;
        // First the decision is checked, then the visibility of the poster widget that should
        // follow from it.
        EXPECT_EQ(empty->showsJoinPoster(), c.poster) << c.width << "x" << c.height << " area " << empty->height();
        EXPECT_EQ(empty->joinPoster()->isVisible(), c.poster) << c.width << "x" << c.height;
        render(QStringLiteral("queue-empty"));
    }
}

TEST_F(QueueOnboardingTest, TheWorkspaceInTheRootViewSumsTheQueueAndOffersTheSidePanelWhenWide)
{
    context.ladderPhase().finish();
    peer.rooms().edit(roomId, [](auto& room) {
        for (int i = 1; i <= 5; ++i)
            room.queue.push_back({.id = "item-" + std::to_string(i), .trackId = "t-" + std::to_string(i), .durationMs = 60'000});
        // An item without a track id is a break, so it is counted apart from the songs. The
        // expected total is 5 × 60 s + 30 s = 330 s, or 5:30: the count-in beeps add nothing, and
        // the item before the active one is not subtracted.
        room.queue.push_back({.id = "brk", .trackId = std::nullopt, .durationMs = 30'000, .countInBeeps = 2});
        room.activeItemId = "item-2";
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return context.room().value()->queue().size() == 6; }, 5000));
    resize(1600, 1000);
    showQueue();
    click(QStringLiteral("Open queue workspace"));
    ASSERT_TRUE(view()->queueWorkspaceOpen());
    settle();
    auto* bar = visible<QWidget>(QStringLiteral("queueWorkspaceSummaryBar"));
    ASSERT_NE(bar, nullptr);
    QStringList pills;
    for (QWidget* pill : bar->findChildren<QWidget*>(QStringLiteral("queueWorkspaceMetric")))
        pills << pill->accessibleName();
    // Compares the order of the pills as well as their texts.
    EXPECT_EQ(pills, (QStringList{"5 songs", "1 break", "5:30"}));
    auto* side = visible<QWidget>(QStringLiteral("queueWorkspaceSidePanel"));
    ASSERT_NE(side, nullptr);
    EXPECT_EQ(side->width(), 380);
    render(QStringLiteral("queue-workspace-root"));

    // Narrower than 1040 px of queue area: no side panel; the bar still leaves the workspace.
    resize(1000, 800);
    // The window itself is only 1000 px wide, so the queue area cannot reach 1040. The workspace
    // stays open through the resize and loses just its side panel.
    EXPECT_EQ(visible<QWidget>(QStringLiteral("queueWorkspaceSidePanel")), nullptr);
    render(QStringLiteral("queue-workspace-root"));
    click(QStringLiteral("Return to compact console"));
    EXPECT_FALSE(view()->queueWorkspaceOpen());
}

TEST_F(QueueOnboardingTest, RendersTheLadderTheCardAndTheTipAtEachWindowClass)
{
    // One size for each window class, from narrow to wide.
    const QSize sizes[] = {{390, 844}, {800, 1000}, {1280, 800}, {1600, 1000}};
    showQueue();
    for (QSize size : sizes) {
        resize(size.width(), size.height());
        showQueue();
        ASSERT_NE(ladder("queueStartLadder"), nullptr) << size.width();
        render(QStringLiteral("queue-ladder"));
    }
    // The three loops depend on this order: the full ladder needs the empty queue, the card needs
    // a song while the phase is active, and the tip needs the phase to be done.
    queueASong();
    for (QSize size : sizes) {
        resize(size.width(), size.height());
        showQueue();
        ASSERT_NE(ladder("queueStartCard"), nullptr) << size.width();
        render(QStringLiteral("queue-ladder-card"));
    }
    context.ladderPhase().finish();
    for (QSize size : sizes) {
        resize(size.width(), size.height());
        showQueue();
        ASSERT_NE(named("queueGestureTip"), nullptr) << size.width();
        render(QStringLiteral("queue-gesture-tip"));
    }
}

// Repeats the picking with the real file dialog, to show which upload route a picked file ends up
// on.
class QueueFileDialogTest : public QueueOnboardingTest {
protected:
    // Set in the constructor because the base SetUp reads the flag, and by the time a test body
    // runs the choice of picker has been made.
    QueueFileDialogTest() { realFileDialog = true; }

    // The click returns while the dialog is still to come or open, so the test drives until it
    // appears. The result is null if it never does, which callers can assert.
    QFileDialog* dialogShown()
    {
        drive([] { return test::shownFileDialog() != nullptr; });
        return test::shownFileDialog();
    }
    QList<test::PeerHttpRequest> uploads() const { return http.requestsTo("POST", "/api/upload"); }
    QList<test::PeerHttpRequest> queueUploads() const { return http.requestsTo("POST", "/api/queue-upload"); }

    // Uses the HTTP server and the rooms of the base fixture, which are built before it, and is in
    // place before SetUp starts listening.
    test::PeerQueueUploads queueUploadRoute{http, peer.rooms()};
};

TEST_F(QueueFileDialogTest, TheFirstStepsUploadWhatWasPickedInTheRealDialogIntoTheLibrary)
{
    showQueue();
    ASSERT_NE(ladder("queueStartLadder"), nullptr);
    click(QStringLiteral("Upload songs"));
    QFileDialog* dialog = dialogShown();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Upload songs to your library"));
    ASSERT_TRUE(test::acceptFileDialog(dialog, file(QStringLiteral("Mine.mp3")).path));
    ASSERT_TRUE(drive([&] { return uploads().size() == 1; }));
    // A separate wait, since the peer has the request before the client's library shows the new
    // track.
    ASSERT_TRUE(drive([&] { return context.library().value()->tracks().size() == 1; }));
    EXPECT_EQ(test::shownFileDialog(), nullptr);
}

TEST_F(QueueFileDialogTest, TheEmptyQueuesPlayFilesWithoutSavingSendsThePickToTheQueueNotTheLibrary)
{
    libraries.addTrack("ana", "Waltz in A");
    ASSERT_TRUE(drive([&] { return !context.library().value()->tracks().empty(); }));
    showQueue();
    click(QStringLiteral("Play files without saving"));
    QFileDialog* dialog = dialogShown();
    ASSERT_NE(dialog, nullptr);
    // Cancelling first shows that opening the dialog sends nothing by itself, and that the same
    // button works again afterwards.
    ASSERT_TRUE(test::cancelFileDialog(dialog));
    settle();
    EXPECT_TRUE(queueUploads().isEmpty()) << "a cancelled pick sends nothing";
    click(QStringLiteral("Play files without saving"));
    ASSERT_TRUE(test::acceptFileDialog(dialogShown(), file(QStringLiteral("Once.mp3")).path));
    ASSERT_TRUE(drive([&] { return queueUploads().size() == 1; }));
    ASSERT_TRUE(drive([&] { return !context.room().value()->queue().empty(); }));
    // The single track is the one added at the start, so the picked file went to the queue without
    // being kept in the library.
    EXPECT_EQ(context.library().value()->tracks().size(), 1u);
}

} // namespace
} // namespace fc
