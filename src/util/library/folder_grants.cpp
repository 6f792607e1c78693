/*
 * Flattens the folder tree with every folder open and looks up each row's own grant. Folders with
 * an unknown parent are left out of the tree.
 */
#include "util/library/folder_grants.h"

#include "util/library/folder_tree.h"

namespace fc {

std::vector<FlatFolder> flattenFolderGrants(const protocol::Library& library, const FolderGrantIndex& grants)
{
    const FolderTree tree(library.folders(), OrphanFolders::unlisted);
    std::vector<FlatFolder> flat;
    for (FolderTreeRow& row : tree.rows([](const std::string&) { return true; })) {
        FolderShareLevel level = FolderShareLevel::off;
        if (const auto grant = grants.find(row.folder->id()); grant != grants.end())
            level = grant->second ? FolderShareLevel::write : FolderShareLevel::read;
        // Moves the folder out of the row, so the grant lookup by its id must come first.
        flat.push_back({std::move(row.folder), row.depth, level});
    }
    return flat;
}

} // namespace fc
