// The dance chip row and the social status pill in the real root view, against the test peer (room
// session, plan and library routes) on virtual time: chips of the own and of a member's library,
// how a tap lands (spinner, check mark for 1.2 s, a tap while pending ignored, a tap while done
// starting at once), a long press held on virtual time, a wait that gives up with its notice, the
// chip menu (open folder, keep playing blocked, play three), the pill and its stop sheet, and the
// strip's fading edges. Renders the row in both forms with pending and done chips, the pills, and the
// two sheets at each window size.
#include "screens/dances/dance_chip_row.h"
#include "screens/dances/dance_sheets.h"
#include "screens/dances/social_status_pill.h"

#include "app/app_context.h"
#include "app/floorcast_app.h"
#include "peer/http/http_server.h"
#include "peer/models/library_model.h"
#include "peer/http/one_port_front.h"
#include "peer/models/plan_model.h"
#include "peer/test_peer.h"
#include "session/connection_fixture.h"
#include "test_support.h"
#include "ui/overlays/app_sheet.h"
#include "util/detached_task.h"
#include "util/log.h"
#include "util/store/in_memory_secure_store.h"
#include "virtual_time.h"
#include "widget_events.h"

#include <QAccessible>
#include <QBoxLayout>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

using namespace fc;
using namespace fc::screens;
using namespace std::chrono_literals;
using protocol::Json;

namespace {

// Runs the dance chips and the social pill inside the whole app root, signed in to an in-process
// peer that plays the server. The fixture brings each test to a joined room with three songs and a
// library; a test then builds a page, clicks real widgets, and reads the outcome from the peer's
// received frames, the room value and the captured log. Two clocks matter: qWaitFor and qWait run
// the real event loop so that network traffic moves, while time.advance moves the scheduler that
// times polls, long presses and the check mark. drive() alternates the two for steps that need
// both.
struct SizeClass {
    const char* name;
    QSize size;
};
// The order counts: the picture test takes entries 0 and 3 as the smallest and the largest window.
const SizeClass kSizes[] = {{"phone", {390, 844}}, {"medium", {800, 1000}}, {"expanded", {1280, 800}}, {"studio", {1600, 1000}}};

// Folder name and number of songs. Tests rely on both: the Rumba menu must say "11 songs", and a
// row over this library must show one chip per entry.
const std::vector<std::pair<std::string, int>> kDances = {{"Waltz", 12}, {"Tango", 8},     {"Viennese Waltz", 5}, {"Foxtrot", 7},
                                                          {"Quickstep", 9}, {"Cha Cha", 10}, {"Samba", 6},          {"Rumba", 11},
                                                          {"Jive", 4},     {"Warm-up", 3}};

// Builds a library held in memory, with ids derived from the names so that a test can find a chip
// without looking anything up. Two calls for the same owner give equal ids in separate records,
// which largeLibrary relies on.
protocol::Ptr<protocol::Library> libraryOf(const std::string& owner)
{
    protocol::PtrList<protocol::Folder> folders;
    protocol::PtrList<protocol::Track> tracks;
    // Runs from 1 to 10 over the dances. largeLibrary numbers its own folders from 100, so the two
    // ranges do not meet.
    double order = 1;
    for (const auto& [name, count] : kDances) {
        // Lower case with the spaces removed, other characters kept: "Viennese Waltz" becomes
        // "f-viennesewaltz" and "Warm-up" becomes "f-warm-up". The songs add their index, as in
        // "f-waltz-t0".
        const std::string id = "f-" + QString::fromStdString(name).toLower().remove(' ').toStdString();
        folders.push_back(std::make_shared<const protocol::Folder>(
            protocol::Folder::Fields{.id = id, .userId = owner, .name = name, .sortOrder = order++}));
        for (int i = 0; i < count; ++i)
            tracks.push_back(std::make_shared<const protocol::UploadTrack>(protocol::UploadTrack::Fields{
                .id = id + "-t" + std::to_string(i), .userId = owner, .folderId = id, .sortOrder = double(i), .blobSha = "0",
                .title = name + " " + std::to_string(i)}));
    }
    return std::make_shared<const protocol::Library>(
        protocol::Library::Fields{.userId = owner, .folders = std::move(folders), .tracks = std::move(tracks)});
}

// Reads what a screen reader would be given. An empty string comes back both for an empty text and
// for a widget with no accessible interface.
QString accessibleText(QWidget* widget, QAccessible::Text text)
{
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(widget);
    return node ? node->text(text) : QString();
}

// Writes a picture for people to look at; nothing compares it with an earlier one. A test fails
// here just when the file can't be written, and it carries on after that.
void save(QWidget& widget, const QString& name)
{
    QDir().mkpath(test::outputDir());
    EXPECT_TRUE(widget.grab().save(QDir(test::outputDir()).filePath(name + QStringLiteral(".png")))) << name.toStdString();
}

// Members are built in the order they are declared and destroyed in reverse, and the order
// matters: the root view goes before the context it uses, and the context before the peer, the
// HTTP server and the front it talks to.
class DanceRowTest : public ::testing::Test {
protected:
    // Each step needs the one before it, so each is waited for with a fatal assertion; googletest
    // skips the test body when one fails here. The result is the common starting point: three
    // queued songs, the first one active, and the library of "ana".
    void SetUp() override
    {
        ASSERT_TRUE(front.listen());
        peer.rooms();
        // The address is read after listen() has succeeded and handed over before connect()
        // starts, because the sign-in goes to whatever URL the context holds.
        context.serverUrl().update(front.wsUrl().toString());
        root.resize(800, 1000);
        root.show();
        startDetached(context.connection().connect(Session::dev(QStringLiteral("Ana"))), QStringLiteral("sign-in"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return context.connection().value().status() == Status::ready; }, 10000));
        // Another device plays the room's audio, so this one only sends commands.
        roomId = peer.rooms().addRoom("Friday practice", "device-elsewhere");
        context.connection().joinRoom(roomId);
        ASSERT_TRUE(QTest::qWaitFor([&] { return context.room().value() != nullptr; }, 10000));
        // The three adds go out without a pause and one wait covers them. Later tests count from
        // this three: four after one late song, six after "play three", and three again once a
        // kept dance has taken its song away.
        for (const char* song : {"song-a", "song-b", "song-c"})
            context.connection().addToQueue(song);
        ASSERT_TRUE(QTest::qWaitFor([&] { return context.room().value()->queue().size() == 3; }, 10000));
        // Makes the first song the active one, so "next" means index 1 of the queue. The wait
        // looks at the peer's own record of the room, so the command has been handled there before
        // a test counts frames.
        context.connection().selectQueueItem("item-1");
        ASSERT_TRUE(QTest::qWaitFor([&] { return peer.rooms().room(roomId)->activeItemId == std::optional<std::string>("item-1"); }, 10000));
        // Put straight into the holder, with no request to the library routes. Rows built later
        // find it there, and a test may replace or clear it while a row is on screen.
        context.library().set(libraryOf("ana"));
    }

