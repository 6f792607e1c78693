/*
 * Paints and lays out the widgets of the sign-in form, using pixel sizes and theme colours. The
 * two buttons and the toggle draw themselves from scratch in paintEvent, and their size hints add
 * up the same paddings the painting uses, so the two must change together. The brand button gets
 * its logo as a plain function that draws into any box, which is how the two logo painters plug
 * in. The banner's text and icon colours are set by applyTheme, while its background and the card
 * read the theme at each paint. Colours travel as 32-bit ARGB values and become QColor only at the
 * point of drawing.
 */
#include "screens/signin/connect_form_parts.h"

#include "l10n/app_localizations.h"
#include "ui/components/app_mark.h"
#include "ui/components/component_rules.h"
#include "ui/components/icons.h"
#include "ui/components/theme_scope.h"

#include <QBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QToolButton>

#include <algorithm>

namespace fc::screens::signin_parts {

using Text = l10n::AppLocalizations;

const ui::AppTheme& theme(const QWidget* w)
{
    return ui::themeOf(w);
}

// Goes through fromRgba because the QColor constructor that takes a QRgb ignores the alpha byte.
// All values here carry alpha in the top byte, so 0xFFEA4335 is opaque.
QColor argb(quint32 value)
{
    return QColor::fromRgba(value);
}

// Draws at twice the size for high-density screens. For size 18 the pixmap is 36 by 36 pixels, and
// the ratio of 2 lets the painter keep working in 18 by 18 logical units.
QIcon glyphIcon(char16_t glyph, int size, quint32 color)
{
    QPixmap pixmap(size * 2, size * 2);
    pixmap.setDevicePixelRatio(2.0);
    // A new QPixmap has undefined content, so it must be cleared before a glyph with transparent
    // surroundings is drawn on it.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::TextAntialiasing);
    ui::paintIcon(painter, QRectF(0, 0, size, size), glyph, size, color);
    // Painting ends before the pixmap is copied into the icon, so no active painter is left on
    // shared pixel data.
    painter.end();
    return QIcon(pixmap);
}

QLabel* plainLabel(const QString& text, QWidget* parent)
{
    // The parent owns the label. As it wraps, its height depends on the width its layout gives it.
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText); // server messages and names are never markup
    label->setWordWrap(true);
    return label;
}

// The font size follows the text scale found for this label, so call it again when the scale or
// the theme changes. HexArgb keeps the alpha in the sheet: 0xFFEA4335 becomes "#ffea4335".
void styleText(QLabel* label, const ui::TextStyle& style, quint32 color)
{
    label->setFont(style.font(ui::textScaleOf(label)));
    // The application's style sheet colours every label; a sheet of the label's own wins over it.
    label->setStyleSheet(QStringLiteral("color: %1;").arg(argb(color).name(QColor::HexArgb)));
}

// The four-colour G in its 48-unit design box.
void paintGoogleG(QPainter& painter, const QRectF& box)
{
    painter.save();
    // Translate comes before scale so that the box's corner is not scaled as well. In a box 24
    // wide the factor is 0.5, and the point (24, 9.5) lands 12 right of and 4.75 below the corner.
    // Smooth edges depend on the render hint the caller has set.
    painter.translate(box.topLeft());
    painter.scale(box.width() / 48.0, box.height() / 48.0);
    painter.setPen(Qt::NoPen);

    // The four colours are separate closed shapes that meet along shared edges: red's corner
    // (2.56, 13.22) and yellow's (2.55, 13.22) are nearly the same point. Moving a corner in one
    // shape means moving it in its neighbour too, or a gap shows.
    QPainterPath red;
    red.moveTo(24, 9.5);
    red.cubicTo(27.54, 9.5, 30.71, 10.72, 33.21, 13.1);
    red.lineTo(40.06, 6.25);
    red.cubicTo(35.9, 2.38, 30.47, 0, 24, 0);
    red.cubicTo(14.62, 0, 6.51, 5.38, 2.56, 13.22);
    red.lineTo(10.54, 19.41);
    red.cubicTo(12.43, 13.72, 17.74, 9.5, 24, 9.5);
    red.closeSubpath();
    painter.fillPath(red, argb(0xFFEA4335));

    QPainterPath blue;
    blue.moveTo(46.98, 24.55);
    blue.cubicTo(46.98, 22.98, 46.83, 21.46, 46.6, 20);
    blue.lineTo(24, 20);
    blue.lineTo(24, 29.02);
    blue.lineTo(36.94, 29.02);
    blue.cubicTo(36.36, 31.98, 34.68, 34.5, 32.16, 36.2);
    blue.lineTo(39.89, 42.2);
    blue.cubicTo(44.4, 38.02, 46.98, 31.84, 46.98, 24.55);
    blue.closeSubpath();
    painter.fillPath(blue, argb(0xFF4285F4));

    QPainterPath yellow;
    yellow.moveTo(10.53, 28.59);
    yellow.cubicTo(10.05, 27.14, 9.77, 25.6, 9.77, 24);
    yellow.cubicTo(9.77, 22.4, 10.04, 20.86, 10.53, 19.41);
    yellow.lineTo(2.55, 13.22);
    yellow.cubicTo(0.92, 16.46, 0, 20.12, 0, 24);
    yellow.cubicTo(0, 27.88, 0.92, 31.54, 2.56, 34.78);
    yellow.lineTo(10.53, 28.59);
    yellow.closeSubpath();
    painter.fillPath(yellow, argb(0xFFFBBC05));

    QPainterPath green;
    green.moveTo(24, 48);
    green.cubicTo(30.48, 48, 35.93, 45.87, 39.89, 42.19);
    green.lineTo(32.16, 36.19);
    green.cubicTo(30.01, 37.64, 27.24, 38.49, 24, 38.49);
    green.cubicTo(17.74, 38.49, 12.43, 34.27, 10.53, 28.58);
    green.lineTo(2.55, 34.77);
    green.cubicTo(6.51, 42.62, 14.62, 48, 24, 48);
    green.closeSubpath();
    painter.fillPath(green, argb(0xFF34A853));
    painter.restore();
}

