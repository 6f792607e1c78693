// The sign-in form, the lobby and the room as a keyboard user and a screen reader meet them, through
// the root view against the test peer: every control that takes the focus or can be pressed has a
// name; Tab walks each screen in reading order at a wide and a phone window; the navigation items
// answer Return and the press action; sheets keep the focus while open and give it back to their
// opener; the stage view hides the room from assistive technology; focus shows on every kind of
// button.
#include "keyboard_walk.h"
#include "overlay_buttons.h"
#include "signed_in_room.h"
#include "widget_events.h"

#include "screens/home/home_screen.h"
#include "screens/home/room_navigation.h"
#include "ui/navigation/route_stack.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

#include <cmath>
#include <optional>


using namespace fc;

namespace {

using RoomData = test::PeerRoomModel::RoomData;

// Whether `names` appear in `walk` in this order (others may stand between them).
bool inOrder(const test::Names& walk, const test::Names& names)
{
    auto at = walk.begin();
    for (const std::string& name : names) {
        at = std::find(at, walk.end(), name);
        if (at == walk.end())
            return false;
    }
    return true;
}

// Songs "Song <id>" at the end of the room's queue on the peer, once the client has them.
void addSongsTo(test::TestPeer& peer, AppContext& context, const std::string& roomId, std::initializer_list<const char*> ids)
{
    peer.rooms().edit(roomId, [&](RoomData& room) {
        for (const char* id : ids) {
            test::PeerRoomModel::ItemData item;
            item.id = id;
            item.trackId = std::string("t-") + id;
            item.addedBy = "x";
            item.title = std::string("Song ") + id;
            room.queue.push_back(item);
        }
    });
    const std::size_t count = peer.rooms().room(roomId)->queue.size();
    ASSERT_TRUE(QTest::qWaitFor([&] { return context.room().value() && context.room().value()->queue().size() == count; }, 10000));
    QCoreApplication::processEvents();
}

// The speed the peer holds for the room's queue entry `id`, if any.
std::optional<double> peerSpeedOf(test::TestPeer& peer, const std::string& roomId, const std::string& id)
{
    for (const auto& item : peer.rooms().room(roomId)->queue) {
        if (item.id == id)
            return item.speedMultiplier;
    }
    return std::nullopt;
}

struct KeyboardAccess : test::SignedInRoom {
    void addSongs(std::initializer_list<const char*> ids) { addSongsTo(peer, context, roomId, ids); }

    QWidget* focused() const { return QApplication::focusWidget(); }

    // The topmost open overlay of the window, or null.
    ui::ModalOverlay* openOverlay() const
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ui::ModalOverlay* top = nullptr;
        for (auto* overlay : root->findChildren<ui::ModalOverlay*>(Qt::FindDirectChildrenOnly)) {
            if (!overlay->isClosed() && overlay->isVisible())
                top = overlay;
        }
        return top;
    }

    // Presses `key` on the focused control, as the keyboard does.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget* target = focused() ? focused() : root.get();
        QTest::keyClick(target, key, modifiers);
        QCoreApplication::processEvents();
    }

    // Tabs until the control named `name` has the focus; false when a whole round does not reach it.
    bool tabTo(const QString& name, int limit = 200)
    {
        for (int i = 0; i < limit; ++i) {
            if (focused() && test::accessibleNameOf(focused()) == name)
                return true;
            test::pressTab(*root);
        }
        return false;
    }
};

} // namespace

