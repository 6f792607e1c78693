// The lobby: its rules from tables, then the view of a signed-in user against the test peer: typed
// join codes join on their last character, pasted links and room ids join as they stand, bare texts
// that are neither are refused, a blank room name is refused, and the room cards follow the peer's
// room list, card by card. Renders the lobby empty and with 12 rooms at each window size.
#include "screens/lobby/lobby_view.h"

#include "app/app_context.h"
#include "peer/test_peer.h"
#include "screens/lobby/lobby_rules.h"
#include "screens/room/room_join_poster.h"
#include "services/signin/user_profile.h"
#include "session/connection_controller.h"
#include "test_support.h"
#include "ui/theme/app_style.h"
#include "ui/theme/app_theme.h"
#include "util/detached_task.h"
#include "util/store/in_memory_secure_store.h"
#include "util/time/clock.h"
#include "virtual_time.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace fc;
using namespace fc::screens;

namespace {

// 19:00 local time on an ordinary day.
std::int64_t localEveningMs()
{
    // QDateTime built from a date and a time without a zone is read in the machine's local time,
    // so the epoch value differs between machines while the local hour stays 19. The greeting
    // depends on that hour, so a fixed number of milliseconds would break the tests in other time
    // zones.
    return QDateTime(QDate(2026, 3, 12), QTime(19, 0)).toMSecsSinceEpoch();
}

protocol::RoomSummary summary(std::int64_t members, std::optional<std::string> joinCode)
{
    // The rules under test vary with the member count and the join code, so the id, name and
    // creation time are fixed filler. The join code arrives by value and is moved on into the
    // summary.
    return protocol::RoomSummary({.id = "r1", .joinCode = std::move(joinCode), .name = "Room", .memberCount = members, .createdAt = 1});
}

} // namespace

TEST(LobbyRules, HeadlineGreetsTheFirstNameByThePartOfTheDay)
{
    struct Case {
        const char* name;
        int hour;
        const char* headline;
    };
    // The hours sit on both sides of each change of greeting: 11 is still morning and 12 is
    // afternoon, 17 is still afternoon and 18 is evening, with 0 and 23 as the ends of the day.
    // The name may be surrounded by spaces, tabs and line breaks, and one made of nothing else
    // counts as no name, which gives the plain "Rooms".
    const Case cases[] = {
        {"Ada Lovelace", 19, "Good evening, Ada"},
        {"Ada", 0, "Good morning, Ada"},
        {"Ada", 11, "Good morning, Ada"},
        {"Ada", 12, "Good afternoon, Ada"},
        {"Ada", 17, "Good afternoon, Ada"},
        {"Ada", 18, "Good evening, Ada"},
        {"Ada", 23, "Good evening, Ada"},
        {"  Grace \t\n Hopper ", 8, "Good morning, Grace"},
        {"", 19, "Rooms"},
        {" \t ", 9, "Rooms"},
    };
    for (const Case& c : cases) {
        // The checks in the loop all report the same line, so the trace is what tells which name
        // and hour failed.
        SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(c.hour));
        EXPECT_EQ(lobbyHeadline(firstName(QString::fromUtf8(c.name)), c.hour), QString::fromUtf8(c.headline));
    }
    EXPECT_EQ(lobbyHeadline(std::nullopt, 12), "Rooms"); // nobody signed in
}

