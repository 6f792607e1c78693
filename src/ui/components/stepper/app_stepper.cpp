/*
 * Draws a minus and a plus button around a value widget and presents them to assistive technology.
 * AppStepper keeps the config and hands its callbacks to the buttons in apply(); each button
 * passes them to its StepHold, where having a step action is what makes the button enabled. Taps,
 * keys and accessibility actions step once and then commit, while a long press steps repeatedly
 * and commits at its end. The accessible classes at the bottom keep no state and read the widgets
 * each time they are asked.
 */
#include "ui/components/stepper/app_stepper.h"

#include "ui/components/access/component_accessibility.h"
#include "ui/components/icons.h"
#include "ui/components/theme_scope.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace fc::ui {

namespace {
constexpr int kButtonSize = 40;
constexpr int kIconSize = 20;
constexpr double kGhostDisabled = 0.38, kFilledDisabled = 0.55;
} // namespace

// The hold starts without a step or a commit, so the button is disabled until setOnPressed gives
// it an action.
AppStepButton::AppStepButton(Scheduler& scheduler, char16_t icon, AppStepperTone tone, QWidget* parent)
    : QWidget(parent)
    , m_scheduler(scheduler)
    , m_icon(icon)
    , m_tone(tone)
    , m_hold(scheduler, {}, {})
{
    installComponentAccessibility();
    setFixedSize(kMinTapTarget, kMinTapTarget);
}

void AppStepButton::press()
{
    if (m_hold.enabled())
        m_hold.tap();
}

void AppStepButton::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) {
        // Returning without the base class keeps the key here, even when the button is disabled,
        // so Return does not travel on to a parent. Other keys go to QWidget, which lets them
        // pass.
        press();
        return;
    }
    QWidget::keyPressEvent(event);
}

void AppStepButton::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    // paintEvent draws the focus ring from hasFocus(), so gaining or losing the focus needs a
    // repaint.
    update();
}

void AppStepButton::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    update();
}

// Removal stops a hold without a commit: StepHold's timer goes with it.
AppStepButton::~AppStepButton() = default;

void AppStepButton::setOnPressed(std::function<void()> onPressed)
{
    // An empty action during a hold ends it inside this call, and the commit runs before setStep
    // returns.
    m_hold.setStep(std::move(onPressed));
    setCursor(m_hold.enabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
}

void AppStepButton::setTooltip(const std::optional<QString>& tooltip)
{
    // Without a tooltip both the tip and the accessible name are cleared, so no earlier text
    // lingers.
    setToolTip(tooltip.value_or(QString()));
    setAccessibleName(tooltip.value_or(QString()));
}

void AppStepButton::paintEvent(QPaintEvent*)
{
    const ColorScheme& c = themeOf(this).colors;
    const bool enabled = m_hold.enabled();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The circle is centred in the larger tap target: (48 - 40) / 2 leaves 4 pixels on each side,
    // which still take clicks.
    const QRectF circle((width() - kButtonSize) / 2.0, (height() - kButtonSize) / 2.0, kButtonSize, kButtonSize);
    quint32 icon = 0;
    if (m_tone == AppStepperTone::ghost) {
        p.setBrush(Qt::NoBrush);
        // The outline is 1 wide and drawn centred on its path, so the half-pixel inset below keeps
        // it within the 40 pixel circle.
        p.setPen(QPen(QColor::fromRgba(enabled ? c.outlineVariant : withOpacity(c.outlineVariant, kGhostDisabled)), 1));
        p.drawEllipse(circle.adjusted(0.5, 0.5, -0.5, -0.5));
        icon = enabled ? c.onSurfaceVariant : withOpacity(c.onSurfaceVariant, kGhostDisabled);
    } else {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(enabled ? c.surfaceContainerHigh : withOpacity(c.surfaceContainerHighest, kFilledDisabled)));
        p.drawEllipse(circle);
        icon = enabled ? c.onSurface : withOpacity(c.onSurfaceVariant, kFilledDisabled);
    }
    // m_pressed lasts until the release, even if a step during the hold removes the action;
    // testing enabled as well drops the highlight at once.
    if (m_pressed && enabled) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(withOpacity(c.onSurface, 0.12)));
        p.drawEllipse(circle);
    }
    paintIcon(p, circle, m_icon, kIconSize, icon);
    if (hasFocus()) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor::fromRgba(themeOf(this).accent.accentText), 2));
        // The ring's path has radius 22 and its pen adds 1, so it reaches 23 of the 24 pixels from
        // the centre to the edge and is not cut off.
        p.drawEllipse(circle.adjusted(-2, -2, 2, 2));
    }
}

