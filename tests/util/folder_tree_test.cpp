// The folder tree as rows: orphans on top or unlisted, loops and repeated ids that end, only open
// folders descended into, the chosen folder's ancestors, and the " › " path with its stops.
#include "util/library/folder_tree.h"

#include <gtest/gtest.h>

using namespace fc;
using namespace fc::protocol;

namespace {

using Id = std::optional<std::string>;

// An empty name falls back to the id, so the row tests can leave names out and only the path test
// supplies them.
Ptr<Folder> folder(const std::string& id, double sortOrder, Id parentId = std::nullopt, std::string name = {})
{
    return std::make_shared<const Folder>(Folder::Fields{
        .id = id, .userId = "u", .parentId = parentId, .name = name.empty() ? id : name, .sortOrder = sortOrder});
}

std::vector<std::string> rowsOf(const FolderTree& tree, const std::unordered_set<std::string>& open)
{
    std::vector<std::string> out;
    // Top-level rows start at depth 1 because that base is passed in. The callback alone decides
    // which folders are open, and "+" marks a row that reports children, open or not.
    for (const FolderTreeRow& row : tree.rows([&](const std::string& id) { return open.contains(id); }, 1))
        out.push_back(row.folder->id() + "@" + std::to_string(row.depth) + (row.hasChildren ? "+" : ""));
    return out;
}

} // namespace

TEST(FolderTree, RowsFollowTheOpenFoldersAndOrphansAndLoopsEnd)
{
    // "o" names a parent nobody has; "x" and "y" are each other's parent; "d" appears twice.
    const PtrList<Folder> folders{folder("b", 2),      folder("a", 1),      folder("a2", 2, "a"), folder("a1", 1, "a"),
                                  folder("o", 0, "gone"), folder("x", 5, "y"), folder("y", 5, "x"), folder("z", 1, "x"),
                                  folder("d", 3),      folder("d", 1, "d")};
    // "z" has a parent that exists, so it is no orphan, but that parent lies in the loop and none
    // of the three is listed.
    const FolderTree onTop(folders, OrphanFolders::onTop);
    EXPECT_EQ(rowsOf(onTop, {}), (std::vector<std::string>{"o@1", "a@1+", "b@1", "d@1+"}));
    // Opening "x" adds nothing, since its row is never reached. Opening "d" shows no second "d"
    // below the first, so a folder that names its own id as parent cannot repeat endlessly.
    EXPECT_EQ(rowsOf(onTop, {"a", "d", "x"}), (std::vector<std::string>{"o@1", "a@1+", "a1@2", "a2@2", "b@1", "d@1+"}));
    const FolderTree unlisted(folders, OrphanFolders::unlisted);
    // Only "o" disappears compared with the first list.
    EXPECT_EQ(rowsOf(unlisted, {}), (std::vector<std::string>{"a@1+", "b@1", "d@1+"}));
}

TEST(FolderTree, AncestorsAndPathStopAtAMissingParentOrALoop)
{
    const PtrList<Folder> folders{folder("a", 1, std::nullopt, "Latin"), folder("a1", 1, "a", "Rumba"),
                                  folder("a1x", 1, "a1", "Slow"),       folder("o", 1, "gone", "Orphan"),
                                  folder("x", 1, "y", "X"),             folder("y", 1, "x", "Y")};
    const FolderTree tree(folders, OrphanFolders::onTop);
    // The chosen folder is part of its own set, while an unknown or absent id gives an empty set.
    EXPECT_EQ(tree.withAncestors("a1x"), (std::unordered_set<std::string>{"a1x", "a1", "a"}));
    EXPECT_EQ(tree.withAncestors("x"), (std::unordered_set<std::string>{"x", "y"}));
    EXPECT_TRUE(tree.withAncestors("nope").empty());
    EXPECT_TRUE(tree.withAncestors(std::nullopt).empty());

    // The climb from "x" goes to "y" and stops on meeting "x" again, giving "Y › X". An id that
    // finds no folder falls back to "Library".
    const struct {
        Id id;
        const char* path;
    } cases[] = {
        {std::nullopt, "Library"},
        {"nope", "Library"},
        {"a", "Latin"},
        {"a1x", "Latin \u203a Rumba \u203a Slow"},
        {"o", "Orphan"},
        {"x", "Y \u203a X"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(folderPathText(folders, c.id), QString::fromUtf8(c.path)) << c.id.value_or("none");
}
