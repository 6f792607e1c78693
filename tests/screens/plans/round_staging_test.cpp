// A round's editor beside the plans list is made hidden over several turns while the editor shown
// before stays, and takes its place whole, its dances in view laid out: never a frame with no
// editor or a half-made one; a second selection meanwhile wins (the first is never shown and is
// gone); the round, the width and the room as they are last are the ones shown; a dance asked for
// meanwhile (a Fix, or its settings) opens once the editor is on screen, never over the one before;
// and the focus stays where it was, or, if it was in the editor that leaves, moves on to a control
// on screen.
#include "plan_staging_fixture.h"
#include "ui/components/inline_rename_title.h"
#include "ui/components/deferred/lazy_row_column.h"
#include "ui/plan/plan_controls.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QLabel>

using namespace std::chrono_literals;

namespace fc {
namespace {

using protocol::Ptr;
using protocol::RoundTemplate;
using screens::PracticeScreen;
using screens::RoundEditorView;

class RoundStagingTest : public test::PlanStagingTest {
protected:
    RoundEditorView* roundEditor() const { return qobject_cast<RoundEditorView*>(plans()->editor()); }
    // Whether the sheet open over the window is the settings of the dance of this label.
    bool sheetOfDance(const QString& label) const
    {
        ui::ModalOverlay* sheet = openSheet();
        if (!sheet)
            return false;
        for (auto* text : sheet->findChildren<QLabel*>())
            if (text->text() == label && text->isVisible())
                return true;
        return false;
    }
    void dismissSheet()
    {
        if (ui::ModalOverlay* sheet = openSheet())
            sheet->dismiss();
        EXPECT_TRUE(drive([&] { return openSheet() == nullptr; }));
    }
    // The round's value as held with these changes.
    void pushRound(const Ptr<RoundTemplate>& round, const std::function<void(protocol::Json&)>& change)
    {
        protocol::Json json = round->toJson();
        change(json);
        protocol::PtrList<RoundTemplate> rounds;
        for (const auto& held : context.rounds().list())
            rounds.push_back(held->id() == round->id() ? std::make_shared<const RoundTemplate>(RoundTemplate::fromJson(json)) : held);
        context.rounds().apply(rounds);
    }
};

TEST_F(RoundStagingTest, TheEditorBeforeStaysUntilTheRoundsIsWholeAndASecondSelectionWins)
{
    const auto alpha = makeRound(QStringLiteral("Alpha"), 2);
    const auto latin = makeRound(QStringLiteral("Latin"), 12);
    const auto finals = makeHeat(QStringLiteral("Finals"), {alpha});
    PracticeScreen* view = showPlans();
    const std::string alphaKey = planKey(PlanKind::round, alpha->id());
    const std::string latinKey = planKey(PlanKind::round, latin->id());
    const std::string finalsKey = planKey(PlanKind::heat, finals->id());
    view->select(finalsKey);
    ASSERT_TRUE(firstEditorShown());
    const QPointer<QWidget> heat = shownEditors().front();
    EXPECT_EQ(heat->objectName(), editorName("heat", finals->id()));

    // By mouse: the heat's editor stays on screen, the round's is made hidden, then shown whole with
    // its dances in view.
    QTest::mouseClick(rowBody(latinKey), Qt::LeftButton);
    EXPECT_EQ(view->selectedKey(), latinKey);
    EXPECT_EQ(shownEditors(), QList<QWidget*>{heat.data()});
    ASSERT_NE(roundEditor(), nullptr);
    EXPECT_FALSE(roundEditor()->isVisible());
    const int frames = framesUntilShown(editorName("round", latin->id()));
    EXPECT_GT(frames, 1) << "made over several turns";
    EXPECT_LE(frames, 6);
    test::settle();
    EXPECT_TRUE(heat.isNull()) << "the editor it replaced is gone";
    EXPECT_EQ(view->editor(), shownEditors().front());
    EXPECT_EQ(roundEditor()->header()->renameTitle()->accessibleName(), QStringLiteral("Latin"));
    EXPECT_EQ(QApplication::focusWidget(), rowBody(latinKey)) << "the focus stays on the row that selected it";

    // By keyboard, while it is made: Alpha by Enter, and back to Latin by Enter before Alpha is
    // whole: Alpha's is never shown and goes, Latin's stays on screen throughout.
    const QPointer<QWidget> latinEditor = shownEditors().front();
    rowBody(alphaKey)->setFocus();
    QTest::keyClick(rowBody(alphaKey), Qt::Key_Return);
    ASSERT_EQ(view->selectedKey(), alphaKey);
    const QPointer<QWidget> alphaEditor = view->editor();
    ASSERT_TRUE(alphaEditor);
    EXPECT_FALSE(alphaEditor->isVisible());
    frame();
    frame();
    EXPECT_EQ(shownEditors(), QList<QWidget*>{latinEditor.data()});
    rowBody(latinKey)->setFocus();
    QTest::keyClick(rowBody(latinKey), Qt::Key_Return);
    ASSERT_EQ(view->selectedKey(), latinKey);
    EXPECT_EQ(framesUntilShown(editorName("round", latin->id())), 1) << "Latin's editor never left the screen";
    for (int i = 0; i < 8; ++i)
        frame();
    EXPECT_TRUE(alphaEditor.isNull()) << "the editor of the first selection is gone, never shown";
    EXPECT_EQ(root.findChildren<RoundEditorView*>().size(), 1);

    // By an assistive action on Alpha's row, with the focus on a dance of Latin's editor: Latin's
    // stays until Alpha's is whole, the focus with it; as Latin's leaves, the focus moves on to a
    // control on screen, not to the next of Latin's, hidden with it.
    const QPointer<QWidget> latinShown = shownEditors().front();
    QWidget* dance = roundEditor()->rows().front();
    dance->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), dance);
    QAccessibleInterface* alphaRow = QAccessible::queryAccessibleInterface(rowBody(alphaKey));
    ASSERT_NE(alphaRow, nullptr);
    ASSERT_NE(alphaRow->actionInterface(), nullptr);
    alphaRow->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_EQ(view->selectedKey(), alphaKey);
    EXPECT_EQ(shownEditors(), QList<QWidget*>{latinShown.data()});
    EXPECT_EQ(QApplication::focusWidget(), dance) << "the focus stays while the new editor is made";
    EXPECT_GT(framesUntilShown(editorName("round", alpha->id())), 1);
    test::settle();
    EXPECT_TRUE(latinEditor.isNull());
    EXPECT_TRUE(latinShown.isNull());
    ASSERT_NE(QApplication::focusWidget(), nullptr) << "the keyboard's focus is not lost";
    EXPECT_TRUE(QApplication::focusWidget()->isVisible());
    EXPECT_EQ(root.findChildren<RoundEditorView*>().size(), 1) << "no round editor is left behind";
}

