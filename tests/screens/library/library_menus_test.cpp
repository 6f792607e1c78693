// The song and folder menus and their handlers over Ada's library on the test peer: the menus a
// row's control opens (by mouse and by keyboard), renames that send nothing, the delete questions,
// "Add all to queue" and its "Undo", bulk deletes that partly fail, select-all in a folder, the
// tempo re-analyses (own library only for the library-wide one, a member's folder with its owner),
// the random-song offer, and the journey through the room's Music place to a corrected tempo.
#include "library_fixture.h"

#include "screens/home/home_screen.h"
#include "screens/queue/queue_panel.h"
#include "ui/overlays/app_menu.h"
#include "ui/overlays/app_sheet.h"
#include "ui/theme/motion.h"
#include "ui/library/random_song_button.h"
#include "util/log.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>

namespace fc::test {
namespace {

using namespace std::chrono_literals;
using Control = screens::LibraryBrowseView::Control;
using protocol::Json;

// The shared helpers of these tests. They look up menus, alerts, songs and queue state afresh on
// each call instead of keeping pointers, because widgets and model objects may be replaced between
// two steps. Changes that arrive later are awaited with drive(), which runs until its condition
// holds or its limit is reached and reports which of the two happened.
class LibraryMenusTest : public LibraryScreenTest {
protected:
    // Signs in and opens the library outside a room, for tests that need no queue. It waits for
    // the view state as well as the browse view, since row clicks and item checks need the rows to
    // be there.
    screens::LibraryScreen* ready()
    {
        signIn();
        screens::LibraryScreen* screen = openPage();
        EXPECT_TRUE(drive([&] { return screen && screen->viewState().has_value() && browse(); }));
        return screen;
    }

    // Compares the whole title, so "Moon River" does not find "Moon River tango". The first match
    // wins, so a test that looks songs up by title has to keep its titles distinct. Null means the
    // song has not arrived, which addSongs() uses as its wait condition.
    protocol::Ptr<protocol::Track> track(const std::string& title)
    {
        for (const auto& song : context.library().value()->tracks())
            if (song->title() == title)
                return song;
        return nullptr;
    }
    // Goes by id, because the fixture's tango and waltz are folder ids and not names.
    protocol::Ptr<protocol::Folder> folder(const std::string& id)
    {
        for (const auto& entry : context.library().value()->folders())
            if (entry->id() == id)
                return entry;
        return nullptr;
    }

    // The open menu's entries ("—" for a divider), or empty when none is open.
    ui::AppMenuList* menu() const
    {
        // A closed menu's widget can still be among the children for a while, so only a visible
        // list counts as open. closeMenu() relies on this when it waits for null.
        for (auto* list : root.findChildren<ui::AppMenuList*>())
            if (list->isVisible())
                return list;
        return nullptr;
    }
    QStringList menuLabels() const
    {
        QStringList labels;
        // Dividers stay in the list, so a comparison with it checks the grouping and the order of
        // the entries as well as their names.
        if (ui::AppMenuList* list = menu())
            for (ui::AppMenuEntry* entry : list->entries())
                labels << (entry->item().divider ? QStringLiteral("—") : entry->accessibleName());
        return labels;
    }
    void choose(const QString& label)
    {
        // An ASSERT in a helper leaves only that helper and needs it to return void; the calling
        // test goes on with the failure recorded.
        ASSERT_NE(menu(), nullptr);
        for (ui::AppMenuEntry* entry : menu()->entries())
            if (!entry->item().divider && entry->item().label == label) {
                entry->choose();
                settle();
                // Leaves the loop at once, since choosing an entry can close the menu whose
                // entries are being walked.
                return;
            }
        FAIL() << "no entry " << label.toStdString();
    }
    void openMenuOf(const QString& title)
    {
        // The click only starts the opening, so the helper returns once the menu is visible and
        // callers can read its entries straight away.
        clickItem(title, Control::menu);
        ASSERT_TRUE(drive([&] { return menu() != nullptr; })) << title.toStdString();
    }
    void closeMenu()
    {
        // The key goes to whatever has the focus, not to the menu by name, so this works only
        // while the open menu holds the focus.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        ASSERT_TRUE(drive([&] { return menu() == nullptr; }));
    }

    // The open alert's title, body and buttons.
    QWidget* alert() const { return named<QWidget>(QStringLiteral("appAlert")); }
    QString alertText(const char* part) const
    {
        // The part is the label's object name, "appAlertTitle" or "appAlertBody". Without an open
        // alert the text is empty, so a comparison fails instead of reading through null.
        auto* label = alert() ? alert()->findChild<QLabel*>(QString::fromLatin1(part)) : nullptr;
        return label ? label->text() : QString();
    }
    QStringList alertButtons() const
    {
        QStringList labels;
        if (alert())
            for (auto* button : alert()->findChildren<QAbstractButton*>(QStringLiteral("appAlertAction")))
                labels << button->accessibleName();
        return labels;
    }
    // Finds the button by its accessible name and waits until the alert is gone. A test can
    // therefore ask the next question without finding the old alert still open.
    void pressAlert(const QString& label)
    {
        ASSERT_NE(alert(), nullptr);
        for (auto* button : alert()->findChildren<QAbstractButton*>(QStringLiteral("appAlertAction")))
            if (button->accessibleName() == label) {
                click(button);
                ASSERT_TRUE(drive([&] { return alert() == nullptr; }));
                return;
            }
        FAIL() << "no button " << label.toStdString();
    }

