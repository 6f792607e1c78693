#include "util/library/folder_grants.h"

#include <QString>

#include <algorithm>
#include <optional>
#include <string_view>
#include <unordered_set>

namespace fc {

namespace {

struct Sibling {
    const protocol::Ptr<protocol::Folder>* folder;
    QString name; // compared as UTF-16 code units
};

} // namespace

std::vector<FlatFolder> flattenFolderGrants(const protocol::Library& library, const FolderGrantIndex& grants)
{
    const auto& folders = library.folders();
    std::unordered_set<std::string_view> ids;
    for (const auto& folder : folders)
        ids.insert(folder->id());

    // Grouped by the parent id exactly as stored; a parent nobody has leaves its group unreached.
    std::unordered_map<std::string_view, std::vector<Sibling>> children;
    std::vector<Sibling> top;
    for (const auto& folder : folders) {
        Sibling entry{&folder, QString::fromStdString(folder->name())};
        if (const auto& parent = folder->parentId())
            children[*parent].push_back(std::move(entry));
        else
            top.push_back(std::move(entry));
    }
    const auto order = [](std::vector<Sibling>& group) {
        std::stable_sort(group.begin(), group.end(), [](const Sibling& a, const Sibling& b) {
            const double left = (*a.folder)->sortOrder();
            const double right = (*b.folder)->sortOrder();
            if (left != right)
                return left < right;
            return a.name < b.name; // QString orders by UTF-16 code units
        });
    };
    order(top);
    for (auto& [parent, group] : children)
        order(group);

    std::vector<FlatFolder> flat;
    flat.reserve(folders.size());
    std::unordered_set<std::string_view> listed;
    // Pushed in reverse so the first sibling comes off first.
    std::vector<std::pair<const protocol::Ptr<protocol::Folder>*, int>> pending;
    for (auto it = top.rbegin(); it != top.rend(); ++it)
        pending.emplace_back(it->folder, 0);
    while (!pending.empty()) {
        const auto [folder, depth] = pending.back();
        pending.pop_back();
        const std::string& id = (*folder)->id();
        if (!listed.insert(id).second)
            continue; // two folders with one id: the first one listed stands for both
        FolderShareLevel level = FolderShareLevel::off;
        if (const auto grant = grants.find(id); grant != grants.end())
            level = grant->second ? FolderShareLevel::write : FolderShareLevel::read;
        flat.push_back({*folder, depth, level});
        if (const auto group = children.find(id); group != children.end()) {
            for (auto it = group->second.rbegin(); it != group->second.rend(); ++it)
                pending.emplace_back(it->folder, depth + 1);
        }
    }
    return flat;
}

} // namespace fc
