/*
 * Reduces the queue to counts, group lines and entry texts, reading it without changing it or
 * keeping anything between calls. The summary and the group list each walk the whole queue. The
 * group list makes one line at a group's first entry, sums that group up, and hands the sum to the
 * matching detail function. Both detail functions end in withTime, which shares its separator with
 * the entry subtitle. A missing entry or record gets a fallback text or none at all.
 */
#include "screens/queue/queue_workspace_rules.h"

#include "l10n/app_localizations.h"
#include "util/library/bidi.h"
#include "util/library/track_ext.h"

#include <QStringList>

#include <cmath>
#include <set>

namespace fc::screens {

using l10n::AppLocalizations;
using protocol::QueueItem;
using protocol::QueueItemKind;

namespace workspace_rules {

const QString kJoin = QStringLiteral(" \u00b7 ");

// The counts, then the group's time when it has one.
QString withTime(QStringList parts, std::int64_t totalMs, const std::optional<GroupProgress>& progress)
{
    // The time is added only when groupTimeText gives one, so a group without it ends on its last
    // count and not on a dangling separator.
    if (const std::optional<QString> time = groupTimeText(totalMs, progress))
        parts << *time;
    return parts.join(kJoin);
}

} // namespace workspace_rules

QueueWorkspaceSummary summarizeQueueWorkspace(const QueueList& queue)
{
    QueueWorkspaceSummary summary;
    // Sets, because each member of a group carries the group's id: entries with rounds r1, r1 and
    // r2 must count as 2 rounds, not 3.
    std::set<std::string> rounds, heats;
    for (const auto& item : queue) {
        // An entry that is neither track nor spacer raises neither count, but its ids and its
        // length still go into the figures below.
        if (item->kind() == QueueItemKind::track)
            ++summary.songs;
        else if (item->kind() == QueueItemKind::spacer)
            ++summary.breaks;
        if (hasGroupId(item->roundInstanceId()))
            rounds.insert(*item->roundInstanceId());
        if (hasGroupId(item->heatInstanceId()))
            heats.insert(*item->heatInstanceId());
        summary.total += queueItemTimelineMs(*item);
    }
    summary.rounds = int(rounds.size());
    summary.heats = int(heats.size());
    return summary;
}

QString workspaceRoundDetail(const RoundGroupSummary& summary, const std::optional<GroupProgress>& progress)
{
    return workspace_rules::withTime({AppLocalizations::queueCountDances(summary.songs)}, summary.total, progress);
}

QString workspaceHeatDetail(const HeatGroupSummary& summary, const std::optional<GroupProgress>& progress)
{
    return workspace_rules::withTime({AppLocalizations::queueCountRounds(summary.rounds), AppLocalizations::queueCountDances(summary.songs)},
                                     summary.total, progress);
}

std::vector<QueueWorkspaceGroup> queueWorkspaceGroups(const QueueList& queue, const std::optional<std::string>& activeItemId,
                                                      std::int64_t positionMs)
{
    // Stays null when no id is given or when no entry has it; every group is then inactive and
    // shows no progress.
    const QueueItem* active = nullptr;
    if (activeItemId)
        for (const auto& item : queue)
            if (item->id() == *activeItemId) {
                active = item.get();
                break;
            }
    std::vector<QueueWorkspaceGroup> groups;
    std::set<std::string> heats, rounds;
    // Walks by index because the summary functions take the position of the group's first entry.
    for (int i = 0; i < int(queue.size()); ++i) {
        const QueueItem& item = *queue[std::size_t(i)];
        // The heat is tested first, so a round inside a heat is covered by the heat's line. Its id
        // does not enter the rounds set here.
        if (hasGroupId(item.heatInstanceId())) {
            const std::string id = *item.heatInstanceId();
            // The insert fails for an id already seen, so a group whose entries lie apart in the
            // queue still gets one line, at its first entry.
            if (!heats.insert(id).second)
                continue;
            const HeatGroupSummary summary = summarizeHeatGroup(queue, i, id, true);
            const bool isActive = active && active->heatInstanceId() == id;
            std::optional<GroupProgress> progress;
            // Left empty for the other groups, whose detail then has no progress to show.
            if (isActive)
                progress = summarizeGroupProgress(queue, activeItemId, positionMs,
                                                  [&id](const QueueItem& member) { return member.heatInstanceId() == id; });
            groups.push_back({QueueWorkspaceGroup::Icon::heat, summary.name, workspaceHeatDetail(summary, progress), isActive});
        } else if (hasGroupId(item.roundInstanceId())) {
            const std::string id = *item.roundInstanceId();
            if (!rounds.insert(id).second)
                continue;
            const RoundGroupSummary summary = summarizeRoundGroup(queue, i, id, true);
            const bool isActive = active && active->roundInstanceId() == id;
            std::optional<GroupProgress> progress;
            if (isActive)
                progress = summarizeGroupProgress(queue, activeItemId, positionMs,
                                                  [&id](const QueueItem& member) { return member.roundInstanceId() == id; });
            groups.push_back({QueueWorkspaceGroup::Icon::round, summary.name, workspaceRoundDetail(summary, progress), isActive});
        }
    }
    return groups;
}

protocol::Ptr<QueueItem> nextQueueItem(const QueueList& queue, int activeIndex)
{
    if (queue.empty())
        return nullptr;
    // The sign is tested before the cast, since a negative number turned into size_t wraps to a
    // huge one. Index -1 gives entry 0; index 4 in a queue of 5 gives 5, which is past the end and
    // returns null.
    const std::size_t index = activeIndex < 0 ? 0 : std::size_t(activeIndex) + 1;
    return index < queue.size() ? queue[index] : nullptr;
}

QString queueWorkspaceItemTitle(const QueueItem* item)
{
    if (!item)
        return AppLocalizations::queueWorkspaceNothingQueued();
    if (item->kind() == QueueItemKind::spacer) {
        // A spacer entry without its record reads as a plain break.
        const bool clap = item->spacer() && item->spacer()->mode() == protocol::SpacerMode::clap;
        return clap ? AppLocalizations::queueClapBreak() : AppLocalizations::queueBreak();
    }
    if (!item->track() || item->track()->title().empty())
        return AppLocalizations::queueWorkspaceSong();
    return QString::fromStdString(item->track()->title());
}

std::optional<QString> queueWorkspaceItemSubtitle(const QueueItem* item)
{
    if (!item)
        return std::nullopt;
    QStringList parts;
    if (item->kind() == QueueItemKind::spacer) {
        const protocol::Ptr<protocol::QueueItemSpacer>& spacer = item->spacer();
        // A missing record counts as length 0 without beeps, which keeps the line in step with the
        // plain title such an entry gets.
        const std::int64_t length = spacer ? spacer->durationMs() : 0;
        const std::int64_t beeps = spacer ? spacer->countInBeeps().value_or(0) : 0;
        const bool clap = spacer && spacer->mode() == protocol::SpacerMode::clap;
        // On a clap break the length is a limit, and below 1 ms means there is none. A plain break
        // shows its length even at 0.
        if (clap)
            parts << (length < 1 ? AppLocalizations::queueWorkspaceNoMaxWait() : AppLocalizations::queueWorkspaceMaxWait(formatDuration(length)));
        else
            parts << formatDuration(length);
        if (beeps > 0)
            parts << AppLocalizations::queueCountBeeps(beeps);
        return parts.join(workspace_rules::kJoin);
    }
    const protocol::Ptr<protocol::Track>& track = item->track();
    if (!track)
        return std::nullopt;
    if (track->artist() && !track->artist()->empty())
        parts << isolatedRun(QString::fromStdString(*track->artist()));
    // Rounded to the nearest whole number: 127.6 shows as 128.
    if (const std::optional<double> bpm = TrackCommon::sourceBpm(*track))
        parts << bidiIsolateValue(int(std::lround(*bpm)));
    if (const std::optional<std::int64_t>& length = track->durationMs())
        parts << formatDuration(*length);
    if (parts.isEmpty())
        return std::nullopt;
    return parts.join(workspace_rules::kJoin);
}

} // namespace fc::screens
