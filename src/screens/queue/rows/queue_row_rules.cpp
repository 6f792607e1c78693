/*
 * Turns queue entries, width tiers and row plans into plain values: feature flags, texts, menu
 * entries, swipe outcomes and a drag transform. The row functions are stateless and read what they
 * are handed; RowRevealState and SwipeTracker keep state between events. A swipe begins with
 * press(), which takes rules such as swipeRulesFor() returns, goes on through move() and ends in
 * release() or cancel(). Within it, kindFor() maps the signed travel to an action, so the offset,
 * the hint and the outcome agree on which directions count.
 */
#include "screens/queue/rows/queue_row_rules.h"

#include "l10n/app_localizations.h"
#include "ui/components/component_rules.h"
#include "ui/components/icons.h"
#include "ui/plan/filler_pick.h"
#include "util/library/bidi.h"
#include "util/library/track_ext.h"
#include "util/queue_durations.h"

#include <algorithm>
#include <cmath>

namespace fc::screens {

using l10n::AppLocalizations;
using protocol::QueueItem;

namespace {

const QString kDot = QStringLiteral(" \u00b7 ");

// Treats an absent text and an empty one alike, so an id stored as "" does not count as music in
// breakPillText().
bool nonEmpty(const std::optional<std::string>& text) { return text && !text->empty(); }

QString textOf(const std::optional<std::string>& text) { return text ? QString::fromStdString(*text) : QString(); }

} // namespace

SongRowFeatures songRowFeatures(const ui::QueueRowLayout& layout, const protocol::Track* track, bool isActive, bool isOwnItem)
{
    SongRowFeatures features;
    // There is no default case: a tier added without its own case would keep the placement `none`.
    switch (layout.tier) {
    case ui::QueueRowTier::compact: features.tempo = QueueTempoPlacement::none; break;
    case ui::QueueRowTier::regular: features.tempo = QueueTempoPlacement::inlineText; break;
    case ui::QueueRowTier::full: features.tempo = QueueTempoPlacement::column; break;
    }
    features.adderMark = layout.tier == ui::QueueRowTier::full && !isOwnItem;
    features.inlineRemove = layout.showsExtraAction();
    // The null check has to come before source(), since an entry can arrive without its song.
    features.sourceDot = !isActive && track && track->source() != "upload";
    features.tapStarts = !isActive;
    return features;
}

QString songRowTitle(const QueueItem& item)
{
    return item.track() ? QString::fromStdString(item.track()->title()) : AppLocalizations::queueSongUnavailable();
}

QString QueueRowMeta::numbers() const
{
    QStringList parts;
    if (!tempo.isEmpty())
        parts << tempo;
    if (!time.isEmpty())
        parts << time;
    return parts.join(QStringLiteral("  "));
}

QString QueueRowMeta::text() const
{
    // Each name is isolated so that a right-to-left one cannot reorder the dot or its neighbour. A
    // single name has no neighbour here and is returned as it is.
    if (!folder.isEmpty() && !artist.isEmpty())
        return isolatedRun(folder) + kDot + isolatedRun(artist);
    return folder.isEmpty() ? artist : folder;
}

QueueRowMeta queueRowMeta(const QueueItem& item, QueueTempoPlacement tempo)
{
    QueueRowMeta meta;
    meta.folder = textOf(item.folderName());
    // Set before the early return below, so an entry without its song still reports the column
    // layout along with its folder.
    meta.columns = tempo == QueueTempoPlacement::column;
    const protocol::Ptr<protocol::Track>& track = item.track();
    if (!track)
        return meta;
    meta.artist = textOf(track->artist());
    // The tempo is rounded to a whole number, halves away from zero: 127.5 becomes 128.
    if (tempo != QueueTempoPlacement::none)
        if (const auto bpm = TrackCommon::sourceBpm(*track))
            meta.tempo = bidiIsolateValue(int(std::lround(*bpm)));
    if (const auto& length = track->durationMs())
        meta.time = formatDuration(*length);
    return meta;
}

std::vector<QueueRowMenuEntry> songRowMenu(const QueueRowActions& actions)
{
    std::vector<QueueRowMenuEntry> entries;
    // An optional entry is offered exactly when its callback is set. Settings and remove are added
    // without that check, so the caller has to supply both callbacks.
    if (actions.onPlayNext)
        entries.push_back({ui::icons::kQueuePlayNext, AppLocalizations::queuePlayNext(), actions.onPlayNext});
    if (actions.onReroll)
        entries.push_back({ui::icons::kShuffle, AppLocalizations::queueSwapSong(), actions.onReroll});
    entries.push_back({ui::icons::kTune, AppLocalizations::queueSongSettings(), actions.onEditSettings});
    entries.push_back({ui::icons::kClose, AppLocalizations::queueRemove(), actions.onRemove});
    return entries;
}

std::vector<QueueRowMenuEntry> breakRowMenu(const QueueRowActions& actions)
{
    return {{ui::icons::kTune, AppLocalizations::queueBreakSettings(), actions.onEditSettings},
            {ui::icons::kClose, AppLocalizations::queueRemove(), actions.onRemove}};
}

BreakPillText breakPillText(const QueueItem& item, bool isActive, const protocol::QueueDefaults* defaults,
                            const protocol::Ptr<protocol::Library>& library, const protocol::PtrList<protocol::Playlist>& playlists)
{
    BreakPillText pill;
    const protocol::Ptr<protocol::QueueItemSpacer>& spacer = item.spacer();
    // A break without a spacer reads as length 0 and, through the mode below, as filler; it gets
    // the timed text.
    const std::int64_t length = spacer ? spacer->durationMs() : 0;
    // Absent mode (or record) reads as filler for the music part.
    const protocol::SpacerMode mode = spacer && spacer->mode() ? *spacer->mode() : protocol::SpacerMode::filler;
    const bool clap = mode == protocol::SpacerMode::clap;
    if (clap && length < 1)
        pill.main = AppLocalizations::queueClapBreak();
    else if (clap)
        pill.main = AppLocalizations::queueBreakClapMax(formatDuration(length));
    else
        pill.main = AppLocalizations::queueBreakTimed(formatDuration(length));
    // Being active outranks the mode: a clap break that is playing shows the equalizer, not the
    // hand.
    pill.glyph = isActive ? BreakGlyph::equalizer : clap ? BreakGlyph::raisedHand : BreakGlyph::timer;

    const std::int64_t beeps = spacer && spacer->countInBeeps() ? *spacer->countInBeeps() : 0;
    if (beeps >= 1)
        pill.beeps = kDot + QString::number(beeps) + QStringLiteral("\u266a");

    if (mode != protocol::SpacerMode::filler)
        return pill;
    // An entry with music of its own never borrows the room's, even when its own names nothing.
    const bool own = nonEmpty(item.fillerTrackId()) || nonEmpty(item.fillerPlaylistId()) || nonEmpty(item.fillerFolderId());
    ui::FillerPick pick = ui::FillerNone{};
    if (own)
        pick = ui::resolveFillerFromIds(library, playlists, item.fillerFolderId(), item.fillerPlaylistId(), item.fillerTrackId());
    else if (defaults)
        pick = ui::resolveFillerFromIds(library, playlists, defaults->fillerFolderId(), defaults->fillerPlaylistId(),
                                        defaults->fillerTrackId());
    // A track or playlist pick may carry a null object. It then matches none of the branches, and
    // the pill has no music part.
    if (const auto* track = std::get_if<ui::FillerTrack>(&pick); track && track->track)
        pill.music = kDot + isolatedRun(ui::layoutLine(QString::fromStdString(track->track->title())));
    else if (const auto* playlist = std::get_if<ui::FillerPlaylist>(&pick); playlist && playlist->playlist)
        pill.music = kDot + AppLocalizations::queueBreakFillerFrom(QString::fromStdString(playlist->playlist->name()));
    else if (const auto* folder = std::get_if<ui::FillerFolder>(&pick))
        pill.music = kDot + AppLocalizations::queueBreakFillerFrom(folder->name);
    return pill;
}

QString queueRowAccessibleName(const QString& title, bool isActive)
{
    return isActive ? AppLocalizations::queueRowNowPlaying(title) : AppLocalizations::queueRowStartHere(title);
}

// ---- reveal -------------------------------------------------------------------------------------------

RowRevealState::RowRevealState(Scheduler& scheduler, std::function<void()> onChange)
    : m_scheduler(scheduler)
    , m_onChange(std::move(onChange))
{
}

RowRevealState::~RowRevealState() = default;

// Stores the flag before calling back, so onChange already sees the new revealed(). It also runs
// when revealed() itself stays the same, for example when the mouse enters a row that has focus.
void RowRevealState::set(bool& flag, bool value)
{
    if (flag == value)
        return;
    flag = value;
    if (m_onChange)
        m_onChange();
}

void RowRevealState::setHovered(bool hovered) { set(m_hovered, hovered); }

void RowRevealState::setFocused(bool focused) { set(m_focused, focused); }

void RowRevealState::revealForTouch()
{
    // Each touch restarts the full time: touches at 0 and 3000 ms keep the actions shown until
    // 7000 ms, not 4000.
    m_touchTimer.reset();
    m_touchRevealed = false; // so that set() reports even a renewed reveal
    m_touchTimer = m_scheduler.singleShot(kTouchReveal, [this] {
        m_touchTimer.reset();
        set(m_touchRevealed, false);
    });
    set(m_touchRevealed, true);
}

// ---- swipe ---------------------------------------------------------------------------------------------

SwipeRules swipeRulesFor(const QueueRowPlan& plan)
{
    // With both directions off, press() declines at once and the row does not move.
    if (plan.active || !plan.showsRow || plan.hidden)
        return {};
    return {.towardEnd = plan.swipeToPlayNext && !plan.isBreak, .towardStart = plan.swipeToRemove};
}

void SwipeTracker::press(QPointF at, std::uint64_t timestampMs, SwipeRules rules, bool rightToLeft)
{
    // Every field is set anew, so a press starts cleanly even if the previous gesture was not
    // ended.
    m_phase = rules.any() ? Phase::pending : Phase::declined;
    m_rules = rules;
    m_rtl = rightToLeft;
    m_start = at;
    m_dx = 0;
    m_samples.clear();
    // The press is the first sample; release() relies on it to have at least two.
    m_samples.push_back({at.x(), at.y(), timestampMs});
}

std::optional<SwipeHintKind> SwipeTracker::kindFor(double dx) const
{
    if (dx == 0)
        return std::nullopt;
    // Mirrored layouts flip the sign: a dx of -30 is toward the start (remove) left to right, but
    // toward the end (play next) right to left.
    const bool towardEnd = m_rtl ? dx < 0 : dx > 0;
    if (towardEnd)
        return m_rules.towardEnd ? std::optional(SwipeHintKind::playNext) : std::nullopt;
    return m_rules.towardStart ? std::optional(SwipeHintKind::remove) : std::nullopt;
}

SwipeTracker::Phase SwipeTracker::move(QPointF at, std::uint64_t timestampMs, double slop)
{
    // Declining lasts for the rest of the gesture: later moves cannot turn it into a swipe.
    if (m_phase == Phase::idle || m_phase == Phase::declined)
        return m_phase;
    m_samples.push_back({at.x(), at.y(), timestampMs});
    const double dx = at.x() - m_start.x();
    const double dy = at.y() - m_start.y();
    if (m_phase == Phase::pending) {
        // Either axis can end the wait. With a slop of 18, a travel of (10, 17) stays pending,
        // (20, 19) becomes a swipe if its direction is allowed, and (18, 18) declines because a
        // tie is not sideways.
        if (std::abs(dx) < slop && std::abs(dy) < slop)
            return m_phase;
        // Mostly sideways and in a direction this row allows, else it is someone else's gesture.
        if (std::abs(dx) <= std::abs(dy) || !kindFor(dx)) {
            m_phase = Phase::declined;
            return m_phase;
        }
        m_phase = Phase::swiping;
    }
    m_dx = dx;
    return m_phase;
}

double SwipeTracker::offset() const
{
    if (m_phase != Phase::swiping)
        return 0;
    // A swipe may turn back past its start into a direction that is not allowed; the content then
    // rests at 0 while the phase stays swiping.
    return kindFor(m_dx) ? m_dx : 0.0;
}

std::optional<SwipeHintKind> SwipeTracker::hint() const { return kindFor(offset()); }

double SwipeTracker::velocity() const
{
    if (m_samples.size() < 2)
        return 0;
    const Sample& last = m_samples.back();
    const Sample* first = &m_samples.front();
    // Samples are in time order, so the first match is the oldest within 100 ms of the last. With
    // x = 0, 10, 80, 100 at t = 0, 50, 120, 140, the one at 50 is taken: 90 px in 90 ms, or 1000
    // px/s. The times are unsigned and must not run backwards.
    for (const Sample& sample : m_samples)
        if (last.t - sample.t <= 100) {
            first = &sample;
            break;
        }
    // A lone recent sample or two equal timestamps give no time span to divide by.
    if (first == &last || last.t == first->t)
        return 0;
    return (last.x - first->x) * 1000.0 / double(last.t - first->t);
}

SwipeTracker::Outcome SwipeTracker::release(QPointF at, std::uint64_t timestampMs, double width)
{
    Outcome outcome;
    // A release while still pending yields no action, however far away it lands; only move() can
    // start a swipe.
    if (m_phase == Phase::swiping) {
        m_samples.push_back({at.x(), at.y(), timestampMs});
        m_dx = at.x() - m_start.x();
        const std::optional<SwipeHintKind> kind = kindFor(m_dx);
        const double vx = velocity();
        const Sample& last = m_samples.back();
        const Sample& prev = m_samples[m_samples.size() - 2];
        const double vy = last.t > prev.t ? (last.y - prev.y) * 1000.0 / double(last.t - prev.t) : 0.0;
        // At a width of 300, a travel of 120 px is enough by itself. A travel of 60 px needs the
        // fling: 800 px/s counts, -800 does not, as it flicks back. A width of 0 would make any
        // travel far, hence the check.
        const bool far = width > 0 && std::abs(m_dx) >= kSwipeThreshold * width;
        // A fling counts in the direction of the travel only, and only when it is mostly sideways.
        const bool flung = std::abs(vx) >= kSwipeFlingVelocity && std::abs(vx) > std::abs(vy) && (vx > 0) == (m_dx > 0);
        if (kind && (far || flung))
            outcome.action = kind;
    }
    // Runs for every phase, so the tracker is idle and offset() is 0 once the outcome is returned.
    cancel();
    return outcome;
}

void SwipeTracker::cancel()
{
    m_phase = Phase::idle;
    m_dx = 0;
    m_samples.clear();
}

// ---- lift -----------------------------------------------------------------------------------------------

double easeOutBack(double t)
{
    // Clamping keeps the curve's ends at 0 and 1. In between it overshoots, peaking at about 1.1
    // near t = 0.58, so callers must not assume a result within 0…1.
    t = std::clamp(t, 0.0, 1.0);
    constexpr double c1 = 1.70158;
    constexpr double c3 = c1 + 1;
    return 1 + c3 * std::pow(t - 1, 3) + c1 * std::pow(t - 1, 2);
}

LiftTransform liftProxyTransform(double value)
{
    // The overshoot carries into the look: at the peak the row rises about 2.2 px at scale 1.0385,
    // then settles at 2 px and 1.035.
    const double t = easeOutBack(value);
    return {.t = t, .rise = 2 * t, .scale = 1 + 0.035 * t};
}

} // namespace fc::screens
