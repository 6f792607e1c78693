// The plans' settings sheets over the real root view, signed in to a room of the test peer: a switch
// that reveals controls makes the sheet as tall as they need, up to the window, at each window size;
// every revealed control can be brought into view above "Save"; the body scrolls only when the window
// is too short for it; and the sheet shrinks again when the switch hides them. The round's "Default
// break" and "Round play time", the social's song length sheet, the heat's round sheet and the
// round's dance sheet, rendered with their controls revealed at each window size.
#include "heats_fixture.h"
#include "screens/plans/heats_dialogs.h"
#include "screens/plans/rounds_dialogs.h"
#include "screens/plans/socials/socials_dialogs.h"
#include "ui/components/stepper/app_stepper.h"
#include "ui/plan/plan_controls.h"
#include "window_sizes.h"

#include <QAbstractButton>
#include <QDir>
#include <QScrollArea>
#include <QScrollBar>

#include <functional>

namespace fc {
namespace {

using protocol::SpacerMode;

constexpr QSize kSizes[] = {{390, 844}, {800, 1000}, {1280, 800}, {1600, 1000}};

class SheetFitTest : public test::HeatsPeerTest {
protected:
    ui::ModalOverlay* overlay() const
    {
        for (auto* open : root.findChildren<ui::ModalOverlay*>())
            if (!open->isClosed())
                return open;
        return nullptr;
    }
    template <class T>
    T* inSheet(const char* name = nullptr) const
    {
        ui::ModalOverlay* open = overlay();
        if (!open)
            return nullptr;
        return name ? open->findChild<T*>(QString::fromLatin1(name)) : open->findChild<T*>();
    }
    void click(QWidget* button)
    {
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        test::settle();
    }
    void open(QCoro::Task<> task)
    {
        startDetached(std::move(task), QStringLiteral("sheet"));
        test::settle();
        ASSERT_NE(overlay(), nullptr);
        settleHeight();
    }
    // Answers from the socket's thread and a body built over several turns can put the sheet's
    // layout off by a turn or more: it is measured once its height holds.
    void settleHeight()
    {
        int height = -1;
        for (int turn = 0; turn < 50 && overlay() && overlay()->panel()->height() != height; ++turn) {
            height = overlay()->panel()->height();
            test::settle();
        }
    }
    void closeSheet()
    {
        if (auto* open = overlay())
            open->dismiss();
        test::settle();
    }
    static QWidget* moreOf(ui::PlanSlider* slider)
    {
        for (auto* button : slider->stepper()->findChildren<QWidget*>())
            if (button->accessibleName() == QStringLiteral("More"))
                return button;
        return nullptr;
    }
    screens::RoundDanceInputs roundInputs() { return {inputs(), editorInputs().picker}; }

    // The open sheet at this window size: inside the window; "Save" (the named action) in view under
    // the body; every control of the body brought into view above it; and the body scrolling only
    // when the sheet stands at its cap of 85 % of the window.
    void expectEveryControlAboveSave(const char* saveName, const QString& what)
    {
        SCOPED_TRACE(what.toStdString());
        ui::ModalOverlay* open = overlay();
        ASSERT_NE(open, nullptr);
        auto* frame = open->findChild<ui::AppSheetFrame*>();
        ASSERT_NE(frame, nullptr);
        QScrollArea* area = frame->bodyArea();
        auto* save = open->findChild<QAbstractButton*>(QString::fromLatin1(saveName));
        ASSERT_NE(save, nullptr);
        const QRect window = root.rect();
        const auto onWindow = [&](const QWidget* widget) { return QRect(widget->mapTo(&root, QPoint()), widget->size()); };
        EXPECT_TRUE(window.contains(open->panel()->geometry())) << "the sheet stays in the window";
        ASSERT_TRUE(save->isVisible());
        EXPECT_TRUE(window.contains(onWindow(save)));
        const QRect viewport = onWindow(area->viewport());
        EXPECT_LE(viewport.bottom(), onWindow(save).top());

        const int cap = int(root.height() * 0.85);
        const bool scrolls = area->verticalScrollBar()->maximum() > 0;
        if (scrolls) {
            EXPECT_GE(frame->height(), cap - 1) << "the body scrolls only when the window is too short for it";
        }

        int controls = 0;
        for (QWidget* control : area->widget()->findChildren<QWidget*>()) {
            if (!control->isVisibleTo(area->widget()) || !(control->focusPolicy() & Qt::TabFocus))
                continue;
            ++controls;
            area->ensureWidgetVisible(control, 0, 0);
            test::settle();
            const QRect place = onWindow(control);
            EXPECT_TRUE(viewport.contains(place)) << control->objectName().toStdString() << " " << control->accessibleName().toStdString()
                                                  << " at y " << place.y() << "–" << place.bottom() << " in a body to " << viewport.bottom();
            EXPECT_LT(place.bottom(), onWindow(save).top()) << control->accessibleName().toStdString();
        }
        EXPECT_GT(controls, 0);
        area->verticalScrollBar()->setValue(0);
        test::settle();
    }

