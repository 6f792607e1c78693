#include "ui/components/plain_tooltips.h"

#include "ui/components/component_rules.h"
#include "ui/components/elided_label.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QPointer>
#include <QToolTip>

namespace fc::ui {

namespace {

class PlainToolTips final : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::ToolTip || !watched->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        auto* help = static_cast<QHelpEvent*>(event);
        // An item view shows the tooltip of the item under the pointer on its viewport.
        if (auto* view = qobject_cast<QAbstractItemView*>(widget->parentWidget()); view && view->viewport() == widget) {
            const QModelIndex index = view->indexAt(help->pos());
            const QString tip = index.isValid() ? index.data(Qt::ToolTipRole).toString() : QString();
            if (tip.isEmpty())
                QToolTip::hideText();
            else
                QToolTip::showText(help->globalPos(), plainToolTip(layoutText(tip)), widget, view->visualRect(index));
            return true;
        }
        const QString tip = widget->toolTip();
        if (tip.isEmpty())
            return false; // the widget, or a parent, may still have one
        QToolTip::showText(help->globalPos(), plainToolTip(layoutText(tip)), widget, QRect(), widget->toolTipDuration());
        return true;
    }
};

} // namespace

void showToolTipsAsPlainText(QApplication& app)
{
    static QPointer<PlainToolTips> rule;
    if (rule && rule->parent() == &app)
        return;
    rule = new PlainToolTips(&app);
    app.installEventFilter(rule);
}

} // namespace fc::ui
