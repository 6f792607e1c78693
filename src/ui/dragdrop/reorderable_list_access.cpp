// The reorderable list as assistive technology reads it: a list of rows, each with its move actions
// ("Move up", "Move down", ...), a row shown by a widget holding that widget's controls.
#include "ui/dragdrop/reorderable_list.h"

#include "l10n/app_localizations.h"
#include "ui/components/access/component_accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace fc::ui {

// Gives the localized label itself, so a label doubles as the identifier of an action:
// keyBindingsForAction compares names against this result, and both sides must come from the same
// translation to match.
QString reorderKeyAction(bool up)
{
    return up ? l10n::AppLocalizations::reorderMoveUp() : l10n::AppLocalizations::reorderMoveDown();
}

// One row for assistive technology, with the row's move actions.
class ReorderableRowAccessible final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    // The row is held by index, not by key, so after a reorder this same object describes
    // whichever row now sits at that index.
    ReorderableRowAccessible(ReorderableList* list, int index)
        : m_list(list)
        , m_index(index)
    {
    }

    // The QPointer turns null when the list is destroyed, and the index falls out of range when
    // the list shrinks: index 4 is invalid once count() is 4. A negative index is not tested here,
    // as ReorderableListAccessible::child never passes one.
    bool isValid() const override { return m_list && m_index < m_list->count(); }
    // A row has no QObject of its own, so Qt cannot look its interface up by object; it is found
    // through the id kept in m_accessibleRows.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_list ? m_list->window()->windowHandle() : nullptr; }
    QList<QPair<QAccessibleInterface*, QAccessible::Relation>> relations(QAccessible::Relation) const override { return {}; }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override { return m_list ? QAccessible::queryAccessibleInterface(m_list.data()) : nullptr; }
    // A row shown by a widget has that widget as its one child, with the widget's own controls.
    QAccessibleInterface* child(int index) const override
    {
        QWidget* widget = rowWidget();
        return index == 0 && widget ? QAccessible::queryAccessibleInterface(widget) : nullptr;
    }
    int childCount() const override { return rowWidget() ? 1 : 0; }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        QWidget* widget = rowWidget();
        // Matched by the QObject behind the interface rather than by interface pointer.
        return widget && child && child->object() == widget ? 0 : -1;
    }
    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Name && isValid() ? m_list->delegate().itemText(m_index) : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override
    {
        if (!isValid())
            return {};
        // toAlignedRect rounds outwards so that the whole row is covered: a top of 10.4 and a
        // bottom of 30.6 become 10 and 31, a height of 21.
        const QRect local = m_list->itemRect(m_index).toAlignedRect();
        return QRect(m_list->viewport()->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override { return {}; }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast must come before the conversion to void*: with two base classes the action part
        // lies at another address than the object's start, and the caller reads the pointer as
        // that part.
        return type == QAccessible::ActionInterface && assistiveActionsReach(m_list) ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    QStringList actionNames() const override
    {
        QStringList names;
        if (isValid() && m_list->isEnabled())
            for (const ReorderAction& action : reorderActions(m_index, m_list->count()))
                names << action.label;
        return names;
    }
    void doAction(const QString& name) override
    {
        // The state is checked again here because it may have changed since the client read
        // actionNames.
        if (!isValid() || !m_list->isEnabled() || m_list->state().isDragging())
            return;
        // The actions are worked out anew from the current count, so from and to fit the list as
        // it is now; an unknown name does nothing.
        for (const ReorderAction& action : reorderActions(m_index, m_list->count())) {
            if (action.label == name) {
                m_list->state().handleReorderItem(action.from, action.to);
                return;
            }
        }
    }
    QStringList keyBindingsForAction(const QString& name) const override
    {
        if (name == reorderKeyAction(true))
            return {QStringLiteral("Alt+Up")};
        if (name == reorderKeyAction(false))
            return {QStringLiteral("Alt+Down")};
        return {};
    }

private:
    QWidget* rowWidget() const { return isValid() ? m_list->rowWidget(m_list->m_keys.value(m_index)) : nullptr; }

    QPointer<ReorderableList> m_list;
    int m_index;
};

class ReorderableListAccessible final : public QAccessibleWidget {
public:
    explicit ReorderableListAccessible(ReorderableList* list)
        : QAccessibleWidget(list, QAccessible::List)
    {
    }
    int childCount() const override { return list()->count(); }
    QAccessibleInterface* child(int index) const override
    {
        ReorderableList* l = list();
        if (index < 0 || index >= l->count())
            return nullptr;
        auto it = l->m_accessibleRows.find(index);
        // Made on first request and then reused, so a client asking twice for row 3 gets one
        // object with one id. Registration hands ownership to Qt; the map keeps only the id.
        if (it == l->m_accessibleRows.end())
            it = l->m_accessibleRows.insert(index, QAccessible::registerAccessibleInterface(new ReorderableRowAccessible(l, index)));
        return QAccessible::accessibleInterface(*it);
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        const unsigned id = QAccessible::uniqueId(const_cast<QAccessibleInterface*>(child));
        // Searches only rows already handed out by child(); any other interface gives -1.
        for (auto it = list()->m_accessibleRows.cbegin(); it != list()->m_accessibleRows.cend(); ++it)
            if (it.value() == id)
                return it.key();
        return -1;
    }

private:
    ReorderableList* list() const { return static_cast<ReorderableList*>(widget()); }
};

namespace {

const AccessibleRegistration listRegistration{accessibleOf<ReorderableList, ReorderableListAccessible>};

} // namespace

void ReorderableList::clearAccessibleRows()
{
    // Deletes the interface objects as well as their ids, so pointers got earlier from child()
    // must not be used afterwards. Clearing the map then lets child() register new ones instead of
    // looking up dead ids.
    for (const unsigned id : std::as_const(m_accessibleRows))
        QAccessible::deleteAccessibleInterface(id);
    m_accessibleRows.clear();
}

} // namespace fc::ui
