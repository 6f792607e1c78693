/*
 * Turns the player's and the room's state into small value models holding texts, flags, fractions
 * and seek targets. The free functions keep no state of their own: each result follows from the
 * arguments, and missing items, lengths or names lead to empty models or fallback texts. Clock,
 * rail and nudge work on the same millisecond length, and a drag preview counts only while its
 * item is the active one. SwapsInFlight alone remembers something between calls: a caller asks
 * inFlight, reports a request with sent, and passes each new room to follow.
 */
#include "screens/nowplaying/now_tab_rules.h"

#include "audio/breaks/count_in.h"
#include "l10n/app_localizations.h"
#include "screens/nowplaying/now_playing_rules.h"
#include "screens/home/audio_handoff.h"
#include "util/dance/dance_names.h"
#include "util/library/bidi.h"
#include "util/library/tempo.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace fc::screens {

using l10n::AppLocalizations;

namespace {

QString trimmed(const std::optional<std::string>& text)
{
    // Text of nothing but spaces becomes empty too, so nowHeadlineOf shows no artist line for it
    // and does not place the swap button there.
    return text ? QString::fromStdString(*text).trimmed() : QString();
}

bool isBreak(const protocol::QueueItem& item)
{
    return item.kind() == protocol::QueueItemKind::spacer;
}

QString leftText(std::int64_t remainingMs)
{
    return audio::formatClock(Millis(remainingMs)) + QLatin1Char(' ') + AppLocalizations::nowLeftCaption();
}

// A cubic Bézier curve from (0, 0) to (1, 1) with control points (x1, y1) and (x2, y2), solved for x.
double cubicBezier(double x1, double y1, double x2, double y2, double t)
{
    if (t <= 0)
        return 0;
    if (t >= 1)
        return 1;
    const auto at = [](double a, double b, double s) {
        const double u = 1 - s;
        return 3 * u * u * s * a + 3 * u * s * s * b + s * s * s;
    };
    // Halves the range of the curve parameter s until x(s) meets t, then returns y(s). This needs
    // x to rise with s, which holds while x1 and x2 lie within 0..1. For ease-in-out at t = 0.5
    // the first guess s = 0.5 already gives x = 0.1575 + 0.2175 + 0.125 = 0.5, and y is 0.5 as
    // well.
    double lo = 0, hi = 1, s = t;
    for (int i = 0; i < 40; ++i) {
        s = (lo + hi) / 2;
        if (at(x1, x2, s) < t)
            lo = s;
        else
            hi = s;
    }
    return at(y1, y2, s);
}

} // namespace

NowLayout nowLayoutOf(double width, double height, double textScale)
{
    // The two flags are independent: with a width of 400 and a text scale of 1, a height of 600 is
    // both compact and filled, while 500 is compact and scrolls.
    return {.compact = height < 680 || width < 340, .fill = height >= 520 && textScale <= 1.35};
}

NowHeaderLine nowHeaderLineOf(const AudioDevice& device, bool somethingPlays)
{
    using Icon = NowHeaderLine::Icon;
    // The order decides when several states hold at once: a lost device wins over reconnecting,
    // and both win over playing here. The last line dereferences masterName, so the test for a
    // missing name has to stay before it.
    if (device.lost)
        return {Icon::castOutlined, AppLocalizations::nowNoAudioDevice()};
    if (device.reconnecting)
        return {Icon::sync, audioReconnectingText(device.masterName)};
    if (device.selfPlaying)
        return {Icon::speaker, somethingPlays ? AppLocalizations::nowPlayingHere() : AppLocalizations::nowAudioHere()};
    if (!device.masterName)
        return {Icon::castOutlined, AppLocalizations::nowNoAudioDevice()};
    return {Icon::cast, somethingPlays ? AppLocalizations::nowAudioOn(*device.masterName)
                                       : AppLocalizations::nowAudioOnIdle(*device.masterName)};
}

bool nowHeaderShowsPill(const AudioDevice& device, bool socialRunning)
{
    return socialRunning && !device.lost && !device.reconnecting;
}

bool nowMayTakeAudio(const protocol::Room* room, const std::optional<std::string>& ownConnId)
{
    if (!room)
        return false;
    const AudioSituation situation = audioSituationOf(*room, ownConnId);
    if (!situation.selfMember)
        return false;
    // The test for a missing own id has to come before the comparison that dereferences it.
    return !situation.masterMember || !ownConnId || situation.masterMember->connId() != *ownConnId;
}

