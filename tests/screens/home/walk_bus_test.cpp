// A keyboard and screen reader user in the room while a round plays, read through the desktop's
// accessibility bus: after every Tab one named control reports the focus, inside the window, and the
// walk comes back round past the transport, on each destination at the desktop's and the phone's
// size; every control of the full-screen player stands inside the window at both.
#include "bus_journey_fixture.h"

#include "state/navigation_signals.h"

#include <algorithm>

namespace fc {
namespace {

const QString kPlayer = QStringLiteral("Open full-screen player");

class RoomOnTheBus : public test::BusJourneyTest {
protected:
    // A round of the user's with one Waltz dance, started from its editor: a song with its artist
    // and tempo plays. The library holds a few folders, as a teacher's does.
    void playAWaltzRound()
    {
        const std::string user = signIn(QStringLiteral("Nora"));
        ASSERT_FALSE(user.empty());
        const std::string waltz = libraries.addFolder(user, "Waltz");
        for (const char* title : {"Moon River", "Fascination"}) {
            const std::string song = libraries.addTrack(user, title, waltz);
            libraries.patchTrack(user, song, protocol::Json{{"artist", "Henry Mancini and his Orchestra"}, {"detectedBpm", 84}});
        }
        for (const char* folder : {"Tango", "Foxtrot"})
            libraries.addTrack(user, std::string(folder) + " one", libraries.addFolder(user, folder));
        ASSERT_TRUE(openRoom(QStringLiteral("Thursday class")));
        ASSERT_TRUE(drive([&] { return context.library().value() && context.library().value()->tracks().size() == 4; }));
        ASSERT_TRUE(press(QStringLiteral("Plans")));
        ASSERT_TRUE(press(QStringLiteral("New plan")));
        ASSERT_TRUE(press(QStringLiteral("Round")));
        ASSERT_TRUE(type(QStringLiteral("Name this round"), QStringLiteral("Standard")));
        ASSERT_TRUE(press(QStringLiteral("Create")));
        ASSERT_TRUE(press(QStringLiteral("Add dance")));
        ASSERT_TRUE(press(QStringLiteral("Waltz"), QStringLiteral("list item")));
        ASSERT_TRUE(press(QStringLiteral("Random from Waltz"), QStringLiteral("list item")));
        ASSERT_TRUE(press(QStringLiteral("Start now")));
        ASSERT_TRUE(drive([&] { return context.player().value().item() && context.player().value().playing(); }));
    }

    QRect window() const { return QRect(root.mapToGlobal(QPoint(0, 0)), root.size()); }

    static std::string placed(const test::BusNode& node)
    {
        return node.said() + QStringLiteral(" at %1,%2 %3x%4").arg(node.rect.x()).arg(node.rect.y()).arg(node.rect.width()).arg(node.rect.height()).toStdString();
    }