void AppStepButton::mousePressEvent(QMouseEvent* event)
{
    // A press on a disabled button leaves m_pressed false, so its release does nothing either,
    // even if an action arrives in between.
    if (event->button() != Qt::LeftButton || !m_hold.enabled())
        return;
    m_pressed = true;
    update();
    // Nothing steps on the press itself. A release within 500 ms makes it a tap; otherwise this
    // timer starts the hold.
    m_longPress = m_scheduler.singleShot(kLongPressDelay, [this] {
        m_longPress.reset();
        m_hold.startHold();
    });
}

void AppStepButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_pressed)
        return;
    m_pressed = false;
    update();
    if (m_longPress) { // released before the long press was recognised: a tap
        m_longPress.reset();
        m_hold.tap();
        return;
    }
    // endHold does nothing when the hold has already ended, as it does when the action is taken
    // away, so the commit is not run a second time.
    m_hold.endHold();
}

// The buttons read their tone from m_config, since the parameter has been moved from by then;
// m_config must therefore stay declared before them. Tone, gap and value widths are read only in
// this constructor, and a later setConfig does not lay them out again.
AppStepper::AppStepper(Scheduler& scheduler, QWidget* value, AppStepperConfig config, QWidget* parent)
    : QWidget(parent)
    , m_config(std::move(config))
    , m_minus(new AppStepButton(scheduler, icons::kRemove, m_config.tone, this))
    , m_plus(new AppStepButton(scheduler, icons::kAdd, m_config.tone, this))
    , m_value(value)
{
    installComponentAccessibility(); // a spin button to screen readers
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(qRound(m_config.gap));
    row->addWidget(m_minus);
    // The stepper becomes the value widget's parent and so deletes it with itself.
    value->setParent(this);
    // Without a width the value gets the stretch and takes the room between the buttons. With
    // either width set it gets none, and the stepper as a whole is fixed in size; valueWidth wins
    // when both are given.
    row->addWidget(value, m_config.valueWidth || m_config.minValueWidth ? 0 : 1, Qt::AlignCenter);
    row->addWidget(m_plus);
    if (m_config.valueWidth)
        value->setFixedWidth(qRound(*m_config.valueWidth));
    else if (m_config.minValueWidth)
        value->setMinimumWidth(qRound(*m_config.minValueWidth));
    setSizePolicy(m_config.valueWidth || m_config.minValueWidth ? QSizePolicy::Fixed : QSizePolicy::Expanding, QSizePolicy::Fixed);
    apply();
    refreshAccessible(this);
}

void AppStepper::setButtonsTakeFocus(bool on)
{
    // Reached with Tab (a click leaves no focus ring behind).
    for (AppStepButton* button : {m_minus, m_plus})
        button->setFocusPolicy(on ? Qt::TabFocus : Qt::NoFocus);
}

void AppStepper::setConfig(AppStepperConfig config)
{
    m_config = std::move(config);
    apply();
}

void AppStepper::apply()
{
    // Commits go in before the step actions: removing an action ends a running hold, which commits
    // at once and should use the new config's commit.
    m_minus->setOnCommit(m_config.onCommit);
    m_plus->setOnCommit(m_config.onCommit);
    m_minus->setOnPressed(m_config.onDecrement);
    m_plus->setOnPressed(m_config.onIncrement);
    m_minus->setTooltip(m_config.decrementTooltip);
    m_plus->setTooltip(m_config.incrementTooltip);
    const StepperSemantics s = semantics();
    // Read before it is overwritten, so that a config with the same value text sends no value
    // change. The event carries the number from the range, so without a range none is sent.
    const QString before = accessibleDescription();
    setAccessibleName(s.label);
    setAccessibleDescription(s.value);
    if (QAccessible::isActive() && m_config.range && before != s.value) {
        QAccessibleValueChangeEvent changed(this, m_config.range->value);
        QAccessible::updateAccessibility(&changed);
    }
}

