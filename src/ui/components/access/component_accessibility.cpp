#include "ui/components/access/component_accessibility.h"

#include "ui/components/access/widget_presentations.h"
#include "ui/overlays/app_sheet.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <QApplication>
#include <QMainWindow>
#include <QPushButton>
#include <QToolButton>

#include <algorithm>
#include <typeinfo>
#include <vector>

namespace fc::ui {

namespace {

// `text` without the glyphs of an icon font (private-use characters).
QString withoutGlyphs(QString text)
{
    text.removeIf([](QChar c) { return c.category() == QChar::Other_PrivateUse; });
    return text;
}

// A window as assistive technology walks it: while a sheet, dialog or menu is open, what the open
// overlay covers is left out, so a screen reader meets only the overlay (and a notice above it).
class LayeredWindowAccessible final : public QAccessibleWidget {
public:
    explicit LayeredWindowAccessible(QWidget* window)
        : QAccessibleWidget(window, qobject_cast<QMainWindow*>(window) ? QAccessible::Window : QAccessible::Client)
    {
    }

    int childCount() const override { return int(shownChildren().size()); }
    QAccessibleInterface* child(int index) const override
    {
        const QList<QAccessibleInterface*> shown = shownChildren();
        return index >= 0 && index < shown.size() ? shown[index] : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return int(shownChildren().indexOf(const_cast<QAccessibleInterface*>(child)));
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        QAccessibleInterface* at = QAccessibleWidget::childAt(x, y);
        return at && shownChildren().contains(at) ? at : nullptr;
    }

private:
    QList<QAccessibleInterface*> shownChildren() const
    {
        QList<QAccessibleInterface*> shown;
        const int count = QAccessibleWidget::childCount();
        for (int i = 0; i < count; ++i) {
            QAccessibleInterface* child = QAccessibleWidget::child(i);
            auto* widget = child ? qobject_cast<QWidget*>(child->object()) : nullptr;
            if (child && !(widget && isBehindModalLayer(widget)))
                shown << child;
        }
        return shown;
    }
};

// A window whose closest class of the toolkit is a plain widget or a main window: one the toolkit
// presents as a bare container, which the layered window stands in for.
bool isPlainWindow(QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget || !widget->isWindow())
        return false;
    if (qobject_cast<QMainWindow*>(widget))
        return true;
    for (const QMetaObject* kind = widget->metaObject(); kind; kind = kind->superClass()) {
        if (kind->className()[0] == 'Q')
            return kind == &QWidget::staticMetaObject;
    }
    return false;
}


// A plain widget (a frame, a scroll area's viewport, the box of a slider) reports the focus only
// while it holds it itself. The toolkit's rule reads the focus of the widget it hands its focus on
// to (its focus proxy), so a list's viewport or a slider's box would report the focus beside the
// control that has it, and a screen reader would read an unnamed filler there.
class PlainWidgetAccessible final : public AppAccessibleWidget {
public:
    explicit PlainWidgetAccessible(QWidget* widget)
        : AppAccessibleWidget(widget)
    {
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.focused = s.focused && QApplication::focusWidget() == widget();
        return s;
    }
};

constexpr char kRole[] = "fcAccessibleRole";

// Any button of the application: its press (and a checkable one's toggle) is a click; a checkable
// one is a check box, or a radio button when it is one of a choice of several. What it is, is read
// when asked, so a button made checkable after assistive technology first met it still answers so.
class ButtonAccessible final : public AppAccessibleWidget {
public:
    explicit ButtonAccessible(QAbstractButton* button)
        : AppAccessibleWidget(button, QAccessible::Button)
    {
    }

    QAbstractButton* button() const { return static_cast<QAbstractButton*>(widget()); }
    bool oneOf() const
    {
        if (const QVariant chosen = button()->property(kRole); chosen.isValid())
            return chosen.toInt() == QAccessible::RadioButton;
        return button()->autoExclusive() || (button()->group() && button()->group()->exclusive());
    }

