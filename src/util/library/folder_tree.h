#pragma once
// A library's folders as a tree of rows: the folders inside each folder in their sort order, walked
// depth first from the top level into the folders that are open. The import sheet's folder tree,
// the destination pickers and the library sharing page list folders through it.
//
// Parent links come from the server as stored and may name a folder that is not there or loop. A
// folder whose parent is missing either sits at the top level or is not listed (the caller says
// which); a folder in a loop of parents cannot be reached from the top and is never listed. Every
// walk keeps its own list instead of recursing and visits a folder id once, so loops, repeated ids
// and very deep chains all end.

#include "protocol/track.h"

#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace fc {

// Where a folder whose parent is not among the folders goes.
enum class OrphanFolders { onTop, unlisted };

struct FolderTreeRow {
    protocol::Ptr<protocol::Folder> folder;
    int depth = 0;
    bool hasChildren = false;
};

class FolderTree {
public:
    FolderTree(const protocol::PtrList<protocol::Folder>& folders, OrphanFolders orphans);

    // The folders directly inside `parentId` (none: the top level), ascending by sort order; equal
    // sort orders by name, comparing UTF-16 code units (no case folding, no locale).
    const protocol::PtrList<protocol::Folder>& childrenOf(const std::optional<std::string>& parentId) const;
    bool hasChildren(const std::string& folderId) const;

    // The folder and every ancestor found among the folders, following parent ids until one is
    // missing or already walked; empty for none or an id no folder has.
    std::unordered_set<std::string> withAncestors(const std::optional<std::string>& folderId) const;

    // Depth first from the top level (whose folders are at `topDepth`): each folder, then, when
    // `isOpen` says so for it, the folders inside it one level deeper. A folder id is listed once.
    std::vector<FolderTreeRow> rows(const std::function<bool(const std::string& folderId)>& isOpen, int topDepth = 0) const;

private:
    std::unordered_map<std::string, protocol::Ptr<protocol::Folder>> m_byId;
    std::unordered_map<std::string, protocol::PtrList<protocol::Folder>> m_children;
    protocol::PtrList<protocol::Folder> m_top;
};

// The folder's path from the top down, the names joined by " › "; "Library" for none or a folder
// the list does not hold. The walk up stops at a parent the list does not hold or at a loop.
QString folderPathText(const protocol::PtrList<protocol::Folder>& folders, const std::optional<std::string>& folderId);

} // namespace fc
