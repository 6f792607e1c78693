#include "app/full_screen.h"

#include "util/log.h"

#include <Qt>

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
    QPointer<FullScreenController> self(this);
    bool done = false;
    try {
        done = co_await m_request(requested);
    } catch (...) {
        // A window that fails counts as one that refused; it must not leave the change in progress.
    }
    if (!self)
        co_return;
    m_inProgress = false;
    if (!done)
        log::line(QStringLiteral("[window] the window refused to %1 full screen").arg(requested ? "enter" : "leave"));
}

bool FullScreenController::handleKeyPress(int key, bool autoRepeat)
{
    if (autoRepeat)
        return false;
    if (key == Qt::Key_F11) {
        setFullScreen(!m_flag.value()); // started, not awaited
        return true;
    }
    if (key == Qt::Key_Escape && m_flag.value()) {
        setFullScreen(false);
        return true;
    }
    return false;
}

} // namespace fc
