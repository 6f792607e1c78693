#pragma once
// The keep-awake back end of Linux desktops: the session bus's screen-saver inhibit interface
// (org.freedesktop.ScreenSaver, Inhibit and UnInhibit). An inhibit is held by the cookie the
// service returns, so the back end keeps that cookie, and a switch-off that comes while the inhibit
// is still on its way releases it as soon as the cookie arrives. Calls never block: their answers
// arrive on the event loop, and a failure is logged as "[keep-awake] <error>", each kind of error once
// (the application holds one back end for its whole run, so a missing screen saver is logged once).
//
// Under the test runner (the environment variable kTestRunnerMarker is set) the back end stays
// silent: no call at all reaches the bus.

#include "audio/keepawake/keep_awake_controller.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QObject>
#include <QSet>
#include <QString>

#include <optional>

namespace fc::audio {

// The variable the test command sets for every test process.
inline constexpr char kTestRunnerMarker[] = "FLOORCAST_TEST_RUNNER";
bool runningUnderTestRunner();

class WakelockKeepAwakeBackend final : public QObject, public KeepAwakeBackend {
    Q_OBJECT
public:
    // Silent under the test runner unless `silent` says otherwise.
    explicit WakelockKeepAwakeBackend(QDBusConnection bus = QDBusConnection::sessionBus(),
                                      std::optional<bool> silent = std::nullopt, QObject* parent = nullptr);
    ~WakelockKeepAwakeBackend() override;

    void setAwake(bool awake) override;
    // An inhibit is on its way to the screen saver.
    bool inhibitPending() const { return m_inhibitPending; }

private:
    void inhibit();
    void uninhibit();
    // Logs a failure, once per kind of error: a desktop without a screen saver fails every hold alike.
    void logFailure(const QDBusError& error);

    QDBusConnection m_bus;
    bool m_silent;
    bool m_wantAwake = false;
    bool m_inhibitPending = false;
    std::optional<uint> m_cookie;
    QSet<QString> m_loggedErrors; // names of the errors logged already
};

} // namespace fc::audio
