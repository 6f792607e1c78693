/*
 * Works out which folders of a library to offer as dance choices, and caches the result per
 * library snapshot. computeDanceChoices() builds an Index of the folder tree, keeps one folder per
 * dance and style, sorts these by rankOf(), appends the top-level folders that have songs but no
 * dance, and finally qualifies names that occur more than once. danceChoicesFor() looks in the
 * cache first and computes on a miss; madeDanceChoices() only looks. The cache is shared between
 * threads behind a mutex, and the lists it hands out are const.
 */
#include "util/dance/dance_choices.h"

#include "util/dance/dance_names.h"
#include "util/library/bidi.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <set>
#include <unordered_map>
#include <unordered_set>

namespace fc {

namespace {

using protocol::Folder;
using protocol::Library;
using protocol::Ptr;

// Orders by group, then by position in the group's list. The lists below use groups 0 to 6, so the
// default 7 puts an unlisted dance last.
struct Rank {
    int group = 7;
    int position = 0;
    auto operator<=>(const Rank&) const = default;
};

Rank rankOf(const QString& dance, std::optional<DanceStyle> style)
{
    static const QStringList standard = {"waltz", "tango", "viennese waltz", "foxtrot", "quickstep"};
    static const QStringList latin = {"cha cha", "samba", "rumba", "paso doble", "jive"};
    static const QStringList smooth = {"waltz", "tango", "foxtrot", "viennese waltz"};
    static const QStringList rhythm = {"cha cha", "rumba", "east coast swing", "bolero", "mambo"};
    static const QStringList social = {"west coast swing", "salsa", "bachata", "merengue", "hustle",
                                       "nightclub two step", "argentine tango", "lindy hop", "polka", "peabody"};
    using Group = std::pair<const QStringList*, int>;
    static const std::vector<Group> american = {{&smooth, 2}, {&rhythm, 3}, {&social, 4}, {&standard, 5}, {&latin, 6}};
    static const std::vector<Group> international = {{&standard, 0}, {&latin, 1}, {&rhythm, 3}, {&social, 4}};
    // The first list holding the dance wins, so order matters where lists overlap. In American
    // style waltz is found in smooth, {2, 0}, and quickstep only in standard, {5, 4}; without a
    // style waltz is {0, 0}.
    for (const auto& [list, number] : style == DanceStyle::american ? american : international) {
        const qsizetype at = list->indexOf(dance);
        if (at >= 0)
            return {number, int(at)};
    }
    return {};
}

class Index {
public:
    explicit Index(const Library& library)
    {
        for (const auto& folder : library.folders()) {
            byId.emplace(folder->id(), folder);
            if (folder->parentId())
                children[*folder->parentId()].push_back(folder->id());
        }
        for (const auto& track : library.tracks()) {
            if (track->folderId())
                ++direct[*track->folderId()];
        }
    }

    // Counts the songs in a folder and everything below it. `visited` must start empty for each
    // count; an id met again adds 0, which ends the recursion when parent links form a loop.
    int subtree(const std::string& id, std::unordered_set<std::string>& visited) const
    {
        if (!visited.insert(id).second)
            return 0;
        int count = 0;
        if (const auto it = direct.find(id); it != direct.end())
            count += it->second;
        if (const auto it = children.find(id); it != children.end()) {
            for (const auto& child : it->second)
                count += subtree(child, visited);
        }
        return count;
    }

    // Parent first, then its parent; stops at an unknown or repeated id.
    std::vector<Ptr<Folder>> ancestorsOf(const Folder& folder) const
    {
        std::vector<Ptr<Folder>> out;
        // The folder's own id is seeded, so a loop A, B, A gives only B as an ancestor of A.
        std::unordered_set<std::string> seen{folder.id()};
        std::optional<std::string> next = folder.parentId();
        while (next && seen.insert(*next).second) {
            const auto it = byId.find(*next);
            if (it == byId.end())
                break;
            out.push_back(it->second);
            next = it->second->parentId();
        }
        return out;
    }

