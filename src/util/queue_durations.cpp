/*
 * Turns queue entries into lengths, group totals and time texts. queueItemTimelineMs sets what one
 * entry counts, and both the group summaries and the progress add up its results, so their totals
 * rest on the same rule. The summaries visit their members through forEachMember, while
 * summarizeGroupProgress scans the whole queue itself. The formatting functions round to whole
 * seconds and leave the text to minutesAndSeconds.
 */
#include "util/queue_durations.h"

#include "l10n/app_localizations.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace fc {

using protocol::QueueItem;
using protocol::QueueItemKind;

namespace {

QString minutesAndSeconds(long long wholeSeconds)
{
    // Without this floor both parts would carry a sign: -65 would read "-1:-5". The seconds are
    // padded to two digits, so 125 reads "2:05".
    wholeSeconds = std::max(0LL, wholeSeconds);
    return QStringLiteral("%1:%2").arg(wholeSeconds / 60).arg(wholeSeconds % 60, 2, 10, QLatin1Char('0'));
}

// Walks the members of one group: from the start index while they run unbroken, or all of them.
template <class Visit>
void forEachMember(const QueueList& queue, int startIndex, bool wholeGroup,
                   const std::function<bool(const QueueItem&)>& isMember, Visit visit)
{
    const int size = int(queue.size());
    for (int i = wholeGroup ? 0 : std::max(0, startIndex); i < size; ++i) {
        const QueueItem& item = *queue[std::size_t(i)];
        if (!isMember(item)) {
            // A non-member at the start index is stepped over, but a later one ends the run. With
            // start 2 and members at 3, 4 and 6, the entries 3 and 4 are visited and the gap at 5
            // stops the walk before 6.
            if (!wholeGroup && i > startIndex)
                return;
            continue;
        }
        visit(item);
    }
}

bool isSong(const QueueItem& item) { return item.kind() == QueueItemKind::track; }

} // namespace

// Rounding comes before the split into minutes, so 59,500 ms becomes 60 s and reads "1:00", never
// "0:60".
QString formatDuration(std::int64_t ms) { return minutesAndSeconds(std::llround(double(ms) / 1000.0)); }

QString formatDurationSec(double seconds)
{
    // llround has no defined result for NaN or infinity, so these read "0:00".
    if (!std::isfinite(seconds))
        return minutesAndSeconds(0);
    return minutesAndSeconds(std::llround(seconds));
}

std::int64_t queueItemTimelineMs(const QueueItem& item)
{
    if (isSong(item)) {
        // Both fade values are needed; one alone is ignored. A fade that starts at 90,000 ms and
        // lasts 8,000 ms gives 98,000 ms, whatever the track's own length.
        if (item.fadeStartAtMs() && item.fadeDurationMs())
            return *item.fadeStartAtMs() + *item.fadeDurationMs();
        return item.track() ? item.track()->durationMs().value_or(0) : 0;
    }
    if (item.kind() == QueueItemKind::spacer)
        return item.spacer() ? item.spacer()->durationMs() : 0;
    return 0;
}

bool hasGroupId(const std::optional<std::string>& id) { return id && !id->empty(); }

RoundGroupSummary summarizeRoundGroup(const QueueList& queue, int startIndex, const std::string& roundId, bool wholeGroup)
{
    RoundGroupSummary summary;
    std::optional<std::string> name;
    forEachMember(
        queue, startIndex, wholeGroup, [&](const QueueItem& item) { return item.roundInstanceId() == roundId; },
        [&](const QueueItem& item) {
            // The first member that has a name decides; later, differing names are ignored.
            if (!name && item.roundName())
                name = item.roundName();
            if (isSong(item)) {
                // Once one random song has been seen, the flag stays set for the group.
                summary.random = summary.random || item.randomSource() != nullptr;
                ++summary.songs;
            }
            summary.total += queueItemTimelineMs(item);
        });
    // The localized word also covers the case where no member was visited at all; the counts and
    // the total are then 0.
    summary.name = name ? QString::fromStdString(*name) : l10n::AppLocalizations::queueGroupRound();
    return summary;
}

