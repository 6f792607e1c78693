/*
 * Supplies the wording for a folder's contents: headings, empty states, row actions and the state
 * of a Spotify sync. The age of a sync is built in two steps: one function makes the relative
 * time, and syncedAgo() puts it after "Synced". The functions hold no state and read no clock, so
 * the caller works out the age and chooses its unit.
 */
#pragma once
// The texts of the library's browse view: its sections, the empty folder, the error banner, the
// controls of rows and tiles and the sync status of folders locked to a streaming source.

#include <QString>

namespace fc::l10n {

// Holds static functions only, so it is used without an instance.
struct LibraryBrowseTexts {
    static QString foldersHeader() { return QStringLiteral("Folders"); }
    static QString songsHeader() { return QStringLiteral("Songs"); }
    static QString emptyLibrary() { return QStringLiteral("Your library is empty"); }
    static QString emptyFolder() { return QStringLiteral("This folder is empty"); }
    // Mentions pasting links, so it suits only a library that accepts them;
    // emptyMessageWithoutLinks() is the counterpart for one that doesn't.
    static QString emptyMessage()
    {
        return QStringLiteral("Upload audio from disk, paste a Spotify, YouTube, or Apple Music link, or drag files anywhere on this screen.");
    }
    // A member's library: links import into the own library only.
    static QString emptyMessageWithoutLinks() { return QStringLiteral("Upload audio from disk, or drag files anywhere on this screen."); }
    static QString uploadFiles() { return QStringLiteral("Upload files"); }
    static QString importUrl() { return QStringLiteral("Import URL"); }
    static QString dismiss() { return QStringLiteral("Dismiss"); }
    static QString dragToReorder() { return QStringLiteral("Drag to reorder"); }
    static QString folderActions() { return QStringLiteral("Folder actions"); }
    static QString songActions() { return QStringLiteral("Song actions"); }
    static QString moreActions() { return QStringLiteral("More actions"); }
    static QString addToQueue() { return QStringLiteral("Add to queue"); }
    static QString playNext() { return QStringLiteral("Play next"); }
    static QString openFolder() { return QStringLiteral("Open"); }
    static QString folderFallback() { return QStringLiteral("Folder"); }
    // The tempo is appended exactly as given, so any formatting has to be done before the call.
    static QString target(const QString& isolatedBpm) { return QStringLiteral("Target ") + isolatedBpm; }
    static QString syncing() { return QStringLiteral("Syncing with Spotify…"); }
    static QString syncFailed() { return QStringLiteral("Sync failed — tap ⋯ to retry"); }
    static QString syncUnavailable() { return QStringLiteral("No longer on Spotify"); }
    static QString synced() { return QStringLiteral("Synced with Spotify"); }
    // Expects the result of one of the functions below: syncedAgo(minutesAgo(5)) gives "Synced 5m
    // ago".
    static QString syncedAgo(const QString& relative) { return QStringLiteral("Synced ") + relative; }
    // Lower case because it follows "Synced " in syncedAgo().
    static QString justNow() { return QStringLiteral("just now"); }
    // Prints the number without converting it: 90 gives "90m ago", not an hour and a half. The
    // caller divides and decides when to move on to hoursAgo() or daysAgo().
    static QString minutesAgo(long long n) { return QString::number(n) + QStringLiteral("m ago"); }
    static QString hoursAgo(long long n) { return QString::number(n) + QStringLiteral("h ago"); }
    static QString daysAgo(long long n) { return QString::number(n) + QStringLiteral("d ago"); }
    static QString selected() { return QStringLiteral("Selected"); }
    static QString notSelected() { return QStringLiteral("Not selected"); }
};

} // namespace fc::l10n