    // Gathers what a row needs from the context. The references and the captured `this` tie a row
    // to the fixture, so it must not outlive it.
    DanceRowInputs inputs()
    {
        DanceQueueInputs dances = context.danceQueueInputs();
        // The position is read through a function each time it is asked for, so a change to
        // `player` reaches a row that already exists.
        dances.player = [this] { return player; };
        return {context.connection(), context.viewedLibraryOwner(), context.viewedLibraries().library(), context.library(), dances,
                context.libraryFolderJumpSignal(), context.roomDestination()};
    }

    // A page of the root view with what `build` adds to its column.
    void showPage(const std::function<void(QWidget* page, QVBoxLayout* column)>& build)
    {
        // The callers' local pointers are filled in by `build`, so they may be used as soon as
        // showPage has returned and not before.
        root.setPage([&](QWidget* host) -> QWidget* {
            auto* page = new QWidget(host);
            auto* column = new QVBoxLayout(page);
            column->setContentsMargins(16, 16, 16, 16);
            build(page, column);
            // The stretch takes the spare height, so the widgets above keep their own; otherwise
            // the height checks would measure the window.
            column->addStretch(1);
            return page;
        });
        // Lets posted layout and show events run, so a test can read sizes and visibility right
        // away.
        QCoreApplication::processEvents();
    }
    DanceChipRow* showRow(DanceChipMode mode)
    {
        DanceChipRow* row = nullptr;
        showPage([&](QWidget* page, QVBoxLayout* column) {
            row = new DanceChipRow(inputs(), mode, page);
            column->addWidget(row);
        });
        return row;
    }

    // Lets the network answer, one 80 ms poll pause of virtual time at a time, until `done`.
    void drive(const std::function<bool()>& done, int steps = 60)
    {
        // Each step gives the network up to 30 ms of real time and moves virtual time only if the
        // condition still fails. The default 60 steps cover 60 x 80 = 4,800 ms of virtual time,
        // enough for a wait to give up after 4,080 ms. Running out of steps reports nothing, so
        // the caller has to check the result itself.
        for (int i = 0; i < steps && !done(); ++i) {
            if (!QTest::qWaitFor(done, 30))
                time.advance(80ms);
        }
    }
    // A running total for the whole test, not a count since the last call. Expected numbers
    // therefore add up over the steps of a test.
    std::size_t frames(const std::string& type) const { return std::size_t(peer.ws().framesOfType(type).size()); }
    // Returns the logged lines with their tag, so an expected notice has to begin with
    // "[snackbar/error] ". The list keeps growing during a test, like the frame counts.
    QStringList errorNotices() const { return log.withTag(QStringLiteral("[snackbar/error]")); }
    // Finds the tap part by its object name, which ends in the folder id. Returns null when the
    // row has made no chip for that folder.
    DanceChipTap* chip(DanceChipRow* row, const QString& folderId) const
    {
        return row->findChild<DanceChipTap*>(QStringLiteral("dance-chip-") + folderId);
    }
    // The open sheet's row titled `title`, or null.
    SheetChoiceRow* sheetRow(const QString& title) const
    {
        // Searches the whole root view, because a sheet is not a child of the row that opened it.
        // Hidden rows are passed over, so null means that no such row is on screen.
        for (auto* row : root.findChildren<SheetChoiceRow*>()) {
            if (row->title() == title && row->isVisible())
                return row;
        }
        return nullptr;
    }
    // Starts a social by editing the peer's room, as if "bob" had started it, and waits until this
    // device has heard. The wait accepts whatever social is active, so an earlier one must have
    // ended first or it returns at once. The run id is "run-1" each time; a queued song that
    // belongs to the run must carry the same id.
    void runningSocial(const std::string& templateId, const std::string& name)
    {
        peer.rooms().edit(roomId, [&](auto& r) { r.activeSocial = test::PeerRoomModel::SocialRun{"run-1", templateId, name, "bob"}; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return context.room().value()->activeSocial() != nullptr; }, 5000));
    }

    // Declared first, so it is capturing before the other members are built and until they are
    // gone.
    log::LogCapture log;
    test::TestPeer peer;
    test::PeerHttpServer http;
    // Takes the address of the peer's room model, so `peer` has to be declared above it.
    test::PeerPlanModel plans{http, &peer.rooms()};
    test::PeerLibraryModel libraries{http};
    test::OnePortFront front{peer.ws(), http};
    // The context takes ownership through the unique_ptr on the next line, and this reference
    // merely keeps the clock within reach of the tests. Don't delete it, and don't use it once the
    // context is gone.
    test::VirtualTime& time = *new test::VirtualTime;
    AppContext context{std::unique_ptr<Scheduler>(&time), std::make_unique<InMemorySecureStore>()};
    app::FloorcastApp root{context};
    std::string roomId;
    // A song that is playing, 20 s into its 3 minutes.
    DancePlayerSnapshot player{.loading = false, .playing = true, .positionMs = 20'000, .durationMs = 180'000};
};

