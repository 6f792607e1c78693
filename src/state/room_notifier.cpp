/*
 * Publishes the room after laying held local choices over it. The expect methods and applyRejoin
 * register values with the ExpectedField members, and apply has these resolve the values of an
 * incoming room. The patch methods change only the published room, so the next apply replaces
 * their result. Altered rooms come from cloneRoom, since published rooms are shared and constant.
 */
#include "state/room_notifier.h"

#include "protocol/json_fields.h"
#include "util/log.h"

#include <algorithm>

namespace fc {

using protocol::Ptr;
using protocol::Room;

RoomNotifier::RoomNotifier(const Clock& clock, QObject* parent)
    : ValueHolder(nullptr, parent)
    , m_selectedItem(clock, selectionHold)
    , m_playbackMode(clock, selectionHold)
    , m_rejoinItem(clock, rejoinHold)
    , m_rejoinPlaying(clock, rejoinHold)
{
}

void RoomNotifier::apply(Ptr<Room> room)
{
    // This leaves the expectations standing, unlike clear.
    if (!room) {
        replace(nullptr);
        return;
    }
    // The user's pick over the server's item, the rejoin re-assertion over both.
    const std::optional<std::string> item = m_rejoinItem.resolve(m_selectedItem.resolve(room->activeItemId()));
    const protocol::PlaybackMode mode = m_playbackMode.resolve(room->playbackMode());
    const bool playing = m_rejoinPlaying.resolve(room->playing());
    // Without an override the server's own object is published and the JSON round trip is skipped.
    if (item != room->activeItemId() || mode != room->playbackMode() || playing != room->playing()) {
        replace(cloneRoom(*room, {.activeItemId = item, .setActiveItemId = true, .playbackMode = mode, .playing = playing}));
        return;
    }
    replace(std::move(room));
}

void RoomNotifier::applyRejoin(Ptr<Room> room, std::optional<std::string> itemId, std::optional<bool> playing)
{
    // Expectations go in before apply so that they already cover this room. An absent value leaves
    // an earlier expectation as it is.
    if (itemId)
        m_rejoinItem.expect(std::move(*itemId));
    if (playing)
        m_rejoinPlaying.expect(*playing);
    apply(std::move(room));
}

void RoomNotifier::expectActiveItemId(std::string itemId)
{
    // Passed without a move, as the same string is moved into the clone below. The expectation is
    // recorded even without a room, ready for the next apply.
    m_selectedItem.expect(itemId);
    if (value())
        replace(cloneRoom(*value(), {.activeItemId = std::move(itemId), .setActiveItemId = true}));
}

void RoomNotifier::expectPlaybackMode(protocol::PlaybackMode mode)
{
    m_playbackMode.expect(mode);
    if (value())
        replace(cloneRoom(*value(), {.playbackMode = mode}));
}

void RoomNotifier::patchHeldPlaying(bool playing)
{
    if (value() && value()->playing() != playing)
        replace(cloneRoom(*value(), {.playing = playing}));
}

void RoomNotifier::patchQueueReorder(const std::string& itemId, int index)
{
    if (!value() || value()->queue().empty())
        return;
    protocol::PtrList<protocol::QueueItem> queue = value()->queue();
    const auto found = std::find_if(queue.begin(), queue.end(), [&](const auto& item) { return item->id() == itemId; });
    if (found == queue.end())
        return;
    const auto position = found - queue.begin();
    // The target is the place in the finished queue: moving a in a, b, c, d to 2 leaves b, c, d
    // after the erase and b, c, a, d after the insert. The last index stays valid then, being the
    // end of the shortened list.
    const auto target = std::clamp<std::ptrdiff_t>(index, 0, static_cast<std::ptrdiff_t>(queue.size()) - 1);
    if (target == position)
        return;
    // Held in its own pointer, because erase invalidates found.
    auto item = *found;
    queue.erase(found);
    queue.insert(queue.begin() + target, std::move(item));
    replace(cloneRoom(*value(), {.queue = std::move(queue)}));
}

void RoomNotifier::clear()
{
    m_selectedItem.clear();
    m_playbackMode.clear();
    m_rejoinItem.clear();
    m_rejoinPlaying.clear();
    replace(nullptr);
}

Ptr<Room> RoomNotifier::cloneRoom(const Room& room, const Changes& changes)
{
    Room::Fields fields = room.fields();
    if (changes.setActiveItemId)
        fields.activeItemId = changes.activeItemId;
    if (changes.playbackMode)
        fields.playbackMode = *changes.playbackMode;
    if (changes.playing)
        fields.playing = *changes.playing;
    if (changes.queue)
        fields.queue = *changes.queue;
    Room changed(std::move(fields));
    // Re-read through the JSON form so the copy shares nothing with the room it came from.
    try {
        return std::make_shared<const Room>(Room::fromJson(changed.toJson()));
    } catch (const protocol::DecodeError& error) {
        // Only a fault of the records themselves gets here. The direct copy shares its unchanged
        // nested records with the original, which is still correct since records never change.
        log::line(QStringLiteral("[ws] room copy could not be re-read: %1").arg(QString::fromUtf8(error.what())));
        return std::make_shared<const Room>(std::move(changed));
    }
}

} // namespace fc
