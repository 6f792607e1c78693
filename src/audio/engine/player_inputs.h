#pragma once
// What the player reads and commands: the playback seams, the session's commands and the holders
// of the room, its relayed playback and the own library. Each must outlive the player.

#include "audio/breaks/microphone.h"
#include "audio/keepawake/keep_awake_controller.h"
#include "audio/engine/playback_seams.h"
#include "session/connection_controller.h"
#include "state/room_notifier.h"
#include "state/topic_holders.h"
#include "state/value_holder.h"

#include <QString>

#include <functional>

namespace fc::audio {

struct PlayerInputs {
    PlaybackSeams seams;
    ConnectionController& connection;               // the session state (connection id, protocol) and commands
    const RoomNotifier& room;
    const RoomPlaybackNotifier& roomPlayback;       // the master's report as relayed to this member
    const PlaybackCommandNotifier& playbackCommand; // members' requests relayed to this master
    const ValueHolder<QString>& serverUrl;          // the room session's address; blobs come from its HTTP base
    // Break music: the own library and playlists it is chosen from (none: breaks stay silent), and
    // the microphone a clap break listens to (none: the system's).
    const LibraryNotifier* library = nullptr;
    const PlaylistsNotifier* playlists = nullptr;
    MicrophoneFactory microphone{};
    // The display's keep-awake, reached when this device first plays (none: the display is left
    // alone).
    std::function<KeepAwakeController&()> keepAwake{};
};

} // namespace fc::audio
