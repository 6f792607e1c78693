#pragma once
// Small widgets the room pane, its dialogs and the audio status line share: glyphs of the icon
// font, a one-line label that cuts its text with an ellipsis, and buttons with a leading glyph.

#include "ui/components/elided_label.h"
#include "ui/components/icons.h"
#include "ui/components/theme_scope.h"
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include <optional>

namespace fc::screens::room_parts {

// Glyphs of the Material Icons font.

QString css(quint32 argb);
using ui::glyphIcon; // the icon font as a button icon

// One glyph, painted in a colour.
class GlyphLabel final : public QWidget {
    Q_OBJECT
public:
    GlyphLabel(char16_t glyph, int size, quint32 argb, QWidget* parent = nullptr);
    void setGlyph(char16_t glyph);
    char16_t glyph() const { return m_glyph; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    char16_t m_glyph;
    int m_size;
    quint32 m_argb;
};

// A push button with a leading glyph. `variant`: "" (filled), "tonal", "outlined" or "text"; `error`:
// the label and glyph in the error colour.
QPushButton* glyphButton(const QString& label, std::optional<char16_t> glyph, const QString& variant, bool error, QWidget* parent);

// A muted, small, bold section label.
QLabel* sectionLabel(const QString& text, QWidget* parent);

} // namespace fc::screens::room_parts
