// The import sheet: its rules without widgets (from tables), and the sheet itself in the root view
// signed in to the test peer: what opening pastes and shows, the folder remembered per user, the
// folder tree over orphans and loops, the names and Tab order of its controls, and the journey from
// the Music page to the import request and its notice. Renders the sheet at each window class.
#include "app/app_context.h"
#include "app/floorcast_app.h"
#include "app/link_import.h"
#include "../plans/plan_test_support.h"
#include "peer/http/http_server.h"
#include "peer/models/library_model.h"
#include "peer/http/one_port_front.h"
#include "peer/test_peer.h"
#include "screens/home/room_view.h"
#include "screens/import/import_folder_tree.h"
#include "screens/import/import_rules.h"
#include "screens/import/import_sheet.h"
#include "state/last_import_folder.h"
#include "test_support.h"
#include "ui/components/app_segmented_choice.h"
#include "ui/overlays/app_menu.h"
#include "ui/overlays/app_sheet.h"
#include "ui/navigation/route_stack.h"
#include "ui/plan/plan_controls.h"
#include "util/detached_task.h"
#include "util/log.h"
#include "util/store/in_memory_secure_store.h"
#include "virtual_time.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include "ui/overlays/app_menu.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace fc {
namespace {

using protocol::Json;
using screens::ImportDestination;
using screens::ImportRequest;
using screens::ImportSheetBody;
using screens::ImportSheetState;

// The three links differ in what the rules do with them: the Spotify playlist may keep its sync
// switch, while the YouTube playlist loses it. The song stands for a single track, for which the
// sheet offers no switch.
const QString kSpotifyPlaylist = QStringLiteral("https://open.spotify.com/playlist/37i9dQZF1DX4sWSpwq3LiO");
const QString kYouTubeSong = QStringLiteral("https://youtu.be/dQw4w9WgXcQ");
const QString kYouTubePlaylist = QStringLiteral("https://www.youtube.com/playlist?list=PL1");

// ---- the rules ------------------------------------------------------------------------------------

TEST(ImportSheetRules, ImportIsEnabledAndTheRequestBuiltByTheRules)
{
    // Import may depend on whether there is a room, so both states are passed to the same
    // functions. The optional without a value stands for a user outside a room.
    const std::optional<QString> room = QStringLiteral("r1");
    const std::optional<QString> noRoom;
    struct Case {
        const char* name;
        // The rows set just the fields that matter, and the rest keep the state's defaults. The
        // default destination is the library: the row "a link into the library" names none and is
        // enabled without a room.
        ImportSheetState state;
        std::optional<QString> roomId;
        bool enabled;
    };
    // Neighbouring rows change one thing at a time. The same song aimed at the queue is refused
    // with noRoom and accepted with room, and the same open new folder is refused while its name
    // is blank and accepted as "Tangos".
    const Case cases[] = {
        {"an unrecognised link", {.url = QStringLiteral("https://example.com/x")}, room, false},
        {"a blank link", {.url = QStringLiteral("   ")}, room, false},
        {"a link into the library", {.url = kYouTubeSong}, noRoom, true},
        {"the queue outside a room", {.url = kYouTubeSong, .destination = ImportDestination::queue}, noRoom, false},
        {"the queue in a room", {.url = kYouTubeSong, .destination = ImportDestination::queue}, room, true},
        {"an open, empty new folder", {.url = kYouTubeSong, .newFolderName = QStringLiteral("  "), .newFolderOpen = true}, room, false},
        {"an open, empty new folder, for the queue too",
         {.url = kYouTubeSong, .destination = ImportDestination::queue, .newFolderOpen = true}, room, false},
        {"a named new folder", {.url = kYouTubeSong, .newFolderName = QStringLiteral("Tangos"), .newFolderOpen = true}, room, true},
    };
    // EXPECT with the row's name lets the remaining rows run after a failure, and tells which one
    // failed.
    for (const Case& c : cases)
        EXPECT_EQ(screens::importEnabled(c.state, c.roomId), c.enabled) << c.name;

    // The queue takes only the link, whatever the library side holds.
    const ImportRequest queued = screens::buildImportRequest({.url = QStringLiteral("  ") + kSpotifyPlaylist + QStringLiteral("\n"),
                                                              .newFolderName = QStringLiteral("Tangos"),
                                                              .destination = ImportDestination::queue,
                                                              .folderId = "f1",
                                                              .newFolderOpen = true,
                                                              .keepInSync = true},
                                                             room);
    // The state held the link with two blanks before it and a line break after it, so equality
    // here shows that the request carries the trimmed link.
    EXPECT_EQ(queued.url, kSpotifyPlaylist);
    ASSERT_TRUE(std::holds_alternative<ImportTargetQueue>(queued.target));
    EXPECT_EQ(std::get<ImportTargetQueue>(queued.target).roomId, QStringLiteral("r1"));
    // The state asked for sync on a real Spotify playlist, so the link alone would have allowed
    // it. The queue target is what turns it off, and it drops the folder name in the same way.
    EXPECT_FALSE(queued.keepInSync);
    EXPECT_EQ(queued.newFolderName, std::nullopt);

    // Into the library: the folder, a trimmed new folder name, keep-in-sync only for a Spotify playlist.
    const ImportRequest filed = screens::buildImportRequest(
        {.url = kSpotifyPlaylist, .newFolderName = QStringLiteral(" Tangos "), .folderId = "f1", .newFolderOpen = true, .keepInSync = true},
        room);
    ASSERT_TRUE(std::holds_alternative<ImportTargetLibrary>(filed.target));
    EXPECT_EQ(std::get<ImportTargetLibrary>(filed.target).folderId, QStringLiteral("f1"));
    EXPECT_TRUE(filed.keepInSync);
    EXPECT_EQ(filed.newFolderName, QStringLiteral("Tangos"));
    // The same switch value as in the request above, but with a YouTube playlist: being a playlist
    // is not enough, the platform counts too.
    const ImportRequest leftOn = screens::buildImportRequest({.url = kYouTubePlaylist, .keepInSync = true}, room);
    EXPECT_FALSE(leftOn.keepInSync) << "a switch left on from a Spotify playlist";
    EXPECT_EQ(std::get<ImportTargetLibrary>(leftOn.target).folderId, std::nullopt);
    // "Queue" chosen without a room still files into the library.
    EXPECT_TRUE(std::holds_alternative<ImportTargetLibrary>(
        screens::buildImportRequest({.url = kYouTubeSong, .destination = ImportDestination::queue}, noRoom).target));
}

TEST(ImportSheetRules, TextsPasteStartingFolderAndTreeHeight)
{
    // The folder sentence needs both a playlist and the library as destination. The checks below
    // take away one of the two each time, and only the kind of link is left in the text.
    const ImportLink playlist{ImportKind::playlist, ImportPlatform::spotify};
    EXPECT_EQ(screens::importDetectedText(playlist, ImportDestination::library),
              QStringLiteral("Spotify playlist \u00b7 It gets a folder of its own, named after it."));
    EXPECT_EQ(screens::importDetectedText(playlist, ImportDestination::queue), QStringLiteral("Spotify playlist"));
    EXPECT_EQ(screens::importDetectedText({ImportKind::song, ImportPlatform::youtube}, ImportDestination::library),
              QStringLiteral("YouTube song"));
    // A blank field gives no error although Import is off for it. The sheet therefore opens
    // without a complaint, and the message waits for text that is not a link.
    EXPECT_EQ(screens::importLinkError(QStringLiteral("nope")), QStringLiteral("Not a Spotify, YouTube, Apple Music or Deezer link"));
    EXPECT_EQ(screens::importLinkError(QStringLiteral("  ")), std::nullopt);
    // What is pasted is the trimmed link, or nothing when the text is not recognised. The nullopt
    // lets the caller leave the field as it was.
    EXPECT_EQ(screens::importPasteText(QStringLiteral(" ") + kYouTubeSong + QStringLiteral(" ")), kYouTubeSong);
    EXPECT_EQ(screens::importPasteText(QStringLiteral("hello")), std::nullopt);

    // Uses the id as the name too, as the preselection looks folders up by id and the name plays
    // no part in these checks.
    const auto folder = [](const std::string& id) {
        return std::make_shared<const protocol::Folder>(protocol::Folder::Fields{.id = id, .userId = "u", .name = id});
    };
    const protocol::PtrList<protocol::Folder> folders{folder("a"), folder("b")};
    using Id = std::optional<std::string>;
    // The first id wins while it is in the folder list, then the second, and with neither there
    // the top level is left, written as an empty optional. An id whose folder has been deleted is
    // thus passed over instead of being sent on.
    EXPECT_EQ(screens::importPreselection("a", "b", folders), Id("a"));
    EXPECT_EQ(screens::importPreselection("gone", "b", folders), Id("b"));
    EXPECT_EQ(screens::importPreselection("gone", "gone too", folders), Id());
    EXPECT_EQ(screens::importPreselection(std::nullopt, std::nullopt, folders), Id());

    // The three figures fit three tenths of the window's height, held between 160 and 320: 400
    // gives 120 and is raised to 160, 844 gives 253.2 and becomes 253, 1600 gives 480 and is cut
    // to 320.
    EXPECT_EQ(screens::importTreeHeight(400), 160);
    EXPECT_EQ(screens::importTreeHeight(844), 253);
    EXPECT_EQ(screens::importTreeHeight(1600), 320);
}

// ---- the sheet in the root view -------------------------------------------------------------------

class ImportSheetTest : public ::testing::Test {
protected:
    // Brings every test to a signed-in user with three folders. The order matters: the front must
    // listen before its address is given to the context, the models are joined before anybody
    // signs in, and the user's id, needed to add folders, exists once the connection is ready.
    void SetUp() override
    {
        ASSERT_TRUE(front.listen());
        // The journey test counts the import requests and parses their bodies afterwards, so the
        // server has to hold on to them.
        http.setKeepRequests(true);
        libraries.pushStatesOver(peer.ws());
        libraries.setRooms(&peer.rooms());
        peer.rooms().setLibrary(&libraries);
        context.serverUrl().update(front.wsUrl().toString());
        root.resize(800, 1000);
        root.show();
        // The sign-in runs detached while the wait below turns the event loop. qWaitFor measures
        // real time, whereas drive() is handed the fixture's virtual time.
        startDetached(context.connection().connect(Session::dev(QStringLiteral("Ana"))), QStringLiteral("sign-in"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return context.connection().value().status() == Status::ready; }, 10000));
        user = context.connection().value().user()->id();
        // Rumba is given the id that the line before it returned, so Latin has to be added first.
        // Ballroom stays at the top level, which leaves Latin as the one folder with a child.
        libraries.batch([&] {
            latin = libraries.addFolder(user, "Latin");
            rumba = libraries.addFolder(user, "Rumba", latin);
            ballroom = libraries.addFolder(user, "Ballroom");
        });
        // open() reads the folders through the context's library without a null check, so the
        // setup ends only when the library has arrived with its three folders.
        ASSERT_TRUE(QTest::qWaitFor([&] { return context.library().value() && context.library().value()->folders().size() == 3; }, 10000));
    }

