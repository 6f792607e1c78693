// The plan editors' shared controls on real widgets: the slider's stepper limits, steps and commit,
// the switch row, the break-mode selector, the break-music buttons with a stand-in picker, the
// header's two arrangements and the dance glyph strip's fit. A sheet of every control is rendered
// into FC_TEST_OUTPUT_DIR (plan-controls-<class>.png) for a person to look at.
#include "ui/components/stepper/app_stepper.h"
#include "ui/components/glyph_button.h"
#include "ui/components/inline_rename_title.h"
#include "ui/plan/dance_glyph_strip.h"
#include "ui/plan/plan_controls.h"
#include "ui/theme/app_style.h"

#include "test_support.h"
#include "virtual_time.h"
#include "widget_events.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTest>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

using namespace fc::ui;
using fc::protocol::SpacerMode;

namespace {

// Keeps the two callback streams apart, so a test can tell the values reported during a change
// from the value reported when it ends.
struct SliderLog {
    std::vector<double> changed, ended;
};

// The text is built from the raw value, so an out-of-range value reaches the slider unclamped in
// both value and valueText. The default of 0 divisions means a continuous slider, while step is
// the amount one press of a stepper button moves.
PlanSliderConfig sliderConfig(SliderLog& log, double value, double min, double max, int divisions = 0, double step = 1)
{
    PlanSliderConfig config;
    config.label = QStringLiteral("Break length");
    config.valueText = QStringLiteral("%1 s").arg(value);
    config.value = value;
    config.min = min;
    config.max = max;
    config.divisions = divisions;
    config.step = step;
    // Both callbacks hold a reference to the log, so the log has to outlive the slider. The tests
    // declare the log before the slider or the widget that owns it, so it is destroyed after them.
    config.onChanged = [&log](double v) { log.changed.push_back(v); };
    config.onChangeEnd = [&log](double v) { log.ended.push_back(v); };
    return config;
}

} // namespace

TEST(PlanSlider, StepperLimitsFollowTheValue)
{
    fc::test::VirtualTime time;
    // Each row is a starting value in the range 0 to 300 and which buttons should work. Values
    // outside the range act like the nearest end: -20 can only go up, as 0 can, and 900 can only
    // go down, as 300 can.
    const struct {
        double value;
        bool minus, plus;
    } rows[] = {{0, false, true}, {300, true, false}, {150, true, true}, {-20, false, true}, {900, true, false}};
    for (const auto& row : rows) {
        SliderLog log;
        PlanSlider slider(time, sliderConfig(log, row.value, 0, 300));
        EXPECT_EQ(slider.stepper()->minusButton()->isStepEnabled(), row.minus) << row.value;
        EXPECT_EQ(slider.stepper()->plusButton()->isStepEnabled(), row.plus) << row.value;
    }
}

TEST(PlanSlider, StepClampsAndTheCommitCarriesThePendingValue)
{
    fc::test::VirtualTime time;
    SliderLog log;
    QWidget window;
    // Starting 5 below the maximum with a step of 10 makes the press overshoot: 295 + 10 = 305,
    // which is clamped to 300. One click is a whole change, so it gives one changed and one ended
    // report.
    auto* slider = new PlanSlider(time, sliderConfig(log, 295, 0, 300, 0, 10), &window);
    QTest::mouseClick(slider->stepper()->plusButton(), Qt::LeftButton);
    EXPECT_EQ(log.changed, (std::vector<double>{300}));
    EXPECT_EQ(log.ended, (std::vector<double>{300}));

    // Steps add up before the editor rebuilds the slider, and the commit reports where they got to.
    SliderLog held;
    // The new config also swaps the callbacks, so from here on reports go to held and the first
    // log stays as it was.
    slider->setConfig(sliderConfig(held, 100, 0, 300, 0, 10));
    // No new config arrives between the two calls, so the second must count from the pending 90
    // and not from the configured 100. stepBy reports changes only; the single entry in held.ended
    // below shows that neither call commits.
    slider->stepBy(-10);
    slider->stepBy(-10);
    EXPECT_EQ(held.changed, (std::vector<double>{90, 80}));
    // The accessible action steps and commits in one go: the pending 80 becomes 70, and 70 is what
    // both streams receive last.
    slider->stepper()->accessibleDecrease();
    EXPECT_EQ(held.changed.back(), 70);
    EXPECT_EQ(held.ended, (std::vector<double>{70}));
}

