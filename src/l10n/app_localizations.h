/*
 * Builds the user's English texts from static functions that keep no state, so callers reach them
 * through the type, through a catalogue value or as function pointers. Fixed wording is returned
 * as a literal; names and numbers are put in by joining, by QString::arg or by formatMessage with
 * an ICU pattern. Durations, device names and reasons arrive as finished strings, so nothing here
 * measures or converts them. For a locale, the delegate checks the language and load() goes
 * through lookupAppLocalizations(), which returns an AppLocalizationsEn that inherits the texts.
 */
#pragma once
// The English catalogue: every text the user sees comes from here, so wording lives in one place.
// English only; loaded at once, never reloaded.

#include "l10n/message_format.h"

#include <QCoreApplication>
#include <QLocale>
#include <QString>

#include <cstdint>
#include <optional>

namespace fc::l10n {

// Has no data members, so a catalogue value is empty and cheap to copy. Function bodies inside a
// class see the whole class, which lets a text use one declared further down, as
// connectionSessionExpired() does with errorSessionExpired().
struct AppLocalizations {
    // Source of the name for texts that build on it, such as signInTitle() and updateAvailable().
    // Others, such as appVersionLabel(), connectionUnreachable() and homeUpdateBody(), spell the
    // name out, so a new name has to be changed there as well.
    static QString appTitle() { return QStringLiteral("Floorcast"); }
    static QString starting() { return QStringLiteral("Starting…"); }

    // Session status, as the start-up status view shows it.
    static QString statusIdle() { return QStringLiteral("Not signed in"); }
    static QString statusConnecting() { return QStringLiteral("Connecting…"); }
    // The number is printed as given: attempt 3 reads "Reconnecting (attempt 3)…". The home screen
    // splits the same information into homeConnectionLost() and a separate attempt text.
    static QString statusReconnecting(int attempt) { return QStringLiteral("Reconnecting (attempt %1)…").arg(attempt); }
    static QString statusAuthenticating() { return QStringLiteral("Signing in…"); }
    // A name that itself contains "%1" is shown unchanged, because arg() does not search the text
    // it has just inserted.
    static QString statusReady(const QString& name) { return QStringLiteral("Signed in as %1").arg(name); }
    static QString statusDisconnected() { return QStringLiteral("Disconnected"); }
    static QString rejoining() { return QStringLiteral("Rejoining your room…"); }

    // The home screen: its cards, banners and app bar.
    static QString homeAuthenticating() { return QStringLiteral("Authenticating…"); }
    static QString homeConnectionLost() { return QStringLiteral("Connection lost — reconnecting…"); }
    static QString homeFirstRetry() { return QStringLiteral("First retry"); }
    // Joined from two pieces, so the literal ends with a space: 2 gives "Attempt 2". The first
    // retry has its own wording in homeFirstRetry().
    static QString homeAttempt(int attempt) { return QStringLiteral("Attempt ") + QString::number(attempt); }
    static QString homeRejoinedAutomatically()
    {
        return QStringLiteral("Your room is rejoined automatically when the connection returns.");
    }
    // Two wordings for the same loss. On the master the sound comes from this very device and goes
    // on, while homeHeldOnMember() speaks to a device that has only lost its controls. Swapping
    // them would tell a member that music plays where it does not.
    static QString homeHeldOnMaster()
    {
        return QStringLiteral("Connection lost — reconnecting. The music keeps playing here.");
    }
    static QString homeHeldOnMember()
    {
        return QStringLiteral("Connection lost — reconnecting. Your controls work again once it's back.");
    }
    static QString homeRejoiningRoom() { return QStringLiteral("Rejoining the room…"); }
    // Names no device; errorMasterReconnecting() gives the same advice with the device's name in
    // front.
    static QString homeMasterReconnectingGeneric()
    {
        return QStringLiteral("The device playing audio is reconnecting — try again in a moment.");
    }
    static QString homeLibraryTooltip() { return QStringLiteral("Library"); }
    // The key in brackets is plain text and binds nothing. If the shortcut changes, this text and
    // homeExitFullScreen() have to change with it.
    static QString homeFullScreen() { return QStringLiteral("Fullscreen (F11)"); }
    static QString homeExitFullScreen() { return QStringLiteral("Exit fullscreen (F11)"); }
    static QString homeSignOut() { return QStringLiteral("Sign out"); }
    static QString homeLeaveRoom() { return QStringLiteral("Leave room"); }
    static QString homePlaysAudio() { return QStringLiteral("plays the audio"); }
    static QString homeUpdateTitle() { return QStringLiteral("Get the update?"); }
    static QString homeUpdateBody(const QString& version)
    {
        // The version stands between two literals that carry the spaces around it, so "2.1.0"
        // starts the sentence as "Version 2.1.0 is available".
        return QStringLiteral("Version ") + version + QStringLiteral(" is available from the Floorcast download page.");
    }
    static QString homeUpdateNotNow() { return QStringLiteral("Not now"); }
    static QString homeUpdateOpenPage() { return QStringLiteral("Open page"); }

    // Connection notices, as the session controller publishes them (drops, refused sessions,
    // unreadable messages, the end of a room).
    static QString connectionHelloTimeout() { return QStringLiteral("The server did not answer. Retrying…"); }
    static QString connectionProbeFailed() { return QStringLiteral("The server stopped responding."); }
    // `server`: the server as the user knows it (serverDisplayName).
    static QString connectionUnreachable(const QString& server)
    {
        // The string "server" in the argument list is the name by which {server} is filled, so
        // both spellings have to agree. To the compiler they are unrelated strings, and a typing
        // mistake in one of them still compiles.
        return formatMessage(u"Could not reach Floorcast at {server}. Check your connection and try again.", {{"server", server}});
    }
    // Hands on the text of errorSessionExpired(), so the notice and the error for an ended session
    // cannot drift apart.
    static QString connectionSessionExpired() { return errorSessionExpired(); }
    static QString connectionUnreadable()
    {
        return QStringLiteral("This app couldn't read a message from the server. It may be out of date — check for an update.");
    }
    static QString connectionRoomClosed() { return QStringLiteral("This room was closed."); }
    // `by`: the cleaned display name of the member who disconnected this device, if known.
    static QString connectionRemovedFromRoom(const std::optional<QString>& by)
    {
        // An unknown member is nullopt, not an empty string: an empty name would still take the
        // first branch and give "disconnected from the room by .".
        return by ? QStringLiteral("You were disconnected from the room by %1.").arg(*by) : QStringLiteral("You were disconnected from the room.");
    }

    static QString serverAddressLabel() { return QStringLiteral("Server address"); }
    static QString displayNameLabel() { return QStringLiteral("Display name"); }
    static QString devSignInButton() { return QStringLiteral("Sign in (development)"); }
    static QString displayNameRequired() { return QStringLiteral("Enter a display name to sign in."); }
    static QString signOutButton() { return QStringLiteral("Sign out"); }
    // The sign-in form.
    static QString signInTitle() { return QStringLiteral("Sign in to %1").arg(appTitle()); }
    static QString signInSubtitle() { return QStringLiteral("Your rooms and music library, on every device you use."); }
    static QString appleSignInButton() { return QStringLiteral("Continue with Apple"); }
    // Shown and hidden state have a label each, and each names what pressing does next, not the
    // state the form is in.
    static QString showAdvanced() { return QStringLiteral("Advanced"); }
    static QString hideAdvanced() { return QStringLiteral("Hide advanced"); }
    static QString serverUrlLabel() { return QStringLiteral("Server URL"); }
    static QString serverUrlNote() { return QStringLiteral("Only change this for a self-hosted server."); }
    static QString serverUrlInvalid()
    {
        // The four prefixes are written out, so they have to match the schemes the address check
        // accepts; a scheme added to the check alone would stay unknown to the user.
        return QStringLiteral("Enter a server address that starts with ws://, wss://, http:// or https://.");
    }
    static QString devDisplayNameLabel() { return QStringLiteral("Display name (dev mode)"); }
    // Quotes the server's setting by its exact name. It is a name and not wording, so it must keep
    // the spelling the server uses.
    static QString devDisplayNameNote() { return QStringLiteral("Bypasses sign-in. Server must allow DEV_AUTH_ENABLED."); }
    static QString devUserButton() { return QStringLiteral("Continue as dev user"); }
    static QString retryNowButton() { return QStringLiteral("Retry now"); }

    static QString roomNameLabel() { return QStringLiteral("Room name"); }
    static QString createRoomButton() { return QStringLiteral("Create room"); }
    static QString joinCodeLabel() { return QStringLiteral("Join code or link"); }
    static QString joinRoomButton() { return QStringLiteral("Join"); }
    static QString invalidJoinCode() { return QStringLiteral("That is not a join code or room link."); }
    static QString leaveRoomButton() { return QStringLiteral("Leave room"); }
    static QString roomHeading(const QString& name, const QString& code)
    {
        // Without a code the heading is the bare name, with no dangling separator. Both values go
        // into one arg() call, which fills the markers in a single pass. Chained calls would go
        // wrong for a room named "Set %2": the second call would replace the marker inside the
        // name too.
        return code.isEmpty() ? name : QStringLiteral("%1 · code %2").arg(name, code);
    }
    // Only exactly 1 takes the singular, so 0 gives "0 devices". The number is written by arg()
    // without grouping.
    static QString membersHeading(int count) { return count == 1 ? QStringLiteral("1 device") : QStringLiteral("%1 devices").arg(count); }
    static QString queueSummary(int count) { return count == 1 ? QStringLiteral("1 entry in the queue") : QStringLiteral("%1 entries in the queue").arg(count); }
    // Starts with a space, so it can be joined straight to a name: "Studio" becomes "Studio
    // (playing)".
    static QString masterSuffix() { return QStringLiteral(" (playing)"); }

    // The lobby: the signed-in user's view between rooms.
    static QString lobbyRoomsHeadline() { return QStringLiteral("Rooms"); }
    static QString lobbySubtitle() { return QStringLiteral("Start a room for your class, or join one."); }
    static QString lobbyRoomEndedBody() { return QStringLiteral("The server no longer has it. You can create it again with the same name."); }
    static QString lobbyCreateAgain() { return QStringLiteral("Create it again"); }
    static QString lobbyAvailableRooms() { return QStringLiteral("Available rooms"); }
    static QString lobbyNoRooms() { return QStringLiteral("No active rooms"); }
    static QString lobbyNoRoomsHint() { return QStringLiteral("Create a room to start a session."); }
    static QString lobbyStartRoom() { return QStringLiteral("Start room"); }
    static QString lobbyStartRoomHint() { return QStringLiteral("This device opens the studio session."); }
    static QString lobbyCreateButton() { return QStringLiteral("Create"); }
    static QString lobbyJoinTitle() { return QStringLiteral("Join code"); }
    static QString lobbyJoinHint() { return QStringLiteral("Type the join code from the studio screen, or paste a room link."); }
    static QString lobbyJoinFieldLabel() { return QStringLiteral("Join code or room link"); }
    static QString lobbyNameRequired() { return QStringLiteral("Enter a name for the room."); }
    // Meant for a field with nothing in it. lobbyJoinInvalid() is the wording for an entry that is
    // there but reads as neither a code nor a link.
    static QString lobbyJoinRequired() { return QStringLiteral("Enter a join code or paste a room link."); }
    static QString lobbyJoinInvalid() { return QStringLiteral("That doesn't look like a join code or room link."); }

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
    static QString errorNotOffered() { return QStringLiteral("This server does not offer this."); }
    static QString errorLibraryNotShared() { return QStringLiteral("The owner hasn't shared their library here."); }
    // The platform's name opens the sentence, so the literal begins with a space:
    // errorPlatformNotLinked(sourceSpotify()) gives "Spotify isn't linked yet — link it and try
    // again."
    static QString errorPlatformNotLinked(const QString& platform) { return platform + QStringLiteral(" isn't linked yet \u2014 link it and try again."); }
    // Unlike errorPlatformNotLinked(), this offers no next step: the limit lies with the server,
    // and linking an account would not lift it.
    static QString errorPlatformUnavailable(const QString& platform) { return platform + QStringLiteral(" isn't available on this server."); }
    static QString errorNoResponse() { return QStringLiteral("The server didn't respond \u2014 check your connection and try again."); }

    // Sign-in failures. The texts that fall back to the server's own message are used only when the
    // server sends none.
    static QString signInTimedOut() { return QStringLiteral("Sign-in timed out after 5 minutes."); }
    static QString signInNotSaved() { return QStringLiteral("Could not save the sign-in on this computer."); }
    // signInNotSaved() reports a failed save and nothing else. This one tells the user that the
    // sign-in did work and lasts until the app is closed, so the two are not interchangeable.
    static QString signInNotRemembered() { return QStringLiteral("Signed in for now: this computer's keyring did not store the sign-in, so it will not be remembered after you close Floorcast."); }
    static QString signInInterrupted() { return QStringLiteral("Sign-in was interrupted."); }
    static QString signInAppleUnavailable() { return QStringLiteral("Sign in with Apple is not available on this computer."); }
    static QString signInAppleNoToken() { return QStringLiteral("Apple did not return an identity token."); }
    static QString signInFailed() { return QStringLiteral("Sign-in failed."); }
    // Adds the numeric status for support questions: 503 gives "Sign-in failed (503)."
    // signInFailed() is the same sentence for a failure without a number.
    static QString signInFailedWithStatus(int status) { return QStringLiteral("Sign-in failed (%1).").arg(status); }
    static QString signInGoogleFailed(const QString& error) { return QStringLiteral("Google sign-in failed (%1).").arg(error); }
    static QString signInGoogleNotConfigured() { return QStringLiteral("Server has no Google OAuth credentials configured."); }
    static QString signInStartFailed(int status, const QString& answer)
    {
        // The status is turned into a string first, so that both values fit the arg() overload
        // that fills all markers in one pass. The server's answer is free text; with chained
        // calls, a status inserted later could land on a "%1" inside that answer.
        return QStringLiteral("Sign-in start failed (%1): %2").arg(QString::number(status), answer);
    }
    static QString signInNoCode() { return QStringLiteral("Sign-in did not return a code."); }
    static QString signInUnusableAddress() { return QStringLiteral("The server sent an unusable sign-in address."); }
    static QString signInExpired() { return QStringLiteral("Sign-in state expired before completion."); }
    static QString signInUnexpectedPollAnswer(int status) { return QStringLiteral("Unexpected poll response (%1).").arg(status); }
    static QString signInBrowserNotOpened() { return QStringLiteral("Failed to open the browser. Sign-in URL is in the server log."); }

    // The pages the browser shows when it comes back from a sign-in to this computer.
    static QString signInPageDoneHeading() { return QStringLiteral("Signed in to %1").arg(appTitle()); }
    // Takes the name from appTitle(), as the other pages here that mention the app do, so the
    // browser tab and the sign-in form use the same one.
    static QString signInPageDone() { return QStringLiteral("You can close this tab and return to %1.").arg(appTitle()); }
    static QString signInPageNotDoneHeading() { return QStringLiteral("Sign-in not completed"); }
    static QString signInPageTryAgain() { return QStringLiteral("Return to %1 and try again.").arg(appTitle()); }
    static QString signInPageAlreadyFinished() { return QStringLiteral("Sign-in already finished."); }
    // Speaks of this app window because the answer belongs to a different sign-in than the one
    // being waited for; signInPageAlreadyFinished() covers an answer that comes after the end.
    static QString signInPageOtherWindow() { return QStringLiteral("This isn't the sign-in this app window is waiting for."); }
    static QString signInPageDeclined() { return QStringLiteral("Sign-in was not completed."); }
    static QString signInPageNoCode() { return QStringLiteral("No sign-in code arrived."); }
    static QString signInPageNotFinished() { return QStringLiteral("The app could not finish signing in."); }
    static QString signInPageBadRequest() { return QStringLiteral("Bad request"); }

    // Room members and tempo readouts.
    static QString memberYou() { return QStringLiteral("You"); }
    // The kind words are in lower case because they are built into other texts:
    // thisDevice(devicePhone()) gives "This phone".
    static QString devicePhone() { return QStringLiteral("phone"); }
    static QString deviceTablet() { return QStringLiteral("tablet"); }
    static QString deviceComputer() { return QStringLiteral("computer"); }
    static QString thisDevice(const QString& kindWord) { return QStringLiteral("This ") + kindWord; }
    // A detail line is a label with its colon and space, followed by the value as given. An empty
    // value leaves the label on its own, since nothing here drops such a line.
    static QString memberDetailName(const QString& name) { return QStringLiteral("Name: ") + name; }
    static QString memberDetailUserId(const QString& id) { return QStringLiteral("User ID: ") + id; }
    static QString memberDetailDevice(const QString& kind) { return QStringLiteral("Device: ") + kind; }
    static QString memberDetailDeviceId(const QString& id) { return QStringLiteral("Device ID: ") + id; }
    static QString memberDetailConnectionId(const QString& id) { return QStringLiteral("Connection ID: ") + id; }
    // The tempo comes as text, so the caller decides on rounding and decimals: "126" gives "126
    // BPM" and "126.5" gives "126.5 BPM".
    static QString bpmValue(const QString& number) { return number + QStringLiteral(" BPM"); }

    // App updates.
    static QString updateBrowserNotOpened() { return QStringLiteral("Couldn't open the browser to download the update."); }
    static QString updateNotInstalled() { return QStringLiteral("Couldn't install the update. Try again, or download it from the website."); }

