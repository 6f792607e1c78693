// A heat's editor is made hidden over several turns while what shows stays (beside the plans list
// the editor shown before, in one pane the list itself), and takes its place whole: never a frame
// with no editor or a half-made one, a second selection meanwhile wins (the first is never shown
// and is gone), a heat pushed meanwhile is the one shown, and the focus stays on the row that
// selected it.
#include "plan_staging_fixture.h"

#include <QAccessible>
#include <QAccessibleActionInterface>

using namespace std::chrono_literals;

namespace fc {
namespace {

using screens::HeatEditorView;
using screens::PlanFilter;
using screens::PracticeScreen;

class HeatStagingTest : public test::PlanStagingTest {};

TEST_F(HeatStagingTest, TheEditorBeforeStaysUntilTheHeatsIsWholeAndASecondSelectionWins)
{
    const auto alpha = makeRound(QStringLiteral("Alpha"), 1);
    const auto beta = makeRound(QStringLiteral("Beta"), 2);
    const auto finals = makeHeat(QStringLiteral("Finals"), {alpha, beta, alpha});
    const auto semis = makeHeat(QStringLiteral("Semis"), {beta});
    PracticeScreen* view = showPlans();
    const std::string alphaKey = planKey(PlanKind::round, alpha->id());
    const std::string finalsKey = planKey(PlanKind::heat, finals->id());
    const std::string semisKey = planKey(PlanKind::heat, semis->id());
    view->select(alphaKey);
    ASSERT_TRUE(firstEditorShown());
    ASSERT_EQ(shownEditors().size(), 1);
    const QPointer<QWidget> round = shownEditors().front();
    EXPECT_EQ(round->objectName(), editorName("round", alpha->id()));

    // By mouse: the round's editor stays on screen, the heat's is made hidden, then shown whole.
    QTest::mouseClick(rowBody(finalsKey), Qt::LeftButton);
    EXPECT_EQ(view->selectedKey(), finalsKey);
    EXPECT_EQ(shownEditors(), QList<QWidget*>{round.data()});
    const int frames = framesUntilShown(editorName("heat", finals->id()));
    EXPECT_GT(frames, 1) << "made over several turns";
    EXPECT_LE(frames, 6);
    test::settle();
    EXPECT_TRUE(round.isNull()) << "the editor it replaced is gone";
    EXPECT_EQ(view->editor(), shownEditors().front());
    EXPECT_EQ(QApplication::focusWidget(), rowBody(finalsKey)) << "the focus stays on the row that selected it";

    // By keyboard, while it is made: "Semis" by Enter, and back to "Finals" by Enter before Semis is
    // whole: Semis is never shown and goes, Finals stays on screen throughout.
    const QPointer<QWidget> finalsEditor = shownEditors().front();
    rowBody(semisKey)->setFocus();
    QTest::keyClick(rowBody(semisKey), Qt::Key_Return);
    ASSERT_EQ(view->selectedKey(), semisKey);
    const QPointer<QWidget> semisEditor = view->editor();
    ASSERT_TRUE(semisEditor);
    EXPECT_FALSE(semisEditor->isVisible());
    frame();
    EXPECT_EQ(shownEditors(), QList<QWidget*>{finalsEditor.data()});
    rowBody(finalsKey)->setFocus();
    QTest::keyClick(rowBody(finalsKey), Qt::Key_Return);
    ASSERT_EQ(view->selectedKey(), finalsKey);
    EXPECT_EQ(framesUntilShown(editorName("heat", finals->id())), 1) << "Finals' editor never left the screen";
    EXPECT_EQ(view->editor(), finalsEditor.data()) << "it stays as it was (its scroll, focus and edits), not made again";
    for (int i = 0; i < 8; ++i)
        frame();
    EXPECT_TRUE(semisEditor.isNull()) << "the editor of the first selection is gone, never shown";
    EXPECT_EQ(root.findChildren<HeatEditorView*>().size(), 1);

    // By an assistive action, Semis, then the round before Semis is whole: the round's editor
    // (made over turns too) takes the place of Finals' once whole, and Semis' is never shown.
    QAccessibleInterface* semisRow = QAccessible::queryAccessibleInterface(rowBody(semisKey));
    ASSERT_NE(semisRow, nullptr);
    ASSERT_NE(semisRow->actionInterface(), nullptr);
    semisRow->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_EQ(view->selectedKey(), semisKey);
    const QPointer<QWidget> pressed = view->editor();
    const QPointer<QWidget> finalsShown = shownEditors().front();
    frame();
    view->select(alphaKey);
    test::settle();
    EXPECT_EQ(shownEditors(), QList<QWidget*>{finalsShown.data()});
    EXPECT_GT(framesUntilShown(editorName("round", alpha->id())), 1);
    for (int i = 0; i < 8; ++i)
        frame();
    EXPECT_TRUE(finalsShown.isNull());
    EXPECT_TRUE(pressed.isNull());
    EXPECT_TRUE(finalsEditor.isNull());
    EXPECT_TRUE(root.findChildren<HeatEditorView*>().isEmpty()) << "no heat editor is left behind";
}

// A selection that moves no focus (an assistive press on a row) while the focus is in the editor
// shown: when that editor goes, the focus goes to the one taking its place, not to whatever follows
// in the window's Tab order.
TEST_F(HeatStagingTest, TheFocusInTheEditorThatGoesGoesToTheOneTakingItsPlace)
{
    const auto alpha = makeRound(QStringLiteral("Alpha"), 1);
    const auto finals = makeHeat(QStringLiteral("Finals"), {alpha});
    const auto semis = makeHeat(QStringLiteral("Semis"), {alpha, alpha});
    PracticeScreen* view = showPlans();
    view->select(planKey(PlanKind::round, alpha->id()));
    ASSERT_TRUE(firstEditorShown());
    view->select(planKey(PlanKind::heat, finals->id()));
    ASSERT_GT(framesUntilShown(editorName("heat", finals->id())), 0);
    QWidget* inside = nullptr;
    for (auto* child : view->editor()->findChildren<QWidget*>())
        if (!inside && child->isVisible() && (child->focusPolicy() & Qt::TabFocus))
            inside = child;
    ASSERT_NE(inside, nullptr);
    inside->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), inside);