TEST(LobbyRules, JoinFieldTextGivesARoomIdOrTheError)
{
    const QString invalid = "That doesn't look like a join code or room link.";
    const QString required = "Enter a join code or paste a room link.";
    struct Case {
        const char* text;
        std::optional<QString> roomId;
        std::optional<QString> error;
    };
    // A code is six characters once spaces and hyphens are dropped, and it comes out in capitals,
    // so "abc-def" gives ABCDEF. Ids taken from links keep their case, and a room key wins over a
    // join key in the same link. A bare room id needs 32 hex digits: it passes with no hyphens,
    // with the usual ones or with one missing, while 31 digits are refused.
    const Case cases[] = {
        {"ABC DEF", "ABCDEF", std::nullopt},
        {"abc-def", "ABCDEF", std::nullopt},
        {"  HJKMNP ", "HJKMNP", std::nullopt},
        {"IL0O12", std::nullopt, invalid},     // letters and digits that codes leave out
        {"ABCDE", std::nullopt, invalid},      // one short
        {"ABCDEFG", std::nullopt, invalid},    // one too many
        {"hello", std::nullopt, invalid},
        {"https://floor.example/join/Room-7", "Room-7", std::nullopt},
        {"https://floor.example/app?room=Mixed-Case&join=other", "Mixed-Case", std::nullopt},
        {"https://floor.example/app?join=Abc-9", "Abc-9", std::nullopt},
        {"3f2a9b1c4d5e6f708192a3b4c5d6e7f8", "3f2a9b1c4d5e6f708192a3b4c5d6e7f8", std::nullopt},
        {"3F2A9B1C-4D5E-6F70-8192-A3B4C5D6E7F8", "3F2A9B1C-4D5E-6F70-8192-A3B4C5D6E7F8", std::nullopt},
        {"3f2a9b1c-4d5e6f70-8192-a3b4c5d6e7f8", "3f2a9b1c-4d5e6f70-8192-a3b4c5d6e7f8", std::nullopt},
        {"3f2a9b1c4d5e6f708192a3b4c5d6e7f", std::nullopt, invalid}, // one digit short
        {"", std::nullopt, required},
        {"   ", std::nullopt, required},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const JoinRequest request = joinRequestOf(QString::fromUtf8(c.text));
        // Both halves are compared on every row, so an accepted text must leave the error unset
        // and a refused one must leave the room id unset.
        EXPECT_EQ(request.roomId, c.roomId);
        EXPECT_EQ(request.error, c.error);
    }
}