std::vector<NowMenuAction> nowMenuActions(bool mayTakeAudio)
{
    if (mayTakeAudio)
        return {NowMenuAction::playHere, NowMenuAction::stage};
    return {NowMenuAction::stage};
}

NowHeadlineModel nowHeadlineOf(const protocol::QueueItem& item, bool lost)
{
    NowHeadlineModel model;
    model.itemId = item.id();
    // A break leaves here with the default swap place, so it never gets a swap button.
    if (isBreak(item)) {
        model.headline = audio::isClapBreak(&item) ? AppLocalizations::stageClapBreak() : AppLocalizations::stageBreak();
        return model;
    }
    const QString title = item.track() ? QString::fromStdString(item.track()->title()) : QString();
    const std::optional<QString> dance = danceNameFor(item);
    // With a dance name the song title moves to its own line. Without one the title is the
    // headline and model.title stays empty, so it is not shown twice.
    model.headline = dance ? *dance : title;
    if (dance)
        model.title = title;
    // An item of a round leaves the artist out, which also moves the swap button: a random pick
    // without a dance name then carries it on the headline.
    const bool inRound = item.roundInstanceId() && !item.roundInstanceId()->empty();
    if (!inRound && item.track())
        model.artist = trimmed(item.track()->artist());
    model.randomPick = item.randomSource() != nullptr;
    if (model.randomPick) {
        // Losing the device only disables the button; its place is still chosen, from the first
        // filled line in the order title, artist, headline.
        model.swapEnabled = !lost;
        model.swap = !model.title.isEmpty()    ? NowHeadlineModel::SwapPlace::title
                     : !model.artist.isEmpty() ? NowHeadlineModel::SwapPlace::artist
                                               : NowHeadlineModel::SwapPlace::headline;
    }
    return model;
}

std::optional<QString> nowPlanLineOf(const protocol::Room& room, const protocol::QueueItem& item,
                                     std::optional<std::int64_t> durationMs, std::int64_t positionSec, double speed)
{
    const std::optional<audio::PlanPlace> place = audio::planPlaceOf(item, room.queue());
    if (!place || place->kind != audio::PlanPlaceKind::round)
        return std::nullopt;
    QStringList parts;
    if (place->heatName)
        parts << isolatedRun(*place->heatName);
    parts << isolatedRun(place->name.value_or(AppLocalizations::nowRound()));
    // Position and count appear only together, and the time left only when planTimeLeft yields
    // one, so the line can shrink to the round's name alone.
    if (place->position && place->count)
        parts << AppLocalizations::nowPlanPosition(*place->position, *place->count);
    if (const std::optional<Millis> left = audio::planTimeLeft(room, item, durationMs, Millis(positionSec * 1000), speed))
        parts << AppLocalizations::nowPlanTimeLeft(audio::formatClock(*left));
    return parts.join(QStringLiteral(" \u00b7 "));
}

bool nowPreviewApplies(const NowClockPreview& preview, const std::optional<std::string>& activeId)
{
    // A preview without an item id, or with no active item, does not apply, so a drag begun on one
    // song cannot move the next song's clock.
    return preview.fraction && preview.itemId && activeId && *preview.itemId == *activeId;
}

NowClockModel nowClockOf(Millis position, std::optional<Millis> duration, const protocol::QueueItem* item, bool clapListening,
                         bool canControlTransport, const NowClockPreview& preview)
{
    NowClockModel model;
    if (!item)
        return model;
    if (audio::isClapBreak(item)) {
        model.kind = NowClockModel::Kind::clap;
        model.listening = clapListening;
        return model;
    }
    model.kind = NowClockModel::Kind::countdown;
    std::int64_t length = 0;
    // A duration passed in wins even when it is zero; the entry's own length is used only when
    // there is none. A length of zero or less ends as 0, which shows "--:--" and disables the
    // rail.
    if (duration)
        length = duration->count();
    else if (isBreak(*item))
        length = item->spacer() ? item->spacer()->durationMs() : 0;
    else if (item->track())
        length = item->track()->durationMs().value_or(0);
    length = std::max<std::int64_t>(0, length);
    const bool previewing = nowPreviewApplies(preview, item->id());
    // While dragging, the clock follows the preview instead of the player: a fraction of 0.25 on
    // 200000 ms shows 50000 and leaves 150000.
    const std::int64_t shown = previewing ? std::llround(*preview.fraction * double(length)) : position.count();
    const std::int64_t remaining = shown >= length ? 0 : length - shown;
    model.lengthMs = length;
    model.shownMs = shown;
    model.remainingMs = remaining;
    const QString none = QStringLiteral("--:--");
    model.countdown = length > 0 ? audio::formatClock(Millis(remaining)) : none;
    model.railValue = previewing ? *preview.fraction
                      : length > 0 ? std::clamp(double(position.count()) / double(length), 0.0, 1.0)
                                   : 0.0;
    model.railEnabled = canControlTransport && length > 0;
    model.dragging = previewing;
    const std::int64_t step = kNowNudge.count();
    // The three texts are the time left now, after a nudge forward and after a nudge back, kept
    // within 0 and the length. With 10 s left of 200 s they read 10 s, 0 s and 25 s.
    model.currentText = length > 0 ? leftText(remaining) : none;
    model.upText = length > 0 ? leftText(remaining <= step ? 0 : remaining - step) : none;
    model.downText = length > 0 ? leftText(std::min(remaining + step, length)) : none;
    return model;
}

