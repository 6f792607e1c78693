#include "ui/dragdrop/reorderable_list.h"

#include "ui/components/access/component_accessibility.h"
#include "ui/components/theme_scope.h"
#include "ui/layout/reading_order.h"

#include <QAccessible>
#include <QApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <utility>

namespace fc::ui {

void ReorderableListDelegate::paintProxy(QPainter& painter, const QRectF& rect, int index, double lift, const QWidget* context) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    for (int i = 3; i >= 1; --i) { // a soft shadow that deepens as the row lifts
        painter.setBrush(QColor(0, 0, 0, int(28 * lift)));
        painter.drawRoundedRect(rect.adjusted(-i, -i + 2 * lift, i, i + 3 * lift), 8 + i, 8 + i);
    }
    painter.restore();
    const auto* list = qobject_cast<const ReorderableList*>(context);
    if (list && !list->proxyPicture().isNull())
        painter.drawPixmap(rect.topLeft(), list->proxyPicture());
    else
        paintItem(painter, rect, index, context);
}

// A visible row as the geometry registry sees it: its rectangle is read from the list each time.
class ReorderableList::CanvasRow final : public RowGeometryRegistry::Row {
public:
    CanvasRow(const ReorderableList* list, QString key)
        : m_list(list)
        , m_key(std::move(key))
    {
    }
    bool isMounted() const override { return true; }
    std::optional<QRectF> windowRect() const override { return m_list->windowRectFor(m_key); }
    QWidget* context() const override { return const_cast<ReorderableList*>(m_list); }

private:
    const ReorderableList* m_list;
    QString m_key;
};

ReorderableList::ReorderableList(ReorderableListDelegate& delegate, Scheduler& scheduler, AnimationDriver& driver, QWidget* parent)
    : QAbstractScrollArea(parent)
    , m_delegate(delegate)
    , m_scheduler(scheduler)
    , m_driver(driver)
    , m_state(scheduler, driver)
{
    installComponentAccessibility(); // its rows' interfaces come from the application's factory
    setFocusPolicy(Qt::StrongFocus);
    setFrameShape(QFrame::NoFrame);
    // Its rows read their own touches (a tap that only reveals, a swipe): no kinetic scroller
    // stands in front of them, holding their presses back; the list takes the touches that scroll
    // from the made-up mouse events as they pass (touchPanEvent).
    setProperty("fcOwnTouch", true);
    qApp->installEventFilter(this);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setMouseTracking(false);
    m_state.onChanged = [this] { invalidateChanged(); };
    m_state.scrollPort = [this] {
        return ScrollPort{m_scrollY, 0, double(verticalScrollBar()->maximum()), 0, double(viewport()->height())};
    };
    m_state.scrollTo = [this](double offset) { scrollToOffset(offset); };
    reload();
}

ReorderableList::~ReorderableList()
{
    clearAccessibleRows();
    if (m_geometry)
        for (auto& [key, row] : m_geometryRows)
            m_geometry->unregisterRow(geometryId(key), row.get());
    for (auto& [key, widget] : m_rowWidgets)
        delete widget.data();
    for (const QPointer<QWidget>& widget : m_spareRows)
        delete widget.data();
    for (const QPointer<QWidget>& widget : m_leftRows)
        delete widget.data();
}

void ReorderableList::reload()
{
    const int count = m_delegate.itemCount();
    m_keys.clear();
    m_keyIndex.clear();
    m_keys.reserve(count);
    m_keyIndex.reserve(count);
    for (int i = 0; i < count; ++i) {
        m_keys << m_delegate.itemKey(i);
        m_keyIndex.insert(m_keys.back(), i);
    }
    computeTops();
    // Row interfaces stand for positions, so they stay valid across a reorder (one of them may be
    // running the action that caused it); only positions past the end go.
    for (auto it = m_accessibleRows.begin(); it != m_accessibleRows.end();) {
        if (it.key() < count) {
            ++it;
            continue;
        }
        QAccessible::deleteAccessibleInterface(it.value());
        it = m_accessibleRows.erase(it);
    }
    m_state.itemsChanged(count, [this](int i) { return m_keys.value(i); });
    updateBands(); // lays out again
}

