#pragma once
// Start-up trace for the start-up benchmark (tools/bench_startup.sh): when FLOORCAST_STARTUP_TRACE is
// set, prints the wall-clock instant (nanoseconds since the epoch) at which the window was first
// exposed on screen and at which the first widget inside `content` was first painted:
//   [startup] mapped <ns>
//   [startup] painted <ns>
// The benchmark compares them with the instant it launched the process. Does nothing otherwise.

class QWidget;

namespace fc::host {

void installStartupTrace(QWidget* window, QWidget* content);
// Under the same switch, "[startup] <what> <ns>" for a step of the host's own start.
void startupMark(const char* what);

} // namespace fc::host
