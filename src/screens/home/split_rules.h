#pragma once
// How the room view shares a wide window between the content pane and the playback console: the
// console's width and its upper bound, how a drag on the splitter moves it (slower near the limits),
// and the percentage a screen reader hears.

#include "ui/components/stepper/stepper_range.h"

#include <QString>

#include <optional>

namespace fc::screens {

inline constexpr double kConsoleMinWidth = 300;
inline constexpr double kConsoleMaxWidth = 900;
inline constexpr double kSplitGap = 16;
inline constexpr double kContentKeep = 360;
inline constexpr double kSplitSlowZone = 96;

struct ConsoleWidth {
    double width = 0;
    double upper = 0;
    bool operator==(const ConsoleWidth&) const = default;
};

// The console's width in a split `available` wide in a window `windowWidth` wide: the chosen width
// when there is one, else the default of the window's class; always within 300 and the bound that
// keeps 360 for the content pane (never below 300, never above 900).
ConsoleWidth splitConsoleWidth(bool studio, std::optional<double> chosen, double available, double windowWidth);

// The width after a drag of `delta` (positive: to the right on screen, so the console narrows) from
// `current`, slowed inside the last 96 px before a limit; `rightToLeft` mirrors the delta.
double draggedConsoleWidth(double current, double delta, double upper, bool rightToLeft);

// The screen reader's value of a console `width` (clamped to 300 … upper) in a split `available`
// wide: "<n>%" of the split less its gap; "0%" before the split has a width.
QString consoleWidthText(double width, double upper, double available);

// The same share as a slider's numbers: the whole percentage now, the least and the most the console
// can take (300 and upper), and what one 16 px step of the splitter's keys changes; all 0 before
// the split has a width.
ui::AppStepperRange consoleWidthShare(double width, double upper, double available);

} // namespace fc::screens
