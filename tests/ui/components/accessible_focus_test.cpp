// The focus as assistive technology reads it: whatever holds the keyboard, exactly one node reports
// the focus. A painted list reports it on its current row (on itself without one), never on both; a
// widget that hands its focus on (a list's viewport, a slider's box) never reports it beside the
// control that has it.
#include "ui/components/access/component_accessibility.h"
#include "ui/components/settings/stop_slider.h"
#include "ui/pickers/picker_list.h"

#include "virtual_time.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

namespace fc::ui {
namespace {

// Every node of `root`'s widgets and of what they paint, by what it says: a role and a name.
void collectFocused(QAccessibleInterface* node, QStringList& focused, int depth = 0)
{
    if (!node || !node->isValid() || depth > 8)
        return;
    if (node->state().focused)
        focused << QStringLiteral("%1 '%2'").arg(qAccessibleRoleString(node->role()), node->text(QAccessible::Name));
    // Widgets are met on their own; what a widget paints has no object of its own.
    for (int i = 0; i < node->childCount(); ++i)
        if (QAccessibleInterface* child = node->child(i); child && !child->object())
            collectFocused(child, focused, depth + 1);
}

QStringList focusedNodes(QWidget& root)
{
    QStringList focused;
    QList<QWidget*> widgets = root.findChildren<QWidget*>();
    widgets.prepend(&root);
    for (QWidget* widget : widgets)
        collectFocused(QAccessible::queryAccessibleInterface(widget), focused);
    return focused;
}

TEST(AccessibleFocus, ExactlyOneNodeReportsTheFocus)
{
    installComponentAccessibility();
    test::VirtualTime time;
    QWidget window;
    window.resize(400, 500);
    auto* column = new QVBoxLayout(&window);
    auto* field = new QLineEdit(&window);
    field->setAccessibleName(QStringLiteral("Search"));
    column->addWidget(field);
    auto* list = new PickerListView(&window);
    list->setAccessibleName(QStringLiteral("Folders"));
    PickerEntry header;
    header.kind = PickerEntryKind::sectionHeader;
    header.title = QStringLiteral("FOLDERS");
    PickerEntry folder;
    folder.kind = PickerEntryKind::folder;
    folder.title = QStringLiteral("Tango");
    list->pickerModel()->setEntries({header, folder});
    column->addWidget(list);
    auto* empty = new PickerListView(&window);
    empty->setAccessibleName(QStringLiteral("Playlists"));
    column->addWidget(empty);
    auto* slider = new StopSlider(time, 0, 10, 10, &window);
    slider->slider()->setAccessibleName(QStringLiteral("Play for"));
    column->addWidget(slider);
    window.show();
    window.activateWindow();
    QApplication::setActiveWindow(&window);
    QCoreApplication::processEvents();

    struct Case {
        const char* what;
        std::function<void()> focus;
        QString reported;
    };
    const Case cases[] = {
        {"a text field", [&] { field->setFocus(Qt::TabFocusReason); }, QStringLiteral("EditableText 'Search'")},
        {"a list on its current row", [&] {
             list->setFocus(Qt::TabFocusReason);
             list->setCurrentIndex(list->pickerModel()->index(1));
         },
         QStringLiteral("ListItem 'Tango'")},
        {"a list without rows", [&] { empty->setFocus(Qt::TabFocusReason); }, QStringLiteral("List 'Playlists'")},
        {"a slider in its box", [&] { slider->setFocus(Qt::TabFocusReason); }, QStringLiteral("Slider 'Play for'")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.focus();
        QCoreApplication::processEvents();
        EXPECT_EQ(focusedNodes(window), QStringList{c.reported});
    }
}

} // namespace
} // namespace fc::ui
