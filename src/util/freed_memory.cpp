/*
 * Returns freed heap memory to the system, at once or after a quiet spell. The newest
 * FreedMemoryRelease is reachable through g_current and remembers the one before it.
 */
#include "util/freed_memory.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace fc {

namespace {
FreedMemoryRelease* g_current = nullptr;
} // namespace

void releaseFreedMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

FreedMemoryRelease::FreedMemoryRelease(Scheduler& scheduler, Millis quiet)
    : m_scheduler(scheduler)
    , m_quiet(quiet)
    , m_before(g_current)
{
    g_current = this;
}

FreedMemoryRelease::~FreedMemoryRelease()
{
    if (g_current == this)
        g_current = m_before;
}

void FreedMemoryRelease::soon()
{
    // Replaces the pending timer: with 2000 ms, calls at 0 and 1500 give one release at 3500.
    m_timer = m_scheduler.singleShot(m_quiet, [this] {
        m_timer.reset();
        ++m_releases;
        releaseFreedMemory();
    });
}

void releaseFreedMemorySoon()
{
    if (g_current)
        g_current->soon();
}

} // namespace fc
