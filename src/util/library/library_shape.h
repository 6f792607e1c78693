#pragma once
// Where each folder and song of a library is shown, whatever its records say. Parent links and a
// song's folder come from the server as stored, and a library that is valid on the wire may still
// be broken as a tree. The library screen browses, walks its breadcrumb and searches through one
// shape, so all three agree:
// - a folder whose parent is missing, is the folder itself, or lies on a loop of parents is shown at
//   the top level (the folders below it stay below it);
// - a song whose folder is missing is shown at the top level;
// - of records that share an id, the later one is shown and the earlier ones are left out.
//
// A shape is made in time linear in the library's size; make one per library value. It shares the
// library's records. A value that changes no folder's id or parent and no song record (a rename, a
// new colour) shares the previous shape's tree and song list, so it is made in time linear in the
// number of folders without hashing, and sharesPlacesWith() tells the lists made from the previous
// shape still hold.

#include "protocol/track.h"

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace fc {

class LibraryShape {
public:
    // `previous`, the shape of an earlier value of the same library, only saves work: where a list
    // has the ids of the previous shape's in the same places, the ids are not hashed again; where
    // the folders also keep their parents, the tree is taken over; the same song records, the list.
    explicit LibraryShape(const protocol::Library& library, const LibraryShape* previous = nullptr);
    explicit LibraryShape(const protocol::PtrList<protocol::Folder>& folders, const protocol::PtrList<protocol::Track>& tracks = {},
                          const LibraryShape* previous = nullptr);
    // One record per id, the later one, in the library's order.
    const protocol::PtrList<protocol::Folder>& folders() const { return m_folders; }
    const protocol::PtrList<protocol::Track>& tracks() const { return *m_tracks; }
    // The folder shown for an id; null for none or an id no folder has.
    protocol::Ptr<protocol::Folder> folder(const std::optional<std::string>& folderId) const;
    bool hasFolder(const std::string& folderId) const { return m_tree->byId.contains(folderId); }
    // The folder a folder is shown in (none: the top level).
    std::optional<std::string> parentOf(const protocol::Folder& folder) const;
    // The folder a song is shown in (none: the top level).
    std::optional<std::string> folderOf(const protocol::Track& song) const;
    // Whether a folder or a song is shown in `folderId` (none: the top level), as parentOf() and
    // folderOf() say, without copying ids: a folder's listing tests every record of the library.
    bool showsFolderIn(const protocol::Folder& folder, const std::optional<std::string>& folderId) const;
    bool showsSongIn(const protocol::Track& song, const std::optional<std::string>& folderId) const;
    // Whether every folder id and song of `other` is shown where this shape shows it: the two share
    // one tree and one song list (only folder records other than their ids and parents differ).
    bool sharesPlacesWith(const LibraryShape& other) const { return m_tree == other.m_tree && m_tracks == other.m_tracks; }

private:
    // What the folders' ids and parents decide, whatever else their records say.
    struct Tree {
        std::unordered_map<std::string, std::size_t> byId; // the place of each id's record in folders()
        // The folders shown at the top level though their records name a parent.
        std::unordered_set<std::string> onTop;
    };
    std::shared_ptr<const Tree> makeTree() const;

    protocol::PtrList<protocol::Folder> m_folders;
    std::shared_ptr<const protocol::PtrList<protocol::Track>> m_tracks;
    std::shared_ptr<const Tree> m_tree;
};

} // namespace fc
