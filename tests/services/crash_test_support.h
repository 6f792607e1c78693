#pragma once
// Shared by the crash tests and their main().

#include <QStringList>

namespace fc::test {

// Every Qt message that reached the handler installed before the crash hooks.
QStringList earlierHandlerMessages();

} // namespace fc::test