TEST_F(KeyboardAccess, TheRoomIsWalkedInReadingOrderAndNamesEveryControl)
{
    // A phone: the app bar, the Now tab, then the bottom navigation.
    resize(390, 844);
    addSongs({"a", "b"});
    ASSERT_TRUE(waitFor([&] { return root->findChild<QWidget*>(QStringLiteral("roomBottomNav")) != nullptr; }));
    EXPECT_EQ(test::tabWalk(*root), (test::Names{"Room actions", "Profile (Ana)", "More", "Open Music", "Now", "Queue", "Music",
                                                 "Plans", "Room"}));
    EXPECT_EQ(test::unnamedControls(*root), test::Names{});

    // Wide: the app bar left to right, the rail, the room pane top down (the invite, the members,
    // the room's actions last), then the console with the queue's rows in their order.
    resize(1280, 800);
    ASSERT_TRUE(waitFor([&] { return view() && view()->form() == screens::RoomView::Form::desktop; }));
    QTest::mouseClick(root->findChild<QAbstractButton*>(QStringLiteral("roomNav-Room")), Qt::LeftButton);
    QCoreApplication::processEvents();
    const test::Names walk = test::tabWalk(*root);
    const test::Names expected{"Friday", "Members (1)", "Voice command (beta)", "Stage view", "Fullscreen (F11)", "Profile (Ana)",
                               "Music", "Plans", "Room",
                               "Join code", "Copy join code", "Room link", "Copy room link", "Member actions",
                               "Library sharing for this room", "Leave room", "Close room",
                               "Dismiss", "Playback settings: Play through, then stop. Full songs. New breaks 0:10.", "Queue",
                               "Start here: Song a"};
    ASSERT_GE(walk.size(), expected.size());
    EXPECT_EQ(test::Names(walk.begin(), walk.begin() + qsizetype(expected.size())), expected);
    EXPECT_TRUE(inOrder(walk, {"Start here: Song a", "Start here: Song b", "Add a break", "Open queue workspace", "Clear queue"}))
        << "the rows in their order, then the actions floating over the list's bottom";
    EXPECT_EQ(test::unnamedControls(*root), test::Names{});

    // The menus and sheets opened from the room name their controls too, and Escape closes each.
    for (const QString& opener : {QStringLiteral("Friday"), QStringLiteral("Members (1)"), QStringLiteral("Playback settings"),
                                  QStringLiteral("Profile (Ana)"), QStringLiteral("More")}) {
        QWidget* button = nullptr;
        for (QWidget* stop : test::tabStops(*root)) {
            if (!button && test::accessibleNameOf(stop).startsWith(opener))
                button = stop;
        }
        ASSERT_NE(button, nullptr) << opener.toStdString();
        button->setFocus(Qt::TabFocusReason);
        press(Qt::Key_Space);
        ASSERT_TRUE(waitFor([&] { return openOverlay() != nullptr; })) << opener.toStdString();
        EXPECT_EQ(test::unnamedControls(*openOverlay()), test::Names{}) << opener.toStdString();
        press(Qt::Key_Escape);
        ASSERT_TRUE(waitFor([&] { return openOverlay() == nullptr; })) << opener.toStdString();
        EXPECT_EQ(focused(), button) << opener.toStdString() << ": the focus is back where it was";
    }
}

namespace {

// The root view at the sign-in form, its server the test peer.
struct SignedOut : ::testing::Test {
    void SetUp() override
    {
        ASSERT_TRUE(peer.start());
        peer.rooms();
        context.serverUrl().update(peer.wsUrl().toString());
        window = std::make_unique<app::FloorcastApp>(context);
    }

    test::TestPeer peer;
    AppContext context{std::make_unique<SystemScheduler>(), std::make_unique<InMemorySecureStore>()};
    std::unique_ptr<app::FloorcastApp> window;
};

using KeyboardAccessSignIn = SignedOut;
using ScreenReaderJourney = SignedOut;

} // namespace

