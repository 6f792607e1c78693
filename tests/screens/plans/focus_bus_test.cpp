// Where the keyboard's focus rests after a user acts, read through the desktop's accessibility bus as
// a screen reader reads it: on one named, shown control, the one the action leads to. A plan made or
// added to (a round, its dance, a heat, its round, a social), a library folder opened with Return at
// a desktop's and a phone's size, a sharing choice made with Space, a picker's folder opened by its
// row's action.
#include "bus_journey_fixture.h"
#include "peer/http/account_routes.h"
#include "screens/library/browse/library_browse_view.h"
#include "screens/library/library_screen.h"

#include <algorithm>

namespace fc {
namespace {

class FocusOnTheBus : public test::BusJourneyTest {
protected:
    // Nora in her room "Thursday class", with "Waltz" (two songs) and "Empty" in her library.
    void enterRoom()
    {
        const std::string user = signIn(QStringLiteral("Nora"));
        ASSERT_FALSE(user.empty());
        const std::string waltz = libraries.addFolder(user, "Waltz");
        libraries.addTrack(user, "Moon River", waltz);
        libraries.addTrack(user, "Fascination", waltz);
        libraries.addFolder(user, "Empty");
        ASSERT_TRUE(openRoom(QStringLiteral("Thursday class")));
        ASSERT_TRUE(drive([&] { return context.library().value() && context.library().value()->tracks().size() == 2; }));
    }

    // Whether the focus rests on one shown node named `name` (of `role`, when given), and on no other
    // node, read again for a few turns while the window settles; otherwise what reports the focus.
    ::testing::AssertionResult focusRestsOn(const QString& name, const QString& role = {})
    {
        QStringList said;
        for (int read = 0; read < 10; ++read) {
            const std::vector<test::BusNode> focused = bus->focused();
            said.clear();
            for (const test::BusNode& node : focused)
                said << QStringLiteral("%1 '%2'").arg(node.role, node.name);
            if (focused.size() == 1 && focused.front().name == name && (role.isEmpty() || focused.front().role == role))
                return ::testing::AssertionSuccess();
            pause();
        }
        return ::testing::AssertionFailure() << "the focus rests on: " << said.join(QStringLiteral(" | ")).toStdString();
    }

