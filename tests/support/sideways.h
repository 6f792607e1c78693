#pragma once
// What scrolls or runs sideways in a window: a page never scrolls sideways (its rows and tiles wrap or
// stack); only the strips made to scroll sideways do (chip rows, breadcrumbs, recent folders).
//
//     EXPECT_EQ(test::sidewaysScrolling(root).join("; ").toStdString(), "");

#include <QAbstractScrollArea>
#include <QScrollArea>
#include <QScrollBar>
#include <QStringList>
#include <QWidget>

namespace fc::test {

// The strips that scroll sideways by design.
inline bool scrollsSidewaysByDesign(const QObject* area)
{
    return area->inherits("fc::ui::SideScrollArea") || area->inherits("fc::screens::LibraryBreadcrumbBar")
        || area->inherits("fc::screens::FadingStrip");
}

// Every shown scrolling area of `window` that can scroll sideways, or whose content is wider than its
// view (cut off at the side where the bar is switched off), with the widths; strips made to scroll
// sideways are left out.
inline QStringList sidewaysScrolling(QWidget& window)
{
    QStringList found;
    for (QAbstractScrollArea* area : window.findChildren<QAbstractScrollArea*>()) {
        if (!area->isVisible() || scrollsSidewaysByDesign(area))
            continue;
        bool insideStrip = false;
        for (QWidget* up = area->parentWidget(); up && !insideStrip; up = up->parentWidget())
            insideStrip = scrollsSidewaysByDesign(up);
        if (insideStrip)
            continue;
        const QString name = QStringLiteral("%1 '%2'").arg(QString::fromLatin1(area->metaObject()->className()), area->objectName());
        if (area->horizontalScrollBar()->maximum() > 0)
            found << QStringLiteral("%1 scrolls %2 px sideways").arg(name).arg(area->horizontalScrollBar()->maximum());
        else if (auto* scroll = qobject_cast<QScrollArea*>(area); scroll && scroll->widget() && scroll->widget()->isVisible()
                 && scroll->widget()->width() > scroll->viewport()->width())
            found << QStringLiteral("%1 holds %2 px in %3").arg(name).arg(scroll->widget()->width()).arg(scroll->viewport()->width());
    }
    return found;
}

// The shown widgets whose right edge runs past the window's (outside any scrolling area, where the
// view clips them), by class, name and right edge.
inline QStringList pastTheRightEdge(QWidget& window)
{
    QStringList found;
    const auto walk = [&](auto&& self, QWidget* widget) -> void {
        for (QObject* child : widget->children()) {
            auto* w = qobject_cast<QWidget*>(child);
            if (!w || w->isWindow() || !w->isVisible())
                continue;
            const int right = w->mapTo(&window, QPoint(w->width(), 0)).x();
            if (right > window.width())
                found << QStringLiteral("%1 '%2' to x %3").arg(QString::fromLatin1(w->metaObject()->className()), w->objectName()).arg(right);
            if (!qobject_cast<QAbstractScrollArea*>(w))
                self(self, w);
        }
    };
    walk(walk, &window);
    return found;
}

} // namespace fc::test
