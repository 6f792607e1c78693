/*
 * Turns a theme into the look of the whole application through a palette, a style sheet, default
 * fonts and a proxy style over Fusion. The style paints the check and radio indicators and sets up
 * scrolling widgets as they are polished; the style sheet covers most other controls, with the
 * palette beneath it. applyAppTheme ties these together and can be called again for a new theme or
 * text scale: it keeps one style object, gives it the new colours first and sets the style sheet
 * last. Colours travel as 32-bit ARGB numbers until they become a QColor or a style sheet text.
 */
#include "ui/theme/app_style.h"

#include "ui/components/plain_tooltips.h"
#include "ui/layout/page_scroll_focus.h"
#include "ui/theme/color_tokens.h"
#include "ui/theme/control_states.h"
#include "ui/theme/theme_tokens.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QProxyStyle>
#include <QScrollArea>
#include <QScroller>
#include <QStyleOption>
#include <QStyle>
#include <QStyleFactory>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace fc::ui {

namespace {

// Writes a colour for a style sheet, with the alpha as a fraction to three places: 0x80FF0000
// becomes rgba(255,0,0,0.502). QString::number ignores the locale, so the decimal sign stays a
// dot.
QString css(quint32 argb)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg((argb >> 16) & 255)
        .arg((argb >> 8) & 255)
        .arg(argb & 255)
        .arg(QString::number(double(argb >> 24) / 255.0, 'f', 3));
}

// Rounds to whole pixels, halves upwards for positive sizes: 13.5 gives 14px.
QString px(double value) { return QStringLiteral("%1px").arg(std::lround(value)); }

// Fusion with the theme's checkboxes and radio buttons: filled in the selection colour with a
// surface-coloured mark when selected, an outline otherwise, and the neutral halo on hover/press.
class AppStyle final : public QProxyStyle {
public:
    // The proxy takes ownership of the Fusion style created here.
    AppStyle()
        : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
    {
    }

    // Keeps a copy and repaints nothing. The indicators are drawn from this copy, so it has to be
    // set before the first of them is painted; applyAppTheme does so right after installing the
    // style.
    void setScheme(const ColorScheme& scheme) { m_scheme = scheme; }

    // A scrolling page of controls is no Tab stop of its own (a keyboard user would land on a
    // nameless box): Tab goes to the controls inside it, and the page scrolls to the one that takes
    // the focus. A page of text only takes the focus itself, so the keyboard can scroll it.
    void polish(QWidget* widget) override
    {
        QProxyStyle::polish(widget);
        if (auto* area = qobject_cast<QScrollArea*>(widget))
            keepPageReachable(area);
        // Every scrolling list follows a finger, with the flick running on (the wheel and the
        // scroll bars stay as they are). Touch only: a mouse drag keeps selecting and dragging rows.
        // A list that reads its rows' touches itself (taps that only reveal, swipes, drags by the
        // handle) says so with "fcOwnTouch": a scroller would hold back and replay its presses.
        if (auto* area = qobject_cast<QAbstractScrollArea*>(widget);
            area && !area->property("fcKinetic").toBool() && !area->property("fcOwnTouch").toBool()) {
            // A widget is polished again whenever the style sheet is replaced; the mark keeps the
            // gesture from being grabbed a second time. "fcOwnTouch" has to be set before the
            // first polish, since nothing here releases a gesture once it is grabbed.
            area->setProperty("fcKinetic", true);
            QScroller::grabGesture(area->viewport(), QScroller::TouchGesture);
        }
    }
    using QProxyStyle::polish;

