#pragma once
// The Now tab's choices, without widgets: the layout for the box it gets, the header's audio line,
// who may take the audio, the headline and where its swap button sits, the plan line, the clock with
// its seek rail and drag preview, the tempo row, the transport's labels, the up-next card, the glow's
// geometry and the curves of its animations. The widgets of now_tab.h only apply them.

#include "audio/engine/player_state.h"
#include "audio/rules/plan_progress.h"
#include "protocol/room.h"
#include "screens/nowplaying/stage_shared.h"
#include "util/time/clock.h"

#include <QPointF>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace fc::screens {

// ---- layout ----

struct NowLayout {
    bool compact = false; // h < 680 or w < 340
    bool fill = false;    // h ≥ 520 and text scale ≤ 1.35; otherwise the whole body scrolls
    friend bool operator==(const NowLayout&, const NowLayout&) = default;
};
NowLayout nowLayoutOf(double width, double height, double textScale);

// ---- header ----

struct NowHeaderLine {
    enum class Icon { castOutlined, sync, speaker, cast };
    Icon icon = Icon::castOutlined;
    QString text{};
    friend bool operator==(const NowHeaderLine&, const NowHeaderLine&) = default;
};
// The first row that applies; `somethingPlays`: the player has an item and plays it.
NowHeaderLine nowHeaderLineOf(const AudioDevice& device, bool somethingPlays);
// The social pill stands in for the line while a social runs and the audio device is neither lost
// nor reconnecting.
bool nowHeaderShowsPill(const AudioDevice& device, bool socialRunning);

// This device may take the audio: a room, this connection's own online member in it, and no member
// flagged master or one of another connection.
bool nowMayTakeAudio(const protocol::Room* room, const std::optional<std::string>& ownConnId);

// The "More" menu's entries, in order.
enum class NowMenuAction { playHere, stage };
std::vector<NowMenuAction> nowMenuActions(bool mayTakeAudio);

// ---- headline ----

struct NowHeadlineModel {
    enum class SwapPlace { none, headline, title, artist };
    QString headline{};
    QString title{};  // empty: no title line
    QString artist{}; // empty: no artist line
    bool randomPick = false;
    SwapPlace swap = SwapPlace::none;
    bool swapEnabled = false;
    std::string itemId{};
    friend bool operator==(const NowHeadlineModel&, const NowHeadlineModel&) = default;
};
// `lost`: no device plays the room's audio (swapping is then not allowed).
NowHeadlineModel nowHeadlineOf(const protocol::QueueItem& item, bool lost);

// ---- plan line ----

// The line under the headline for an item of a round ("Heat · Round · 2 of 5 · 3:10 left"); none
// without a place or for a social. `positionSec` is whole seconds (truncated).
std::optional<QString> nowPlanLineOf(const protocol::Room& room, const protocol::QueueItem& item,
                                     std::optional<std::int64_t> durationMs, std::int64_t positionSec, double speed);

// ---- clock and seek rail ----

// The drag preview: a fraction bound to the item that was active when it was set.
struct NowClockPreview {
    std::optional<double> fraction{};
    std::optional<std::string> itemId{};
    friend bool operator==(const NowClockPreview&, const NowClockPreview&) = default;
};

struct NowClockModel {
    enum class Kind { none, clap, countdown };
    Kind kind = Kind::none;
    bool listening = false;      // clap: the player listens
    std::int64_t lengthMs = 0;   // L
    std::int64_t shownMs = 0;    // P
    std::int64_t remainingMs = 0; // R
    QString countdown{};         // "--:--" without a length
    double railValue = 0;
    bool railEnabled = false;
    bool dragging = false;
    QString currentText{}, upText{}, downText{};
    friend bool operator==(const NowClockModel&, const NowClockModel&) = default;
};
NowClockModel nowClockOf(Millis position, std::optional<Millis> duration, const protocol::QueueItem* item, bool clapListening,
                         bool canControlTransport, const NowClockPreview& preview);
// Whether the preview applies to the active item (`activeId`).
bool nowPreviewApplies(const NowClockPreview& preview, const std::optional<std::string>& activeId);
// Where a commit seeks, in ms: none when the preview was bound to another item than the active one.
std::optional<std::int64_t> nowCommitSeekMs(double fraction, std::int64_t lengthMs, const std::optional<std::string>& previewItemId,
                                            const std::optional<std::string>& activeId);
