// A teacher who uses a screen reader, through the desktop's accessibility bus: a round built with a
// dance picked by the picker's rows, and started; an open sheet or dialog is all a screen reader
// meets, and what it covers does not act.
#include "bus_journey_fixture.h"
#include "screens/plans/practice_screen.h"

namespace fc {
namespace {

// Adds a reader for the plans held on the server side, so a test can check what was stored and not
// just what the screen shows.
class PlansOnTheBus : public test::BusJourneyTest {
protected:
    // Returns the slots of the signed-in user's round named "Standard". A round that is missing or
    // has no slots yet gives an empty array, so this can be polled while the save is under way. It
    // needs a signed-in user, whose id it reads.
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
    ASSERT_TRUE(drive([&] { return body() == screens::HomeBody::signIn; }));
    // An empty id means the sign-in or the room failed; the steps below need it as the owner of
    // the folder and songs.
    const std::string user = signInAndOpenRoomByBus(QStringLiteral("Nora"), QStringLiteral("Thursday class"));
    ASSERT_FALSE(user.empty());
    const std::string waltz = libraries.addFolder(user, "Waltz");
    libraries.addTrack(user, "Moon River", waltz);
    libraries.addTrack(user, "Fascination", waltz);
    // The songs are added on the server side, so the test waits until the client's library has
    // both. The picker's row is expected to say "2 songs", and opening it sooner could show fewer.
    ASSERT_TRUE(drive([&] { return context.library().value() && context.library().value()->tracks().size() == 2; }));

    ASSERT_TRUE(press(QStringLiteral("Plans")));
    ASSERT_TRUE(press(QStringLiteral("New plan")));
    ASSERT_TRUE(press(QStringLiteral("Round")));
    ASSERT_TRUE(type(QStringLiteral("Name this round"), QStringLiteral("Standard")));
    ASSERT_TRUE(press(QStringLiteral("Create")));
    ASSERT_TRUE(press(QStringLiteral("Add dance")));

