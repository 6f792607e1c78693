/*
 * Indexes folders by id and by parent, sorts each sibling list once, and answers tree questions
 * from those indexes. Parent links may be broken or form loops, so the walks keep their own record
 * of visited ids and use no recursion. folderPathText() works apart from the tree, on breadcrumbs.
 */
#include "util/library/folder_tree.h"

#include "util/library/bidi.h"
#include "util/library/library_tree.h"

#include <QStringList>

#include <algorithm>
#include <utility>

namespace fc {

using protocol::Folder;
using protocol::Ptr;
using protocol::PtrList;

namespace {

void sortSiblings(PtrList<Folder>& siblings)
{
    std::stable_sort(siblings.begin(), siblings.end(), [](const Ptr<Folder>& a, const Ptr<Folder>& b) {
        if (a->sortOrder() != b->sortOrder())
            return a->sortOrder() < b->sortOrder();
        return QString::fromStdString(a->name()) < QString::fromStdString(b->name());
    });
}

} // namespace

FolderTree::FolderTree(const PtrList<Folder>& folders, OrphanFolders orphans)
{
    // Filled completely before parents are looked up, since a child may come before its parent in
    // the list. For a repeated id the last folder wins here.
    for (const auto& folder : folders)
        m_byId[folder->id()] = folder;
    for (const auto& folder : folders) {
        const auto& parent = folder->parentId();
        if (!parent)
            m_top.push_back(folder);
        else if (m_byId.contains(*parent))
            m_children[*parent].push_back(folder);
        else if (orphans == OrphanFolders::onTop)
            m_top.push_back(folder);
    }
    sortSiblings(m_top);
    for (auto& [parent, siblings] : m_children)
        sortSiblings(siblings);
}

const PtrList<Folder>& FolderTree::childrenOf(const std::optional<std::string>& parentId) const
{
    // Gives a childless or unknown folder a list that outlives the call, as the result is a
    // reference.
    static const PtrList<Folder> none;
    if (!parentId)
        return m_top;
    const auto found = m_children.find(*parentId);
    return found == m_children.end() ? none : found->second;
}

bool FolderTree::hasChildren(const std::string& folderId) const
{
    const auto found = m_children.find(folderId);
    return found != m_children.end() && !found->second.empty();
}

std::unordered_set<std::string> FolderTree::withAncestors(const std::optional<std::string>& folderId) const
{
    std::unordered_set<std::string> walked;
    std::optional<std::string> next = folderId;
    while (next) {
        const auto found = m_byId.find(*next);
        // Stops at an unknown id or at one already walked, which ends a loop: with a under b and b
        // under a, starting at a gives {a, b}.
        if (found == m_byId.end() || !walked.insert(*next).second)
            break;
        next = found->second->parentId();
    }
    return walked;
}

std::vector<FolderTreeRow> FolderTree::rows(const std::function<bool(const std::string&)>& isOpen, int topDepth) const
{
    std::vector<FolderTreeRow> rows;
    std::unordered_set<std::string> listed;
    // Pushed in reverse so the first sibling comes off first.
    std::vector<std::pair<const Ptr<Folder>*, int>> pending;
    for (auto it = m_top.rbegin(); it != m_top.rend(); ++it)
        pending.emplace_back(&*it, topDepth);
    while (!pending.empty()) {
        const auto [folder, depth] = pending.back();
        pending.pop_back();
        const std::string& id = (*folder)->id();
        if (!listed.insert(id).second)
            continue; // two folders with one id: the first one listed stands for both
        const bool parent = hasChildren(id);
        rows.push_back({*folder, depth, parent});
        // A closed folder still gets its row, marked as a parent, but nothing below it is listed.
        if (parent && isOpen(id)) {
            const auto& inside = m_children.at(id);
            for (auto it = inside.rbegin(); it != inside.rend(); ++it)
                pending.emplace_back(&*it, depth + 1);
        }
    }
    return rows;
}

QString folderPathText(const PtrList<Folder>& folders, const std::optional<std::string>& folderId)
{
    const std::vector<PickerCrumb> crumbs = pickerBreadcrumb(folders, folderId);
    // A lone crumb is shown by its name; front() relies on there being at least one. With more,
    // the loop starts at 1 and leaves the first crumb out of the path.
    if (crumbs.size() <= 1)
        return crumbs.front().name;
    QStringList names;
    for (std::size_t i = 1; i < crumbs.size(); ++i)
        names << isolatedRun(crumbs[i].name);
    return names.join(QStringLiteral(" \u203a "));
}

} // namespace fc
