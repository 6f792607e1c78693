#pragma once
// The room-wide actions that cannot be undone, asked for once before their request goes out:
// leaving while this device plays, closing the room for everyone, and sending every other device
// back to the lobby.

#include "screens/home/room_pane_inputs.h"

#include <qcoro/qcorotask.h>

#include <functional>

class QWidget;

namespace fc::screens {

// Leaves the room, asking first when this device plays the room's audio; nothing without a room.
QCoro::Task<> leaveRoomWithConfirm(QWidget* context, RoomPaneInputs inputs);
// Asks, then closes the room for everyone and runs `afterAction` (when given). A command that could
// not go out shows the not-saved notice instead and runs nothing (the asking dialog stays), as for
// the one below.
QCoro::Task<> closeRoomWithConfirm(QWidget* context, RoomPaneInputs inputs, std::function<void()> afterAction = {});
// Asks, then sends every other device back to the lobby and runs `afterAction` (when given).
QCoro::Task<> disconnectOthersWithConfirm(QWidget* context, RoomPaneInputs inputs, std::function<void()> afterAction = {});
} // namespace fc::screens
