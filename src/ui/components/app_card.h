#pragma once
// The card surface every screen groups content on, and the faint top highlight that catches the
// light along a card's upper edge.

#include "ui/components/component_rules.h"
#include "ui/theme/theme_tokens.h"

#include <QMargins>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace fc::ui {

class Animation;

// Paints on top of its parent, above every other child, and never takes the pointer.
class PaintOverlay final : public QWidget {
    Q_OBJECT
public:
    PaintOverlay(QWidget* parent, std::function<void(QPainter&, const QRectF&)> paint);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    std::function<void(QPainter&, const QRectF&)> m_paint;
};

// Draws, over its child, a 1-wide line along its rounded outline that fades from white at 0.06 at
// the top edge to nothing 24 below it. Only a change of size repaints it.
class AppTopHighlight final : public QWidget {
    Q_OBJECT
public:
    explicit AppTopHighlight(QWidget* child, int radius = tokens::kCardRadius, QWidget* parent = nullptr);

    QWidget* child() const { return m_child; }
    static void paintHighlight(QPainter& painter, const QRectF& box, double radius);

private:
    QWidget* m_child;
};

enum class AppCardVariant { filled };

struct AppCardConfig {
    AppCardVariant variant = AppCardVariant::filled;
    QMargins padding{16, 16, 16, 16};
    std::function<void()> onTap; // without one the card is inert
};

class AppCard final : public QWidget {
    Q_OBJECT
public:
    static constexpr Millis kColorChange{200};

    explicit AppCard(QWidget* child, AppCardConfig config = {}, QWidget* parent = nullptr);
    ~AppCard() override;

    QWidget* child() const { return m_child; }
    bool isTappable() const { return bool(m_config.onTap); }
    // Runs the card's tap action (assistive technology's press); nothing on an inert card.
    void tap()
    {
        if (m_config.onTap)
            m_config.onTap();
    }
    // The surface colour painted now (moving towards the theme's over 200 ms after a change).
    quint32 surfaceColor() const { return m_shown.value_or(0); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Follows the theme's surface colour; a change animates through the root's animation driver.
    void followSurface(quint32 target);

    QWidget* m_child;
    AppCardConfig m_config;
    std::optional<quint32> m_shown;
    std::optional<quint32> m_target;
    std::unique_ptr<Animation> m_animation;
    bool m_hovered = false;
    bool m_pressed = false;
};

} // namespace fc::ui
