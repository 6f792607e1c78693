#pragma once
// The C library keeps the memory a program frees for its own reuse: after the interface drops a
// whole page (the sign-in form for the lobby, the lobby for a room, one room layout for another),
// megabytes stay resident that nothing uses any more. These hand them back to the system.

#include "util/time/clock.h"

#include <memory>

namespace fc {

// Returns the free memory inside the C library's heaps to the system now (a few milliseconds for
// tens of megabytes); nothing where the C library offers no such call.
void releaseFreedMemory();

// Releases freed memory once `quiet` has passed after the last call of soon(): a burst of page
// changes gives one release, after the dropped pages' deferred deletions. The one made last
// (the application's) also answers releaseFreedMemorySoon() while it lives.
class FreedMemoryRelease {
public:
    explicit FreedMemoryRelease(Scheduler& scheduler, Millis quiet = Millis(2000));
    ~FreedMemoryRelease();
    FreedMemoryRelease(const FreedMemoryRelease&) = delete;
    FreedMemoryRelease& operator=(const FreedMemoryRelease&) = delete;

    void soon();
    int releases() const { return m_releases; }

private:
    Scheduler& m_scheduler;
    Millis m_quiet;
    std::unique_ptr<Timer> m_timer;
    int m_releases = 0;
    FreedMemoryRelease* m_before = nullptr;
};

// soon() of the application's release, for the code that drops a page (nothing without one).
void releaseFreedMemorySoon();

} // namespace fc
