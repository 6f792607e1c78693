#include "ui/components/deferred/lazy_row_column.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <map>
#include <unordered_map>

namespace fc::ui {

namespace {

// How long one turn of the event loop may spend making rows around the view.
constexpr qint64 kFillBudgetNs = 4'000'000;
// How long after rows came into view those around them start being made.
constexpr int kFillDelayMs = 16;

} // namespace

LazyRowColumn::LazyRowColumn(QWidget* parent, Qt::Orientation orientation)
    : QWidget(parent)
    , m_orientation(orientation)
{
    setSizePolicy(vertical() ? QSizePolicy::Preferred : QSizePolicy::Fixed, vertical() ? QSizePolicy::Fixed : QSizePolicy::Preferred);
}

void LazyRowColumn::setRows(Rows rows)
{
    std::unordered_map<QString, Slot> made;
    for (Slot& slot : m_slots)
        if (slot.widget)
            made.emplace(slot.key, std::move(slot));
    m_rows = std::move(rows);
    m_slots.assign(std::size_t(std::max(0, m_rows.count)), Slot{});
    for (int i = 0; i < m_rows.count; ++i) {
        Slot& slot = m_slots[std::size_t(i)];
        slot.key = m_rows.key(i);
        if (const auto found = made.find(slot.key); found != made.end()) {
            slot = std::move(found->second);
            made.erase(found);
            m_rows.update(slot.widget, i);
            measure(slot);
        }
    }
    // A row that left may still be finishing its own request: it goes when control returns.
    for (auto& [key, gone] : made) {
        gone.widget->hide();
        gone.widget->deleteLater();
    }
    m_settingRows = true;
    relayout();
    m_settingRows = false;
}

void LazyRowColumn::setSpacing(int spacing)
{
    m_spacing = spacing;
    relayout();
}

void LazyRowColumn::setEstimatedRowLength(int length)
{
    m_estimate = std::max(1, length);
    relayout();
}

QWidget* LazyRowColumn::row(int index) const
{
    return index >= 0 && index < int(m_slots.size()) ? m_slots[std::size_t(index)].widget.data() : nullptr;
}

QWidget* LazyRowColumn::makeRow(int index)
{
    if (index < 0 || index >= int(m_slots.size()))
        return nullptr;
    if (!row(index))
        relayout(index);
    return row(index);
}

QList<QWidget*> LazyRowColumn::madeRows() const
{
    QList<QWidget*> made;
    for (const Slot& slot : m_slots)
        if (slot.widget)
            made.append(slot.widget);
    return made;
}

void LazyRowColumn::ensureRowVisible(int index)
{
    QWidget* shown = makeRow(index);
    QScrollArea* area = scrollArea();
    if (!shown || !area)
        return;
    settleArea();
    area->ensureWidgetVisible(shown, 0, 0);
}

void LazyRowColumn::makeRowsInView()
{
    settleArea();
    m_preparing = true;
    relayout();
    m_preparing = false;
}

void LazyRowColumn::settleArea()
{
    QScrollArea* area = scrollArea();
    if (!area)
        return;
    // The column's length reaches the scroll area's range, and the area shows or hides its scroll
    // bar for it (layouts are otherwise updated when control returns, and the area decides on its
    // bars in a queued call).
    for (int settle = 0; settle < 3; ++settle) {
        if (QWidget* content = area->widget(); content && content->layout())
            content->layout()->activate();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::sendPostedEvents(area, QEvent::MetaCall);
    }
}

QSize LazyRowColumn::sizeHint() const
{
    return vertical() ? QSize(0, m_total) : QSize(m_total, m_across);
}

QSize LazyRowColumn::minimumSizeHint() const
{
    return sizeHint();
}

bool LazyRowColumn::event(QEvent* event)
{
    // A row's size hint changed (its text, the text scale): measure again.
    if (event->type() == QEvent::LayoutRequest) {
        m_remeasure = true;
        relayout();
    } else if (event->type() == QEvent::Hide) {
        m_shown = false;
    } else if (event->type() == QEvent::Show) {
        // The first rows are made at the width they keep: after the view's scroll bar is settled.
        settleArea();
        m_shown = true;
        relayout();
    }
    return QWidget::event(event);
}

bool LazyRowColumn::eventFilter(QObject* watched, QEvent* event)
{
    if (m_area && watched == m_area->viewport() && event->type() == QEvent::Resize)
        relayout();
    return QWidget::eventFilter(watched, event);
}

void LazyRowColumn::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Rows are measured across the column: only a new width (of a column) changes their length.
    m_remeasure = m_remeasure || (vertical() && event->size().width() != event->oldSize().width());
    relayout();
}

