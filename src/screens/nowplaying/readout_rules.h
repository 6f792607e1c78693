#pragma once
// What the now-playing bar's readouts show, without widgets: the scrub row's inputs, clocks, skips
// and drag, the status footnotes and the context and up-next lines, and the break displays'
// countdown and texts. The widgets only draw what these give and pass on what they ask for.

#include "audio/breaks/count_in.h"
#include "audio/bridges/apple_music_driver.h"
#include "audio/bridges/youtube_driver.h"
#include "audio/engine/player_state.h"
#include "audio/rules/plan_progress.h"
#include "state/playback_clock_mode.h"

#include <QString>

#include <optional>

namespace fc::screens {

// ---- scrub row ----------------------------------------------------------------------------------

// The bar's clock text: whole seconds cut off (59,999 ms reads 0:59), minutes without bound
// (60:00), a negative time 0:00.
QString barClockText(Millis duration);

// The row's inputs as the watcher derives them from the player and the server address.
struct ScrubRowInputs {
    Millis position{0};
    // The engine's length, else the song's, else the break's; 0 when none is known.
    Millis duration{0};
    bool enabled = false;  // the transport can be controlled and the length is known
    bool scrubs = false;   // a drag scrubs live: an uploaded song only
    std::optional<std::string> itemId{};
    std::optional<QString> peaksUrl{}; // uploaded songs only
    friend bool operator==(const ScrubRowInputs&, const ScrubRowInputs&) = default;
};
ScrubRowInputs scrubRowInputsOf(const audio::PlayerState& state, const QString& serverUrl);

// A fraction of `duration` in whole milliseconds, rounded to the nearest.
Millis fractionOf(double fraction, Millis duration);
// The position the clocks show: the drag's while dragging; 0 while disabled.
Millis shownScrubPosition(const ScrubRowInputs& in, std::optional<double> drag);
// Where the slider or waveform stands (0..1): the drag, else position ÷ duration.
double scrubValue(const ScrubRowInputs& in, std::optional<double> drag);
// The seek of a skip by `seconds` from the position (not the drag), held within the song; none
// when the row is disabled or has no length.
std::optional<Millis> skipTarget(const ScrubRowInputs& in, int seconds);

struct ScrubClocks {
    QString left;       // the time played
    QString right;      // the time left, or the length
    QString rightLabel; // "Time left", or the length's label
    bool leftStrong = false; // elapsed mode: the left clock carries the mode
    friend bool operator==(const ScrubClocks&, const ScrubClocks&) = default;
};
ScrubClocks scrubClocksOf(const ScrubRowInputs& in, std::optional<double> drag, PlaybackClockMode mode);

// The drag of the scrub area as a reducer: each event gives the new drag value and what to send.
struct ScrubDragEvent {
    enum class Kind {
        dragTo,        // the finger is at `fraction`
        dragEnd,       // let go (or a tap) at `fraction`
        inputsChanged, // the watcher gave new inputs; `previous` were the old ones
        peaksArrived,  // the waveform replaces the slider
    };
    Kind kind = Kind::dragTo;
    double fraction = 0;
    ScrubRowInputs previous{};
};
struct ScrubDragResult {
    std::optional<double> drag;
    std::optional<Millis> scrubTo; // PlayerController::scrubTo
    std::optional<Millis> seek;    // PlayerController::seek
    friend bool operator==(const ScrubDragResult&, const ScrubDragResult&) = default;
};
ScrubDragResult reduceScrubDrag(std::optional<double> drag, const ScrubRowInputs& in, const ScrubDragEvent& event);

// The time bubble's centre, from the scrub area's left edge.
inline constexpr double kSliderBubbleInset = 22;
inline constexpr double kWaveformBubbleInset = 8;
double bubbleCentreX(double inset, double fraction, double width);

// ---- footnotes and lines ------------------------------------------------------------------------

// An Apple Music song while the server is known to offer Apple Music (none: still loading or failed).
bool showAppleStatus(const protocol::QueueItem* item, std::optional<bool> appleMusicConfigured);
// The first non-blank of the round label, the social label and the folder name, trimmed.
std::optional<QString> playbackDance(const protocol::QueueItem& item);
// "WALTZ · FINALS · WALTZ ROUND · 3 OF 5" before capitals: the dance, then for a round its heat,
// its name ("Round" when unnamed) and the song's place; later parts equal to earlier ones when case
// is ignored are dropped.
std::optional<QString> playbackContext(const protocol::QueueItem* item, const std::optional<audio::PlanPlace>& place);

enum class FootnoteKind { none, error, apple, youtube };
FootnoteKind statusFootnoteKind(bool hasError, bool showApple, audio::PlaybackSupport support);
FootnoteKind phoneStatusFootnoteKind(bool hasError, bool isMaster, bool showOnMembers, bool showApple,
                                     audio::PlaybackSupport support);

// One status row: icon, text in one colour, and for Apple Music a button.
struct StatusLine {
    enum class Icon { info, checkCircle, cast };
    enum class Tone { accent, tertiary, muted };
    Icon icon = Icon::info;
    Tone tone = Tone::muted;
    QString text;
    bool textTooltip = false;           // the text is also the tooltip
    std::optional<QString> buttonTip{}; // the Apple Music player button
    friend bool operator==(const StatusLine&, const StatusLine&) = default;
};
StatusLine youtubeStatusLine(audio::YouTubeAvailability availability);
StatusLine appleStatusLine(audio::AppleMusicAvailability availability);
// "Playing on <master> via <service>"; none for an uploaded song, a break or no item.
std::optional<StatusLine> remoteStatusLine(const protocol::QueueItem* item, const protocol::Room* room);

// "Up next · Break", "Up next · Random pick from Waltz"; none when nothing follows.
std::optional<QString> upNextText(const audio::UpNextPreview& preview);

// ---- breaks -------------------------------------------------------------------------------------

// The break's length less the position, held in 0..length (no settings: a break of 0).
Millis breakRemaining(const protocol::QueueItem* item, Millis position);
using audio::isClapBreak;

// The large countdown's lines.
struct CountdownLook {
    bool clap = false;
    QString header{};               // "BREAK", "LISTENING", "CLAP BREAK"
    QString remaining{};            // the countdown (not for a clap break)
    QString prompt{};               // a clap break's line under the hand
    std::optional<QString> countIn{}; // "4-beep count-in" (clap breaks with beeps only)
    bool handAccent = false;        // the hand in the accent colour while listening
    friend bool operator==(const CountdownLook&, const CountdownLook&) = default;
};
CountdownLook countdownLookOf(const protocol::QueueItem* item, Millis position, bool clapListening);

// The one-row display's title and subtitle.
struct CompactBreakLook {
    bool clap = false;
    QString title;
    QString subtitle;
    friend bool operator==(const CompactBreakLook&, const CompactBreakLook&) = default;
};
CompactBreakLook compactBreakLookOf(const protocol::QueueItem* item, Millis position, bool clapListening);

// The next button of a break: fading the filler out, or skipping the silence.
QString breakNextTooltip(bool fillerActive);

// The phone break bar opens the player on an upward fling faster than 250 px/s.
inline constexpr double kOpenPlayerFlingVelocity = -250;
bool flingOpensPlayer(std::optional<double> verticalVelocity);

} // namespace fc::screens
