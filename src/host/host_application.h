#pragma once
// The host's application object. An exception that escapes an event handler must not unwind through
// Qt's event loop: it is caught here, the event counts as unhandled, and the failure is announced on
// the signal "uncaughtException(QString,QString)" (error text, context) for whoever listens — the
// application library connects to it by name to report crashes.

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