    // Waits for the room's state and for its page, since the sheet reads the first and the tests
    // act on the second. The id is kept for comparison with the request that is sent.
    void joinRoom()
    {
        roomId = peer.rooms().addRoom("Friday", "device-elsewhere");
        context.connection().joinRoom(roomId);
        ASSERT_TRUE(QTest::qWaitFor([&] { return context.room().value() != nullptr && view() != nullptr; }, 10000));
        settle();
    }

    screens::RoomView* view() const { return root.findChild<screens::RoomView*>(QStringLiteral("roomView")); }

    void settle() { test::settle(); }
    // Gives up after the given number of steps and returns false, so callers wrap it in
    // ASSERT_TRUE to stop at a condition that did not come about.
    bool drive(const std::function<bool()>& done, int steps = 120) { return test::drive(time, done, steps); }

    // The open sheet's body (a closed one may wait for its exit to end).
    ImportSheetBody* body() const { return named<ImportSheetBody>(QStringLiteral("importSheetBody")); }
    // Returns the first visible match, or null when the widget is missing or merely hidden. A
    // comparison with nullptr in the tests therefore means "not shown", and a name shared by
    // several rows yields the first of them on screen.
    template <class W = QAbstractButton>
    W* named(const QString& objectName) const
    {
        for (W* widget : root.findChildren<W*>(objectName)) {
            if (widget->isVisible())
                return widget;
        }
        return nullptr;
    }

