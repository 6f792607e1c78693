// The shared controls' accessible actions against their click: a switch, a one-of segment, a
// checkable tile of any kind, a tile named as a tab, a row that acts on Return, a picker row. Each
// action does what one click does, once, and leaves the control as the click leaves it. A control
// that cannot act (disabled, or the one-of choice already chosen) offers no action at all: the
// desktop's bridge answers every listed action with success. Sliders and steppers give their value
// within their range, as numbers, and their value as said. Presenting a control makes no interface
// for it that nothing asked for, and drops one made before it was presented.
#include "ui/components/app_card.h"
#include "ui/components/app_min_tap_target.h"
#include "ui/components/app_pill.h"
#include "ui/components/app_segmented_choice.h"
#include "ui/components/access/component_accessibility.h"
#include "ui/components/settings/stop_slider.h"
#include "ui/components/stepper/app_stepper.h"
#include "ui/pickers/picker_list.h"
#include "ui/plan/plan_controls.h"
#include "virtual_time.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

namespace fc::ui {
namespace {

// A row that acts on a click and on Return, as the screens' dance rows and cards do.
class ReturnRow final : public QWidget {
public:
    ReturnRow()
    {
        setFocusPolicy(Qt::StrongFocus);
        setAccessibleName(QStringLiteral("Waltz"));
        setAccessiblePressable(this);
    }
    int acted = 0;

protected:
    void mouseReleaseEvent(QMouseEvent*) override { ++acted; }
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Return)
            ++acted;
    }
};

class AccessibleActionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        installComponentAccessibility(); // as the application does before its first widget
        window.resize(400, 400);
        new QVBoxLayout(&window);
        window.show();
    }

    template <class W>
    W* add(W* widget)
    {
        window.layout()->addWidget(widget);
        QCoreApplication::processEvents();
        return widget;
    }

    QWidget window;
};

TEST_F(AccessibleActionsTest, PresentingAControlMakesNoInterfaceButDropsOneMadeBefore)
{
    // Presented before anything asked for it: nothing is made, and nothing by looking either.
    auto* fresh = add(new QWidget);
    setAccessiblePressable(fresh);
    markDecorative(add(new QLabel));
    EXPECT_EQ(heldAccessible(fresh), nullptr);
    EXPECT_EQ(heldAccessible(fresh), nullptr);
    // Asked for later (a screen reader connecting), it comes from the factories as presented.
    QAccessibleInterface* asked = QAccessible::queryAccessibleInterface(fresh);
    ASSERT_NE(asked, nullptr);
    EXPECT_EQ(heldAccessible(fresh), asked);
    EXPECT_EQ(asked->role(), QAccessible::ListItem);
    ASSERT_NE(asked->actionInterface(), nullptr);
    EXPECT_TRUE(asked->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));

    // An interface made before the control was presented (as the toolkit makes one for a name set
    // while the widget is made) is dropped, and the next one asked for is the presented one.
    auto* early = add(new QWidget);
    QAccessibleInterface* before = QAccessible::queryAccessibleInterface(early);
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(before->role(), QAccessible::Client);
    setAccessiblePressable(early);
    QAccessibleInterface* after = QAccessible::queryAccessibleInterface(early);
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->role(), QAccessible::ListItem);
}

