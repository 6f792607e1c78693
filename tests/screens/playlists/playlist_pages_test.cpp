// The playlist pages in the root view, signed in to a room of the test peer (room session and REST
// routes on one port, virtual time), driven through their accessible controls: reordering by drop
// (and by dragging a handle), "Play in this room" with its notices and busy state, the random song
// next and at the end, a song tap (and one whose command did not go out), add to playlist with a new
// playlist, rename and delete, and the Apple Music page (load failure and retry, counts, imports, the
// member's load outside a room), and the page's title whole wherever the header has room for it. The
// journey: Music, "Warm-up", a drag, play, a random song, back.
// Renders both pages and the picker at each window class.
#include "app/app_context.h"
#include "app/floorcast_app.h"
#include "../home/overlay_buttons.h"
#include "peer/http/http_server.h"
#include "peer/models/library_model.h"
#include "peer/http/one_port_front.h"
#include "peer/test_peer.h"
#include "screens/home/room_view.h"
#include "screens/playlists/add_to_playlist_flow.h"
#include "screens/playlists/playlist_detail_view.h"
#include "screens/playlists/playlist_parts.h"
#include "screens/playlists/playlists_dialogs.h"
#include "screens/library/library_screen.h"
#include "screens/library/tabs/my_playlists_list.h"
#include "screens/playlists/playlists_streaming.h"
#include "keyboard_walk.h"
#include "test_support.h"
#include "ui/components/elided_label.h"
#include "ui/components/inline_rename_title.h"
#include "ui/components/text_block.h"
#include "ui/components/theme_scope.h"
#include "ui/navigation/route_stack.h"
#include "ui/overlays/notices.h"
#include "util/detached_task.h"
#include "util/log.h"
#include "util/store/in_memory_secure_store.h"
#include "virtual_time.h"

