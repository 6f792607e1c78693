#pragma once
// The English catalogue: every text the user sees comes from here, so wording lives in one place.
// English only; loaded at once, never reloaded.

#include <QCoreApplication>
#include <QString>

#include <cstdint>
#include <optional>

namespace fc::l10n {

struct AppLocalizations {
    static QString appTitle() { return QStringLiteral("Floorcast"); }
    static QString starting() { return QStringLiteral("Starting…"); }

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
    static QString connectionSessionExpired() { return errorSessionExpired(); }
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

    // The start-up window.
    static QString statusWithRejoining(const QString& status) { return status + QStringLiteral(" · ") + rejoining(); }
    static QString deviceIdNotSaved() { return QStringLiteral("Could not save this device's id in the secure store."); }

    // Failures as humanizeError words them.
    static QString errorGeneric() { return QStringLiteral("Something went wrong. Please try again."); }
    static QString errorBadRequest() { return QStringLiteral("That request couldn't be processed."); }
    static QString errorSessionExpired() { return QStringLiteral("Your session expired \u2014 please sign in again."); }
    static QString errorNoAccess() { return QStringLiteral("You don't have access to that."); }
    static QString errorNotFound() { return QStringLiteral("That couldn't be found."); }
    static QString errorConflict() { return QStringLiteral("That conflicts with the current state."); }
    static QString errorFileTooLarge() { return QStringLiteral("That file is too large to upload."); }
    static QString errorNotPlayableHere() { return QStringLiteral("That can't be played here."); }
    static QString errorTooManyRequests() { return QStringLiteral("Too many requests \u2014 please wait a moment and try again."); }
    static QString errorServer() { return QStringLiteral("Something went wrong on the server. Please try again."); }
    static QString errorLibraryNotShared() { return QStringLiteral("The owner hasn't shared their library here."); }
    static QString errorPlatformNotLinked(const QString& platform) { return platform + QStringLiteral(" isn't linked yet \u2014 link it and try again."); }
    static QString errorPlatformUnavailable(const QString& platform) { return platform + QStringLiteral(" isn't available on this server."); }
    static QString errorNoResponse() { return QStringLiteral("The server didn't respond \u2014 check your connection and try again."); }

    // Sign-in failures. The texts that fall back to the server's own message are used only when the
    // server sends none.
    static QString signInTimedOut() { return QStringLiteral("Sign-in timed out after 5 minutes."); }
    static QString signInNotSaved() { return QStringLiteral("Could not save the sign-in on this computer."); }
    static QString signInInterrupted() { return QStringLiteral("Sign-in was interrupted."); }
    static QString signInAppleUnavailable() { return QStringLiteral("Sign in with Apple is not available on this computer."); }
    static QString signInAppleNoToken() { return QStringLiteral("Apple did not return an identity token."); }
    static QString signInFailed() { return QStringLiteral("Sign-in failed."); }
    static QString signInFailedWithStatus(int status) { return QStringLiteral("Sign-in failed (%1).").arg(status); }
    static QString signInGoogleFailed(const QString& error) { return QStringLiteral("Google sign-in failed (%1).").arg(error); }
    static QString signInGoogleNotConfigured() { return QStringLiteral("Server has no Google OAuth credentials configured."); }
    static QString signInStartFailed(int status, const QString& answer)
    {
        return QStringLiteral("Sign-in start failed (%1): %2").arg(QString::number(status), answer);
    }
    static QString signInNoCode() { return QStringLiteral("Sign-in did not return a code."); }
    static QString signInUnusableAddress() { return QStringLiteral("The server sent an unusable sign-in address."); }
    static QString signInExpired() { return QStringLiteral("Sign-in state expired before completion."); }
    static QString signInUnexpectedPollAnswer(int status) { return QStringLiteral("Unexpected poll response (%1).").arg(status); }
    static QString signInBrowserNotOpened() { return QStringLiteral("Failed to open the browser. Sign-in URL is in the server log."); }

