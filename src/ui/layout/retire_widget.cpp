/*
 * Removes widgets from view at once and leaves their deletion to the event loop. One way cuts the
 * widget off from its parent; the other keeps the parent and sets a property that isRetired looks
 * for up the parent chain. Replacing a widget in a box layout builds on the first way.
 */
#include "ui/layout/retire_widget.h"

#include "util/freed_memory.h"

#include <QBoxLayout>
#include <QLayout>
#include <QWidget>

namespace fc::ui {

void retireWidget(QWidget* widget)
{
    if (!widget)
        return;
    widget->hide();
    // Leaving the parent also takes it out of the parent's layout.
    widget->setParent(nullptr);
    widget->deleteLater();
    releaseFreedMemorySoon();
}

void retireInPlace(QWidget* widget)
{
    if (!widget)
        return;
    widget->setProperty("fcRetired", true);
    widget->hide();
    if (QWidget* parent = widget->parentWidget(); parent && parent->layout())
        parent->layout()->removeWidget(widget);
    widget->deleteLater();
    releaseFreedMemorySoon();
}

bool isRetired(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (w->property("fcRetired").toBool())
            return true;
    return false;
}

void replaceInLayout(QBoxLayout& layout, QWidget* old, QWidget* fresh, int index)
{
    // The swap must come before the retiring, which unparents the old widget and so loses its
    // place.
    if (old && layout.indexOf(old) >= 0) {
        layout.replaceWidget(old, fresh);
        retireWidget(old);
    } else {
        retireWidget(old);
        layout.insertWidget(index, fresh);
    }
}

} // namespace fc::ui
