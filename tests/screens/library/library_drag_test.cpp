// In-window drags over the library screen on the test peer (library_fixture.h), with synthesized
// mouse events: a song onto a folder row, a folder or song onto a crumb, drops in a member's
// writable library (resolved there, never hiding an unsent move), a refused move, copies onto the
// avatars, Ctrl+wheel and zoom gestures, the cover flying to the queue, and renders of drags.
#include "library_fixture.h"

#include "screens/import/import_folder_tree.h"

#include "screens/library/library_drag.h"
#include "screens/library/library_drag_widgets.h"
#include "ui/dragdrop/avatar_drop_zone.h"
#include "ui/overlays/app_menu.h"
#include "util/log.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QWheelEvent>
#include <QScreen>
#include <QWindow>

namespace fc::test {
namespace {

using screens::LibraryBrowseView;
using Control = LibraryBrowseView::Control;

// Drives drags by sending mouse events straight to the browse view's viewport. Positions given to
// the helpers are therefore viewport coordinates, and targets elsewhere in the window, such as
// crumbs and avatars, must first go through viewportPoint. The view can be rebuilt, so browse() is
// asked again for each action.
class LibraryDragTest : public LibraryScreenTest {
protected:
    // Delivers one left-button event synchronously, so a test can check the state right after it
    // without running the event loop. The view gets the event even for a point outside its own
    // area, as a widget holding the mouse during a drag would.
    void mouse(QEvent::Type type, QPointF position)
    {
        QWidget* port = browse()->viewport();
        // Qt tells the button that caused an event from the buttons held during it. A move has no
        // cause but the left button is held; a release is caused by the left button and leaves
        // none held. With other values a move would not look like a drag.
        QMouseEvent event(type, position, port->mapToGlobal(position), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(port, &event);
    }

    // Where an item is grabbed: a row's handle, a tile's grip.
    QPointF grabPoint(const QString& title)
    {
        LibraryBrowseView* view = browse();
        const int item = itemNamed(title);
        EXPECT_GE(item, 0) << title.toStdString();
        // Scrolling comes before measuring, because the control's rectangle moves with the scroll
        // and one read earlier would be stale.
        view->ensureItemVisible(item);
        const QRectF handle = view->controlRect(item, Control::handle);
        // An empty handle rectangle means the item has no handle, as with tiles, and the grip is
        // used instead.
        return (handle.isEmpty() ? view->controlRect(item, Control::grip) : handle).center();
    }

    // Window coordinates of the browse view's viewport point, and back.
    QPointF viewportPoint(QPointF windowPoint) const
    {
        QWidget* port = browse()->viewport();
        // Takes away the viewport's origin within the window. The result may be negative or beyond
        // the viewport's size, which is how a drag reaches a crumb above the list or an avatar
        // beside it.
        return windowPoint - QPointF(port->mapTo(port->window(), QPoint(0, 0)));
    }
    static QPointF windowCentre(const QWidget* widget)
    {
        return QRectF(QPointF(widget->mapTo(widget->window(), QPoint(0, 0))), QSizeF(widget->size())).center();
    }
    QPointF itemCentre(const QString& title) const
    {
        return browse()->viewportRect(itemNamed(title)).center();
    }

    // Presses at `from` (viewport), moves in steps to `to` (viewport; may lie outside it) and, unless
    // told otherwise, releases there.
    void dragTo(QPointF from, QPointF to, bool release = true)
    {
        // The drag is spread over ten equal moves with a turn of the loop after each, so that
        // arming, gaps and sliding rows react as they would to a real pointer. The predicate that
        // never holds makes drive spend its whole count.
        mouse(QEvent::MouseButtonPress, from);
        for (int i = 1; i <= 10; ++i) {
            mouse(QEvent::MouseMove, from + (to - from) * (i / 10.0));
            drive([] { return false; }, 1);
        }
        mouse(QEvent::MouseMove, to); // a still pointer: the rows have stopped sliding
        drive([] { return false; }, 1);
        // Without the release the drag stays in flight, so the caller can look at armed targets
        // and must then send the release itself.
        if (release)
            mouse(QEvent::MouseButtonRelease, to);
    }

    // The path is matched as a prefix, so "/api/tracks/" covers each track and "/api/" covers the
    // whole interface. Requests count from the last clearRequests.
    std::vector<PeerHttpRequest> requests(const QByteArray& method, const QString& path) const
    {
        std::vector<PeerHttpRequest> out;
        for (const PeerHttpRequest& request : http.requests())
            if (request.method == method && request.path().startsWith(path))
                out.push_back(request);
        return out;
    }
    // A body that is not a JSON object parses to an empty object, so a comparison with expected
    // fields fails instead of crashing.
    static QJsonObject body(const PeerHttpRequest& request) { return QJsonDocument::fromJson(request.body).object(); }

    // Lets the settle, the scheduled end and the answers run out.
    void runOut() { drive([] { return false; }, 40); }

    // Waits for the line instead of looking once, because messages that follow a server answer
    // come later. The whole line must match, not a part of it.
    bool logged(const log::LogCapture& log, const QString& line)
    {
        return drive([&] { return log.lines().contains(line); });
    }

    // Looks through the whole window, since alerts and pickers lie outside the library view.
    // Hidden buttons are passed over, and the result is null when nothing matches.
    QAbstractButton* buttonNamed(const QString& label) const
    {
        for (auto* button : root.findChildren<QAbstractButton*>())
            if (button->isVisible() && (button->accessibleName() == label || button->text() == label))
                return button;
        return nullptr;
    }

    // Ada's library at 600 wide (rows) with two unfiled songs at the top level, "Another" and "Loose".
    screens::LibraryScreen* rowsWithALooseSong()
    {
        signIn();
        libraries.batch([&] {
            libraries.addTrack(ada, "Another");
            loose = libraries.addTrack(ada, "Loose");
        });
        // Three songs are the two added here and the one the fixture's library already holds. The
        // client must have them before the page opens.
        EXPECT_TRUE(drive([&] { return context.library().value() && context.library().value()->tracks().size() == 3; }));
        root.resize(600, 900);
        screens::LibraryScreen* screen = openPage();
        EXPECT_TRUE(drive([&] { return showsItem(QStringLiteral("Loose")) && showsItem(QStringLiteral("Tango")); }));
        // The width of 600 has to give rows; drags onto a row's centre and the section headers
        // depend on that layout.
        EXPECT_FALSE(browse()->usesGrid());
        return screen;
    }

    // The id of the song named "Loose", set when the song is added. It is empty in tests that do
    // not add one.
    std::string loose;
};

TEST_F(LibraryDragTest, ASongDraggedOntoAFolderRowSendsOnePatchAndLeavesTheViewAtOnce)
{
    screens::LibraryScreen* screen = rowsWithALooseSong();
    log::LogCapture log;
    // Drops the traffic of signing in and loading, so that the count of PATCH requests below
    // belongs to the drag.
    http.clearRequests();
    dragTo(grabPoint(QStringLiteral("Loose")), itemCentre(QStringLiteral("Tango")), false);
    EXPECT_EQ(screen->folderTargetSignal().value(), tango) << "the row tints";
    EXPECT_TRUE(browse()->trash()->isVisible()) << "the trash shows while a drag is in flight";
    EXPECT_EQ(browse()->trash()->accessibleName(), QStringLiteral("Trash: drop here to delete"));
    mouse(QEvent::MouseButtonRelease, itemCentre(QStringLiteral("Tango")));
    // No turn of the loop runs between the release and this check, so the song can have been
    // hidden by local state alone.
    EXPECT_FALSE(showsItem(QStringLiteral("Loose"))) << "gone before the server answers";
    // Two paths lead to the end of a drag, and both need time to run before the requests are
    // counted; counting sooner could miss a second PATCH.
    runOut();
    const auto patches = requests("PATCH", QStringLiteral("/api/tracks/"));
    ASSERT_EQ(patches.size(), 1u) << "the reorder callback and the scheduled end both ran";
    EXPECT_EQ(patches[0].path(), QStringLiteral("/api/tracks/") + QString::fromStdString(loose));
    // The whole object is compared, so a stray field such as a position sent along with the move
    // would fail here too.
    EXPECT_EQ(body(patches[0]), QJsonObject({{"folderId", QString::fromStdString(tango)}}));
    EXPECT_FALSE(showsItem(QStringLiteral("Loose")));
    EXPECT_EQ(screen->folderTargetSignal().value(), std::nullopt);
    EXPECT_TRUE(log.lines().contains(QStringLiteral("[drag] begin TrackDrag(%1)").arg(QString::fromStdString(loose))));
    // Several moves end over the same folder, yet the arm line may appear once: arming is logged
    // on the change, not on each step.
    EXPECT_TRUE(log.lines().filter(QStringLiteral("[drag] folder-target arm ") + QString::fromStdString(tango)).size() == 1);
    EXPECT_FALSE(context.libraryAvatarDropRegistry().dragActive());
}

TEST_F(LibraryDragTest, ReleasesOutsideTheirSectionDoNotReorder)
{
    rowsWithALooseSong();
    // Added while the page is open, so the song has to arrive as a live update before it can be
    // dragged.
    libraries.addTrack(ada, "Second");
    ASSERT_TRUE(drive([&] { return showsItem(QStringLiteral("Second")); }));
    http.clearRequests();
    // A song released above the "Songs" header, clear of any folder (on the "Folders" header).
    const QPointF header(itemCentre(QStringLiteral("Waltz")).x(), browse()->viewportRect(itemNamed(QStringLiteral("Waltz"))).top() - 20);
    // The point is 20 above the first folder row. A song belongs below the "Songs" header, so a
    // release here is outside its section, and with no folder under it there is no move either.
    dragTo(grabPoint(QStringLiteral("Second")), header);
    runOut();
    EXPECT_TRUE(requests("PATCH", QStringLiteral("/api/")).empty());
    // A folder released below the "Songs" header.
    dragTo(grabPoint(QStringLiteral("Waltz")), itemCentre(QStringLiteral("Second")) + QPointF(0, 10));
    // A negative result means something just when a late request has had time to go out, so the
    // loop runs on before the check.
    runOut();
    // The prefix covers tracks and folders, so neither a move nor a new order may have been sent.
    EXPECT_TRUE(requests("PATCH", QStringLiteral("/api/")).empty());
}

TEST_F(LibraryDragTest, CrumbsTakeAFolderToItsParentUnhiddenAndASongStaysOnTheShownFolder)
{
    signIn();
    root.resize(600, 900);
    screens::LibraryScreen* screen = openPage();
    ASSERT_TRUE(drive([&] { return showsItem(QStringLiteral("Waltz")); }));
    clickItem(QStringLiteral("Waltz"));
    ASSERT_TRUE(drive([&] { return showsItem(QStringLiteral("Slow waltz")) && showsItem(QStringLiteral("Moon River")); }));
    auto* waltzCrumb = screen->findChild<QWidget*>(QStringLiteral("libraryCrumb-") + QString::fromStdString(waltz));
    ASSERT_NE(waltzCrumb, nullptr);
    // The named crumb is the inner widget; the part that arms and takes the drop is its parent.
    // That same pointer is used for both drags below, so the crumb has to outlive the first drop.
    auto* target = qobject_cast<screens::CrumbTarget*>(waltzCrumb->parentWidget());
    ASSERT_NE(target, nullptr);
    EXPECT_FALSE(target->accessibleName().isEmpty());
    http.clearRequests();

    dragTo(grabPoint(QStringLiteral("Slow waltz")), viewportPoint(windowCentre(target)), false);
    EXPECT_TRUE(target->armed());
    EXPECT_EQ(screen->drag().chipTarget().value(), screens::LibraryMoveTarget::toAncestor(waltz));
    mouse(QEvent::MouseButtonRelease, viewportPoint(windowCentre(target)));
    // Two turns are enough for hiding to show if it were going to happen, and short enough to look
    // at the view soon after the release.
    drive([] { return false; }, 2);
    EXPECT_TRUE(showsItem(QStringLiteral("Slow waltz"))) << "its parent is unchanged: not hidden";
    runOut();
    auto patches = requests("PATCH", QStringLiteral("/api/folders/"));
    // Naming the parent the folder already has still sends one PATCH; what is left out is just the
    // hiding.
    ASSERT_EQ(patches.size(), 1u);
    EXPECT_EQ(body(patches[0]), QJsonObject({{"parentId", QString::fromStdString(waltz)}}));
    EXPECT_FALSE(target->armed());

    http.clearRequests();
    // The folder shown is also the one the song lives in, so it must stay in the list both just
    // after the drop and once everything has run out.
    dragTo(grabPoint(QStringLiteral("Moon River")), viewportPoint(windowCentre(target)));
    drive([] { return false; }, 2);
    EXPECT_TRUE(showsItem(QStringLiteral("Moon River")));
    runOut();
    EXPECT_TRUE(showsItem(QStringLiteral("Moon River")));
    // A leftover hidden id would leave the song out on a later rebuild even though it is visible
    // now.
    EXPECT_EQ(screen->hiddenItemId(), std::nullopt);
}

// Bea shares her library with write access; Ada browses it.
class LibraryDragMemberTest : public LibraryDragTest {
protected:
    // Opens Bea's library as Ada sees it. The room is entered and the library shared before the
    // page is pointed at its owner, and the helper returns once write access and both new items
    // have arrived.
    screens::LibraryScreen* beasLibrary()
    {
        signIn();
        enterRoomWithBea();
        libraries.batch([&] {
            beaSong = libraries.addTrack("bea", "Bea loose");
            beaLocked = libraries.addFolder("bea", "Bea synced");
            // The lock is set by a second call because it needs the id that addFolder returns. Any
            // lockedSource makes the folder refuse songs here.
            libraries.patchFolder("bea", beaLocked, {{"lockedSource", "spotify"}});
        });
        libraries.shareWithRoom("bea", roomId, true);
        setBeaShareLevel("write", protocol::MemberLibraryShareLevel::write);
        root.resize(600, 900);
        screens::LibraryScreen* screen = openPage();
        context.viewedLibraryOwner().set(std::string("bea"));
        // Waiting for canWrite matters: a drag begun while the view is still read-only could fail
        // for that reason and not because of the target under test.
        EXPECT_TRUE(drive([&] {
            return screen->viewState() && !screen->viewState()->isOwn && screen->canWrite() && showsItem(QStringLiteral("Bea loose"))
                   && showsItem(QStringLiteral("Bea synced"));
        }));
        return screen;
    }
    std::string beaSong, beaLocked;
};

TEST_F(LibraryDragMemberTest, InAMembersWritableLibraryADropOnAFolderMovesThereAndUnsentMovesNeverHide)
{
    screens::LibraryScreen* screen = beasLibrary();
    http.clearRequests();

    // A locked folder takes nothing: no request, the song stays.
    dragTo(grabPoint(QStringLiteral("Bea loose")), itemCentre(QStringLiteral("Bea synced")), false);
    // Checked while the button is still down, because a release clears the target in any case.
    EXPECT_EQ(screen->folderTargetSignal().value(), std::nullopt);
    mouse(QEvent::MouseButtonRelease, itemCentre(QStringLiteral("Bea synced")));
    runOut();
    EXPECT_TRUE(requests("PATCH", QStringLiteral("/api/tracks/")).empty());
    EXPECT_TRUE(showsItem(QStringLiteral("Bea loose")));
    EXPECT_EQ(screen->hiddenItemId(), std::nullopt);

    // The trash asks first: the song stays until the answer.
    dragTo(grabPoint(QStringLiteral("Bea loose")), viewportPoint(windowCentre(browse()->trash())));
    // The alert appears after the release, so it is awaited. Until it is answered the song is
    // neither hidden nor deleted.
    ASSERT_TRUE(drive([&] { return named<QWidget>(QStringLiteral("appAlert")) != nullptr; }));
    EXPECT_TRUE(showsItem(QStringLiteral("Bea loose")));
    QAbstractButton* cancel = buttonNamed(QStringLiteral("Cancel"));
    ASSERT_NE(cancel, nullptr);
    click(cancel);
    // The alert has to be gone before the next drag begins over the same window.
    ASSERT_TRUE(drive([&] { return named<QWidget>(QStringLiteral("appAlert")) == nullptr; }));
    EXPECT_TRUE(showsItem(QStringLiteral("Bea loose")));
    EXPECT_TRUE(requests("DELETE", QStringLiteral("/api/tracks/")).empty());

    // Her own folder takes it: the move goes to her library and the song leaves.
    dragTo(grabPoint(QStringLiteral("Bea loose")), itemCentre(QStringLiteral("Bea's rumba")));
    ASSERT_TRUE(drive([&] { return !requests("PATCH", QStringLiteral("/api/tracks/")).empty(); }));
    // The first PATCH ends the wait above; running on lets a duplicate show up before the count.
    // Requests were cleared once at the start, so the count of one also covers the refused drop
    // and the cancelled one.
    runOut();
    const auto patches = requests("PATCH", QStringLiteral("/api/tracks/"));
    ASSERT_EQ(patches.size(), 1u);
    EXPECT_EQ(body(patches[0]), QJsonObject({{"folderId", QString::fromStdString(rumba)}}));
    // The request must name the library's owner, or the move would be looked up among Ada's own
    // songs.
    EXPECT_TRUE(patches[0].rawQuery.contains("ownerId=bea"));
    // Reads the peer's data, not the screen. A song without a folder has no such field, and the
    // empty default keeps the lookup from failing while the move is on its way.
    ASSERT_TRUE(drive([&] { return libraries.track("bea", beaSong)->value("folderId", std::string()) == rumba; }));
    EXPECT_FALSE(showsItem(QStringLiteral("Bea loose")));
}

TEST_F(LibraryDragTest, ARefusedMoveShowsTheSongAgain)
{
    screens::LibraryScreen* screen = rowsWithALooseSong();
    // The refusal is queued before the drag, so that the first PATCH for this song meets it.
    // Queued later, the peer could already have accepted the move.
    http.queueAnswer("PATCH", QByteArray("/api/tracks/") + QByteArray::fromStdString(loose),
                     PeerHttpAnswer{500, R"({"message":"No"})", {}, {}, false, false});
    dragTo(grabPoint(QStringLiteral("Loose")), itemCentre(QStringLiteral("Tango")));
    EXPECT_FALSE(showsItem(QStringLiteral("Loose"))) << "left out at once";
    // The request is awaited first, which proves that the song's return comes after a real
    // attempt.
    ASSERT_TRUE(drive([&] { return !requests("PATCH", QStringLiteral("/api/tracks/")).empty(); }));
    ASSERT_TRUE(drive([&] { return showsItem(QStringLiteral("Loose")); })) << "restored where it was";
    // The song must be back because the hidden id was cleared, not because the list happened to be
    // refreshed.
    EXPECT_EQ(screen->hiddenItemId(), std::nullopt);
}

TEST_F(LibraryDragTest, CtrlWheelStepsTileSizesAtMostEvery120MsAndAZoomGestureSetsThemLive)
{
    signIn();
    screens::LibraryScreen* screen = openPage();
    ASSERT_TRUE(drive([&] { return showsItem(QStringLiteral("Waltz")); }));
    QWidget* port = browse()->viewport();
    // One notch of a common wheel is 120 units of angle. The pixel delta stays empty, as with a
    // plain mouse wheel.
    const auto wheel = [&](int dy, Qt::KeyboardModifiers modifiers = Qt::ControlModifier) {
        QWheelEvent event(QPointF(50, 50), port->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, dy), Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(port, &event);
    };
    auto& size = context.libraryTileSize();
    ASSERT_EQ(size.value(), 168);
    wheel(-120);
    EXPECT_EQ(size.value(), 120) << "down: smaller";
    wheel(120);
    // The test clock has not moved since the last step, so the gap is 0 ms and the notch is
    // dropped.
    EXPECT_EQ(size.value(), 120) << "too soon";
    // Exactly the shortest gap that permits another step.
    time.advance(Millis{120});
    wheel(120);
    EXPECT_EQ(size.value(), 168) << "up: larger";
    // Well past the pace limit, so if the size stays the same it is due to the missing Ctrl key
    // and not to the timing.
    time.advance(Millis{200});
    wheel(120, Qt::NoModifier);
    EXPECT_EQ(size.value(), 168) << "a plain wheel scrolls";

    const auto gesture = [&](Qt::NativeGestureType type, int fingers, double value) {
        QNativeGestureEvent event(type, QPointingDevice::primaryPointingDevice(), fingers, QPointF(50, 50), QPointF(50, 50),
                                  port->mapToGlobal(QPointF(50, 50)), value, QPointF());
        QApplication::sendEvent(port, &event);
    };
    gesture(Qt::BeginNativeGesture, 1, 0);
    // The value 0.5 would be a clear change if it were applied, so an unchanged 168 shows that the
    // finger count is checked.
    gesture(Qt::ZoomNativeGesture, 1, 0.5);
    gesture(Qt::EndNativeGesture, 1, 0);
    EXPECT_EQ(size.value(), 168) << "one finger changes nothing";
    gesture(Qt::BeginNativeGesture, 2, 0);
    gesture(Qt::ZoomNativeGesture, 2, 0.25);
    // Each zoom value is a step relative to the size at that moment: 168 × 1.25 = 210, then 210 ×
    // 1.2 = 252. Adding the steps first would give 168 × 1.45 = 243.6.
    EXPECT_DOUBLE_EQ(size.value(), 210) << "live";
    gesture(Qt::ZoomNativeGesture, 2, 0.2);
    EXPECT_DOUBLE_EQ(size.value(), 252);
    gesture(Qt::EndNativeGesture, 2, 0);
    // The gesture may end between the wheel's stops; the size is not rounded to one of them.
    EXPECT_DOUBLE_EQ(size.value(), 252) << "stored as it is";
    // A second notifier on the same store has nothing in memory to rely on, so reading 252 proves
    // that the size was saved.
    LibraryTileSizeNotifier reread(context.secureStore());
    EXPECT_DOUBLE_EQ(reread.value(), 252);
    (void)screen;
}

// Ada's room at 1280×800 with Bea sharing with write access; the room's Music place is shown.
class LibraryDragRoomTest : public LibraryDragTest {
protected:
    // Returns the library embedded in the room's Music place. It can be replaced when the layout
    // changes, so a test that resizes the window has to ask embedded() again.
    screens::LibraryScreen* roomMusic()
    {
        signIn();
        enterRoomWithBea();
        libraries.shareWithRoom("bea", roomId, true);
        setBeaShareLevel("write", protocol::MemberLibraryShareLevel::write);
        root.resize(1280, 800);
        context.roomDestination().set(RoomDestination::music);
        EXPECT_TRUE(drive([&] { return embedded() != nullptr && showsItem(QStringLiteral("Waltz")); }));
        return embedded();
    }

