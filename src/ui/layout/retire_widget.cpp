#include "ui/layout/retire_widget.h"

#include <QBoxLayout>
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
}

void replaceInLayout(QBoxLayout& layout, QWidget* old, QWidget* fresh, int index)
{
    if (old && layout.indexOf(old) >= 0) {
        layout.replaceWidget(old, fresh);
        retireWidget(old);
    } else {
        retireWidget(old);
        layout.insertWidget(index, fresh);
    }
}

} // namespace fc::ui