    // Plans that cannot start, and why a dance has no playable song. A dance is named by its label
    // in quotation marks, or in a heat by the round's name and the dance.
    static QString planRoundNotConfigured(qsizetype count)
    {
        // The form "dance(s)" covers every count without a plural rule, so 1 and 4 differ in the
        // digit alone. The social's version below follows the same scheme.
        return QStringLiteral("This round can't start \u2014 %1 dance(s) have no playable song.").arg(count);
    }
    static QString planHeatEmpty() { return QStringLiteral("This heat has nothing to play \u2014 every dance is empty."); }
    static QString planSocialNotConfigured(qsizetype count)
    {
        return QStringLiteral("This social can't start \u2014 %1 dance(s) have no playable song.").arg(count);
    }
    static QString planSocialAlreadyActive() { return QStringLiteral("A social is already running in this room."); }
    // Uses straight quotation marks, unlike quoted(), which uses curly ones. The result can be
    // handed to the warning texts below: "Waltz" in quotes turns into: No songs in the folder for
    // "Waltz".
    static QString planQuotedDance(const QString& label) { return QLatin1Char('"') + label + QLatin1Char('"'); }
    // Round first, dance second, with a middle dot between: "Final" and "Waltz" give "Final ·
    // Waltz". Both parameters are strings, so a swapped call compiles and only reads wrong.
    static QString planHeatDance(const QString& roundName, const QString& dance) { return roundName + QStringLiteral(" \u00b7 ") + dance; }
    // The number is printed as it comes. An index that counts from 0 has to be raised by one
    // before the call, or the first dance would be called "Dance 0".
    static QString planDanceNumber(qsizetype number) { return QStringLiteral("Dance %1").arg(number); }
    static QString planWarningEmptyFolder(const QString& dance) { return QStringLiteral("No songs in the folder for ") + dance; }
    static QString planWarningEmptyPlaylist(const QString& dance) { return QStringLiteral("No songs in the playlist for ") + dance; }
    // The dance stands in the middle of this sentence, so it is filled in by arg(); in the
    // neighbouring warnings it comes last and is simply appended.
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

    // Buttons of the standard prompt.
    static QString saveButton() { return QStringLiteral("Save"); }
    // Some screens have a text of their own for the same word, such as profileCancel(). A change
    // here reaches only the callers of this function, so look for its twins by wording, not by
    // name.
    static QString cancelButton() { return QStringLiteral("Cancel"); }
    // A name too long to edit in a field: the prompt's note, and the in-place field's placeholder.
    static QString nameTooLongToEdit()
    {
        // Promises that an empty field keeps the old name. A field that stored the empty entry as
        // the new name would break what the user has just been told.
        return QStringLiteral("This name is too long to edit here. Type a new name to replace it, or leave the field empty to keep it.");
    }
    static QString nameTooLongToEditHint() { return QStringLiteral("Too long to edit \u2014 type a new name"); }

    // The dance chips, their menu and the social pill with its stop sheet.
    static QString danceRowPlayNext() { return QStringLiteral("PLAY NEXT"); }
    static QString danceRowPickADance() { return QStringLiteral("PICK A DANCE"); }
    static QString danceBreakChip() { return QStringLiteral("Break"); }
    // Says what pressing the chip does, because danceBreakChip() shows the single word "Break",
    // which does not tell where the break goes.
    static QString danceBreakChipSemantics() { return QStringLiteral("Add a break next"); }
    static QString danceBreakFailed() { return QStringLiteral("Couldn't add a break \u2014 try again."); }
    // The chip's texts follow one press in order: "Adding…" while the request runs, then
    // danceChipAdded(). A failure is worded by danceAddFailed() with the dance's name.
    static QString danceChipAdding() { return QStringLiteral("Adding\u2026"); }
    static QString danceChipAdded() { return QStringLiteral("Added"); }
    static QString dancePlayNow() { return QStringLiteral("Play now"); }
    static QString danceOpenFolder() { return QStringLiteral("Open folder"); }
    static QString danceSocialStop() { return QStringLiteral("Stop"); }
    static QString danceSocialStopMixing() { return QStringLiteral("Stop mixing"); }
    // The gentler of the two ways to stop: the queue keeps what it has.
    // danceSocialStopAndClearHint() describes the other one, which also takes out social songs
    // that have not played yet; in both, the current song goes on to its end.
    static QString danceSocialStopMixingHint()
    {
        return QStringLiteral("No more songs are added \u2014 everything already queued plays out.");
    }
    static QString danceSocialStopAndClear() { return QStringLiteral("Stop and clear upcoming songs"); }
    static QString danceSocialStopAndClearHint()
    {
        return QStringLiteral("Also removes the social songs that haven't played yet; the current song finishes.");
    }

