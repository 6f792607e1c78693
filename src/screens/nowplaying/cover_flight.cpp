#include "screens/nowplaying/cover_flight.h"

#include "screens/nowplaying/now_playing_layouts.h"
#include "ui/art/cover_image.h"
#include "ui/navigation/route_stack.h"
#include "ui/playback/beat_pulse.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QTimer>

namespace fc::screens {

CoverSpot& miniCoverSpot()
{
    // Never freed: it outlives every bar, so the place survives the bar leaving the screen.
    static auto* spot = new CoverSpot;
    return *spot;
}

QRectF artworkCoverRect(const PulsingArtwork& artwork)
{
    const int margin = ui::BeatPulse::glowMargin();
    const QRect square = artwork.rect().adjusted(margin, margin, -margin, -margin);
    return QRectF(QPointF(artwork.mapToGlobal(square.topLeft())), QSizeF(square.size()));
}

// ---- reporting --------------------------------------------------------------------------------------

ReportsRect::ReportsRect(PulsingArtwork* artwork, CoverSpot& spot)
    : QObject(artwork)
    , m_artwork(artwork)
    , m_spot(&spot)
{
    artwork->installEventFilter(this);
    // The cover repaints on its own (a picture arriving) without its parent painting.
    if (artwork->cover())
        artwork->cover()->installEventFilter(this);
}

bool ReportsRect::eventFilter(QObject*, QEvent* event)
{
    if (event->type() == QEvent::Paint)
        m_spot->write(artworkCoverRect(*m_artwork));
    return false;
}

// ---- the copy ---------------------------------------------------------------------------------------

ui::Route* routeOf(const QWidget* widget)
{
    ui::RouteStack* stack = ui::RouteStack::of(widget);
    if (!stack)
        return nullptr;
    for (ui::Route* route : stack->routes()) {
        QWidget* page = route->page();
        if (page && (page == widget || page->isAncestorOf(widget)))
            return route;
    }
    return nullptr;
}

FlightLayer::FlightLayer(ui::Route& route, QRectF start, QPointer<PulsingArtwork> target, QPixmap tile, QWidget* window)
    : QWidget(window)
    , m_route(&route)
    , m_start(start)
    , m_target(std::move(target))
    , m_tile(std::move(tile))
{
    setObjectName(QStringLiteral("cover-flight"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(window->rect());
    connect(&route, &ui::Route::animationChanged, this, &FlightLayer::follow);
    raise();
    show();
    follow();
}

std::optional<QRectF> FlightLayer::currentRect() const
{
    if (!m_route || !m_target || m_tile.isNull() || m_tile.width() <= 0 || m_tile.height() <= 0)
        return std::nullopt;
    // The target is read at every frame: the large cover rides up with the sheet.
    if (!m_target->isVisibleTo(m_target->window()) || m_target->width() <= 0 || m_target->height() <= 0)
        return std::nullopt;
    const QRectF target = artworkCoverRect(*m_target);
    if (target.width() <= 0 || target.height() <= 0)
        return std::nullopt;
    return coverFlightRect(m_start, target, m_route->animationValue());
}

void FlightLayer::follow()
{
    // Repaint only where the copy was and where it goes.
    QRect dirty = m_lastDirty;
    if (std::optional<QRectF> now = currentRect()) {
        const QRect here = QRectF(QPointF(mapFromGlobal(now->topLeft().toPoint())), now->size()).toAlignedRect().adjusted(-2, -2, 2, 2);
        dirty = dirty.united(here);
        m_lastDirty = here;
    } else {
        m_lastDirty = QRect();
    }
    if (!dirty.isEmpty())
        update(dirty);
}

void FlightLayer::paintEvent(QPaintEvent*)
{
    const std::optional<QRectF> now = currentRect();
    if (!now)
        return;
    ++m_paints;
    // Into the layer's own coordinates, the tile scaled from its large size.
    const QPointF origin = QPointF(mapToGlobal(QPoint(0, 0)));
    const QRectF here = now->translated(-origin);
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(here, m_tile, QRectF(m_tile.rect()));
}

// ---- the large cover --------------------------------------------------------------------------------

CoverFlight::CoverFlight(BarServices services, protocol::Ptr<protocol::QueueItem> item, std::optional<QString> httpBase,
                         double side, std::optional<QRectF> start, QWidget* parent)
    : QWidget(parent)
    , m_services(services)
    , m_item(std::move(item))
    , m_httpBase(std::move(httpBase))
    , m_side(side)
    , m_start(start)
    , m_machine(CoverFlightMachine::start(start.has_value()))
{
    setObjectName(QStringLiteral("coverFlight"));
    m_artwork = new PulsingArtwork(services, m_item ? m_item->track() : nullptr, m_httpBase, side, 8, this);
    m_artwork->setObjectName(QStringLiteral("sheetCover"));
    setFixedSize(m_artwork->size());
    applyVisibility();
    if (m_machine.state == CoverFlightState::waiting) {
        // A turn of the event loop, not a wait: a QTimer, not the Scheduler (virtual time would hold it).
        // After the next pass of the event loop: the sheet is laid out and its entrance has begun.
        QTimer::singleShot(0, this, &CoverFlight::launch);
    }
}

CoverFlight::~CoverFlight()
{
    if (m_route)
        disconnect(m_route, nullptr, this, nullptr);
    delete m_layer.data();
}

QSize CoverFlight::sizeHint() const
{
    return m_artwork->size();
}

void CoverFlight::applyVisibility()
{
    // Hidden by opacity, never removed: its place is the flight's target from the first frame.
    if (m_machine.artworkVisible()) {
        m_artwork->setGraphicsEffect(nullptr);
        return;
    }
    auto* effect = new QGraphicsOpacityEffect(m_artwork);
    effect->setOpacity(0);
    m_artwork->setGraphicsEffect(effect);
}

void CoverFlight::launch()
{
    ui::Route* route = routeOf(this);
    const bool hasAnimation = route != nullptr;
    const bool completed = route && route->animationStatus() == ui::RouteAnimationStatus::completed;
    const bool sized = m_artwork->width() > 0 && m_artwork->height() > 0;
    m_machine.launch(true, hasAnimation, completed, sized);
    if (m_machine.state != CoverFlightState::flying) {
        land();
        return;
    }
    m_route = route;
    connect(route, &ui::Route::animationChanged, this, &CoverFlight::onRouteAnimation);
    // A still picture of the large cover: the copy scales a picture, never the pulsing cover.
    QWidget* cover = m_artwork->cover();
    const QSize side(qRound(m_side), qRound(m_side));
    QPixmap picture(side * devicePixelRatioF());
    picture.setDevicePixelRatio(devicePixelRatioF());
    picture.fill(Qt::transparent);
    if (cover)
        cover->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
    m_layer = new FlightLayer(*route, *m_start, m_artwork, picture, window());
}

void CoverFlight::onRouteAnimation(double, ui::RouteAnimationStatus status)
{
    m_machine.routeStatus(status == ui::RouteAnimationStatus::forward);
    if (m_machine.state == CoverFlightState::landed)
        land();
}

void CoverFlight::land()
{
    if (m_route) {
        disconnect(m_route, nullptr, this, nullptr);
        m_route = nullptr;
    }
    delete m_layer.data();
    if (m_machine.state != CoverFlightState::resting)
        m_machine.state = CoverFlightState::landed;
    applyVisibility();
}

} // namespace fc::screens
