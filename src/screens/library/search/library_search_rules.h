#pragma once
// The library search without widgets: which folders and songs of a library match what was typed,
// in which order, and how a result is described.
//
// A query matches a folder whose name or path holds it, and a song whose title, artist, source word
// ("upload", "spotify", "youtube", "apple music"), rounded source or target tempo, or folder path
// holds it, all compared lower-cased. Folders come sorted by name and songs by title; at most 30
// folders and 80 songs are listed. Only when nothing matches that way are close matches listed,
// ranked by fuzzyScore over a folder's name and path and a song's title, artist and folder path.
//
// The lower-cased texts and paths are made once per library value (SearchTexts, made on a worker
// by SearchTextsPreparer); each keystroke then only compares. The exact search walks the songs in
// title order and stops at the 80th match; the close search scores texts shared by many songs (artists, folder paths) once, and rejects a
// text lacking the query's letters before scoring it.
//
// The folders and songs searched, and their paths, are those LibraryShape shows: the later of two
// records with one id, a folder with a broken parent and a song with a missing folder at the top
// level. Names, titles and artists are read by their heads (layoutText), all a row shows of them,
// so a text of any length costs no more than that to prepare, match and draw.

#include "protocol/track.h"
#include "util/library/library_shape.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace fc::screens::search {

inline constexpr std::size_t kShownFolders = 30;
inline constexpr std::size_t kShownSongs = 80;

// The song's source word, used in matching and in subtitles.
QString trackSourceLabel(const protocol::Track& song);

// The names from the top down to the folder with that id, then `leaf` when given, joined by " / ";
// "Library root" when that leaves nothing (none, or an id no folder has, without a leaf). The walk
// follows where LibraryShape shows each folder (a folder with a missing, looping or own parent
// stands at the top level) and keeps the nearest kFolderWalkLimit names. Each name is read by its
// head (layoutText), as a row shows it.
QString folderPathById(const protocol::PtrList<protocol::Folder>& folders, const std::optional<std::string>& folderId,
                       const std::optional<QString>& leaf = std::nullopt);
// The folder's path, ending with its own name.
QString folderPath(const protocol::PtrList<protocol::Folder>& folders, const protocol::Folder& folder);

// A song result's second line: the trimmed artist, the source word, the isolated "<bpm> BPM" of its
// own tempo and its folder's path, the present ones joined by " · ".
QString trackSubtitle(const protocol::Track& song, const QString& folderPath);

struct FolderResult {
    protocol::Ptr<protocol::Folder> folder;
    QString path;
};

struct SongResult {
    protocol::Ptr<protocol::Track> song;
    QString folderPath; // "Library root" at the top level
    std::optional<std::string> folderId = std::nullopt; // the folder it is shown in (none: the top level)
};

struct SearchResults {
    std::vector<FolderResult> folders; // at most kShownFolders
    std::vector<SongResult> songs;     // at most kShownSongs
    bool close = false;                // nothing matched exactly: these are close matches
    bool empty() const { return folders.empty() && songs.empty(); }
};

// The texts of one library value, lower-cased and ready to compare. Build it once per value; it only
// reads the (immutable) library, so any thread may build it. When `stop` is requested meanwhile the
// making ends early and the texts are incomplete: the caller drops them.
class SearchTexts {
public:
    explicit SearchTexts(protocol::Ptr<protocol::Library> library, std::stop_token stop = {});

    const protocol::Ptr<protocol::Library>& library() const { return m_library; }

private:
    friend SearchResults searchLibrary(const SearchTexts& texts, const QString& query);
    struct Text {
        QString lower;
        std::uint64_t mask = 0;
    };
    struct FolderEntry {
        const protocol::Folder* folder;
        int index;  // in the shape's folder list
        Text name;
        int path;   // in m_paths: the folder's own path
    };
    struct SongEntry {
        const protocol::Track* song;
        int index;  // in the shape's song list
        Text title;
        int artist; // in m_artists; -1 without artist
        int source; // 0 upload, 1 spotify, 2 youtube, 3 apple music
        QString sourceBpm, targetBpm; // rounded, empty when absent
        int path;   // in m_paths
    };

    protocol::Ptr<protocol::Library> m_library;
    LibraryShape m_shape;
    std::vector<Text> m_paths;        // lower-cased: each folder's path (library order), then "Library root"
    std::vector<QString> m_pathTexts; // as shown
    std::vector<Text> m_artists;      // each distinct lower-cased artist once
    std::vector<FolderEntry> m_folders; // by lower-cased name, then library order
    std::vector<SongEntry> m_songs;     // by lower-cased title, then library order
};

// The results of a query (trimmed by the caller; an empty one finds nothing).
SearchResults searchLibrary(const SearchTexts& texts, const QString& query);

// The reference: every rule applied to every folder and song afresh, with nothing prepared (the
// benchmark runs it beside searchLibrary, and the tests hold the two to the same results).
SearchResults searchLibraryNaive(const protocol::Library& library, const QString& query);

// Whether the narrow window's bar shows its search form: below 720 wide, outside selection mode,
// with the search open or a query typed.
bool librarySearchActiveFor(bool narrow, bool selectionMode, bool searchOpen, const QString& query);

} // namespace fc::screens::search