    QAccessibleInterface* row = QAccessible::queryAccessibleInterface(rowBody(planKey(PlanKind::heat, semis->id())));
    ASSERT_NE(row, nullptr);
    row->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_GT(framesUntilShown(editorName("heat", semis->id())), 0);
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_TRUE(view->editor()->isAncestorOf(QApplication::focusWidget()))
        << "focus on " << QApplication::focusWidget()->objectName().toStdString();
}

TEST_F(HeatStagingTest, AHeatOrRoundsPushedWhileItsEditorIsMadeAreTheOnesShown)
{
    const auto alpha = makeRound(QStringLiteral("Alpha"), 1);
    const auto beta = makeRound(QStringLiteral("Beta"), 2);
    const auto finals = makeHeat(QStringLiteral("Finals"), {alpha, beta});

    // At each step of the making a change arrives: the heat loses its first round, then Beta is
    // renamed; the editor shown has the heat and the names as they are last. Beside the list the
    // heat is selected from a round's editor, in one pane from the list, which stays meanwhile.
    for (const QSize size : {QSize(1280, 800), QSize(390, 844)}) {
        PracticeScreen* view = showPlans(size);
        const bool onePane = !view->layoutNow().twoPanes;
        for (int pushedAt = 0; pushedAt < 4; ++pushedAt) {
            SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height() << ", pushed at step " << pushedAt);
            context.heats().apply({finals});
            if (onePane) {
                view->select(std::nullopt);
                test::settle();
            } else if (view->selectedKey() != planKey(PlanKind::round, alpha->id())) {
                view->select(planKey(PlanKind::round, alpha->id()));
                ASSERT_TRUE(firstEditorShown());
            }
            view->select(planKey(PlanKind::heat, finals->id()));
            auto* editor = qobject_cast<HeatEditorView*>(view->editor());
            ASSERT_NE(editor, nullptr);
            for (int step = 0; step < pushedAt; ++step)
                frame();
            ASSERT_FALSE(editor->isVisible()) << "still being made";
            EXPECT_EQ(onlyListShown(), onePane);

            protocol::Json heat = finals->toJson();
            heat["rounds"].erase(heat["rounds"].begin());
            context.heats().apply({std::make_shared<const protocol::HeatTemplate>(protocol::HeatTemplate::fromJson(heat))});
            protocol::Json round = beta->toJson();
            round["name"] = "Beta renamed";
            protocol::PtrList<protocol::RoundTemplate> rounds;
            for (const auto& held : context.rounds().list())
                rounds.push_back(held->id() == beta->id() ? std::make_shared<const protocol::RoundTemplate>(protocol::RoundTemplate::fromJson(round)) : held);
            context.rounds().apply(rounds);
            test::settle();
            ASSERT_EQ(view->editor(), editor) << "the same heat keeps its editor";

            ASSERT_GT(framesUntilShown(editorName("heat", finals->id())), 0);
            EXPECT_EQ(view->list()->isVisible(), !onePane);
            ASSERT_EQ(editor->rows().size(), 1);
            EXPECT_EQ(editor->rows()[0]->name(), QStringLiteral("Beta renamed"));
            QStringList cards;
            for (auto* card : editor->cards())
                cards << card->accessibleName();
            EXPECT_TRUE(cards.contains(QStringLiteral("Beta renamed"))) << cards.join('|').toStdString();
            context.rounds().apply({alpha, beta});
        }
    }
}

