/*
 * Lets a widget that paints its own texts present them as static text children, ahead of its real
 * child widgets. presentPaintedTexts marks the widget with a property and adds the factory, which
 * answers for marked widgets alone; the interface it makes reads paintedTexts() afresh at each
 * request. Text interfaces are made when first asked for and stay in the toolkit's registry, kept
 * by index, until the widget's interface ends. Given a press role, the widget also offers a press,
 * delivered as Return. paintedTextChanged announces a new name for one text by its index.
 */
#include "ui/components/access/painted_texts_access.h"

#include "ui/components/access/component_accessibility.h"
#include "l10n/message_format.h"

#include <QAccessibleWidget>
#include <QFrame>
#include <QHash>
#include <QPointer>
#include <QWidget>
#include <QWindow>

namespace fc::ui {

namespace {

// The role of a widget presented so, or -1 for the frame the toolkit makes of it.
constexpr char kPaintedTextsRole[] = "fcPaintedTextsRole";

const PaintedTexts* paintedOf(const QWidget* widget) { return dynamic_cast<const PaintedTexts*>(widget); }

QList<PaintedTexts::Text> textsOf(const QWidget* widget)
{
    const PaintedTexts* painted = widget ? paintedOf(widget) : nullptr;
    return painted ? painted->paintedTexts() : QList<PaintedTexts::Text>{};
}

// One painted text: static text named by what it shows, a child of its widget.
class PaintedTextAccessible final : public QAccessibleInterface {
public:
    PaintedTextAccessible(QWidget* owner, int part)
        : m_owner(owner)
        , m_part(part)
    {
    }

    // The list may get shorter while this interface is held: when 3 texts become 1, part 2 turns
    // invalid, and text() and rect() stop before indexing past the end.
    bool isValid() const override { return m_owner && m_part < int(textsOf(m_owner).size()); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_owner ? m_owner->window()->windowHandle() : nullptr; }
    QList<QPair<QAccessibleInterface*, QAccessible::Relation>> relations(QAccessible::Relation) const override { return {}; }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override { return m_owner ? QAccessible::queryAccessibleInterface(m_owner.data()) : nullptr; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override
    {
        // Whole, on one line: a NUL would end it on its way to a screen reader.
        return t == QAccessible::Name && isValid() ? l10n::oneLine(textsOf(m_owner)[m_part].name) : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect local = textsOf(m_owner)[m_part].rect;
        // The rectangle is in the widget's coordinates: with the widget's corner at (50, 80) on
        // screen, a text at (10, 20) is reported at (60, 100).
        return {m_owner->mapToGlobal(local.topLeft()), local.size()};
    }
    QAccessible::Role role() const override { return QAccessible::StaticText; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        s.invisible = !m_owner || !m_owner->isVisible();
        s.readOnly = true;
        return s;
    }

private:
    QPointer<QWidget> m_owner;
    int m_part;
};

// What the toolkit makes of a widget of its own kind: a frame for a QFrame, else a client area.
QAccessible::Role toolkitRole(const QWidget* widget) { return qobject_cast<const QFrame*>(widget) ? QAccessible::Border : QAccessible::Client; }

// The widget: its painted texts first, then its child widgets; pressed, it takes Return when it
// has a press role.
class PaintedTextsAccessible final : public AppAccessibleWidget {
public:
    // A negative role means no press role: the widget then takes the role toolkitRole picks and
    // offers no press.
    PaintedTextsAccessible(QWidget* widget, int role)
        : AppAccessibleWidget(widget, role >= 0 ? QAccessible::Role(role) : toolkitRole(widget))
        , m_pressable(role >= 0)
    {
    }
    ~PaintedTextsAccessible() override
    {
        for (const unsigned id : std::as_const(m_texts))
            QAccessible::deleteAccessibleInterface(id);
    }

    int paintedCount() const { return int(textsOf(widget()).size()); }

