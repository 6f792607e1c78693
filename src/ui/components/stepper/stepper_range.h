#pragma once
// Where a value stands within its range, in its own units, and what one step changes: the numbers a
// screen reader reads as a control's value beside its text. A stepper's spin button reads its config's
// range; the room view's splitter reads the console's share of the split as one too.

namespace fc::ui {

struct AppStepperRange {
    double value = 0;
    double minimum = 0;
    double maximum = 0;
    double step = 0;
    bool operator==(const AppStepperRange&) const = default;
};

} // namespace fc::ui