TEST_F(AccessibleActionsTest, EachActionDoesWhatOneClickDoes)
{
    int switchClicks = 0;
    auto* planSwitch = add(new PlanSwitch);
    planSwitch->setAccessibleName(QStringLiteral("Custom play time for this dance"));
    QObject::connect(planSwitch, &QAbstractButton::clicked, [&] { ++switchClicks; planSwitch->setChecked(!planSwitch->isChecked()); });

    int chosen = 0;
    auto* choice = add(new AppSegmentedChoice({{QStringLiteral("Fade out"), 1, std::nullopt}, {QStringLiteral("Full song"), 2, std::nullopt}}, 1));
    QObject::connect(choice, &AppSegmentedChoice::chosen, [&](const QVariant& value) { ++chosen; choice->setSelected(value); });

    int tileClicks = 0;
    auto* tile = add(new QToolButton);
    tile->setText(QStringLiteral("Violet"));
    tile->setCheckable(true);
    QObject::connect(tile, &QAbstractButton::clicked, [&] { ++tileClicks; });

    int tabClicks = 0;
    auto* tab = add(new QToolButton);
    tab->setText(QStringLiteral("My playlists"));
    tab->setCheckable(true);
    setAccessibleRole(tab, QAccessible::PageTab);
    QObject::connect(tab, &QAbstractButton::clicked, [&] { ++tabClicks; });

    auto* row = add(new ReturnRow);

    int picked = -1;
    int picks = 0;
    auto* list = add(new PickerListView);
    PickerEntry header;
    header.kind = PickerEntryKind::sectionHeader;
    header.title = QStringLiteral("FOLDERS");
    PickerEntry folder;
    folder.kind = PickerEntryKind::folder;
    folder.title = QStringLiteral("Tango");
    list->pickerModel()->setEntries({header, folder});
    QObject::connect(list, &PickerListView::chosen, [&](int at) { ++picks; picked = at; });

    struct Case {
        const char* name;
        QAccessibleInterface* node;
        QAccessible::Role role;
        std::function<int()> acted;
        std::function<bool()> shows; // what the control shows once acted on, when it shows anything
    };
    const Case cases[] = {
        {"switch", QAccessible::queryAccessibleInterface(planSwitch), QAccessible::CheckBox, [&] { return switchClicks; },
         [&] { return planSwitch->isChecked(); }},
        {"segment", QAccessible::queryAccessibleInterface(choice->segment(1)), QAccessible::RadioButton, [&] { return chosen; },
         [&] { return choice->selected() == QVariant(2); }},
        {"tile", QAccessible::queryAccessibleInterface(tile), QAccessible::CheckBox, [&] { return tileClicks; },
         [&] { return tile->isChecked(); }},
        {"tab", QAccessible::queryAccessibleInterface(tab), QAccessible::PageTab, [&] { return tabClicks; }, [&] { return tab->isChecked(); }},
        {"row", QAccessible::queryAccessibleInterface(row), QAccessible::ListItem, [&] { return row->acted; }, {}},
        {"picker row", QAccessible::queryAccessibleInterface(list)->child(1), QAccessible::ListItem, [&] { return picks; },
         [&] { return picked == 1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.node, nullptr);
        EXPECT_EQ(c.node->role(), c.role);
        QAccessibleActionInterface* actions = c.node->actionInterface();
        ASSERT_NE(actions, nullptr);
        const QStringList names = actions->actionNames();
        ASSERT_FALSE(names.isEmpty());
        // The first action is the one assistive technology runs by default: once, as one click.
        actions->doAction(names.first());
        QCoreApplication::processEvents();
        EXPECT_EQ(c.acted(), 1) << names.first().toStdString();
        if (c.shows) {
            EXPECT_TRUE(c.shows());
        }
        // Every other press or toggle it offers does the same, once more.
        for (const QString& other : names.mid(1)) {
            if (other != QAccessibleActionInterface::pressAction() && other != QAccessibleActionInterface::toggleAction())
                continue;
            actions->doAction(other);
            QCoreApplication::processEvents();
            EXPECT_EQ(c.acted(), 2) << other.toStdString();
        }
    }
    // A header of the picker is text, and offers nothing to press.
    QAccessibleInterface* heading = QAccessible::queryAccessibleInterface(list)->child(0);
    EXPECT_EQ(heading->role(), QAccessible::StaticText);
    EXPECT_EQ(heading->actionInterface(), nullptr);
}

TEST_F(AccessibleActionsTest, AControlThatCannotActOffersNothingThatWouldReportSuccess)
{
    test::VirtualTime time;
    int acted = 0;
    const auto count = [&] { ++acted; };

    auto* disabledButton = add(new QPushButton(QStringLiteral("Add to queue")));
    QObject::connect(disabledButton, &QAbstractButton::clicked, count);
    disabledButton->setEnabled(false);

    auto* disabledToggle = add(new QToolButton);
    disabledToggle->setText(QStringLiteral("Shuffle"));
    disabledToggle->setCheckable(true);
    QObject::connect(disabledToggle, &QAbstractButton::clicked, count);
    disabledToggle->setEnabled(false);

    // A one-of tile already chosen: a click would only choose it again.
    auto* chosenTile = add(new QToolButton);
    chosenTile->setText(QStringLiteral("Continue"));
    chosenTile->setCheckable(true);
    setAccessibleRole(chosenTile, QAccessible::RadioButton);
    chosenTile->setChecked(true);
    QObject::connect(chosenTile, &QAbstractButton::clicked, count);

    auto* choice = add(new AppSegmentedChoice({{QStringLiteral("Fade out"), 1, std::nullopt}, {QStringLiteral("Full song"), 2, std::nullopt}}, 1));
    QObject::connect(choice, &AppSegmentedChoice::chosen, count);

    const auto pill = [&](const QString& label) {
        return AppPillConfig{.label = label, .icon = std::nullopt, .tone = AppPillTone::neutral, .color = std::nullopt,
                             .onTap = count, .tooltip = std::nullopt, .dense = false, .dot = false};
    };
    auto* disabledPill = add(new AppPill(pill(QStringLiteral("Play for 1:30"))));
    disabledPill->setEnabled(false);
    auto* chosenPill = add(new AppPill(pill(QStringLiteral("Rounds"))));
    chosenPill->frame()->setAnnouncedChoice(true);

    auto* disabledCard = add(new AppCard(new QLabel(QStringLiteral("Standard")), {.onTap = count}));
    disabledCard->setEnabled(false);

    auto* row = add(new ReturnRow);
    row->setEnabled(false);

    AppStepperConfig still;
    still.semanticLabel = QStringLiteral("Break after");
    still.semanticValue = QStringLiteral("Default");
    still.range = AppStepperRange{.value = 0, .minimum = 0, .maximum = 0, .step = 5};
    auto* stepper = add(new AppStepper(time, new QLabel(QStringLiteral("Default")), still));

    auto* slider = add(new QWidget);
    slider->setFocusPolicy(Qt::StrongFocus);
    setAccessibleSlider(slider, {.current = 30, .minimum = 0, .maximum = 180, .step = 15, .text = QStringLiteral("0:30 of 3:00")},
                        [&](double) { ++acted; });
    slider->setEnabled(false);

    struct Case {
        const char* name;
        QAccessibleInterface* node;
    };
    const Case cases[] = {
        {"disabled button", QAccessible::queryAccessibleInterface(disabledButton)},
        {"disabled check box", QAccessible::queryAccessibleInterface(disabledToggle)},
        {"chosen tile", QAccessible::queryAccessibleInterface(chosenTile)},
        {"chosen segment", QAccessible::queryAccessibleInterface(choice->segment(0))},
        {"disabled pill", QAccessible::queryAccessibleInterface(disabledPill->tapTarget())},
        {"chosen pill", QAccessible::queryAccessibleInterface(chosenPill->tapTarget())},
        {"disabled card", QAccessible::queryAccessibleInterface(disabledCard)},
        {"disabled row", QAccessible::queryAccessibleInterface(row)},
        {"step button without a step", QAccessible::queryAccessibleInterface(stepper->minusButton())},
        {"stepper that cannot step", QAccessible::queryAccessibleInterface(stepper)},
        {"disabled slider", QAccessible::queryAccessibleInterface(slider)},
    };
    const QStringList acting{QAccessibleActionInterface::pressAction(), QAccessibleActionInterface::toggleAction(),
                             QAccessibleActionInterface::increaseAction(), QAccessibleActionInterface::decreaseAction()};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.node, nullptr);
        // No value either: the bridge adds increase and decrease to any control with one.
        EXPECT_EQ(c.node->valueInterface(), nullptr);
        QAccessibleActionInterface* actions = c.node->actionInterface();
        if (!actions)
            continue;
        for (const QString& name : actions->actionNames())
            EXPECT_FALSE(acting.contains(name)) << name.toStdString();
        for (const QString& name : acting)
            actions->doAction(name);
        QCoreApplication::processEvents();
        EXPECT_EQ(acted, 0);
    }
    const auto checked = [](QWidget* widget) { return QAccessible::queryAccessibleInterface(widget)->state().checked; };
    EXPECT_EQ(QAccessible::queryAccessibleInterface(chosenTile)->role(), QAccessible::RadioButton);
    EXPECT_TRUE(checked(chosenTile));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(chosenPill->tapTarget())->role(), QAccessible::RadioButton);
    EXPECT_TRUE(checked(chosenPill->tapTarget()));

    // Enabled again (or not chosen), the same controls act once each.
    disabledButton->setEnabled(true);
    chosenTile->setChecked(false);
    slider->setEnabled(true);
    for (QWidget* widget : std::initializer_list<QWidget*>{disabledButton, chosenTile}) {
        QAccessible::queryAccessibleInterface(widget)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(acted, 2);
    ASSERT_NE(QAccessible::queryAccessibleInterface(slider)->valueInterface(), nullptr);
}