    // Texts with names, numbers and counts inside, shared by every screen. Counts are written as
    // plain digits; counted and chosen parts go through ICU's plural and select rules
    // (message_format.h), so nobody builds these sentences by hand. Each is a plain function, so it
    // can be handed on as a function value (`&AppLocalizations::danceKeepPlayingName`).
    static QString appVersionLabel(const QString& version)
    {
        return formatMessage(u"Floorcast {version}",
                             {{"version", version}});
    }
    // The device's name is an argument and not part of the pattern, so braces in a name have no
    // meaning to ICU and appear as typed. Braces written into the pattern itself always start a
    // placeholder unless they are quoted.
    static QString audioReconnectingTo(const QString& device)
    {
        return formatMessage(u"Reconnecting to {device}\u2026",
                             {{"device", device}});
    }
    static QString danceAddFailed(const QString& dance)
    {
        // In ICU patterns an apostrophe is an ordinary character as long as no brace follows it
        // directly, so "Couldn't" needs no doubling. An apostrophe right before { would start
        // quoted text, and the placeholder would be printed instead of filled.
        return formatMessage(u"Couldn't add a {dance} \u2014 try again.",
                             {{"dance", dance}});
    }
    static QString danceChipSemantics(const QString& dance)
    {
        return formatMessage(u"Play a {dance} next",
                             {{"dance", dance}});
    }
    // The texts for keeping one dance going differ by role. With "Rumba" this is the action, "Keep
    // playing Rumba"; danceKeepPlayingStatus() is the running state, "Keep playing: Rumba";
    // danceKeepPlayingStop() is the way out, "Stop keeping Rumba going".
    static QString danceKeepPlaying(const QString& dance)
    {
        return formatMessage(u"Keep playing {dance}",
                             {{"dance", dance}});
    }
    static QString danceKeepPlayingBlocked(const QString& social)
    {
        // The curly quotation marks belong to the pattern, so the social's bare name is expected.
        // A name already passed through quoted() would end up with two pairs.
        return formatMessage(u"\u201c{social}\u201d is already running \u2014 stop it first.",
                             {{"social", social}});
    }
    static QString danceKeepPlayingFailed(const QString& dance, const QString& error)
    {
        // The error follows a full stop, so it has to be a sentence of its own. With "Rumba" and
        // errorServer() the result is "Couldn't keep Rumba going. Something went wrong on the
        // server. Please try again."
        return formatMessage(u"Couldn't keep {dance} going. {error}",
                             {{"dance", dance}, {"error", error}});
    }
    static QString danceKeepPlayingHint(const QString& dance)
    {
        return formatMessage(u"Another {dance} after each one, until you stop it",
                             {{"dance", dance}});
    }
    // Its address can be taken as a function value, so the signature is part of its contract: one
    // string in, one string out. A further parameter, even one with a default, would change the
    // pointer's type.
    static QString danceKeepPlayingName(const QString& dance)
    {
        return formatMessage(u"{dance} \u00b7 keep playing",
                             {{"dance", dance}});
    }
    static QString danceKeepPlayingStatus(const QString& dance)
    {
        return formatMessage(u"Keep playing: {dance}",
                             {{"dance", dance}});
    }
    static QString danceKeepPlayingStop(const QString& dance)
    {
        return formatMessage(u"Stop keeping {dance} going",
                             {{"dance", dance}});
    }
    static QString dancePlayNowHint(const QString& dance)
    {
        return formatMessage(u"Starts a random {dance} right away",
                             {{"dance", dance}});
    }
    // The number three is wording and not an argument, so it has to stay equal to the number of
    // songs the action really adds.
    static QString dancePlayThree(const QString& dance)
    {
        return formatMessage(u"Play three {dance} songs next",
                             {{"dance", dance}});
    }
    static QString danceSocialMixing(const QString& social)
    {
        return formatMessage(u"Mixing {social}",
                             {{"social", social}});
    }
    static QString danceSocialStopSemantics(const QString& social)
    {
        return formatMessage(u"Stop mixing {social}",
                             {{"social", social}});
    }
    static QString errorMasterReconnecting(const QString& device)
    {
        return formatMessage(u"{device} is reconnecting \u2014 try again in a moment.",
                             {{"device", device}});
    }
    static QString folderArtTextHint(const QString& text)
    {
        return formatMessage(u"Automatic: {text}",
                             {{"text", text}});
    }
    // For a move from another device to this one: the source is named, the target is described by
    // its kind. With "Studio" and "tablet" the text ends "the music will play from this tablet
    // instead."
    static QString handoffConfirmBody(const QString& source, const QString& deviceKind)
    {
        // The keys listed for selectKey are the named branches of the select; "other" is the
        // branch for a computer. A new kind of device needs both a branch in the pattern and a key
        // in the list.
        return formatMessage(u"The speakers on {source} will stop, and the music will play from {deviceKind, select, phone{this phone} tablet{this tablet} other{this computer}} instead.",
                             {{"source", source}, {"deviceKind", selectKey(deviceKind, {"phone", "tablet"})}});
    }
    static QString handoffConfirmBodyFromHere(const QString& deviceKind, const QString& target)
    {
        // The opposite direction, from this device to a named one. The device kind now opens the
        // sentence, so the branches are capitalised ("This phone"), and the select of
        // handoffConfirmBody() cannot be shared.
        return formatMessage(u"{deviceKind, select, phone{This phone} tablet{This tablet} other{This computer}} will stop playing, and the music will play from {target} instead.",
                             {{"deviceKind", selectKey(deviceKind, {"phone", "tablet"})}, {"target", target}});
    }
    // For a move between two named devices, neither of them this one. Source and target are both
    // strings: swapped arguments would compile and tell the user that the wrong speakers will
    // stop.
    static QString handoffConfirmBodyTo(const QString& source, const QString& target)
    {
        return formatMessage(u"The speakers on {source} will stop, and the music will play from {target} instead.",
                             {{"source", source}, {"target", target}});
    }
    // The question that fits handoffConfirmBody(), whose target is also "this phone", "this
    // tablet" or "this computer". handoffConfirmTitleTo() fits the two bodies that name their
    // target.
    static QString handoffConfirmTitle(const QString& deviceKind)
    {
        return formatMessage(u"Move audio to {deviceKind, select, phone{this phone} tablet{this tablet} other{this computer}}?",
                             {{"deviceKind", selectKey(deviceKind, {"phone", "tablet"})}});
    }
    static QString handoffConfirmTitleTo(const QString& target)
    {
        return formatMessage(u"Move audio to {target}?",
                             {{"target", target}});
    }
    // Holds no word of its own, just the order: "Spotify" and "playlist" give "Spotify playlist".
    // The space and the order are kept here so that callers do not join the parts themselves.
    static QString importDetected(const QString& service, const QString& kind)
    {
        return formatMessage(u"{service} {kind}",
                             {{"service", service}, {"kind", kind}});
    }
    static QString importNewFolderLabel(const QString& folder)
    {
        return formatMessage(u"New folder in {folder}",
                             {{"folder", folder}});
    }
    static QString libraryFolderSongs(qint64 count)
    {
        // The exact branches =0 and =1 are tried before "other": 0 gives "Empty", 1 gives "1 song"
        // and 1200 gives "1200 songs". The skeleton ::group-off switches off the thousands
        // separator; without it English would print "1,200".
        return formatMessage(u"{count, plural, =0{Empty} =1{1 song} other{{count, number, ::group-off} songs}}",
                             {{"count", count}});
    }
    static QString libraryRandomSongNextFrom(const QString& source)
    {
        return formatMessage(u"Play a random song from {source} next",
                             {{"source", source}});
    }
    // There is no branch for 0, which would read "Sort 0 songs into dance folders". The branch for
    // 1 repeats the whole sentence, because "its dance folder" changes to "dance folders" along
    // with the noun.
    static QString librarySortIntoDances(qint64 count)
    {
        return formatMessage(u"{count, plural, =1{Sort 1 song into its dance folder} other{Sort {count, number, ::group-off} songs into dance folders}}",
                             {{"count", count}});
    }
    // With nothing chosen yet the label is the bare verb "Move"; 1 gives "Move 1 song" and 12
    // gives "Move 12 songs".
    static QString librarySortMove(qint64 count)
    {
        return formatMessage(u"{count, plural, =0{Move} =1{Move 1 song} other{Move {count, number, ::group-off} songs}}",
                             {{"count", count}});
    }
    // For a sort that stopped on the way. With 12 of 40 moved the text starts "Moved 12 of 40
    // songs", then comes the reason. The first number is what is done, the second the whole; both
    // are integers, so the compiler does not catch a swap.
    static QString librarySortPartial(qint64 moved, qint64 total, const QString& error)
    {
        return formatMessage(u"Moved {moved, number, ::group-off} of {total, number, ::group-off} songs \u2014 {error}",
                             {{"moved", moved}, {"total", total}, {"error", error}});
    }
    // The select knows "morning" and "afternoon" by name and has "Good evening" as its other
    // branch. The hours at which a part of the day begins are not decided here: the caller passes
    // the word.
    static QString lobbyGreeting(const QString& partOfDay, const QString& name)
    {
        return formatMessage(u"{partOfDay, select, morning{Good morning} afternoon{Good afternoon} other{Good evening}}, {name}",
                             {{"partOfDay", selectKey(partOfDay, {"morning", "afternoon"})}, {"name", name}});
    }
    static QString lobbyJoinCodeInline(const QString& code)
    {
        return formatMessage(u"Join code {code}",
                             {{"code", code}});
    }
    // Needs no branch for 0, since "0 live" is good wording. "live" does not change with the
    // number, so the two branches differ only in how the digits get there.
    static QString lobbyLiveRooms(qint64 count)
    {
        return formatMessage(u"{count, plural, =1{1 live} other{{count, number, ::group-off} live}}",
                             {{"count", count}});
    }
    static QString lobbyRoomEndedTitle(const QString& room)
    {
        // Pairs with lobbyRoomEndedBody(), which explains what is left to do. The name comes
        // without quotation marks, as the pattern adds them.
        return formatMessage(u"Your room \u201c{room}\u201d ended when the connection was lost.",
                             {{"room", room}});
    }
    // For sound that is running now. nowAudioOnIdle() says "Audio plays on" instead, which is true
    // of the chosen device while nothing plays.
    static QString nowAudioOn(const QString& device)
    {
        return formatMessage(u"Playing on {device}",
                             {{"device", device}});
    }
    static QString nowAudioOnIdle(const QString& device)
    {
        return formatMessage(u"Audio plays on {device}",
                             {{"device", device}});
    }
    // Position and count are printed unchanged, "3 of 12", so the position has to count from 1 for
    // the last entry to read "12 of 12".
    static QString nowPlanPosition(qint64 position, qint64 count)
    {
        return formatMessage(u"{position, number, ::group-off} of {count, number, ::group-off}",
                             {{"position", position}, {"count", count}});
    }
    // The time comes as finished text, so "4:30" gives "4:30 left". Whether seconds, minutes or
    // hours are shown is settled before the call.
    static QString nowPlanTimeLeft(const QString& duration)
    {
        return formatMessage(u"{duration} left",
                             {{"duration", duration}});
    }
    // Joins two readouts into one phrase to be read aloud. With "126 BPM" and "normal speed" it
    // gives "Tempo 126 BPM, normal speed"; an empty detail would leave a comma at the end.
    static QString nowTempoSemantics(const QString& tempo, const QString& detail)
    {
        return formatMessage(u"Tempo {tempo}, {detail}",
                             {{"tempo", tempo}, {"detail", detail}});
    }
    // The failures to create, delete, rename and start a plan are built alike: what failed, a full
    // stop, then the reason as a sentence of its own. The texts from the error group above, such
    // as errorNoAccess(), fit that place.
    static QString planCreateFailed(const QString& error)
    {
        return formatMessage(u"Couldn't create the plan. {error}",
                             {{"error", error}});
    }
    static QString planDeleteFailed(const QString& error)
    {
        return formatMessage(u"Couldn't delete the plan. {error}",
                             {{"error", error}});
    }
    static QString planRenameFailed(const QString& error)
    {
        return formatMessage(u"Couldn't rename the plan. {error}",
                             {{"error", error}});
    }
    // The only one of the plan failures that names the plan, so it takes two strings. They are
    // matched by name in the list, but the parameters themselves go by position: plan first, then
    // error.
    static QString planStartFailed(const QString& plan, const QString& error)
    {
        return formatMessage(u"Couldn't start {plan}. {error}",
                             {{"plan", plan}, {"error", error}});
    }
    static QString plansDeleteTitle(const QString& plan)
    {
        return formatMessage(u"Delete \u201c{plan}\u201d?",
                             {{"plan", plan}});
    }
    // The kind of plan stands outside the plural, so it is written once: 1 gives "Heat · 1 round"
    // and 3 gives "Heat · 3 rounds".
    static QString plansHeatSummary(qint64 count)
    {
        return formatMessage(u"Heat \u00b7 {count, plural, =1{1 round} other{{count, number, ::group-off} rounds}}",
                             {{"count", count}});
    }
    static QString plansMoreActionsNamed(const QString& plan)
    {
        return formatMessage(u"More actions for {plan}",
                             {{"plan", plan}});
    }
    // The duration is that of a single dance. Four dances of 1:30 read "4 dances · 1:30 each"
    // here, while plansRoundSummaryTotal() needs the sum, "4 dances · 6:00 total". Neither one
    // multiplies, so the caller has to pass the figure that matches the last word.
    static QString plansRoundSummaryEach(qint64 count, const QString& duration)
    {
        return formatMessage(u"{count, plural, =1{1 dance} other{{count, number, ::group-off} dances}} \u00b7 {duration} each",
                             {{"count", count}, {"duration", duration}});
    }
    static QString plansRoundSummaryTotal(qint64 count, const QString& duration)
    {
        return formatMessage(u"{count, plural, =1{1 dance} other{{count, number, ::group-off} dances}} \u00b7 {duration} total",
                             {{"count", count}, {"duration", duration}});
    }
    // Ends with "keeps going" in the place where a round shows its duration: a social refills
    // itself, so no total is taken as an argument.
    static QString plansSocialSummary(qint64 count)
    {
        return formatMessage(u"Social \u00b7 {count, plural, =1{1 dance} other{{count, number, ::group-off} dances}} \u00b7 keeps going",
                             {{"count", count}});
    }
    static QString plansStartNowNamed(const QString& plan)
    {
        return formatMessage(u"Start {plan} now",
                             {{"plan", plan}});
    }
    // Speaks only of scanning. Where a join code is shown as well, posterSemanticsWithCode() reads
    // it out, which helps a listener who cannot use the picture.
    static QString posterSemantics(const QString& room)
    {
        return formatMessage(u"Scan the code on screen to control the music in {room}.",
                             {{"room", room}});
    }
    static QString posterSemanticsWithCode(const QString& room, const QString& code)
    {
        return formatMessage(u"Scan the code on screen, or enter join code {code}, to control the music in {room}.",
                             {{"room", room}, {"code", code}});
    }
    static QString presetMatchEmptyFolder(const QString& folder)
    {
        return formatMessage(u"{folder} has no uploaded songs",
                             {{"folder", folder}});
    }
    // Whole sentences stand in the branches, because noun and verb change together: "1 dance has …
    // and will play", "3 dances have … and will play". With 0 it would say "0 dances have no
    // folder", so it makes sense from one upwards.
    static QString presetMatchUnmatched(qint64 count)
    {
        return formatMessage(u"{count, plural, =1{1 dance has no folder and will play any song.} other{{count, number, ::group-off} dances have no folder and will play any song.}}",
                             {{"count", count}});
    }
    static QString presetPickFolderTitle(const QString& dance)
    {
        return formatMessage(u"Pick the {dance} folder",
                             {{"dance", dance}});
    }
    // Warns about the effect on others: this device is the one that sounds.
    // profileSignOutBodyRoom() is the milder text for a device that is merely in the room.
    static QString profileSignOutBodyAudio(const QString& room)
    {
        return formatMessage(u"This device is playing \u201c{room}\u201d. Signing out stops the music until another device plays it.",
                             {{"room", room}});
    }
    static QString profileSignOutBodyRoom(const QString& room)
    {
        return formatMessage(u"This device leaves \u201c{room}\u201d.",
                             {{"room", room}});
    }
    // The duration stands before the noun, so it should be a compact form: "2:00" gives "Add a
    // 2:00 break".
    static QString queueAddTimedBreak(const QString& duration)
    {
        return formatMessage(u"Add a {duration} break",
                             {{"duration", duration}});
    }
    // No beeps is a setting and not a number, so 0 reads "Off". 1 gives "1 beep before the next
    // song" and 4 gives "4 beeps before the next song".
    static QString queueBreakBeepsHint(qint64 count)
    {
        return formatMessage(u"{count, plural, =0{Off} =1{1 beep before the next song} other{{count, number, ::group-off} beeps before the next song}}",
                             {{"count", count}});
    }
    // The duration here is an upper limit, since a clap ends the break sooner; in
    // queueBreakTimed() it is the actual length. Without a limit, queueClapBreak() gives the name
    // alone.
    static QString queueBreakClapMax(const QString& duration)
    {
        return formatMessage(u"Clap break \u00b7 max {duration}",
                             {{"duration", duration}});
    }
    static QString queueBreakFillerFrom(const QString& source)
    {
        return formatMessage(u"from {source}",
                             {{"source", source}});
    }
    // The filler ends a sentence and gets its full stop from the pattern, so it should be a phrase
    // in lower case without one. queueFillerRandomFrom("Tango") fits: "Uses the room's default: a
    // random song from Tango."
    static QString queueBreakRoomFiller(const QString& filler)
    {
        return formatMessage(u"Uses the room's default: {filler}.",
                             {{"filler", filler}});
    }
    static QString queueBreakTimed(const QString& duration)
    {
        return formatMessage(u"Break \u00b7 {duration}",
                             {{"duration", duration}});
    }
    // The compact form of queueBreaksSummary(), which says "New breaks last 0:30" where this gives
    // "New breaks 0:30". Both speak of breaks added later and say nothing of those already in the
    // queue.
    static QString queueBreaksShort(const QString& duration)
    {
        return formatMessage(u"New breaks {duration}",
                             {{"duration", duration}});
    }
    static QString queueBreaksSummary(const QString& duration)
    {
        return formatMessage(u"New breaks last {duration}",
                             {{"duration", duration}});
    }
    // The seconds are a string, so fractions are possible: "2.5" gives "Fade out over 2.5 s". The
    // unit is part of the pattern and must not come with the value.
    static QString queueFadeOverSeconds(const QString& seconds)
    {
        return formatMessage(u"Fade out over {seconds} s",
                             {{"seconds", seconds}});
    }
    static QString queueFillerRandomFrom(const QString& source)
    {
        return formatMessage(u"a random song from {source}",
                             {{"source", source}});
    }
    // The value is a whole percentage: 45 gives "(45%)". The % sign is ordinary text in an ICU
    // pattern and does not scale, so a volume kept as 0.45 has to be multiplied by 100 first.
    static QString queueFillerRoomVolume(qint64 percent)
    {
        return formatMessage(u"Use the room's volume ({percent, number, ::group-off}%)",
                             {{"percent", percent}});
    }
    // Puts the source in quotation marks, while upNextRandomPickFrom() writes it plainly. The same
    // pick therefore looks different in the two places.
    static QString queueRandomPickFrom(const QString& source)
    {
        return formatMessage(u"Random pick from \u201c{source}\u201d",
                             {{"source", source}});
    }
    // Future passive in both branches, since it is read before the group is removed. The songs
    // version below differs in the noun alone, so a change of wording belongs in both.
    static QString queueRemoveGroupDances(qint64 count)
    {
        return formatMessage(u"{count, plural, =1{1 dance will be taken out of the queue.} other{{count, number, ::group-off} dances will be taken out of the queue.}}",
                             {{"count", count}});
    }
    static QString queueRemoveGroupSongs(qint64 count)
    {
        return formatMessage(u"{count, plural, =1{1 song will be taken out of the queue.} other{{count, number, ::group-off} songs will be taken out of the queue.}}",
                             {{"count", count}});
    }
    // Tells a row that is playing from one that can be started: the same title gives "Now playing:
    // Blue" or, from queueRowStartHere(), "Start here: Blue".
    static QString queueRowNowPlaying(const QString& title)
    {
        return formatMessage(u"Now playing: {title}",
                             {{"title", title}});
    }
    static QString queueRowStartHere(const QString& title)
    {
        return formatMessage(u"Start here: {title}",
                             {{"title", title}});
    }
    // A queue row as a whole (its position and what it shows), apart from its "Start here" press.
    static QString queueRowEntry(qint64 position, const QString& title, const QString& artist)
    {
        // Without an artist the shorter pattern is used; the longer one would end in a comma and a
        // space. Position 3 with "Blue" gives "3. Blue", and with the artist "Trio" it gives "3.
        // Blue, Trio".
        if (artist.isEmpty())
            return formatMessage(u"{position}. {title}", {{"position", position}, {"title", title}});
        return formatMessage(u"{position}. {title}, {artist}", {{"position", position}, {"title", title}, {"artist", artist}});
    }
    // A room command that did not go out (the connection dropped while the room stays on screen):
    // every screen that puts a control back says it with this one text.
    static QString roomChangeNotSaved() { return QStringLiteral("Not connected to the room \u2014 the change wasn't saved."); }
    // The break settings sheets (one break, the room's break defaults) and the room's playback
    // settings (the bar above the queue and the Playback sheet).
    static QString breakSheetSubtitle() { return QStringLiteral("This break only \u2014 other breaks and the defaults stay as they are."); }
    // The three kinds of break have a hint each: silent, filler and clap. The clap hint also says
    // that filler stays off, as it would mask the clap.
    static QString breakSheetType() { return QStringLiteral("Break type"); }
    static QString breakSheetSilentHint() { return QStringLiteral("A timed pause between songs, in silence."); }
    static QString breakSheetFillerHint() { return QStringLiteral("A timed pause that plays filler music."); }
    static QString breakSheetClapHint()
    {
        return QStringLiteral("Waits for a clap, then plays the next song. The device playing the music listens on its microphone, "
                              "and no filler music plays, so the clap is heard clearly.");
    }
    static QString breakSheetWaitUpTo() { return QStringLiteral("Wait up to"); }
    // A silent or filler break has a length, a clap break has a limit. breakSheetWaitUpTo() is the
    // heading that fits the limit, and this one would promise a fixed time.
    static QString breakSheetLength() { return QStringLiteral("Length of this break"); }
    static QString breakSheetUntilClap() { return QStringLiteral("until a clap"); }
    static QString breakSheetClapNote()
    {
        // States the rule for zero: 0:00 means no limit, not a break of no length. If zero ever
        // comes to mean something else for clap breaks, this sentence has to change too.
        return QStringLiteral("If no clap is heard, the next song starts after this long. At 0:00 it waits for the clap however long "
                              "it takes \u2014 Next always works.");
    }
    static QString breakSheetFillerHeading() { return QStringLiteral("Filler music"); }
    static QString breakSheetOwnFiller() { return QStringLiteral("This break has its own filler music."); }
    static QString breakSheetSilence() { return QStringLiteral("silence"); }
    // Says that the volume belongs to this break alone. breakSheetVolume() leaves the bracket out
    // and makes no statement about whose volume it is.
    static QString breakSheetVolumeOwn() { return QStringLiteral("Filler volume (this break)"); }
    static QString breakSheetVolume() { return QStringLiteral("Filler volume"); }
    static QString breakSheetChangeFiller() { return QStringLiteral("Change\u2026"); }
    static QString breakSheetPickOwnFiller() { return QStringLiteral("Pick filler music for this break\u2026"); }
    // The way back from a break's own music. It drops the choice in favour of the room's default,
    // which is different from choosing silence.
    static QString breakSheetUseRoomFiller() { return QStringLiteral("Use the room's default"); }
    static QString breakSheetBeeps() { return QStringLiteral("Count-in beeps"); }
    static QString breakSheetFewerBeeps() { return QStringLiteral("Fewer beeps"); }
    static QString breakSheetMoreBeeps() { return QStringLiteral("More beeps"); }
    // Break music whose ids this user's own library cannot resolve: another member chose it. It is
    // kept as it is unless the user picks, clears or falls back to the room's music.
    static QString breakSheetOthersMusic() { return QStringLiteral("Music chosen by another member"); }
    // The same words as breakSheetOthersMusic() but in lower case, for use inside a sentence:
    // queueBreakRoomFiller() with it gives "Uses the room's default: music chosen by another
    // member."
    static QString breakSheetOthersMusicPhrase() { return QStringLiteral("music chosen by another member"); }
    static QString breakDefaultsTitle() { return QStringLiteral("Break defaults"); }
    static QString breakDefaultsSubtitle()
    {
        // The scope is the difference from breakSheetSubtitle(): these settings are shared by the
        // room, those touch a single break.
        return QStringLiteral("For everyone in the room: how long a break you add lasts, and what plays during breaks.");
    }
    static QString breakDefaultsLength() { return QStringLiteral("Length of a new break"); }
    static QString breakDefaultsFillerText()
    {
        // The limit to uploaded songs is repeated in fillerPickerSubtitle(). If streaming songs
        // were ever allowed as filler, both texts would have to follow.
        return QStringLiteral("Plays during a break instead of silence, faded in and out. Uploaded songs only.");
    }
    static QString breakDefaultsPickFiller() { return QStringLiteral("Pick filler music\u2026"); }
    static QString breakDefaultsClear() { return QStringLiteral("Clear"); }
    static QString playbackSheetTitle() { return QStringLiteral("Playback"); }
    static QString playbackSheetSubtitle() { return QStringLiteral("For everyone in the room. Changes apply right away."); }
    static QString playbackSheetDone() { return QStringLiteral("Done"); }
    // Heading for the choice between playbackContinue(), playbackStop() and playbackRepeatSong().
    // The shuffle and end-of-queue choices depend on it, which playbackNoteNotContinuing()
    // explains.
    static QString playbackAfterEachSong() { return QStringLiteral("After each song"); }
    static QString playbackContinue() { return QStringLiteral("Continue"); }
    static QString playbackStop() { return QStringLiteral("Stop"); }
    static QString playbackRepeatSong() { return QStringLiteral("Repeat song"); }
    static QString playbackShuffle() { return QStringLiteral("Shuffle"); }
    static QString playbackShuffleHint() { return QStringLiteral("Play the rest of the queue in random order"); }
    static QString playbackAtQueueEnd() { return QStringLiteral("At the end of the queue"); }
    static QString playbackStartOver() { return QStringLiteral("Start over"); }
    static QString playbackRepeatLastSong() { return QStringLiteral("Repeat last song"); }
    static QString playbackNoteNotContinuing() { return QStringLiteral("Shuffle and the end of the queue apply when songs continue."); }
    // Shuffled playback has two names below, one that stops and one that starts over, and none
    // that repeats the last song. This note says why that choice is not offered.
    static QString playbackNoteShuffleNoRepeatLast() { return QStringLiteral("Repeat last song isn't available with Shuffle."); }
    static QString playbackSongLength() { return QStringLiteral("Song length"); }
    static QString playbackFullSongs() { return QStringLiteral("Full songs"); }
    static QString playbackFadeOutEarly() { return QStringLiteral("Fade out early"); }
    static QString playbackSongsPlayForLabel() { return QStringLiteral("Songs play for"); }
    static QString playbackShorter() { return QStringLiteral("Shorter (\u221215 s)"); }
    static QString playbackLonger() { return QStringLiteral("Longer (+15 s)"); }
    // Explains that the chosen length is an upper limit: with 1:30 set, a song of 1:10 ends after
    // 1:10 and is not stretched or repeated.
    static QString playbackShorterSongsNote() { return QStringLiteral("Songs shorter than this play to their natural end."); }
    static QString playbackBreaks() { return QStringLiteral("Breaks"); }
    static QString playbackBreakSettings() { return QStringLiteral("Break settings\u2026"); }
    // The names correspond to the playback modes listed with AdvanceAction in queue_advance.h.
    // This one is "play_one", where the master rewinds the current item and stops;
    // playbackModePlayAll() is "play_all", which goes on to the last item.
    static QString playbackModePlayOne() { return QStringLiteral("Stop after each song"); }
    static QString playbackModePlayAll() { return QStringLiteral("Play through, then stop"); }
    // Stands for "play_all_repeat_last". A last item that comes from a random source may be drawn
    // again there, so what repeats can be a fresh song and not the same recording.
    static QString playbackModePlayAllRepeatLast() { return QStringLiteral("Play through, then repeat the last song"); }
    static QString playbackModeRepeatOne() { return QStringLiteral("Repeat this song"); }
    // Stands for "repeat_all": after the last item the first one follows, in the same order.
    // playbackModeRepeatRandom() also starts over, but as a new pass in random order.
    static QString playbackModeRepeatAll() { return QStringLiteral("Play through, then start over"); }
    static QString playbackModeRandom() { return QStringLiteral("Shuffle, then stop"); }
    static QString playbackModeRepeatRandom() { return QStringLiteral("Shuffle, then start over"); }
    // The queue panel: group names without one of their own, the play-next notice, the plain row's
    // controls (names as assistive technology reads them).
    static QString queueGroupRound() { return QStringLiteral("Round"); }
    // Group names for a group that has none of its own. They stand alone, so they are capitalised,
    // unlike the nouns inside the count texts.
    static QString queueGroupHeat() { return QStringLiteral("Heat"); }
    static QString queueGroupSocial() { return QStringLiteral("Social"); }
    // Straight quotation marks are escaped inside the literal. The title goes in last and is not
    // searched again, so a song called "100%1" stays as it is.
    static QString queuePlayNextNotice(const QString& title) { return QStringLiteral("\"%1\" will play next").arg(title); }
    static QString queuePlayingNext() { return QStringLiteral("Playing next"); }
    static QString queueShow() { return QStringLiteral("Show"); }
    static QString queuePlayNext() { return QStringLiteral("Play next"); }
    static QString queueSwapSong() { return QStringLiteral("Swap song"); }
    static QString queueSongSettings() { return QStringLiteral("Song settings"); }
    static QString queueRemoveFromQueue() { return QStringLiteral("Remove from queue"); }
    // Names a gesture with the pointer. Assistive technology cannot drag, and for it the reorder
    // texts further down offer the same moves as actions.
    static QString queueDragToReorder() { return QStringLiteral("Drag to reorder"); }
    static QString queueBreak() { return QStringLiteral("Break"); }
    // A song entry that the room sent without its song.
    static QString queueSongUnavailable() { return QStringLiteral("Song unavailable"); }
    // The song and break rows: their buttons, menus, tooltips and swipe hints.
    static QString queueRemove() { return QStringLiteral("Remove"); }
    static QString queueMore() { return QStringLiteral("More"); }
    static QString queueBreakSettings() { return QStringLiteral("Break settings"); }
    static QString queueRemoveBreak() { return QStringLiteral("Remove break"); }
    static QString queueClapBreak() { return QStringLiteral("Clap break"); }
    static QString queueStartHere() { return QStringLiteral("Start here"); }
    static QString queueNowPlaying() { return QStringLiteral("Now playing"); }
    // The tooltip explains what the short queueSwapSong() leaves open: the swap draws another
    // random song and does not let the user pick one.
    static QString queueSwapSongHint() { return QStringLiteral("Swap song \u2014 pick a different random song"); }
    static QString queueAddedBy(const QString& name)
    {
        return formatMessage(u"Added by {name}", {{"name", name}});
    }
    static QString queueList() { return QStringLiteral("Queue"); }
    static QString queueEmptyTitle() { return QStringLiteral("Queue is empty"); }
    // Zero has no branch and gives "0 songs"; an empty queue has its own wording in
    // queueEmptyTitle(). The same pattern stands in roundDanceSongs() and playlistSongs(), and a
    // change here does not reach those.
    static QString queueCountSongs(qint64 count)
    {
        return formatMessage(u"{count, plural, =1{1 song} other{{count, number, ::group-off} songs}}", {{"count", count}});
    }
    static QString queueCountRounds(qint64 count)
    {
        return formatMessage(u"{count, plural, =1{1 round} other{{count, number, ::group-off} rounds}}", {{"count", count}});
    }
    // Group frames and the pinned group header: the toggles, the header buttons, the counts and the
    // questions before a whole group comes out of the queue.
    static QString queueCountDances(qint64 count)
    {
        // Can be fed into queueRemoveRoundCounted(), which expects a finished phrase and not a
        // number: 3 becomes "3 dances" and then "Remove round (3 dances)".
        return formatMessage(u"{count, plural, =1{1 dance} other{{count, number, ::group-off} dances}}", {{"count", count}});
    }
    static QString queueGroupMoreOnTheWay() { return QStringLiteral("more on the way"); }
    // Round, heat and social have whole texts of their own instead of one text with a noun put in.
    // The pair for a toggle names what pressing will do: "Expand" while the group is closed,
    // "Collapse" while it is open.
    static QString queueExpandRound() { return QStringLiteral("Expand round"); }
    static QString queueCollapseRound() { return QStringLiteral("Collapse round"); }
    static QString queueExpandHeat() { return QStringLiteral("Expand heat"); }
    static QString queueCollapseHeat() { return QStringLiteral("Collapse heat"); }
    static QString queueExpandSocial() { return QStringLiteral("Expand social"); }
    static QString queueCollapseSocial() { return QStringLiteral("Collapse social"); }
    static QString queueReshuffleRound() { return QStringLiteral("Re-shuffle round \u2014 pick fresh songs"); }
    static QString queueRoundSettings() { return QStringLiteral("Round settings \u2014 music & break lengths"); }
    static QString queueRemoveRound() { return QStringLiteral("Remove round"); }
    // The bracket is closed by a single character and not by a literal, and the phrase in it is
    // taken as it comes. An empty phrase would leave "Remove round ()"; queueRemoveRound() is the
    // form without a count.
    static QString queueRemoveRoundCounted(const QString& dances) { return QStringLiteral("Remove round (") + dances + QLatin1Char(')'); }
    static QString queueRemoveHeat() { return QStringLiteral("Remove heat"); }
    static QString queueRemoveHeatCounted(const QString& dances) { return QStringLiteral("Remove heat (") + dances + QLatin1Char(')'); }
    static QString queueSocialOptions() { return QStringLiteral("Social options \u2014 stop mixing"); }
    // Does two things, ending the mix and removing its songs. queueRemoveSocialSongs() speaks of
    // removal alone, which suits a social that no longer adds songs.
    static QString queueEndSocial() { return QStringLiteral("End social \u2014 stop mixing and remove its songs"); }
    static QString queueRemoveSocialSongs() { return QStringLiteral("Remove social songs"); }
    static QString queueRemoveRoundQuestion() { return QStringLiteral("Remove this round?"); }
    static QString queueRemoveHeatQuestion() { return QStringLiteral("Remove this heat?"); }
    static QString queueEndSocialQuestion() { return QStringLiteral("End this social?"); }
    // Each of the three parts gets its full stop from the pattern, so they should come without
    // one. Filled with playbackModeRandom(), playbackFullSongs() and queueBreaksShort("0:30"), it
    // reads "Playback settings: Shuffle, then stop. Full songs. New breaks 0:30."
    static QString queueSettingsBarSemantics(const QString& mode, const QString& songs, const QString& breaks)
    {
        return formatMessage(u"Playback settings: {mode}. {songs}. {breaks}.",
                             {{"mode", mode}, {"songs", songs}, {"breaks", breaks}});
    }
    // Both arguments are the room's values, not the song's: they tell the user what would apply
    // without the override. "1:30" and "5" give "plays for 1:30, then fades over 5 s."
    static QString queueSongOwnLength(const QString& playFor, const QString& fadeSeconds)
    {
        return formatMessage(u"This song's own length. The room's: plays for {playFor}, then fades over {fadeSeconds} s.",
                             {{"playFor", playFor}, {"fadeSeconds", fadeSeconds}});
    }
    // The short form for a room with a limited song length; playbackFullSongs() takes its place
    // when there is no limit. Both read as a phrase without a full stop, as
    // queueSettingsBarSemantics() needs.
    static QString queueSongsPlayFor(const QString& duration)
    {
        return formatMessage(u"Songs play {duration}",
                             {{"duration", duration}});
    }
    // The song settings sheet (length, speed and target tempo of one song) and the round settings
    // sheet (music and break lengths of every dance of a round), with the shared slider and badge.
    static QString queueRandomPick() { return QStringLiteral("Random pick"); }
    static QString queueSongLength() { return QStringLiteral("Song length"); }
    static QString queueSongLengthDefault()
    {
        // Tells the user that moving a slider is enough to create an override. overrideDefault()
        // and overrideCustom() are the words for the state before and after.
        return QStringLiteral("Plays like the rest of the room. Move a slider to give this song its own length.");
    }
    static QString queuePlayFor() { return QStringLiteral("Play for"); }
    // A fade of zero has this label of its own, because "Fade out over 0 s" would describe a fade
    // that does not happen.
    static QString queueFadeOutOff() { return QStringLiteral("Fade out \u2014 off"); }
    static QString queueFadeOutOver() { return QStringLiteral("Fade out over"); }
    // Appends the unit with its space, so "3" gives "3 s". The number is finished text, which
    // leaves decimals to the caller.
    static QString queueSecondsValue(const QString& seconds) { return seconds + QStringLiteral(" s"); }
    static QString queueSpeed() { return QStringLiteral("Speed"); }
    static QString queueSpeedOwn() { return QStringLiteral("This song's own speed."); }
    // Names two sources for the speed when the song has none of its own: a folder's target tempo
    // may already have changed it, so "default" does not have to mean 1.00×.
    static QString queueSpeedNatural() { return QStringLiteral("Its natural speed, or the speed its folder's target tempo sets."); }
    static QString queueTargetTempo() { return QStringLiteral("Target tempo"); }
    // The step of 1 BPM is fixed in the wording here and in queueTempoFaster(). The Now tab has
    // steppers of 2 BPM with their own texts, so the two pairs cannot be exchanged.
    static QString queueTempoSlower() { return QStringLiteral("Slower (\u22121 BPM)"); }
    static QString queueTempoFaster() { return QStringLiteral("Faster (+1 BPM)"); }
    static QString queueCaveatYouTube() { return QStringLiteral("Fades ramp in the YouTube player on the device playing the music."); }
    // For a song from another service that is played through its YouTube match.
    // queueCaveatYouTube() ends the same way but leaves out the match, as a YouTube song is the
    // original there.
    static QString queueCaveatMatched()
    {
        return QStringLiteral("Plays through its YouTube match, so fades ramp in the YouTube player on the device playing the music.");
    }
    static QString overrideCustom() { return QStringLiteral("Custom"); }
    static QString overrideDefault() { return QStringLiteral("Default"); }
    static QString sliderReset() { return QStringLiteral("Reset"); }
    static QString sliderResetSemantics(const QString& label)
    {
        // The visible button says just "Reset", and several can be on one sheet, so the spoken
        // name adds the slider's label: "Reset Song length".
        return formatMessage(u"Reset {label}", {{"label", label}});
    }
    static QString roundSettingsSheet() { return QStringLiteral("Round settings"); }
    // Has no word after the duration, so it does not say whether the time is for one dance or for
    // the round; plansRoundSummaryEach() and plansRoundSummaryTotal() do.
    static QString roundSettingsSummary(qint64 count, const QString& duration)
    {
        return formatMessage(u"{count, plural, =1{1 dance} other{{count, number, ::group-off} dances}} \u00b7 {duration}",
                             {{"count", count}, {"duration", duration}});
    }
    static QString roundSettingsNote()
    {
        // Warns that the sheet writes to every dance of the round at once, which also replaces
        // lengths that differed before.
        return QStringLiteral("Changes here apply to every dance in this round. For one dance, open that song's settings.");
    }
    static QString roundMusicLength() { return QStringLiteral("Music length"); }
    // For a round whose dances have different lengths: one slider cannot show them all, and the
    // bracket tells the user that its position is not every dance's value.
    static QString roundMusicLengthVaries() { return QStringLiteral("Music length (currently varies)"); }
    static QString roundMusicLengthHint() { return QStringLiteral("How long each song plays before its fade begins."); }
    static QString roundBreakLength() { return QStringLiteral("Break between dances"); }
    static QString roundBreakLengthVaries() { return QStringLiteral("Break between dances (currently varies)"); }
    // Zero has a meaning of its own here: the dances run into each other with a crossfade, with no
    // silent gap in between. Compare breakSheetClapNote(), where 0:00 means to wait without a
    // limit.
    static QString roundBreakLengthHint() { return QStringLiteral("Set to 0:00 for a direct crossfade between dances."); }
    // Verb, noun and ellipsis are inside the branches, so each is a complete text: 1 gives
    // "Uploading 1 song…" and 8 gives "Uploading 8 songs…". queueUploadingCount() is the shorter
    // form without a noun.
    static QString queueStartMusicUploading(qint64 count)
    {
        return formatMessage(u"{count, plural, =1{Uploading 1 song\u2026} other{Uploading {count, number, ::group-off} songs\u2026}}",
                             {{"count", count}});
    }
    static QString roomMemberCount(qint64 count)
    {
        return formatMessage(u"{count, plural, =1{1 member} other{{count, number, ::group-off} members}}",
                             {{"count", count}});
    }
    // Zero drops the bracket and leaves the heading "Members", which suits a list that is not
    // filled yet.
    static QString roomMembersWithCount(qint64 count)
    {
        return formatMessage(u"{count, plural, =0{Members} =1{Members (1)} other{Members ({count, number, ::group-off})}}",
                             {{"count", count}});
    }
    // Like roomMembersWithCount() but without a branch for 0, so an empty room reads "Members
    // (0)". The noun is the same in both branches, since the count stands in brackets after it.
    static QString roomPresenceLabel(qint64 count)
    {
        return formatMessage(u"{count, plural, =1{Members (1)} other{Members ({count, number, ::group-off})}}",
                             {{"count", count}});
    }
    // The names come as one string that the caller has already joined, separators included; an
    // empty one leaves "In the room: ".
    static QString roomPresenceTooltip(const QString& names)
    {
        return formatMessage(u"In the room: {names}",
                             {{"names", names}});
    }
    static QString roomRejoining(const QString& room)
    {
        return formatMessage(u"Rejoining {room}\u2026",
                             {{"room", room}});
    }
    static QString roomSplitterLabel() { return QStringLiteral("Now playing and queue width"); }
    // Takes a whole percentage from 0 to 100 for speech output, so 40 gives "40%". The share of
    // the width has to be scaled and rounded before the call.
    static QString roomSplitterValue(qint64 percent)
    {
        return formatMessage(u"{percent, number, ::group-off}%",
                             {{"percent", percent}});
    }
    // Says that playback is paused as a consequence of the lost device. It must not be used while
    // a device is merely reconnecting, as masterReconnectingDetail() says the music should keep
    // going then.
    static QString roomStatusLostDevice(const QString& device)
    {
        return formatMessage(u"{device} disconnected \u2014 playback is paused.",
                             {{"device", device}});
    }
    // Reminds a member that the controls on this device act on another one.
    // roomStatusPlayingHere() is the same line for the device that sounds.
    static QString roomStatusPlayingOn(const QString& device)
    {
        return formatMessage(u"Playing on {device} \u00b7 you control playback",
                             {{"device", device}});
    }
    // The count chooses verbs and pronoun only and is not printed; the names are in dances.
    // "Waltz" with 1 gives "Waltz has no dance folder, so it plays a random song", and "Waltz,
    // Tango" with 2 gives "Waltz, Tango have no dance folder, so they play a random song". The
    // count has to equal the number of names.
    static QString roundAnySongConfirmBody(const QString& dances, qint64 count)
    {
        return formatMessage(u"{dances} {count, plural, =1{has no dance folder, so it plays} other{have no dance folder, so they play}} a random song from your whole library.",
                             {{"dances", dances}, {"count", count}});
    }
    static QString roundBreakAfter(const QString& duration)
    {
        // The word "Break" with a duration and no separator, "Break 0:30", while a queue row uses
        // queueBreakTimed(), "Break · 0:30".
        return formatMessage(u"Break {duration}",
                             {{"duration", duration}});
    }
    static QString roundDanceActions(const QString& dance)
    {
        return formatMessage(u"More for {dance}",
                             {{"dance", dance}});
    }
    // A dance row's settings button (rounds and socials): named by its dance, as its "More" is.
    static QString roundDanceSettings(const QString& dance)
    {
        return formatMessage(u"Settings for {dance}",
                             {{"dance", dance}});
    }
    // Yields the same words as pickerRandomFrom(), which joins strings instead of using a pattern.
    // Keep the two wordings equal when one is changed.
    static QString roundDanceRandomFrom(const QString& folder)
    {
        return formatMessage(u"Random from {folder}",
                             {{"folder", folder}});
    }
    static QString roundDanceSongs(qint64 count)
    {
        return formatMessage(u"{count, plural, =1{1 song} other{{count, number, ::group-off} songs}}",
                             {{"count", count}});
    }
    // The dot stands between name and detail with no test for an empty detail: "Waltz" with
    // roundDanceSongs(12) gives "Waltz · 12 songs".
    static QString roundDanceSource(const QString& name, const QString& detail)
    {
        return formatMessage(u"{name} \u00b7 {detail}",
                             {{"name", name}, {"detail", detail}});
    }
    static QString roundDanceUpdateFailed(const QString& error)
    {
        return formatMessage(u"Couldn't update the dance. {error}",
                             {{"error", error}});
    }
    static QString roundPlayFor(const QString& duration)
    {
        return formatMessage(u"Play for {duration}",
                             {{"duration", duration}});
    }
    // The duration is the round's, shown to explain what applies while the dance has no value of
    // its own; roundPlayFor() is the neutral label for a value.
    static QString roundPlayTimeInherited(const QString& duration)
    {
        return formatMessage(u"Uses the round's play time: {duration}.",
                             {{"duration", duration}});
    }
    static QString shareInThisRoom(const QString& room)
    {
        return formatMessage(u"In this room: {room}",
                             {{"room", room}});
    }
    static QString shareLoadFailed(const QString& error)
    {
        // The reason follows a colon, yet the error texts above are whole sentences with a capital
        // and a full stop. It therefore reads "Couldn't load sharing settings: You don't have
        // access to that."
        return formatMessage(u"Couldn't load sharing settings: {error}",
                             {{"error", error}});
    }
    static QString shareRoomLoadFailed(const QString& error)
    {
        return formatMessage(u"Couldn't load per-room settings: {error}",
                             {{"error", error}});
    }
    // Shows the inherited value in brackets, so the user sees what the choice means now: "Same as
    // the social (1:30)". The text has to be built again when the social's own length changes.
    static QString socialDanceLengthInherit(const QString& duration)
    {
        return formatMessage(u"Same as the social ({duration})",
                             {{"duration", duration}});
    }
    // 1 and 2 have words of their own, other values get digits and the multiplication sign: 3
    // gives "3× per rotation". A weight of 0 would read "0× per rotation", as there is no branch
    // for it.
    static QString socialDanceWeight(qint64 weight)
    {
        return formatMessage(u"{weight, plural, =1{Once per rotation} =2{Twice per rotation} other{{weight, number, ::group-off}\u00d7 per rotation}}",
                             {{"weight", weight}});
    }
    // Both names are strings, and the order matters: the first is the social that gets stopped,
    // the second the one that starts. A swap compiles and asks the opposite question.
    static QString socialReplaceTitle(const QString& running, const QString& next)
    {
        return formatMessage(u"Stop \u201c{running}\u201d and start \u201c{next}\u201d?",
                             {{"running", running}, {"next", next}});
    }
    // Announces what the start will do before the button is pressed; socialReplaceTitle() is the
    // question that asks for agreement afterwards.
    static QString socialRunningNote(const QString& social)
    {
        return formatMessage(u"\u201c{social}\u201d is mixing in this room. Starting this social stops it first.",
                             {{"social", social}});
    }
    // For a social without a song limit. socialSummaryPlayFor() takes the limit as text instead,
    // so with 5 dances the two read "5 dances · full songs" and "5 dances · play for 1:30".
    static QString socialSummaryFullSongs(qint64 count)
    {
        return formatMessage(u"{count, plural, =1{1 dance} other{{count, number, ::group-off} dances}} \u00b7 full songs",
                             {{"count", count}});
    }
    static QString socialSummaryPlayFor(qint64 count, const QString& duration)
    {
        return formatMessage(u"{count, plural, =1{1 dance} other{{count, number, ::group-off} dances}} \u00b7 play for {duration}",
                             {{"count", count}, {"duration", duration}});
    }
    // The stage texts that name a device serve screens which are not the player.
    // degradedAppleFallback() describes the same state as a full sentence with "the playing
    // device" in place of the name.
    static QString stageAppleFallbackOn(const QString& device)
    {
        return formatMessage(u"Apple Music unavailable on {device} \u2014 playing the YouTube version",
                             {{"device", device}});
    }
    static QString stageBridgeOfflineOn(const QString& device)
    {
        return formatMessage(u"YouTube bridge offline on {device}",
                             {{"device", device}});
    }
    // Shorter than roomStatusLostDevice(): the verb "is" and the full stop are left out, as suits
    // a status line on a big display.
    static QString stageDeviceDisconnected(const QString& device)
    {
        return formatMessage(u"{device} disconnected \u2014 playback paused",
                             {{"device", device}});
    }
    static QString stageReducedModeOn(const QString& device)
    {
        return formatMessage(u"Reduced playback mode on {device}",
                             {{"device", device}});
    }
    // Asks for a look at the device, because the stall is seen from elsewhere and cannot be
    // cleared from this screen. On a narrower surface, roomStallHint() says it as a sentence.
    static QString stageStalledOn(const QString& device)
    {
        return formatMessage(u"Playback stalled on {device} \u2014 check that device",
                             {{"device", device}});
    }
    static QString stageYouTubeSignInOn(const QString& device)
    {
        return formatMessage(u"YouTube needs a sign-in on {device}",
                             {{"device", device}});
    }
    // Profile sheet and account actions.
    static QString profileTooltip(const QString& name) { return QStringLiteral("Profile (%1)").arg(name); }
    // Same label for everybody but administrators, who get profileSignedInAdmin(). It names the
    // state and not the user; the name is in profileTooltip().
    static QString profileSignedIn() { return QStringLiteral("Signed in"); }
    static QString profileSignedInAdmin() { return QStringLiteral("Signed in \u00b7 Admin"); }
    static QString profileThemeColor() { return QStringLiteral("Theme color"); }
    // A colour swatch as a screen reader names it: the colour's name and its place among the swatches.
    static QString colorSwatch(const QString& color, qint64 position, qint64 count)
    {
        // Position and count let a listener judge where in the row the swatch is: "Violet, 2 of
        // 16". The position has to count from 1.
        return formatMessage(u"{color}, {position} of {count}",
                             {{"color", color}, {"position", position}, {"count", count}});
    }
    // The name of a swatch's colour, by its key (the theme colours and the folder art colours).
    static QString colorName(const QString& key)
    {
        // The keys are matched exactly, capitals included: "deepViolet" gives "Deep violet". A key
        // without a branch falls to "other" and is read as "Color", so a new swatch colour needs
        // its branch here to have a name. Neighbouring literals are joined at compile time, which
        // is why each piece ends with a space.
        return formatMessage(u"{key, select, deepViolet{Deep violet} violet{Violet} purple{Purple} pink{Pink} rose{Rose} red{Red} "
                             u"orange{Orange} amber{Amber} lime{Lime} green{Green} emerald{Emerald} teal{Teal} cyan{Cyan} "
                             u"sky{Sky blue} blue{Blue} indigo{Indigo} other{Color}}",
                             {{"key", key}});
    }
    // The button in the profile sheet names the version, while updateButton() in the start-up
    // window leaves it to the line beside it.
    static QString profileUpdateTo(const QString& version) { return QStringLiteral("Update to %1").arg(version); }
    static QString profileVoice() { return QStringLiteral("Voice command (beta)"); }
    static QString profileLibrarySharing() { return QStringLiteral("Library sharing"); }
    static QString profileShortcuts() { return QStringLiteral("Keyboard shortcuts"); }
    static QString profileLinkedAccounts() { return QStringLiteral("Linked accounts"); }
    static QString profileAdminPanel() { return QStringLiteral("Admin panel"); }
    static QString profileDownloadData() { return QStringLiteral("Download my data"); }
    static QString profileSignOutAll() { return QStringLiteral("Sign out all devices"); }
    static QString profileSignOut() { return QStringLiteral("Sign out"); }
    static QString profileDeleteAccount() { return QStringLiteral("Delete account"); }
    static QString profilePrivacy() { return QStringLiteral("Privacy"); }
    static QString profileTerms() { return QStringLiteral("Terms"); }
    static QString profileLicensing() { return QStringLiteral("Music licensing"); }
    static QString profileSignOutTitle() { return QStringLiteral("Sign out?"); }
    static QString profileSignOutAllTitle() { return QStringLiteral("Sign out all devices?"); }
    static QString profileSignOutAllBody()
    {
        // Says outright that this device is signed out as well; the user might otherwise expect to
        // stay signed in on the one in hand.
        return QStringLiteral("This signs you out everywhere \u2014 including this device. Use it if you lost a device or used a shared computer.");
    }
    static QString profileSignOutEverywhere() { return QStringLiteral("Sign out everywhere"); }
    static QString profileSignOutFailed() { return QStringLiteral("Couldn't sign out"); }
    // The word to type is part of the text. The check on the field has to expect the same capital
    // letters, and a reworded hint has to keep that word.
    static QString profileDeleteHint() { return QStringLiteral("Type DELETE to confirm"); }
    static QString profileDeleteForever() { return QStringLiteral("Delete forever"); }
    static QString profileDeleteFailed() { return QStringLiteral("Couldn't delete account"); }
    static QString profileExportFailed() { return QStringLiteral("Couldn't export your data"); }
    static QString profileExportCopiedTitle() { return QStringLiteral("Your data was copied"); }
    // The fallback when no file can be written. profileExportSavedTitle() and profileCopyPath()
    // belong to the other outcome, in which there is a file with a path.
    static QString profileExportCopiedBody()
    {
        return QStringLiteral("We couldn\u2019t write a file here, so your data was copied to the clipboard.");
    }
    static QString profileExportSavedTitle() { return QStringLiteral("Your data was saved"); }
    static QString profileCopyPath() { return QStringLiteral("Copy path"); }
    static QString profileDone() { return QStringLiteral("Done"); }
    static QString profileOk() { return QStringLiteral("OK"); }
    static QString profileCancel() { return QStringLiteral("Cancel"); }