    test::PeerAccountRoutes accounts{http};
};

TEST_F(FocusOnTheBus, WhatAPlanActionMakesTakesTheFocus)
{
    ASSERT_NO_FATAL_FAILURE(enterRoom());
    ASSERT_TRUE(press(QStringLiteral("Plans")));

    // A round: beside the console the pane shows one plan at a time, its editor under "Class plans".
    ASSERT_TRUE(press(QStringLiteral("New plan")));
    ASSERT_TRUE(press(QStringLiteral("Round")));
    ASSERT_TRUE(type(QStringLiteral("Name this round"), QStringLiteral("Standard")));
    ASSERT_TRUE(press(QStringLiteral("Create")));
    EXPECT_TRUE(focusRestsOn(QStringLiteral("Standard")));

    // A dance, through the picker: its first row as it opens and as a folder opens, then the new
    // dance's row.
    ASSERT_TRUE(press(QStringLiteral("Add dance")));
    EXPECT_TRUE(focusRestsOn(QStringLiteral("Random from Library"), QStringLiteral("list item")));
    ASSERT_TRUE(press(QStringLiteral("Waltz"), QStringLiteral("list item")));
    EXPECT_TRUE(focusRestsOn(QStringLiteral("Random from Waltz"), QStringLiteral("list item")));
    ASSERT_TRUE(press(QStringLiteral("Random from Waltz"), QStringLiteral("list item")));
    ASSERT_TRUE(drive([&] { return !context.rounds().list().empty() && context.rounds().list().front()->slotList().size() == 1; }));
    EXPECT_TRUE(focusRestsOn(QStringLiteral("Waltz"), QStringLiteral("list item")));

    // A heat, and the round added to it from its card.
    ASSERT_TRUE(press(QStringLiteral("Class plans")));
    ASSERT_TRUE(press(QStringLiteral("New plan")));
    ASSERT_TRUE(press(QStringLiteral("Heat")));
    ASSERT_TRUE(type(QStringLiteral("Name this heat"), QStringLiteral("Beginners")));
    ASSERT_TRUE(press(QStringLiteral("Create")));
    EXPECT_TRUE(focusRestsOn(QStringLiteral("Beginners")));
    ASSERT_TRUE(press(QStringLiteral("Standard"), QStringLiteral("push button")));
    EXPECT_TRUE(focusRestsOn(QStringLiteral("1. Standard"), QStringLiteral("list item")));

    // A social.
    ASSERT_TRUE(press(QStringLiteral("Class plans")));
    ASSERT_TRUE(press(QStringLiteral("New plan")));
    ASSERT_TRUE(press(QStringLiteral("Social")));
    ASSERT_TRUE(type(QStringLiteral("Name this social"), QStringLiteral("Party")));
    ASSERT_TRUE(press(QStringLiteral("Create")));
    EXPECT_TRUE(focusRestsOn(QStringLiteral("Party")));
}

// The keyboard reaches a folder's row by Tab and opens it with Return: the focus goes on from the
// opened folder's first item, or an empty folder's first action.
TEST_F(FocusOnTheBus, AFolderOpenedWithReturnTakesTheFocusOnItsFirstItemAtBothSizes)
{
    ASSERT_NO_FATAL_FAILURE(enterRoom());
    const struct {
        QSize size;
        const char* folder;
        const char* focused;
        const char* role;
    } cases[] = {{{1280, 800}, "Waltz", "Moon River", "list item"},
                 {{390, 844}, "Waltz", "Moon River", "list item"},
                 {{1280, 800}, "Empty", "Upload files", "push button"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.size.width()) + " " + c.folder);
        root.resize(c.size);
        context.roomDestination().set(RoomDestination::music);
        pause(5);
        screens::LibraryScreen* library = nullptr;
        for (auto* screen : root.findChildren<screens::LibraryScreen*>())
            if (screen->isVisible())
                library = screen;
        ASSERT_NE(library, nullptr);
        library->goHome();
        pause();
        const auto onFolder = [&] {
            auto* view = qobject_cast<screens::LibraryBrowseView*>(QApplication::focusWidget());
            return view && view->focusedTitle() == QString::fromLatin1(c.folder);
        };
        for (int i = 0; i < 60 && !onFolder(); ++i)
            key(Qt::Key_Tab);
        ASSERT_TRUE(onFolder()) << "Tab reaches the folder";
        key(Qt::Key_Return);
        EXPECT_TRUE(focusRestsOn(QString::fromLatin1(c.focused), QString::fromLatin1(c.role)));
    }
}

// A choice of the library sharing page, made with Space, or pressed by a screen reader, keeps the
// focus while the page sends it and redraws itself from the settings it reloads.
TEST_F(FocusOnTheBus, ASharingChoiceKeepsTheFocus)
{
    ASSERT_NO_FATAL_FAILURE(enterRoom());
    ASSERT_TRUE(press(QStringLiteral("Profile (Nora)")));
    ASSERT_TRUE(press(QStringLiteral("Library sharing")));
    const std::optional<test::BusNode> whole = node(QStringLiteral("Share whole library"), QStringLiteral("radio button"));
    ASSERT_TRUE(whole && bus->focus(*whole));
    pause();
    key(Qt::Key_Space);
    ASSERT_TRUE(drive([&] {
        const std::optional<test::BusNode> shown = bus->find(QStringLiteral("Share whole library"), QStringLiteral("radio button"));
        return shown && shown->has(QStringLiteral("checked")) && shown->has(QStringLiteral("enabled"));
    }, 20));
    EXPECT_TRUE(focusRestsOn(QStringLiteral("Share whole library"), QStringLiteral("radio button")));

    ASSERT_TRUE(press(QStringLiteral("Don't share for this room"), QStringLiteral("radio button")));
    ASSERT_TRUE(drive([&] {
        const std::optional<test::BusNode> shown = bus->find(QStringLiteral("Don't share for this room"), QStringLiteral("radio button"));
        return shown && shown->has(QStringLiteral("checked")) && shown->has(QStringLiteral("enabled"));
    }, 20));
    EXPECT_TRUE(focusRestsOn(QStringLiteral("Don't share for this room"), QStringLiteral("radio button")));
}

} // namespace
} // namespace fc
