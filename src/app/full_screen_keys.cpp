#include "app/full_screen_keys.h"

#include "app/full_screen.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace fc::ui {

FullScreenKeyFilter::FullScreenKeyFilter(FullScreenController& controller, QObject* parent)
    : QObject(parent)
    , m_controller(controller)
{
}

bool FullScreenKeyFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return QObject::eventFilter(watched, event);
    // A key the focused widget ignores travels on to its parents; act only at the first stop.
    QWidget* first = QApplication::focusWidget();
    if (!first)
        first = QApplication::activeWindow();
    if (watched != first)
        return QObject::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    return m_controller.handleKeyPress(key->key(), key->isAutoRepeat());
}

} // namespace fc::ui