TEST(LobbyRules, RoomCardLineAndDot)
{
    struct Case {
        std::int64_t members;
        std::optional<std::string> joinCode;
        const char* line;
        bool live;
    };
    // The code is split in two groups of three just when it has six characters; five or seven are
    // shown as they are. An empty code counts the same as none and drops the whole code part. One
    // member takes the singular, zero takes the plural, and a room is live from its first member
    // on.
    const Case cases[] = {
        {2, "ABCDEF", "2 members \u00B7 Join code ABC DEF", true},
        {1, "ABCDEF", "1 member \u00B7 Join code ABC DEF", true},
        {0, std::nullopt, "0 members", false},
        {3, "", "3 members", true},
        {1000, "ABCDE", "1000 members \u00B7 Join code ABCDE", true},
        {4, "ABCDEFG", "4 members \u00B7 Join code ABCDEFG", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const auto room = summary(c.members, c.joinCode);
        EXPECT_EQ(roomCardLine(room), QString::fromUtf8(c.line));
        EXPECT_EQ(roomIsLive(room), c.live);
    }
    EXPECT_EQ(groupedJoinCode(""), "");
    // The trimmed name is what gets created. A name of blanks alone gives nullopt rather than an
    // empty string, so a caller can tell a refusal from a name.
    EXPECT_EQ(roomNameToCreate("  Friday social "), "Friday social");
    EXPECT_EQ(roomNameToCreate(" \t "), std::nullopt);
}

namespace {

// A signed-in user ("Ada Lovelace") outside every room of the test peer, with the lobby on screen at
// 19:00 local time.
class LobbyOnPeer : public ::testing::Test {
protected:
    // The order matters: the theme is applied before a widget exists, the peer listens before its
    // address is read, the address is stored before connecting, and the view is built once the
    // connection is ready. The context runs on the real scheduler, so network waits take real
    // time, while the view gets the virtual clock and its greeting doesn't depend on when the test
    // runs.
    void SetUp() override
    {
        ui::applyAppTheme(*qApp, ui::buildAppTheme(ui::kBrandSeed), 1.0);
        // A failed ASSERT in SetUp makes gtest skip the test body, so the tests can use the
        // context and the lobby without checking them for null.
        ASSERT_TRUE(peer.start());
        peer.rooms();
        context = std::make_unique<AppContext>(std::make_unique<SystemScheduler>(), std::make_unique<InMemorySecureStore>());
        context->serverUrl().update(peer.wsUrl().toString());
        startDetached(context->connection().connect(Session::dev("Ada Lovelace")), QStringLiteral("test sign-in"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return context->connection().value().status() == Status::ready; }, 10000));
        lobby = std::make_unique<LobbyView>(LobbyView::Inputs{.connection = context->connection(), .roomList = context->roomList(), .clock = clock});
        lobby->resize(1280, 800);
        lobby->show();
        // A widget reports keyboard focus just while its window is the active one, and the join
        // test below checks hasFocus().
        QApplication::setActiveWindow(lobby.get());
    }

    // Finds a widget anywhere below the lobby by its object name and type. EXPECT is used because
    // ASSERT cannot stand in a function that returns a value; a miss is recorded with the name
    // looked for, and null is returned.
    template <class W>
    W* child(const char* name)
    {
        auto* widget = lobby->findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    // The ids in the join_room frames the peer has received since the test began. The list grows
    // over the whole test, so callers compare it with an earlier size or look at its last entry. A
    // frame without an id shows up as an empty string instead of being dropped.
    std::vector<std::string> joinedIds() const
    {
        std::vector<std::string> ids;
        for (const auto& frame : peer.ws().framesOfType("join_room"))
            ids.push_back(frame.json->value("roomId", std::string()));
        return ids;
    }

    // The room cards in the order shown.
    std::vector<QWidget*> cards()
    {
        std::vector<QWidget*> shown;
        // The layout is walked instead of the child list because children come in the order they
        // were created, which need not be the order on screen. Layout items that hold no widget,
        // such as stretches, are skipped.
        QLayout* layout = child<QWidget>("roomCards")->layout();
        for (int i = 0; i < layout->count(); ++i) {
            if (QWidget* card = layout->itemAt(i)->widget())
                shown.push_back(card);
        }
        return shown;
    }

    // The count is that of the context's room list, not of the cards. Tests read the cards right
    // after this returns, so the view must have followed the list by then.
    bool waitForRooms(std::size_t count)
    {
        return QTest::qWaitFor([&] { return context->roomList().list().size() == count; }, 10000);
    }

    // A room of the peer with this many members online and this join code.
    std::string addRoom(const std::string& name, int members, const std::string& joinCode)
    {
        const std::string id = peer.rooms().addRoom(name);
        peer.rooms().edit(
            id,
            [&](test::PeerRoomModel::RoomData& room) {
                room.joinCode = joinCode;
                for (int i = 0; i < members; ++i) {
                    const std::string n = std::to_string(i);
                    room.members.push_back({"user-" + n, "Member " + n, "conn-x" + n, "device-x" + n, true});
                }
            },
            false, false);
        // Sent after the edit, so that the list the client gets carries the members and the join
        // code set above.
        peer.rooms().sendRoomList();
        return id;
    }

    // Writes one picture per window size, named like lobby-0-rooms-390x844.png; the pictures are
    // not compared with anything. The window goes back to 1280 by 800 at the end, so the checks
    // after a render run at the size SetUp gave it.
    void render(const QString& name)
    {
        const QSize sizes[] = {{390, 844}, {800, 1000}, {1280, 800}, {1600, 1000}};
        QDir().mkpath(test::outputDir());
        for (const QSize& size : sizes) {
            lobby->resize(size);
            // A width class change relays out in more than one pass.
            for (int pass = 0; pass < 3; ++pass) {
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
                QCoreApplication::processEvents();
            }
            lobby->grab().save(QDir(test::outputDir()).filePath(QString("%1-%2x%3.png").arg(name).arg(size.width()).arg(size.height())));
        }
        lobby->resize(1280, 800);
    }

    // Members are destroyed in reverse order, so the view goes before the clock and the context
    // whose parts it was given, and the context goes before the peer it is connected to. Keep this
    // order when adding fields.
    test::TestPeer peer;
    std::unique_ptr<AppContext> context;
    test::VirtualTime clock{localEveningMs()};
    std::unique_ptr<LobbyView> lobby;
};

} // namespace

TEST_F(LobbyOnPeer, GreetsByFirstNameAndRendersEmptyAndFull)
{
    EXPECT_EQ(lobby->headline(), "Good evening, Ada");
    EXPECT_TRUE(child<QWidget>("emptyRoomsCard")->isVisible());
    EXPECT_FALSE(child<QLabel>("liveCount")->isVisible());
    render("lobby-0-rooms");

    // Morning comes on virtual time; the headline follows the next time the lobby is built.
    clock.advance(Millis(14 * 3600 * 1000));
    // 19:00 plus 14 hours is 09:00 the next day, well inside the morning. Hiding and showing the
    // same view is enough to have the headline worked out again.
    lobby->hide();
    lobby->show();
    EXPECT_EQ(lobby->headline(), "Good morning, Ada");

    const char* names[] = {"Friday social", "Tuesday beginners", "Competition prep — standard and latin, long name that must be cut", "Open floor",
                           "Wedding couples", "Kids' class", "Salsa night", "Practice hall B", "Team rehearsal", "Private lesson",
                           "Studio 3", "Late social"};
    // Over 12 rooms, i % 4 and i % 3 meet in each combination once, so each member count from 0 to
    // 3 appears with a join code and without one. Rooms 2, 5, 8 and 11 have no code.
    for (int i = 0; i < 12; ++i)
        addRoom(names[i], i % 4, i % 3 == 2 ? "" : "ABCDEF");
    ASSERT_TRUE(waitForRooms(12));
    EXPECT_FALSE(child<QWidget>("emptyRoomsCard")->isVisible());
    // The label counts the rooms in the list, not those with somebody in them: rooms 0, 4 and 8
    // have no members and are still part of the 12.
    EXPECT_EQ(child<QLabel>("liveCount")->text(), "12 live");
    render("lobby-12-rooms");

    // The two columns begin at a width of 900. The widths alternate between the sides of that
    // limit, so each resize has to change the arrangement, and the actions column must have the
    // same fixed width at 900 as at 1600.
    for (const auto& [width, sideBySide] : std::vector<std::pair<int, bool>>{{899, false}, {900, true}, {390, false}, {1600, true}}) {
        lobby->resize(width, 800);
        QCoreApplication::processEvents();
        EXPECT_EQ(lobby->isSideBySide(), sideBySide) << width;
        if (sideBySide) {
            EXPECT_EQ(child<QWidget>("actionsColumn")->width(), LobbyView::kActionsWidth) << width;
        }
    }
}

TEST_F(LobbyOnPeer, TypedCodeJoinsOnItsLastLetterAndEmptiesTheField)
{
    // The room has the code that is typed below, so the peer can find it and the join can go
    // through to the end.
    const std::string id = addRoom("Friday social", 1, "ABCDEF");
    auto* field = child<QLineEdit>("joinField");
    field->setFocus();
    // With the space this is six characters typed but five of the code, so nothing may be sent
    // yet. Counting raw characters would join too early here.
    QTest::keyClicks(field, "abc de");
    EXPECT_EQ(field->text(), "ABC DE"); // capitals as typed
    EXPECT_TRUE(joinedIds().empty());
    QTest::keyClicks(field, "f");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !joinedIds().empty(); }, 10000));
    EXPECT_EQ(joinedIds(), std::vector<std::string>{"ABCDEF"});
    EXPECT_EQ(field->text(), "");
    EXPECT_FALSE(child<QLabel>("joinError")->isVisible());
    EXPECT_FALSE(field->hasFocus()); // the keyboard leaves the lobby
    ASSERT_TRUE(QTest::qWaitFor([&] { return context->room().value() != nullptr; }, 10000));
    // The frame carried the code, yet the room that opens has the id the peer gave it, so the code
    // is resolved on the peer's side and not by the lobby.
    EXPECT_EQ(context->room().value()->id(), id);
}

