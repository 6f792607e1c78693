#pragma once
// What start-up takes from the host's platform services: the client's version, the window's full
// screen, the default browser, the reports of exceptions the host catches while delivering events,
// and the host's log lines.

#include "app/full_screen.h"
#include "platform/host_services.h"
#include "services/update/app_version.h"
#include "util/url_opener.h"

#include <memory>

namespace fc::app {

// The smallest window the client's layouts are made for.
inline constexpr int kMinimumWindowWidth = 640;
inline constexpr int kMinimumWindowHeight = 480;

// AppVersion's lookup: the host's version and build number. Throws (so the version stays absent and
// "0.0.1" is reported) when the host has no version: a bare build number is no version.
AppVersion::Lookup hostVersionLookup(platform::HostServices& host);

// FullScreenController's window request, carried out by the host's window manager.
FullScreenController::WindowRequest hostFullScreenRequest(platform::HostServices& host);

// The services' URL opener, carried out by the host's URL launcher (the desktop's default browser).
// The address goes over fully encoded, so the host parses exactly the address the service chose.
// `host` must outlive the opener.
std::unique_ptr<UrlOpener> hostUrlOpener(platform::HostServices& host);

// Registers the host's exception handler: every exception it catches goes to the crash reporter as
// kind "qt", not fatal, with the host's context. The library clears the handler before it returns,
// since the host outlives the library's code.
void reportHostExceptions(platform::HostServices& host);

// Gives the host the application's log as its writer: the lines it kept since it started (its
// window's frame, the services it registered, Qt's own messages) and every later one go through
// log::line. The library clears the writer before it returns.
void logHostLines(platform::HostServices& host);

} // namespace fc::app
