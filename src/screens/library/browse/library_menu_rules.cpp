/*
 * Builds the entries of the song and folder menus, and the texts around deletion and re-analysis,
 * as plain values without a widget. The two `of` functions reduce a set of handlers to booleans,
 * and the two entry functions turn those booleans into a vector whose order is the order on
 * screen. No state is kept between calls. Both entry functions return early without write
 * permission, so an entry that edits the library belongs after that return and one open to readers
 * before it.
 */
#include "screens/library/browse/library_menu_rules.h"

#include "l10n/library_menu_texts.h"
#include "ui/components/icons.h"

namespace fc::screens {

using l10n::LibraryMenuTexts;

namespace {

// The two booleans sit side by side with defaults, so a caller that wants only the emphasis has to
// pass false for `destructive` first, as the queue entries do.
template <class Action>
LibraryMenuEntry<Action> menuEntry(Action action, const QString& label, char16_t icon, bool destructive = false, bool emphasized = false)
{
    return {.action = action, .label = label, .icon = icon, .destructive = destructive, .emphasized = emphasized};
}

// A default entry has no action, which is exactly what divider() tests. With no argument to deduce
// it from, the action type must be spelled out at the call.
template <class Action>
LibraryMenuEntry<Action> menuDivider()
{
    return {};
}

} // namespace

// An entry is offered when its handler is set; only `write` comes from outside the actions.
TrackMenuFlags TrackMenuFlags::of(const LibraryTrackActions& actions, bool write)
{
    return {.playNext = bool(actions.playNext),
            .addToQueue = bool(actions.addToQueue),
            .write = write,
            .reanalyze = bool(actions.reanalyzeBpm),
            .ownLibrary = actions.ownLibrary,
            .copy = bool(actions.copyTo)};
}

// The lock is read from the sync handler and not from the folder, so leaving syncNow unset makes a
// folder count as unlocked and gives it a rename entry.
FolderMenuFlags FolderMenuFlags::of(const LibraryFolderActions& actions, bool write, std::optional<double> targetBpm)
{
    return {.playRandomNext = bool(actions.playRandomNext),
            .addAll = bool(actions.addAllToQueue),
            .write = write,
            .locked = bool(actions.syncNow),
            .ownLibrary = actions.ownLibrary,
            .art = bool(actions.customizeArt),
            .copy = bool(actions.copyTo),
            .targetBpm = targetBpm};
}

std::vector<LibraryMenuEntry<TrackMenuAction>> trackMenuEntries(const TrackMenuFlags& flags)
{
    using A = TrackMenuAction;
    std::vector<LibraryMenuEntry<A>> entries;
    if (flags.playNext)
        entries.push_back(menuEntry(A::playNext, LibraryMenuTexts::playNext(), ui::icons::kQueuePlayNext, false, true));
    if (flags.addToQueue)
        entries.push_back(menuEntry(A::queue, LibraryMenuTexts::addToQueue(), ui::icons::kAddToQueue, false, true));
    entries.push_back(menuEntry(A::playlist, LibraryMenuTexts::addToPlaylist(), ui::icons::kPlaylistAdd));
    if (flags.copy)
        entries.push_back(menuEntry(A::copy, LibraryMenuTexts::copyTo(), ui::icons::kContentCopy));
    // A reader's menu stops here and so never ends in a divider. With all flags off it holds the
    // playlist entry alone.
    if (!flags.write)
        return entries;
    // Needs no check for an empty list, unlike the folder menu, because the playlist entry is
    // always in front of it.
    entries.push_back(menuDivider<A>());
    entries.push_back(menuEntry(A::rename, LibraryMenuTexts::rename(), ui::icons::kEdit));
    entries.push_back(menuEntry(A::targetBpm, LibraryMenuTexts::songTargetBpm(), ui::icons::kSpeed));
    entries.push_back(menuEntry(A::correctBpm, LibraryMenuTexts::correctBpm(), ui::icons::kTune));
    if (flags.reanalyze)
        entries.push_back(menuEntry(A::reanalyzeBpm, LibraryMenuTexts::reanalyzeBpm(), ui::icons::kGraphicEq));
    if (flags.ownLibrary)
        entries.push_back(menuEntry(A::move, LibraryMenuTexts::moveTo(), ui::icons::kFolderOpen));
    // Rename and the two tempo entries are unconditional, so this divider can't end up next to the
    // first one.
    entries.push_back(menuDivider<A>());
    entries.push_back(menuEntry(A::remove, LibraryMenuTexts::remove(), ui::icons::kDelete, true));
    return entries;
}

std::vector<LibraryMenuEntry<FolderMenuAction>> folderMenuEntries(const FolderMenuFlags& flags)
{
    using A = FolderMenuAction;
    std::vector<LibraryMenuEntry<A>> entries;
    if (flags.playRandomNext)
        entries.push_back(menuEntry(A::playRandomNext, LibraryMenuTexts::playRandomNext(), ui::icons::kShuffle, false, true));
    if (flags.addAll)
        entries.push_back(menuEntry(A::addAll, LibraryMenuTexts::addAllToQueue(), ui::icons::kAddToQueue, false, true));
    if (flags.copy)
        entries.push_back(menuEntry(A::copy, LibraryMenuTexts::copyTo(), ui::icons::kContentCopy));
    // The result may be empty here: outside a room, with no avatar to copy to and no write
    // permission, a folder offers nothing.
    if (!flags.write)
        return entries;
    // Keeps the menu from opening with a divider when no queue or copy entry came before.
    if (!entries.empty())
        entries.push_back(menuDivider<A>());
    // A locked folder offers its sync where others offer a rename; the sync reaches the own library
    // only, so a member's locked folder offers neither.
    if (!flags.locked)
        entries.push_back(menuEntry(A::rename, LibraryMenuTexts::rename(), ui::icons::kEdit));
    else if (flags.ownLibrary)
        entries.push_back(menuEntry(A::syncNow, LibraryMenuTexts::syncNow(), ui::icons::kSync));
    if (flags.ownLibrary)
        entries.push_back(menuEntry(A::move, LibraryMenuTexts::moveTo(), ui::icons::kFolderOpen));
    // The label depends on whether a target is present, not on its size: 128 gives the text with
    // the number, no value gives the invitation to set one.
    entries.push_back(menuEntry(A::targetBpm,
                                flags.targetBpm ? LibraryMenuTexts::folderTargetBpm(*flags.targetBpm) : LibraryMenuTexts::setTargetBpm(),
                                ui::icons::kSpeed));
    if (flags.art)
        entries.push_back(menuEntry(A::art, LibraryMenuTexts::customizeArt(), ui::icons::kPalette));
    entries.push_back(menuEntry(A::reanalyzeBpm, LibraryMenuTexts::reanalyzeBpm(), ui::icons::kGraphicEq));
    if (flags.ownLibrary)
        entries.push_back(menuEntry(A::share, LibraryMenuTexts::shareFolder(), ui::icons::kFolderShared));
    entries.push_back(menuDivider<A>());
    entries.push_back(menuEntry(A::remove, LibraryMenuTexts::remove(), ui::icons::kDelete, true));
    return entries;
}

// Subfolders count even when they hold no songs: 0 songs and 2 subfolders is destructive, 0 and 0
// is not.
FolderDeleteQuestion folderDeleteQuestion(const QString& folderName, int songs, int subfolders)
{
    return {.title = LibraryMenuTexts::deleteTitle(folderName),
            .message = LibraryMenuTexts::folderDeleteMessage(songs, subfolders),
            .destructive = songs > 0 || subfolders > 0};
}

QString libraryReanalysisNotice(std::optional<qint64> count)
{
    // The missing count has to be handled before the dereference below. The three outcomes are
    // none for a run in progress, 0 for nothing to analyse, and for example 5 for a run over five
    // songs.
    if (!count)
        return LibraryMenuTexts::reanalysisRunning();
    return *count == 0 ? LibraryMenuTexts::noUploadedSongs() : LibraryMenuTexts::reanalyzingLibrary(*count);
}

QString folderReanalysisNotice(std::optional<qint64> count)
{
    // Same three outcomes as for the library, with the folder's own wording.
    if (!count)
        return LibraryMenuTexts::reanalysisRunning();
    return *count == 0 ? LibraryMenuTexts::noUploadedSongsInFolder() : LibraryMenuTexts::reanalyzingFolder(*count);
}

QString songReanalysisNotice(bool started, const QString& title)
{
    return started ? LibraryMenuTexts::reanalyzingSong(title) : LibraryMenuTexts::reanalysisRunningTryAgain();
}

} // namespace fc::screens
