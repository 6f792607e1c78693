/*
 * Decides on queue positions, arrivals, idleness and keep-playing socials purely from the
 * arguments. Positions are computed by playNextIndex, which placeAfterIndex reuses with the anchor
 * in place of the active entry, after ruling out the cases where no move should happen.
 * keepPlayingDanceOf relies on isKeepPlayingSocial for saved templates and otherwise compares
 * names built from queue labels.
 */
#include "util/dance/dance_queue_rules.h"

#include <algorithm>

namespace fc {

std::optional<int> playNextIndex(const QueueList& queue, const std::optional<std::string>& activeItemId,
                                 const std::string& itemId)
{
    const auto found = std::find_if(queue.begin(), queue.end(), [&](const auto& item) { return item->id() == itemId; });
    if (found == queue.end())
        return std::nullopt;
    const int own = int(found - queue.begin());
    int target = 0;
    if (activeItemId) {
        // Counts positions as if the item were already taken out. In A, B, C, D with B active,
        // moving D gives 2; in X, A, B with B active, moving X also gives 2, the end of the
        // remaining A, B. `own` needs no such correction, as it equals the number of entries
        // before the item.
        int index = 0;
        for (const auto& item : queue) {
            if (item->id() == itemId)
                continue;
            if (item->id() == *activeItemId) {
                target = index + 1;
                break;
            }
            ++index;
        }
    }
    if (target == own)
        return std::nullopt;
    return target;
}

std::optional<int> placeAfterIndex(const QueueList& queue, const std::optional<std::string>& activeItemId,
                                   const std::optional<std::string>& anchorId, const std::string& itemId)
{
    if (activeItemId == itemId)
        return std::nullopt;
    if (!anchorId)
        return playNextIndex(queue, activeItemId, itemId);
    // Without this check playNextIndex would treat a vanished anchor like no active item and send
    // the entry to index 0.
    if (std::none_of(queue.begin(), queue.end(), [&](const auto& item) { return item->id() == *anchorId; }))
        return std::nullopt;
    return playNextIndex(queue, anchorId, itemId);
}

std::optional<std::string> arrivedItemId(const QueueList& queue, const std::set<std::string>& known,
                                         const std::function<bool(const protocol::QueueItem&)>& test)
{
    for (const auto& item : queue) {
        if (!known.count(item->id()) && test(*item))
            return item->id();
    }
    return std::nullopt;
}

bool roomIsIdleForDance(const std::optional<std::string>& activeItemId, std::optional<double> durationMs, bool loading,
                        bool playing, double positionMs, const QueueList& queue)
{
    if (!activeItemId)
        return true;
    const bool queued = std::any_of(queue.begin(), queue.end(), [&](const auto& item) { return item->id() == *activeItemId; });
    if (!queued)
        return true;
    // With a duration of 180000 ms the room is idle from position 179000. An unknown or zero
    // duration never counts as finished.
    return !playing && !loading && durationMs && *durationMs > 0 && positionMs >= *durationMs - 1000;
}

bool isKeepPlayingSocial(const protocol::SocialTemplate& social, const KeepPlayingName& keepPlayingName,
                         const std::optional<std::string>& folderId)
{
    if (social.slotList().size() != 1)
        return false;
    const auto& slot = *social.slotList().front();
    // The cast gives null for any other kind of source, which rules the social out.
    const auto* source = dynamic_cast<const protocol::RoundSlotSourceFolder*>(slot.source().get());
    if (!source)
        return false;
    if (folderId && source->folderId() != *folderId)
        return false;
    return QString::fromStdString(social.name()) == keepPlayingName(QString::fromStdString(slot.label()));
}

std::optional<QString> keepPlayingDanceOf(const protocol::ActiveSocial& running, const KeepPlayingName& keepPlayingName,
                                          const QueueList& queue, const protocol::PtrList<protocol::SocialTemplate>& savedSocials)
{
    for (const auto& social : savedSocials) {
        if (social->id() != running.templateId())
            continue;
        if (isKeepPlayingSocial(*social, keepPlayingName))
            return QString::fromStdString(social->slotList().front()->label());
        // A saved template has the final say: if it is not a keep-playing social, the queue labels
        // are not consulted.
        return std::nullopt;
    }
    const QString runningName = QString::fromStdString(running.name());
    for (const auto& item : queue) {
        if (item->socialInstanceId() != running.instanceId() || !item->socialLabel())
            continue;
        const QString label = QString::fromStdString(*item->socialLabel()).trimmed();
        if (!label.isEmpty() && keepPlayingName(label) == runningName)
            return label;
    }
    return std::nullopt;
}

} // namespace fc
