#include "ui/components/access/component_accessibility.h"

#include "ui/components/app_card.h"
#include "ui/components/app_mark.h"
#include "ui/overlays/app_menu.h"
#include "ui/overlays/app_sheet.h"
#include "ui/components/app_min_tap_target.h"
#include "ui/components/app_pill.h"
#include "ui/components/app_segmented_choice.h"
#include "ui/components/stepper/app_stepper.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QLineEdit>
#include <QMainWindow>

#include <algorithm>
#include <typeinfo>
#include <utility>
#include <vector>

namespace fc::ui {

namespace {

// `text` without the glyphs of an icon font (private-use characters).
QString withoutGlyphs(QString text)
{
    text.removeIf([](QChar c) { return c.category() == QChar::Other_PrivateUse; });
    return text;
}

// A window as assistive technology walks it: while a sheet, dialog or menu is open, what the open
// overlay covers is left out, so a screen reader meets only the overlay (and a notice above it).
class LayeredWindowAccessible final : public QAccessibleWidget {
public:
    explicit LayeredWindowAccessible(QWidget* window)
        : QAccessibleWidget(window, qobject_cast<QMainWindow*>(window) ? QAccessible::Window : QAccessible::Client)
    {
    }

    int childCount() const override { return int(shownChildren().size()); }
    QAccessibleInterface* child(int index) const override
    {
        const QList<QAccessibleInterface*> shown = shownChildren();
        return index >= 0 && index < shown.size() ? shown[index] : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return int(shownChildren().indexOf(const_cast<QAccessibleInterface*>(child)));
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        QAccessibleInterface* at = QAccessibleWidget::childAt(x, y);
        return at && shownChildren().contains(at) ? at : nullptr;
    }

private:
    QList<QAccessibleInterface*> shownChildren() const
    {
        QList<QAccessibleInterface*> shown;
        const int count = QAccessibleWidget::childCount();
        for (int i = 0; i < count; ++i) {
            QAccessibleInterface* child = QAccessibleWidget::child(i);
            auto* widget = child ? qobject_cast<QWidget*>(child->object()) : nullptr;
            if (child && !(widget && isBehindModalLayer(widget)))
                shown << child;
        }
        return shown;
    }
};

// A window whose closest class of the toolkit is a plain widget or a main window: one the toolkit
// presents as a bare container, which the layered window stands in for.
bool isPlainWindow(QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget || !widget->isWindow())
        return false;
    if (qobject_cast<QMainWindow*>(widget))
        return true;
    for (const QMetaObject* kind = widget->metaObject(); kind; kind = kind->superClass()) {
        if (kind->className()[0] == 'Q')
            return kind == &QWidget::staticMetaObject;
    }
    return false;
}


class PillAccessible final : public AppAccessibleWidget {
public:
    explicit PillAccessible(AppPillFrame* pill)
        : AppAccessibleWidget(pill, pill->isButton() ? QAccessible::Button : QAccessible::StaticText, pill->look().label)
    {
    }

    AppPillFrame* pill() const { return static_cast<AppPillFrame*>(widget()); }
    bool oneOf() const { return pill()->isButton() && pill()->isAnnouncedChoice(); }
    bool chosen() const { return oneOf() && pill()->announcedSelected(); }

    QAccessible::Role role() const override
    {
        if (!pill()->isButton())
            return QAccessible::StaticText;
        return oneOf() ? QAccessible::RadioButton : QAccessible::Button;
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        if (oneOf()) {
            s.checkable = true;
            s.checked = chosen();
        } else if (pill()->isButton() && pill()->announcedSelected()) {
            s.selectable = true;
            s.selected = true;
        }
        return s;
    }

    QStringList actionNames() const override
    {
        return offeredActions(pill(), pill()->isButton() ? QStringList{pressAction()} : QStringList(), !chosen());
    }