TEST_F(LobbyOnPeer, JoinButtonSendsLinksAndRoomIdsAsTheyStandAndRefusesTheRest)
{
    const QString invalid = "That doesn't look like a join code or room link.";
    struct Case {
        const char* name;
        const char* typed;  // through the keyboard
        const char* pasted; // inserted at once, as a paste
        std::optional<std::string> sent;
        std::optional<QString> error;
    };
    // None of these rooms exists on the peer; what counts is whether a join_room frame goes out
    // and which id it carries. The last row types and pastes nothing, which leaves the field empty
    // and asks for the other message.
    const Case cases[] = {
        {"left-out letters", "il0o12", nullptr, std::nullopt, invalid},
        {"room link", nullptr, "https://floor.example/join/Room-7", "Room-7", std::nullopt},
        {"link with a room key", nullptr, "https://floor.example/open?room=AbC-42", "AbC-42", std::nullopt},
        {"hyphenless room id", nullptr, "3f2a9b1c4d5e6f708192a3b4c5d6e7f8", "3f2a9b1c4d5e6f708192a3b4c5d6e7f8", std::nullopt},
        {"room id with hyphens", nullptr, "3F2A9B1C-4D5E-6F70-8192-A3B4C5D6E7F8", "3F2A9B1C-4D5E-6F70-8192-A3B4C5D6E7F8", std::nullopt},
        {"a word", "lobby", nullptr, std::nullopt, invalid},
        {"nothing", nullptr, nullptr, std::nullopt, "Enter a join code or paste a room link."},
    };
    auto* field = child<QLineEdit>("joinField");
    auto* join = child<QPushButton>("join");
    auto* error = child<QLabel>("joinError");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Frames of earlier rows stay in the list, so each accepted row waits for one more than it
        // found: the first link takes it from 0 to 1, the second from 1 to 2.
        const std::size_t before = joinedIds().size();
        // A refused row ends with an "x" typed into the field, which must not run into the next
        // row's text.
        field->clear();
        if (c.typed)
            QTest::keyClicks(field, c.typed);
        if (c.pasted) {
            field->insert(QString::fromUtf8(c.pasted));
            EXPECT_EQ(field->text(), QString::fromUtf8(c.pasted)); // a pasted link keeps its case
        }
        QTest::mouseClick(join, Qt::LeftButton);
        if (c.sent) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return joinedIds().size() == before + 1; }, 10000));
            EXPECT_EQ(joinedIds().back(), *c.sent);
            EXPECT_EQ(field->text(), "");
            EXPECT_FALSE(error->isVisible());
        } else {
            EXPECT_EQ(error->text(), *c.error);
            EXPECT_TRUE(error->isVisible());
            // The lobby's own focus widget is asked for, because clicking Join must hand the focus
            // back to the field so that the user can correct the text straight away.
            EXPECT_EQ(lobby->focusWidget(), field);
            // Any change of the text clears the message.
            QTest::keyClicks(field, "x");
            EXPECT_FALSE(error->isVisible());
        }
    }
    // Lets waiting events through before the total is taken. Four of the seven rows expect an id,
    // and the other three must not have added a frame.
    QCoreApplication::processEvents();
    EXPECT_EQ(joinedIds().size(), 4u) << "only the four accepted inputs were sent";
}

