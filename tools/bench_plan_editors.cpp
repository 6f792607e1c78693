// How long opening the plans and their editors holds the window, run by hand (never a test):
//   ./build/tools/bench_plan_editors [rounds]
// 300 plans (200 rounds, one of them of 500 dances; 50 heats, one of them of 200 rounds; 50
// socials), offscreen, real time. The editors open beside the list (1280x800) and, in one pane
// (390x844), from the list in its place, going back to the list after each. Each case runs from its
// event (the pane made and shown, a plan selected) until the loop has been idle for a while: the longest single turn of the event loop
// (the window can neither repaint nor take input meanwhile; goal under 16 ms), the whole time, and
// the resident memory the case added (the editor's, measured while it is open; the most of the
// runs).
//
// FC_BENCH_PICTURES=<folder> also writes, once the runs are done and each view has settled, the plans
// list, the round of 500 dances and the heat of 200 rounds at the four window sizes (390x844,
// 800x1000, 1280x800, 1600x1000) as PNGs, to compare the look before and after a change (the same
// pixels give the same file). FC_BENCH_THEME=1 runs it all
// under the client's theme (its palette and application style sheet), as the client shows the pane.
// FC_BENCH_ONLY=list runs only the openings of the list; =round or =heat opens only that editor (in a
// pane opened wide), to profile it alone; =narrow-round or =narrow-heat only that editor in one pane.
// Before the first case the window is shown and the theme's fonts are loaded, as the client has
// them a second after it starts.
#include "frame_figures.h"
#include "plan_fixtures.h"

#include "app/app_context.h"
#include "app/room_workspace.h"
#include "screens/plans/practice_screen.h"
#include "ui/theme/app_style.h"
#include "ui/theme/font_warmer.h"
#include "ui/theme/motion.h"
#include "util/plans/plan_launch_rules.h"
#include "util/store/in_memory_secure_store.h"

#include <QDir>
#include <QFile>

#include <cstdio>
#include <malloc.h>

using namespace fc;
using namespace fc::bench;
using namespace fc::protocol;

