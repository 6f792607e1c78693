#pragma once
// What a song or a folder of the browse view can do, made for each item as it is shown: the
// callbacks capture the screen and the item. A callback that is absent is not offered (the queue
// actions outside a room, the tempo re-analysis of a streaming song, "Sync now" of a folder that
// mirrors no source). Menus show the editing callbacks only while the library shown may be edited.

#include <QRectF>

class QWidget;

#include <functional>
#include <optional>

namespace fc::screens {

struct LibraryTrackActions {
    // Present only while a room is open.
    // True when the add went out (the not-saved notice tells otherwise).
    std::function<bool()> addToQueue;
    std::function<void()> playNext;
    std::function<void()> addToPlaylist;
    // Present while an avatar takes copies (the keyboard's way to what dropping the song on it
    // does): asks which library, then where in it. `context` gets the focus back; `anchor` is in
    // its window's coordinates.
    std::function<void(QWidget* context, QRectF anchor)> copyTo;
    std::function<void()> rename;
    std::function<void()> targetBpm;
    std::function<void()> correctBpm;
    // Present only for an uploaded song.
    std::function<void()> reanalyzeBpm;
    std::function<void()> move;
    std::function<void()> remove;
    // Whether the own library is shown, which alone offers the move (its picker lists the own
    // library's folders).
    bool ownLibrary = false;
};

struct LibraryFolderActions {
    // Opens the folder, zooming in from the on-screen rectangle of its row or tile (none: the centre).
    std::function<void(const std::optional<QRectF>& origin)> open;
    std::function<void()> rename;
    std::function<void()> move;
    std::function<void()> remove;
    std::function<void()> targetBpm;
    std::function<void()> customizeArt;
    std::function<void()> share;
    std::function<void()> reanalyzeBpm;
    // Present only for a folder locked to a streaming source.
    std::function<void()> syncNow;
    // As a song's: present while an avatar takes copies.
    std::function<void(QWidget* context, QRectF anchor)> copyTo;
    // Present only while a room is open; given the on-screen rectangle of the row or tile (none:
    // not on screen), where the flight towards the queue starts.
    std::function<void(const std::optional<QRectF>& origin)> addAllToQueue;
    std::function<void()> playRandomNext;
    // Whether a room is open, which offers the folder's queue entries in its menu.
    bool inRoom = false;
    // Whether the own library is shown: moving, syncing and sharing act on the own library only.
    bool ownLibrary = false;
};

} // namespace fc::screens
