#pragma once
// The English texts of the library screen: its placeholder, the error of a library no longer shared,
// the note outside a room, the tabs and the new-playlist prompt. Part of the catalogue, kept apart so
// the library's wording changes without touching every screen that reads the main catalogue.

#include <QString>

namespace fc::l10n {

struct LibraryTexts {
    static QString signInToView() { return QStringLiteral("Sign in to view your library."); }
    static QString memberStoppedSharing() { return QStringLiteral("This member has stopped sharing their library with this room."); }
    static QString backToMyLibrary() { return QStringLiteral("Back to my library"); }
    static QString noRoomQueueNotice() { return QStringLiteral("Start or join a room to queue songs."); }
    static QString rooms() { return QStringLiteral("Rooms"); }
    static QString loading() { return QStringLiteral("Loading the library"); }

    // The tabs, in their order.
    static QString tabLibrary() { return QStringLiteral("Library"); }
    static QString tabMyPlaylists() { return QStringLiteral("My playlists"); }
    static QString tabSynced() { return QStringLiteral("Synced"); }
    static QString tabAppleMusic() { return QStringLiteral("Apple Music"); }
    static QString tabs() { return QStringLiteral("Library sources"); }

    static QString newPlaylistTitle() { return QStringLiteral("New playlist"); }
    static QString newPlaylistCreate() { return QStringLiteral("Create"); }
    static QString newPlaylistHint() { return QStringLiteral("Playlist name"); }

    // The member rail of the library page and the phone's Music tab.
    static QString memberRail() { return QStringLiteral("Member libraries"); }

    // The browse view's name for assistive technology.
    static QString browseView() { return QStringLiteral("Folders and songs"); }
    static QString openFolder(const QString& name) { return QStringLiteral("Open ") + name; }
    static QString upOneLevel() { return QStringLiteral("Up one level"); }
};

} // namespace fc::l10n
