#pragma once
// What a keyboard user and a screen reader meet in a window: the Tab walk (the controls in the order
// Tab visits them, by their accessible names) and the controls assistive technology cannot name.
// Screen tests compare a walk with the list of names a person reads on screen, in order:
//
//     EXPECT_EQ(test::tabWalk(root), (test::Names{"Profile", "Voice command", ...}));

#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QCoreApplication>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace fc::test {

using Names = std::vector<std::string>;

// The name assistive technology announces for `widget`.
inline QString accessibleNameOf(QWidget* widget)
{
    QAccessibleInterface* node = widget ? QAccessible::queryAccessibleInterface(widget) : nullptr;
    return node ? node->text(QAccessible::Name) : QString();
}

// Presses Tab (or Shift+Tab) on the focused control as the keyboard does, and lets the window settle.
inline void pressTab(QWidget& window, bool backwards = false)
{
    QWidget* focused = QApplication::focusWidget();
    QTest::keyClick(focused ? focused : &window, Qt::Key_Tab, backwards ? Qt::ShiftModifier : Qt::NoModifier);
    QCoreApplication::processEvents();
}

// The focus stops of `window` in Tab order, starting from the first one after nothing had focus,
// until Tab comes back to a control it already visited (at most `limit` stops). Each stop reads its
// accessible name; a control without one reads "<ClassName>".
inline std::vector<QWidget*> tabStops(QWidget& window, int limit = 300)
{
    window.activateWindow();
    QApplication::setActiveWindow(&window);
    if (QWidget* focused = QApplication::focusWidget())
        focused->clearFocus();
    QCoreApplication::processEvents();
    std::vector<QWidget*> stops;
    pressTab(window);
    for (int i = 0; i < limit; ++i) {
        QWidget* focused = QApplication::focusWidget();
        if (!focused || std::find(stops.begin(), stops.end(), focused) != stops.end())
            break;
        stops.push_back(focused);
        pressTab(window);
    }
    return stops;
}

inline std::string stopName(QWidget* widget)
{
    const QString name = accessibleNameOf(widget);
    return (name.isEmpty() ? QStringLiteral("<%1>").arg(QString::fromLatin1(widget->metaObject()->className())) : name)
        .toStdString();
}

inline Names tabWalk(QWidget& window, int limit = 300)
{
    Names names;
    for (QWidget* stop : tabStops(window, limit))
        names.push_back(stopName(stop));
    return names;
}

// The shown nodes under `root` in the order a screen reader's search meets them (breadth first); a
// hidden node (invisible, or `offscreen` too when asked, or on a hidden widget) is left out with all
// it holds.
inline std::vector<QAccessibleInterface*> shownNodes(QWidget& root, bool skipOffscreen = false)
{
    std::vector<QAccessibleInterface*> shown;
    std::vector<QAccessibleInterface*> todo{QAccessible::queryAccessibleInterface(&root)};
    for (std::size_t next = 0; next < todo.size(); ++next) {
        QAccessibleInterface* node = todo[next];
        if (!node || !node->isValid())
            continue;
        const QAccessible::State state = node->state();
        if (state.invisible || (skipOffscreen && state.offscreen))
            continue;
        if (auto* widget = qobject_cast<QWidget*>(node->object()); widget && !widget->isVisible())
            continue;
        shown.push_back(node);
        for (int i = 0; i < node->childCount(); ++i)
            todo.push_back(node->child(i));
    }
    return shown;
}

// "<role> <ClassName>", how the checks below name a node.
inline QString nodeKind(QAccessibleInterface* node)
{
    return QStringLiteral("%1 %2").arg(QString::fromLatin1(qAccessibleRoleString(node->role())),
                                       QString::fromLatin1(node->object() ? node->object()->metaObject()->className() : "?"));
}