    // Tabs from the window's first control until the focus comes back to it, reading the bus after
    // every press: each press leaves exactly one node focused, named and inside the window. The
    // names met, in order.
    std::vector<QString> walk(const std::string& where, int limit = 80)
    {
        if (QWidget* focused = QApplication::focusWidget())
            focused->clearFocus();
        test::settle();
        std::vector<QString> met;
        std::vector<std::pair<QString, QRect>> stops;
        for (int press = 1; press <= limit; ++press) {
            key(Qt::Key_Tab);
            const std::vector<test::BusNode> focused = bus->focused();
            std::string said;
            for (const test::BusNode& node : focused)
                said += placed(node) + "; ";
            const std::string at = where + ", Tab " + std::to_string(press) + " after " + (met.empty() ? "none" : met.back().toStdString());
            EXPECT_EQ(focused.size(), 1u) << at << ": " << said;
            if (focused.empty())
                continue;
            const test::BusNode& stop = focused.front();
            EXPECT_FALSE(stop.name.trimmed().isEmpty()) << at << ": a focus without a name: " << said;
            EXPECT_TRUE(window().contains(stop.rect)) << at << ": a focus outside the window: " << said;
            const std::pair<QString, QRect> here{stop.name, stop.rect};
            if (!stops.empty() && here == stops.front())
                return met;
            stops.push_back(here);
            met.push_back(stop.name);
        }
        ADD_FAILURE() << where << ": the walk never came back to its first control";
        return met;
    }
};

TEST_F(RoomOnTheBus, EveryTabLeavesOneNamedControlFocusedInTheWindowAndTheWalkPassesTheTransport)
{
    ASSERT_NO_FATAL_FAILURE(playAWaltzRound());
    const std::vector<QString> desktopTransport{QStringLiteral("Pause (Space)"), QStringLiteral("Slower (\u22121%)"),
                                                QStringLiteral("Faster (+1%)")};
    // The phone shows its mini player's button on every tab but Now, whose transport is its own.
    const std::vector<QString> miniTransport{QStringLiteral("Pause (Space)")};
    const std::vector<QString> nowTransport{QStringLiteral("Pause"), QStringLiteral("2 BPM slower"), QStringLiteral("2 BPM faster")};
    struct Case {
        QSize size;
        RoomDestination destination;
        const char* name;
        const std::vector<QString>& transport;
    };
    for (const Case& c : {Case{{1280, 800}, RoomDestination::practice, "plans", desktopTransport},
                          Case{{1280, 800}, RoomDestination::music, "music", desktopTransport},
                          Case{{390, 844}, RoomDestination::practice, "plans", miniTransport},
                          Case{{390, 844}, RoomDestination::music, "music", miniTransport},
                          Case{{390, 844}, RoomDestination::queue, "queue", miniTransport},
                          Case{{390, 844}, RoomDestination::now, "now", nowTransport}}) {
        root.resize(c.size);
        context.roomDestination().set(c.destination);
        pause(5);
        const std::string where = std::to_string(c.size.width()) + "x" + std::to_string(c.size.height()) + " " + c.name;
        const std::vector<QString> met = walk(where);
        QStringList read;
        for (const QString& name : met)
            read << name;
        for (const QString& control : c.transport)
            EXPECT_NE(std::find(met.begin(), met.end(), control), met.end())
                << where << ": the walk never reaches " << control.toStdString() << "; it reads " << read.join(QStringLiteral(" | ")).toStdString();
    }
}

TEST_F(RoomOnTheBus, EveryControlOfTheFullScreenPlayerStandsInsideTheWindow)
{
    ASSERT_NO_FATAL_FAILURE(playAWaltzRound());
    root.resize(390, 844);
    pause(5);
    ASSERT_TRUE(press(kPlayer, QStringLiteral("push button")));
    // The window grows to the desktop's size with the player open.
    for (const QSize size : {QSize(390, 844), QSize(1280, 800)}) {
        root.resize(size);
        pause(10);
        const std::string where = std::to_string(size.width()) + "x" + std::to_string(size.height());
        // The player's own nodes: those under its page, not the room's under the sheet.
        const std::vector<test::BusNode> nodes = bus->tree();
        const auto page = std::find_if(nodes.begin(), nodes.end(),
                                       [](const test::BusNode& n) { return n.name == kPlayer && n.role != QStringLiteral("push button"); });
        ASSERT_NE(page, nodes.end()) << where << ": the player is not open";
        std::vector<QString> controls;
        for (auto n = page + 1; n != nodes.end() && n->depth > page->depth; ++n) {
            if (!n->offers(QStringLiteral("Press")) && n->role != QStringLiteral("slider"))
                continue;
            controls.push_back(n->name);
            EXPECT_TRUE(window().contains(n->rect)) << where << ": outside the window: " << placed(*n);
        }
        for (const char* control : {"Collapse player", "Playback position", "Pause (Space)", "Slower (\u22121%)", "Faster (+1%)", "Speed"})
            EXPECT_NE(std::find(controls.begin(), controls.end(), QString::fromUtf8(control)), controls.end())
                << where << ": the player shows no " << control;
    }
}

} // namespace
} // namespace fc
