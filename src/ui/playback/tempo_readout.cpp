/*
 * Shows a tempo text with either a caption below it or a reset button to its right, shrunk as one
 * block when the widget is too small. New fields and size changes both end in relayout, which
 * works out a single scale, the text rectangle and the button's place; painting and the
 * double-click test then read those stored results. The button measures itself at scale 1 and is
 * handed the scale. One test on speed and reset action picks the form, so measuring, layout and
 * painting agree on it.
 */
#include "ui/playback/tempo_readout.h"

#include "audio/rules/playback_readouts.h"
#include "ui/components/icons.h"
#include "ui/components/theme_scope.h"
#include "ui/theme/color_tokens.h"
#include "ui/theme/playback_tokens.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace fc::ui {

namespace {
// Smallest side of the clickable area in pixels; the pill drawn inside it may be smaller.
constexpr int kMinTap = 48;
} // namespace

// ---- chip ----------------------------------------------------------------------------------------

TempoResetChip::TempoResetChip(QWidget* parent)
    : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("tempo-reset-chip"));
    setCursor(Qt::PointingHandCursor);
    // Tab reaches the chip, but a click leaves the keyboard focus where it was.
    setFocusPolicy(Qt::TabFocus);
}

// Only repaints. The chip's width follows its label, so the caller has to lay out again, as
// setFields does through relayout.
void TempoResetChip::setLabel(const QString& label)
{
    m_label = label;
    update();
}

// Affects the drawing alone: naturalSize keeps answering for scale 1, which relayout needs to work
// out the next scale.
void TempoResetChip::setScale(double scale)
{
    m_scale = scale;
    update();
}

QFont TempoResetChip::labelFont() const
{
    TextStyle style = themeOf(this).text.labelLarge;
    style.tabularFigures = true;
    return style.font(textScaleOf(this));
}

// Padding, icon, gap, text, padding. paintEvent places its parts by the same sum, so a change here
// needs the matching change there.
QSizeF TempoResetChip::naturalSize() const
{
    const double text = QFontMetricsF(labelFont()).horizontalAdvance(m_label);
    return {2.0 * tokens::kTempoChipPaddingH + tokens::kTempoChipIconSize + tokens::kTempoChipIconGap + text,
            double(tokens::kTempoChipHeight)};
}

QSize TempoResetChip::sizeHint() const
{
    const QSizeF natural = naturalSize();
    return {std::max(kMinTap, qCeil(natural.width())), kMinTap};
}

void TempoResetChip::paintEvent(QPaintEvent*)
{
    const ColorScheme& c = themeOf(this).colors;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QSizeF natural = naturalSize();
    // With the origin in the middle, scaling shrinks the pill towards the centre of the tap area:
    // an 80 wide pill at scale 0.5 covers the 20 px on either side of it.
    p.translate(width() / 2.0, height() / 2.0);
    p.scale(m_scale, m_scale);
    const QRectF pill(-natural.width() / 2, -natural.height() / 2, natural.width(), natural.height());
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(isDown() ? c.secondaryContainer : c.surfaceContainerHighest));
    p.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
    const QRectF icon(pill.left() + tokens::kTempoChipPaddingH, pill.top(), tokens::kTempoChipIconSize, pill.height());
    paintIcon(p, icon, ui::icons::kReplay, tokens::kTempoChipIconSize, c.onSurface);
    p.setFont(labelFont());
    p.setPen(QColor::fromRgba(c.onSurface));
    // What is left between the icon gap and the right padding, which by naturalSize's sum is the
    // measured text width.
    const QRectF text(icon.right() + tokens::kTempoChipIconGap, pill.top(),
                      pill.right() - tokens::kTempoChipPaddingH - icon.right() - tokens::kTempoChipIconGap, pill.height());
    p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, m_label);
}

// ---- readout ---------------------------------------------------------------------------------------

TempoReadout::TempoReadout(QWidget* parent)
    : QWidget(parent)
    , m_chip(new TempoResetChip(this))
{
    setFixedHeight(tokens::kTempoBoxHeight);
    m_chip->hide();
    // The action is looked up at click time, so setFields can replace it without connecting again.
    connect(m_chip, &QAbstractButton::clicked, this, [this] {
        if (m_fields.onReset)
            m_fields.onReset();
    });
}

void TempoReadout::setFields(Fields fields)
{
    m_fields = std::move(fields);
    m_chip->setLabel(m_fields.offLabel);
    m_chip->setToolTip(m_fields.resetLabel);
    m_chip->setAccessibleName(m_fields.resetLabel);
    setToolTip(m_fields.doubleTapTooltip);
    // Without a spoken label the readout's own text is the name, and the hint is then left out as
    // well.
    setAccessibleName(m_fields.semanticsLabel.value_or(m_fields.text));
    setAccessibleDescription(m_fields.semanticsLabel ? m_fields.semanticsHint.value_or(QString()) : QString());
    updateGeometry();
    // Called directly because new fields need not change the widget's size, and without a resize
    // nothing else would place the content.
    relayout();
}

bool TempoReadout::showsChip() const
{
    return audio::speedIsOffNormal(m_fields.speed) && m_fields.onReset != nullptr;
}

