/*
 * Sorts window and row widths into named classes and tells listeners when a window changes class.
 * A scope hangs itself on its root widget as a property and filters the root's events; widgets
 * below find it by walking up their parents. Each resize or show of the root classifies it again,
 * and only a different result is stored and emitted.
 */
#include "ui/layout/app_layout.h"

#include "ui/navigation/app_orientation.h"

#include <QEvent>
#include <QHash>
#include <QInputDevice>
#include <QPointer>
#include <QScreen>
#include <QVariant>
#include <QWidget>

namespace fc::ui {

namespace {
constexpr double kMediumFrom = 600;
constexpr double kExpandedFrom = 960;
constexpr double kStudioFrom = 1400;
constexpr double kShortBelow = 500;
constexpr double kRegularRowFrom = 420;
constexpr double kFullRowFrom = 620;
constexpr const char* kScopeProperty = "fcAppLayoutScope";
} // namespace

AppLayout AppLayout::forWindow(QSizeF size)
{
    const double w = size.width();
    // Each bound belongs to the class above it: 959 is medium, 960 is expanded.
    const WindowClass windowClass = w < kMediumFrom     ? WindowClass::phone
                                    : w < kExpandedFrom ? WindowClass::medium
                                    : w < kStudioFrom   ? WindowClass::expanded
                                                        : WindowClass::studio;
    return {windowClass, size.height() < kShortBelow};
}

AppLayout AppLayout::of(const QWidget* context)
{
    if (const AppLayoutScope* scope = AppLayoutScope::of(context))
        return scope->layout();
    const QWidget* window = context ? context->window() : nullptr;
    // Without a context the size is the invalid QSizeF of -1 by -1, which comes out as phone and
    // short.
    return forWindow(window ? QSizeF(window->size()) : QSizeF());
}

// The root must not be null, and it owns the scope as its QObject parent. The first layout is set
// without a signal, so listeners read layout() for their start.
AppLayoutScope::AppLayoutScope(QWidget* root)
    : QObject(root)
    , m_root(root)
    , m_layout(AppLayout::forWindow(root->size()))
{
    root->setProperty(kScopeProperty, QVariant::fromValue(static_cast<QObject*>(this)));
    root->installEventFilter(this);
}

AppLayoutScope* AppLayoutScope::of(const QWidget* context)
{
    // The walk begins at the context itself, so the root finds its own scope, and it goes on past
    // window borders: a dialog finds the scope above its parent.
    for (const QWidget* w = context; w; w = w->parentWidget()) {
        if (auto* scope = qobject_cast<AppLayoutScope*>(w->property(kScopeProperty).value<QObject*>()))
            return scope;
    }
    return nullptr;
}

bool AppLayoutScope::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_root && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        update();
    return QObject::eventFilter(watched, event);
}

void AppLayoutScope::update()
{
    // Done before the comparison below, so the screen's data is passed on even when the class
    // stays the same. A 1280 by 800 screen at ratio 1.5 is handed over as 1920 by 1200.
    if (const QScreen* screen = m_root->screen()) {
        const QSize pixels = screen->size() * screen->devicePixelRatio();
        AppOrientation::syncDevice(screen->devicePixelRatio(), pixels.width(), pixels.height());
    }
    const AppLayout next = AppLayout::forWindow(m_root->size());
    if (next == m_layout)
        return;
    // Stored before the signal, so a listener that asks AppLayout::of() already gets the new
    // layout.
    m_layout = next;
    emit changed(next);
}

QueueRowLayout QueueRowLayout::forWidth(bool hasHover, double availableWidth)
{
    const QueueRowTier tier = availableWidth < kRegularRowFrom ? QueueRowTier::compact
                              : availableWidth < kFullRowFrom  ? QueueRowTier::regular
                                                               : QueueRowTier::full;
    return {tier, hasHover};
}

std::size_t qHash(const QueueRowLayout& layout, std::size_t seed)
{
    // Covers the same two fields as operator==, so equal layouts hash alike; a field added there
    // can be mixed in here too.
    return qHashMulti(seed, int(layout.tier), layout.hasHover);
}

bool hasHoverPointer()
{
    for (const QInputDevice* device : QInputDevice::devices()) {
        if (device->type() == QInputDevice::DeviceType::Mouse || device->type() == QInputDevice::DeviceType::TouchPad)
            return true;
    }
    return false;
}

double rowAffordanceOpacity(bool hovered, bool mouseConnected)
{
    if (hovered)
        return 0.95;
    return mouseConnected ? 0.55 : 0.95;
}

} // namespace fc::ui
