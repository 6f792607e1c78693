// The picker's list as assistive technology sees it: a list whose rows are its items, each named by
// its title and described by its second line. A row that can be chosen is a list item whose press
// (its default action) chooses it, as a click does: a folder opens, a source is picked. Section
// headers and the empty hint are text.
#include "ui/components/component_accessibility.h"
#include "ui/pickers/picker_list.h"

#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>

namespace fc::ui {

namespace {

bool choosable(const PickerListView* view, int row)
{
    const PickerEntry* entry = view->pickerModel()->entry(row);
    return entry && entry->kind != PickerEntryKind::sectionHeader && entry->kind != PickerEntryKind::emptyHint;
}

class PickerRowAccessible final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    PickerRowAccessible(PickerListView* view, int row)
        : m_view(view)
        , m_row(row)
    {
    }

    bool isValid() const override { return m_view && m_row < m_view->pickerModel()->rowCount(); }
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
        if (!isValid())
            return {};
        const QModelIndex index = m_view->pickerModel()->index(m_row);
        if (t == QAccessible::Name)
            return index.data(Qt::DisplayRole).toString();
        if (t == QAccessible::Description)
            return index.data(PickerListModel::SubtitleRole).toString();
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect local = m_view->visualRect(m_view->pickerModel()->index(m_row));
        return QRect(m_view->viewport()->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override { return choosable(m_view, m_row) ? QAccessible::ListItem : QAccessible::StaticText; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!isValid())
            return s;
        const QRect local = m_view->visualRect(m_view->pickerModel()->index(m_row));
        s.offscreen = !m_view->viewport()->rect().intersects(local);
        if (choosable(m_view, m_row)) {
            s.focusable = true;
            s.focused = m_view->hasFocus() && m_view->currentIndex().row() == m_row;
        }
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface && choosable(m_view, m_row) ? static_cast<QAccessibleActionInterface*>(this)
                                                                                 : nullptr;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override
    {
        if (name == pressAction() && isValid())
            m_view->choose(m_row);
    }
    QStringList keyBindingsForAction(const QString& name) const override
    {
        return name == pressAction() ? QStringList{QStringLiteral("Return")} : QStringList();
    }

private:
    QPointer<PickerListView> m_view;
    int m_row;
};

class PickerListAccessible final : public QAccessibleWidget {
public:
    explicit PickerListAccessible(PickerListView* view)
        : QAccessibleWidget(view, QAccessible::List)
    {
    }
    ~PickerListAccessible() override
    {
        for (const unsigned id : std::as_const(m_rows))
            QAccessible::deleteAccessibleInterface(id);
    }

    PickerListView* view() const { return static_cast<PickerListView*>(widget()); }

    int childCount() const override { return view()->pickerModel()->rowCount(); }
    QAccessibleInterface* child(int index) const override
    {
        if (index < 0 || index >= childCount())
            return nullptr;
        auto it = m_rows.find(index);
        if (it == m_rows.end())
            it = m_rows.insert(index, QAccessible::registerAccessibleInterface(new PickerRowAccessible(view(), index)));
        return QAccessible::accessibleInterface(*it);
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        const unsigned id = QAccessible::uniqueId(const_cast<QAccessibleInterface*>(child));
        for (auto it = m_rows.cbegin(); it != m_rows.cend(); ++it)
            if (it.value() == id)
                return it.key();
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        const QModelIndex index = view()->indexAt(view()->viewport()->mapFromGlobal(QPoint(x, y)));
        return index.isValid() ? child(index.row()) : nullptr;
    }
    QAccessibleInterface* focusChild() const override
    {
        const QModelIndex current = view()->currentIndex();
        return view()->hasFocus() && current.isValid() ? child(current.row()) : nullptr;
    }

private:
    mutable QHash<int, unsigned> m_rows;
};

QAccessibleInterface* pickerListAccessible(const QString&, QObject* object)
{
    if (auto* view = qobject_cast<PickerListView*>(object))
        return new PickerListAccessible(view);
    return nullptr;
}

} // namespace

void installPickerListAccessibility()
{
    addAccessibleFactory(pickerListAccessible);
}

} // namespace fc::ui
