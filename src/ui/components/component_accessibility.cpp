#include "ui/components/component_accessibility.h"

#include "ui/components/app_mark.h"
#include "ui/components/app_pill.h"

#include <QAccessibleWidget>

namespace fc::ui {

namespace {

class PillAccessible final : public QAccessibleWidget {
public:
    explicit PillAccessible(AppPillFrame* pill)
        : QAccessibleWidget(pill, pill->isButton() ? QAccessible::Button : QAccessible::StaticText, pill->look().label)
    {
    }

    AppPillFrame* pill() const { return static_cast<AppPillFrame*>(widget()); }

    QAccessible::Role role() const override { return pill()->isButton() ? QAccessible::Button : QAccessible::StaticText; }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        if (pill()->isButton() && pill()->announcedSelected()) {
            s.selectable = true;
            s.selected = true;
        }
        return s;
    }

    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        if (pill()->isButton())
            names.prepend(pressAction());
        return names;
    }

    void doAction(const QString& actionName) override
    {
        if (actionName == pressAction() && pill()->isButton())
            pill()->tap();
        else
            QAccessibleWidget::doAction(actionName);
    }
};

class MarkAccessible final : public QAccessibleWidget {
public:
    explicit MarkAccessible(AppMark* mark)
        : QAccessibleWidget(mark, QAccessible::NoRole)
    {
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.invisible = true;
        return s;
    }
    QString text(QAccessible::Text) const override { return {}; }
};

QAccessibleInterface* componentAccessible(const QString&, QObject* object)
{
    if (auto* pill = qobject_cast<AppPillFrame*>(object))
        return new PillAccessible(pill);
    if (auto* mark = qobject_cast<AppMark*>(object))
        return new MarkAccessible(mark);
    return nullptr;
}

} // namespace

void installComponentAccessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory(componentAccessible);
        return true;
    }();
    (void)installed;
}

} // namespace fc::ui
