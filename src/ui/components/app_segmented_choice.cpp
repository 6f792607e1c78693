/*
 * Draws a row of segments from which the user picks one, with the owner deciding what is shown.
 * Each segment is a child button that turns clicks and keys into choose() or step() on the
 * control, and these emit chosen without touching the checked state. setSelected alone sets that
 * state, so a pick becomes visible once the owner answers. Sizes flow the other way: the control
 * asks the buttons for their natural widths, shares out its own width with appSegmentWidths and
 * places them by hand.
 */
#include "ui/components/app_segmented_choice.h"

#include "ui/components/access/component_accessibility.h"
#include "ui/components/component_rules.h"
#include "ui/components/theme_scope.h"
#include "ui/theme/color_tokens.h"
#include "ui/theme/control_states.h"
#include "ui/theme/theme_tokens.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace fc::ui {

namespace {
constexpr int kSegmentFaceHeight = 40; // the drawn stadium; the segments reach the full tap target
constexpr int kSegmentPaddingH = 12;
constexpr int kSegmentIconSize = 18;
constexpr int kSegmentIconGap = 8;
constexpr int kSegmentMinWidth = kMinTapTarget;
constexpr double kSegmentFocusRing = 2;

QFont segmentFont(const AppTheme& theme)
{
    TextStyle style = theme.text.labelLarge;
    style.weight = 600;
    return style.font();
}

// A rectangle whose corners on the given sides are fully rounded (half its height).
QPainterPath segmentShape(const QRectF& r, bool roundLeft, bool roundRight)
{
    // Angles in arcTo count anticlockwise, so a sweep of -180 runs clockwise: top (90) to bottom
    // on the right side, bottom (270) to top on the left. The outline is one clockwise loop.
    const double radius = r.height() / 2;
    QPainterPath path;
    path.moveTo(r.left() + (roundLeft ? radius : 0), r.top());
    if (roundRight) {
        path.lineTo(r.right() - radius, r.top());
        path.arcTo(QRectF(r.right() - 2 * radius, r.top(), 2 * radius, 2 * radius), 90, -180);
    } else {
        path.lineTo(r.right(), r.top());
        path.lineTo(r.right(), r.bottom());
    }
    if (roundLeft) {
        path.lineTo(r.left() + radius, r.bottom());
        path.arcTo(QRectF(r.left(), r.top(), 2 * radius, 2 * radius), 270, -180);
    } else {
        path.lineTo(r.left(), r.bottom());
        path.lineTo(r.left(), r.top());
    }
    path.closeSubpath();
    return path;
}

} // namespace

QList<int> appSegmentWidths(const QList<int>& natural, int width)
{
    const int n = int(natural.size());
    QList<double> shares(n, 0.0);
    double total = 0;
    for (int w : natural)
        total += w;
    if (n == 0)
        return {};
    // Too little room: all shrink in proportion. Natural widths 48, 60 and 100 (208 in all) in 104
    // pixels become 24, 30 and 50. A total of zero cannot be divided by, so the shares are then
    // equal.
    if (width <= total) {
        for (int i = 0; i < n; ++i)
            shares[i] = total > 0 ? width * natural[i] / total : double(width) / n;
    } else {
        // Raise the narrowest segments to a common level `level` until the widths fill `width`.
        QList<int> sorted = natural;
        // Tries the k narrowest as one equal group, with `rest` kept for the wider ones. For 48,
        // 60 and 100 in 240 pixels, k = 1 gives a level of 80, above the next width 60; k = 2
        // gives (240 - 100) / 2 = 70, below 100, so the result is 70, 70 and 100.
        std::sort(sorted.begin(), sorted.end());
        double rest = total, level = 0;
        for (int k = 1; k <= n; ++k) {
            rest -= sorted[k - 1];
            level = (width - rest) / k;
            if (k == n || level <= sorted[k])
                break;
        }
        for (int i = 0; i < n; ++i)
            shares[i] = std::max(double(natural[i]), level);
    }
    // Whole pixels whose edges are the rounded running sums, so nothing is lost or doubled.
    QList<int> widths;
    // Three shares of 33.33 in 100 have edges at 33, 67 and 100, so the widths are 33, 34 and 33.
    // The last edge is `width` itself, which keeps floating-point drift out of the sum.
    double edge = 0;
    int last = 0;
    for (int i = 0; i < n; ++i) {
        edge += shares[i];
        const int next = i == n - 1 ? width : int(std::lround(edge));
        widths.append(next - last);
        last = next;
    }
    return widths;
}