TEST_F(KeyboardAccessSignIn, TheSignInFormAndTheLobbyAreWalkedInReadingOrderAndReachedByKeyboardAlone)
{
    app::FloorcastApp& root = *window;
    root.resize(390, 844);
    root.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(test::tabWalk(root), (test::Names{"Continue with Google", "Continue with Apple", "Advanced"}));
    root.resize(1280, 800);
    QCoreApplication::processEvents();
    EXPECT_EQ(test::tabWalk(root), (test::Names{"Fullscreen (F11)", "Continue with Google", "Continue with Apple", "Advanced"}));

    // Signing in without a mouse: "Advanced", then the developer sign-in with a typed name.
    const std::vector<QWidget*> stops = test::tabStops(root);
    QWidget* advanced = stops.back();
    advanced->setFocus(Qt::TabFocusReason);
    QTest::keyClick(advanced, Qt::Key_Space);
    QCoreApplication::processEvents();
    EXPECT_EQ(test::unnamedControls(root), test::Names{}) << "the fields' icons are decoration";
    auto* name = root.findChild<QLineEdit*>(QStringLiteral("displayNameField"));
    ASSERT_NE(name, nullptr);
    for (int i = 0; i < 20 && QApplication::focusWidget() != name; ++i)
        test::pressTab(root);
    ASSERT_EQ(QApplication::focusWidget(), name);
    QTest::keyClicks(name, QStringLiteral("Ada"));
    QTest::keyClick(name, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return root.findChild<QWidget*>(QStringLiteral("LobbyView")) != nullptr; }, 10000));
    QCoreApplication::processEvents();
    EXPECT_EQ(test::tabWalk(root),
              (test::Names{"Library", "Fullscreen (F11)", "Profile (Ada)", "Room name", "Create", "Join code or room link", "Join"}));
    EXPECT_EQ(test::unnamedControls(root), test::Names{});

    // A room made from the keyboard.
    auto* roomName = root.findChild<QLineEdit*>(QStringLiteral("roomName"));
    ASSERT_NE(roomName, nullptr);
    for (int i = 0; i < 20 && QApplication::focusWidget() != roomName; ++i)
        test::pressTab(root);
    ASSERT_EQ(QApplication::focusWidget(), roomName);
    QTest::keyClicks(roomName, QStringLiteral("Friday"));
    QTest::keyClick(roomName, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return root.findChild<QWidget*>(QStringLiteral("roomView")) != nullptr; }, 10000));
}

TEST_F(KeyboardAccess, NavigationItemsSwitchWithReturnAndThePressActionAndOneStaysChecked)
{
    resize(800, 1000); // the rail in its tab form: all five destinations
    ASSERT_TRUE(waitFor([&] { return root->findChild<QAbstractButton*>(QStringLiteral("roomNav-Queue")) != nullptr; }));
    const auto checkedItems = [&] {
        test::Names names;
        for (auto* item : root->findChildren<screens::RoomNavItem*>()) {
            if (item->isVisible() && item->isChecked())
                names.push_back(item->text().toStdString());
        }
        return names;
    };
    auto* queue = root->findChild<QAbstractButton*>(QStringLiteral("roomNav-Queue"));
    auto* room = root->findChild<QAbstractButton*>(QStringLiteral("roomNav-Room"));
    ASSERT_TRUE(queue && room);

    queue->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Return);
    EXPECT_EQ(checkedItems(), test::Names{"Queue"});

    // A screen reader presses a tab: it switches the view, never only the mark.
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(room);
    EXPECT_EQ(node->role(), QAccessible::PageTab);
    EXPECT_EQ(node->actionInterface()->actionNames(),
              (QStringList{QAccessibleActionInterface::pressAction(), QAccessibleActionInterface::setFocusAction()}));
    node->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCoreApplication::processEvents();
    EXPECT_EQ(checkedItems(), test::Names{"Room"});
    EXPECT_TRUE(node->state().selected);
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(queue)->state().selected);
    // Every item takes the focus when assistive technology moves it there, as Tab does.
    for (const char* name : {"Music", "Plans", "Room"}) {
        auto* item = root->findChild<QAbstractButton*>(QStringLiteral("roomNav-") + QString::fromLatin1(name));
        ASSERT_NE(item, nullptr) << name;
        QAccessible::queryAccessibleInterface(item)->actionInterface()->doAction(QAccessibleActionInterface::setFocusAction());
        EXPECT_EQ(QApplication::focusWidget(), item) << name;
    }
    ASSERT_TRUE(waitFor([&] { return test::visibleButton(root.get(), QStringLiteral("Leave room")) != nullptr; }));
}

