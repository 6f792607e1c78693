#pragma once
// The now-playing bar's choices, without widgets: which stage the player is in, which layout tier
// the room view's space allows, the padding and slot heights, the streaming pill, the tint behind
// the phone bar, and what the speed controls show and allow. The widgets only apply them.

#include "audio/engine/player_state.h"
#include "protocol/track.h"

#include <QString>

#include <optional>

namespace fc::screens {

// What the bar shows: nothing active, a song, or a break.
enum class BarStage { empty, track, spacer };
BarStage barStageOf(const audio::PlayerState& state);

// The layouts of a song, from the roomiest down.
enum class TrackTier { hero, compact, mini };

// Widths and heights the tier rule compares against; every comparison includes its limit.
inline constexpr double kHeroMinWidth = 720;
inline constexpr double kHeroMinHeight = 400;
inline constexpr double kWideCompactMinWidth = 520;
inline constexpr double kWideCompactThreshold = 256;
inline constexpr double kNarrowCompactThreshold = 308;
inline constexpr double kPhoneWindowBelow = 600;
// The slot of a tier is its minimum padded height; the content gets the slot less this.
inline constexpr double kSlotPadding = 28;

// The height the compact tier needs at `width`: 256 from 520 wide, 308 below.
double compactThreshold(double width);

// `narrowWindow`: the whole window is narrower than 600. `width`: what the content gets inside the
// padding. `maxHeight`: the most the room view can give the bar.
TrackTier trackTierFor(bool wide, bool narrowWindow, double width, double maxHeight);

// The slot of a hero (400) or compact (by width) layout; none for the mini tier, which has no slot.
std::optional<double> tierSlotFor(TrackTier tier, double width);
// The least content height of the tier's slot (slot − 28).
std::optional<double> tierMinContentHeight(TrackTier tier, double width);

// The two flags each build derives.
bool isSearchCompact(bool wide, bool search);
bool isPhoneBar(bool wide, double windowWidth);

struct BarPadding {
    int horizontal = 0;
    int vertical = 0;
    friend bool operator==(const BarPadding&, const BarPadding&) = default;
};
// Tight (12, 10) in the one-row search layout and on phones, else roomy (18, 14).
BarPadding barPaddingFor(bool searchCompact, bool phone);

// The speed controls act only on a song this device plays or mirrors at a rate.
// That is an item whose support is uploaded, youtubeRemote or appleMusicRemote.
bool speedAdjustable(const audio::PlayerState& state);
bool speedAdjustable(const protocol::QueueItem* item, audio::PlaybackSupport support);

// The pill of a streaming song; none for an uploaded one.
struct StreamingPillSpec {
    QString label;
    quint32 color = 0;
    friend bool operator==(const StreamingPillSpec&, const StreamingPillSpec&) = default;
};
std::optional<StreamingPillSpec> sourcePillFor(const protocol::Track* song);

// The colour of the phone bar's box: the tint at 10 % over the surface container, or the plain
// surface container without a tint.
quint32 barBoxColor(std::optional<quint32> tint, quint32 surfaceContainer);
// The box colour a tint builder should be asked about: the active song's cover and colour seed in
// the track stage only.
bool barUsesTint(BarStage stage);

// The song row's switch key: prefix, item id, "-", song id.
QString trackSwitchKey(const QString& prefix, const protocol::QueueItem& item);

// The switch's opacities at `t` in 0..1: the leaving row fades out over the first half, the
// entering row fades in over the second, each on an ease-out curve, so never both are visible.
double leavingRowOpacity(double t);
double enteringRowOpacity(double t);

// The cover's swell at its peak: larger covers swell a little more.
double pulsePeakScale(double size);
// The hero title follows the system text scale only up to 1.6×.
double heroTitleTextScale(double textScale);

// The disc: (playing when the transport may be controlled, else false; controllable).
struct PlayPauseLook {
    bool playing = false;
    bool enabled = false;
    friend bool operator==(const PlayPauseLook&, const PlayPauseLook&) = default;
};
PlayPauseLook playPauseLookOf(const audio::PlayerState& state);

// What the speed controls show of a speed and song.
struct SpeedControlsLook {
    bool minusEnabled = false;
    bool plusEnabled = false;
    bool resetEnabled = false;
    double sliderValue = 1.0; // the speed brought into range
    int sliderStep = 30;      // 0..60, one per whole percent from 0.70
    friend bool operator==(const SpeedControlsLook&, const SpeedControlsLook&) = default;
};
SpeedControlsLook speedControlsLookOf(double speed, bool enabled);
// The speed of a slider position (0..60).
double speedOfSliderStep(int step);

// The short tempo text: "126 BPM" with a tempo, else "1.05×".
QString speedReadoutShort(const protocol::Track* song, double speed);

// The compact row's readout: the full text when it fits in w − 252, else the short one, shown at
// most max(w − 156, 0) wide. Widths are already measured (rounded up, plus 1).
struct InlineReadoutChoice {
    bool full = false;
    double shownWidth = 0;
    friend bool operator==(const InlineReadoutChoice&, const InlineReadoutChoice&) = default;
};
InlineReadoutChoice inlineReadoutChoice(double width, double fullTextWidth, double shortTextWidth);
// A measured text width as the readout counts it: rounded up, plus 1.
double readoutTextWidth(double measured);

} // namespace fc::screens
