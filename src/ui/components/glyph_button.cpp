#include "ui/components/glyph_button.h"

#include "ui/components/theme_scope.h"
#include "ui/theme/color_tokens.h"

#include <QPainter>

namespace fc::ui {

GlyphButton::GlyphButton(char16_t glyph, const QString& tooltip, int iconSize, QWidget* parent)
    : QAbstractButton(parent), m_glyph(glyph), m_iconSize(iconSize)
{
    setTip(tooltip);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFixedSize(iconSize + 22, iconSize + 22);
}

void GlyphButton::setGlyph(char16_t glyph)
{
    m_glyph = glyph;
    update();
}

void GlyphButton::setTip(const QString& tooltip)
{
    setToolTip(tooltip);
    setAccessibleName(tooltip);
}

void GlyphButton::paintEvent(QPaintEvent*)
{
    const AppTheme& theme = themeOf(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (underMouse() || hasFocus() || isDown()) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(withOpacity(theme.colors.onSurface, isDown() ? 0.12 : 0.08)));
        p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
    paintIcon(p, QRectF(rect()), m_glyph, m_iconSize, theme.colors.onSurfaceVariant);
}

void GlyphButton::enterEvent(QEnterEvent* event)
{
    update();
    QAbstractButton::enterEvent(event);
}

void GlyphButton::leaveEvent(QEvent* event)
{
    update();
    QAbstractButton::leaveEvent(event);
}

} // namespace fc::ui