TEST_F(RoundStagingTest, TheRoundWidthAndRoomAsTheyAreLastAreTheOnesShown)
{
    const auto alpha = makeRound(QStringLiteral("Alpha"), 1);
    const auto latin = makeRound(QStringLiteral("Latin"), 4);
    PracticeScreen* view = showPlans();
    const std::string alphaKey = planKey(PlanKind::round, alpha->id());
    const std::string latinKey = planKey(PlanKind::round, latin->id());
    view->select(alphaKey);
    ASSERT_TRUE(firstEditorShown());

    // At each step of the making the round changes (renamed, its first dance removed) and the window
    // widens or narrows past the inspector's width: the editor shown has them as they are last.
    for (int pushedAt = 0; pushedAt < 4; ++pushedAt) {
        SCOPED_TRACE(pushedAt);
        const bool wide = pushedAt % 2 == 0;
        context.rounds().apply({alpha, latin});
        if (view->selectedKey() != alphaKey) {
            view->select(alphaKey);
            ASSERT_GT(framesUntilShown(editorName("round", alpha->id())), 0);
        }
        view->select(latinKey);
        RoundEditorView* editor = roundEditor();
        ASSERT_NE(editor, nullptr);
        for (int step = 0; step < pushedAt; ++step)
            frame();
        ASSERT_FALSE(editor->isVisible()) << "still being made";

        pushRound(latin, [](protocol::Json& round) {
            round["name"] = "Latin night";
            round["slots"].erase(round["slots"].begin());
        });
        root.resize(wide ? QSize(1600, 1000) : QSize(1280, 800));
        test::settle();
        ASSERT_EQ(roundEditor(), editor) << "the same round keeps its editor";

        ASSERT_GT(framesUntilShown(editorName("round", latin->id())), 0);
        test::settle();
        EXPECT_EQ(editor->header()->renameTitle()->accessibleName(), QStringLiteral("Latin night"));
        EXPECT_EQ(editor->rowsList()->count(), 3);
        ASSERT_FALSE(editor->rows().isEmpty());
        EXPECT_EQ(editor->rows().front()->slot().id(), latin->slotList()[1]->id());
        EXPECT_EQ(editor->inspectorShown(), wide);
        ASSERT_NE(editor->startNowButton(), nullptr);
        EXPECT_TRUE(editor->startNowButton()->isEnabled());
        EXPECT_EQ(editor->rows().front()->width(), editor->rowsList()->width());
    }

    // The room left while it is made: its start controls say so once shown.
    view->select(alphaKey);
    ASSERT_GT(framesUntilShown(editorName("round", alpha->id())), 0);
    view->select(latinKey);
    RoundEditorView* editor = roundEditor();
    frame();
    context.connection().leaveRoom();
    ASSERT_TRUE(QTest::qWaitFor([&] { return context.room().value() == nullptr; }));
    ASSERT_FALSE(editor->isVisible()) << "still being made";
    ASSERT_GT(framesUntilShown(editorName("round", latin->id())), 0);
    ASSERT_NE(editor->startNowButton(), nullptr);
    EXPECT_FALSE(editor->startNowButton()->isEnabled());
}

