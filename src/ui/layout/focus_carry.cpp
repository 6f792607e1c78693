#include "ui/layout/focus_carry.h"

#include <QWidget>

namespace fc::ui {

namespace {

QString segmentOf(const QWidget* widget)
{
    return QString::fromLatin1(widget->metaObject()->className()) + QChar(0x1f) + widget->objectName() + QChar(0x1f)
        + widget->accessibleName();
}

// The segments from below `root` down to `widget`; empty when `root` does not hold it.
QStringList pathOf(const QWidget* widget, const QWidget* root)
{
    QStringList path;
    for (const QWidget* at = widget; at && at != root; at = at->parentWidget()) {
        if (at->isWindow())
            return {};
        path.prepend(segmentOf(at));
    }
    return path;
}

// The control under `root` at that path; else the one control whose own segment is the path's last.
QWidget* controlAt(const QWidget* root, const QStringList& path)
{
    QWidget* alone = nullptr;
    int alike = 0;
    for (QWidget* widget : root->findChildren<QWidget*>()) {
        // A part on its way out (hidden, deleted later) still holds its controls.
        if (!widget->isVisibleTo(root) || segmentOf(widget) != path.last())
            continue;
        if (pathOf(widget, root) == path)
            return widget;
        alone = widget;
        ++alike;
    }
    return alike == 1 ? alone : nullptr;
}

} // namespace

void FocusCarry::leave(const QWidget* part, const QWidget* root, QWidget* holder)
{
    if (!part || !root)
        return;
    QWidget* focused = root->window()->focusWidget(); // the window's, active or not
    if (!focused || (focused != part && !part->isAncestorOf(focused)))
        return;
    const QStringList path = pathOf(focused, root);
    if (path.isEmpty())
        return;
    m_path = path;
    m_holder = holder;
    if (holder)
        holder->setFocus(Qt::OtherFocusReason);
}

bool FocusCarry::arrive(const QWidget* root)
{
    if (m_path.isEmpty() || !root)
        return true;
    const QWidget* focused = root->window()->focusWidget();
    if (m_holder && focused && focused != m_holder) {
        forget(); // the user went on from the holder
        return true;
    }
    QWidget* control = controlAt(root, m_path);
    if (!control || !control->isVisible() || !control->isEnabled()) {
        if (!m_holder)
            forget();
        return !waiting();
    }
    forget();
    control->setFocus(Qt::OtherFocusReason);
    return true;
}

void FocusCarry::forget()
{
    m_path.clear();
    m_holder = nullptr;
}

} // namespace fc::ui
