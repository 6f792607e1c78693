#pragma once
// The platform services the host offers the application library.
//
// Each service is a QObject child of the application object named "floorcast.platform.<key>",
// registered in a fixed order before the library starts. The library finds a service by name and
// calls its invokable methods through Qt's meta-object system, so host and library share no type:
// a service's name, its methods and their arguments are the whole contract.

#include <QStringList>

class QObject;
class QMainWindow;

namespace fc::host {

inline constexpr const char* kServicePrefix = "floorcast.platform.";

// Registers every service under `owner`, in order, and logs one line per service.
// Returns the keys in registration order.
QStringList registerPlatformServices(QObject* owner, QMainWindow* window);

} // namespace fc::host
