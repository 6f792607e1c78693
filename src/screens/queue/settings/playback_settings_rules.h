#pragma once
// What the room's playback settings show and how the Playback sheet turns a touch into a command,
// without widgets: the mode's summary and bar icon, the bar's lines and name, which chips of the
// sheet are live and the note under them, the song length's 15-second steps, and the local song
// length that stays on screen after a commit until the room's value moves.

#include "audio/rules/playback_mode_choice.h"
#include "protocol/enums.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace fc::protocol {
class QueueDefaults;
class Room;
} // namespace fc::protocol

namespace fc::screens {

// "m:ss" of the whole seconds, the rest cut off (90,999 ms reads 1:30); a negative input reads 0:00.
QString formatMSS(std::int64_t ms);

// The one-line summary of a mode ("Play through, then stop") and its glyph in the bar.
QString modeSummary(protocol::PlaybackMode mode);
char16_t modeIcon(protocol::PlaybackMode mode);

// "Full songs" while the room's fade is below 1 ms, else "Songs play m:ss" of the fade start.
QString songLengthSummary(const protocol::QueueDefaults& defaults);

struct PlaybackBarText {
    char16_t icon = 0;
    QString mode;   // line one
    QString songs;  // the song length summary
    QString breaks; // "New breaks m:ss"
    QString details() const { return songs + QStringLiteral(" \u00b7 ") + breaks; } // line two
    QString accessibleName() const;
};
PlaybackBarText playbackBarText(const protocol::Room& room);

// What the mode chips of the sheet show for the room's mode.
struct PlaybackChoiceView {
    audio::PlaybackModeChoice choice;
    bool continues = false;    // after each song is "Continue"
    bool shuffleOn = false;    // the switch: on only while continuing and shuffling
    bool shuffleEnabled = false;
    std::optional<QString> note; // under the end chips
    bool atEndEnabled(audio::AtQueueEnd end) const;
};
PlaybackChoiceView playbackChoiceView(protocol::PlaybackMode mode);

// The song length, in seconds, one stop of 15 s down (direction < 0) or up from `seconds`: a value
// off the grid goes to the neighbouring mark; clamped to 0…600.
inline constexpr double kSongLengthMaxSec = 600;
inline constexpr double kSongLengthStepSec = 15;
double stepSongLength(double seconds, int direction);

// The fade the sheet shows, in seconds: the local value while dragged, else the room's, clamped to
// 0.5…15 (a room fade of 0.2 s shows 0.5).
double shownFadeSeconds(std::optional<double> localSeconds, std::int64_t roomFadeMs);

// The song length as the sheet holds it. A local value shows instead of the room's while the user
// drags or steps, and after a commit until the room's value differs from the one it had when the
// commit went out (the server answered, or someone else changed it); other room updates in between
// leave it on screen.
class SongLengthEdit {
public:
    // Each new room: drops the local value once the room's song length left the commit base.
    void observeRoom(std::int64_t roomFadeStartAtMs);
    // In seconds: the local value, else the room's.
    double shown(std::int64_t roomFadeStartAtMs) const;
    // A drag: drops the commit base and shows `seconds`.
    void drag(double seconds);
    // A step of the stepper from the shown value; nothing is sent until the commit.
    void step(int direction, std::int64_t roomFadeStartAtMs);
    // The length to send, in ms (the local value × 1000, rounded); takes the room's current value as
    // the commit base. Nothing without a local value.
    std::optional<std::int64_t> commit(std::int64_t roomFadeStartAtMs);
    // A commit that did not go out: the room's value shows again.
    void abandon();

    std::optional<double> local() const { return m_local; }
    std::optional<std::int64_t> base() const { return m_base; }

private:
    std::optional<double> m_local;
    std::optional<std::int64_t> m_base;
};

} // namespace fc::screens
