#pragma once
// What the room's settings sheets (a song, a round, one break, the break defaults, the Playback sheet)
// and the playback settings bar read and send through, handed down from the composition root.

#include "audio/rules/playback_mode_choice.h"
#include "screens/queue/settings/break_settings_rules.h"
#include "session/connection_controller.h"
#include "state/room_notifier.h"
#include "state/topic_holders.h"
#include "state/value_holder.h"
#include "ui/plan/plan_controls.h"
#include "util/time/clock.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace fc::ui {
class CoverImagePipeline;
}

namespace fc::screens {

// Every reference must outlive the sheets and the bar.
struct QueueSettingsServices {
    const RoomNotifier& room;
    ConnectionController& connection;
    Scheduler& scheduler;
    // The user's own library and playlists, which break music ids resolve in.
    const LibraryNotifier& library;
    const PlaylistsNotifier& playlists;
    // The break music picker (none: the pick buttons are not offered).
    ui::FillerPicker pickFiller;
    // Remembered for the app's run, never stored: the last fade length switched off here (5000 at
    // first) and the last continuing choice in force when the mode changed here (none at first).
    SettableHolder<std::int64_t>& lastFadeDurationMs;
    SettableHolder<std::optional<audio::PlaybackModeChoice>>& lastContinueChoice;
    // The WebSocket address the covers' web base is derived from.
    const ValueHolder<QString>& serverUrl;
    // Covers; null: the process's pipeline.
    ui::CoverImagePipeline* covers = nullptr;

    FillerSources fillerSources() const
    {
        return {library.value(), playlists.value() ? *playlists.value() : protocol::PtrList<protocol::Playlist>()};
    }
};

} // namespace fc::screens
