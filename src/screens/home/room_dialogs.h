#pragma once
// The room's dialogs (in-window overlays): the members dialog lists the members with the close and
// disconnect actions; the room info dialog shows the invitation and closes itself when left alone
// for 10 s.

#include "screens/home/room_pane_inputs.h"
#include "util/time/clock.h"

#include <qcoro/qcorotask.h>

class QWidget;

namespace fc::screens {

// The members of `room` as a dialog; completes when it closes.
QCoro::Task<> showMembersDialog(QWidget* context, RoomPaneInputs inputs, protocol::Ptr<protocol::Room> room);
// The invitation of `room` as a dialog that closes itself after 10 s without a press; completes
// when it closes.
QCoro::Task<> showRoomInfoDialog(QWidget* context, RoomPaneInputs inputs, protocol::Ptr<protocol::Room> room);

// The room info dialog closes after this long without a pointer press over it.
inline constexpr Millis kRoomInfoIdleClose{10'000};

} // namespace fc::screens