    // The pages the browser shows when it comes back from a sign-in to this computer.
    static QString signInPageDoneHeading() { return QStringLiteral("Signed in to %1").arg(appTitle()); }
    static QString signInPageDone() { return QStringLiteral("You can close this tab and return to %1.").arg(appTitle()); }
    static QString signInPageNotDoneHeading() { return QStringLiteral("Sign-in not completed"); }
    static QString signInPageTryAgain() { return QStringLiteral("Return to %1 and try again.").arg(appTitle()); }
    static QString signInPageAlreadyFinished() { return QStringLiteral("Sign-in already finished."); }
    static QString signInPageOtherWindow() { return QStringLiteral("This isn't the sign-in this app window is waiting for."); }
    static QString signInPageDeclined() { return QStringLiteral("Sign-in was not completed."); }
    static QString signInPageNoCode() { return QStringLiteral("No sign-in code arrived."); }
    static QString signInPageNotFinished() { return QStringLiteral("The app could not finish signing in."); }
    static QString signInPageBadRequest() { return QStringLiteral("Bad request"); }

    // Room members and tempo readouts.
    static QString memberYou() { return QStringLiteral("You"); }
    static QString devicePhone() { return QStringLiteral("phone"); }
    static QString deviceTablet() { return QStringLiteral("tablet"); }
    static QString deviceComputer() { return QStringLiteral("computer"); }
    static QString thisDevice(const QString& kindWord) { return QStringLiteral("This ") + kindWord; }
    static QString memberDetailName(const QString& name) { return QStringLiteral("Name: ") + name; }
    static QString memberDetailUserId(const QString& id) { return QStringLiteral("User ID: ") + id; }
    static QString memberDetailDevice(const QString& kind) { return QStringLiteral("Device: ") + kind; }
    static QString memberDetailDeviceId(const QString& id) { return QStringLiteral("Device ID: ") + id; }
    static QString memberDetailConnectionId(const QString& id) { return QStringLiteral("Connection ID: ") + id; }
    static QString bpmValue(const QString& number) { return number + QStringLiteral(" BPM"); }

    // App updates.
    static QString updateBrowserNotOpened() { return QStringLiteral("Couldn't open the browser to download the update."); }
    static QString updateNotInstalled() { return QStringLiteral("Couldn't install the update. Try again, or download it from the website."); }

    // Plans that cannot start, and why a dance has no playable song. A dance is named by its label
    // in quotation marks, or in a heat by the round's name and the dance.
    static QString planRoundNotConfigured(qsizetype count)
    {
        return QStringLiteral("This round can't start \u2014 %1 dance(s) have no playable song.").arg(count);
    }
    static QString planHeatEmpty() { return QStringLiteral("This heat has nothing to play \u2014 every dance is empty."); }
    static QString planSocialNotConfigured(qsizetype count)
    {
        return QStringLiteral("This social can't start \u2014 %1 dance(s) have no playable song.").arg(count);
    }
    static QString planSocialAlreadyActive() { return QStringLiteral("A social is already running in this room."); }
    static QString planQuotedDance(const QString& label) { return QLatin1Char('"') + label + QLatin1Char('"'); }
    static QString planHeatDance(const QString& roundName, const QString& dance) { return roundName + QStringLiteral(" \u00b7 ") + dance; }
    static QString planDanceNumber(qsizetype number) { return QStringLiteral("Dance %1").arg(number); }
    static QString planWarningEmptyFolder(const QString& dance) { return QStringLiteral("No songs in the folder for ") + dance; }
    static QString planWarningEmptyPlaylist(const QString& dance) { return QStringLiteral("No songs in the playlist for ") + dance; }
    static QString planWarningMissingTrack(const QString& dance) { return QStringLiteral("The song for %1 is missing").arg(dance); }
    static QString planWarningUnresolved(const QString& dance) { return QStringLiteral("Couldn't resolve ") + dance; }

    // The saved sign-in belongs to another server than the one now chosen; `server` names the one
    // now chosen (host, and the port when it is not the default).
    static QString connectionSignInOnOtherServer(const QString& server)
    {
        return QStringLiteral("You're signed in on a different server. Please sign in to %1.").arg(server);
    }

