#pragma once
// The folder tree as the library sharing page lists it: every folder reachable from the top level,
// each followed at once by the folders inside it, with the sharing level its own grant gives.
//
// Parent links come from the server as stored: a folder whose parent names no folder of the library
// (or that sits in a loop of parents) cannot be reached from the top and is not listed. The walk
// keeps its own list instead of recursing, so a very deep chain cannot exhaust the call stack.

#include "protocol/track.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace fc {

// The level a folder row shows and sets, in the order the rows offer them.
enum class FolderShareLevel { off, read, write };

// One folder of the flattened tree; depth 0 is the top level.
struct FlatFolder {
    protocol::Ptr<protocol::Folder> folder;
    int depth = 0;
    FolderShareLevel level = FolderShareLevel::off;
};

// A layer's grants by folder id: true for a grant that lets members edit.
using FolderGrantIndex = std::unordered_map<std::string, bool>;

// Siblings in ascending sort order; equal sort orders by name, comparing UTF-16 code units one by
// one (no case folding, no locale). The walk is depth first from the top level. A folder's level is
// its own grant's (none: off), never one inherited from a folder above it.
std::vector<FlatFolder> flattenFolderGrants(const protocol::Library& library, const FolderGrantIndex& grants);

} // namespace fc