TEST(PlanSlider, PositionIsClampedAndDivisionsChooseTheStops)
{
    fc::test::VirtualTime time;
    SliderLog log;
    // With 30 divisions the inner slider counts ticks 0 to 30, each worth 10, so the clamped 300
    // sits on tick 30.
    PlanSlider outside(time, sliderConfig(log, 500, 0, 300, 30));
    EXPECT_EQ(outside.slider()->value(), outside.slider()->maximum());
    EXPECT_DOUBLE_EQ(outside.sliderValue(), 300);
    EXPECT_EQ(outside.stepper()->findChild<QLabel*>()->text(), QStringLiteral("500 s")); // shown as given
    EXPECT_EQ(outside.slider()->maximum(), 30);
    EXPECT_TRUE(log.changed.empty()); // showing a value reports nothing

    // Without divisions the slider moves continuously: any point of the range is a value.
    PlanSlider continuous(time, sliderConfig(log, 0, 0, 3));
    continuous.slider()->setFocus();
    QTest::keyClick(continuous.slider(), Qt::Key_Right);
    // One key press must move the value by less than 0.01 in a range of 3, which is under 1/300 of
    // the range. A slider with coarse hidden stops would fail here.
    ASSERT_EQ(log.changed.size(), 1u);
    EXPECT_GT(log.changed[0], 0);
    EXPECT_LT(log.changed[0], 0.01);
    time.advance(std::chrono::milliseconds(400));
    EXPECT_EQ(log.ended, log.changed); // a key's change ends once the keys rest
}

TEST(PlanSlider, TheWheelScrollsThePageUntilTheSliderHasTheFocusThenEndsOnceItRests)
{
    using namespace std::chrono_literals;
    // The rest period runs on this clock, which moves only through advance(), so the 399 ms and 1
    // ms boundaries below are exact however slow the machine is.
    fc::test::VirtualTime time;
    SliderLog log;
    QScrollArea window;
    window.resize(360, 240);
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    // 27 divisions over 30 to 300 make each tick worth 10, so 90 falls exactly on tick 6 and no
    // rounding blurs the comparison.
    auto* slider = new PlanSlider(time, sliderConfig(log, 90, 30, 300, 27, 10));
    column->addWidget(slider);
    auto* other = new QPushButton(QStringLiteral("Elsewhere"), page);
    column->addWidget(other);
    // Makes the page much taller than the 240 pixel window; without it there would be nothing for
    // the wheel to scroll.
    column->addSpacing(1200);
    window.setWidget(page);
    window.setWidgetResizable(true);
    window.show();
    QApplication::setActiveWindow(&window);
    // A widget has keyboard focus only while its window is active, so the focus checks below mean
    // nothing until this has succeeded.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // Puts the focus somewhere definite, since activating a window may give it to a child, and the
    // slider must start without it.
    other->setFocus();
    const int tick = slider->slider()->value();

    // Not focused: three notches scroll the page and leave the value alone.
    fc::test::wheelNotches(slider->slider(), -3);
    EXPECT_GT(window.verticalScrollBar()->value(), 0);
    EXPECT_EQ(slider->slider()->value(), tick);
    // Goes well past the 400 ms rest, so a late end report from the unfocused wheel would show up
    // here.
    time.advance(1s);
    EXPECT_TRUE(log.changed.empty());
    EXPECT_TRUE(log.ended.empty());

    // Focused: the notches move the value, and the change ends once, when they have rested.
    window.verticalScrollBar()->setValue(0);
    slider->slider()->setFocus();
    ASSERT_TRUE(slider->slider()->hasFocus());
    fc::test::wheelNotches(slider->slider(), 3);
    // Every notch reports its own change, while the end is held back until the input rests.
    EXPECT_EQ(log.changed.size(), 3u);
    EXPECT_EQ(window.verticalScrollBar()->value(), 0);
    time.advance(399ms);
    EXPECT_TRUE(log.ended.empty());
    // The key arrives 399 ms after the wheel and restarts the wait. After the next 399 ms the
    // wheel is 798 ms old but the key is still 1 ms short, so nothing has ended until the last
    // advance.
    QTest::keyClick(slider->slider(), Qt::Key_Right);
    time.advance(399ms);
    EXPECT_TRUE(log.ended.empty()) << "a key keeps the change going";
    time.advance(1ms);
    ASSERT_EQ(log.ended.size(), 1u);
    EXPECT_EQ(log.ended[0], log.changed.back());

    // A change cut short by leaving the slider ends as the focus goes.
    QTest::keyClick(slider->slider(), Qt::Key_Left);
    other->setFocus();
    // The clock has not moved since the key press, so the second end report can only come from
    // losing the focus, not from the rest timer.
    QCoreApplication::processEvents();
    ASSERT_EQ(log.ended.size(), 2u);
    EXPECT_EQ(log.ended[1], log.changed.back());
    // The wait begun by the key press must be dropped when the focus goes, or the same change
    // would be reported as ended twice.
    time.advance(1s);
    EXPECT_EQ(log.ended.size(), 2u);
}