    int childCount() const override { return paintedCount() + QAccessibleWidget::childCount(); }
    QAccessibleInterface* child(int index) const override
    {
        const int painted = paintedCount();
        if (index < 0)
            return nullptr;
        // Painted texts hold the first indices: with 2 texts and 3 child widgets, index 3 is child
        // widget 1, and indexOfChild turns that 1 back into 3.
        if (index >= painted)
            return QAccessibleWidget::child(index - painted);
        auto it = m_texts.find(index);
        if (it == m_texts.end())
            it = m_texts.insert(index, QAccessible::registerAccessibleInterface(new PaintedTextAccessible(widget(), index)));
        return QAccessible::accessibleInterface(*it);
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        // A painted text has a null object(), which tells it from a child widget. A -1 from the
        // toolkit must pass unshifted: added to 2 texts, it would read as index 1.
        if (child && child->object()) {
            const int at = QAccessibleWidget::indexOfChild(child);
            return at >= 0 ? paintedCount() + at : -1;
        }
        const unsigned id = QAccessible::uniqueId(const_cast<QAccessibleInterface*>(child));
        // An id kept for a text the widget no longer paints does not count, as its index may now
        // belong to a child widget.
        for (auto it = m_texts.cbegin(); it != m_texts.cend(); ++it)
            if (it.value() == id && it.key() < paintedCount())
                return it.key();
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        if (QAccessibleInterface* control = QAccessibleWidget::childAt(x, y))
            return control;
        const QPoint local = widget()->mapFromGlobal(QPoint(x, y));
        const QList<PaintedTexts::Text> texts = textsOf(widget());
        for (int i = 0; i < int(texts.size()); ++i)
            if (texts[i].rect.contains(local))
                return child(i);
        return nullptr;
    }

    // While enabled, a focusable widget with a press role offers the press and SetFocus, and one
    // without the role SetFocus alone; a disabled widget offers nothing.
    QStringList actionNames() const override { return offeredActions(widget(), m_pressable ? QStringList{pressAction()} : QStringList()); }
    void doAction(const QString& actionName) override
    {
        if (!m_pressable || actionName != pressAction()) {
            QAccessibleWidget::doAction(actionName);
            return;
        }
        pressWithReturn(widget());
    }
    QStringList keyBindingsForAction(const QString& actionName) const override
    {
        return m_pressable && actionName == pressAction() ? QStringList{QStringLiteral("Return")} : QStringList();
    }

private:
    bool m_pressable;
    mutable QHash<int, unsigned> m_texts;
};

QAccessibleInterface* paintedTextsAccessible(const QString&, QObject* object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    if (!paintedOf(widget))
        return nullptr;
    // Null hands the object on to the next factory. A stored -1 is still a valid variant, so a
    // widget marked without a press role is presented too, while an unmarked one is not.
    const QVariant role = widget->property(kPaintedTextsRole);
    return role.isValid() ? new PaintedTextsAccessible(widget, role.toInt()) : nullptr;
}

} // namespace

void presentPaintedTexts(QWidget* widget, std::optional<QAccessible::Role> pressRole)
{
    // The factory and the property are in place before the old interface is dropped; otherwise a
    // request in between could be answered by another factory.
    addAccessibleFactory(paintedTextsAccessible);
    widget->setProperty(kPaintedTextsRole, pressRole ? int(*pressRole) : -1);
    // Met before it was told what it is (a name set in its constructor announces it): the interface
    // made then is dropped, so the next one comes from here.
    if (QAccessibleInterface* made = heldAccessible(widget); made && !dynamic_cast<PaintedTextsAccessible*>(made))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

void paintedTextChanged(QWidget* widget, int index)
{
    if (!QAccessible::isActive())
        return;
    QAccessibleEvent changed(widget, QAccessible::NameChanged);
    // Painted texts come before child widgets, so a text's index is also its child index, by which
    // the toolkit finds the interface the event is about.
    changed.setChild(index);
    QAccessible::updateAccessibility(&changed);
}

} // namespace fc::ui