    // Opens the sheet with the context's inputs and a clipboard that counts its reads.
    void open(std::optional<std::string> preselect = std::nullopt, std::optional<QString> initialLink = std::nullopt,
              bool readClipboard = true, std::optional<protocol::PtrList<protocol::Folder>> folders = std::nullopt)
    {
        // The inputs are those the app builds for itself, with the clipboard alone replaced. What
        // the test sees of rooms and remembered folders thus passes through the app's own wiring.
        screens::ImportSheetInputs inputs = app::linkImportInputs(context).sheet;
        inputs.readClipboard = [this]() -> QCoro::Task<std::optional<QString>> {
            // The read is counted first, then the hook runs, and the text is copied last. A hook
            // can therefore act on the sheet before the answer arrives, or change the text that is
            // about to be given.
            ++clipboardReads;
            if (beforeClipboardAnswers)
                beforeClipboardAnswers();
            // A copy: the task's promise moves from what it is given.
            std::optional<QString> text = clipboard;
            co_return text;
        };
        // Clears what an earlier sheet of the same test left behind. Otherwise close() could find
        // `closed` already true, and a check of the result could pass on the previous request.
        result.reset();
        closed = false;
        // The lambda captures nothing and takes what it needs as parameters. A coroutine copies
        // its parameters into its frame, while captures stay in the lambda object, which is gone
        // when open() returns and the sheet is still waiting.
        const auto run = [](ImportSheetTest* self, screens::ImportSheetInputs in, std::optional<std::string> pre,
                            protocol::PtrList<protocol::Folder> offered, std::optional<QString> link, bool read) -> QCoro::Task<> {
            self->result = co_await screens::showImportSheet(&self->root, in, pre, offered, link, read);
            // Set after the result has been stored, so a test that sees `closed` can read `result`
            // at once.
            self->closed = true;
        };
        // The argument of value_or is evaluated even when folders are passed in, so the context's
        // library must be loaded in either case.
        startDetached(run(this, inputs, preselect, folders.value_or(context.library().value()->folders()), initialLink, readClipboard),
                      QStringLiteral("import sheet"));
        ASSERT_TRUE(drive([&] { return body() != nullptr; }));
    }

