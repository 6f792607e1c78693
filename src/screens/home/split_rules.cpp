/*
 * Computes the numbers behind the splitter, without widgets or stored state. splitConsoleWidth
 * gives the width with its upper bound; callers hand that bound to the drag and percentage
 * functions. Widths are in pixels, and the console lies on the right in left-to-right layouts, so
 * a positive drag narrows it.
 */
#include "screens/home/split_rules.h"

#include "l10n/app_localizations.h"

#include <algorithm>
#include <cmath>

namespace fc::screens {

ConsoleWidth splitConsoleWidth(bool studio, std::optional<double> chosen, double available, double windowWidth)
{
    // A 1200 wide split gives 1200 − 16 − 360 = 824; a 600 wide one gives 224, raised to 300, so
    // the clamp below never gets an upper bound under its lower one.
    const double upper = std::clamp(available - kSplitGap - kContentKeep, kConsoleMinWidth, kConsoleMaxWidth);
    double preferred = 0;
    if (chosen)
        preferred = *chosen;
    else if (studio)
        preferred = std::max(0.55 * available, 760.0);
    else
        preferred = std::clamp(0.38 * windowWidth, 340.0, 460.0);
    return {std::clamp(preferred, kConsoleMinWidth, upper), upper};
}

double draggedConsoleWidth(double current, double delta, double upper, bool rightToLeft)
{
    if (rightToLeft)
        delta = -delta;
    const double room = delta > 0 ? current - kConsoleMinWidth : upper - current;
    // Room counts only towards the limit being approached: narrowing from 348 leaves 48, so the
    // speed is 0.675 and a 20 px drag moves 13.5.
    const double speed = room >= kSplitSlowZone ? 1.0 : 0.35 + 0.65 * std::clamp(room / kSplitSlowZone, 0.0, 1.0);
    return std::clamp(current - delta * speed, kConsoleMinWidth, std::max(kConsoleMinWidth, upper));
}

QString consoleWidthText(double width, double upper, double available)
{
    return l10n::AppLocalizations::roomSplitterValue(std::llround(consoleWidthShare(width, upper, available).value));
}

ui::AppStepperRange consoleWidthShare(double width, double upper, double available)
{
    // Before the first layout the split has no width: the share would be infinite.
    const double whole = available - kSplitGap;
    if (whole <= 0)
        return {};
    const double most = std::max(kConsoleMinWidth, upper);
    const auto percent = [whole](double w) { return double(std::llround(w / whole * 100)); };
    return {.value = percent(std::clamp(width, kConsoleMinWidth, most)),
            .minimum = percent(kConsoleMinWidth),
            .maximum = percent(most),
            .step = 16 / whole * 100};
}

} // namespace fc::screens
