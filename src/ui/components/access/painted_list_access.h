#pragma once
// A list whose items are painted rather than built as widgets, as assistive technology sees it: the
// view is a list, each item a child named by its title and described by its second line. An item
// that can be chosen is a list item whose press (its default action) does what a click or Return
// does; the others (headings, notices) are plain text.
//
// The focus is reported once: by the item the keyboard is on, else by the list.
//
// The view tells what its items are through a PaintedListSource; the interfaces ask it whenever
// they are read, so they follow the view's items as they change.

#include <QAccessibleWidget>
#include <QHash>
#include <QRect>
#include <QString>

#include <functional>

class QAbstractScrollArea;

namespace fc::ui {

struct PaintedItem {
    QString name;
    QString description;
    QRect viewportRect;     // where it stands, in the viewport's coordinates
    bool choosable = false; // a list item that can be pressed; else text
};

struct PaintedListSource {
    std::function<int()> count;
    std::function<PaintedItem(int)> item;
    std::function<void(int)> press;   // what a click on item `index` does
    std::function<int()> focusedItem; // the item with the keyboard's focus, or -1
    std::function<int(QPoint)> itemAt; // the item at a viewport point, or -1 (none: every item is asked)
};

class PaintedListAccessible : public QAccessibleWidget {
public:
    PaintedListAccessible(QAbstractScrollArea* view, PaintedListSource source);
    ~PaintedListAccessible() override;

    QAbstractScrollArea* view() const;
    const PaintedListSource& source() const { return m_source; }

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;
    QAccessible::State state() const override;

private:
    PaintedListSource m_source;
    mutable QHash<int, unsigned> m_items;
};

} // namespace fc::ui