// Puts both forms on one page, so their differences show on the same library: the header text, and
// the break chip that the next form alone has.
TEST_F(DanceRowTest, ChipsOfTheOwnLibraryInBothFormsWithTheirNamesAndKeys)
{
    DanceChipRow* start = nullptr;
    DanceChipRow* next = nullptr;
    showPage([&](QWidget* page, QVBoxLayout* column) {
        start = new DanceChipRow(inputs(), DanceChipMode::start, page);
        next = new DanceChipRow(inputs(), DanceChipMode::next, page);
        column->addWidget(start);
        column->addWidget(next);
    });
    EXPECT_EQ(start->findChild<QLabel*>(QStringLiteral("dance-chip-header"))->text(), QStringLiteral("PICK A DANCE"));
    EXPECT_EQ(next->findChild<QLabel*>(QStringLiteral("dance-chip-header"))->text(), QStringLiteral("PLAY NEXT"));
    EXPECT_EQ(start->breakChip(), nullptr);
    ASSERT_NE(next->breakChip(), nullptr);
    EXPECT_EQ(next->breakChip()->objectName(), QStringLiteral("break-chip"));
    EXPECT_EQ(accessibleText(next->breakChip(), QAccessible::Name), QStringLiteral("Add a break next"));
    EXPECT_EQ(start->danceChips().size(), qsizetype(kDances.size()));
    // No owner id stands for the user's own library; a member's library shows that member's id
    // instead.
    EXPECT_EQ(start->shownLibrary().ownerId, std::nullopt);

    DanceChipTap* waltz = chip(next, QStringLiteral("f-waltz"));
    ASSERT_NE(waltz, nullptr);
    EXPECT_EQ(accessibleText(waltz, QAccessible::Name), QStringLiteral("Play a Waltz next"));
    EXPECT_EQ(accessibleText(waltz, QAccessible::Description), QString()) << "the menu is the \"More for\" button's, not the chip's";
    EXPECT_EQ(accessibleText(waltz, QAccessible::Value), QString());
    EXPECT_EQ(QAccessible::queryAccessibleInterface(waltz)->role(), QAccessible::Button);
    // Just the beginning is checked, so the test does not depend on which dance comes first.
    auto* more = next->danceChips().first()->moreButton();
    EXPECT_EQ(more->accessibleName().startsWith(QStringLiteral("More for ")), true);
    EXPECT_EQ(next->strip()->height(), 48);

    // A chip reused for another dance renames its "more" button with it.
    DanceChip* reused = next->danceChips().at(1);
    DanceChoice other = waltz->choice();
    // If the second chip were Waltz already, the names below would match without any renaming, so
    // the test stops here in that case.
    ASSERT_NE(reused->tapPart(), waltz);
    reused->tapPart()->setChoice(other);
    EXPECT_EQ(reused->moreButton()->accessibleName(), QStringLiteral("More for Waltz"));
    EXPECT_EQ(reused->moreButton()->toolTip(), QStringLiteral("More for Waltz"));
}

// Follows one chip through pending, done and idle, then breaks into the done state with another
// tap. The frame count tells which taps were sent: one for the first two clicks, a second for the
// next round, a third for the tap while done.
TEST_F(DanceRowTest, ATapShowsTheSpinnerThenTheCheckFor1200msAndATapWhilePendingIsIgnored)
{
    DanceChipRow* row = showRow(DanceChipMode::next);
    DanceChipTap* waltz = chip(row, QStringLiteral("f-waltz"));
    ASSERT_NE(waltz, nullptr);
    // The hold comes before the click, so the peer can't answer early and the pending state lasts
    // as long as the test needs it.
    peer.rooms().holdCommands("queue_add_random", true);
    QTest::mouseClick(waltz, Qt::LeftButton);
    EXPECT_EQ(waltz->landing(), ChipLanding::pending);
    EXPECT_EQ(accessibleText(waltz, QAccessible::Value), QStringLiteral("Adding\u2026"));
    QTest::mouseClick(waltz, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return frames("queue_add_random") == 1; }, 5000));
    // The wait above is met by the first frame. These 50 ms give a wrongly sent second one time to
    // arrive before the count is checked.
    QTest::qWait(50);
    EXPECT_EQ(frames("queue_add_random"), 1u) << "a tap while pending is ignored";

    // Answers the held command first and then stops holding, so the later taps in this test are
    // answered directly.
    peer.rooms().releaseHeld("queue_add_random");
    peer.rooms().holdCommands("queue_add_random", false);
    // Stops at whichever state follows pending, so the assertion below can tell a landing from a
    // failure that went back to idle.
    drive([&] { return waltz->landing() != ChipLanding::pending; });
    ASSERT_EQ(waltz->landing(), ChipLanding::done);
    EXPECT_EQ(accessibleText(waltz, QAccessible::Value), QStringLiteral("Added"));
    EXPECT_TRUE(errorNotices().isEmpty());
    EXPECT_EQ(log.withTag(QStringLiteral("[haptic]")).size(), 1);
    // Stops 1 ms short of the limit and then steps onto it: the check mark is still there at 1,199
    // ms and gone at 1,200 ms.
    time.advance(1199ms);
    EXPECT_EQ(waltz->landing(), ChipLanding::done);
    time.advance(1ms);
    EXPECT_EQ(waltz->landing(), ChipLanding::idle);

    // Done again, then a tap starts at once and drops the pending reset.
    QTest::mouseClick(waltz, Qt::LeftButton);
    drive([&] { return waltz->landing() == ChipLanding::done; });
    ASSERT_EQ(waltz->landing(), ChipLanding::done);
    time.advance(600ms);
    peer.rooms().holdCommands("queue_add_random", true);
    QTest::mouseClick(waltz, Qt::LeftButton);
    EXPECT_EQ(waltz->landing(), ChipLanding::pending);
    ASSERT_TRUE(QTest::qWaitFor([&] { return frames("queue_add_random") == 3; }, 5000));
    // 600 ms before the tap and 700 ms after it make 1,300 ms since the landing, past the 1,200 ms
    // at which the first reset was due. Had it survived, the chip would now be idle. The 700 ms
    // are also far below the time at which the held command's wait gives up.
    time.advance(700ms);
    EXPECT_EQ(waltz->landing(), ChipLanding::pending) << "the old reset was dropped";

    // The break chip lands the same way.
    peer.rooms().holdCommands("queue_add_random", false);
    QTest::mouseClick(row->breakChip(), Qt::LeftButton);
    drive([&] { return row->breakChip()->landing() == ChipLanding::done; });
    EXPECT_EQ(row->breakChip()->landing(), ChipLanding::done);
    // Index 1 is the place right after the active song, so the break did go in next and not at the
    // end of the queue.
    EXPECT_EQ(context.room().value()->queue()[1]->kind(), protocol::QueueItemKind::spacer);
}

