#pragma once
// The social's stop sheet as the queue's group headers open it: titled with the running social's
// name (or "Social" when the given run is not the room's running one), offering "Stop mixing" and
// "Stop and clear upcoming songs". Dismissing it stops nothing.

#include "session/connection_controller.h"
#include "state/room_notifier.h"

#include <qcoro/qcorotask.h>

#include <QWidget>

#include <string>

namespace fc::screens {

// Completes when the sheet closes. A choice made after `context` has gone sends nothing; both
// references must outlive `context`.
QCoro::Task<> showSocialSettingsSheet(QWidget* context, const RoomNotifier& room, ConnectionController& commands,
                                      std::string socialInstanceId);

} // namespace fc::screens