TEST_F(RoundStagingTest, ADanceAskedForWhileTheEditorIsMadeOpensOnceItIsShown)
{
    const auto alpha = makeRound(QStringLiteral("Alpha"), 3);
    const auto beta = makeRound(QStringLiteral("Beta"), 2);
    PracticeScreen* view = showPlans();
    view->select(planKey(PlanKind::round, beta->id()));
    ASSERT_TRUE(firstEditorShown());

    // A Fix from the list names Alpha's second dance: its settings open once Alpha's editor is on
    // screen, never over Beta's.
    view->onFix({.kind = PlanKind::round, .planId = alpha->id(), .slotId = alpha->slotList()[1]->id()});
    ASSERT_NE(roundEditor(), nullptr);
    EXPECT_FALSE(roundEditor()->isVisible());
    for (int frames = 0; frames < 20 && !roundEditor()->isVisible(); ++frames) {
        frame();
        if (!roundEditor()->isVisible()) {
            EXPECT_EQ(openSheet(), nullptr) << "no sheet before the editor shows";
        }
    }
    ASSERT_TRUE(roundEditor()->isVisible());
    ASSERT_TRUE(drive([&] { return openSheet() != nullptr; })) << "the dance's settings open";
    EXPECT_TRUE(sheetOfDance(QStringLiteral("Dance 2")));
    dismissSheet();

    // A dance's settings asked of the editor while it is made: they open once it shows.
    view->select(planKey(PlanKind::round, beta->id()));
    RoundEditorView* betaEditor = roundEditor();
    ASSERT_NE(betaEditor, nullptr);
    betaEditor->openDance(beta->slotList()[0]->id());
    test::settle();
    EXPECT_EQ(openSheet(), nullptr);
    ASSERT_GT(framesUntilShown(editorName("round", beta->id())), 1);
    ASSERT_TRUE(drive([&] { return openSheet() != nullptr; }));
    EXPECT_TRUE(sheetOfDance(QStringLiteral("Dance 1")));
    dismissSheet();

    // A Fix, then another selection before its editor is whole: its sheet never opens.
    view->onFix({.kind = PlanKind::round, .planId = alpha->id(), .slotId = alpha->slotList()[2]->id()});
    frame();
    view->select(planKey(PlanKind::round, beta->id()));
    ASSERT_GT(framesUntilShown(editorName("round", beta->id())), 0);
    EXPECT_FALSE(drive([&] { return openSheet() != nullptr; }, 5));
    EXPECT_EQ(root.findChildren<RoundEditorView*>().size(), 1);
}

// Shown before it is whole (an owner that does not wait), an editor made over turns makes the rest
// at once; under a preparation it is not shown with its parent; the plans pane in one pane builds
// it whole, as it shows it in the place of the list.
TEST_F(RoundStagingTest, AnEditorShownEarlyOrInOnePaneIsWhole)
{
    const auto latin = makeRound(QStringLiteral("Latin"), 3);
    const screens::RoundDanceInputs dance{inputs(), ui::LibrarySourcePickerInputs{.library = context.library(),
                                                                                  .playlists = context.playlists(),
                                                                                  .recentFolders = context.recentFolders(),
                                                                                  .connection = context.connectionState()}};
    root.setPage([&](QWidget* host) -> QWidget* {
        auto* editor = new RoundEditorView(dance, latin, true, std::nullopt, host, screens::RoundEditorBuild::staged);
        EXPECT_FALSE(editor->prepared());
        EXPECT_EQ(editor->header(), nullptr);
        editor->prepareNext();
        EXPECT_FALSE(editor->prepared());
        return editor;
    });
    test::settle();
    auto* early = root.findChild<RoundEditorView*>();
    ASSERT_NE(early, nullptr);
    EXPECT_TRUE(early->isVisible());
    EXPECT_TRUE(early->prepared());
    EXPECT_EQ(early->rows().size(), 3);
    ASSERT_NE(early->header(), nullptr);
    EXPECT_TRUE(early->header()->isVisible());

    // Being made under a preparation, it stays hidden when its parent shows, until its owner shows
    // it whole.
    QWidget* host = nullptr;
    root.setPage([&](QWidget* page) -> QWidget* {
        host = new QWidget(page);
        return host;
    });
    test::settle();
    host->hide();
    auto* staged = new RoundEditorView(dance, latin, true, std::nullopt, host, screens::RoundEditorBuild::staged);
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
    EXPECT_EQ(staged->rows().size(), 3) << "the dances in view have their rows before it shows";
    staged->show();
    EXPECT_EQ(staged->rows().size(), 3);

    PracticeScreen* view = showPlans({600, 900});
    view->select(planKey(PlanKind::round, latin->id()));
    ASSERT_TRUE(firstEditorShown()) << "made over a few turns while the list stays";
    RoundEditorView* onePane = roundEditor();
    ASSERT_NE(onePane, nullptr);
    EXPECT_TRUE(onePane->isVisible());
    EXPECT_TRUE(onePane->prepared());
    EXPECT_EQ(onePane->rows().size(), 3);
}

} // namespace
} // namespace fc
