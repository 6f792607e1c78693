/*
 * Builds each text as a QString from static methods that keep no state, so calls need no object
 * and no order. Fixed texts are returned straight from compile-time literals, while texts with a
 * count or a name are joined with + around the two helpers, songs() for counted nouns and quoted()
 * for names. A change to either helper therefore shows up in titles, confirmations and notices at
 * once.
 */
#pragma once
// The English texts of the library's song and folder menus and of the handlers behind them: the
// entries, the prompts and confirmations, the queue and bulk notices and the tempo re-analysis
// notices, kept apart so their wording changes without touching the main catalogue.

#include <QString>
#include <QStringList>

#include <cmath>

namespace fc::l10n {

// Has no data members. Names are joined in, not put through placeholders, so a name holding "%1"
// appears exactly as typed.
struct LibraryMenuTexts {
    // Only exactly 1 takes the singular: 0 gives "0 songs", 1 "1 song", 1200 "1200 songs" without
    // digit grouping. The result carries no full stop because callers place it inside longer
    // sentences.
    static QString songs(qint64 n) { return QString::number(n) + (n == 1 ? QStringLiteral(" song") : QStringLiteral(" songs")); }
    // The name goes in as given, neither shortened nor escaped; an empty one leaves just the pair
    // of quotes.
    static QString quoted(const QString& name) { return QLatin1Char('"') + name + QLatin1Char('"'); }

    // ---- entries ----
    static QString playNext() { return QStringLiteral("Play next"); }
    static QString addToQueue() { return QStringLiteral("Add to queue"); }
    static QString addToPlaylist() { return QStringLiteral("Add to playlist…"); }
    static QString rename() { return QStringLiteral("Rename"); }
    static QString songTargetBpm() { return QStringLiteral("Target BPM…"); }
    static QString correctBpm() { return QStringLiteral("Correct BPM…"); }
    static QString reanalyzeBpm() { return QStringLiteral("Re-analyze BPM"); }
    static QString moveTo() { return QStringLiteral("Move to…"); }
    static QString copyTo() { return QStringLiteral("Copy to…"); }
    static QString remove() { return QStringLiteral("Delete"); }
    static QString playRandomNext() { return QStringLiteral("Play a random song next"); }
    static QString addAllToQueue() { return QStringLiteral("Add all to queue"); }
    static QString syncNow() { return QStringLiteral("Sync now"); }
    static QString setTargetBpm() { return QStringLiteral("Set target BPM…"); }
    // The folder's target rounded to the nearest whole number (halves away from zero).
    static QString folderTargetBpm(double bpm)
    {
        // Rounding to an integer first keeps decimals out of the label: 127.5 gives "Target BPM:
        // 128…", 127.4 gives 127. The value must be finite, as llround has no specified result for
        // NaN or infinity.
        return QStringLiteral("Target BPM: ") + QString::number(std::llround(bpm)) + QStringLiteral("…");
    }
    static QString customizeArt() { return QStringLiteral("Customize art…"); }
    static QString shareFolder() { return QStringLiteral("Share folder…"); }

