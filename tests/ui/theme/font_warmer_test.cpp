// The theme's fonts loaded while the client waits: after the delay, one font per turn of the loop,
// every text style at its own weight and the icon font among them, each font once; then the common
// glyphs of the text styles' own fonts drawn over further turns, and nothing asked once done.
#include "ui/theme/font_warmer.h"

#include "virtual_time.h"

#include <gtest/gtest.h>

#include <set>
#include <tuple>

using namespace fc;
using namespace fc::ui;

namespace {

// Hands each timer's callback to the test, so each turn of the loop is run on its own.
class TurnByTurnScheduler final : public Scheduler {
public:
    struct Asked {
        Millis delay;
        std::function<void()> callback;
    };
    const Clock& clock() const override { return m_time.clock(); }
    std::unique_ptr<Timer> singleShot(Millis delay, std::function<void()> callback) override
    {
        asked.push_back({delay, std::move(callback)});
        return m_time.singleShot(delay, [] {});
    }
    std::unique_ptr<Timer> repeating(Millis interval, std::function<void()> callback) override
    {
        return m_time.repeating(interval, std::move(callback));
    }
    std::vector<Asked> asked;

private:
    test::VirtualTime m_time;
};

} // namespace

TEST(FontWarmer, LoadsTheThemesFontsOnePerTurnAfterItsDelay)
{
    const AppTheme theme = buildAppTheme(kBrandSeed);
    const QList<QFont> fonts = themeFonts(theme, 1.25);
    std::set<std::tuple<QStringList, int, int>> distinct;
    for (const QFont& font : fonts)
        distinct.emplace(font.families(), font.pixelSize(), font.weight());
    EXPECT_EQ(distinct.size(), std::size_t(fonts.size()));
    for (const TextStyle& style : {theme.text.titleLarge, theme.text.bodySmall, theme.text.labelSmall}) {
        const QFont wanted = style.font(1.25);
        EXPECT_TRUE(distinct.contains({wanted.families(), wanted.pixelSize(), wanted.weight()})) << style.size;
    }
    EXPECT_TRUE(std::any_of(fonts.begin(), fonts.end(), [](const QFont& font) { return font.families().contains("Material Icons"); }));

    // Drawn: each text style at its own weight, once, no heavier weight and no icon font.
    const QList<QFont> sampled = themeSampleFonts(theme, 1.25);
    std::set<std::tuple<QStringList, int, int>> distinctSampled;
    for (const QFont& font : sampled) {
        distinctSampled.emplace(font.families(), font.pixelSize(), font.weight());
        EXPECT_TRUE(distinct.contains({font.families(), font.pixelSize(), font.weight()}));
        EXPECT_FALSE(font.families().contains("Material Icons"));
    }
    EXPECT_EQ(distinctSampled.size(), std::size_t(sampled.size()));
    for (const TextStyle& style : {theme.text.titleLarge, theme.text.bodySmall, theme.text.labelSmall}) {
        const QFont wanted = style.font(1.25);
        EXPECT_TRUE(distinctSampled.contains({wanted.families(), wanted.pixelSize(), wanted.weight()})) << style.size;
    }
    EXPECT_LT(sampled.size(), fonts.size());

    TurnByTurnScheduler scheduler;
    FontWarmer warmer(scheduler, fonts, Millis(1000), sampled);
    ASSERT_EQ(scheduler.asked.size(), 1u);
    EXPECT_EQ(scheduler.asked[0].delay, Millis(1000));
    EXPECT_EQ(warmer.loaded(), 0);
    for (qsizetype turn = 1; turn <= fonts.size(); ++turn) {
        ASSERT_EQ(scheduler.asked.size(), std::size_t(turn));
        scheduler.asked.back().callback();
        EXPECT_EQ(warmer.loaded(), turn);
        EXPECT_EQ(scheduler.asked.back().delay, Millis(0));
    }
    // Then the common glyphs are drawn with each, over further turns, each asked for at once.
    EXPECT_FALSE(warmer.done());
    std::size_t turns = scheduler.asked.size();
    while (!warmer.done() && turns < 100000) {
        scheduler.asked.back().callback();
        ASSERT_EQ(scheduler.asked.size(), turns + (warmer.done() ? 0 : 1));
        if (!warmer.done()) {
            EXPECT_EQ(scheduler.asked.back().delay, Millis(0));
        }
        turns = scheduler.asked.size();
        EXPECT_EQ(warmer.loaded(), fonts.size());
    }
    EXPECT_TRUE(warmer.done()); // and the turn that finished asked for no other
    EXPECT_GT(scheduler.asked.size(), std::size_t(fonts.size()));
}
