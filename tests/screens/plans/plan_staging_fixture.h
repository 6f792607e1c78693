#pragma once
// The tests of editors made over several turns share this fixture: the plans pane as the root's page
// (1280x800 unless asked) against the test peer, a frame-by-frame drive that checks one
// whole editor is on screen in every frame, and the helpers that find rows, editors and sheets.

#include "heats_fixture.h"
#include "screens/plans/heats_editor.h"
#include "screens/plans/practice_screen.h"
#include "screens/plans/rounds_editor.h"
#include "ui/components/deferred/lazy_row_column.h"
#include "ui/plan/plan_controls.h"

#include <QApplication>

namespace fc::test {

class PlanStagingTest : public HeatsPeerTest {
protected:
    screens::PracticeScreen* showPlans(QSize size = {1280, 800})
    {
        root.resize(size);
        root.setPage([this](QWidget* host) -> QWidget* {
            return new screens::PracticeScreen({.plans = inputs(),
                                                .picker = ui::LibrarySourcePickerInputs{.library = context.library(),
                                                                                        .playlists = context.playlists(),
                                                                                        .recentFolders = context.recentFolders(),
                                                                                        .connection = context.connectionState()},
                                                .animations = animations},
                                               screens::PlanFilter::all, host);
        });
        test::settle();
        return root.findChild<screens::PracticeScreen*>();
    }
    screens::PracticeScreen* plans() const { return root.findChild<screens::PracticeScreen*>(); }
    QWidget* rowBody(const std::string& key) const { return plans()->list()->row(key)->body(); }
    // The editors on screen now.
    QList<QWidget*> shownEditors() const
    {
        QList<QWidget*> shown;
        for (auto* editor : plans()->findChildren<QWidget*>())
            if (editor->objectName().contains(QStringLiteral("-editor-")) && editor->isVisible())
                shown << editor;
        return shown;
    }
    // The list alone, in one pane.
    bool onlyListShown() const
    {
        return plans()->list()->isVisible() && !plans()->backButton()->isVisible() && shownEditors().isEmpty();
    }
    // A turn of the loop a frame apart, checking that one whole editor is on screen throughout, or
    // in one pane the list in its place.
    void frame()
    {
        using namespace std::chrono_literals;
        time.advance(1ms);
        test::settle();
        if (!plans()->layoutNow().twoPanes && plans()->list()->isVisible()) {
            EXPECT_TRUE(onlyListShown());
            return;
        }
        const QList<QWidget*> shown = shownEditors();
        ASSERT_EQ(shown.size(), 1);
        if (auto* heat = qobject_cast<screens::HeatEditorView*>(shown.front())) {
            EXPECT_TRUE(heat->prepared());
            EXPECT_EQ(heat->rows().size(), heat->heat()->rounds().size());
            EXPECT_FALSE(heat->cards().isEmpty());
        } else if (auto* round = qobject_cast<screens::RoundEditorView*>(shown.front())) {
            EXPECT_TRUE(round->prepared());
            ASSERT_NE(round->header(), nullptr);
            EXPECT_TRUE(round->header()->isVisible());
            // The dances in view have their rows, laid out where they stand.
            if (!round->round()->slotList().empty()) {
                const QList<screens::SlotRow*> rows = round->rows();
                ASSERT_FALSE(rows.isEmpty());
                EXPECT_TRUE(rows.front()->isVisible());
                EXPECT_GT(rows.front()->height(), 0);
                EXPECT_EQ(rows.front()->width(), round->rowsList()->width());
            }
        }
    }
    // Frames until the editor of this name is the one on screen; how many it took (-1: never).
    int framesUntilShown(const QString& name)
    {
        for (int frames = 1; frames <= 20; ++frames) {
            frame();
            if (HasFailure())
                return -1;
            if (!shownEditors().isEmpty() && shownEditors().front()->objectName() == name)
                return frames;
        }
        return -1;
    }
    // Frames until the selection's editor is on screen.
    bool firstEditorShown()
    {
        using namespace std::chrono_literals;
        for (int frames = 0; frames <= 20; ++frames) {
            if (plans()->editor() && plans()->editor()->isVisible())
                return true;
            time.advance(1ms);
            test::settle();
        }
        return false;
    }
    static QString editorName(const char* kind, const std::string& id) { return QStringLiteral("%1-editor-%2").arg(kind, id.c_str()); }
    // The sheet open over the window, if any.
    ui::ModalOverlay* openSheet() const
    {
        for (auto* overlay : root.findChildren<ui::ModalOverlay*>(QStringLiteral("sheetOverlay")))
            if (!overlay->isClosed())
                return overlay;
        return nullptr;
    }
};

} // namespace fc::test
