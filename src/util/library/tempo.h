#pragma once
// Speed and tempo. A queue item's speed is the playback rate of its song (1.0 is normal speed);
// the tempo a dancer hears is the song's own tempo times that rate. The playback shortcuts, the
// tempo steppers and the readouts share these rules; all of them are pure.

#include "protocol/track.h"

#include <QString>

#include <optional>

namespace fc {

// The range of speeds a song may be played at, both ends included.
inline constexpr double kMinSpeed = 0.7;
inline constexpr double kMaxSpeed = 1.3;

// The speed brought into kMinSpeed..kMaxSpeed; not a number: normal speed.
double clampSpeed(double speed);

// A speed within 0.005 of normal speed becomes exactly 1.0, so a slider dragged back lands on it.
double snapSpeed(double speed);

// The speed a queue item's multiplier plays at, wherever it is read: absent or not a number is
// normal speed, any other value is clamped, so a value the server hands over (0, negative, huge)
// never freezes, reverses or races a song. A value close to 1 stays as it is (a bridge still hears
// 1.002); only the controls snap what the user sets.
double playableSpeed(std::optional<double> multiplier);

// Rounded to hundredths, halves away from zero (what a ±0.01 nudge lands on).
double roundSpeedToHundredths(double speed);

// A tempo as a whole number of beats per minute, halves away from zero.
int roundedBpm(double bpm);

// The song's own tempo (its manual BPM, else its detected BPM) times the speed; none without a
// song or without a tempo.
std::optional<double> effectiveBpm(const protocol::Track* track, double speed);

// The speed one step of whole BPM away. A song with a tempo above 0 moves from its current
// effective tempo, rounded to a whole BPM, by `bpmStep`; anything else moves by `fallbackStep` in
// the step's direction (a step of 0 keeps the speed). The result is clamped, never snapped.
double stepSpeedByBpm(const protocol::Track* track, int bpmStep, double speed, double fallbackStep);

// The target tempo stepper's step: the speed that moves a song of `tempo` BPM (above 0) playing at
// `speed` by `step` BPM, (speed × tempo + step) / tempo, clamped. Unlike stepSpeedByBpm it does not
// round the current tempo first, so repeated steps stay exact multiples of 1 / tempo.
double targetTempoStep(double step, double tempo, double speed);
// Whether the stepper may still slow down or speed up: a hair inside the range, so a speed that
// arrived as 0.7000000001 still counts as the bottom.
bool targetTempoCanSlow(double speed);
bool targetTempoCanSpeedUp(double speed);

// The playback shortcuts' step: 2 BPM up or down, or 0.02 without a tempo.
double stepTempo(const protocol::Track* track, bool up, double speed);

// "1.05×": exactly two decimals.
QString formatSpeedMultiplier(double speed);

// "126 BPM · 1.05×" with both parts isolated for either text direction; the multiplier alone
// without a tempo.
QString speedReadout(const protocol::Track* track, double speed);

} // namespace fc