// One segment: a checkable button whose checked state only the control sets.
class AppSegmentButton final : public QAbstractButton {
public:
    // The control must have filled m_info before this runs, since the label is read from it.
    // setFont can send a FontChange at once, which lays out the row while this button is not yet
    // in m_segments; the control's constructor lays it out again at its end.
    AppSegmentButton(AppSegmentedChoice* choice, int index)
        : QAbstractButton(choice)
        , m_choice(choice)
        , m_index(index)
    {
        // The label is painted, not set as the button's text, so an "&" in it is never a shortcut.
        setAccessibleName(choice->segmentInfo(index).label);
        setCheckable(true);
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
        setFont(segmentFont(themeOf(choice)));
        // Mouse, Space and click() all end in clicked, so Enter and the accessible press action
        // take this route too. setChecked does not emit it, so setSelected never comes back as a
        // new choice.
        connect(this, &QAbstractButton::clicked, choice, [choice, index] { choice->choose(index); });
    }

    // The width at which the label shows uncut. Before the minimum is applied, a 40 pixel label
    // needs 12 + 41 + 12 = 65, or 91 with an icon and its gap.
    int naturalWidth() const
    {
        const AppSegment& info = m_choice->segmentInfo(m_index);
        const int icon = info.icon ? kSegmentIconSize + (info.label.isEmpty() ? 0 : kSegmentIconGap) : 0;
        // A pixel to spare, so a label measured in whole pixels is never cut by a fraction.
        const int label = QFontMetrics(font()).horizontalAdvance(info.label) + 1;
        return std::max(kSegmentMinWidth, kSegmentPaddingH + icon + label + kSegmentPaddingH);
    }

protected:
    // QAbstractButton would flip a checkable button on a click; doing nothing here leaves the
    // checked state to setSelected.
    void nextCheckState() override {}

    void changeEvent(QEvent* event) override
    {
        // A style sheet may give the segment another font when it is polished: measure again.
        if (event->type() == QEvent::FontChange) {
            // updateGeometry makes a surrounding layout ask for the size hint again, but the
            // control may keep its size and then gets no resize event, so the row is laid out here
            // as well.
            m_choice->updateGeometry();
            m_choice->layoutSegments();
        }
        QAbstractButton::changeEvent(event);
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        // Left and Right follow the screen, Up and Down the reading order. The result of step() is
        // not used: an arrow at either end stops here instead of reaching QAbstractButton, which
        // would move the focus itself.
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        switch (event->key()) {
        case Qt::Key_Left: m_choice->step(m_index, rtl ? 1 : -1); return;
        case Qt::Key_Right: m_choice->step(m_index, rtl ? -1 : 1); return;
        case Qt::Key_Up: m_choice->step(m_index, -1); return;
        case Qt::Key_Down: m_choice->step(m_index, 1); return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (!event->isAutoRepeat())
                click();
            return;
        default: QAbstractButton::keyPressEvent(event);
        }
    }

