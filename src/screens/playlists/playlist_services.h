#pragma once
// What the playlist pages read and command, from the composition root; each must outlive the pages.

#include "services/library/library_api.h"
#include "services/library/playlists_api.h"
#include "session/connection_controller.h"
#include "session/session_values.h"
#include "state/room_notifier.h"
#include "state/server_url_notifier.h"
#include "state/topic_holders.h"

#include <functional>

class QWidget;

namespace fc {
class Scheduler;
}
namespace fc::ui {
class AnimationDriver;
}

namespace fc::screens {

struct PlaylistServices {
    RoomNotifier& room;
    // The session: its state (the signed-in user) and the room commands.
    ConnectionController& connection;
    const ServiceHolder<PlaylistsApi>& playlistsApi;
    const ServiceHolder<LibraryApi>& libraryApi;
    const ServerUrlNotifier& serverUrl;
    // The user's own playlists, as the server last sent them.
    const PlaylistsNotifier& playlists;
    Scheduler& scheduler;
    ui::AnimationDriver& animations;
    // Opens the import from a link over the window of `from`; the page offers it when set.
    std::function<void(QWidget* from)> importFromLink = {};
};

} // namespace fc::screens
