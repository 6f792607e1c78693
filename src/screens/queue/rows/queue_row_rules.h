#pragma once
// The song and break rows' rules without widgets: what a row shows at each width tier, its second
// line, its menu, the break pill's text, when its secondary actions are revealed (RowRevealState),
// which ways it may be swiped and what a released swipe does (SwipeTracker), and the lifted look of a
// dragged row. The row widgets (queue_entry_row.h) only draw what these say.

#include "protocol/track.h"
#include "protocol/room.h"
#include "screens/queue/queue_row_view.h"
#include "ui/layout/app_layout.h"
#include "util/time/clock.h"

#include <QPointF>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace fc::screens {

// ---- what a song row shows -------------------------------------------------------------------------

enum class QueueTempoPlacement { none, inlineText, column };

struct SongRowFeatures {
    QueueTempoPlacement tempo = QueueTempoPlacement::none;
    bool adderMark = false;    // the person glyph with "Added by …"
    bool inlineRemove = false; // the remove button beside "More"
    bool sourceDot = false;    // the streaming service's dot on the cover
    bool tapStarts = false;    // a tap makes the entry the active one
    bool operator==(const SongRowFeatures&) const = default;
};

// By width tier: compact shows no tempo, regular shows it inline, full in a column with the adder
// mark for entries of others; the inline remove button only with a mouse and outside compact; the
// source dot only for a streaming song that is not playing. `track` is null for a song entry that
// came without its song, which shows no source dot.
SongRowFeatures songRowFeatures(const ui::QueueRowLayout& layout, const protocol::Track* track, bool isActive, bool isOwnItem);

// The title a song row shows: its song's title, or that the song is unavailable when the entry came
// without one.
QString songRowTitle(const protocol::QueueItem& item);

// The second line: the text part (folder name in bold, " · ", artist) and the numbers.
struct QueueRowMeta {
    QString folder = {}; // empty: none
    QString artist = {}; // empty: none
    QString tempo = {};  // the isolated "<n> BPM"; empty: none or not shown at this tier
    QString time = {};   // m:ss; empty: no length
    bool columns = false;
    // The numbers on one line (tempo and time joined by two spaces; only those present).
    QString numbers() const;
    // The text part as one plain string.
    QString text() const;
    bool operator==(const QueueRowMeta&) const = default;
};

QueueRowMeta queueRowMeta(const protocol::QueueItem& item, QueueTempoPlacement tempo);

// ---- menus ------------------------------------------------------------------------------------------

struct QueueRowMenuEntry {
    char16_t icon = 0;
    QString label;
    std::function<void()> onTap;
};

// "Play next" (when offered), "Swap song" (when offered), "Song settings", "Remove".
std::vector<QueueRowMenuEntry> songRowMenu(const QueueRowActions& actions);
// "Break settings", "Remove".
std::vector<QueueRowMenuEntry> breakRowMenu(const QueueRowActions& actions);

// ---- the break pill ----------------------------------------------------------------------------------

enum class BreakGlyph { equalizer, raisedHand, timer };

struct BreakPillText {
    QString main;  // "Clap break", "Clap break · max m:ss" or "Break · m:ss"
    QString beeps; // " · <n>♪" or empty
    QString music; // " · <song>" or " · from <name>" or empty
    BreakGlyph glyph = BreakGlyph::timer;
    QString full() const { return main + beeps + music; }
    bool operator==(const BreakPillText&) const = default;
};

// The pill of a break entry. The entry's own music ids, when any is a non-empty text, are the only
// ones looked at; otherwise the room defaults' (none without defaults). Clap and silent breaks
// never show music.
BreakPillText breakPillText(const protocol::QueueItem& item, bool isActive, const protocol::QueueDefaults* defaults,
                            const protocol::Ptr<protocol::Library>& library, const protocol::PtrList<protocol::Playlist>& playlists);

// The row's name for assistive technology: "Start here: …" or, on the active row, "Now playing: …".
QString queueRowAccessibleName(const QString& title, bool isActive);

