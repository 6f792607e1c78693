// A teacher who uses a screen reader or the keyboard alone, through the real root view against the
// test peer (room session, library and plans on one port; virtual time; decks that play in virtual
// time): a round built and started through the accessibility tree only, and the library's tabs
// switched by their actions; a keyboard-only walk over every window class that reaches the console's
// transport; keys on a plan sheet's controls while a song plays, which never pause the room.
#include "keyboard_walk.h"
#include "plan_journey_fixture.h"
#include "round_editor_host.h"
#include "screens/plans/list/plan_row.h"
#include "services/plans/plan_apis.h"
#include "ui/navigation/route_stack.h"

#include <QApplication>
#include <QTest>

namespace fc {
namespace {

// Longer than any title bar shows whole.
const QString kRoomName = QStringLiteral("Thursday evening class in the big studio upstairs, second floor");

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
    // The dances of the user's round "Standard", as the server keeps them.
    protocol::Json dances()
    {
        for (const protocol::Json& round : plans.templatesOf(context.connection().value().user()->id(), "rounds"))
            if (round.value("name", std::string()) == "Standard")
                return round.value("slots", protocol::Json::array());
        return protocol::Json::array();
    }
    // A key pressed and released as the platform delivers it: to the window, which passes it to the
    // focused control (and the application's shortcuts see it on the way).
    void key(int code, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::keyClick(root.windowHandle(), static_cast<Qt::Key>(code), modifiers);
        test::settle();
    }
    // Tabs until the focused control is named `name`; false when the walk never meets it.
    bool tabTo(const QString& name, int limit = 120)
    {
        for (int i = 0; i < limit; ++i) {
            if (QApplication::focusWidget() && test::accessibleNameOf(QApplication::focusWidget()) == name)
                return true;
            key(Qt::Key_Tab);
        }
        return false;
    }
    // The names Tab meets from the first stop until it comes back to it (a trap or a walk longer
    // than `limit` ends it early: the last name is then "<no way back>").
    test::Names tabCycle(int limit = 200)
    {
        root.activateWindow();
        QApplication::setActiveWindow(&root);
        if (QWidget* focused = QApplication::focusWidget())
            focused->clearFocus();
        test::settle();
        test::Names names;
        std::vector<std::pair<QWidget*, QString>> seen;
        key(Qt::Key_Tab);
        for (int i = 0; i < limit; ++i) {
            QWidget* focused = QApplication::focusWidget();
            QAccessibleInterface* node = focused ? QAccessible::queryAccessibleInterface(focused) : nullptr;
            QAccessibleInterface* item = node ? node->focusChild() : nullptr;
            const std::pair<QWidget*, QString> stop{focused, item && item != node ? item->text(QAccessible::Name) : QString()};
            if (!seen.empty() && stop == seen.front())
                return names;
            if (std::find(seen.begin(), seen.end(), stop) != seen.end()) {
                names.push_back("<back to " + (focused ? test::stopName(focused) : std::string("none")) + ">");
                break;
            }
            seen.push_back(stop);
            names.push_back(focused ? test::stopName(focused) + (stop.second.isEmpty() ? "" : "/" + stop.second.toStdString()) : "<none>");
            key(Qt::Key_Tab);
        }
        names.push_back("<no way back>");
        return names;
    }
    // The room's play or pause frames the peer received.
    qsizetype playingFrames() const { return peer.ws().framesOfType("set_playing").size(); }
    // A round of the user's with one Waltz dance, started from its editor: the song plays. `before`
    // runs in the room, before the plans are first shown.
    void playAWaltzRound(const std::function<void()>& before = {})
    {
        const std::string user = signIn(QStringLiteral("Nora"));
        ASSERT_FALSE(user.empty());
        const std::string waltz = libraries.addFolder(user, "Waltz");
        libraries.addTrack(user, "Moon River", waltz);
        libraries.addTrack(user, "Fascination", waltz);
        ASSERT_TRUE(openRoom(kRoomName));
        ASSERT_TRUE(drive([&] { return context.library().value() && context.library().value()->tracks().size() == 2; }));
        if (before)
            before();
        ASSERT_TRUE(press(QStringLiteral("Plans")));
        ASSERT_TRUE(press(QStringLiteral("New plan")));
        ASSERT_TRUE(press(QStringLiteral("Round")));
        ASSERT_TRUE(type(QStringLiteral("Name this round"), QStringLiteral("Standard")));
        ASSERT_TRUE(press(QStringLiteral("Create")));
        ASSERT_TRUE(press(QStringLiteral("Add dance")));
        ASSERT_TRUE(press(QStringLiteral("Waltz")));
        ASSERT_TRUE(press(QStringLiteral("Random from Waltz")));
        ASSERT_TRUE(drive([&] { return dances().size() == 1; }));
        ASSERT_TRUE(press(QStringLiteral("Start now")));
        ASSERT_TRUE(drive([&] { return context.player().value().item() && context.player().value().playing(); }));
    }

