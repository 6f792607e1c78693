#pragma once
// What a queue row is made of (private to the row's sources): the content that follows a swipe, the
// drag handle and the random badge, with the measures the row's layout and painting share.

#include "screens/queue/rows/queue_entry_row.h"

#include "l10n/app_localizations.h"
#include "screens/queue/rows/queue_row_accessibility.h"
#include "ui/components/component_rules.h"
#include "ui/components/elided_label.h"
#include "ui/components/icons.h"
#include "ui/components/theme_scope.h"
#include "ui/components/touch/touch_origin.h"
#include "ui/theme/color_tokens.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <functional>

namespace fc::screens {

namespace entry_row {

inline constexpr Millis kStripFade{120};
inline constexpr Millis kOverlayFade{220};
inline constexpr Millis kActiveChange{220};
inline constexpr Millis kHoverChange{120};
inline constexpr Millis kSpringBack{220};
inline constexpr double kCoverBlock = 44;
inline constexpr double kCover = 40;
inline constexpr double kBadge = 16;
inline constexpr double kBadgeHit = 4;
inline constexpr double kTempoColumn = 56;
inline constexpr double kTimeColumn = 44;

// Runs an action from a copy: the action may rebuild the row, which replaces the original.
inline void run(std::function<void()> action)
{
    if (action)
        action();
}

} // namespace entry_row

// The content that follows a swipe: background, marker, texts or pill, the resting glyph; the
// row's own focus and its button for assistive technology.
class QueueEntryRow::Content final : public RowPart {
public:
    explicit Content(QueueEntryRow& row)
        : RowPart(&row)
        , m_row(row)
    {
        setFocusPolicy(Qt::TabFocus);
        setMouseTracking(true);
    }
    QAccessible::Role accessibleRole() const override
    {
        return m_row.m_in.plan.active ? QAccessible::StaticText : QAccessible::Button;
    }
    bool selected() const override { return m_row.m_in.plan.active; }
    bool pressable() const override { return !m_row.m_in.plan.active && bool(m_row.m_in.actions.onStartHere); }
    void press() override
    {
        if (pressable())
            entry_row::run(m_row.m_in.actions.onStartHere);
    }

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton) {
            event->ignore();
            return;
        }
        if (m_row.catches() && m_row.trailingRect().contains(event->position())) {
            m_row.m_reveal->revealForTouch(); // the hidden strip: this touch only shows it
            event->accept();
            return;
        }
        if (m_row.onHandle(event->position())) {
            event->ignore(); // the list starts its drag
            return;
        }
        m_row.pressed(event->position() + pos(), event->timestamp());
        event->accept();
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        // Hover starts with the first move of a real pointer: a touch also brings an enter (and a
        // made-up move) with its press, and must not count as hovering.
        if (event->buttons() == Qt::NoButton) {
            if (!ui::fromTouch(event))
                m_row.m_reveal->setHovered(true);
            event->accept();
            return;
        }
        // A press this content passed on (by the handle, to the list's drag) has its moves and its
        // release sent here all the same, as the widget it began on: they go on to the list too.
        if (!m_row.m_pressing) {
            event->ignore();
            return;
        }
        m_row.moved(event->position() + pos(), event->timestamp());
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (!m_row.m_pressing) {
            event->ignore();
            return;
        }
        m_row.released(event->position() + pos(), event->timestamp());
        event->accept();
    }
    void leaveEvent(QEvent*) override { m_row.m_reveal->setHovered(false); }
    void keyPressEvent(QKeyEvent* event) override
    {
        const int key = event->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) && pressable()) {
            press();
            return;
        }
        if (key == Qt::Key_Delete && m_row.m_in.actions.onRemove) {
            entry_row::run(m_row.m_in.actions.onRemove);
            return;
        }
        if (key == Qt::Key_Menu || (key == Qt::Key_F10 && event->modifiers() & Qt::ShiftModifier)) {
            m_row.openMenu();
            return;
        }
        RowPart::keyPressEvent(event);
    }
private:
    void paintSong(QPainter& painter, const ui::AppTheme& theme, const QRectF& inner);
    void paintBreak(QPainter& painter, const ui::AppTheme& theme, const QRectF& inner);

    QueueEntryRow& m_row;
};

// The drag handle: it takes no press itself, so the press reaches the list, which starts its drag.
class QueueEntryRow::Handle final : public RowPart {
public:
    Handle(QueueEntryRow& row, QWidget* parent)
        : RowPart(parent)
        , m_row(row)
    {
        setAccessibleName(l10n::AppLocalizations::queueDragToReorder());
        setCursor(Qt::OpenHandCursor);
    }
    double glyphSize = 18;
    QAccessible::Role accessibleRole() const override { return QAccessible::Grip; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setOpacity(m_row.m_opacity * (m_row.hoverLook() ? m_row.m_stripOpacity : 1.0));
        ui::paintIcon(painter, rect(), ui::icons::kDragIndicator, glyphSize, ui::themeOf(this).colors.onSurfaceVariant);
    }
    void mousePressEvent(QMouseEvent* event) override { event->ignore(); }

private:
    QueueEntryRow& m_row;
};

// The random badge over the cover's bottom-left corner; a button that swaps the song when the row
// offers it, a plain mark otherwise.
class QueueEntryRow::Badge final : public RowPart {
public:
    Badge(QueueEntryRow& row, QWidget* parent)
        : RowPart(parent)
        , m_row(row)
    {
        setFocusPolicy(Qt::TabFocus);
    }
    void setTappable(bool tappable)
    {
        m_tappable = tappable;
        setAccessibleName(tappable ? l10n::AppLocalizations::queueSwapSongHint() : QString());
        setFocusPolicy(tappable ? Qt::TabFocus : Qt::NoFocus);
        setAttribute(Qt::WA_TransparentForMouseEvents, !tappable);
        setCursor(tappable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }
    QAccessible::Role accessibleRole() const override { return m_tappable ? QAccessible::Button : QAccessible::Graphic; }
    bool pressable() const override { return m_tappable && m_row.m_in.actions.onReroll; }
    void press() override
    {
        if (pressable())
            entry_row::run(m_row.m_in.actions.onReroll);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(m_row.m_opacity);
        const ui::AppTheme& theme = ui::themeOf(this);
        const QRectF circle = QRectF(rect()).adjusted(entry_row::kBadgeHit, entry_row::kBadgeHit, -entry_row::kBadgeHit, -entry_row::kBadgeHit);
        painter.setPen(QPen(QColor::fromRgba(hasFocus() ? theme.colors.primary : theme.colors.surface), 1.5));
        painter.setBrush(QColor::fromRgba(theme.colors.inverseSurface));
        painter.drawEllipse(circle);
        ui::paintIcon(painter, circle, ui::icons::kShuffle, 9, theme.colors.inverseOnSurface);
    }
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        event->accept();
        if (rect().contains(event->position().toPoint()))
            press();
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        const int key = event->key();
        if ((key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) && pressable()) {
            press();
            return;
        }
        RowPart::keyPressEvent(event);
    }

private:
    QueueEntryRow& m_row;
    bool m_tappable = false;
};

} // namespace fc::screens
