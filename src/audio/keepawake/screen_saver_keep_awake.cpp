/*
 * Asks the desktop's screen saver over D-Bus to keep the display awake, and lets go of it again.
 * setAwake records the wish in m_wantAwake and sends an Inhibit if neither a cookie nor a pending
 * Inhibit exists. The reply handler stores the cookie and compares it with the wish, which may
 * have changed meanwhile.
 */
#include "audio/keepawake/screen_saver_keep_awake.h"

#include "l10n/app_localizations.h"
#include "util/log.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QPointer>

namespace fc::audio {

namespace {

const QString kService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kPath = QStringLiteral("/org/freedesktop/ScreenSaver");
const QString kInterface = QStringLiteral("org.freedesktop.ScreenSaver");

} // namespace

bool runningUnderTestRunner()
{
    return qEnvironmentVariableIsSet(kTestRunnerMarker);
}

WakelockKeepAwakeBackend::WakelockKeepAwakeBackend(QDBusConnection bus, std::optional<bool> silent, QObject* parent)
    : QObject(parent)
    , m_bus(std::move(bus))
    , m_silent(silent.value_or(runningUnderTestRunner()))
{
}

// A display kept awake by a process that goes away is released by the screen saver itself when the
// process leaves the bus; releasing it here as well keeps a long-lived connection tidy.
WakelockKeepAwakeBackend::~WakelockKeepAwakeBackend()
{
    // The watcher made by this call is a child of this object and dies with it, so the reply goes
    // unheard; the message itself is already sent.
    if (m_cookie && !m_silent)
        uninhibit();
}

void WakelockKeepAwakeBackend::setAwake(bool awake)
{
    if (m_silent)
        return;
    // Recorded before the checks, because with an inhibit pending neither branch may run and the
    // reply handler then reads the wish from here.
    m_wantAwake = awake;
    if (awake && !m_cookie && !m_inhibitPending)
        inhibit();
    else if (!awake && m_cookie)
        uninhibit();
    // Otherwise the answer of the inhibit on its way settles it.
}

void WakelockKeepAwakeBackend::inhibit()
{
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Inhibit"));
    call << QStringLiteral("Floorcast") << l10n::AppLocalizations::keepAwakeReason();
    m_inhibitPending = true;
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* done) {
        done->deleteLater();
        m_inhibitPending = false;
        const QDBusPendingReply<uint> reply = *done;
        // An error leaves the cookie empty and nothing pending, so the next setAwake(true) tries
        // again.
        if (reply.isError()) {
            logFailure(reply.error());
            return;
        }
        m_cookie = reply.value();
        if (!m_wantAwake)
            uninhibit();
    });
}

void WakelockKeepAwakeBackend::logFailure(const QDBusError& error)
{
    if (m_loggedErrors.contains(error.name()))
        return;
    m_loggedErrors.insert(error.name());
    log::line(QStringLiteral("[keep-awake] ") + error.name() + QStringLiteral(": ") + error.message());
}

void WakelockKeepAwakeBackend::uninhibit()
{
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("UnInhibit"));
    call << *m_cookie;
    // Cleared without waiting for the reply, so a setAwake(true) straight afterwards sends a new
    // Inhibit and gets its own cookie.
    m_cookie.reset();
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* done) {
        done->deleteLater();
        if (done->isError())
            logFailure(done->error());
    });
}

} // namespace fc::audio