// Shown before it is whole (an owner that does not wait), an editor made over turns makes the rest
// at once; under a preparation it is not shown with its parent.
TEST_F(HeatStagingTest, AnEditorShownEarlyIsWhole)
{
    const auto alpha = makeRound(QStringLiteral("Alpha"), 1);
    const auto finals = makeHeat(QStringLiteral("Finals"), {alpha, alpha});
    root.setPage([&](QWidget* host) -> QWidget* {
        auto* editor = new HeatEditorView(editorInputs(), finals, true, {}, host, screens::HeatEditorBuild::staged);
        EXPECT_FALSE(editor->prepared());
        editor->prepareNext();
        EXPECT_FALSE(editor->prepared());
        return editor;
    });
    test::settle();
    HeatEditorView* early = heatEditor();
    ASSERT_NE(early, nullptr);
    EXPECT_TRUE(early->isVisible());
    EXPECT_TRUE(early->prepared());
    EXPECT_EQ(early->rows().size(), 2);
    EXPECT_FALSE(early->cards().isEmpty());

    // Being made under a preparation, it stays hidden when its parent shows, until its owner shows
    // it whole.
    QWidget* host = nullptr;
    root.setPage([&](QWidget* page) -> QWidget* {
        host = new QWidget(page);
        return host;
    });
    test::settle();
    host->hide();
    auto* staged = new HeatEditorView(editorInputs(), finals, true, {}, host, screens::HeatEditorBuild::staged);
    bool ready = false;
    ui::StagedPreparation preparation(time, staged, [&] { ready = true; });
    time.advance(1ms);
    test::settle();
    host->show();
    test::settle();
    EXPECT_FALSE(staged->isVisible());
    for (int i = 0; i < 10 && !ready; ++i) {
        time.advance(1ms);
        test::settle();
        EXPECT_FALSE(staged->isVisible());
    }
    EXPECT_TRUE(ready);
    EXPECT_TRUE(staged->prepared());
    staged->show();
    EXPECT_EQ(staged->rows().size(), 2);
}