TEST_F(KeyboardAccess, OutlinedAndTextButtonsShowTheirFocus)
{
    auto* page = new QWidget(root.get());
    page->setGeometry(0, 0, 400, 100);
    auto* outlined = new QPushButton(QStringLiteral("Outlined"), page);
    outlined->setProperty("variant", QStringLiteral("outlined"));
    outlined->setGeometry(10, 10, 140, 48);
    auto* text = new QPushButton(QStringLiteral("Text"), page);
    text->setProperty("variant", QStringLiteral("text"));
    text->setGeometry(200, 10, 140, 48);
    page->show();
    page->raise();
    root->activateWindow();
    QApplication::setActiveWindow(root.get());
    for (QPushButton* button : {outlined, text}) {
        button->style()->unpolish(button);
        button->style()->polish(button);
        const QImage idle = button->grab().toImage();
        button->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        ASSERT_TRUE(button->hasFocus());
        EXPECT_NE(button->grab().toImage(), idle) << button->text().toStdString() << ": focus changes nothing on screen";
        button->clearFocus();
    }
    delete page;
}

TEST_F(KeyboardAccess, ASheetKeepsTheFocusWhileOpenAndGivesItBackToItsOpener)
{
    auto* profile = root->findChild<QAbstractButton*>(QStringLiteral("profileMenu"));
    ASSERT_NE(profile, nullptr);
    ASSERT_TRUE(tabTo(test::accessibleNameOf(profile)));
    press(Qt::Key_Space);
    ASSERT_TRUE(waitFor([&] { return openOverlay() && openOverlay()->findChild<QWidget*>(QStringLiteral("ProfileSheet")); }));
    ui::ModalOverlay* sheet = openOverlay();

    // Tab goes round the sheet's own controls and never reaches the window behind.
    const std::vector<QWidget*> stops = test::tabStops(*root);
    ASSERT_FALSE(stops.empty());
    for (QWidget* stop : stops)
        EXPECT_TRUE(sheet->isAncestorOf(stop)) << test::stopName(stop);
    EXPECT_TRUE(test::unnamedControls(*sheet).empty());

    // Picking a colour from the keyboard rebuilds the sheet; the focus stays on the picked colour.
    ASSERT_TRUE(tabTo(test::accessibleNameOf(sheet->findChild<QAbstractButton*>(QStringLiteral("themeSwatch-EC4899")))));
    press(Qt::Key_Space);
    ASSERT_EQ(context.sessionValues().myThemeColor().value(), std::optional<std::int64_t>(0xFFEC4899));
    ASSERT_TRUE(waitFor([&] { return focused() && sheet->isAncestorOf(focused()); }));
    EXPECT_EQ(focused()->objectName(), QStringLiteral("themeSwatch-EC4899"));

    // Escape still closes it, and the focus is back on the profile button.
    press(Qt::Key_Escape);
    ASSERT_TRUE(waitFor([&] { return openOverlay() == nullptr; }));
    EXPECT_EQ(focused(), profile);
}

TEST_F(KeyboardAccess, TheStageViewHidesTheRoomFromAssistiveTechnologyAndGivesTheFocusBack)
{
    QAbstractButton* stage = test::visibleButton(root.get(), QStringLiteral("Stage view"));
    ASSERT_NE(stage, nullptr);
    ASSERT_TRUE(tabTo(QStringLiteral("Stage view")));
    press(Qt::Key_Space);
    ASSERT_TRUE(waitFor([&] { return root->routes().topName() == "/stage"; }));
    ASSERT_TRUE(waitFor([&] { return !view()->isVisible(); })) << "the room under the stage is out of the tree";
    const std::vector<QWidget*> stops = test::tabStops(*root);
    for (QWidget* stop : stops)
        EXPECT_FALSE(view()->isAncestorOf(stop)) << test::stopName(stop);
    press(Qt::Key_Escape);
    ASSERT_TRUE(waitFor([&] { return root->routes().topName() == "/" && view()->isVisible(); }));
    EXPECT_EQ(focused(), stage);
}