// The apple with its leaf, black, in a 24-unit box.
void paintAppleLogo(QPainter& painter, const QRectF& box)
{
    // The save and restore pair matters because the button goes on to draw its label with the same
    // painter in widget coordinates. The scale works as in paintGoogleG, with 24 units to the box.
    painter.save();
    painter.translate(box.topLeft());
    painter.scale(box.width() / 24.0, box.height() / 24.0);
    QPainterPath apple;
    apple.moveTo(12, 7.2);
    apple.cubicTo(13.4, 6.2, 15.6, 5.8, 17.2, 7.0);
    apple.cubicTo(18.1, 7.6, 18.7, 8.4, 19.0, 9.1);
    apple.cubicTo(17.4, 10.1, 16.7, 11.8, 16.9, 13.5);
    apple.cubicTo(17.1, 15.2, 18.1, 16.4, 19.5, 16.9);
    apple.cubicTo(19.0, 18.4, 18.2, 19.9, 17.2, 21.0);
    apple.cubicTo(16.3, 22.0, 15.3, 22.6, 14.2, 22.4);
    apple.cubicTo(13.3, 22.2, 12.8, 21.8, 12.0, 21.8);
    apple.cubicTo(11.2, 21.8, 10.7, 22.2, 9.8, 22.4);
    apple.cubicTo(8.7, 22.6, 7.7, 22.0, 6.8, 21.0);
    apple.cubicTo(4.9, 18.9, 3.9, 15.6, 4.3, 12.6);
    apple.cubicTo(4.6, 10.1, 6.1, 7.4, 8.6, 7.0);
    apple.cubicTo(9.9, 6.8, 11.0, 7.5, 12.0, 7.2);
    apple.closeSubpath();
    // The leaf is a path of its own whose tip at (12.2, 6.2) stays one unit above the apple's dip
    // at (12, 7.2), so the two do not merge.
    QPainterPath leaf;
    leaf.moveTo(12.2, 6.2);
    leaf.cubicTo(12.1, 4.3, 13.6, 2.4, 15.6, 2.0);
    leaf.cubicTo(15.8, 4.0, 14.2, 6.0, 12.2, 6.2);
    leaf.closeSubpath();
    painter.fillPath(apple, Qt::black);
    painter.fillPath(leaf, Qt::black);
    painter.restore();
}

// ---- parts of the form ----------------------------------------------------------------------------

BrandedSignInButton::BrandedSignInButton(const QString& label, PaintLogo logo, int logoSize, quint32 labelColor, quint32 outline, QWidget* parent)
    : QAbstractButton(parent)
    , m_logo(logo)
    , m_logoSize(logoSize)
    , m_labelColor(labelColor)
    , m_outline(outline)
{
    setText(label);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The font is set on the widget, not just on the painter, because sizeHint and the eliding in
    // paintEvent both measure with fontMetrics(). Its size is a fixed 15 pixels and does not
    // follow the text scale as styleText does.
    QFont font = this->font();
    font.setPixelSize(15);
    font.setWeight(QFont::Medium);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.25);
    setFont(font);
}

QSize BrandedSignInButton::sizeHint() const
{
    // Logo, a gap of 12, the text and 24 of padding at each end. A 20-pixel logo with a 150-pixel
    // label asks for 230 by 48.
    const int textWidth = fontMetrics().horizontalAdvance(text());
    return {m_logoSize + 12 + textWidth + 48, kHeight};
}

