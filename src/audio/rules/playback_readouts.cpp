/*
 * Formats playback times and computes the beat pulse. BeatPhase works on the clock passed to tick:
 * setPosition stamps a position with the time of the latest tick, and each tick with a tempo
 * derives the phase and runs it through beatPulseValue. Call start when that clock begins again at
 * 0, since old tick times would no longer fit.
 */
#include "audio/rules/playback_readouts.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace fc::audio {

namespace {
constexpr double kSwellShare = 0.12;
constexpr double kOffNormal = 0.005;
} // namespace

QString formatClock(Millis duration)
{
    const qint64 seconds = std::max<qint64>(0, duration.count() / 1000);
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString formatRemaining(Millis position, Millis duration)
{
    const qint64 leftMs = (duration - position).count();
    // Adding 999 before the division rounds up: 1 ms left shows one second, and 60000 ms stays 60.
    const qint64 leftSeconds = leftMs > 0 ? (leftMs + 999) / 1000 : 0;
    return QStringLiteral("\u2212") + formatClock(Millis(leftSeconds * 1000));
}

bool speedIsOffNormal(double speed)
{
    return !std::isnan(speed) && std::abs(speed - 1.0) >= kOffNormal;
}

double clampPulseBpm(double bpm)
{
    return std::clamp(bpm, kPulseMinBpm, kPulseMaxBpm);
}

double beatPulseValue(double phase)
{
    if (phase < kSwellShare) {
        const double x = phase / kSwellShare;
        return 1 - std::pow(1 - x, 3);
    }
    const double x = (phase - kSwellShare) / (1 - kSwellShare);
    const double inOutSine = -(std::cos(std::numbers::pi * x) - 1) / 2;
    // The fall starts at 1, where the rise ended, so the pulse does not jump. At phase 0.56,
    // halfway through the fall, it is 0.5.
    return 1 - inOutSine;
}

void BeatPhase::start()
{
    // The known position survives and counts as having arrived at time 0.
    m_previousTick.reset();
    m_now = Millis(0);
    m_positionAt = Millis(0);
}

void BeatPhase::stop()
{
    m_phase = 0;
    m_pulse = 0;
}

void BeatPhase::setPosition(std::optional<Millis> position)
{
    m_position = position;
    m_positionAt = m_now;
}

double BeatPhase::tick(Millis t, std::optional<double> bpm, double speed)
{
    m_now = t;
    if (!bpm)
        return m_pulse;
    const double beatsPerSecond = clampPulseBpm(*bpm) / 60.0;
    if (m_position) {
        const double s = (std::isnan(speed) || speed <= 0) ? 1.0 : speed;
        // The tempo is the one heard at the current speed, so dividing by the speed gives the
        // song's beats up to the position: 10 s at 120 bpm and speed 1.25 are 16 beats. Time since
        // arrival is clock time and is not divided; 250 ms more give 16.5 beats, phase 0.5.
        const double songBeats = m_position->count() / 1000.0 * beatsPerSecond / s;
        const double sinceArrival = (t - m_positionAt).count() / 1000.0 * beatsPerSecond;
        const double beats = songBeats + sinceArrival;
        m_phase = beats - std::floor(beats);
    } else if (m_previousTick) {
        const double beats = m_phase + (t - *m_previousTick).count() / 1000.0 * beatsPerSecond;
        // Taking off the floor, not the truncated value, keeps the phase from 0 up to 1 even for
        // negative beats.
        m_phase = beats - std::floor(beats);
    }
    m_previousTick = t;
    m_pulse = beatPulseValue(m_phase);
    return m_pulse;
}

} // namespace fc::audio