HeatGroupSummary summarizeHeatGroup(const QueueList& queue, int startIndex, const std::string& heatId, bool wholeGroup)
{
    HeatGroupSummary summary;
    std::optional<std::string> name;
    std::set<std::string> rounds;
    forEachMember(
        queue, startIndex, wholeGroup, [&](const QueueItem& item) { return item.heatInstanceId() == heatId; },
        [&](const QueueItem& item) {
            if (!name && item.heatName())
                name = item.heatName();
            // The set counts a round once however many entries it has, and entries without a round
            // id add nothing to the count.
            if (hasGroupId(item.roundInstanceId()))
                rounds.insert(*item.roundInstanceId());
            if (isSong(item))
                ++summary.songs;
            summary.total += queueItemTimelineMs(item);
        });
    summary.rounds = int(rounds.size());
    summary.name = name ? QString::fromStdString(*name) : l10n::AppLocalizations::queueGroupHeat();
    return summary;
}

SocialGroupSummary summarizeSocialGroup(const QueueList& queue, int startIndex, const std::string& socialId, bool wholeGroup)
{
    SocialGroupSummary summary;
    std::optional<std::string> name;
    forEachMember(
        queue, startIndex, wholeGroup, [&](const QueueItem& item) { return item.socialInstanceId() == socialId; },
        [&](const QueueItem& item) {
            if (!name && item.socialName())
                name = item.socialName();
            // Only songs raise the count, while breaks still add their length to the total below.
            if (isSong(item))
                ++summary.songs;
            summary.total += queueItemTimelineMs(item);
        });
    summary.name = name ? QString::fromStdString(*name) : l10n::AppLocalizations::queueGroupSocial();
    return summary;
}

std::optional<GroupProgress> summarizeGroupProgress(const QueueList& queue, const std::optional<std::string>& activeItemId,
                                                    std::int64_t positionMs, const std::function<bool(const QueueItem&)>& isMember)
{
    if (!activeItemId)
        return std::nullopt;
    // The active entry need not be a member. When it lies behind the whole group, the group counts
    // as fully played; when it lies ahead of it, elapsed stays 0.
    const auto active = std::find_if(queue.begin(), queue.end(), [&](const auto& item) { return item->id() == *activeItemId; });
    if (active == queue.end())
        return std::nullopt;
    const auto activeIndex = active - queue.begin();
    GroupProgress progress;
    for (std::ptrdiff_t i = 0; i < std::ptrdiff_t(queue.size()); ++i) {
        const QueueItem& item = *queue[std::size_t(i)];
        if (!isMember(item))
            continue;
        const std::int64_t length = queueItemTimelineMs(item);
        if (length <= 0)
            continue;
        progress.total += length;
        // With members of 60,000 and 120,000 ms and the second one active at 30,000 ms, elapsed is
        // 60,000 + 30,000 = 90,000 of 180,000. The clamp keeps a position past the entry's end
        // from counting more than its length.
        if (i < activeIndex)
            progress.elapsed += length;
        else if (i == activeIndex)
            progress.elapsed += std::clamp<std::int64_t>(positionMs, 0, length);
    }
    if (progress.total <= 0)
        return std::nullopt;
    progress.elapsed = std::clamp<std::int64_t>(progress.elapsed, 0, progress.total);
    return progress;
}

std::optional<QString> groupTimeText(std::int64_t totalMs, const std::optional<GroupProgress>& progress)
{
    // Progress without a total is treated like no progress. Otherwise totalMs is ignored and the
    // progress supplies both numbers: 90,000 of 180,000 ms reads "1:30 / 3:00".
    if (!progress || progress->total < 1) {
        if (totalMs < 1)
            return std::nullopt;
        return formatDurationSec(double(totalMs) / 1000.0);
    }
    return formatDurationSec(double(progress->elapsed) / 1000.0) + QStringLiteral(" / ") + formatDurationSec(double(progress->total) / 1000.0);
}

} // namespace fc
