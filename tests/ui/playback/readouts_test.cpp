// The tempo readout (caption or reset chip by the speed as a double) and the beat pulse on the
// animation driver's frame clock in virtual time (tempo clamp, reduced motion, pause).
#include "ui/playback/beat_pulse.h"
#include "ui/playback/tempo_readout.h"

#include "l10n/app_localizations.h"
#include "test_support.h"
#include "ui/components/theme_scope.h"
#include "virtual_time.h"

#include <QDir>
#include <QHBoxLayout>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace fc::ui {
namespace {

using namespace std::chrono_literals;
using l10n::AppLocalizations;

// Pictures are taken on the theme's surface, as the readouts sit on it in the application.
void onSurface(QWidget& widget)
{
    // Start from the widget's own palette so that its other roles stay as they are; only Window
    // changes.
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Window, QColor::fromRgba(themeOf(&widget).colors.surface));
    widget.setPalette(palette);
    // A child widget paints no background of its own by default, so the palette colour shows there
    // only once autoFillBackground is on.
    widget.setAutoFillBackground(true);
}

// Both texts take the same speed rounded to two decimals, so 1.006 gives "1.01×" in each, while
// the speed field keeps the full double. A null `resets` still gives a working reset action, one
// that counts nothing; a non-null one is held as a pointer and must outlive the fields.
TempoReadout::Fields readoutFields(double speed, bool withReset, int* resets = nullptr)
{
    TempoReadout::Fields fields;
    fields.speed = speed;
    fields.text = QStringLiteral("126 BPM \u00B7 %1\u00D7").arg(speed, 0, 'f', 2);
    fields.textStyle = themeOf(nullptr).text.headlineMedium;
    fields.label = AppLocalizations::tempoSpeedLabel();
    fields.offLabel = QStringLiteral("%1\u00D7").arg(speed, 0, 'f', 2);
    fields.resetLabel = AppLocalizations::tempoResetSpeed();
    fields.doubleTapTooltip = AppLocalizations::tempoDoubleTapReset();
    // Without withReset the action stays empty, which is how a case asks for a readout that cannot
    // be reset.
    if (withReset)
        fields.onReset = [resets] {
            if (resets)
                ++*resets;
        };
    return fields;
}

TEST(TempoReadoutTest, CaptionOrChipFollowsTheSpeedAsADouble)
{
    struct Case {
        double speed;
        bool withReset;
        bool chip;
        QString caption;
    };
    // Where the chip shows, the caption is empty. Without a reset action an off speed has no chip
    // and falls back to offLabel, so 0.994 reads "0.99×".
    const Case cases[] = {
        {1.004, true, false, "SPEED"},  {1.005, true, false, "SPEED"}, {1.006, true, true, ""},
        {0.994, true, true, ""},        {0.995, true, true, ""},       {1.006, false, false, "1.01\u00D7"},
        {0.994, false, false, "0.99\u00D7"},
    };
    for (const Case& c : cases) {
        TempoReadout readout;
        readout.resize(400, 48);
        readout.setFields(readoutFields(c.speed, c.withReset));
        EXPECT_EQ(readout.showsChip(), c.chip) << c.speed;
        EXPECT_EQ(readout.caption(), c.caption) << c.speed;
        // The readout is never shown here, so isVisible() would be false in each case; isHidden()
        // tells whether the chip itself was hidden.
        EXPECT_EQ(!readout.chip()->isHidden(), c.chip) << c.speed;
    }
}