    void doAction(const QString& actionName) override
    {
        if (actionName == pressAction() && pill()->isButton() && pill()->isEnabled() && !chosen())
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

// A decoration: no role, no name, no actions, hidden from the tree's meaning.
class DecorationAccessible final : public QAccessibleWidget {
public:
    explicit DecorationAccessible(QWidget* widget)
        : QAccessibleWidget(widget, QAccessible::NoRole)
    {
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.invisible = true;
        s.focusable = false;
        return s;
    }
    QString text(QAccessible::Text) const override { return {}; }
    QStringList actionNames() const override { return {}; }
    void doAction(const QString&) override {}
};

constexpr char kDecorative[] = "fcDecorative";
constexpr char kSliderValue[] = "fcSliderValue";

// What a slider presented by setAccessibleSlider says and does, kept beside it (the widget's
// property names it).
class SliderPresentation final : public QObject {
public:
    explicit SliderPresentation(QWidget* slider)
        : QObject(slider)
    {
    }
    AccessibleValue value;
    std::function<void(double)> moveTo;
};

SliderPresentation* presentationOf(const QWidget* widget)
{
    return static_cast<SliderPresentation*>(widget->property(kSliderValue).value<QObject*>());
}

// A control drawn as a slider: its value and range as numbers, its value as said as its
// description; stepping it is the arrow keys' business.
class SliderAccessible final : public AppAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit SliderAccessible(QWidget* widget)
        : AppAccessibleWidget(widget, QAccessible::Slider)
    {
    }

    AccessibleValue shown() const
    {
        const SliderPresentation* presentation = presentationOf(widget());
        return presentation ? presentation->value : AccessibleValue{};
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // Without a value a disabled slider lists no increase or decrease: the bridge adds both to
        // any control with a value and answers them with success.
        if (type == QAccessible::ValueInterface)
            return widget()->isEnabled() && assistiveActionsReach(widget()) ? static_cast<QAccessibleValueInterface*>(this) : nullptr;
        return AppAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value || (t == QAccessible::Description && !shown().text.isEmpty()))
            return shown().text;
        return QAccessibleWidget::text(t);
    }
    QStringList actionNames() const override { return offeredActions(widget(), {increaseAction(), decreaseAction()}); }
    void doAction(const QString& actionName) override
    {
        if (!widget()->isEnabled())
            return;
        if (actionName == setFocusAction()) {
            QAccessibleWidget::doAction(actionName);
            return;
        }
        if (actionName != increaseAction() && actionName != decreaseAction())
            return;
        QKeyEvent press(QEvent::KeyPress, actionName == increaseAction() ? Qt::Key_Right : Qt::Key_Left, Qt::NoModifier);
        QCoreApplication::sendEvent(widget(), &press);
    }

    QVariant currentValue() const override { return shown().current; }
    QVariant maximumValue() const override { return shown().maximum; }
    QVariant minimumValue() const override { return shown().minimum; }
    QVariant minimumStepSize() const override { return shown().step; }
    void setCurrentValue(const QVariant& value) override
    {
        const SliderPresentation* presentation = presentationOf(widget());
        if (!widget()->isEnabled() || !presentation || !presentation->moveTo)
            return;
        const AccessibleValue now = presentation->value;
        presentation->moveTo(std::clamp(value.toDouble(), now.minimum, std::max(now.minimum, now.maximum)));
    }
};

// The tap target and its child are one node: the box speaks with the child's role, name, state and
// actions, and shows no children of its own.
class TapTargetAccessible final : public AppAccessibleWidget {
public:
    explicit TapTargetAccessible(AppMinTapTarget* target)
        : AppAccessibleWidget(target)
    {
    }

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
            const QAccessible::State c = i->state();
            s.selectable = c.selectable;
            s.selected = c.selected;
            s.checkable = c.checkable;
            s.checked = c.checked;
            s.disabled = c.disabled;
        }
        return s;
    }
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
        if (QAccessibleInterface* i = inner(); i && i->actionInterface())
            i->actionInterface()->doAction(actionName);
    }
};

