#pragma once
// Keeps the Windows on-screen touch keyboard in step with the pointer: a pointer-down that does not
// land on an editable text field hides the keyboard at once and again 80, 250 and 600 ms later
// (Windows brings it back when focus settles late), unless focus has moved into a text field by
// then. A pointer-down on a text field leaves the keyboard up and drops pending retries.
//
// Only Windows does any of this. On every other system the sync installs nothing, watches no
// pointer and never calls the host, so taps cause no channel traffic at all.

#include "util/time/clock.h"

#include <QObject>
#include <QPointer>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class QWidget;
class QWindow;

namespace fc::ui {

// A named method channel to the host, one way: answers are dropped, nothing waits for them, and a
// host without a handler or a failing call is ignored by the caller.
class HostMethodChannel {
public:
    virtual ~HostMethodChannel() = default;
    virtual void invokeMethod(const QString& channel, const QString& method) = 0;
};

// The host of this application handles no channel calls: each one is dropped.
class UnhandledHostChannel final : public HostMethodChannel {
public:
    void invokeMethod(const QString&, const QString&) override {}
};

inline constexpr const char* kTouchKeyboardChannel = "app/touch_keyboard";
inline constexpr const char* kTouchKeyboardHide = "hide";

// The pointer and timer rules, apart from widgets so they run on virtual time.
class TouchKeyboardSyncController {
public:
    static constexpr std::array<Millis, 3> kRetryDelays{Millis(80), Millis(250), Millis(600)};

    struct Hooks {
        std::function<bool()> focusIsEditable;
        std::function<void()> hideKeyboard;
    };

    TouchKeyboardSyncController(Scheduler& scheduler, Hooks hooks);
    ~TouchKeyboardSyncController();

    // A pointer went down, on an editable text field or elsewhere.
    void pointerDown(bool onEditableText);
    void cancelRetries();
    bool hasPendingRetries() const { return !m_retries.empty(); }

private:
    Scheduler& m_scheduler;
    Hooks m_hooks;
    std::vector<std::unique_ptr<Timer>> m_retries;
};

// True on Windows, the one system whose touch keyboard needs this.
bool touchKeyboardSyncApplies();

// The sync the root view mounts once around every page.
class WindowsTouchKeyboardSync final : public QObject {
    Q_OBJECT
public:
    // Watches pointer-downs in `root`'s window when `active` (by default: on Windows only).
    WindowsTouchKeyboardSync(QWidget* root, Scheduler& scheduler, HostMethodChannel& channel,
                             bool active = touchKeyboardSyncApplies());
    ~WindowsTouchKeyboardSync() override;

    bool isActive() const { return bool(m_controller); }
    TouchKeyboardSyncController* controller() const { return m_controller.get(); }

    // A widget that takes typed text: an editable line, text or spin field.
    static bool isEditableText(const QWidget* widget);
    // The widget or one of its ancestors is an editable text.
    static bool onEditableText(const QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watchWindow();
    void hideKeyboard();

    QWidget* m_root;
    HostMethodChannel& m_channel;
    std::unique_ptr<TouchKeyboardSyncController> m_controller;
    QPointer<QWindow> m_window;
};

} // namespace fc::ui
