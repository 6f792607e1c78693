#pragma once
// Routes that may turn a phone's display to landscape (the stage view) are pushed through
// AppOrientation, which counts them while they are open. The count is process-wide, like the
// display it governs. A desktop has no display orientation to change: there the count is only kept.

#include <qcoro/qcorotask.h>
#include <QVariant>

#include <memory>
#include <optional>

namespace fc::ui {

class Route;
class RouteStack;

class AppOrientation final {
public:
    AppOrientation() = delete;

    // Raises the landscape count, pushes `route` on `stack` and completes with its result once it is
    // popped. The count falls again however the push ends: popped, failed (the failure is passed on),
    // or its stack gone.
    static QCoro::Task<std::optional<QVariant>> pushAllowingLandscape(RouteStack& stack, std::unique_ptr<Route> route);

    // Open routes that allow landscape.
    static int landscapeAllowedCount();

    // A display `width` × `height` device pixels at `pixelRatio` is a phone's when all three are
    // above 0 and its shortest side is below 600 logical pixels.
    static bool isPhoneDisplay(double pixelRatio, double width, double height);
    // Remembers whether the window's display is a phone's and applies the policy when that changed.
    static void syncDevice(double pixelRatio, double width, double height);
    static bool phoneDisplay();

    // Holds one count while it lives.
    class LandscapeAllowance final {
    public:
        LandscapeAllowance();
        ~LandscapeAllowance();
        LandscapeAllowance(const LandscapeAllowance&) = delete;
        LandscapeAllowance& operator=(const LandscapeAllowance&) = delete;
    };

private:
    // Locks the display to portrait on a phone while the count is 0 and frees it otherwise; nothing
    // on a desktop.
    static void applyPolicy();
};

} // namespace fc::ui