// A plain widget (a frame, a scroll area's viewport, the box of a slider) reports the focus only
// while it holds it itself. The toolkit's rule reads the focus of the widget it hands its focus on
// to (its focus proxy), so a list's viewport or a slider's box would report the focus beside the
// control that has it, and a screen reader would read an unnamed filler there.
class PlainWidgetAccessible final : public AppAccessibleWidget {
public:
    explicit PlainWidgetAccessible(QWidget* widget)
        : AppAccessibleWidget(widget)
    {
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.focused = s.focused && QApplication::focusWidget() == widget();
        return s;
    }
};

// A card with a tap action is a button to assistive technology, with its press action.
class CardAccessible final : public AppAccessibleWidget {
public:
    explicit CardAccessible(AppCard* card)
        : AppAccessibleWidget(card, card->isTappable() ? QAccessible::Button : QAccessible::Grouping)
    {
    }

    AppCard* card() const { return static_cast<AppCard*>(widget()); }
    QAccessible::Role role() const override { return card()->isTappable() ? QAccessible::Button : QAccessible::Grouping; }
    QStringList actionNames() const override
    {
        return offeredActions(card(), card()->isTappable() ? QStringList{pressAction()} : QStringList());
    }
    void doAction(const QString& actionName) override
    {
        if (actionName == pressAction() && card()->isTappable() && card()->isEnabled())
            card()->tap();
        else
            QAccessibleWidget::doAction(actionName);
    }
};

// A segment of a segmented choice is one of its choices: a radio button, checked while its segment
// is the chosen one (the toolkit would call a checkable button of its own kind a check box).
class SegmentAccessible final : public AppAccessibleWidget {
public:
    explicit SegmentAccessible(QAbstractButton* segment)
        : AppAccessibleWidget(segment, QAccessible::RadioButton)
    {
    }

    QAbstractButton* segment() const { return static_cast<QAbstractButton*>(widget()); }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.checkable = true;
        s.checked = segment()->isChecked();
        s.pressed = segment()->isDown();
        return s;
    }

    // The chosen segment is chosen already: pressing it would change nothing.
    QStringList actionNames() const override { return offeredActions(segment(), {pressAction()}, !segment()->isChecked()); }

    void doAction(const QString& actionName) override
    {
        if (actionName == pressAction() && segment()->isEnabled() && !segment()->isChecked())
            segment()->click();
        else
            QAccessibleWidget::doAction(actionName);
    }
};

// A stepper's minus or plus is a button that steps once when pressed.
class StepButtonAccessible final : public AppAccessibleWidget {
public:
    explicit StepButtonAccessible(AppStepButton* button)
        : AppAccessibleWidget(button, QAccessible::Button)
    {
    }

    AppStepButton* button() const { return static_cast<AppStepButton*>(widget()); }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.disabled = s.disabled || !button()->isStepEnabled();
        return s;
    }
    QStringList actionNames() const override { return offeredActions(button(), {pressAction()}, button()->isStepEnabled()); }
    void doAction(const QString& actionName) override
    {
        if (actionName == pressAction() && button()->isEnabled())
            button()->press();
        else if (actionName == setFocusAction())
            QAccessibleWidget::doAction(actionName);
    }
};

