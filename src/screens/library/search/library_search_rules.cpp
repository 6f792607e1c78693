/*
 * Finds the folders and songs of a library that match a typed query and builds the path and
 * subtitle texts their rows show. The SearchTexts constructor lower-cases names, titles, artists
 * and paths, stores shared texts once and sorts the entries. searchLibrary then scans those
 * entries for substrings and turns to fuzzy scores only when no folder and no song matched. It
 * relies on a constructor run that was not stopped, since it cuts its lists on the strength of
 * their order. searchLibraryNaive does the same kind of search straight from the library, working
 * out each text as it goes.
 */
#include "screens/library/search/library_search_rules.h"

#include "l10n/library_search_texts.h"
#include "ui/components/component_rules.h"
#include "util/library/bidi.h"
#include "util/library/fuzzy_match.h"
#include "util/library/library_tree.h"
#include "util/library/tempo.h"
#include "util/library/track_ext.h"

#include <QHash>
#include <QStringList>

#include <algorithm>
#include <string_view>
#include <tuple>
#include <unordered_map>

namespace fc::screens::search {

using l10n::LibrarySearchTexts;

namespace {

// The values index the sourceHit array in searchLibrary, so they must stay consecutive from 0 with
// sourceCount last.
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
    // A source name that is none of the three above counts as an upload, so the index is in range
    // for sourceHit whatever the song says.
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

// No tempo gives an empty text, which contains no non-empty query, so callers need no separate
// check. A tempo is matched as digits: "128" is found by "12" as well as by "28".
QString roundedTempoText(const std::optional<double>& bpm)
{
    return bpm ? QString::number(roundedBpm(*bpm)) : QString();
}

// A name or title as the search reads and shows it: its head (layoutText), all a row can show of
// it, so a name of any length costs no more than that to match and to draw.
QString readText(const std::string& utf8)
{
    return ui::layoutText(QString::fromStdString(utf8));
}

// The names from the top down to the folder with that id, where the shape shows it (a folder with a
// broken parent at the top level): at most kFolderWalkLimit of them, the nearest kept.
QStringList namesDownTo(const LibraryShape& shape, const std::optional<std::string>& folderId)
{
    // Walks upwards and prepends, so for C inside B inside A the list grows as C, then B C, then A
    // B C. The size limit also ends the walk if parents form a loop.
    QStringList names;
    for (auto folder = shape.folder(folderId); folder && names.size() < kFolderWalkLimit; folder = shape.folder(shape.parentOf(*folder)))
        names.prepend(isolatedRun(readText(folder->name())));
    return names;
}

// Each name of a path is one directional run (isolatedRun), as namesDownTo gives them.
QString joinPath(QStringList names, const std::optional<QString>& leaf)
{
    // The names arrive isolated already, so only the leaf is wrapped here. With neither names nor
    // leaf the path is the word for the top level, so a path text can stand for songs outside any
    // folder.
    if (leaf)
        names.append(isolatedRun(*leaf));
    return names.isEmpty() ? LibrarySearchTexts::libraryRoot() : names.join(LibrarySearchTexts::pathSeparator());
}

// Sorts by the key and keeps the first `limit` (ties keep their order).
template <class T, class Less>
void sortAndCut(std::vector<T>& items, std::size_t limit, Less less)
{
    // Neither std::partial_sort nor std::sort is stable, so ties keep their order only if `less`
    // breaks them itself, as `higher` does with Scored::order. For 1000 items and a limit of 50,
    // just the first 50 places are put in order and the rest are dropped.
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

// Builds a LibraryShape for each call. For many folders of one library, keep a single shape and
// walk that, as SearchTexts does.
QString folderPathById(const protocol::PtrList<protocol::Folder>& folders, const std::optional<std::string>& folderId,
                       const std::optional<QString>& leaf)
{
    return joinPath(namesDownTo(LibraryShape(folders), folderId), leaf);
}

// The walk starts at the parent and the folder's own name is added as the leaf, so that name is
// read from the folder passed in and not looked up by id.
QString folderPath(const protocol::PtrList<protocol::Folder>& folders, const protocol::Folder& folder)
{
    const LibraryShape shape(folders);
    return joinPath(namesDownTo(shape, shape.parentOf(folder)), readText(folder.name()));
}

// Parts come in a fixed order and absent ones leave no empty gap between separators: an artist of
// only spaces is trimmed to nothing and dropped. The path is added as given, so it must already
// have its names isolated, as the path functions here return it.
QString trackSubtitle(const protocol::Track& song, const QString& path)
{
    QStringList parts;
    if (song.artist()) {
        const QString artist = readText(*song.artist()).trimmed();
        if (!artist.isEmpty())
            parts << isolatedRun(artist);
    }
    parts << trackSourceLabel(song);
    // Only the source tempo is shown. The search also matches the target tempo, so a song can be
    // found by a number its subtitle does not contain.
    if (const std::optional<double> bpm = TrackCommon::sourceBpm(song))
        parts << bidiIsolateValue(roundedBpm(*bpm));
    if (!path.isEmpty())
        parts << path;
    return parts.join(LibrarySearchTexts::partSeparator());
}

// ---- the prepared texts ----

SearchTexts::SearchTexts(protocol::Ptr<protocol::Library> library, std::stop_token stop)
    : m_library(std::move(library))
    , m_shape(*m_library)
{
    // Checked every so many records: a stopped run ends within a fraction of a millisecond.
    const auto stopped = [&stop](std::size_t i) { return i % 256 == 0 && stop.stop_requested(); };
    // The mask is computed from the lower-cased text, because the fuzzy score is later given the
    // two together and they must describe the same characters.
    const auto make = [](QString text) {
        Text made{.lower = text.toLower(), .mask = 0};
        made.mask = FuzzyQuery::charMask(made.lower);
        return made;
    };
    const protocol::PtrList<protocol::Folder>& folders = m_shape.folders();
    // The keys are views, not copies, so the id strings must outlive this map.
    std::unordered_map<std::string_view, int> pathOf;
    m_paths.reserve(folders.size() + 1);
    m_pathTexts.reserve(folders.size() + 1);
    m_folders.reserve(folders.size());
    for (std::size_t i = 0; i < folders.size(); ++i) {
        if (stopped(i))
            return;
        const protocol::Folder* folder = folders[i].get();
        // A folder's path is the walk from the folder itself: its own name comes last.
        const QString path = joinPath(namesDownTo(m_shape, folder->id()), std::nullopt);
        // m_paths and m_pathTexts grow in step, so one index gives both the text to compare and
        // the text to show.
        const int at = int(m_paths.size());
        m_pathTexts.push_back(path);
        m_paths.push_back(make(path));
        // emplace keeps the first entry if an id comes twice, so songs under that id get the
        // earlier folder's path.
        pathOf.emplace(folder->id(), at);
        // The index is the position in the shape's folder list. It still leads back to the folder
        // after sorting and settles ties between equal names.
        m_folders.push_back({.folder = folder, .index = int(i), .name = make(readText(folder->name())), .path = at});
    }
    // The top level takes the slot after the folders: with 3 folders their paths are 0 to 2 and
    // this is 3. Songs in no folder share it, so a query found in the top level's name finds all
    // of them.
    const int root = int(m_paths.size());
    m_pathTexts.push_back(LibrarySearchTexts::libraryRoot());
    m_paths.push_back(make(LibrarySearchTexts::libraryRoot()));

    const protocol::PtrList<protocol::Track>& songs = m_shape.tracks();
    // Artists are shared by lower-cased text, so "ABBA" and "Abba" get one entry and are compared
    // once per query however many songs name them. A song without an artist keeps -1.
    QHash<QString, int> artists;
    m_songs.reserve(songs.size());
    for (std::size_t i = 0; i < songs.size(); ++i) {
        if (stopped(i))
            return;
        const protocol::Track* song = songs[i].get();
        int artist = -1;
        if (song->artist()) {
            QString lower = readText(*song->artist()).toLower();
            auto it = artists.constFind(lower);
            if (it == artists.cend()) {
                it = artists.insert(lower, int(m_artists.size()));
                m_artists.push_back({.lower = lower, .mask = FuzzyQuery::charMask(lower)});
            }
            artist = *it;
        }
        const std::optional<std::string> folderId = m_shape.folderOf(*song);
        // at() depends on folderOf answering only with ids from the shape's own folder list;
        // another id would throw std::out_of_range.
        const int path = folderId ? pathOf.at(*folderId) : root;
        m_songs.push_back({.song = song,
                           .index = int(i),
                           .title = make(readText(song->title())),
                           .artist = artist,
                           .source = sourceIndexOf(*song),
                           .sourceBpm = roundedTempoText(TrackCommon::sourceBpm(*song)),
                           .targetBpm = roundedTempoText(song->targetBpm()),
                           .path = path});
    }
    // A run stopped here or in the loops above leaves entries missing or unsorted, so whoever
    // requested the stop must not search the result.
    if (stop.stop_requested())
        return;
    // The index makes this a total order, so the unstable std::sort gives the same result each
    // time: "B", "a", "b" at 0, 1, 2 become "a", "B", "b". Names compare by character code, not by
    // the rules of a language.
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
    // Every text contains the empty string, so without this return an empty query would match the
    // whole library.
    if (q.isEmpty())
        return results;
    const auto& folders = texts.m_shape.folders();
    const auto& songs = texts.m_shape.tracks();
    const auto folderResult = [&](const SearchTexts::FolderEntry& entry) {
        return FolderResult{folders[std::size_t(entry.index)], texts.m_pathTexts[std::size_t(entry.path)]};
    };
    // The song's folder is looked up here, for songs that made the list, so the entries need not
    // store it.
    const auto songResult = [&](const SearchTexts::SongEntry& entry) {
        const protocol::Ptr<protocol::Track>& song = songs[std::size_t(entry.index)];
        return SongResult{song, texts.m_pathTexts[std::size_t(entry.path)], texts.m_shape.folderOf(*song)};
    };

    // Texts many items share are compared once.
    std::vector<char> pathHit(texts.m_paths.size());
    // A path includes the names of the folders above, so a hit on one folder's name also brings in
    // the folders and songs below it, within the walk limit.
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
        // One hit in any field is enough and the kind of hit has no weight: a song found by its
        // artist stands before one found by its title if its own title sorts first. The artist
        // index is tested before use because it may be -1.
        if (entry.title.lower.contains(q) || (entry.artist >= 0 && artistHit[std::size_t(entry.artist)]) || sourceHit[entry.source]
            || entry.sourceBpm.contains(q) || entry.targetBpm.contains(q) || pathHit[std::size_t(entry.path)]) {
            results.songs.push_back(songResult(entry));
            if (results.songs.size() == kShownSongs)
                break;
        }
    }
    // A single exact hit of either kind rules out close matches for both sections, so the two
    // kinds are not mixed in one result.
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
    // Keeps the higher score and stays empty only if both are: none and 0.4 give 0.4, 0.7 and 0.4
    // give 0.7. Callers test for presence, not value, so a score of 0 would still count as a
    // match.
    const auto best = [](std::optional<double> a, const std::optional<double>& b) {
        return b && (!a || *b > *a) ? b : a;
    };
    // `order` is the place in the sorted entry list, used both to break ties and to find the entry
    // again. Scores 0.5 at 3, 0.8 at 7 and 0.5 at 1 come out as 7, 1, 3.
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
        // Close matching looks at title, artist and path. Source words and tempos count only in
        // the exact pass.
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
    // Set only when the fuzzy pass found something, so a search with no result at all is not
    // marked as close.
    results.close = !results.empty();
    return results;
}

// Needs no prepared texts, but walks the folder path again for each folder and song and
// lower-cases the texts on every call, so its cost per query is far higher than searchLibrary's.
SearchResults searchLibraryNaive(const protocol::Library& library, const QString& query)
{
    SearchResults results;
    const QString q = query.toLower();
    if (q.isEmpty())
        return results;
    // The shape of the library for this search: where each folder and song is shown, and the paths.
    const LibraryShape shape(library);
    const auto& folders = shape.folders();
    const auto& songs = shape.tracks();
    const auto pathOf = [&shape](const std::optional<std::string>& folderId) { return joinPath(namesDownTo(shape, folderId), std::nullopt); };
    const auto tempo = [&q](const std::optional<double>& bpm) { return bpm && QString::number(roundedBpm(*bpm)).contains(q); };
    // Each candidate with its sort key (lower-cased name or title) and its score (0 for exact ones).
    std::vector<std::tuple<double, QString, FolderResult>> foundFolders;
    std::vector<std::tuple<double, QString, SongResult>> foundSongs;
    for (const auto& folder : folders) {
        const QString name = readText(folder->name());
        const QString path = pathOf(folder->id());
        if (name.toLower().contains(q) || path.toLower().contains(q))
            foundFolders.emplace_back(0.0, name.toLower(), FolderResult{folder, path});
    }
    for (const auto& song : songs) {
        const QString title = readText(song->title());
        const QString path = pathOf(shape.folderOf(*song));
        // A missing artist is read as an empty text, which cannot contain the non-empty query.
        if (title.toLower().contains(q) || readText(song->artist().value_or(std::string())).toLower().contains(q)
            || trackSourceLabel(*song).contains(q) || tempo(TrackCommon::sourceBpm(*song)) || tempo(song->targetBpm())
            || path.toLower().contains(q))
            foundSongs.emplace_back(0.0, title.toLower(), SongResult{song, path, shape.folderOf(*song)});
    }
    if (foundFolders.empty() && foundSongs.empty()) {
        for (const auto& folder : folders) {
            const QString name = readText(folder->name());
            const QString path = pathOf(folder->id());
            if (const auto score = fuzzyScoreAny({name, path}, query))
                foundFolders.emplace_back(*score, name.toLower(), FolderResult{folder, path});
        }
        for (const auto& song : songs) {
            const QString title = readText(song->title());
            const QString path = pathOf(shape.folderOf(*song));
            // Left unset for a song without an artist, so the scorer gets no text rather than an
            // empty one.
            std::optional<QString> artist;
            if (song->artist())
                artist = readText(*song->artist());
            if (const auto score = fuzzyScoreAny({title, artist, path}, query))
                foundSongs.emplace_back(*score, title.toLower(), SongResult{song, path, shape.folderOf(*song)});
        }
        results.close = !foundFolders.empty() || !foundSongs.empty();
    }
    // Exact matches all carry 0.0, so they are ordered by name or title alone; close ones go by
    // score first.
    const auto order = [](const auto& a, const auto& b) {
        return std::get<0>(a) != std::get<0>(b) ? std::get<0>(a) > std::get<0>(b) : std::get<1>(a) < std::get<1>(b);
    };
    // The comparison has no index to settle equal names, so the sort must be stable to keep them
    // in library order, as the index does in SearchTexts.
    std::stable_sort(foundFolders.begin(), foundFolders.end(), order);
    std::stable_sort(foundSongs.begin(), foundSongs.end(), order);
    // The cut has to come after the sort, since matches were collected in library order and the
    // first ones found need not be the first ones shown.
    for (std::size_t i = 0; i < foundFolders.size() && i < kShownFolders; ++i)
        results.folders.push_back(std::get<2>(foundFolders[i]));
    for (std::size_t i = 0; i < foundSongs.size() && i < kShownSongs; ++i)
        results.songs.push_back(std::get<2>(foundSongs[i]));
    return results;
}

// Selection mode and a wide layout each switch this off whatever the query. Otherwise an open
// field is enough even when empty, and a closed one still counts while its query has more than
// spaces: "abba" does, "  " does not.
bool librarySearchActiveFor(bool narrow, bool selectionMode, bool searchOpen, const QString& query)
{
    return narrow && !selectionMode && (searchOpen || !query.trimmed().isEmpty());
}

} // namespace fc::screens::search