std::optional<std::int64_t> nowCommitSeekMs(double fraction, std::int64_t lengthMs, const std::optional<std::string>& previewItemId,
                                            const std::optional<std::string>& activeId)
{
    // A commit without a bound item id always seeks; a bound one needs the same active item, and
    // no active item counts as different.
    if (previewItemId && previewItemId != activeId)
        return std::nullopt;
    return std::llround(std::clamp(fraction, 0.0, 1.0) * double(lengthMs));
}

std::int64_t nowNudgeSeekMs(Millis position, Millis delta, std::int64_t lengthMs)
{
    // The upper bound is raised to at least 0 because std::clamp needs ordered bounds. At 5 s a
    // nudge of -15 s lands on 0; at 175 s of 180 s a nudge of +15 s lands on 180 s.
    return std::clamp<std::int64_t>(position.count() + delta.count(), 0, std::max<std::int64_t>(0, lengthMs));
}

double nowRailFraction(double x, double width)
{
    // Written as a negation so that a NaN width also gives 0.
    if (!(width > 0))
        return 0;
    return std::clamp(x / width, 0.0, 1.0);
}

double nowThumbLeft(double value, double width, double diameter)
{
    const double half = diameter / 2;
    // The thumb is centred on the value and may hang over each end by half its diameter: 20 wide
    // on a rail of 200, its left edge runs from -10 to 190. The inner max keeps the bounds ordered
    // if the width is negative.
    return std::clamp(value * width - half, -half, std::max(-half, width - half));
}

NowTempoModel nowTempoOf(double speed, const protocol::QueueItem* item, audio::PlaybackSupport support, bool lost)
{
    NowTempoModel model;
    if (!item || isBreak(*item) || lost)
        return model;
    model.visible = true;
    model.canChange = speedAdjustable(item, support);
    const std::optional<double> bpm = effectiveBpm(item->track().get(), speed);
    model.hasTempo = bpm.has_value();
    const QString multiplier = formatSpeedMultiplier(speed);
    model.readout = bpm ? bidiIsolateValue(int(std::lround(*bpm))) : multiplier;
    model.slowerLabel = bpm ? AppLocalizations::nowBpmSlower() : AppLocalizations::nowPercentSlower();
    model.fasterLabel = bpm ? AppLocalizations::nowBpmFaster() : AppLocalizations::nowPercentFaster();
    // The limits lie just inside 0.7 and 1.3, so a speed that misses the end by a tiny rounding
    // error still counts as having reached it: 1.2999999 already disables the faster button.
    model.slowerEnabled = model.canChange && speed > kNowBottomLimit;
    model.fasterEnabled = model.canChange && speed < kNowTopLimit;
    // With a known bpm the readout is the rounded bpm and the multiplier moves here; without one
    // the multiplier is the readout and this holds the reset text.
    model.offLabel = bpm ? multiplier : AppLocalizations::tempoReset();
    const QString detail = bpm && speed != 1.0 ? multiplier : AppLocalizations::tempoTempoLabel();
    model.semanticsLabel = AppLocalizations::nowTempoSemantics(model.readout, detail);
    if (model.canChange)
        model.semanticsHint = AppLocalizations::tempoDoubleTapReset();
    return model;
}

NowTransportModel nowTransportOf(bool playing, bool canControlTransport, bool isBreakItem, bool fillerActive, bool lost)
{
    NowTransportModel model;
    // A lost device stops the controls from acting but does not change the playing flag, which
    // depends on the right to control.
    model.acts = canControlTransport && !lost;
    model.playing = playing && canControlTransport;
    model.nextLabel = !isBreakItem   ? AppLocalizations::transportNext()
                      : fillerActive ? AppLocalizations::breakFadeToNext()
                                     : AppLocalizations::breakSkip();
    return model;
}

