// The queue panel around its timeline, against the test peer with a device in a room (virtual
// time): following the playing entry (the scroll, the pill, drags, no active entry, opening on a
// full room), files dropped from the desktop (positions, placeholders, a failed upload, a drop
// without audio, a slow first drop beside a second), the two pickers, adding a break after the
// playing song, clearing the queue on both protocols, the floating actions' place and buttons, and
// the bottom fade. Renders the drop gap, the upload chip, the error line and the pill at each
// window class.
#include "screens/queue/queue_panel.h"

#include "l10n/app_localizations.h"
#include "peer/fake_audio.h"
#include "peer/http/queue_uploads.h"
#include "queue_panel_fixture.h"
#include "recording_file_picker.h"
#include "screens/queue/queue_drop.h"
#include "screens/queue/queue_drop_rules.h"
#include "screens/queue/queue_follow.h"
#include "screens/queue/queue_header.h"
#include "test_support.h"
#include "ui/overlays/app_menu.h"
#include "ui/overlays/app_sheet.h"
#include "ui/theme/app_style.h"
#include "util/detached_task.h"
#include "util/log.h"
#include "util/queue_durations.h"

#include <qcoro/qcorosignal.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>
#include <QWheelEvent>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace fc {
namespace {

using screens::QueuePanel;
using screens::queueRowKey;
using test::PeerHttpAnswer;
using test::PeerRoomModel;
using test::click;
using test::mouse;
using test::songs;
using Item = PeerRoomModel::ItemData;
using Text = l10n::AppLocalizations;

// Lists a folder only when the gate opens, then finds nothing in it.
class HeldLister final : public DirectoryLister {
public:
    // Goes by the name alone: the dropped "Album" counts as a folder and gets listed, while
    // "E.mp3" and "F.mp3" count as files and skip the held gate.
    bool isDirectory(const QString& path) const override { return !path.endsWith(QLatin1String(".mp3")); }
    // A coroutine, so the drop that asked for the listing stays suspended while the rest of the
    // test goes on; setting `opened` to true resumes it.
    QCoro::Task<QList<Entry>> list(QString) const override
    {
        // With the gate already open there may be no further change signal, so awaiting one then
        // could hang for good.
        if (!opened.value())
            co_await qCoro(&opened, &StateHolder::changed);
        // The empty list makes the drop end without a usable file, which is how the test gets the
        // "no audio" result late.
        co_return QList<Entry>();
    }
    // Mutable because list() is const but waits on this holder's signal.
    mutable SettableHolder<bool> opened{false};
};

// Adds to the panel fixture what the drop and picker tests need: scripted upload answers, a folder
// of temporary files, the library's upload controller and a picker that records its requests.
// open() wires them into a panel, and the drag helpers send Qt events straight to its drop region.
class QueuePanelActionsTest : public test::QueuePanelFixture {
protected:
    // Motion stays on because the follow test measures scroll durations; a test that wants none
    // turns the animation driver off itself.
    QueuePanelActionsTest()
        : QueuePanelFixture({.reduceMotion = false, .restOverHttp = true})
    {
    }
    // The base must have run first: the upload controller is built from its `values` and `time`. A
    // fatal failure there returns early, before `values` is dereferenced.
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(QueuePanelFixture::SetUp());
        ASSERT_TRUE(files.isValid());
        uploads = std::make_unique<UploadQueueController>(values->libraryApi(), time);
    }
    // Users go before what they use: the panel holds a raw pointer to the upload controller, and
    // the controller was built on the base's library API and clock. Deleting is harmless when a
    // test has already removed its panel, as the guarded pointer is then null.
    void TearDown() override
    {
        delete panel.data();
        uploads.reset();
        QueuePanelFixture::TearDown();
    }
    // Replaces the device with a freshly joined one, so that a protocol version set on the peer
    // beforehand applies to the new connection. The old objects go in order of use, panel first,
    // and the upload controller is rebuilt because the old one was bound to the previous library
    // API.
    void connectDevice()
    {
        delete panel.data();
        uploads.reset();
        values.reset();
        device.reset();
        ASSERT_NO_FATAL_FAILURE(joinRoom());
        uploads = std::make_unique<UploadQueueController>(values->libraryApi(), time);
    }

    // Shows a panel wired to the test's upload controller and recording picker. Without a lister
    // it reads real folders through the system one; the slow-drop test passes its gated lister
    // instead.
    QueuePanel& open(QueuePanel::Fields fields = {}, const DirectoryLister* lister = nullptr)
    {
        QueuePanel::Services services = panelServices(actionInputs(lister ? *lister : systemDirectoryLister(), uploads.get()));
        services.filePicker = &picker;
        // The fixed header height keeps the follow position independent of how the real header is
        // laid out; the follow test's expected 60 px rests on it.
        return showPanel(
            std::move(services), std::move(fields), [](QueuePanel& made) { made.following().setPinnedHeaderHeight([] { return 54.0; }); },
            2); // the first frame's jump
    }

