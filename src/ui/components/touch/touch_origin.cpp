#include "ui/components/touch/touch_origin.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QMouseEvent>
#include <QPointingDevice>

namespace fc::ui {

namespace {

// Watches the touches the windows receive, so that the mouse events the toolkit makes up from them
// (an enter, a move of the cursor to the finger, the press) can be told from a mouse's: not every
// platform marks them with the touch screen as their device.
class TouchWatch final : public QObject {
public:
    static TouchWatch& instance()
    {
        static TouchWatch* watch = [] {
            auto* w = new TouchWatch(qApp);
            qApp->installEventFilter(w);
            return w;
        }();
        return *watch;
    }
    // Within a touch, or right after its end (its made-up release and moves follow at once).
    bool recent() const { return m_touching || (m_since.isValid() && m_since.elapsed() < 100); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
            m_touching = true;
            m_since.start();
            break;
        case QEvent::TouchEnd:
        case QEvent::TouchCancel:
            m_touching = false;
            m_since.start();
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    using QObject::QObject;
    bool m_touching = false;
    QElapsedTimer m_since;
};

} // namespace

void watchTouches() { TouchWatch::instance(); }

bool fromTouch(const QMouseEvent* event)
{
    const QPointingDevice* device = event->pointingDevice();
    return (device && device->type() == QInputDevice::DeviceType::TouchScreen) || TouchWatch::instance().recent();
}

} // namespace fc::ui
