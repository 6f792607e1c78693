#pragma once
// What the room workspace is made of in the application: its inputs from the composition root and
// the screens that fill every one of its places.

#include "screens/home/room_view.h"

#include "screens/plans/plan_inputs.h"
#include "screens/queue/settings/queue_settings_services.h"
#include "ui/pickers/library_source_picker.h"

#include <memory>
#include <string>

namespace fc {
class AppContext;
}
namespace fc::ui {
class AnimationDriver;
class RouteStack;
} // namespace fc::ui

namespace fc::app {

// Every reference of the result points into `context` and `animations`, which must outlive it.
std::shared_ptr<screens::RoomViewInputs> makeRoomWorkspace(AppContext& context, ui::AnimationDriver& animations);

// Opens the stage view over `stack` (allowing landscape while it is open, except from the V key).
void pushStageView(AppContext& context, ui::RouteStack& stack, bool allowLandscape = true);

// What the room's settings sheets and the playback settings bar read and send through, from the
// composition root.
screens::QueueSettingsServices queueSettingsServices(AppContext& context);
// Opens the round settings sheet of a round instance over `from`'s window (the round's group header
// and the pinned header's settings actions).
void openRoundSettings(AppContext& context, QWidget* from, const std::string& roundInstanceId);

// What the plans' operations (the plan list's rows, the plan editors) read and command, from the
// composition root.
screens::PlanInputs planInputs(AppContext& context);

// What the song and folder pickers of the plans and the queue offer: the own library, playlists
// and recent folders.
ui::LibrarySourcePickerInputs sourcePickerInputs(AppContext& context);

} // namespace fc::app
