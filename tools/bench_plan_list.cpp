// The plans pane's rebuilds, run by hand (never a test): ./build/tools/bench_plan_list
// 300 plans (100 rounds of 5 dances, 100 heats over those rounds, 100 socials) in the pane at
// 1280×800, offscreen, real time. Each frame is the holder's change and the repaint it causes:
//  - a "rounds_state" (a new list, one round renamed each time): goal under 16 ms;
//  - a "room_state" that changes nothing the list watches (a new revision): goal under 1 ms;
// beside the reference measured in the same run: building and sorting the list alone.
#include "frame_figures.h"
#include "plan_fixtures.h"

#include "app/app_context.h"
#include "app/room_workspace.h"
#include "l10n/app_localizations.h"
#include "screens/plans/practice_screen.h"
#include "ui/theme/motion.h"
#include "util/store/in_memory_secure_store.h"

using namespace fc;
using namespace fc::bench;
using namespace fc::protocol;

namespace {

Ptr<Room> room(int revision)
{
    Json json = {{"id", "r"}, {"name", "Friday"}, {"hostUserId", "u0"}, {"masterDeviceId", "d0"}, {"masterConnId", "c0"},
                 {"createdAt", 1}, {"members", Json::array()}, {"queue", Json::array()}, {"playbackMode", "play_all"},
                 {"playing", false}, {"revision", revision},
                 {"queueDefaults", {{"fadeStartAtMs", 90000}, {"fadeDurationMs", 5000}, {"defaultSpacerMs", 10000}}}};
    return std::make_shared<const Room>(Room::fromJson(json));
}

} // namespace

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    AppContext context(std::make_unique<SystemScheduler>(), std::make_unique<InMemorySecureStore>());
    ui::AnimationDriver driver(context.scheduler());
    context.rounds().apply(planRounds(100, 5, 5, 0));
    context.heats().apply(planHeats(100, 4, 4, 0, 100));
    context.socials().apply(planSocials(100, 3));
    context.room().apply(room(1));
    for (int i = 0; i < 40; ++i)
        context.planRecents().touch(PlanKind::round, "r" + std::to_string(i * 2));

    screens::PracticeScreen pane({.plans = app::planInputs(context),
                                  .picker = ui::LibrarySourcePickerInputs{.library = context.library(),
                                                                          .playlists = context.playlists(),
                                                                          .recentFolders = context.recentFolders(),
                                                                          .connection = context.connectionState()},
                                  .animations = driver},
                                 screens::PlanFilter::all);
    pane.resize(1280, 800);
    pane.show();
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    std::printf("%zu plans listed, %d rows\n", pane.plans().size(), int(pane.list()->rows().size()));

    Figures roundsState, roomState, reference;
    for (int i = 1; i <= 300; ++i)
        roundsState.add(frame([&] { context.rounds().apply(planRounds(100, 5, 5, i)); }));
    for (int i = 2; i <= 1001; ++i)
        roomState.add(frame([&] { context.room().apply(room(i)); }));
    const screens::PlanInputs inputs = app::planInputs(context);
    for (int i = 0; i < 300; ++i)
        reference.add(frame([&] {
            const auto plans = screens::allPlans({.rounds = inputs.rounds.list(),
                                                  .heats = inputs.heats.list(),
                                                  .socials = inputs.socials.list(),
                                                  .runningSocialId = std::nullopt,
                                                  .recents = inputs.recents.value(),
                                                  .keepPlayingName = &l10n::AppLocalizations::danceKeepPlayingName});
            if (plans.size() != 300)
                std::abort();
        }));
    roundsState.report("a \"rounds_state\" rebuilds the 300-plan list (goal: under 16 ms)");
    roomState.report("a \"room_state\" that changes nothing the list watches (goal: under 1 ms)");
    reference.report("reference: the list built and sorted alone");
    return 0;
}
