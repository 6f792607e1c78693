/*
 * Turns player state and measured sizes into the choices the now-playing bar applies. Sizing runs
 * one way: width and height give a tier, the tier gives a slot, and the slot less its padding
 * gives the least content height. The other helpers take plain values and return small comparable
 * results for the pill, the tint, the row switch, the speed controls and the tempo text. One
 * constant easing curve is all that stays between calls, so they can be asked again in any order.
 */
#include "screens/nowplaying/now_playing_rules.h"

#include "l10n/app_localizations.h"
#include "protocol/room.h"
#include "ui/theme/brand.h"
#include "util/library/bidi.h"
#include "util/library/tempo.h"

#include <QColor>
#include <QEasingCurve>

#include <algorithm>
#include <cmath>

namespace fc::screens {

using audio::PlaybackSupport;
using audio::PlayerState;
using l10n::AppLocalizations;

BarStage barStageOf(const PlayerState& state)
{
    if (!state.item())
        return BarStage::empty;
    return state.support() == PlaybackSupport::spacer ? BarStage::spacer : BarStage::track;
}

double compactThreshold(double width)
{
    return width >= kWideCompactMinWidth ? kWideCompactThreshold : kNarrowCompactThreshold;
}

// Tries the roomiest tier first and falls through. A wide room with 700 of width misses the hero's
// 720 and gets compact from 256 of height; with 500 of width it needs 308.
TrackTier trackTierFor(bool wide, bool narrowWindow, double width, double maxHeight)
{
    if (wide && width >= kHeroMinWidth && maxHeight >= kHeroMinHeight)
        return TrackTier::hero;
    // A narrow window that isn't wide goes to mini whatever its height.
    if ((wide || !narrowWindow) && maxHeight >= compactThreshold(width))
        return TrackTier::compact;
    return TrackTier::mini;
}

std::optional<double> tierSlotFor(TrackTier tier, double width)
{
    switch (tier) {
    case TrackTier::hero:
        return kHeroMinHeight;
    case TrackTier::compact:
        return compactThreshold(width);
    case TrackTier::mini:
        break;
    }
    return std::nullopt;
}

std::optional<double> tierMinContentHeight(TrackTier tier, double width)
{
    const std::optional<double> slot = tierSlotFor(tier, width);
    if (!slot)
        return std::nullopt;
    return *slot - kSlotPadding;
}

bool isSearchCompact(bool wide, bool search)
{
    return search && !wide;
}

bool isPhoneBar(bool wide, double windowWidth)
{
    return !wide && windowWidth < kPhoneWindowBelow;
}

BarPadding barPaddingFor(bool searchCompact, bool phone)
{
    if (searchCompact || phone)
        return {12, 10};
    return {18, 14};
}

bool speedAdjustable(const PlayerState& state) { return speedAdjustable(state.item().get(), state.support()); }

bool speedAdjustable(const protocol::QueueItem* item, PlaybackSupport support)
{
    if (!item)
        return false;
    switch (support) {
    case PlaybackSupport::uploaded:
    case PlaybackSupport::youtubeRemote:
    case PlaybackSupport::appleMusicRemote:
        return true;
    case PlaybackSupport::spacer:
    case PlaybackSupport::unsupported:
        break;
    }
    return false;
}

std::optional<StreamingPillSpec> sourcePillFor(const protocol::Track* song)
{
    if (!song)
        return std::nullopt;
    const std::string_view source = song->source();
    if (source == "spotify")
        return StreamingPillSpec{AppLocalizations::sourceSpotify(), ui::kSpotifyVisual.argb};
    if (source == "youtube")
        return StreamingPillSpec{AppLocalizations::sourceYouTube(), ui::kYouTubeVisual.argb};
    if (source == "appleMusic")
        return StreamingPillSpec{AppLocalizations::sourceAppleMusic(), ui::kAppleMusicVisual.argb};
    return std::nullopt;
}

quint32 barBoxColor(std::optional<quint32> tint, quint32 surfaceContainer)
{
    if (!tint)
        return surfaceContainer;
    // The tint at 10 % over an opaque surface, channel by channel.
    const QColor over = QColor::fromRgba(*tint);
    const QColor under = QColor::fromRgba(surfaceContainer);
    // The tint's own alpha scales the 10 %, so a half transparent tint counts 5 %. An opaque
    // channel of 200 over 100 gives 200 × 0.1 + 100 × 0.9 = 110.
    const double a = 0.10 * over.alphaF();
    auto mix = [a](int top, int bottom) { return static_cast<int>(std::lround(top * a + bottom * (1 - a))); };
    return QColor(mix(over.red(), under.red()), mix(over.green(), under.green()), mix(over.blue(), under.blue()),
                  under.alpha())
        .rgba();
}

bool barUsesTint(BarStage stage)
{
    return stage == BarStage::track;
}

QString trackSwitchKey(const QString& prefix, const protocol::QueueItem& item)
{
    // The song id is part of the key so that a new song under the same item still changes it. An
    // item without a song ends in the bare dash.
    const QString songId = item.track() ? QString::fromStdString(item.track()->id()) : QString();
    return prefix + QString::fromStdString(item.id()) + QLatin1Char('-') + songId;
}

namespace {

double switchEaseOut(double t)
{
    static const QEasingCurve curve(QEasingCurve::OutCubic);
    return curve.valueForProgress(std::clamp(t, 0.0, 1.0));
}

} // namespace

double leavingRowOpacity(double t)
{
    // The leaving row runs the switch backwards: at t its own progress is 1 − t.
    const double own = 1 - std::clamp(t, 0.0, 1.0);
    // At t = 0.25 the row's own progress is 0.75, so the curve is read at 0.5 and gives 0.875.
    // From t = 0.5 on the row is gone.
    return own <= 0.5 ? 0.0 : switchEaseOut((own - 0.5) / 0.5);
}

double enteringRowOpacity(double t)
{
    const double own = std::clamp(t, 0.0, 1.0);
    return own <= 0.5 ? 0.0 : switchEaseOut((own - 0.5) / 0.5);
}

double pulsePeakScale(double size)
{
    return size >= 100 ? 1.035 : 1.03;
}

double heroTitleTextScale(double textScale)
{
    return std::min(textScale, 1.6);
}

PlayPauseLook playPauseLookOf(const PlayerState& state)
{
    const bool controllable = state.canControlTransport();
    return {controllable && state.playing(), controllable};
}

SpeedControlsLook speedControlsLookOf(double speed, bool enabled)
{
    SpeedControlsLook look;
    // The comparisons are strict, so a speed exactly at a limit disables the button that leads
    // past it.
    look.minusEnabled = enabled && speed > kMinSpeed;
    look.plusEnabled = enabled && speed < kMaxSpeed;
    look.resetEnabled = enabled && speed != 1.0;
    look.sliderValue = clampSpeed(speed);
    // Speed 1.05 gives (1.05 − 0.70) × 100 = 35. Rounding is needed because the binary difference
    // can land just below the whole step.
    look.sliderStep = static_cast<int>(std::lround((look.sliderValue - kMinSpeed) * 100));
    return look;
}

double speedOfSliderStep(int step)
{
    // The inverse of sliderStep: 35 gives 1.05, and a step past 60 counts as 60.
    return roundSpeedToHundredths(kMinSpeed + std::clamp(step, 0, 60) / 100.0);
}

QString speedReadoutShort(const protocol::Track* song, double speed)
{
    if (const std::optional<double> bpm = effectiveBpm(song, speed))
        return bidiIsolateValue(static_cast<int>(std::lround(*bpm)));
    return formatSpeedMultiplier(speed);
}

double readoutTextWidth(double measured)
{
    return std::ceil(measured) + 1;
}

InlineReadoutChoice inlineReadoutChoice(double width, double fullTextWidth, double shortTextWidth)
{
    InlineReadoutChoice choice;
    // At width 400 the full text may be 148 wide; a longer one yields to the short text, which is
    // shown at most 244 wide. Under a width of 156 the cap is 0 and not negative.
    choice.full = fullTextWidth <= width - 252;
    const double chosen = choice.full ? fullTextWidth : shortTextWidth;
    choice.shownWidth = std::min(chosen, std::max(width - 156, 0.0));
    return choice;
}

} // namespace fc::screens