void ReorderableList::computeTops()
{
    const int count = int(m_keys.size());
    m_tops.assign(std::size_t(count) + 1, 0.0);
    for (int i = 0; i < count; ++i)
        m_tops[std::size_t(i) + 1] = m_tops[std::size_t(i)] + std::max(0.0, m_delegate.itemExtent(i));
}

void ReorderableList::extentsChanged()
{
    computeTops();
    relayout();
}

void ReorderableList::setRowGeometryIdOf(std::function<QString(const QString&)> idOf)
{
    RowGeometryRegistry* registry = m_geometry;
    setRowGeometryRegistry(nullptr);
    m_geometryIdOf = std::move(idOf);
    setRowGeometryRegistry(registry);
}

void ReorderableList::setBottomInsetFollowsViewport(bool on)
{
    m_bottomInsetFollowsViewport = on;
    relayout();
}

QWidget* ReorderableList::rowWidget(const QString& key) const
{
    // A widget kept with its row out of view (it holds the focus) is no widget of a row in view.
    const auto it = m_rowWidgets.find(key);
    const int index = m_keyIndex.value(key, -1);
    return it == m_rowWidgets.end() || index < m_first || index > m_last ? nullptr : it->second.data();
}

void ReorderableList::setPadding(const QMarginsF& padding)
{
    m_padding = padding;
    relayout();
}

void ReorderableList::setOsDropController(OsDropController* controller)
{
    if (m_osDrop)
        disconnect(m_osDrop, nullptr, this, nullptr);
    m_osDrop = controller;
    if (controller)
        connect(controller, &OsDropController::changed, this, &ReorderableList::updateBands);
    updateBands();
}

void ReorderableList::setRowGeometryRegistry(RowGeometryRegistry* registry)
{
    if (m_geometry)
        for (auto& [key, row] : m_geometryRows)
            m_geometry->unregisterRow(geometryId(key), row.get());
    m_geometryRows.clear();
    m_geometry = registry;
    syncRows();
}

double ReorderableList::contentTop(int index) const
{
    double bands = 0;
    for (const auto& [at, band] : m_bands) {
        if (at > index)
            break;
        bands += band->currentHeight();
    }
    return m_padding.top() + m_tops[std::size_t(std::clamp(index, 0, count()))] + bands;
}

double ReorderableList::contentHeight() const
{
    return contentTop(count()) + m_padding.bottom() + (m_bottomInsetFollowsViewport ? viewport()->height() : 0);
}

QRectF ReorderableList::itemRect(int index) const
{
    if (index < 0 || index >= count())
        return {};
    const double top = contentTop(index) - m_scrollY;
    const double height = m_tops[std::size_t(index) + 1] - m_tops[std::size_t(index)];
    return QRectF(m_padding.left(), top, viewport()->width() - m_padding.left() - m_padding.right(), height);
}

std::optional<int> ReorderableList::indexAt(QPointF position) const
{
    for (int i = m_first; i <= m_last; ++i) {
        const QRectF rect = itemRect(i);
        if (rect.top() <= position.y() && position.y() < rect.bottom() && rect.left() <= position.x() && position.x() < rect.right())
            return i;
    }
    return std::nullopt;
}

std::optional<QRectF> ReorderableList::windowRectFor(const QString& key) const
{
    const int index = m_keyIndex.value(key, -1);
    if (index < m_first || index > m_last || !isVisible())
        return std::nullopt;
    const QRectF rect = itemRect(index);
    const QPointF origin = viewport()->mapTo(window(), QPoint(0, 0));
    return rect.translated(origin);
}

OsDropInsertGap* ReorderableList::insertGap(int index) const
{
    const auto it = m_bands.find(index);
    return it == m_bands.end() ? nullptr : it->second;
}

void ReorderableList::scrollToOffset(double offset)
{
    m_scrollAnimation.reset();
    setScrollOffset(offset);
}

