/*
 * Builds a rounded card from nested widgets and routes its taps. The card paints the background,
 * an AppTopHighlight fills it, and inside that a surface holds the padded content; the outline and
 * the highlight are overlays stacked above what they decorate. Mouse, keyboard and assistive
 * technology all end in the configured onTap. The background colour is followed from paintEvent: a
 * changed theme colour starts an animation whose steps store a blended colour and request another
 * paint.
 */
#include "ui/components/app_card.h"

#include "ui/components/access/component_accessibility.h"

#include "ui/components/theme_scope.h"
#include "ui/theme/control_states.h"
#include "ui/theme/motion.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace fc::ui {

namespace {
constexpr double kHighlightOpacity = 0.06;

QVBoxLayout* paddedColumn(QWidget* owner, const QMargins& padding)
{
    auto* column = new QVBoxLayout(owner);
    column->setContentsMargins(padding);
    column->setSpacing(0);
    return column;
}
} // namespace

// The parent must not be null, since its size is read here. The overlay belongs to no layout, so
// it copies the parent's rectangle now and relies on the event filter to keep up afterwards.
PaintOverlay::PaintOverlay(QWidget* parent, std::function<void(QPainter&, const QRectF&)> paint)
    : QWidget(parent)
    , m_paint(std::move(paint))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(parent->rect());
    parent->installEventFilter(this);
    raise();
}

bool PaintOverlay::eventFilter(QObject* watched, QEvent* event)
{
    // Resizing the parent resizes the overlay, and a child added later would be stacked above it,
    // so it raises itself again. The events are only observed and still reach the parent.
    if (watched == parentWidget()) {
        if (event->type() == QEvent::Resize)
            setGeometry(parentWidget()->rect());
        else if (event->type() == QEvent::ChildAdded)
            raise();
    }
    return QWidget::eventFilter(watched, event);
}

void PaintOverlay::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    m_paint(p, QRectF(rect()));
}

AppTopHighlight::AppTopHighlight(QWidget* child, int radius, QWidget* parent)
    : QWidget(parent)
    , m_child(child)
{
    auto* column = paddedColumn(this, {});
    if (child)
        column->addWidget(child);
    // Created after the child has been added, so it starts out on top of it.
    new PaintOverlay(this, [radius](QPainter& p, const QRectF& box) { paintHighlight(p, box, radius); });
}

void AppTopHighlight::paintHighlight(QPainter& painter, const QRectF& box, double radius)
{
    const std::optional<double> stop = topHighlightStop(box.size());
    if (!stop)
        return;
    // The gradient spans the box's full height, so the stop is a fraction of it: 0.25 on a box 96
    // high ends the fade 24 below the top. The starting alpha is 255 * 0.06 = 15.3, rounded to 15.
    QLinearGradient gradient(box.topLeft(), box.bottomLeft());
    gradient.setColorAt(0, QColor(255, 255, 255, qRound(255 * kHighlightOpacity)));
    gradient.setColorAt(*stop, QColor(255, 255, 255, 0));
    if (*stop < 1)
        gradient.setColorAt(1, QColor(255, 255, 255, 0));
    painter.setPen(QPen(QBrush(gradient), 1));
    painter.setBrush(Qt::NoBrush);
    // Half a pixel of inset keeps the 1-wide line inside the box: on a width of 100 the path runs
    // from 0.5 to 99.5 and the stroke covers 0 to 100.
    painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

AppCard::AppCard(QWidget* child, AppCardConfig config, QWidget* parent)
    : QWidget(parent)
    , m_child(child)
    , m_config(std::move(config))
{
    // Surface and content inside the highlight; the outline is drawn over the content.
    auto* surface = new QWidget;
    auto* inner = paddedColumn(surface, m_config.padding);
    if (child)
        inner->addWidget(child);
    // The theme is looked up on each paint, so the outline takes a new colour at the next repaint.
    new PaintOverlay(surface, [this](QPainter& p, const QRectF& box) {
        p.setPen(QPen(QColor::fromRgba(themeOf(this).colors.outlineVariant), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), tokens::kCardRadius, tokens::kCardRadius);
    });
    paddedColumn(this, {})->addWidget(new AppTopHighlight(surface, tokens::kCardRadius));
    installComponentAccessibility();
    // Decided once, from the config already moved into m_config; the parameter must not be used
    // after that move.
    if (isTappable()) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setAttribute(Qt::WA_Hover);
    }
}

// Defined here rather than in the header, where Animation is only declared: unique_ptr needs the
// complete type to delete it.
AppCard::~AppCard() = default;

// The first colour, or any colour when there is no driver, is taken over at once. Otherwise the
// blend starts from the colour shown now, so a change arriving halfway from A to B goes on towards
// C from the half-blended colour without a jump.
void AppCard::followSurface(quint32 target)
{
    if (m_target == target)
        return;
    const bool first = !m_target;
    m_target = target;
    AnimationDriver* driver = animationDriverOf(this);
    if (first || !driver) {
        m_animation.reset();
        m_shown = target;
        return;
    }
    const quint32 from = *m_shown;
    m_animation = driver->animate(kColorChange, Easing::linear, [this, from, target](double t) {
        m_shown = lerpArgb(from, target, t);
        update();
    });
}

void AppCard::paintEvent(QPaintEvent*)
{
    const AppTheme& theme = themeOf(this);
    // Must come before the fill: the first call gives m_shown its value, and it is dereferenced
    // below.
    followSurface(theme.colors.surfaceContainer);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), tokens::kCardRadius, tokens::kCardRadius);
    p.fillPath(shape, QColor::fromRgba(*m_shown));
    if (isTappable()) {
        const ControlStates states{.pressed = m_pressed, .hovered = m_hovered, .focused = hasFocus()};
        if (const auto overlay = neutralOverlay(theme.colors, states))
            p.fillPath(shape, QColor::fromRgba(*overlay));
    }
}

void AppCard::enterEvent(QEnterEvent*)
{
    m_hovered = true;
    update();
}

void AppCard::leaveEvent(QEvent*)
{
    m_hovered = false;
    // Dropping the press here means that a release arriving after the pointer has left does not
    // tap.
    m_pressed = false;
    update();
}

void AppCard::mousePressEvent(QMouseEvent* event)
{
    if (!isTappable() || event->button() != Qt::LeftButton) {
        // Ignoring the event lets it travel on to the parent widget, so an inert card does not
        // swallow clicks.
        event->ignore();
        return;
    }
    m_pressed = true;
    update();
}

void AppCard::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_pressed) {
        event->ignore();
        return;
    }
    m_pressed = false;
    update();
    // The pressed state is already cleared when the callback runs. A release outside the card ends
    // the press without a tap.
    if (rect().contains(event->position().toPoint()))
        m_config.onTap();
}

void AppCard::keyPressEvent(QKeyEvent* event)
{
    if (isTappable() && (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        m_config.onTap();
        return;
    }
    QWidget::keyPressEvent(event);
}

namespace {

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
        // A press on an inert or disabled card falls through to the base class instead of running
        // the tap.
        if (actionName == pressAction() && card()->isTappable() && card()->isEnabled())
            card()->tap();
        else
            QAccessibleWidget::doAction(actionName);
    }
};

const AccessibleRegistration cardRegistration{accessibleOf<AppCard, CardAccessible>};

} // namespace

} // namespace fc::ui