    QAccessible::Role role() const override
    {
        if (const QVariant chosen = button()->property(kRole); chosen.isValid())
            return static_cast<QAccessible::Role>(chosen.toInt());
        if (!button()->isCheckable())
            return QAccessible::Button;
        return oneOf() ? QAccessible::RadioButton : QAccessible::CheckBox;
    }

    // Named by its label; an icon-only button (its text an icon font's glyph) by its tooltip.
    QString text(QAccessible::Text t) const override
    {
        QString said = QAccessibleWidget::text(t);
        if (t == QAccessible::Name && said.isEmpty()) {
            said = withoutGlyphs(button()->text()).remove(QLatin1Char('&')).trimmed();
            if (said.isEmpty())
                said = button()->toolTip();
        }
        if (t == QAccessible::Description && said == text(QAccessible::Name))
            return {};
        return said;
    }

    // A checkable button shown as an item of a list is selected, not checked.
    bool selectsItem() const
    {
        const QAccessible::Role shown = role();
        return shown == QAccessible::ListItem || shown == QAccessible::PageTab || shown == QAccessible::TreeItem;
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        if (selectsItem()) {
            s.selectable = true;
            s.selected = button()->isChecked();
        } else {
            s.checkable = button()->isCheckable();
            s.checked = button()->isChecked();
        }
        s.pressed = button()->isDown();
        return s;
    }

    // The one-of choice already chosen: pressing it again would change nothing.
    bool chosen() const { return button()->isCheckable() && button()->isChecked() && role() == QAccessible::RadioButton; }

    QStringList actionNames() const override
    {
        QStringList acts;
        if (!button()->isCheckable() || selectsItem())
            acts = {pressAction()};
        else // a check box's first action is its toggle; a one-of choice is pressed
            acts = oneOf() ? QStringList{pressAction(), toggleAction()} : QStringList{toggleAction(), pressAction()};
        return offeredActions(button(), acts, !chosen());
    }

    void doAction(const QString& actionName) override
    {
        if ((actionName == pressAction() || actionName == toggleAction()) && button()->isEnabled() && !chosen())
            button()->click();
        else if (actionName == setFocusAction())
            QAccessibleWidget::doAction(actionName);
    }

    QStringList keyBindingsForAction(const QString& actionName) const override
    {
        if (actionName != pressAction() && actionName != toggleAction())
            return {};
        const QKeySequence shortcut = button()->shortcut();
        return shortcut.isEmpty() ? QStringList{QStringLiteral("Space")} : QStringList{shortcut.toString(QKeySequence::NativeText)};
    }
};

// A button with a menu of the toolkit's opens it; the toolkit's own interface offers that.
bool opensToolkitMenu(QAbstractButton* button)
{
    if (auto* push = qobject_cast<QPushButton*>(button))
        return push->menu() != nullptr;
    if (auto* tool = qobject_cast<QToolButton*>(button))
        return tool->menu() != nullptr || tool->defaultAction() != nullptr;
    return false;
}

// The registry: the factories components and screens added beside their classes, asked before the
// shared rules.
std::vector<QAccessible::InterfaceFactory>& addedFactories()
{
    static std::vector<QAccessible::InterfaceFactory> added;
    return added;
}

// What every widget without an interface of its own is: what it is marked to present, else any
// button, a window, a plain widget.
QAccessibleInterface* sharedAccessible(const QString& key, QObject* object)
{
    if (QAccessibleInterface* presented = presentedAccessible(object))
        return presented;
    if (auto* button = qobject_cast<QAbstractButton*>(object); button && !opensToolkitMenu(button))
        return new ButtonAccessible(button);
    if (isPlainWindow(object))
        return new LayeredWindowAccessible(static_cast<QWidget*>(object));
    // Asked for a widget's plainest class once none of its own classes has an interface: where the
    // toolkit would present it as a plain widget.
    if (object && object->isWidgetType() && key == QLatin1String("QWidget"))
        return new PlainWidgetAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

QAccessibleInterface* applicationAccessible(const QString& key, QObject* object)
{
    const auto& added = addedFactories();
    for (auto factory = added.rbegin(); factory != added.rend(); ++factory) {
        if (QAccessibleInterface* made = (*factory)(key, object))
            return made;
    }
    return sharedAccessible(key, object);
}

} // namespace

bool assistiveActionsReach(const QWidget* widget)
{
    return widget && !isBehindModalLayer(widget);
}

void* AppAccessibleWidget::interface_cast(QAccessible::InterfaceType type)
{
    if ((type == QAccessible::ActionInterface || type == QAccessible::ValueInterface) && !assistiveActionsReach(widget()))
        return nullptr;
    return QAccessibleWidget::interface_cast(type);
}

QStringList offeredActions(const QWidget* widget, const QStringList& acts, bool canAct)
{
    if (!widget->isEnabled())
        return {};
    QStringList names = canAct ? acts : QStringList();
    if (widget->focusPolicy() != Qt::NoFocus)
        names << QAccessibleActionInterface::setFocusAction();
    return names;
}

namespace {

// Stands in for the interface an object does not have while heldAccessible looks for one.
class AbsentAccessible final : public QAccessibleObject {
public:
    using QAccessibleObject::QAccessibleObject;
    QAccessibleInterface* parent() const override { return nullptr; }
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text) const override { return {}; }
    QAccessible::Role role() const override { return QAccessible::NoRole; }
    QAccessible::State state() const override { return {}; }
};

QObject* g_lookingFor = nullptr;
bool g_absent = false;

// Asked first while heldAccessible looks: the toolkit asks the factories only for an object it
// holds no interface for.
QAccessibleInterface* absentAccessible(const QString&, QObject* object)
{
    if (object != g_lookingFor)
        return nullptr;
    g_absent = true;
    return new AbsentAccessible(object);
}

} // namespace

