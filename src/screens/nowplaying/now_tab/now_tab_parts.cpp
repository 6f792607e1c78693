/*
 * Sends a swap for a queue entry and then records it in SwapsInFlight, which drops repeated taps
 * on that entry until a room answers or the wait runs out.
 */
#include "screens/nowplaying/now_tab/now_tab_parts.h"

#include "session/connection_controller.h"
#include "ui/overlays/notices.h"
#include "util/log.h"

#include <QEvent>

namespace fc::screens {

namespace {

// The id of the song the room's entry holds now; none without the entry or its song.
std::optional<std::string> songIdOf(const protocol::Room* room, const std::string& itemId)
{
    if (!room)
        return std::nullopt;
    for (const auto& item : room->queue())
        if (item->id() == itemId)
            return item->track() ? std::optional(item->track()->id()) : std::nullopt;
    return std::nullopt;
}

} // namespace

void haptic(const char* kind)
{
    log::line(QStringLiteral("[haptic] ") + QLatin1String(kind));
}

bool SingleTap::eventFilter(QObject*, QEvent* event)
{
    return event->type() == QEvent::MouseButtonDblClick;
}

void requestSwap(NowTabInputs& in, SwapsInFlight& swaps, const std::string& itemId, QWidget* context)
{
    const Millis now = in.scheduler.clock().now();
    if (swaps.inFlight(itemId, now))
        return;
    haptic("light tap");
    if (!in.connection.rerollRandomItem(itemId)) {
        ui::showRoomChangeNotSaved(context);
        return;
    }
    // Recorded only after the request went out, so a failed send leaves the entry free for another
    // tap at once. The song id read here is what SwapsInFlight::follow later compares with the
    // entry's song.
    swaps.sent(itemId, songIdOf(in.room.value().get(), itemId), now);
}

} // namespace fc::screens
