/*
 * Measures, paints and operates stadium-shaped labels with an optional leading dot or icon. Free
 * functions compute the font, size and drawing from a look, so they work without a widget;
 * AppPillFrame calls them and adds a cached label width, input handling and colours resolved on
 * demand. AppPill and AppEditableChip build a look from their config, hand it to a frame and put
 * that frame in a tap target when it acts as a button. Mouse, keyboard and accessibility presses
 * meet in AppPillFrame::tap(), and setOnTap() decides whether the frame is a button at all.
 */
#include "ui/components/app_pill.h"

#include "l10n/message_format.h"
#include "ui/components/app_min_tap_target.h"
#include "ui/components/access/component_accessibility.h"
#include "ui/components/component_rules.h"
#include "ui/components/theme_scope.h"
#include "ui/theme/control_states.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace fc::ui {

namespace {
constexpr double kLineHeight = 1.2;
constexpr double kBorderWidth = 1.0;

QHBoxLayout* tightRow(QWidget* owner)
{
    auto* row = new QHBoxLayout(owner);
    // With no margins or spacing, the outer widget asks for just the size of the frame or tap
    // target inside it.
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    return row;
}
} // namespace

AppPillFrame::AppPillFrame(AppPillLook look, QWidget* parent)
    : QWidget(parent)
    , m_look(std::move(look))
{
    installComponentAccessibility();
    // Reads the member, because the parameter has been moved from by now.
    setAccessibleName(m_look.label);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

PillMetrics AppPillFrame::metrics() const
{
    return pillMetrics(m_look.dense, m_look.dot, m_look.icon.has_value(), m_look.iconSize);
}

AppPillColors AppPillFrame::colors() const
{
    // The resolver takes precedence over the look's colours and runs on each call, so the next
    // paint picks up a changed theme.
    if (m_resolve)
        return m_resolve(themeOf(this));
    return {m_look.background, m_look.border, m_look.foreground};
}

void AppPillFrame::setColorResolver(std::function<AppPillColors(const AppTheme&)> resolve)
{
    m_resolve = std::move(resolve);
    update();
}

void AppPillFrame::setAnnouncedChoice(bool chosen)
{
    // The first call counts as a change even with chosen == false, since it also turns the button
    // into a radio button.
    const bool changed = !m_oneOf || m_announcedSelected != chosen;
    m_oneOf = true;
    m_announcedSelected = chosen;
    // The event says that the checked flag changed, not its new value. Listeners may query the
    // state in response, so both fields are set before it goes out.
    if (changed && QAccessible::isActive()) {
        QAccessible::State checked;
        checked.checked = true;
        QAccessibleStateChangeEvent event(this, checked);
        QAccessible::updateAccessibility(&event);
    }
}

void AppPillFrame::setOnTap(std::function<void()> onTap)
{
    // An empty function turns the pill back into static text: the cursor, focus policy and hover
    // tracking are reset along with it.
    m_onTap = std::move(onTap);
    setCursor(m_onTap ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setFocusPolicy(m_onTap ? Qt::StrongFocus : Qt::NoFocus);
    setAttribute(Qt::WA_Hover, bool(m_onTap));
    update();
}

void AppPillFrame::tap()
{
    // The callback may run arbitrary code, including code that destroys the pill, so callers here
    // do nothing with the frame after tap() returns.
    if (m_onTap)
        m_onTap();
}

namespace {

PillMetrics metricsOf(const AppPillLook& look)
{
    return pillMetrics(look.dense, look.dot, look.icon.has_value(), look.iconSize);
}

double naturalLabelWidthOf(const AppPillLook& look, const QFont& font)
{
    // Rounded up so that a fractional advance does not cost the label its last letter: 83.2
    // becomes 84. With a maxLabelWidth of 60 the result is 60.
    const double natural = std::ceil(QFontMetricsF(font).horizontalAdvance(layoutLine(look.label)));
    return look.maxLabelWidth ? std::min<double>(natural, *look.maxLabelWidth) : natural;
}

double labelWidthOf(const AppPillLook& look, double natural, double frameWidth)
{
    const PillMetrics m = metricsOf(look);
    const double mark = m.mark == PillMark::none ? 0 : m.markSize + m.gap;
    // The label gets what padding and mark leave over, between 0 and its natural width. With a
    // padding of 12 and a mark plus gap of 14, a frame of 100 leaves 62, so a label of 84 is cut
    // to 62.
    return std::max(0.0, std::min(natural, frameWidth - 2 * m.paddingH - mark));
}

} // namespace

QFont pillLabelFont(const AppTheme& theme, double textScale, bool dense)
{
    // A copy, so the changes below do not reach the theme's own text style.
    TextStyle style = dense ? theme.text.labelSmall : theme.text.labelLarge;
    style.weight = 600;
    style.letterSpacing = dense ? 0.2 : 0.1;
    style.height = kLineHeight;
    // Digits of equal width keep a pill from changing size when one digit replaces another.
    style.tabularFigures = true;
    return style.font(textScale);
}

QSize pillSize(const AppPillLook& look, const QFont& labelFont, std::optional<double> naturalLabelWidth)
{
    const PillMetrics m = metricsOf(look);
    const double mark = m.mark == PillMark::none ? 0 : m.markSize + m.gap;
    // The font must be sized in pixels: QFont::pixelSize() returns -1 for a font set in points,
    // and the text would then drop out of the height. A 14-pixel font gives ceil(16.8) = 17.
    const double textHeight = std::ceil(labelFont.pixelSize() * kLineHeight);
    const int height = int(std::max<double>({double(m.minHeight), textHeight, double(m.markSize)}));
    // A width passed in is used as it is, so it must already respect maxLabelWidth, as
    // AppPillFrame::naturalLabelWidth() does.
    return {int(std::ceil(2 * m.paddingH + mark + (naturalLabelWidth ? *naturalLabelWidth : naturalLabelWidthOf(look, labelFont)))), height};
}

void paintPill(QPainter& p, const QRectF& box, const AppPillLook& look, const AppPillColors& c, const QFont& labelFont,
               std::optional<quint32> overlay, std::optional<double> naturalLabelWidth)
{
    const PillMetrics m = metricsOf(look);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // Half the height as radius makes both ends full semicircles.
    const double radius = box.height() / 2;
    QPainterPath stadium;
    stadium.addRoundedRect(box, radius, radius);
    p.fillPath(stadium, QColor::fromRgba(c.background));
    // The overlay goes over the fill but under the border and content, which keep their own
    // colours.
    if (overlay)
        p.fillPath(stadium, QColor::fromRgba(*overlay));
    if (c.border) {
        p.setPen(QPen(QColor::fromRgba(*c.border), kBorderWidth));
        p.setBrush(Qt::NoBrush);
        // A 1-wide pen is centred on its path, so the path moves in by half: on a box from 0 to 32
        // it starts at 0.5 and the stroke covers 0 to 1 instead of spilling outside.
        const QRectF inset = box.adjusted(0.5, 0.5, -0.5, -0.5);
        p.drawRoundedRect(inset, inset.height() / 2, inset.height() / 2);
    }

    // Mark and label as one centred group; the label measured once, and cut only when it does not fit.
    const double mark = m.mark == PillMark::none ? 0 : m.markSize + m.gap;
    const double natural = naturalLabelWidth ? *naturalLabelWidth : naturalLabelWidthOf(look, labelFont);
    // The same clamp as labelWidthOf(), so that what is painted matches what shownLabel() reports.
    const double label = std::max(0.0, std::min(natural, box.width() - 2 * m.paddingH - mark));
    // A box of 100 with a mark of 14 and a label of 50 starts the group at 18. When the label is
    // cut to the room left, this comes out as the horizontal padding.
    double x = box.left() + (box.width() - mark - label) / 2;
    const double cy = box.top() + box.height() / 2;
    if (m.mark == PillMark::dot) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(c.foreground));
        p.drawEllipse(QRectF(x, cy - m.markSize / 2.0, m.markSize, m.markSize));
    } else if (m.mark == PillMark::icon) {
        // The icon is dereferenced without a check, so pillMetrics must report an icon mark only
        // for a look that has one.
        paintIcon(p, QRectF(x, cy - m.markSize / 2.0, m.markSize, m.markSize), *look.icon, m.markSize, c.foreground);
    }
    x += mark;
    p.setFont(labelFont);
    p.setPen(QColor::fromRgba(c.foreground));
    // A whole label that fits is drawn as it is (measuring it to cut it would lay it out once more).
    const bool whole = label >= natural && !look.maxLabelWidth && layoutLine(look.label) == look.label;
    // A look with maxLabelWidth does not count as whole, because its natural width is already
    // capped and would seem to fit even when the text is longer. The extra 0.5 keeps rounding from
    // cutting a label that fits exactly.
    const QString shown = whole ? look.label : elidedLine(QFontMetricsF(labelFont), look.label, label + 0.5);
    p.drawText(QRectF(x, box.top(), label + 1, box.height()), Qt::AlignLeft | Qt::AlignVCenter, shown);
    p.restore();
}

