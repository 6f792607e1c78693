// The shared controls' accessible actions against their click: a switch, a one-of segment, a
// checkable tile of any kind, a tile named as a tab, a row that acts on Return, a picker row. Each
// action does what one click does, once, and leaves the control as the click leaves it.
#include "ui/components/app_segmented_choice.h"
#include "ui/components/access/component_accessibility.h"
#include "ui/pickers/picker_list.h"
#include "ui/plan/plan_controls.h"

#include <QAccessible>
#include <QKeyEvent>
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

} // namespace
} // namespace fc::ui
