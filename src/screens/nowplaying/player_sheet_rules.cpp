/*
 * Works out, without widgets, what the mini bar and the player sheet show and how they react to a
 * press. The functions here compute from their arguments alone; state lives only in the fling
 * tracker, which runs from press through moves to release or cancel, and in the cover flight
 * machine, which moves from waiting to flying to landed and never back. Sizes are settled in two
 * passes: a first cover side from the space, then a fitted one once the height of the other
 * content is known.
 */
#include "screens/nowplaying/player_sheet_rules.h"

#include "l10n/app_localizations.h"
#include "screens/nowplaying/now_playing_rules.h"
#include "screens/nowplaying/readout_rules.h"
#include "ui/theme/motion.h"
#include "util/library/bidi.h"
#include "util/library/tempo.h"

#include <algorithm>
#include <cmath>

namespace fc::screens {

using l10n::AppLocalizations;

// ---- mini bar ---------------------------------------------------------------------------------------

QString phoneMiniSubtitle(const protocol::QueueItem& item, const protocol::Track* song, double speed)
{
    QStringList parts;
    if (std::optional<QString> dance = playbackDance(item))
        parts << *dance;
    if (song && song->artist()) {
        const QString artist = QString::fromStdString(*song->artist()).trimmed();
        // At this point the list holds at most the dance, so an artist equal to it but for case is
        // dropped instead of being shown twice.
        const bool repeats = std::any_of(parts.begin(), parts.end(), [&](const QString& part) {
            return part.compare(artist, Qt::CaseInsensitive) == 0;
        });
        if (!artist.isEmpty() && !repeats)
            parts << artist;
    }
    if (std::optional<double> bpm = effectiveBpm(song, speed))
        parts << bidiIsolateValue(static_cast<int>(std::lround(*bpm)));
    // The source label stands in only when dance, artist and tempo all gave nothing; without a
    // song too, the result is an empty string.
    if (parts.isEmpty() && song) {
        const std::optional<StreamingPillSpec> pill = sourcePillFor(song);
        parts << (pill ? pill->label : AppLocalizations::miniUploadedAudio());
    }
    // The dance and the artist are each one directional run (the tempo is isolated already).
    for (QString& part : parts)
        part = isolatedRun(part);
    return parts.join(QStringLiteral(" \u00b7 "));
}

MiniProgressLook miniProgressLookOf(Millis position, const std::optional<Millis>& duration, const protocol::Track* song,
                                    bool loading, bool playing)
{
    MiniProgressLook look;
    // Loading returns early, so the fraction stays 0 and no percentage is set.
    if (loading) {
        look.indeterminate = true;
        look.accessibleName = AppLocalizations::miniTrackLoading();
        return look;
    }
    Millis total{0};
    if (duration)
        total = *duration;
    else if (song && song->durationMs())
        total = Millis(*song->durationMs());
    total = std::max(total, Millis{0});
    // A zero total skips the division and leaves the bar empty. 60000 ms of 185000 ms gives about
    // 0.324, read out as 32.
    if (total > Millis{0}) {
        const Millis shown = std::clamp(position, Millis{0}, total);
        look.fraction = double(shown.count()) / double(total.count());
    }
    look.accent = playing;
    look.accessibleName = AppLocalizations::miniPlaybackProgress(barClockText(position), barClockText(total));
    look.accessibleValue = static_cast<int>(std::lround(look.fraction * 100));
    return look;
}

bool FlingTracker::Release::opensPlayer() const
{
    return !dragged || flingOpensPlayer(velocity);
}

void FlingTracker::press(double y, quint64 at)
{
    m_tracking = true;
    m_dragged = false;
    m_pressY = y;
    // Starting with one sample keeps the list non-empty while tracking, which the release relies
    // on when it reads the last one.
    m_samples.assign(1, Sample{y, at});
}

void FlingTracker::move(double y, quint64 at)
{
    if (!m_tracking)
        return;
    // Once set, the flag stays for the whole press, so a finger that returns to its start still
    // counts as dragging.
    if (std::abs(y - m_pressY) >= kSlop)
        m_dragged = true;
    m_samples.push_back({y, at});
    // Only the last stretch counts at the release; a long drag keeps a bounded tail.
    if (m_samples.size() > kKeptSamples)
        m_samples.erase(m_samples.begin(), m_samples.end() - kKeptSamples);
}

std::optional<FlingTracker::Release> FlingTracker::release(double y, quint64 at)
{
    if (!m_tracking)
        return std::nullopt;
    m_tracking = false;
    Release result;
    result.dragged = m_dragged || std::abs(y - m_pressY) >= kSlop;
    const Sample last = m_samples.back();
    // The order of the two tests matters: the times are unsigned, so a release stamped before the
    // last sample would wrap round to a huge difference.
    if (at < last.at || at - last.at >= quint64(kRestMs)) {
        // The finger had stopped before it let go.
        result.velocity = 0.0;
        return result;
    }
    // The oldest sample within the horizon before the release.
    const Sample* from = nullptr;
    // Samples stand in order of arrival, so the first match is the oldest. From y 300 to 260 in 50
    // ms gives -800 px/s, an upward fling.
    for (const Sample& s : m_samples) {
        if (at - s.at <= quint64(kHorizonMs)) {
            from = &s;
            break;
        }
    }
    // With no time between the two points the velocity stays empty, which also avoids dividing by
    // zero.
    if (from && at > from->at)
        result.velocity = (y - from->y) * 1000.0 / double(at - from->at);
    m_samples.clear();
    return result;
}

void FlingTracker::cancel()
{
    m_tracking = false;
    m_samples.clear();
}

// ---- sheet ------------------------------------------------------------------------------------------

double sheetCoverSide(double availableWidth, double availableHeight)
{
    // For 360 by 640 the width allows 328 and the height 268.8, so the side is 268.8; the outer
    // bound turns a width under 32 into 0.
    return std::max(0.0, std::min(availableWidth - 32, std::max(0.42 * availableHeight, 96.0)));
}

double sheetFittedCoverSide(double side, double restHeight, double areaHeight)
{
    // With a side of 268.8 and an area of 640, a rest of 420 leaves 220; a rest of 600 would leave
    // 40, so the floor of 96 holds. A side already under 96 is its own floor.
    return std::max(0.0, std::min(side, std::max(areaHeight - restHeight, std::min(side, 96.0))));
}

double sheetBreakBoxHeight(double coverSide)
{
    return std::min(coverSide, kSheetBreakBoxMaxHeight);
}

std::optional<int> bpmBadgeValue(const protocol::Track* song, double speed)
{
    const std::optional<double> bpm = effectiveBpm(song, speed);
    if (!bpm)
        return std::nullopt;
    return static_cast<int>(std::lround(*bpm));
}

// ---- cover flight -----------------------------------------------------------------------------------

QRectF coverFlightRect(const QRectF& start, const QRectF& target, double animationValue)
{
    const double t = ui::ease(ui::Easing::easeOutCubic, std::clamp(animationValue, 0.0, 1.0));
    auto lerp = [t](double a, double b) { return a + (b - a) * t; };
    // Moving the four edges separately changes place and size together: at an eased value of 0.5,
    // each edge is halfway.
    const double left = lerp(start.left(), target.left());
    const double top = lerp(start.top(), target.top());
    const double right = lerp(start.right(), target.right());
    const double bottom = lerp(start.bottom(), target.bottom());
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

CoverFlightMachine CoverFlightMachine::start(bool hasStartRect)
{
    return {hasStartRect ? CoverFlightState::waiting : CoverFlightState::resting};
}

void CoverFlightMachine::launch(bool mounted, bool hasAnimation, bool animationCompleted, bool targetHasSize)
{
    // Only the first launch counts; a repeated call cannot restart a flight or hide artwork that
    // already shows.
    if (state != CoverFlightState::waiting)
        return;
    state = mounted && hasAnimation && !animationCompleted && targetHasSize ? CoverFlightState::flying
                                                                           : CoverFlightState::landed;
}

void CoverFlightMachine::routeStatus(bool forward)
{
    // A status arriving while still waiting changes nothing, so the launch alone decides how that
    // state ends.
    if (state == CoverFlightState::flying && !forward)
        state = CoverFlightState::landed;
}

} // namespace fc::screens