    void paintEvent(QPaintEvent*) override
    {
        const AppTheme& theme = themeOf(this);
        const ColorScheme& c = theme.colors;
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        const bool first = m_index == 0, last = m_index == m_choice->count() - 1;
        // Rounding goes by screen side, the index by reading order: right to left, segment 0 is
        // the rightmost and gets the round right end. A lone segment is both first and last, so
        // both ends are round.
        const bool roundLeft = rtl ? last : first, roundRight = rtl ? first : last;
        const ControlStates states{.pressed = isDown(),
                                   .hovered = underMouse(),
                                   .focused = hasFocus(),
                                   .selected = isChecked(),
                                   .disabled = !isEnabled()};

        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The face is centred in the tap area: in a button 48 high it starts at 4. The half pixels
        // put the one-pixel outline on whole pixels, so antialiasing does not blur it.
        const double top = (height() - kSegmentFaceHeight) / 2.0;
        QRectF face(0.5, top + 0.5, width() - 1.0, kSegmentFaceHeight - 1.0);
        // The line between two segments is drawn once, by the segment on its right: the one on its
        // left reaches a pixel past its own edge, where it is cut off.
        if (!roundRight)
            face.setRight(face.right() + 1);
        const QPainterPath shape = segmentShape(face, roundLeft, roundRight);
        if (states.selected)
            p.fillPath(shape, QColor::fromRgba(c.surfaceContainerHighest));
        if (!states.disabled) {
            if (const auto overlay = neutralOverlay(c, states))
                p.fillPath(shape, QColor::fromRgba(*overlay));
        }
        p.strokePath(shape, QPen(QColor::fromRgba(c.outline), 1));
        if (states.focused && !states.disabled) {
            const double inset = kSegmentFocusRing / 2 + 2;
            QRectF ring = face.adjusted(inset, inset, -inset, -inset);
            if (!roundRight)
                ring.setRight(face.right() - 1 - inset);
            p.strokePath(segmentShape(ring, roundLeft, roundRight),
                         QPen(QColor::fromRgba(withOpacity(theme.accent.accentText, tokens::kFocusHighlightOpacity)), kSegmentFocusRing));
        }

        const quint32 text = states.disabled ? withOpacity(c.onSurface, 0.38) : states.selected ? c.onSurface : c.onSurfaceVariant;
        const quint32 icon = states.disabled ? withOpacity(c.onSurface, 0.38) : states.selected ? c.onSurface : c.onSurfaceVariant;
        const AppSegment& info = m_choice->segmentInfo(m_index);
        const QFontMetrics metrics(font());
        // The icon keeps its size and the label gives way: a segment 100 wide with an icon leaves
        // 100 - 24 - 26 = 50 for the text, which is elided beyond that.
        const double room = width() - 2.0 * kSegmentPaddingH;
        const double iconWidth = info.icon ? kSegmentIconSize + (info.label.isEmpty() ? 0 : kSegmentIconGap) : 0;
        const QString label = metrics.elidedText(info.label, Qt::ElideRight, int(std::max(0.0, room - iconWidth)));
        const double contentWidth = iconWidth + metrics.horizontalAdvance(label);
        // The leading edge of the content: its left edge, or once mirrored its right edge, from
        // which icon and label are then laid out leftwards.
        double x = (width() - contentWidth) / 2;
        const QRectF line(0, top, width(), kSegmentFaceHeight);
        if (rtl) {
            // Icon first in reading order: on the right.
            x = width() - x;
            if (info.icon) {
                paintIcon(p, QRectF(x - kSegmentIconSize, line.top(), kSegmentIconSize, line.height()), *info.icon, kSegmentIconSize, icon);
                x -= iconWidth;
            }
            p.setPen(QColor::fromRgba(text));
            p.drawText(QRectF(x - metrics.horizontalAdvance(label) - 1, line.top(), metrics.horizontalAdvance(label) + 2, line.height()),
                       Qt::AlignCenter, label);
        } else {
            if (info.icon) {
                paintIcon(p, QRectF(x, line.top(), kSegmentIconSize, line.height()), *info.icon, kSegmentIconSize, icon);
                x += iconWidth;
            }
            p.setPen(QColor::fromRgba(text));
            p.drawText(QRectF(x - 1, line.top(), metrics.horizontalAdvance(label) + 2, line.height()), Qt::AlignCenter, label);
        }
    }

private:
    AppSegmentedChoice* m_choice;
    int m_index;
};

AppSegmentedChoice::AppSegmentedChoice(QList<AppSegment> segments, const QVariant& selected, QWidget* parent)
    : QWidget(parent)
    , m_info(std::move(segments))
{
    installComponentAccessibility();
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    for (int i = 0; i < m_info.size(); ++i)
        m_segments.append(new AppSegmentButton(this, i));
    setSelected(selected);
    layoutSegments();
}

// Each button is set, not just the new one: they form no exclusive group, so Qt would not uncheck
// the old one. An index of -1 matches no button and clears them all.
void AppSegmentedChoice::setSelected(const QVariant& value)
{
    m_selected = indexOf(value);
    for (int i = 0; i < m_segments.size(); ++i)
        m_segments[i]->setChecked(i == m_selected);
}

QVariant AppSegmentedChoice::selected() const { return m_selected >= 0 ? m_info[m_selected].value : QVariant(); }

int AppSegmentedChoice::indexOf(const QVariant& value) const
{
    // Two invalid QVariants compare equal, so without this test a segment that has no value would
    // count as chosen. Among duplicate values the first segment wins.
    if (!value.isValid())
        return -1;
    const auto it = std::find_if(m_info.begin(), m_info.end(), [&](const AppSegment& s) { return s.value == value; });
    return it == m_info.end() ? -1 : int(it - m_info.begin());
}

