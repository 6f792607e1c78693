#pragma once
// The song and folder menus decided without widgets: which entries a song or a folder offers, in
// which order and with which dividers, from what the item can do and whether the library shown may
// be edited. The menus (library_item_menus.cpp) show these entries and run the chosen one.

#include "screens/library/browse/library_item_actions.h"

#include <QString>

#include <optional>
#include <vector>

namespace fc::screens {

enum class TrackMenuAction { playNext, queue, playlist, copy, rename, targetBpm, correctBpm, reanalyzeBpm, move, remove };
enum class FolderMenuAction { playRandomNext, addAll, copy, rename, syncNow, move, targetBpm, art, reanalyzeBpm, share, remove };

// One entry of a menu, or the divider between two groups (no action).
template <class Action>
struct LibraryMenuEntry {
    std::optional<Action> action;
    QString label;
    char16_t icon = 0;
    bool destructive = false;
    // The icon in the full-contrast colour: the queue entries that lead a menu.
    bool emphasized = false;

    bool divider() const { return !action; }
    friend bool operator==(const LibraryMenuEntry&, const LibraryMenuEntry&) = default;
};

struct TrackMenuFlags {
    // The row's or tile's queue handlers (only inside a room).
    bool playNext = false;
    bool addToQueue = false;
    // The library shown may be edited.
    bool write = false;
    // The song is an uploaded one, whose tempo the server can analyse again.
    bool reanalyze = false;
    // The own library is shown: the move picker offers the own library's folders only.
    bool ownLibrary = false;
    // An avatar takes copies (no write permission needed: the copy leaves this library as it is).
    bool copy = false;

    static TrackMenuFlags of(const LibraryTrackActions& actions, bool write);
};

struct FolderMenuFlags {
    // Only inside a room.
    bool playRandomNext = false;
    bool addAll = false;
    bool write = false;
    // Locked to a streaming source: "Sync now" takes the place of "Rename".
    bool locked = false;
    // The own library is shown. Moving (its picker), syncing and sharing reach the own library
    // only, so a member's library offers none of them.
    bool ownLibrary = false;
    // A folder art handler is there (it needs a file picker).
    bool art = false;
    // An avatar takes copies.
    bool copy = false;
    std::optional<double> targetBpm = std::nullopt;

    static FolderMenuFlags of(const LibraryFolderActions& actions, bool write, std::optional<double> targetBpm);
};

// Play next, add to queue (each when given), add to playlist, copy (when an avatar takes it); with write permission a divider, the
// edit entries (re-analysis only for an uploaded song, the move only in the own library), a divider
// and the destructive delete.
std::vector<LibraryMenuEntry<TrackMenuAction>> trackMenuEntries(const TrackMenuFlags& flags);
// The queue entries (in a room) and the copy (when an avatar takes it); with write permission rename (a locked folder: sync, in the own
// library only), move (own library), the target tempo, art (with its handler), re-analysis and
// sharing (own library), a divider between the groups when both have entries, and a divider and the
// destructive delete last.
std::vector<LibraryMenuEntry<FolderMenuAction>> folderMenuEntries(const FolderMenuFlags& flags);

// The confirmation of deleting a folder: its message and whether it is destructive ("Delete
// forever"), which it is as soon as anything goes with it.
struct FolderDeleteQuestion {
    QString title;
    QString message;
    bool destructive = false;

    friend bool operator==(const FolderDeleteQuestion&, const FolderDeleteQuestion&) = default;
};
FolderDeleteQuestion folderDeleteQuestion(const QString& folderName, int songs, int subfolders);

// The notices after a re-analysis: of the library or a folder (none: one is running already), or
// of one song (false: one is running already).
QString libraryReanalysisNotice(std::optional<qint64> count);
QString folderReanalysisNotice(std::optional<qint64> count);
QString songReanalysisNotice(bool started, const QString& title);

} // namespace fc::screens
