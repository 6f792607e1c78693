/*
 * Pointer-downs are caught by an event filter on the native window, matched to the widget beneath
 * them and passed to a controller that decides whether to hide the keyboard. A second filter, on
 * the root widget, notices when that native window appears or changes and moves the first filter
 * along. The controller works through two hooks and a scheduler, so it knows nothing of widgets.
 * Both filters let every event through.
 */
#include "ui/components/touch/touch_keyboard_sync.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QInputDevice>
#include <QInputMethod>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTouchEvent>
#include <QWidget>
#include <QWindow>

namespace fc::ui {

TouchKeyboardSyncController::TouchKeyboardSyncController(Scheduler& scheduler, Hooks hooks)
    : m_scheduler(scheduler)
    , m_hooks(std::move(hooks))
{
}

TouchKeyboardSyncController::~TouchKeyboardSyncController() = default;

void TouchKeyboardSyncController::cancelRetries()
{
    m_retries.clear();
}

void TouchKeyboardSyncController::pointerDown(bool onEditableText)
{
    // Earlier retries go first in both cases: a press on a field must not be followed by a stale
    // hide, and repeated presses elsewhere replace the pending timers instead of piling them up.
    cancelRetries();
    if (onEditableText)
        return; // the keyboard stays for the field
    // This first hide does not ask about focus, which may still be in the field the user is
    // leaving. The retries ask when they fire, by which time focus may have moved.
    m_hooks.hideKeyboard();
    for (const Millis delay : kRetryDelays) {
        // Timers die with the controller, so a retry never outlives the component.
        m_retries.push_back(m_scheduler.singleShot(delay, [this] {
            if (!m_hooks.focusIsEditable())
                m_hooks.hideKeyboard();
        }));
    }
}

bool touchKeyboardSyncApplies()
{
#ifdef Q_OS_WIN
    return true;
#else
    return false;
#endif
}

WindowsTouchKeyboardSync::WindowsTouchKeyboardSync(QWidget* root, Scheduler& scheduler, HostMethodChannel& channel, bool active)
    : QObject(root)
    , m_root(root)
    , m_channel(channel)
{
    // Without a controller isActive() is false, and no event filter is installed.
    if (!active)
        return;
    m_controller = std::make_unique<TouchKeyboardSyncController>(
        scheduler, TouchKeyboardSyncController::Hooks{
                       .focusIsEditable = [] { return onEditableText(QApplication::focusWidget()); },
                       .hideKeyboard = [this] { hideKeyboard(); },
                   });
    root->installEventFilter(this);
    // A native window may exist already. If not, this finds null and the root's later show or
    // window-id event tries again.
    watchWindow();
}

WindowsTouchKeyboardSync::~WindowsTouchKeyboardSync() = default;

bool WindowsTouchKeyboardSync::isEditableText(const QWidget* widget)
{
    if (const auto* line = qobject_cast<const QLineEdit*>(widget))
        return !line->isReadOnly();
    if (const auto* text = qobject_cast<const QTextEdit*>(widget))
        return !text->isReadOnly();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(widget))
        return !plain->isReadOnly();
    if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(widget))
        return !spin->isReadOnly();
    return false;
}

bool WindowsTouchKeyboardSync::onEditableText(const QWidget* widget)
{
    // The widget hit is often an inner part of a field, such as the viewport of a text edit, so
    // its ancestors are asked too.
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (isEditableText(w))
            return true;
    }
    return false;
}

void WindowsTouchKeyboardSync::watchWindow()
{
    QWindow* window = m_root->window()->windowHandle();
    if (window == m_window)
        return;
    // The root can move to another window; the old one must lose the filter or its presses would
    // still be received.
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window;
    // The window sees each pointer-down once, before any control does, and passes it on untouched.
    if (window)
        window->installEventFilter(this);
}

bool WindowsTouchKeyboardSync::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_root) {
        if (event->type() == QEvent::Show || event->type() == QEvent::WinIdChange || event->type() == QEvent::ParentChange)
            watchWindow();
        return false;
    }
    // Events of a window watched earlier, or of anything else, are left alone.
    if (watched != m_window || !m_controller)
        return false;
    QPointF position;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // A press made up from a touch the controls turned down: its TouchBegin was seen already.
        if (mouse->pointingDevice() && mouse->pointingDevice()->type() == QInputDevice::DeviceType::TouchScreen)
            return false;
        // Positions are relative to the native window, which matches the coordinates childAt
        // expects from the top-level widget below.
        position = mouse->position();
        break;
    }
    case QEvent::TouchBegin: {
        const auto* touch = static_cast<QTouchEvent*>(event);
        if (touch->points().isEmpty())
            return false;
        position = touch->points().first().position();
        break;
    }
    default:
        return false;
    }
    QWidget* top = m_root->window();
    // childAt gives null where no child lies under the point, so the top-level widget itself
    // stands in as the target.
    QWidget* hit = top->childAt(position.toPoint());
    if (!hit)
        hit = top;
    // isAncestorOf does not count the root as its own ancestor, hence the separate comparison.
    // Presses in parts of the window outside the root neither hide the keyboard nor cancel
    // retries.
    if (hit != m_root && !m_root->isAncestorOf(hit))
        return false;
    m_controller->pointerDown(onEditableText(hit));
    return false;
}

void WindowsTouchKeyboardSync::hideKeyboard()
{
    // Drop the text-input client, then ask the host; neither is awaited and failures are ignored.
    QGuiApplication::inputMethod()->hide();
    // The call runs inside event delivery or a timer callback, so an exception from the channel
    // must not escape from here.
    try {
        m_channel.invokeMethod(QString::fromLatin1(kTouchKeyboardChannel), QString::fromLatin1(kTouchKeyboardHide));
    } catch (...) {
    }
}

} // namespace fc::ui
