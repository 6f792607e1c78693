#pragma once
// The cover that flies from the phone mini bar into the player sheet as the sheet opens.
//
// The mini cover writes where it was last painted into a CoverSpot; the sheet is opened with that
// rectangle. In the sheet, CoverFlight hides the large cover and draws a still copy above every
// route, moving and growing from the recorded rectangle to the large cover in step with the sheet's
// own entrance; when the entrance ends (or is cut short) the copy goes and the large cover shows.
// The flight has no timer of its own: it follows the route's animation.

#include "protocol/room.h"
#include "screens/nowplaying/bar_services.h"
#include "screens/nowplaying/player_sheet_rules.h"

#include <QPixmap>
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <optional>

namespace fc::ui {
class Route;
enum class RouteAnimationStatus;
} // namespace fc::ui

namespace fc::screens {

class PulsingArtwork;

// One rectangle in global coordinates, none until first written.
class CoverSpot {
public:
    const std::optional<QRectF>& rect() const { return m_rect; }
    void write(const QRectF& rect) { m_rect = rect; }
    // For tests that need a mini cover that was never painted.
    void clear() { m_rect.reset(); }

private:
    std::optional<QRectF> m_rect;
};

// The spot the mini cover writes and the mini bar opens the sheet from: one for the process, made on
// first use, so it keeps the last place even after the bar left the screen.
CoverSpot& miniCoverSpot();

// Writes the cover of `artwork` (its square without the glow margin) into a spot on every paint of
// the artwork or its cover. It lives as long as the artwork.
class ReportsRect final : public QObject {
public:
    ReportsRect(PulsingArtwork* artwork, CoverSpot& spot);
    void setSpot(CoverSpot& spot) { m_spot = &spot; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    PulsingArtwork* m_artwork;
    CoverSpot* m_spot;
};

// The square of an artwork's cover in global coordinates, unscaled by the pulse.
QRectF artworkCoverRect(const PulsingArtwork& artwork);

// The copy in flight: covers its window, takes no input, and paints the still tile at the rectangle
// between the start and the resting cover that the route's animation value gives.
class FlightLayer final : public QWidget {
    Q_OBJECT
public:
    FlightLayer(ui::Route& route, QRectF start, QPointer<PulsingArtwork> target, QPixmap tile, QWidget* window);

    // Where the copy is now in global coordinates; none when it paints nothing this frame (no target,
    // a target not laid out, a tile or target of zero size).
    std::optional<QRectF> currentRect() const;
    int paints() const { return m_paints; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void follow();

    QPointer<ui::Route> m_route;
    QRectF m_start;
    QPointer<PulsingArtwork> m_target;
    QPixmap m_tile;
    QRect m_lastDirty;
    int m_paints = 0;
};

// The large cover of the sheet and its flight from `start` (none: the cover shows at once).
class CoverFlight final : public QWidget {
    Q_OBJECT
public:
    CoverFlight(BarServices services, protocol::Ptr<protocol::QueueItem> item, std::optional<QString> httpBase, double side,
                std::optional<QRectF> start, QWidget* parent = nullptr);
    ~CoverFlight() override;

    CoverFlightState state() const { return m_machine.state; }
    PulsingArtwork* artwork() const { return m_artwork; }
    bool artworkVisible() const { return m_machine.artworkVisible(); }
    FlightLayer* flightLayer() const { return m_layer.data(); }
    QSize sizeHint() const override;

private:
    void launch();
    void onRouteAnimation(double value, ui::RouteAnimationStatus status);
    void land();
    void applyVisibility();

    BarServices m_services;
    protocol::Ptr<protocol::QueueItem> m_item;
    std::optional<QString> m_httpBase;
    double m_side;
    std::optional<QRectF> m_start;
    PulsingArtwork* m_artwork;
    CoverFlightMachine m_machine;
    QPointer<ui::Route> m_route;
    QPointer<FlightLayer> m_layer;
};

// The route whose page holds `widget`; null outside every route.
ui::Route* routeOf(const QWidget* widget);

} // namespace fc::screens
