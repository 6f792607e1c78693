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