    // "Import from URL…" of the library toolbar's add menu.
    void importFromLink()
    {
        // The add menu waits while a library operation (an import) runs.
        QAbstractButton* add = nullptr;
        ASSERT_TRUE(drive([&] {
            add = named(QStringLiteral("libraryAddButton"));
            return add && add->isEnabled();
        }));
        QTest::mouseClick(add, Qt::LeftButton);
        // Stays null until a visible entry with this label turns up in one of the polls. The
        // assertion leaves the function on a timeout, before the pointer is used.
        ui::AppMenuEntry* entry = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] {
            for (ui::AppMenuEntry* item : root.findChildren<ui::AppMenuEntry*>())
                if (item->isVisible() && item->item().label == QStringLiteral("Import from URL…"))
                    entry = item;
            return entry != nullptr;
        }, 2000));
        entry->choose();
        settle();
    }

    // A click on a disabled button would do nothing and the test would fail somewhere later, so
    // both conditions are checked first. A failed ASSERT leaves this helper alone; the calling
    // test goes on.
    void press(const QString& objectName)
    {
        QAbstractButton* button = named(objectName);
        ASSERT_NE(button, nullptr) << objectName.toStdString();
        ASSERT_TRUE(button->isEnabled()) << objectName.toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
        settle();
    }

    // Closes the sheet with the button, and waits for it to leave the screen.
    void close(const QString& button)
    {
        // Suits sheets started by open(), whose coroutine sets `closed`. A sheet opened through
        // the menu does not touch the flag, so the journey test presses the button and waits for
        // the body itself.
        press(button);
        ASSERT_TRUE(drive([&] { return closed && body() == nullptr; }));
    }
    void submit() { close(QStringLiteral("importSubmit")); }

    // Reads the store directly under the user's key, past the class that writes it. A missing key
    // gives nullopt, which tells a forgotten folder from one saved with an empty value.
    std::optional<QString> stored() const
    {
        return store.values().contains(LastImportFolder::keyFor(user))
                   ? std::optional<QString>(store.values().value(LastImportFolder::keyFor(user)))
                   : std::nullopt;
    }

    // Gives the rows in their order on screen, with a star after the chosen one: "Latin*" is
    // checked, "Rumba" is not. With the tree closed the list is empty.
    QStringList treeRows() const
    {
        QStringList names;
        if (auto* tree = named<screens::ImportFolderTree>(QStringLiteral("importFolderTree"))) {
            for (screens::ImportTreeRow* row : tree->rows())
                names << row->accessibleName() + (row->isChecked() ? QStringLiteral("*") : QString());
        }
        return names;
    }

    void render(const QString& name)
    {
        // Each size is settled before it is grabbed, so the layout has followed the resize. The
        // window then goes back to 800 by 1000, since the calling test carries on with the same
        // sheet.
        for (const QSize size : {QSize(390, 844), QSize(800, 1000), QSize(1280, 800), QSize(1600, 1000)}) {
            root.resize(size);
            settle();
            QDir().mkpath(test::outputDir());
            EXPECT_TRUE(root.grab().save(
                QDir(test::outputDir()).filePath(QStringLiteral("import-%1-%2x%3.png").arg(name).arg(size.width()).arg(size.height()))));
        }
        root.resize(800, 1000);
        settle();
    }

    // The order of these members is part of the setup: the models and the front take references to
    // the peer and the server, so those come first, and they are destroyed last.
    test::TestPeer peer;
    test::PeerHttpServer http;
    test::PeerLibraryModel libraries{http};
    test::OnePortFront front{peer.ws(), http};
    // The context owns both objects through the unique_ptrs below, and these references merely
    // keep them reachable for the tests. They must be declared before the context, which takes
    // their addresses, and must not be deleted here.
    test::VirtualTime& time = *new test::VirtualTime;
    InMemorySecureStore& store = *new InMemorySecureStore;
    AppContext context{std::unique_ptr<Scheduler>(&time), std::unique_ptr<SecureStore>(&store)};
    // Declared after the context it refers to, so it is destroyed before it.
    app::FloorcastApp root{context};
    std::string user, latin, rumba, ballroom, roomId;
    std::optional<QString> clipboard;
    // Stays set for later openings in the same test until it is replaced.
    std::function<void()> beforeClipboardAnswers;
    int clipboardReads = 0;
    std::optional<ImportRequest> result;
    bool closed = false;
};

