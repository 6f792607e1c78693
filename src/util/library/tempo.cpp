/*
 * Converts between playback speed and tempo, and formats both for display. The stepping functions
 * work out a wanted tempo, divide it by the song's own to get a speed, and pass that through
 * clampSpeed.
 */
#include "util/library/tempo.h"

#include "l10n/app_localizations.h"
#include "util/library/bidi.h"
#include "util/library/track_ext.h"

#include <algorithm>
#include <cmath>

namespace fc {

namespace {

constexpr double kSnapDistance = 0.005;
constexpr double kBoundSlack = 0.000001;

} // namespace

double clampSpeed(double speed)
{
    // Not a number of any size: normal speed, rather than whatever a comparison with it gives.
    if (std::isnan(speed))
        return 1.0;
    // Infinities end at the nearest bound.
    return std::clamp(speed, kMinSpeed, kMaxSpeed);
}

double playableSpeed(std::optional<double> multiplier)
{
    return clampSpeed(multiplier.value_or(1.0));
}

double snapSpeed(double speed)
{
    // 1.004 becomes 1.0, while 1.006 stays.
    return std::abs(speed - 1.0) < kSnapDistance ? 1.0 : speed;
}

int roundedBpm(double bpm) { return int(std::lround(bpm)); }

double roundSpeedToHundredths(double speed)
{
    return std::round(speed * 100.0) / 100.0;
}

std::optional<double> effectiveBpm(const protocol::Track* track, double speed)
{
    if (!track)
        return std::nullopt;
    const std::optional<double> source = TrackCommon::sourceBpm(*track);
    if (!source)
        return std::nullopt;
    return *source * speed;
}

double targetTempoStep(double step, double tempo, double speed)
{
    // Divides by `tempo`, so it must not be 0. At 120 BPM and speed 1.0, a step of 2 gives 122 /
    // 120, about 1.017.
    return clampSpeed((speed * tempo + step) / tempo);
}

bool targetTempoCanSlow(double speed) { return speed > kMinSpeed + kBoundSlack; }
bool targetTempoCanSpeedUp(double speed) { return speed < kMaxSpeed - kBoundSlack; }

double stepSpeedByBpm(const protocol::Track* track, int bpmStep, double speed, double fallbackStep)
{
    const std::optional<double> source = track ? TrackCommon::sourceBpm(*track) : std::nullopt;
    // A tempo of 0 takes the fallback, which avoids dividing by it.
    if (source && *source > 0) {
        // 128 BPM at 1.01 is 129.28, rounded to 129; a step of 2 then gives 131 / 128, about
        // 1.023.
        const double current = std::round(*source * speed);
        return clampSpeed((current + bpmStep) / *source);
    }
    // Returned as it came, without clamping.
    if (bpmStep == 0)
        return speed;
    return clampSpeed(speed + (bpmStep > 0 ? fallbackStep : -fallbackStep));
}

double stepTempo(const protocol::Track* track, bool up, double speed)
{
    return stepSpeedByBpm(track, up ? 2 : -2, speed, 0.02);
}

QString formatSpeedMultiplier(double speed)
{
    return l10n::AppLocalizations::speedMultiplier(QString::number(speed, 'f', 2));
}

QString speedReadout(const protocol::Track* track, double speed)
{
    const QString multiplier = formatSpeedMultiplier(speed);
    const std::optional<double> bpm = effectiveBpm(track, speed);
    // Tests for a missing tempo only; a tempo of 0 still gets the full readout.
    if (!bpm)
        return multiplier;
    return l10n::AppLocalizations::speedReadout(bidiIsolateValue(static_cast<int>(std::lround(*bpm))), bidiIsolate(multiplier));
}

} // namespace fc