// ---- reveal --------------------------------------------------------------------------------------------

// When a row's secondary actions show: while the mouse is over it, while keyboard focus is inside it,
// and for 4 s after a touch on its hidden actions. `onChange` runs after every change of revealed()
// or of one of its flags.
class RowRevealState {
public:
    static constexpr Millis kTouchReveal{4000};

    RowRevealState(Scheduler& scheduler, std::function<void()> onChange);
    ~RowRevealState();
    RowRevealState(const RowRevealState&) = delete;
    RowRevealState& operator=(const RowRevealState&) = delete;

    bool hovered() const { return m_hovered; }
    bool focused() const { return m_focused; }
    bool touchRevealed() const { return m_touchRevealed; }
    bool revealed() const { return m_hovered || m_focused || m_touchRevealed; }

    void setHovered(bool hovered);
    void setFocused(bool focused);
    // A touch landed on the hidden actions: they show for 4 s from now.
    void revealForTouch();

private:
    void set(bool& flag, bool value);

    Scheduler& m_scheduler;
    std::function<void()> m_onChange;
    bool m_hovered = false;
    bool m_focused = false;
    bool m_touchRevealed = false;
    std::unique_ptr<Timer> m_touchTimer;
};

// ---- swipe -------------------------------------------------------------------------------------------

enum class SwipeHintKind { remove, playNext };

// Which ways a row may be swiped: toward the end edge (play next, songs) and toward the start edge
// (remove); the active row not at all.
struct SwipeRules {
    bool towardEnd = false;
    bool towardStart = false;
    bool any() const { return towardEnd || towardStart; }
    bool operator==(const SwipeRules&) const = default;
};
SwipeRules swipeRulesFor(const QueueRowPlan& plan);

inline constexpr double kSwipeThreshold = 0.4;     // of the row's width
inline constexpr double kSwipeFlingVelocity = 700; // px/s, along the swipe and faster than across

// One press-move-release on a row, as a swipe sees it. The press waits until it has moved past the
// slop: mostly sideways in an allowed direction, it becomes a swipe; otherwise the swipe declines
// and the gesture belongs to others (scrolling, taps, the long press). Positions in row coordinates,
// times from the events' timestamps.
class SwipeTracker {
public:
    enum class Phase { idle, pending, swiping, declined };
    struct Outcome {
        std::optional<SwipeHintKind> action; // none: springs back without an action
        bool operator==(const Outcome&) const = default;
    };

    void press(QPointF at, std::uint64_t timestampMs, SwipeRules rules, bool rightToLeft);
    // Returns the phase after the move.
    Phase move(QPointF at, std::uint64_t timestampMs, double slop);
    // Ends the gesture; a swipe counts past 40 % of `width` or when flung, in an allowed direction.
    Outcome release(QPointF at, std::uint64_t timestampMs, double width);
    void cancel();

    Phase phase() const { return m_phase; }
    // How far the content follows (0 in a direction that is not allowed).
    double offset() const;
    // The hint under the row for the current offset; none at rest.
    std::optional<SwipeHintKind> hint() const;
    // The horizontal speed over the last 100 ms of samples (px/s).
    double velocity() const;

private:
    std::optional<SwipeHintKind> kindFor(double dx) const;

    struct Sample {
        double x;
        double y;
        std::uint64_t t;
    };
    Phase m_phase = Phase::idle;
    SwipeRules m_rules;
    bool m_rtl = false;
    QPointF m_start;
    double m_dx = 0;
    std::vector<Sample> m_samples;
};

// ---- lift ---------------------------------------------------------------------------------------------

// The dragged row's look at drag animation value `value`: t = ease-out-back of it, drawn 2t px
// higher and scaled by 1 + 0.035t about its centre.
struct LiftTransform {
    double t = 0;
    double rise = 0;
    double scale = 1;
};
LiftTransform liftProxyTransform(double value);
double easeOutBack(double t);

} // namespace fc::screens
