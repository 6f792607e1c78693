/*
 * Turns the queue and the panel's collapsed groups into the rows from which a drop's insert index
 * is worked out, and lists the extensions the pickers offer. queueDropRows walks the queue in
 * order and asks collapsedGroupIdFor about each row it keeps. Nothing here holds state.
 */
#include "screens/queue/queue_drop_rules.h"

namespace fc::screens {

using protocol::QueueItem;

std::optional<QString> collapsedGroupIdFor(const QueueItem& item, const CollapsedGroups& collapsed)
{
    if (inGroupSet(item.heatInstanceId(), collapsed.heats))
        return QStringLiteral("heat:") + QString::fromStdString(*item.heatInstanceId());
    if (inGroupSet(item.socialInstanceId(), collapsed.socials))
        return QStringLiteral("social:") + QString::fromStdString(*item.socialInstanceId());
    if (inGroupSet(item.roundInstanceId(), collapsed.rounds))
        return QStringLiteral("round:") + QString::fromStdString(*item.roundInstanceId());
    return std::nullopt;
}

std::vector<ui::DropRow> queueDropRows(const QueueList& queue, const CollapsedGroups& collapsed,
                                       const std::function<std::optional<QRectF>(const std::string&)>& rectFor)
{
    std::vector<ui::DropRow> rows;
    for (std::size_t i = 0; i < queue.size(); ++i) {
        const QueueItem& item = *queue[i];
        const std::optional<QRectF> rect = rectFor(item.id());
        if (!rect)
            continue;
        // The index is the entry's place in the whole queue, not among the kept rows: if entry 1
        // of 0 to 3 has no rectangle, the rows carry 0, 2 and 3.
        rows.push_back({int(i), rect->top(), rect->height(), collapsedGroupIdFor(item, collapsed)});
    }
    return rows;
}

QStringList queuePickerExtensions()
{
    return {QStringLiteral("mp3"), QStringLiteral("m4a"), QStringLiteral("aac"), QStringLiteral("flac"),
            QStringLiteral("wav"), QStringLiteral("ogg"), QStringLiteral("opus"), QStringLiteral("wma")};
}

} // namespace fc::screens
