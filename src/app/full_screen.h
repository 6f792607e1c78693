#pragma once
// The process-wide full-screen flag and its keys: F11 toggles, Escape leaves full screen.
//
// The flag changes at once when a change is asked for (watchers see it before the window has
// changed); while the window carries the change out, further requests are ignored. A window that
// refuses or fails ends the change too (the flag keeps the requested value), and the failure is
// raised from setFullScreen; the keys start their changes detached, so it reaches crash reporting.

#include "state/value_holder.h"

#include <QPointer>

#include <functional>

#include <qcoro/qcorotask.h>

namespace fc {

class FullScreenController : public QObject {
    Q_OBJECT
public:
    // Asks the window to enter (true) or leave (false) full screen; completes when done and
    // returns false when the window refused.
    using WindowRequest = std::function<QCoro::Task<bool>(bool fullScreen)>;

    explicit FullScreenController(WindowRequest request, QObject* parent = nullptr);

    // The flag the home screen's full-screen button shows.
    const ValueHolder<bool>& flag() const { return m_flag; }
    bool isFullScreen() const { return m_flag.value(); }
    bool changeInProgress() const { return m_inProgress; }

    // Both raise when the window refuses (std::runtime_error) or fails (its own error).
    QCoro::Task<void> toggleFullScreen();
    QCoro::Task<void> setFullScreen(bool requested);

    // Handles a key press (not releases: callers pass presses only). Returns whether it was used.
    // Auto-repeated presses are never handled, so holding F11 toggles once.
    bool handleKeyPress(int key, bool autoRepeat);

private:
    SettableHolder<bool> m_flag{false};
    bool m_inProgress = false;
    WindowRequest m_request;
};

} // namespace fc