TEST(PlanToggleRow, TheLabelAndTheSwitchBothFlipTheGivenValue)
{
    std::vector<bool> reported;
    QWidget window;
    window.resize(400, 60);
    auto* row = new PlanToggleRow({0xE405, QStringLiteral("Count-in beeps"), true, [&](bool v) { reported.push_back(v); }}, &window);
    // The window has no layout, so the row gets its size by hand; the label needs a real geometry
    // for the click on its centre to land.
    row->setGeometry(0, 0, 400, 48);
    window.show();
    QTest::mouseClick(row, Qt::LeftButton, {}, row->label()->geometry().center());
    QTest::mouseClick(row->toggle(), Qt::LeftButton);
    row->toggle()->setFocus();
    QTest::keyClick(row->toggle(), Qt::Key_Space);
    // Each report is the opposite of the value the row was given. Nothing feeds the answer back,
    // so label click, switch click and Space all start from true and all report false; a row that
    // flipped itself would give false, true, false.
    EXPECT_EQ(reported, (std::vector<bool>{false, false, false}));
    EXPECT_TRUE(row->toggle()->isChecked()); // the owner decides what is shown
    EXPECT_EQ(row->toggle()->accessibleName(), QStringLiteral("Count-in beeps"));
}

TEST(PlanBreakModeSelector, ChoosingASegmentReportsItsMode)
{
    std::vector<SpacerMode> reported;
    PlanBreakModeSelector selector(SpacerMode::filler, [&](SpacerMode m) { reported.push_back(m); });
    EXPECT_TRUE(selector.segment(SpacerMode::filler)->isChecked());
    // Mouse and keyboard are both tried, each on a segment other than the checked one.
    QTest::mouseClick(selector.segment(SpacerMode::clap), Qt::LeftButton);
    selector.segment(SpacerMode::silent)->setFocus();
    QTest::keyClick(selector.segment(SpacerMode::silent), Qt::Key_Space);
    EXPECT_EQ(reported, (std::vector<SpacerMode>{SpacerMode::clap, SpacerMode::silent}));
    // As with the toggle row, a choice is only reported: filler stays checked until the owner
    // passes a new mode.
    EXPECT_TRUE(selector.segment(SpacerMode::filler)->isChecked());
    EXPECT_EQ(selector.segment(SpacerMode::clap)->accessibleName(), QStringLiteral("Clap"));
}

TEST(PlanFillerActions, ButtonsFollowTheChoiceAndADismissedPickerChangesNothing)
{
    std::vector<FillerPick> reported;
    std::optional<FillerPick> answer;
    std::vector<FillerPick> asked;
    // A QCoro task starts at once and this one never suspends, so the pick is finished when the
    // mouse click returns and the checks can follow without an event loop.
    FillerPicker picker = [&](QWidget*, FillerPick current) -> QCoro::Task<std::optional<FillerPick>> {
        asked.push_back(current);
        co_return answer;
    };
    QWidget window;
    auto* actions = new PlanFillerActions(FillerNone{}, [&](FillerPick p) { reported.push_back(p); }, picker, &window);
    // isVisible() is false for any child of a hidden window, so without this the later check that
    // the clear button appears would fail.
    window.show();
    EXPECT_EQ(actions->pickButton()->text(), QStringLiteral("Pick filler\u2026"));
    EXPECT_FALSE(actions->clearButton()->isVisible());

    QTest::mouseClick(actions->pickButton(), Qt::LeftButton); // dismissed
    EXPECT_TRUE(reported.empty());
    answer = FillerPlaylist{std::make_shared<fc::protocol::Playlist>(fc::protocol::Playlist::Fields{.id = "p1", .userId = "u", .name = "P"})};
    QTest::mouseClick(actions->pickButton(), Qt::LeftButton);
    // Only the answered pick is reported; the dismissed one before it added nothing.
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(std::get<FillerPlaylist>(reported[0]).id(), "p1");

    // Picking does not itself change what is shown here; the owner hands the choice back through
    // setFiller, which renames the pick button and brings out the clear button.
    actions->setFiller(FillerFolder{"f1", QStringLiteral("F1"), true});
    EXPECT_EQ(actions->pickButton()->text(), QStringLiteral("Change\u2026"));
    EXPECT_TRUE(actions->clearButton()->isVisible());
    QTest::mouseClick(actions->pickButton(), Qt::LeftButton);
    // The picker is given the filler now in place, so it can open on the current choice.
    EXPECT_EQ(asked.back(), FillerPick(FillerFolder{"f1", QStringLiteral("F1"), true}));
    QTest::mouseClick(actions->clearButton(), Qt::LeftButton);
    EXPECT_EQ(reported.back(), FillerPick(FillerNone{}));
}