    // ---- prompts and confirmations ----
    static QString cancel() { return QStringLiteral("Cancel"); }
    static QString deleteForever() { return QStringLiteral("Delete forever"); }
    static QString renameSong() { return QStringLiteral("Rename song"); }
    static QString renameFolder() { return QStringLiteral("Rename folder"); }
    static QString newFolder() { return QStringLiteral("New folder"); }
    static QString create() { return QStringLiteral("Create"); }
    static QString folderName() { return QStringLiteral("Folder name"); }
    static QString deleteTitle(const QString& name) { return QStringLiteral("Delete ") + quoted(name) + QLatin1Char('?'); }
    static QString removedForGood() { return QStringLiteral("Removed from your library. This cannot be undone."); }
    static QString folderEmpty() { return QStringLiteral("This folder is empty."); }
    // What deleting a folder takes with it; "This folder is empty." when nothing.
    static QString folderDeleteMessage(int songCount, int subfolders)
    {
        // Both counts must be zero: a folder without songs of its own can still hold subfolders.
        // Handling this first also keeps the join below from starting its sentence with nothing.
        if (songCount == 0 && subfolders == 0)
            return folderEmpty();
        // Counts are expected to be zero or more. A zero count adds no part, so 0 songs and 2
        // subfolders read "2 subfolders will be permanently deleted."
        QStringList parts;
        if (songCount > 0)
            parts << songs(songCount);
        // The + binds tighter than <<, so number and noun enter the list as one part; split in
        // two, they would be joined by " and ".
        if (subfolders > 0)
            parts << QString::number(subfolders) + (subfolders == 1 ? QStringLiteral(" subfolder") : QStringLiteral(" subfolders"));
        // The separator appears only between two parts: 3 and 1 give "3 songs and 1 subfolder", a
        // single part stands alone.
        return parts.join(QStringLiteral(" and ")) + QStringLiteral(" will be permanently deleted. This cannot be undone.");
    }
    static QString bulkDeleteTitle(int n) { return QStringLiteral("Delete ") + songs(n) + QLatin1Char('?'); }
    static QString deleted() { return QStringLiteral("Deleted"); }

    // ---- queue ----
    static QString undo() { return QStringLiteral("Undo"); }
    static QString noSongsToAdd(const QString& folder) { return QStringLiteral("No songs in ") + quoted(folder) + QStringLiteral(" to add."); }
    // For "Tango" and 12 this reads: Added "Tango" — 12 songs to the queue. A count of 0 would
    // read "0 songs"; noSongsToAdd() words that case.
    static QString addedFolder(const QString& folder, qint64 n)
    {
        return QStringLiteral("Added ") + quoted(folder) + QStringLiteral(" — ") + songs(n) + QStringLiteral(" to the queue");
    }
    static QString addedSongs(qint64 n) { return QStringLiteral("Added ") + songs(n) + QStringLiteral(" to the queue"); }

    // ---- tempo re-analysis ----
    static QString reanalyze() { return QStringLiteral("Re-analyze"); }
    static QString reanalyzeLibraryTitle() { return QStringLiteral("Re-analyze BPM?"); }
    static QString reanalyzeLibraryMessage()
    {
        // Adjacent literals are merged into one string, so each piece but the last must end with
        // its own space.
        return QStringLiteral("Re-runs the BPM detector on every uploaded song in your library. Existing detected BPMs are cleared up "
                              "front so you can watch each one fill back in as it finishes — takes a few minutes for a sizable "
                              "library. Manual BPM overrides are kept untouched.");
    }
    static QString reanalyzeFolderTitle(const QString& folder) { return QStringLiteral("Re-analyze BPM in ") + quoted(folder) + QLatin1Char('?'); }
    static QString reanalyzeFolderMessage()
    {
        return QStringLiteral("Re-runs the BPM detector on every uploaded song in this folder, including subfolders. Detected BPMs are "
                              "cleared up front so you can watch each one fill back in as it finishes. Manual BPM overrides are "
                              "kept untouched.");
    }
    static QString reanalysisRunning() { return QStringLiteral("A BPM re-analysis is already running — BPMs are filling in."); }
    static QString reanalysisRunningTryAgain()
    {
        return QStringLiteral("A BPM re-analysis is already running — try again when it finishes.");
    }
    static QString noUploadedSongs() { return QStringLiteral("No uploaded songs to analyze."); }
    static QString noUploadedSongsInFolder() { return QStringLiteral("No uploaded songs in this folder to analyze."); }
    static QString reanalyzingLibrary(qint64 n)
    {
        return QStringLiteral("Cleared and re-analyzing ") + songs(n) + QStringLiteral(". BPMs will fill back in as each one finishes.");
    }
    static QString reanalyzingFolder(qint64 n)
    {
        return QStringLiteral("Re-analyzing ") + songs(n) + QStringLiteral(" — BPMs will fill back in as each one finishes.");
    }
    static QString reanalyzingSong(const QString& title)
    {
        return QStringLiteral("Re-analyzing ") + quoted(title) + QStringLiteral(" — the BPM will fill back in shortly.");
    }

};

} // namespace fc::l10n
