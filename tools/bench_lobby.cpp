// The lobby's repaint after a room list, run by hand (never a test):
//   QT_QPA_PLATFORM=offscreen ./build/tools/bench_lobby
//
// A lobby of 500 rooms in a 1280×800 window (the composition root's holders, no server) takes 50
// room lists in a row. Each update is timed from the holder's new value to the end of the window's
// repaint (the lobby's sync, the pending layout and a synchronous paint). Two runs: a realistic one,
// where ten rooms change their member count and every fifth list also closes one room and opens
// another, and a heavy one, where every room's member count changes. Printed: median and worst in
// milliseconds, against the frame budget of 16 ms.
#include "app/app_context.h"
#include "screens/lobby/lobby_view.h"
#include "ui/theme/app_style.h"
#include "ui/theme/app_theme.h"
#include "util/store/in_memory_secure_store.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

using namespace fc;

namespace {

constexpr int kRooms = 500;
constexpr int kUpdates = 50;

protocol::Ptr<protocol::RoomSummary> room(int number, std::int64_t members)
{
    const char letters[] = "ABCDEFGHJKMNPQRSTUVWXYZ23456789";
    std::string code;
    for (int i = 0, n = number; i < 6; ++i, n /= 31)
        code.push_back(letters[n % 31]);
    return std::make_shared<const protocol::RoomSummary>(protocol::RoomSummary({.id = "room-" + std::to_string(number),
                                                                                .joinCode = code,
                                                                                .name = "Studio room " + std::to_string(number),
                                                                                .memberCount = members,
                                                                                .createdAt = number}));
}

struct Figures {
    double median = 0;
    double worst = 0;
};

Figures run(screens::LobbyView& lobby, RoomListNotifier& list, bool everyRoom)
{
    std::mt19937 random(7);
    std::vector<int> numbers(kRooms);
    std::vector<std::int64_t> members(kRooms);
    for (int i = 0; i < kRooms; ++i) {
        numbers[i] = i + 1;
        members[i] = i % 5;
    }
    int next = kRooms + 1;
    const auto publish = [&] {
        protocol::PtrList<protocol::RoomSummary> rooms;
        rooms.reserve(numbers.size());
        for (std::size_t i = 0; i < numbers.size(); ++i)
            rooms.push_back(room(numbers[i], members[i]));
        list.set(std::move(rooms));
    };
    publish();
    QCoreApplication::processEvents();
    lobby.repaint();

    std::vector<double> times;
    for (int update = 0; update < kUpdates; ++update) {
        if (everyRoom) {
            for (auto& count : members)
                count = (count + 1) % 7;
        } else {
            for (int i = 0; i < 10; ++i)
                members[random() % members.size()] += 1;
            if (update % 5 == 4) {
                const std::size_t closed = random() % numbers.size();
                numbers.erase(numbers.begin() + static_cast<std::ptrdiff_t>(closed));
                members.erase(members.begin() + static_cast<std::ptrdiff_t>(closed));
                numbers.push_back(next++);
                members.push_back(1);
            }
        }
        QElapsedTimer timer;
        timer.start();
        publish();
        QCoreApplication::processEvents();
        lobby.repaint();
        times.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], times.back()};
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ui::applyAppTheme(app, ui::buildAppTheme(ui::kBrandSeed), 1.0);
    AppContext context(std::make_unique<SystemScheduler>(), std::make_unique<InMemorySecureStore>());
    screens::LobbyView lobby({.connection = context.connection(), .roomList = context.roomList(), .clock = context.scheduler().clock()});
    lobby.resize(1280, 800);
    lobby.show();
    QCoreApplication::processEvents();

    const Figures some = run(lobby, context.roomList(), false);
    std::printf("lobby, %d rooms, %d updates, ten rooms changed (every fifth: one closed, one opened): median %.2f ms, worst %.2f ms\n",
                kRooms, kUpdates, some.median, some.worst);
    const Figures all = run(lobby, context.roomList(), true);
    std::printf("lobby, %d rooms, %d updates, every room changed: median %.2f ms, worst %.2f ms\n", kRooms, kUpdates, all.median,
                all.worst);
    std::printf("goal: 16 ms\n");
    return 0;
}