// Paints from back to front: pill, hover or press tint, focus ring, logo, label. The opacity for a
// disabled button is set first, so it fades everything drawn after it, the logo included.
void BrandedSignInButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(0.58);
    // The half-pixel inset keeps the 1-pixel outline, which is centred on the path, inside the
    // widget. At 48 high the pill is 47 high with a radius of 23.5.
    const QRectF pill = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double radius = pill.height() / 2;
    painter.setPen(QPen(argb(m_outline), 1));
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(pill, radius, radius);
    // The tint is the label's colour at 8 % while pressed and 4 % while hovered. A disabled button
    // gets no hover tint.
    if (isDown() || (underMouse() && isEnabled())) {
        QColor overlay = argb(m_labelColor);
        overlay.setAlphaF(isDown() ? 0.08 : 0.04);
        painter.setPen(Qt::NoPen);
        painter.setBrush(overlay);
        painter.drawRoundedRect(pill, radius, radius);
    }
    if (hasFocus()) {
        // The ring's path lies 2 pixels inside the widget, so its 2-pixel pen covers pixels 1 to 3
        // and leaves the outline visible. The radius shrinks by the same 1.5 to stay parallel to
        // the pill.
        painter.setPen(QPen(argb(theme(this).colors.primary), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(pill.adjusted(1.5, 1.5, -1.5, -1.5), radius - 1.5, radius - 1.5);
    }

    const int gap = 12;
    // The same 48 and 12 as in sizeHint. At the minimum width, which leaves out the gap, this
    // comes to -12, hence the clamp to 0 before eliding.
    const int room = width() - 48 - m_logoSize - gap;
    const QString label = ui::elidedLine(fontMetrics(), text(), std::max(0, room));
    const int textWidth = fontMetrics().horizontalAdvance(label);
    // Centres logo, gap and label as one group. With a width of 300, a logo of 20 and a label of
    // 120, the group is 152 wide and starts at 74.
    const double left = (width() - (m_logoSize + gap + textWidth)) / 2.0;
    m_logo(painter, QRectF(left, (height() - m_logoSize) / 2.0, m_logoSize, m_logoSize));
    painter.setPen(argb(m_labelColor));
    painter.setFont(font());
    painter.drawText(QRectF(left + m_logoSize + gap, 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, label);
}

// QAbstractButton does its own key handling for Space, so Return and Enter are turned into a click
// here. Other keys, and these two while disabled, go to the base class.
void BrandedSignInButton::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && isEnabled()) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

// The hover tint is chosen during painting, so entering and leaving must each ask for a repaint.
void BrandedSignInButton::enterEvent(QEnterEvent* event)
{
    update();
    QAbstractButton::enterEvent(event);
}

void BrandedSignInButton::leaveEvent(QEvent* event)
{
    update();
    QAbstractButton::leaveEvent(event);
}

DevModeToggle::DevModeToggle(QWidget* parent) : QAbstractButton(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Keeps the text and the chevron in step, since both follow from the same flag. The constructor
// sets no text, so the owner calls this once to give the link its first label. The width is
// measured from the text, so the layout has to be told.
void DevModeToggle::setOpen(bool open)
{
    m_open = open;
    setText(open ? Text::hideAdvanced() : Text::showAdvanced());
    updateGeometry();
    update();
}

void DevModeToggle::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ui::AppTheme& t = theme(this);
    const quint32 color = t.accent.accentText;
    if (hasFocus() || isDown()) {
        QColor ring = argb(color);
        // Focus takes precedence: a focused link shows 18 % whether or not it is pressed, and 12 %
        // appears only for a press without focus.
        ring.setAlphaF(hasFocus() ? 0.18 : 0.12);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ring);
        painter.drawRoundedRect(QRectF(rect()), 8, 8);
    }
    ui::paintIcon(painter, QRectF(8, 0, 18, height()), m_open ? ui::icons::kExpandLess : ui::icons::kExpandMore, 18, color);
    painter.setPen(argb(color));
    painter.setFont(font());
    // The text starts at 30, after 8 of padding, the 18-wide chevron and a gap of 4. For a
    // 90-pixel text sizeHint gives 128, so 8 remain free on the right.
    painter.drawText(QRectF(8 + 18 + 4, 0, width() - 30, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

void DevModeToggle::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

Header::Header(QWidget* parent) : QWidget(parent), m_layout(new QBoxLayout(QBoxLayout::LeftToRight, this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_mark = new ui::AppMark(44, false, ui::AppMarkStyle::studio, this);
    auto* lines = new QWidget(this);
    auto* column = new QVBoxLayout(lines);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    title = plainLabel(Text::signInTitle(), lines);
    title->setObjectName(QStringLiteral("signInTitle"));
    subtitle = plainLabel(Text::signInSubtitle(), lines);
    column->addWidget(title);
    column->addWidget(subtitle);
    m_layout->addWidget(m_mark, 0, Qt::AlignVCenter | Qt::AlignLeft);
    m_layout->addWidget(lines, 1);
    // Must come after the mark has been added, because arrange sets the alignment of an item
    // already in the layout.
    arrange(width());
}

void Header::resizeEvent(QResizeEvent* event)
{
    arrange(width());
    QWidget::resizeEvent(event);
}

// Switches one layout between a row and a column instead of rebuilding it. The limit is inclusive:
// 320 puts the mark beside the text with a spacing of 14, 319 stacks them with 12.
void Header::arrange(int available)
{
    const bool sideBySide = available >= kHeaderSideBySide;
    m_layout->setDirection(sideBySide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    m_layout->setSpacing(sideBySide ? 14 : 12);
    m_layout->setAlignment(m_mark, sideBySide ? (Qt::AlignVCenter | Qt::AlignLeft) : (Qt::AlignTop | Qt::AlignLeft));
}

ErrorBanner::ErrorBanner(QWidget* parent, std::function<void()> onDismiss) : QWidget(parent)
{
    setObjectName(QStringLiteral("errorBanner"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 6, 8);
    row->setSpacing(10);
    m_icon = new QLabel(this);
    m_icon->setFixedSize(20, 20);
    text = plainLabel(QString(), this);
    text->setObjectName(QStringLiteral("errorText"));
    m_dismiss = new QToolButton(this);
    m_dismiss->setObjectName(QStringLiteral("dismissError"));
    m_dismiss->setAccessibleName(Text::dismissButton());
    m_dismiss->setToolTip(Text::dismissButton());
    m_dismiss->setIconSize(QSize(18, 18));
    row->addWidget(m_icon, 0, Qt::AlignTop);
    row->addWidget(text, 1);
    row->addWidget(m_dismiss, 0, Qt::AlignTop);
    // The banner is the connection's context object, so the callback is dropped together with the
    // banner.
    connect(m_dismiss, &QToolButton::clicked, this, std::move(onDismiss));
}

// Sets what the constructor leaves out: the text style, the error icon and the dismiss icon. It
// has to run after construction and again after a theme change, because the drawn icons have their
// colour baked in.
void ErrorBanner::applyTheme()
{
    const ui::AppTheme& t = theme(this);
    styleText(text, t.text.bodyMedium, t.colors.onErrorContainer);
    QPixmap icon(40, 40);
    icon.setDevicePixelRatio(2.0);
    icon.fill(Qt::transparent);
    QPainter painter(&icon);
    ui::paintIcon(painter, QRectF(0, 0, 20, 20), ui::icons::kErrorOutline, 20, t.colors.onErrorContainer);
    painter.end();
    m_icon->setPixmap(icon);
    m_dismiss->setIcon(glyphIcon(ui::icons::kClose, 18, t.colors.onErrorContainer));
}

void ErrorBanner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(argb(theme(this).colors.errorContainer));
    painter.drawRoundedRect(QRectF(rect()), 12, 12);
}

FormCard::FormCard(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("signInCard"));
    setAttribute(Qt::WA_StyledBackground, false);
}

void FormCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The card is inset by 14 left and right, 7 at the top and 21 at the bottom, which leaves more
    // room below for the lowered shadow. Content must keep at least these margins to lie on the
    // card.
    const QRectF card = QRectF(rect()).adjusted(kShadowReach, kShadowReach / 2.0, -kShadowReach, -kShadowReach * 1.5);
    // A soft shadow: rings of falling opacity, a little lower than the card.
    painter.setPen(Qt::NoPen);
    constexpr int kRings = 7;
    // The rings grow by 14, 12 and so on down to 2. Each is filled whole at about 4 % black, so
    // they add up: one layer at the outer edge, seven beside the card, about 24 %. The largest
    // ring just touches the left, top and right edges of the widget.
    for (int i = kRings; i >= 1; --i) {
        const double grow = kShadowReach * i / double(kRings);
        painter.setBrush(QColor(0, 0, 0, 10));
        painter.drawRoundedRect(card.adjusted(-grow, -grow / 2, grow, grow * 1.2), kCardRadius + grow, kCardRadius + grow);
    }
    const ui::AppTheme& t = theme(this);
    painter.setBrush(argb(t.colors.surfaceContainer));
    painter.setPen(QPen(argb(t.colors.outlineVariant), 1));
    painter.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), kCardRadius, kCardRadius);
}

} // namespace fc::screens::signin_parts