// Rumba is remembered while the caller passes Ballroom, so the folder shown tells which of the two
// won. The sheet is then sent to the queue, and a second one is opened with a link of its own.
TEST_F(ImportSheetTest, OpeningInARoomPastesARecognisedClipboardLinkAndStartsAtTheRememberedFolder)
{
    joinRoom();
    startDetached(context.lastImportFolder().set(user, rumba), QStringLiteral("remember"));
    // The folder is saved by a detached task, so the test waits until the store holds it before it
    // opens the sheet.
    ASSERT_TRUE(drive([&] { return stored().has_value(); }));
    clipboard = QStringLiteral("  ") + kSpotifyPlaylist + QStringLiteral(" ");
    open(ballroom);
    ASSERT_TRUE(drive([&] { return body()->linkField()->text() == kSpotifyPlaylist; }));
    EXPECT_EQ(named<QLabel>(QStringLiteral("importDetected"))->text(),
              QStringLiteral("Spotify playlist \u00b7 It gets a folder of its own, named after it."));
    EXPECT_EQ(named(QStringLiteral("importFolderField"))->accessibleDescription(), QStringLiteral("Latin \u203a Rumba"));
    ui::PlanSwitch* sync = named<ui::PlanSwitch>(QStringLiteral("importKeepInSync"));
    ASSERT_NE(sync, nullptr);
    // The switch is offered for this link but starts off; syncing has to be asked for.
    EXPECT_FALSE(sync->isChecked());
    EXPECT_TRUE(named(QStringLiteral("importSubmit"))->isEnabled());
    EXPECT_EQ(root.focusWidget(), body()->linkField());
    render(QStringLiteral("library"));

    // The queue: no folder sentence, no folder controls, the note instead.
    QTest::mouseClick(named<ui::AppSegmentedChoice>(QStringLiteral("importDestination"))->segment(1), Qt::LeftButton);
    settle();
    EXPECT_EQ(named<QLabel>(QStringLiteral("importDetected"))->text(), QStringLiteral("Spotify playlist"));
    EXPECT_EQ(named(QStringLiteral("importFolderField")), nullptr);
    EXPECT_NE(named<QLabel>(QStringLiteral("importQueueNote")), nullptr);
    render(QStringLiteral("queue"));
    submit();
    ASSERT_TRUE(result);
    EXPECT_TRUE(std::holds_alternative<ImportTargetQueue>(result->target));
    EXPECT_EQ(stored(), QString::fromStdString(rumba)) << "a queue import remembers nothing";

    // With a link given, the clipboard is not read and the field does not take the focus.
    clipboardReads = 0;
    open(std::nullopt, kYouTubeSong);
    EXPECT_EQ(clipboardReads, 0);
    EXPECT_NE(root.focusWidget(), body()->linkField());
    EXPECT_EQ(named<QLabel>(QStringLiteral("importDetected"))->text(), QStringLiteral("YouTube song"));
    EXPECT_EQ(named<ui::PlanSwitch>(QStringLiteral("importKeepInSync")), nullptr);
    close(QStringLiteral("importCancel"));
    // open() cleared the earlier queue request, so the empty result comes from the cancelled
    // sheet.
    EXPECT_FALSE(result);
}

TEST_F(ImportSheetTest, PastingNeverTakesUnrecognisedTextOrOverwritesTypingAndErrorsFollowTheField)
{
    // Outside a room: "Queue" cannot be chosen.
    clipboard = QStringLiteral("just words");
    open();
    EXPECT_FALSE(named<ui::AppSegmentedChoice>(QStringLiteral("importDestination"))->segment(1)->isEnabled());
    EXPECT_EQ(body()->linkField()->text(), QString());
    EXPECT_EQ(named<QLabel>(QStringLiteral("importLinkError")), nullptr);
    // Typing a text that is not a link shows the error and keeps Import off.
    QTest::keyClicks(body()->linkField(), QStringLiteral("open.spotify.com/track/abc"));
    // The text looks like a Spotify address but has no scheme and a three-letter id, and it is
    // still refused.
    settle();
    EXPECT_EQ(named<QLabel>(QStringLiteral("importLinkError"))->text(), QStringLiteral("Not a Spotify, YouTube, Apple Music or Deezer link"));
    EXPECT_FALSE(named(QStringLiteral("importSubmit"))->isEnabled());
    render(QStringLiteral("error"));
    // "Paste" with a link replaces the text; with words it changes nothing.
    clipboard = kYouTubePlaylist;
    press(QStringLiteral("importPaste"));
    EXPECT_EQ(body()->linkField()->text(), kYouTubePlaylist);
    EXPECT_EQ(named<QLabel>(QStringLiteral("importLinkError")), nullptr);
    clipboard = QStringLiteral("words");
    press(QStringLiteral("importPaste"));
    EXPECT_EQ(body()->linkField()->text(), kYouTubePlaylist);
    // The done key imports only while Import is enabled.
    QTest::keyClick(body()->linkField(), Qt::Key_Return);
    // The Return key was pressed with a recognised link in the field, so it closes the sheet just
    // as the button would. Further down the same key meets the text "h" and must leave the sheet
    // open.
    ASSERT_TRUE(drive([&] { return closed && body() == nullptr; }));
    ASSERT_TRUE(result);

    // Typing before the clipboard answers keeps the typing.
    clipboard = kSpotifyPlaylist;
    beforeClipboardAnswers = [this] {
        // The sheet being opened: the newest body (it is not on screen yet).
        root.findChildren<ImportSheetBody*>().last()->linkField()->setText(QStringLiteral("h"));
    };
    open();
    // The hook wrote "h" while the clipboard was being read, and the answer was a valid playlist
    // link. That it is not pasted shows that the field is looked at again after the read.
    EXPECT_EQ(body()->linkField()->text(), QStringLiteral("h"));
    QTest::keyClick(body()->linkField(), Qt::Key_Return);
    settle();
    EXPECT_FALSE(closed) << "the done key does nothing while Import is off";
    press(QStringLiteral("importCancel"));
}

