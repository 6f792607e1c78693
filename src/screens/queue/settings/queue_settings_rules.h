#pragma once
// The rules of the song and round settings sheets, without widgets: what each control shows, when a
// value the user moved gives way to the room's, and the texts of the readouts.
//
// A sheet keeps a local value per control. Moving a control changes only that value; releasing it
// sends one command; the room's answer comes back through the room and takes over by the rules
// below. A command that did not go out puts the control back to what the room holds (revert...).

#include "protocol/room.h"
#include "util/queue_durations.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <string>

namespace fc::screens {

// ---- Song length: "Play for" and the fade-out ---------------------------------------------------

inline constexpr double kPlayForMaxSeconds = 600;
inline constexpr int kPlayForDivisions = 120; // 5 s steps
inline constexpr double kFadeOutMaxSeconds = 15;
inline constexpr int kFadeOutDivisions = 30; // 0.5 s steps

// What the length section compares from one room to the next: the song's own values and the room's.
struct FadeOverrideSource {
    std::optional<std::int64_t> itemStart = std::nullopt;
    std::optional<std::int64_t> itemDuration = std::nullopt;
    std::int64_t roomStart = 0;
    std::int64_t roomDuration = 0;

    static FadeOverrideSource of(const protocol::QueueItem& item, const protocol::QueueDefaults& defaults);
    std::int64_t resolvedStart() const { return itemStart.value_or(roomStart); }
    std::int64_t resolvedDuration() const { return itemDuration.value_or(roomDuration); }
    bool operator==(const FadeOverrideSource&) const = default;
};

// The length section's local values.
class FadeOverrideModel {
public:
    explicit FadeOverrideModel(FadeOverrideSource source);

    // A new room: a value whose song or room value changed is set again from them (a drag not yet
    // sent gives way); the other keeps what it shows.
    void follow(const FadeOverrideSource& next);
    // A slider moved (seconds on its scale): the local value, and the song counts as having its own.
    void dragStart(double seconds);
    void dragDuration(double seconds);
    // Reset: the room's value, no longer the song's own.
    void resetStart();
    void resetDuration();
    // The room's side again, after a command that did not go out.
    void revertStart();
    void revertDuration();

    std::int64_t start() const { return m_start; }
    std::int64_t duration() const { return m_duration; }
    bool startOverridden() const { return m_startOverridden; }
    bool durationOverridden() const { return m_durationOverridden; }
    // The badge's "Custom" and the note under the heading switch as soon as a slider moves.
    bool custom() const { return m_startOverridden || m_durationOverridden; }
    const FadeOverrideSource& source() const { return m_source; }

private:
    FadeOverrideSource m_source;
    std::int64_t m_start = 0;
    std::int64_t m_duration = 0;
    bool m_startOverridden = false;
    bool m_durationOverridden = false;
};

// Slider seconds to milliseconds, rounded.
std::int64_t secondsToMs(double seconds);
// The "Play for" readout: the start as m:ss; for a song that plays in full (no fade-out, or a start
// at or past its end) its own length instead, or "Full songs" while that is not known.
QString playForText(std::int64_t startMs, std::int64_t fadeMs, std::optional<std::int64_t> songMs);
// "2.5 s": one decimal.
QString fadeSecondsText(double seconds);
// "Fade out — off" for a fade of 0 ms or less, else "Fade out over".
QString fadeOutLabel(std::int64_t durationMs);
// The note under the heading: the room's length with a custom length, else the invitation.
QString songLengthNote(bool custom, std::int64_t roomStartMs, std::int64_t roomDurationMs);

// ---- Speed ----------------------------------------------------------------------------------------

inline constexpr int kSpeedDivisions = 60; // 0.01 steps over 0.7..1.3

// The speed section's local value. Its badge follows the server, never the local value.
class SpeedOverrideModel {
public:
    explicit SpeedOverrideModel(std::optional<double> multiplier);

    // A new room: the local value is set again only when the song's multiplier changed.
    void follow(std::optional<double> multiplier);
    void drag(double speed) { m_local = speed; }
    // Reset shows normal speed at once (and sends it as 1.0, not as a clear).
    void reset() { m_local = 1.0; }
    void revert() { m_local = m_multiplier.value_or(1.0); }

    double local() const { return m_local; }
    bool custom() const { return m_multiplier.has_value(); }

private:
    std::optional<double> m_multiplier;
    double m_local = 1.0;
};

// The note under the speed heading.
QString speedNote(bool custom);
// The song's tempo for the target tempo row: its source tempo when above 0, else none (no row).
std::optional<double> targetTempoOf(const protocol::QueueItem& item);
// The rounded tempo a speed gives.
int targetTempoBpm(double tempo, double speed);

// ---- The sheet around them ------------------------------------------------------------------------

// The entry the song sheet shows: a song of the room's queue with this id; none when the room, the
// entry or its song is gone (or the id names a break).
protocol::Ptr<protocol::QueueItem> songEntryOf(const protocol::Room* room, const std::string& itemId);
// "Random pick", or "Random pick from “<label>”".
QString randomPickText(const protocol::QueueRandomSource& source);
// The caveat under a streaming song; none for an uploaded one.
std::optional<QString> sourceCaveatOf(const protocol::Track& track);

// ---- Round --------------------------------------------------------------------------------------

inline constexpr std::int64_t kRoundDefaultMusicMs = 90'000;
inline constexpr double kRoundMusicMaxSeconds = 600;
inline constexpr int kRoundMusicDivisions = 120; // 5 s
inline constexpr double kRoundBreakMaxSeconds = 300;
inline constexpr int kRoundBreakDivisions = 60; // 5 s

// What the round sheet reads of the room: the summary of its header and the two lengths.
struct RoundSettingsSummary {
    QString name = {};
    int songs = 0;
    std::int64_t totalMs = 0;
    // The first song's own play time, else 90 s; none without songs.
    std::optional<std::int64_t> musicMs = std::nullopt;
    bool musicVaries = false;
    // The first break's length; none without breaks.
    std::optional<std::int64_t> breakMs = std::nullopt;
    bool breakVaries = false;
    bool operator==(const RoundSettingsSummary&) const = default;
};

// None when no entry of the queue carries the round instance id (the round left the queue).
std::optional<RoundSettingsSummary> roundSettingsOf(const QueueList& queue, const std::string& roundInstanceId);
// "<n> dances · m:ss" ("1 dance" for one song).
QString roundSettingsSubtitle(const RoundSettingsSummary& summary);

// One length slider of the round sheet. A value the room sends is taken only when it differs from
// the one last seen and the slider is not being dragged; a release makes the released value the one
// last seen, so an older room that still carries the previous value moves the slider back until the
// answer arrives.
class RoundLengthSlider {
public:
    explicit RoundLengthSlider(std::int64_t initial)
        : m_local(initial)
    {
    }

    void follow(std::optional<std::int64_t> roomValue);
    void drag(double seconds);
    // The value to send.
    std::int64_t release(double seconds);
    // Back to the room's value after a command that did not go out.
    void revert(std::optional<std::int64_t> roomValue);

    std::int64_t local() const { return m_local; }
    std::optional<std::int64_t> lastSeen() const { return m_lastSeen; }
    bool dragging() const { return m_dragging; }
    // "(currently varies)" shows only while the values vary and nobody drags.
    bool showsVaries(bool varies) const { return varies && !m_dragging; }

private:
    std::int64_t m_local;
    std::optional<std::int64_t> m_lastSeen;
    bool m_dragging = false;
};

} // namespace fc::screens