QFont AppPillFrame::labelFont() const
{
    return pillLabelFont(themeOf(this), textScaleOf(this), m_look.dense);
}

double AppPillFrame::naturalLabelWidth() const
{
    // Asked by the size hints, each resize and each paint; the text is shaped once per label and font.
    const QFont font = labelFont();
    // A negative width means nothing has been measured yet. Comparing font and text here spares
    // setLabel() and theme or scale changes from having to clear the cache.
    if (m_natural < 0 || font != m_naturalFont || m_look.label != m_naturalLabel) {
        m_natural = std::ceil(QFontMetricsF(font).horizontalAdvance(layoutLine(m_look.label)));
        m_naturalFont = font;
        m_naturalLabel = m_look.label;
    }
    // The cap is applied on the way out; the cached width is the uncapped one.
    return m_look.maxLabelWidth ? std::min<double>(m_natural, *m_look.maxLabelWidth) : m_natural;
}

double AppPillFrame::labelWidthFor(double frameWidth) const
{
    return labelWidthOf(m_look, naturalLabelWidth(), frameWidth);
}

QString AppPillFrame::shownLabel() const
{
    // Uses the same 0.5 of slack as paintPill(), so both cut the label at the same place.
    return elidedLine(QFontMetricsF(labelFont()), m_look.label, labelWidthFor(width()) + 0.5);
}

