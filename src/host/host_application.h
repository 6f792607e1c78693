#pragma once
// The host's application object. An exception that escapes an event handler must not unwind through
// Qt's event loop: it is caught here, the event counts as unhandled, and the failure is announced on
// uncaughtException (error text, context). The host's platform services pass it on to the handler
// the application library registers there, which reports the crash.

#include <QApplication>

namespace fc::host {

class HostApplication : public QApplication {
    Q_OBJECT
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override;

signals:
    void uncaughtException(const QString& error, const QString& context);
};

} // namespace fc::host