namespace {

// Memory freed before is handed back first, so what a case adds is not hidden in free lists.
double residentMb()
{
    malloc_trim(0);
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

struct Case {
    std::vector<double> longest, longestCpu, whole, memory;
    void add(std::pair<double, double> figures, double mb)
    {
        longest.push_back(figures.first);
        longestCpu.push_back(heldLongestCpuMs);
        whole.push_back(figures.second);
        memory.push_back(mb);
    }
    static double median(std::vector<double> v)
    {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0 : v[v.size() / 2];
    }
    static double worst(const std::vector<double>& v) { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); }
    void report(const char* what) const
    {
        if (longest.empty())
            return;
        std::printf("%s\n  longest turn of the loop  median %7.2f ms  worst %7.2f ms  %s\n"
                    "    its UI-thread CPU       median %7.2f ms  worst %7.2f ms\n  until settled             median %7.2f ms\n"
                    "  memory added              most   %7.1f MB\n",
                    what, median(longest), worst(longest), worst(longest) < 16 ? "(under 16 ms)" : "(over 16 ms)", median(longestCpu),
                    worst(longestCpu), median(whole), worst(memory));
    }
};

} // namespace

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    if (std::getenv("FC_BENCH_THEME"))
        ui::applyAppTheme(app, ui::buildAppTheme(ui::kBrandSeed), 1.0);
    AppContext context(std::make_unique<SystemScheduler>(), std::make_unique<InMemorySecureStore>());
    ui::AnimationDriver driver(context.scheduler());
    context.rounds().apply(planRounds(200, 5, 500));
    context.heats().apply(planHeats(50, 4, 200, 1, 199));
    context.socials().apply(planSocials(50, 3));
    // The plan used last is a small round: the wide pane selects it when it opens.
    context.planRecents().touch(PlanKind::round, "r1");
    QWidget window;
    window.resize(1280, 800);
    window.show();
    // As in the client a second into its first room: the window has shown and the theme's fonts are
    // loaded (its font warmer), before the plans pane is first opened.
    const ui::AppTheme theme = ui::buildAppTheme(ui::kBrandSeed);
    const ui::FontWarmer fonts(context.scheduler(), ui::themeFonts(theme, 1.0), Millis(0), ui::themeSampleFonts(theme, 1.0));
    while (!fonts.done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    held([] {});

    const auto makePane = [&](QSize size) {
        auto* pane = new screens::PracticeScreen({.plans = app::planInputs(context),
                                                  .picker = ui::LibrarySourcePickerInputs{.library = context.library(),
                                                                                          .playlists = context.playlists(),
                                                                                          .recentFolders = context.recentFolders(),
                                                                                          .connection = context.connectionState()},
                                                  .animations = driver},
                                                 screens::PlanFilter::all, &window);
        pane->resize(size);
        pane->show();
        return pane;
    };

    // FC_BENCH_ONLY: which editor, and in which form of the pane.
    const QByteArray only = qgetenv("FC_BENCH_ONLY");
    const bool onlyNarrow = only.startsWith("narrow-");
    const QByteArray onlyKind = onlyNarrow ? only.mid(7) : only;
    std::vector<QSize> sizes{QSize(390, 844), QSize(1280, 800)};
    if (!only.isEmpty() && only != "list") // the list: both its forms, no editor
        sizes = {onlyNarrow ? QSize(390, 844) : QSize(1280, 800)};
    Case openNarrow, openWide, roundEditor, heatEditor, roundNarrow, heatNarrow;
    for (int run = 0; run < runs; ++run) {
        for (const QSize size : sizes) {
            const bool narrow = size.width() < 720;
            const double before = residentMb();
            screens::PracticeScreen* pane = nullptr;
            const auto figures = held([&] { pane = makePane(size); });
            (narrow ? openNarrow : openWide).add(figures, residentMb() - before);
            for (const auto& [key, into] : {std::pair{planKey(PlanKind::round, "r0"), narrow ? &roundNarrow : &roundEditor},
                                            std::pair{planKey(PlanKind::heat, "h0"), narrow ? &heatNarrow : &heatEditor}}) {
                const bool round = into == &roundEditor || into == &roundNarrow;
                if (only == "list" || (!only.isEmpty() && round != (onlyKind == "round")))
                    continue;
                const double editorBefore = residentMb();
                const auto opened = held([&, key = key] { pane->select(key); });
                into->add(opened, residentMb() - editorBefore);
                // Beside the list, a small round in its place; in one pane, back to the list.
                held([&] { pane->select(narrow ? std::nullopt : std::optional(planKey(PlanKind::round, "r1"))); });
            }
            delete pane;
            QCoreApplication::processEvents();
        }
    }
    if (const char* folder = std::getenv("FC_BENCH_PICTURES")) {
        QDir().mkpath(QString::fromLocal8Bit(folder));
        const auto save = [&](QWidget* pane, const char* name, QSize size) {
            pane->grab().save(QDir(QString::fromLocal8Bit(folder))
                                  .filePath(QStringLiteral("%1-%2x%3.png").arg(QLatin1String(name)).arg(size.width()).arg(size.height())));
        };
        for (const QSize size : {QSize(390, 844), QSize(800, 1000), QSize(1280, 800), QSize(1600, 1000)}) {
            window.resize(size);
            screens::PracticeScreen* pane = nullptr;
            held([&] { pane = makePane(size); });
            save(pane, "plans", size);
            for (const auto& [key, name] : {std::pair{planKey(PlanKind::round, "r0"), "round-500"},
                                            std::pair{planKey(PlanKind::heat, "h0"), "heat-200"}}) {
                held([&, key = key] { pane->select(key); });
                save(pane, name, size);
                // In one pane each editor opens from the list, as in the timed cases.
                if (size.width() < 720)
                    held([&] { pane->select(std::nullopt); });
            }
            delete pane;
            QCoreApplication::processEvents();
        }
    }
    std::printf("300 plans; %d runs\n", runs);
    openNarrow.report("the plans list opens at 390x844 (one pane)");
    openWide.report("the plans list opens at 1280x800 (it selects a small round)");
    roundEditor.report("the editor of a round of 500 dances opens (1280x800)");
    heatEditor.report("the editor of a heat of 200 rounds opens (1280x800)");
    roundNarrow.report("the editor of a round of 500 dances opens from the list at 390x844 (one pane)");
    heatNarrow.report("the editor of a heat of 200 rounds opens from the list at 390x844 (one pane)");
    return 0;
}
