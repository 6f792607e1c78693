/*
 * Tells assistive technology what the components are and lets it operate them. Once
 * installComponentAccessibility has run, Qt hands objects to componentAccessible, which picks an
 * interface by the object's type. The interfaces hold no state of their own: they ask the widget
 * on each query and pass a press on to the widget's own tap, choose or click, so a press from a
 * screen reader takes the widget's own path. Actions and states they do not handle fall back to
 * QAccessibleWidget.
 */
#include "ui/components/component_accessibility.h"

#include "ui/components/app_card.h"
#include "ui/components/app_mark.h"
#include "ui/overlays/app_menu.h"
#include "ui/components/app_min_tap_target.h"
#include "ui/components/app_pill.h"
#include "ui/components/app_segmented_choice.h"

#include <QAbstractButton>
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

    // Asked anew each time, so the role follows a pill that gains or loses its action after this
    // interface was made; the role given to the constructor is fixed.
    QAccessible::Role role() const override { return pill()->isButton() ? QAccessible::Button : QAccessible::StaticText; }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        // The two flags are set together: a pill that is not announced as selected is not
        // presented as selectable either, and static text never is.
        if (pill()->isButton() && pill()->announcedSelected()) {
            s.selectable = true;
            s.selected = true;
        }
        return s;
    }

    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        // The press action goes in front of those the base offers, and under the same condition as
        // in doAction, so what is offered is also what is carried out.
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

    // Invisible state, no role and empty text for every kind of text together keep the mark from
    // being announced as content.
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.invisible = true;
        return s;
    }
    QString text(QAccessible::Text) const override { return {}; }
};

// The tap target and its child are one node: the box speaks with the child's role, name, state and
// actions, and shows no children of its own.
class TapTargetAccessible final : public QAccessibleWidget {
public:
    explicit TapTargetAccessible(AppMinTapTarget* target)
        : QAccessibleWidget(target)
    {
    }

    // Looked up on each call rather than stored, since the child may be absent or replaced.
    // QAccessible keeps and owns the interface, so it must not be deleted here. Null means there
    // is no child, or none with an interface, and each caller has a plain answer for that: the
    // Client role, empty text, no actions.
    QAccessibleInterface* inner() const
    {
        QWidget* child = static_cast<AppMinTapTarget*>(widget())->child();
        return child ? QAccessible::queryAccessibleInterface(child) : nullptr;
    }

    QAccessible::Role role() const override { return inner() ? inner()->role() : QAccessible::Client; }
    QString text(QAccessible::Text t) const override { return inner() ? inner()->text(t) : QString(); }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        if (QAccessibleInterface* i = inner()) {
            // Just these five flags come from the child. The rest, such as focus and visibility,
            // stay those of the box, because it is the node that is shown.
            const QAccessible::State c = i->state();
            s.selectable = c.selectable;
            s.selected = c.selected;
            s.checkable = c.checkable;
            s.checked = c.checked;
            s.disabled = c.disabled;
        }
        return s;
    }
    // These four must agree: if one of them still gave out the child, a tool could reach it a
    // second time beneath the box that already speaks for it.
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QStringList actionNames() const override
    {
        QAccessibleInterface* i = inner();
        return i && i->actionInterface() ? i->actionInterface()->actionNames() : QStringList();
    }
    void doAction(const QString& actionName) override
    {
        // The name goes to the child unchanged, which matches actionNames, where the list is the
        // child's own. Without a child or an action interface the call does nothing.
        if (QAccessibleInterface* i = inner(); i && i->actionInterface())
            i->actionInterface()->doAction(actionName);
    }
};

// A card with a tap action is a button to assistive technology, with its press action.
class CardAccessible final : public QAccessibleWidget {
public:
    explicit CardAccessible(AppCard* card)
        : QAccessibleWidget(card, card->isTappable() ? QAccessible::Button : QAccessible::Grouping)
    {
    }

