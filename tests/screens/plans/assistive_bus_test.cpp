// A teacher who uses a screen reader, through the desktop's accessibility bus: a round built with a
// dance picked by the picker's rows, and started.
#include "bus_journey_fixture.h"

namespace fc {
namespace {

class PlansOnTheBus : public test::BusJourneyTest {
protected:
    protocol::Json dances()
    {
        for (const protocol::Json& round : plans.templatesOf(context.connection().value().user()->id(), "rounds"))
            if (round.value("name", std::string()) == "Standard")
                return round.value("slots", protocol::Json::array());
        return protocol::Json::array();
    }
};

TEST_F(PlansOnTheBus, AScreenReaderBuildsARoundFromThePickersRowsAndStartsIt)
{
    const std::string user = signIn(QStringLiteral("Nora"));
    ASSERT_FALSE(user.empty());
    const std::string waltz = libraries.addFolder(user, "Waltz");
    libraries.addTrack(user, "Moon River", waltz);
    libraries.addTrack(user, "Fascination", waltz);
    ASSERT_TRUE(openRoom(QStringLiteral("Thursday class")));
    ASSERT_TRUE(drive([&] { return context.library().value() && context.library().value()->tracks().size() == 2; }));

    ASSERT_TRUE(press(QStringLiteral("Plans")));
    ASSERT_TRUE(press(QStringLiteral("New plan")));
    ASSERT_TRUE(press(QStringLiteral("Round")));
    ASSERT_TRUE(type(QStringLiteral("Name this round"), QStringLiteral("Standard")));
    ASSERT_TRUE(press(QStringLiteral("Create")));
    ASSERT_TRUE(press(QStringLiteral("Add dance")));

    ASSERT_TRUE(press(QStringLiteral("Waltz"), QStringLiteral("list item")));
    ASSERT_TRUE(press(QStringLiteral("Random from Waltz"), QStringLiteral("list item")));
    ASSERT_TRUE(drive([&] { return dances().size() == 1; }));
    ASSERT_TRUE(press(QStringLiteral("Start now")));
    EXPECT_TRUE(drive([&] { return context.player().value().item() && context.player().value().playing(); }));
}

} // namespace
} // namespace fc
