#pragma once
// What the plans' operations (create, rename, delete and start a round, a heat or a social) read and
// command, handed down from the composition root. Every operation reads the holders once, when it
// runs, and watches none of them.

#include "session/connection_controller.h"
#include "session/session_values.h"
#include "state/plan_recents.h"
#include "state/room_notifier.h"
#include "state/topic_holders.h"
#include "util/plans/plan_launch_rules.h"
#include "util/time/clock.h"

#include <functional>

namespace fc::screens {

// Each reference must outlive every operation given it (the composition root's holders do).
struct PlanInputs {
    const RoundsNotifier& rounds;
    const HeatsNotifier& heats;
    const SocialsNotifier& socials;
    const PlanTemplatesLoadedNotifier& templatesLoaded;
    RoomNotifier& room;
    const LibraryNotifier& library;
    const PlaylistsNotifier& playlists;
    PlanRecentsNotifier& recents;
    // The signed-in user's plan services; none while nobody is signed in.
    const ServiceHolder<RoundsApi>& roundsApi;
    const ServiceHolder<HeatsApi>& heatsApi;
    const ServiceHolder<SocialsApi>& socialsApi;
    ConnectionController& connection;
    Scheduler& scheduler;
};

// Opens the dance a failed start names in the plan list's editor.
using PlanFixCallback = std::function<void(const PlanFixTarget&)>;

} // namespace fc::screens
