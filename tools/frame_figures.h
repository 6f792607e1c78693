#pragma once
// What the frame-time benchmarks share: synthesized mouse events, one frame measured (the event, the
// timers and animation frames that fell due, and the repaint), the pace of 16 ms frames, and the
// figures of a run (wall and UI-thread CPU time per frame, mean, p95, p99 and max), and how long
// an opening holds the window (its longest turn of the loop until the loop is idle).

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QThread>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <numeric>
#include <utility>
#include <vector>

namespace fc::bench {

inline void mouse(QWidget* viewport, QEvent::Type type, QPointF at)
{
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, viewport->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(viewport, &event);
}

inline double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Wall time and the UI thread's CPU time of each frame (on a busy machine the wall time also holds
// the time other processes had the core).
struct Figures {
    std::vector<double> wall;
    std::vector<double> cpu;
    void add(std::pair<double, double> frame)
    {
        wall.push_back(frame.first);
        cpu.push_back(frame.second);
    }
    static void line(const char* kind, std::vector<double> v)
    {
        std::sort(v.begin(), v.end());
        const double mean = std::accumulate(v.begin(), v.end(), 0.0) / double(v.size());
        std::printf("    %-4s mean %6.3f ms  p95 %6.3f ms  p99 %6.3f ms  max %6.3f ms  %s\n", kind, mean,
                    v[std::size_t(double(v.size() - 1) * 0.95)], v[std::size_t(double(v.size() - 1) * 0.99)], v.back(),
                    v.back() < 16 ? "every frame under 16 ms" : "some frames over 16 ms");
    }
    void report(const char* what) const
    {
        std::printf("%s (%zu frames)\n", what, wall.size());
        line("wall", wall);
        line("cpu", cpu);
        // FC_BENCH_SLOW=1 names the frames whose UI-thread time passed 16 ms, to find them again.
        if (std::getenv("FC_BENCH_SLOW"))
            for (std::size_t i = 0; i < cpu.size(); ++i)
                if (cpu[i] >= 16)
                    std::printf("      frame %zu: cpu %.1f ms, wall %.1f ms\n", i, cpu[i], wall[i]);
    }
};

// One frame: the event (if any), then whatever fell due, which includes repainting the shown view
// into its backing store.
template <class Event>
std::pair<double, double> frame(Event&& event)
{
    QElapsedTimer timer;
    timer.start();
    const double cpu = threadCpuMs();
    event();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    return {double(timer.nsecsElapsed()) / 1e6, threadCpuMs() - cpu};
}

// Waits out the rest of a 16 ms frame so timers (gap animations, edge scroll steps) run at their pace.
inline void pace(QElapsedTimer& clock, qint64& next)
{
    next += 16;
    while (clock.elapsed() < next)
        QCoreApplication::processEvents(QEventLoop::AllEvents, int(std::max<qint64>(1, next - clock.elapsed())));
}

// Runs `start` in one turn of the loop, then turns the loop until it has had nothing to do for
// 100 ms (at most 5 s): the longest turn and the whole time, in ms. Every turn is measured (the
// rests between them run nothing), so work put off to a timer counts too. The most UI-thread CPU time
// one of those turns took is left in heldLongestCpuMs: on a busy machine a turn's wall time also holds
// the time other processes had the core.
inline double heldLongestCpuMs = 0;
inline std::pair<double, double> held(const std::function<void()>& start)
{
    double work = 0; // of the last turn, the part before the loop's own events
    double longestCpu = 0;
    const auto turn = [&work, &longestCpu](const std::function<void()>& event) {
        QElapsedTimer timer;
        timer.start();
        const double cpu = threadCpuMs();
        event();
        work = double(timer.nsecsElapsed()) / 1e6;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        longestCpu = std::max(longestCpu, threadCpuMs() - cpu);
        return double(timer.nsecsElapsed()) / 1e6;
    };
    QElapsedTimer all;
    all.start();
    double longest = turn(start);
    QElapsedTimer idle;
    idle.start();
    const bool show = std::getenv("FC_BENCH_TURNS") != nullptr; // names each turn over 2 ms
    if (show)
        std::printf("  turn %.1f ms (the event: %.1f ms, then what it posted and the paint)\n", longest, work);
    while (idle.elapsed() < 100 && all.elapsed() < 5000) {
        const double took = turn([] {});
        if (show && took > 2)
            std::printf("  turn %.1f ms at %lld ms\n", took, all.elapsed());
        longest = std::max(longest, took);
        if (took > 1)
            idle.restart();
        // Rests without running events, so all work (timers too) falls in a measured turn.
        if (took < 1)
            QThread::usleep(500);
    }
    heldLongestCpuMs = longestCpu;
    return {longest, double(all.nsecsElapsed()) / 1e6 - 100};
}

} // namespace fc::bench
