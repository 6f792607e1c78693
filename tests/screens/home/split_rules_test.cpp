// The console's width in a wide room view, the splitter's slowed drag and its screen-reader texts.
#include "screens/home/split_rules.h"

#include <gtest/gtest.h>

namespace split_rules_test { // a batched build compiles this file with others

using namespace fc::screens;

TEST(SplitRules, ConsoleWidthFromTheWindowOrTheChosenWidth)
{
    struct Case {
        const char* name;
        bool studio;
        std::optional<double> chosen;
        double available, window;
        ConsoleWidth expected;
    };
    const Case cases[] = {
        {"default", false, std::nullopt, 1000, 1100, {418, 624}},
        {"default's ceiling", false, std::nullopt, 1400, 1500, {460, 900}},
        {"studio at the bound", true, std::nullopt, 1700, 1800, {900, 900}},
        {"studio at least 760", true, std::nullopt, 1200, 1300, {760, 824}},
        {"narrow split", false, std::nullopt, 600, 700, {300, 300}},
        {"chosen, clamped", false, 820.0, 1000, 1100, {624, 624}},
        {"chosen, room again", false, 820.0, 1300, 1400, {820, 924 > 900 ? 900 : 924}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ConsoleWidth got = splitConsoleWidth(c.studio, c.chosen, c.available, c.window);
        EXPECT_NEAR(got.width, c.expected.width, 1e-9);
        EXPECT_NEAR(got.upper, c.expected.upper, 1e-9);
    }
}

TEST(SplitRules, DragsSlowDownNearTheLimitsAndTextsReadPercent)
{
    EXPECT_NEAR(draggedConsoleWidth(350, 10, 624, false), 343.115, 1e-3); // speed 0.6885
    EXPECT_NEAR(draggedConsoleWidth(450, 10, 624, false), 440, 1e-9);     // far from both limits
    EXPECT_NEAR(draggedConsoleWidth(450, -64, 624, false), 514, 1e-9);    // Shift+left widens by 64
    EXPECT_NEAR(draggedConsoleWidth(450, -10, 624, true), 440, 1e-9);     // right to left mirrors
    EXPECT_NEAR(draggedConsoleWidth(301, 50, 624, false), 300, 1e-9);     // never below 300

    EXPECT_EQ(consoleWidthText(418, 624, 1000), "42%");
    EXPECT_EQ(consoleWidthText(418 + 16, 624, 1000), "44%");
    EXPECT_EQ(consoleWidthText(418 - 16, 624, 1000), "41%");
    EXPECT_EQ(consoleWidthText(418, 624, 16), "0%"); // before the first layout
    EXPECT_EQ(consoleWidthText(418, 624, 0), "0%");

    // The same share as a slider's numbers: 300 … upper of the split less its gap, 16 px a step.
    const fc::ui::AppStepperRange share = consoleWidthShare(418, 624, 1000);
    EXPECT_EQ(share.value, 42);
    EXPECT_EQ(share.minimum, 30);
    EXPECT_EQ(share.maximum, 63);
    EXPECT_NEAR(share.step, 1.626, 1e-3);
    EXPECT_EQ(consoleWidthShare(900, 624, 1000).value, 63) << "held within its range, as the text is";
    EXPECT_EQ(consoleWidthShare(418, 624, 16), fc::ui::AppStepperRange{}) << "before the first layout";
}
} // namespace split_rules_test