    // Voice commands.
    static QString voiceTitle() { return QStringLiteral("Voice command (beta)"); }
    static QString voiceTranscriptLabel() { return QStringLiteral("Transcript"); }
    // An example of a command, not an instruction: it shows the user the kind of sentence that can
    // be entered.
    static QString voiceTranscriptHint() { return QStringLiteral("Play a rumba"); }
    // The visible labels follow the press: hold, release, then voiceTranscribing() while the
    // speech is turned into text.
    static QString voiceHoldToTalk() { return QStringLiteral("Hold to talk"); }
    static QString voiceReleaseToSend() { return QStringLiteral("Release to send"); }
    static QString voiceTranscribing() { return QStringLiteral("Transcribing"); }
    static QString voiceTalkLabelRecording() { return QStringLiteral("Recording voice command. Activate to send."); }
    // Offers two ways, because holding a button is hard with a keyboard or a screen reader: one
    // activation starts the recording, and voiceTalkLabelRecording() says that the next one sends
    // it.
    static QString voiceTalkLabelIdle()
    {
        return QStringLiteral("Voice command. Press and hold to talk, or activate to start recording.");
    }
    static QString voiceStatusStarting() { return QStringLiteral("Starting microphone\u2026"); }
    static QString voiceStatusRecording() { return QStringLiteral("Recording\u2026"); }
    static QString voiceStatusTranscribing() { return QStringLiteral("Transcribing\u2026"); }
    static QString voiceClose() { return QStringLiteral("Close"); }
    static QString voiceRunPlan() { return QStringLiteral("Run plan"); }
    static QString voiceRunning() { return QStringLiteral("Running"); }
    static QString voiceSend() { return QStringLiteral("Send"); }
    static QString voiceThinking() { return QStringLiteral("Thinking"); }
    static QString voiceSavedForReview() { return QStringLiteral("Saved for review"); }
    // A matter of the server's set-up, so it gives no advice to try again. voiceSignInFirst() and
    // voiceJoinRoomFirst() name conditions the user can meet.
    static QString voiceNotConfigured() { return QStringLiteral("Voice commands aren't set up on this server."); }
    static QString voiceDetails() { return QStringLiteral("Details"); }
    static QString voiceLineAction() { return QStringLiteral("Action"); }
    static QString voiceLineParameters() { return QStringLiteral("Parameters"); }
    static QString voiceLineTools() { return QStringLiteral("Tools"); }
    static QString voicePermissionDenied() { return QStringLiteral("Microphone permission was denied."); }
    static QString voiceSignInFirst() { return QStringLiteral("Sign in before using AI commands."); }
    // Speaks of a recording that worked but held no words. The microphone's own failures are
    // worded separately, from voiceNoMicrophone() to voiceRecorderFailed().
    static QString voiceNoSpeech() { return QStringLiteral("I did not catch any speech. Try holding the button longer."); }
    static QString voiceJoinRoomFirst() { return QStringLiteral("Join or create a room before running this."); }
    // Here and in voiceNoSpeed() the spoken command was understood, but the plan made from it
    // lacks a value that its action needs.
    static QString voiceNoTrackId() { return QStringLiteral("The plan did not include a track id."); }
    static QString voiceNoSpeed() { return QStringLiteral("The plan did not include a valid speed."); }
    static QString voiceNotExecutable() { return QStringLiteral("That voice action is not executable yet."); }
    static QString voiceNoMicrophone() { return QStringLiteral("No microphone was found."); }
    static QString voiceRecorderBusy() { return QStringLiteral("The microphone is already recording."); }
    static QString voiceRecorderFailed() { return QStringLiteral("The microphone could not be started."); }
    // Expects a whole percentage: a confidence of 0.87 has to arrive as 87 to give "87%
    // confident".
    static QString voiceConfidence(qint64 percent)
    {
        return formatMessage(u"{percent, number, ::group-off}% confident",
                             {{"percent", percent}});
    }
    // One line per tool that was run, with a fixed word for success. voiceToolFailed() has the
    // error in the same place, so a list of both lines up.
    static QString voiceToolDone(const QString& tool)
    {
        return formatMessage(u"{tool} \u2014 done",
                             {{"tool", tool}});
    }
    static QString voiceToolFailed(const QString& tool, const QString& error)
    {
        return formatMessage(u"{tool} \u2014 {error}",
                             {{"tool", tool}, {"error", error}});
    }