// Holds the answer until the wait ends, then lets the song arrive after all. The late song must
// stay where the peer put it, with no further command from this device.
TEST_F(DanceRowTest, AWaitThatGivesUpLeavesTheChipIdleWithItsNoticeAndTheLateSongAlone)
{
    DanceChipRow* row = showRow(DanceChipMode::next);
    DanceChipTap* tango = chip(row, QStringLiteral("f-tango"));
    peer.rooms().holdCommands("queue_add_random", true);
    QTest::mouseClick(tango, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return frames("queue_add_random") == 1; }, 5000));
    // 50 pauses of 80 ms make 4,000 ms, and the chip is still waiting at that point. The next
    // poll, at 4,080 ms, is the one that gives up.
    for (int pause = 0; pause < 50; ++pause)
        time.advance(80ms);
    EXPECT_EQ(tango->landing(), ChipLanding::pending);
    time.advance(80ms); // 4,080 ms
    ASSERT_TRUE(QTest::qWaitFor([&] { return tango->landing() == ChipLanding::idle; }, 1000));
    EXPECT_EQ(errorNotices(), QStringList{QStringLiteral("[snackbar/error] Couldn't add a Tango \u2014 try again.")});

    peer.rooms().releaseHeld("queue_add_random");
    ASSERT_TRUE(QTest::qWaitFor([&] { return context.room().value()->queue().size() == 4; }, 5000));
    // Another 400 ms of virtual time and 50 ms of real time, so that a poll still running would
    // see the late song and its command would reach the peer before the counts are read.
    for (int i = 0; i < 5; ++i)
        time.advance(80ms);
    QTest::qWait(50);
    EXPECT_EQ(frames("queue_reorder"), 0u);
    EXPECT_EQ(frames("set_playing"), 0u);
    EXPECT_EQ(tango->landing(), ChipLanding::idle);
}

// Names are user text, so markup must appear letter by letter and control characters must not
// break the layout. One library holds a folder for each kind of name.
TEST_F(DanceRowTest, FolderNamesShowAsTypedInTheChipsTheirTooltipsAndTheirWords)
{
    const QString image = QStringLiteral("<img src=\"file://%1/big.png\" width=\"400\" height=\"400\">").arg(test::outputDir());
    const QString rightToLeft = QString(QChar(0x202E)) + QStringLiteral("Tango");
    // The NUL is added as a QChar, and toStdString() keeps it because std::string stores its
    // length. The rest of the name therefore really reaches the chip, and a cut at the NUL would
    // show.
    const std::vector<std::pair<std::string, QString>> names = {
        {"f-bold", QStringLiteral("<b>Waltz</b> & co")}, {"f-image", image}, {"f-rtl", rightToLeft},
        {"f-lines", QStringLiteral("Line\nbreak\ttab\rreturn") + QChar(0) + QStringLiteral("nul\u2028line\u2029paragraph")}};
    protocol::PtrList<protocol::Folder> folders;
    protocol::PtrList<protocol::Track> tracks;
    for (const auto& [id, name] : names) {
        folders.push_back(std::make_shared<const protocol::Folder>(
            protocol::Folder::Fields{.id = id, .userId = "ana", .name = name.toStdString(), .sortOrder = double(folders.size())}));
        tracks.push_back(std::make_shared<const protocol::UploadTrack>(
            protocol::UploadTrack::Fields{.id = id + "-t", .userId = "ana", .folderId = id, .sortOrder = 1, .blobSha = "0", .title = "Song"}));
    }
    context.library().set(std::make_shared<const protocol::Library>(
        protocol::Library::Fields{.userId = "ana", .folders = std::move(folders), .tracks = std::move(tracks)}));
    DanceChipRow* row = showRow(DanceChipMode::start);
    for (const char* id : {"f-bold", "f-image"}) {
        SCOPED_TRACE(id);
        DanceChipTap* tap = chip(row, QString::fromLatin1(id));
        ASSERT_NE(tap, nullptr);
        const QString name = std::find_if(names.begin(), names.end(), [&](const auto& entry) { return entry.first == id; })->second;
        EXPECT_EQ(test::shownToolTip(tap), QStringLiteral("Play a %1 next").arg(name));
        DanceChip* whole = nullptr;
        // The lookup by name gives the tap part; the "more" button belongs to the chip around it,
        // so that chip is found by comparing tap parts.
        for (DanceChip* candidate : row->danceChips())
            if (candidate->tapPart() == tap)
                whole = candidate;
        ASSERT_NE(whole, nullptr);
        EXPECT_EQ(test::shownToolTip(whole->moreButton()), QStringLiteral("More for %1").arg(name));
    }
    // A right-to-left override in a name stays inside the name: the words around it keep their order.
    DanceChipTap* rtl = chip(row, QStringLiteral("f-rtl"));
    ASSERT_NE(rtl, nullptr);
    // U+2068 and U+2069 are Unicode's first strong isolate and its closing mark. Between them the
    // override can't reorder "Play a" and "next". An ordinary name such as Waltz is expected
    // without these marks.
    EXPECT_EQ(accessibleText(rtl, QAccessible::Name),
              QStringLiteral("Play a ") + QChar(0x2068) + rightToLeft + QChar(0x2069) + QStringLiteral(" next"));
    // Line breaks, tabs and a NUL in a name: one line in the chip, its tooltip and its words, whole
    // past the NUL.
    DanceChipTap* lines = chip(row, QStringLiteral("f-lines"));
    ASSERT_NE(lines, nullptr);
    // The line feed, tab, carriage return and both Unicode separators each become a space, while
    // the NUL simply drops out, which is why "return" and "nul" run together.
    const QString oneLine = QStringLiteral("Line break tab returnnul line paragraph");
    EXPECT_EQ(accessibleText(lines, QAccessible::Name), QStringLiteral("Play a %1 next").arg(oneLine));
    EXPECT_EQ(test::shownToolTip(lines), QStringLiteral("Play a %1 next").arg(oneLine));
    // Compared with another one-line chip instead of a fixed number, so the check holds for
    // whatever font is in use.
    EXPECT_EQ(lines->sizeHint().height(), rtl->sizeHint().height());
}

