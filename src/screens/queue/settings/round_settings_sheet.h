#pragma once
// The round settings sheet: how long every song of a round launched into the queue plays before its
// fade begins (the music length), and how long the breaks between its dances last. The server
// applies a change to every entry of the round instance; the sheet sends one "queue_update_round"
// per slider release, with the one length that moved, and shows what the room then holds. A length
// that arrives from the room while its slider is dragged is not applied; after a release the slider
// keeps the released value until the room brings a different one.
//
// The sheet holds only the round instance id and reads the room on every change; it closes itself
// one event-loop turn after the round has left the queue (or the room is gone), while it is the top
// route. A command that does not go out shows the "Not connected to the room" notice and puts the
// slider back to the room's value.
//
// Object names: "roundSettingsSheet" (the body), "roundSettingsTitle", "roundSettingsSubtitle",
// "roundSettingsNote", "roundMusicSlider", "roundBreakSlider".

#include "screens/queue/settings/queue_settings_services.h"
#include "screens/queue/settings/queue_sheet_parts.h"

#include <qcoro/qcorotask.h>

#include <string>

namespace fc::screens {

// Opens the sheet for the round instance over `context`'s window; completes when it closes.
QCoro::Task<> showRoundSettingsSheet(QWidget* context, QueueSettingsServices inputs, std::string roundInstanceId);

} // namespace fc::screens