    // Takes over the two indicators and passes every other element on to Fusion. The halo goes
    // down first, then the box or ring, then the mark or dot, so that each lies on top of the one
    // before.
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        if (element != PE_IndicatorCheckBox && element != PE_IndicatorRadioButton) {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
        }
        // Translates Qt's state flags into the theme's own states, from which the colour rules
        // choose. Qt flags the enabled state, so disabled is its negation.
        const ControlStates states{.pressed = bool(option->state & State_Sunken),
                                   .hovered = bool(option->state & State_MouseOver),
                                   .focused = bool(option->state & State_HasFocus),
                                   .selected = bool(option->state & State_On),
                                   .disabled = !(option->state & State_Enabled)};
        const auto color = [](quint32 argb) { return QColor::fromRgba(argb); };
        // The painter belongs to the caller, so its pen, brush and render hints are put back at
        // the end.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // One pixel is taken off each side: the 18 px indicator from pixelMetric gives a 16 px
        // box, the size used in the examples below.
        const QRectF box = QRectF(option->rect).adjusted(1, 1, -1, -1);
        // No value means that these states have no halo, and nothing is drawn behind the box.
        if (const auto halo = neutralOverlay(m_scheme, states)) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(color(*halo));
            // drawEllipse takes radii, so a 16 px box gets a halo of radius 14.4, about 29 px
            // across, which reaches past the indicator's own rectangle.
            painter->drawEllipse(box.center(), box.width() * 0.9, box.height() * 0.9);
        }
        const quint32 fill = selectionFill(m_scheme, states);
        if (element == PE_IndicatorCheckBox) {
            if (states.selected) {
                painter->setPen(Qt::NoPen);
                painter->setBrush(color(fill));
                painter->drawRoundedRect(box, 2, 2);
                // The tick's corners are fractions of the box, so it grows with the indicator. In
                // a 16 px box it runs from about (3.5, 8.3) down to (6.7, 11.5) and up to (12.5,
                // 4.8).
                QPainterPath mark;
                mark.moveTo(box.left() + box.width() * 0.22, box.top() + box.height() * 0.52);
                mark.lineTo(box.left() + box.width() * 0.42, box.top() + box.height() * 0.72);
                mark.lineTo(box.left() + box.width() * 0.78, box.top() + box.height() * 0.30);
                painter->setPen(QPen(color(m_scheme.surface), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                painter->setBrush(Qt::NoBrush);
                painter->drawPath(mark);
            } else {
                // An empty box does not use the selection fill; its border has its own pair of
                // colours for enabled and disabled.
                const quint32 border = states.disabled ? withOpacity(m_scheme.onSurface, 0.38) : m_scheme.onSurfaceVariant;
                painter->setPen(QPen(color(border), 2));
                painter->setBrush(Qt::NoBrush);
                // A 2 px pen straddles its path, so the path moves in by 1 px and the outer edge
                // meets that of the filled box: a 14 px path draws 16 px wide. The radio ring
                // below is inset for the same reason.
                painter->drawRoundedRect(box.adjusted(1, 1, -1, -1), 2, 2);
            }
        } else {
            // Unlike the checkbox, the ring takes the selection fill colour whether or not the
            // button is selected.
            painter->setPen(QPen(color(fill), 2));
            painter->setBrush(Qt::NoBrush);
            painter->drawEllipse(box.adjusted(1, 1, -1, -1));
            if (states.selected) {
                painter->setPen(Qt::NoPen);
                painter->setBrush(color(fill));
                // The dot's radius is a quarter of the box, so it is 8 px across in a 16 px box
                // and leaves a clear gap to the ring.
                painter->drawEllipse(box.center(), box.width() * 0.25, box.height() * 0.25);
            }
        }
        painter->restore();
    }

    // One size for checkboxes and radio buttons in both directions. Layouts reserve this space and
    // drawPrimitive takes its proportions from the resulting rectangle, so both follow a change of
    // this number.
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        if (metric == PM_IndicatorWidth || metric == PM_IndicatorHeight || metric == PM_ExclusiveIndicatorWidth ||
            metric == PM_ExclusiveIndicatorHeight)
            return 18;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }

private:
    ColorScheme m_scheme;
};

} // namespace

