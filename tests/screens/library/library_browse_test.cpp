// The browse view on the test peer (library_fixture.h): rows or grids by width, a reorder by hand
// shown at once and stored as a fractional sort order, queueing taps with their pop, the controls a
// read-only library keeps, the tiles' corner controls by pointer kind, the dance-sort offer, the
// error banner, what animates, what assistive technology and the keyboard reach, and renders.
#include "library_fixture.h"

#include "screens/library/browse/library_pointer_mode.h"
#include "screens/library/library_chrome.h"
#include "ui/art/folder_art.h"
#include "ui/layout/app_layout.h"

#include <QAccessible>
#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMouseEvent>
#include <QScrollBar>

namespace fc::test {
namespace {

using screens::LibraryBrowseView;
using Control = LibraryBrowseView::Control;

// Drives the library's browse view end to end against a fake server: a test signs in, seeds the
// peer's library, opens the page, acts through real key, mouse or accessibility events, and then
// reads back the view's geometry, labels and pixels or the requests and frames the peer received.
// Seeding travels through the peer before it reaches the client, so tests wait with drive for a
// title or a track count before they look up an item. Item indexes come from the view's current
// list and the view itself is replaced when the folder changes, so both are fetched again after
// either may have moved. The helpers here add ordered songs, synthesise drags, and count queue
// frames for the tests below.
class LibraryBrowseTest : public LibraryScreenTest {
protected:
    // Three unfiled songs at the top level, in the orders 1, 2 and 3.
    void addThreeSongs()
    {
        // The batch groups the three adds and their patches. Orders are whole numbers from 1,
        // which leaves a gap between neighbours that a reorder can split, and the ids are kept in
        // title order, so songIds[0] is Song A.
        libraries.batch([&] {
            for (int i = 0; i < 3; ++i) {
                const std::string id = libraries.addTrack(ada, std::string("Song ") + char('A' + i));
                libraries.patchTrack(ada, id, {{"sortOrder", i + 1}, {"durationMs", 187999}, {"manualBpm", 120}});
                songIds.push_back(id);
            }
        });
        // Waits for 4 tracks, not 3, because the fixture's library already holds one. A failed
        // ASSERT here returns only from this helper, so the test body would still go on.
        ASSERT_TRUE(drive([&] { return context.library().value() && context.library().value()->tracks().size() == 4; }));
    }

    // Reads the titles from what the screen shows, not from the library, so an order applied ahead
    // of the server's answer is already visible here.
    QStringList songOrder(screens::LibraryScreen* screen) const
    {
        QStringList titles;
        for (const auto& song : screen->visible().tracks)
            titles << QString::fromStdString(song->title());
        return titles;
    }

