/*
 * Paints placeholder rows at one shared opacity, which an animation moves up and down while the
 * list is visible and motion is allowed. Show, hide and reparent events, and a changed
 * "reduceMotion" property on a watched ancestor, all lead to one decision that starts or stops the
 * animation. The ancestor filters are rebuilt when the parent chain may have changed.
 */
#include "ui/components/loading/skeleton_list.h"

#include "ui/components/component_rules.h"
#include "ui/components/theme_scope.h"
#include "ui/theme/motion.h"

#include <QDynamicPropertyChangeEvent>
#include <QEvent>
#include <QPainter>

namespace fc::ui {

namespace {
constexpr double kTileRadius = 8;
constexpr double kBarRadius = 6;
// Adds up to 300; with the default side padding of 16 each, the size hint is 332 wide.
constexpr int kNaturalWidth = 40 + 12 + 200 + 12 + 36;
} // namespace

SkeletonList::SkeletonList(int rowCount, QMargins padding, QWidget* parent)
    : QWidget(parent)
    , m_rowCount(rowCount)
    , m_padding(padding)
    , m_opacity(kSkeletonRestOpacity)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

// Defined here because the header only forward-declares Animation, and the unique_ptr needs the
// complete type to delete it.
SkeletonList::~SkeletonList() = default;

bool SkeletonList::isPulsing() const
{
    return m_pulse && m_pulse->isRunning();
}

QSize SkeletonList::sizeHint() const
{
    return {m_padding.left() + kNaturalWidth + m_padding.right(),
            m_padding.top() + int(skeletonRowsHeight(m_rowCount)) + m_padding.bottom()};
}

bool SkeletonList::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::ParentChange:
        watchAncestors();
        refreshMotion();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

bool SkeletonList::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::DynamicPropertyChange
        && static_cast<QDynamicPropertyChangeEvent*>(event)->propertyName() == "reduceMotion")
        refreshMotion();
    else if (event->type() == QEvent::ParentChange)
        watchAncestors();
    return QWidget::eventFilter(watched, event);
}

void SkeletonList::watchAncestors()
{
    // The old filters go first, so a widget that is no longer above the list stops reporting to
    // it. The QPointers skip ancestors destroyed in the meantime.
    for (const QPointer<QWidget>& w : m_watched) {
        if (w)
            w->removeEventFilter(this);
    }
    m_watched.clear();
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        w->installEventFilter(this);
        m_watched.append(w);
    }
}

void SkeletonList::refreshMotion()
{
    AnimationDriver* driver = animationDriverOf(this);
    const bool pulse = isVisible() && driver && !reduceMotionOf(this);
    if (!pulse) {
        m_pulse.reset();
        m_opacity = kSkeletonRestOpacity;
        update();
        return;
    }
    // A running pulse is left alone, so a repeated event does not make it jump back to its start.
    if (isPulsing())
        return;
    m_opacity = kSkeletonMinOpacity;
    m_pulse = driver->animateReversing(kSkeletonPulseHalf, Easing::easeInOutCubic, [this](double p) {
        // Maps p from 0 to 1 onto the opacity range: between 0.45 and 0.85, p = 0.5 gives 0.65.
        m_opacity = kSkeletonMinOpacity + (kSkeletonMaxOpacity - kSkeletonMinOpacity) * p;
        update();
    });
    if (!isPulsing())
        m_opacity = kSkeletonRestOpacity; // animations are off process-wide
    update();
}

void SkeletonList::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(m_opacity);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(themeOf(this).colors.surfaceContainerHigh));
    const QRect inner = rect().marginsRemoved(m_padding);
    p.translate(inner.topLeft());
    for (int i = 0; i < m_rowCount; ++i) {
        const SkeletonRowRects r = skeletonRowRects(i, inner.width());
        // Rows that start below the padded area are skipped; a row that is only partly inside is
        // still drawn.
        if (r.tile.top() > inner.height())
            break;
        p.drawRoundedRect(r.tile, kTileRadius, kTileRadius);
        for (const QRectF& bar : {r.first, r.second, r.end})
            p.drawRoundedRect(bar, kBarRadius, kBarRadius);
    }
}

} // namespace fc::ui