TEST(PlanEditorHeader, ActionsMoveBesideTheTitleFrom720Inside)
{
    // The two widths lie on either side of the switch. The inner width is the header's width less
    // 36, so the actions move beside the title at a header width of 756 and sit below it at 755.
    for (const int inner : {719, 720}) {
        auto* button = new QPushButton(QStringLiteral("Start"));
        PlanEditorHeader header({QStringLiteral("Bronze round"), [](const QString&) {}, QStringLiteral("5 dances · 9:30"), {button},
                                 QStringLiteral("Saved")});
        // The height is asked for at the same width, because the stacked arrangement needs more of
        // it than the side-by-side one.
        header.resize(inner + 36, header.heightForWidth(inner + 36));
        header.show();
        QCoreApplication::processEvents();
        EXPECT_EQ(header.actionsBeside(), inner == 720) << inner;
        // Side by side, the title must end before the actions begin; stacked, the actions start at
        // least 12 below the title's bottom edge.
        const QRect title = header.titleBlock()->geometry(), actions = header.actionsBlock()->geometry();
        if (inner == 720)
            EXPECT_LT(title.right(), actions.left());
        else
            EXPECT_GE(actions.top(), title.bottom() + 12);
        EXPECT_NE(header.renameTitle(), nullptr);
    }
}

TEST(DanceGlyphStrip, FitsTagsByEstimateAndCountsTheRest)
{
    const QStringList twelve{QStringLiteral("W"), QStringLiteral("T"), QStringLiteral("VW"), QStringLiteral("F"),
                             QStringLiteral("Q"), QStringLiteral("C"), QStringLiteral("S"), QStringLiteral("R"),
                             QStringLiteral("P"), QStringLiteral("J"), QStringLiteral("SW"), QStringLiteral("WC")};
    // A tag is estimated at 7.5 per letter times the scale, plus 10, but not under 22, and 4 more
    // for the gap. While tags remain after it, a tag must also leave 28 for the count. So W and T
    // need 26 + 28 = 54 for the first to be accepted, though both together take only 52; at 53
    // nothing is shown.
    const struct {
        QStringList glyphs;
        double width;
        double scale;
        int shown;
    } rows[] = {
        {{QStringLiteral("W")}, 26, 1, 1},        // exactly fits: 22 + 4
        {{QStringLiteral("W")}, 25.9, 1, 0},      // a hair short
        {{QStringLiteral("W"), QStringLiteral("T")}, 53, 1, 0}, // the first must leave 28 for a "+1"
        {{QStringLiteral("W"), QStringLiteral("T")}, 54, 1, 2},
        {twelve, 160, 1, 4},                      // 26 + 26 + 29 + 26 = 107 ≤ 132; the fifth would pass it
        {{QStringLiteral("NC")}, 28.9, 1.5, 0},   // 2 × 7.5 × 1.5 + 10 + 4 = 36.5 at the larger scale
        {{}, 100, 1, 0},
    };
    for (const auto& row : rows)
        EXPECT_EQ(danceGlyphsThatFit(row.glyphs, row.width, row.scale), row.shown) << row.glyphs.join(',').toStdString() << " " << row.width;

    DanceGlyphStrip empty({});
    // A strip with no dances takes no height, so an editor can keep it in its column without
    // leaving a gap.
    EXPECT_EQ(empty.heightForWidth(200), 0);
    EXPECT_TRUE(empty.moreText().isEmpty());

    QStringList dances;
    for (const char* name : {"Waltz", "Tango", "Viennese Waltz", "Foxtrot", "Quickstep", "Cha Cha", "Samba", "Rumba",
                             "Paso Doble", "Jive", "East Coast Swing", "West Coast Swing"})
        dances.append(QString::fromLatin1(name));
    // Full names are shortened to the same tags as the list above, so width 160 again shows four,
    // and 12 - 4 = 8 are left for the count.
    DanceGlyphStrip strip(dances);
    strip.resize(160, 24);
    EXPECT_EQ(strip.shownGlyphs().size(), 4);
    EXPECT_EQ(strip.moreText(), QStringLiteral("+8"));
}

