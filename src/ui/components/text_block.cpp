/*
 * Measuring and painting run the same line layout, so the height promised to Qt's layouts is the
 * height the painted lines take. Each request builds a fresh QTextLayout from the stored text and
 * hands it to layoutLines, which breaks the lines and returns their total height. Nothing is
 * cached between a size query and a paint.
 */
#include "ui/components/text_block.h"

#include "ui/components/component_rules.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace fc::ui {

TextBlock::TextBlock(const QString& text, const TextStyle& style, quint32 color, Qt::Alignment alignment, QWidget* parent)
    : QWidget(parent)
    , m_text(text)
    , m_style(style)
    , m_color(color)
    , m_alignment(alignment)
{
    setFont(style.font());
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAccessibleName(text);
}

void TextBlock::setColor(quint32 color)
{
    // Colour has no part in the line layout, so a repaint is enough and the geometry stays as it
    // is.
    m_color = color;
    update();
}

double TextBlock::layoutLines(QTextLayout& layout, double width) const
{
    const QFontMetricsF metrics(font());
    const double lineHeight = m_style.height > 0 ? m_style.height * font().pixelSize() : metrics.lineSpacing();
    QTextOption option(m_alignment & Qt::AlignHorizontal_Mask);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.setFont(font());
    layout.beginLayout();
    double y = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // The extra leading of a taller line is shared above and below the glyphs.
        line.setPosition(QPointF(0, y + (lineHeight - line.height()) / 2));
        y += lineHeight;
    }
    layout.endLayout();
    return y;
}

int TextBlock::heightForWidth(int width) const
{
    QTextLayout layout(layoutText(m_text));
    return int(std::ceil(layoutLines(layout, qMax(1, width))));
}

QSize TextBlock::sizeHint() const
{
    // Rounding up and adding a pixel keeps a fractional width from wrapping the text at its own
    // natural size: 83.2 becomes 85.
    const int natural = int(std::ceil(QFontMetricsF(font()).horizontalAdvance(layoutText(m_text)))) + 1;
    return {natural, heightForWidth(natural)};
}

QSize TextBlock::minimumSizeHint() const
{
    // One line: layouts ask heightForWidth for the height at the width they give.
    return {0, heightForWidth(QWIDGETSIZE_MAX)};
}

void TextBlock::paintEvent(QPaintEvent*)
{
    QTextLayout layout(layoutText(m_text));
    const double height = layoutLines(layout, width());
    QPainter p(this);
    p.setPen(QColor::fromRgba(m_color));
    // Alignments other than vertical centring start at the top. Text taller than the widget gets a
    // negative offset when centred, so it is cut equally at both ends.
    double top = 0;
    if (m_alignment & Qt::AlignVCenter)
        top = (this->height() - height) / 2;
    layout.draw(&p, QPointF(0, top));
}

} // namespace fc::ui
