#include "screens/library/browse/library_pointer_mode.h"

#include "ui/layout/app_layout.h"

#include <QApplication>
#include <QInputDevice>
#include <QPointerEvent>
#include <QPointingDevice>

namespace fc::screens {

LibraryPointerMode& LibraryPointerMode::ensureTracking()
{
    static LibraryPointerMode* mode = [] {
        auto* created = new LibraryPointerMode;
        if (QCoreApplication* app = QCoreApplication::instance()) {
            app->installEventFilter(created);
            created->setParent(app); // lives as long as the process's application
        }
        return created;
    }();
    return *mode;
}

LibraryPointerMode::LibraryPointerMode()
{
    update();
}

void LibraryPointerMode::notePress(bool touchOrStylus)
{
    m_touch = touchOrStylus;
    update();
}

void LibraryPointerMode::update()
{
    const bool hides = ui::hasHoverPointer() && !m_touch;
    if (hides == m_hides)
        return;
    m_hides = hides;
    emit changed();
}

bool LibraryPointerMode::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::TouchBegin:
    case QEvent::TabletPress: {
        // One press reaches the window and the widgets up the chain; recording it again is harmless.
        Q_UNUSED(watched);
        const QPointingDevice* device = static_cast<QPointerEvent*>(event)->pointingDevice();
        const QInputDevice::DeviceType type = device ? device->type() : QInputDevice::DeviceType::Mouse;
        const bool touchLike = event->type() != QEvent::MouseButtonPress || type == QInputDevice::DeviceType::TouchScreen
                               || type == QInputDevice::DeviceType::Stylus || type == QInputDevice::DeviceType::Airbrush
                               || type == QInputDevice::DeviceType::Puck;
        // A press synthesised from a touch comes as a mouse press of the touch screen.
        notePress(touchLike);
        break;
    }
    default:
        break;
    }
    return false;
}

double tileCornerOpacity(bool hovered, bool focused, bool hides)
{
    if (hovered || focused)
        return 0.95;
    return hides ? 0 : 0.95;
}

} // namespace fc::screens