TEST(PlanControls, KeyboardReachesEveryControlAndTheSheetIsRendered)
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    ASSERT_NE(app, nullptr);
    const AppTheme theme = buildAppTheme(kBrandSeed);
    // The theme applies to the whole application, so it is set before the controls are built and
    // its style sheet is cleared at the end.
    applyAppTheme(*app, theme, 1.0);
    fc::test::VirtualTime time;
    SliderLog log;

    // The controls added to this page's layout become its children and are destroyed with it. The
    // clock and the log are declared earlier, so they outlive the slider that uses them.
    QWidget page;
    page.setStyleSheet(QStringLiteral("background: %1;").arg(QColor::fromRgba(theme.colors.surface).name()));
    auto* column = new QVBoxLayout(&page);
    auto* play = new QPushButton(QStringLiteral("Start round"));
    auto* header = new PlanEditorHeader({QStringLiteral("Bronze Standard"), [](const QString&) {},
                                         QStringLiteral("5 dances \u00b7 1:30 each \u00b7 9:30 in all"), {play},
                                         QStringLiteral("Changes are saved as you go.")});
    column->addWidget(header);
    column->addWidget(new DanceGlyphStrip({QStringLiteral("Waltz"), QStringLiteral("Tango"), QStringLiteral("Viennese Waltz"),
                                           QStringLiteral("Foxtrot"), QStringLiteral("Quickstep")}));
    auto* slider = new PlanSlider(time, sliderConfig(log, 90, 30, 300, 27, 10));
    column->addWidget(slider);
    auto* toggle = new PlanToggleRow({0xE050, QStringLiteral("Count-in beeps"), true, [](bool) {}});
    column->addWidget(toggle);
    column->addWidget(new PlanSectionDivider);
    auto* selector = new PlanBreakModeSelector(SpacerMode::filler, [](SpacerMode) {});
    column->addWidget(selector);
    FillerPicker never = [](QWidget*, FillerPick) -> QCoro::Task<std::optional<FillerPick>> { co_return std::nullopt; };
    column->addWidget(new PlanFillerActions(FillerFolder{"f", QStringLiteral("Waltz")}, [](FillerPick) {}, never));
    auto* remove = new GlyphButton(0xE872, QStringLiteral("Remove dance"), GlyphButtonLook::row());
    column->addWidget(remove);
    column->addWidget(new PlanStat(QStringLiteral("Total length"), QStringLiteral("9:30")));
    column->addStretch(1);

    // Tab walks the controls; each one a keyboard reaches has a name for a screen reader.
    page.resize(800, 720);
    page.show();
    QApplication::setActiveWindow(&page);
    // Qt's focus chain is a ring, so the walk stops when it comes back to this widget. The start
    // is itself examined last, since the test for it follows the insert, and the limit of 64 keeps
    // an unexpected chain from looping forever.
    QWidget* start = page.nextInFocusChain();
    QWidget* w = start;
    QSet<QWidget*> reached;
    for (int i = 0; i < 64; ++i) {
        w = w->nextInFocusChain();
        // The chain also holds labels, containers and hidden widgets, so only those that accept
        // Tab, would be visible with the page and are enabled count as reached.
        if (w->focusPolicy() & Qt::TabFocus && w->isVisibleTo(&page) && w->isEnabled())
            reached.insert(w);
        if (w == start)
            break;
    }
    // The clap segment is not the checked one, so this also demands that unchecked segments are
    // reachable.
    for (QWidget* control : std::initializer_list<QWidget*>{slider->slider(), toggle->toggle(), selector->segment(SpacerMode::clap),
                                                           remove, play})
        EXPECT_TRUE(reached.contains(control)) << control->metaObject()->className();
    EXPECT_EQ(slider->slider()->accessibleName(), QStringLiteral("Break length"));
    EXPECT_EQ(remove->accessibleName(), QStringLiteral("Remove dance"));

    QDir().mkpath(fc::test::outputDir());
    // The header switches at a page width of 774 here; 390 is far below that and 1180 far above,
    // so the two sheets show both arrangements.
    for (const auto& [name, size] : {std::pair{"compact", QSize(390, 760)}, std::pair{"expanded", QSize(1180, 640)}}) {
        page.resize(size);
        QCoreApplication::processEvents();
        EXPECT_EQ(header->actionsBeside(), size.width() >= 720 + 36 + 18);
        // save() returns false when the file cannot be written, so a missing or read-only output
        // directory fails the test here.
        EXPECT_TRUE(page.grab().save(QDir(fc::test::outputDir()).filePath(QStringLiteral("plan-controls-%1.png").arg(QLatin1String(name)))));
    }
    // The application is shared by the tests in this process, so the theme's style sheet must not
    // carry over into the next one.
    app->setStyleSheet(QString());
}