// One user's remembered folder is followed through three states: saved by an import, used by the
// next opening, and removed by an import into the top level.
TEST_F(ImportSheetTest, TheFolderChosenIsRememberedPerUserAndTheTopLevelForgetsIt)
{
    clipboard = kYouTubeSong;
    // Into a new folder inside "Latin": the parent is remembered.
    open(latin);
    ASSERT_TRUE(drive([&] { return body()->linkField()->text() == kYouTubeSong; }));
    EXPECT_EQ(named(QStringLiteral("importFolderField"))->accessibleDescription(), QStringLiteral("Latin"));
    press(QStringLiteral("importNewFolderButton"));
    EXPECT_FALSE(named(QStringLiteral("importSubmit"))->isEnabled()) << "an open, empty new folder";
    QLineEdit* newFolder = named<QLineEdit>(QStringLiteral("importNewFolder"));
    ASSERT_NE(newFolder, nullptr);
    EXPECT_EQ(newFolder->accessibleName(), QStringLiteral("New folder in Latin"));
    QTest::keyClicks(newFolder, QStringLiteral("Salsa"));
    submit();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->newFolderName, QStringLiteral("Salsa"));
    // The request names the new folder but has no id for it, so the id that can be remembered is
    // that of its parent, Latin.
    ASSERT_TRUE(drive([&] { return stored() == QString::fromStdString(latin); }));

    // The next opening starts there even when the caller has another folder open; the close button
    // clears the name; the top level forgets the folder.
    open(ballroom);
    EXPECT_EQ(named(QStringLiteral("importFolderField"))->accessibleDescription(), QStringLiteral("Latin"));
    press(QStringLiteral("importNewFolderButton"));
    QTest::keyClicks(named<QLineEdit>(QStringLiteral("importNewFolder")), QStringLiteral("Mambo"));
    press(QStringLiteral("importNewFolderClose"));
    press(QStringLiteral("importFolderField"));
    // Latin is the chosen folder, and its child Rumba is listed without a press on the expand
    // button.
    EXPECT_EQ(treeRows(), (QStringList{QStringLiteral("Library"), QStringLiteral("Latin*"), QStringLiteral("Rumba"),
                                       QStringLiteral("Ballroom")}));
    press(QStringLiteral("importTreeRow")); // the first visible row: "Library"
    EXPECT_EQ(named(QStringLiteral("importFolderField"))->accessibleDescription(), QStringLiteral("Library"));
    submit();
    ASSERT_TRUE(result);
    // "Mambo" was typed before the field was closed, so an empty optional here shows that closing
    // discards the name as well as hiding the field.
    EXPECT_EQ(result->newFolderName, std::nullopt);
    ASSERT_TRUE(drive([&] { return !stored().has_value(); }));

    // A store that cannot be read: the caller's folder.
    store.setAllFailing(true);
    open(ballroom);
    EXPECT_EQ(named(QStringLiteral("importFolderField"))->accessibleDescription(), QStringLiteral("Ballroom"));
    press(QStringLiteral("importCancel"));
}

