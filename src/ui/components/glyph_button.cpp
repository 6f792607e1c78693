/*
 * Draws icon-font glyphs either as a pressable button or as a bare picture. A look is copied into
 * the button at construction and fixes its size and focus policy there; later setters change only
 * glyph, names, colour or opacity and ask for a repaint. Painting reads the theme, hover, press
 * and focus state afresh, so no drawing state is kept between paints.
 */
#include "ui/components/glyph_button.h"

#include "ui/components/theme_scope.h"
#include "ui/theme/color_tokens.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QtMath>

namespace fc::ui {

GlyphButtonLook GlyphButtonLook::bar(int iconSize)
{
    GlyphButtonLook look;
    look.iconSize = iconSize;
    return look;
}

GlyphButtonLook GlyphButtonLook::toolbar(quint32 color)
{
    GlyphButtonLook look;
    look.iconSize = 20;
    look.side = 48;
    look.inset = 2;
    look.color = color;
    return look;
}

GlyphButtonLook GlyphButtonLook::row()
{
    GlyphButtonLook look;
    look.iconSize = 22;
    look.side = 48;
    look.inset = 4;
    look.focusRing = true;
    look.focus = Qt::TabFocus;
    return look;
}

GlyphButtonLook GlyphButtonLook::header()
{
    // Built on the row look, so a change to that look's side, inset, ring or focus policy carries
    // over here.
    GlyphButtonLook look = row();
    look.iconSize = 20;
    look.glyphOpacity = 0.85;
    return look;
}

GlyphButton::GlyphButton(char16_t glyph, const QString& tooltip, int iconSize, QWidget* parent)
    : GlyphButton(glyph, tooltip, GlyphButtonLook::bar(iconSize), parent)
{
}

GlyphButton::GlyphButton(char16_t glyph, const QString& tooltip, const GlyphButtonLook& look, QWidget* parent)
    : QAbstractButton(parent), m_glyph(glyph), m_look(look)
{
    setTip(tooltip);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(m_look.focus);
    // The size is taken from the look once, here; no setter changes it afterwards.
    setFixedSize(sizeHint());
}

QSize GlyphButton::sizeHint() const
{
    // With no side given, a 24 px glyph makes a 46 px square.
    const int side = m_look.side > 0 ? m_look.side : m_look.iconSize + 22;
    return {side, side};
}

void GlyphButton::setGlyph(char16_t glyph)
{
    if (glyph == m_glyph)
        return;
    m_glyph = glyph;
    update();
}

void GlyphButton::setTip(const QString& tooltip)
{
    setToolTip(tooltip);
    setAccessibleName(tooltip);
}

void GlyphButton::setColor(quint32 argb)
{
    if (argb == m_look.color)
        return;
    m_look.color = argb;
    update();
}

void GlyphButton::setOpacity(double opacity)
{
    if (opacity == m_opacity)
        return;
    m_opacity = opacity;
    update();
}

void GlyphButton::paintEvent(QPaintEvent*)
{
    const AppTheme& theme = themeOf(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(m_opacity);
    // The row look's inset of 4 leaves a 40 px disc in its 48 px square.
    const QRectF disc = QRectF(rect()).adjusted(m_look.inset, m_look.inset, -m_look.inset, -m_look.inset);
    const bool focused = hasFocus();
    // A look with a focus ring leaves the disc to hover and press, so focus is not shown twice.
    if (isEnabled() && (underMouse() || isDown() || (focused && !m_look.focusRing))) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(withOpacity(theme.colors.onSurface, isDown() ? 0.12 : 0.08)));
        p.drawEllipse(disc);
    }
    if (focused && m_look.focusRing) {
        p.setPen(QPen(QColor::fromRgba(theme.colors.primary), 1.6));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(disc);
    }
    // This replaces the painter's opacity rather than multiplying it, so the button's own must be
    // included again: 0.5 with a glyph at 0.85 gives 0.425.
    p.setOpacity(m_opacity * m_look.glyphOpacity);
    // Disabled comes first, so even a button with its own colour greys out.
    const quint32 color = !isEnabled() ? withOpacity(theme.colors.onSurface, 0.38)
                          : m_look.color ? m_look.color
                                         : theme.colors.onSurfaceVariant;
    paintIcon(p, QRectF(rect()), m_glyph, m_look.iconSize, color);
}

void GlyphButton::keyPressEvent(QKeyEvent* event)
{
    // Return and Enter press it as Space does.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void GlyphButton::mousePressEvent(QMouseEvent* event)
{
    // Only the primary button presses it, but no press on it reaches what lies under it.
    if (event->button() != Qt::LeftButton) {
        // The base class ignores such a press, and an ignored press goes on to the parent widget.
        event->accept();
        return;
    }
    QAbstractButton::mousePressEvent(event);
}

void GlyphButton::enterEvent(QEnterEvent* event)
{
    // The disc depends on underMouse(), read only while painting, so entering and leaving must
    // each ask for a repaint.
    update();
    QAbstractButton::enterEvent(event);
}

void GlyphButton::leaveEvent(QEvent* event)
{
    update();
    QAbstractButton::leaveEvent(event);
}

GlyphView::GlyphView(char16_t glyph, double size, quint32 color, QWidget* parent)
    : QWidget(parent), m_glyph(glyph), m_size(size), m_color(color)
{
    setFixedSize(qCeil(size), qCeil(size));
    // Clicks and hover go to the widget beneath, as if the glyph were part of it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void GlyphView::setGlyph(char16_t glyph)
{
    if (glyph == m_glyph)
        return;
    m_glyph = glyph;
    update();
}

void GlyphView::setColor(quint32 argb)
{
    if (argb == m_color)
        return;
    m_color = argb;
    update();
}

void GlyphView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The colour is used as given: 0 has no theme fallback here, unlike in the button.
    paintIcon(painter, QRectF(rect()), m_glyph, m_size, m_color);
}

} // namespace fc::ui