// The two forms differ when there is nothing to pick: the start form shrinks to no height, while
// the next form stays because a break needs no library.
TEST_F(DanceRowTest, WithoutALibraryTheStartFormIsEmptyAndTheNextFormOffersOnlyABreak)
{
    context.library().clear();
    DanceChipRow* start = nullptr;
    DanceChipRow* next = nullptr;
    showPage([&](QWidget* page, QVBoxLayout* column) {
        start = new DanceChipRow(inputs(), DanceChipMode::start, page);
        next = new DanceChipRow(inputs(), DanceChipMode::next, page);
        column->addWidget(start);
        column->addWidget(next);
    });
    EXPECT_EQ(start->sizeHint().height(), 0);
    EXPECT_EQ(start->height(), 0);
    EXPECT_TRUE(next->isVisible());
    EXPECT_TRUE(next->breakChip()->isVisible());
    EXPECT_TRUE(next->danceChips().isEmpty());

    // A member's library that has not loaded: no dance chips, but already that member's id.
    context.library().set(libraryOf("ana"));
    EXPECT_EQ(next->danceChips().size(), qsizetype(kDances.size()));
    context.viewedLibraryOwner().set(std::string("bob"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(next->danceChips().isEmpty());
    EXPECT_EQ(next->shownLibrary().ownerId, std::optional<std::string>("bob"));
    EXPECT_EQ(start->height(), 0);
}

// Follows "Open folder" from the chip's menu to its two effects: a jump request for the library
// and the switch of the room's screen to music.
TEST_F(DanceRowTest, OpenFolderAsksTheLibraryToOpenItAndShowsMusic)
{
    DanceChipRow* row = showRow(DanceChipMode::start);
    DanceChip* rumba = nullptr;
    for (DanceChip* candidate : row->danceChips()) {
        if (candidate->tapPart()->choice().folder->id() == "f-rumba")
            rumba = candidate;
    }
    ASSERT_NE(rumba, nullptr);
    // Starts from another destination, so that finding `music` at the end proves a switch took
    // place.
    context.roomDestination().set(RoomDestination::queue);
    QTest::mouseClick(rumba->moreButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheetRow(QStringLiteral("Open folder")) != nullptr; }, 2000));
    auto* title = root.findChild<QLabel*>(QStringLiteral("sheetTitle"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), QStringLiteral("Rumba"));
    EXPECT_EQ(root.findChild<QLabel*>(QStringLiteral("sheetSubtitle"))->text(), QStringLiteral("11 songs"));
    EXPECT_NE(sheetRow(QStringLiteral("Keep playing Rumba")), nullptr);
    int requests = 0;
    // Connected before the click, or the change could come and go unseen. A request that is set
    // and then taken changes the holder twice, hence the check for at least one.
    QObject::connect(&context.libraryFolderJumpSignal(), &StateHolder::changed, &root, [&] { ++requests; });
    QTest::mouseClick(sheetRow(QStringLiteral("Open folder")), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return context.roomDestination().value() == RoomDestination::music; }, 2000));
    // The request waits for a library screen, unless one on screen took it at once.
    EXPECT_GE(requests, 1);
    const std::optional<LibraryFolderJump> pending = context.libraryFolderJumpSignal().value();
    EXPECT_TRUE(!pending || *pending == (LibraryFolderJump{"f-rumba", std::nullopt}));
}

TEST_F(DanceRowTest, AChipHeldForHalfASecondOfVirtualTimeOpensItsMenuAndItsReleaseAddsNothing)
{
    DanceChipRow* row = showRow(DanceChipMode::next);
    DanceChipTap* tango = chip(row, QStringLiteral("f-tango"));
    ASSERT_NE(tango, nullptr);
    QTest::mousePress(tango, Qt::LeftButton);
    time.advance(499ms);
    // Runs the event loop, so a sheet opened too early would be visible to the null check that
    // follows.
    QCoreApplication::processEvents();
    EXPECT_EQ(sheetRow(QStringLiteral("Open folder")), nullptr) << "held short of the long press";
    time.advance(1ms);
    // Well before half a second of real time: the press is timed on the scheduler, not the wall clock.
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheetRow(QStringLiteral("Open folder")) != nullptr; }, 200));
    QTest::mouseRelease(tango, Qt::LeftButton);
    QTest::qWait(50);
    EXPECT_EQ(frames("queue_add_random"), 0u) << "the release after a long press is no tap";
    EXPECT_EQ(tango->landing(), ChipLanding::idle);
}

// The refusal has to be decided on this device: the notice appears while both the HTTP requests
// and the socket frames stay at the counts taken before the menu was opened.
TEST_F(DanceRowTest, KeepPlayingIsRefusedWhileAnOrdinarySocialRuns)
{
    // An ordinary template with one slot. Its id is the one the running social names below, so the
    // app can look up what is running and see that it is not a kept dance.
    protocol::Json party = protocol::field::parse(R"({"id":"s-party","userId":"ana","name":"Friday party","sortOrder":1,
        "createdAt":1,"updatedAt":1,"slots":[{"id":"s1","templateId":"s-party","position":1,"label":"Tango",
        "source":{"kind":"folder","folderId":"f-tango"},"createdAt":1}]})");
    context.socials().apply({std::make_shared<const protocol::SocialTemplate>(protocol::SocialTemplate::fromJson(party))});
    runningSocial("s-party", "Friday party");
    DanceChipRow* row = showRow(DanceChipMode::next);
    const auto requests = http.requests().size();
    ASSERT_TRUE(test::waitUntilReceived(context.connection(), peer.ws())); // what went out before is counted
    const auto sent = peer.ws().frames().size();
    // The menu opens from the keyboard too.
    DanceChipTap* waltz = chip(row, QStringLiteral("f-waltz"));
    waltz->setFocus();
    QTest::keyClick(waltz, Qt::Key_Menu);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheetRow(QStringLiteral("Keep playing Waltz")) != nullptr; }, 2000));
    QTest::mouseClick(sheetRow(QStringLiteral("Keep playing Waltz")), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !errorNotices().isEmpty(); }, 2000));
    EXPECT_EQ(errorNotices(), QStringList{QStringLiteral("[snackbar/error] \u201cFriday party\u201d is already running \u2014 stop it first.")});
    EXPECT_EQ(http.requests().size(), requests);
    EXPECT_EQ(peer.ws().frames().size(), sent);
    EXPECT_TRUE(log.withTag(QStringLiteral("[haptic]")).isEmpty());
}

