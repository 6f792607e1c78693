#pragma once
// The English texts of the library screen's playlist and streaming tabs: the own playlists' list and
// its rows, the folders synced from Spotify with their sync notices, and the Apple Music playlists
// with their hide-or-show menu. Part of the catalogue, kept apart as the library's other texts are.

#include <QString>

namespace fc::l10n {

struct LibraryTabTexts {
    // My playlists.
    static QString noPlaylistsTitle() { return QStringLiteral("No playlists yet"); }
    static QString noPlaylistsMessage()
    {
        return QStringLiteral("Create a playlist, then add songs from your library using \"Add to playlist\u2026\" on any song.");
    }
    static QString newPlaylist() { return QStringLiteral("New playlist"); }
    static QString playlistActions() { return QStringLiteral("Playlist actions"); }
    static QString renamePlaylist() { return QStringLiteral("Rename\u2026"); }
    static QString deletePlaylist() { return QStringLiteral("Delete\u2026"); }
    static QString playlists() { return QStringLiteral("Playlists"); }
    // The list of songs on an open playlist's page, as a screen reader enters it.
    static QString playlistSongs(const QString& name) { return QStringLiteral("Songs in %1").arg(name); }

    // Synced (Spotify).
    static QString noSyncedTitle() { return QStringLiteral("No synced playlists yet"); }
    static QString noSyncedMessage()
    {
        return QStringLiteral("Import a Spotify playlist with \"Keep in sync\" on to mirror it here. It checks Spotify for changes when "
                              "you open it, and \"Sync now\" updates it on demand.");
    }
    static QString importSpotifyPlaylist() { return QStringLiteral("Import a Spotify playlist"); }
    static QString syncNow() { return QStringLiteral("Sync now"); }
    static QString syncedFolders() { return QStringLiteral("Synced Spotify playlists"); }
    static QString syncUnavailable()
    {
        return QStringLiteral("This playlist is no longer available on Spotify \u2014 kept the last synced songs.");
    }
    static QString syncFailed(const QString& name) { return QStringLiteral("Couldn't sync \"") + name + QStringLiteral("\" with Spotify."); }

    // Apple Music.
    static QString appleMusicSignInMessage() { return QStringLiteral("Sign in to Apple Music in the player tab to see your library playlists here."); }
    static QString appleMusicSignIn() { return QStringLiteral("Sign in to Apple Music"); }
    static QString appleMusicLoadFailed(const QString& error) { return QStringLiteral("Couldn't load Apple Music playlists: ") + error; }
    static QString appleMusicNone() { return QStringLiteral("No playlists found in your Apple Music library."); }
    static QString appleMusicSubtitle() { return QStringLiteral("Apple Music"); }
    static QString appleMusicLoading() { return QStringLiteral("Loading Apple Music playlists"); }
    static QString appleMusicPlaylists() { return QStringLiteral("Apple Music playlists"); }
    static QString hidePlaylist(const QString& name) { return QStringLiteral("Hide \"") + name + QStringLiteral("\" from the top"); }
    static QString showPlaylist(const QString& name) { return QStringLiteral("Show \"") + name + QStringLiteral("\" again"); }
    static QString hiddenPlaylist() { return QStringLiteral("Hidden"); }
};

} // namespace fc::l10n
