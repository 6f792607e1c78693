#include "ui/layout/retire_widget.h"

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

} // namespace fc::ui