    AppCard* card() const { return static_cast<AppCard*>(widget()); }
    // As with the pill, role and actions follow isTappable at the time of the query, so a card
    // that becomes tappable turns from a group into a button without a new interface.
    QAccessible::Role role() const override { return card()->isTappable() ? QAccessible::Button : QAccessible::Grouping; }
    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        if (card()->isTappable())
            names.prepend(pressAction());
        return names;
    }
    void doAction(const QString& actionName) override
    {
        if (actionName == pressAction() && card()->isTappable())
            card()->tap();
        else
            QAccessibleWidget::doAction(actionName);
    }
};

// A segment of a segmented choice is a button that is checked while its segment is the chosen one
// (the toolkit would call a checkable button of its own kind a check box).
class SegmentAccessible final : public QAccessibleWidget {
public:
    explicit SegmentAccessible(QAbstractButton* segment)
        : QAccessibleWidget(segment, QAccessible::Button)
    {
    }

    QAbstractButton* segment() const { return static_cast<QAbstractButton*>(widget()); }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        // The checked flag tells the segments apart; a segment is checkable even while none is
        // chosen.
        s.checkable = true;
        s.checked = segment()->isChecked();
        s.pressed = segment()->isDown();
        return s;
    }

    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        names.prepend(pressAction());
        return names;
    }

    void doAction(const QString& actionName) override
    {
        // click() emits the button's clicked signal, which the segmented choice turns into chosen.
        // The checked state read above changes when the owner calls setSelected, not through the
        // press itself. QAbstractButton::click does nothing on a disabled button.
        if (actionName == pressAction())
            segment()->click();
        else
            QAccessibleWidget::doAction(actionName);
    }
};

// A menu entry is a menu item that can be pressed; a divider only separates.
class MenuEntryAccessible final : public QAccessibleWidget {
public:
    // The role is settled here, from the item the entry holds when the interface is made; a
    // divider is a separator and gets no press action in actionNames.
    explicit MenuEntryAccessible(AppMenuEntry* entry)
        : QAccessibleWidget(entry, entry->item().divider ? QAccessible::Separator : QAccessible::MenuItem)
    {
    }

    AppMenuEntry* entry() const { return static_cast<AppMenuEntry*>(widget()); }

    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        if (!entry()->item().divider)
            names.prepend(pressAction());
        return names;
    }

    void doAction(const QString& actionName) override
    {
        if (actionName == pressAction())
            entry()->choose();
        else
            QAccessibleWidget::doAction(actionName);
    }
};

// Qt calls this with any object whose interface it needs, and takes ownership of what is returned.
// Null means the object is none of these, and Qt goes on to its other factories.
QAccessibleInterface* componentAccessible(const QString&, QObject* object)
{
    if (auto* card = qobject_cast<AppCard*>(object))
        return new CardAccessible(card);
    if (auto* entry = qobject_cast<AppMenuEntry*>(object))
        return new MenuEntryAccessible(entry);
    if (auto* menu = qobject_cast<AppMenuList*>(object))
        return new QAccessibleWidget(menu, QAccessible::PopupMenu);
    if (auto* choice = qobject_cast<AppSegmentedChoice*>(object))
        return new QAccessibleWidget(choice, QAccessible::Grouping);
    // Any button may reach this test, so its direct parent decides: a button elsewhere in the
    // window is not a segment and keeps Qt's own interface.
    if (auto* segment = qobject_cast<QAbstractButton*>(object); segment && qobject_cast<AppSegmentedChoice*>(segment->parent()))
        return new SegmentAccessible(segment);
    if (auto* target = qobject_cast<AppMinTapTarget*>(object))
        return new TapTargetAccessible(target);
    if (auto* pill = qobject_cast<AppPillFrame*>(object))
        return new PillAccessible(pill);
    if (auto* mark = qobject_cast<AppMark*>(object))
        return new MarkAccessible(mark);
    return nullptr;
}

} // namespace

void installComponentAccessibility()
{
    // A local static is initialized once, even when threads arrive together, so repeated calls do
    // not install the factory again. The lambda exists to give that initialization a value.
    static const bool installed = [] {
        QAccessible::installFactory(componentAccessible);
        return true;
    }();
    (void)installed;
}

} // namespace fc::ui
