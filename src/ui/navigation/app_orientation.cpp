#include "ui/navigation/app_orientation.h"

#include "ui/navigation/route_stack.h"

#include <algorithm>

namespace fc::ui {

namespace {
int g_landscapeRoutes = 0;
bool g_phoneDisplay = false;
} // namespace

AppOrientation::LandscapeAllowance::LandscapeAllowance()
{
    ++g_landscapeRoutes;
    applyPolicy();
}

AppOrientation::LandscapeAllowance::~LandscapeAllowance()
{
    --g_landscapeRoutes;
    applyPolicy();
}

int AppOrientation::landscapeAllowedCount() { return g_landscapeRoutes; }

bool AppOrientation::isPhoneDisplay(double pixelRatio, double width, double height)
{
    if (!(pixelRatio > 0) || !(width > 0) || !(height > 0))
        return false;
    return std::min(width, height) / pixelRatio < 600;
}

void AppOrientation::syncDevice(double pixelRatio, double width, double height)
{
    const bool phone = isPhoneDisplay(pixelRatio, width, height);
    if (phone == g_phoneDisplay)
        return;
    g_phoneDisplay = phone;
    applyPolicy();
}

bool AppOrientation::phoneDisplay() { return g_phoneDisplay; }

void AppOrientation::applyPolicy()
{
    // The desktop builds have no orientation to set.
}

QCoro::Task<std::optional<QVariant>> AppOrientation::pushAllowingLandscape(RouteStack& stack, std::unique_ptr<Route> route)
{
    // Held in the coroutine's frame: released when the push completes, throws, or the frame goes.
    const LandscapeAllowance allowance;
    co_return co_await stack.push(std::move(route));
}

} // namespace fc::ui
