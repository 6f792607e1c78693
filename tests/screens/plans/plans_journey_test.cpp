// A teacher's first class plan through the real root view on a phone (390×844) against the test
// peer (room session, library and plans on one port; virtual time; decks that play in virtual
// time): the development sign-in, a room created in the lobby, the "Plans" tab, "New plan" →
// "Round", its name, "Add dance" from a folder, "Start now": a song plays; back under "Class plans"
// the round tops the list. At 1280×800 and 1600×1000 the rail's plans pane takes the form its own
// width gives. Renders the pane at each window size; Tab reads it in order at each.
#include "plan_journey_fixture.h"
#include "round_editor_host.h"
#include "screens/plans/list/new_plan_sheet.h"
#include "screens/plans/practice_screen.h"
#include "screens/plans/rounds_editor.h"
#include "window_sizes.h"
#include "keyboard_walk.h"

namespace fc {
namespace {

using screens::PracticeScreen;

class PlansJourney : public test::PlanJourneyTest {
protected:
    void TearDown() override
    {
        for (auto* overlay : root.findChildren<ui::ModalOverlay*>())
            overlay->dismiss();
        test::settle();
    }
    QAbstractButton* button(const QString& name) const
    {
        for (auto* candidate : root.findChildren<QAbstractButton*>())
            if (candidate->isVisible() && (candidate->accessibleName() == name || candidate->text() == name))
                return candidate;
        return nullptr;
    }
    PracticeScreen* practice() const { return visible<PracticeScreen>(QStringLiteral("practiceScreen")); }
};

TEST_F(PlansJourney, OnAPhoneMakeARoundInThePlansTabStartItAndFindItOnTop)
{
    root.resize(390, 844);
    const std::string user = signIn(QStringLiteral("Nora"));
    ASSERT_FALSE(user.empty());
    const std::string waltz = libraries.addFolder(user, "Waltz");
    libraries.addTrack(user, "Moon River", waltz);
    ASSERT_TRUE(openRoom(QStringLiteral("Thursday class")));
    ASSERT_TRUE(drive([&] { return context.library().value() && context.library().value()->tracks().size() == 1; }));

    // The "Plans" tab.
    QAbstractButton* tab = button(QStringLiteral("Plans"));
    ASSERT_NE(tab, nullptr);
    QTest::mouseClick(tab, Qt::LeftButton);
    ASSERT_TRUE(drive([&] { return practice() != nullptr; }));
    PracticeScreen* pane = practice();
    EXPECT_FALSE(pane->layoutNow().twoPanes);

    // "New plan" → "Round", named "Standard".
    QTest::mouseClick(pane->list()->newPlanButton(), Qt::LeftButton);
    ASSERT_TRUE(drive([&] { return root.findChild<screens::NewPlanKindOption*>() != nullptr; }));
    for (auto* option : root.findChildren<screens::NewPlanKindOption*>())
        if (option->text() == QStringLiteral("Round"))
            QTest::mouseClick(option, Qt::LeftButton);
    ASSERT_TRUE(drive([&] { return test::openDialog(root) != nullptr; }));
    auto* name = test::openDialog(root)->findChild<QLineEdit*>(QStringLiteral("promptField"));
    ASSERT_NE(name, nullptr);
    name->setText(QStringLiteral("Standard"));
    QTest::keyClick(name, Qt::Key_Return);

    // Its editor opens in place of the list, under "Class plans".
    ASSERT_TRUE(drive([&] { return qobject_cast<screens::RoundEditorView*>(pane->editor()) && pane->editor()->isVisible(); }));
    auto* editor = qobject_cast<screens::RoundEditorView*>(pane->editor());
    EXPECT_TRUE(pane->backButton()->isVisible());
    EXPECT_FALSE(pane->list()->isVisible());

    // "Add dance": the Waltz folder, at random.
    QTest::mouseClick(editor->addDanceButton(), Qt::LeftButton);
    ASSERT_TRUE(drive([&] { return test::openPicker(root) != nullptr; }));
    ASSERT_TRUE(test::clickPickerRow(root, QStringLiteral("Waltz")));
    ASSERT_TRUE(test::clickPickerRow(root, QStringLiteral("Random from Waltz")));
    ASSERT_TRUE(drive([&] { return editor->rows().size() == 1; }));

    // "Start now": a Waltz plays on this device.
    ASSERT_NO_FATAL_FAILURE(startRoundNowAndHearFrom(editor, waltz));

    // Back to "Class plans": the round tops the list.
    QTest::mouseClick(pane->backButton(), Qt::LeftButton);
    test::settle();
    ASSERT_TRUE(pane->list()->isVisible());
    ASSERT_FALSE(pane->list()->rows().isEmpty());
    EXPECT_EQ(pane->list()->rows().front()->plan().name, QStringLiteral("Standard"));
    drive([] { return false; }, 2); // the row's highlight eases out
    test::renderAtWindowSizes(root, QStringLiteral("plans-journey-list"));
    root.resize(390, 844);
    test::settle();
    // A keyboard reads the phone's plans top down: the app bar, the pane, the mini player, the tabs.
    EXPECT_EQ(test::tabWalk(root), (test::Names{"Room actions", "Profile (Nora)", "New plan", "All", "Rounds", "Heats", "Socials",
                                                "Round, Standard, Waltz, 1 dance · 1:30 each", "Start Standard now",
                                                "More actions for Standard", "Open full-screen player", "Pause (Space)",
                                                "Next (Ctrl+→)", "Now", "Queue", "Music", "Plans", "Room"}));
    EXPECT_EQ(test::unnamedControls(root), test::Names{});

    // The desktop rail's plans pane: its form follows the width it is given, not the window's.
    for (const QSize size : {QSize(1280, 800), QSize(1600, 1000)}) {
        root.resize(size);
        test::settle();
        ASSERT_TRUE(drive([&] { return practice() != nullptr; })) << size.width();
        PracticeScreen* shown = practice();
        EXPECT_EQ(shown->layoutNow(), screens::PracticeLayout::of(shown->width())) << size.width();
        EXPECT_LT(shown->width(), size.width()) << "the console stays beside it";
        // Tab reads the pane in its reading order after the navigation, before the console.
        const test::Names walk = test::tabWalk(root);
        const test::Names expected{"Thursday class", "Members (1)", "Voice command (beta)", "Stage view", "Fullscreen (F11)",
                                   "Profile (Nora)", "Music", "Plans", "Room", "New plan", "All", "Rounds", "Heats", "Socials",
                                   "Round, Standard, Waltz, 1 dance · 1:30 each", "Start Standard now", "More actions for Standard",
                                   "Time played"};
        ASSERT_GE(walk.size(), expected.size()) << size.width();
        EXPECT_EQ(test::Names(walk.begin(), walk.begin() + qsizetype(expected.size())), expected) << size.width();
        EXPECT_EQ(test::unnamedControls(root), test::Names{}) << size.width();
    }
}

} // namespace
} // namespace fc