QSize AppSegmentedChoice::sizeHint() const
{
    // Asks for the widest natural width times the count, so that all can be equal: 48, 60 and 100
    // ask for 300. The casts hold because the constructor puts nothing but AppSegmentButton into
    // m_segments.
    int widest = 0;
    for (QAbstractButton* s : m_segments)
        widest = std::max(widest, static_cast<AppSegmentButton*>(s)->naturalWidth());
    return {widest * int(m_segments.size()), kMinTapTarget};
}

QSize AppSegmentedChoice::minimumSizeHint() const { return {kSegmentMinWidth * int(m_segments.size()), kMinTapTarget}; }

void AppSegmentedChoice::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutSegments();
}

void AppSegmentedChoice::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The buttons are placed by hand, with no QLayout to mirror them, so a change of direction
    // needs a new pass.
    if (event->type() == QEvent::LayoutDirectionChange)
        layoutSegments();
}

void AppSegmentedChoice::layoutSegments()
{
    const int n = int(m_segments.size());
    if (n == 0)
        return;
    QList<int> natural;
    for (QAbstractButton* s : m_segments)
        natural.append(static_cast<AppSegmentButton*>(s)->naturalWidth());
    const QList<int> widths = appSegmentWidths(natural, width());
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const int h = height();
    // A control taller than the tap target centres the row; a lower one gives the segments its
    // whole height, starting at 0.
    const int top = std::max(0, (h - kMinTapTarget) / 2);
    const int segmentHeight = std::min(h, kMinTapTarget);
    int left = 0;
    for (int i = 0; i < n; ++i) {
        // `left` runs in reading order and is mirrored for right-to-left: widths 70, 70 and 100 in
        // 240 land at 170, 100 and 0.
        const int x = rtl ? width() - left - widths[i] : left;
        m_segments[i]->setGeometry(x, top, widths[i], segmentHeight);
        left += widths[i];
    }
}

void AppSegmentedChoice::choose(int index)
{
    if (index >= 0 && index < m_info.size())
        emit chosen(m_info[index].value);
}

bool AppSegmentedChoice::step(int from, int step)
{
    const int to = from + step;
    if (to < 0 || to >= m_segments.size())
        return false;
    // The focus moves whether or not the owner accepts the choice, so the next arrow key starts
    // from the neighbour.
    m_segments[to]->setFocus(Qt::TabFocusReason);
    choose(to);
    return true;
}

namespace {

// A segment of a segmented choice is one of its choices: a radio button, checked while its segment
// is the chosen one (the toolkit would call a checkable button of its own kind a check box).
class SegmentAccessible final : public AppAccessibleWidget {
public:
    explicit SegmentAccessible(QAbstractButton* segment)
        : AppAccessibleWidget(segment, QAccessible::RadioButton)
    {
    }

    QAbstractButton* segment() const { return static_cast<QAbstractButton*>(widget()); }

    QAccessible::State state() const override
    {
        // Checked and pressed are read from the button on each query, so they follow setSelected
        // with no copy to keep in step.
        QAccessible::State s = QAccessibleWidget::state();
        s.checkable = true;
        s.checked = segment()->isChecked();
        s.pressed = segment()->isDown();
        return s;
    }

    // The chosen segment is chosen already: pressing it would change nothing.
    QStringList actionNames() const override { return offeredActions(segment(), {pressAction()}, !segment()->isChecked()); }

    void doAction(const QString& actionName) override
    {
        if (actionName == pressAction() && segment()->isEnabled() && !segment()->isChecked())
            segment()->click();
        else
            QAccessibleWidget::doAction(actionName);
    }
};

// The choice is a group of its one-of segments.
QAccessibleInterface* segmentedChoiceAccessible(const QString&, QObject* object)
{
    if (auto* choice = qobject_cast<AppSegmentedChoice*>(object))
        return new QAccessibleWidget(choice, QAccessible::Grouping);
    // AppSegmentButton has no Q_OBJECT, so qobject_cast cannot name it; a segment is known as a
    // button whose direct parent is the control.
    if (auto* segment = qobject_cast<QAbstractButton*>(object); segment && qobject_cast<AppSegmentedChoice*>(segment->parent()))
        return new SegmentAccessible(segment);
    return nullptr;
}

const AccessibleRegistration segmentedChoiceRegistration{segmentedChoiceAccessible};

} // namespace

} // namespace fc::ui