TEST_F(LobbyOnPeer, BlankNameIsRefusedAndATrimmedNameCreatesTheRoom)
{
    auto* field = child<QLineEdit>("roomName");
    auto* create = child<QPushButton>("create");
    auto* error = child<QLabel>("createError");
    // An empty name and one of blanks alone are refused with the same message, and the focus
    // returns to the name field.
    for (const char* blank : {"", "   "}) {
        field->setText(QString::fromUtf8(blank));
        QTest::mouseClick(create, Qt::LeftButton);
        EXPECT_EQ(error->text(), "Enter a name for the room.");
        EXPECT_TRUE(error->isVisible());
        EXPECT_EQ(lobby->focusWidget(), field);
    }
    // Brings up the join error as well, so that the pictures show both messages at once.
    child<QLineEdit>("joinField")->setText("IL0O12");
    QTest::mouseClick(child<QPushButton>("join"), Qt::LeftButton);
    render("lobby-errors");
    QTest::keyClicks(field, "F");
    EXPECT_FALSE(error->isVisible());
    field->setText("  Friday social ");
    // Return in the field has to do the same as a click on the create button.
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !peer.ws().framesOfType("create_room").isEmpty(); }, 10000));
    const auto frames = peer.ws().framesOfType("create_room");
    // Exactly one frame also proves that the two blank attempts above sent nothing.
    ASSERT_EQ(frames.size(), 1);
    EXPECT_EQ(frames.front().json->value("name", std::string()), "Friday social");
    EXPECT_EQ(field->text(), "  Friday social "); // the field keeps its text
}