    ui::ReorderableList* list() const { return panel->list(); }
    int indexOf(const std::string& id) const { return list()->indexOfKey(queueRowKey(id)); }
    // Measured from the top of the visible area, so 0 means the row stands at the upper edge,
    // whatever the scroll offset.
    double rowTop(const std::string& id) const { return list()->itemRect(indexOf(id)).top(); }
    // The queue uploads the peer received: file name and insertAt ("-" without one).
    std::vector<std::pair<QString, QString>> queueUploads() const
    {
        // Keeps the order in which the peer received the requests, and includes uploads it
        // answered with an error, so a test can check the position asked for by a failed file too.
        std::vector<std::pair<QString, QString>> out;
        for (const auto& request : http.requestsTo("POST", "/api/queue-upload")) {
            QString name, at = QStringLiteral("-");
            for (const auto& part : request.parts) {
                if (part.name == QLatin1String("file"))
                    name = part.fileName.value_or(QString());
                else if (part.name == QLatin1String("insertAt"))
                    at = QString::fromUtf8(part.data);
            }
            out.emplace_back(name, at);
        }
        return out;
    }
    // Writes a real file and returns it as a dropped item. Every name gets fake audio bytes,
    // "notes.txt" included, so its rejection doesn't come from an empty or missing file. The QFile
    // closes on return, which puts the bytes on disk before the caller uses the item.
    DropItem file(const QString& name)
    {
        const QString path = QDir(files.path()).filePath(name);
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(test::fakeAudio(name.toUtf8()));
        return DropItem{path, name, fileByteReader(path)};
    }
    // Creates the files as it goes and offers them as local file URLs, the form in which a desktop
    // drag brings them.
    std::unique_ptr<QMimeData> mimeOf(const QStringList& names)
    {
        auto mime = std::make_unique<QMimeData>();
        QList<QUrl> urls;
        for (const QString& name : names)
            urls << QUrl::fromLocalFile(file(name).path);
        mime->setUrls(urls);
        return mime;
    }
    ui::OsDropRegion* region() const { return panel->findChild<ui::OsDropRegion*>(QStringLiteral("queueDropRegion")); }
    // The enter, move and drop events take the same constructor arguments, so one template serves
    // all three. No real drag session runs: a test must send the enter event before a move or a
    // drop itself, and keep the mime data alive, since the event only points to it.
    template <class Event>
    void sendDrag(QPointF windowAt, const QMimeData& mime)
    {
        ui::OsDropRegion* target = region();
        Event event(target->mapFrom(&window, windowAt.toPoint()), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    }
    // A window position over row `id`: at `fraction` of its height.
    QPointF over(const std::string& id, double fraction) const
    {
        // For a row whose top is at 100 with a height of 40, a fraction of 0.75 gives y = 130, in
        // the lower half; 0.25 gives 110, in the upper half.
        const QRectF rect = panel->rowGeometry().rectFor(QString::fromStdString(id)).value();
        return {rect.center().x(), rect.top() + rect.height() * fraction};
    }
    // Finds a child by accessible name or by text, so icon buttons and labelled ones can both be
    // looked up. Hidden matches are skipped, which lets a null result stand for "not shown".
    template <class T>
    T* visibleChild(QWidget* root, const QString& name) const
    {
        for (T* child : root->findChildren<T*>())
            if ((child->accessibleName() == name || child->text() == name) && child->isVisible())
                return child;
        return nullptr;
    }
    // Sends a plain mouse wheel turn to the middle of the list. Qt counts 120 for one notch, and a
    // negative delta moves towards the end of the queue: -240 is two notches down.
    void wheel(int delta)
    {
        QWidget* viewport = list()->viewport();
        const QPointF at = QRectF(viewport->rect()).center();
        QWheelEvent event(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                          false);
        QApplication::sendEvent(viewport, &event);
    }
    void png(const QString& name)
    {
        QDir().mkpath(test::outputDir());
        EXPECT_TRUE(window.grab().save(QDir(test::outputDir()).filePath(name)));
    }

    test::PeerQueueUploads peerUploads{http, peer.rooms()};
    QTemporaryDir files;
    // The panel gets this as a raw pointer, so the panel has to be deleted before it is reset.
    std::unique_ptr<UploadQueueController> uploads;
    test::RecordingFilePicker picker;
};

// One panel goes through every follow state in turn, each step starting from the scroll position
// and follow mode the previous one left.
TEST_F(QueuePanelActionsTest, TheListFollowsTheActiveEntryUntilTheUserScrolls)
{
    ASSERT_TRUE(edit([](auto& r) {
        // Sixty songs make the queue much longer than the view, so the far targets need real
        // scrolling. The ids run from "q1" at index 0.
        r.queue = songs(60);
        for (auto& item : r.queue)
            if (item.id == "q40" || item.id == "q41")
                item.roundInstanceId = "round-1";
        r.activeItemId = "q2";
    }));
    open();
    EXPECT_TRUE(panel->follow());
    EXPECT_NEAR(rowTop("q2"), 0, 1); // opened on a full room: a jump, no animation
    EXPECT_FALSE(list()->isScrollAnimating());

    // Another member starts q32, 30 rows below: 1,800 ms to the row, which then stands at the top.
    ASSERT_TRUE(edit([](auto& r) { r.activeItemId = "q32"; }));
    QCoreApplication::processEvents();
    ASSERT_TRUE(panel->following().lastScroll());
    EXPECT_EQ(panel->following().lastScroll()->duration, 1800ms);
    EXPECT_TRUE(list()->isScrollAnimating());
    // 1,780 ms is just short of the 1,800 ms scroll and the next 40 ms carry it past the end, so
    // the two steps pin the duration from both sides.
    time.advance(1780ms);
    EXPECT_TRUE(list()->isScrollAnimating());
    time.advance(40ms);
    QCoreApplication::processEvents(); // the settle finds the row in place
    EXPECT_FALSE(list()->isScrollAnimating());
    EXPECT_NEAR(rowTop("q32"), 0, 1);
    // The last scroll is still the main one: the row was already in place, so no correcting scroll
    // followed.
    EXPECT_FALSE(panel->following().lastScroll()->settle);

    // The second song of an expanded round stands just below the pinned header.
    ASSERT_TRUE(edit([](auto& r) { r.activeItemId = "q41"; }));
    QCoreApplication::processEvents();
    time.advance(1900ms);
    QCoreApplication::processEvents();
    const double viewport = list()->viewport()->height();
    const double alignment = 60.0 / viewport;
    EXPECT_DOUBLE_EQ(panel->following().followAlignment(), alignment);
    const QRectF row = list()->itemRect(indexOf("q41"));
    // The alignment is a share of the free space, the viewport less the row, and not of the
    // viewport itself. With a 600 px viewport and a 56 px row it is 0.1, and the top stands at 0.1
    // × 544 = 54.4 px, which is why the next check asks for more than 50 and not for 60.
    EXPECT_NEAR(row.top(), alignment * (viewport - row.height()), 1);
    EXPECT_GT(row.top(), 50);

    // A wheel turn: follow mode off, the pill shows; it stays while the same song plays.
    EXPECT_FALSE(visibleChild<QAbstractButton>(panel, Text::queueNowPlaying()));
    wheel(-240);
    EXPECT_FALSE(panel->follow());
    QAbstractButton* pill = visibleChild<QAbstractButton>(panel, Text::queueNowPlaying());
    ASSERT_NE(pill, nullptr);
    const double away = list()->scrollOffset();
    // Renaming the room sends the panel a room update with the same active entry. Such an update
    // must neither turn following back on nor move the list.
    ASSERT_TRUE(edit([](auto& r) { r.name = "Floor 2"; }));
    time.advance(2s);
    QCoreApplication::processEvents();
    EXPECT_TRUE(visibleChild<QAbstractButton>(panel, Text::queueNowPlaying()));
    EXPECT_EQ(list()->scrollOffset(), away);

    // A tap on the pill brings the list back and hides it.
    click(pill);
    EXPECT_TRUE(panel->follow());
    QCoreApplication::processEvents();
    time.advance(1900ms);
    QCoreApplication::processEvents();
    EXPECT_NEAR(list()->itemRect(indexOf("q41")).top(), alignment * (viewport - row.height()), 1);
    EXPECT_FALSE(visibleChild<QAbstractButton>(panel, Text::queueNowPlaying()));

    // The queue cleared of its active entry: nothing scrolls and the pill stays hidden.
    wheel(-240);
    // The wheel turn has switched following off again, so the offset taken here is the one that
    // has to survive the loss of the active entry.
    const double before = list()->scrollOffset();
    ASSERT_TRUE(edit([](auto& r) { r.activeItemId.reset(); }));
    QCoreApplication::processEvents();
    time.advance(2s);
    EXPECT_EQ(list()->scrollOffset(), before);
    EXPECT_FALSE(visibleChild<QAbstractButton>(panel, Text::queueNowPlaying()));
}

// A following scroll during a reorder would move the rows under the user's pointer, so the offset
// must hold while the drag lasts.
TEST_F(QueuePanelActionsTest, AnActiveChangeDuringADragScrollsNothing)
{
    ASSERT_TRUE(edit([](auto& r) {
        r.queue = songs(60);
        r.activeItemId = "q1";
    }));
    // A global switch, so it is set back at the end of the test; otherwise later tests would run
    // without animations.
    ui::AnimationDriver::setAnimationsEnabled(false);
    open();
    ui::ReorderableList* timeline = list();
    auto* view = qobject_cast<screens::QueueRowView*>(timeline->rowWidget(queueRowKey("q3")));
    ASSERT_NE(view, nullptr);
    test::hover(view);
    // The handle's place is mapped to the viewport because the mouse events are sent there and not
    // to the row.
    const QPointF start = view->mapTo(timeline->viewport(), view->dragHandleRect().center().toPoint());
    mouse(timeline->viewport(), QEvent::MouseButtonPress, start);
    // Six steps of 10 px, 60 px in all, the same point at which the button is later released.
    for (int i = 1; i <= 6; ++i)
        mouse(timeline->viewport(), QEvent::MouseMove, start + QPointF(0, 10 * i));
    // Without a running reorder the checks below would prove nothing about drags.
    ASSERT_TRUE(panel->reordering());
    const double offset = timeline->scrollOffset();
    ASSERT_TRUE(edit([](auto& r) { r.activeItemId = "q40"; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(timeline->scrollOffset(), offset);
    // A scroll to the top is allowed, since opening on "q1" may have recorded one. "q40" lies far
    // down, so following it would have left a target above 0.
    EXPECT_FALSE(panel->following().lastScroll() && panel->following().lastScroll()->target > 0);
    mouse(timeline->viewport(), QEvent::MouseButtonRelease, start + QPointF(0, 60));
    ui::AnimationDriver::setAnimationsEnabled(true);
}

TEST_F(QueuePanelActionsTest, DroppedFilesLandBetweenRowsAndTheirPlaceholdersFollowTheUploads)
{
    ASSERT_TRUE(edit([](auto& r) { r.queue = songs(6); }));
    open();
    // The second of four files fails, which shows what a failure does to the positions of the
    // files after it.
    peerUploads.scriptUpload("B.mp3", PeerHttpAnswer::json(500, "{}"));
    const auto mime = mimeOf({"A.mp3", "B.mp3", "C.mp3", "D.mp3"});
    ui::OsDropController& drops = panel->dropController();
    std::vector<int> remaining; // the placeholders after each change of the pending drop
    // Notes only changes in the count: repeated values are dropped, and zeros before the first
    // placeholder are ignored, so the hover signals before the release leave no entry.
    QObject::connect(&drops, &ui::OsDropController::changed, [&] {
        const int now = drops.pending() ? drops.pending()->remaining() : 0;
        if (remaining.empty() ? now > 0 : remaining.back() != now) // from the release on
            remaining.push_back(now);
    });

    // Hovering the lower half of row 3 opens the gap before row 4.
    sendDrag<QDragEnterEvent>(over("q4", 0.75), *mime);
    // "q4" has index 3, so its lower half means the position after it, 3 + 1 = 4; the upper half
    // below gives 3.
    EXPECT_EQ(drops.hover().insertIndex, 4);
    sendDrag<QDragMoveEvent>(over("q4", 0.25), *mime);
    EXPECT_EQ(drops.hover().insertIndex, 3);
    sendDrag<QDragMoveEvent>(over("q4", 0.75), *mime);
    // Has to exist before the drop, as it is to catch the line logged at the release.
    log::LogCapture logs;
    sendDrag<QDropEvent>(over("q4", 0.75), *mime);
    EXPECT_TRUE(logs.lines().contains(QStringLiteral("[queue-drop] released at insertAt=4 files=4")));
    ASSERT_TRUE(drops.pending());
    EXPECT_EQ(drops.pending()->insertIndex(), 4);

    // Four requests but only three new entries, 6 + 3 = 9, because the peer refuses "B.mp3".
    ASSERT_TRUE(waitFor([&] { return queueUploads().size() == 4 && device->room.value()->queue().size() == 9; }));
    // A position is used up only by a successful upload: A lands at 4, B asks for 5 and fails, so
    // C asks for 5 again and D for 6. The files must therefore go up one after another, each
    // position depending on the result before it.
    EXPECT_EQ(queueUploads(), (std::vector<std::pair<QString, QString>>{{"A.mp3", "4"}, {"B.mp3", "5"}, {"C.mp3", "5"}, {"D.mp3", "6"}}));
    // Four placeholders; the failure takes one away at once; each arrival takes one.
    EXPECT_EQ(remaining, (std::vector<int>{4, 3, 2, 1, 0}));
    for (const auto& item : device->room.value()->queue()) {
        if (item->id().rfind("uploaded-", 0) != 0)
            continue;
        const QString id = QString::fromStdString(item->id());
        EXPECT_FALSE(panel->rowBook().entering.contains(id)) << item->id(); // replaced a placeholder, no enter animation
        // A value of 1 is a row shown in full from the start; the placeholder had already made its
        // room.
        EXPECT_EQ(panel->transitions().value(id), 1.0);
    }
    auto* error = panel->findChild<QLabel*>(QStringLiteral("queueUploadErrorText"));
    ASSERT_NE(error, nullptr);
    EXPECT_TRUE(error->isVisible());
    EXPECT_TRUE(error->text().startsWith(QStringLiteral("Upload failed: "))) << error->text().toStdString();

    // "Dismiss" takes the line away.
    click(visibleChild<QAbstractButton>(panel, Text::dismissButton()));
    EXPECT_FALSE(error->isVisible());

    // A drop without audio: the line says so and the placeholders go.
    const auto notAudio = mimeOf({"notes.txt"});
    sendDrag<QDragEnterEvent>(over("q2", 0.25), *notAudio);
    sendDrag<QDropEvent>(over("q2", 0.25), *notAudio);
    ASSERT_TRUE(waitFor([&] { return error->isVisible(); }));
    EXPECT_EQ(error->text(), Text::dropNoAudio());
    EXPECT_FALSE(drops.pending());
}

// The insert index counts queue entries, not visible rows, so a collapsed round must be passed
// over as a whole: a file dropped on it may not land between its hidden members.
TEST_F(QueuePanelActionsTest, TheInsertIndexCountsACollapsedRoundAsOneSlot)
{
    ASSERT_TRUE(edit([](auto& r) {
        r.queue = songs(8);
        for (int i = 2; i <= 4; ++i)
            r.queue[std::size_t(i)].roundInstanceId = "round-1"; // q3, q4, q5
    }));
    open();
    screens::QueueFileDrops& drops = panel->fileDrops();
    struct Case {
        const char* name;
        std::string row;
        double fraction;
        int index;
    };
    const Case expanded[] = {
        {"upper half of row 3", "q4", 0.25, 3},
        {"lower half of row 3", "q4", 0.75, 4},
        {"upper half of the first row", "q1", 0.1, 0},
    };
    for (const Case& c : expanded)
        EXPECT_EQ(drops.insertIndexForGlobalY(over(c.row, c.fraction).y()), c.index) << c.name;
    const QRectF last = panel->rowGeometry().rectFor(QStringLiteral("q8")).value();
    // The last valid insert index equals the queue's length, 8 here, and means appending.
    EXPECT_EQ(drops.insertIndexForGlobalY(last.bottom() + 40), 8); // below the last row: the length

    panel->toggleCollapsed(GroupKind::round, "round-1");
    QCoreApplication::processEvents();
    // The round covers indexes 2 to 4 and its frame is found under its first member, "q3". The
    // upper half gives 2 and the lower half 5; 3 and 4 can't be reached while it is collapsed.
    const Case collapsed[] = {
        {"upper half of the round's frame", "q3", 0.25, 2},
        {"lower half of the round's frame: after its last member", "q3", 0.75, 5},
    };
    for (const Case& c : collapsed)
        EXPECT_EQ(drops.insertIndexForGlobalY(over(c.row, c.fraction).y()), c.index) << c.name;
}

// Two drops overlap and the earlier one ends last. Its late result must not clear the pending
// state, which by then belongs to the second drop.
TEST_F(QueuePanelActionsTest, ASlowFirstDropLeavesTheSecondDropsPlaceholdersAlone)
{
    ASSERT_TRUE(edit([](auto& r) { r.queue = songs(4); }));
    HeldLister held;
    open({}, &held);
    ui::OsDropController& drops = panel->dropController();
    // The drops are handed to the flow directly, without drag events, so the test chooses the
    // insert index and can pass a folder that doesn't exist on disk.
    screens::QueueFileDrops& flow = panel->fileDrops();
    // The first drop is a folder whose listing waits.
    flow.onOsDrop({.insertIndex = 1, .folderId = std::nullopt, .items = {{true, QStringLiteral("Album")}}}, {DropItem{files.path() + "/Album", "Album", {}}});
    // The second drop, two files at 3 whose uploads take their time, begins while the first one
    // still lists.
    peerUploads.scriptUpload("E.mp3", PeerHttpAnswer::hanging());
    // Hanging answers keep both uploads running, so the second drop's placeholders can't vanish
    // merely because its files arrived.
    peerUploads.scriptUpload("F.mp3", PeerHttpAnswer::hanging());
    flow.onOsDrop({.insertIndex = 3, .folderId = std::nullopt, .items = {{false, QStringLiteral("E")}, {false, QStringLiteral("F")}}}, {file("E.mp3"), file("F.mp3")});
    // The generation tells one drop from another; if it is unchanged at the end, the pending drop
    // is still the second one.
    const int second = drops.generation();
    // Waits until both files are really uploading, so that the first drop is released in the
    // middle of the second.
    ASSERT_TRUE(waitFor([&] { return panel->actions().uploadStatus().value().uploading == 2; }));
    ASSERT_TRUE(drops.pending());
    // The first drop reports nothing usable now: the second's placeholders stay.
    held.opened.set(true);
    // The error text is the sign that the first drop has finished; checking the placeholders
    // before it would pass too early.
    ASSERT_TRUE(waitFor([&] { return panel->actions().uploadStatus().value().error == Text::dropNoAudio(); }));
    ASSERT_TRUE(drops.pending());
    EXPECT_EQ(drops.generation(), second);
    EXPECT_EQ(drops.pending()->insertIndex(), 3);
    EXPECT_EQ(drops.pending()->remaining(), 2);
}

TEST_F(QueuePanelActionsTest, ThePickersFeedTheQueueOrTheLibraryNeverBoth)
{
    ASSERT_TRUE(edit([](auto& r) { r.queue = songs(3); }));
    open();
    int libraryJobs = 0;
    // Keeps the highest total seen, so the count still holds if the controller's total falls again
    // once the jobs are done.
    QObject::connect(uploads.get(), &StateHolder::changed, [&] { libraryJobs = std::max(libraryJobs, uploads->value().total); });

    // Play files without saving: uploaded into the queue without a position; the library untouched.
    picker.answerFiles(QList<DropItem>{file("P.mp3")});
    // The answer is set before the pick starts, because the coroutine may ask the picker at once.
    startDetached(panel->fileDrops().pickFilesAndUpload(), "pick");
    // The fourth entry shows that the upload went all the way: through the peer into the room and
    // back to the device.
    ASSERT_TRUE(waitFor([&] { return device->room.value()->queue().size() == 4; }));
    EXPECT_EQ(queueUploads(), (std::vector<std::pair<QString, QString>>{{"P.mp3", "-"}}));
    ASSERT_EQ(picker.requests().size(), 1);
    EXPECT_EQ(picker.requests()[0].title, QStringLiteral("Play audio files without saving them"));
    EXPECT_EQ(picker.requests()[0].extensions, screens::queuePickerExtensions());
    EXPECT_TRUE(picker.requests()[0].allowMultiple);
    EXPECT_EQ(libraryJobs, 0);

    // Upload songs to the library: the upload queue gets them; the room's queue is untouched.
    picker.answerFiles(QList<DropItem>{file("L1.mp3"), file("L2.mp3")});
    startDetached(panel->fileDrops().pickFilesIntoLibrary(), "pick");
    ASSERT_TRUE(waitFor([&] { return libraryJobs == 2; }));
    EXPECT_EQ(picker.requests()[1].title, QStringLiteral("Upload songs to your library"));
    // A missing request can't be waited for with a condition, so a short real pause gives a wrong
    // queue upload time to appear.
    QTest::qWait(50);
    EXPECT_EQ(queueUploads().size(), 1u);
    EXPECT_EQ(device->room.value()->queue().size(), 4u);

    // Cancelled: nothing.
    startDetached(panel->fileDrops().pickFilesAndUpload(), "pick");
    QTest::qWait(50);
    // The picker was asked a third time but had no answer set, which counts as a cancelled pick;
    // the upload count stays as it was.
    EXPECT_EQ(picker.requests().size(), 3);
    EXPECT_EQ(queueUploads().size(), 1u);
}

// Covers both halves of adding a break: the request names the playing song, and if the server puts
// the entry elsewhere, the panel moves it with a reorder.
TEST_F(QueuePanelActionsTest, ABreakGoesRightAfterThePlayingSong)
{
    ASSERT_TRUE(edit([](auto& r) {
        r.queue = songs(5);
        r.activeItemId = "q2";
    }));
    open();
    const std::string me = device->connection->value().user()->id();
    // This server appends breaks whatever they ask for.
    peer.ws().setHandler("queue_add_spacer", [this, me](test::PeerWsConnection&, const protocol::Json&) {
        // The break lands at the end, index 5 of six entries, and carries the device's own user id
        // as the one who added it.
        peer.rooms().edit(roomId, [&](auto& r) { r.queue.push_back(Item{.id = "brk", .trackId = std::nullopt, .durationMs = 30'000, .addedBy = me}); });
    });
    QWidget* add = visibleChild<QAbstractButton>(panel, QStringLiteral("Add a break after this song"));
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add->toolTip(), QStringLiteral("Add a break after this song"));
    click(add);
    // Built from the room's own default length, so the menu entry is found whatever that default
    // is.
    const QString label = Text::queueAddTimedBreak(formatDuration(device->room.value()->queueDefaults()->defaultSpacerMs()));
    ui::AppMenuEntry* timed = nullptr;
    ASSERT_TRUE(waitFor([&] {
        for (auto* entry : window.findChildren<ui::AppMenuEntry*>())
            if (entry->item().label == label)
                timed = entry;
        return timed != nullptr;
    }));
    timed->choose();
    ASSERT_TRUE(waitFor([&] { return !sent("queue_add_spacer").isEmpty(); }));
    EXPECT_EQ(sent("queue_add_spacer")[0]["afterItemId"], "q2");
    // The default break leaves mode and length out of the message; the clap break further down
    // sends both.
    EXPECT_FALSE(sent("queue_add_spacer")[0].contains("mode"));
    EXPECT_FALSE(sent("queue_add_spacer")[0].contains("durationMs"));
    ASSERT_TRUE(waitFor([&] { return device->room.value()->queue().size() == 6; }));
    // The reorder is expected only after some virtual time, so the clock has to be moved before
    // waiting for it.
    time.advance(200ms);
    ASSERT_TRUE(waitFor([&] { return !sent("queue_reorder").isEmpty(); }));
    EXPECT_EQ(sent("queue_reorder")[0]["itemId"], "brk");
    // "q2" is at index 1, so right after it is index 2.
    EXPECT_EQ(sent("queue_reorder")[0]["toIndex"], 2);

    // The clap break; with the server silent, the notice after 4 s.
    peer.ws().setHandler("queue_add_spacer", [](test::PeerWsConnection&, const protocol::Json&) {});
    log::LogCapture logs;
    // Picks the second choice directly, without opening the menu again.
    panel->timelineActions()->chooseBreak(1);
    ASSERT_TRUE(waitFor([&] { return sent("queue_add_spacer").size() == 2; }));
    EXPECT_EQ(sent("queue_add_spacer")[1]["mode"], "clap");
    EXPECT_EQ(sent("queue_add_spacer")[1]["durationMs"], 0);
    // 3,900 ms is just before the 4 s limit and the next 200 ms pass it, so the notice may come
    // neither early nor late.
    time.advance(3900ms);
    EXPECT_FALSE(logs.lines().contains(QStringLiteral("[snackbar/error] Couldn't add a break \u2014 try again.")));
    time.advance(200ms);
    ASSERT_TRUE(waitFor([&] { return logs.lines().contains(QStringLiteral("[snackbar/error] Couldn't add a break \u2014 try again.")); }))
        << logs.lines().join('\n').toStdString();

    // Nothing playing: the button reads "Add a break".
    ASSERT_TRUE(edit([](auto& r) { r.activeItemId.reset(); }));
    EXPECT_NE(visibleChild<QAbstractButton>(panel, QStringLiteral("Add a break")), nullptr);
    EXPECT_EQ(visibleChild<QAbstractButton>(panel, QStringLiteral("Add a break"))->toolTip(), QStringLiteral("Add a break"));
}

// Runs the same steps against two protocol versions: from 4 on, clearing is one command; below
// that the panel removes the entries one by one.
TEST_F(QueuePanelActionsTest, ClearingAsksFirstAndUsesTheServersCommand)
{
    struct Case {
        const char* name;
        int protocol;
    };
    for (const Case c : {Case{"protocol 5", 5}, Case{"protocol 3", 3}}) {
        SCOPED_TRACE(c.name);
        // Must come before connectDevice(), whose new connection is the one that works with this
        // version.
        peer.ws().setProtocolVersion(c.protocol);
        connectDevice();
        // The counts are compared with these starting values, so commands recorded in an earlier
        // pass don't matter.
        const std::size_t clearsBefore = sent("queue_clear").size(), removesBefore = sent("queue_remove").size();
        ASSERT_TRUE(edit([](auto& r) {
            // A single entry makes the dialog say "1 song" and means exactly one remove command on
            // the older protocol.
            r.queue = {Item{.id = "b1", .trackId = std::nullopt, .durationMs = 30'000}};
            r.activeItemId = "b1";
        }));
        open();
        // Dismissed: nothing.
        click(visibleChild<QAbstractButton>(panel, Text::queueClear()));
        QLabel* body = nullptr;
        ASSERT_TRUE(waitFor([&] {
            body = visibleChild<QLabel>(&window, QStringLiteral("This removes all 1 song from the play queue."));
            return body != nullptr;
        }));
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        // Escape goes to the focused widget, as a real key press would; the dialog's text stands
        // in when nothing has focus.
        QApplication::sendEvent(QApplication::focusWidget() ? QApplication::focusWidget() : body, &escape);
        ASSERT_TRUE(waitFor([&] { return !visibleChild<QLabel>(&window, QStringLiteral("This removes all 1 song from the play queue.")); }));
        // Gives a wrongly sent command time to reach the peer before the count is checked.
        QTest::qWait(30);
        EXPECT_EQ(std::size_t(sent("queue_clear").size()), clearsBefore);

        // Confirmed.
        click(visibleChild<QAbstractButton>(panel, Text::queueClear()));
        QAbstractButton* confirm = nullptr;
        ASSERT_TRUE(waitFor([&] {
            // The panel's own button and the dialog's confirm button carry the same text, so the
            // one outside the panel is taken.
            for (auto* button : window.findChildren<QAbstractButton*>())
                if (button->text() == Text::queueClear() && button->isVisible() && !panel->isAncestorOf(button))
                    confirm = button;
            return confirm != nullptr;
        }));
        click(confirm);
        if (c.protocol >= 4) {
            ASSERT_TRUE(waitFor([&] { return std::size_t(sent("queue_clear").size()) == clearsBefore + 1; }));
        } else {
            ASSERT_TRUE(waitFor([&] { return std::size_t(sent("queue_remove").size()) == removesBefore + 1; }));
            EXPECT_EQ(sent("queue_remove").back()["itemId"], "b1");
            EXPECT_EQ(std::size_t(sent("queue_clear").size()), clearsBefore);
        }
        delete panel.data();
    }
}

TEST_F(QueuePanelActionsTest, TheFloatingActionsMakeRoomForTheUploadChip)
{
    ASSERT_TRUE(edit([](auto& r) { r.queue = songs(3); }));
    struct Case {
        const char* name;
        QueuePanel::Fields fields;
        bool openWorkspace;
    };
    // The workspace button needs both a callback to open it and a panel that isn't already the
    // workspace: the phone tab lacks the first, the workspace case the second.
    const Case cases[] = {
        {"phone tab", {}, false},
        {"desktop room view", {.onOpenWorkspace = [] {}}, true},
        {"workspace", {.workspaceMode = true, .onOpenWorkspace = [] {}, .onCloseWorkspace = [] {}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open(c.fields);
        EXPECT_EQ(visibleChild<QAbstractButton>(panel, Text::queueOpenWorkspace()) != nullptr, c.openWorkspace);
        delete panel.data();
    }
    open();
    QWidget* actions = panel->slot(screens::QueuePanelSlot::floatingActions);
    const QRect area = list()->geometry();
    // QRect::bottom() is the last pixel inside, one less than the edge, hence the +1 and -1.
    // Bottoms of 699 and 687, for example, give a gap of 12 px.
    EXPECT_EQ(area.bottom() + 1 - actions->geometry().bottom() - 1, 12);
    // An upload that hangs: the actions rise 60 px and the chip shows.
    peerUploads.scriptUpload("Slow.mp3", PeerHttpAnswer::hanging());
    // The upload never gets its answer, so the chip stays up while the places are measured.
    startDetached(panel->fileDrops().handleDrop({file("Slow.mp3")}, std::nullopt), "drop");
    auto* chip = panel->findChild<screens::QueueUploadChip*>();
    ASSERT_TRUE(waitFor([&] { return chip->isVisible(); }));
    EXPECT_EQ(chip->accessibleName(), QStringLiteral("Uploading 1\u2026"));
    // The gap below the actions is now 60 px instead of 12, which leaves room for the chip beneath
    // them.
    EXPECT_EQ(list()->geometry().bottom() + 1 - actions->geometry().bottom() - 1, 60);
    const QRect chipPlace = panel->slot(screens::QueuePanelSlot::uploadChip)->geometry();
    EXPECT_EQ(panel->width() - chipPlace.right() - 1, 2); // the chip's own shadow room makes 8 px to its edge
}

// Needs no panel or peer: a bare widget is enough, since the fade follows the size of the view it
// is set on.
TEST(QueueBottomFadeTest, FadesTheLast56PxOfATallViewOnly)
{
    QWidget view;
    view.resize(300, 200);
    view.show();
    screens::setBottomFade(&view, true);
    ASSERT_TRUE(screens::hasBottomFade(&view));
    const auto* strip = view.findChild<QWidget*>(QStringLiteral("bottomFade"));
    // The strip covers the full width and starts at 200 - 56 = 144.
    EXPECT_EQ(strip->geometry(), QRect(0, 144, 300, 56));
    // The strip lies over the content, so without this it would swallow clicks meant for what is
    // under it.
    EXPECT_TRUE(strip->testAttribute(Qt::WA_TransparentForMouseEvents));
    // At 100 px the view is too low for a fade. The setting itself stays on, so growing to 400 px
    // brings the fade back without another call.
    view.resize(300, 100);
    QCoreApplication::processEvents();
    EXPECT_FALSE(screens::hasBottomFade(&view));
    view.resize(300, 400);
    EXPECT_TRUE(screens::hasBottomFade(&view));
    screens::setBottomFade(&view, false);
    EXPECT_FALSE(screens::hasBottomFade(&view));
}

// Saves one picture for each window size and compares no pixels; it fails only if one of the
// states doesn't come up or a file can't be written.
TEST_F(QueuePanelActionsTest, PicturesOfTheDropGapChipErrorAndPill)
{
    ASSERT_TRUE(edit([](auto& r) {
        r.queue = songs(24);
        r.activeItemId = "q3";
    }));
    ui::applyAppTheme(*qApp, ui::buildAppTheme(ui::kBrandSeed), 1.0);
    // One hanging answer for each of the four window sizes, as each pass starts its own upload of
    // "Slow.mp3".
    for (int i = 0; i < 4; ++i)
        peerUploads.scriptUpload("Slow.mp3", PeerHttpAnswer::hanging());
    const std::pair<const char*, QSize> sizes[] = {{"phone", {390, 844}}, {"medium", {800, 1000}}, {"expanded", {1280, 800}}, {"studio", {1600, 1000}}};
    for (const auto& [name, size] : sizes) {
        window.resize(size);
        open({.onOpenWorkspace = [] {}});
        wheel(-120); // the pill
        startDetached(panel->fileDrops().handleDrop({file("Slow.mp3")}, std::nullopt), "drop"); // the chip
        ASSERT_TRUE(waitFor([&] { return panel->findChild<screens::QueueUploadChip*>()->isVisible(); }));
        startDetached(panel->fileDrops().handleDrop({file("notes.txt")}, std::nullopt), "drop"); // the error line
        // Waits for the error, so that the line is already there when the picture is taken.
        ASSERT_TRUE(waitFor([&] { return panel->actions().uploadStatus().value().error.has_value(); }));
        const auto mime = mimeOf({"Waltz.mp3", "Tango.mp3"});
        sendDrag<QDragEnterEvent>(over("q5", 0.75), *mime); // the gap (hovering)
        // Moves the virtual clock on so that the gap has time to open before the picture.
        time.advance(300ms);
        QCoreApplication::processEvents();
        png(QStringLiteral("queue-panel-actions-%1.png").arg(QLatin1String(name)));
        // Ends the hover before the panel is deleted, as no drop follows the enter event.
        QDragLeaveEvent leave;
        QApplication::sendEvent(region(), &leave);
        delete panel.data();
    }
}

} // namespace
} // namespace fc
