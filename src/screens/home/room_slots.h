#pragma once
// The places of the room workspace that other screens fill. The room view asks a factory each time
// it lays a place out (a class change or the queue workspace may build one anew); a factory that is
// not set leaves a labelled stand-in. The application fills them in one place; tests give their own.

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

// A labelled stand-in for a place whose screen is not part of this build: a heading and one line,
// named for screen readers.
QWidget* slotStandIn(const QString& title, QWidget* parent);

} // namespace fc::screens
