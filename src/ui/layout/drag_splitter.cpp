/*
 * Turns pointer drags, arrow keys and screen reader actions into horizontal deltas for the owner's
 * onDrag, and draws the divider. The hovered, dragging and focused flags feed restyle(), which
 * moves three numbers (width, activity, shadow) to their targets, and paintEvent() draws from
 * those numbers through a cached picture. The owner answers a delta with setConfig(), whose values
 * the accessible object reads afresh on each query. A flag that affects the look must be followed
 * by restyle(), or the divider keeps its old look.
 */
#include "ui/layout/drag_splitter.h"

#include "ui/components/access/component_accessibility.h"
#include "ui/components/theme_scope.h"
#include "ui/theme/color_tokens.h"
#include "ui/theme/motion.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <algorithm>
#include <cmath>

namespace fc::ui {

namespace {

constexpr Millis kRestyle{140};

double lineWidthFor(bool dragging, bool active)
{
    // Dragging is tested first because restyle() counts a drag as active too.
    return dragging ? 6 : active ? 5 : 4;
}

// A slider for screen readers: the label as name, the value (as said: its description), and
// increase/decrease actions.
class DragSplitterAccessible final : public AppAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit DragSplitterAccessible(DragSplitter* splitter)
        : AppAccessibleWidget(splitter, QAccessible::Slider)
    {
    }
    // The cast holds because splitterAccessible() creates this object only for a DragSplitter.
    DragSplitter* splitter() const { return static_cast<DragSplitter*>(widget()); }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return splitter()->config().label;
        if (t == QAccessible::Value || t == QAccessible::Description)
            return splitter()->config().value.text;
        return QAccessibleWidget::text(t);
    }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // The value interface includes setting the value, so it is withheld whenever assistive
        // actions do not reach the widget.
        if (type == QAccessible::ValueInterface)
            return assistiveActionsReach(widget()) ? static_cast<QAccessibleValueInterface*>(this) : nullptr;
        return AppAccessibleWidget::interface_cast(type);
    }
    QVariant currentValue() const override { return splitter()->config().value.current; }
    QVariant maximumValue() const override { return splitter()->config().value.maximum; }
    QVariant minimumValue() const override { return splitter()->config().value.minimum; }
    QVariant minimumStepSize() const override { return splitter()->config().value.step; }
    // Set, the divider moves by the steps that come nearest the value asked for.
    void setCurrentValue(const QVariant& value) override
    {
        const AccessibleValue now = splitter()->config().value;
        // Written as a negation so that a NaN step is turned away along with zero and negative
        // ones, before the division below.
        if (!(now.step > 0))
            return;
        // std::clamp needs its lower bound not above the upper one; with a maximum below the
        // minimum, both bounds become the minimum.
        const double target = std::clamp(value.toDouble(), now.minimum, std::max(now.minimum, now.maximum));
        // One value step stands for one key step of 16 px. From 300 with a step of 20, asking for
        // 350 gives 2.5, rounded to 3, so onDrag gets -48: a higher value moves the divider left.
        const double steps = std::round((target - now.current) / now.step);
        if (steps != 0 && splitter()->config().onDrag)
            splitter()->config().onDrag(-steps * DragSplitter::kKeyStep);
    }
    QStringList actionNames() const override { return offeredActions(widget(), {increaseAction(), decreaseAction()}); }
    QString localizedActionDescription(const QString& name) const override
    {
        if (name == increaseAction())
            return splitter()->config().increasedValue;
        if (name == decreaseAction())
            return splitter()->config().decreasedValue;
        return QAccessibleWidget::localizedActionDescription(name);
    }
    void doAction(const QString& name) override
    {
        if (name == increaseAction())
            splitter()->increase();
        else if (name == decreaseAction())
            splitter()->decrease();
        else if (name == setFocusAction())
            splitter()->setFocus(Qt::OtherFocusReason);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
};

QAccessibleInterface* splitterAccessible(const QString& className, QObject* object)
{
    // The string must equal the qualified class name in the meta-object, so renaming the class or
    // its namespace means changing it here as well. Null for other classes leaves them to other
    // factories.
    if (className == QLatin1String("fc::ui::DragSplitter"))
        if (auto* splitter = qobject_cast<DragSplitter*>(object))
            return new DragSplitterAccessible(splitter);
    return nullptr;
}

} // namespace

