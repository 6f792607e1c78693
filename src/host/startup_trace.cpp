/*
 * Prints start-up instants to stderr when the environment variable is set. An event filter on the
 * application object waits for the window's first exposure and the first paint of a widget inside
 * the content, in either order, and removes itself once both are printed. It only watches: its
 * filter returns false, so events still reach their receivers.
 */
#include "startup_trace.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <chrono>
#include <cstdio>

namespace fc::host {

namespace {

long long wallNs()
{
    using namespace std::chrono;
    return duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
}

class StartupTrace final : public QObject {
public:
    StartupTrace(QWidget* window, QWidget* content)
        : QObject(QCoreApplication::instance())
        , m_window(window)
        , m_content(content)
    {
        QCoreApplication::instance()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // windowHandle() is null until the native window exists. Comparing it with watched, a live
        // object, comes first, so isExposed() is not called on null.
        if (!m_mapped && event->type() == QEvent::Expose && m_window && watched == m_window->windowHandle()
            && m_window->windowHandle()->isExposed()) {
            m_mapped = true;
            std::fprintf(stderr, "[startup] mapped %lld\n", wallNs());
        } else if (!m_painted && event->type() == QEvent::Paint && m_content && watched != m_content.data()) {
            auto* widget = qobject_cast<QWidget*>(watched);
            if (widget && m_content->isAncestorOf(widget)) {
                m_painted = true;
                std::fprintf(stderr, "[startup] painted %lld\n", wallNs());
            }
        }
        // deleteLater(), because this method is still running on the object; an immediate delete
        // would destroy it under its own call.
        if (m_mapped && m_painted)
            deleteLater();
        return false;
    }

private:
    QPointer<QWidget> m_window;
    QPointer<QWidget> m_content;
    bool m_mapped = false;
    bool m_painted = false;
};

} // namespace

void startupMark(const char* what)
{
    if (qEnvironmentVariableIsSet("FLOORCAST_STARTUP_TRACE"))
        std::fprintf(stderr, "[startup] %s %lld\n", what, wallNs());
}

void installStartupTrace(QWidget* window, QWidget* content)
{
    if (qEnvironmentVariableIsSet("FLOORCAST_STARTUP_TRACE"))
        new StartupTrace(window, content);
}

} // namespace fc::host