// In one pane the list stays, and takes taps, keys and assistive actions, while a heat's editor is
// made; the editor then takes the list's place whole under "Class plans", and the focus and Back
// behave as when the editor came in the selection's turn.
TEST_F(HeatStagingTest, InOnePaneTheListStaysUntilTheHeatsEditorIsWhole)
{
    const auto alpha = makeRound(QStringLiteral("Alpha"), 1);
    const auto beta = makeRound(QStringLiteral("Beta"), 2);
    const auto finals = makeHeat(QStringLiteral("Finals"), {alpha, beta, alpha});
    const auto semis = makeHeat(QStringLiteral("Semis"), {beta});
    PracticeScreen* view = showPlans({390, 844});
    ASSERT_FALSE(view->layoutNow().twoPanes);
    ASSERT_TRUE(onlyListShown());
    const std::string finalsKey = planKey(PlanKind::heat, finals->id());
    const std::string semisKey = planKey(PlanKind::heat, semis->id());
    const QString finalsName = editorName("heat", finals->id());
    const QString semisName = editorName("heat", semis->id());

    // By mouse: the list stays while the editor is made hidden, then the editor takes its place.
    QTest::mouseClick(rowBody(finalsKey), Qt::LeftButton);
    EXPECT_EQ(view->selectedKey(), finalsKey);
    EXPECT_TRUE(onlyListShown());
    const int frames = framesUntilShown(finalsName);
    EXPECT_GT(frames, 1) << "made over several turns";
    EXPECT_LE(frames, 6);
    EXPECT_FALSE(view->list()->isVisible());
    EXPECT_TRUE(view->backButton()->isVisible());
    EXPECT_EQ(view->editor(), shownEditors().value(0));
    QTest::mouseClick(view->backButton(), Qt::LeftButton);
    test::settle();
    EXPECT_FALSE(view->selectedKey());
    EXPECT_TRUE(onlyListShown());
    EXPECT_TRUE(root.findChildren<HeatEditorView*>().isEmpty());

    // By keyboard, a second selection meanwhile: Semis by Enter, then Finals by Enter before Semis
    // is whole. The list keeps the focus on the row pressed; Semis' editor is never shown and goes.
    rowBody(semisKey)->setFocus();
    QTest::keyClick(rowBody(semisKey), Qt::Key_Return);
    ASSERT_EQ(view->selectedKey(), semisKey);
    const QPointer<QWidget> semisEditor = view->editor();
    ASSERT_TRUE(semisEditor);
    frame();
    EXPECT_TRUE(onlyListShown());
    EXPECT_EQ(QApplication::focusWidget(), rowBody(semisKey));
    rowBody(finalsKey)->setFocus();
    QTest::keyClick(rowBody(finalsKey), Qt::Key_Return);
    ASSERT_EQ(view->selectedKey(), finalsKey);
    EXPECT_TRUE(onlyListShown());
    EXPECT_GT(framesUntilShown(finalsName), 1);
    test::settle();
    EXPECT_TRUE(semisEditor.isNull()) << "the editor of the first selection is gone, never shown";
    EXPECT_EQ(root.findChildren<HeatEditorView*>().size(), 1);
    // Tab goes from the row that selected it to "Class plans", then into the editor; Back by key
    // returns to the list with "New plan" focused.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), view->backButton());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(QApplication::focusWidget()->accessibleName(), QStringLiteral("Finals"));
    view->backButton()->setFocus();
    QTest::keyClick(view->backButton(), Qt::Key_Space);
    test::settle();
    EXPECT_TRUE(onlyListShown());
    EXPECT_EQ(QApplication::focusWidget(), view->list()->newPlanButton());

    // By an assistive action: the list stays until Semis' editor is whole; "Class plans" pressed
    // the same way returns to the list.
    QAccessibleInterface* semisRow = QAccessible::queryAccessibleInterface(rowBody(semisKey));
    ASSERT_NE(semisRow, nullptr);
    ASSERT_NE(semisRow->actionInterface(), nullptr);
    semisRow->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_EQ(view->selectedKey(), semisKey);
    EXPECT_TRUE(onlyListShown());
    EXPECT_GT(framesUntilShown(semisName), 1);
    QAccessibleInterface* back = QAccessible::queryAccessibleInterface(view->backButton());
    ASSERT_NE(back, nullptr);
    back->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    test::settle();
    EXPECT_TRUE(onlyListShown());
    for (int i = 0; i < 8; ++i)
        frame();
    EXPECT_TRUE(root.findChildren<HeatEditorView*>().isEmpty()) << "no heat editor is left behind";

    // The window widened while it is made: it shows whole beside the list, laid out for the width
    // it has there.
    view->select(finalsKey);
    frame();
    root.resize(1280, 800);
    test::settle();
    ASSERT_TRUE(view->layoutNow().twoPanes);
    for (int i = 0; i < 8; ++i) {
        time.advance(1ms);
        test::settle();
    }
    auto* wide = qobject_cast<HeatEditorView*>(view->editor());
    ASSERT_NE(wide, nullptr);
    EXPECT_TRUE(wide->isVisible());
    EXPECT_TRUE(wide->prepared());
    EXPECT_TRUE(view->list()->isVisible());
    EXPECT_EQ(wide->rows().size(), 3);
    EXPECT_EQ(wide->currentLayout(), screens::heatEditorLayout(wide->width(), true));
}

} // namespace
} // namespace fc