    // Sends the event straight to the widget, with Qt's two button fields set apart: a move has no
    // causing button but reports left as held, and a release names left as the cause while
    // reporting nothing held. Without the held button a move would not read as part of a drag; a
    // hover made with this helper carries it too.
    void mouse(QWidget* target, QEvent::Type type, QPointF position)
    {
        QMouseEvent event(type, position, target->mapToGlobal(position), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    }

    // Presses at `from`, moves in steps to `to` and releases there.
    void dragOn(QWidget* target, QPointF from, QPointF to)
    {
        // The path is cut into eight equal moves, so a drag of 80 pixels advances 10 at a time,
        // and the last move lands on the release point. The drive after each move has a condition
        // that never holds; it is there to let the view work between moves.
        mouse(target, QEvent::MouseButtonPress, from);
        for (int i = 1; i <= 8; ++i) {
            mouse(target, QEvent::MouseMove, from + (to - from) * (i / 8.0));
            drive([] { return false; }, 1);
        }
        mouse(target, QEvent::MouseButtonRelease, to);
    }

    // Counts the frames seen so far and never resets, so a test takes a reading first and compares
    // against that.
    int queueAdds() const { return int(peer.ws().framesOfType("queue_add").size()); }

    // Ids in the order the songs were added; empty until addThreeSongs has run.
    std::vector<std::string> songIds;
};

TEST_F(LibraryBrowseTest, RowsBelow720GridsFrom720AndDensityWhenChosen)
{
    signIn();
    screens::LibraryScreen* screen = openPage();
    ASSERT_TRUE(drive([&] { return showsItem(QStringLiteral("Waltz")); }));
    LibraryBrowseView* view = browse();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->usesGrid()) << "1280 wide";
    // The expected geometry is computed from the viewport, not the view, with 16 pixels taken off
    // the width, so a scroll bar that narrows the viewport is accounted for.
    EXPECT_EQ(view->gridGeometry(), screens::libraryGridGeometry(view->viewport()->width() - 16, 168));
    // The view is resized directly, so the limit is tested on its own width: 720 still gives tiles
    // and 719 gives rows.
    view->resize(720, 600);
    EXPECT_TRUE(view->usesGrid());
    view->resize(719, 600);
    EXPECT_FALSE(view->usesGrid());
    // No density has been chosen yet, so this is the default for rows. Choosing comfortable then
    // takes effect on the same view, and the first row grows from 56 to 66.
    EXPECT_EQ(view->density(), LibraryRowDensity::compact);
    EXPECT_DOUBLE_EQ(view->items()[0].rect.height(), 56);
    context.libraryRowDensity().set(LibraryRowDensity::comfortable);
    EXPECT_EQ(view->density(), LibraryRowDensity::comfortable);
    EXPECT_DOUBLE_EQ(view->items()[0].rect.height(), 66);
    (void)screen;
}

// A row of tiles scrolled in would draw its covers in the frame that shows it; they are drawn ahead
// between frames, within a view's height around the view, and no further.
TEST_F(LibraryBrowseTest, CoversAViewAboveAndBelowAreDrawnAheadAndNoneFurther)
{
    signIn();
    libraries.batch([&] {
        for (int i = 0; i < 120; ++i)
            libraries.addFolder(ada, "Folder " + std::to_string(i + 1));
    });
    openPage();
    ASSERT_TRUE(drive([&] { return browse() && browse()->items().size() >= 120; }));
    LibraryBrowseView* view = browse();
    ASSERT_TRUE(view->usesGrid());
    const double height = view->viewport()->height();
    // Returns the first folder whose top lies below y, or -1 when the library is too short. Item
    // rectangles are in content coordinates, which match the viewport's only while the view is
    // scrolled to the top.
    const auto firstBelow = [&](double y) {
        for (int i = 0; i < int(view->items().size()); ++i)
            if (view->items()[std::size_t(i)].section == screens::LibraryBrowseView::Section::folders && view->items()[std::size_t(i)].rect.top() > y)
                return i;
        return -1;
    };
    const int next = firstBelow(height + 8);
    const int far = firstBelow(3 * height + 8);
    ASSERT_GE(next, 0);
    ASSERT_GE(far, 0) << "the library reaches past three views";
    // Order matters here: waiting until the near cover is drawn shows that drawing ahead has been
    // at work, so the far cover still being undrawn on the next check says something about the
    // limit.
    EXPECT_TRUE(drive([&] { return view->coverDrawn(next); })) << "the next row below the view";
    EXPECT_FALSE(view->coverDrawn(far)) << "three views down";
    // The view now spans from two to three heights down, so the far tile, the first one starting
    // past three heights, sits just under its lower edge and falls within the range drawn ahead.
    view->scrollToOffset(2 * height);
    EXPECT_TRUE(drive([&] { return view->coverDrawn(far); })) << "drawn ahead once the view moved towards it";
}

// A view's first paint draws no generated cover (a grid shows dozens, each about a millisecond):
// the covers in view stand in their plain colour and are drawn over the next turns, and the view
// then shows them without being scrolled or hovered.
TEST_F(LibraryBrowseTest, TheCoversInViewAreDrawnAfterTheFirstPaintWithoutAnyInput)
{
    signIn();
    libraries.batch([&] {
        for (int i = 0; i < 40; ++i)
            libraries.addFolder(ada, "Folder " + std::to_string(i + 1));
    });
    openPage();
    ASSERT_TRUE(drive([&] { return browse() && browse()->items().size() >= 40; }));
    LibraryBrowseView* view = browse();
    ASSERT_TRUE(view->usesGrid());
    std::vector<int> inView;
    // Only folders that end above the viewport's lower edge count. The view has not been scrolled,
    // so content and viewport coordinates agree and no offset is applied.
    for (int i = 0; i < int(view->items().size()); ++i) {
        const auto& item = view->items()[std::size_t(i)];
        if (item.section == LibraryBrowseView::Section::folders && item.rect.bottom() < view->viewport()->height())
            inView.push_back(i);
    }
    // Guards the premise: with only a few covers in view, a single paint might draw them all and
    // the test would prove nothing about the later turns.
    ASSERT_GE(inView.size(), 8u) << "more covers in view than one paint draws";
    EXPECT_TRUE(drive([&] { return std::all_of(inView.begin(), inView.end(), [&](int i) { return view->coverDrawn(i); }); }));
    settle();
    const QImage shown = view->viewport()->grab().toImage();
    for (const int i : inView) {
        protocol::Ptr<protocol::Folder> folder;
        // The view gives a title by index, so the folder is found again by name. That works
        // because the titles in this library are all different; with two equal names the last
        // match would win and the colour could belong to the wrong cover.
        for (const auto& candidate : context.library().value()->folders())
            if (QString::fromStdString(candidate->name()) == view->itemTitle(i))
                folder = candidate;
        ASSERT_NE(folder, nullptr);
        const std::optional<ui::FolderArtSpec> spec = ui::folderArtIndex(context.library().value())->specFor(QString::fromStdString(folder->id()));
        ASSERT_TRUE(spec.has_value());
        // The plain colour depends on the folder's own art spec, so it has to be worked out for
        // each tile and cannot be one constant.
        const QColor standIn = ui::folderArtStandIn(*spec);
        const QRectF cover = view->controlRect(i, Control::body);
        const QPoint probe = (cover.topLeft() + QPointF(cover.width() / 2, 6)).toPoint();
        EXPECT_NE(shown.pixelColor(probe).rgb(), standIn.rgb()) << folder->name();
    }
}

// A jump to the end of a long list of songs (Ctrl+End, End) brings in a whole view of covers not
// drawn yet: the frame that shows it draws a few and stands the others in their plain colour; those
// are drawn over the next turns and shown without any input.
TEST_F(LibraryBrowseTest, AJumpToTheEndDrawsAFewNewCoversInItsFrameAndTheRestOverTheNextTurns)
{
    signIn();
    libraries.batch([&] {
        for (int i = 0; i < 200; ++i)
            libraries.addTrack(ada, "Song " + std::to_string(i + 1));
    });
    openPage();
    ASSERT_TRUE(drive([&] { return browse() && browse()->items().size() >= 200; }));
    LibraryBrowseView* view = browse();
    ASSERT_TRUE(view->usesGrid());
    // Lets the work of the opening view finish first, so that the covers counted after the jump
    // are new ones.
    settle();
    view->setFocus();
    QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
    // Paints synchronously, before the event loop turns again. Without this the count below would
    // be taken before the jump's frame, or after later turns had drawn more.
    view->viewport()->repaint();
    std::vector<int> shown;
    for (int i = 0; i < int(view->items().size()); ++i) {
        // The list is scrolled to its end here, so viewport rectangles are needed; only songs
        // lying wholly inside the viewport are kept, which keeps the pixel probes below within the
        // picture.
        const QRectF rect = view->viewportRect(i);
        if (view->items()[std::size_t(i)].section == LibraryBrowseView::Section::songs && rect.top() >= 0
            && rect.bottom() <= view->viewport()->height())
            shown.push_back(i);
    }
    ASSERT_GE(shown.size(), 8u) << "a view of songs, more than one frame draws";
    // Allows up to two covers, and none at all also passes: the point is the ceiling on one
    // frame's work, while the wait that follows checks that the rest do arrive.
    EXPECT_LE(std::count_if(shown.begin(), shown.end(), [&](int i) { return view->coverDrawn(i); }), 2)
        << "the frame of the jump draws only a few new covers";
    EXPECT_TRUE(drive([&] { return std::all_of(shown.begin(), shown.end(), [&](int i) { return view->coverDrawn(i); }); }));
    settle();
    const QImage picture = view->viewport()->grab().toImage();
    for (const int i : shown) {
        // A stand-in is one plain colour; a drawn cover is a gradient.
        const QRectF cover = view->viewportRect(i);
        // Both probes sit 16 pixels down, one 16 pixels in from each side, so a gradient running
        // across the cover gives two different colours where a plain fill gives the same one
        // twice.
        const QColor left = picture.pixelColor((cover.topLeft() + QPointF(16, 16)).toPoint());
        const QColor right = picture.pixelColor((cover.topLeft() + QPointF(cover.width() - 16, 16)).toPoint());
        EXPECT_NE(left.rgb(), right.rgb()) << view->itemTitle(i).toStdString() << " still shows its stand-in";
    }
}

TEST_F(LibraryBrowseTest, AMouseDragOfTheFirstSongShowsTheNewOrderAtOnceAndPatchesItsSortOrder)
{
    signIn();
    addThreeSongs();
    // A width of 600 is under the 720 limit, which gives rows, and a downward drag then moves
    // through the order one song per row.
    root.resize(600, 900);
    screens::LibraryScreen* screen = openPage();
    ASSERT_TRUE(drive([&] { return showsItem(QStringLiteral("Song A")); }));
    LibraryBrowseView* view = browse();
    ASSERT_FALSE(view->usesGrid());
    EXPECT_EQ(songOrder(screen), (QStringList{"Song A", "Song B", "Song C"}));
    const int first = itemNamed(QStringLiteral("Song A"));
    const QPointF handle = view->controlRect(first, Control::handle).center();
    const double row = view->items()[std::size_t(first)].rect.height();
    // Drops the requests made while signing in and loading, so that each PATCH found below comes
    // from the drag.
    http.clearRequests();
    // Moving 1.3 rows down from the middle of the first row passes the middle of Song B but stops
    // short of Song C's, so the drop falls between them.
    dragOn(view->viewport(), handle, handle + QPointF(0, row * 1.3));
    // The settle runs out; the order shows before the server answers.
    ASSERT_TRUE(drive([&] { return songOrder(screen) == QStringList({"Song B", "Song A", "Song C"}); }));
    ASSERT_TRUE(drive([&] {
        for (const PeerHttpRequest& request : http.requests())
            if (request.method == "PATCH" && request.path() == QStringLiteral("/api/tracks/") + QString::fromStdString(songIds[0]))
                return true;
        return false;
    }));
    for (const PeerHttpRequest& request : http.requests()) {
        if (request.method != "PATCH")
            continue;
        EXPECT_EQ(request.path(), QStringLiteral("/api/tracks/") + QString::fromStdString(songIds[0]));
        // Song A lands between orders 2 and 3 and takes their midpoint, (2 + 3) / 2 = 2.5. The
        // body must hold that field alone, and the path check above means Song B and Song C are
        // not renumbered.
        EXPECT_EQ(QJsonDocument::fromJson(request.body).object(), QJsonObject({{"sortOrder", 2.5}}));
    }
    // The server's library keeps it there.
    ASSERT_TRUE(drive([&] {
        return screen->library() && screen->library() != nullptr && songOrder(screen) == QStringList({"Song B", "Song A", "Song C"});
    }));
}

TEST_F(LibraryBrowseTest, InARoomTwoQuickTapsQueueTwiceAndRestartThePopOutsideNothing)
{
    signIn();
    addThreeSongs();
    root.resize(600, 900);
    screens::LibraryScreen* screen = openPage();
    ASSERT_TRUE(drive([&] { return showsItem(QStringLiteral("Song B")); }));
    // Outside a room a song's tap queues nothing and shows no queue control.
    const int before = queueAdds();
    clickItem(QStringLiteral("Song B"));
    EXPECT_EQ(queueAdds(), before);
    EXPECT_FALSE(browse()->controlLabels(itemNamed(QStringLiteral("Song B"))).contains(QStringLiteral("Add to queue")));
    // A scale of 1 is the resting size, so a tap outside a room starts no pop.
    EXPECT_EQ(browse()->popScale(songIds[1]), 1);

    enterRoomWithBea();
    ASSERT_TRUE(drive([&] { return screen->inRoom(); }));
    // Taken again after entering the room, since the earlier lookups were made before that change.
    LibraryBrowseView* view = browse();
    EXPECT_EQ(view->controlLabels(itemNamed(QStringLiteral("Song B"))),
              (QStringList{"Drag to reorder", "Add to queue", "Song actions"}));
    // The pop has to be running to be measured. The checks up to the switch back are EXPECTs,
    // which do not leave the test, so a failed one does not keep animations on for later tests.
    ui::AnimationDriver::setAnimationsEnabled(true);
    clickItem(QStringLiteral("Song B"));
    // Steps the test's clock 80 ms into the pop, where the scale is above 1. The second tap comes
    // without another step, so a restarted pop reads lower, while one left running would read the
    // same.
    time.advance(std::chrono::milliseconds(80));
    const double firstPop = view->popScale(songIds[1]);
    EXPECT_GT(firstPop, 1.0);
    clickItem(QStringLiteral("Song B"));
    EXPECT_LT(view->popScale(songIds[1]), firstPop) << "the second tap starts the pop again";
    ui::AnimationDriver::setAnimationsEnabled(false);
    // Two taps must give two frames: if quick taps were merged into one, the count would stop at
    // one more than before and the wait would fail.
    ASSERT_TRUE(drive([&] { return queueAdds() == before + 2; }));
}

TEST_F(LibraryBrowseTest, AReadOnlySharedLibraryKeepsItsHandlesAndGripsButOffersNoMenusWithoutARoom)
{
    signIn();
    enterRoomWithBea();
    root.resize(600, 900);
    screens::LibraryScreen* screen = openPage();
    context.viewedLibraryOwner().set(std::string("bea"));
    ASSERT_TRUE(drive([&] { return showsItem(QStringLiteral("Bea's rumba")); }));
    // Bea's library is being viewed by another user, so no edits are allowed; the folder menu
    // checked next is there because of the room and not because of write access.
    EXPECT_FALSE(screen->canWrite());
    LibraryBrowseView* view = browse();
    const int rumbaItem = itemNamed(QStringLiteral("Bea's rumba"));
    EXPECT_EQ(view->controlLabels(rumbaItem), (QStringList{"Drag to reorder", "Folder actions"})) << "the room offers the queue entries";
    // The room closes while Bea's library still shows: only the handle remains.
    context.room().clear();
    ASSERT_TRUE(drive([&] { return !screen->inRoom(); }));
    // Leaving the room may also take Bea's library off the screen, so these checks run only while
    // the item still shows. The labels are read once as a row and once as a tile, after widening
    // the view to 900.
    if (showsItem(QStringLiteral("Bea's rumba"))) {
        EXPECT_EQ(browse()->controlLabels(itemNamed(QStringLiteral("Bea's rumba"))), QStringList{"Drag to reorder"});
        browse()->resize(900, 600);
        ASSERT_TRUE(browse()->usesGrid());
        EXPECT_EQ(browse()->controlLabels(itemNamed(QStringLiteral("Bea's rumba"))), QStringList{"Drag to reorder"});
    }
}

TEST_F(LibraryBrowseTest, TileControlsHideForMouseUsersUntilHoverOrFocusAndShowAfterATouch)
{
    signIn();
    openPage();
    ASSERT_TRUE(drive([&] { return showsItem(QStringLiteral("Waltz")); }));
    LibraryBrowseView* view = browse();
    ASSERT_TRUE(view->usesGrid());
    const int waltzItem = itemNamed(QStringLiteral("Waltz"));
    screens::LibraryPointerMode& mode = screens::LibraryPointerMode::ensureTracking();
    mode.notePress(false);
    // Hiding depends on the machine having a pointer that can hover, so the expectation is asked
    // from the same source and the test holds on either kind.
    EXPECT_EQ(mode.hides(), ui::hasHoverPointer());
    EXPECT_EQ(view->cornerOpacity(waltzItem), ui::hasHoverPointer() ? 0.0 : 0.95);
    // The pointer over the tile shows them.
    mouse(view->viewport(), QEvent::MouseMove, view->viewportRect(waltzItem).center());
    EXPECT_EQ(view->cornerOpacity(waltzItem), 0.95);
    // Tango was not pointed at, so hovering one tile must leave its neighbours' controls as they
    // were.
    EXPECT_EQ(view->cornerOpacity(itemNamed(QStringLiteral("Tango"))), ui::hasHoverPointer() ? 0.0 : 0.95);
    // A touch shows them on every tile until the next mouse press.
    mode.notePress(true);
    EXPECT_FALSE(mode.hides());
    EXPECT_EQ(view->cornerOpacity(itemNamed(QStringLiteral("Tango"))), 0.95);
    // A real click through Qt, unlike the direct notePress calls above, so this also checks that
    // the tracker notices mouse presses by itself. It lands 4 pixels in from the lower right
    // corner.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(view->viewport()->width() - 4, view->viewport()->height() - 4));
    EXPECT_EQ(mode.hides(), ui::hasHoverPointer());
    EXPECT_EQ(screens::tileCornerOpacity(false, true, true), 0.95) << "focus shows them as hover does";
    // With controls hidden and neither hover nor focus on the tile, nothing is drawn.
    EXPECT_EQ(screens::tileCornerOpacity(false, false, true), 0.0);
}

TEST_F(LibraryBrowseTest, TheDanceSortOfferShowsAtAnEditableRootWithAMatchAndNotInASubfolder)
{
    signIn();
    libraries.batch([&] { libraries.addTrack(ada, "Moon River (Waltz)"); });
    ASSERT_TRUE(drive([&] { return context.library().value()->tracks().size() == 2; }));
    root.resize(600, 900);
    openPage();
    ASSERT_TRUE(drive([&] { return showsItem(QStringLiteral("Moon River (Waltz)")); }));
    QPushButton* offer = browse()->danceSortOffer();
    ASSERT_NE(offer, nullptr);
    ASSERT_TRUE(drive([&] { return offer->isVisible(); })) << "the proposals are made on a worker";
    EXPECT_EQ(offer->text(), QStringLiteral("Sort 1 song into its dance folder"));
    ASSERT_TRUE(offer->isEnabled());
    // Tab reads the offer in the songs' header: after the last folder, before the first song.
    screens::LibraryBrowseView* view = browse();
    // Folders come before songs in the item list, so the last index found is the one right before
    // the songs' header.
    int lastFolder = -1;
    for (int i = 0; i < int(view->items().size()); ++i)
        if (view->items()[std::size_t(i)].section == screens::LibraryBrowseView::Section::folders)
            lastFolder = i;
    ASSERT_GE(lastFolder, 0);
    view->setFocus(Qt::TabFocusReason);
    // Stops after 40 presses, so a focus that never reaches the folder ends in the failed check
    // below and not in an endless loop.
    for (int i = 0; i < 40 && view->focusedItem() != lastFolder; ++i)
        QTest::keyClick(view, Qt::Key_Tab);
    ASSERT_EQ(view->focusedItem(), lastFolder);
    QTest::keyClick(view, Qt::Key_Tab);
    // The offer is a widget of its own, while items are focused inside the view. Tab therefore
    // leaves the view for the button, and the next Tab must come back to the view with its focus
    // already on a song, not at the start of the list.
    EXPECT_EQ(QApplication::focusWidget(), offer);
    QTest::keyClick(offer, Qt::Key_Tab);
    EXPECT_TRUE(view->hasFocus());
    EXPECT_EQ(view->items()[std::size_t(view->focusedItem())].section, screens::LibraryBrowseView::Section::songs);
    click(offer);
    ASSERT_TRUE(drive([&] { return root.findChild<QWidget*>(QStringLiteral("danceSortSheet")) != nullptr; }))
        << "the offer opens the dance sort";
    // Escape goes to whichever widget holds the focus, as a real key would, with the root as
    // fallback because focusWidget can be null.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &root, Qt::Key_Escape);
    ASSERT_TRUE(drive([&] {
        // An object given to deleteLater stays findable until its deferred delete is handled, so
        // those events are flushed on each try. A sheet that is only hidden counts as closed too.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        auto* sheet = root.findChild<QWidget*>(QStringLiteral("danceSortSheet"));
        return !sheet || !sheet->isVisible();
    }));
    clickItem(QStringLiteral("Waltz"));
    ASSERT_TRUE(drive([&] { return showsItem(QStringLiteral("Moon River")); }));
    EXPECT_FALSE(browse()->danceSortOffer()->isVisible());
}

TEST_F(LibraryBrowseTest, AFailedEditShowsTheBannerUntilDismissAndAFolderChangeSwitchesTheViewARenameNot)
{
    signIn();
    screens::LibraryScreen* screen = openPage();
    ASSERT_TRUE(drive([&] { return showsItem(QStringLiteral("Waltz")); }));
    LibraryBrowseView* view = browse();
    // Reports the error directly, so no failing request has to be staged to bring up the banner.
    screen->actions().reportError(QStringLiteral("Could not rename the folder."), true);
    ASSERT_NE(view->banner(), nullptr);
    EXPECT_TRUE(view->banner()->isVisible());
    EXPECT_GT(view->items()[0].rect.top(), 40) << "the banner pushes the sections down";
    click(named(QStringLiteral("libraryErrorDismiss"), view));
    EXPECT_FALSE(view->banner()->isVisible());

    // A rename redraws the same view; a folder change brings a new one.
    libraries.patchFolder(ada, tango, {{"name", "Tango nuevo"}});
    ASSERT_TRUE(drive([&] { return showsItem(QStringLiteral("Tango nuevo")); }));
    // Compares addresses: the view object survives the rename, and with it whatever it holds
    // itself, such as its scroll position.
    EXPECT_EQ(browse(), view);
    clickItem(QStringLiteral("Waltz"));
    ASSERT_TRUE(drive([&] { return showsItem(QStringLiteral("Slow waltz")); }));
    EXPECT_NE(browse(), view);
}

TEST_F(LibraryBrowseTest, RowsAndTilesReadTheirTitleSubtitleAndControlsAndTabWalksThemEnterOpens)
{
    signIn();
    addThreeSongs();
    screens::LibraryScreen* screen = openPage();
    ASSERT_TRUE(drive([&] { return showsItem(QStringLiteral("Song A")); }));
    LibraryBrowseView* view = browse();
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(view);
    ASSERT_NE(list, nullptr);
    QAccessibleInterface* song = list->child(itemNamed(QStringLiteral("Song A")));
    ASSERT_NE(song, nullptr);
    EXPECT_EQ(song->text(QAccessible::Name), QStringLiteral("Song A"));
    // The two characters removed are Unicode's isolate marks, invisible but part of the text. The
    // duration of 187999 ms is cut down and not rounded: 187 whole seconds give 03:07, where
    // rounding would give 03:08.
    EXPECT_EQ(song->text(QAccessible::Description).remove(QChar(0x2068)).remove(QChar(0x2069)), QStringLiteral("120 BPM · 03:07"));
    QStringList controls;
    for (int i = 0; i < song->childCount(); ++i)
        controls << song->child(i)->text(QAccessible::Name);
    // The tile's controls are children of the item, in this order. No queue control is among them,
    // as no room is open.
    EXPECT_EQ(controls, (QStringList{"Drag to reorder", "More actions"}));
    QAccessibleInterface* waltzItem = list->child(itemNamed(QStringLiteral("Waltz")));
    EXPECT_EQ(waltzItem->text(QAccessible::Description).remove(QChar(0x2068)).remove(QChar(0x2069)), QStringLiteral("1 song"));

    // Tab walks the items in reading order; Enter opens the focused folder.
    view->setFocus(Qt::TabFocusReason);
    // The first title is read before any Tab, so it records where focus lands on entering the
    // view; three presses then add three more, crossing from the folders into the songs.
    QStringList order{view->focusedTitle()};
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(view, Qt::Key_Tab);
        order << view->focusedTitle();
    }
    EXPECT_EQ(order, (QStringList{"Waltz", "Tango", "Song A", "Song B"}));
    // Two steps back from Song B pass Song A and reach Tango, which also checks that Backtab
    // crosses from the songs to the folders.
    QTest::keyClick(view, Qt::Key_Backtab);
    QTest::keyClick(view, Qt::Key_Backtab);
    EXPECT_EQ(view->focusedTitle(), QStringLiteral("Tango"));
    QTest::keyClick(view, Qt::Key_Return);
    settle();
    EXPECT_EQ(screen->folderId(), tango);
}

// A folder opened from its row, by a click, Return or a screen reader's press alike, hands the
// keyboard's focus to its first item, or to the empty folder's first action: the view that held it
// goes with the folder left, and the focus fell out of the window.
TEST_F(LibraryBrowseTest, AFolderOpenedFromItsRowInAnyWayTakesTheFocusOnItsFirstItemOrItsAction)
{
    signIn();
    screens::LibraryScreen* screen = openPage();
    ASSERT_TRUE(drive([&] { return showsItem(QStringLiteral("Tango")); }));
    enum class Way { click, key, press };
    // An ASSERT inside this lambda ends only the lambda, so the caller wraps it in
    // ASSERT_NO_FATAL_FAILURE to stop the test as well.
    const auto open = [&](const QString& folder, Way way) {
        LibraryBrowseView* view = browse();
        const int item = itemNamed(folder);
        ASSERT_TRUE(view && item >= 0);
        switch (way) {
        case Way::click:
            clickItem(folder);
            return;
        case Way::key:
            view->setFocus(Qt::TabFocusReason);
            for (int i = 0; i < 10 && view->focusedTitle() != folder; ++i)
                QTest::keyClick(view, Qt::Key_Down);
            ASSERT_EQ(view->focusedTitle(), folder);
            QTest::keyClick(view, Qt::Key_Return);
            break;
        case Way::press: {
            // From elsewhere: an assistive press moves no focus of its own.
            screen->setFocus(Qt::OtherFocusReason);
            QAccessibleInterface* row = QAccessible::queryAccessibleInterface(view)->child(item);
            ASSERT_TRUE(row && row->actionInterface());
            row->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
            break;
        }
        }
        settle();
    };
    const struct {
        Way way;
        const char* folder;
        const char* focused; // the first item's title, or the object name of the empty folder's action
    } cases[] = {
        {Way::click, "Waltz", "Slow waltz"}, {Way::key, "Waltz", "Slow waltz"}, {Way::press, "Waltz", "Slow waltz"},
        {Way::click, "Tango", "libraryUploadFiles"}, {Way::key, "Tango", "libraryUploadFiles"}, {Way::press, "Tango", "libraryUploadFiles"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.folder) + " way " + std::to_string(int(c.way)));
        // Each case starts from the top level again, since the previous one ended inside a folder
        // and the next folder's row would not be there to open.
        screen->goHome();
        settle();
        ASSERT_NO_FATAL_FAILURE(open(QString::fromLatin1(c.folder), c.way));
        ASSERT_EQ(screen->folderId(), c.folder == std::string("Waltz") ? waltz : tango);
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr) << "the focus fell out of the window";
        // A folder with songs is expected to focus its view, an empty one a button. The expected
        // string settles which: if the view took the focus in empty Tango, its title would not
        // match the button's object name, and the reverse fails as well.
        if (auto* view = qobject_cast<LibraryBrowseView*>(focused)) {
            EXPECT_EQ(view, browse()) << "the opened folder's view";
            EXPECT_EQ(view->focusedTitle(), QString::fromLatin1(c.focused));
        } else {
            EXPECT_EQ(focused->objectName(), QString::fromLatin1(c.focused));
            EXPECT_TRUE(focused->isVisible());
        }
    }
}

