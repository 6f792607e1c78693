#pragma once
// The host's log. The executable links no layer of the application, so it cannot write the
// application's log itself: its lines (the window's frame, each service registered, Qt's own
// messages) are kept here until the library hands over a writer at start (platform::HostServices::
// setLogWriter), then go to it in order, as do later ones. Nothing of the host writes to stderr on
// its own, but for what no writer will ever take: a library that cannot start, or a line after
// the library has taken its writer back.

#include <QString>

#include <functional>

namespace fc::host {

// One line, the bracketed tag first ("[host] …").
void logLine(const QString& text);

// Hands what was kept to `writer` and passes on every later line; an empty writer ends the
// hand-over, and lines after it go to stderr.
void setLogWriter(std::function<void(const QString& line)> writer);

// Writes what is kept to stderr (the library could not be started).
void flushLogToStderr();

// Qt's own messages become lines of this log ("[qt] …", the category first when it has one), with
// the values of token queries in them left out.
void installQtMessageLog();

// A message's text without the values of token queries ("bt", "token", "sessionToken" and the like):
// Qt's messages may quote a page's address, which carries a bridge token.
QString withoutTokens(const QString& text);

} // namespace fc::host