TEST_F(KeyboardAccess, AKeyboardUserStartsASongAddsABreakAndOpensAndLeavesTheStage)
{
    addSongs({"a", "b"});
    // Add a break from the queue's header.
    const std::size_t before = peer.rooms().room(roomId)->queue.size();
    ASSERT_TRUE(tabTo(QStringLiteral("Add a break")));
    QWidget* addBreak = focused();
    press(Qt::Key_Space);
    ASSERT_TRUE(waitFor([&] { return openOverlay() && !openOverlay()->findChildren<ui::AppMenuEntry*>().isEmpty(); }));
    // Its menu's first entry, reached with Tab and chosen with Return.
    ui::AppMenuEntry* timed = openOverlay()->findChildren<ui::AppMenuEntry*>().first();
    EXPECT_EQ(QAccessible::queryAccessibleInterface(timed)->role(), QAccessible::MenuItem);
    ASSERT_TRUE(waitFor([&] { return focused() && openOverlay()->isAncestorOf(focused()); })) << "the menu takes the focus";
    for (int i = 0; i < 20 && focused() != timed; ++i)
        test::pressTab(*root);
    ASSERT_EQ(focused(), timed);
    press(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return peer.rooms().room(roomId)->queue.size() == before + 1; }));
    ASSERT_TRUE(waitFor([&] { return openOverlay() == nullptr && focused() == addBreak; })) << "the menu gives the focus back";

    // Start a song from the queue: Tab to its row, Return.
    ASSERT_TRUE(tabTo(QStringLiteral("Start here: Song b")));
    press(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return peer.rooms().room(roomId)->activeItemId == std::optional<std::string>("b"); }));

    // The console top down: the position row, the transport, the speed, then the queue's header, its
    // rows and its floating actions.
    EXPECT_TRUE(inOrder(test::tabWalk(*root),
                        {"Time played", "Back 15 seconds", "Playback position", "Forward 15 seconds", "Time left",
                         "Previous (Ctrl+←)", "Play (Space)", "Next (Ctrl+→)", "Slower (−1%)", "Faster (+1%)", "Speed",
                         "Playback settings: Play through, then stop. Full songs. New breaks 0:10.", "Queue",
                         "Start here: Break · 0:10", "Add a break after this song", "Clear queue"}));
    // A step faster from the console's speed control.
    ASSERT_TRUE(tabTo(QStringLiteral("Faster (+1%)")));
    press(Qt::Key_Space);
    ASSERT_TRUE(waitFor([&] { return std::abs(peerSpeedOf(peer, roomId, "b").value_or(1.0) - 1.01) < 1e-6; }));

    // Open the stage view and leave it again.
    ASSERT_TRUE(tabTo(QStringLiteral("Stage view")));
    QWidget* stage = focused();
    press(Qt::Key_Space);
    ASSERT_TRUE(waitFor([&] { return root->routes().topName() == "/stage"; }));
    press(Qt::Key_Escape);
    ASSERT_TRUE(waitFor([&] { return root->routes().topName() == "/" && focused() == stage; }));
}

