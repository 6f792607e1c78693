// A teacher's round in the round editor, through the real root view against the test peer (room
// session, library and plans on one port; virtual time; decks that play in virtual time): the
// development sign-in, a room created in the lobby, then in the editor a dance added through the
// picker and started, whose song plays here; and a click on a Waltz row that opens its settings, a
// break after it going to the server, and the row showing it from the server's next list.
#include "app/room_workspace.h"
#include "plan_journey_fixture.h"
#include "round_editor_host.h"
#include "screens/plans/rounds_dialogs.h"
#include "services/plans/plan_apis.h"
#include "ui/components/stepper/app_stepper.h"
#include "ui/plan/plan_controls.h"
#include "window_sizes.h"

#include <QLabel>
#include <QPushButton>

namespace fc {
namespace {

using RoundDanceJourney = test::PlanJourneyTest;

TEST_F(RoundDanceJourney, SignInOpenARoomAddADanceByThePickerStartItAndHearIt)
{
    const std::string user = signIn(QStringLiteral("Nora"));
    ASSERT_FALSE(user.empty());
    const std::string tango = libraries.addFolder(user, "Tango");
    libraries.addTrack(user, "Por una cabeza", tango);
    ASSERT_TRUE(openRoom(QStringLiteral("Thursday class")));
    ASSERT_TRUE(drive([&] { return context.library().value() && context.library().value()->tracks().size() == 1; }));

    // A round of hers on the server, shown in the editor as the plan list will show it.
    const std::shared_ptr<RoundsApi> api = context.sessionValues().roundsApi().value();
    ASSERT_TRUE(api);
    auto made = test::collect(api->createRound(QStringLiteral("Argentine")));
    ASSERT_TRUE(drive([&] { return made->done && context.rounds().byId((*made->value)->id()); }));
    const std::string roundId = (*made->value)->id();
    const screens::RoundDanceInputs inputs{app::planInputs(context),
                                           {.library = context.library(), .playlists = context.playlists(),
                                            .recentFolders = context.recentFolders(), .connection = context.connectionState()}};
    screens::RoundEditorView* editor = test::showRoundEditor(root, inputs, roundId, true);
    ASSERT_NE(editor, nullptr);
    EXPECT_FALSE(editor->startNowButton()->isEnabled()) << "nothing to start yet";

    // "Add dance": the Tango folder in the picker, at random.
    QTest::mouseClick(editor->addDanceButton(), Qt::LeftButton);
    ASSERT_TRUE(drive([&] { return test::openPicker(root) != nullptr; }));
    ASSERT_TRUE(test::clickPickerRow(root, QStringLiteral("Tango")));
    ASSERT_TRUE(test::clickPickerRow(root, QStringLiteral("Random from Tango")));
    ASSERT_TRUE(drive([&] { return editor->rows().size() == 1; }));
    EXPECT_EQ(editor->rows()[0]->accessibleName(), QStringLiteral("Tango"));

    // "Start now": the round's first song is the active item and plays here.
    ASSERT_NO_FATAL_FAILURE(startRoundNowAndHearFrom(editor, tango));
    test::renderAtWindowSizes(root, QStringLiteral("round-editor-journey-playing"));
}

TEST_F(RoundDanceJourney, SignInOpenARoomAndGiveTheWaltzABreakAfterIt)
{
    const std::string user = signIn(QStringLiteral("Nora"));
    ASSERT_FALSE(user.empty());
    const std::string waltz = libraries.addFolder(user, "Waltz");
    libraries.addTrack(user, "Moon River", waltz);
    ASSERT_TRUE(openRoom(QStringLiteral("Thursday class")));
    ASSERT_TRUE(drive([&] { return context.library().value() && context.library().value()->tracks().size() == 1; }));

    // A round of one Waltz, made as the round editor would.
    const std::shared_ptr<RoundsApi> api = context.sessionValues().roundsApi().value();
    ASSERT_TRUE(api);
    auto made = test::collect(api->createRound(QStringLiteral("Standard")));
    ASSERT_TRUE(drive([&] { return made->done; }));
    const std::string roundId = (*made->value)->id();
    auto source = std::make_shared<const protocol::RoundSlotSourceFolder>(protocol::RoundSlotSourceFolder::Fields{.folderId = waltz});
    auto added = test::collect(api->addSlot(QString::fromStdString(roundId), QStringLiteral("Waltz"), source));
    ASSERT_TRUE(drive([&] { return added->done && context.rounds().byId(roundId) && context.rounds().byId(roundId)->slotList().size() == 1; }));

    const screens::RoundDanceInputs inputs{app::planInputs(context),
                                           {.library = context.library(), .playlists = context.playlists(),
                                            .recentFolders = context.recentFolders(), .connection = context.connectionState()}};
    auto* page = test::showRoundEditor(root, inputs, roundId);
    ASSERT_NE(page, nullptr);
    screens::SlotRow* row = page->rows().value(0);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->accessibleName(), QStringLiteral("Waltz"));

    // A click on the row opens its settings; "More" on "Break after" four times, then release.
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(60, row->height() / 2));
    screens::SlotSettingsSheet* sheet = nullptr;
    ASSERT_TRUE(drive([&] { return (sheet = visible<screens::SlotSettingsSheet>(QStringLiteral("slotSettingsSheet"))) != nullptr; }));
    QWidget* more = nullptr;
    for (auto* child : sheet->breakSlider()->stepper()->findChildren<QWidget*>())
        if (child->accessibleName() == QStringLiteral("More"))
            more = child;
    ASSERT_NE(more, nullptr);
    for (int i = 0; i < 4; ++i)
        QTest::mouseClick(more, Qt::LeftButton, {}, more->rect().center());
    test::settle();
    const QByteArray path = QByteArray("/api/rounds/") + roundId.c_str() + "/slots/" + context.rounds().byId(roundId)->slotList()[0]->id().c_str();
    ASSERT_TRUE(drive([&] { return context.rounds().byId(roundId)->slotList()[0]->breakAfterMs() == 20'000; }))
        << "the peer has the break after each release";
    const auto requests = http.requestsTo("PATCH", path);
    ASSERT_FALSE(requests.isEmpty());
    EXPECT_EQ(requests.back().body, QByteArray(R"({"breakAfterMs":20000})"));
    EXPECT_TRUE(row->summaryLabel()->accessibleName().endsWith(QStringLiteral("Break\u00a00:20")));
    EXPECT_EQ(page->rows().value(0), row) << "the row stays through the server's new list";
}

} // namespace
} // namespace fc
