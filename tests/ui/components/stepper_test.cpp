// The stepper's hold schedule and single commit, in virtual time, and the heading that renames in
// place, its pencil readable on every surface and seed.
#include "ui/components/stepper/app_stepper.h"
#include "ui/components/inline_rename_title.h"
#include "l10n/message_format.h"
#include "ui/components/theme_scope.h"
#include "ui/theme/motion.h"
#include "ui/theme/theme_controller.h"
#include "contrast.h"
#include "virtual_time.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace fc::ui;
using std::chrono::milliseconds;

namespace {

// Runs the stepper's hold logic on a clock that moves when a test advances it, then checks the
// stepper's spoken texts and the heading that is renamed in place. The recorder supplies the step
// and commit callbacks: a step stores the virtual time at which it ran, a commit raises a counter.
// Tests can therefore compare whole schedules exactly, without waiting. The rename tests collect
// the names passed to the heading's callback, and the last one measures the pencil's contrast in a
// rendered window.
struct Recorder {
    explicit Recorder(fc::test::VirtualTime& t)
        : time(t)
    {
    }
    fc::test::VirtualTime& time;
    std::vector<long> steps;
    int commits = 0;
    // The returned closures hold a pointer to this recorder, so it must stay in place and outlive
    // whatever was given them.
    std::function<void()> step() { return [this] { steps.push_back(long(time.now().count())); }; }
    std::function<void()> commit() { return [this] { ++commits; }; }
};

TEST(StepperTest, HoldOfOneSecondStepsNineTimesAndCommitsOnce)
{
    fc::test::VirtualTime time;
    Recorder r{time};
    QWidget window;
    AppStepperConfig config;
    // `onDecrement` is left unset, which is what makes the minus button the disabled one further
    // down.
    config.onIncrement = r.step();
    config.onCommit = r.commit();
    config.semanticLabel = QStringLiteral("Speed");
    config.semanticValue = QStringLiteral("100 %");
    AppStepper stepper(time, new QLabel(QStringLiteral("100 %")), config, &window);
    AppStepButton* plus = stepper.plusButton();
    QTest::mousePress(plus, Qt::LeftButton);
    time.advance(AppStepButton::kLongPressDelay); // the hold is recognised: time 500 is its 0
    time.advance(milliseconds(1000));
    QTest::mouseRelease(plus, Qt::LeftButton);
    std::vector<long> relative;
    for (long t : r.steps)
        relative.push_back(t - 500);
    // Seven steps come 140 ms apart, from 0 to 840, then the interval drops to 60 ms: 900 and 960.
    // The next would fall at 1020, after the release at 1000.
    EXPECT_EQ(relative, (std::vector<long>{0, 140, 280, 420, 560, 700, 840, 900, 960}));
    EXPECT_EQ(r.commits, 1);
    // Another second passes after the release to show that no tick is still pending.
    time.advance(milliseconds(1000));
    EXPECT_EQ(r.steps.size(), 9u);

    // A tap steps once and commits once; the disabled minus button does nothing at all.
    QTest::mouseClick(plus, Qt::LeftButton);
    EXPECT_EQ(r.steps.size(), 10u);
    EXPECT_EQ(r.commits, 2);
    // The press is held for 2000 ms, well past the long-press delay, so both the tap and the hold
    // path are covered.
    QTest::mousePress(stepper.minusButton(), Qt::LeftButton);
    time.advance(milliseconds(2000));
    QTest::mouseRelease(stepper.minusButton(), Qt::LeftButton);
    EXPECT_EQ(r.steps.size(), 10u);
    EXPECT_EQ(r.commits, 2);
}

TEST(StepperTest, DisablingMidHoldCommitsAtOnceAndRemovalDoesNot)
{
    fc::test::VirtualTime time;
    Recorder r{time};
    // Built without a step because the step has to refer to `hold` itself; `setStep` supplies it
    // afterwards.
    fc::ui::StepHold hold(time, {}, r.commit());
    int left = 3; // the value reaches its limit on the third step
    hold.setStep([&] {
        r.step()();
        // The step is taken away from inside its own call, as happens when a value reaches its
        // limit. The hold has to end there and commit once, without waiting for the release.
        if (--left == 0)
            hold.setStep({});
    });
    hold.startHold();
    // The first step runs in `startHold` at 0 and the ticks at 140 and 280 bring `left` from 3 to
    // 0, so the third step is the one that ends the hold.
    time.advance(milliseconds(280));
    EXPECT_EQ(r.steps, (std::vector<long>{0, 140, 280}));
    EXPECT_EQ(r.commits, 1);
    EXPECT_FALSE(hold.holding());
    time.advance(milliseconds(1000));
    EXPECT_EQ(r.steps.size(), 3u);
    hold.endHold(); // releasing afterwards commits nothing more
    EXPECT_EQ(r.commits, 1);

    Recorder gone{time};
    {
        // The inner scope destroys the hold while it is running. Its steps at 0 and 140 ms have
        // been made by then; the advance after the scope would expose a tick that outlived it.
        fc::ui::StepHold removed(time, gone.step(), gone.commit());
        removed.startHold();
        time.advance(milliseconds(150));
    }
    time.advance(milliseconds(1000));
    EXPECT_EQ(gone.steps.size(), 2u);
    EXPECT_EQ(gone.commits, 0);
}

TEST(StepperTest, ASteadyScheduleAndAFirstStepIntoTheLimit)
{
    fc::test::VirtualTime time;
    Recorder r{time};
    fc::ui::StepHold steady(time, r.step(), r.commit(), fc::ui::StepHold::steady(milliseconds(180)));
    steady.startHold();
    time.advance(milliseconds(1000));
    steady.endHold();
    // A steady schedule keeps its interval: the step after 900 would be due at 1080, beyond the
    // 1000 ms advanced.
    EXPECT_EQ(r.steps, (std::vector<long>{0, 180, 360, 540, 720, 900}));
    EXPECT_EQ(r.commits, 1);

    // The very first step reaches the limit: the hold ends there with its commit, and no tick follows.
    Recorder limit{time};
    fc::ui::StepHold hold(time, {}, limit.commit(), fc::ui::StepHold::steady(milliseconds(180)));
    hold.setStep([&] {
        limit.step()();
        hold.setStep({});
    });
    hold.startHold();
    // Checked before time moves: the first step runs inside `startHold`, so the hold is already
    // over when that call returns.
    EXPECT_FALSE(hold.holding());
    EXPECT_EQ(limit.commits, 1);
    time.advance(milliseconds(1000));
    hold.endHold();
    EXPECT_EQ(limit.steps.size(), 1u);
    EXPECT_EQ(limit.commits, 1);
    // Dropping a hold (its control leaves the screen) stops it without a commit.
    Recorder dropped{time};
    fc::ui::StepHold left(time, dropped.step(), dropped.commit(), fc::ui::StepHold::steady(milliseconds(180)));
    left.startHold();
    left.dropHold();
    time.advance(milliseconds(1000));
    // A release that arrives after the drop must not bring the commit back.
    left.endHold();
    EXPECT_EQ(dropped.steps.size(), 1u);
    EXPECT_EQ(dropped.commits, 0);
}

TEST(StepperTest, SemanticsAreSplitOnlyWhenEveryEnabledDirectionHasItsText)
{
    const QString label = QStringLiteral("Speed"), value = QStringLiteral("100 %");
    // The first flag belongs to the "101 %" text and the second to "99 %". Here the first
    // direction is enabled but has no text, so label and value are joined into one string and the
    // value is left empty. In the next call both texts are given, yet "99 %" is dropped because
    // its direction is disabled.
    EXPECT_EQ(stepperSemantics(label, value, true, false, std::nullopt, QStringLiteral("99 %")),
              (StepperSemantics{QStringLiteral("Speed, 100 %"), QString(), std::nullopt, std::nullopt}));
    EXPECT_EQ(stepperSemantics(label, value, true, false, QStringLiteral("101 %"), QStringLiteral("99 %")),
              (StepperSemantics{label, value, QStringLiteral("101 %"), std::nullopt}));
    EXPECT_EQ(stepperSemantics(label, value, true, true, QStringLiteral("101 %"), QStringLiteral("99 %")),
              (StepperSemantics{label, value, QStringLiteral("101 %"), QStringLiteral("99 %")}));
}

TEST(InlineRenameTitleTest, CommitsOnEnterAndFocusLossNotOnEscape)
{
    enum class End { enter, focusLoss, escape };
    struct Case {
        const char* typed;
        End end;
        // The name the callback must receive, or nullopt when it must not be called at all.
        std::optional<QString> renamed;
    };
    // Surrounding spaces are trimmed before the name is reported. A name equal to the current one,
    // or blank after trimming, ends the editing without a call.
    const Case cases[] = {
        {"  Rumba Round 2  ", End::enter, QStringLiteral("Rumba Round 2")},
        {"Rumba Round 2", End::focusLoss, QStringLiteral("Rumba Round 2")},
        {"Rumba round", End::enter, std::nullopt},
        {"   ", End::enter, std::nullopt},
        {"Rumba Round 2", End::escape, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        std::vector<QString> calls;
        InlineRenameTitle title(QStringLiteral("Rumba round"), std::nullopt, [&](const QString& name) { calls.push_back(name); });
        title.begin();
        ASSERT_TRUE(title.isEditing());
        EXPECT_EQ(title.field()->text(), QStringLiteral("Rumba round"));
        title.field()->setText(QString::fromUtf8(c.typed));
        switch (c.end) {
        case End::enter:
            QTest::keyClick(title.field(), Qt::Key_Return);
            break;
        case End::focusLoss: {
            // The event is sent straight to the field, so the case does not depend on a shown
            // window or on real focus.
            QFocusEvent out(QEvent::FocusOut);
            QApplication::sendEvent(title.field(), &out);
            break;
        }
        case End::escape:
            QTest::keyClick(title.field(), Qt::Key_Escape);
            break;
        }
        EXPECT_FALSE(title.isEditing());
        // A later loss of focus does nothing more.
        QFocusEvent out(QEvent::FocusOut);
        // Ending the edit can itself take the focus away, so a FocusOut after Enter must not
        // report the name twice, and one after Escape must not report it at all.
        QApplication::sendEvent(title.field(), &out);
        EXPECT_EQ(calls, c.renamed ? std::vector<QString>{*c.renamed} : std::vector<QString>{});
    }

    // An empty callback makes the heading read-only: the pencil is hidden and a click does not
    // open the field. `isHidden` is used because the widget was never shown, so `isVisible` would
    // be false in either case.
    InlineRenameTitle readOnly(QStringLiteral("Fixed"), std::nullopt, {});
    EXPECT_TRUE(readOnly.findChild<QLabel*>(QStringLiteral("renamePencil"))->isHidden());
    QTest::mouseClick(&readOnly, Qt::LeftButton);
    EXPECT_FALSE(readOnly.isEditing());
}

// The heading never renames to a cut name: a name the field holds whole is edited whole (its
// line breaks and NUL included); a longer one is not put in the field at all, which says so, and
// only a name typed in full renames.
TEST(InlineRenameTitleTest, ALongTitleIsNeverSavedCut)
{
    const QString controls = QStringLiteral("Line\nbreak\t") + QChar(0) + QStringLiteral("nul");
    // Six characters times 166,669 is 1,000,014, just over a million.
    const QString huge = QStringLiteral("Waltz ").repeated(166'669);
    // One letter followed by 20,000 combining accents. It is far shorter than the
    // million-character title, yet it is also kept out of the field.
    const QString marks = QStringLiteral("e") + QString(20'000, QChar(0x0301));
    const struct {
        const char* name;
        QString title;
        bool whole;
        QString typed; // appended to a whole title, typed in place of a long one
        std::optional<QString> renamed;
    } cases[] = {
        {"control characters", controls, true, QStringLiteral(" R2"), controls + QStringLiteral(" R2")},
        {"a million characters", huge, false, QStringLiteral("Waltz R2"), QStringLiteral("Waltz R2")},
        {"a million characters, left empty", huge, false, QString(), std::nullopt},
        {"20,000 marks", marks, false, QStringLiteral("e R2"), QStringLiteral("e R2")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<QString> calls;
        InlineRenameTitle title(c.title, std::nullopt, [&](const QString& name) { calls.push_back(name); });
        EXPECT_EQ(title.accessibleName(), fc::l10n::oneLine(c.title)) << "read out whole";
        title.begin();
        ASSERT_TRUE(title.isEditing());
        EXPECT_EQ(title.field()->text(), c.whole ? c.title : QString());
        EXPECT_EQ(title.field()->placeholderText().isEmpty(), c.whole) << "a name it cannot hold: the field says so";
        // Moves the cursor to the end without selecting. `insert` replaces a selection, so this is
        // what makes the typed text append to a title that was loaded whole.
        title.field()->end(false);
        title.field()->insert(c.typed);
        QTest::keyClick(title.field(), Qt::Key_Return);
        EXPECT_FALSE(title.isEditing());
        EXPECT_EQ(calls, c.renamed ? std::vector<QString>{*c.renamed} : std::vector<QString>{});
    }
}

// The rename pencil is a control: it reads at 3:1 or more on the darkest and the lightest surface,
// at rest, under the pointer and with the keyboard focus, at the default theme and after other
// colours are picked (a dark, a middle and a light seed).
TEST(InlineRenameTitleTest, ThePencilReadsOnEverySurfaceAndSeed)
{
    fc::test::VirtualTime time;
    AnimationDriver driver{time};
    ThemeController controller{driver, nullptr, 1.0};
    for (const quint32 seed : {kBrandSeed, 0xFF1E1B4Bu, 0xFF3B82F6u, 0xFFFDEF43u}) {
        controller.setSeed(seed, true);
        const AppTheme theme = controller.theme();
        for (const quint32 surface : {theme.colors.surface, theme.colors.surfaceContainerHighest}) {
            QWidget window;
            setThemeScope(&window, &controller);
            QPalette palette = window.palette();
            // The surface colour is painted as the window's own background, so the contrast is
            // measured against exactly that colour.
            palette.setColor(QPalette::Window, QColor::fromRgba(surface));
            window.setPalette(palette);
            window.setAutoFillBackground(true);
            auto* column = new QVBoxLayout(&window);
            auto* title = new InlineRenameTitle(QStringLiteral("Standard"), std::nullopt, [](const QString&) {}, &window);
            column->addWidget(title);
            window.resize(300, 80);
            window.show();
            QApplication::setActiveWindow(&window);
            QCoreApplication::processEvents();
            QLabel* pencil = title->findChild<QLabel*>(QStringLiteral("renamePencil"));
            // Activating the window may have given the heading the focus, which would spoil the
            // reading at rest.
            title->clearFocus();
            // Pending events are processed first so that the state just set has reached the
            // widgets. The pencil's rectangle is mapped to window coordinates because the ink is
            // read from the whole window.
            const auto contrast = [&] {
                QCoreApplication::processEvents();
                return fc::test::readInk(window, QRect(pencil->mapTo(&window, QPoint()), pencil->size())).contrast;
            };
            EXPECT_GE(contrast(), 3.0) << "at rest, seed " << std::hex << seed << " on " << surface;
            QEnterEvent enter(QPointF(4, 4), QPointF(4, 4), QPointF(4, 4));
            QApplication::sendEvent(title, &enter);
            EXPECT_GE(contrast(), 3.0) << "under the pointer, seed " << std::hex << seed << " on " << surface;
            QEvent leave(QEvent::Leave);
            // The pointer state is undone before the focus is set, so the third reading covers
            // focus alone.
            QApplication::sendEvent(title, &leave);
            title->setFocus(Qt::TabFocusReason);
            EXPECT_GE(contrast(), 3.0) << "focused, seed " << std::hex << seed << " on " << surface;
        }
    }
}

} // namespace
