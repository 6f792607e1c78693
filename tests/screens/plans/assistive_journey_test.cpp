// A teacher who uses a screen reader or the keyboard alone, through the real root view against the
// test peer (room session, library and plans on one port; virtual time; decks that play in virtual
// time): a round built and started through the accessibility tree only, and the library's tabs
// switched by their actions; a keyboard-only walk over every window class that reaches the console's
// transport; keys on a plan sheet's controls while a song plays, which never pause the room.
#include "keyboard_walk.h"
#include "plan_journey_fixture.h"
#include "round_editor_host.h"

#include <QApplication>

namespace fc {
namespace {

class AssistiveJourney : public test::PlanJourneyTest {
protected:
    void TearDown() override
    {
        for (auto* overlay : root.findChildren<ui::ModalOverlay*>())
            overlay->dismiss();
        test::settle();
    }

    // The shown node of that name (and role), once there is one.
    QAccessibleInterface* node(const QString& name, std::optional<QAccessible::Role> role = {})
    {
        QAccessibleInterface* found = nullptr;
        drive([&] { return (found = test::findAccessible(root, name, role)) != nullptr; });
        if (!found)
            dump(name);
        return found;
    }
    // Presses the shown control of that name through its action, once there is one.
    bool press(const QString& name)
    {
        QAccessibleInterface* found = nullptr;
        drive([&] { return (found = test::findPressable(root, name)) != nullptr; });
        if (!found)
            dump(name);
        const bool pressed = test::pressAccessible(found);
        test::settle();
        return pressed;
    }
    bool type(const QString& name, const QString& text)
    {
        QAccessibleInterface* field = node(name, QAccessible::EditableText);
        if (field)
            field->setText(QAccessible::Value, text);
        return field != nullptr;
    }
    // The dances of the user's only round, as the server keeps them.
    protocol::Json dances()
    {
        const protocol::Json rounds = plans.templatesOf(context.connection().value().user()->id(), "rounds");
        return rounds.empty() ? protocol::Json::array() : rounds.front().value("slots", protocol::Json::array());
    }
    void dump(const QString& missing)
    {
        std::fprintf(stderr, "DBG no node '%s'; shown:\n", qPrintable(missing));
        std::vector<QAccessibleInterface*> todo{QAccessible::queryAccessibleInterface(&root)};
        while (!todo.empty()) {
            QAccessibleInterface* n = todo.front();
            todo.erase(todo.begin());
            if (!n || !n->isValid() || n->state().invisible)
                continue;
            if (auto* w = qobject_cast<QWidget*>(n->object()); w && !w->isVisible())
                continue;
            const QString name = n->text(QAccessible::Name);
            if (!name.isEmpty() && (n->actionInterface() || n->role() == QAccessible::EditableText))
                std::fprintf(stderr, "DBG  [%s] %s {%s}\n", qAccessibleRoleString(n->role()), qPrintable(name),
                             qPrintable(n->actionInterface() ? n->actionInterface()->actionNames().join(',') : QString()));
            for (int i = 0; i < n->childCount(); ++i)
                todo.push_back(n->child(i));
        }
    }
};

TEST_F(AssistiveJourney, AScreenReaderBuildsAndStartsARoundAndSwitchesTheLibrarysTabs)
{
    const std::string user = signIn(QStringLiteral("Nora"));
    ASSERT_FALSE(user.empty());
    const std::string waltz = libraries.addFolder(user, "Waltz");
    libraries.addTrack(user, "Moon River", waltz);
    ASSERT_TRUE(openRoom(QStringLiteral("Thursday class")));
    ASSERT_TRUE(drive([&] { return context.library().value() && context.library().value()->tracks().size() == 1; }));

    // A new round, named in its prompt.
    ASSERT_TRUE(press(QStringLiteral("Plans")));
    ASSERT_TRUE(press(QStringLiteral("New plan")));
    ASSERT_TRUE(press(QStringLiteral("Round")));
    ASSERT_TRUE(type(QStringLiteral("Name this round"), QStringLiteral("Standard")));
    ASSERT_TRUE(press(QStringLiteral("Create")));

    // A dance from the Waltz folder: the folder opened and its random pick chosen by the rows' actions.
    ASSERT_TRUE(press(QStringLiteral("Add dance")));
    ASSERT_TRUE(press(QStringLiteral("Waltz")));
    ASSERT_TRUE(press(QStringLiteral("Random from Waltz")));
    ASSERT_TRUE(drive([&] { return dances().size() == 1; }));

    // Its own play time: the dance's sheet, its switch turned on by its action, the time saved.
    ASSERT_TRUE(press(QStringLiteral("Waltz")));
    ASSERT_TRUE(press(QStringLiteral("Custom play time for this dance")));
    ASSERT_TRUE(press(QStringLiteral("Done")));
    ASSERT_TRUE(drive([&] { return dances().size() == 1 && dances()[0].contains("durationMs") && !dances()[0]["durationMs"].is_null(); }));

    // Started from the editor: a Waltz plays here.
    ASSERT_TRUE(press(QStringLiteral("Start now")));
    ASSERT_TRUE(drive([&] { return context.player().value().item() && context.player().value().playing(); }));

    // The library's tabs, switched by their actions: each shows its page, one at a time.
    const auto shownTab = [&] {
        QStringList selected;
        for (const char* name : {"libraryTab-library", "libraryTab-myPlaylists", "libraryTab-synced"})
            if (auto* tile = visible<QAbstractButton>(QString::fromLatin1(name)); tile && tile->isChecked())
                selected << tile->accessibleName();
        return selected;
    };
    ASSERT_TRUE(press(QStringLiteral("Music")));
    ASSERT_TRUE(drive([&] { return shownTab() == QStringList{QStringLiteral("Library")}; }));
    ASSERT_TRUE(press(QStringLiteral("My playlists")));
    EXPECT_TRUE(drive([&] { return shownTab() == QStringList{QStringLiteral("My playlists")}; }));
    EXPECT_NE(test::findAccessible(root, QStringLiteral("New playlist")), nullptr) << "the playlists' page shows";
    ASSERT_TRUE(press(QStringLiteral("Library")));
    EXPECT_TRUE(drive([&] { return shownTab() == QStringList{QStringLiteral("Library")}; }));
    EXPECT_TRUE(context.player().value().playing()) << "nothing paused the song";
}

} // namespace
} // namespace fc
