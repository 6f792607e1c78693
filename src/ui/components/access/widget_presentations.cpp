/*
 * Marks widgets through dynamic properties and builds the accessible interface that each mark
 * calls for. The setters write the property first and ask for a refresh afterwards, because
 * presentedAccessible picks the interface from what the properties say at that moment. A slider's
 * value and move callback live in a QObject owned by the widget: setAccessibleSlider fills it, and
 * the interface reads it again on every query. Presses and steps requested by assistive technology
 * become key events sent to the widget, so they run its own keyboard handling.
 */
#include "ui/components/access/widget_presentations.h"

#include "ui/components/access/component_accessibility.h"

#include <QAccessibleWidget>
#include <QAction>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>
#include <utility>

namespace fc::ui {

namespace {

// A decoration: no role, no name, no actions, hidden from the tree's meaning.
class DecorationAccessible final : public QAccessibleWidget {
public:
    explicit DecorationAccessible(QWidget* widget)
        : QAccessibleWidget(widget, QAccessible::NoRole)
    {
    }

    QAccessible::State state() const override
    {
        // Starts from the widget's real state and overrides just these flags, so the widget may be
        // visible on screen and still be reported as invisible.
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
constexpr char kPressRole[] = "fcAccessiblePressRole";

// What a slider presented by setAccessibleSlider says and does, kept beside it (the widget's
// property names it).
class SliderPresentation final : public QObject {
public:
    // The slider is the QObject parent, so the presentation is deleted together with it and needs
    // no cleanup elsewhere.
    explicit SliderPresentation(QWidget* slider)
        : QObject(slider)
    {
    }
    AccessibleValue value;
    std::function<void(double)> moveTo;
};

SliderPresentation* presentationOf(const QWidget* widget)
{
    // An unset property converts to a null pointer, which is how callers recognise a widget not
    // yet presented as a slider. The static cast relies on setAccessibleSlider storing nothing but
    // a SliderPresentation under this key.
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

    // Falls back to a default AccessibleValue when no presentation exists, so the getters below
    // need no null check.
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
        // The value is answered with the spoken text even when that is empty; the description is
        // replaced only by a non-empty text, otherwise the widget's own description stands.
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
        // Increase maps to Right and decrease to Left. The size of the step is decided by the
        // widget's key handler, so a widget presented this way must handle both keys.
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
        // std::clamp needs its lower bound not to exceed the upper one, and the inner max
        // guarantees that: with minimum 0 and maximum -1 the range becomes 0 to 0, so a request
        // for 5 moves to 0.
        presentation->moveTo(std::clamp(value.toDouble(), now.minimum, std::max(now.minimum, now.maximum)));
    }
};

// A row or card that acts on a click and on Return: its press is a Return key, as the keyboard's.
class PressableAccessible final : public AppAccessibleWidget {
public:
    // The role is read once, here, so kPressRole must be set before the interface is created.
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

// A label that shows only glyphs of an icon font (private-use characters) is an icon, not text a
// screen reader should read out.
bool isGlyphLabel(QObject* object)
{
    auto* label = qobject_cast<QLabel*>(object);
    // Blank labels are excluded first; otherwise the loop would find no offending character and
    // report them as icons.
    if (!label || label->text().trimmed().isEmpty())
        return false;
    // One ordinary character is enough to make the label text: U+E001 alone counts as an icon,
    // while U+E001 followed by "Play" fails at the "P".
    for (const QChar c : label->text()) {
        if (!c.isSpace() && c.category() != QChar::Other_PrivateUse)
            return false;
    }
    return true;
}

} // namespace

QAccessibleInterface* presentedAccessible(QObject* object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    if (widget->property(kDecorative).toBool() || isGlyphLabel(widget))
        return new DecorationAccessible(widget);
    // Tested with isValid rather than by value, so a stored role counts as a mark whatever its
    // number, zero included.
    if (widget->property(kPressRole).isValid())
        return new PressableAccessible(widget);
    if (widget->property(kSliderValue).isValid())
        return new SliderAccessible(widget);
    return nullptr;
}

void markDecorative(QWidget* widget)
{
    installComponentAccessibility();
    widget->setProperty(kDecorative, true);
    widget->setFocusPolicy(Qt::NoFocus);
    refreshAccessible(widget);
}

// The first call creates the presentation, refreshes the interface and announces both value and
// description. Later calls announce only what differs: going from 3 to 4 with the same text sends
// a value change alone, and a new maximum with the same current value and text is stored without
// an event.
void setAccessibleSlider(QWidget* widget, const AccessibleValue& value, std::function<void(double)> moveTo)
{
    installComponentAccessibility();
    SliderPresentation* presentation = presentationOf(widget);
    const bool first = !presentation;
    if (first) {
        presentation = new SliderPresentation(widget);
        widget->setProperty(kSliderValue, QVariant::fromValue<QObject*>(presentation));
    }
    // An empty callback keeps the earlier one, so later calls may pass just a value.
    if (moveTo)
        presentation->moveTo = std::move(moveTo);
    if (!first && presentation->value == value)
        return;
    // The new value is stored before any event goes out, because a listener may query the
    // interface while handling it. It is also stored when accessibility is inactive, so an
    // interface created later reads the current state.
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

QAction* addLeadingIcon(QLineEdit* field, const QIcon& icon)
{
    QAction* action = field->addAction(icon, QLineEdit::LeadingPosition);
    for (QObject* shown : action->associatedObjects()) {
        // The action is associated with the field as well as with its icon button. Skipping the
        // field matters: marking it decorative would take away its focus and hide it from
        // assistive technology.
        if (auto* button = qobject_cast<QWidget*>(shown); button && button != field) {
            markDecorative(button);
            button->setAttribute(Qt::WA_TransparentForMouseEvents);
        }
    }
    return action;
}

// sendEvent delivers synchronously, so the widget has handled both the press and the release when
// this returns. Disabled widgets are turned away here, which is why PressableAccessible does no
// check of its own.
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

} // namespace fc::ui
