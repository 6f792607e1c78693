#pragma once
// The English catalogue: every text the screens show comes from here, so wording lives in one place.
// English only; loaded at once, never reloaded.

#include <QCoreApplication>
#include <QString>

#include <optional>

namespace fc::l10n {

struct AppLocalizations {
    static QString appTitle() { return QStringLiteral("Floorcast"); }

    // Session status, as the start-up status view shows it.
    static QString statusIdle() { return QStringLiteral("Not signed in"); }
    static QString statusConnecting() { return QStringLiteral("Connecting…"); }
    static QString statusReconnecting(int attempt) { return QStringLiteral("Reconnecting (attempt %1)…").arg(attempt); }
    static QString statusAuthenticating() { return QStringLiteral("Signing in…"); }
    static QString statusReady(const QString& name) { return QStringLiteral("Signed in as %1").arg(name); }
    static QString statusDisconnected() { return QStringLiteral("Disconnected"); }
    static QString rejoining() { return QStringLiteral("Rejoining your room…"); }

    // Connection notices, as the session controller publishes them (drops, refused sessions,
    // unreadable messages, the end of a room).
    static QString connectionHelloTimeout() { return QStringLiteral("The server did not answer. Retrying…"); }
    static QString connectionProbeFailed() { return QStringLiteral("The server stopped responding."); }
    static QString connectionUnreachable() { return QStringLiteral("Could not reach Floorcast. Check your connection and try again."); }
    static QString connectionSessionExpired() { return QStringLiteral("Your session expired — please sign in again."); }
    static QString connectionUnreadable()
    {
        return QStringLiteral("This app couldn't read a message from the server. It may be out of date — check for an update.");
    }
    static QString connectionRoomClosed() { return QStringLiteral("This room was closed."); }
    // `by`: the cleaned display name of the member who disconnected this device, if known.
    static QString connectionRemovedFromRoom(const std::optional<QString>& by)
    {
        return by ? QStringLiteral("You were disconnected from the room by %1.").arg(*by) : QStringLiteral("You were disconnected from the room.");
    }

    static QString serverAddressLabel() { return QStringLiteral("Server address"); }
    static QString displayNameLabel() { return QStringLiteral("Display name"); }
    static QString devSignInButton() { return QStringLiteral("Sign in (development)"); }
    static QString displayNameRequired() { return QStringLiteral("Enter a display name to sign in."); }
    static QString signOutButton() { return QStringLiteral("Sign out"); }
    static QString retryNowButton() { return QStringLiteral("Retry now"); }

    static QString roomNameLabel() { return QStringLiteral("Room name"); }
    static QString createRoomButton() { return QStringLiteral("Create room"); }
    static QString joinCodeLabel() { return QStringLiteral("Join code or link"); }
    static QString joinRoomButton() { return QStringLiteral("Join"); }
    static QString invalidJoinCode() { return QStringLiteral("That is not a join code or room link."); }
    static QString leaveRoomButton() { return QStringLiteral("Leave room"); }
    static QString roomHeading(const QString& name, const QString& code)
    {
        return code.isEmpty() ? name : QStringLiteral("%1 · code %2").arg(name, code);
    }
    static QString membersHeading(int count) { return count == 1 ? QStringLiteral("1 device") : QStringLiteral("%1 devices").arg(count); }
    static QString queueSummary(int count) { return count == 1 ? QStringLiteral("1 entry in the queue") : QStringLiteral("%1 entries in the queue").arg(count); }
    static QString masterSuffix() { return QStringLiteral(" (playing)"); }
};

} // namespace fc::l10n
