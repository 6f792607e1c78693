#pragma once
// The operating-system text the client reports about itself (the hello message's device).

#include <QString>

namespace fc {

// "linux-" and the operating system's version text.
QString detectOs();

} // namespace fc