    // The start-up window's update line, Google sign-in, and the surface that replaces a view that
    // failed to build.
    static QString updateAvailable(const QString& version) { return QStringLiteral("Update available \u2014 %1 ").arg(appTitle()) + version; }
    static QString updateButton() { return QStringLiteral("Update"); }
    static QString dismissButton() { return QStringLiteral("Dismiss"); }
    static QString googleSignInButton() { return QStringLiteral("Continue with Google"); }
    static QString crashFallbackTitle() { return QStringLiteral("Something went wrong on this screen."); }
    static QString crashFallbackHint() { return QStringLiteral("Try going back, or restart the app."); }

    // Library and playlists services: texts of refused imports and playlist failures, shown as they stand.
    static QString importRejected() { return QStringLiteral("Import rejected."); }
    static QString playlistTrackNotFound() { return QStringLiteral("Track isn't in your library \u2014 cross-user playlists aren't supported yet."); }
    static QString spotifyNotLinked() { return QStringLiteral("Link your Spotify account to see your Spotify playlists here."); }
    static QString appleMusicNotLinked() { return QStringLiteral("Sign in to Apple Music to see your library playlists here."); }

    // Library actions: the upload queue's failures and the progress label of a source-locked
    // folder's sync.
    static QString uploadNoLibraryConnection() { return QStringLiteral("No active library connection \u2014 sign in and try again."); }
    static QString uploadFailed(const QString& name, const QString& error)
    {
        return QStringLiteral("Failed to upload ") + name + QStringLiteral(": ") + error;
    }
    static QString syncingFolder(const QString& folderName)
    {
        return QStringLiteral("Syncing \"") + folderName + QStringLiteral("\" with Spotify\u2026");
    }

    // ---- Audio decks --------------------------------------------------------------------------------
    // Why a song could not be opened on a deck; shown after the player's "Could not load audio: ".
    static QString audioBackendUnavailable(const QString& reason)
    {
        return QStringLiteral("The audio engine couldn't start: ") + reason;
    }
    static QString audioOpenFailed(const QString& source, const QString& reason)
    {
        return QStringLiteral("Couldn't open ") + source + QStringLiteral(": ") + reason;
    }
    static QString audioLoadTimedOut(const QString& source, qint64 seconds)
    {
        return QStringLiteral("Timed out loading ") + source + QStringLiteral(" after %1s \u2014 check the server is running and the blob is reachable.").arg(seconds);
    }
    static QString audioDeckClosed() { return QStringLiteral("The audio deck was closed."); }
    static QString audioOpenReplaced() { return QStringLiteral("Another song was opened on this deck."); }

    // Queueing from the library, imports and dropped files, and the queue workspace's uploads.
    static QString startOrJoinRoomToQueue() { return QStringLiteral("Start or join a room to queue songs."); }
    static QString importing() { return QStringLiteral("Importing\u2026"); }
    static QString importLibraryName() { return QStringLiteral("Library"); }
    static QString importDuplicate(const QString& title) { return QStringLiteral("\"%1\" was already in your library.").arg(title); }
    static QString importQueuedSong(const QString& title) { return QStringLiteral("Queued \"%1\".").arg(title); }
    static QString importedSong(const QString& title) { return QStringLiteral("Imported \"%1\".").arg(title); }
    static QString importQueuedSongs(std::int64_t n) { return QStringLiteral("Queued %1 songs.").arg(n); }
    static QString importQueuedSongsSkipped(std::int64_t n, std::int64_t skipped)
    {
        return QStringLiteral("Queued %1 songs (%2 unavailable).").arg(n).arg(skipped);
    }
    static QString importSynced(std::int64_t n, const QString& folder)
    {
        return QStringLiteral("Synced %1 songs into \"").arg(n) + folder
               + QStringLiteral("\" \u2014 it checks Spotify for changes when you open it.");
    }
    static QString importedSongs(std::int64_t n, const QString& folder)
    {
        return QStringLiteral("Imported %1 songs into \"").arg(n) + folder + QStringLiteral("\".");
    }
    static QString importedSongsSkipped(std::int64_t n, const QString& folder, std::int64_t skipped)
    {
        return QStringLiteral("Imported %1 songs into \"").arg(n) + folder + QStringLiteral("\" (skipped %1).").arg(skipped);
    }
    static QString dropNoAudio() { return QStringLiteral("Dropped items contain no recognized audio."); }
    static QString queueUploadFailed(const QString& error) { return QStringLiteral("Upload failed: ") + error; }
};

} // namespace fc::l10n
