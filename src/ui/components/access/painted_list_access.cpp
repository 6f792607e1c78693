/*
 * Presents the painted rows of a scroll area to assistive technology as children of a list, though
 * no widget stands behind them. The list makes an item's interface when its index is first asked
 * for, registers it with the toolkit and keeps the id, so the same index later gives the same
 * interface. An item holds just its view and index, and reads and presses go through the view's
 * interface to the source's callbacks. The list ends its items' interfaces when it is destroyed.
 */
#include "ui/components/access/painted_list_access.h"

#include "ui/components/access/component_accessibility.h"
#include "l10n/message_format.h"

#include <QAbstractScrollArea>
#include <QPointer>

namespace fc::ui {

namespace {

class PaintedItemAccessible final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    PaintedItemAccessible(QAbstractScrollArea* view, int index)
        : m_view(view)
        , m_index(index)
    {
    }

    // Looked up at each call instead of kept as a pointer, since the view's interface can be
    // dropped and made anew. Null when the view is gone or is presented by another class.
    const PaintedListSource* source() const
    {
        auto* list = m_view ? dynamic_cast<PaintedListAccessible*>(QAccessible::queryAccessibleInterface(m_view.data())) : nullptr;
        return list ? &list->source() : nullptr;
    }
    PaintedItem item() const { return isValid() ? source()->item(m_index) : PaintedItem{}; }

    // The count is read now: once a list shrinks from 10 items to 5, index 7 turns invalid, and
    // item() gives an empty, unchoosable PaintedItem instead of asking the source past its end.
    bool isValid() const override { return m_view && source() && m_index < source()->count(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_view ? m_view->window()->windowHandle() : nullptr; }
    QList<QPair<QAccessibleInterface*, QAccessible::Relation>> relations(QAccessible::Relation) const override { return {}; }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override { return m_view ? QAccessible::queryAccessibleInterface(m_view.data()) : nullptr; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return l10n::oneLine(item().name); // whole: a NUL would end it on its way to a screen reader
        if (t == QAccessible::Description)
            return item().description;
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect local = item().viewportRect;
        return QRect(m_view->viewport()->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override { return item().choosable ? QAccessible::ListItem : QAccessible::StaticText; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!isValid())
            return s;
        const PaintedItem shown = item();
        // One row of pixels is enough to be on screen: in a viewport 400 high, an item whose top
        // is at 399 intersects it, one at 400 does not.
        s.offscreen = !m_view->viewport()->rect().intersects(shown.viewportRect);
        if (shown.choosable) {
            s.focusable = true;
            s.focused = m_view->hasFocus() && source()->focusedItem && source()->focusedItem() == m_index;
        }
        s.disabled = !m_view->isEnabled();
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // The toolkit casts the returned void pointer straight to the action interface, so it must
        // point at that base and not at the start of the object.
        return type == QAccessible::ActionInterface && item().choosable && assistiveActionsReach(m_view)
            ? static_cast<QAccessibleActionInterface*>(this)
            : nullptr;
    }

    // Pressed only while its list takes input: the bridge reports every listed action done.
    QStringList actionNames() const override { return m_view && m_view->isEnabled() ? QStringList{pressAction()} : QStringList(); }
    void doAction(const QString& name) override
    {
        // Checked again here, because the row may have gone or the list been disabled since the
        // actions were read.
        if (name == pressAction() && isValid() && item().choosable && m_view->isEnabled())
            source()->press(m_index);
    }
    QStringList keyBindingsForAction(const QString& name) const override
    {
        return name == pressAction() ? QStringList{QStringLiteral("Return")} : QStringList();
    }

private:
    QPointer<QAbstractScrollArea> m_view;
    int m_index;
};

} // namespace

PaintedListAccessible::PaintedListAccessible(QAbstractScrollArea* view, PaintedListSource source)
    : QAccessibleWidget(view, QAccessible::List)
    , m_source(std::move(source))
{
}

PaintedListAccessible::~PaintedListAccessible()
{
    // The items have no QObject whose end would take them out of the toolkit's registry, so they
    // are ended here by id.
    for (const unsigned id : std::as_const(m_items))
        QAccessible::deleteAccessibleInterface(id);
}

QAbstractScrollArea* PaintedListAccessible::view() const
{
    return static_cast<QAbstractScrollArea*>(widget());
}

int PaintedListAccessible::childCount() const
{
    return m_source.count ? m_source.count() : 0;
}

QAccessibleInterface* PaintedListAccessible::child(int index) const
{
    if (index < 0 || index >= childCount())
        return nullptr;
    auto it = m_items.find(index);
    if (it == m_items.end())
        it = m_items.insert(index, QAccessible::registerAccessibleInterface(new PaintedItemAccessible(view(), index)));
    return QAccessible::accessibleInterface(*it);
}

int PaintedListAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    const unsigned id = QAccessible::uniqueId(const_cast<QAccessibleInterface*>(child));
    for (auto it = m_items.cbegin(); it != m_items.cend(); ++it)
        if (it.value() == id)
            return it.key();
    return -1;
}

QAccessibleInterface* PaintedListAccessible::childAt(int x, int y) const
{
    const QPoint local = view()->viewport()->mapFromGlobal(QPoint(x, y));
    // The source's own hit test is preferred; without one, the first item whose rectangle holds
    // the point answers.
    if (m_source.itemAt) {
        const int at = m_source.itemAt(local);
        return at >= 0 ? child(at) : nullptr;
    }
    for (int i = 0; i < childCount(); ++i)
        if (m_source.item(i).viewportRect.contains(local))
            return child(i);
    return nullptr;
}

QAccessibleInterface* PaintedListAccessible::focusChild() const
{
    // If focusedItem gives 3 while the view has the focus, child(3) is returned and state() clears
    // the list's own focus. With -1, no callback or no focus on the view, the result is null and
    // state() leaves the toolkit's answer alone.
    const int focused = view()->hasFocus() && m_source.focusedItem ? m_source.focusedItem() : -1;
    return focused >= 0 ? child(focused) : nullptr;
}

QAccessible::State PaintedListAccessible::state() const
{
    QAccessible::State s = QAccessibleWidget::state();
    // With an item under the keyboard, that item is the focus a screen reader reads, not the list.
    if (s.focused && focusChild())
        s.focused = false;
    return s;
}

} // namespace fc::ui