// A stepper is a spin button: named by its label, its value's text as its description, its value
// within its range as numbers, and increase and decrease actions that step once and commit, as a tap
// on plus or minus does. Only the directions it can step in are offered, and without either it is
// disabled and offers no value (the bridge would answer an increase of any control with a value).
class StepperAccessible final : public AppAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit StepperAccessible(AppStepper* stepper)
        : AppAccessibleWidget(stepper, QAccessible::SpinBox)
    {
    }

    AppStepper* stepper() const { return static_cast<AppStepper*>(widget()); }
    bool canIncrease() const { return bool(stepper()->config().onIncrement); }
    bool canDecrease() const { return bool(stepper()->config().onDecrement); }
    bool steps() const { return stepper()->isEnabled() && (canIncrease() || canDecrease()); }
    AppStepperRange range() const { return stepper()->config().range.value_or(AppStepperRange{}); }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ValueInterface)
            return steps() && stepper()->config().range && assistiveActionsReach(stepper()) ? static_cast<QAccessibleValueInterface*>(this)
                                                                                              : nullptr;
        return AppAccessibleWidget::interface_cast(type);
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.disabled = !steps();
        return s;
    }
    QStringList actionNames() const override
    {
        QStringList acts;
        if (canIncrease())
            acts << increaseAction();
        if (canDecrease())
            acts << decreaseAction();
        return offeredActions(stepper(), acts);
    }
    QString localizedActionDescription(const QString& name) const override
    {
        const StepperSemantics said = stepper()->semantics();
        if (name == increaseAction() && said.increasedValue)
            return *said.increasedValue;
        if (name == decreaseAction() && said.decreasedValue)
            return *said.decreasedValue;
        return QAccessibleWidget::localizedActionDescription(name);
    }
    void doAction(const QString& name) override
    {
        if (!stepper()->isEnabled())
            return;
        if (name == increaseAction())
            stepper()->accessibleIncrease();
        else if (name == decreaseAction())
            stepper()->accessibleDecrease();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    QVariant currentValue() const override { return range().value; }
    QVariant maximumValue() const override { return range().maximum; }
    QVariant minimumValue() const override { return range().minimum; }
    QVariant minimumStepSize() const override { return range().step; }
    // A stepper moves a step at a time, each step committed: a value set from outside is not one of
    // its moves.
    void setCurrentValue(const QVariant&) override {}
};

// A menu entry is a menu item that can be pressed; a divider only separates.
class MenuEntryAccessible final : public AppAccessibleWidget {
public:
    explicit MenuEntryAccessible(AppMenuEntry* entry)
        : AppAccessibleWidget(entry, entry->item().divider ? QAccessible::Separator : QAccessible::MenuItem)
    {
    }

    AppMenuEntry* entry() const { return static_cast<AppMenuEntry*>(widget()); }

    QStringList actionNames() const override
    {
        return offeredActions(entry(), entry()->item().divider ? QStringList() : QStringList{pressAction()});
    }

    void doAction(const QString& actionName) override
    {
        if (actionName == pressAction() && !entry()->item().divider && entry()->isEnabled())
            entry()->choose();
        else
            QAccessibleWidget::doAction(actionName);
    }
};

constexpr char kRole[] = "fcAccessibleRole";
constexpr char kPressRole[] = "fcAccessiblePressRole";

// A row or card that acts on a click and on Return: its press is a Return key, as the keyboard's.
class PressableAccessible final : public AppAccessibleWidget {
public:
    explicit PressableAccessible(QWidget* widget)
        : AppAccessibleWidget(widget, static_cast<QAccessible::Role>(widget->property(kPressRole).toInt()))
    {
    }
    QStringList actionNames() const override { return offeredActions(widget(), {pressAction()}); }
    void doAction(const QString& actionName) override
    {
        if (actionName != pressAction()) {
            QAccessibleWidget::doAction(actionName);
            return;
        }
        pressWithReturn(widget());
    }
    QStringList keyBindingsForAction(const QString& actionName) const override
    {
        return actionName == pressAction() ? QStringList{QStringLiteral("Return")} : QStringList();
    }
};

// Any button of the application: its press (and a checkable one's toggle) is a click; a checkable
// one is a check box, or a radio button when it is one of a choice of several. What it is, is read
// when asked, so a button made checkable after assistive technology first met it still answers so.
class ButtonAccessible final : public AppAccessibleWidget {
public:
    explicit ButtonAccessible(QAbstractButton* button)
        : AppAccessibleWidget(button, QAccessible::Button)
    {
    }