void LazyRowColumn::keyPressEvent(QKeyEvent* event)
{
    const bool end = event->key() == Qt::Key_End;
    if ((event->key() != Qt::Key_Home && !end) || (event->modifiers() & ~(Qt::ControlModifier | Qt::KeypadModifier)) || m_slots.empty()) {
        QWidget::keyPressEvent(event);
        return;
    }
    focusRow(end ? int(m_slots.size()) - 1 : 0, end ? Qt::BacktabFocusReason : Qt::TabFocusReason);
    event->accept();
}

bool LazyRowColumn::focusRow(int index, Qt::FocusReason reason)
{
    if (index < 0 || index >= int(m_slots.size()))
        return false;
    ensureRowVisible(index);
    QWidget* target = row(index);
    if (!target)
        return false;
    QWidget* focus = (target->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && target->isEnabled() ? target : nullptr;
    for (QWidget* child : target->findChildren<QWidget*>()) {
        if (focus)
            break;
        if ((child->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && child->isEnabled() && child->isVisibleTo(target))
            focus = child;
    }
    if (!focus)
        return false;
    focus->setFocus(reason);
    return true;
}

int LazyRowColumn::indexOf(const QString& key) const
{
    for (int i = 0; i < int(m_slots.size()); ++i)
        if (m_slots[std::size_t(i)].key == key)
            return i;
    return -1;
}

QScrollArea* LazyRowColumn::scrollArea()
{
    // The column scrolls in the area whose viewport holds it (not yet while its content is built).
    if (m_area && m_area->viewport()->isAncestorOf(this))
        return m_area;
    if (m_area) {
        m_area->viewport()->removeEventFilter(this);
        m_area->verticalScrollBar()->disconnect(this);
        m_area->horizontalScrollBar()->disconnect(this);
    }
    m_area = nullptr;
    for (QWidget* up = parentWidget(); up; up = up->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(up); area && area->viewport()->isAncestorOf(this)) {
            m_area = area;
            area->viewport()->installEventFilter(this);
            QScrollBar* bar = vertical() ? area->verticalScrollBar() : area->horizontalScrollBar();
            connect(bar, &QScrollBar::valueChanged, this, [this] { relayout(); });
            break;
        }
    return m_area;
}

std::pair<int, int> LazyRowColumn::shownRange()
{
    QScrollArea* area = scrollArea();
    if (!area) {
        const QWidget* top = window();
        const int length = std::max(top ? (vertical() ? top->height() : top->width()) : 0, 1000);
        return {0, length};
    }
    const QPoint origin = mapFrom(area->viewport(), QPoint(0, 0));
    const QSize view = area->viewport()->size();
    return vertical() ? std::pair{origin.y(), origin.y() + view.height()} : std::pair{origin.x(), origin.x() + view.width()};
}

void LazyRowColumn::measure(Slot& slot) const
{
    QWidget* row = slot.widget;
    if (!row)
        return;
    if (vertical()) {
        // A row's size hint may lay its text out again: asked only when the height does not follow the width.
        const int width = std::max(this->width(), 1);
        const int height = row->hasHeightForWidth() ? row->heightForWidth(width) : row->sizeHint().height();
        slot.length = std::clamp(height, row->minimumHeight(), std::max(row->minimumHeight(), row->maximumHeight()));
    } else {
        const QSize hint = row->sizeHint();
        slot.length = std::clamp(hint.width(), row->minimumWidth(), std::max(row->minimumWidth(), row->maximumWidth()));
        slot.across = std::clamp(hint.height(), row->minimumHeight(), std::max(row->minimumHeight(), row->maximumHeight()));
    }
}

int LazyRowColumn::estimate() const
{
    // The length most of the rows measured so far have tells best how long the others are.
    std::map<int, int> lengths;
    for (const Slot& slot : m_slots)
        if (slot.widget && slot.length >= 0)
            ++lengths[slot.length];
    if (lengths.empty())
        return m_estimate;
    return std::max_element(lengths.begin(), lengths.end(), [](const auto& a, const auto& b) { return a.second < b.second; })->first;
}

void LazyRowColumn::relayout(int force)
{
    if (m_inRelayout)
        return;
    m_inRelayout = true;
    const auto [shownStart, shownEnd] = shownRange();
    // Around the view, a view's length each way is made in the turns that follow (fillAround()).
    const int margin = std::max(shownEnd - shownStart, 200);
    const int from = m_filling ? shownStart - margin : shownStart;
    const int to = m_filling ? shownEnd + margin : shownEnd;
    // Rows are made once the column is shown: by then it has its width (and the view its scroll
    // bar), so each row is measured once, at the width it is shown at.
    const bool shown = (m_shown && isVisible()) || m_preparing;
    QElapsedTimer budget;
    budget.start();
    bool madeAny = false;
    bool missing = false;
    int at = 0;
    // A second pass when the first rows measured change the guess for the others.
    for (int pass = 0; pass < 2; ++pass) {
        const int guess = estimate();
        at = 0;
        missing = false;
        int across = 0;
        for (int i = 0; i < int(m_slots.size()); ++i) {
            Slot& slot = m_slots[std::size_t(i)];
            int length = slot.widget ? slot.length : guess;
            bool made = false;
            if (!slot.widget) {
                const bool inView = at + length >= shownStart && at <= shownEnd;
                const bool around = at + length >= shownStart - margin && at <= shownEnd + margin;
                const bool wanted = i == force
                                    || (shown && (inView || (m_filling && at + length >= from && at <= to && budget.nsecsElapsed() < kFillBudgetNs)));
                if (wanted) {
                    slot.widget = m_rows.make(i);
                    if (slot.widget->parentWidget() != this)
                        slot.widget->setParent(this);
                    // Styled before it is measured: showing it changes nothing it is measured by.
                    slot.widget->ensurePolished();
                    madeAny = made = true;
                } else if (around) {
                    missing = true;
                }
            }
            if (slot.widget) {
                if (made || m_remeasure || slot.length < 0)
                    measure(slot);
                length = slot.length;
                across = std::max(across, slot.across);
                const QRect place = vertical() ? QRect(0, at, width(), length) : QRect(at, 0, length, slot.across);
                if (slot.widget->geometry() != place)
                    slot.widget->setGeometry(place);
                if (slot.widget->isHidden())
                    slot.widget->show();
            }
            at += length + (i + 1 < int(m_slots.size()) ? m_spacing : 0);
        }
        m_remeasure = false;
        m_across = across;
        if (estimate() == guess)
            break;
    }
    if (at != m_total || (!vertical() && height() != m_across)) {
        m_total = at;
        if (vertical())
            setFixedHeight(at);
        else
            setFixedSize(at, m_across);
        updateGeometry();
    }
    m_inRelayout = false;
    if (missing)
        scheduleFill();
    if (madeAny && !m_settingRows)
        emit rowsMade();
}

void LazyRowColumn::scheduleFill()
{
    if (m_fillAsked)
        return;
    m_fillAsked = true;
    // A frame later: the rows in view are painted first, then those around them are made (a
    // queued call would run before that paint, in the same turn as the event that asked). A frame
    // of the event loop, not a wait: a QTimer, not the Scheduler (virtual time would hold it).
    QTimer::singleShot(kFillDelayMs, this, &LazyRowColumn::fillAround);
}

void LazyRowColumn::fillAround()
{
    m_fillAsked = false;
    m_filling = true;
    relayout();
    m_filling = false;
}

} // namespace fc::ui