// Finds the strongest accent tint that still reads well behind a label. It starts at the token's
// opacity and goes down in steps of 0.02 until both contrast checks pass: from 0.20, with two
// failures, the result is 0.16. If no step passes, the loop stops at about 0.02 and that opacity
// is returned without a check.
quint32 focusHighlight(const AppTheme& theme)
{
    const ColorScheme& s = theme.colors;
    double opacity = tokens::kFocusHighlightOpacity;
    for (; opacity > 0.02; opacity -= 0.02) {
        // Contrast needs an opaque colour, so the tint is first blended over
        // surfaceContainerHighest, the background it is judged against.
        const quint32 behind = blendOver(theme.accent.accentText, opacity, s.surfaceContainerHighest);
        // Two conditions: the label in onSurface has to meet the text contrast, and the accent has
        // to stand out from its own tint by the graphic contrast.
        if (contrastRatio(s.onSurface, behind) >= kTextContrast && contrastRatio(theme.accent.accentText, behind) >= kGraphicContrast)
            break;
    }
    return withOpacity(theme.accent.accentText, opacity);
}

// Filled and tonal buttons have a fill and no focus fill; outlined and text buttons have a focus
// fill and no fill. A caller may therefore unwrap fill only for the first pair and focusFill only
// for the second, as appStyleSheet does.
ButtonColors buttonColors(const AppTheme& theme, ButtonVariant variant)
{
    const ColorScheme& s = theme.colors;
    switch (variant) {
    case ButtonVariant::filled:
        return {s.primary, s.onPrimary, s.onPrimary, std::nullopt};
    case ButtonVariant::tonal:
        return {s.secondaryContainer, s.onSecondaryContainer, s.onSecondaryContainer, std::nullopt};
    case ButtonVariant::outlined:
    case ButtonVariant::text:
        // Both variants without a fill leave the switch here and share the return below it.
        break;
    }
    return {std::nullopt, s.onSurface, theme.accent.accentText, focusHighlight(theme)};
}

// applyAppTheme uses the scale it is given without limiting it, so a system scale has to pass
// through here first.
double clampTextScale(double systemScale)
{
    return std::clamp(systemScale, tokens::kMinTextScale, tokens::kMaxTextScale);
}

// Maps the scheme onto Qt's palette roles for whatever is painted from the palette instead of the
// style sheet. Highlight and HighlightedText match the selection colours the sheet gives to text
// fields, so a selection looks the same either way.
QPalette appPalette(const AppTheme& theme)
{
    const ColorScheme& s = theme.colors;
    const auto c = [](quint32 argb) { return QColor::fromRgba(argb); };
    QPalette p;
    p.setColor(QPalette::Window, c(s.surface));
    p.setColor(QPalette::WindowText, c(s.onSurface));
    p.setColor(QPalette::Base, c(s.surfaceContainer));
    p.setColor(QPalette::AlternateBase, c(s.surfaceContainerLow));
    p.setColor(QPalette::Text, c(s.onSurface));
    p.setColor(QPalette::PlaceholderText, c(s.onSurfaceVariant));
    p.setColor(QPalette::Button, c(s.surfaceContainerHigh));
    p.setColor(QPalette::ButtonText, c(s.onSurface));
    p.setColor(QPalette::BrightText, c(s.onSurface));
    p.setColor(QPalette::Highlight, c(theme.accent.accentGraphic));
    p.setColor(QPalette::HighlightedText, c(s.onPrimary));
    p.setColor(QPalette::ToolTipBase, c(s.surfaceContainerHighest));
    p.setColor(QPalette::ToolTipText, c(s.onSurface));
    p.setColor(QPalette::Link, c(theme.accent.accentText));
    p.setColor(QPalette::LinkVisited, c(theme.accent.accentText));
    // The bevel roles get tones from the scheme too, so frames and edges drawn from the palette
    // stay in keeping with the surfaces around them.
    p.setColor(QPalette::Light, c(s.surfaceContainerHighest));
    p.setColor(QPalette::Midlight, c(s.surfaceContainerHigh));
    p.setColor(QPalette::Mid, c(s.outlineVariant));
    p.setColor(QPalette::Dark, c(s.surfaceContainerLowest));
    p.setColor(QPalette::Shadow, c(s.shadow));
    const QColor dimmed = c(withOpacity(s.onSurface, 0.38));
    // setColor without a group writes every group, the disabled one included, so the dimmed text
    // has to be set after the colours above or they would overwrite it.
    for (const auto role : {QPalette::Text, QPalette::ButtonText, QPalette::WindowText})
        p.setColor(QPalette::Disabled, role, dimmed);
    return p;
}

