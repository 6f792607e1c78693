// The search results as assistive technology sees them: a list whose items are the rows, each
// folder or song named by its title and described by its second line, the notice and section
// labels as plain text.
#include "screens/library/search/inline_search_results.h"
#include "ui/components/component_accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>

namespace fc::screens {

namespace {

class SearchRowAccessible final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    SearchRowAccessible(InlineSearchList* list, int row)
        : m_list(list)
        , m_row(row)
    {
    }
    bool isValid() const override { return m_list && m_row < int(m_list->rows().size()); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_list ? m_list->window()->windowHandle() : nullptr; }
    QList<QPair<QAccessibleInterface*, QAccessible::Relation>> relations(QAccessible::Relation) const override { return {}; }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override { return m_list ? QAccessible::queryAccessibleInterface(m_list.data()) : nullptr; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override
    {
        if (!isValid())
            return {};
        if (t == QAccessible::Name)
            return m_list->rowTitle(m_row);
        if (t == QAccessible::Description)
            return m_list->rowSubtitle(m_row);
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect local = m_list->viewportRect(m_row).toAlignedRect();
        return QRect(m_list->viewport()->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override
    {
        return isValid() && m_list->activatable(m_row) ? QAccessible::ListItem : QAccessible::StaticText;
    }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (isValid() && m_list->activatable(m_row)) {
            s.focusable = true;
            s.focused = m_list->hasFocus() && m_list->focusedRow() == m_row;
        }
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface && isValid() && m_list->activatable(m_row) ? static_cast<QAccessibleActionInterface*>(this)
                                                                                               : nullptr;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override
    {
        if (name == pressAction() && isValid())
            m_list->activate(m_row);
    }
    QStringList keyBindingsForAction(const QString& name) const override
    {
        return name == pressAction() ? QStringList{QStringLiteral("Return")} : QStringList();
    }

private:
    QPointer<InlineSearchList> m_list;
    int m_row;
};

class SearchListAccessible final : public QAccessibleWidget {
public:
    explicit SearchListAccessible(InlineSearchList* list)
        : QAccessibleWidget(list, QAccessible::List)
    {
    }
    ~SearchListAccessible() override
    {
        for (const unsigned id : std::as_const(m_rows))
            QAccessible::deleteAccessibleInterface(id);
    }
    int childCount() const override { return int(list()->rows().size()); }
    QAccessibleInterface* child(int index) const override
    {
        if (index < 0 || index >= childCount())
            return nullptr;
        auto it = m_rows.find(index);
        if (it == m_rows.end())
            it = m_rows.insert(index, QAccessible::registerAccessibleInterface(new SearchRowAccessible(list(), index)));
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
    QAccessibleInterface* focusChild() const override
    {
        return list()->hasFocus() && list()->focusedRow() >= 0 ? child(list()->focusedRow()) : nullptr;
    }

private:
    InlineSearchList* list() const { return static_cast<InlineSearchList*>(widget()); }
    mutable QHash<int, unsigned> m_rows;
};

QAccessibleInterface* inlineSearchAccessibleFactory(const QString&, QObject* object)
{
    if (auto* list = qobject_cast<InlineSearchList*>(object))
        return new SearchListAccessible(list);
    return nullptr;
}

} // namespace

void installInlineSearchAccessibility()
{
    static const bool installed = [] {
        ui::addAccessibleFactory(inlineSearchAccessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace fc::screens
