// A heat's editor beside the plans list is made hidden over several turns while the editor shown
// before stays, and takes its place whole: never a frame with no editor or a half-made one, a
// second selection meanwhile wins (the first is never shown and is gone), a heat pushed meanwhile
// is the one shown, and the focus stays on the row that selected it.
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
    for (int i = 0; i < 8; ++i)
        frame();
    EXPECT_TRUE(semisEditor.isNull()) << "the editor of the first selection is gone, never shown";
    EXPECT_EQ(root.findChildren<HeatEditorView*>().size(), 1);

    // By an assistive action, Semis, then the round before Semis is whole: the round's editor
    // (made over turns too) takes the place of Finals' once whole, and Semis' is never shown.
    QAccessibleInterface* semisRow = QAccessible::queryAccessibleInterface(rowBody(semisKey));
    ASSERT_NE(semisRow, nullptr);
    ASSERT_NE(semisRow->actionInterface(), nullptr);
    const QPointer<QWidget> finalsShown = shownEditors().front();
    semisRow->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_EQ(view->selectedKey(), semisKey);
    const QPointer<QWidget> pressed = view->editor();
    frame();
    view->select(alphaKey);
    test::settle();
    EXPECT_EQ(shownEditors(), QList<QWidget*>{finalsShown.data()});
    EXPECT_GT(framesUntilShown(editorName("round", alpha->id())), 1);
    for (int i = 0; i < 8; ++i)
        frame();
    EXPECT_TRUE(pressed.isNull());
    EXPECT_TRUE(finalsEditor.isNull());
    EXPECT_TRUE(finalsShown.isNull());
    EXPECT_TRUE(root.findChildren<HeatEditorView*>().isEmpty()) << "no heat editor is left behind";
}

TEST_F(HeatStagingTest, AHeatOrRoundsPushedWhileItsEditorIsMadeAreTheOnesShown)
{
    const auto alpha = makeRound(QStringLiteral("Alpha"), 1);
    const auto beta = makeRound(QStringLiteral("Beta"), 2);
    const auto finals = makeHeat(QStringLiteral("Finals"), {alpha, beta});
    PracticeScreen* view = showPlans();
    view->select(planKey(PlanKind::round, alpha->id()));
    ASSERT_TRUE(firstEditorShown());

    // At each step of the making a change arrives: the heat loses its first round, then Beta is
    // renamed; the editor shown has the heat and the names as they are last.
    for (int pushedAt = 0; pushedAt < 4; ++pushedAt) {
        SCOPED_TRACE(pushedAt);
        context.heats().apply({finals});
        if (view->selectedKey() != planKey(PlanKind::round, alpha->id())) {
            view->select(planKey(PlanKind::round, alpha->id()));
            ASSERT_GT(framesUntilShown(editorName("round", alpha->id())), 0);
        }
        view->select(planKey(PlanKind::heat, finals->id()));
        auto* editor = qobject_cast<HeatEditorView*>(view->editor());
        ASSERT_NE(editor, nullptr);
        for (int step = 0; step < pushedAt; ++step)
            frame();
        ASSERT_FALSE(editor->isVisible()) << "still being made";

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
        ASSERT_EQ(editor->rows().size(), 1);
        EXPECT_EQ(editor->rows()[0]->name(), QStringLiteral("Beta renamed"));
        QStringList cards;
        for (auto* card : editor->cards())
            cards << card->accessibleName();
        EXPECT_TRUE(cards.contains(QStringLiteral("Beta renamed"))) << cards.join('|').toStdString();
        context.rounds().apply({alpha, beta});
    }
}

// Shown before it is whole (an owner that does not wait), an editor made over turns makes the rest
// at once; under a preparation it is not shown with its parent; the plans pane in one pane builds
// it whole, as it shows it in the place of the list.
TEST_F(HeatStagingTest, AnEditorShownEarlyOrInOnePaneIsWhole)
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

    root.resize(600, 900);
    PracticeScreen* view = nullptr;
    root.setPage([&](QWidget* page) -> QWidget* {
        view = new PracticeScreen({.plans = inputs(),
                                   .picker = ui::LibrarySourcePickerInputs{.library = context.library(),
                                                                           .playlists = context.playlists(),
                                                                           .recentFolders = context.recentFolders(),
                                                                           .connection = context.connectionState()},
                                   .animations = animations},
                                  PlanFilter::all, page);
        return view;
    });
    test::settle();
    view->select(planKey(PlanKind::heat, finals->id()));
    test::settle();
    auto* onePane = qobject_cast<HeatEditorView*>(view->editor());
    ASSERT_NE(onePane, nullptr);
    EXPECT_TRUE(onePane->isVisible());
    EXPECT_TRUE(onePane->prepared());
    EXPECT_EQ(onePane->rows().size(), 2);
}

} // namespace
} // namespace fc
