#pragma once
// The song settings sheet: where any member tunes one song of the room's queue. It draws a random
// pick again ("Swap song"), gives the song its own length and fade-out, and its own speed or target
// tempo. It has no Save button: each control sends one room command when it is released, and what
// the room then holds comes back through the room.
//
// The sheet keeps no copy of the entry: it holds the entry's id and looks it up in every new room,
// so a redraw that keeps the id changes the sheet in place. When the entry (or the room) is gone,
// or the id names a break, the sheet empties and closes itself one event-loop turn later, but only
// while it is the top route; under another route it waits until it is on top again.
//
// A command that does not go out (the connection dropped while the room stays on screen) shows the
// notice "Not connected to the room — the change wasn't saved." and puts the control back to the
// room's value.
//
// Object names for tests and tools: "queueItemSettingsSheet" (the body), "sheetHeaderTitle",
// "sheetHeaderArtist", "sheetHeaderCover", "swapSongSection", "swapSongText", "fadeOverrideSection",
// "songLengthNote", "playForSlider", "fadeOutSlider", "speedOverrideSection", "speedNote",
// "speedSlider", "queueTargetTempoRow", "sourceCaveat". The badges are "overrideBadge" in their
// section; the swap button's accessible name is "Swap song".

#include "screens/queue/settings/queue_settings_services.h"
#include "screens/queue/settings/queue_sheet_parts.h"

#include <qcoro/qcorotask.h>

namespace fc::screens {

// Opens the sheet for `item` (bound to its id) over `context`'s window; completes when it closes.
QCoro::Task<> showQueueItemSettingsSheet(QWidget* context, QueueSettingsServices inputs, const protocol::QueueItem& item);

} // namespace fc::screens
