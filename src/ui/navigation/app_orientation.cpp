#include "ui/navigation/app_orientation.h"

#include "ui/navigation/route_stack.h"

namespace fc::ui {

namespace {
int g_landscapeRoutes = 0;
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