// A screen reader's user drives the client through the accessibility tree alone: each control found
// by its name and pressed through its action, the fields typed through their value, nothing by mouse
// or keyboard.
TEST_F(ScreenReaderJourney, SignsInMakesARoomStartsASongChangesItsSpeedAddsABreakAndVisitsTheStage)
{
    app::FloorcastApp& root = *window;
    root.resize(1280, 800);
    root.show();
    QCoreApplication::processEvents();
    const auto node = [&](const QString& name, std::optional<QAccessible::Role> role = {}) {
        QAccessibleInterface* found = nullptr;
        return QTest::qWaitFor([&] { return (found = test::findAccessible(root, name, role)) != nullptr; }, 10000) ? found : nullptr;
    };
    const auto press = [&](const QString& name, std::optional<QAccessible::Role> role = {}) {
        return test::pressAccessible(node(name, role));
    };
    const auto type = [&](const QString& name, const QString& text) {
        QAccessibleInterface* field = node(name, QAccessible::EditableText);
        if (field)
            field->setText(QAccessible::Value, text);
        return field != nullptr;
    };
    const auto waitFor = [](const std::function<bool()>& holds) { return QTest::qWaitFor(holds, 10000); };

    // Sign in with a development name, then make a room.
    ASSERT_TRUE(press(QStringLiteral("Advanced")));
    ASSERT_TRUE(type(QStringLiteral("Display name (dev mode)"), QStringLiteral("Ada")));
    ASSERT_TRUE(press(QStringLiteral("Continue as dev user")));
    ASSERT_TRUE(type(QStringLiteral("Room name"), QStringLiteral("Friday")));
    ASSERT_TRUE(press(QStringLiteral("Create")));
    ASSERT_TRUE(waitFor([&] { return context.room().value() != nullptr; }));
    const std::string roomId = context.room().value()->id();

    // Start the second song from the queue.
    addSongsTo(peer, context, roomId, {"a", "b"});
    ASSERT_TRUE(press(QStringLiteral("Start here: Song b"), QAccessible::Button));
    ASSERT_TRUE(waitFor([&] { return peer.rooms().room(roomId)->activeItemId == std::optional<std::string>("b"); }));

    // A step faster: the song keeps its new speed.
    ASSERT_TRUE(press(QStringLiteral("Faster (+1%)")));
    ASSERT_TRUE(waitFor([&] { return std::abs(peerSpeedOf(peer, roomId, "b").value_or(1.0) - 1.01) < 1e-6; }));

    // A break from the queue's header menu (named for the song that plays).
    ASSERT_TRUE(press(QStringLiteral("Add a break after this song"), QAccessible::Button));
    QAccessibleInterface* entry = nullptr;
    ASSERT_TRUE(waitFor([&] {
        const auto entries = root.findChildren<ui::AppMenuEntry*>();
        entry = entries.isEmpty() ? nullptr : QAccessible::queryAccessibleInterface(entries.first());
        return entry != nullptr;
    }));
    ASSERT_TRUE(test::pressAccessible(entry));
    ASSERT_TRUE(waitFor([&] { return peer.rooms().room(roomId)->queue.size() == 3; }));

    // The stage view and back.
    ASSERT_TRUE(press(QStringLiteral("Stage view")));
    ASSERT_TRUE(waitFor([&] { return root.routes().topName() == "/stage"; }));
    ASSERT_TRUE(press(QStringLiteral("Exit stage view (Esc)")));
    ASSERT_TRUE(waitFor([&] { return root.routes().topName() == "/"; }));
}

TEST_F(KeyboardAccess, TabReachesQueueRowsOutOfViewAndAltArrowsMoveTheFocusedRow)
{
    addSongs({"s01", "s02", "s03", "s04", "s05", "s06", "s07", "s08", "s09", "s10", "s11", "s12", "s13", "s14", "s15", "s16",
              "s17", "s18", "s19", "s20"});
    auto* list = root->findChild<QAbstractScrollArea*>(QStringLiteral("queueTimeline"));
    ASSERT_NE(list, nullptr);

    // The last row lies below the list's bottom; Tab scrolls the list to each row it reaches.
    ASSERT_TRUE(tabTo(QStringLiteral("Start here: Song s20")));
    const QRect shown = list->viewport()->rect();
    const QRect row(focused()->mapTo(list->viewport(), QPoint(0, 0)), focused()->size());
    EXPECT_TRUE(shown.contains(row.center())) << "the focused row is in view";

    // Alt+Up moves the focused row one place up, as its "Move up" action does.
    press(Qt::Key_Up, Qt::AltModifier);
    ASSERT_TRUE(waitFor([&] {
        const auto& queue = peer.rooms().room(roomId)->queue;
        return queue.size() == 20 && queue[18].id == "s20" && queue[19].id == "s19";
    }));

    // Back up with Shift+Tab, past rows made anew as they scroll into view, to the first row and then
    // to the list itself, which stands before its rows.
    for (int i = 0; i < 200 && test::accessibleNameOf(focused()) != QStringLiteral("Start here: Song s01"); ++i)
        test::pressTab(*root, true);
    ASSERT_EQ(test::accessibleNameOf(focused()), QStringLiteral("Start here: Song s01"));
    test::pressTab(*root, true);
    EXPECT_EQ(focused(), list) << "Shift+Tab leaves the rows for the list itself: " << test::stopName(focused());
}

