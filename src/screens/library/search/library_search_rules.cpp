#include "screens/library/search/library_search_rules.h"

#include "l10n/library_search_texts.h"
#include "util/library/bidi.h"
#include "util/library/fuzzy_match.h"
#include "util/library/tempo.h"
#include "util/library/track_ext.h"

#include <QHash>
#include <QStringList>

#include <algorithm>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

namespace fc::screens::search {

using l10n::LibrarySearchTexts;

namespace {

enum SourceIndex { sourceUpload, sourceSpotify, sourceYouTube, sourceAppleMusic, sourceCount };

int sourceIndexOf(const protocol::Track& song)
{
    const std::string_view source = song.source();
    if (source == protocol::SpotifyTrack::sourceName)
        return sourceSpotify;
    if (source == protocol::YouTubeTrack::sourceName)
        return sourceYouTube;
    if (source == protocol::AppleMusicTrack::sourceName)
        return sourceAppleMusic;
    return sourceUpload;
}

QString sourceWord(int index)
{
    switch (index) {
    case sourceSpotify:
        return LibrarySearchTexts::sourceSpotify();
    case sourceYouTube:
        return LibrarySearchTexts::sourceYouTube();
    case sourceAppleMusic:
        return LibrarySearchTexts::sourceAppleMusic();
    default:
        return LibrarySearchTexts::sourceUpload();
    }
}

QString roundedTempoText(const std::optional<double>& bpm)
{
    return bpm ? QString::number(roundedBpm(*bpm)) : QString();
}

using FolderIndex = std::unordered_map<std::string_view, const protocol::Folder*>;

FolderIndex indexFolders(const protocol::PtrList<protocol::Folder>& folders)
{
    FolderIndex index;
    index.reserve(folders.size());
    for (const auto& folder : folders)
        if (folder)
            index.emplace(folder->id(), folder.get());
    return index;
}

// The names from the top down to the folder with that id; a loop ends the walk where it closes.
QStringList namesDownTo(const FolderIndex& index, const std::optional<std::string>& folderId)
{
    QStringList names;
    std::unordered_set<const protocol::Folder*> walked;
    std::optional<std::string_view> next;
    if (folderId)
        next = *folderId;
    while (next) {
        const auto it = index.find(*next);
        if (it == index.end() || !walked.insert(it->second).second)
            break;
        names.prepend(QString::fromStdString(it->second->name()));
        const auto& parent = it->second->parentId();
        next = parent ? std::optional<std::string_view>(*parent) : std::nullopt;
    }
    return names;
}

QString joinPath(QStringList names, const std::optional<QString>& leaf)
{
    if (leaf)
        names.append(*leaf);
    return names.isEmpty() ? LibrarySearchTexts::libraryRoot() : names.join(LibrarySearchTexts::pathSeparator());
}

// Sorts by the key and keeps the first `limit` (ties keep their order).
template <class T, class Less>
void sortAndCut(std::vector<T>& items, std::size_t limit, Less less)
{
    if (items.size() > limit) {
        std::partial_sort(items.begin(), items.begin() + std::ptrdiff_t(limit), items.end(), less);
        items.resize(limit);
    } else {
        std::sort(items.begin(), items.end(), less);
    }
}

} // namespace

QString trackSourceLabel(const protocol::Track& song)
{
    return sourceWord(sourceIndexOf(song));
}

QString folderPathById(const protocol::PtrList<protocol::Folder>& folders, const std::optional<std::string>& folderId,
                       const std::optional<QString>& leaf)
{
    return joinPath(namesDownTo(indexFolders(folders), folderId), leaf);
}

QString folderPath(const protocol::PtrList<protocol::Folder>& folders, const protocol::Folder& folder)
{
    return folderPathById(folders, folder.parentId(), QString::fromStdString(folder.name()));
}

QString trackSubtitle(const protocol::Track& song, const QString& path)
{
    QStringList parts;
    if (song.artist()) {
        const QString artist = QString::fromStdString(*song.artist()).trimmed();
        if (!artist.isEmpty())
            parts << artist;
    }
    parts << trackSourceLabel(song);
    if (const std::optional<double> bpm = TrackCommon::sourceBpm(song))
        parts << bidiIsolateValue(roundedBpm(*bpm));
    if (!path.isEmpty())
        parts << path;
    return parts.join(LibrarySearchTexts::partSeparator());
}

// ---- the prepared texts ----

SearchTexts::SearchTexts(protocol::Ptr<protocol::Library> library, std::stop_token stop)
    : m_library(std::move(library))
{
    // Checked every so many records: a stopped run ends within a fraction of a millisecond.
    const auto stopped = [&stop](std::size_t i) { return i % 256 == 0 && stop.stop_requested(); };
    const auto make = [](QString text) {
        Text made{.lower = text.toLower(), .mask = 0};
        made.mask = FuzzyQuery::charMask(made.lower);
        return made;
    };
    const protocol::PtrList<protocol::Folder>& folders = m_library->folders();
    const FolderIndex index = indexFolders(folders);
    std::unordered_map<const protocol::Folder*, int> pathOf;
    m_paths.reserve(folders.size() + 1);
    m_pathTexts.reserve(folders.size() + 1);
    m_folders.reserve(folders.size());
    for (std::size_t i = 0; i < folders.size(); ++i) {
        if (stopped(i))
            return;
        const protocol::Folder* folder = folders[i].get();
        if (!folder)
            continue;
        // A folder's path is the walk from the folder itself: its own name comes last.
        const QString path = joinPath(namesDownTo(index, folder->id()), std::nullopt);
        const int at = int(m_paths.size());
        m_pathTexts.push_back(path);
        m_paths.push_back(make(path));
        pathOf.emplace(folder, at);
        m_folders.push_back({.folder = folder, .index = int(i), .name = make(QString::fromStdString(folder->name())), .path = at});
    }
    const int root = int(m_paths.size());
    m_pathTexts.push_back(LibrarySearchTexts::libraryRoot());
    m_paths.push_back(make(LibrarySearchTexts::libraryRoot()));

    const protocol::PtrList<protocol::Track>& songs = m_library->tracks();
    QHash<QString, int> artists;
    m_songs.reserve(songs.size());
    for (std::size_t i = 0; i < songs.size(); ++i) {
        if (stopped(i))
            return;
        const protocol::Track* song = songs[i].get();
        if (!song)
            continue;
        int artist = -1;
        if (song->artist()) {
            QString lower = QString::fromStdString(*song->artist()).toLower();
            auto it = artists.constFind(lower);
            if (it == artists.cend()) {
                it = artists.insert(lower, int(m_artists.size()));
                m_artists.push_back({.lower = lower, .mask = FuzzyQuery::charMask(lower)});
            }
            artist = *it;
        }
        int path = root;
        if (const auto& folderId = song->folderId()) {
            if (const auto found = index.find(*folderId); found != index.end())
                path = pathOf.at(found->second);
        }
        m_songs.push_back({.song = song,
                           .index = int(i),
                           .title = make(QString::fromStdString(song->title())),
                           .artist = artist,
                           .source = sourceIndexOf(*song),
                           .sourceBpm = roundedTempoText(TrackCommon::sourceBpm(*song)),
                           .targetBpm = roundedTempoText(song->targetBpm()),
                           .path = path});
    }
    if (stop.stop_requested())
        return;
    std::sort(m_folders.begin(), m_folders.end(), [](const FolderEntry& a, const FolderEntry& b) {
        return a.name.lower != b.name.lower ? a.name.lower < b.name.lower : a.index < b.index;
    });
    std::sort(m_songs.begin(), m_songs.end(), [](const SongEntry& a, const SongEntry& b) {
        return a.title.lower != b.title.lower ? a.title.lower < b.title.lower : a.index < b.index;
    });
}

// ---- the search ----

SearchResults searchLibrary(const SearchTexts& texts, const QString& query)
{
    SearchResults results;
    const QString q = query.toLower();
    if (q.isEmpty())
        return results;
    const auto& folders = texts.m_library->folders();
    const auto& songs = texts.m_library->tracks();
    const auto folderResult = [&](const SearchTexts::FolderEntry& entry) {
        return FolderResult{folders[std::size_t(entry.index)], texts.m_pathTexts[std::size_t(entry.path)]};
    };
    const auto songResult = [&](const SearchTexts::SongEntry& entry) {
        return SongResult{songs[std::size_t(entry.index)], texts.m_pathTexts[std::size_t(entry.path)]};
    };

    // Texts many items share are compared once.
    std::vector<char> pathHit(texts.m_paths.size());
    for (std::size_t i = 0; i < pathHit.size(); ++i)
        pathHit[i] = texts.m_paths[i].lower.contains(q);
    std::vector<char> artistHit(texts.m_artists.size());
    for (std::size_t i = 0; i < artistHit.size(); ++i)
        artistHit[i] = texts.m_artists[i].lower.contains(q);
    bool sourceHit[sourceCount];
    for (int i = 0; i < sourceCount; ++i)
        sourceHit[i] = sourceWord(i).contains(q);

    // Both lists are in result order already: the first matches are the ones shown.
    for (const auto& entry : texts.m_folders) {
        if (entry.name.lower.contains(q) || pathHit[std::size_t(entry.path)]) {
            results.folders.push_back(folderResult(entry));
            if (results.folders.size() == kShownFolders)
                break;
        }
    }
    for (const auto& entry : texts.m_songs) {
        if (entry.title.lower.contains(q) || (entry.artist >= 0 && artistHit[std::size_t(entry.artist)]) || sourceHit[entry.source]
            || entry.sourceBpm.contains(q) || entry.targetBpm.contains(q) || pathHit[std::size_t(entry.path)]) {
            results.songs.push_back(songResult(entry));
            if (results.songs.size() == kShownSongs)
                break;
        }
    }
    if (!results.empty())
        return results;

    // Close matches: best score first; equal scores keep the name or title order.
    const FuzzyQuery fuzzy(query);
    const auto scoreOf = [&fuzzy](const SearchTexts::Text& text) { return fuzzy.score(text.lower, text.mask); };
    std::vector<std::optional<double>> pathScore(texts.m_paths.size());
    for (std::size_t i = 0; i < pathScore.size(); ++i)
        pathScore[i] = scoreOf(texts.m_paths[i]);
    std::vector<std::optional<double>> artistScore(texts.m_artists.size());
    for (std::size_t i = 0; i < artistScore.size(); ++i)
        artistScore[i] = scoreOf(texts.m_artists[i]);
    const auto best = [](std::optional<double> a, const std::optional<double>& b) {
        return b && (!a || *b > *a) ? b : a;
    };
    struct Scored {
        double score;
        std::size_t order;
    };
    const auto higher = [](const Scored& a, const Scored& b) { return a.score != b.score ? a.score > b.score : a.order < b.order; };

    std::vector<Scored> folderScores;
    for (std::size_t i = 0; i < texts.m_folders.size(); ++i) {
        const auto& entry = texts.m_folders[i];
        if (const auto score = best(scoreOf(entry.name), pathScore[std::size_t(entry.path)]))
            folderScores.push_back({*score, i});
    }
    std::vector<Scored> songScores;
    for (std::size_t i = 0; i < texts.m_songs.size(); ++i) {
        const auto& entry = texts.m_songs[i];
        std::optional<double> score =
            best(scoreOf(entry.title), entry.artist >= 0 ? artistScore[std::size_t(entry.artist)] : std::optional<double>());
        score = best(score, pathScore[std::size_t(entry.path)]);
        if (score)
            songScores.push_back({*score, i});
    }
    sortAndCut(folderScores, kShownFolders, higher);
    sortAndCut(songScores, kShownSongs, higher);
    for (const Scored& scored : folderScores)
        results.folders.push_back(folderResult(texts.m_folders[scored.order]));
    for (const Scored& scored : songScores)
        results.songs.push_back(songResult(texts.m_songs[scored.order]));
    results.close = !results.empty();
    return results;
}

SearchResults searchLibraryNaive(const protocol::Library& library, const QString& query)
{
    SearchResults results;
    const QString q = query.toLower();
    if (q.isEmpty())
        return results;
    const auto& folders = library.folders();
    const auto& songs = library.tracks();
    // One map from id to folder per search, for the paths.
    const FolderIndex index = indexFolders(folders);
    const auto pathOf = [&index](const std::optional<std::string>& folderId) { return joinPath(namesDownTo(index, folderId), std::nullopt); };
    const auto tempo = [&q](const std::optional<double>& bpm) { return bpm && QString::number(roundedBpm(*bpm)).contains(q); };
    // Each candidate with its sort key (lower-cased name or title) and its score (0 for exact ones).
    std::vector<std::tuple<double, QString, FolderResult>> foundFolders;
    std::vector<std::tuple<double, QString, SongResult>> foundSongs;
    for (const auto& folder : folders) {
        const QString name = QString::fromStdString(folder->name());
        const QString path = pathOf(folder->id());
        if (name.toLower().contains(q) || path.toLower().contains(q))
            foundFolders.emplace_back(0.0, name.toLower(), FolderResult{folder, path});
    }
    for (const auto& song : songs) {
        const QString title = QString::fromStdString(song->title());
        const QString path = pathOf(song->folderId());
        if (title.toLower().contains(q) || QString::fromStdString(song->artist().value_or(std::string())).toLower().contains(q)
            || trackSourceLabel(*song).contains(q) || tempo(TrackCommon::sourceBpm(*song)) || tempo(song->targetBpm())
            || path.toLower().contains(q))
            foundSongs.emplace_back(0.0, title.toLower(), SongResult{song, path});
    }
    if (foundFolders.empty() && foundSongs.empty()) {
        for (const auto& folder : folders) {
            const QString name = QString::fromStdString(folder->name());
            const QString path = pathOf(folder->id());
            if (const auto score = fuzzyScoreAny({name, path}, query))
                foundFolders.emplace_back(*score, name.toLower(), FolderResult{folder, path});
        }
        for (const auto& song : songs) {
            const QString title = QString::fromStdString(song->title());
            const QString path = pathOf(song->folderId());
            std::optional<QString> artist;
            if (song->artist())
                artist = QString::fromStdString(*song->artist());
            if (const auto score = fuzzyScoreAny({title, artist, path}, query))
                foundSongs.emplace_back(*score, title.toLower(), SongResult{song, path});
        }
        results.close = !foundFolders.empty() || !foundSongs.empty();
    }
    const auto order = [](const auto& a, const auto& b) {
        return std::get<0>(a) != std::get<0>(b) ? std::get<0>(a) > std::get<0>(b) : std::get<1>(a) < std::get<1>(b);
    };
    std::stable_sort(foundFolders.begin(), foundFolders.end(), order);
    std::stable_sort(foundSongs.begin(), foundSongs.end(), order);
    for (std::size_t i = 0; i < foundFolders.size() && i < kShownFolders; ++i)
        results.folders.push_back(std::get<2>(foundFolders[i]));
    for (std::size_t i = 0; i < foundSongs.size() && i < kShownSongs; ++i)
        results.songs.push_back(std::get<2>(foundSongs[i]));
    return results;
}

bool librarySearchActiveFor(bool narrow, bool selectionMode, bool searchOpen, const QString& query)
{
    return narrow && !selectionMode && (searchOpen || !query.trimmed().isEmpty());
}

} // namespace fc::screens::search