    // The folder's row opens the folder; its random pick's row chooses it, and the dance reaches the
    // server.
    const std::optional<test::BusNode> folder = node(QStringLiteral("Waltz"), QStringLiteral("list item"));
    // This must stop the test when the row is missing, because the lines below read through the
    // optional.
    ASSERT_TRUE(folder);
    // value(0) gives an empty string when the row offers no action, so that case fails the
    // comparison instead of reading past the end.
    EXPECT_EQ(folder->actions.value(0), QStringLiteral("Press"));
    EXPECT_EQ(folder->description, QStringLiteral("2 songs"));
    ASSERT_TRUE(bus->activate(*folder));
    test::settle();
    // The role is given so that the match is a row of the list, as a screen reader would meet it.
    ASSERT_TRUE(press(QStringLiteral("Random from Waltz"), QStringLiteral("list item")));
    ASSERT_TRUE(drive([&] { return dances().size() == 1; }));
    // The dance must store the folder, not a song already drawn from it.
    EXPECT_EQ(dances()[0].value("source", protocol::Json::object()).value("folderId", std::string()), waltz);
    ASSERT_TRUE(press(QStringLiteral("Start now")));
    EXPECT_TRUE(drive([&] { return context.player().value().item() && context.player().value().playing(); }));
    // Either of the two songs may be drawn, so the check is on the folder they share and not on a
    // title.
    EXPECT_EQ(context.player().value().item()->track()->folderId(), std::optional(waltz));
}

// The test keeps nodes found before an overlay opens and acts on them afterwards, as a screen
// reader with an old reference would. It does this with a dialog first and then with the picker's
// sheet.
TEST_F(PlansOnTheBus, AnOpenSheetOrDialogIsAllAScreenReaderMeetsAndWhatItCoversDoesNotAct)
{
    const std::string user = signIn(QStringLiteral("Nora"));
    ASSERT_FALSE(user.empty());
    libraries.addTrack(user, "Moon River", libraries.addFolder(user, "Waltz"));
    ASSERT_TRUE(openRoom(QStringLiteral("Thursday class")));
    ASSERT_TRUE(press(QStringLiteral("Plans")));
    // Reads the bus afresh on every call, whereas the lookups below search a stored snapshot.
    const auto shownNames = [&] {
        QStringList names;
        for (const test::BusNode& n : bus->tree(false, true))
            names << n.name;
        return names;
    };
    const auto destination = [&] { return context.roomDestination().value(); };

    // The dialog that names a new round: the page's controls, met before it opened, do nothing now.
    std::vector<test::BusNode> before = bus->tree();
    // Captures the snapshot by reference, so assigning a new tree to it changes what this lookup
    // and held() search from then on.
    const auto in = [&](const QString& name) -> std::optional<test::BusNode> {
        for (const test::BusNode& n : before)
            if (n.name == name)
                return n;
        return std::nullopt;
    };
    // A missing name is recorded as a failure and an empty node returned, so the test goes on
    // without reading an empty optional.
    const auto held = [&](const QString& name) {
        const std::optional<test::BusNode> found = in(name);
        EXPECT_TRUE(found) << "no " << name.toStdString() << " before the overlay opened";
        return found.value_or(test::BusNode{});
    };
    // Taken while the page is uncovered; the same node is pressed again once the dialog is open.
    const test::BusNode music = held(QStringLiteral("Music"));
    const test::BusNode newPlan = held(QStringLiteral("New plan"));
    ASSERT_TRUE(bus->activate(newPlan));
    test::settle();
    ASSERT_TRUE(press(QStringLiteral("Round")));
    ASSERT_NE(test::openDialog(root), nullptr);
    before = bus->tree();
    EXPECT_FALSE(in(QStringLiteral("Music"))) << "the room's tabs are not offered under the dialog";
    EXPECT_FALSE(bus->act(music, QStringLiteral("Press"))) << "a tab held from before the dialog opened";
    // Leaves time for a press that did get through to take effect; checked at once, a late change
    // of page could be missed.
    pause();
    EXPECT_EQ(destination(), RoomDestination::practice);
    EXPECT_FALSE(shownNames().contains(QStringLiteral("Class plans")));
    ASSERT_TRUE(type(QStringLiteral("Name this round"), QStringLiteral("Standard")));
    ASSERT_TRUE(press(QStringLiteral("Create")));
    // The dialog must be gone before the editor is looked up and the next snapshot taken, or the
    // page would still be covered.
    ASSERT_TRUE(drive([&] { return test::openDialog(root) == nullptr; }));

    // The picker's sheet, opened from the new round's editor: only the sheet is offered, the page's
    // button held from before does nothing, and its Close closes it.
    ASSERT_TRUE(node(QStringLiteral("Add dance")));
    // The earlier snapshot was taken under the dialog and has none of the new round's controls, so
    // the page is read again before the sheet opens.
    before = bus->tree();
    const test::BusNode classPlans = held(QStringLiteral("Class plans"));
    ASSERT_TRUE(bus->activate(held(QStringLiteral("Add dance"))));
    test::settle();
    ASSERT_TRUE(node(QStringLiteral("Pick a source")));
    // One reading serves all five names, so they are judged against the same moment.
    const QStringList inSheet = shownNames();
    for (const char* behind : {"Class plans", "Music", "Add dance", "Start now", "Profile (Nora)"})
        EXPECT_FALSE(inSheet.contains(QString::fromUtf8(behind))) << behind << " is offered behind the sheet";
    // Had this press worked, the page would have left the round's editor and taken the sheet with
    // it; the sheet still being there is the proof that it did not.
    EXPECT_FALSE(bus->act(classPlans, QStringLiteral("Press")));
    pause();
    auto* practice = root.findChild<screens::PracticeScreen*>();
    ASSERT_NE(practice, nullptr);
    EXPECT_TRUE(node(QStringLiteral("Pick a source"))) << "the sheet stays, and the page under it kept its editor";
    const std::optional<test::BusNode> close = node(QStringLiteral("Close"), QStringLiteral("push button"));
    ASSERT_TRUE(close);
    EXPECT_TRUE(close->has(QStringLiteral("focusable")));
    ASSERT_TRUE(bus->activate(*close));
    // Waits for the overlay widgets themselves to be gone, so the page is looked up on the bus
    // after it has been uncovered.
    ASSERT_TRUE(drive([&] { return root.findChildren<ui::ModalOverlay*>().isEmpty(); }));
    EXPECT_TRUE(node(QStringLiteral("Class plans"))) << "the page is offered again once the sheet closed";
    // Closing the sheet must not move the user to another tab either.
    EXPECT_EQ(destination(), RoomDestination::practice);
}

} // namespace
} // namespace fc
