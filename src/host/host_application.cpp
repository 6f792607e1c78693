/*
 * Passes each event on to Qt and turns an exception from a handler into the uncaughtException
 * signal, with the event and receiver named as they were before delivery.
 */
#include "host_application.h"

#include <QMetaEnum>

#include <exception>

namespace fc::host {

bool HostApplication::notify(QObject* receiver, QEvent* event)
{
    // Taken before delivery: the handler may delete the receiver or the event.
    const QString className = receiver ? QString::fromLatin1(receiver->metaObject()->className()) : QStringLiteral("?");
    const QEvent::Type type = event ? event->type() : QEvent::None;
    // A type without a name in QEvent's enum, such as a registered custom type, is given by its
    // number.
    const auto describe = [&] {
        const char* name = QMetaEnum::fromType<QEvent::Type>().valueToKey(type);
        return QStringLiteral("while delivering %1 to %2").arg(name ? QString::fromLatin1(name) : QString::number(type), className);
    };
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        emit uncaughtException(QString::fromUtf8(error.what()), describe());
    } catch (...) {
        emit uncaughtException(QStringLiteral("unknown exception"), describe());
    }
    return false;
}

} // namespace fc::host
