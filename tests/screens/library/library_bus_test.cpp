// The room's Music place as a screen reader meets it through the desktop's accessibility bus: the
// library's painted rows and the search's results are list items whose press does what a click does.
#include "bus_journey_fixture.h"

namespace fc {
namespace {

using LibraryOnTheBus = test::BusJourneyTest;

TEST_F(LibraryOnTheBus, RowsAndSearchResultsOpenAndChooseByTheirPress)
{
    const std::string user = signIn(QStringLiteral("Nora"));
    ASSERT_FALSE(user.empty());
    const std::string waltz = libraries.addFolder(user, "Waltz");
    libraries.addTrack(user, "Moon River", waltz);
    libraries.addTrack(user, "Fascination", waltz);
    ASSERT_TRUE(openRoom(QStringLiteral("Thursday class")));
    ASSERT_TRUE(drive([&] { return context.library().value() && context.library().value()->tracks().size() == 2; }));
    ASSERT_TRUE(press(QStringLiteral("Music")));
    const auto queued = [&] { return peer.ws().framesOfType("queue_add").size(); };

    // A folder's row opens the folder: its songs are the list's items.
    const std::optional<test::BusNode> folder = node(QStringLiteral("Waltz"), QStringLiteral("list item"));
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder->actions, QStringList{QStringLiteral("Press")});
    ASSERT_TRUE(bus->activate(*folder));
    const std::optional<test::BusNode> song = node(QStringLiteral("Fascination"), QStringLiteral("list item"));
    ASSERT_TRUE(song) << "the folder opened";

    // A song's row adds it to the queue, once.
    ASSERT_TRUE(bus->activate(*song));
    ASSERT_TRUE(drive([&] { return queued() == 1; }));
    pause();
    EXPECT_EQ(queued(), 1);

    // A search result: the search opened by its button, the query typed, the result pressed.
    ASSERT_TRUE(press(QStringLiteral("Search"), QStringLiteral("push button")));
    const std::optional<test::BusNode> field = node(QStringLiteral("Search songs, artists, folders, BPM"), QStringLiteral("text"));
    ASSERT_TRUE(field);
    ASSERT_TRUE(bus->type(*field, QStringLiteral("moon")));
    pause();
    const std::optional<test::BusNode> result = node(QStringLiteral("Moon River"), QStringLiteral("list item"));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->actions.value(0), QStringLiteral("Press"));
    ASSERT_TRUE(bus->activate(*result));
    ASSERT_TRUE(drive([&] { return queued() == 2; }));
    pause();
    EXPECT_EQ(queued(), 2);
}

// A folder named with a line break, a tab and a NUL is read out whole on the bus, by its row and
// by its crumb once opened: the line break and tab as spaces, the words after the NUL included.
TEST_F(LibraryOnTheBus, ANameHoldingANulIsReadOutWholeByItsRowAndCrumb)
{
    const std::string user = signIn(QStringLiteral("Nora"));
    ASSERT_FALSE(user.empty());
    const QString name = QStringLiteral("Slow\nwaltz\tclass") + QChar(0) + QStringLiteral("after the nul");
    const std::string folder = libraries.addFolder(user, name.toStdString());
    libraries.addTrack(user, "Moon River", folder);
    ASSERT_TRUE(openRoom(QStringLiteral("Thursday class")));
    ASSERT_TRUE(drive([&] { return context.library().value() && context.library().value()->tracks().size() == 1; }));
    ASSERT_TRUE(press(QStringLiteral("Music")));

    const QString spoken = QStringLiteral("Slow waltz classafter the nul");
    const std::optional<test::BusNode> row = node(spoken, QStringLiteral("list item"));
    ASSERT_TRUE(row);
    ASSERT_TRUE(bus->activate(*row));
    ASSERT_TRUE(node(QStringLiteral("Moon River"), QStringLiteral("list item"))) << "the folder opened";
    EXPECT_TRUE(node(spoken, QStringLiteral("push button"))) << "its crumb";
}

} // namespace
} // namespace fc
