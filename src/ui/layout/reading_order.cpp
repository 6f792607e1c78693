#include "ui/layout/reading_order.h"

#include <QApplication>
#include <QHash>
#include <QLayout>
#include <QScrollArea>
#include <QSet>

#include <algorithm>

namespace fc::ui {

namespace {

// The scopes that declared their own Tab order.
QHash<const QWidget*, std::function<QList<QWidget*>()>>& declaredOrders()
{
    static QHash<const QWidget*, std::function<QList<QWidget*>()>> declared;
    return declared;
}

// The outermost scope between `widget` and `region` (not `region` itself) that declared its order.
QWidget* declaringScope(QWidget* widget, const QWidget* region)
{
    QWidget* found = nullptr;
    const auto& declared = declaredOrders();
    for (QWidget* at = widget ? widget->parentWidget() : nullptr; at && at != region; at = at->parentWidget()) {
        if (declared.contains(at))
            found = at;
    }
    return found;
}

// The Tab stops of `scope` and below, in the window's focus chain order; a scope inside it that
// declared its order gives its stops in that order, where its first control stands.
QList<QWidget*> chainStops(QWidget* scope)
{
    QList<QWidget*> stops;
    if (!scope || !scope->isVisible())
        return stops;
    if (takesTabFocus(scope))
        stops << scope;
    QSet<QWidget*> readScopes;
    for (QWidget* at = scope->nextInFocusChain(); at && at != scope; at = at->nextInFocusChain()) {
        if (!scope->isAncestorOf(at) || !takesTabFocus(at))
            continue;
        if (QWidget* inner = declaringScope(at, scope)) {
            if (!readScopes.contains(inner)) {
                readScopes.insert(inner);
                for (QWidget* stop : declaredOrders().value(inner)())
                    if (takesTabFocus(stop) && !stops.contains(stop))
                        stops << stop;
            }
            continue;
        }
        stops << at;
    }
    return stops;
}

constexpr const char* kReadLast = "fcReadLast";

bool insideReadLast(const QWidget* widget, const QWidget* region)
{
    for (const QWidget* at = widget; at && at != region; at = at->parentWidget()) {
        if (at->property(kReadLast).toBool())
            return true;
    }
    return false;
}

} // namespace

void readLast(QWidget* widget)
{
    if (widget)
        widget->setProperty(kReadLast, true);
}

void declareTabOrder(QWidget* scope, std::function<QList<QWidget*>()> stops)
{
    if (!scope)
        return;
    if (!declaredOrders().contains(scope))
        QObject::connect(scope, &QObject::destroyed, [scope] { declaredOrders().remove(scope); });
    declaredOrders().insert(scope, std::move(stops));
}

QList<QWidget*> widgetsOfLayout(const QLayout* layout)
{
    QList<QWidget*> widgets;
    for (int i = 0; layout && i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (QWidget* widget = item->widget())
            widgets << widget;
        else if (const QLayout* inner = item->layout())
            widgets << widgetsOfLayout(inner);
    }
    return widgets;
}

QList<QWidget*> layoutParts(QWidget* widget, int depth)
{
    QList<QWidget*> parts;
    if (!widget)
        return parts;
    if (depth > 0) {
        for (QWidget* part : widgetsOfLayout(widget->layout()))
            parts << layoutParts(part, depth - 1);
    }
    parts << widget;
    return parts;
}

bool takesTabFocus(const QWidget* widget)
{
    return (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && widget->isVisible() && widget->isEnabled()
        && !widget->focusProxy();
}

QList<QWidget*> tabStopsOf(const ReadingRegion& region)
{
    QList<QWidget*> stops = chainStops(region.widget);
    std::stable_partition(stops.begin(), stops.end(), [&](QWidget* stop) { return !insideReadLast(stop, region.widget); });
    if (region.leftToRight) {
        QWidget* row = region.widget;
        std::stable_sort(stops.begin(), stops.end(), [row](QWidget* a, QWidget* b) {
            return a->mapTo(row, QPoint(0, 0)).x() < b->mapTo(row, QPoint(0, 0)).x();
        });
    }
    return stops;
}

QList<QWidget*> readingOrderOf(QWidget* scope, const QList<ReadingRegion>& regions)
{
    QList<QWidget*> order;
    // Asked on every Tab press, over every control of a long queue: the seen set keeps it linear.
    QSet<QWidget*> seen;
    const auto add = [&](QWidget* stop) {
        if (!seen.contains(stop)) {
            seen.insert(stop);
            order << stop;
        }
    };
    for (const ReadingRegion& region : regions) {
        for (QWidget* stop : tabStopsOf(region))
            add(stop);
    }
    for (QWidget* stop : chainStops(scope))
        add(stop);
    return order;
}

void chainTabOrder(const QList<QWidget*>& parts)
{
    const auto tabs = [](const QWidget* w) { return (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && !w->focusProxy(); };
    QList<QWidget*> stops;
    QSet<const QWidget*> taken;
    for (QWidget* part : parts) {
        if (!part)
            continue;
        if (tabs(part)) {
            stops << part;
            taken.insert(part);
        }
        // The part's own controls, found in its subtree; their order is the focus chain's from the
        // part on, walked only until all are met (a part's controls mostly follow it in the chain,
        // so a row of a long list does not walk every widget of the window).
        QSet<const QWidget*> wanted;
        for (QWidget* child : part->findChildren<QWidget*>())
            if (tabs(child) && !taken.contains(child) && part->isAncestorOf(child))
                wanted.insert(child);
        for (QWidget* at = part->nextInFocusChain(); at && at != part && !wanted.isEmpty(); at = at->nextInFocusChain()) {
            if (wanted.remove(at)) {
                stops << at;
                taken.insert(at);
            }
        }
    }
    for (qsizetype i = 1; i < stops.size(); ++i)
        QWidget::setTabOrder(stops[i - 1], stops[i]);
}

void revealFocused(QWidget* widget)
{
    for (QWidget* above = widget ? widget->parentWidget() : nullptr; above; above = above->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(above))
            area->ensureWidgetVisible(widget);
    }
}

bool focusAlong(const QList<QWidget*>& stops, bool next)
{
    QWidget* focused = QApplication::focusWidget();
    const qsizetype at = focused ? stops.indexOf(focused) : -1;
    if (at < 0 || stops.isEmpty())
        return false;
    const qsizetype count = stops.size();
    QWidget* target = stops[(at + (next ? 1 : count - 1)) % count];
    target->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    revealFocused(target);
    return true;
}

} // namespace fc::ui