NowUpNextModel nowUpNextOf(const audio::UpNextPreview& preview)
{
    NowUpNextModel model;
    const QString dot = QStringLiteral(" \u00b7 ");
    switch (preview.kind) {
    case audio::UpNextKind::none:
        return model;
    case audio::UpNextKind::randomPick:
        model.visible = true;
        model.text = AppLocalizations::upNextRandomPick();
        if (preview.poolLabel && !preview.poolLabel->isEmpty())
            model.text += dot + isolatedRun(*preview.poolLabel);
        return model;
    case audio::UpNextKind::items:
        break;
    }
    model.visible = true;
    const protocol::Ptr<protocol::QueueItem> first = preview.items.empty() ? nullptr : preview.items.front();
    if (!first)
        return model;
    // Breaks return before the random source is looked at, so swapItemId stays empty for them.
    if (isBreak(*first)) {
        model.text = audio::isClapBreak(first.get()) ? AppLocalizations::stageClapBreak() : AppLocalizations::stageBreak();
        return model;
    }
    const QString title = first->track() ? QString::fromStdString(first->track()->title()) : QString();
    if (const std::optional<QString> dance = danceNameFor(*first))
        model.text = title.isEmpty() ? *dance : isolatedRun(*dance) + dot + isolatedRun(title);
    else
        model.text = title;
    if (first->randomSource())
        model.swapItemId = first->id();
    return model;
}

GlowOrb glowOrbOf(double width, double height)
{
    const QPointF center(width / 2, 0.24 * height);
    // The radius is 1.25 times the centre's distance to the nearer of the left and top edges, at
    // most 0.62 of the width. A box of 400 by 800 gives min(240, 248) = 240; one of 200 by 800
    // gives min(125, 124) = 124.
    const double radius = std::min(1.25 * std::min(width / 2, 0.24 * height), 0.62 * width);
    return {center, radius};
}

double nowEaseInOut(double t) { return cubicBezier(0.42, 0, 0.58, 1, t); }
double nowEaseIn(double t) { return cubicBezier(0.42, 0, 1, 1, t); }
double nowEaseOut(double t) { return cubicBezier(0, 0, 0.58, 1, t); }

double nowInterval(double t, double begin, double end)
{
    // With begin equal to end one of the two tests catches every ordinary t, so the division never
    // meets a zero span.
    if (t <= begin)
        return 0;
    if (t >= end)
        return 1;
    return (t - begin) / (end - begin);
}

double nowHeadlineInOpacity(double t)
{
    return nowEaseOut(nowInterval(t, 0.15, 0.4));
}

double nowHeadlineOutOpacity(double t)
{
    // The outgoing headline runs its animation backwards: its value falls from 1 as the switch goes on.
    return nowEaseIn(nowInterval(1 - t, 0.75, 1.0));
}

// ---- swaps ----

bool SwapsInFlight::inFlight(const std::string& itemId, Millis now) const
{
    // The limit itself no longer counts: after 4999 ms the swap is in flight, after 5000 ms it is
    // not. Expired records stay in the list until sent or follow removes them.
    return std::any_of(m_pending.begin(), m_pending.end(),
                       [&](const Pending& p) { return p.itemId == itemId && now - p.at < kSwapAnswerLimit; });
}

void SwapsInFlight::sent(const std::string& itemId, std::optional<std::string> songId, Millis now)
{
    // Dropping the older record keeps at most one per entry, so the wait and the song to compare
    // with belong to the latest request.
    std::erase_if(m_pending, [&](const Pending& p) { return p.itemId == itemId; });
    m_pending.push_back({itemId, std::move(songId), now});
}

void SwapsInFlight::follow(const protocol::Room* room)
{
    std::erase_if(m_pending, [room](const Pending& p) {
        if (!room)
            return true;
        const auto& queue = room->queue();
        const auto entry = std::find_if(queue.begin(), queue.end(), [&](const auto& item) { return item->id() == p.itemId; });
        if (entry == queue.end())
            return true;
        // The id has to be formed just as songIdOf in now_tab_parts.cpp forms it, or the first
        // room to arrive would end every wait. Room changes that leave the entry's song alone keep
        // the record, and so does a swap that draws the same song again; then only the time limit
        // frees the button.
        const std::optional<std::string> song = (*entry)->track() ? std::optional((*entry)->track()->id()) : std::nullopt;
        return song != p.songId;
    });
}

} // namespace fc::screens