    QAbstractButton* button() const { return static_cast<QAbstractButton*>(widget()); }
    bool oneOf() const
    {
        if (const QVariant chosen = button()->property(kRole); chosen.isValid())
            return chosen.toInt() == QAccessible::RadioButton;
        return button()->autoExclusive() || (button()->group() && button()->group()->exclusive());
    }

    QAccessible::Role role() const override
    {
        if (const QVariant chosen = button()->property(kRole); chosen.isValid())
            return static_cast<QAccessible::Role>(chosen.toInt());
        if (!button()->isCheckable())
            return QAccessible::Button;
        return oneOf() ? QAccessible::RadioButton : QAccessible::CheckBox;
    }

    // Named by its label; an icon-only button (its text an icon font's glyph) by its tooltip.
    QString text(QAccessible::Text t) const override
    {
        QString said = QAccessibleWidget::text(t);
        if (t == QAccessible::Name && said.isEmpty()) {
            said = withoutGlyphs(button()->text()).remove(QLatin1Char('&')).trimmed();
            if (said.isEmpty())
                said = button()->toolTip();
        }
        if (t == QAccessible::Description && said == text(QAccessible::Name))
            return {};
        return said;
    }

    // A checkable button shown as an item of a list is selected, not checked.
    bool selectsItem() const
    {
        const QAccessible::Role shown = role();
        return shown == QAccessible::ListItem || shown == QAccessible::PageTab || shown == QAccessible::TreeItem;
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        if (selectsItem()) {
            s.selectable = true;
            s.selected = button()->isChecked();
        } else {
            s.checkable = button()->isCheckable();
            s.checked = button()->isChecked();
        }
        s.pressed = button()->isDown();
        return s;
    }

    // The one-of choice already chosen: pressing it again would change nothing.
    bool chosen() const { return button()->isCheckable() && button()->isChecked() && role() == QAccessible::RadioButton; }

    QStringList actionNames() const override
    {
        QStringList acts;
        if (!button()->isCheckable() || selectsItem())
            acts = {pressAction()};
        else // a check box's first action is its toggle; a one-of choice is pressed
            acts = oneOf() ? QStringList{pressAction(), toggleAction()} : QStringList{toggleAction(), pressAction()};
        return offeredActions(button(), acts, !chosen());
    }

    void doAction(const QString& actionName) override
    {
        if ((actionName == pressAction() || actionName == toggleAction()) && button()->isEnabled() && !chosen())
            button()->click();
        else if (actionName == setFocusAction())
            QAccessibleWidget::doAction(actionName);
    }

    QStringList keyBindingsForAction(const QString& actionName) const override
    {
        if (actionName != pressAction() && actionName != toggleAction())
            return {};
        const QKeySequence shortcut = button()->shortcut();
        return shortcut.isEmpty() ? QStringList{QStringLiteral("Space")} : QStringList{shortcut.toString(QKeySequence::NativeText)};
    }
};

// A button with a menu of the toolkit's opens it; the toolkit's own interface offers that.
bool opensToolkitMenu(QAbstractButton* button)
{
    if (auto* push = qobject_cast<QPushButton*>(button))
        return push->menu() != nullptr;
    if (auto* tool = qobject_cast<QToolButton*>(button))
        return tool->menu() != nullptr || tool->defaultAction() != nullptr;
    return false;
}

// The factories screens and components added, asked before the shared rules.
std::vector<QAccessible::InterfaceFactory>& addedFactories()
{
    static std::vector<QAccessible::InterfaceFactory> added;
    return added;
}

// A label that shows only glyphs of an icon font (private-use characters) is an icon, not text a
// screen reader should read out.
bool isGlyphLabel(QObject* object)
{
    auto* label = qobject_cast<QLabel*>(object);
    if (!label || label->text().trimmed().isEmpty())
        return false;
    for (const QChar c : label->text()) {
        if (!c.isSpace() && c.category() != QChar::Other_PrivateUse)
            return false;
    }
    return true;
}