StepperSemantics AppStepper::semantics() const
{
    // Built from the current config on each call; a direction counts as available when its
    // callback is set.
    return stepperSemantics(m_config.semanticLabel, m_config.semanticValue, bool(m_config.onIncrement), bool(m_config.onDecrement),
                            m_config.increasedValue, m_config.decreasedValue);
}

// Calls the config's callbacks directly instead of going through the plus button, so it neither
// starts nor ends a hold there.
void AppStepper::accessibleIncrease()
{
    if (!m_config.onIncrement)
        return;
    m_config.onIncrement();
    if (m_config.onCommit)
        m_config.onCommit();
}

void AppStepper::accessibleDecrease()
{
    if (!m_config.onDecrement)
        return;
    m_config.onDecrement();
    if (m_config.onCommit)
        m_config.onCommit();
}

namespace {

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
        // A button whose widget is enabled but which has no step action, such as plus at the upper
        // limit, is reported as disabled too.
        s.disabled = s.disabled || !button()->isStepEnabled();
        return s;
    }
    QStringList actionNames() const override { return offeredActions(button(), {pressAction()}, button()->isStepEnabled()); }
    void doAction(const QString& actionName) override
    {
        // Only the widget's own enabled state is tested here; press() itself checks that there is
        // a step to take.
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
    // The default range only stands in for a missing one; interface_cast withholds the value
    // interface in that case.
    AppStepperRange range() const { return stepper()->config().range.value_or(AppStepperRange{}); }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast matters: the value interface is the second base class, so its address differs
        // from that of this object, and a void pointer could not correct it afterwards.
        if (type == QAccessible::ValueInterface)
            return steps() && stepper()->config().range && assistiveActionsReach(stepper()) ? static_cast<QAccessibleValueInterface*>(this)
                                                                                              : nullptr;
        return AppAccessibleWidget::interface_cast(type);
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        // Replaces the base state's flag: with one direction left the stepper still counts as
        // enabled, and with none it is disabled even if the widget is not.
        s.disabled = !steps();
        return s;
    }
    QStringList actionNames() const override
    {
        QStringList acts;
        // With onIncrement empty and onDecrement set, only the decrease action is listed.
        if (canIncrease())
            acts << increaseAction();
        if (canDecrease())
            acts << decreaseAction();
        return offeredActions(stepper(), acts);
    }
    QString localizedActionDescription(const QString& name) const override
    {
        // When the config gives the value a step would lead to, that text describes the action;
        // otherwise Qt's own description is used.
        const StepperSemantics said = stepper()->semantics();
        if (name == increaseAction() && said.increasedValue)
            return *said.increasedValue;
        if (name == decreaseAction() && said.decreasedValue)
            return *said.decreasedValue;
        return QAccessibleWidget::localizedActionDescription(name);
    }
    void doAction(const QString& name) override
    {
        // The callbacks do not look at the widget's enabled state, so it is tested here. A
        // direction without a callback is turned away in accessibleIncrease or accessibleDecrease.
        if (!stepper()->isEnabled())
            return;
        if (name == increaseAction())
            stepper()->accessibleIncrease();
        else if (name == decreaseAction())
            stepper()->accessibleDecrease();
    }
    // AppStepper handles no keys itself, so no shortcut is announced for its actions.
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    QVariant currentValue() const override { return range().value; }
    QVariant maximumValue() const override { return range().maximum; }
    QVariant minimumValue() const override { return range().minimum; }
    QVariant minimumStepSize() const override { return range().step; }
    // A stepper moves a step at a time, each step committed: a value set from outside is not one of
    // its moves.
    void setCurrentValue(const QVariant&) override {}
};

// Nothing refers to these two constants by name; they exist for what their construction does
// during static initialisation, tying each widget class to its accessible class.
const AccessibleRegistration stepButtonRegistration{accessibleOf<AppStepButton, StepButtonAccessible>};
const AccessibleRegistration stepperRegistration{accessibleOf<AppStepper, StepperAccessible>};

} // namespace

} // namespace fc::ui