TEST(TempoReadoutTest, ChipResetsDoubleClickRunsItsActionAndNarrowBoxesScaleDown)
{
    QWidget window;
    auto* row = new QHBoxLayout(&window);
    auto* readout = new TempoReadout;
    row->addWidget(readout);
    int resets = 0, doubleTaps = 0;
    TempoReadout::Fields fields = readoutFields(1.06, true, &resets);
    fields.onDoubleTap = [&] { ++doubleTaps; };
    fields.semanticsLabel = "Tempo 126 BPM";
    readout->setFields(fields);
    window.resize(420, 60);
    onSurface(window);
    window.show();
    // Lets the layout run before sizes are read and click positions are worked out from them.
    QApplication::processEvents();

    TempoResetChip* chip = window.findChild<TempoResetChip*>("tempo-reset-chip");
    ASSERT_NE(chip, nullptr);
    EXPECT_GE(chip->width(), 48);
    EXPECT_GE(chip->height(), 48);
    EXPECT_EQ(chip->toolTip(), QString::fromUtf8("Reset speed to 1.00\u00D7"));
    QTest::mouseClick(chip, Qt::LeftButton);
    EXPECT_EQ(resets, 1);
    // The position is in the readout's own coordinates and the events go to the readout itself,
    // not to the chip.
    QTest::mouseDClick(readout, Qt::LeftButton, {}, QPoint(readout->width() / 2 - 40, readout->height() / 2));
    EXPECT_EQ(doubleTaps, 1);
    EXPECT_EQ(readout->accessibleName(), "Tempo 126 BPM");
    EXPECT_DOUBLE_EQ(readout->contentScale(), 1.0);

    // QPixmap::save creates no directories, so the folder has to exist first.
    QDir().mkpath(test::outputDir());
    EXPECT_TRUE(window.grab().save(QDir(test::outputDir()).filePath("tempo-readout-chip.png")));
    // These are fresh fields at speed 1.0, so the double-tap action and the semantics label set
    // above are gone, and the narrow check below scales the caption, not the chip.
    readout->setFields(readoutFields(1.0, true));
    EXPECT_TRUE(window.grab().save(QDir(test::outputDir()).filePath("tempo-readout-normal.png")));

    window.resize(120, 60);
    QApplication::processEvents();
    EXPECT_LT(readout->contentScale(), 1.0) << "scaled down to fit, never up";
    EXPECT_GT(readout->contentScale(), 0.0);
}

class BeatPulseTest : public ::testing::Test {
protected:
    BeatPulseTest()
    {
        // This switch is static and so shared by the whole process; set it here so that no earlier
        // test decides whether the pulse moves.
        AnimationDriver::setAnimationsEnabled(true);
        host.setProperty("reduceMotion", false);
        pulse = new BeatPulse(driver, art, &host);
        // The glow margin is added on both sides, which leaves exactly 200 × 200 for the artwork
        // at rest, the size the tests compare with.
        pulse->setGeometry(0, 0, 200 + 2 * BeatPulse::glowMargin(), 200 + 2 * BeatPulse::glowMargin());
        pulse->setPeakScale(1.035);
        pulse->setGlowColor(0xFF7C4DFF);
        art->setAutoFillBackground(true);
        QPalette palette = art->palette();
        palette.setColor(QPalette::Window, QColor(0xE0, 0x7A, 0x5F));
        art->setPalette(palette);
        host.resize(300, 300);
        onSurface(host);
        host.show();
    }

    // The order of these members matters: the driver is built on `time`, and the pulse, a child of
    // `host`, on the driver. Members are destroyed in reverse, so the host takes the pulse down
    // while the driver and its time still exist.
    test::VirtualTime time;
    AnimationDriver driver{time};
    QWidget host;
    QWidget* art = new QWidget;
    BeatPulse* pulse;
};

TEST_F(BeatPulseTest, PulsesInTimeAndSwellsTheArtwork)
{
    pulse->setBpm(120);
    pulse->setActive(true);
    ASSERT_TRUE(pulse->running());
    // At 120 BPM a beat lasts 500 ms; the swell peaks 60 ms in.
    time.advance(AnimationDriver::kFrameInterval * 4); // 64 ms: just past the peak
    EXPECT_GT(pulse->pulse(), 0.95);
    // The scale follows the pulse linearly up to the peak scale: a pulse of 0.95 gives 1 + 0.035 ×
    // 0.95 = 1.03325, or about 206 px for the 200 px artwork.
    EXPECT_NEAR(pulse->contentScale(), 1 + 0.035 * pulse->pulse(), 1e-12);
    EXPECT_GT(art->width(), 200);
    QDir().mkpath(test::outputDir());
    EXPECT_TRUE(host.grab().save(QDir(test::outputDir()).filePath("beat-pulse-peak.png")));
    time.advance(AnimationDriver::kFrameInterval * 24); // 448 ms: late in the beat
    EXPECT_LT(pulse->pulse(), 0.1);

    // No time is advanced after this call, so the return to rest must happen at once and not wait
    // for another frame.
    pulse->setActive(false); // paused
    EXPECT_FALSE(pulse->running());
    EXPECT_EQ(pulse->pulse(), 0);
    EXPECT_EQ(art->size(), QSize(200, 200));
    EXPECT_EQ(time.pendingTimers(), 0u) << "the frame clock stops";
}