QAccessibleInterface* componentAccessible(const QString& key, QObject* object)
{
    if (object && object->isWidgetType() && (object->property(kDecorative).toBool() || isGlyphLabel(object)))
        return new DecorationAccessible(static_cast<QWidget*>(object));
    if (object && object->isWidgetType() && object->property(kPressRole).isValid())
        return new PressableAccessible(static_cast<QWidget*>(object));
    if (object && object->isWidgetType() && object->property(kSliderValue).isValid())
        return new SliderAccessible(static_cast<QWidget*>(object));
    if (auto* card = qobject_cast<AppCard*>(object))
        return new CardAccessible(card);
    if (auto* entry = qobject_cast<AppMenuEntry*>(object))
        return new MenuEntryAccessible(entry);
    if (auto* step = qobject_cast<AppStepButton*>(object))
        return new StepButtonAccessible(step);
    if (auto* stepper = qobject_cast<AppStepper*>(object))
        return new StepperAccessible(stepper);
    if (auto* menu = qobject_cast<AppMenuList*>(object))
        return new QAccessibleWidget(menu, QAccessible::PopupMenu);
    if (auto* choice = qobject_cast<AppSegmentedChoice*>(object))
        return new QAccessibleWidget(choice, QAccessible::Grouping);
    if (auto* segment = qobject_cast<QAbstractButton*>(object); segment && qobject_cast<AppSegmentedChoice*>(segment->parent()))
        return new SegmentAccessible(segment);
    if (auto* target = qobject_cast<AppMinTapTarget*>(object))
        return new TapTargetAccessible(target);
    if (auto* pill = qobject_cast<AppPillFrame*>(object))
        return new PillAccessible(pill);
    if (auto* mark = qobject_cast<AppMark*>(object))
        return new MarkAccessible(mark);
    if (auto* button = qobject_cast<QAbstractButton*>(object); button && !opensToolkitMenu(button))
        return new ButtonAccessible(button);
    if (isPlainWindow(object))
        return new LayeredWindowAccessible(static_cast<QWidget*>(object));
    // Asked for a widget's plainest class once none of its own classes has an interface: where the
    // toolkit would present it as a plain widget.
    if (object && object->isWidgetType() && key == QLatin1String("QWidget"))
        return new PlainWidgetAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

QAccessibleInterface* applicationAccessible(const QString& key, QObject* object)
{
    const auto& added = addedFactories();
    for (auto factory = added.rbegin(); factory != added.rend(); ++factory) {
        if (QAccessibleInterface* made = (*factory)(key, object))
            return made;
    }
    return componentAccessible(key, object);
}

} // namespace

bool assistiveActionsReach(const QWidget* widget)
{
    return widget && !isBehindModalLayer(widget);
}

void* AppAccessibleWidget::interface_cast(QAccessible::InterfaceType type)
{
    if ((type == QAccessible::ActionInterface || type == QAccessible::ValueInterface) && !assistiveActionsReach(widget()))
        return nullptr;
    return QAccessibleWidget::interface_cast(type);
}

void markDecorative(QWidget* widget)
{
    installComponentAccessibility();
    widget->setProperty(kDecorative, true);
    widget->setFocusPolicy(Qt::NoFocus);
    refreshAccessible(widget);
}

void setAccessibleSlider(QWidget* widget, const AccessibleValue& value, std::function<void(double)> moveTo)
{
    installComponentAccessibility();
    SliderPresentation* presentation = presentationOf(widget);
    const bool first = !presentation;
    if (first) {
        presentation = new SliderPresentation(widget);
        widget->setProperty(kSliderValue, QVariant::fromValue<QObject*>(presentation));
    }
    if (moveTo)
        presentation->moveTo = std::move(moveTo);
    if (!first && presentation->value == value)
        return;
    const AccessibleValue before = std::exchange(presentation->value, value);
    if (first)
        refreshAccessible(widget);
    if (!QAccessible::isActive())
        return;
    if (first || before.current != value.current) {
        QAccessibleValueChangeEvent changed(widget, value.current);
        QAccessible::updateAccessibility(&changed);
    }
    if (first || before.text != value.text) {
        QAccessibleEvent described(widget, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&described);
    }
}