    // Library and playlists services: texts of refused imports and playlist failures, shown as they stand.
    static QString importRejected() { return QStringLiteral("Import rejected."); }
    // Explains the limit behind the failure: a playlist takes songs from the user's own library,
    // and one from another member's library is refused.
    static QString playlistTrackNotFound() { return QStringLiteral("Track isn't in your library \u2014 cross-user playlists aren't supported yet."); }
    static QString spotifyNotLinked() { return QStringLiteral("Link your Spotify account to see your Spotify playlists here."); }
    static QString appleMusicNotLinked() { return QStringLiteral("Sign in to Apple Music to see your library playlists here."); }

    // Library actions: the upload queue's failures and the progress label of a source-locked
    // folder's sync.
    static QString uploadNoLibraryConnection() { return QStringLiteral("No active library connection \u2014 sign in and try again."); }
    // Name and error are joined and not filled in by markers, so a file name with a percent sign,
    // such as "50%1.mp3", cannot disturb the text.
    static QString uploadFailed(const QString& name, const QString& error)
    {
        return QStringLiteral("Failed to upload ") + name + QStringLiteral(": ") + error;
    }
    static QString syncingFolder(const QString& folderName)
    {
        // The quotation marks are split over the two literals, the opening one before the name and
        // the closing one after it. Losing either piece leaves an unpaired mark.
        return QStringLiteral("Syncing \"") + folderName + QStringLiteral("\" with Spotify\u2026");
    }

    // ---- Audio decks --------------------------------------------------------------------------------
    // Why a song could not be opened on a deck; shown after the player's "Could not load audio: ".
    static QString audioBackendUnavailable(const QString& reason)
    {
        // Reads as the second half of couldNotLoadAudio(), so the user may see two colons: first
        // the load failure, then the engine, then the engine's own reason.
        return QStringLiteral("The audio engine couldn't start: ") + reason;
    }
    // A name as the user reads it in a sentence: in curly quotes.
    static QString quoted(const QString& name) { return QStringLiteral("\u201c") + name + QStringLiteral("\u201d"); }
    // The source is inserted as given. A title that should stand in quotation marks has to go
    // through quoted() first: Couldn't open “Blue”: followed by the reason.
    static QString audioOpenFailed(const QString& source, const QString& reason)
    {
        return QStringLiteral("Couldn't open ") + source + QStringLiteral(": ") + reason;
    }
    static QString audioLoadTimedOut(const QString& source, qint64 seconds)
    {
        // arg() belongs to the last literal alone, as a member call binds tighter than +. A source
        // that contains "%1" is therefore left as it is, and 20 seconds end up in "after 20s".
        return QStringLiteral("Timed out loading ") + source + QStringLiteral(" after %1s \u2014 check the server is running and the blob is reachable.").arg(seconds);
    }
    static QString audioDeckClosed() { return QStringLiteral("The audio deck was closed."); }
    // The device has no sound output to play to (no sound server or device); shown as it stands.
    static QString noSoundOutput() { return QStringLiteral("No sound output on this device"); }
    // Not a fault of the song: a newer request took the deck before this one was done.
    // audioDeckClosed() is the case in which the deck itself went away.
    static QString audioOpenReplaced() { return QStringLiteral("Another song was opened on this deck."); }

    // Queueing from the library, imports and dropped files, and the queue workspace's uploads.
    static QString startOrJoinRoomToQueue() { return QStringLiteral("Start or join a room to queue songs."); }
    static QString importing() { return QStringLiteral("Importing\u2026"); }
    static QString importFolderNotOwn() { return QStringLiteral("Links import into your own library: pick one of your folders."); }
    static QString importLibraryName() { return QStringLiteral("Library"); }
    // A duplicate is reported as being there already and not as an error, and nothing in the text
    // says that it was queued; importQueuedSong() would be the message for that.
    static QString importDuplicate(const QString& title) { return QStringLiteral("\"%1\" was already in your library.").arg(title); }
    static QString importQueuedSong(const QString& title) { return QStringLiteral("Queued \"%1\".").arg(title); }
    static QString importedSong(const QString& title) { return QStringLiteral("Imported \"%1\".").arg(title); }
    // Has no singular form: 1 would read "Queued 1 songs." One song has a message of its own with
    // its title, importQueuedSong(), so this one is for two or more. arg() writes the digits
    // without grouping.
    static QString importQueuedSongs(std::int64_t n) { return QStringLiteral("Queued %1 songs.").arg(n); }
    // The chained arg() calls are harmless with numbers, since digits cannot contain a marker. 12
    // and 3 give "Queued 12 songs (3 unavailable).", where the 3 come on top of the 12.
    static QString importQueuedSongsSkipped(std::int64_t n, std::int64_t skipped)
    {
        return QStringLiteral("Queued %1 songs (%2 unavailable).").arg(n).arg(skipped);
    }
    static QString importSynced(std::int64_t n, const QString& folder)
    {
        // The count is filled into the first literal before the folder's name is joined on, so a
        // "%1" in the name survives. The end of the sentence tells the user that this folder goes
        // on following its source, which an import by importedSongs() does not.
        return QStringLiteral("Synced %1 songs into \"").arg(n) + folder
               + QStringLiteral("\" \u2014 it checks Spotify for changes when you open it.");
    }
    static QString importedSongs(std::int64_t n, const QString& folder)
    {
        return QStringLiteral("Imported %1 songs into \"").arg(n) + folder + QStringLiteral("\".");
    }
    static QString importedSongsSkipped(std::int64_t n, const QString& folder, std::int64_t skipped)
    {
        // Each of the two literals has its own %1, because each is filled before the pieces are
        // joined. With 12, "Tango" and 3 the result is: Imported 12 songs into "Tango" (skipped
        // 3). The folder stands between the two numbers in the parameter list as well.
        return QStringLiteral("Imported %1 songs into \"").arg(n) + folder + QStringLiteral("\" (skipped %1).").arg(skipped);
    }
    static QString dropNoAudio() { return QStringLiteral("Dropped items contain no recognized audio."); }
    // Has no file name, unlike uploadFailed(), so with several files on their way the user cannot
    // tell from it which one failed.
    static QString queueUploadFailed(const QString& error) { return QStringLiteral("Upload failed: ") + error; }

