/*
 * Holds the fixed competition rounds and turns one of them into a source per dance. Opening the
 * choices lists the library's folders with their upload counts, matches the dance names against
 * them and stores a folder source for each good match, or a source without a folder otherwise.
 * After that the choices change only through picks, which also mark the dance as edited and so
 * silence its note. Labels are not stored: they are worked out from the library and playlists
 * passed in at each call.
 */
#include "screens/plans/round_presets.h"

#include "l10n/app_localizations.h"
#include "l10n/round_texts.h"
#include "screens/plans/rounds_controls.h"
#include "util/library/library_tree.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <algorithm>

namespace fc::screens {

using protocol::Library;
using protocol::Playlist;
using protocol::Ptr;
using protocol::PtrList;
using protocol::RoundSlotSource;
using protocol::RoundSlotSourceFolder;
using protocol::RoundSlotSourcePlaylist;

namespace {

// Without an id the source stands for the whole library, which is how "any song" is expressed
// throughout.
Ptr<RoundSlotSource> folderSource(std::optional<std::string> folderId)
{
    return std::make_shared<const RoundSlotSourceFolder>(RoundSlotSourceFolder::Fields{.folderId = std::move(folderId)});
}

} // namespace

// The list is built on the first call and lives until the program ends, so callers may keep the
// reference. A dance without a tempo, such as Mambo, holds nullopt rather than 0.
const std::vector<RoundPreset>& roundPresets()
{
    // One dance name can carry different tempos in different styles (Tango 128 in Standard, 120 in Smooth).
    static const std::vector<RoundPreset> presets{
        {QStringLiteral("International Latin"),
         {{QStringLiteral("Cha Cha"), 120.0},
          {QStringLiteral("Samba"), 100.0},
          {QStringLiteral("Rumba"), 104.0},
          {QStringLiteral("Paso Doble"), 120.0},
          {QStringLiteral("Jive"), 172.0}}},
        {QStringLiteral("International Standard"),
         {{QStringLiteral("Waltz"), 84.0},
          {QStringLiteral("Tango"), 128.0},
          {QStringLiteral("Viennese Waltz"), 174.0},
          {QStringLiteral("Foxtrot"), 112.0},
          {QStringLiteral("Quickstep"), 200.0}}},
        {QStringLiteral("American Smooth"),
         {{QStringLiteral("Waltz"), 84.0},
          {QStringLiteral("Tango"), 120.0},
          {QStringLiteral("Foxtrot"), 120.0},
          {QStringLiteral("Viennese Waltz"), 159.0}}},
        {QStringLiteral("American Rhythm"),
         {{QStringLiteral("Cha Cha"), 120.0},
          {QStringLiteral("Rumba"), 128.0},
          {QStringLiteral("East Coast Swing"), 136.0},
          {QStringLiteral("Bolero"), 96.0},
          {QStringLiteral("Mambo"), std::nullopt}}},
    };
    return presets;
}

QList<DanceFolder> presetDanceFolders(const Ptr<Library>& library)
{
    QList<DanceFolder> folders;
    if (!library)
        return folders;
    // One counter serves all folders, so the library is handed over once and not again for each
    // folder.
    const FolderSongCounter uploads(library, true);
    folders.reserve(qsizetype(library->folders().size()));
    // A top folder gets an empty parent id here, since the folder record for matching has no
    // optional parent.
    for (const auto& folder : library->folders())
        folders.append({QString::fromStdString(folder->id()), QString::fromStdString(folder->name()),
                        QString::fromStdString(folder->parentId().value_or(std::string())), uploads.count(folder->id())});
    return folders;
}

// The matcher sees names only, not tempos. Matches, sources and edited flags run in parallel by
// index, so whoever changes one of them must keep the three in step.
PresetMatchChoices PresetMatchChoices::open(const RoundPreset& preset, const Ptr<Library>& library)
{
    QStringList dances;
    for (const auto& dance : preset.dances)
        dances.append(dance.name);
    PresetMatchChoices choices;
    choices.matches = matchDanceFolders(dances, presetDanceFolders(library), preset.name);
    for (const DanceFolderMatch& match : choices.matches) {
        // Only these two qualities take over the folder. A match of quality "empty" may still
        // carry a folder path, but its dance gets any song and the path serves the note alone.
        const bool proposed = match.quality == DanceMatchQuality::exact || match.quality == DanceMatchQuality::close;
        choices.sources.push_back(proposed ? folderSource(match.folderId.toStdString()) : folderSource(std::nullopt));
    }
    choices.edited.assign(choices.sources.size(), false);
    return choices;
}

void PresetMatchChoices::choose(std::size_t index, Ptr<RoundSlotSource> source)
{
    // A null source is what a dismissed pick yields, so it leaves both the proposal and its note
    // in place. The check against sources also covers edited, because open() gives both the same
    // size.
    if (index >= sources.size() || !source)
        return;
    sources[index] = std::move(source);
    edited[index] = true;
}

int PresetMatchChoices::anySongCount() const
{
    // The user's own pick of the whole library counts as well as an unmatched dance. A folder id
    // that the library no longer holds is not counted here, although its label is missing too.
    return int(std::count_if(sources.begin(), sources.end(), [](const Ptr<RoundSlotSource>& source) {
        const auto* folder = dynamic_cast<const RoundSlotSourceFolder*>(source.get());
        return folder && !folder->folderId();
    }));
}

std::optional<QString> PresetMatchChoices::note(std::size_t index) const
{
    // The edited flag is tested before the match is read, because matches keep the first proposal
    // even after another source was picked.
    if (index >= edited.size() || edited[index] || index >= std::size_t(matches.size()))
        return std::nullopt;
    const DanceFolderMatch& match = matches[qsizetype(index)];
    if (match.quality == DanceMatchQuality::empty && !match.folderPath.isEmpty())
        return l10n::AppLocalizations::presetMatchEmptyFolder(match.folderPath);
    if (match.quality == DanceMatchQuality::close)
        return l10n::RoundTexts::closeMatch();
    return std::nullopt;
}

// The folder's path is found by climbing from the folder to its parents. For "Cha Cha" inside
// "Latin" the names grow from [Cha Cha] to [Latin, Cha Cha], giving "Latin / Cha Cha".
std::optional<QString> presetSourceLabel(const RoundSlotSource& source, const Library* library, const PtrList<Playlist>& playlists)
{
    if (const auto* folder = dynamic_cast<const RoundSlotSourceFolder*>(&source)) {
        if (!folder->folderId() || !library)
            return std::nullopt;
        // The map holds plain pointers into the library's folders, so it must not outlive this
        // call.
        QHash<QString, const protocol::Folder*> byId;
        for (const auto& entry : library->folders())
            byId.insert(QString::fromStdString(entry->id()), entry.get());
        // Up to the top; a folder that is missing or already named ends the walk, so a loop in the
        // server's parent links cannot hang it.
        QStringList names;
        QSet<QString> visited;
        std::optional<std::string> at = folder->folderId();
        while (at) {
            const QString id = QString::fromStdString(*at);
            const protocol::Folder* found = byId.value(id);
            // An unknown id gives a null pointer from the map. If only a parent is missing, the
            // names gathered so far still form the label.
            if (!found || visited.contains(id))
                break;
            visited.insert(id);
            names.prepend(QString::fromStdString(found->name()));
            at = found->parentId();
        }
        // A folder deleted elsewhere names nothing: the dance plays any song.
        if (names.isEmpty())
            return std::nullopt;
        return names.join(QStringLiteral(" / "));
    }
    if (const auto* list = dynamic_cast<const RoundSlotSourcePlaylist*>(&source)) {
        for (const auto& playlist : playlists)
            if (playlist->id() == list->playlistId())
                return QString::fromStdString(playlist->name());
    }
    return std::nullopt;
}

Ptr<RoundSlotSource> presetSourceFromPick(const std::optional<ui::LibrarySourcePick>& pick)
{
    // A preset's dance plays from a folder or a playlist, never one song.
    if (!pick || std::holds_alternative<ui::LibrarySourcePickTrack>(*pick))
        return nullptr;
    return roundSourceFromPick(*pick);
}

} // namespace fc::screens
