#pragma once
// The phone mini bar's and the player sheet's choices, without widgets: the mini bar's subtitle and
// progress bar, the fling that opens the sheet, the sheet's cover side, the tempo badge, and the
// cover flight's path and states. The widgets only apply them.

#include "audio/engine/player_state.h"
#include "protocol/room.h"

#include <QRectF>
#include <QString>

#include <optional>
#include <vector>

namespace fc::screens {

// ---- mini bar -----------------------------------------------------------------------------------

// "Cha Cha · 120 BPM": the dance (round label, social label or folder), the artist when it says
// something new, the tempo at `speed` (isolated); with none of them, the song's source.
QString phoneMiniSubtitle(const protocol::QueueItem& item, const protocol::Track* song, double speed);

// The mini bar's 3 px progress bar.
struct MiniProgressLook {
    bool indeterminate = false; // loading
    double fraction = 0;        // 0..1 of the bar filled
    bool accent = false;        // the accent fill while the song plays; else muted at 45 %
    QString accessibleName;     // "Track loading", "Playback progress, 1:00 of 3:05"
    std::optional<int> accessibleValue; // the fraction in whole percent; none while loading
    friend bool operator==(const MiniProgressLook&, const MiniProgressLook&) = default;
};
// The total is the engine's length, else the song's own, else 0 (an empty bar).
MiniProgressLook miniProgressLookOf(Millis position, const std::optional<Millis>& duration, const protocol::Track* song,
                                    bool loading, bool playing);

// Follows one press of the mini bar and tells at the release whether it was a tap or a drag and how
// fast the finger was moving up or down when it let go. The velocity is measured over the samples of
// the last 100 ms; a finger that rested 40 ms or more before letting go had no velocity.
class FlingTracker {
public:
    static constexpr double kSlop = 8;          // less movement than this is a tap
    static constexpr qint64 kHorizonMs = 100;   // the samples the velocity is measured over
    static constexpr qint64 kRestMs = 40;       // a finger this still before its release stopped
    static constexpr std::size_t kKeptSamples = 32;

    struct Release {
        bool dragged = false;
        std::optional<double> velocity; // px/s, down positive; none without samples to measure
        // A tap, or a drag that ends in an upward fling faster than 250 px/s.
        bool opensPlayer() const;
    };

    void press(double y, quint64 at);
    void move(double y, quint64 at);
    // None when no press is being followed.
    std::optional<Release> release(double y, quint64 at);
    bool tracking() const { return m_tracking; }
    void cancel();

private:
    struct Sample {
        double y;
        quint64 at;
    };
    bool m_tracking = false;
    bool m_dragged = false;
    double m_pressY = 0;
    std::vector<Sample> m_samples;
};

// ---- sheet --------------------------------------------------------------------------------------

inline constexpr double kSheetHeightFactor = 0.92;
inline constexpr double kSheetBreakBoxMaxHeight = 220;

// The large cover's side: min(width − 32, max(0.42 × height, 96)), of the space inside the padding.
double sheetCoverSide(double availableWidth, double availableHeight);
// The cover's side once the rest of the sheet is known: what the rest (`restHeight`, everything
// but the cover) leaves of the sheet's `areaHeight`, never more than `side` nor, while `side`
// allows, under 96; the controls below the cover stay inside the window.
double sheetFittedCoverSide(double side, double restHeight, double areaHeight);
// The break box in the cover's place: as wide as the cover, at most 220 high.
double sheetBreakBoxHeight(double coverSide);

// The tempo badge's number: the effective tempo rounded; none without a source tempo.
std::optional<int> bpmBadgeValue(const protocol::Track* song, double speed);

// ---- cover flight -------------------------------------------------------------------------------

// Where the copy is at the route's animation value: each edge moved from start to target by the
// ease-out cubic of the value (clamped to 0..1).
QRectF coverFlightRect(const QRectF& start, const QRectF& target, double animationValue);

// The flight's states and what moves them on.
enum class CoverFlightState { resting, waiting, flying, landed };

struct CoverFlightMachine {
    CoverFlightState state = CoverFlightState::resting;

    // Set up: with a start rectangle the artwork hides and the launch waits for the next frame.
    static CoverFlightMachine start(bool hasStartRect);
    // The launch after the next frame: flies only while the entrance runs and the target has a size.
    void launch(bool mounted, bool hasAnimation, bool animationCompleted, bool targetHasSize);
    // A status of the route's animation: anything but forward lands.
    void routeStatus(bool forward);
    // The artwork shows in every state but waiting and flying.
    bool artworkVisible() const { return state == CoverFlightState::resting || state == CoverFlightState::landed; }
    bool hasCopy() const { return state == CoverFlightState::flying; }
};

} // namespace fc::screens
