// The browse view as assistive technology sees it: a list whose items are the rows and tiles, each
// named by its title and described by its subtitle, holding its controls as buttons.
#include "screens/library/browse/library_browse_view.h"
#include "ui/components/access/component_accessibility.h"

#include "l10n/library_browse_texts.h"
#include "l10n/message_format.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>

namespace fc::screens {

namespace {

using Control = LibraryBrowseView::Control;

// A row's reorder handle is a tile's grip.
Control controlOfLabel(const QString& label, bool grid)
{
    using T = l10n::LibraryBrowseTexts;
    // The accessible controls are known only by label and position, so the label is turned back
    // into the control here. The drag label is shared by rows and tiles, and the form in use
    // decides between handle and grip. Any label not matched falls through to the menu, because
    // the menu has three different labels: folder actions, more actions and song actions. A new
    // control in controlLabels() therefore needs its own case here, or pressing it opens the menu.
    if (label == T::dragToReorder())
        return grid ? Control::grip : Control::handle;
    if (label == T::addToQueue())
        return Control::addToQueue;
    return Control::menu;
}

// One control of a row or tile: a button named by its label.
class BrowseControlAccessible final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    BrowseControlAccessible(LibraryBrowseView* view, int item, int control)
        : m_view(view)
        , m_item(item)
        , m_control(control)
    {
    }
    // Checked against the current labels on each call, since the count changes with the item and
    // the form. controlLabels() returns an empty list for an item out of range or a placeholder,
    // so those make the control invalid too.
    bool isValid() const override { return m_view && m_control < m_view->controlLabels(m_item).size(); }
    QObject* object() const override { return nullptr; }
    // There is no QObject behind a painted control, so the window has to be taken from the view.
    QWindow* window() const override { return m_view ? m_view->window()->windowHandle() : nullptr; }
    QList<QPair<QAccessibleInterface*, QAccessible::Relation>> relations(QAccessible::Relation) const override { return {}; }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override
    {
        // The name is read from the view each time, not stored, so it follows what the item shows
        // now.
        return t == QAccessible::Name && isValid() ? m_view->controlLabels(m_item).value(m_control) : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override
    {
        if (!isValid())
            return {};
        // Label to control to rectangle: with the labels "drag, queue, menu", index 1 gives the
        // queue label and so the queue button's rectangle. On an item without a handle the same
        // button is index 0, and the label still finds it. The fractional rectangle is widened to
        // whole pixels before it is moved to screen coordinates.
        const QRect local = m_view->controlRect(m_item, controlOfLabel(text(QAccessible::Name), m_view->usesGrid())).toAlignedRect();
        return QRect(m_view->viewport()->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override { return QAccessible::Button; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        s.disabled = !m_view || !m_view->isEnabled();
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast is needed because the result is a void pointer: with two base classes, the
        // action part lies at another address than the object itself.
        return type == QAccessible::ActionInterface && ui::assistiveActionsReach(m_view) ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }
    QStringList actionNames() const override { return m_view && m_view->isEnabled() ? QStringList{pressAction()} : QStringList(); }
    void doAction(const QString& name) override
    {
        // The conditions are tested again at the press, because a client may act on a name it read
        // before the item went away or the view was disabled.
        if (name == pressAction() && isValid() && m_view->isEnabled())
            m_view->activate(m_item, controlOfLabel(text(QAccessible::Name), m_view->usesGrid()));
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    // A client can hold this interface longer than the view lives; the pointer then turns null,
    // and the methods test it before use.
    QPointer<LibraryBrowseView> m_view;
    int m_item;
    // A position in controlLabels(m_item), not a value of the Control enum.
    int m_control;
};

// One row or tile.
class BrowseItemAccessible final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    BrowseItemAccessible(LibraryBrowseView* view, int item)
        : m_view(view)
        , m_item(item)
    {
    }
    ~BrowseItemAccessible() override
    {
        // The controls were registered with QAccessible by child(), which owns them under their
        // ids, so they are released through it and not with delete.
        for (const unsigned id : std::as_const(m_controls))
            QAccessible::deleteAccessibleInterface(id);
    }
    // The interface stands for a position, not for a certain song or folder: after the library
    // changes it describes whatever item is at that index, and it turns invalid when the list
    // becomes shorter than that.
    bool isValid() const override { return m_view && m_item < int(m_view->items().size()); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_view ? m_view->window()->windowHandle() : nullptr; }
    QList<QPair<QAccessibleInterface*, QAccessible::Relation>> relations(QAccessible::Relation) const override { return {}; }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override { return m_view ? QAccessible::queryAccessibleInterface(m_view.data()) : nullptr; }
    // The labels decide the children, so a placeholder has none, and the number can change when
    // the view switches between rows and tiles.
    int childCount() const override { return isValid() ? int(m_view->controlLabels(m_item).size()) : 0; }
    QAccessibleInterface* child(int index) const override
    {
        if (index < 0 || index >= childCount())
            return nullptr;
        // Controls are made when first asked for and then reused, so a client that asks twice gets
        // the same interface with the same id.
        auto it = m_controls.find(index);
        if (it == m_controls.end())
            it = m_controls.insert(index, QAccessible::registerAccessibleInterface(
                                              new BrowseControlAccessible(m_view, m_item, index)));
        return QAccessible::accessibleInterface(*it);
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        // Compared by id, as the hash stores ids and not pointers. The cast only serves
        // uniqueId(), which takes a non-const pointer.
        const unsigned id = QAccessible::uniqueId(const_cast<QAccessibleInterface*>(child));
        for (auto it = m_controls.cbegin(); it != m_controls.cend(); ++it)
            if (it.value() == id)
                return it.key();
        return -1;
    }
    QString text(QAccessible::Text t) const override
    {
        if (!isValid())
            return {};
        if (t == QAccessible::Name)
            return l10n::oneLine(m_view->itemTitle(m_item)); // whole: a NUL would end it on the bus
        // A folder's subtitle may hold several lines, parted by newlines.
        if (t == QAccessible::Description)
            return m_view->itemSubtitle(m_item);
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override
    {
        if (!isValid())
            return {};
        // An item scrolled out of view still has a rectangle, which then lies outside the viewport
        // on screen.
        const QRect local = m_view->viewportRect(m_item).toAlignedRect();
        return QRect(m_view->viewport()->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        s.focusable = true;
        // The keyboard focus belongs to the view as a widget; an item claims it only while the
        // view has it and the item is the one the keyboard is on.
        s.focused = isValid() && m_view->hasFocus() && m_view->focusedItem() == m_item;
        s.disabled = !m_view || !m_view->isEnabled();
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface && ui::assistiveActionsReach(m_view) ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }
    QStringList actionNames() const override { return m_view && m_view->isEnabled() ? QStringList{pressAction()} : QStringList(); }
    void doAction(const QString& name) override
    {
        // Pressing the whole item equals a tap on its body: a folder opens, and a song is queued
        // or, while selecting, toggled.
        if (name == pressAction() && isValid() && m_view->isEnabled())
            m_view->activate(m_item, LibraryBrowseView::Control::body);
    }
    QStringList keyBindingsForAction(const QString& name) const override
    {
        return name == pressAction() ? QStringList{QStringLiteral("Return")} : QStringList();
    }

private:
    QPointer<LibraryBrowseView> m_view;
    int m_item;
    // Control index to registered id; mutable because child() is const and fills it on demand.
    mutable QHash<int, unsigned> m_controls;
};

// The list itself. It joins two kinds of children under one index: the painted items, which have
// no widgets and get interfaces of their own, and the real child widgets that QAccessibleWidget
// already knows.
class BrowseViewAccessible final : public QAccessibleWidget {
public:
    explicit BrowseViewAccessible(LibraryBrowseView* view)
        : QAccessibleWidget(view, QAccessible::List)
    {
    }
    ~BrowseViewAccessible() override
    {
        // Deleting an item's interface runs its destructor, which releases the item's controls in
        // turn.
        for (const unsigned id : std::as_const(m_items))
            QAccessible::deleteAccessibleInterface(id);
    }
    // The items first, then the widgets the column holds (the banner, the offer, the empty panel).
    int childCount() const override { return int(view()->items().size()) + QAccessibleWidget::childCount(); }
    QAccessibleInterface* child(int index) const override
    {
        const int items = int(view()->items().size());
        if (index < 0)
            return nullptr;
        // With 12 items, index 12 is the first widget and is passed on as 0.
        if (index >= items)
            return QAccessibleWidget::child(index - items);
        auto it = m_items.find(index);
        if (it == m_items.end())
            it = m_items.insert(index, QAccessible::registerAccessibleInterface(new BrowseItemAccessible(view(), index)));
        return QAccessible::accessibleInterface(*it);
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        const unsigned id = QAccessible::uniqueId(const_cast<QAccessibleInterface*>(child));
        for (auto it = m_items.cbegin(); it != m_items.cend(); ++it)
            if (it.value() == id)
                return it.key();
        const int widget = QAccessibleWidget::indexOfChild(child);
        // The reverse of child(): with 12 items, the first widget is reported as 12. A result of
        // -1 is kept as it is, since adding the item count would turn "not found" into a valid
        // index.
        return widget < 0 ? -1 : widget + int(view()->items().size());
    }
    QAccessibleInterface* focusChild() const override
    {
        // When a child widget has the focus, the view itself does not, and the base class finds
        // that widget.
        return view()->hasFocus() && view()->focusedItem() >= 0 ? child(view()->focusedItem()) : QAccessibleWidget::focusChild();
    }
    // The focus is reported once: by the item the keyboard is on, else by the view.
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        if (s.focused && view()->focusedItem() >= 0)
            s.focused = false;
        return s;
    }

private:
    // The cast holds because the constructor accepts nothing but a LibraryBrowseView.
    LibraryBrowseView* view() const { return static_cast<LibraryBrowseView*>(widget()); }
    mutable QHash<int, unsigned> m_items;
};

QAccessibleInterface* browseAccessibleFactory(const QString&, QObject* object)
{
    // The object's type is tested, not the class name passed in, so subclasses of the view match
    // as well. Null tells that this factory has nothing for the object.
    if (auto* view = qobject_cast<LibraryBrowseView*>(object))
        return new BrowseViewAccessible(view);
    return nullptr;
}

QAccessibleInterface* BrowseControlAccessible::parent() const
{
    if (!m_view)
        return nullptr;
    // Going through the list's child() returns the item interface already registered there, so a
    // control and its list agree on the same parent object.
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(m_view.data());
    return list ? list->child(m_item) : nullptr;
}

} // namespace

void installLibraryBrowseAccessibility()
{
    // The initializer of a local static runs once, so repeated calls add the factory a single
    // time.
    static const bool installed = [] {
        ui::addAccessibleFactory(browseAccessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

// ---- what an item says ----

using l10n::LibraryBrowseTexts;

QString LibraryBrowseView::itemTitle(int item) const
{
    if (item < 0 || item >= int(m_items.size()))
        return {};
    const Item& entry = m_items[std::size_t(item)];
    if (entry.section == Section::folders)
        return QString::fromStdString(folderAt(entry.index)->name());
    const auto song = songAtItem(item);
    // A placeholder or a vanished song has no track, and its title is empty.
    return song ? QString::fromStdString(song->title()) : QString();
}

QString LibraryBrowseView::itemSubtitle(int item) const
{
    if (item < 0 || item >= int(m_items.size()))
        return {};
    const Item& entry = m_items[std::size_t(item)];
    const LibraryItemForm form = m_grid ? LibraryItemForm::tile : LibraryItemForm::row;
    if (entry.section == Section::folders) {
        const auto folder = folderAt(entry.index);
        // Without an art source the lines are built with no art spec.
        const auto spec = m_art ? m_art->specFor(QString::fromStdString(folder->id())) : std::nullopt;
        QStringList lines;
        for (const LibrarySubtitleLine& line : folderSubtitleLines(*folder, spec, m_nowMs, form))
            lines << line.text;
        return lines.join(QLatin1Char('\n'));
    }
    const auto song = songAtItem(item);
    return song ? trackSubtitle(*song, form) : QString();
}

QStringList LibraryBrowseView::controlLabels(int item) const
{
    QStringList labels;
    if (item < 0 || item >= int(m_items.size()) || m_items[std::size_t(item)].phantom)
        return labels;
    const Item& entry = m_items[std::size_t(item)];
    const bool song = entry.section == Section::songs;
    // A control is listed only if it has a rectangle, that is, if the item shows it. The order
    // drag, queue, menu is what the accessible children are indexed by, so it must be the same on
    // each call.
    if (!controlRect(item, Control::handle).isEmpty() || !controlRect(item, Control::grip).isEmpty())
        labels << LibraryBrowseTexts::dragToReorder();
    if (!controlRect(item, Control::addToQueue).isEmpty())
        labels << LibraryBrowseTexts::addToQueue();
    // A folder has one menu label in both forms; a song's differs between tile and row.
    if (!controlRect(item, Control::menu).isEmpty())
        labels << (!song ? LibraryBrowseTexts::folderActions() : m_grid ? LibraryBrowseTexts::moreActions() : LibraryBrowseTexts::songActions());
    return labels;
}

} // namespace fc::screens