    // The player: an uploaded song that could not be opened or played, with the reason.
    static QString couldNotLoadAudio(const QString& reason) { return QStringLiteral("Could not load audio: ") + reason; }

    // Drops from the desktop and reorderable lists: the insert gap's overflow line, the folder
    // badge of a dropped folder, and the move actions of a reorderable row for assistive technology.
    static QString osDropMore(int count) { return QStringLiteral("+%1 more").arg(count); }
    static QString osDropFolderBadge() { return QStringLiteral("folder"); }
    // The set covers both directions: up and down for a vertical list, left and right for a
    // horizontal one, and the two ends for either. A row offers the moves that fit its layout and
    // its place.
    static QString reorderMoveToStart() { return QStringLiteral("Move to the start"); }
    static QString reorderMoveUp() { return QStringLiteral("Move up"); }
    static QString reorderMoveDown() { return QStringLiteral("Move down"); }
    static QString reorderMoveLeft() { return QStringLiteral("Move left"); }
    static QString reorderMoveRight() { return QStringLiteral("Move right"); }
    static QString reorderMoveToEnd() { return QStringLiteral("Move to the end"); }

    // The plan editors' shared controls and the break-music picker.
    static QString planStepLess() { return QStringLiteral("Less"); }
    static QString planStepMore() { return QStringLiteral("More"); }
    // Short words for the three kinds of break, matching the longer hints of the break sheet:
    // silent, filler and clap.
    static QString planBreakSilent() { return QStringLiteral("Silent"); }
    static QString planBreakFiller() { return QStringLiteral("Filler music"); }
    static QString planBreakClap() { return QStringLiteral("Clap"); }
    // The button reads "Pick filler…" while there is none and planChangeFiller() once there is
    // one; planClearFiller() makes sense only in the second case.
    static QString planPickFiller() { return QStringLiteral("Pick filler\u2026"); }
    static QString planChangeFiller() { return QStringLiteral("Change\u2026"); }
    static QString planClearFiller() { return QStringLiteral("Clear"); }
    static QString planBreakModeLabel() { return QStringLiteral("Break mode"); }
    static QString fillerPickerTitle() { return QStringLiteral("Choose filler music"); }
    static QString fillerPickerSubtitle()
    {
        // The literal is split over two lines and joined at compile time, so the article at the
        // end of the first piece needs its trailing space to stay apart from "playlist".
        return QStringLiteral("Plays during the break instead of silence. Pick a song, a random song from a folder, or a "
                              "playlist. Uploaded songs only.");
    }
    static QString fillerSilence() { return QStringLiteral("Silence"); }
    static QString fillerNoAudio() { return QStringLiteral("No audio plays during the break."); }
    // Describes what happens to a short song: it starts again until the break is over, so its
    // length does not have to match the break.
    static QString fillerLooped() { return QStringLiteral("Looped if shorter than the break"); }
    static QString fillerPlaylistLine(qint64 count)
    {
        // Uses pickerSongCount() for the number, so 1 gives "1 song" and 8 gives "8 songs" before
        // the dot. That helper is declared further down, which is allowed inside a class.
        return pickerSongCount(count) + QStringLiteral(" · shuffled, randomized in-song starts");
    }
    // Two ways to use a random source: drawn once and kept for all breaks, or drawn anew for each.
    // fillerSameSong() and fillerFreshEachBreak() are the short labels for the same two choices.
    static QString fillerSameSongLine() { return QStringLiteral("Same random song for every break"); }
    static QString fillerFreshSongLine() { return QStringLiteral("A fresh random song each break"); }
    static QString fillerFreshEachBreak() { return QStringLiteral("Fresh each break"); }
    static QString fillerSameSong() { return QStringLiteral("Same song"); }
    static QString fillerSameSongChoice() { return QStringLiteral("Random song for each break"); }
    // No word after the number, so 3 gives "+3"; there is room for a few characters only.
    // osDropMore() is the form that adds "more".
    static QString danceGlyphMore(qint64 n) { return QStringLiteral("+%1").arg(n); }

    // Starting plans: the dialogs of a start that cannot go ahead, of deleting a plan and of
    // replacing the running social, and the plan editors' "Add to queue" button with its menu.
    static QString okButton() { return QStringLiteral("OK"); }
    static QString deleteButton() { return QStringLiteral("Delete"); }
    static QString planNotReadyTitle() { return QStringLiteral("This plan can't start yet"); }
    // Ends in a colon, as the lines built by planNotReadyDanceLine() and planNotReadyLine() follow
    // it.
    static QString planNotReadyLead() { return QStringLiteral("Every dance needs a playable song first. Fix these and try again:"); }
    static QString planFixButton() { return QStringLiteral("Fix"); }
    static QString socialReplaceBody()
    {
        // Gives the rule behind the question: with one social at a time, starting a second means
        // ending the first. What has not played yet is lost from the queue, so the user has to
        // agree.
        return QStringLiteral("One social mixes at a time. The running one's songs that haven't played yet come off the queue.");
    }
    static QString socialReplaceConfirm() { return QStringLiteral("Stop it and start this"); }
    static QString planAddToQueue() { return QStringLiteral("Add to queue"); }
    // The two places where a plan can go in: right behind what plays now, or behind everything
    // that is queued already.
    static QString planAfterThisSong() { return QStringLiteral("After this song"); }
    static QString planAtEndOfQueue() { return QStringLiteral("At the end of the queue"); }

    // A round's lifecycle: naming, renaming and deleting it, its summary without dances, why a dance
    // cannot play, and the start's questions.
    static QString roundNameTitle() { return QStringLiteral("Name this round"); }
    static QString planCreateButton() { return QStringLiteral("Create"); }
    static QString planRenameTitle() { return QStringLiteral("Rename plan"); }
    // A title renamed in place: what pressing it does, as a screen reader hears it beside the title.
    static QString inlineRenameHint() { return QStringLiteral("Press to rename"); }
    static QString planNameHint() { return QStringLiteral("Name"); }
    static QString roundDeleteMessage()
    {
        // Calms a likely fear: deleting the plan does not touch the queue, because songs added
        // from it are entries of their own.
        return QStringLiteral("The round will be removed. Songs already added to a queue from it stay there.");
    }
    static QString plansRoundNoDances() { return QStringLiteral("No dances yet"); }
    // The reasons a dance cannot play each name the remedy, so they can stand beside a "Fix"
    // button. They are sentences with a full stop and fit as the reason in
    // planNotReadyDanceLine().
    static QString roundSlotMissingTrack() { return QStringLiteral("The chosen song is missing \u2014 pick another."); }
    static QString roundSlotEmptyFolder()
    {
        return QStringLiteral("No uploaded songs in this folder \u2014 pick a folder that has uploads.");
    }
    static QString roundSlotEmptyPlaylist() { return QStringLiteral("This playlist is empty or missing \u2014 pick another."); }
    // One line of the not-ready dialog: a dance and its reason, or a reason the server gave.
    static QString planNotReadyDanceLine(const QString& dance, const QString& reason)
    {
        // With planQuotedDance("Waltz") and roundSlotMissingTrack() the line is: • "Waltz": The
        // chosen song is missing — pick another.
        return QStringLiteral("\u2022 ") + dance + QStringLiteral(": ") + reason;
    }
    // For a reason that belongs to no particular dance. The bullet is the same, so both kinds of
    // line can be mixed in one list.
    static QString planNotReadyLine(const QString& text) { return QStringLiteral("\u2022 ") + text; }
    static QString roundNothingPlayable() { return QStringLiteral("None of these dances has a playable song yet."); }
    // The title over roundAnySongConfirmBody(). It is a question of taste and not a failure, hence
    // roundStartAnyway(); roundNothingPlayable() describes the case in which starting would be
    // pointless.
    static QString roundAnySongTitle() { return QStringLiteral("Some dances will play any song"); }
    static QString roundStartAnyway() { return QStringLiteral("Start anyway"); }

    // The library source picker: the name of the whole library as a scope.
    static QString pickerLibraryName() { return QStringLiteral("Library"); }
    static QString pickerNoneLabel() { return QStringLiteral("Silence"); }
    static QString pickerNoneSubtitle() { return QStringLiteral("No audio plays — just silence."); }
    // The scope may be a folder or the whole library: with pickerLibraryName() it reads "Random
    // from Library".
    static QString pickerRandomFrom(const QString& scope) { return QStringLiteral("Random from ") + scope; }
    static QString pickerMoveTo(const QString& scope) { return QStringLiteral("Move to ") + scope; }
    // The titles follow the purpose of the picker, as the same list serves to choose a source, a
    // dance folder, a song or a destination.
    static QString pickerTitleRoundSlot() { return QStringLiteral("Pick a source"); }
    static QString pickerTitleSocialDance() { return QStringLiteral("Pick a dance folder"); }
    static QString pickerTitleAddSong() { return QStringLiteral("Add a song"); }
    static QString pickerTitleMove() { return QStringLiteral("Move to…"); }
    static QString pickerMoveSubtitle() { return QStringLiteral("Pick a destination folder."); }
    static QString pickerModeLibrary() { return QStringLiteral("Library"); }
    static QString pickerModePlaylist() { return QStringLiteral("Playlist"); }
    static QString pickerModeLabel() { return QStringLiteral("Pick from"); }
    // The ellipsis is a piece of its own after the scope, so "Waltz" gives "Search in Waltz…". It
    // tells the user that the search is limited to the folder now open.
    static QString pickerSearchHint(const QString& scope) { return QStringLiteral("Search in ") + scope + QStringLiteral("…"); }
    static QString pickerClearSearch() { return QStringLiteral("Clear search"); }
    // Stricter than pickerNoPlaylists(): there may well be playlists, but none that holds uploaded
    // songs alone, and filler needs that.
    static QString pickerNoUploadPlaylists()
    {
        return QStringLiteral("No playlists hold only uploaded songs. Build one from songs in your library to use it as filler.");
    }
    static QString pickerNoPlaylists() { return QStringLiteral("No saved playlists yet. Create one under Music → My playlists."); }
    // "<n> song", with an "s" unless n is exactly 1.
    static QString pickerSongCount(qint64 count)
    {
        // Zero takes the plural, "0 songs". QString::number writes plain digits, so 1200 gives
        // "1200 songs", in line with the ICU patterns that switch grouping off.
        return QString::number(count) + (count == 1 ? QStringLiteral(" song") : QStringLiteral(" songs"));
    }
    // Quotes what the user typed, unchanged, so a stray space or typing mistake can be seen.
    // pickerNothingHere() is for an empty folder without a search.
    static QString pickerNothingMatches(const QString& filter) { return QStringLiteral("Nothing here matches \"") + filter + QStringLiteral("\"."); }
    static QString pickerNothingHere() { return QStringLiteral("Nothing here yet — try another folder."); }
    static QString pickerFoldersHeader() { return QStringLiteral("FOLDERS"); }
    static QString pickerSongsHeader() { return QStringLiteral("SONGS"); }
    // The folder may hold songs from streaming services; here only uploads count.
    // pickerNoSongsHere() is the wording for a picker in which every kind of song counts.
    static QString pickerNoUploadedSongsHere() { return QStringLiteral("No uploaded songs here yet — skipped at play time"); }
    static QString pickerNoSongsHere() { return QStringLiteral("No songs here yet — nothing to pick from"); }
    // The number has to include the songs in subfolders, as the bracket says so. Counting the open
    // folder alone would make the line wrong for nested folders: 10 here and 14 below give "24
    // available (incl. subfolders)".
    static QString pickerAvailable(qint64 count)
    {
        return QStringLiteral("Picks a fresh song each play · ") + QString::number(count) + QStringLiteral(" available (incl. subfolders)");
    }
    static QString pickerBreadcrumbLabel() { return QStringLiteral("Folder path"); }
    static QString pickerLoading() { return QStringLiteral("Loading your library…"); }
    static QString recentFoldersLabel() { return QStringLiteral("Recently used folders"); }
    // The full label; randomSongShort() is the same button where space is tight and does not say
    // that the song goes next. randomSongAddToQueue() is a different action, which adds it to the
    // queue without that promise.
    static QString randomSongPlayNext() { return QStringLiteral("Play a random song next"); }
    static QString randomSongShort() { return QStringLiteral("Random song"); }
    static QString randomSongMoreWays() { return QStringLiteral("More ways to add a random song"); }
    static QString randomSongAddToQueue() { return QStringLiteral("Add a random song to the queue"); }

    // Covers and library avatars.
    static QString aiDrawingPicture() { return QStringLiteral("Drawing an AI picture\u2026"); }
    // Joins the name and the right, "Anna · can edit". libraryAvatarViewOnly() is its counterpart,
    // so the right is readable in words and not just by a mark on the picture.
    static QString libraryAvatarCanEdit(const QString& name) { return name + QStringLiteral(" \u00b7 can edit"); }
    static QString libraryAvatarViewOnly(const QString& name) { return name + QStringLiteral(" \u00b7 view only"); }

    // Playback controls and readouts: transport tooltips, the keyboard shortcuts sheet, the clock,
    // the tempo readout and the display keep-awake.
    static QString transportPrevious() { return QStringLiteral("Previous"); }
    static QString transportNext() { return QStringLiteral("Next"); }
    static QString transportPlay() { return QStringLiteral("Play"); }
    static QString transportPause() { return QStringLiteral("Pause"); }
    static QString shortcutPrevious() { return QStringLiteral("Ctrl+\u2190"); }
    static QString shortcutNext() { return QStringLiteral("Ctrl+\u2192"); }
    static QString shortcutPlayPause() { return QStringLiteral("Space"); }
    static QString shortcutsTitle() { return QStringLiteral("Keyboard shortcuts"); }
    static QString shortcutsSubtitle() { return QStringLiteral("Work the floor from the keyboard"); }
    static QString shortcutsClose() { return QStringLiteral("Close"); }
    static QString shortcutKeysMediaPlayPause() { return QStringLiteral("Media play/pause"); }
    static QString shortcutKeysMediaNext() { return QStringLiteral("Media next"); }
    static QString shortcutKeysMediaPrevious() { return QStringLiteral("Media previous"); }
    // The key texts pair with the action texts below: shortcutKeysSearch() with
    // shortcutSearchAction(), shortcutKeysTempo() with shortcutTempoAction() and so on. A new
    // shortcut needs both halves.
    static QString shortcutKeysSearch() { return QStringLiteral("Ctrl+K"); }
    static QString shortcutKeysSheet() { return QStringLiteral("?"); }
    // Two keys in one row, in the order of the action text "down / up": [ slows down and ] speeds
    // up.
    static QString shortcutKeysTempo() { return QStringLiteral("[ / ]"); }
    static QString shortcutKeysSpeedReset() { return QStringLiteral("0"); }
    static QString shortcutKeysBreak() { return QStringLiteral("B"); }
    static QString shortcutKeysReroll() { return QStringLiteral("S"); }
    static QString shortcutKeysStage() { return QStringLiteral("V"); }
    static QString shortcutPlayPauseAction() { return QStringLiteral("Play or pause"); }
    static QString shortcutNextAction() { return QStringLiteral("Next song"); }
    static QString shortcutPreviousAction() { return QStringLiteral("Previous song"); }
    // The bracket marks an exception to shortcutsStudioNote(): this shortcut also works while a
    // text field has the focus, since it is not a single letter.
    static QString shortcutSearchAction() { return QStringLiteral("Search the library (also while typing)"); }
    static QString shortcutSheetAction() { return QStringLiteral("Show these shortcuts"); }
    static QString shortcutTempoAction() { return QStringLiteral("Tempo one step down / up"); }
    static QString shortcutSpeedResetAction() { return QStringLiteral("Speed back to normal"); }
    static QString shortcutBreakAction() { return QStringLiteral("Add a break after this song"); }
    static QString shortcutRerollAction() { return QStringLiteral("Draw this random pick again"); }
    static QString shortcutStageAction() { return QStringLiteral("Open or close the stage view"); }
    static QString shortcutsStudioNote()
    {
        // Explains why the letter keys may seem dead: in a text field they are typed as letters.
        return QStringLiteral("Single-letter keys work in a room while no text field has the focus.");
    }
    // The two readings of the same clock; scrubClockTip() tells the user that a tap switches
    // between them.
    static QString clockTimeLeft() { return QStringLiteral("Time left"); }
    static QString clockTimePlayed() { return QStringLiteral("Time played"); }
    static QString tempoSpeedLabel() { return QStringLiteral("SPEED"); }
    // Capitals are part of the text, so they do not depend on the font or style of the readout
    // that shows them.
    static QString tempoTempoLabel() { return QStringLiteral("TEMPO"); }
    static QString tempoReset() { return QStringLiteral("Reset"); }
    static QString tempoResetSpeed() { return QStringLiteral("Reset speed to 1.00\u00D7"); }
    static QString tempoDoubleTapReset() { return QStringLiteral("Double-tap to reset to normal speed"); }
    static QString keepAwakeReason() { return QStringLiteral("Showing what plays on the dance floor"); }

    // Speed and tempo readouts: a speed multiplier ("1.05×"), and a tempo with its multiplier.
    static QString speedMultiplier(const QString& value) { return value + QStringLiteral("\u00D7"); }
    static QString speedReadout(const QString& tempo, const QString& multiplier)
    {
        // Both parts come finished. With bpmValue("126") and speedMultiplier("1.05") the readout
        // is "126 BPM · 1.05×".
        return tempo + QStringLiteral(" \u00B7 ") + multiplier;
    }

