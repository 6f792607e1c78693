#pragma once
// What a song or a folder of the browse view can do, made for each item as it is shown: the
// callbacks capture the screen and the item. A callback that is absent is not offered (the queue
// actions outside a room).

#include <QRectF>

#include <functional>
#include <optional>

namespace fc::screens {

struct LibraryTrackActions {
    // Present only while a room is open.
    // True when the add went out (the not-saved notice tells otherwise).
    std::function<bool()> addToQueue;
    std::function<void()> playNext;
};

struct LibraryFolderActions {
    // Opens the folder, zooming in from the on-screen rectangle of its row or tile (none: the centre).
    std::function<void(const std::optional<QRectF>& origin)> open;
    // Whether a room is open, which offers the folder's queue entries in its menu.
    bool inRoom = false;
};

} // namespace fc::screens
