#pragma once
// The places of the room workspace that other screens fill. The room view asks a factory each time
// it lays a place out (a class change or the queue workspace may build one anew). The application
// fills every place in one place (app/room_workspace); tests give their own widgets, and a page
// they leave unset stays empty.

#include "screens/nowplaying/now_playing_bar.h"

#include <QWidget>

#include <functional>

namespace fc::screens {

struct QueueSlotArgs {
    bool workspace = false;
    std::function<void()> onOpenWorkspace = {};
    std::function<void()> onCloseWorkspace = {};
};

// The now-playing bar and how the room view hands it the inputs of the place it sits in.
struct BarSlot {
    QWidget* widget = nullptr;
    std::function<void(const NowPlayingBarInputs&)> setInputs = {};
};

struct RoomSlots {
    using Page = std::function<QWidget*(QWidget* parent)>;

    Page nowTab;                                                   // tab 0
    std::function<QWidget*(QueueSlotArgs, QWidget* parent)> queuePanel; // tab 1, console, workspace
    Page library;                                                  // embedded: tab 2, the desktop's content
    Page practice;                                                 // every plan: tab 3, the desktop's content
    Page roomPane;                                                 // tab 4, the desktop's content
    std::function<BarSlot(QWidget* parent)> nowPlayingBar;         // under the tabs but Now; console
    std::function<QWidget*(bool compact, QWidget* parent)> audioStatusLine; // above the bar
};

} // namespace fc::screens