    // The now-playing bar: the empty hint, the streaming pills and the speed controls.
    static QString nowPlayingEmptyHint() { return QStringLiteral("Add a song to the queue to cue it up."); }
    // Names of public services, kept here so that a sentence and a pill spell them alike:
    // statusPlayingVia() and errorPlatformNotLinked() can be given one of them.
    static QString sourceSpotify() { return QStringLiteral("Spotify"); }
    static QString sourceYouTube() { return QStringLiteral("YouTube"); }
    static QString sourceAppleMusic() { return QStringLiteral("Apple Music"); }
    // One percentage point per press, written into both labels. nowPercentSlower() speaks of 2%,
    // so each pair has to stay with the control that makes its step.
    static QString speedSlower() { return QStringLiteral("Slower (\u22121%)"); }
    static QString speedFaster() { return QStringLiteral("Faster (+1%)"); }
    static QString speedLabel() { return QStringLiteral("Speed"); }
    static QString speedDoubleTapResetTo1() { return QStringLiteral("Double-tap to reset to 1.00\u00D7"); }

    // The now-playing bar's readouts: the scrub row, the status footnotes, the context and up-next
    // lines, and the break displays.
    static QString scrubBack() { return QStringLiteral("Back 15 seconds"); }
    static QString scrubForward() { return QStringLiteral("Forward 15 seconds"); }
    static QString scrubClockTip() { return QStringLiteral("Tap to switch between time left and time played"); }
    static QString clockSongLength() { return QStringLiteral("Song length"); }
    static QString scrubPosition() { return QStringLiteral("Playback position"); }
    // The position slider's value for assistive technology: "1:23 of 3:05".
    static QString scrubValue(const QString& position, const QString& length)
    {
        // One arg() call with both values. Position first, length second; a swapped call would
        // claim that 3:05 of 1:23 have played.
        return QStringLiteral("%1 of %2").arg(position, length);
    }
    static QString scrubLoading() { return QStringLiteral("Loading\u2026"); }
    // Two states of one connection: this while the player is being reached,
    // statusYouTubeConnected() once it answers.
    static QString statusYouTubeConnecting() { return QStringLiteral("Connecting the YouTube player\u2026"); }
    static QString statusYouTubeConnected() { return QStringLiteral("YouTube player is connected."); }
    static QString statusAppleReady() { return QStringLiteral("Apple Music connected \u2014 playing directly."); }
    // The song does play, though not directly: without a subscription it goes through YouTube.
    // statusAppleSignIn() is the similar case in which a sign-in would help, so it contains advice
    // and this one does not.
    static QString statusAppleNotSubscribed()
    {
        return QStringLiteral("No Apple Music subscription on the player \u2014 playing via YouTube.");
    }
    static QString statusAppleSignIn()
    {
        return QStringLiteral("Playing via YouTube \u2014 sign in to Apple Music to play directly.");
    }
    static QString statusAppleReopen() { return QStringLiteral("Re-open Apple Music player"); }
    static QString statusAppleOpenSignIn() { return QStringLiteral("Open Apple Music player & sign in"); }
    static QString statusPlayingVia(const QString& device, const QString& service)
    {
        return QStringLiteral("Playing on ") + device + QStringLiteral(" via ") + service;
    }
    static QString statusStudioComputer() { return QStringLiteral("the studio computer"); }
    // The part after the dot is one of the texts below or a title:
    // upNextLine(upNextRandomPickFrom("Waltz")) gives "Up next · Random pick from Waltz".
    static QString upNextLine(const QString& what) { return QStringLiteral("Up next \u00b7 ") + what; }
    static QString upNextRandomPick() { return QStringLiteral("Random pick"); }
    static QString upNextRandomPickFrom(const QString& pool) { return QStringLiteral("Random pick from ") + pool; }
    static QString upNextBreak() { return QStringLiteral("Break"); }
    // Fills the place of a missing title; without it the line would end in the separator.
    static QString upNextUntitled() { return QStringLiteral("Untitled"); }
    // The break display has headers in capitals and titles in ordinary case, breakTitle() and
    // breakClapTitle(). They are separate texts, as nothing here changes the case of a string.
    static QString breakHeader() { return QStringLiteral("BREAK"); }
    static QString breakListeningHeader() { return QStringLiteral("LISTENING"); }
    static QString breakClapHeader() { return QStringLiteral("CLAP BREAK"); }
    static QString breakClapToStart() { return QStringLiteral("Clap to start the next song"); }
    static QString breakWaitingForClapEllipsis() { return QStringLiteral("Waiting for a clap\u2026"); }
    // The number forms an adjective with "beep", which stays singular in English: 1 gives "1-beep
    // count-in" and 4 gives "4-beep count-in". A plural rule would be wrong here.
    static QString breakCountIn(qint64 beeps) { return QString::number(beeps) + QStringLiteral("-beep count-in"); }
    static QString breakTitle() { return QStringLiteral("Break"); }
    static QString breakClapTitle() { return QStringLiteral("Clap break"); }
    // Listening and waiting are different states: this text claims that the microphone is in use,
    // while breakWaitingForClap() makes no such claim and is true on a device that does not
    // listen.
    static QString breakListeningForClap() { return QStringLiteral("Listening for a clap"); }
    static QString breakWaitingForClap() { return QStringLiteral("Waiting for a clap"); }
    // The time comes formatted and stands in front, so the literal starts with a space: "0:45
    // remaining".
    static QString breakRemaining(const QString& time) { return time + QStringLiteral(" remaining"); }
    static QString breakFadeToNext() { return QStringLiteral("Fade to next song"); }
    static QString breakSkip() { return QStringLiteral("Skip break"); }
    static QString openFullScreenPlayer() { return QStringLiteral("Open full-screen player"); }

    // The phone mini bar and the full-screen player sheet.
    static QString miniUploadedAudio() { return QStringLiteral("Uploaded audio"); }
    static QString miniTrackLoading() { return QStringLiteral("Track loading"); }
    // A whole phrase for speech output, "Playback progress, 1:23 of 3:05". It is the longer sister
    // of scrubValue(), whose slider already has a name in scrubPosition().
    static QString miniPlaybackProgress(const QString& position, const QString& total)
    {
        return QStringLiteral("Playback progress, ") + position + QStringLiteral(" of ") + total;
    }
    static QString collapsePlayer() { return QStringLiteral("Collapse player"); }
    static QString bpmBadgeUnit() { return QStringLiteral("BPM"); }

    // The video bridge: failures of the player page and of its commands, and of streaming starts.
    static QString youtubePlaybackFailed(int status) { return QStringLiteral("YouTube playback failed (%1).").arg(status); }
    // The browser kept the tab from opening, so the user has to press a button. In
    // youtubePlayerTabNotConnected() the tab did open but has not reported back, and the advice is
    // to look at that tab.
    static QString youtubePlayerTabBlocked()
    {
        return QStringLiteral("The browser blocked the YouTube player tab \u2014 open it with the button on the now-playing bar.");
    }
    static QString youtubePlayerConnecting() { return QStringLiteral("Connecting the YouTube player\u2026 try again in a moment."); }
    static QString youtubePlayerTabNotConnected()
    {
        return QStringLiteral("The YouTube player tab didn't connect \u2014 check the tab that just opened, then try again.");
    }
    static QString couldNotOpenBrowser(const QString& reason) { return QStringLiteral("Could not open browser: ") + reason; }
    static QString youtubeNothingLoaded()
    {
        // Nothing is broken: the player is ready but has no video. A tap on the track loads one,
        // which is why no refresh is advised, unlike in youtubeBrowserPlayerError().
        return QStringLiteral("Nothing is loaded in the YouTube player \u2014 tap the track to start it.");
    }
    static QString youtubeRejectedVideoId() { return QStringLiteral("YouTube rejected the video id."); }
    static QString youtubeBrowserPlayerError()
    {
        return QStringLiteral("The browser hit a YouTube player error. Refresh the YouTube player tab.");
    }
    // The brackets give the usual causes, and trying again would not help.
    // youtubeEmbeddingDisabled() is a video that exists but may not be played inside another page.
    static QString youtubeVideoUnavailable() { return QStringLiteral("This YouTube video is unavailable (removed or private)."); }
    static QString youtubeEmbeddingDisabled()
    {
        return QStringLiteral("This video's owner has disabled playback in embedded players. Pick a different video.");
    }
    // For a player error without a sentence of its own: code 7 gives "YouTube playback error (code
    // 7)." The number here is the player's code, while youtubePlaybackFailed() shows a status.
    static QString youtubePlaybackErrorCode(std::int64_t code) { return QStringLiteral("YouTube playback error (code %1).").arg(code); }
    static QString youtubeNoEquivalent(const QString& title)
    {
        // The closing quotation mark sits at the start of the second literal. The title is joined
        // in and so appears unchanged, even with quotation marks or percent signs of its own.
        return QStringLiteral("No YouTube equivalent found for \"") + title + QStringLiteral("\". Try a different track.");
    }
    static QString youtubeDidNotStart()
    {
        // The advice has two steps in order: look at the tab first, because a dialog there may
        // hold playback back, and then tap play.
        return QStringLiteral("YouTube didn't start playing \u2014 check the player tab, then tap play to retry.");
    }

    // ---- the video site's sign-in window -----------------------------------------------------------
    static QString youtubeSignInTitle() { return QStringLiteral("Sign in to YouTube"); }
    static QString youtubeSignInText()
    {
        // Makes two promises the window has to keep: one sign-in is enough, and the session is
        // stored on this device alone.
        return QStringLiteral("Log in once to use your Premium (removes ads). The session stays on this device.");
    }
    static QString doneButton() { return QStringLiteral("Done"); }

    // ---- stall watchdog ---------------------------------------------------------------------------
    static QString playbackStalledRetrying() { return QStringLiteral("Playback stalled \u2014 retrying\u2026"); }
    // Tells the user that playback moves on. trackFailed() reports the same failure without that
    // promise, so it suits a queue that has no other item to move on to.
    static QString trackFailedSkipping() { return QStringLiteral("Couldn't play this track \u2014 skipping."); }
    static QString trackFailed() { return QStringLiteral("Couldn't play this track."); }

    // ---- join poster and invite block ---------------------------------------------------------------
    static QString posterTitle() { return QStringLiteral("Scan to control the music"); }
    static QString posterEnterCode() { return QStringLiteral("Or enter this code in the app"); }
    // The labels name what is shown, and the copy texts below name the action on it. Code and link
    // need separate wording, as copying one does not copy the other.
    static QString inviteJoinCodeLabel() { return QStringLiteral("Join code"); }
    static QString inviteRoomLinkLabel() { return QStringLiteral("Room link"); }
    static QString inviteCopyJoinCode() { return QStringLiteral("Copy join code"); }
    static QString inviteCopyRoomLink() { return QStringLiteral("Copy room link"); }

    // ---- audio hand-off, room pane and room dialogs -------------------------------------------------
    static QString handoffMoveHere() { return QStringLiteral("Move audio here"); }
    static QString handoffMove() { return QStringLiteral("Move audio"); }
    // Without a device name; audioReconnectingTo() has the same wording with one. Neither says
    // that the music has stopped.
    static QString audioReconnectingGeneric() { return QStringLiteral("Reconnecting to the device playing audio\u2026"); }
    static QString roomStatusNoDevice() { return QStringLiteral("No device is playing audio \u2014 choose one below."); }
    static QString roomStatusPlayingHere() { return QStringLiteral("Playing on this device \u00b7 you control playback"); }
    static QString playAudioHere() { return QStringLiteral("Play audio on this device"); }
    static QString roomPaneNoRoom() { return QStringLiteral("Join a room to see its members."); }
    // Offers both ways out, a device from the list or this one. noMasterChooseFromList() leaves
    // out the second for a device that cannot play the room's audio itself.
    static QString noMasterChooseOrPlayHere() { return QStringLiteral("No device is playing audio. Choose one below, or play it here."); }
    static QString noMasterChooseFromList()
    {
        return QStringLiteral("No device is playing audio. Choose one from the member list below.");
    }
    static QString masterReconnectingDetail()
    {
        // The wait of a minute and a half is spelled out in words. It describes how long the room
        // holds the playing device's place, so a changed limit has to be entered here by hand.
        return QStringLiteral("The room is holding its place, and the music should keep going. If it isn't back within a minute "
                              "and a half, playback pauses and you can play audio on another device.");
    }
    static QString roomInviteSection() { return QStringLiteral("Invite"); }
    static QString roomMembersSection() { return QStringLiteral("Members"); }
    static QString roomDisconnectOthers() { return QStringLiteral("Disconnect others"); }
    static QString roomLibrarySharing() { return QStringLiteral("Library sharing for this room"); }
    static QString roomLibrarySharingHint() { return QStringLiteral("Choose what other members can see."); }
    static QString roomCloseRoom() { return QStringLiteral("Close room"); }
    // Two independent badges, since a member can be this device, the playing one, both or neither.
    static QString memberBadgeThisDevice() { return QStringLiteral("This device"); }
    static QString memberBadgePlayingAudio() { return QStringLiteral("PLAYING AUDIO"); }
    static QString memberShareViewOnly() { return QStringLiteral("Library \u00b7 view only"); }
    static QString memberShareCanEdit() { return QStringLiteral("Library \u00b7 can edit"); }
    // The bare word, for a member without a known time. memberOfflineSince() adds it: with
    // lastSeenMinutes(5) the line is "offline · 5m ago".
    static QString memberOffline() { return QStringLiteral("offline"); }
    static QString memberOfflineSince(const QString& lastSeen) { return QStringLiteral("offline \u00b7 ") + lastSeen; }
    static QString lastSeenJustNow() { return QStringLiteral("just now"); }
    // The number is a count of whole minutes, worked out by the caller; nothing here changes the
    // unit. An absence of 125 minutes should come as lastSeenHours(2), "2h ago", and not as "125m
    // ago".
    static QString lastSeenMinutes(qint64 minutes) { return QString::number(minutes) + QStringLiteral("m ago"); }
    static QString lastSeenHours(qint64 hours) { return QString::number(hours) + QStringLiteral("h ago"); }
    static QString lastSeenDays(qint64 days) { return QString::number(days) + QStringLiteral("d ago"); }
    static QString memberActions() { return QStringLiteral("Member actions"); }
    static QString memberCopyDetails() { return QStringLiteral("Copy details"); }
    // Disconnecting and removing are separate actions with texts of their own.
    // connectionRemovedFromRoom() is what the device at the other end is told.
    static QString memberDisconnect() { return QStringLiteral("Disconnect"); }
    static QString memberRemoveFromRoom() { return QStringLiteral("Remove from room"); }
    static QString leaveRoomConfirmTitle() { return QStringLiteral("Leave the room?"); }
    // The warning concerns a device that is playing: leaving silences the room. It would be wrong
    // on a device that merely controls.
    static QString leaveRoomConfirmBody()
    {
        return QStringLiteral("This device is playing the room's audio. If you leave, the music stops until another device plays it.");
    }
    static QString closeRoomConfirmTitle() { return QStringLiteral("Close this room?"); }
    // Closing ends the room for everybody, which is more than leaving it, and the text says that
    // it is final. The others then see connectionRoomClosed().
    static QString closeRoomConfirmBody()
    {
        return QStringLiteral("This ends the room for everyone and clears its queue. This cannot be undone.");
    }
    static QString disconnectOthersConfirmTitle() { return QStringLiteral("Disconnect the other devices?"); }
    // Milder than closing: the room goes on, and the others may come back. The text names the two
    // ways back so that the user does not take this for a ban.
    static QString disconnectOthersConfirmBody()
    {
        return QStringLiteral("Every other device in this room is sent back to the lobby. They can rejoin from the room list or a "
                              "fresh invite.");
    }
    static QString roomInfoScanToJoin() { return QStringLiteral("Scan to join"); }
    static QString dialogClose() { return QStringLiteral("Close"); }