DragSplitter::DragSplitter(DragSplitterConfig config, QWidget* parent)
    : QWidget(parent)
    , m_config(std::move(config))
{
    // The static makes the first splitter register the factory, once for the whole process.
    static const bool installed = [] {
        addAccessibleFactory(splitterAccessible);
        return true;
    }();
    (void)installed;
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, moves arrive only while a button is held, and mouseMoveEvent() could not
    // notice the pointer entering the strip.
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    setFixedWidth(kZoneWidth);
    setObjectName(QStringLiteral("dragSplitter"));
    setAccessibleName(m_config.label);
}

// Defined here because the header only declares Animation, and the unique_ptr needs the complete
// type to delete it.
DragSplitter::~DragSplitter() = default;

void DragSplitter::setConfig(DragSplitterConfig config)
{
    // Compared before the move replaces the old value. Texts and callbacks may change without a
    // notice to screen readers; only a new value sends one.
    const bool valueChanged = config.value != m_config.value;
    m_config = std::move(config);
    setAccessibleName(m_config.label);
    if (valueChanged && QAccessible::isActive()) {
        QAccessibleValueChangeEvent event(this, m_config.value.current);
        QAccessible::updateAccessibility(&event);
        // The value's text also serves as the description, so both changes are announced.
        QAccessibleEvent described(this, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&described);
    }
}

void DragSplitter::increase()
{
    if (m_config.onDrag)
        m_config.onDrag(-kKeyStep);
}

void DragSplitter::decrease()
{
    if (m_config.onDrag)
        m_config.onDrag(kKeyStep);
}

bool DragSplitter::inStrip(const QPointF& pos) const
{
    // Half open: x from 16 up to but not including 32.
    return pos.x() >= kStripStart && pos.x() < kStripStart + kStripWidth;
}

void DragSplitter::restyle()
{
    const bool active = m_dragging || m_hovered || m_focused;
    const double targetWidth = lineWidthFor(m_dragging, active);
    const double targetActive = active ? 1 : 0;
    const double targetShadow = m_dragging ? 1 : 0;
    AnimationDriver* driver = animationDriverOf(this);
    // Without a driver the look jumps straight to its target.
    if (!driver) {
        m_lineWidth = targetWidth;
        m_active = targetActive;
        m_shadow = targetShadow;
        update();
        return;
    }
    // Starts from the look as drawn now, so a change in the middle of an animation does not jump:
    // a press while the hover has brought the line to 4.5 goes on from 4.5 to 6.
    const double fromWidth = m_lineWidth, fromActive = m_active, fromShadow = m_shadow;
    m_animation = driver->animate(kRestyle, Easing::easeOutCubic, [=, this](double t) {
        m_lineWidth = fromWidth + (targetWidth - fromWidth) * t;
        m_active = fromActive + (targetActive - fromActive) * t;
        m_shadow = fromShadow + (targetShadow - fromShadow) * t;
        update();
    });
}

void DragSplitter::paintEvent(QPaintEvent*)
{
    // The splitter moves with every step of a drag and is painted again each time: its tall,
    // translucent, antialiased line is drawn once into a picture per look and size (filling it
    // directly would split each fill across the painting threads, frame after frame).
    const AppTheme& theme = themeOf(this);
    const quint32 rest = withOpacity(theme.colors.outlineVariant, 0.40);
    const quint32 active = withOpacity(theme.colors.onSurfaceVariant, 0.74);
    const quint32 ink = ui::lerpArgb(rest, active, m_active);
    const quint32 shade = theme.colors.onSurface;
    const double dpr = devicePixelRatioF();
    // Holds everything the drawing below depends on. A new input has to join the key, or the old
    // picture stays on screen after it changes.
    const PictureKey key{size(), dpr, m_lineWidth, m_shadow, ink, shade};
    if (key != m_pictureKey || m_picture.isNull()) {
        m_pictureKey = key;
        // Sized in device pixels: 48 by 600 at ratio 1.5 makes a picture of 72 by 900. The ratio
        // set on it lets the drawing below keep to logical coordinates.
        m_picture = QPixmap((QSizeF(size()) * dpr).toSize());
        m_picture.setDevicePixelRatio(dpr);
        m_picture.fill(Qt::transparent);
        QPainter p(&m_picture);
        p.setRenderHint(QPainter::Antialiasing);
        const double centre = kStripStart + kStripWidth / 2.0;
        const QRectF line(centre - m_lineWidth / 2, 0, m_lineWidth, height());
        p.setPen(Qt::NoPen);
        if (m_shadow > 0) {
            // A soft shadow: a few widening, fading rounds around the line.
            for (int i = 1; i <= 6; ++i) {
                // The spread grows from 3 to 13 px while the full shadow's opacity falls from 0.06
                // to about 0.017; the rounds overlap, so the shade is deepest next to the line.
                const double spread = 1 + i * 2;
                p.setBrush(QColor::fromRgba(withOpacity(shade, 0.12 * m_shadow / (i + 1))));
                p.drawRoundedRect(line.adjusted(-spread, 0, spread, 0), 2 + spread, 2 + spread);
            }
        }
        p.setBrush(QColor::fromRgba(ink));
        p.drawRoundedRect(line, 2, 2);
    }
    QPainter p(this);
    p.drawPixmap(0, 0, m_picture);
}