    std::unordered_map<std::string, Ptr<Folder>> byId;
    std::unordered_map<std::string, std::vector<std::string>> children;
    std::unordered_map<std::string, int> direct;
};

QString nameOf(const Folder& folder)
{
    return QString::fromStdString(folder.name());
}

void qualifyDuplicates(std::vector<DanceChoice>& choices, const Index& index)
{
    std::map<QString, std::vector<DanceChoice*>> groups;
    // The map holds pointers into `choices`, so the vector must not grow while they are in use.
    // Names differing only in case share a group.
    for (auto& choice : choices)
        groups[nameOf(*choice.folder).toLower()].push_back(&choice);
    for (auto& [name, members] : groups) {
        if (members.size() < 2)
            continue;
        for (DanceChoice* choice : members) {
            const auto ancestors = index.ancestorsOf(*choice->folder);
            if (ancestors.empty())
                continue;
            // The nearest ancestor that names a style is preferred; without one the direct parent
            // serves.
            const auto styled = std::find_if(ancestors.begin(), ancestors.end(),
                                             [](const auto& a) { return danceStyleOf(nameOf(*a)).has_value(); });
            choice->qualifier = nameOf(styled != ancestors.end() ? **styled : *ancestors.front());
        }
    }
}

std::vector<DanceChoice> computeDanceChoices(const Library& library)
{
    const Index index(library);
    std::unordered_set<std::string> holdsDance;

    struct Holder {
        Ptr<Folder> folder;
        QString dance;
        int songs = 0;
        std::size_t depth = 0;
        std::optional<DanceStyle> style;
    };
    std::vector<Holder> holders;
    std::map<std::pair<QString, DanceStyle>, std::size_t> holderOf;

    for (const auto& folder : library.folders()) {
        const std::optional<QString> dance = canonicalDance(nameOf(*folder));
        if (!dance)
            continue;
        const auto ancestors = index.ancestorsOf(*folder);
        // Recorded before the checks below can skip this folder, so a parent of an empty dance
        // folder still does not appear among the plain choices.
        for (const auto& ancestor : ancestors)
            holdsDance.insert(ancestor->id());
        // A folder inside another of the same dance is already counted in that one's subtree, so
        // it gets no choice of its own.
        const bool inSameDance = std::any_of(ancestors.begin(), ancestors.end(),
                                             [&](const auto& a) { return canonicalDance(nameOf(*a)) == dance; });
        if (inSameDance)
            continue;
        std::unordered_set<std::string> visited;
        const int songs = index.subtree(folder->id(), visited);
        if (songs == 0)
            continue;
        std::optional<DanceStyle> style = danceStyleOf(nameOf(*folder));
        for (auto it = ancestors.begin(); !style && it != ancestors.end(); ++it)
            style = danceStyleOf(nameOf(**it));
        Holder candidate{folder, *dance, songs, ancestors.size(), style};
        // A folder without a style competes with the international ones: an unstyled waltz folder
        // with 40 songs beats an international one with 25, and a single choice remains.
        const auto key = std::make_pair(*dance, style.value_or(DanceStyle::international));
        const auto found = holderOf.find(key);
        if (found == holderOf.end()) {
            holderOf.emplace(key, holders.size());
            holders.push_back(std::move(candidate));
            continue;
        }
        Holder& holder = holders[found->second];
        // More songs win, then the shallower folder, then the name; on a full tie the one met
        // first stays.
        const bool wins = songs > holder.songs || (songs == holder.songs && candidate.depth < holder.depth)
                          || (songs == holder.songs && candidate.depth == holder.depth
                              && nameOf(*folder).toLower() < nameOf(*holder.folder).toLower());
        // Replaced in place, so the positions stored in holderOf stay right; sorting has to wait
        // until the loop is done.
        if (wins)
            holder = std::move(candidate);
    }

    std::stable_sort(holders.begin(), holders.end(), [](const Holder& a, const Holder& b) {
        const Rank ra = rankOf(a.dance, a.style);
        const Rank rb = rankOf(b.dance, b.style);
        if (ra != rb)
            return ra < rb;
        return nameOf(*a.folder).toLower() < nameOf(*b.folder).toLower();
    });
    std::vector<DanceChoice> choices;
    for (const auto& holder : holders)
        choices.push_back({holder.folder, holder.songs, holder.dance, std::nullopt});

    std::vector<DanceChoice> plain;
    for (const auto& folder : library.folders()) {
        // A plain choice is a top-level folder that neither is a dance nor has one anywhere below
        // it.
        if (folder->parentId() || holdsDance.count(folder->id()) || canonicalDance(nameOf(*folder)))
            continue;
        std::unordered_set<std::string> visited;
        const int songs = index.subtree(folder->id(), visited);
        if (songs > 0)
            plain.push_back({folder, songs, std::nullopt, std::nullopt});
    }
    std::stable_sort(plain.begin(), plain.end(), [](const DanceChoice& a, const DanceChoice& b) {
        return nameOf(*a.folder).toLower() < nameOf(*b.folder).toLower();
    });
    choices.insert(choices.end(), plain.begin(), plain.end());
    qualifyDuplicates(choices, index);
    return choices;
}

} // namespace

QString DanceChoice::label() const
{
    const QString name = QString::fromStdString(folder->name());
    return qualifier ? isolatedRun(name) + QStringLiteral(" \u00b7 ") + isolatedRun(*qualifier) : name;
}

namespace {

// The choices made per snapshot, by whichever thread made them.
struct ChoiceCache {
    struct Entry {
        // Weak, so the cache does not keep an old library alive.
        std::weak_ptr<const Library> snapshot;
        DanceChoices choices;
    };
    std::mutex mutex;
    std::map<const Library*, Entry> entries;

    DanceChoices find(const protocol::Ptr<Library>& library)
    {
        std::lock_guard lock(mutex);
        // Expired entries must go before the lookup: a new library may be allocated at the address
        // of a freed one, and the raw pointer key would then return the old library's choices.
        std::erase_if(entries, [](const auto& entry) { return entry.second.snapshot.expired(); });
        const auto found = entries.find(library.get());
        return found != entries.end() ? found->second.choices : nullptr;
    }
    void keep(const protocol::Ptr<Library>& library, const DanceChoices& choices)
    {
        std::lock_guard lock(mutex);
        entries[library.get()] = Entry{library, choices};
    }
};

ChoiceCache& choiceCache()
{
    static ChoiceCache cache;
    return cache;
}

} // namespace

DanceChoices danceChoicesFor(const protocol::Ptr<protocol::Library>& library)
{
    // No library gives an empty list and not null, unlike madeDanceChoices().
    if (!library)
        return std::make_shared<const std::vector<DanceChoice>>();
    if (DanceChoices made = choiceCache().find(library))
        return made;
    // Made outside the lock: a large library takes tens of milliseconds.
    auto choices = std::make_shared<const std::vector<DanceChoice>>(computeDanceChoices(*library));
    choiceCache().keep(library, choices);
    return choices;
}

DanceChoices madeDanceChoices(const protocol::Ptr<protocol::Library>& library)
{
    // Never computes: null means there is no library or its choices are not cached yet.
    return library ? choiceCache().find(library) : nullptr;
}

} // namespace fc
