#pragma once
// The bodies of the library screen's My playlists, Synced and Apple Music tabs. My playlists shows
// MyPlaylistsList, or the open playlist's PlaylistDetailView in its place; an open playlist that
// went away (deleted elsewhere) gives way to the list at once and is forgotten after the frame; while
// the owner's list loads again (a member's, after a new share level) the open page stays.
// Synced shows the screen's synced Spotify folders. Apple Music shows AppleMusicPlaylistsList, or the
// open playlist's AppleMusicPlaylistDetailView (one per playlist and owner) in its place.

#include "screens/library/tabs/apple_music_playlists_list.h"
#include "screens/library/tabs/my_playlists_list.h"
#include "screens/library/tabs/synced_spotify_folders.h"
#include "screens/playlists/playlist_detail_view.h"
#include "screens/playlists/playlists_streaming.h"

#include <QPointer>
#include <QString>

#include <optional>
#include <string>

class QStackedWidget;
class QWidget;

namespace fc::screens {

class LibraryScreen;

class LibraryTabBodies {
public:
    explicit LibraryTabBodies(LibraryScreen& screen);
    ~LibraryTabBodies();

    // Each body, made once under `parent`.
    QWidget* makeMyPlaylistsBody(QWidget* parent);
    QWidget* makeSyncedBody(QWidget* parent);
    QWidget* makeAppleMusicBody(QWidget* parent);
    // Follows the screen's state after each of its builds.
    void update();

    MyPlaylistsList* myPlaylists() const { return m_myPlaylists; }
    PlaylistDetailView* playlistDetail() const { return m_playlistDetail; }
    SyncedSpotifyFoldersList* synced() const { return m_synced; }
    AppleMusicPlaylistsList* appleMusic() const { return m_appleMusic; }
    AppleMusicPlaylistDetailView* appleMusicDetail() const { return m_appleMusicDetail; }

private:
    void updateMyPlaylists();
    void updateAppleMusic();
    std::optional<QString> httpBase() const;

    LibraryScreen& m_screen;
    QPointer<QStackedWidget> m_playlistsHost;
    QPointer<MyPlaylistsList> m_myPlaylists;
    QPointer<PlaylistDetailView> m_playlistDetail;
    QPointer<SyncedSpotifyFoldersList> m_synced;
    QPointer<QStackedWidget> m_appleHost;
    QPointer<AppleMusicPlaylistsList> m_appleMusic;
    QPointer<AppleMusicPlaylistDetailView> m_appleMusicDetail;
    QString m_appleDetailKey;
};

} // namespace fc::screens