QAccessibleInterface* heldAccessible(QObject* object)
{
    if (!object)
        return nullptr;
    g_lookingFor = object;
    g_absent = false;
    QAccessible::installFactory(absentAccessible);
    QAccessibleInterface* held = QAccessible::queryAccessibleInterface(object);
    QAccessible::removeFactory(absentAccessible);
    g_lookingFor = nullptr;
    if (!g_absent)
        return held;
    if (held)
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(held));
    return nullptr;
}

void refreshAccessible(QWidget* widget)
{
    // The toolkit makes a widget's interface for the events it sends while the widget is made (a name
    // set, a model given) whether or not anything listens.
    QAccessibleInterface* made = heldAccessible(widget);
    if (!made)
        return;
    // What the factories make of the widget now, asked as the toolkit asks them: by each class name
    // from the widget's own up.
    QAccessibleInterface* wanted = nullptr;
    for (const QMetaObject* kind = widget->metaObject(); kind && !wanted; kind = kind->superClass())
        wanted = applicationAccessible(QString::fromLatin1(kind->className()), widget);
    if (!wanted)
        return;
    const bool stale = typeid(*wanted) != typeid(*made);
    // Interfaces end only through the toolkit's registry, which owns them once registered.
    QAccessible::deleteAccessibleInterface(QAccessible::registerAccessibleInterface(wanted));
    if (stale)
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

void setAccessibleRole(QWidget* widget, QAccessible::Role role)
{
    installComponentAccessibility();
    widget->setProperty(kRole, static_cast<int>(role));
    refreshAccessible(widget);
}

void addAccessibleFactory(QAccessible::InterfaceFactory factory)
{
    installComponentAccessibility();
    auto& added = addedFactories();
    if (std::find(added.begin(), added.end(), factory) == added.end())
        added.push_back(factory);
}

AccessibleRegistration::AccessibleRegistration(QAccessible::InterfaceFactory factory)
{
    // Runs before main: only the registry is filled. The application's factory is installed with
    // the application (installComponentAccessibility), after the toolkit's own, so it is asked first.
    auto& added = addedFactories();
    if (std::find(added.begin(), added.end(), factory) == added.end())
        added.push_back(factory);
}

void installComponentAccessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory(applicationAccessible);
        return true;
    }();
    (void)installed;
}

} // namespace fc::ui
