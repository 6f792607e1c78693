/*
 * Presents the row's parts to assistive technology. Once registered, the factory wraps a RowPart
 * in an interface that holds no state of its own and asks the part for its role, selection and
 * press action on each query.
 */
#include "screens/queue/rows/queue_row_accessibility.h"

#include "ui/components/access/component_accessibility.h"
#include <QAccessibleWidget>

namespace fc::screens {

namespace {

class RowPartAccessible final : public ui::AppAccessibleWidget {
public:
    explicit RowPartAccessible(RowPart* part)
        : ui::AppAccessibleWidget(part, part->accessibleRole())
    {
    }
    RowPart* part() const { return static_cast<RowPart*>(widget()); }
    // Asked anew each time, since the content turns from button to static text when its row
    // becomes active.
    QAccessible::Role role() const override { return part()->accessibleRole(); }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        if (part()->selected()) {
            s.selectable = true;
            s.selected = true;
        }
        return s;
    }
    QStringList actionNames() const override
    {
        return ui::offeredActions(part(), part()->pressable() ? QStringList{pressAction()} : QStringList());
    }
    void doAction(const QString& name) override
    {
        // Checked again here, as the part may have changed since its actions were listed.
        if (name == pressAction() && part()->pressable() && part()->isEnabled())
            part()->press();
        else
            QAccessibleWidget::doAction(name);
    }
};

QAccessibleInterface* rowPartAccessible(const QString&, QObject* object)
{
    if (auto* part = dynamic_cast<RowPart*>(object))
        return new RowPartAccessible(part);
    return nullptr;
}

} // namespace

void installRowAccessibility()
{
    // The static's initializer runs once, so repeated calls do not add the factory twice.
    static const bool once = [] {
        ui::addAccessibleFactory(rowPartAccessible);
        return true;
    }();
    (void)once;
}

} // namespace fc::screens