void DragSplitter::mousePressEvent(QMouseEvent* event)
{
    // Touch and stylus drags count anywhere in the zone; the mouse only on the strip.
    const bool pen = event->pointerType() == QPointingDevice::PointerType::Pen
        || event->pointerType() == QPointingDevice::PointerType::Eraser
        || event->pointerType() == QPointingDevice::PointerType::Finger;
    if (event->button() != Qt::LeftButton || (!pen && !inStrip(event->position()))) {
        event->ignore();
        return;
    }
    m_dragging = true;
    // Global, because the splitter itself moves during a drag: a position within the widget would
    // shift with it and falsify the deltas.
    m_lastX = event->globalPosition().x();
    restyle();
    event->accept();
}

void DragSplitter::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Only the middle strip takes the pointer: clicks and the wheel beside it reach the panes below.
    setMask(QRegion(kStripStart, 0, kStripWidth, height()));
}

void DragSplitter::mouseMoveEvent(QMouseEvent* event)
{
    // The hover is kept up to date during a drag as well, so the right look remains once the drag
    // ends.
    const bool over = inStrip(event->position());
    if (over != m_hovered) {
        m_hovered = over;
        setCursor(over ? Qt::SplitHCursor : Qt::ArrowCursor);
        restyle();
    }
    if (m_dragging && !(event->buttons() & Qt::LeftButton)) {
        // The release went elsewhere (a dialog took the pointer): the drag is over.
        endDrag();
    }
    // Plain hover moves end here and are left to the parent.
    if (!m_dragging || !m_lastX) {
        event->ignore();
        return;
    }
    const double x = event->globalPosition().x();
    const double delta = x - *m_lastX;
    // Stored before the callback, so each delta covers only the travel since the last move: 300,
    // 307, 305 reports 7 and then -2.
    m_lastX = x;
    if (delta != 0 && m_config.onDrag)
        m_config.onDrag(delta);
}

void DragSplitter::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_dragging) {
        event->ignore();
        return;
    }
    endDrag();
}

void DragSplitter::endDrag()
{
    // Both fields change together: mouseMoveEvent() reports a delta only with the flag set and a
    // last position at hand.
    m_dragging = false;
    m_lastX.reset();
    restyle();
}

void DragSplitter::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (!inStrip(event->position())) {
        event->ignore();
        return;
    }
    // Qt delivers the second press of a double click as this event, so it starts no drag. A drag
    // still open is closed before the reset, and the release that follows is then ignored.
    if (m_dragging)
        endDrag();
    if (m_config.onReset)
        m_config.onReset();
}

void DragSplitter::leaveEvent(QEvent*)
{
    if (m_hovered) {
        m_hovered = false;
        // Gives up the splitter's own cursor, so the parent's applies again.
        unsetCursor();
        restyle();
    }
}

void DragSplitter::keyPressEvent(QKeyEvent* event)
{
    const int step = event->modifiers().testFlag(Qt::ShiftModifier) ? kShiftKeyStep : kKeyStep;
    if (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right) {
        // Left is negative and right positive, as with a pointer drag: Shift with Left reports
        // -64. The key is accepted even without a callback, so it does not travel on to the
        // parent.
        if (m_config.onDrag)
            m_config.onDrag(event->key() == Qt::Key_Left ? -step : step);
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void DragSplitter::focusInEvent(QFocusEvent* event)
{
    // Keyboard focus gives the same look as hovering, which shows where the arrow keys will act.
    m_focused = true;
    restyle();
    QWidget::focusInEvent(event);
}

void DragSplitter::focusOutEvent(QFocusEvent* event)
{
    // The line goes back to rest only if it is neither hovered nor dragged.
    m_focused = false;
    restyle();
    QWidget::focusOutEvent(event);
}

} // namespace fc::ui
