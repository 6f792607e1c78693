#pragma once
// Start-up trace for the start-up benchmark (tools/bench_startup.sh): when FLOORCAST_STARTUP_TRACE is
// set, writes "[startup] <what> <ns>" to stderr, the wall-clock instant in nanoseconds since the
// epoch, so the benchmark can place each step of the start against the instant it launched the
// process. Does nothing otherwise.

namespace fc::log {

void startupMark(const char* what);

} // namespace fc::log
