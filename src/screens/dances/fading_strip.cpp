/*
 * A sideways scrolling strip of chips, painted through a graphics effect on its viewport. Scroll
 * bar changes and resizes lead to onMetrics, which announces that the end is near and works out
 * which edges fade. Only a changed pair of flags, or a resize, makes applyMask give the effect a
 * new mask. Scrolling between the ends leaves the flags alone, so scrollContentsBy invalidates the
 * effect separately.
 */
#include "screens/dances/fading_strip.h"

#include "screens/dances/dance_chips.h"

#include <QBoxLayout>
#include <QGraphicsEffect>
#include <QLinearGradient>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

namespace fc::screens {

namespace {

constexpr int kStripSpacing = 8;

} // namespace

// Paints the strip through an alpha mask: the strip is drawn into a transparent image, whose alpha
// is then multiplied by the mask's left-to-right gradient.
class FadingStrip::AlphaMask final : public QGraphicsEffect {
public:
    using QGraphicsEffect::QGraphicsEffect;

    void setMask(const FadeMask& mask)
    {
        m_mask = mask;
        invalidate();
    }
    // Drops the cached picture of the strip: after a resize or a scroll it shows other content.
    void invalidate()
    {
        updateBoundingRect();
        update();
    }

protected:
    void draw(QPainter* painter) override
    {
        const QRectF bounds = boundingRect();
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        // The image is sized in device pixels and then told its ratio, so painting goes on in
        // logical units and stays sharp on dense screens.
        QImage image((bounds.size() * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        // Empty bounds give a null image, which cannot be painted on.
        if (image.isNull())
            return;
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        {
            // The inner block ends this painter before the image is drawn to the target.
            QPainter p(&image);
            p.translate(-bounds.topLeft());
            drawSource(&p);
            // The shift was for the source only: the gradient starts at the image's own corner.
            p.resetTransform();
            // DestinationIn scales what is already drawn by the alpha of the fill, so the black of
            // the stops never shows.
            p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
            QLinearGradient gradient(QPointF(0, 0), QPointF(std::max<qreal>(1.0, bounds.width()), 0));
            for (std::size_t i = 0; i < m_mask.stops.size(); ++i) {
                QColor stop(Qt::black);
                stop.setAlphaF(float(m_mask.alpha[i]));
                gradient.setColorAt(m_mask.stops[i], stop);
            }
            p.fillRect(QRectF(QPointF(0, 0), bounds.size()), gradient);
        }
        painter->drawImage(bounds.topLeft(), image);
    }

private:
    // Without flags all four alphas are 1, so the strip is opaque until a mask is set.
    FadeMask m_mask = fadeMaskFor(1, {});
};

FadingStrip::FadingStrip(QWidget* parent)
    : QScrollArea(parent)
    , m_mask(new AlphaMask)
{
    setObjectName(QStringLiteral("dance-chip-strip"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    setFixedHeight(kDanceChipHeight);
    viewport()->setAutoFillBackground(false);
    auto* content = new QWidget(this);
    content->setAutoFillBackground(false);
    m_chips = new QHBoxLayout(content);
    m_chips->setContentsMargins(0, 0, 0, 0);
    m_chips->setSpacing(kStripSpacing);
    // The stretch takes up spare width behind the chips. A chip has to be inserted before it, or
    // it is pushed to the far end.
    m_chips->addStretch(1);
    setWidget(content);
    // Set after setWidget, which turns it on: the strip is see-through between its chips.
    content->setAutoFillBackground(false);
    // While no edge fades the effect stays off, which spares the detour through an image.
    m_mask->setEnabled(false);
    // The viewport takes ownership of the effect; m_mask only points to it.
    viewport()->setGraphicsEffect(m_mask);
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { onMetrics(); });
    connect(horizontalScrollBar(), &QScrollBar::rangeChanged, this, [this] { onMetrics(); });
}

void FadingStrip::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    // Forced because the stops depend on the width even if the flags stay equal: 32 px is 0.1 of
    // 320 but 0.05 of 640.
    onMetrics(true);
}

void FadingStrip::scrollContentsBy(int dx, int dy)
{
    QScrollArea::scrollContentsBy(dx, dy);
    m_mask->invalidate();
}

void FadingStrip::wheelEvent(QWheelEvent* event)
{
    // A vertical wheel moves the strip sideways: it never scrolls up and down.
    const QPoint delta = event->angleDelta();
    const int step = delta.x() != 0 ? delta.x() : delta.y();
    QScrollBar* bar = horizontalScrollBar();
    // A usual wheel notch of 120 moves the strip by 60 px; setValue keeps the result within the
    // range.
    bar->setValue(bar->value() - step / 2);
    // Without anything to scroll the event is left to the parent, so a page around the strip can
    // use it.
    event->setAccepted(bar->minimum() != bar->maximum());
}

void FadingStrip::onMetrics(bool force)
{
    const QScrollBar* bar = horizontalScrollBar();
    const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
    const int ahead = rightToLeft ? bar->value() - bar->minimum() : bar->maximum() - bar->value();
    // Comes before the early return, so the signal repeats with each scroll step near the end, and
    // receivers must cope with that.
    if (ahead < viewport()->width())
        emit nearEnd();
    const FadingEdgeFlags edges
        = fadingEdgesFor(bar->value(), bar->minimum(), bar->maximum(), layoutDirection() == Qt::RightToLeft);
    if (edges == m_edges && !force)
        return;
    m_edges = edges;
    applyMask();
}

void FadingStrip::applyMask()
{
    m_mask->setEnabled(m_edges.left || m_edges.right);
    m_mask->setMask(fadeMaskFor(width(), m_edges));
    update();
}

} // namespace fc::screens