// In a long folder, End and Home (Ctrl+End and Ctrl+Home alike) go to its last and first item and
// show it, as rows and as tiles.
TEST_F(LibraryBrowseTest, EndAndHomeGoToTheEndsOfALongFolder)
{
    signIn();
    libraries.batch([&] {
        // Numbering from 1000 to 1599 gives each title four digits, so sorting by text and by
        // number agree and the first and last titles are known.
        for (int i = 0; i < 600; ++i)
            libraries.addTrack(ada, "Tango " + std::to_string(1000 + i), tango);
    });
    // The 600 songs added here plus the one the fixture already has.
    ASSERT_TRUE(drive([&] { return context.library().value() && context.library().value()->tracks().size() == 601; }));
    screens::LibraryScreen* screen = openPage();
    // Jumps straight into the folder, so no row has to be found and clicked at the top level.
    context.libraryFolderJumpSignal().request(tango, std::nullopt);
    ASSERT_TRUE(drive([&] { return screen->folderId() == tango && showsItem(QStringLiteral("Tango 1000")); }));
    // The wide size shows tiles and the 390 one rows, so both layouts go through the same keys.
    for (const QSize size : {QSize(1280, 800), QSize(390, 844)}) {
        SCOPED_TRACE(size.width());
        root.resize(size);
        drive([] { return false; }, 2);
        LibraryBrowseView* view = browse();
        view->setFocus(Qt::TabFocusReason);
        const int last = int(view->items().size()) - 1;
        const auto shown = [&](int item) {
            // Allows half a pixel on each side, because item rectangles are fractional and an item
            // scrolled exactly to an edge could otherwise count as cut off.
            return QRectF(view->viewport()->rect()).adjusted(-0.5, -0.5, 0.5, 0.5).contains(view->viewportRect(item));
        };
        const struct {
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
            QString title;
            int item;
        } keys[] = {
            {Qt::Key_End, Qt::NoModifier, QStringLiteral("Tango 1599"), last},
            {Qt::Key_Home, Qt::NoModifier, QStringLiteral("Tango 1000"), 0},
            {Qt::Key_End, Qt::ControlModifier, QStringLiteral("Tango 1599"), last},
            {Qt::Key_Home, Qt::ControlModifier, QStringLiteral("Tango 1000"), 0},
        };
        for (const auto& k : keys) {
            QTest::keyClick(view, k.key, k.modifiers);
            EXPECT_EQ(view->focusedTitle(), k.title) << k.key << " " << int(k.modifiers);
            EXPECT_TRUE(shown(k.item)) << k.key;
        }
        // Stricter than the item being visible: a scroll just far enough to show the first item
        // could leave the header above it cut off. It relies on Home being the last key in the
        // list.
        EXPECT_EQ(view->verticalScrollBar()->value(), 0) << "Home shows the top, its header too";
    }
}