QSize AppPillFrame::sizeHint() const
{
    return pillSize(m_look, labelFont(), naturalLabelWidth());
}

QSize AppPillFrame::minimumSizeHint() const
{
    const PillMetrics m = metrics();
    const double mark = m.mark == PillMark::none ? 0 : m.markSize + m.gap;
    const double ellipsis = QFontMetricsF(labelFont()).horizontalAdvance(QStringLiteral("…"));
    // The narrowest pill still shows an ellipsis, or the whole label when that is narrower, as a
    // single thin digit may be. The height equals the size hint's because the pill shrinks in
    // width alone.
    return {int(std::ceil(2 * m.paddingH + mark + std::min(ellipsis, naturalLabelWidth()))), sizeHint().height()};
}

void AppPillFrame::paintEvent(QPaintEvent*)
{
    const AppTheme& theme = themeOf(this);
    // Static text gets no overlay below, so hover and press show on buttons only.
    const ControlStates states{.pressed = m_pressed, .hovered = m_hovered, .focused = hasFocus() && isButton()};
    QPainter p(this);
    paintPill(p, QRectF(rect()), m_look, colors(), labelFont(), isButton() ? neutralOverlay(theme.colors, states) : std::nullopt,
              naturalLabelWidth());
}

void AppPillFrame::enterEvent(QEnterEvent*)
{
    m_hovered = true;
    update();
}

void AppPillFrame::leaveEvent(QEvent*)
{
    m_hovered = false;
    // Leaving also drops the press, so a release that follows does not tap.
    m_pressed = false;
    update();
}

void AppPillFrame::mousePressEvent(QMouseEvent* event)
{
    if (!isButton() || event->button() != Qt::LeftButton) {
        // An ignored press goes on to the parent, so a static pill does not swallow clicks meant
        // for the row around it. Qt's default double-click handler calls this method too, so the
        // second click of a quick pair also counts.
        event->ignore();
        return;
    }
    m_pressed = true;
    update();
}

void AppPillFrame::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_pressed || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // The press is cleared and the repaint requested before tap(), since the callback may destroy
    // the frame.
    m_pressed = false;
    update();
    // A release outside the frame cancels the press without tapping.
    if (rect().contains(event->position().toPoint()))
        tap();
}

