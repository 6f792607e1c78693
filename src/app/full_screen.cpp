/*
 * Keeps the full-screen flag and passes changes to the window through the supplied request. Both
 * keys and the toggle end in setFullScreen, which lets one change run at a time.
 */
#include "app/full_screen.h"

#include "util/detached_task.h"

#include <Qt>

#include <exception>
#include <stdexcept>

namespace fc {

FullScreenController::FullScreenController(WindowRequest request, QObject* parent)
    : QObject(parent)
    , m_request(std::move(request))
{
}

QCoro::Task<void> FullScreenController::toggleFullScreen()
{
    co_await setFullScreen(!m_flag.value());
}

QCoro::Task<void> FullScreenController::setFullScreen(bool requested)
{
    if (requested == m_flag.value() || m_inProgress)
        co_return;
    m_inProgress = true;
    m_flag.set(requested);
    // The controller may be destroyed while the window is working, so members are touched after
    // the wait only if this pointer still holds.
    QPointer<FullScreenController> self(this);
    bool done = false;
    std::exception_ptr failure;
    try {
        done = co_await m_request(requested);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // Whatever the window answered, the change is over; the flag keeps the requested value.
    m_inProgress = false;
    // Raised only after the in-progress mark is cleared; otherwise one failure would block every
    // later change.
    if (failure)
        std::rethrow_exception(failure);
    if (!done)
        throw std::runtime_error(requested ? "the window refused to enter full screen" : "the window refused to leave full screen");
}

bool FullScreenController::handleKeyPress(int key, bool autoRepeat)
{
    if (autoRepeat)
        return false;
    if (key == Qt::Key_F11) {
        startDetached(setFullScreen(!m_flag.value()), QStringLiteral("full screen"));
        return true;
    }
    // Outside full screen Escape is left unhandled, so other widgets can use it.
    if (key == Qt::Key_Escape && m_flag.value()) {
        startDetached(setFullScreen(false), QStringLiteral("full screen"));
        return true;
    }
    return false;
}

} // namespace fc
