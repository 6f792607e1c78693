// The sharing page's folder list: nested folders under their parent in sort order, equal orders by
// name in UTF-16 code units, orphans and loops unlisted, each folder's own level, a deep chain.
#include "util/library/folder_grants.h"

#include <gtest/gtest.h>

#include <memory>

using namespace fc;
using namespace fc::protocol;

namespace {

using Id = std::optional<std::string>;

Ptr<Folder> folder(const std::string& id, const std::string& name, double sortOrder, Id parentId = std::nullopt)
{
    return std::make_shared<const Folder>(
        Folder::Fields{.id = id, .userId = "u", .parentId = parentId, .name = name, .sortOrder = sortOrder});
}

Library library(PtrList<Folder> folders)
{
    return Library({.userId = "u", .folders = std::move(folders), .tracks = {}});
}

// "<id>@<depth>:<level>" for each row, in order.
std::vector<std::string> rows(const std::vector<FlatFolder>& flat)
{
    static const char* const levels[] = {"off", "view", "edit"};
    std::vector<std::string> out;
    for (const FlatFolder& row : flat)
        out.push_back(row.folder->id() + "@" + std::to_string(row.depth) + ":" + levels[int(row.level)]);
    return out;
}

} // namespace

TEST(FolderGrants, NestedFoldersFollowTheirParentInSortOrderAndOrphansAreUnlisted)
{
    const struct {
        const char* name;
        PtrList<Folder> folders;
        FolderGrantIndex grants;
        std::vector<std::string> rows;
    } cases[] = {
        {"nested in sort order, a subfolder of a shared folder stays off",
         {folder("b", "Ballroom", 2), folder("a", "Latin", 1), folder("a2", "Samba", 2, "a"), folder("a1", "Rumba", 1, "a"),
          folder("a1x", "Slow", 1, "a1")},
         {{"a", false}, {"b", true}},
         {"a@0:view", "a1@1:off", "a1x@2:off", "a2@1:off", "b@0:edit"}},
        {"equal orders by name, code unit by code unit, no case folding",
         {folder("lower", "alpha", 1), folder("upper", "Zulu", 1), folder("mid", "Beta", 1)},
         {},
         {"mid@0:off", "upper@0:off", "lower@0:off"}},
        // U+FF21 is one code unit (0xFF21); U+1F600 starts with the surrogate 0xD83D, which is lower,
        // while its UTF-8 bytes (F0 …) would sort after U+FF21's (EF …).
        {"UTF-16 order, not UTF-8 order",
         {folder("wide", "\xEF\xBC\xA1", 1), folder("emoji", "\xF0\x9F\x98\x80", 1)},
         {},
         {"emoji@0:off", "wide@0:off"}},
        {"a folder whose parent is missing is unlisted, with its children",
         {folder("top", "Top", 1), folder("orphan", "Orphan", 1, "gone"), folder("child", "Child", 1, "orphan")},
         {{"orphan", true}},
         {"top@0:off"}},
        {"a loop of parents is never reached",
         {folder("x", "X", 1, "y"), folder("y", "Y", 1, "x"), folder("top", "Top", 1)},
         {},
         {"top@0:off"}},
        {"a grant for a folder the library lacks changes nothing", {folder("a", "A", 1)}, {{"zzz", true}}, {"a@0:off"}},
        {"no folders", {}, {{"a", true}}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rows(flattenFolderGrants(library(c.folders), c.grants)), c.rows) << c.name;
}

TEST(FolderGrants, ADeepChainIsWalkedWithoutRecursion)
{
    PtrList<Folder> folders;
    constexpr int depth = 20000;
    for (int i = 0; i < depth; ++i)
        folders.push_back(folder("d" + std::to_string(i), "d", 1, i == 0 ? Id() : Id("d" + std::to_string(i - 1))));
    const auto flat = flattenFolderGrants(library(folders), {});
    ASSERT_EQ(flat.size(), std::size_t(depth));
    EXPECT_EQ(flat.back().depth, depth - 1);
}
