#pragma once
// The stage view's choices, without widgets: the layout for the space it gets, the sizes that
// follow from it, the clock and its stats, the text of the active entry and the rows of what comes
// next. The widgets of stage_view.h only apply them.

#include "audio/engine/player_state.h"
#include "audio/rules/plan_progress.h"
#include "protocol/room.h"
#include "util/time/clock.h"

#include <QString>

#include <optional>
#include <vector>

namespace fc::screens {

// Row or column, and the compact form, for a body of w × h.
struct StageLayout {
    bool row = false;     // w ≥ 900 and w > h
    bool compact = false; // h < 620 or w < 380
    double requestedArt = 0; // 0.5 × h in a row, 0.5 × w in a column

    // Compact layouts leave out the up-next panel.
    bool showsUpNext() const { return !compact; }
    friend bool operator==(const StageLayout&, const StageLayout&) = default;
};
StageLayout stageLayoutOf(double width, double height);

inline constexpr double kStageArtMin = 140;
inline constexpr double kStageArtMax = 520;
// The art's side: the requested side within 140 to 520.
double stageArtSide(double requested);
// The title's font size for a text column `width` wide: width ÷ 13 within 30 to 76.
double stageTitleSize(double width);
// The join poster's QR side in an empty stage of w × h: 0.42 × the smaller side within 160 to 380.
double stageQrSize(double width, double height);

// What the clock shows. The length is the player's alone: without one the countdown reads "--:--".
struct StageClockModel {
    QString countdown{};
    double fraction = 0;          // played share of the length, 0 to 1
    std::optional<QString> tempo{}; // the rounded effective tempo, isolated for mixed-direction text
    std::optional<QString> speed{}; // the speed multiplier, when not exactly 1.0

    friend bool operator==(const StageClockModel&, const StageClockModel&) = default;
};
// `song`: the active entry's song; none for a break (which has no tempo).
StageClockModel stageClockOf(Millis position, std::optional<Millis> duration, double speed, const protocol::Track* song);

// The text block of the active entry.
struct StageTextModel {
    QString label{};  // upper case; empty: no label line
    QString title{};
    QString artist{}; // empty: no artist line
    bool isBreak = false;

    friend bool operator==(const StageTextModel&, const StageTextModel&) = default;
};
StageTextModel stageTextOf(const protocol::QueueItem& item);

// One row of the up-next panel.
struct StageUpNextRow {
    enum class Tile { shuffle, timer, cover };
    Tile tile = Tile::cover;
    QString title{};
    QString meta{}; // empty: none
    std::optional<QString> coverUrl{};
    std::optional<QString> colorSeed{};

    friend bool operator==(const StageUpNextRow&, const StageUpNextRow&) = default;
};
// The rows of a preview; none when the preview's kind is none.
std::vector<StageUpNextRow> stageUpNextRows(const audio::UpNextPreview& preview);

} // namespace fc::screens