TEST_F(LobbyOnPeer, RoomCardsFollowTheRoomListCardByCard)
{
    const std::string friday = addRoom("Friday social", 2, "ABCDEF");
    // This room has no members, no join code and a name full of tags, so its card shows the
    // shortest line and would turn bold if the name were read as markup.
    const std::string empty = addRoom("<b>Empty</b> & <i>quiet</i>", 0, "");
    ASSERT_TRUE(waitForRooms(2));
    std::vector<QWidget*> shown = cards();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0]->accessibleName(), QString::fromUtf8("Friday social, 2 members \u00B7 Join code ABC DEF"));
    // Markup in a name is shown as it stands.
    EXPECT_EQ(shown[1]->accessibleName(), "<b>Empty</b> & <i>quiet</i>, 0 members");
    // A QLabel guesses by default whether its text is rich text, so a room name with tags in it
    // would be rendered. Each label in the lobby must be set to plain text, including those that
    // show no name today.
    for (QLabel* label : lobby->findChildren<QLabel*>())
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
    EXPECT_EQ(child<QLabel>("liveCount")->text(), "2 live");
    QWidget* fridayCard = shown[0];
    QWidget* emptyCard = shown[1];

    // Another member joins the empty room: its card changes in place, the other card stays as it is.
    peer.rooms().edit(empty, [](test::PeerRoomModel::RoomData& room) { room.members.push_back({"u9", "Nine", "conn-9", "dev-9", true}); },
                      false, false);
    peer.rooms().sendRoomList();
    // The size is checked before the second card is read. The ending "1 member" cannot match the
    // old "0 members", so the wait ends when the new count is shown.
    ASSERT_TRUE(QTest::qWaitFor([&] { return cards().size() == 2 && cards()[1]->accessibleName().endsWith("1 member"); }, 10000));
    // Comparing pointers shows that the cards were updated and not replaced; a replaced card would
    // lose its focus, for one thing.
    EXPECT_EQ(cards()[0], fridayCard);
    EXPECT_EQ(cards()[1], emptyCard);

    // A tap joins the room by its id.
    QTest::mouseClick(fridayCard, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !joinedIds().empty(); }, 10000));
    EXPECT_EQ(joinedIds().back(), friday);
    ASSERT_TRUE(QTest::qWaitFor([&] { return context->room().value() != nullptr; }, 10000));

    // Closing it (this user is in it now) leaves one room; the list that comes back says so.
    context->connection().closeRoom();
    ASSERT_TRUE(waitForRooms(1));
    ASSERT_EQ(cards().size(), 1u);
    // Removing the first room must not rebuild the card of the room that stays, even though that
    // card moves up to the first place.
    EXPECT_EQ(cards()[0], emptyCard);
    EXPECT_EQ(child<QLabel>("liveCount")->text(), "1 live");
    // Keys reach a card: Enter joins it.
    emptyCard->setFocus();
    QTest::keyClick(emptyCard, Qt::Key_Return);
    // The earlier tap sent the first join frame, so the second one is the answer to Enter.
    ASSERT_TRUE(QTest::qWaitFor([&] { return joinedIds().size() == 2; }, 10000));
    EXPECT_EQ(joinedIds().back(), empty);
}