// A member's library offers "Play three" where the user's own offers "Keep playing". The first
// round succeeds with three adds; in the second the peer answers just the first add.
TEST_F(DanceRowTest, AMembersLibraryOffersThreeSongsNextAndStopsAtTheFirstThatFails)
{
    // This library lives on the peer and is loaded over HTTP, unlike the user's own. Sharing it
    // and adding bob to the room come before the row is pointed at it.
    const std::string folder = libraries.addFolder("bob", "Samba");
    libraries.addTrack("bob", "Samba one", folder);
    libraries.shareWithRoom("bob", roomId, false);
    peer.rooms().edit(roomId, [](auto& r) { r.members.push_back({"bob", "Bob", "conn-bob", "device-bob", true}); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return context.room().value()->members().size() == 2; }, 5000));
    DanceChipRow* row = showRow(DanceChipMode::next);
    context.viewedLibraryOwner().set(std::string("bob"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return row->shownLibrary().library != nullptr; }, 5000));
    ASSERT_EQ(row->danceChips().size(), 1);
    DanceChip* samba = row->danceChips().first();

    const auto playThree = [&] {
        QTest::mouseClick(samba->moreButton(), Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([&] { return sheetRow(QStringLiteral("Play three Samba songs next")) != nullptr; }, 2000));
        EXPECT_EQ(sheetRow(QStringLiteral("Keep playing Samba")), nullptr);
        QTest::mouseClick(sheetRow(QStringLiteral("Play three Samba songs next")), Qt::LeftButton);
    };
    playThree();
    // The songs are asked for one after another, each with polls of its own, so this gets 200
    // steps instead of 60. Six is the three from the start plus the three new ones.
    drive([&] { return context.room().value()->queue().size() == 6; }, 200);
    ASSERT_EQ(context.room().value()->queue().size(), 6u);
    ASSERT_EQ(frames("queue_add_random"), 3u);
    // The last wait sees its song at its next check.
    time.advance(80ms);
    time.advance(80ms);
    // Each add must name bob as the owner, since the folder is in his library and not in the
    // user's.
    for (const auto& add : peer.ws().framesOfType("queue_add_random"))
        EXPECT_EQ(add.json->value("ownerId", ""), "bob");
    QTest::qWait(50);
    EXPECT_TRUE(errorNotices().isEmpty());
    EXPECT_TRUE(log.withTag(QStringLiteral("[haptic]")).isEmpty()) << "keeping a dance going gives no tap";

    // The second of three never arrives: the first stays queued, the third is never asked for.
    peer.rooms().holdCommands("queue_add_random", true);
    playThree();
    ASSERT_TRUE(QTest::qWaitFor([&] { return frames("queue_add_random") == 4; }, 5000));
    peer.rooms().releaseHeld("queue_add_random");
    // The second song is requested after a poll has seen the first one in the queue, so virtual
    // time has to move here; waiting in real time alone would not be enough.
    drive([&] { return frames("queue_add_random") == 5; });
    ASSERT_EQ(frames("queue_add_random"), 5u);
    drive([&] { return !errorNotices().isEmpty(); });
    EXPECT_EQ(errorNotices(), QStringList{QStringLiteral("[snackbar/error] Couldn't keep Samba going. The server didn't respond \u2014 "
                                                         "check your connection and try again.")});
    EXPECT_EQ(frames("queue_add_random"), 5u);
}

// ---- the social status pill -----------------------------------------------------------------------

TEST_F(DanceRowTest, TheMixingPillAsksHowToStopAndAKeptDanceStopsAtOnce)
{
    SocialStatusPill* pill = nullptr;
    ValueHolder<bool>* running = nullptr;
    showPage([&](QWidget* page, QVBoxLayout* column) {
        pill = new SocialStatusPill({context.room(), context.socials(), context.connection()}, page);
        // A separate holder for whether a social runs, owned by the page. It is checked beside the
        // pill at each stage, because the two have to agree.
        running = SocialStatusPill::watchRunning(context.room(), page);
        column->addWidget(pill, 0, Qt::AlignLeft);
    });
    EXPECT_FALSE(running->value());
    EXPECT_FALSE(pill->isVisible());
    // Hidden and of no size, so the pill leaves no gap in a layout while nothing runs.
    EXPECT_EQ(pill->sizeHint(), QSize(0, 0));

    runningSocial("s-party", "Friday party");
    EXPECT_TRUE(running->value());
    ASSERT_TRUE(pill->isVisible());
    EXPECT_EQ(pill->objectName(), QStringLiteral("social-status-pill"));
    EXPECT_EQ(accessibleText(pill, QAccessible::Name), QStringLiteral("Stop mixing Friday party"));
    EXPECT_EQ(pill->toolTip(), QStringLiteral("Stop mixing Friday party"));
    EXPECT_GE(pill->height(), 48);

    // Dismissed: nothing is sent.
    QTest::mouseClick(pill, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheetRow(QStringLiteral("Stop mixing")) != nullptr; }, 2000));
    EXPECT_EQ(root.findChild<QLabel*>(QStringLiteral("sheetTitle"))->text(), QStringLiteral("Friday party"));
    auto* overlay = root.findChild<ui::ModalOverlay*>(QStringLiteral("sheetOverlay"));
    ASSERT_NE(overlay, nullptr);
    QTest::keyClick(overlay, Qt::Key_Escape);
    QTest::qWait(50);
    EXPECT_EQ(frames("social_stop"), 0u);

    QTest::mouseClick(pill, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheetRow(QStringLiteral("Stop mixing")) != nullptr; }, 2000));
    QTest::mouseClick(sheetRow(QStringLiteral("Stop mixing")), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return frames("social_stop") == 1; }, 2000));
    // A plain stop leaves the key out altogether; the kept dance further down sends it as true.
    EXPECT_FALSE(peer.ws().framesOfType("social_stop").back().json->contains("removeUpcoming"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pill->isVisible(); }, 2000));
    EXPECT_FALSE(running->value());

    // A kept-going dance (another member's, told by its songs' label) stops at once, songs and all.
    peer.rooms().edit(roomId, [](auto& r) {
        test::PeerRoomModel::ItemData song{"item-jive", "jive-1", 180'000, "bob"};
        // Must equal the run id that runningSocial sets, because that is what ties this song to
        // the run. The song goes in before the run starts, since the pill's name is checked
        // straight after.
        song.socialInstanceId = "run-1";
        song.socialLabel = "Jive";
        r.queue.push_back(song);
    });
    // No template "s-bob" was given to this device, so the dance's name has to come from the
    // song's label. The pill says "Jive", not the whole run name.
    runningSocial("s-bob", "Jive \u00b7 keep playing");
    ASSERT_TRUE(pill->isVisible());
    EXPECT_EQ(accessibleText(pill, QAccessible::Name), QStringLiteral("Stop keeping Jive going"));
    QTest::mouseClick(pill, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return frames("social_stop") == 2; }, 2000));
    EXPECT_EQ(peer.ws().framesOfType("social_stop").back().json->value("removeUpcoming", false), true);
    EXPECT_EQ(sheetRow(QStringLiteral("Stop mixing")), nullptr) << "no question asked";
    // The added song made four, and back to three means that removeUpcoming took it out and left
    // the songs from the start alone.
    ASSERT_TRUE(QTest::qWaitFor([&] { return context.room().value()->queue().size() == 3; }, 2000));
}

// ---- the strip's fading edges ---------------------------------------------------------------------

