#pragma once
// The folder tree of a library as the library source picker and the recent folders strip read it:
// the folders below a folder, the songs a folder offers and lists, the breadcrumb of a folder and
// the path shown over a recent folder's chip.
//
// Nothing is cached: every call indexes the library afresh, once, and runs in time linear in the
// number of folders and songs (the picker calls these at every redraw). Parent links come from the
// server and may loop or run very deep; every walk visits a folder at most once and keeps its own
// list instead of recursing, so a loop ends and a deep chain cannot exhaust the call stack.
//
// A folder id of none stands for the top level of the library.

#include "protocol/track.h"

#include <QString>

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace fc {

// The breadcrumb and the tooltip path hold at most this many folders.
inline constexpr int kFolderWalkLimit = 32;

// `folderId` and every folder below it, at any depth. For none: none, every top-level folder and
// every folder below them. The given id is in the set even when no folder has it.
std::unordered_set<std::optional<std::string>> descendantFolderIds(const protocol::Library& library,
                                                                   const std::optional<std::string>& folderId);

// `folderId` and every folder below it, at any depth (the folders hidden with an excluded folder).
std::unordered_set<std::string> subtreeIds(const protocol::Library& library, const std::string& folderId);

// The songs in `folderId` and every folder below it; for none every song of the library, also
// those in no folder. With `uploadsOnly` only uploaded songs count.
int countTracksInFolder(const protocol::Library& library, const std::optional<std::string>& folderId,
                        bool uploadsOnly);

// Whether countTracksInFolder would give at least one, for a single question: stops at the first
// song found, and a song directly in the folder answers before the folders below are indexed.
bool folderHoldsTracks(const protocol::Library& library, const std::optional<std::string>& folderId,
                       bool uploadsOnly);

// The same counts for many folders of one redraw: one pass over the songs and the folders up front,
// then each folder costs only the folders below it. Holds the library for as long as it lives; it is
// made afresh at each redraw, so nothing outlives the library it was made from.
class FolderSongCounter {
public:
    FolderSongCounter(protocol::Ptr<protocol::Library> library, bool uploadsOnly);

    // As countTracksInFolder(library, folderId, uploadsOnly).
    int count(const std::optional<std::string>& folderId) const;
    // As count(folderId) >= 1, but the walk stops at the first folder holding a song.
    bool hasAny(const std::optional<std::string>& folderId) const;

private:
    // The songs of `start` and the folders below it; with `stopAtFirst` it returns as soon as any is found.
    int walk(std::string_view start, bool stopAtFirst) const;

    protocol::Ptr<protocol::Library> m_library;
    int m_total = 0;
    std::unordered_map<std::string_view, int> m_direct;
    std::unordered_map<std::string_view, std::vector<std::string_view>> m_children;
};

// The songs whose folder is exactly `folderId` (for none: the songs in no folder), only uploaded
// ones with `uploadsOnly`. A non-empty `filter`, already lower-cased, keeps the songs whose
// lower-cased "<title> <artist>" contains it (an absent artist counts as empty). Sorted by
// lower-cased title; songs with equal titles keep the library's order. The records are the
// library's own.
protocol::PtrList<protocol::Track> pickerTracksAt(const protocol::Library& library,
                                                  const std::optional<std::string>& folderId, const QString& filter,
                                                  bool uploadsOnly);

// One place of the picker's breadcrumb: a folder, or none for the whole library.
struct PickerCrumb {
    std::optional<std::string> id;
    QString name;

    friend bool operator==(const PickerCrumb&, const PickerCrumb&) = default;
};

// The breadcrumb of the picker showing `scope`: first (none, "Library"), then the scope folder
// and its ancestors, top-most first. The walk up from the scope stops at a folder the library does
// not hold, at the top level, at a folder already walked (a loop) and after kFolderWalkLimit
// folders, which keeps the nearest ones. A scope the library does not hold gives only the first
// crumb.
std::vector<PickerCrumb> pickerBreadcrumb(const protocol::Library& library, const std::optional<std::string>& scope);
// The same over a list of folders (a library's, or the folders a sheet offers).
std::vector<PickerCrumb> pickerBreadcrumb(const protocol::PtrList<protocol::Folder>& folders,
                                         const std::optional<std::string>& scope);

// Folders by id, for tooltipFor. The views point into the folders, which must outlive the index;
// of two folders with the same id the later one is kept.
using FoldersById = std::unordered_map<std::string_view, const protocol::Folder*>;
FoldersById foldersById(const protocol::PtrList<protocol::Folder>& folders);

// The tooltip of a recent folder's chip: the folder's name after the names of up to
// kFolderWalkLimit ancestors found in `index`, joined by " › ", when the folder has such an
// ancestor; the walk stops at a parent missing from the index and at a folder already on the path
// (a loop). Without an ancestor the name itself when it is longer than 20 UTF-16 code units, else
// none.
std::optional<QString> tooltipFor(const protocol::Folder& folder, const FoldersById& index);

} // namespace fc