TEST_F(BeatPulseTest, TempoIsClampedAndFollowsThePosition)
{
    struct Case {
        double bpm;
        double asBpm;
    };
    for (const Case& c : {Case{300, 220}, Case{20, 40}, Case{128, 128}}) {
        // Stopping and clearing the position makes each round count from phase 0 again, with a new
        // first frame.
        pulse->setActive(false);
        pulse->setPosition(std::nullopt);
        pulse->setBpm(c.bpm);
        pulse->setActive(true);
        time.advance(AnimationDriver::kFrameInterval * 7); // first frame only notes the time
        // Six counted frames are 0.096 s. A tempo of 300 held to 220 gives 0.352 beats, 20 raised
        // to 40 gives 0.064, and 128 gives 0.2048; unclamped, the first two would be 0.48 and
        // 0.032.
        const double beats = 6 * 16 / 1000.0 * c.asBpm / 60;
        EXPECT_NEAR(pulse->phase(), beats - std::floor(beats), 1e-9) << c.bpm;
    }
    // 3.2 s into a 120 BPM song at normal speed is 6.4 beats.
    pulse->setBpm(120);
    pulse->setSpeed(1.0);
    pulse->setPosition(3'200ms);
    time.advance(AnimationDriver::kFrameInterval);
    // The clock is already running from the last round, so this frame counts in full: 16 ms at 2
    // beats a second adds 0.032 to 0.4, giving 0.432.
    EXPECT_NEAR(pulse->phase(), 0.4 + 16 / 1000.0 * 2, 1e-9);
}

TEST_F(BeatPulseTest, ReducedMotionOrNoTempoKeepsItAtRest)
{
    host.setProperty("reduceMotion", true);
    pulse->setBpm(120);
    pulse->setActive(true);
    time.advance(200ms);
    EXPECT_FALSE(pulse->running());
    EXPECT_EQ(pulse->contentScale(), 1.0);
    EXPECT_EQ(art->size(), QSize(200, 200));

    host.setProperty("reduceMotion", false);
    // setActive is not called again: the pulse remembers that it was set active and starts once
    // motion is allowed.
    pulse->refreshMotion();
    EXPECT_TRUE(pulse->running());
    pulse->setBpm(std::nullopt);
    EXPECT_FALSE(pulse->running());
    EXPECT_EQ(pulse->pulse(), 0);
}

TEST_F(BeatPulseTest, AHiddenPulseKeepsNoFrameClock)
{
    pulse->setBpm(120);
    pulse->setActive(true);
    ASSERT_TRUE(pulse->running());
    int changes = 0;
    const QMetaObject::Connection counting = QObject::connect(pulse, &BeatPulse::pulseChanged, pulse, [&] { ++changes; });

    // Its bar hidden (behind the Now tab): no timer waits and nothing changes for a second.
    host.hide();
    EXPECT_FALSE(pulse->running());
    EXPECT_EQ(time.pendingTimers(), 0u);
    // Cleared after hiding, so that a change sent by the stop itself is not counted.
    changes = 0;
    time.advance(1000ms);
    EXPECT_EQ(changes, 0);
    // Set playing again while hidden: still no clock.
    pulse->setActive(false);
    pulse->setActive(true);
    EXPECT_EQ(time.pendingTimers(), 0u);

    // Showing is enough to restart the clock, as the pulse was left active while hidden.
    host.show();
    EXPECT_TRUE(pulse->running());
    time.advance(AnimationDriver::kFrameInterval * 4);
    EXPECT_GT(changes, 0);
    // The lambda refers to the local `changes`, but the pulse belongs to the fixture and outlives
    // this body, so the connection must end here.
    QObject::disconnect(counting);
}

} // namespace
} // namespace fc::ui
