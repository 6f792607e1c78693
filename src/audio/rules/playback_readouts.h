#pragma once
// The rules behind the playback readouts that several displays share: the text forms of playback
// time, when a speed counts as off normal, and the beat pulse's phase and swell. Pure values; the
// widgets in ui/playback draw them.

#include "util/time/clock.h"

#include <QString>

#include <optional>

namespace fc::audio {

// Minutes, ":", seconds: whole seconds of `duration` (negative counts as 0), minutes without an
// upper bound, seconds in two digits. 75 s reads "1:15", 3 725 s "62:05".
QString formatClock(Millis duration);

// The minus sign U+2212 and formatClock of the time left, rounded up to whole seconds; "−0:00" at
// or after the end.
QString formatRemaining(Millis position, Millis duration);

// A speed is off normal when it differs from 1 by at least 0.005, compared as the double it is
// (1.005 falls just below, 0.995 just above). A speed that is not a number counts as normal.
bool speedIsOffNormal(double speed);

// The tempo range the beat pulse follows: slower and faster songs pulse at the nearest end.
inline constexpr double kPulseMinBpm = 40;
inline constexpr double kPulseMaxBpm = 220;
double clampPulseBpm(double bpm);

// The swell of a beat at `phase` (0..1): an ease-out cubic rise over the first 12 % of the beat,
// then an ease-in-out sine fall back to 0 over the rest.
double beatPulseValue(double phase);

// The phase of the beat pulse, kept in step with the player: it follows the last known position
// (beats of the song up to it, plus the beats played since it arrived) and, without one, advances
// with the frame time. Times are those of the pulse's frame clock.
class BeatPhase {
public:
    // Forgets the previous tick; the current time and the position's arrival time go to 0.
    void start();
    // Phase and pulse back to rest.
    void stop();
    // A new position from the player (none when the display has none), arriving now.
    void setPosition(std::optional<Millis> position);
    // One frame at clock time `t`: updates the phase and returns the pulse value. Without a tempo
    // the phase stays.
    double tick(Millis t, std::optional<double> bpm, double speed);

    double phase() const { return m_phase; }
    double pulse() const { return m_pulse; }

private:
    std::optional<Millis> m_previousTick;
    Millis m_now{0};
    std::optional<Millis> m_position;
    Millis m_positionAt{0};
    double m_phase = 0;
    double m_pulse = 0;
};

} // namespace fc::audio