// The list is handed straight to the sheet, so it can hold a parent that does not exist and two
// folders that are each other's parent. A walk up the parents without a check for repeats would
// not end on the latter.
TEST_F(ImportSheetTest, TheTreeListsOrphansOnTopLeavesLoopsOutAndAChosenFolderInALoopEnds)
{
    const auto folder = [this](const std::string& id, std::optional<std::string> parent) {
        return std::make_shared<const protocol::Folder>(
            protocol::Folder::Fields{.id = id, .userId = user, .parentId = parent, .name = id, .sortOrder = 1});
    };
    const protocol::PtrList<protocol::Folder> folders{folder("Top", std::nullopt), folder("Inner", "Top"), folder("Orphan", "gone"),
                                                      folder("LoopA", "LoopB"),    folder("LoopB", "LoopA")};
    clipboard.reset();
    open(std::string("LoopA"), std::nullopt, false, folders);
    // The path goes up from LoopA to LoopB, whose parent is LoopA again, and stops there. Each
    // folder is written once, outermost first.
    EXPECT_EQ(named(QStringLiteral("importFolderField"))->accessibleDescription(), QStringLiteral("LoopB \u203a LoopA"));
    press(QStringLiteral("importFolderField"));
    // Orphan is shown at the top because its parent "gone" is not in the list. The loop folders
    // hang from no top row, so they are missing, and no row has a star although LoopA is chosen.
    // With equal sort orders Orphan comes before Top, against the order of the list.
    EXPECT_EQ(treeRows(), (QStringList{QStringLiteral("Library"), QStringLiteral("Orphan"), QStringLiteral("Top")}));
    // Expanding shows the inner folder without choosing anything.
    QAbstractButton* expand = named(QStringLiteral("importTreeExpand"));
    ASSERT_NE(expand, nullptr);
    EXPECT_EQ(expand->accessibleName(), QStringLiteral("Expand Top"));
    QTest::mouseClick(expand, Qt::LeftButton);
    settle();
    EXPECT_EQ(treeRows(), (QStringList{QStringLiteral("Library"), QStringLiteral("Orphan"), QStringLiteral("Top"),
                                       QStringLiteral("Inner")}));
    EXPECT_EQ(named(QStringLiteral("importFolderField"))->accessibleDescription(), QStringLiteral("LoopB \u203a LoopA"));
    render(QStringLiteral("tree"));
    press(QStringLiteral("importCancel"));
}

TEST_F(ImportSheetTest, EveryControlIsNamedAndTabGoesInReadingOrder)
{
    joinRoom();
    clipboard = kSpotifyPlaylist;
    open();
    ASSERT_TRUE(drive([&] { return body()->linkField()->text() == kSpotifyPlaylist; }));
    press(QStringLiteral("importNewFolderButton"));
    // The name is needed for the walk: an open folder field without one turns Import off, and a
    // disabled button does not take the focus.
    QTest::keyClicks(named<QLineEdit>(QStringLiteral("importNewFolder")), QStringLiteral("Salsa"));
    settle();
    QStringList order;
    QWidget* at = body()->linkField();
    at->setFocus();
    // The limit of twelve stops ends the loop if the focus does not return to the link field, and
    // a null focus widget ends it as well. The ten names expected below fit within it.
    for (int i = 0; i < 12 && at; ++i) {
        order << at->accessibleName();
        QTest::keyClick(at, Qt::Key_Tab);
        settle();
        at = QApplication::focusWidget();
        if (at == body()->linkField())
            break;
    }
    // "Cancel" stands here twice: the first follows the new folder's field, the second comes just
    // before Import.
    const QStringList expected{QStringLiteral("Link"),   QStringLiteral("Paste"),
                               QStringLiteral("Library"), QStringLiteral("Queue"),
                               QStringLiteral("Folder"), QStringLiteral("New folder in Library"),
                               QStringLiteral("Cancel"), QStringLiteral("Keep in sync with Spotify"),
                               QStringLiteral("Cancel"), QStringLiteral("Import")};
    EXPECT_EQ(order.mid(0, expected.size()), expected);
    press(QStringLiteral("importCancel"));
}