    // The avatar the drag code finds for that user, on screen.
    QWidget* avatarOf(const std::string& userId)
    {
        // The registry may hold entries whose widget is gone or hidden, for instance in a layout
        // not on show. A drag needs one with a place on screen, so those are skipped.
        for (const auto& [id, entry] : context.libraryAvatarDropRegistry().entries())
            if (id.toStdString() == userId && entry.key && entry.key->isVisible())
                return entry.key;
        return nullptr;
    }

    QStringList pickerLabels() const
    {
        // The list is empty while no picker is open, so callers can poll it until the rows they
        // expect appear. Hidden rows are left out.
        QStringList out;
        if (auto* picker = named<QWidget>(QStringLiteral("folderTreePicker")))
            for (auto* row : picker->findChildren<screens::ImportTreeRow*>())
                if (row->isVisible())
                    out << row->accessibleName();
        return out;
    }
};

TEST_F(LibraryDragRoomTest, RoomJourneyASongIntoAFolderAFolderCopiedToBeaAndAFolderFlyingToTheQueue)
{
    screens::LibraryScreen* screen = roomMusic();
    log::LogCapture log;
    const std::string song = libraries.addTrack(ada, "Loose");
    ASSERT_TRUE(drive([&] { return showsItem(QStringLiteral("Loose")); }));

    // A song onto a folder row moves it.
    http.clearRequests();
    dragTo(grabPoint(QStringLiteral("Loose")), itemCentre(QStringLiteral("Tango")));
    // The peer's record is the proof of the move; the row leaves the view before any answer and
    // would prove less.
    ASSERT_TRUE(drive([&] { return libraries.track(ada, song)->value("folderId", std::string()) == tango; }));
    runOut();
    EXPECT_EQ(requests("PATCH", QStringLiteral("/api/tracks/")).size(), 1u);

    // A folder onto Bea's avatar in the room's rail copies it into her library.
    QWidget* bea = avatarOf("bea");
    ASSERT_NE(bea, nullptr);
    // The avatar lies outside the browse view, so this point is beyond the viewport and the view
    // has to follow the pointer there.
    dragTo(grabPoint(QStringLiteral("Waltz")), viewportPoint(windowCentre(bea)), false);
    EXPECT_EQ(context.libraryAvatarDropRegistry().armedUserId(), QStringLiteral("bea"));
    EXPECT_TRUE(context.libraryAvatarDropRegistry().dragActive());
    mouse(QEvent::MouseButtonRelease, viewportPoint(windowCentre(bea)));
    // Dropping on an avatar copies nothing yet: it opens a picker for the destination folder, and
    // the request goes out once a row is chosen.
    ASSERT_TRUE(drive([&] { return pickerLabels().contains(QStringLiteral("Bea's rumba")); }));
    EXPECT_TRUE(showsItem(QStringLiteral("Waltz"))) << "a copy leaves the folder in place";
    click(buttonNamed(QStringLiteral("Library (top level)")));
    // The success line appears after the answer, so the request and the peer's data can be read
    // without further waiting.
    ASSERT_TRUE(logged(log, QStringLiteral("[snackbar/success] Copied to Bea\u2019s library")));
    const auto copies = requests("POST", QStringLiteral("/api/library/copy"));
    ASSERT_EQ(copies.size(), 1u);
    // Both owners and the room go with the copy. The comparison is exact, so a missing or extra
    // field fails.
    EXPECT_EQ(body(copies[0]), QJsonObject({{"items", QJsonArray{QJsonObject{{"kind", "folder"}, {"id", QString::fromStdString(waltz)}}}},
                                            {"sourceOwnerId", QString::fromStdString(ada)},
                                            {"destOwnerId", "bea"},
                                            {"roomId", QString::fromStdString(roomId)}}));
    EXPECT_EQ(libraries.folderTrackIds("bea", std::nullopt).size(), 2u) << "Besame and a copy of Moon River";
    EXPECT_FALSE(context.libraryAvatarDropRegistry().dragActive());

    // "Add all to queue" flies the folder's cover to the queue beside the library.
    const QRectF tile = browse()->viewportRect(itemNamed(QStringLiteral("Tango")));
    // addFolderToQueue is given the cover's start in global coordinates, while viewportRect
    // answers in the viewport's, hence the mapping.
    const QRectF global(QPointF(browse()->viewport()->mapToGlobal(tile.topLeft().toPoint())), tile.size());
    screen->addFolderToQueue(screens::LibraryScreen::folderById(screen->library().get(), tango), global);
    EXPECT_EQ(screen->drag().flyingGhosts(), 1);
    // The cover is looked for under the window's root, since it has to cross from the library to
    // the queue beside it.
    auto* ghost = root.findChild<screens::FolderFlyGhost*>();
    ASSERT_NE(ghost, nullptr);
    // The cover passes over live controls, so it must let clicks through to them.
    EXPECT_TRUE(ghost->testAttribute(Qt::WA_TransparentForMouseEvents));
    ASSERT_TRUE(drive([&] { return screen->drag().flyingGhosts() == 0; }));
}

TEST_F(LibraryDragRoomTest, AFolderCopiedToTheOwnAvatarOffersNeitherItNorItsSubfoldersAndIsAlreadyThere)
{
    roomMusic();
    log::LogCapture log;
    QWidget* own = avatarOf(ada);
    ASSERT_NE(own, nullptr);
    http.clearRequests();
    dragTo(grabPoint(QStringLiteral("Waltz")), viewportPoint(windowCentre(own)));
    ASSERT_TRUE(drive([&] { return !pickerLabels().isEmpty(); }));
    // Ada's library also has Waltz and Slow waltz within it. Both are missing from the list
    // because a folder cannot go into itself or its own subfolder.
    EXPECT_EQ(pickerLabels(), (QStringList{"Library (top level)", "Tango"}));
    // Waltz already stands at the top level, so choosing that place ends with a message and
    // changes nothing.
    click(buttonNamed(QStringLiteral("Library (top level)")));
    ASSERT_TRUE(logged(log, QStringLiteral("[snackbar/success] Already in your library")));
    EXPECT_TRUE(requests("PATCH", QStringLiteral("/api/")).empty()) << "a copy moves nothing";
}

// What a drop on an avatar does, done from the keyboard: the item's menu offers "Copy to…", which
// lists the libraries that take copies (a read-only member's not among them).
TEST_F(LibraryDragRoomTest, CopyToFromTheKeyboardCopiesAFolderIntoBeasLibrary)
{
    roomMusic();
    log::LogCapture log;
    // Looks the menu up afresh on each call, because choosing "Copy to…" puts another list on
    // screen and a kept pointer could refer to the old one.
    const auto openMenu = [&]() -> ui::AppMenuList* {
        for (auto* list : root.findChildren<ui::AppMenuList*>())
            if (list->isVisible())
                return list;
        return nullptr;
    };
    const auto labelsOf = [](ui::AppMenuList* list) {
        QStringList labels;
        for (ui::AppMenuEntry* entry : list->entries())
            if (!entry->item().divider)
                labels << entry->item().label;
        return labels;
    };
    // A menu must be open when this is called, as the result of openMenu is used unchecked. It
    // stops at the first match, since choosing may close the list being walked, and returns false
    // when no entry has the label.
    const auto choose = [&](const QString& label) {
        for (ui::AppMenuEntry* entry : openMenu()->entries())
            if (!entry->item().divider && entry->item().label == label)
                return entry->choose(), true;
        return false;
    };
    const auto menuOfWaltz = [&] {
        browse()->setFocus(Qt::TabFocusReason);
        // The limit of 20 presses ends the walk if Waltz never gets the focus; the check after it
        // then reports the failure.
        for (int i = 0; i < 20 && browse()->focusedTitle() != QStringLiteral("Waltz"); ++i)
            QTest::keyClick(browse(), Qt::Key_Down);
        EXPECT_EQ(browse()->focusedTitle(), QStringLiteral("Waltz"));
        // Shift+F10 is the usual keyboard shortcut for a context menu, so the path needs no
        // pointer at all.
        QTest::keyClick(browse(), Qt::Key_F10, Qt::ShiftModifier);
        return drive([&] { return openMenu() != nullptr; });
    };

    ASSERT_TRUE(menuOfWaltz());
    EXPECT_TRUE(labelsOf(openMenu()).contains(QStringLiteral("Copy to…")));
    ASSERT_TRUE(choose(QStringLiteral("Copy to…")));
    // An open menu alone would not tell the second list from the first, so the wait is for an
    // entry that belongs to the second.
    ASSERT_TRUE(drive([&] { return openMenu() && labelsOf(openMenu()).contains(QStringLiteral("Bea")); }));
    // Exact contents and order: Ada's own library comes first, then the member who gave write
    // access.
    EXPECT_EQ(labelsOf(openMenu()), (QStringList{"Your library", "Bea"}));
    http.clearRequests();
    ASSERT_TRUE(choose(QStringLiteral("Bea")));
    ASSERT_TRUE(drive([&] { return pickerLabels().contains(QStringLiteral("Bea's rumba")); }));
    click(buttonNamed(QStringLiteral("Library (top level)")));
    ASSERT_TRUE(logged(log, QStringLiteral("[snackbar/success] Copied to Bea\u2019s library")));
    const auto copies = requests("POST", QStringLiteral("/api/library/copy"));
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(body(copies[0]).value("destOwnerId").toString(), QStringLiteral("bea"));
    EXPECT_TRUE(showsItem(QStringLiteral("Waltz"))) << "a copy leaves the folder in place";

    // Bea reading only: her library is no longer offered.
    setBeaShareLevel("read", protocol::MemberLibraryShareLevel::read);
    ASSERT_TRUE(menuOfWaltz());
    ASSERT_TRUE(choose(QStringLiteral("Copy to…")));
    ASSERT_TRUE(drive([&] { return openMenu() != nullptr; }));
    // The destinations follow the current share level, so the change has to show in a menu opened
    // afterwards.
    EXPECT_EQ(labelsOf(openMenu()), (QStringList{"Your library"}));
}

TEST_F(LibraryDragRoomTest, AReadOnlyMembersAvatarTakesNothing)
{
    roomMusic();
    // roomMusic grants write access, which is then lowered. The avatar stays in the rail, so the
    // level and not a missing widget must stop the drop.
    setBeaShareLevel("read", protocol::MemberLibraryShareLevel::read);
    QWidget* bea = avatarOf("bea");
    ASSERT_NE(bea, nullptr);
    dragTo(grabPoint(QStringLiteral("Waltz")), viewportPoint(windowCentre(bea)), false);
    EXPECT_EQ(context.libraryAvatarDropRegistry().armedUserId(), std::nullopt);
    // Nothing else may take the folder in the avatar's place, so the drag has no target of any
    // kind.
    EXPECT_EQ(embedded()->drag().target(), std::nullopt);
    mouse(QEvent::MouseButtonRelease, viewportPoint(windowCentre(bea)));
    runOut();
    EXPECT_EQ(named<QWidget>(QStringLiteral("folderTreePicker")), nullptr);
}

TEST_F(LibraryDragRoomTest, InAMediumWindowAddAllToQueueShowsNoFlyingCover)
{
    screens::LibraryScreen* screen = roomMusic();
    root.resize(800, 1000);
    ASSERT_TRUE(drive([&] { return embedded() != nullptr && showsItem(QStringLiteral("Waltz")); }));
    // The resize can rebuild the room's layout, so the screen fetched before it may no longer be
    // the one shown.
    screen = embedded();
    screen->addFolderToQueue(screens::LibraryScreen::folderById(screen->library().get(), waltz), QRectF(10, 10, 100, 100));
    // The queued songs prove that the action ran. Without this wait, a missing cover could just
    // mean that nothing had happened yet.
    ASSERT_TRUE(drive([&] { return !peer.ws().framesOfType("queue_add").isEmpty(); })) << "the songs were queued";
    EXPECT_EQ(screen->drag().flyingGhosts(), 0);
    EXPECT_EQ(root.findChild<screens::FolderFlyGhost*>(), nullptr);
}

TEST_F(LibraryDragRoomTest, RendersAFolderDragOverTheGridAndASongOverACrumbAtTheFourSizes)
{
    signIn();
    enterRoomWithBea();
    screens::LibraryScreen* screen = openPage();
    ASSERT_TRUE(drive([&] { return showsItem(QStringLiteral("Tango")); }));
    QDir().mkpath(outputDir());
    // Saves the window as a picture named after the scene and the size, such as
    // library-drag-folder-390x844.png. It returns nothing, so a failed save is reported without
    // ending the loop.
    const auto grabAt = [&](const QString& name, QSize size) {
        EXPECT_TRUE(root.grab().save(
            QDir(outputDir()).filePath(QStringLiteral("library-%1-%2x%3.png").arg(name).arg(size.width()).arg(size.height()))));
    };
    const std::vector<QSize> sizes = {QSize(390, 844), QSize(800, 1000), QSize(1280, 800), QSize(1600, 1000)};
    // A folder held over another folder's centre, with the trash shown.
    for (const QSize size : sizes) {
        // The new size needs a turn or two of layout before any rectangle is measured.
        root.resize(size);
        drive([] { return false; }, 2);
        ASSERT_TRUE(browse() && showsItem(QStringLiteral("Tango")));
        // The dragged folder's centre over Tango's: the pointer keeps its offset from that centre.
        const QPointF grip = grabPoint(QStringLiteral("Waltz"));
        const QPointF waltzCentre = viewportPoint(screen->folderAnchors().rectFor(QString::fromStdString(waltz))->center());
        const QPointF tangoCentre = viewportPoint(screen->folderAnchors().rectFor(QString::fromStdString(tango))->center());
        // A dragged folder is judged by its centre, not by the pointer. If the grip is 80 right of
        // Waltz's centre, the pointer must stop 80 right of Tango's for the centres to meet;
        // aiming the pointer at Tango's centre would miss by that offset.
        dragTo(grip, tangoCentre + (grip - waltzCentre), false);
        EXPECT_EQ(screen->folderTargetSignal().value(), tango) << size.width();
        EXPECT_TRUE(browse()->trash()->isVisible());
        grabAt(QStringLiteral("drag-folder"), size);
        // The target is left before the button is let go, so the drop changes nothing and the next
        // size starts from the same library.
        mouse(QEvent::MouseMove, QPointF(-500, -500)); // away from every target
        mouse(QEvent::MouseButtonRelease, QPointF(-500, -500));
        runOut();
    }
    // A song held over the crumb of the folder shown.
    clickItem(QStringLiteral("Waltz"));
    ASSERT_TRUE(drive([&] { return showsItem(QStringLiteral("Moon River")); }));
    for (const QSize size : sizes) {
        root.resize(size);
        drive([] { return false; }, 2);
        // Found again for each size, since a resize may lay out the crumbs anew.
        auto* crumb = screen->findChild<QWidget*>(QStringLiteral("libraryCrumb-") + QString::fromStdString(waltz));
        ASSERT_TRUE(crumb && browse() && showsItem(QStringLiteral("Moon River")));
        dragTo(grabPoint(QStringLiteral("Moon River")), viewportPoint(windowCentre(crumb->parentWidget())), false);
        EXPECT_TRUE(qobject_cast<screens::CrumbTarget*>(crumb->parentWidget())->armed()) << size.width();
        grabAt(QStringLiteral("drag-song-crumb"), size);
        mouse(QEvent::MouseMove, QPointF(-500, -500)); // away from every target
        mouse(QEvent::MouseButtonRelease, QPointF(-500, -500));
        runOut();
    }
}

} // namespace
} // namespace fc::test

namespace fc::test {
namespace {

// While a song is carried over a folder, as a pointer does it through the window, the folder under
// it shows through with its armed mark on top, and the place the song left is empty: none of its
// controls ("Add to queue", "Song actions", the grip) stays painted there. As rows and as tiles.
TEST_F(LibraryDragRoomTest, WhileASongIsCarriedOverAFolderThatFolderShowsArmedAndTheSongsPlaceIsEmpty)
{
    signIn();
    enterRoomWithBea();
    // The only song at the top level: no other row slides into its place.
    loose = libraries.addTrack(ada, "Loose");
    ASSERT_TRUE(drive([&] { return context.library().value() && context.library().value()->tracks().size() == 2; }));
    screens::LibraryScreen* screen = openPage();
    // Here the events go through the window and Qt's own delivery, not straight to the viewport,
    // so widgets that lie over the view during the drag take part as well.
    QWindow* window = root.windowHandle();
    const ui::AppTheme& theme = ui::themeOf(screen);
    for (const QSize size : {QSize(1280, 800), QSize(390, 844)}) {
        SCOPED_TRACE(size.width());
        root.resize(size);
        drive([] { return false; }, 2);
        ASSERT_TRUE(drive([&] { return showsItem(QStringLiteral("Loose")) && showsItem(QStringLiteral("Tango")); }));
        LibraryBrowseView* view = browse();
        QWidget* port = view->viewport();
        const int song = itemNamed(QStringLiteral("Loose"));
        view->ensureItemVisible(song);
        view->ensureItemVisible(itemNamed(QStringLiteral("Tango")));
        // Both items are scrolled into view and left to settle before anything is measured; a
        // later scroll would shift the slot and both ends of the drag.
        drive([] { return false; }, 2);
        // The controls must exist before the drag, or finding none of them painted afterwards
        // would prove nothing.
        EXPECT_FALSE(view->controlRect(song, Control::menu).isEmpty());
        if (!view->usesGrid()) {
            EXPECT_FALSE(view->controlRect(song, Control::addToQueue).isEmpty()) << "in a room, rows offer the queue";
        }
        // Measured while the song is still in place, because its place is what gets examined
        // later. The 2 px inset keeps borders and soft edges shared with neighbours out of the
        // pixel count.
        const QRect slot = view->viewportRect(song).toAlignedRect().adjusted(2, 2, -2, -2);
        const QPoint from = port->mapTo(&root, grabPoint(QStringLiteral("Loose")).toPoint());
        const QPoint to = port->mapTo(&root, itemCentre(QStringLiteral("Tango")).toPoint());
        QTest::mouseMove(window, from);
        drive([] { return false; }, 2);
        QTest::mousePress(window, Qt::LeftButton, {}, from);
        // At i = 12 the point equals the destination. The extra move after the loop is a still
        // pointer, which lets the sliding rows settle before the target is checked.
        for (int i = 1; i <= 12; ++i) {
            QTest::mouseMove(window, from + (to - from) * i / 12);
            drive([] { return false; }, 1);
        }
        QTest::mouseMove(window, to);
        drive([] { return false; }, 3);
        ASSERT_EQ(screen->folderTargetSignal().value(), tango);
        // What the window shows (its backing store), not a fresh rendering.
        const QImage shown = root.screen()->grabWindow(root.winId()).toImage();
        QDir().mkpath(outputDir());
        shown.save(QDir(outputDir()).filePath(QStringLiteral("library-drag-song-over-folder-%1x%2.png").arg(size.width()).arg(size.height())));
        // The picture covers the whole window, so viewport positions need this offset. Points are
        // used directly as pixel positions, which holds at a device pixel ratio of 1.
        const QPoint offset = port->mapTo(&root, QPoint(0, 0));
        const QRgb surface = QColor::fromRgba(theme.colors.surface).rgb();
        // Counts the pixels in the song's old place that differ from the bare surface colour. The
        // match is exact, so even a faint remnant of a control is counted, and the expected number
        // is zero.
        int marked = 0;
        for (int y = slot.top(); y <= slot.bottom(); ++y)
            for (int x = slot.left(); x <= slot.right(); ++x)
                marked += QColor(shown.pixel(offset + QPoint(x, y))).rgb() != surface;
        EXPECT_EQ(marked, 0) << "the song's place holds something painted";
        // The armed mark's outline over the proxy: the primary colour along the folder's left edge.
        const QRect target = view->viewportRect(itemNamed(QStringLiteral("Tango"))).toAlignedRect();
        const QColor primary = QColor::fromRgba(theme.colors.primary);
        bool outlined = false;
        // Searches up to 40 px inwards from the folder's left edge at half its height, as the
        // outline need not start on the edge itself. A difference below 24 per channel is allowed
        // for blending, and one matching pixel is enough.
        for (int x = target.left(); x < target.left() + 40 && !outlined; ++x) {
            const QColor c = shown.pixelColor(offset + QPoint(x, target.center().y()));
            outlined = std::abs(c.red() - primary.red()) < 24 && std::abs(c.green() - primary.green()) < 24
                       && std::abs(c.blue() - primary.blue()) < 24;
        }
        EXPECT_TRUE(outlined) << "the armed folder's mark is hidden under the song";
        // Moving to the window's corner before the release disarms the folder, so the song stays
        // at the top level for the second size.
        QTest::mouseMove(window, QPoint(2, 2));
        drive([] { return false; }, 2);
        QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(2, 2));
        runOut();
    }
}

} // namespace
} // namespace fc::test
