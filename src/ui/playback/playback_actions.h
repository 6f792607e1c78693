#pragma once
// PlaybackActions: what the keyboard shortcuts and the desktop's media-player interface read and
// do. The application implements it over the player controller, the connection and the navigation
// holders; tests implement it with a recording fake. Every call comes on the UI thread at the
// moment a key is pressed (or a media call arrives), so the implementation reads live state and the
// callers keep no copy of it.

#include "audio/engine/player_state.h"

#include <QString>

namespace fc::ui {

class PlaybackActions {
public:
    virtual ~PlaybackActions() = default;

    // ---- read at each key press ----
    // The player's state as it is now.
    virtual audio::PlayerState playerState() const = 0;
    // Whether this device is in a room.
    virtual bool inRoom() const = 0;

    // ---- transport ----
    virtual void togglePlayPause() = 0;
    virtual void next() = 0;
    virtual void previous() = 0;
    // One tempo step of the current song, up or down, applied and committed at once (the player's
    // stepTempo of the song and speed, then setSpeed and commitSpeed).
    virtual void stepTempo(bool up) = 0;
    virtual void resetSpeed() = 0;

    // ---- room ----
    // Adds a break right after the current item; started, not awaited.
    virtual void addBreakNext() = 0;
    // Asks the server to draw the random pick of queue item `itemId` again.
    virtual void rerollRandomItem(const QString& itemId) = 0;

    // ---- navigation ----
    // Shows the room's music destination (phone tab and desktop pane).
    virtual void showMusicDestination() = 0;
    // Asks the library search field for the focus.
    virtual void focusLibrarySearch() = 0;
    // Closes the stage view when it is on top, else opens it. False when there is no page stack to
    // do it on (the key then counts as not handled).
    virtual bool toggleStageView() = 0;
};

// The media keys, from the keyboard or from the desktop's media-player interface.
enum class MediaKey { playPause, next, previous };

// The media-key rules, one set for both routes: play/pause toggles when the state has an item with
// transport control; next and previous act in a room. True when acted on.
bool runMediaKey(PlaybackActions& actions, MediaKey key);

// An item is present and its transport can be controlled.
bool transportAllowed(const audio::PlayerState& state);

} // namespace fc::ui
