/*
 * Supplies the wording for sharing, account linking and the shortcuts sheet through static methods
 * without state or call order. Texts that name a folder, a service or an account take it as an
 * argument and insert it unchanged; the rest are constants. The texts only describe permissions,
 * sign-ins and keys, and neither grant nor bind anything. Some quote or explain other texts of the
 * struct by repeating their words, so a renamed choice can leave an old name behind in another
 * sentence.
 */
#pragma once
// The English texts of the library sharing and linked accounts pages and of the keyboard shortcuts
// sheet: part of the catalogue (app_localizations.h holds the rest), kept apart so the pages' wording
// changes without touching every screen that reads the main catalogue.

#include <QString>

namespace fc::l10n {

struct SettingsTexts {
    // The library sharing page: the profile default and, in a room, the room's override.
    static QString shareQuestion() { return QStringLiteral("When you join a room, who can see your library by default?"); }
    static QString shareScopeNone() { return QStringLiteral("Don't share"); }
    static QString shareScopeNoneHint() { return QStringLiteral("Other room members can't see your library."); }
    static QString shareScopeAll() { return QStringLiteral("Share whole library"); }
    static QString shareScopeAllHint() { return QStringLiteral("Members of any room you join can browse it."); }
    // A permission added to sharing the whole library. It covers the same three actions, rename,
    // move and delete, that shareFoldersExplain() lists for the Edit level, so the two
    // descriptions have to stay in step.
    static QString shareAllowEdit() { return QStringLiteral("Allow others to edit"); }
    static QString shareAllowEditHint() { return QStringLiteral("Members can rename, move, and delete songs and folders."); }
    static QString shareScopeSpecific() { return QStringLiteral("Share specific folders"); }
    static QString shareScopeSpecificHint()
    {
        return QStringLiteral("Only the folders you pick below are visible. Subfolders are included.");
    }
    static QString shareFoldersHeading() { return QStringLiteral("Folders to share"); }
    static QString shareFoldersExplain()
    {
        // Describes inheritance with exceptions. If a folder is set to View and one of its
        // subfolders to Edit, members can change things in that subfolder, while its unset
        // neighbours stay at View. The shorter shareScopeSpecificHint() mentions only the
        // inheriting half.
        return QStringLiteral("View lets members browse a folder and play its songs. Edit also lets them rename, move, and "
                              "delete. A subfolder follows its folder unless you set it too.");
    }
    static QString shareRoomHint() { return QStringLiteral("Override your profile default just for this room."); }
    static QString shareModeProfile() { return QStringLiteral("Use my profile default"); }
    // This text and the two after it quote the labels of shareScopeNone(), shareScopeAll() and
    // shareScopeSpecific() as copied words. Rename a label there and its quotation here must be
    // edited too, or the room's page will name a choice that the profile page no longer shows.
    static QString shareProfileIsNone() { return QStringLiteral("Profile is set to \"Don't share\"."); }
    static QString shareProfileIsAll() { return QStringLiteral("Profile is set to \"Share whole library\"."); }
    static QString shareProfileIsSpecific() { return QStringLiteral("Profile is set to \"Share specific folders\"."); }
    // The room's choices repeat the profile's with "for this room" or "here" added. That addition
    // is what tells the user that the choice leaves the profile default alone.
    static QString shareModeNone() { return QStringLiteral("Don't share for this room"); }
    static QString shareModeNoneHint() { return QStringLiteral("Hides your library from this room only."); }
    static QString shareModeAll() { return QStringLiteral("Share whole library here"); }
    static QString shareModeAllHint() { return QStringLiteral("Visible to every member of this room."); }
    static QString shareModeSpecific() { return QStringLiteral("Share specific folders here"); }
    static QString shareModeSpecificHint() { return QStringLiteral("Only the folders you pick below."); }
    static QString shareNoFolders() { return QStringLiteral("You have no folders yet \u2014 create one in the library."); }
    // "View" and "Edit" below are the words shareFoldersExplain() uses to explain the levels, so a
    // level renamed here needs the same change in that explanation.
    static QString shareLevelOff() { return QStringLiteral("Off"); }
    static QString shareLevelView() { return QStringLiteral("View"); }
    static QString shareLevelEdit() { return QStringLiteral("Edit"); }
    // Names one folder's level control in full, because "Off", "View" and "Edit" read the same for
    // every folder. For a folder called Waltz it gives "Sharing of Waltz". There is a single arg()
    // call, so a folder name that itself contains "%1" is not substituted a second time.
    static QString shareFolderLevelName(const QString& folder) { return QStringLiteral("Sharing of %1").arg(folder); }
    static QString shareScopeGroupName() { return QStringLiteral("Default sharing"); }
    static QString shareModeGroupName() { return QStringLiteral("Sharing in this room"); }