QStringList offeredActions(const QWidget* widget, const QStringList& acts, bool canAct)
{
    if (!widget->isEnabled())
        return {};
    QStringList names = canAct ? acts : QStringList();
    if (widget->focusPolicy() != Qt::NoFocus)
        names << QAccessibleActionInterface::setFocusAction();
    return names;
}

QAction* addLeadingIcon(QLineEdit* field, const QIcon& icon)
{
    QAction* action = field->addAction(icon, QLineEdit::LeadingPosition);
    for (QObject* shown : action->associatedObjects()) {
        if (auto* button = qobject_cast<QWidget*>(shown); button && button != field) {
            markDecorative(button);
            button->setAttribute(Qt::WA_TransparentForMouseEvents);
        }
    }
    return action;
}

namespace {

// Stands in for the interface an object does not have while heldAccessible looks for one.
class AbsentAccessible final : public QAccessibleObject {
public:
    using QAccessibleObject::QAccessibleObject;
    QAccessibleInterface* parent() const override { return nullptr; }
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text) const override { return {}; }
    QAccessible::Role role() const override { return QAccessible::NoRole; }
    QAccessible::State state() const override { return {}; }
};

QObject* g_lookingFor = nullptr;
bool g_absent = false;

// Asked first while heldAccessible looks: the toolkit asks the factories only for an object it
// holds no interface for.
QAccessibleInterface* absentAccessible(const QString&, QObject* object)
{
    if (object != g_lookingFor)
        return nullptr;
    g_absent = true;
    return new AbsentAccessible(object);
}

} // namespace

QAccessibleInterface* heldAccessible(QObject* object)
{
    if (!object)
        return nullptr;
    g_lookingFor = object;
    g_absent = false;
    QAccessible::installFactory(absentAccessible);
    QAccessibleInterface* held = QAccessible::queryAccessibleInterface(object);
    QAccessible::removeFactory(absentAccessible);
    g_lookingFor = nullptr;
    if (!g_absent)
        return held;
    if (held)
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(held));
    return nullptr;
}

void refreshAccessible(QWidget* widget)
{
    // The toolkit makes a widget's interface for the events it sends while the widget is made (a name
    // set, a model given) whether or not anything listens.
    QAccessibleInterface* made = heldAccessible(widget);
    if (!made)
        return;
    // What the factories make of the widget now, asked as the toolkit asks them: by each class name
    // from the widget's own up.
    QAccessibleInterface* wanted = nullptr;
    for (const QMetaObject* kind = widget->metaObject(); kind && !wanted; kind = kind->superClass())
        wanted = applicationAccessible(QString::fromLatin1(kind->className()), widget);
    if (!wanted)
        return;
    const bool stale = typeid(*wanted) != typeid(*made);
    // Interfaces end only through the toolkit's registry, which owns them once registered.
    QAccessible::deleteAccessibleInterface(QAccessible::registerAccessibleInterface(wanted));
    if (stale)
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

void setAccessibleRole(QWidget* widget, QAccessible::Role role)
{
    installComponentAccessibility();
    widget->setProperty(kRole, static_cast<int>(role));
    refreshAccessible(widget);
}

void pressWithReturn(QWidget* widget)
{
    if (!widget->isEnabled())
        return;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &release);
}

void setAccessiblePressable(QWidget* widget, QAccessible::Role role)
{
    installComponentAccessibility();
    widget->setProperty(kPressRole, static_cast<int>(role));
    refreshAccessible(widget);
}

void addAccessibleFactory(QAccessible::InterfaceFactory factory)
{
    installComponentAccessibility();
    auto& added = addedFactories();
    if (std::find(added.begin(), added.end(), factory) == added.end())
        added.push_back(factory);
}

void installComponentAccessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory(applicationAccessible);
        return true;
    }();
    (void)installed;
}

} // namespace fc::ui