TEST_F(DanceRowTest, TheStripFadesOnlyWhereContentLiesBeyondItsEdges)
{
    DanceChipRow* row = nullptr;
    QWidget* box = nullptr;
    showPage([&](QWidget* page, QVBoxLayout* column) {
        box = new QWidget(page);
        auto* inner = new QVBoxLayout(box);
        inner->setContentsMargins(0, 0, 0, 0);
        row = new DanceChipRow(inputs(), DanceChipMode::next, box);
        inner->addWidget(row);
        column->addWidget(box, 0, Qt::AlignLeft);
    });
    const struct {
        const char* name;
        int width;
        int scrollTo; // -1: the middle
        FadingEdgeFlags edges;
    } cases[] = {
        {"wider than its content", 3000, 0, {false, false}},
        {"at the start", 500, 0, {false, true}},
        {"scrolled to the middle", 500, -1, {true, true}},
        {"narrower than 64 px, in the middle", 50, -1, {true, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        box->setFixedWidth(c.width);
        // The bar's maximum follows from the new width, so the layout has to run before the middle
        // is worked out from it.
        QCoreApplication::processEvents();
        QScrollBar* bar = row->strip()->horizontalScrollBar();
        bar->setValue(c.scrollTo < 0 ? bar->maximum() / 2 : c.scrollTo);
        QCoreApplication::processEvents();
        EXPECT_EQ(row->strip()->edges(), c.edges);
        const FadeMask mask = fadeMaskFor(row->strip()->width(), c.edges);
        // Each fade is 32 px wide, given as a share of the strip and capped at half so the two
        // can't overlap. A 500 px strip gives 32 / 500 = 0.064; a 50 px strip would give 0.64 and
        // gets 0.5. The cap begins to act below 64 px.
        EXPECT_NEAR(mask.stops[1], std::min(0.5, 32.0 / row->strip()->width()), 1e-9);
    }
    save(*box, QStringLiteral("dance-row-narrow-middle"));
}

// ---- a library of thousands of top-level folders ----------------------------------------------------

// The test's ten dances and `plain` top-level folders of 20 songs each ("Folder 001" …), every record
// made anew as a decoded server push makes it; `renamed` names the first plain folder otherwise.
protocol::Ptr<protocol::Library> largeLibrary(int plain, const std::string& renamed = {})
{
    // The two lists come from separate calls; they fit together because libraryOf derives the same
    // ids each time.
    protocol::PtrList<protocol::Folder> folders = libraryOf("ana")->folders();
    protocol::PtrList<protocol::Track> tracks = libraryOf("ana")->tracks();
    for (int i = 0; i < plain; ++i) {
        char name[32];
        // The padding with zeros makes the order by name match the order by number: "Folder 002"
        // sorts before "Folder 010".
        std::snprintf(name, sizeof name, "Folder %03d", i + 1);
        const std::string id = "f-plain-" + std::to_string(i);
        // Renaming changes the first folder's name alone. Its id stays "f-plain-0" and its songs
        // keep their titles, so a row can recognise it as the same folder.
        folders.push_back(std::make_shared<const protocol::Folder>(protocol::Folder::Fields{
            .id = id, .userId = "ana", .name = i == 0 && !renamed.empty() ? renamed : name, .sortOrder = double(100 + i)}));
        for (int k = 0; k < 20; ++k)
            tracks.push_back(std::make_shared<const protocol::UploadTrack>(protocol::UploadTrack::Fields{
                .id = id + "-t" + std::to_string(k), .userId = "ana", .folderId = id, .sortOrder = double(k), .blobSha = "0",
                .title = std::string(name) + " song " + std::to_string(k)}));
    }
    return std::make_shared<const protocol::Library>(
        protocol::Library::Fields{.userId = "ana", .folders = std::move(folders), .tracks = std::move(tracks)});
}

// The folder ids of the chips made so far, in the order of the row.
std::vector<std::string> chipIds(DanceChipRow* row)
{
    std::vector<std::string> ids;
    for (DanceChip* chip : row->danceChips())
        ids.push_back(chip->tapPart()->choice().folder->id());
    return ids;
}

// The first `count` ids in the order the choices have, worked out here from the library itself, so
// the row's order is checked against it. Shorter than `count` when there are fewer choices.
std::vector<std::string> choiceIds(const protocol::Ptr<protocol::Library>& library, std::size_t count)
{
    std::vector<std::string> ids;
    for (const DanceChoice& choice : *danceChoicesFor(library))
        if (ids.size() < count)
            ids.push_back(choice.folder->id());
    return ids;
}

// Takes one row through three stages: a large library replacing a small one, a push in which every
// record is new, and scrolling until all 210 chips exist. Widgets are reused by folder id, not by
// record.
TEST_F(DanceRowTest, ALargeLibrarysChoicesAreMadeOffTheWindowThreadAndItsChipsInOrderAsTheStripNearsItsEnd)
{
    DanceChipRow* row = showRow(DanceChipMode::start);
    const protocol::Ptr<protocol::Library> small = context.library().value();
    ASSERT_EQ(row->danceChips().size(), qsizetype(kDances.size()));

    // 4,000 songs: the choices are made on a worker; meanwhile the row shows the library it showed.
    const protocol::Ptr<protocol::Library> large = largeLibrary(200);
    context.library().set(large);
    // Checked before the event loop runs again, so the worker's result can't have been taken over
    // yet and the old library must still be on show.
    EXPECT_TRUE(row->preparing());
    EXPECT_EQ(row->shownLibrary().library, small);
    EXPECT_EQ(row->danceChips().size(), qsizetype(kDances.size()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !row->preparing(); }, 5000));
    EXPECT_EQ(row->shownLibrary().library, large);
    // The first chips, in the choices' order: the dances, then plain folders by name.
    const std::vector<std::string> first = chipIds(row);
    ASSERT_GT(first.size(), kDances.size());
    // There are 10 dances and 200 plain folders, so 210 choices. Fewer chips than that shows they
    // are made in portions, and more than 10 shows the first portion goes beyond the dances.
    EXPECT_LT(first.size(), std::size_t(210));
    EXPECT_EQ(first, choiceIds(large, first.size()));

    // The next push: every record new, one folder renamed to sort last. Each chip keeps its widget;
    // the renamed one leaves the chips made, the next folder's chip comes in at the end.
    std::map<std::string, DanceChip*> before;
    for (DanceChip* chip : row->danceChips())
        before[chip->tapPart()->choice().folder->id()] = chip;
    const protocol::Ptr<protocol::Library> renamed = largeLibrary(200, "Zebra folder");
    context.library().set(renamed);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !row->preparing() && row->shownLibrary().library == renamed; }, 5000));
    const std::vector<std::string> after = chipIds(row);
    // The number of chips stays as it was: "f-plain-0" sorts behind "Folder 200" now, and the next
    // folder fills the place that opens at the end.
    EXPECT_EQ(after, choiceIds(renamed, first.size()));
    EXPECT_EQ(std::count(after.begin(), after.end(), "f-plain-0"), 0);
    for (DanceChip* chip : row->danceChips()) {
        const std::string id = chip->tapPart()->choice().folder->id();
        if (before.contains(id)) {
            EXPECT_EQ(chip, before[id]) << id;
        }
        EXPECT_EQ(chip->tapPart()->choice().folder->userId(), "ana");
    }

    // Scrolled to its end (by wheel, drag or Tab), the strip gets the next chips, in order, until
    // every choice has its chip; Tab goes through them in that order.
    QScrollBar* bar = row->strip()->horizontalScrollBar();
    // The maximum is read anew in each round because it grows with every portion of chips. The
    // pause lets the row add them, and the limit of 100 rounds ends the loop if no more come.
    for (int i = 0; i < 100 && row->danceChips().size() < 210; ++i) {
        bar->setValue(bar->maximum());
        QTest::qWait(1);
    }
    EXPECT_EQ(chipIds(row), choiceIds(renamed, 210));
    // The next widget Tab goes to.
    const auto nextTabStop = [](QWidget* from) {
        // Follows Qt's focus chain past widgets that don't take Tab, and stops on coming back to
        // the start.
        QWidget* at = from->nextInFocusChain();
        while (at != from && !(at->focusPolicy() & Qt::TabFocus))
            at = at->nextInFocusChain();
        return at;
    };
    const QList<DanceChip*> chips = row->danceChips();
    // For each chip, Tab goes from the tap part to its own "more" button and then to the next
    // chip. The last chip is left out because it has no next one.
    for (qsizetype i = 0; i + 1 < chips.size(); ++i) {
        EXPECT_EQ(nextTabStop(chips[i]->tapPart()), chips[i]->moreButton()) << i;
        EXPECT_EQ(nextTabStop(chips[i]->moreButton()), chips[i + 1]->tapPart()) << i;
    }
}