TEST_F(LibraryBrowseTest, RendersRowsAndGridsAtTheFourSizes)
{
    signIn();
    addThreeSongs();
    libraries.batch([&] {
        const std::string synced = libraries.addFolder(ada, "Friday synced");
        // Gives one folder a locked source, a failed sync and a target tempo at once, so the
        // renders include a row and a tile carrying all of these.
        libraries.patchFolder(ada, synced, {{"lockedSource", "spotify"}, {"syncState", "error"}, {"targetBpm", 126}});
        for (int i = 0; i < 8; ++i) {
            const std::string id = libraries.addTrack(ada, "Por una cabeza " + std::to_string(i + 1));
            // Durations run from 150 to 199 seconds and the tempos from 118.4 to 125.4, so the
            // pictures show differing lengths and detected tempos that are not whole numbers.
            libraries.patchTrack(ada, id, {{"artist", "Carlos Gardel"}, {"durationMs", 150000 + i * 7000}, {"detectedBpm", 118.4 + i}});
        }
    });
    // Three songs from the helper, eight here and the fixture's one make 12.
    ASSERT_TRUE(drive([&] { return context.library().value()->tracks().size() == 12; }));
    openPage();
    ASSERT_TRUE(drive([&] { return showsItem(QStringLiteral("Friday synced")); }));
    context.libraryRowDensity().set(LibraryRowDensity::compact);
    render(QStringLiteral("browse-compact"));
    context.libraryRowDensity().set(LibraryRowDensity::comfortable);
    render(QStringLiteral("browse-comfortable"));
    // Sets a small tile size and later a large one, so the grid is drawn both tightly packed and
    // with wide covers. The density chosen just before stays in force for these renders.
    context.libraryTileSize().setContinuous(120);
    render(QStringLiteral("browse-grid120"));
    context.libraryTileSize().setContinuous(280);
    render(QStringLiteral("browse-grid280"));
}

} // namespace
} // namespace fc::test
