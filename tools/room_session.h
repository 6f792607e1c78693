#pragma once
// What the benchmarks that run the real client in a room share: signing in on the peer and making
// a room, in real time.

#include "app/app_context.h"
#include "real_time.h"
#include "util/detached_task.h"

#include <cstdio>

namespace fc::bench {

// Signs in as "Bench" and makes the room "Floor"; says why on the error output and returns false
// when either does not come within ten seconds. `tool` names the benchmark in that line.
inline bool signInAndMakeARoom(AppContext& context, const char* tool)
{
    startDetached(context.connection().connect(Session::dev(QStringLiteral("Bench"))), QStringLiteral("sign-in"));
    if (!waitFor([&] { return context.connection().value().status() == Status::ready; }, 10'000)) {
        std::fprintf(stderr, "%s: sign-in failed\n", tool);
        return false;
    }
    context.connection().createRoom("Floor");
    if (!waitFor([&] { return context.room().value() != nullptr; }, 10'000)) {
        std::fprintf(stderr, "%s: no room\n", tool);
        return false;
    }
    return true;
}

} // namespace fc::bench