    // The linked accounts page.
    static QString linkedSpotify() { return QStringLiteral("Spotify"); }
    static QString linkedSpotifyHint()
    {
        // Separates two cases the user could confuse: public links work without an account, and
        // linking adds only private playlists. Dropping the first half would make linking look
        // like a requirement.
        return QStringLiteral("Optional. Public Spotify links import without it \u2014 link your account to import your private "
                              "playlists.");
    }
    static QString linkedAppleMusic() { return QStringLiteral("Apple Music"); }
    static QString linkedAppleMusicHint()
    {
        return QStringLiteral("Sign in (in the Apple Music player tab) to browse your library playlists and stream songs "
                              "directly from Apple Music. Needs an active subscription.");
    }
    static QString linkedYouTubeSignIn() { return QStringLiteral("YouTube playback sign-in"); }
    static QString linkedYouTubeSignInHint()
    {
        return QStringLiteral("For videos that only play on the YouTube watch page (embedding disabled by the owner). Sign in "
                              "once to use your Premium and skip ads. Stays on this device.");
    }
    static QString linkedAccountsFooter()
    {
        return QStringLiteral("Each platform opens its own consent page in your browser. Tokens stay on your Floorcast server "
                              "and are refreshed automatically.");
    }
    // The trailing space in the literal separates the name. An empty name would leave "Linked as "
    // with nothing after it, so the caller needs a name before showing this.
    static QString linkedAs(const QString& name) { return QStringLiteral("Linked as ") + name; }
    static QString linkedLink() { return QStringLiteral("Link"); }
    static QString linkedUnlink() { return QStringLiteral("Unlink"); }
    static QString linkedSignIn() { return QStringLiteral("Sign in"); }
    static QString linkedCancel() { return QStringLiteral("Cancel"); }
    // The buttons' accessible names carry the service they act on.
    static QString linkedLinkName(const QString& service) { return QStringLiteral("Link %1").arg(service); }
    // linkedUnlink() reads the same for each service, so this longer form tells the buttons apart
    // when they are read aloud: "Spotify" gives "Unlink Spotify".
    static QString linkedUnlinkName(const QString& service) { return QStringLiteral("Unlink %1").arg(service); }
    // The colon is needed because the service cannot follow the verb directly: "Sign in: Spotify"
    // reads properly where "Sign in Spotify" would not.
    static QString linkedSignInName(const QString& service) { return QStringLiteral("Sign in: %1").arg(service); }
    static QString linkedAccountsBrowserFailed() { return QStringLiteral("Couldn't open your browser to link it."); }
    // The platform key stands as it is sent ("appleMusic", not the service's name).
    static QString linkedAccountsUnlinkTitle(const QString& key) { return QStringLiteral("Unlink ") + key + QStringLiteral("?"); }
    static QString linkedAccountsUnlinkBody()
    {
        // Tells the user what unlinking does and does not undo: new imports stop until the account
        // is linked again, while songs already imported remain.
        return QStringLiteral("You will need to re-link to import new songs from this platform. Previously-imported songs stay "
                              "in your library.");
    }
    // The sheet's key caps and rows, in the order the sheet lists them.
    static QString keySpace() { return QStringLiteral("Space"); }
    // Each key has its own text, so a combination such as Ctrl with K is shown by using two of
    // them. These are display names only; changing one does not move a shortcut to another key.
    static QString keyCtrl() { return QStringLiteral("Ctrl"); }
    static QString keyRightArrow() { return QStringLiteral("Right arrow"); }
    static QString keyLeftArrow() { return QStringLiteral("Left arrow"); }
    static QString keyK() { return QStringLiteral("K"); }
    static QString keyF11() { return QStringLiteral("F11"); }
    static QString keyEsc() { return QStringLiteral("Esc"); }
    static QString keyShift() { return QStringLiteral("Shift"); }
    // Written as a word, while the bracket keys below are shown as the characters themselves.
    static QString keySlash() { return QStringLiteral("Slash"); }
    static QString keyOpenBracket() { return QStringLiteral("["); }
    static QString keyCloseBracket() { return QStringLiteral("]"); }
    static QString keyZero() { return QStringLiteral("0"); }
    static QString keyB() { return QStringLiteral("B"); }
    static QString keyS() { return QStringLiteral("S"); }
    static QString keyV() { return QStringLiteral("V"); }
    static QString keyMediaPlayPause() { return QStringLiteral("Play/pause key"); }
    static QString keyMediaNext() { return QStringLiteral("Next-track key"); }
    static QString keyMediaPrevious() { return QStringLiteral("Previous-track key"); }
    static QString shortcutSearchAction() { return QStringLiteral("Search your library"); }
    static QString shortcutFullScreenAction() { return QStringLiteral("Fullscreen on or off"); }
    static QString shortcutLeaveFullScreenAction() { return QStringLiteral("Leave fullscreen"); }
    static QString shortcutSheetAction() { return QStringLiteral("Show this list"); }
    // The step of 2 is part of the wording here and in shortcutFasterAction(), not a value passed
    // in. If the step changes, both texts must be edited.
    static QString shortcutSlowerAction() { return QStringLiteral("2 BPM slower"); }
    static QString shortcutFasterAction() { return QStringLiteral("2 BPM faster"); }
    // The escape is the multiplication sign, so the text ends in "1.00×", meaning the song's
    // unchanged speed.
    static QString shortcutSpeedResetAction() { return QStringLiteral("Reset speed to 1.00\u00d7"); }
    static QString shortcutBreakAction() { return QStringLiteral("Add a break next"); }
    // The condition belongs in the label: it tells the user why the key does nothing for a song
    // that was chosen by hand.
    static QString shortcutRerollAction() { return QStringLiteral("Swap this song, when it was a random pick"); }
    static QString shortcutStageAction() { return QStringLiteral("Stage view on or off"); }
    // The capitals are in the literal itself, here and in shortcutsMediaHeading(), so the headings
    // do not rely on the view to change their case.
    static QString shortcutsStudioHeading() { return QStringLiteral("AT THE STUDIO PC"); }
    static QString shortcutsMediaHeading() { return QStringLiteral("MEDIA KEYS"); }
    // States the exception to shortcutsClosingNote(): the media keys keep working in a text field,
    // where the transport shortcuts pause. The two notes have to be read and changed together.
    static QString shortcutsMediaNote() { return QStringLiteral("Work even while you are typing."); }
    static QString shortcutsClosingNote()
    {
        return QStringLiteral("Transport shortcuts pause while you are typing in a search or name field, so they never "
                              "interrupt a class by accident.");
    }
};

} // namespace fc::l10n