// Empty while the chip shows, since the chip then carries offLabel itself.
QString TempoReadout::caption() const
{
    if (showsChip())
        return {};
    return audio::speedIsOffNormal(m_fields.speed) ? m_fields.offLabel : m_fields.label;
}

QFont TempoReadout::readoutFont() const
{
    TextStyle style = m_fields.textStyle;
    style.height = 1.0;
    return style.font(textScaleOf(this));
}

QFont TempoReadout::captionFont() const
{
    TextStyle style = themeOf(this).text.labelSmall;
    style.weight = 700;
    style.letterSpacing = tokens::kTempoCaptionLetterSpacing;
    return style.font(textScaleOf(this));
}

// Size at scale 1. Beside the chip the widths add up and the larger height counts; above a caption
// it is the other way round.
QSizeF TempoReadout::naturalSize() const
{
    const double textWidth = QFontMetricsF(readoutFont()).horizontalAdvance(m_fields.text);
    const double textHeight = m_fields.textStyle.size;
    if (showsChip()) {
        const QSizeF chip = m_chip->naturalSize();
        return {textWidth + tokens::kTempoChipGap + chip.width(), std::max(textHeight, chip.height())};
    }
    const QFont font = captionFont();
    const double captionWidth = QFontMetricsF(font).horizontalAdvance(caption());
    return {std::max(textWidth, captionWidth), textHeight + tokens::kTempoCaptionGap + font.pixelSize()};
}

QSize TempoReadout::sizeHint() const
{
    return {qCeil(naturalSize().width()), tokens::kTempoBoxHeight};
}

// A minimum width of 0 lets a layout squeeze the readout; relayout answers by scaling the content
// down.
QSize TempoReadout::minimumSizeHint() const
{
    return {0, tokens::kTempoBoxHeight};
}

// Fits the content to the widget by the tighter of width and height. Content 200 wide in a widget
// of 150 gets scale 0.75 and starts at 0; content 100 wide keeps scale 1 and starts at 25.
void TempoReadout::relayout()
{
    const QSizeF natural = naturalSize();
    m_scale = 1.0;
    if (natural.width() > 0 && natural.width() > width())
        m_scale = std::min(m_scale, width() / natural.width());
    if (natural.height() > height())
        m_scale = std::min(m_scale, height() / natural.height());
    const double left = (width() - natural.width() * m_scale) / 2;
    const double textWidth = QFontMetricsF(readoutFont()).horizontalAdvance(m_fields.text);
    // Beside the chip the text is centred by its own height; with a caption the whole stack is
    // centred and the text takes its top.
    const double textTop = showsChip() ? (height() - m_fields.textStyle.size * m_scale) / 2
                                       : (height() - natural.height() * m_scale) / 2;
    m_readoutRect = QRectF(left, textTop, textWidth * m_scale, m_fields.textStyle.size * m_scale);
    if (showsChip()) {
        const QSizeF chip = m_chip->naturalSize() * m_scale;
        const double chipLeft = m_readoutRect.right() + tokens::kTempoChipGap * m_scale;
        // The tap area stays at least 48 wide around the centre of the drawn chip: a chip shrunk
        // to 40 leaves 4 px of clickable margin on each side.
        const int tapWidth = std::max(kMinTap, qCeil(chip.width()));
        const double centre = chipLeft + chip.width() / 2;
        m_chip->setScale(m_scale);
        m_chip->setGeometry(qRound(centre - tapWidth / 2.0), (height() - kMinTap) / 2, tapWidth, kMinTap);
        m_chip->show();
    } else {
        m_chip->hide();
    }
    update();
}

void TempoReadout::resizeEvent(QResizeEvent*)
{
    relayout();
}

void TempoReadout::paintEvent(QPaintEvent*)
{
    const AppTheme& theme = themeOf(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // A text style colour of 0 counts as not set.
    const quint32 textColor = m_fields.textStyle.color ? m_fields.textStyle.color : theme.colors.onSurface;
    p.save();
    p.translate(m_readoutRect.topLeft());
    p.scale(m_scale, m_scale);
    p.setFont(readoutFont());
    p.setPen(QColor::fromRgba(textColor));
    const double size = m_fields.textStyle.size;
    // The rectangle is in unscaled units, hence the division; the extra pixel and TextDontClip
    // keep rounding from cutting the last glyph.
    p.drawText(QRectF(0, 0, m_readoutRect.width() / m_scale + 1, size), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip,
               m_fields.text);
    p.restore();
    // The chip is a child widget and paints itself.
    if (showsChip())
        return;
    const QString text = caption();
    const QFont font = captionFont();
    const QSizeF natural = naturalSize();
    p.translate(width() / 2.0, m_readoutRect.bottom() + tokens::kTempoCaptionGap * m_scale);
    p.scale(m_scale, m_scale);
    p.setFont(font);
    p.setPen(QColor::fromRgba(theme.colors.onSurfaceVariant));
    p.drawText(QRectF(-natural.width() / 2, 0, natural.width(), font.pixelSize() + 2), Qt::AlignHCenter | Qt::AlignTop,
               text);
}

void TempoReadout::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The hit area is the scaled text plus 8 px on every side; a double click elsewhere goes to
    // the base class.
    if (m_fields.onDoubleTap && m_readoutRect.adjusted(-8, -8, 8, 8).contains(event->position())) {
        m_fields.onDoubleTap();
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
}

} // namespace fc::ui