void ReorderableList::animateToOffset(double offset, Millis duration, Easing easing, std::function<void()> onDone)
{
    m_scrollAnimation.reset();
    if (duration <= Millis(0) || reduceMotionOf(this)) {
        setScrollOffset(offset);
        if (onDone)
            onDone();
        return;
    }
    const double from = m_scrollY;
    QPointer<ReorderableList> self(this);
    m_scrollAnimation = m_driver.animate(duration, easing, [self, from, offset, onDone = std::move(onDone)](double p) {
        if (!self)
            return;
        self->setScrollOffset(from + (offset - from) * p);
        // Posted: what comes next may start a new animation, which must not end this one in its frame.
        if (p >= 1 && onDone)
            QMetaObject::invokeMethod(self.data(), onDone, Qt::QueuedConnection);
    });
}

bool ReorderableList::isScrollAnimating() const
{
    return m_scrollAnimation && m_scrollAnimation->isRunning();
}

double ReorderableList::maxScrollOffset() const
{
    return double(verticalScrollBar()->maximum());
}

void ReorderableList::setScrollOffset(double offset)
{
    m_scrollBar.setOffset(*verticalScrollBar(), offset, m_scrollY);
    m_scrolling = true;
    syncRows();
    m_scrolling = false;
    placeBands();
    viewport()->update();
}

void ReorderableList::relayout()
{
    m_scrollBar.setRange(*verticalScrollBar(), contentHeight(), viewport()->height(), m_scrollY);
    syncRows();
    placeBands();
    viewport()->update();
}

void ReorderableList::syncRows()
{
    const int n = count();
    const double top = m_scrollY;
    const double bottom = m_scrollY + viewport()->height();
    // First row whose bottom is below the top edge, then rows until one starts below the bottom edge.
    int first = 0, hi = n;
    while (first < hi) {
        const int mid = (first + hi) / 2;
        if (contentTop(mid) + (m_tops[std::size_t(mid) + 1] - m_tops[std::size_t(mid)]) <= top)
            first = mid + 1;
        else
            hi = mid;
    }
    int last = first - 1;
    while (last + 1 < n && contentTop(last + 1) < bottom)
        ++last;
    m_first = first;
    m_last = last;

    QSet<QString> shown;
    for (int i = first; i <= last; ++i) {
        const QString& key = m_keys[i];
        shown.insert(key);
        m_state.registerItem(i, key, itemRect(i));
        if (m_geometry && !m_geometryRows.count(key)) {
            auto row = std::make_unique<CanvasRow>(this, key);
            m_geometry->registerRow(geometryId(key), row.get());
            m_geometryRows.emplace(key, std::move(row));
        }
    }
    for (const QString& key : std::as_const(m_registered)) {
        if (shown.contains(key))
            continue;
        m_state.unregisterItem(key);
        const auto it = m_geometryRows.find(key);
        if (it != m_geometryRows.end()) {
            m_geometry->unregisterRow(geometryId(key), it->second.get());
            m_geometryRows.erase(it);
        }
    }
    m_registered = std::move(shown);
    placeRowWidgets();
}

bool ReorderableList::keepsRowWidget(const QString& key, const QWidget* widget) const
{
    if (m_state.isDragging() && key == m_state.dragKey())
        return true;
    const QWidget* focused = QApplication::focusWidget();
    return focused && (widget == focused || widget->isAncestorOf(focused));
}