    // ---- the room workspace: navigation, console hints, app-bar items -------------------------------
    static QString roomNavNow() { return QStringLiteral("Now"); }
    static QString roomNavQueue() { return QStringLiteral("Queue"); }
    static QString roomNavMusic() { return QStringLiteral("Music"); }
    static QString roomNavPlans() { return QStringLiteral("Plans"); }
    static QString roomNavRoom() { return QStringLiteral("Room"); }
    static QString roomNavigation() { return QStringLiteral("Room navigation"); }
    static QString memberLibraries() { return QStringLiteral("Member libraries"); }
    static QString roomStallHint(const QString& device)
    {
        return formatMessage(u"Playback looks stalled on {device} — check that device.", {{"device", device}});
    }
    static QString roomStallPlayingDevice() { return QStringLiteral("the playing device"); }
    static QString degradedAppleFallback()
    {
        // The song still plays, from another source. In degradedYoutubeBridgeOffline() nothing can
        // play until someone acts at the device, so that text says what has to be done.
        return QStringLiteral("Apple Music playback is unavailable on the playing device — playing the YouTube version instead.");
    }
    static QString degradedYoutubeBridgeOffline()
    {
        return QStringLiteral("The playing device's YouTube player isn't running — playback can't start until it's reopened there.");
    }
    static QString degradedYoutubeSignIn()
    {
        return QStringLiteral("YouTube needs a sign-in on the playing device before this video will play.");
    }
    // The catch-all for a reduced mode that has no sentence of its own. It says where to look but
    // not what is wrong.
    static QString degradedGeneric() { return QStringLiteral("Playback is running in a reduced mode on the playing device."); }
    static QString roomActionsTooltip() { return QStringLiteral("Room actions"); }
    static QString roomActionInvite() { return QStringLiteral("Invite · join code & QR"); }
    static QString roomActionInfo() { return QStringLiteral("Room info"); }
    static QString stageViewLabel() { return QStringLiteral("Stage view"); }
    // The stage view and the status line of the big displays.
    static QString stageNoAudioDevice() { return QStringLiteral("No audio device \u2014 playback paused"); }
    // Equal in wording to statusStudioComputer(). In the stage texts it gives, for example,
    // "Playback stalled on the studio computer — check that device".
    static QString stageStudioComputer() { return QStringLiteral("the studio computer"); }
    static QString stageYouTubeConnecting() { return QStringLiteral("Connecting the YouTube player\u2026"); }
    static QString stageBuffering() { return QStringLiteral("Buffering\u2026"); }
    static QString stageExit() { return QStringLiteral("Exit stage view (Esc)"); }
    static QString stageNothingPlaying() { return QStringLiteral("Nothing playing"); }
    static QString stageUpNext() { return QStringLiteral("UP NEXT"); }
    // The stage has its own copies of short words such as this one and stageBreak(), beside those
    // of the now-playing bar. They are equal today, and a change to one group leaves the other as
    // it is.
    static QString stageRandomPick() { return QStringLiteral("Random pick"); }
    static QString stageBreak() { return QStringLiteral("Break"); }
    static QString stageClapBreak() { return QStringLiteral("Clap break"); }
    static QString stageLeft() { return QStringLiteral("LEFT"); }
    static QString stageViewTooltip() { return QStringLiteral("Big now-playing for the room"); }
    // The Now tab: its header, idle panel, seek rail, tempo steppers and up-next card.
    static QString nowNoAudioDevice() { return QStringLiteral("No device is playing audio"); }
    // Says that sound is coming from this device at the moment. nowAudioHere() holds while nothing
    // plays, in the same way as nowAudioOn() and nowAudioOnIdle() do for a named device.
    static QString nowPlayingHere() { return QStringLiteral("Playing on this device"); }
    static QString nowAudioHere() { return QStringLiteral("Audio plays on this device"); }
    static QString nowMore() { return QStringLiteral("More"); }
    static QString nowStageView() { return QStringLiteral("Stage view"); }
    static QString nowNothingPlaying() { return QStringLiteral("Nothing playing"); }
    static QString nowIdleHint() { return QStringLiteral("Pick a dance to start, or add songs from Music."); }
    static QString openMusic() { return QStringLiteral("Open Music"); }
    static QString nowSwapSong() { return QStringLiteral("Swap song"); }
    static QString nowSwap() { return QStringLiteral("Swap"); }
    static QString nowSwapNext() { return QStringLiteral("Swap the next song"); }
    static QString nowRound() { return QStringLiteral("Round"); }
    static QString nowUpNext() { return QStringLiteral("UP NEXT"); }
    // Capitals for the big clock; nowLeftCaption() is the same word in lower case, to stand behind
    // or under a time.
    static QString nowLeft() { return QStringLiteral("LEFT"); }
    static QString nowLeftCaption() { return QStringLiteral("left"); }
    static QString nowPositionInSong() { return QStringLiteral("Position in song"); }
    // For songs with a known tempo the step is 2 BPM, and the percent texts below serve songs
    // without one. The step is wording in all of them and has to match what a press does.
    static QString nowBpmSlower() { return QStringLiteral("2 BPM slower"); }
    static QString nowBpmFaster() { return QStringLiteral("2 BPM faster"); }
    static QString nowPercentSlower() { return QStringLiteral("2% slower"); }
    static QString nowPercentFaster() { return QStringLiteral("2% faster"); }
    static QString nowTabLabel() { return QStringLiteral("Now playing"); }
    // The now-playing bar's name for assistive technology.
    static QString nowPlayingBarLabel() { return QStringLiteral("Now playing"); }

    // The queue panel's pickers, upload chip, floating actions, clear question and add-song browser.
    static QString queuePickPlayTitle() { return QStringLiteral("Play audio files without saving them"); }
    static QString queuePickLibraryTitle() { return QStringLiteral("Upload songs to your library"); }
    static QString queuePickerFilter() { return QStringLiteral("Audio files"); }
    // No noun and no plural rule, so 1 and 8 are built alike: "Uploading 8…".
    // queueStartMusicUploading() says "songs" as well.
    static QString queueUploadingCount(qint64 count) { return QStringLiteral("Uploading ") + QString::number(count) + QStringLiteral("\u2026"); }
    static QString queueAddBreakAfterSong() { return QStringLiteral("Add a break after this song"); }
    static QString queueAddBreak() { return QStringLiteral("Add a break"); }
    static QString queueAddClapBreak() { return QStringLiteral("Add a clap break"); }
    // The same sentence as danceBreakFailed(), kept separately for the queue panel. A change of
    // wording belongs in both.
    static QString queueAddBreakFailed() { return QStringLiteral("Couldn't add a break \u2014 try again."); }
    static QString queueOpenWorkspace() { return QStringLiteral("Open queue workspace"); }
    static QString queueClear() { return QStringLiteral("Clear queue"); }
    static QString queueClearTitle() { return QStringLiteral("Clear the queue?"); }
    // The count is everything that will be lost: 12 gives "This removes all 12 songs from the play
    // queue." It should be taken when the question is asked, so that the number fits the queue the
    // user sees.
    static QString queueClearBody(qint64 count)
    {
        return QStringLiteral("This removes all ") + QString::number(count) + (count == 1 ? QStringLiteral(" song") : QStringLiteral(" songs"))
               + QStringLiteral(" from the play queue.");
    }
    static QString queueAddSongSubtitle()
    {
        // Two outcomes in one sentence: a song is queued as itself, a folder or playlist is queued
        // as a random pick. The bracket says that such a pick is drawn again when it repeats.
        return QStringLiteral("Pick a song to queue now, or a folder / playlist to queue a random song from it (re-rolls when it repeats).");
    }
    // The desktop queue workspace: the summary bar's title, counts and close button, and the side
    // panel's headers, now and next rows, add buttons and structure list.
    static QString queueWorkspaceTitle() { return QStringLiteral("Queue workspace"); }
    // Breaks, heats and beeps follow the scheme of queueCountSongs(): 1 has its own branch,
    // everything else, 0 included, takes the plural.
    static QString queueCountBreaks(qint64 count)
    {
        return formatMessage(u"{count, plural, =1{1 break} other{{count, number, ::group-off} breaks}}", {{"count", count}});
    }
    static QString queueCountHeats(qint64 count)
    {
        return formatMessage(u"{count, plural, =1{1 heat} other{{count, number, ::group-off} heats}}", {{"count", count}});
    }
    static QString queueCountBeeps(qint64 count)
    {
        return formatMessage(u"{count, plural, =1{1 beep} other{{count, number, ::group-off} beeps}}", {{"count", count}});
    }
    static QString queueWorkspaceClose() { return QStringLiteral("Return to compact console"); }
    static QString queueWorkspaceLiveQueue() { return QStringLiteral("Live queue"); }
    static QString queueWorkspaceNow() { return QStringLiteral("Now"); }
    static QString queueWorkspaceReady() { return QStringLiteral("Ready"); }
    static QString queueWorkspaceNext() { return QStringLiteral("Next"); }
    static QString queueWorkspaceAdd() { return QStringLiteral("Add"); }
    static QString queueWorkspaceAddSong() { return QStringLiteral("Song"); }
    static QString queuePlayFilesWithoutSaving() { return QStringLiteral("Play files without saving"); }
    static QString queueWorkspaceStructure() { return QStringLiteral("Structure"); }
    static QString queueWorkspaceNoGroups() { return QStringLiteral("No rounds or heats in this queue."); }
    static QString queueWorkspaceMoreGroups(qint64 count)
    {
        // With a space after the plus sign, "+ 4 more", while osDropMore() writes "+4 more". The
        // number is what is left out of the list, not its whole length.
        return formatMessage(u"+ {count, number, ::group-off} more", {{"count", count}});
    }
    static QString queueWorkspaceNothingQueued() { return QStringLiteral("Nothing queued"); }
    static QString queueWorkspaceSong() { return QStringLiteral("Song"); }
    // The wording for a clap break without a limit. A limit is shown by queueWorkspaceMaxWait(),
    // "Max 2:00", and a limit of 0:00 put there would say the opposite of what is meant.
    static QString queueWorkspaceNoMaxWait() { return QStringLiteral("No max wait"); }
    static QString queueWorkspaceMaxWait(const QString& duration) { return QStringLiteral("Max ") + duration; }

    // The queue's first steps (the three-step ladder), the gesture tip and the empty queue.
    static QString queueStartTitle() { return QStringLiteral("Three steps to your first class"); }
    static QString queueStartHide() { return QStringLiteral("Hide these steps"); }
    static QString queueStartMusicTitle() { return QStringLiteral("Add your music"); }
    static QString queueStartMusicBody() { return QStringLiteral("Upload songs to your library, or paste a Spotify or YouTube link in Music."); }
    static QString queueStartUpload() { return QStringLiteral("Upload songs"); }
    static QString queueStartQueueTitle() { return QStringLiteral("Put a song in the queue"); }
    static QString queueStartQueueBody() { return QStringLiteral("Tap any song in Music to add it here."); }
    static QString queueStartPlayTitle() { return QStringLiteral("Press play"); }
    static QString queueStartPlayBody()
    {
        // Explains a side effect of pressing play: this device becomes the one that sounds, and
        // other devices turn into controls.
        return QStringLiteral("This device becomes the one that plays audio. Others can join the room and drive it from their phones.");
    }
    // The state of a step in words, for users who cannot see a tick or a highlight. Lower case,
    // because it follows the step's title.
    static QString queueStartStepDone() { return QStringLiteral("done"); }
    static QString queueStartStepCurrent() { return QStringLiteral("next step"); }
    // The tip comes in four pieces that are shown one after the other: "Swipe left to remove,
    // right to play next · Hold for song settings".
    static QString queueTipSwipe() { return QStringLiteral("Swipe"); }
    // The spaces at both ends are part of the text, as nothing is put between the pieces. Trimming
    // them would join "Swipe" to "left" and the dot to "Hold".
    static QString queueTipSwipeRest() { return QStringLiteral(" left to remove, right to play next \u00b7 "); }
    static QString queueTipHold() { return QStringLiteral("Hold"); }
    static QString queueTipHoldRest() { return QStringLiteral(" for song settings"); }
    static QString queueTipGotIt() { return QStringLiteral("Got it"); }
    static QString queueEmptyMessage() { return QStringLiteral("Add songs from Music. Files you pick or drop here play without being saved."); }
    static QString queueEmptyAddBreak() { return QStringLiteral("Add break"); }

    // Routes: leaving a page pushed over the root view.
    static QString routeBack() { return QStringLiteral("Back"); }

    // The playlist pages: the own playlists' list and page, the streaming playlist page, and the
    // add-to-playlist, rename and delete dialogs.
    static QString playlistsTitle() { return QStringLiteral("My playlists"); }
    // The curly quotation marks enclose the name of a menu entry, ellipsis included. If that entry
    // is renamed, this text and playlistEmptyHint() have to follow.
    static QString playlistsNone() { return QStringLiteral("No playlists yet. Use \u201cAdd to playlist\u2026\u201d on a song to start one."); }
    // "1 song", "<n> songs"; none for an empty playlist (each page says that its own way).
    static QString playlistSongs(qint64 count)
    {
        // The pattern has no branch for 0 and would write "0 songs"; playlistEmptySubtitle() is
        // the wording to use for an empty playlist.
        return formatMessage(u"{count, plural, =1{1 song} other{{count, number, ::group-off} songs}}", {{"count", count}});
    }
    static QString playlistEmptySubtitle() { return QStringLiteral("No songs yet \u2014 add from your library"); }
    static QString playlistEmptyHint() { return QStringLiteral("Open the library and use \"Add to playlist\u2026\" on a song to get started."); }
    static QString playlistPlayInRoom() { return QStringLiteral("Play in this room"); }
    static QString playlistJoinToPlay() { return QStringLiteral("Join a room to play this playlist"); }
    static QString playlistBack() { return QStringLiteral("Back to playlists"); }
    static QString playlistRemoveItem() { return QStringLiteral("Remove from playlist"); }
    // The title is part of the handle's name, because every row has a handle and "Reorder" alone
    // would not tell them apart.
    static QString playlistDragHandle(const QString& title) { return QStringLiteral("Reorder %1").arg(title); }
    static QString playlistJoinToAdd() { return QStringLiteral("Join a room to add songs to the queue."); }
    // Names one song. For a whole playlist the count takes its place, in playlistPlayed() and
    // playlistPlayedSkipping().
    static QString playlistAddedToQueue(const QString& title) { return QStringLiteral("Added \"%1\" to the queue").arg(title); }
    // No singular: the count is always written with "songs".
    static QString playlistPlayed(qint64 appended) { return QStringLiteral("Added %1 songs to the queue").arg(appended); }
    // Both numbers are separate counts: 10 added and 2 skipped come from a playlist of 12 and give
    // "Added 10 · skipped 2 (song no longer in library)". The two integers can be swapped without
    // a complaint from the compiler.
    static QString playlistPlayedSkipping(qint64 appended, qint64 skipped)
    {
        return QStringLiteral("Added %1 \u00b7 skipped %2 (song no longer in library)").arg(appended).arg(skipped);
    }
    static QString playlistRenameFailed(const QString& reason) { return QStringLiteral("Rename failed: ") + reason; }
    // The dot with its spaces as a text of its own, to stand between the details of a playlist. It
    // belongs between two parts and should be left out when one of them is empty.
    static QString playlistDetailsSeparator() { return QStringLiteral(" \u00b7 "); }
    static QString streamingEmptyPlaylist() { return QStringLiteral("Empty playlist"); }
    // Starts with two spaces, as it is appended to a count on the same line. With nothing skipped
    // it should not be added, since 0 would read "(0 unavailable)".
    static QString streamingUnavailable(qint64 skipped) { return QStringLiteral("  (%1 unavailable)").arg(skipped); }
    static QString streamingPlaylistIsEmpty(const QString& service) { return QStringLiteral("This %1 playlist is empty.").arg(service); }
    static QString streamingLoadFailed(const QString& service, const QString& reason)
    {
        // The line break puts the reason on a line of its own. The service is filled in before the
        // reason is joined, so a percent sign in the reason stays as it is.
        return QStringLiteral("Couldn't load this %1 playlist:\n").arg(service) + reason;
    }
    static QString streamingSongFailed(const QString& service, const QString& reason)
    {
        // One song failed here, not the page as a whole; streamingLoadFailed() is for a playlist
        // that could not be shown at all, and streamingTryAgain() suits that case.
        return QStringLiteral("Couldn't add this %1 song: ").arg(service) + reason;
    }
    static QString streamingNotSignedIn() { return QStringLiteral("Not signed in."); }
    static QString streamingTryAgain() { return QStringLiteral("Try again"); }
    static QString appleMusicName() { return QStringLiteral("Apple Music"); }
    static QString addToPlaylistNotSignedIn() { return QStringLiteral("Not signed in \u2014 playlists need a server connection."); }
    static QString addToPlaylistTitle() { return QStringLiteral("Add to playlist"); }
    // The song's title is quoted, so the user can see which song the dialog is about; the answer
    // in addedToPlaylist() then quotes the playlist and not the song.
    static QString addToPlaylistIntro(const QString& title) { return QStringLiteral("Pick a playlist to add \"%1\" to.").arg(title); }
    static QString addToPlaylistNew() { return QStringLiteral("New playlist\u2026"); }
    static QString addedToPlaylist(const QString& name) { return QStringLiteral("Added to \"%1\"").arg(name); }
    static QString newPlaylistTitle() { return QStringLiteral("New playlist"); }
    static QString renamePlaylistTitle() { return QStringLiteral("Rename playlist"); }
    static QString playlistNameHint() { return QStringLiteral("Playlist name"); }
    static QString deletePlaylistTitle() { return QStringLiteral("Delete playlist?"); }
    static QString deletePlaylistBody(const QString& name)
    {
        // Answers the likely question before it is asked: the songs remain. Only the list and its
        // order are lost.
        return QStringLiteral("Delete \"%1\"? The songs stay in your library; only the playlist itself goes away.").arg(name);
    }
};

// The catalogue of one locale. English is the only one: its locale name is always "en" and the
// plural rules are those of English.
struct AppLocalizationsEn : AppLocalizations {
    // A fixed value that does not repeat the locale asked for: with en_GB it is still "en", so it
    // must not be used to find the user's region.
    static QString localeName() { return QStringLiteral("en"); }
};

// The catalogue for `locale`. Only English is supported; any other language raises
// std::invalid_argument (the loader declares English alone, so normal operation never gets here).
AppLocalizationsEn lookupAppLocalizations(const QLocale& locale);

// The loader the root view registers: English with any region or script, loaded at once and
// never reloaded.
struct AppLocalizationsDelegate {
    // Looks at the language alone, so en_US and en_GB are both accepted and de_DE is not.
    // QLocale::c() is refused too, because Qt gives it the language C and not English.
    static bool isSupported(const QLocale& locale) { return locale.language() == QLocale::English; }
    // Has no check of its own: for a locale that isSupported() refuses, the exception from
    // lookupAppLocalizations() passes through to the caller.
    static AppLocalizationsEn load(const QLocale& locale) { return lookupAppLocalizations(locale); }
    // The old delegate is not looked at, since there is no state that could be out of date: two
    // catalogue values are the same in every respect.
    static bool shouldReload(const AppLocalizationsDelegate& /*old*/) { return false; }
};

} // namespace fc::l10n