// The sheet is opened through the Music page's menu instead of open(), so the request, the notice
// and the remembered folder come from the app's own path. Each step sets the server's answer
// before it submits.
TEST_F(ImportSheetTest, JourneyMusicImportIntoTheQueueThenIntoAFolderTheNextOpeningStartsAt)
{
    joinRoom();
    http.setAnswer("POST", "/api/import-url",
                   test::PeerHttpAnswer::json(200, R"({"kind":"playlist","tracks":[],"target":"queue"})"));
    context.roomDestination().set(RoomDestination::music);
    settle();
    // The system clipboard is used because the counting replacement is installed by open(), which
    // this test does not call. The link stays there and is pasted again at each later opening.
    QGuiApplication::clipboard()->setText(kYouTubeSong);
    log::LogCapture log;
    QAbstractButton* add = named(QStringLiteral("libraryAddButton"));
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add->accessibleName(), QStringLiteral("Add music"));
    importFromLink();
    ASSERT_TRUE(drive([&] { return body() != nullptr && body()->linkField()->text() == kYouTubeSong; }));
    QTest::mouseClick(named<ui::AppSegmentedChoice>(QStringLiteral("importDestination"))->segment(1), Qt::LeftButton);
    settle();
    press(QStringLiteral("importSubmit"));
    ASSERT_TRUE(drive([&] { return body() == nullptr; }));
    ASSERT_TRUE(drive([&] {
        for (const test::PeerHttpRequest& request : http.requests())
            if (request.method == "POST" && request.path() == QStringLiteral("/api/import-url"))
                return true;
        return false;
    }));
    // Counts the imports sent so far, so that a later step can wait for one more than before
    // instead of finding an older request.
    const auto imports = [&] {
        qsizetype count = 0;
        for (const test::PeerHttpRequest& request : http.requests())
            count += request.method == "POST" && request.path() == QStringLiteral("/api/import-url") ? 1 : 0;
        return count;
    };
    // Searches from the newest request back, as several imports are sent in this test and each
    // check concerns the latest. With none sent it returns an empty Json.
    const auto sentBody = [&] {
        for (auto it = http.requests().rbegin(); it != http.requests().rend(); ++it)
            if (it->method == "POST" && it->path() == QStringLiteral("/api/import-url"))
                return Json::parse(it->body.toStdString());
        return Json();
    };
    EXPECT_EQ(sentBody()["target"], "queue");
    EXPECT_EQ(sentBody()["roomId"], roomId);
    EXPECT_EQ(sentBody()["url"], kYouTubeSong.toStdString());
    ASSERT_TRUE(drive([&] { return !log.withTag(QStringLiteral("[snackbar")).isEmpty(); }));

    // Into "Rumba" through the tree; the next opening starts there.
    http.setAnswer("POST", "/api/import-url", test::PeerHttpAnswer::json(200, R"({"kind":"playlist","tracks":[],"target":"library"})"));
    importFromLink();
    ASSERT_TRUE(drive([&] { return body() != nullptr && body()->linkField()->text() == kYouTubeSong; }));
    press(QStringLiteral("importFolderField"));
    // Among the setup's three folders Latin alone has a child, so the first visible expand button
    // is its own.
    QAbstractButton* expandLatin = named(QStringLiteral("importTreeExpand"));
    ASSERT_NE(expandLatin, nullptr);
    QTest::mouseClick(expandLatin, Qt::LeftButton);
    settle();
    for (screens::ImportTreeRow* row : named<screens::ImportFolderTree>(QStringLiteral("importFolderTree"))->rows()) {
        if (row->accessibleName() == QStringLiteral("Rumba"))
            QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(row->width() - 60, row->height() / 2));
    }
    settle();
    EXPECT_EQ(named(QStringLiteral("importFolderField"))->accessibleDescription(), QStringLiteral("Latin \u203a Rumba"));
    press(QStringLiteral("importSubmit"));
    // Closing the sheet is not enough to wait for: until the new request arrives, the newest body
    // is still the first import's, whose target is "queue".
    ASSERT_TRUE(drive([&] { return body() == nullptr && sentBody()["target"] == "library"; }));
    EXPECT_EQ(sentBody()["folderId"], rumba);
    ASSERT_TRUE(drive([&] { return stored() == QString::fromStdString(rumba); }));
    importFromLink();
    ASSERT_TRUE(drive([&] { return body() != nullptr; }));
    EXPECT_EQ(named(QStringLiteral("importFolderField"))->accessibleDescription(), QStringLiteral("Latin \u203a Rumba"));
    const qsizetype sentBefore = imports();
    press(QStringLiteral("importSubmit"));
    // Answered before the next answer is set: a request still on its way would meet that one.
    ASSERT_TRUE(drive([&] { return body() == nullptr && imports() == sentBefore + 1; }));

    // A platform the server lacks is named; an account to link opens the linked accounts page.
    http.setAnswer("POST", "/api/import-url", test::PeerHttpAnswer::json(503, R"({"platform":"appleMusic"})"));
    importFromLink();
    ASSERT_TRUE(drive([&] { return body() != nullptr && body()->linkField()->text() == kYouTubeSong; }));
    press(QStringLiteral("importSubmit"));
    // The answer names the platform as "appleMusic", while the notice must show it as "Apple
    // Music". The whole line is compared, including the tag that marks it as an error.
    ASSERT_TRUE(drive([&] {
        return log.lines().contains(QStringLiteral("[snackbar/error] Apple Music is not configured on the server."));
    }));
    http.setAnswer("POST", "/api/import-url", test::PeerHttpAnswer::json(409, R"({"platform":"spotify","message":"Link it."})"));
    importFromLink();
    ASSERT_TRUE(drive([&] { return body() != nullptr && body()->linkField()->text() == kYouTubeSong; }));
    press(QStringLiteral("importSubmit"));
    // The 409 answer is told from the 503 before it by its effect: a page is opened on the root's
    // route stack.
    ASSERT_TRUE(drive([&] { return root.routes().topName() == QStringLiteral("/linked-accounts"); }));
}

} // namespace
} // namespace fc