void ReorderableList::placeRowWidgets()
{
    // Rows out of view give up their widgets; rows in view get one (or keep theirs) and sit over
    // their rectangles, shifted like painted rows during a drag.
    const bool reuses = m_delegate.reusesRowWidgets();
    std::vector<std::pair<QString, QWidget*>> kept; // out of view, still with their rows
    std::vector<std::pair<int, QWidget*>> freed;    // for rows coming into view, in row order
    for (auto it = m_rowWidgets.begin(); it != m_rowWidgets.end();) {
        const int index = m_keyIndex.value(it->first, -1);
        QWidget* widget = it->second.data();
        if (widget && index >= m_first && index <= m_last) {
            ++it;
            continue;
        }
        if (widget && index >= 0 && keepsRowWidget(it->first, widget)) {
            kept.emplace_back(it->first, widget);
            ++it;
            continue;
        }
        if (widget) {
            if (reuses && m_scrolling) {
                // Only a scroll moved it out: it serves a row that comes into view in this pass.
                m_delegate.recycleRowWidget(widget);
                freed.emplace_back(index, widget);
            } else if (reuses) {
                // Its own event may have led here (a click that changed the list): out of sight at
                // once, handed on once that event is done.
                widget->hide();
                m_leftRows.emplace_back(widget);
                if (!std::exchange(m_keepScheduled, true))
                    QMetaObject::invokeMethod(this, &ReorderableList::keepLeftRows, Qt::QueuedConnection);
            } else {
                // Later, as it may be the widget whose own event led here; out of sight at once.
                widget->hide();
                widget->deleteLater();
            }
        }
        if (it->first == m_proxyKey && !m_state.isDragging())
            m_proxyKey.clear();
        it = m_rowWidgets.erase(it);
    }
    // The rows that left hand their widgets on in their order (the first to leave, the first to
    // serve), after the spares already waiting.
    std::sort(freed.begin(), freed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [index, widget] : freed)
        m_spareRows.emplace_back(widget);
    bool made = false;
    for (int i = m_first; i <= m_last; ++i) {
        const QString& key = m_keys[i];
        auto it = m_rowWidgets.find(key);
        QWidget* widget = it == m_rowWidgets.end() ? nullptr : it->second.data();
        if (!widget) {
            widget = takeRowWidget(i);
            if (!widget)
                continue;
            m_rowWidgets[key] = widget;
            made = true;
        }
        m_delegate.updateRowWidget(widget, i);
        const ReorderableItemState* item = m_state.itemAt(i);
        const bool dragging = item && item->dragging;
        const QRect rect = itemRect(i).translated(0, item ? item->offset() : 0).toAlignedRect();
        if (dragging && m_proxyKey != key) {
            m_proxyKey = key;
            m_proxyPixmap = widget->grab(QRect(QPoint(0, 0), rect.size()));
        }
        if (widget->geometry() != rect)
            widget->setGeometry(rect);
        const bool shown = !dragging && rect.height() > 0;
        if (widget->isVisibleTo(viewport()) != shown)
            widget->setVisible(shown);
    }
    // A kept widget follows its row's data and place out of view, shown, so that it keeps the focus.
    for (const auto& [key, widget] : kept) {
        const int index = m_keyIndex.value(key);
        m_delegate.updateRowWidget(widget, index);
        const QRect rect = itemRect(index).toAlignedRect();
        if (widget->geometry() != rect)
            widget->setGeometry(rect);
    }
    trimSpareRows();
    if (!m_state.isDragging() && !m_proxyKey.isEmpty()) {
        m_proxyKey.clear();
        m_proxyPixmap = QPixmap();
    }
    if (made) {
        // A row scrolled back into view gets a new widget at the end of the focus chain: Tab reads
        // the rows in their order again.
        QList<QWidget*> rows;
        for (int i = m_first; i <= m_last; ++i)
            if (QWidget* widget = rowWidget(m_keys[i]))
                rows << widget;
        chainTabOrder(rows);
    }
}

QWidget* ReorderableList::takeRowWidget(int index)
{
    while (!m_spareRows.empty()) {
        const QPointer<QWidget> spare = m_spareRows.front();
        m_spareRows.erase(m_spareRows.begin());
        if (spare)
            return spare;
    }
    return m_delegate.createRowWidget(index, viewport());
}

void ReorderableList::trimSpareRows()
{
    // As many spares as rows in view, and a few: enough for a jump that replaces them all.
    const std::size_t keep = std::size_t(std::max(0, m_last - m_first + 1)) + 4;
    std::erase_if(m_spareRows, [](const QPointer<QWidget>& widget) { return !widget; });
    while (m_spareRows.size() > keep) {
        m_spareRows.back()->hide();
        m_spareRows.back()->deleteLater();
        m_spareRows.pop_back();
    }
    for (const QPointer<QWidget>& widget : m_spareRows)
        if (!widget->isHidden())
            widget->hide();
}

void ReorderableList::keepLeftRows()
{
    m_keepScheduled = false;
    for (const QPointer<QWidget>& widget : std::exchange(m_leftRows, {})) {
        if (!widget)
            continue;
        m_delegate.recycleRowWidget(widget);
        m_spareRows.emplace_back(widget);
    }
    trimSpareRows();
}

