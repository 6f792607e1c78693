/*
 * Supplies the labels, tooltips and counts shown around a music library's list. Most texts are
 * fixed literals; those with a count use formatMessage to pick singular or plural, and the folder
 * tempo is filled in with QString::arg. Nothing is stored, so the calls don't depend on each
 * other. Where a control has two states, such as a folder with or without a target tempo, there
 * are two functions and the caller picks one.
 */
#pragma once
// The English texts of the library's bars: the toolbar's actions and menus, the source tiles, the
// selection bar, the breadcrumb and the search field, kept apart so their wording changes without
// touching the main catalogue.

#include "l10n/message_format.h"

#include <QString>

namespace fc::l10n {

// Never needs an instance, as its members are static functions that return a new QString.
struct LibraryBarTexts {
    // ---- toolbar actions ----
    static QString smallerTiles() { return QStringLiteral("Smaller tiles"); }
    static QString biggerTiles() { return QStringLiteral("Bigger tiles"); }
    static QString compactRows() { return QStringLiteral("Compact rows"); }
    static QString comfortableRows() { return QStringLiteral("Comfortable rows"); }
    // The ellipsis is typed directly into the literal, so the compiler has to read this source as
    // UTF-8. selectSongsTitle() is the same phrase without it.
    static QString selectSongs() { return QStringLiteral("Select songs…"); }
    static QString setFolderTargetBpm() { return QStringLiteral("Set folder target BPM…"); }
    // The variant of setFolderTargetBpm() for a folder that already has a target: 128 gives
    // "Folder target BPM (128)…". A plain %1 formats the number without thousands separators.
    static QString folderTargetBpm(long long bpm) { return QStringLiteral("Folder target BPM (%1)…").arg(bpm); }
    static QString uploadFiles() { return QStringLiteral("Upload files…"); }
    static QString importFolder() { return QStringLiteral("Import folder…"); }
    static QString importFromUrl() { return QStringLiteral("Import from URL…"); }
    static QString newFolder() { return QStringLiteral("New folder…"); }
    static QString reanalyzeBpm() { return QStringLiteral("Re-analyze BPM"); }
    static QString eraseLibrary() { return QStringLiteral("Erase library…"); }

    // ---- the toolbar's controls ----
    static QString viewOptionsTip() { return QStringLiteral("View options — tile size, row density"); }
    static QString libraryActionsTip() { return QStringLiteral("Library actions"); }
    static QString addMusicTip() { return QStringLiteral("Add music — upload, import, new folder"); }
    static QString addMusic() { return QStringLiteral("Add music"); }
    static QString add() { return QStringLiteral("Add"); }

    // ---- source tiles ----
    static QString library() { return QStringLiteral("Library"); }
    static QString myPlaylists() { return QStringLiteral("My playlists"); }
    static QString synced() { return QStringLiteral("Synced"); }
    static QString appleMusic() { return QStringLiteral("Apple Music"); }
    // One gives "1 song"; every other value, zero included, takes the plural, so 0 gives "0
    // songs". Grouping is off, so 12000 prints as "12000 songs".
    static QString songCount(qint64 count)
    {
        return formatMessage(u"{count, plural, =1{1 song} other{{count, number, ::group-off} songs}}", {{"count", count}});
    }
    // Repeats the plural of songCount() and adds the owner after a middle dot: 12 and "Studio"
    // give "12 songs · Studio". An empty owner would leave the dot dangling, so use songCount()
    // when there is none.
    static QString songCountOf(qint64 count, const QString& owner)
    {
        return formatMessage(u"{count, plural, =1{1 song} other{{count, number, ::group-off} songs}} \u00b7 {owner}",
                             {{"count", count}, {"owner", owner}});
    }
    // Has its own pattern because the noun is part of each plural branch and can't be passed in as
    // a value.
    static QString playlistCount(qint64 count)
    {
        return formatMessage(u"{count, plural, =1{1 playlist} other{{count, number, ::group-off} playlists}}", {{"count", count}});
    }
    static QString fromSpotify() { return QStringLiteral("From Spotify"); }
    static QString browsePlaylists() { return QStringLiteral("Browse playlists"); }
    static QString tapToLink() { return QStringLiteral("Tap to link"); }
    static QString sharedSource() { return QStringLiteral("Shared source"); }
    static QString link() { return QStringLiteral("Link"); }
    static QString sources() { return QStringLiteral("Library sources"); }

    // ---- selection bar ----
    static QString doneSelecting() { return QStringLiteral("Done selecting"); }
    static QString selectedCount(qint64 count)
    {
        // Needs no plural branches because "selected" is the same for any number: "1 selected", "7
        // selected".
        return formatMessage(u"{count, number, ::group-off} selected", {{"count", count}});
    }
    static QString selectSongsTitle() { return QStringLiteral("Select songs"); }
    static QString selectAllInFolder() { return QStringLiteral("Select all in this folder"); }
    static QString addSelectedToQueue() { return QStringLiteral("Add selected to the queue"); }
    static QString moveSelected() { return QStringLiteral("Move selected to…"); }
    static QString deleteSelected() { return QStringLiteral("Delete selected"); }

    // ---- breadcrumb and search ----
    static QString breadcrumb() { return QStringLiteral("Folder path"); }
    static QString searchHint() { return QStringLiteral("Search songs, artists, folders, BPM"); }
    static QString clearSearch() { return QStringLiteral("Clear search"); }
    // Only the label of the shortcut. Changing it doesn't change which keys open the search, so
    // the text and the key binding must be kept in step by hand.
    static QString searchKeyHint() { return QStringLiteral("Ctrl K"); }
    static QString search() { return QStringLiteral("Search"); }
    static QString hideSearch() { return QStringLiteral("Hide search"); }
};

} // namespace fc::l10n