    // On a failure, what a screen reader could reach instead: the named controls and fields shown.
    void dump(const QString& missing)
    {
        std::fprintf(stderr, "no shown node named '%s'; the named controls shown:\n", qPrintable(missing));
        for (QAccessibleInterface* n : test::shownNodes(root)) {
            const QString name = n->text(QAccessible::Name);
            if (!name.isEmpty() && (n->actionInterface() || n->role() == QAccessible::EditableText))
                std::fprintf(stderr, "  [%s] %s {%s}\n", qAccessibleRoleString(n->role()), qPrintable(name),
                             qPrintable(n->actionInterface() ? n->actionInterface()->actionNames().join(',') : QString()));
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

TEST_F(AssistiveJourney, AKeyboardReachesTheTransportAndOperatesADancesSheetWhileASongPlays)
{
    ASSERT_NO_FATAL_FAILURE(playAWaltzRound());
    const qsizetype framesBefore = playingFrames();

    // Tab walks the whole window and comes back to its start, past every transport control.
    for (const QSize size : {QSize(1280, 800), QSize(390, 844)}) {
        root.resize(size);
        test::settle();
        const test::Names walk = tabCycle();
        ASSERT_FALSE(walk.empty());
        std::string all;
        for (const auto& n : walk)
            all += n + " | ";
        EXPECT_NE(walk.back(), "<no way back>") << size.width() << ": a trap or no way back to the start: " << all;
        for (const test::Names::value_type& name : walk)
            EXPECT_EQ(name.find('<'), std::string::npos) << size.width() << ": a stop without a name: " << name;
        if (size.width() >= 1280) {
            for (const char* control : {"Previous (Ctrl+\u2190)", "Pause (Space)", "Next (Ctrl+\u2192)", "Slower (\u22121%)", "Faster (+1%)"})
                EXPECT_NE(std::find(walk.begin(), walk.end(), control), walk.end()) << "the walk misses " << control;
        }
    }

    // The dance's sheet, opened and worked with keys alone while the song plays.
    root.resize(1280, 800);
    test::settle();
    if (!test::findAccessible(root, QStringLiteral("Waltz"), QAccessible::ListItem)) {
        // The phone's pane went back to its list: the round opens from its row.
        ASSERT_TRUE(tabTo(QStringLiteral("Round, Standard, Waltz, 1 dance · 1:30 each")));
        key(Qt::Key_Return);
        // Its editor is made over a few turns while the list stays.
        ASSERT_TRUE(drive([&] { return test::findAccessible(root, QStringLiteral("Waltz"), QAccessible::ListItem) != nullptr; }));
    }
    ASSERT_TRUE(tabTo(QStringLiteral("Waltz")));
    key(Qt::Key_Return);
    ASSERT_TRUE(tabTo(QStringLiteral("Custom play time for this dance")));
    key(Qt::Key_Space);
    EXPECT_TRUE(drive([&] { return test::findAccessible(root, QStringLiteral("Play for"), QAccessible::Slider) != nullptr; }))
        << "the switch turned on and showed its slider";
    // A segment chosen and chosen back, the play time a step longer by the arrow on its slider.
    for (const char* segment : {"Full song", "Fade out"}) {
        ASSERT_TRUE(tabTo(QString::fromUtf8(segment)));
        auto* chosen = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
        ASSERT_NE(chosen, nullptr);
        key(Qt::Key_Space);
        EXPECT_TRUE(drive([&] { return chosen->isChecked(); })) << segment;
    }
    ASSERT_TRUE(tabTo(QStringLiteral("Play for")));
    key(Qt::Key_Right);
    ASSERT_TRUE(tabTo(QStringLiteral("Done")));
    key(Qt::Key_Space);
    EXPECT_TRUE(drive([&] {
        return dances().size() == 1 && dances()[0].contains("durationMs") && dances()[0]["durationMs"].is_number()
            && dances()[0]["durationMs"].get<std::int64_t>() > 90'000;
    })) << "the dance keeps a longer play time of its own";

    EXPECT_TRUE(context.player().value().playing()) << "Space on the sheet's controls never paused the room";
    EXPECT_EQ(playingFrames(), framesBefore);
}

TEST_F(AssistiveJourney, EveryPlaceNamesItsControlsAndReadsNoIconAsText)
{
    ASSERT_NO_FATAL_FAILURE(playAWaltzRound());
    libraries.addPlaylist(context.connection().value().user()->id(), "Empty for now");
    const auto audit = [&](const std::string& where) {
        for (const std::string& unnamed : test::unnamedControls(root))
            ADD_FAILURE() << where << ": no name for " << unnamed;
        for (const std::string& glyph : test::privateUseTexts(root))
            ADD_FAILURE() << where << ": an icon read as text: " << glyph;
        for (const std::string& cut : test::cutNames(root, kRoomName))
            ADD_FAILURE() << where << ": the room's name read cut short: " << cut;
    };
    for (const QSize size : {QSize(1280, 800), QSize(390, 844)}) {
        root.resize(size);
        test::settle();
        const std::string at = std::to_string(size.width()) + "x" + std::to_string(size.height());
        for (const auto& [destination, name] : {std::pair{RoomDestination::now, "now"}, std::pair{RoomDestination::queue, "queue"},
                                                std::pair{RoomDestination::music, "music"}, std::pair{RoomDestination::practice, "plans"},
                                                std::pair{RoomDestination::room, "room"}}) {
            context.roomDestination().set(destination);
            drive([] { return false; }, 3);
            audit(at + " " + name);
        }
        // The playlists' tab and an empty playlist's page.
        context.roomDestination().set(RoomDestination::music);
        ASSERT_TRUE(press(QStringLiteral("My playlists")));
        audit(at + " my playlists");
        if (!test::findPressable(root, QStringLiteral("Back to playlists"))) {
            ASSERT_TRUE(press(QStringLiteral("Empty for now")));
        }
        drive([] { return false; }, 3);
        audit(at + " an empty playlist");
        ASSERT_TRUE(press(QStringLiteral("Back to playlists")));
        ASSERT_TRUE(press(QStringLiteral("Library")));
        // The import sheet.
        ASSERT_TRUE(press(QStringLiteral("Add music")));
        ASSERT_TRUE(press(QStringLiteral("Import from URL…")));
        drive([] { return false; }, 3);
        audit(at + " the import sheet");
        for (auto* overlay : root.findChildren<ui::ModalOverlay*>())
            overlay->dismiss();
        test::settle();
        // The stage view.
        key(Qt::Key_V);
        ASSERT_TRUE(drive([&] { return root.routes().topName() == "/stage"; }));
        audit(at + " the stage");
        ASSERT_TRUE(press(QStringLiteral("Exit stage view (Esc)")));
        ASSERT_TRUE(drive([&] { return root.routes().topName() == "/"; }));
    }
}

TEST_F(AssistiveJourney, PlanRowsAreReadInTheOrderTheyStand)
{
    // Two rounds made first; the one started last, made after them, tops the list.
    ASSERT_NO_FATAL_FAILURE(playAWaltzRound([&] {
        const std::shared_ptr<RoundsApi> api = context.sessionValues().roundsApi().value();
        ASSERT_TRUE(api);
        for (const char* name : {"Latin", "Smooth"}) {
            auto made = test::collect(api->createRound(QString::fromLatin1(name)));
            ASSERT_TRUE(drive([&] { return made->done; }));
        }
    }));
    root.resize(390, 844);
    test::settle();
    if (test::findPressable(root, QStringLiteral("Class plans"))) {
        ASSERT_TRUE(press(QStringLiteral("Class plans")));
    }
    ASSERT_TRUE(drive([&] { return root.findChildren<screens::PlanRowBody*>().size() == 3; }));
    std::vector<std::pair<int, QString>> shown;
    for (screens::PlanRowBody* body : root.findChildren<screens::PlanRowBody*>())
        if (body->isVisible())
            shown.emplace_back(body->mapTo(&root, QPoint(0, 0)).y(), body->accessibleName());
    std::sort(shown.begin(), shown.end());
    QStringList byPlace;
    for (const auto& row : shown)
        byPlace << row.second;
    ASSERT_EQ(byPlace.size(), 3);
    ASSERT_TRUE(byPlace.first().contains(QStringLiteral("Standard"))) << byPlace.join(" | ").toStdString();

    // Depth first, as a screen reader moves through the tree.
    QStringList byTree;
    std::vector<QAccessibleInterface*> todo{QAccessible::queryAccessibleInterface(&root)};
    while (!todo.empty()) {
        QAccessibleInterface* node = todo.back();
        todo.pop_back();
        if (!node || !node->isValid())
            continue;
        if (qobject_cast<screens::PlanRowBody*>(node->object()) && static_cast<QWidget*>(node->object())->isVisible())
            byTree << node->text(QAccessible::Name);
        for (int i = node->childCount() - 1; i >= 0; --i)
            todo.push_back(node->child(i));
    }
    EXPECT_EQ(byTree, byPlace);
}

} // namespace
} // namespace fc
