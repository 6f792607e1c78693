#pragma once
// The one icon-only button: one glyph of the icon font on a round hover disc, named, for screen readers and as its
// tooltip, by what it does. A look picks its size and focus drawing; the presets are the places that use one.
// GlyphView is the same glyph drawn for show only (no press, no focus, not announced as a button).

#include <QAbstractButton>

namespace fc::ui {

struct GlyphButtonLook {
    int iconSize = 24;
    int side = 0;               // the square's side; 0: the glyph with 11 px around it
    double inset = 1;           // the hover disc's gap to the edge
    bool focusRing = false;     // focus draws a ring in the primary colour; otherwise it lights the disc as hover does
    double glyphOpacity = 1;    // the glyph against the disc and ring
    quint32 color = 0;          // 0: the theme's on-surface-variant
    Qt::FocusPolicy focus = Qt::StrongFocus;

    // The app bar's and banners' buttons: the glyph with 11 px around it.
    static GlyphButtonLook bar(int iconSize);
    // 48 px with a 20 px glyph, for toolbars over a list.
    static GlyphButtonLook toolbar(quint32 color = 0);
    // 48 px with a 22 px glyph and a focus ring, reached by Tab only: the buttons inside a list row.
    static GlyphButtonLook row();
    // The row look with a 20 px glyph at 85 %: a group header's buttons.
    static GlyphButtonLook header();
};

class GlyphButton final : public QAbstractButton {
    Q_OBJECT
public:
    GlyphButton(char16_t glyph, const QString& tooltip, int iconSize, QWidget* parent = nullptr);
    GlyphButton(char16_t glyph, const QString& tooltip, const GlyphButtonLook& look, QWidget* parent = nullptr);

    void setGlyph(char16_t glyph);
    char16_t glyph() const { return m_glyph; }
    // The tooltip and the accessible name.
    void setTip(const QString& tooltip);
    // The glyph's colour; 0: the theme's on-surface-variant.
    void setColor(quint32 argb);
    // Multiplies everything drawn (a row's dimming or fade).
    void setOpacity(double opacity);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    char16_t m_glyph;
    GlyphButtonLook m_look;
    double m_opacity = 1;
};

class GlyphView final : public QWidget {
    Q_OBJECT
public:
    // A square of `size` (rounded up) with the glyph drawn at that size.
    GlyphView(char16_t glyph, double size, quint32 color, QWidget* parent = nullptr);
    void setGlyph(char16_t glyph);
    void setColor(quint32 argb);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    char16_t m_glyph;
    double m_size;
    quint32 m_color;
};

} // namespace fc::ui
