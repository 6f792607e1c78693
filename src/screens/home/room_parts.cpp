/*
 * Provides the small themed widgets shared by the room's pane and dialogs. Colours arrive as ARGB
 * numbers from the theme; css() turns them into style sheet text, while icons take the number
 * directly. The button builder resolves its colours inside a theme callback, whereas the section
 * label reads its parent's theme once, when it is built.
 */
#include "screens/home/room_parts.h"

#include "ui/components/component_rules.h"
#include "ui/components/theme_scope.h"
#include "ui/theme/color_tokens.h"

#include <QColor>
#include <QIcon>
#include <QPainter>
#include <QPixmap>

namespace fc::screens::room_parts {

QString css(quint32 argb)
{
    // HexArgb keeps the alpha channel, so 0x80FF0000 becomes "#80ff0000".
    return QColor::fromRgba(argb).name(QColor::HexArgb);
}


GlyphLabel::GlyphLabel(char16_t glyph, int size, quint32 argb, QWidget* parent)
    : QWidget(parent)
    , m_glyph(glyph)
    , m_size(size)
    , m_argb(argb)
{
    setFixedSize(size, size);
    // Clicks pass through to whatever lies beneath, so a glyph on a clickable row does not swallow
    // them.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void GlyphLabel::setGlyph(char16_t glyph)
{
    if (glyph == m_glyph)
        return;
    m_glyph = glyph;
    update();
}

void GlyphLabel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    ui::paintIcon(p, QRectF(rect()), m_glyph, m_size, m_argb);
}

QPushButton* glyphButton(const QString& label, std::optional<char16_t> glyph, const QString& variant, bool error, QWidget* parent)
{
    auto* button = new QPushButton(label, parent);
    button->setAccessibleName(label);
    if (!variant.isEmpty())
        button->setProperty("variant", variant);
    if (glyph)
        button->setIconSize(QSize(18, 18));
    // The theme is looked up inside the callback, so each run uses the button's current colours.
    ui::followTheme(button, [button, glyph, variant, error] {
        const ui::AppTheme& theme = ui::themeOf(button);
        quint32 color = variant.isEmpty()                    ? theme.colors.onPrimary
                        : variant == QStringLiteral("tonal") ? theme.colors.onSecondaryContainer
                                                             : theme.colors.onSurface;
        // Error wins over the variant. Filled, tonal and outlined buttons without an error get no
        // style sheet here; for them the colour only tints the glyph.
        if (error) {
            color = theme.colors.error;
            button->setStyleSheet(QStringLiteral("QPushButton { color: %1; }").arg(css(color)));
        } else if (variant == QStringLiteral("text")) {
            color = theme.accent.accentText;
            button->setStyleSheet(QStringLiteral("QPushButton { color: %1; }").arg(css(color)));
        }
        if (glyph)
            button->setIcon(glyphIcon(*glyph, 18, color));
    });
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QLabel* sectionLabel(const QString& text, QWidget* parent)
{
    const ui::AppTheme& theme = ui::themeOf(parent);
    auto* label = new QLabel(text, parent);
    // Plain text shows markup characters literally.
    label->setTextFormat(Qt::PlainText);
    ui::TextStyle style = theme.text.labelLarge;
    style.weight = 700;
    label->setFont(style.font());
    label->setStyleSheet(QStringLiteral("color: %1;").arg(css(theme.colors.onSurfaceVariant)));
    return label;
}

} // namespace fc::screens::room_parts