#include <QPointer>
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace fc {
namespace {

using protocol::Json;
using screens::PlaylistDetailView;

// Holds one signed-in client and one test peer per test, and the helpers that join them. A test
// changes the peer's library or rooms, clicks controls in the root window, then waits with drive()
// until the client shows the answer or the peer has recorded a request or frame. Sockets run on
// real time and the client's scheduler on virtual time, so drive() moves both. SetUp() signs in
// but joins no room: a test that needs one calls joinRoom() before openWarmUp(). Widgets can be
// rebuilt whenever events run, so look them up again after a wait or a resize.
class PlaylistPagesTest : public ::testing::Test {
protected:
    // The order matters. The front listens before its address is read, the address is set before
    // the sign-in that connects to it, and the library model is tied to the socket before there
    // are playlists to push.
    void SetUp() override
    {
        ASSERT_TRUE(front.listen());
        // A server that places entries after a given one.
        peer.ws().setProtocolVersion(5);
        // requests() reads this record, so without it the checks on PATCH, POST and DELETE calls
        // would have nothing to count.
        http.setKeepRequests(true);
        libraries.pushStatesOver(peer.ws());
        libraries.setRooms(&peer.rooms());
        peer.rooms().setLibrary(&libraries);
        context.serverUrl().update(front.wsUrl().toString());
        root.resize(800, 1000);
        root.show();
        startDetached(context.connection().connect(Session::dev(QStringLiteral("Ana"))), QStringLiteral("sign-in"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return context.connection().value().status() == Status::ready; }, 10000));
        user = context.connection().value().user()->id();
        // Several tests lean on this exact content: "Warm-up" comes first, so at(0) finds it, its
        // songs stand as Waltz, Tango, Foxtrot, and tracks[i] is the library id of the song at
        // index i. "Empty one" has no songs, for the states of an empty playlist.
        libraries.batch([&] {
            warmUp = libraries.addPlaylist(user, "Warm-up");
            for (const char* title : {"Waltz", "Tango", "Foxtrot"}) {
                const std::string track = libraries.addTrack(user, title);
                tracks.push_back(track);
                libraries.addPlaylistItem(user, warmUp, track);
            }
            libraries.patchTrack(user, tracks[0], Json{{"artist", "Ana"}, {"durationMs", 187'000}, {"detectedBpm", 84.0}});
            libraries.addPlaylist(user, "Empty one");
        });
        // Both playlists must have reached the client before a test starts. Tests that add one of
        // their own wait for a count of 3, which is these two and the new one.
        ASSERT_TRUE(QTest::qWaitFor([&] { return context.playlists().value()->size() == 2; }, 10000));
    }

    // Waits for the room value as well as the room's view, because the value alone does not mean
    // there are widgets to click. An ASSERT that fails in here leaves this helper and not the
    // test, so the test goes on and fails at a later step.
    void joinRoom()
    {
        roomId = peer.rooms().addRoom("Friday", "device-elsewhere");
        context.connection().joinRoom(roomId);
        ASSERT_TRUE(QTest::qWaitFor([&] { return context.room().value() != nullptr && view() != nullptr; }, 10000));
        settle();
    }

    screens::RoomView* view() const { return root.findChild<screens::RoomView*>(QStringLiteral("roomView")); }

    // Deferred deletes are sent by hand because processEvents() outside an event loop does not
    // carry them out, and a page already given up would still be found by findChildren(). It goes
    // round three times since handling one event can post the next. Virtual time stands still
    // here.
    void settle()
    {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    // Returns whether the condition holds after a last settle(), so one that was true for a moment
    // and then stopped counts as a failure. The condition is called many times over: it must bear
    // being repeated, and it should look widgets up afresh. With 120 steps a wait covers at most
    // 12 s of virtual time and about 2.4 s of polling.
    bool drive(const std::function<bool()>& done, int steps = 120)
    {
        for (int i = 0; i < steps && !done(); ++i) {
            // Real time comes first: up to 20 ms for the sockets to deliver. The virtual clock
            // moves by 100 ms when that was not enough, so timers fire no earlier than the wait
            // needs.
            if (!QTest::qWaitFor(done, 20))
                time.advance(100ms);
        }
        settle();
        return done();
    }

    // Finds the first visible widget of the type, by accessible name when one is given. Names
    // repeat, as "Remove from playlist" does on each song, and then the first in child order is
    // taken. Hidden widgets are passed over, so a null result means "not on screen" rather than
    // "not built".
    template <class W = QAbstractButton>
    W* control(const QString& name = {}) const
    {
        for (W* widget : root.findChildren<W*>()) {
            if ((name.isEmpty() || widget->accessibleName() == name) && widget->isVisible())
                return widget;
        }
        return nullptr;
    }

    // As a person does: a button greyed out while a save is on its way is clicked once it is active again.
    void click(const QString& name)
    {
        // The button may be rebuilt while drive() waits for it to become active. The QPointer
        // turns null then, the condition stays false, and the click fails with the button's name
        // instead of touching a deleted widget.
        QPointer<QAbstractButton> button = control(name);
        ASSERT_NE(button, nullptr) << name.toStdString();
        ASSERT_TRUE(drive([&] { return button && button->isEnabled(); })) << name.toStdString() << " stays disabled";
        QTest::mouseClick(button, Qt::LeftButton);
        settle();
    }

    // The Music place's My playlists with the playlist open.
    PlaylistDetailView* openWarmUp()
    {
        // Works from the room's places, so a room must have been joined. A click that fails ends
        // only that click, and the result is then null, which is why callers check it before use.
        context.roomDestination().set(RoomDestination::music);
        settle();
        click(QStringLiteral("My playlists"));
        click(QStringLiteral("Warm-up"));
        return control<PlaylistDetailView>();
    }

    // For tests that build a detail page themselves instead of reaching it through the Music
    // place. The parts belong to the context and the root, so the page works on the same
    // connection, room and playlists as the rest of the window.
    screens::PlaylistServices services()
    {
        SessionValues& values = context.sessionValues();
        return {context.room(), context.connection(), values.playlistsApi(), values.libraryApi(), context.serverUrl(),
                context.playlists(), context.scheduler(), *ui::animationDriverOf(&root)};
    }

    // Opens a page built by `make` over the root's pages (as the library route does).
    void pushPage(std::function<QWidget*(QWidget*)> make)
    {
        // The route's builder has run by the time settle() returns. Callers count on that: their
        // `make` stores the new page in a local pointer, which they check right after this call.
        startDetached(root.routes().push(std::make_unique<ui::Route>(QStringLiteral("/test-page"), ui::RouteKind::page,
                                                                      ui::RouteTransition{}, std::move(make))),
                      QStringLiteral("test page"));
        settle();
    }

    // Matches by the start of the path, so "/api/playlists" finds the call that creates a playlist
    // and also the calls below it, such as adding a song. The record goes back to the last
    // clearRequests(); call that before the step whose requests are to be counted.
    QList<test::PeerHttpRequest> requests(const QByteArray& method, const QString& pathStart) const
    {
        QList<test::PeerHttpRequest> found;
        for (const test::PeerHttpRequest& request : http.requests()) {
            if (request.method == method && request.path().startsWith(pathStart))
                found << request;
        }
        return found;
    }

    static Json bodyOf(const test::PeerHttpRequest& request) { return Json::parse(request.body.toStdString()); }

    // Frames add up over the whole test, as nothing here clears them. A second command of one type
    // is therefore awaited as a count of 2 and read at index 1.
    QList<Json> sent(const std::string& type) const
    {
        QList<Json> frames;
        for (const test::PeerFrame& frame : peer.ws().framesOfType(type))
            frames << *frame.json;
        return frames;
    }

    // Reads the order from the playlist the page holds, not from the labels on screen. Checks on
    // what a row displays go through rowWidget() instead.
    QStringList rowTitles(PlaylistDetailView* page) const
    {
        QStringList titles;
        for (const auto& item : page->playlist().items())
            titles << QString::fromStdString(item->track()->title());
        return titles;
    }

    // The open playlist stays open at every size: the room rebuilds its places across layout widths.
    void render(const QString& name)
    {
        // Remembered before the first resize, so the same helper serves the picker, where no
        // detail page is open, and a page that must survive the rebuild at each width.
        const bool pageOpen = control<PlaylistDetailView>() != nullptr;
        for (const QSize size : {QSize(390, 844), QSize(800, 1000), QSize(1280, 800), QSize(1600, 1000)}) {
            root.resize(size);
            settle();
            EXPECT_EQ(control<PlaylistDetailView>() != nullptr, pageOpen) << size.width() << "x" << size.height();
            QDir().mkpath(test::outputDir());
            EXPECT_TRUE(root.grab().save(QDir(test::outputDir()).filePath(
                QStringLiteral("playlists-%1-%2x%3.png").arg(name).arg(size.width()).arg(size.height()))));
        }
        // Back to the size SetUp() gave the window, so the steps after a rendering see the layout
        // they began with. Widget pointers taken before the call may be stale by now if they
        // belong to one of the room's places.
        root.resize(800, 1000);
        settle();
    }

    // Members are destroyed from the last to the first, and the order relies on it: the window
    // goes before the context it uses, and the context before the peer it is connected to. The
    // library model and the front take references to what stands above them.
    test::TestPeer peer;
    test::PeerHttpServer http;
    test::PeerLibraryModel libraries{http};
    test::OnePortFront front{peer.ws(), http};
    // The context owns the clock through the unique_ptr made on the next line; this reference just
    // lets tests advance it. It must not be deleted here, and it dangles once the context is gone.
    test::VirtualTime& time = *new test::VirtualTime;
    AppContext context{std::unique_ptr<Scheduler>(&time), std::make_unique<InMemorySecureStore>()};
    app::FloorcastApp root{context};
    std::string user;
    std::string warmUp;
    std::vector<std::string> tracks;
    std::string roomId;
};

// Calls reorder() directly, so this is about the stored position and not about the pointer. The
// drag tests below cover the way from a press to the same call's result.
TEST_F(PlaylistPagesTest, ADropStoresOnePositionAndTheOldOrderStaysUntilTheServerSendsTheNew)
{
    joinRoom();
    screens::LibraryScreen* music = nullptr;
    {
        context.roomDestination().set(RoomDestination::music);
        settle();
        click(QStringLiteral("My playlists"));
        music = control<screens::LibraryScreen>();
        ASSERT_NE(music, nullptr);
        ASSERT_NE(control<screens::MyPlaylistsList>(), nullptr);
    }
    auto detail = [&] { return control<PlaylistDetailView>(); };
    const struct {
        const char* what;
        // Both are indexes in the shown list, and `to` is where the song stands after the move: 0
        // to 2 puts Waltz last.
        int from, to;
        // The expected numbers fit songs stored at 1, 2 and 3. Between two neighbours it is their
        // middle: Waltz dropped between Tango (2) and Foxtrot (3) gets 2.5, and Foxtrot between 1
        // and 2 gets 1.5. Past an end it is one step further: 1 - 1 = 0 at the top, 3 + 1 = 4 at
        // the bottom.
        double stored;
        QStringList after;
    } drops[] = {
        {"first to the middle", 0, 1, 2.5, {QStringLiteral("Tango"), QStringLiteral("Waltz"), QStringLiteral("Foxtrot")}},
        {"last to the middle", 2, 1, 1.5, {QStringLiteral("Waltz"), QStringLiteral("Foxtrot"), QStringLiteral("Tango")}},
        {"to the top", 2, 0, 0, {QStringLiteral("Foxtrot"), QStringLiteral("Waltz"), QStringLiteral("Tango")}},
        {"to the bottom", 0, 2, 4, {QStringLiteral("Tango"), QStringLiteral("Foxtrot"), QStringLiteral("Waltz")}},
    };
    // Each case gets a fresh playlist, so the positions start from the same place and one drop
    // does not shift the numbers the next one expects.
    for (const auto& drop : drops) {
        std::string id;
        libraries.batch([&] {
            id = libraries.addPlaylist(user, drop.what);
            for (const std::string& track : tracks)
                libraries.addPlaylistItem(user, id, track);
        });
        ASSERT_TRUE(drive([&] { return context.playlists().value()->size() >= 3; }));
        // Asks for the playlist again on each try, because it may not have arrived yet when the
        // first request is made. The id is compared as well, since the page of the previous case
        // is still open and would satisfy a plain null check.
        ASSERT_TRUE(drive([&] {
            music->setOpenPlaylistId(id);
            return detail() != nullptr && detail()->playlist().id() == id;
        }));
        PlaylistDetailView* page = detail();
        const QStringList before = rowTitles(page);
        ASSERT_EQ(before, (QStringList{QStringLiteral("Waltz"), QStringLiteral("Tango"), QStringLiteral("Foxtrot")}));
        http.clearRequests();
        page->reorder(drop.from, drop.to);
        // Read before events run again, so it shows what reorder() itself did to the page:
        // nothing. The new order may come from the server alone, which keeps a refused move from
        // leaving a wrong list on screen.
        EXPECT_EQ(rowTitles(page), before) << drop.what << ": nothing changes locally";
        ASSERT_TRUE(drive([&] { return requests("PATCH", QStringLiteral("/api/playlists/")).size() == 1; })) << drop.what;
        EXPECT_DOUBLE_EQ(bodyOf(requests("PATCH", QStringLiteral("/api/playlists/"))[0])["position"].get<double>(), drop.stored)
            << drop.what;
        // The page is looked up anew inside the condition, as the new state may have replaced the
        // one that was asked to reorder.
        ASSERT_TRUE(drive([&] { return detail() && rowTitles(detail()) == drop.after; })) << drop.what << ": the next playlists_state";
    }
}

// Through the window, as a real pointer's events come: the moves and the release go to the row
// the press began on (its handle passes the press on to the list) and must reach the list from
// there. Every drag reorders, and no row stays lifted after the release; at a desktop's and a
// phone's size.
TEST_F(PlaylistPagesTest, HandleDragsThroughTheWindowReorderEveryTimeAndLeaveNoRowLifted)
{
    joinRoom();
    for (const QSize size : {QSize(1280, 800), QSize(390, 844)}) {
        SCOPED_TRACE(size.width());
        root.resize(size);
        settle();
        PlaylistDetailView* page = openWarmUp();
        ASSERT_NE(page, nullptr);
        ui::ReorderableList* list = page->list();
        QWindow* window = root.windowHandle();
        ASSERT_NE(window, nullptr);
        // A single drag would not show a state left over from the one before. Each drag swaps the
        // first two songs, so the order alternates and is back at Waltz, Tango, Foxtrot after the
        // fourth; that is also what the second window size starts from.
        for (int drag = 0; drag < 4; ++drag) {
            SCOPED_TRACE(drag);
            // The playlist state that followed the previous drag may have rebuilt the page, so the
            // page, its list and the first row's key are all taken again.
            page = control<PlaylistDetailView>();
            list = page->list();
            const QStringList before = rowTitles(page);
            http.clearRequests();
            const QString firstKey = QStringLiteral("item-") + QString::fromStdString(page->playlist().items()[0]->id());
            QWidget* first = list->rowWidget(firstKey);
            ASSERT_NE(first, nullptr);
            // The pointer comes over the row, presses its handle and carries it below the second row.
            const QPoint from = first->mapTo(&root, QPoint(16, first->height() / 2));
            // With rows of equal height the pointer starts at 0.5 rows and ends at 0.5 + 1.4 =
            // 1.9. That is past the middle of the second row and short of the third, so the song
            // trades places with one neighbour and no more.
            const QPoint by(0, int(list->itemRect(1).height() * 1.4));
            QTest::mouseMove(window, from - QPoint(0, 3));
            QTest::mouseMove(window, from);
            QTest::mousePress(window, Qt::LeftButton, {}, from);
            // Twelve moves with 16 ms of virtual time before each, so the list sees a motion and
            // not a jump. The last one, at i = 12, stands exactly where the button is released.
            for (int i = 1; i <= 12; ++i) {
                time.advance(16ms);
                QTest::mouseMove(window, from + by * i / 12);
            }
            // Proves that the drag had begun. Without this the check after the release would also
            // pass for a press that never reached the list.
            EXPECT_TRUE(list->state().isDragging());
            QTest::mouseRelease(window, Qt::LeftButton, {}, from + by);
            ASSERT_TRUE(drive([&] { return !list->state().isDragging(); })) << "the row is lifted after the release";
            // Asks for exactly one PATCH: none means the drop was lost, and two by this time means
            // it was handled twice.
            ASSERT_TRUE(drive([&] { return requests("PATCH", QStringLiteral("/api/playlists/")).size() == 1; }));
            const QStringList after{before[1], before[0], before[2]};
            ASSERT_TRUE(drive([&] { return control<PlaylistDetailView>() && rowTitles(control<PlaylistDetailView>()) == after; }));
        }
        click(QStringLiteral("Back to playlists"));
    }
}

// A long playlist: End and Home (Ctrl+End and Ctrl+Home alike) take the focus from a song to the
// last and the first song and show it.
TEST_F(PlaylistPagesTest, EndAndHomeGoToTheLastAndTheFirstSong)
{
    std::string longList;
    libraries.batch([&] {
        longList = libraries.addPlaylist(user, "Long");
        // Ninety entries from three songs. The same song stands in the list thirty times, so rows
        // have to be told apart by the entry's id, as keyOf() does, and not by track or title.
        for (int i = 0; i < 90; ++i)
            libraries.addPlaylistItem(user, longList, tracks[std::size_t(i % 3)]);
    });
    ASSERT_TRUE(drive([&] { return context.playlists().value()->size() == 3; }));
    context.roomDestination().set(RoomDestination::music);
    joinRoom();
    context.roomDestination().set(RoomDestination::music);
    settle();
    click(QStringLiteral("My playlists"));
    click(QStringLiteral("Long"));
    PlaylistDetailView* page = control<PlaylistDetailView>();
    ASSERT_NE(page, nullptr);
    ui::ReorderableList* list = page->list();
    const auto keyOf = [&](int index) { return QStringLiteral("item-") + QString::fromStdString(page->playlist().items()[std::size_t(index)]->id()); };
    QWidget* first = list->rowWidget(keyOf(0));
    ASSERT_NE(first, nullptr);
    first->setFocus(Qt::TabFocusReason);
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int index;
    } keys[] = {{Qt::Key_End, Qt::NoModifier, 89}, {Qt::Key_Home, Qt::NoModifier, 0}, {Qt::Key_End, Qt::ControlModifier, 89},
                {Qt::Key_Home, Qt::ControlModifier, 0}};
    // The keys build on each other: the first End leaves the focus on row 89, which gives Home a
    // way to go, and the pair with Ctrl then repeats the trip. Changing the order would make some
    // presses start where they should end.
    for (const auto& k : keys) {
        SCOPED_TRACE(k.index);
        // Sent to whatever holds the focus, as a keyboard would, so the key has to find its way
        // from a song's row to the list.
        QTest::keyClick(QApplication::focusWidget(), k.key, k.modifiers);
        settle();
        QWidget* row = list->rowWidget(keyOf(k.index));
        ASSERT_NE(row, nullptr) << "in view";
        // The focus may sit on the row itself or on a control inside it; both count as being at
        // that song.
        EXPECT_TRUE(row == QApplication::focusWidget() || row->isAncestorOf(QApplication::focusWidget()));
        // The whole row must be inside the viewport, not just a part of it. toAlignedRect() rounds
        // outwards, so even a fraction of a pixel over the edge fails.
        EXPECT_TRUE(list->viewport()->rect().contains(list->itemRect(k.index).toAlignedRect()));
    }
}

// The list binds the rows in view again on each layout pass and a row keeps what it shows when its
// song is unchanged: a renamed song still reaches a row that stays in view.
TEST_F(PlaylistPagesTest, ARowInViewFollowsARenamedSong)
{
    joinRoom();
    PlaylistDetailView* page = openWarmUp();
    ASSERT_NE(page, nullptr);
    // Looks the row up by key on each call, because the list may bind another widget to the same
    // song between two checks. Gives null while the song has no row in view.
    const auto titleOf = [&](int index) -> ui::ElidedLabel* {
        const QString key = QStringLiteral("item-") + QString::fromStdString(page->playlist().items()[std::size_t(index)]->id());
        QWidget* row = page->list()->rowWidget(key);
        return row ? row->findChild<ui::ElidedLabel*>(QStringLiteral("playlistItemTitle")) : nullptr;
    };
    ASSERT_NE(titleOf(0), nullptr);
    EXPECT_EQ(titleOf(0)->fullText(), QStringLiteral("Waltz"));

    libraries.patchTrack(user, tracks[0], Json{{"title", "Slow Waltz"}});
    ASSERT_TRUE(drive([&] { return titleOf(0) && titleOf(0)->fullText() == QStringLiteral("Slow Waltz"); }));
    // The new name has to arrive in three places: the visible label, the row's accessible name and
    // the handle's. A row that refreshed just its label would still read the old name to a screen
    // reader.
    QWidget* row = titleOf(0)->parentWidget();
    EXPECT_EQ(row->accessibleName(), QStringLiteral("Slow Waltz"));
    const QList<QLabel*> labels = row->findChildren<QLabel*>(QStringLiteral("playlistDragHandle"));
    ASSERT_EQ(labels.size(), 1);
    EXPECT_TRUE(labels.front()->accessibleName().contains(QStringLiteral("Slow Waltz")));
}

TEST_F(PlaylistPagesTest, PlayInThisRoomAppendsReportsAndIsDisabledInFlightAndWhenEmpty)
{
    joinRoom();
    PlaylistDetailView* page = openWarmUp();
    ASSERT_NE(page, nullptr);
    QAbstractButton* play = control(QStringLiteral("Play in this room"));
    ASSERT_NE(play, nullptr);
    EXPECT_TRUE(play->isEnabled());

    log::LogCapture log;
    // A slow server: the button waits disabled.
    const QByteArray playPath = QByteArray("/api/playlists/") + QByteArray::fromStdString(warmUp) + "/play";
    // A queued answer is used up by one request, so the first play gets this slow, scripted reply
    // and the later ones are handled by the peer itself. The delay leaves time to see the button
    // disabled before the answer is in.
    http.queueAnswer("POST", playPath, [] {
        test::PeerHttpAnswer slow = test::PeerHttpAnswer::json(200, R"({"appended": 1, "skipped": 0})");
        slow.delay = 300ms;
        return slow;
    }());
    click(QStringLiteral("Play in this room"));
    EXPECT_FALSE(play->isEnabled());
    EXPECT_TRUE(page->isBusy());
    ASSERT_TRUE(drive([&] { return !page->isBusy(); }));
    EXPECT_TRUE(play->isEnabled());
    EXPECT_TRUE(log.lines().contains(QStringLiteral("[snackbar/info] Added 1 songs to the queue"))) << log.lines().join('\n').toStdString();

    // The peer itself: every song still in the library, in order; one gone is skipped.
    click(QStringLiteral("Play in this room"));
    // The scripted reply said one song was added but put nothing in the queue, so the count starts
    // at 0 and the peer's own play brings it to 3.
    ASSERT_TRUE(drive([&] { return context.room().value()->queue().size() == 3; }));
    EXPECT_EQ(context.room().value()->queue()[0]->track()->title(), "Waltz");
    libraries.removeTrack(user, tracks[1]);
    click(QStringLiteral("Play in this room"));
    // Tango has left the library but not the playlist or the queue: 3 entries stay and the second
    // play appends Waltz and Foxtrot, which makes 5. The third song is the one reported as
    // skipped.
    ASSERT_TRUE(drive([&] { return context.room().value()->queue().size() == 5; }));
    // Skipped songs are shown, not only logged: the play did not do all it was asked.
    EXPECT_TRUE(log.lines().contains(QStringLiteral("[snackbar/error] Added 2 \u00b7 skipped 1 (song no longer in library)")));
    ASSERT_TRUE(drive([&] { return root.findChild<ui::NoticeBar*>() != nullptr; }));
    EXPECT_EQ(root.findChild<ui::NoticeBar*>()->tone(), ui::AppToast::error);
    EXPECT_TRUE(sent("queue_add").isEmpty()) << "the server appends; the client sends nothing over the session";

    // An empty playlist: its invitation, no random song, and nothing to play.
    click(QStringLiteral("Back to playlists"));
    click(QStringLiteral("Empty one"));
    ASSERT_NE(control<PlaylistDetailView>(), nullptr);
    EXPECT_EQ(control<PlaylistDetailView>()->header()->subtitleLabel()->text(), QStringLiteral("No songs yet \u2014 add from your library"));
    // The two controls differ on an empty playlist: the random song is not there, while the play
    // button stays visible and is disabled.
    EXPECT_EQ(control(QStringLiteral("Play a random song from Empty one next")), nullptr);
    ASSERT_NE(control(QStringLiteral("Play in this room")), nullptr);
    EXPECT_FALSE(control(QStringLiteral("Play in this room"))->isEnabled());
    render(QStringLiteral("own-empty"));
}

TEST_F(PlaylistPagesTest, ARandomSongLandsAfterTheActiveOneOrAtTheEnd)
{
    joinRoom();
    // Written straight into the peer's room, so there is an active song with another one after it.
    // Without "item-b" a song placed next and a song placed at the end would land in the same
    // spot.
    peer.rooms().edit(roomId, [&](auto& room) {
        room.queue.push_back({.id = "item-a", .trackId = tracks[0]});
        room.queue.push_back({.id = "item-b", .trackId = tracks[1]});
        room.activeItemId = "item-a";
    });
    ASSERT_TRUE(drive([&] { return context.room().value()->queue().size() == 2; }));
    ASSERT_NE(openWarmUp(), nullptr);

    click(QStringLiteral("Play a random song from Warm-up next"));
    ASSERT_TRUE(drive([&] { return sent("queue_add_random").size() == 1; }));
    const Json next = sent("queue_add_random")[0];
    EXPECT_EQ(next["kind"], "playlist");
    EXPECT_EQ(next["playlistId"], warmUp);
    EXPECT_EQ(next["label"], "Warm-up");
    // The client names the active entry and the server does the placing. With "item-a" active the
    // queue a, b becomes a, random, b.
    EXPECT_EQ(next["afterItemId"], "item-a");
    ASSERT_TRUE(drive([&] { return context.room().value()->queue().size() == 3; }));
    {
        // The block keeps this reference short-lived: the next room state may replace the room
        // value it points into, so it must not be used across a later wait.
        const auto& queue = context.room().value()->queue();
        EXPECT_EQ(queue[0]->id(), "item-a");
        EXPECT_TRUE(queue[1]->randomSource() && queue[1]->randomSource()->playlistId() == warmUp) << "played next";
        EXPECT_EQ(queue[2]->id(), "item-b");
    }
    click(QStringLiteral("More ways to add a random song"));
    ASSERT_TRUE(test::chooseInMenu(root, QStringLiteral("Add a random song to the queue")));
    ASSERT_TRUE(drive([&] { return sent("queue_add_random").size() == 2; }));
    // Leaving the field out is how the command asks for the end of the queue. The song then stands
    // at index 3 of 4, behind "item-b".
    EXPECT_FALSE(sent("queue_add_random")[1].contains("afterItemId"));
    ASSERT_TRUE(drive([&] { return context.room().value()->queue().size() == 4; }));
    EXPECT_TRUE(context.room().value()->queue()[3]->randomSource()) << "at the end";
    render(QStringLiteral("own-loaded"));
}

TEST_F(PlaylistPagesTest, ASongTapQueuesItAndACommandThatDidNotGoOutSaysSo)
{
    joinRoom();
    PlaylistDetailView* page = openWarmUp();
    ASSERT_NE(page, nullptr);
    log::LogCapture log;
    QWidget* row = page->list()->rowWidget(QStringLiteral("item-") + QString::fromStdString(page->playlist().items()[0]->id()));
    ASSERT_NE(row, nullptr);
    // Well to the right of the drag handle, which the drag tests press at x = 16, so this counts
    // as a tap on the song and not as the start of a drag.
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(200, 30));
    ASSERT_TRUE(drive([&] { return sent("queue_add").size() == 1; }));
    EXPECT_EQ(sent("queue_add")[0]["trackId"], tracks[0]);
    EXPECT_FALSE(sent("queue_add")[0].contains("afterItemId")) << "to the end of the queue";
    EXPECT_TRUE(log.lines().contains(QStringLiteral("[snackbar/info] Added \"Waltz\" to the queue")));

    // The connection is gone while the page still shows the room: nothing reads as added.
    log.clear();
    // Set before the connection is dropped; otherwise a quick reconnect could be welcomed and the
    // session would be ready again before the page is tried.
    peer.ws().setAutoWelcome(false);
    peer.ws().lastConnection()->drop();
    // Plain waiting instead of drive(), so the virtual clock does not move while the loss is
    // noticed. The room value is still set afterwards, and that is the state this part is about: a
    // page that looks usable over a dead connection.
    ASSERT_TRUE(QTest::qWaitFor([&] { return context.connection().value().status() != Status::ready; }, 5000));
    ASSERT_NE(context.room().value(), nullptr);
    page->addItemToQueue(*page->playlist().items()[1]);
    EXPECT_TRUE(log.lines().contains(QStringLiteral("[snackbar/error] Not connected to the room \u2014 the change wasn't saved.")))
        << log.lines().join('\n').toStdString();
    EXPECT_FALSE(log.lines().join('\n').contains(QStringLiteral("Added \"Tango\"")));

    // A random song asked for next says so at once, and nothing waits for it to arrive.
    for (const bool playNext : {true, false}) {
        log.clear();
        page->randomFromPlaylist(playNext);
        settle();
        // Exactly one line for each call: none would leave the person guessing, and a second would
        // be a late report from something still waiting for the song. settle() moves no virtual
        // time, so the message cannot depend on a timeout.
        EXPECT_EQ(log.lines().filter(QStringLiteral("wasn't saved")).size(), 1) << playNext << log.lines().join('\n').toStdString();
    }
    EXPECT_TRUE(sent("queue_add_random").empty());
}

TEST_F(PlaylistPagesTest, OutsideARoomNothingIsSentAndTheControlsSayWhy)
{
    PlaylistDetailView* page = nullptr;
    // Built directly over the root's pages, since the Music place belongs to a room and no room is
    // joined here. The first playlist in the list is "Warm-up".
    pushPage([&](QWidget* parent) {
        page = new PlaylistDetailView(services(), context.playlists().value()->at(0), {}, parent);
        return page;
    });
    ASSERT_NE(page, nullptr);
    QAbstractButton* play = control(QStringLiteral("Play in this room"));
    ASSERT_NE(play, nullptr);
    EXPECT_FALSE(play->isEnabled());
    EXPECT_EQ(play->toolTip(), QStringLiteral("Join a room to play this playlist"));
    EXPECT_EQ(control(QStringLiteral("Play a random song from Warm-up next")), nullptr);
    log::LogCapture log;
    // Calls the page's methods because the random button is missing and play is disabled. The
    // methods have to refuse by themselves, whatever the controls allow.
    page->randomFromPlaylist(true);
    page->randomFromPlaylist(false);
    page->addItemToQueue(*page->playlist().items()[0]);
    settle();
    EXPECT_TRUE(sent("queue_add_random").isEmpty());
    EXPECT_TRUE(sent("queue_add").isEmpty());
    EXPECT_TRUE(log.lines().contains(QStringLiteral("[snackbar/info] Join a room to add songs to the queue.")));

    // Accessible names on every control, and Tab in reading order: back, the title, then the rows.
    ASSERT_NE(control(QStringLiteral("Back to playlists")), nullptr);
    const auto removes = page->findChildren<QAbstractButton*>(QStringLiteral("playlistRemoveItem"));
    EXPECT_EQ(removes.size(), 3);
    for (QAbstractButton* remove : removes)
        EXPECT_EQ(remove->accessibleName(), QStringLiteral("Remove from playlist"));
    QStringList handles;
    for (QLabel* handle : page->findChildren<QLabel*>(QStringLiteral("playlistDragHandle")))
        handles << handle->accessibleName();
    EXPECT_TRUE(handles.contains(QStringLiteral("Reorder Waltz"))) << handles.join(',').toStdString();
    QWidget* at = control(QStringLiteral("Back to playlists"));
    at->setFocus();
    QStringList order;
    // The focus chain is a ring, so the walk needs a limit; twelve stops are enough to pass the
    // back button, the header and the first songs.
    for (int i = 0; i < 12 && at; ++i) {
        order << at->accessibleName();
        // Skips what Tab would skip: hidden widgets, disabled ones, and those that do not take the
        // focus by Tab. Coming round to the page itself ends the search.
        do
            at = at->nextInFocusChain();
        while (at && at != page && (!at->isVisible() || !(at->focusPolicy() & Qt::TabFocus) || !at->isEnabled()));
    }
    EXPECT_EQ(order.value(0), QStringLiteral("Back to playlists"));
    // This check has to come first. indexOf() gives -1 for a missing entry, and -1 would pass the
    // "before Tango" comparison below.
    EXPECT_GE(order.indexOf(QStringLiteral("Waltz")), 0) << order.join(',').toStdString();
    EXPECT_LT(order.indexOf(QStringLiteral("Waltz")), order.indexOf(QStringLiteral("Tango"))) << order.join(',').toStdString();
}

TEST_F(PlaylistPagesTest, RemoveAndRenameSendTheirCallsAndAFailedRenameSaysSo)
{
    joinRoom();
    PlaylistDetailView* page = openWarmUp();
    ASSERT_NE(page, nullptr);
    http.clearRequests();
    // Three buttons carry this name and the first is clicked, so one song of three goes and two
    // are left.
    click(QStringLiteral("Remove from playlist"));
    ASSERT_TRUE(drive([&] { return page->playlist().items().size() == 2; }));
    EXPECT_EQ(requests("DELETE", QStringLiteral("/api/playlists/")).size(), 1);

    page->renameTo(QStringLiteral("Cool-down"));
    ASSERT_TRUE(drive([&] { return page->playlist().name() == "Cool-down"; }));
    log::LogCapture log;
    // Queued after the first rename has succeeded, so the failure falls on the second one. The
    // page must then still show "Cool-down", the last name the server accepted.
    http.queueAnswer("PATCH", QByteArray("/api/playlists/") + QByteArray::fromStdString(warmUp),
                     test::PeerHttpAnswer::json(500, R"({"message":"disk full"})"));
    page->renameTo(QStringLiteral("Broken"));
    ASSERT_TRUE(drive([&] { return !log.withTag(QStringLiteral("[snackbar/error]")).isEmpty(); }));
    EXPECT_TRUE(log.withTag(QStringLiteral("[snackbar/error]"))[0].contains(QStringLiteral("Rename failed: ")));
    EXPECT_EQ(page->playlist().name(), "Cool-down");
}

TEST_F(PlaylistPagesTest, AddToPlaylistCreatesOneOnTheSpotAndReportsWhereTheSongWent)
{
    joinRoom();
    log::LogCapture log;
    // The flow with scripted steps in place of the picker and the name prompt.
    const auto flow = [&](std::optional<screens::AddChoice> choice, std::optional<QString> name, std::string track) {
        // Shared with the coroutine instead of captured by reference: if drive() gives up first,
        // the flow can still finish later and write to memory that exists.
        auto done = std::make_shared<bool>(false);
        // A coroutine lambda without captures on purpose. Parameters taken by value are copied
        // into the coroutine's frame, while captures stay in the lambda object, which is gone once
        // this call returns.
        auto run = [](std::shared_ptr<PlaylistsApi> api, QString trackId, std::optional<screens::AddChoice> picked,
                      std::optional<QString> typed, std::shared_ptr<bool> finished) -> QCoro::Task<void> {
            // Named, not a temporary inside the awaited call (which this compiler destroys twice).
            screens::AddToPlaylistSteps steps{.pick = [picked]() -> QCoro::Task<std::optional<screens::AddChoice>> { co_return picked; },
                 .askName = [typed]() -> QCoro::Task<std::optional<QString>> { co_return typed; },
                 .shown = [] { return true; },
                 .notify = [](const QString& text, bool error) {
                     // Notices go to the log under their own tag, so the captured lines show both
                     // the text and whether it was meant as an error.
                     log::line(QStringLiteral("[notice/%1] %2").arg(error ? QStringLiteral("error") : QStringLiteral("info"), text));
                 }};
            co_await screens::runAddToPlaylist(api, trackId, std::move(steps));
            *finished = true;
        };
        startDetached(run(context.sessionValues().playlistsApi().value(), QString::fromStdString(track), choice, name, done),
                      QStringLiteral("flow"));
        EXPECT_TRUE(drive([&] { return *done; }));
    };
    http.clearRequests();
    flow(screens::AddChoice{}, QStringLiteral("Warm-up 2"), tracks[2]);
    // The path is matched by its start, so both calls are found: first the one that creates the
    // playlist, then the one that adds the song to it. The name is checked on index 0 for that
    // reason.
    ASSERT_EQ(requests("POST", QStringLiteral("/api/playlists")).size(), 2) << "create, then add";
    EXPECT_EQ(bodyOf(requests("POST", QStringLiteral("/api/playlists"))[0])["name"], "Warm-up 2");
    EXPECT_TRUE(log.lines().contains(QStringLiteral("[notice/info] Added to \"Warm-up 2\"")));
    // Logged although the picker is scripted, so the line comes from the flow and not from the
    // picker's own code.
    EXPECT_TRUE(log.lines().contains(QStringLiteral("[playlists] pushing picker route")));

    // A blank name or a closed picker creates nothing and says nothing.
    http.clearRequests();
    log.clear();
    // An empty QString inside the optional is a prompt answered with nothing, which differs from
    // nullopt. In the next call nullopt is the picker closed without a choice, so the name "Never"
    // must not be used.
    flow(screens::AddChoice{}, QString(), tracks[2]);
    flow(std::nullopt, QStringLiteral("Never"), tracks[2]);
    EXPECT_TRUE(requests("POST", QStringLiteral("/api/playlists")).isEmpty());
    EXPECT_TRUE(log.withTag(QStringLiteral("[notice")).isEmpty());
    EXPECT_TRUE(log.lines().contains(QStringLiteral("[playlists] picker route returned: null")));

    // A song of another library.
    flow(screens::AddChoice{warmUp, "Warm-up"}, std::nullopt, "someone-elses-song");
    // The track id does not exist in this user's library. The playlist itself is a real one, so
    // the message is about the song and not about a failed load.
    EXPECT_TRUE(log.lines().contains(
        QStringLiteral("[notice/error] Track isn't in your library \u2014 cross-user playlists aren't supported yet.")));
}

TEST_F(PlaylistPagesTest, ThePickerListsPlaylistsAndTheDialogsAskAsTheyShould)
{
    joinRoom();
    auto picked = std::make_shared<std::optional<screens::AddChoice>>();
    auto closed = std::make_shared<bool>(false);
    // The results go into shared objects passed as parameters, which live as long as the coroutine
    // does. The playlists are taken by reference, which is fine here because they belong to the
    // context.
    auto pick = [](QWidget* from, const PlaylistsNotifier& lists, std::shared_ptr<std::optional<screens::AddChoice>> choice,
                   std::shared_ptr<bool> done) -> QCoro::Task<void> {
        *choice = co_await screens::pickPlaylistFor(from, lists, QStringLiteral("Waltz"));
        *done = true;
    };
    startDetached(pick(view(), context.playlists(), picked, closed), QStringLiteral("pick"));
    settle();
    // Asked for as a QWidget because the picker is a container; the default of control() looks for
    // buttons alone.
    ASSERT_NE(control<QWidget>(QStringLiteral("Add to playlist")), nullptr);
    EXPECT_NE(control(QStringLiteral("New playlist\u2026")), nullptr);
    EXPECT_NE(control(QStringLiteral("Empty one")), nullptr);
    // Resizes the window through four sizes with the picker open. The click after it also shows
    // that the picker is still there and still answers to its caller.
    render(QStringLiteral("picker"));
    click(QStringLiteral("Warm-up"));
    ASSERT_TRUE(drive([&] { return *closed; }));
    ASSERT_TRUE(*picked);
    EXPECT_EQ((*picked)->playlistId, warmUp);

    // Rename to the same name still sends; delete asks first.
    http.clearRequests();
    startDetached(screens::renamePlaylistDialog(view(), context.sessionValues().playlistsApi(), context.playlists().value()->at(0)),
                  QStringLiteral("rename"));
    settle();
    ASSERT_TRUE(test::pressInTopOverlay(root, QStringLiteral("Save")));
    ASSERT_TRUE(drive([&] { return requests("PATCH", QStringLiteral("/api/playlists/")).size() == 1; }));
    // The field was left as it was, so the prompt must have started with the present name; an
    // empty start would send an empty name or nothing.
    EXPECT_EQ(bodyOf(requests("PATCH", QStringLiteral("/api/playlists/"))[0])["name"], "Warm-up");

    startDetached(screens::deletePlaylistConfirm(view(), context.sessionValues().playlistsApi(), context.playlists().value()->at(0)),
                  QStringLiteral("delete"));
    settle();
    // The question may be drawn by different kinds of widgets, so the text is gathered from
    // accessible names, from the "text" property and from text blocks, visible ones only, and then
    // searched as a whole.
    QStringList texts;
    for (QWidget* widget : root.window()->findChildren<QWidget*>()) {
        if (!widget->isVisible())
            continue;
        texts << widget->accessibleName() << widget->property("text").toString();
        if (auto* block = qobject_cast<ui::TextBlock*>(widget))
            texts << block->text();
    }
    EXPECT_TRUE(texts.join('\n').contains(
        QStringLiteral("Delete \"Warm-up\"? The songs stay in your library; only the playlist itself goes away.")));
    click(QStringLiteral("Delete"));
    ASSERT_TRUE(drive([&] { return context.playlists().value()->size() == 1; }));
}

TEST_F(PlaylistPagesTest, ThePickerWithoutPlaylistsHasNoDivider)
{
    libraries.forgetUser(user);
    // SetUp() left two playlists on the client. The picker must not open before they are gone, or
    // it would be built with rows.
    ASSERT_TRUE(drive([&] { return context.playlists().value()->empty(); }));
    joinRoom();
    startDetached(screens::pickPlaylistFor(view(), context.playlists(), QStringLiteral("Waltz")), QStringLiteral("pick"));
    settle();
    QWidget* picker = control<QWidget>(QStringLiteral("Add to playlist"));
    ASSERT_NE(picker, nullptr);
    EXPECT_NE(control(QStringLiteral("New playlist\u2026")), nullptr);
    EXPECT_EQ(picker->findChildren<QAbstractButton*>(QStringLiteral("addToPlaylistRow")).size(), 0);
    int dividers = 0;
    for (QWidget* widget : picker->findChildren<QWidget*>()) {
        // A divider is recognised by its shape, a visible widget at most one pixel high, as it has
        // no name to search for. One drawn at another height would escape this count.
        if (widget->maximumHeight() == 1 && widget->isVisible())
            ++dividers;
    }
    EXPECT_EQ(dividers, 0);
    render(QStringLiteral("picker-empty"));
}

// ---- Apple Music ----------------------------------------------------------------------------------

Json appleTracks(int count)
{
    Json tracks = Json::array();
    // Ids run from 1001, and each fourth song has an empty artist, so a list of 12 holds three
    // rows without one (4, 8 and 12). Durations grow by a second per song, from 181 s.
    for (int i = 1; i <= count; ++i)
        tracks.push_back(Json{{"id", std::to_string(1000 + i)}, {"storefront", "us"}, {"title", "Apple song " + std::to_string(i)},
                              {"artist", i % 4 == 0 ? "" : "Artist"}, {"durationMs", 180'000 + i * 1000}});
    return tracks;
}

TEST_F(PlaylistPagesTest, AppleMusicLoadsOnceRetriesAfterAFailureAndImportsATappedSong)
{
    joinRoom();
    // The queued answer is used first and once, and the standing one below serves the requests
    // after it. The first load therefore fails with 409 and the retry succeeds.
    http.queueAnswer("GET", "/api/playlists/appleMusic/am1", test::PeerHttpAnswer::json(409, R"({"message":"not signed in"})"));
    http.setAnswer("GET", "/api/playlists/appleMusic/am1",
                   test::PeerHttpAnswer::json(200, QByteArray::fromStdString(
                                                       Json{{"id", "am1"}, {"name", "Loaded"}, {"tracks", appleTracks(12)}, {"skipped", 3}}.dump())));
    http.setAnswer("POST", "/api/import-url", test::PeerHttpAnswer::json(200, R"({"kind":"playlist","tracks":[],"target":"queue"})"));
    screens::StreamingPlaylistDetailView* page = nullptr;
    pushPage([&](QWidget* parent) {
        // The summary's name differs from the "Loaded" in the server's answer, so a later check on
        // the label can tell which of the two was used.
        page = new screens::AppleMusicPlaylistDetailView(services(), {.id = "am1", .name = "Summary name", .coverUrl = std::nullopt}, {}, std::nullopt, parent);
        return page;
    });
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->objectName(), QStringLiteral("applemusic-detail-am1:self"));
    render(QStringLiteral("apple-loading"));
    // The page's state is a variant: monostate while it loads, a QString with the message after a
    // failure, the playlist once it is there. Waiting for "not monostate" ends on success too, so
    // the next line checks which one it was.
    ASSERT_TRUE(drive([&] { return !std::holds_alternative<std::monostate>(page->detail()); }));
    ASSERT_TRUE(std::holds_alternative<QString>(page->detail()));
    EXPECT_EQ(std::get<QString>(page->detail()), QStringLiteral("Sign in to Apple Music to see your library playlists here."));
    QStringList labels;
    for (QLabel* label : page->findChildren<QLabel*>())
        labels << label->text();
    EXPECT_TRUE(labels.join('\n').contains(QStringLiteral("Couldn't load this Apple Music playlist:\nSign in to Apple Music")));
    render(QStringLiteral("apple-error"));

    click(QStringLiteral("Try again"));
    ASSERT_TRUE(drive([&] { return std::holds_alternative<screens::StreamingPlaylist>(page->detail()); }));
    // One failed load and one retry. The window was also rendered at four sizes in both states
    // before this, so a page that loaded again on a resize would push the count over 2.
    EXPECT_EQ(requests("GET", QStringLiteral("/api/playlists/appleMusic/am1")).size(), 2) << "loaded once per try";
    EXPECT_FALSE(requests("GET", QStringLiteral("/api/playlists/appleMusic/am1"))[0].queryValue(QStringLiteral("roomId")))
        << "the own playlist is read without a room";
    auto* subtitle = page->findChild<QLabel*>(QStringLiteral("playlistSubtitle"));
    ASSERT_NE(subtitle, nullptr);
    // The 12 counts the songs that were loaded, and the server's "skipped": 3 is told apart from
    // them, not added to or taken from the number.
    EXPECT_EQ(subtitle->text(), QStringLiteral("12 songs \u00b7 Apple Music  (3 unavailable)"));
    render(QStringLiteral("apple-loaded"));

    // A tap imports that one song into the room's queue.
    http.clearRequests();
    QWidget* row = page->findChildren<QWidget*>(QStringLiteral("streamingSongRow")).value(0);
    ASSERT_NE(row, nullptr);
    QTest::mouseClick(row, Qt::LeftButton);
    ASSERT_TRUE(drive([&] { return requests("POST", QStringLiteral("/api/import-url")).size() == 1; }));
    const Json import = bodyOf(requests("POST", QStringLiteral("/api/import-url"))[0]);
    EXPECT_EQ(import["target"], "queue");
    EXPECT_EQ(import["roomId"], roomId);
    // The link is put together from the song's own data, the storefront "us" and the id 1001 of
    // the first row.
    EXPECT_EQ(import["url"], "https://music.apple.com/us/song/song/1001");

    // The random pool is the whole loaded list under the summary's name (the menu's second entry).
    page->addRandom(std::get<screens::StreamingPlaylist>(page->detail()).songs, false);
    ASSERT_TRUE(drive([&] { return sent("queue_add_random").size() == 1; }));
    const Json random = sent("queue_add_random")[0];
    EXPECT_EQ(random["kind"], "trackPool");
    EXPECT_EQ(random["label"], "Summary name");
    // All 12 songs go out with the command, because the pool is described by the client; the
    // server has no stored playlist to pick from.
    EXPECT_EQ(random["pool"].size(), 12u);
    // The scripted import put nothing in the queue, so the first entry to show up is the random
    // one. Its source keeps the kind and the label that were sent, which is how the room can say
    // where the song came from.
    ASSERT_TRUE(drive([&] { return !context.room().value()->queue().empty(); }));
    const auto& source = context.room().value()->queue().back()->randomSource();
    ASSERT_TRUE(source);
    EXPECT_EQ(source->kind(), protocol::QueueRandomSourceKind::trackPool);
    EXPECT_EQ(source->label(), std::optional<std::string>("Summary name"));
}

TEST_F(PlaylistPagesTest, AppleMusicOutsideARoomLoadsAMembersPlaylistWithoutTheRoomAndSaysWhyATapDoesNothing)
{
    // The answer has no "skipped" field, so this also covers a reply that leaves it out. The empty
    // list leads to the "Empty playlist" subtitle.
    http.setAnswer("GET", "/api/playlists/appleMusic/am2",
                   test::PeerHttpAnswer::json(200, QByteArray::fromStdString(Json{{"id", "am2"}, {"name", "Theirs"}, {"tracks", Json::array()}}.dump())));
    screens::StreamingPlaylistDetailView* page = nullptr;
    pushPage([&](QWidget* parent) {
        page = new screens::AppleMusicPlaylistDetailView(services(), {.id = "am2", .name = "Theirs", .coverUrl = std::nullopt}, {}, QStringLiteral("member-1"), parent);
        return page;
    });
    ASSERT_NE(page, nullptr);
    // On a timeout the message tells a failed load, with its text, from one that is still under
    // way.
    ASSERT_TRUE(drive([&] { return std::holds_alternative<screens::StreamingPlaylist>(page->detail()); }))
        << (std::holds_alternative<QString>(page->detail()) ? std::get<QString>(page->detail()).toStdString() : "loading");
    const auto loads = requests("GET", QStringLiteral("/api/playlists/appleMusic/am2"));
    ASSERT_EQ(loads.size(), 1);
    EXPECT_EQ(loads[0].queryValue(QStringLiteral("ownerId")), std::optional<QString>(QStringLiteral("member-1")));
    EXPECT_FALSE(loads[0].queryValue(QStringLiteral("roomId")));
    EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("playlistSubtitle"))->text(), QStringLiteral("Empty playlist"));
    ASSERT_NE(control(QStringLiteral("Play in this room")), nullptr);
    EXPECT_FALSE(control(QStringLiteral("Play in this room"))->isEnabled());
    render(QStringLiteral("apple-empty"));
    log::LogCapture log;
    // There is no row to tap in an empty playlist, so the method is called directly. Its notice is
    // checked without letting events run, which means the refusal has to come from the call itself
    // and not from an answer.
    page->enqueueStreamingTrack(QStringLiteral("https://music.apple.com/us/song/song/1"));
    EXPECT_TRUE(log.lines().contains(QStringLiteral("[snackbar/error] Join a room to add songs to the queue.")));
    EXPECT_TRUE(requests("POST", QStringLiteral("/api/import-url")).isEmpty());
}

// ---- the journey ----------------------------------------------------------------------------------

// Fails about one run in two (see the note on the branch); kept off until that is understood.
// A title is cut only where a whole row lacks the room: beside actions that leave it too little, the
// actions go under it. Opened at each size, then carried through the others.
TEST_F(PlaylistPagesTest, ThePagesTitleIsWholeWhereverTheHeaderHasRoomForIt)
{
    joinRoom();
    const std::string tuesday = libraries.addPlaylist(user, "Tuesday warm-up");
    for (const std::string& track : tracks)
        libraries.addPlaylistItem(user, tuesday, track);
    ASSERT_TRUE(drive([&] { return context.playlists().value()->size() == 3; }));
    // Looks up the page and its title anew on each call, since a resize may have rebuilt both. The
    // width in the message shows how much room the title had when the text was cut.
    const auto check = [&](const char* when) {
        auto* page = control<PlaylistDetailView>();
        ASSERT_NE(page, nullptr) << when;
        auto* title = page->findChild<QLabel*>(QStringLiteral("renameTitle"));
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->text(), QStringLiteral("Tuesday warm-up")) << when << " at " << title->width() << " px";
    };
    for (const QSize size : {QSize(390, 844), QSize(800, 1000), QSize(1280, 800), QSize(1600, 1000)}) {
        SCOPED_TRACE(size.width());
        root.resize(size);
        settle();
        context.roomDestination().set(RoomDestination::music);
        settle();
        click(QStringLiteral("My playlists"));
        click(QStringLiteral("Tuesday warm-up"));
        check("opened");
        // Ends with the size it started from, so going there and back is covered too. With the
        // check after opening that makes six looks for each starting size, 24 in all.
        for (const QSize other : {QSize(390, 844), QSize(800, 1000), QSize(1280, 800), QSize(1600, 1000), size}) {
            root.resize(other);
            settle();
            check(qPrintable(QStringLiteral("resized to %1").arg(other.width())));
        }
        click(QStringLiteral("Back to playlists"));
    }
}

TEST_F(PlaylistPagesTest, JourneyMusicWarmUpDragPlayRandomBack)
{
    root.resize(390, 844);
    joinRoom();
    // One active song, so "next" has a place to refer to and the counts below start from 1.
    peer.rooms().edit(roomId, [&](auto& room) {
        room.queue.push_back({.id = "item-a", .trackId = tracks[0]});
        room.activeItemId = "item-a";
    });
    ASSERT_TRUE(drive([&] { return context.room().value()->queue().size() == 1; }));
    // Music → My playlists → "Warm-up".
    context.roomDestination().set(RoomDestination::music);
    settle();
    click(QStringLiteral("My playlists"));
    ASSERT_NE(control<screens::MyPlaylistsList>(), nullptr);
    click(QStringLiteral("Warm-up"));
    PlaylistDetailView* page = control<PlaylistDetailView>();
    ASSERT_NE(page, nullptr);

    // Drag the first song by its handle below the second.
    http.clearRequests();
    ui::ReorderableList* list = page->list();
    QWidget* viewport = list->viewport();
    // These points are in the viewport's coordinates, while the press below is given in the row's
    // own, so the two must not be mixed. The target lies 20 px past the middle of the second row,
    // enough to change places with it.
    const QPointF from(16, list->itemRect(0).center().y());
    const QPointF to(16, list->itemRect(1).center().y() + 20);
    QWidget* firstRow = list->rowWidget(QStringLiteral("item-") + QString::fromStdString(page->playlist().items()[0]->id()));
    ASSERT_NE(firstRow, nullptr);
    {
        // The press lands on the row's handle and goes on to the list.
        const QPointF onHandle(16, firstRow->height() / 2.0);
        QMouseEvent press(QEvent::MouseButtonPress, onHandle, firstRow->mapToGlobal(onHandle), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        // Events are handed to the widgets directly here: the press to the row, the moves and the
        // release to the viewport. The test that drags through the window covers the delivery that
        // this one leaves out.
        QApplication::sendEvent(firstRow, &press);
    }
    for (int i = 1; i <= 12; ++i) {
        const QPointF at = from + (to - from) * (i / 12.0);
        QMouseEvent move(QEvent::MouseMove, at, viewport->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
        time.advance(16ms);
    }
    QMouseEvent release(QEvent::MouseButtonRelease, to, viewport->mapToGlobal(to), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &release);
    ASSERT_TRUE(drive([&] { return requests("PATCH", QStringLiteral("/api/playlists/")).size() == 1; }));
    // Waltz lands between Tango at 2 and Foxtrot at 3, so its stored position is 2.5, the same as
    // for the drop without a pointer.
    EXPECT_DOUBLE_EQ(bodyOf(requests("PATCH", QStringLiteral("/api/playlists/"))[0])["position"].get<double>(), 2.5);
    ASSERT_TRUE(drive([&] { return rowTitles(page).value(1) == QStringLiteral("Waltz"); }));

    click(QStringLiteral("Play in this room"));
    // The one song already queued and the three of the playlist make 4; the random one makes 5 and
    // goes to index 1, ahead of the three.
    ASSERT_TRUE(drive([&] { return context.room().value()->queue().size() == 4; }));
    click(QStringLiteral("Play a random song from Warm-up next"));
    ASSERT_TRUE(drive([&] { return context.room().value()->queue().size() == 5; }));
    EXPECT_TRUE(context.room().value()->queue()[1]->randomSource()) << "right after the playing song";

    click(QStringLiteral("Back to playlists"));
    EXPECT_EQ(control<PlaylistDetailView>(), nullptr);
    EXPECT_NE(control(QStringLiteral("Warm-up")), nullptr);
}

// A keyboard user in her room reads both playlist pages as they stand: the room's bar left to right,
// the page top to bottom, then the console and its queue; no control without a name.
TEST_F(PlaylistPagesTest, TheTabWalkReadsThePlaylistPagesInOrderOnADesktopAndAPhone)
{
    // Prints the names as they are written in the tables below, quoted and with commas, so a
    // failed walk can be compared with the expected list entry by entry.
    const auto joined = [](const test::Names& names) {
        std::string out;
        for (const std::string& name : names)
            out += "\"" + name + "\", ";
        return out;
    };
    joinRoom();
    // The mini player and the console are part of the walk, so the room is given an active song
    // before the names are read.
    peer.rooms().edit(roomId, [&](auto& room) {
        room.queue.push_back({.id = "item-a", .trackId = tracks[0]});
        room.activeItemId = "item-a";
    });
    ASSERT_TRUE(drive([&] { return context.room().value()->queue().size() == 1; }));
    context.roomDestination().set(RoomDestination::music);
    settle();
    const struct {
        QSize size;
        test::Names list;
        test::Names page;
        bool console; // the walk goes on through the console past the names given
    } cases[] = {
        // A desktop: the room's bar, its rail, the page, then the console from its position row down
        // (the console's own walk is the room's; its start is checked here).
        {QSize(1280, 800),
         {"Friday", "Members (1)", "Voice command (beta)", "Stage view", "Fullscreen (F11)", "Profile (Ana)", "Music", "Plans", "Room",
          "Library", "My playlists", "Synced", "Warm-up", "Playlist actions", "Empty one", "Playlist actions", "New playlist",
          "Time played", "Back 15 seconds", "Playback position", "Forward 15 seconds", "Time left", "Previous (Ctrl+←)"},
         {"Friday", "Members (1)", "Voice command (beta)", "Stage view", "Fullscreen (F11)", "Profile (Ana)", "Music", "Plans", "Room",
          "Library", "My playlists", "Synced", "Back to playlists", "Warm-up", "Play a random song from Warm-up next",
          "More ways to add a random song", "Play in this room", "Songs in Warm-up", "Waltz", "Remove from playlist", "Tango",
          "Remove from playlist", "Foxtrot", "Remove from playlist", "Time played", "Back 15 seconds", "Playback position",
          "Forward 15 seconds", "Time left", "Previous (Ctrl+←)"},
         true},
        // A phone: its bar, the page, the mini player, then the bottom navigation.
        {QSize(390, 844),
         {"Room actions", "Profile (Ana)", "Library", "My playlists", "Synced", "Warm-up", "Playlist actions", "Empty one",
          "Playlist actions", "New playlist", "Open full-screen player", "Play (Space)", "Next (Ctrl+→)", "Now", "Queue", "Music",
          "Plans", "Room"},
         {"Room actions", "Profile (Ana)", "Library", "My playlists", "Synced", "Back to playlists", "Warm-up",
          "Play a random song from Warm-up next", "More ways to add a random song", "Play in this room", "Songs in Warm-up", "Waltz",
          "Remove from playlist", "Tango", "Remove from playlist", "Foxtrot", "Remove from playlist", "Open full-screen player",
          "Play (Space)", "Next (Ctrl+→)", "Now", "Queue", "Music", "Plans", "Room"},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size.width());
        root.resize(c.size);
        settle();
        click(QStringLiteral("My playlists"));
        // Waits for the playlist's row as well as the list, because the walk reads names at once
        // and would miss rows that come in later.
        ASSERT_TRUE(drive([&] { return control<screens::MyPlaylistsList>() != nullptr && control(QStringLiteral("Warm-up")); }));
        const auto walk = [&](const test::Names& expected) {
            test::Names names = test::tabWalk(root);
            // Cuts the walk only when it is longer than the expected names. A shorter walk stays
            // as it is and fails the comparison, so controls that went missing are still noticed.
            if (c.console && names.size() > expected.size())
                names.resize(expected.size());
            return names;
        };
        const test::Names list = walk(c.list);
        EXPECT_EQ(list, c.list) << joined(list);
        // Compared on its own because the walk above may be cut short: a control without a name
        // further on would not show up in it.
        EXPECT_EQ(test::unnamedControls(root), test::Names{});
        click(QStringLiteral("Warm-up"));
        ASSERT_TRUE(drive([&] { return control<PlaylistDetailView>() != nullptr; }));
        const test::Names page = walk(c.page);
        EXPECT_EQ(page, c.page) << joined(page);
        EXPECT_EQ(test::unnamedControls(root), test::Names{});
        click(QStringLiteral("Back to playlists"));
        // The page must be gone before the next size is set, or the next case would begin on the
        // detail page instead of the list.
        ASSERT_TRUE(drive([&] { return control<PlaylistDetailView>() == nullptr; }));
    }
}

} // namespace
} // namespace fc