// Builds the complete sheet as one string and changes nothing itself. Between rules of equal
// weight the later one wins, and a state such as :hover weighs as much as a property such as
// [variant], so the order of the blocks is part of the result. Lengths are plain pixels; only the
// font sizes follow textScale.
QString appStyleSheet(const AppTheme& theme, double textScale)
{
    using namespace tokens;
    const ColorScheme& s = theme.colors;
    const AppTextTheme& t = theme.text;
    const QString onSurface = css(s.onSurface);
    const QString dimmedText = css(withOpacity(s.onSurface, 0.38));
    const QString dimmedFill = css(withOpacity(s.onSurface, 0.12));
    // Hover and pressed are translucent, for controls without a fill of their own, where the
    // surface behind shows through.
    const QString hover = css(withOpacity(s.onSurface, 0.08));
    const QString pressed = css(withOpacity(s.onSurface, 0.12));
    const ButtonColors filled = buttonColors(theme, ButtonVariant::filled);
    const ButtonColors tonal = buttonColors(theme, ButtonVariant::tonal);
    const ButtonColors plain = buttonColors(theme, ButtonVariant::text);
    // The text variant always carries a focus fill, so it can be unwrapped here; the filled and
    // tonal ones have none.
    const QString focusRing = css(*plain.focusFill);
    // A negative weight keeps the style's own. A 14 px style at scale 1.5 with weight 600 gives
    // "font-size: 21px; font-weight: 600;".
    const auto font = [textScale](const TextStyle& style, int weight = -1) {
        return QStringLiteral("font-size: %1; font-weight: %2;")
            .arg(px(style.size * textScale))
            .arg(weight < 0 ? style.weight : weight);
    };

    QString q;
    // Buttons: filled (default), tonal, outlined and text.
    q += QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: %3px; padding: %4px %5px; %6 }")
             .arg(css(*filled.fill), css(filled.label))
             .arg(kButtonRadius)
             .arg(kFilledPaddingV)
             .arg(kFilledPaddingH)
             .arg(font(t.labelLarge, 600));
    // A state's background replaces the normal one and does not lie over it, so a filled button
    // needs the mixed colour itself: the fill moved 8 percent towards the label colour, or 12
    // percent when pressed.
    q += QStringLiteral("QPushButton:hover { background: %1; }").arg(css(lerpArgb(*filled.fill, filled.label, 0.08)));
    q += QStringLiteral("QPushButton:pressed { background: %1; }").arg(css(lerpArgb(*filled.fill, filled.label, 0.12)));
    q += QStringLiteral("QPushButton:focus { outline: none; border: 2px solid %1; }").arg(focusRing);
    q += QStringLiteral("QPushButton:disabled { background: %1; color: %2; }").arg(dimmedFill, dimmedText);
    // The variant is a dynamic property that the sheet reads when the button is polished. Changing
    // it on a button already shown needs an unpolish and polish before the look follows.
    q += QStringLiteral("QPushButton[variant=\"outlined\"] { background: transparent; color: %1; border: 1px solid %2; padding: %3px %4px; }")
             .arg(css(plain.label), css(s.outline))
             .arg(kOutlinedPaddingV)
             .arg(kOutlinedPaddingH);
    // Tonal: the quieter filled button of a secondary action.
    q += QStringLiteral("QPushButton[variant=\"tonal\"] { background: %1; color: %2; }").arg(css(*tonal.fill), css(tonal.label));
    // Needed because the tonal rule above comes after the default :hover with equal weight and
    // would otherwise hide it; :pressed follows :hover so that it wins while both hold.
    q += QStringLiteral("QPushButton[variant=\"tonal\"]:hover { background: %1; }")
             .arg(css(lerpArgb(*tonal.fill, tonal.label, 0.08)));
    q += QStringLiteral("QPushButton[variant=\"tonal\"]:pressed { background: %1; }")
             .arg(css(lerpArgb(*tonal.fill, tonal.label, 0.12)));
    // In a style sheet min-width and min-height leave out the padding, so it is subtracted: for a
    // minimum of 48 and a padding of 12 the content gets 24, and 24 + 2 × 12 is 48 again.
    q += QStringLiteral("QPushButton[variant=\"text\"] { background: transparent; color: %1; padding: %2px %3px; min-width: %4px; min-height: %5px; }")
             .arg(css(plain.label))
             .arg(kTextButtonPaddingV)
             .arg(kTextButtonPaddingH)
             .arg(kTextButtonMinSize - 2 * kTextButtonPaddingH)
             .arg(kTextButtonMinSize - 2 * kTextButtonPaddingV);
    q += QStringLiteral("QPushButton[variant=\"outlined\"]:hover, QPushButton[variant=\"text\"]:hover { background: %1; }").arg(hover);
    q += QStringLiteral("QPushButton[variant=\"outlined\"]:pressed, QPushButton[variant=\"text\"]:pressed { background: %1; }").arg(pressed);
    q += QStringLiteral("QPushButton[variant=\"outlined\"]:disabled, QPushButton[variant=\"text\"]:disabled { background: transparent; color: %1; }").arg(dimmedText);
    // Outlined and text buttons have no fill of their own: the keyboard focus shows as the focus
    // highlight behind the label (and the outline in the accent), never as nothing at all.
    q += QStringLiteral("QPushButton[variant=\"outlined\"]:focus { background: %1; border-color: %2; }")
             .arg(focusRing, css(theme.accent.accentText));
    q += QStringLiteral("QPushButton[variant=\"text\"]:focus { background: %1; }").arg(focusRing);
    // Icon buttons.
    q += QStringLiteral("QToolButton { background: transparent; color: %1; border: none; border-radius: %2px; padding: 6px; }")
             .arg(onSurface)
             .arg(kButtonRadius);
    q += QStringLiteral("QToolButton:hover { background: %1; } QToolButton:pressed { background: %2; }").arg(hover, pressed);
    q += QStringLiteral("QToolButton:focus { background: %1; }").arg(focusRing);
    // Text fields. Style sheets take whole pixels: the 1.6 focused border is drawn 2 wide, and the
    // padding gives up the difference so the text does not move.
    const QString field = QStringLiteral("QLineEdit, QPlainTextEdit, QTextEdit, QSpinBox, QDoubleSpinBox, QComboBox");
    // Each arg call fills the lowest numbers still open, so the calls have to follow the order of
    // the markers: four texts for 1 to 4, two numbers for 5 and 6, three texts for 7 to 9.
    q += QStringLiteral("%1 { background: %2; color: %3; border: 1px solid %4; border-radius: %5px; padding: %6px; %7 selection-background-color: %8; selection-color: %9; }")
             .arg(field, css(s.surfaceContainer), onSurface, css(s.outlineVariant))
             .arg(kFieldRadius)
             .arg(kFieldPadding - 1)
             .arg(font(t.bodyLarge), css(theme.accent.accentGraphic), css(s.onPrimary));
    // Border and padding add up to the same in both states: with a field padding of 12 that is 1 +
    // 11 at rest and 2 + 10 with the focus.
    q += QStringLiteral("QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus, QSpinBox:focus, QDoubleSpinBox:focus, QComboBox:focus { border: 2px solid %1; padding: %2px; }")
             .arg(css(theme.accent.accentText))
             .arg(kFieldPadding - 2);
    q += QStringLiteral("QLineEdit:disabled, QComboBox:disabled { color: %1; border-color: %2; }").arg(dimmedText, dimmedFill);
    q += QStringLiteral("QComboBox::drop-down { border: none; width: 24px; }");
    // Popup menus and combo lists.
    q += QStringLiteral("QMenu, QComboBox QAbstractItemView { background: %1; color: %2; border: none; border-radius: %3px; padding: 6px; }")
             .arg(css(s.surfaceContainerHigh), onSurface)
             .arg(kMenuRadius);
    // In a menu, selected means the entry under the pointer or reached by the keyboard, hence the
    // hover colour.
    q += QStringLiteral("QMenu::item { padding: 8px 16px; border-radius: %1px; } QMenu::item:selected { background: %2; }")
             .arg(kListRowRadius)
             .arg(hover);
    q += QStringLiteral("QMenu::separator { height: 1px; background: %1; margin: 4px 0; }").arg(css(s.outlineVariant));
    // Tooltips.
    q += QStringLiteral("QToolTip { background: %1; color: %2; border: 1px solid %3; border-radius: %4px; padding: %5px %6px; font-size: %7; }")
             .arg(css(s.surfaceContainerHighest), onSurface, css(s.outlineVariant))
             .arg(kTooltipRadius)
             .arg(kTooltipPaddingV)
             .arg(kTooltipPaddingH)
             .arg(px(kTooltipTextSize * textScale));
    // Sliders.
    q += QStringLiteral("QSlider::groove:horizontal { height: %1px; background: %2; border-radius: 1px; }")
             .arg(kSliderTrackHeight)
             .arg(css(s.surfaceContainerHighest));
    // The sub-page is the stretch before the handle, so the track is accented up to the current
    // value.
    q += QStringLiteral("QSlider::sub-page:horizontal { background: %1; border-radius: 1px; }").arg(css(theme.accent.accentGraphic));
    // The negative margin lets the handle stand out above and below the track. With a radius of 6
    // it is 12 px wide and reaches 5 px past each edge, which makes it a circle on a 2 px track.
    q += QStringLiteral("QSlider::handle:horizontal { background: %1; width: %2px; height: %2px; margin: -%3px 0; border-radius: %4px; }")
             .arg(css(theme.accent.accentGraphic))
             .arg(2 * kSliderThumbRadius)
             .arg(kSliderThumbRadius - 1)
             .arg(kSliderThumbRadius);
    q += QStringLiteral("QSlider::handle:horizontal:disabled, QSlider::sub-page:horizontal:disabled { background: %1; }").arg(dimmedText);
    // Checkboxes and radio buttons: a filled box or dot when selected, an outline otherwise.
    q += QStringLiteral("QCheckBox, QRadioButton { color: %1; spacing: 10px; }").arg(onSurface);
    q += QStringLiteral("QCheckBox:disabled, QRadioButton:disabled { color: %1; }").arg(dimmedText);
    // The indicators themselves are painted by AppStyle from the state colour rules.
    // Progress indicators.
    q += QStringLiteral("QProgressBar { background: %1; border: none; border-radius: 2px; max-height: 4px; color: transparent; }")
             .arg(css(s.surfaceContainerHighest));
    q += QStringLiteral("QProgressBar::chunk { background: %1; border-radius: 2px; }").arg(css(s.onSurfaceVariant));
    // Scroll bars.
    q += QStringLiteral("QScrollBar:vertical { background: transparent; width: %1px; margin: %2px; } QScrollBar:horizontal { background: transparent; height: %1px; margin: %2px; }")
             .arg(kScrollBarThickness + 2 * kScrollBarMargin)
             .arg(kScrollBarMargin);
    // The minimum length keeps the thumb large enough to grab however long the page is; the height
    // serves vertical bars and the width horizontal ones.
    q += QStringLiteral("QScrollBar::handle { background: %1; border-radius: %2px; min-height: 24px; min-width: 24px; }")
             .arg(css(withOpacity(s.outline, kScrollThumbOpacity)))
             .arg(kScrollBarThickness / 2);
    // Arrow buttons shrink to nothing and the areas beside the thumb stay clear, so only the thumb
    // is visible.
    q += QStringLiteral("QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; } QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }");
    // Tabs as a segmented control.
    q += QStringLiteral("QTabBar::tab { background: transparent; color: %1; border: 1px solid %2; padding: 8px 16px; %3 }")
             .arg(css(s.onSurfaceVariant), css(s.outline), font(t.labelLarge, 600));
    q += QStringLiteral("QTabBar::tab:first { border-top-left-radius: 18px; border-bottom-left-radius: 18px; } QTabBar::tab:last { border-top-right-radius: 18px; border-bottom-right-radius: 18px; }");
    // Hover leaves out the selected tab, which would otherwise lose its fill under the pointer
    // because the hover rule comes later.
    q += QStringLiteral("QTabBar::tab:selected { background: %1; color: %2; } QTabBar::tab:hover:!selected { background: %3; } QTabBar::tab:disabled { color: %4; }")
             .arg(css(s.surfaceContainerHighest), onSurface, hover, dimmedText);
    // Lists.
    q += QStringLiteral("QListView, QTreeView { background: transparent; color: %1; border: none; outline: none; }").arg(onSurface);
    q += QStringLiteral("QListView::item, QTreeView::item { border-radius: %1px; padding: 8px; color: %2; }")
             .arg(kListRowRadius)
             .arg(onSurface);
    // Selected comes after hover with equal weight, so a selected row keeps its colour under the
    // pointer.
    q += QStringLiteral("QListView::item:hover, QTreeView::item:hover { background: %1; } QListView::item:selected, QTreeView::item:selected { background: %2; color: %3; }")
             .arg(hover, css(s.secondaryContainer), onSurface);
    // Cards, dividers and chips on plain frames.
    q += QStringLiteral("QFrame[role=\"card\"] { background: %1; border: none; border-radius: %2px; }")
             .arg(css(s.surfaceContainer))
             .arg(kCardRadius);
    q += QStringLiteral("QFrame[role=\"divider\"] { background: %1; border: none; min-height: 1px; max-height: 1px; }").arg(css(s.outlineVariant));
    q += QStringLiteral("QLabel[role=\"chip\"] { background: %1; color: %2; border: none; border-radius: %3px; padding: %4px %5px; %6 }")
             .arg(css(s.surfaceContainerHigh), onSurface)
             .arg(kChipRadius)
             .arg(kChipPaddingV)
             .arg(kChipPaddingH)
             .arg(font(t.labelMedium));
    // A plain type selector weighs less than one with a property, so chips keep their own colours
    // although this rule comes after theirs.
    q += QStringLiteral("QLabel { color: %1; background: transparent; }").arg(onSurface);
    return q;
}