    // Opens the sheet at each window size, reveals its controls, checks them, renders it, and checks
    // that hiding them again gives a shorter sheet. A sheet that saves each change opens from what
    // the server last answered: `saved` says when the last size's changes are back, so the next
    // opens as the first did.
    void atEachSize(const QString& name, const std::function<void()>& openSheet, const std::function<void()>& reveal,
                    const std::function<void()>& hide, const char* saveName, const std::function<bool()>& saved = {})
    {
        for (const QSize size : kSizes) {
            root.resize(size);
            test::settle();
            if (saved) {
                ASSERT_TRUE(drive(saved)) << "the changes of the last size came back";
            }
            openSheet();
            if (HasFatalFailure())
                return;
            const int closedHeight = overlay()->panel()->height();
            reveal();
            settleHeight();
            const QString what = QStringLiteral("%1 at %2x%3").arg(name).arg(size.width()).arg(size.height());
            EXPECT_GT(overlay()->panel()->height(), closedHeight) << what.toStdString() << ": the sheet grows with what it shows";
            expectEveryControlAboveSave(saveName, what);
            root.grab().save(QDir(test::outputDir()).filePath(QStringLiteral("%1-%2x%3.png").arg(name).arg(size.width()).arg(size.height())));
            if (hide) {
                hide();
                settleHeight();
                EXPECT_EQ(overlay()->panel()->height(), closedHeight) << what.toStdString() << ": and shrinks when they go";
            }
            closeSheet();
        }
    }
};

TEST_F(SheetFitTest, TheRoundsSheetsGrowWithWhatTheirSwitchesReveal)
{
    QDir().mkpath(test::outputDir());
    const auto round = makeRound(QStringLiteral("Standard"), 2);
    ASSERT_TRUE(round);
    const auto openBreak = [&] { open(screens::showRoundDefaultBreakDialog(view(), roundInputs(), heldRound(round->id()))); };
    const auto breakSheet = [&] { return inSheet<screens::DefaultBreakSheet>(); };
    atEachSize(QStringLiteral("sheet-fit-round-break"), openBreak, [&] { click(breakSheet()->toggle()->toggle()); },
               [&] { click(breakSheet()->toggle()->toggle()); }, "roundSheetSave");
    // The filler mode reveals the most: a card, a switch, a slider and buttons.
    atEachSize(
        QStringLiteral("sheet-fit-round-break-filler"), openBreak,
        [&] {
            click(breakSheet()->toggle()->toggle());
            click(breakSheet()->modeSelector()->segment(SpacerMode::filler));
            click(moreOf(breakSheet()->beepsSlider())); // and the beeps' note
        },
        nullptr, "roundSheetSave");

    const auto openPlayTime = [&] { open(screens::showRoundFadeDialog(view(), roundInputs(), heldRound(round->id()))); };
    const auto playTime = [&] { return inSheet<screens::RoundPlayTimeSheet>(); };
    atEachSize(QStringLiteral("sheet-fit-round-play-time"), openPlayTime, [&] { click(playTime()->toggle()->toggle()); },
               [&] { click(playTime()->toggle()->toggle()); }, "roundSheetSave");
}

TEST_F(SheetFitTest, TheSocialsSongLengthSheetGrowsWithItsSliders)
{
    QDir().mkpath(test::outputDir());
    const auto social = makeSocial(QStringLiteral("Friday party"));
    ASSERT_TRUE(social);
    const auto capSwitch = [&] { return inSheet<ui::PlanToggleRow>("socialCapRow")->toggle(); };
    atEachSize(QStringLiteral("sheet-fit-social-length"), [&] { open(screens::showSocialCapDialog(view(), inputs(), held(social->id()))); },
               [&] {
                   click(capSwitch());
                   EXPECT_TRUE(inSheet<QWidget>("socialCapPlay")->isVisible());
                   EXPECT_TRUE(inSheet<QWidget>("socialCapFade")->isVisible());
               },
               [&] { click(capSwitch()); }, "capSheetSave");
}

TEST_F(SheetFitTest, TheHeatsRoundSheetGrowsWithItsFadeAndBreak)
{
    QDir().mkpath(test::outputDir());
    const auto round = makeRound(QStringLiteral("Standard"), 2);
    const auto heat = makeHeat(QStringLiteral("Juniors"), {round});
    ASSERT_TRUE(heat);
    const auto body = [&] { return inSheet<screens::HeatRefSettingsSheet>(); };
    atEachSize(
        QStringLiteral("sheet-fit-heat-round"),
        [&] {
            const auto held = heldHeat(heat->id());
            open(screens::showRefSettingsDialog(view(), editorInputs(), held, held->rounds()[0], heldRound(round->id())));
        },
        [&] {
            click(body()->fadeToggle()->toggle());
            click(body()->breakToggle()->toggle());
            body()->setMode(SpacerMode::filler);
            test::settle();
        },
        nullptr, "heatSheetSave");
}

TEST_F(SheetFitTest, TheDanceSheetShowsItsOwnPlayTimeAboveDone)
{
    QDir().mkpath(test::outputDir());
    const auto round = makeRound(QStringLiteral("Standard"), 2);
    ASSERT_TRUE(round);
    const auto sheet = [&] { return inSheet<screens::SlotSettingsSheet>(); };
    atEachSize(
        QStringLiteral("sheet-fit-round-dance"),
        [&] {
            const auto held = heldRound(round->id());
            open(screens::showSlotSettingsSheet(view(), roundInputs(), 0, std::nullopt, {}, held, held->slotList()[0]));
        },
        [&] { click(sheet()->customToggle()->toggle()); }, [&] { click(sheet()->customToggle()->toggle()); }, "slotSettingsDone",
        [&] { return !heldRound(round->id())->slotList()[0]->fadeDurationMs(); });
}

} // namespace
} // namespace fc