// Where a ±15 s nudge seeks: the position plus `delta`, within 0..L.
std::int64_t nowNudgeSeekMs(Millis position, Millis delta, std::int64_t lengthMs);
inline constexpr Millis kNowNudge{15'000};
// The fraction at x on a rail `width` wide (0 when the width is not above 0).
double nowRailFraction(double x, double width);
// The thumb's left edge for a value on a rail `width` wide and its diameter.
double nowThumbLeft(double value, double width, double diameter);

// ---- tempo row ----

inline constexpr double kNowTopLimit = 1.299999;
inline constexpr double kNowBottomLimit = 0.700001;
inline constexpr double kNowFallbackStep = 0.02;

struct NowTempoModel {
    bool visible = false;
    bool canChange = false;
    bool hasTempo = false;
    QString readout{};
    QString slowerLabel{}, fasterLabel{};
    bool slowerEnabled = false, fasterEnabled = false;
    QString offLabel{};           // the reset chip's text, or the caption off normal
    QString semanticsLabel{};
    std::optional<QString> semanticsHint{};
    friend bool operator==(const NowTempoModel&, const NowTempoModel&) = default;
};
NowTempoModel nowTempoOf(double speed, const protocol::QueueItem* item, audio::PlaybackSupport support, bool lost);

// ---- transport ----

struct NowTransportModel {
    bool acts = false;
    bool playing = false;
    QString nextLabel{};
    friend bool operator==(const NowTransportModel&, const NowTransportModel&) = default;
};
NowTransportModel nowTransportOf(bool playing, bool canControlTransport, bool isBreak, bool fillerActive, bool lost);

// ---- up next ----

struct NowUpNextModel {
    bool visible = false;
    QString text{};
    std::optional<std::string> swapItemId{}; // the first item is a random pick
    friend bool operator==(const NowUpNextModel&, const NowUpNextModel&) = default;
};
NowUpNextModel nowUpNextOf(const audio::UpNextPreview& preview);

// ---- swaps ----

// The swaps a button has sent and the room has not answered yet. A swap of an entry is in flight
// from the moment it went out until the room shows that entry with another song or without it, or
// until kSwapAnswerLimit has passed (a refused swap changes nothing in the room); while it is in
// flight another tap on a swap of that entry sends nothing.
inline constexpr Millis kSwapAnswerLimit{5'000};
class SwapsInFlight {
public:
    bool inFlight(const std::string& itemId, Millis now) const;
    // The entry's swap went out at `now`, while the entry held `songId`.
    void sent(const std::string& itemId, std::optional<std::string> songId, Millis now);
    // A new room (none: no room): swaps whose entry now holds another song, or is gone, are answered.
    void follow(const protocol::Room* room);

private:
    struct Pending {
        std::string itemId;
        std::optional<std::string> songId;
        Millis at;
    };
    std::vector<Pending> m_pending;
};

// ---- glow and motion ----

struct GlowOrb {
    QPointF center{};
    double radius = 0; // nothing is painted unless above 0
};
GlowOrb glowOrbOf(double width, double height);

// The standard curves: ease-in-out (0.42, 0, 0.58, 1), ease-in (0.42, 0, 1, 1), ease-out (0, 0, 0.58, 1).
double nowEaseInOut(double t);
double nowEaseIn(double t);
double nowEaseOut(double t);
// t mapped onto [begin, end] (0 before, 1 after).
double nowInterval(double t, double begin, double end);
// The headline switch's opacities at progress t (0..1 of the 3 s switch): the incoming one fades in
// over 0.15–0.4 (ease-out); the outgoing one fades out over its first 0.75 s.
double nowHeadlineInOpacity(double t);
double nowHeadlineOutOpacity(double t);

inline constexpr Millis kNowWashDuration{3'000};
inline constexpr Millis kNowGlowFade{700};
inline constexpr Millis kNowHeadlineSwitch{3'000};
inline constexpr Millis kTempoRepeat{180};

} // namespace fc::screens