// The controls under `root` in the accessibility tree that take focus or can be pressed but have no
// name, each as "<role> <ClassName> <width>x<height>" (hidden and offscreen nodes are skipped).
inline Names unnamedControls(QWidget& root)
{
    Names found;
    for (QAccessibleInterface* node : shownNodes(root, true)) {
        const bool pressable = node->actionInterface()
            && node->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction());
        if ((node->state().focusable || pressable) && node->text(QAccessible::Name).trimmed().isEmpty()) {
            const QRect r = node->rect();
            const QString objectName = node->object() ? node->object()->objectName() : QString();
            found.push_back(QStringLiteral("%1 %2x%3%4")
                                .arg(nodeKind(node))
                                .arg(r.width())
                                .arg(r.height())
                                .arg(objectName.isEmpty() ? QString() : QStringLiteral(" \"%1\"").arg(objectName))
                                .toStdString());
        }
    }
    return found;
}

// Whether `text` holds a character of a private-use area (an icon font's glyph read out as text).
inline bool holdsPrivateUse(const QString& text)
{
    for (const QChar c : text) {
        if (c.category() == QChar::Other_PrivateUse || (c.isHighSurrogate() && c.unicode() >= 0xDB80))
            return true;
    }
    return false;
}

// The shown nodes under `root` whose name, description or value holds a private-use character,
// each as "<role> <ClassName>: <text>".
inline Names privateUseTexts(QWidget& root)
{
    Names found;
    for (QAccessibleInterface* node : shownNodes(root)) {
        for (const QAccessible::Text kind : {QAccessible::Name, QAccessible::Description, QAccessible::Value}) {
            const QString text = node->text(kind);
            if (holdsPrivateUse(text))
                found.push_back(QStringLiteral("%1: %2").arg(nodeKind(node), text).toStdString());
        }
    }
    return found;
}

// The shown nodes under `root` whose name or description holds `text` cut short with an ellipsis
// (a prefix of it followed by "…"), as "<role> <ClassName>: <text>".
inline Names cutNames(QWidget& root, const QString& text)
{
    Names found;
    for (QAccessibleInterface* node : shownNodes(root)) {
        for (const QAccessible::Text kind : {QAccessible::Name, QAccessible::Description}) {
            const QString said = node->text(kind);
            const qsizetype cut = said.indexOf(QChar(0x2026));
            for (qsizetype at = cut; at > 0; at = said.indexOf(QChar(0x2026), at + 1)) {
                // The words before the ellipsis end a prefix of `text` that is not the whole of it.
                for (qsizetype length = 4; length <= at && length < text.size(); ++length) {
                    if (said.mid(at - length, length) == text.left(length) && (at - length == 0 || !said[at - length - 1].isLetter())) {
                        found.push_back(QStringLiteral("%1: %2").arg(nodeKind(node), said).toStdString());
                        at = said.size();
                        break;
                    }
                }
            }
        }
    }
    return found;
}

// The first shown node under `root` named `name` (with `role`, when given), in the tree's order as
// a screen reader's search meets it; null when there is none.
inline QAccessibleInterface* findAccessible(QWidget& root, const QString& name, std::optional<QAccessible::Role> role = {})
{
    for (QAccessibleInterface* node : shownNodes(root)) {
        if (node->text(QAccessible::Name) == name && (!role || node->role() == *role))
            return node;
    }
    return nullptr;
}

// The first shown node under `root` named `name` that can be pressed or toggled, in the tree's order.
inline QAccessibleInterface* findPressable(QWidget& root, const QString& name)
{
    for (QAccessibleInterface* node : shownNodes(root)) {
        if (node->text(QAccessible::Name) == name && node->actionInterface()) {
            const QStringList actions = node->actionInterface()->actionNames();
            if (actions.contains(QAccessibleActionInterface::pressAction()) || actions.contains(QAccessibleActionInterface::toggleAction()))
                return node;
        }
    }
    return nullptr;
}

// Runs a node's press action as a screen reader does (a toggle's toggle action where it has no
// press), and lets the window settle; false when the node offers neither.
inline bool pressAccessible(QAccessibleInterface* node)
{
    QAccessibleActionInterface* actions = node ? node->actionInterface() : nullptr;
    if (!actions)
        return false;
    const QStringList names = actions->actionNames();
    for (const QString& action : {QAccessibleActionInterface::pressAction(), QAccessibleActionInterface::toggleAction()}) {
        if (names.contains(action)) {
            actions->doAction(action);
            QCoreApplication::processEvents();
            return true;
        }
    }
    return false;
}

} // namespace fc::test
