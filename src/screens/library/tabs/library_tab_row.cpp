/*
 * Draws and drives the pressable row of the library tabs and supplies the text, icon and divider
 * helpers used around it. Pointer enter and leave go through setHovered(), which moves a progress
 * value that paintEvent() turns into the background. A left press starts a timer that a release or
 * too much movement drops; if it runs out, it calls the same action as the context menu event. The
 * timed press needs both an action and a scheduler from setOnLongPress().
 */
#include "screens/library/tabs/library_tab_row.h"

#include "screens/home/room_view_inputs.h"
#include "ui/components/elided_label.h"
#include "ui/components/theme_scope.h"
#include "ui/theme/color_tokens.h"
#include "ui/theme/motion.h"

#include <QBoxLayout>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

#include <algorithm>
#include <cmath>

namespace fc::screens {

namespace {

// How far a held press may wander before it no longer counts as a long press.
constexpr int kTabRowPressSlop = 10;

} // namespace

void setTabLabelColor(QLabel* label, quint32 argb)
{
    // fromRgba() keeps the alpha byte, which the QColor constructor taking a QRgb would ignore.
    const QColor color = QColor::fromRgba(argb);
    label->setStyleSheet(QStringLiteral("color: rgba(%1, %2, %3, %4);").arg(color.red()).arg(color.green()).arg(color.blue()).arg(color.alpha()));
}

void styleTabText(QLabel* label, TabTextStyle style, quint32 argb)
{
    // The style is a member pointer resolved against the theme of this moment, so a caller has to
    // call again after a theme change.
    label->setFont((ui::themeOf(label).text.*style).font(ui::textScaleOf(label)));
    setTabLabelColor(label, argb);
}

void styleTabLine(ui::ElidedLabel* label, TabTextStyle style, quint32 argb)
{
    const ui::TextStyle& text = ui::themeOf(label).text.*style;
    const double scale = ui::textScaleOf(label);
    // The font must be set before the height is worked out, because the font's own metrics are the
    // lower bound below.
    styleTabText(label, style, argb);
    // Size 14 at scale 1.5 with line height 1.4 gives 29.4, so the label is 30 px high unless the
    // font itself is taller. A style without a line height gives 0, which leaves the font's height
    // to decide.
    const double line = text.height > 0 ? text.size * scale * text.height : 0;
    label->setFixedHeight(int(std::ceil(std::max(line, QFontMetricsF(label->font()).height()))));
}

void followTabButtonIcon(QPushButton* button, char16_t glyph, int size, quint32 ui::ColorScheme::*color)
{
    // The icon is built with a fixed colour value, so it is made anew for the current theme rather
    // than recoloured.
    ui::followTheme(button, [button, glyph, size, color] { button->setIcon(ui::glyphIcon(glyph, size, ui::themeOf(button).colors.*color)); });
}

void placeTabRowWidgets(QBoxLayout* column, const std::vector<QWidget*>& old, const std::vector<QWidget*>& next,
                        std::vector<QWidget*>& dividers)
{
    for (QWidget* row : old)
        if (std::find(next.begin(), next.end(), row) == next.end()) {
            column->removeWidget(row);
            row->hide();
            row->deleteLater();
        }
    for (QWidget* divider : dividers) {
        column->removeWidget(divider);
        divider->deleteLater();
    }
    dividers.clear();
    // Counts layout positions over rows and dividers together: three rows take 0, 2 and 4, their
    // dividers 1 and 3. Whatever else the column holds ends up after them.
    int at = 0;
    for (std::size_t i = 0; i < next.size(); ++i) {
        if (i > 0) {
            QWidget* divider = tabDivider(column->parentWidget());
            column->insertWidget(at++, divider);
            dividers.push_back(divider);
        }
        // A kept row still sits at its old position; taking it out first lets it land exactly at
        // `at`.
        column->removeWidget(next[i]);
        column->insertWidget(at++, next[i]);
        next[i]->show();
    }
}

QWidget* tabDivider(QWidget* parent)
{
    QWidget* divider = dividerLine(ui::themeOf(parent).colors.outlineVariant, false, parent);
    ui::followTheme(divider, [divider] {
        QPalette palette = divider->palette();
        palette.setColor(QPalette::Window, QColor::fromRgba(ui::themeOf(divider).colors.outlineVariant));
        divider->setPalette(palette);
    });
    return divider;
}

LibraryTabRow::LibraryTabRow(QWidget* parent)
    : QAbstractButton(parent)
    , m_line(new QHBoxLayout(this))
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

LibraryTabRow::~LibraryTabRow() = default;

void LibraryTabRow::setOnLongPress(Scheduler* scheduler, std::function<void()> onLongPress)
{
    // Without a scheduler the timed press is off, while a right click and the context-menu key
    // still run the action.
    m_scheduler = scheduler;
    m_onLongPress = std::move(onLongPress);
}

QSize LibraryTabRow::sizeHint() const
{
    return m_line->sizeHint();
}

QSize LibraryTabRow::minimumSizeHint() const
{
    // The zero width lets a row get narrower than its parts ask for; the height stays guarded.
    return {0, m_line->minimumSize().height()};
}

void LibraryTabRow::paintEvent(QPaintEvent*)
{
    const ui::AppTheme& theme = ui::themeOf(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QRectF box = QRectF(rect()).marginsRemoved(m_backgroundMargins);
    if (m_hoverProgress > 0) {
        // Halfway through the fade the background has 3 % opacity, at full hover 6 %.
        p.setBrush(QColor::fromRgba(ui::withOpacity(theme.colors.onSurface, 0.06 * m_hoverProgress)));
        p.drawRoundedRect(box, 10, 10);
    }
    if (hasFocus()) {
        p.setBrush(QColor::fromRgba(ui::withOpacity(theme.colors.onSurface, 0.10)));
        p.drawRoundedRect(box, 10, 10);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor::fromRgba(theme.colors.primary), 2));
        // The 2 px pen is centred on its path, so an inset of 1 and a radius of 9 put the ring's
        // outer edge on the 10 px corners of the box.
        p.drawRoundedRect(box.adjusted(1, 1, -1, -1), 9, 9);
    }
}