TEST_F(AccessibleActionsTest, SlidersAndSteppersGiveTheirValueWithinTheirRangeAndAsSaid)
{
    test::VirtualTime time;

    // A painted slider: seconds of a song, the time as its description; setting the value moves it.
    std::vector<double> moves;
    auto* painted = add(new QWidget);
    painted->setAccessibleName(QStringLiteral("Playback position"));
    setAccessibleSlider(painted, {.current = 83, .minimum = 0, .maximum = 225, .step = 15, .text = QStringLiteral("1:23 of 3:45")},
                        [&](double to) { moves.push_back(to); });

    // A slider of stops that speaks in real values: seconds, not the stop's index.
    auto* stops = add(new StopSlider(time, 0, 300, 60));
    stops->slider()->setAccessibleName(QStringLiteral("Break after"));
    stops->setValue(45, QStringLiteral("0:45"));
    std::vector<double> changes;
    stops->onChanged = [&](double value) { changes.push_back(value); };

    // A stepper: a spin button whose increase and decrease step once and commit.
    int steps = 0, commits = 0;
    AppStepperConfig config;
    config.onIncrement = [&] { ++steps; };
    config.onCommit = [&] { ++commits; };
    config.semanticLabel = QStringLiteral("Speed");
    config.semanticValue = QStringLiteral("1.00\u00D7");
    config.increasedValue = QStringLiteral("1.01\u00D7");
    config.decreasedValue = QStringLiteral("0.99\u00D7");
    config.range = AppStepperRange{.value = 1.0, .minimum = 0.7, .maximum = 1.3, .step = 0.01};
    auto* stepper = add(new AppStepper(time, new QLabel(QStringLiteral("1.00\u00D7")), config));

    struct Case {
        const char* name;
        QAccessibleInterface* node;
        QAccessible::Role role;
        double current, minimum, maximum, step;
        QString said;
        QStringList acts;
    };
    const QString increase = QAccessibleActionInterface::increaseAction(), decrease = QAccessibleActionInterface::decreaseAction();
    const Case cases[] = {
        {"painted slider", QAccessible::queryAccessibleInterface(painted), QAccessible::Slider, 83, 0, 225, 15,
         QStringLiteral("1:23 of 3:45"), {increase, decrease}},
        {"slider of stops", QAccessible::queryAccessibleInterface(stops->slider()), QAccessible::Slider, 45, 0, 300, 5,
         QStringLiteral("0:45"), {increase, decrease}},
        {"stepper", QAccessible::queryAccessibleInterface(stepper), QAccessible::SpinBox, 1.0, 0.7, 1.3, 0.01,
         QStringLiteral("1.00\u00D7"), {increase}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.node, nullptr);
        EXPECT_EQ(c.node->role(), c.role);
        EXPECT_EQ(c.node->text(QAccessible::Description), c.said);
        QAccessibleValueInterface* value = c.node->valueInterface();
        ASSERT_NE(value, nullptr);
        EXPECT_DOUBLE_EQ(value->currentValue().toDouble(), c.current);
        EXPECT_DOUBLE_EQ(value->minimumValue().toDouble(), c.minimum);
        EXPECT_DOUBLE_EQ(value->maximumValue().toDouble(), c.maximum);
        EXPECT_DOUBLE_EQ(value->minimumStepSize().toDouble(), c.step);
        QStringList acts = c.node->actionInterface()->actionNames();
        acts.removeAll(QAccessibleActionInterface::setFocusAction());
        EXPECT_EQ(acts, c.acts);
    }

    // Set, the painted slider moves there (held within its range); the slider of stops moves to the
    // stop nearest, reported in seconds; the stepper steps once and commits once.
    QAccessible::queryAccessibleInterface(painted)->valueInterface()->setCurrentValue(300.0);
    EXPECT_EQ(moves, (std::vector<double>{225}));
    QAccessible::queryAccessibleInterface(stops->slider())->valueInterface()->setCurrentValue(92.0);
    EXPECT_EQ(changes, (std::vector<double>{90}));
    QAccessible::queryAccessibleInterface(stops->slider())->actionInterface()->doAction(increase);
    EXPECT_EQ(changes, (std::vector<double>{90, 95}));
    QAccessible::queryAccessibleInterface(stepper)->actionInterface()->doAction(increase);
    EXPECT_EQ(steps, 1);
    EXPECT_EQ(commits, 1);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(stepper)->actionInterface()->localizedActionDescription(increase),
              QStringLiteral("1.01\u00D7"));
}

} // namespace
} // namespace fc::ui