    // Matches by the start of the path, so "/api/tracks/" collects the requests for every song
    // while a full path narrows it to one. Nothing is cleared here: the counts run from the start
    // of the recording, and a later step in a test sees the earlier requests too.
    std::vector<PeerHttpRequest> requests(const QByteArray& method, const QString& path) const
    {
        std::vector<PeerHttpRequest> out;
        for (const PeerHttpRequest& request : http.requests())
            if (request.method == method && request.path().startsWith(path))
                out.push_back(request);
        return out;
    }
    bool logged(const log::LogCapture& log, const QString& line)
    {
        // The entire line has to match, tag included. The capture must exist before the action
        // whose notice is expected, so the tests create it first.
        return drive([&] { return log.lines().contains(line); });
    }
    template <class Task>
    void run(Task&& task)
    {
        // The task runs detached because a rename or delete waits for an answer in its dialog.
        // Control comes back after settle() with the dialog open, and the test then fills it in or
        // presses a button.
        startDetached(std::forward<Task>(task), QStringLiteral("menus test"));
        settle();
    }
    // Songs directly in a folder of Ada's library, added in one go.
    std::vector<std::string> addSongs(const std::string& folderId, const std::vector<std::string>& titles)
    {
        // The ids come back in the order of the titles, so ids[1] belongs to the second one.
        std::vector<std::string> ids;
        libraries.batch([&] {
            for (const std::string& title : titles)
                ids.push_back(libraries.addTrack(ada, title, folderId));
        });
        // Waits for the last title only, as the songs are added in one batch. The list must not be
        // empty, and its last title must be new to the library, or the wait would end on an older
        // song of that name.
        drive([&] { return track(titles.back()) != nullptr; });
        return ids;
    }
    // Gives 0 without a room too, so a wait for a length can start before the room is there.
    int queueLength() { return context.room().value() ? int(context.room().value()->queue().size()) : 0; }
};

// Walks from Ada's own folder by mouse to her own song by keyboard, then to Bea's read-only
// library. The label lists are compared whole, so adding, dropping or moving a menu entry means
// changing them here.
TEST_F(LibraryMenusTest, MenusOfTheOwnLibraryInARoomAndOfAReadOnlyMemberByMouseAndKeyboard)
{
    signIn();
    enterRoomWithBea();
    screens::LibraryScreen* screen = openPage();
    ASSERT_TRUE(drive([&] { return screen && showsItem(QStringLiteral("Waltz")); }));

    openMenuOf(QStringLiteral("Waltz"));
    EXPECT_EQ(menuLabels(), (QStringList{"Play a random song next", "Add all to queue", "Copy to…", "—", "Rename", "Move to…",
                                         "Set target BPM…", "Customize art…", "Re-analyze BPM", "Share folder…", "—", "Delete"}));
    render(QStringLiteral("menu-folder"));
    // Compares the text as drawn with the full label, which would differ if an entry had been
    // shortened to fit.
    for (ui::AppMenuEntry* entry : menu()->entries())
        EXPECT_EQ(entry->shownLabel(), entry->item().label) << "no label cut while the window has room";
    closeMenu();

    clickItem(QStringLiteral("Waltz"));
    ASSERT_TRUE(drive([&] { return showsItem(QStringLiteral("Moon River")); }));
    // By keyboard: the song's menu control from the focused row, Down to "Add to queue", Enter.
    screens::LibraryBrowseView* view = browse();
    // The focus is given as if by Tab, so the arrow keys that follow start from the state a
    // keyboard user would have.
    view->setFocus(Qt::TabFocusReason);
    settle();
    // Stops as soon as Moon River has the focus. The limit of four presses keeps a missing row
    // from looping forever, and the ASSERT after it reports that case.
    for (int i = 0; i < 4 && view->focusedTitle() != QStringLiteral("Moon River"); ++i)
        QTest::keyClick(view, Qt::Key_Down);
    ASSERT_EQ(view->focusedTitle(), "Moon River");
    QTest::keyClick(view, Qt::Key_Menu);
    ASSERT_TRUE(drive([&] { return menu() != nullptr; }));
    EXPECT_EQ(menuLabels(), (QStringList{"Play next", "Add to queue", "Add to playlist…", "Copy to…", "—", "Rename", "Target BPM…",
                                         "Correct BPM…", "Re-analyze BPM", "Move to…", "—", "Delete"}));
    // Both sides are yes-or-no values, so this checks that the two queue entries are emphasized
    // and also that no other entry is.
    for (ui::AppMenuEntry* entry : menu()->entries())
        EXPECT_EQ(entry->item().emphasized, entry->item().label == "Play next" || entry->item().label == "Add to queue");
    EXPECT_TRUE(menu()->entries().front()->hasFocus()) << "the first entry takes the focus";
    render(QStringLiteral("menu-song"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_TRUE(menu()->entries()[1]->hasFocus());
    // The pop can only be seen part of the way through its animation. Animations are therefore on
    // just for this choice, the test clock moves 80 ms into it, and they go off again before the
    // remaining waits.
    ui::AnimationDriver::setAnimationsEnabled(true);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    settle();
    time.advance(std::chrono::milliseconds(80));
    EXPECT_GT(view->popScale(track("Moon River")->id()), 1.0) << "the row's queued pop plays";
    ui::AnimationDriver::setAnimationsEnabled(false);
    // Closing the menu and sending the frame may finish in either order, so both are awaited
    // together before the frame is read.
    ASSERT_TRUE(drive([&] { return menu() == nullptr && !peer.ws().framesOfType("queue_add").isEmpty(); }));
    EXPECT_EQ(peer.ws().framesOfType("queue_add")[0].json->value("trackId", std::string()), track("Moon River")->id());
    EXPECT_TRUE(drive([&] { return QApplication::focusWidget() == view; })) << "the view has the focus back";

    // Bea's read-only library: queue entries, "Add to playlist…" and the copy (into the own library) only.
    setBeaShareLevel("read", protocol::MemberLibraryShareLevel::read);
    // Changing the viewed owner is what switches the screen to Bea's library. Her share level is
    // set before it, so the menus opened next are built for a reader.
    context.viewedLibraryOwner().set(std::optional<std::string>("bea"));
    ASSERT_TRUE(drive([&] { return showsItem(QStringLiteral("Bea's rumba")); }));
    openMenuOf(QStringLiteral("Bea's rumba"));
    EXPECT_EQ(menuLabels(), (QStringList{"Play a random song next", "Add all to queue", "Copy to…"}));
    closeMenu();
    clickItem(QStringLiteral("Bea's rumba"));
    ASSERT_TRUE(drive([&] { return showsItem(QStringLiteral("Besame")); }));
    openMenuOf(QStringLiteral("Besame"));
    EXPECT_EQ(menuLabels(), (QStringList{"Play next", "Add to queue", "Add to playlist…", "Copy to…"}));
    closeMenu();
}

// Covers the same text, only spaces, and the same text with spaces after it. All three must end
// without a request, which holds only if the answer is trimmed before it is compared and an empty
// result is dropped.
TEST_F(LibraryMenusTest, RenamingToTheSameTextOrSpacesSendsNothingANewNameDoes)
{
    screens::LibraryScreen* screen = ready();
    // Kept before any rename, because track() searches by title and would not find the song under
    // its old one afterwards.
    const std::string moonRiver = track("Moon River")->id();
    for (const QString& answer : {QStringLiteral("Moon River"), QStringLiteral("   "), QStringLiteral("Moon River  ")}) {
        run(screen->renameTrack(track("Moon River")));
        auto* field = named<QLineEdit>(QStringLiteral("promptField"));
        ASSERT_NE(field, nullptr);
        // The prompt starts from the current title in each round, which also shows that the answer
        // before it changed nothing.
        EXPECT_EQ(field->text(), "Moon River");
        field->setText(answer);
        QTest::keyClick(field, Qt::Key_Return);
        ASSERT_TRUE(drive([&] { return named<QLineEdit>(QStringLiteral("promptField")) == nullptr; }));
    }
    run(screen->renameFolder(folder(tango)));
    ASSERT_NE(named<QLineEdit>(QStringLiteral("promptField")), nullptr);
    named<QLineEdit>(QStringLiteral("promptField"))->setText(QStringLiteral("Tango"));
    QTest::keyClick(named<QLineEdit>(QStringLiteral("promptField")), Qt::Key_Return);
    settle();
    // A condition that is never met lets the event loop run to its limit. A request sent by
    // mistake gets time to arrive before the check that there is none.
    drive([] { return false; }, 5);
    // The short prefix takes in songs and folders, so one check covers all four renames above.
    EXPECT_TRUE(requests("PATCH", "/api/").empty());

    run(screen->renameTrack(track("Moon River")));
    // The spaces around the new name are there on purpose: " Moon River (live) " has to reach the
    // server as "Moon River (live)".
    named<QLineEdit>(QStringLiteral("promptField"))->setText(QStringLiteral(" Moon River (live) "));
    QTest::keyClick(named<QLineEdit>(QStringLiteral("promptField")), Qt::Key_Return);
    ASSERT_TRUE(drive([&] { return requests("PATCH", "/api/tracks/").size() == 1; }));
    EXPECT_EQ(Json::parse(requests("PATCH", "/api/tracks/")[0].body.toStdString()).value("title", std::string()), "Moon River (live)");
    EXPECT_EQ(requests("PATCH", "/api/tracks/")[0].path(), QString::fromStdString("/api/tracks/" + moonRiver));
}

// The question depends on the contents. With nothing inside, it says so and offers "Delete"; with
// one song, or one song and one subfolder, it names the counts and the button, where checked,
// becomes "Delete forever".
TEST_F(LibraryMenusTest, DeletingAFolderAsksWithWhatGoesWithIt)
{
    screens::LibraryScreen* screen = ready();
    // Empty: a tonal "Delete"; cancelled sends nothing.
    run(screen->deleteFolder(folder(tango)));
    ASSERT_TRUE(drive([&] { return alert() != nullptr; }));
    EXPECT_EQ(alertText("appAlertTitle"), "Delete \"Tango\"?");
    EXPECT_EQ(alertText("appAlertBody"), "This folder is empty.");
    EXPECT_EQ(alertButtons(), (QStringList{"Cancel", "Delete"}));
    pressAlert(QStringLiteral("Cancel"));
    EXPECT_TRUE(requests("DELETE", "/api/folders/").empty());

    // One song, no subfolder: "Delete forever".
    addSongs(tango, {"Por una cabeza"});
    run(screen->deleteFolder(folder(tango)));
    ASSERT_TRUE(drive([&] { return alert() != nullptr; }));
    EXPECT_EQ(alertText("appAlertBody"), "1 song will be permanently deleted. This cannot be undone.");
    EXPECT_EQ(alertButtons(), (QStringList{"Cancel", "Delete forever"}));
    render(QStringLiteral("menu-delete-folder"));
    pressAlert(QStringLiteral("Delete forever"));
    // Only this deletion was confirmed; the first was cancelled. The single request is therefore
    // the one for Tango.
    ASSERT_TRUE(drive([&] { return requests("DELETE", "/api/folders/").size() == 1; }));
    EXPECT_EQ(requests("DELETE", "/api/folders/")[0].path(), QString::fromStdString("/api/folders/" + tango));

    // Waltz: a song and a subfolder.
    run(screen->deleteFolder(folder(waltz)));
    // One of each gives the singular for both, joined by "and"; the part about subfolders was left
    // out above, where Tango had none.
    ASSERT_TRUE(drive([&] { return alert() != nullptr; }));
    EXPECT_EQ(alertText("appAlertBody"), "1 song and 1 subfolder will be permanently deleted. This cannot be undone.");
    pressAlert(QStringLiteral("Cancel"));
}

TEST_F(LibraryMenusTest, AddAllToQueueTakesTheFolderOwnSongsAndUndoTakesExactlyThoseBack)
{
    signIn();
    enterRoomWithBea();
    screens::LibraryScreen* screen = openPage();
    ASSERT_TRUE(drive([&] { return screen && showsItem(QStringLiteral("Tango")); }));
    log::LogCapture log;

    // Songs only in a subfolder: nothing is sent.
    const std::string nuevo = libraries.addFolder(ada, "Nuevo", tango);
    // Libertango lies one level below Tango. The notice that there are no songs shows that the
    // folder's own songs count and those of its subfolders do not.
    addSongs(nuevo, {"Libertango"});
    screen->folderActionsFor(folder(tango)).addAllToQueue(std::nullopt);
    EXPECT_TRUE(logged(log, QStringLiteral("[snackbar/info] No songs in \"Tango\" to add.")));
    EXPECT_TRUE(peer.ws().framesOfType("queue_add").isEmpty());

    // An item of Moon River that was there before stays after the undo.
    screen->addToQueue(track("Moon River"));
    ASSERT_TRUE(drive([&] { return queueLength() == 1; }));
    const std::vector<std::string> songs = addSongs(tango, {"Por una cabeza", "La cumparsita", "Moon River tango"});
    openMenuOf(QStringLiteral("Tango"));
    choose(QStringLiteral("Add all to queue"));
    // One item from before and three songs of Tango make 4. Libertango in the subfolder would make
    // it 5.
    ASSERT_TRUE(drive([&] { return queueLength() == 4; }));
    std::vector<std::string> queued;
    for (const auto& item : context.room().value()->queue())
        queued.push_back(item->track()->id());
    // The new songs follow the item already there, in the order in which they were added to the
    // folder.
    EXPECT_EQ(queued, (std::vector<std::string>{track("Moon River")->id(), songs[0], songs[1], songs[2]}));
    auto* undo = named(QStringLiteral("noticeAction"));
    ASSERT_NE(undo, nullptr);
    EXPECT_EQ(undo->text(), "Undo");
    EXPECT_TRUE(logged(log, QStringLiteral("[snackbar/success] Added \"Tango\" — 3 songs to the queue")));
    render(QStringLiteral("menu-added-folder"));
    click(undo);
    // From 4 items back to 1: the three added ones go, and the check after this makes sure that
    // the one left is Moon River.
    ASSERT_TRUE(drive([&] { return queueLength() == 1; }));
    EXPECT_EQ(context.room().value()->queue()[0]->track()->id(), track("Moon River")->id());
}

TEST_F(LibraryMenusTest, BulkDeleteOfFiveWithTwoFailingKeepsThoseSelectedOfOneEndsSelection)
{
    screens::LibraryScreen* screen = ready();
    log::LogCapture log;
    const std::vector<std::string> ids = addSongs(tango, {"A", "B", "C", "D", "E"});
    // visible() gives the songs of the open folder, so Tango has to be open and its last song
    // shown before everything is selected.
    screen->openFolder(tango, std::nullopt);
    ASSERT_TRUE(drive([&] { return showsItem(QStringLiteral("E")); }));
    screen->enterSelection();
    screen->toggleSelectAllVisible(screen->visible().tracks);
    ASSERT_EQ(screen->selection().count(), 5);
    // Prepares a server error for B and D by their exact paths, before the deletion starts. Each
    // answer serves one request: D is deleted again further down and then succeeds.
    for (const std::string& failing : {ids[1], ids[3]})
        http.queueAnswer("DELETE", QByteArray("/api/tracks/") + QByteArray::fromStdString(failing),
                         PeerHttpAnswer::json(500, R"({"message":"Disk full"})"));
    run(screen->bulkDelete());
    ASSERT_TRUE(drive([&] { return alert() != nullptr; }));
    EXPECT_EQ(alertText("appAlertTitle"), "Delete 5 songs?");
    EXPECT_EQ(alertText("appAlertBody"), "Removed from your library. This cannot be undone.");
    EXPECT_EQ(alertButtons(), (QStringList{"Cancel", "Delete"}));
    pressAlert(QStringLiteral("Delete"));
    // All five requests go out, so an error on B does not keep C, D and E from being tried.
    ASSERT_TRUE(drive([&] { return requests("DELETE", "/api/tracks/").size() == 5; }));
    ASSERT_TRUE(drive([&] { return !log.withTag(QStringLiteral("[snackbar/error]")).isEmpty(); }));
    const QString notice = log.withTag(QStringLiteral("[snackbar/error]"))[0];
    // Only the start is fixed: 5 songs less the 2 that failed leaves 3 deleted. The reason after
    // the dash is not compared.
    EXPECT_TRUE(notice.startsWith(QStringLiteral("[snackbar/error] Deleted 3 of 5 songs — "))) << notice.toStdString();
    EXPECT_TRUE(screen->selection().active());
    // B and D stay selected so that the user can try them again; the deleted ones have left the
    // selection.
    EXPECT_EQ(screen->selection().selectedIds(), (std::vector<std::string>{ids[1], ids[3]}));

    // One song: the singular question, the logged outcome, selection mode over.
    screen->toggleSelected(ids[1]);
    ASSERT_EQ(screen->selection().count(), 1);
    run(screen->bulkDelete());
    ASSERT_TRUE(drive([&] { return alert() != nullptr; }));
    EXPECT_EQ(alertText("appAlertTitle"), "Delete 1 song?");
    pressAlert(QStringLiteral("Delete"));
    EXPECT_TRUE(logged(log, QStringLiteral("[snackbar/info] Deleted 1 song.")));
    EXPECT_FALSE(screen->selection().active());
}

TEST_F(LibraryMenusTest, SelectAllInAFolderTogglesItsSongsAndKeepsOtherFoldersSelections)
{
    screens::LibraryScreen* screen = ready();
    const std::vector<std::string> ids = addSongs(tango, {"A", "B"});
    screen->enterSelection();
    const std::string moonRiver = track("Moon River")->id();
    screen->toggleSelected(moonRiver);
    screen->openFolder(tango, std::nullopt);
    ASSERT_TRUE(drive([&] { return showsItem(QStringLiteral("B")); }));
    screen->toggleSelected(ids[0]);
    // A is selected and B is not, so this call adds what is missing: Moon River, A and B make 3.
    // The next call finds both shown songs selected and removes just those two.
    screen->toggleSelectAllVisible(screen->visible().tracks);
    EXPECT_EQ(screen->selection().count(), 3) << "one shown song was not selected: all are added";
    screen->toggleSelectAllVisible(screen->visible().tracks);
    EXPECT_EQ(screen->selection().selectedIds(), std::vector<std::string>{moonRiver});
    // Moon River is not in the open folder, so the selected songs are looked up beyond what is
    // shown.
    EXPECT_EQ(screen->selectedTracks().size(), 1u);
    screen->exitSelection();
    EXPECT_FALSE(screen->selection().active());
    EXPECT_EQ(screen->selection().count(), 0);
}

TEST_F(LibraryMenusTest, TempoReanalysesOfTheOwnLibraryAFolderAndASongWithTheirNotices)
{
    signIn();
    enterRoomWithBea();
    screens::LibraryScreen* screen = openPage();
    ASSERT_TRUE(drive([&] { return screen && showsItem(QStringLiteral("Waltz")); }));
    log::LogCapture log;

    // The own library: confirmed, then the count of its uploaded songs.
    run(screen->reanalyzeBpm());
    // The library-wide and folder re-analyses ask first, while the one for a single song, further
    // down, starts without a question.
    ASSERT_TRUE(drive([&] { return alert() != nullptr; }));
    EXPECT_EQ(alertText("appAlertTitle"), "Re-analyze BPM?");
    EXPECT_EQ(alertButtons(), (QStringList{"Cancel", "Re-analyze"}));
    pressAlert(QStringLiteral("Re-analyze"));
    EXPECT_TRUE(logged(log, QStringLiteral("[snackbar/info] Cleared and re-analyzing 1 song. BPMs will fill back in as each one finishes.")));
    // Already running: the folder's and the song's own texts.
    libraries.setReanalysisRunning(true);
    run(screen->reanalyzeFolderBpm(folder(waltz)));
    ASSERT_TRUE(drive([&] { return alert() != nullptr; }));
    EXPECT_EQ(alertText("appAlertTitle"), "Re-analyze BPM in \"Waltz\"?");
    pressAlert(QStringLiteral("Re-analyze"));
    EXPECT_TRUE(logged(log, QStringLiteral("[snackbar/info] A BPM re-analysis is already running — BPMs are filling in.")));
    run(screen->reanalyzeTrackBpm(track("Moon River")));
    EXPECT_TRUE(logged(log, QStringLiteral("[snackbar/info] A BPM re-analysis is already running — try again when it finishes.")));
    // Back to idle, so the same call for the same song now gives the notice that it has started.
    libraries.setReanalysisRunning(false);
    run(screen->reanalyzeTrackBpm(track("Moon River")));
    EXPECT_TRUE(logged(log, QStringLiteral("[snackbar/info] Re-analyzing \"Moon River\" — the BPM will fill back in shortly.")));
    // The folder and song runs use paths of their own, so the library-wide one was called exactly
    // once, by the first step.
    EXPECT_EQ(requests("POST", "/api/library/reanalyze-bpm").size(), 1u);

}

TEST_F(LibraryMenusTest, WhileAMembersWritableLibraryShowsTheLibraryWideReanalysisDoesNothingHerFolderCarriesHerAsOwner)
{
    signIn();
    // Builds the room by hand, because Bea has to join with the "write" level from the start. The
    // library share and her entry in the member list are set separately, both for this room's id.
    context.connection().createRoom("Friday");
    ASSERT_TRUE(drive([&] { return context.room().value() != nullptr; }));
    roomId = context.room().value()->id();
    libraries.shareWithRoom("bea", roomId, true);
    peer.rooms().edit(roomId, [](PeerRoomModel::RoomData& room) {
        room.members.push_back(
            {.userId = "bea", .displayName = "Bea", .connId = "conn-bea", .deviceId = "device-bea", .libraryShareLevel = "write"});
    });
    ASSERT_TRUE(drive([&] { return context.room().value() && context.room().value()->members().size() == 2; }));
    screens::LibraryScreen* screen = openPage();
    ASSERT_TRUE(drive([&] { return screen && showsItem(QStringLiteral("Waltz")); }));
    log::LogCapture log;
    context.viewedLibraryOwner().set(std::optional<std::string>("bea"));
    // Her rows being shown is not enough: the folder action below needs the write access, so both
    // are awaited.
    ASSERT_TRUE(drive([&] { return showsItem(QStringLiteral("Bea's rumba")) && screen->canWrite(); }));
    EXPECT_FALSE(screen->showsOwnLibrary());
    run(screen->reanalyzeBpm());
    // Gives a question or a request time to appear before the checks that neither did.
    drive([] { return false; }, 5);
    EXPECT_EQ(alert(), nullptr) << "no question while a member's library is shown";
    EXPECT_TRUE(requests("POST", "/api/library/reanalyze-bpm").empty());

    // Takes the folder from what the screen shows, as it belongs to Bea's library and not to
    // Ada's.
    run(screen->reanalyzeFolderBpm(screen->visible().folders.at(0)));
    ASSERT_TRUE(drive([&] { return alert() != nullptr; }));
    pressAlert(QStringLiteral("Re-analyze"));
    EXPECT_TRUE(logged(log, QStringLiteral("[snackbar/info] Re-analyzing 1 song — BPMs will fill back in as each one finishes.")));
    const auto folderCalls = requests("POST", QStringLiteral("/api/folders/") + QString::fromStdString(rumba));
    ASSERT_EQ(folderCalls.size(), 1u);
    // The path names only the folder. The owner and the room through which it is shared travel as
    // query values.
    EXPECT_EQ(folderCalls[0].queryValue(QStringLiteral("ownerId")), QStringLiteral("bea"));
    EXPECT_EQ(folderCalls[0].queryValue(QStringLiteral("roomId")), QString::fromStdString(roomId));
}

// The move picker and the folder share dialog reach the own library only: while Bea's writable
// library shows, neither menu offers them and the selection bar's move opens no picker.
TEST_F(LibraryMenusTest, AMembersWritableLibraryOffersNoMoveAndNoSharingTheBulkMoveOpensNoPicker)
{
    signIn();
    enterRoomWithBea();
    libraries.shareWithRoom("bea", roomId, true);
    setBeaShareLevel("write", protocol::MemberLibraryShareLevel::write);
    screens::LibraryScreen* screen = openPage();
    ASSERT_TRUE(drive([&] { return screen && showsItem(QStringLiteral("Waltz")); }));
    const auto pickerShown = [&] { return named<QWidget>(QStringLiteral("librarySourcePicker")) != nullptr; };
    // The own library: the song's move opens the picker.
    run(screen->moveTrackMenu(track("Moon River")));
    ASSERT_TRUE(drive(pickerShown));
    for (auto* overlay : root.findChildren<ui::ModalOverlay*>())
        if (!overlay->isClosed())
            overlay->dismiss();
    ASSERT_TRUE(drive([&] { return !pickerShown(); }));

    context.viewedLibraryOwner().set(std::optional<std::string>("bea"));
    ASSERT_TRUE(drive([&] { return showsItem(QStringLiteral("Bea's rumba")) && screen->canWrite(); }));
    openMenuOf(QStringLiteral("Bea's rumba"));
    // Compared with Ada's own folder menu, "Move to…" and "Share folder…" are missing and the rest
    // is the same.
    EXPECT_EQ(menuLabels(), (QStringList{"Play a random song next", "Add all to queue", "Copy to…", "—", "Rename", "Set target BPM…",
                                         "Customize art…", "Re-analyze BPM", "—", "Delete"}));
    closeMenu();
    clickItem(QStringLiteral("Bea's rumba"));
    ASSERT_TRUE(drive([&] { return showsItem(QStringLiteral("Besame")); }));
    openMenuOf(QStringLiteral("Besame"));
    const QStringList song = menuLabels();
    EXPECT_TRUE(song.contains("Rename")) << "her library may be edited";
    EXPECT_FALSE(song.contains("Move to…"));
    closeMenu();

    screen->enterSelection();
    screen->toggleSelectAllVisible(screen->visible().tracks);
    ASSERT_EQ(screen->selection().count(), 1);
    settle();
    EXPECT_EQ(named(QStringLiteral("selectionMove")), nullptr) << "no move in the selection bar";
    EXPECT_NE(named(QStringLiteral("selectionDelete")), nullptr);
    // Calls the handler directly, since the bar has no button for it. The handler itself has to
    // refuse as well, for callers that do not come through the bar.
    run(screen->bulkMoveSelected());
    drive([] { return false; }, 5);
    EXPECT_FALSE(pickerShown());
    EXPECT_TRUE(requests("PATCH", "/api/tracks/").empty());
    // Nothing was moved, so the selection must remain for another action.
    EXPECT_TRUE(screen->selection().active());
}

// A bulk add that the session could not send keeps the selection for another try.
TEST_F(LibraryMenusTest, ABulkAddThatDidNotGoOutKeepsTheSelection)
{
    signIn();
    enterRoomWithBea();
    screens::LibraryScreen* screen = openPage();
    ASSERT_TRUE(drive([&] { return screen && showsItem(QStringLiteral("Waltz")); }));
    const std::string moonRiver = track("Moon River")->id();
    screen->enterSelection();
    screen->toggleSelected(moonRiver);
    log::LogCapture log;
    // The peer stops welcoming before the connection drops. In the other order a quick reconnect
    // could make the session ready again, and the add would go out.
    peer.ws().setAutoWelcome(false);
    peer.ws().lastConnection()->drop();
    ASSERT_TRUE(drive([&] { return context.connection().value().status() != Status::ready; }));
    ASSERT_NE(context.room().value(), nullptr) << "the room is still shown";
    screen->bulkAddToQueue();
    EXPECT_TRUE(logged(log, QStringLiteral("[snackbar/error] Not connected to the room — the change wasn't saved.")));
    EXPECT_TRUE(screen->selection().active());
    EXPECT_EQ(screen->selection().selectedIds(), std::vector<std::string>{moonRiver});
}

// The screen returns a function that builds the button, or an empty one when there is nothing to
// offer. The steps change one condition at a time: the room, selection mode, and a folder without
// songs.
TEST_F(LibraryMenusTest, TheRandomSongButtonOnlyInARoomOutsideSelectionWithSongsToDrawFrom)
{
    screens::LibraryScreen* screen = ready();
    EXPECT_FALSE(screen->randomSongButton()) << "outside a room";
    enterRoomWithBea();
    ASSERT_TRUE(drive([&] { return screen->inRoom(); }));
    ASSERT_TRUE(screen->randomSongButton()) << "the top level holds a song";
    screen->enterSelection();
    EXPECT_FALSE(screen->randomSongButton()) << "in selection mode";
    screen->exitSelection();
    screen->openFolder(tango, std::nullopt);
    ASSERT_TRUE(drive([&] { return screen->folderId() == tango; }));
    EXPECT_FALSE(screen->randomSongButton()) << "nothing in Tango's subtree";
    screen->openFolder(waltz, std::nullopt);
    ASSERT_TRUE(drive([&] { return screen->folderId() == waltz; }));
    const auto make = screen->randomSongButton();
    ASSERT_TRUE(make);
    // The test calls the builder itself, so the button stands apart from the one in the page and
    // is deleted at the end.
    QWidget* button = make(false, screen);
    auto* random = qobject_cast<ui::RandomSongButton*>(button);
    ASSERT_NE(random, nullptr);
    ASSERT_NE(random->mainHalf(), nullptr);
    EXPECT_EQ(random->mainHalf()->accessibleName(), ui::randomSongMainLabel(QStringLiteral("Waltz")));
    click(random->mainHalf());
    ASSERT_TRUE(drive([&] { return !peer.ws().framesOfType("queue_add_random").isEmpty(); }));
    // The draw is left to the server: the frame names the folder and not a song.
    EXPECT_EQ(peer.ws().framesOfType("queue_add_random")[0].json->value("folderId", std::string()), waltz);
    delete button;
}

// The room's Music place at 1280×800: a song's "Correct BPM…" tapped to 120 and saved; Tango's
// "Add all to queue" fills the queue panel and "Undo" empties it.
TEST_F(LibraryMenusTest, JourneyInTheRoomsMusicCorrectsATempoByTappingAndQueuesAFolderWithUndo)
{
    signIn();
    context.connection().createRoom("Friday");
    // Waits until the home page shows the room's body, because the navigation to Music is part of
    // the room.
    ASSERT_TRUE(drive([&] {
        auto* home = qobject_cast<screens::HomeScreen*>(root.page());
        return home && home->body() == screens::HomeBody::room && context.room().value();
    }));
    // The size is set before Music is opened, since a change of layout width later would replace
    // the widgets that the test works with.
    root.resize(1280, 800);
    addSongs(tango, {"Por una cabeza", "La cumparsita", "El choclo"});
    click(named(QStringLiteral("roomNav-Music")));
    ASSERT_TRUE(drive([&] { return embedded() != nullptr && showsItem(QStringLiteral("Tango")); }));

    clickItem(QStringLiteral("Waltz"));
    ASSERT_TRUE(drive([&] { return showsItem(QStringLiteral("Moon River")); }));
    openMenuOf(QStringLiteral("Moon River"));
    choose(QStringLiteral("Correct BPM…"));
    ASSERT_TRUE(drive([&] { return named(QStringLiteral("correctBpmTap")) != nullptr; }));
    QAbstractButton* tap = named(QStringLiteral("correctBpmTap"));
    // Ten taps have nine gaps of 500 ms between them, and 60000 / 500 gives 120 beats per minute.
    // The clock does not move before the first tap, which has no gap to measure.
    for (int i = 0; i < 10; ++i) {
        if (i)
            time.advance(500ms);
        click(tap);
    }
    EXPECT_EQ(named<QLineEdit>(QStringLiteral("correctBpmField"))->text(), "120");
    click(named(QStringLiteral("correctBpmSave")));
    ASSERT_TRUE(drive([&] { return requests("PATCH", "/api/tracks/").size() == 1; }));
    // The whole body is compared, so the correction sends the tempo and no other field of the
    // song.
    EXPECT_EQ(Json::parse(requests("PATCH", "/api/tracks/")[0].body.toStdString()).dump(), R"({"manualBpm":120.0})");
    // The request alone does not show the result; this waits until the changed song is back in the
    // library model.
    ASSERT_TRUE(drive([&] { return track("Moon River")->manualBpm() == 120.0; }));

    // Waltz is still open, and Tango's row is only on the top level.
    embedded()->goHome();
    ASSERT_TRUE(drive([&] { return showsItem(QStringLiteral("Tango")); }));
    openMenuOf(QStringLiteral("Tango"));
    choose(QStringLiteral("Add all to queue"));
    screens::QueuePanel* panel = nullptr;
    // Panels that are not shown can also be among the children, so the visible one is taken.
    for (auto* candidate : root.findChildren<screens::QueuePanel*>())
        if (candidate->isVisible())
            panel = candidate;
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(drive([&] { return queueLength() == 3; }));
    // At this size only: a window crossing a layout width builds the room's places anew.
    EXPECT_TRUE(root.grab().save(QDir(outputDir()).filePath(QStringLiteral("library-journey-folder-queued-1280x800.png"))));
    // The queue was empty before the folder was added, so undoing its three songs takes it from 3
    // to 0.
    click(named(QStringLiteral("noticeAction")));
    ASSERT_TRUE(drive([&] { return queueLength() == 0; }));

    // From inside a folder, "Library actions" → "Erase library…" → "ERASE": all goes, back at the top.
    clickItem(QStringLiteral("Waltz"));
    ASSERT_TRUE(drive([&] { return showsItem(QStringLiteral("Moon River")); }));
    click(named(QStringLiteral("libraryActionsMenu")));
    ASSERT_TRUE(drive([&] { return menu() != nullptr; }));
    choose(QStringLiteral("Erase library…"));
    ASSERT_TRUE(drive([&] { return named<QLineEdit>(QStringLiteral("eraseLibraryField")) != nullptr; }));
    // The word is entered before the confirm button is clicked, as the dialog asks for it as a
    // safeguard.
    named<QLineEdit>(QStringLiteral("eraseLibraryField"))->setText(QStringLiteral("ERASE"));
    click(named(QStringLiteral("eraseLibraryConfirm")));
    ASSERT_TRUE(drive([&] { return requests("DELETE", "/api/library").size() == 1; }));
    // The folders disappear only when the update has arrived, so this is awaited before checking
    // that the screen has left the erased folder.
    ASSERT_TRUE(drive([&] { return context.library().value()->folders().empty(); }));
    EXPECT_FALSE(embedded()->folderId().has_value()) << "back at the top";
    EXPECT_FALSE(showsItem(QStringLiteral("Waltz")));
}

} // namespace
} // namespace fc::test