void AppPillFrame::keyPressEvent(QKeyEvent* event)
{
    if (isButton() && (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        tap();
        // Returning here leaves the key event accepted; other keys go to the base class, which
        // lets parents have them.
        return;
    }
    QWidget::keyPressEvent(event);
}

void AppPillFrame::focusInEvent(QFocusEvent* event)
{
    // The focus overlay depends on hasFocus(), so both focus handlers ask for a repaint.
    update();
    QWidget::focusInEvent(event);
}

void AppPillFrame::focusOutEvent(QFocusEvent* event)
{
    update();
    QWidget::focusOutEvent(event);
}

void AppPillFrame::setLabel(const QString& label)
{
    if (label == m_look.label)
        return;
    m_look.label = label;
    setAccessibleName(l10n::oneLine(label));
    // A changed size hint reaches the tap target, if there is one, as a layout request, and the
    // target then centres the frame again.
    updateGeometry();
    update();
}

void AppPill::setLabel(const QString& label)
{
    m_frame->setLabel(label);
    updateGeometry();
}

AppPill::AppPill(AppPillConfig config, QWidget* parent)
    : QWidget(parent)
{
    AppPillLook look;
    look.label = config.label;
    look.icon = config.icon;
    look.dense = config.dense;
    look.dot = config.dot;
    m_frame = new AppPillFrame(std::move(look));
    const AppPillTone tone = config.tone;
    const std::optional<quint32> color = config.color;
    // Tone and colour are captured by value because the config is gone once the constructor
    // returns, while the resolver lives as long as the frame.
    m_frame->setColorResolver([tone, color](const AppTheme& theme) { return appPillColors(theme, tone, color); });
    auto* row = tightRow(this);
    if (config.onTap) {
        m_frame->setOnTap(std::move(config.onTap));
        m_frame->setAnnouncedSelected(tone == AppPillTone::selected);
        // The frame was created without a parent; the tap target takes ownership here, and the
        // branch for static pills gives it to this widget instead.
        m_tapTarget = new AppMinTapTarget(m_frame, kMinTapTarget, this);
        row->addWidget(m_tapTarget);
    } else {
        m_frame->setParent(this);
        row->addWidget(m_frame);
    }
    if (config.tooltip) {
        // Set on both widgets: the tap target copied the frame's tooltip when it was built, before
        // there was one, so hovering over its margin falls through to this widget's.
        setToolTip(*config.tooltip);
        m_frame->setToolTip(*config.tooltip);
    }
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

AppEditableChip::AppEditableChip(AppEditableChipConfig config, QWidget* parent)
    : QWidget(parent)
{
    AppPillLook look;
    look.label = config.label;
    look.icon = config.icon;
    look.iconSize = config.iconSize;
    look.maxLabelWidth = config.maxLabelWidth;
    m_frame = new AppPillFrame(std::move(look));
    const bool selected = config.selected;
    m_frame->setColorResolver([selected](const AppTheme& theme) { return editableChipColors(theme, selected); });
    // An empty action would make the frame static text, so a chip without one gets a callback that
    // does nothing and stays a button.
    m_frame->setOnTap(config.onTap ? std::move(config.onTap) : [] {});
    m_tapTarget = new AppMinTapTarget(m_frame, kMinTapTarget, this);
    tightRow(this)->addWidget(m_tapTarget);
    if (config.tooltip) {
        setToolTip(*config.tooltip);
        m_frame->setToolTip(*config.tooltip);
    }
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

namespace {

// A pill with an action is a button (a radio button when it is one of a choice), selected when its
// tone says so; a pill without one is static text.
class PillAccessible final : public AppAccessibleWidget {
public:
    explicit PillAccessible(AppPillFrame* pill)
        : AppAccessibleWidget(pill, pill->isButton() ? QAccessible::Button : QAccessible::StaticText, pill->look().label)
    {
    }

    AppPillFrame* pill() const { return static_cast<AppPillFrame*>(widget()); }
    bool oneOf() const { return pill()->isButton() && pill()->isAnnouncedChoice(); }
    bool chosen() const { return oneOf() && pill()->announcedSelected(); }

    QAccessible::Role role() const override
    {
        // Decided on each query, unlike the role given to the constructor, because setOnTap() and
        // setAnnouncedChoice() may be called after this object exists.
        if (!pill()->isButton())
            return QAccessible::StaticText;
        return oneOf() ? QAccessible::RadioButton : QAccessible::Button;
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        // A member of a group reports checkable and checked; another button reports selectable and
        // selected, and only while it is selected. The two pairs are not mixed.
        if (oneOf()) {
            s.checkable = true;
            s.checked = chosen();
        } else if (pill()->isButton() && pill()->announcedSelected()) {
            s.selectable = true;
            s.selected = true;
        }
        return s;
    }

    QStringList actionNames() const override
    {
        return offeredActions(pill(), pill()->isButton() ? QStringList{pressAction()} : QStringList(), !chosen());
    }

    void doAction(const QString& actionName) override
    {
        // A chosen member of a group refuses the press, in line with actionNames(). A selected
        // button outside a group can still be pressed, since chosen() is false for it.
        if (actionName == pressAction() && pill()->isButton() && pill()->isEnabled() && !chosen())
            pill()->tap();
        else
            QAccessibleWidget::doAction(actionName);
    }
};

const AccessibleRegistration pillRegistration{accessibleOf<AppPillFrame, PillAccessible>};

} // namespace

} // namespace fc::ui
