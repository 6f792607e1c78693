#pragma once
// The one export of the application library, which the executable loads at run time and resolves by
// name. The library checks its definition against AppRun, so both sides agree on the signature.

class QWidget;

namespace fc::platform {

class HostServices;

// Runs the client in `surface` until the application quits and returns the exit status. `host`
// stays valid until the call returns.
using AppRun = int (*)(QWidget* surface, HostServices* host);

inline constexpr const char* kAppRunSymbol = "floorcast_app_run";

} // namespace fc::platform
