#pragma once
// Calls into the host's platform services by name (see the host's platform_services.h): a service
// is a QObject named "floorcast.platform.<key>" under the application object, and its methods are
// called through the meta-object system, so the library needs no host type.

#include <QObject>
#include <QString>
#include <QVariant>

#include <optional>

namespace fc::app {

// The service registered under `key`, or nullptr when the host has none.
QObject* platformService(const QString& key);

// Calls `method` on the service with Q_ARG(...) arguments; none when the service or method is
// missing or the call fails.
template <class Result, class... Args>
std::optional<Result> callPlatform(const QString& key, const char* method, Args... args)
{
    QObject* service = platformService(key);
    if (!service)
        return std::nullopt;
    Result result{};
    if (!QMetaObject::invokeMethod(service, method, Qt::DirectConnection, QReturnArgument<Result>(QMetaType::fromType<Result>().name(), result), args...))
        return std::nullopt;
    return result;
}

} // namespace fc::app