void ReorderableList::dropSpareRowWidgets()
{
    for (std::vector<QPointer<QWidget>>* rows : {&m_leftRows, &m_spareRows})
        for (const QPointer<QWidget>& widget : std::exchange(*rows, {}))
            if (widget)
                widget->deleteLater();
}

void ReorderableList::updateBands()
{
    std::optional<int> at;
    OsDropGap gap;
    if (m_osDrop) {
        for (int i = 0; i <= count() && !at; ++i) {
            gap = m_osDrop->gapAt(i);
            if (gap.visible)
                at = i;
        }
    }
    std::vector<QPointer<OsDropInsertGap>> closing; // a closing band may leave m_bands at once
    for (auto& [index, band] : m_bands)
        if (index != at)
            closing.emplace_back(band);
    for (const QPointer<OsDropInsertGap>& band : closing)
        if (band)
            band->setGap({});
    if (at && !m_bands.count(*at)) {
        auto* band = new OsDropInsertGap(m_driver, viewport());
        connect(band, &OsDropInsertGap::heightChanged, this, [this, band, index = *at](double height) {
            if (height <= 0 && !band->gap().visible) {
                m_bands.erase(index);
                band->deleteLater();
            }
            relayout();
        });
        m_bands.emplace(*at, band);
        band->show();
    }
    if (at)
        m_bands[*at]->setGap(gap);
    relayout();
}

void ReorderableList::placeBands()
{
    const double width = viewport()->width() - m_padding.left() - m_padding.right();
    for (const auto& [index, band] : m_bands) {
        const double top = contentTop(index) - band->currentHeight() - m_scrollY;
        band->setGeometry(QRectF(m_padding.left(), top, width, band->currentHeight()).toAlignedRect());
    }
}

QRectF ReorderableList::proxyPaintRect() const
{
    if (!m_state.isDragging())
        return {};
    // Room for the shadow, and for a proxy drawn a little larger than its row.
    const QRectF proxy = m_state.proxyRect();
    const double margin = std::max(8.0, 0.03 * std::max(proxy.width(), proxy.height()));
    return proxy.adjusted(-margin, -margin, margin, margin);
}

ReorderPaintRecord::Drawn ReorderableList::drawnRow(int index) const
{
    const ReorderableItemState* item = m_state.itemAt(index);
    return {itemRect(index).translated(0, item ? item->offset() : 0), item && item->dragging};
}

void ReorderableList::invalidateChanged()
{
    const QRegion dirty = m_drawn.dirty(m_first, m_last, [this](int i) { return drawnRow(i); }, proxyPaintRect());
    if (!dirty.isEmpty())
        viewport()->update(dirty);
    if (!m_rowWidgets.empty())
        placeRowWidgets();
}

void ReorderableList::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    painter.fillRect(event->rect(), QColor::fromRgba(themeOf(this).colors.surface));
    const auto paintRow = [&](int index, const QRectF& rect) {
        if (!rowWidget(m_keys[index])) // a row widget draws itself
            m_delegate.paintItem(painter, rect, index, this);
    };
    m_drawn.paint(event->rect(), m_first, m_last, [this](int i) { return drawnRow(i); }, paintRow, proxyPaintRect());
    if (m_state.isDragging()) {
        m_delegate.paintProxy(painter, m_state.proxyRect(), *m_state.dragIndex(), m_state.lift(), this);
    }
}

const QPixmap& ReorderableList::proxyPicture() const
{
    static const QPixmap none;
    return m_state.isDragging() && m_proxyKey == m_state.dragKey() ? m_proxyPixmap : none;
}

void ReorderableList::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    relayout();
}

void ReorderableList::scrollContentsBy(int, int)
{
    // Only the user moves the scroll bar from outside: the wheel, the bar itself, the keys.
    const std::optional<double> offset = m_scrollBar.userOffset(*verticalScrollBar());
    if (!offset)
        return;
    m_scrollAnimation.reset();
    m_scrollY = *offset;
    m_scrolling = true;
    syncRows();
    m_scrolling = false;
    placeBands();
    viewport()->update();
    emit userScrolled();
}


} // namespace fc::ui
