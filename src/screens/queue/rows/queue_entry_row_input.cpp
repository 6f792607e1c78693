#include "screens/queue/rows/queue_entry_row.h"

#include "screens/queue/rows/queue_entry_row_parts.h"

#include "ui/overlays/app_menu.h"
#include "ui/components/glyph_button.h"
#include "util/detached_task.h"

#include <QApplication>
#include <QGuiApplication>
#include <QStyleHints>

// A queue row's input: the tap, the long press and the swipe on its content, and its menu.

namespace fc::screens {

// ---- gestures --------------------------------------------------------------------------------------------

void QueueEntryRow::pressed(QPointF at, std::uint64_t timestamp)
{
    m_springAnim.reset();
    setSwipeOffset(0);
    m_pressing = true;
    m_tapValid = true;
    m_longPressed = false;
    m_swipe.press(at, timestamp, swipeRulesFor(m_in.plan), layoutDirection() == Qt::RightToLeft);
    const Millis hold{QGuiApplication::styleHints()->mousePressAndHoldInterval()};
    m_longPress = m_services.scheduler.singleShot(hold, [this] { longPressed(); });
}

void QueueEntryRow::moved(QPointF at, std::uint64_t timestamp)
{
    const SwipeTracker::Phase before = m_swipe.phase();
    const SwipeTracker::Phase phase = m_swipe.move(at, timestamp, QApplication::startDragDistance());
    if (phase == SwipeTracker::Phase::swiping) {
        m_tapValid = false;
        m_longPress.reset();
        setSwipeOffset(m_swipe.offset());
        return;
    }
    // Past the slop in a way that is no swipe: a scroll or a drag, no tap and no long press.
    if (phase == SwipeTracker::Phase::declined && before != SwipeTracker::Phase::declined) {
        m_tapValid = false;
        m_longPress.reset();
    }
}

void QueueEntryRow::released(QPointF at, std::uint64_t timestamp)
{
    m_pressing = false;
    m_longPress.reset();
    const bool swiping = m_swipe.phase() == SwipeTracker::Phase::swiping;
    const SwipeTracker::Outcome outcome = m_swipe.release(at, timestamp, outerRect().width());
    if (swiping) {
        springBack();
        // The row springs back; the queue change itself moves or removes it.
        if (outcome.action == SwipeHintKind::playNext)
            entry_row::run(m_in.actions.onPlayNext);
        else if (outcome.action == SwipeHintKind::remove)
            entry_row::run(m_in.actions.onRemove);
        return;
    }
    // A release off the row is no tap (a list that took the touch to scroll lets go that way).
    const bool tap = m_tapValid && !m_longPressed && m_features.tapStarts && rect().contains(at.toPoint());
    m_tapValid = false;
    if (tap)
        entry_row::run(m_in.actions.onStartHere);
}

void QueueEntryRow::longPressed()
{
    m_longPress.reset();
    if (!m_pressing || !m_tapValid)
        return;
    m_longPressed = true;
    m_tapValid = false;
    m_swipe.cancel();
    entry_row::run(m_in.actions.onEditSettings);
}

void QueueEntryRow::setSwipeOffset(double offset)
{
    if (offset == m_swipeOffset && (offset != 0 || !m_hint))
        return;
    m_swipeOffset = offset;
    if (offset == 0)
        m_hint.reset();
    else if (const auto hint = m_swipe.hint())
        m_hint = hint;
    if (m_hasInput)
        m_content->move(outerRect().translated(m_swipeOffset, 0).topLeft().toPoint());
    update();
}

void QueueEntryRow::springBack()
{
    m_springAnim.reset();
    if (m_swipeOffset == 0) {
        setSwipeOffset(0);
        return;
    }
    if (ui::reduceMotionOf(this)) {
        setSwipeOffset(0);
        return;
    }
    const double from = m_swipeOffset;
    m_springAnim = m_services.animations.animate(entry_row::kSpringBack, ui::Easing::easeOutCubic, [this, from](double p) {
        const double offset = from * (1 - p);
        m_swipeOffset = p >= 1 ? 0 : offset;
        if (p >= 1)
            m_hint.reset();
        if (m_hasInput)
            m_content->move(outerRect().translated(m_swipeOffset, 0).topLeft().toPoint());
        update();
    });
}

// ---- menu ----------------------------------------------------------------------------------------------

void QueueEntryRow::openMenu() { startDetached(runMenu(), QStringLiteral("queue row menu")); }

QCoro::Task<> QueueEntryRow::runMenu()
{
    QPointer<QueueEntryRow> self(this);
    // The entries' actions reach the panel through guards of their own, so they stay safe to run
    // after the row has gone.
    const std::vector<QueueRowMenuEntry> entries = m_menu;
    QList<ui::AppMenuItem> items;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        ui::AppMenuItem item;
        item.label = entries[i].label;
        item.icon = entries[i].icon;
        item.value = int(i);
        item.enabled = bool(entries[i].onTap);
        items.append(item);
    }
    const std::optional<QVariant> chosen = co_await ui::showAppMenu(m_more, std::move(items));
    if (!chosen)
        co_return;
    const int index = chosen->toInt();
    if (index >= 0 && index < int(entries.size()) && entries[std::size_t(index)].onTap)
        entries[std::size_t(index)].onTap();
}

} // namespace fc::screens