void LibraryTabRow::setHovered(bool hovered)
{
    if (hovered == m_hovered)
        return;
    m_hovered = hovered;
    // A fade starts from the progress reached so far: a pointer that leaves at 0.6 fades from 0.6
    // to 0, without a jump to 1 first.
    const double from = m_hoverProgress;
    const double to = hovered ? 1.0 : 0.0;
    auto step = [this, from, to](double t) {
        m_hoverProgress = from + (to - from) * t;
        emit hoverChanged(m_hoverProgress);
        update();
    };
    if (!m_animations || ui::reduceMotionOf(this)) {
        // The running fade is dropped before the jump to the end value, so that it cannot write an
        // older progress afterwards. Listeners still get hoverChanged.
        m_fade.reset();
        step(1);
        return;
    }
    m_fade = m_animations->animate(kHoverFade, ui::Easing::easeOutCubic, std::move(step));
}

void LibraryTabRow::enterEvent(QEnterEvent* event)
{
    setHovered(true);
    QAbstractButton::enterEvent(event);
}

void LibraryTabRow::leaveEvent(QEvent* event)
{
    setHovered(false);
    QAbstractButton::leaveEvent(event);
}

void LibraryTabRow::mousePressEvent(QMouseEvent* event)
{
    QAbstractButton::mousePressEvent(event);
    if (event->button() != Qt::LeftButton || !m_onLongPress || !m_scheduler)
        return;
    m_pressAt = event->position().toPoint();
    // The timer handle stands for the pending press: resetting it calls the long press off.
    m_pressTimer = m_scheduler->singleShot(kLongPressDelay, [this] {
        m_pressTimer.reset();
        // The release that follows does not open the row.
        setDown(false);
        longPress();
    });
}

void LibraryTabRow::mouseMoveEvent(QMouseEvent* event)
{
    // The distance is the sum of both axes: 5 right and 5 down still counts as held, 6 and 5 does
    // not. Only the long press is given up; the base class goes on handling the click.
    if (m_pressTimer && (event->position().toPoint() - m_pressAt).manhattanLength() > kTabRowPressSlop)
        m_pressTimer.reset();
    QAbstractButton::mouseMoveEvent(event);
}

void LibraryTabRow::mouseReleaseEvent(QMouseEvent* event)
{
    // Dropped before the base class handles the release, since that may emit clicked() and one
    // press should not both open the row and run the long press.
    m_pressTimer.reset();
    QAbstractButton::mouseReleaseEvent(event);
}

void LibraryTabRow::contextMenuEvent(QContextMenuEvent* event)
{
    if (!m_onLongPress) {
        QAbstractButton::contextMenuEvent(event);
        return;
    }
    event->accept();
    longPress();
}

void LibraryTabRow::keyPressEvent(QKeyEvent* event)
{
    // click() presses and releases in one go; other keys, Space among them, are left to the base
    // class.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        event->accept();
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void LibraryTabRow::focusInEvent(QFocusEvent* event)
{
    QAbstractButton::focusInEvent(event);
    // paintEvent() reads hasFocus(), so a focus change asks for a repaint, here and in
    // focusOutEvent().
    update();
}

void LibraryTabRow::focusOutEvent(QFocusEvent* event)
{
    QAbstractButton::focusOutEvent(event);
    update();
}

void LibraryTabRow::longPress()
{
    // Checked again here because the action may have been replaced by an empty one while the press
    // timer was running.
    if (m_onLongPress)
        m_onLongPress();
}

} // namespace fc::screens