// Applies the theme to the running application; calling it again replaces the previous one. The
// order counts: the style and its colours come first, the style sheet last.
void applyAppTheme(QApplication& app, const AppTheme& theme, double textScale)
{
    // Fusion paints everything from the palette and honours style sheets fully on every desktop;
    // one AppStyle on top of it lives as long as the application and takes each new scheme.
    static QPointer<AppStyle> style;
    // The application owns the style once it is set. The QPointer turns null when the style is
    // destroyed, so a later application object in the same process gets a new one.
    if (!style) {
        style = new AppStyle;
        QApplication::setStyle(style);
    }
    // Has to come before the calls below, which make widgets repaint, or the indicators would be
    // drawn in the old colours.
    style->setScheme(theme.colors);
    showToolTipsAsPlainText(app);
    QApplication::setPalette(appPalette(theme));
    QApplication::setFont(theme.text.bodyMedium.font(textScale));
    // The tooltips' own font, as the style sheet sizes it: their lines are measured in it.
    QFont tipFont = theme.text.bodyMedium.font(textScale);
    // Rounded the same way as px() does for the sheet's tooltip rule, so measured and drawn text
    // agree: 12 at scale 1.3 is 15.6 and becomes 16 in both.
    tipFont.setPixelSize(int(std::lround(tokens::kTooltipTextSize * textScale)));
    QToolTip::setFont(tipFont);
    // Setting the sheet restyles the widgets that already exist, so the palette, the fonts and the
    // scheme have to be in place by now.
    app.setStyleSheet(appStyleSheet(theme, textScale));
}

} // namespace fc::ui