TEST_F(LobbyOnPeer, ARoomLostWithTheConnectionIsOfferedAgainUntilDismissedOrRecreated)
{
    for (const bool recreate : {false, true}) {
        SCOPED_TRACE(recreate ? "create it again" : "dismiss");
        // Frames of the first round are still counted in the second. With 1 found at its start,
        // the second round expects 3: one from createRoom below and one from the button in the
        // notice.
        const qsizetype created = peer.ws().framesOfType("create_room").size();
        context->connection().createRoom("Friday social");
        ASSERT_TRUE(QTest::qWaitFor([&] { return context->room().value() != nullptr; }, 10000));
        // The server forgets the room while the connection is down; the rejoin is refused.
        peer.rooms().reset();
        // The room is forgotten before the connection drops, so the rejoin after the reconnect
        // finds nothing. The wait that follows is longer than the others because it covers both
        // the reconnect and the refusal.
        peer.ws().lastConnection()->drop();
        ASSERT_TRUE(QTest::qWaitFor([&] { return context->connection().value().lostRoomName().has_value(); }, 15000));
        auto* notice = child<QWidget>("lostRoomNotice");
        EXPECT_TRUE(notice->isVisible());
        EXPECT_EQ(child<QLabel>("noticeTitle")->text(), QString::fromUtf8("Your room \u201cFriday social\u201d ended when the connection was lost."));
        if (recreate) {
            QTest::mouseClick(child<QPushButton>("noticeAction"), Qt::LeftButton);
            ASSERT_TRUE(QTest::qWaitFor([&] { return peer.ws().framesOfType("create_room").size() == created + 2; }, 10000));
            EXPECT_EQ(peer.ws().framesOfType("create_room").back().json->value("name", std::string()), "Friday social");
        } else {
            render("lobby-lost-room");
            QTest::mouseClick(child<QAbstractButton>("noticeDismiss"), Qt::LeftButton);
        }
        EXPECT_FALSE(context->connection().value().lostRoomName().has_value());
        EXPECT_FALSE(notice->isVisible());
        // Another round follows the dismissal, and it has to begin without a room: its wait for a
        // room that is not null would otherwise end at once on an old one.
        if (!recreate)
            context->connection().leaveRoom();
    }
}

TEST_F(LobbyOnPeer, AFieldsErrorSitsUnderItsFieldAndMovesNothing)
{
    addRoom("Tuesday", 2, "TUE123");
    ASSERT_TRUE(waitForRooms(1));
    for (const QSize size : {QSize(390, 844), QSize(800, 1000), QSize(1280, 800), QSize(1600, 1000)}) {
        SCOPED_TRACE(QString("%1x%2").arg(size.width()).arg(size.height()).toStdString());
        lobby->resize(size);
        for (int pass = 0; pass < 3; ++pass) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::processEvents();
        }
        auto* nameField = child<QLineEdit>("roomName");
        auto* joinField = child<QLineEdit>("joinField");
        auto* join = child<QPushButton>("join");
        // The fields and labels can sit in different parents, so their rectangles are brought into
        // the lobby's coordinates before they are compared. A rectangle holds position and size,
        // so a field that grew would fail as well as one that moved.
        const auto place = [&](QWidget* w) { return QRect(w->mapTo(lobby.get(), QPoint(0, 0)), w->size()); };
        const QRect nameBefore = place(nameField), joinFieldBefore = place(joinField), joinBefore = place(join);
        // An empty name and a code with left-out characters make both buttons refuse, so the two
        // errors are on screen together when the places are measured again.
        nameField->clear();
        QTest::mouseClick(child<QPushButton>("create"), Qt::LeftButton);
        joinField->setText("IL0O12");
        QTest::mouseClick(join, Qt::LeftButton);
        for (int pass = 0; pass < 3; ++pass) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::processEvents();
        }
        auto* createError = child<QLabel>("createError");
        ASSERT_TRUE(createError->isVisible());
        ASSERT_TRUE(child<QLabel>("joinError")->isVisible());
        EXPECT_EQ(place(nameField), nameBefore) << "the field keeps its place and its border";
        EXPECT_EQ(place(joinField), joinFieldBefore);
        EXPECT_EQ(place(join), joinBefore) << "Join stays where it was";
        const QRect error = place(createError);
        // QRect::bottom() is the last row inside the rectangle, top plus height minus one. For a
        // field at 100 that is 40 high it is 139, so the label may begin anywhere from 139 to 151.
        EXPECT_GE(error.top(), nameBefore.bottom()) << "the error sits under its field";
        EXPECT_LE(error.top() - nameBefore.bottom(), 12);
        if (size == QSize(1280, 800)) {
            EXPECT_LE(place(join).bottom(), lobby->height()) << "Join is in view without scrolling";
        }
        // Editing clears both errors for the next size.
        QTest::keyClicks(nameField, "F");
        joinField->clear();
    }
    render("lobby-errors-kept");
}