// ---- pictures -------------------------------------------------------------------------------------

TEST_F(DanceRowTest, RendersTheRowInBothFormsThePillsAndTheSheetsAtEachSize)
{
    // A second room of its own, so one page can show a mixing pill and a kept-dance pill together
    // although a room has one active social.
    RoomNotifier keptRoom(time);
    DanceChipRow* next = nullptr;
    showPage([&](QWidget* page, QVBoxLayout* column) {
        column->addWidget(new DanceChipRow(inputs(), DanceChipMode::start, page));
        next = new DanceChipRow(inputs(), DanceChipMode::next, page);
        column->addWidget(next);
        auto* pills = new QVBoxLayout;
        pills->setSpacing(8);
        pills->addWidget(new SocialStatusPill({context.room(), context.socials(), context.connection()}, page), 0, Qt::AlignLeft);
        pills->addWidget(new SocialStatusPill({keptRoom, context.socials(), context.connection()}, page), 0, Qt::AlignLeft);
        auto* narrow = new QWidget(page);
        // A tight width for the third pill, to show how it handles the long name of the running
        // social.
        narrow->setFixedWidth(260);
        auto* narrowColumn = new QVBoxLayout(narrow);
        narrowColumn->setContentsMargins(0, 0, 0, 0);
        narrowColumn->addWidget(new SocialStatusPill({context.room(), context.socials(), context.connection()}, narrow));
        pills->addWidget(narrow, 0, Qt::AlignLeft);
        column->addSpacing(16);
        column->addLayout(pills);
    });
    // A social runs in the room; another room keeps a dance going (for the second pill).
    runningSocial("s-party", "Friday night social with the whole beginners' class");
    // Starts from the real room's JSON and changes the social and the first song. That song gets
    // the same run id and the label "Waltz", which marks the run as a kept dance.
    protocol::Json kept = context.room().value()->toJson();
    kept["activeSocial"] = {{"instanceId", "run-9"}, {"templateId", "s-waltz"}, {"name", "Waltz \u00b7 keep playing"},
                            {"startedByUserId", "ana"}, {"startedAt", 0}};
    kept["queue"][0]["socialInstanceId"] = "run-9";
    kept["queue"][0]["socialLabel"] = "Waltz";
    keptRoom.apply(std::make_shared<const protocol::Room>(protocol::Room::fromJson(kept)));

    // Waltz done, Tango pending.
    QTest::mouseClick(chip(next, QStringLiteral("f-waltz")), Qt::LeftButton);
    drive([&] { return chip(next, QStringLiteral("f-waltz"))->landing() == ChipLanding::done; });
    ASSERT_EQ(chip(next, QStringLiteral("f-waltz"))->landing(), ChipLanding::done);
    // Holding starts after Waltz has landed, because Waltz needs an answer and Tango must not get
    // one.
    peer.rooms().holdCommands("queue_add_random", true);
    QTest::mouseClick(chip(next, QStringLiteral("f-tango")), Qt::LeftButton);
    ASSERT_EQ(chip(next, QStringLiteral("f-tango"))->landing(), ChipLanding::pending);

    for (const auto& size : kSizes) {
        root.resize(size.size);
        QCoreApplication::processEvents();
        save(root, QStringLiteral("dance-row-") + QString::fromLatin1(size.name));
    }

    // The chip menu and the stop sheet, on the smallest and the largest window.
    for (const auto& size : {kSizes[0], kSizes[3]}) {
        root.resize(size.size);
        QCoreApplication::processEvents();
        QTest::mouseClick(next->danceChips().first()->moreButton(), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return sheetRow(QStringLiteral("Open folder")) != nullptr; }, 2000));
        QTest::qWait(20); // the sheet's last layout pass
        save(root, QStringLiteral("dance-menu-") + QString::fromLatin1(size.name));
        // The sheet is closed, and given a moment to go, before the next one opens; the overlay is
        // looked up by a name both sheets use.
        QTest::keyClick(root.findChild<ui::ModalOverlay*>(QStringLiteral("sheetOverlay")), Qt::Key_Escape);
        QTest::qWait(20);
        // Opened directly and not through the pill. Escape closes it afterwards, so the social
        // keeps running for the next window size.
        startDetached(showSocialStopSheet(&root, QStringLiteral("Friday party")), QStringLiteral("stop sheet"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return sheetRow(QStringLiteral("Stop mixing")) != nullptr; }, 2000));
        QTest::qWait(20);
        save(root, QStringLiteral("social-stop-sheet-") + QString::fromLatin1(size.name));
        QTest::keyClick(root.findChild<ui::ModalOverlay*>(QStringLiteral("sheetOverlay")), Qt::Key_Escape);
        QTest::qWait(20);
    }
}

} // namespace
