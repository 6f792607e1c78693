/*
 * Works out how each library folder's cover looks and paints it. FolderArtScope finds the library
 * published nearest above a widget, folderArtIndex returns the index made for that library object,
 * and the index turns a folder into a FolderArtSpec that paintFolderArt draws through the tile
 * cache. An index computes specs on demand and stores them in mutable maps, and a new index takes
 * over what it can from the newest one before replacing it. No lock guards these maps or the
 * registry of indexes, so one thread at a time may use them.
 */
#include "ui/art/folder_art.h"

#include "ui/art/art_colors.h"
#include "ui/art/art_text.h"
#include "ui/art/art_tile_cache.h"
#include "ui/art/generated_art.h"
#include "util/background_release.h"
#include "util/dance/dance_names.h"
#include "util/library/track_ext.h"

#include <QHash>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <numbers>
#include <set>
#include <string_view>
#include <unordered_set>

namespace fc::ui {

using protocol::Folder;
using protocol::Library;
using protocol::Track;

namespace {

QString qs(const std::string& text) { return QString::fromStdString(text); }

// How far the walk up the parents goes before it gives up (the library is expected to be a tree).
constexpr int kMaxAncestorSteps = 64;
// Upper limit on the gradient colours gathered from sub-folders; dancesInside stops as soon as it
// has this many.
constexpr int kMaxInsideHues = 4;
constexpr int kInsideDepth = 2; // children, grandchildren and great-grandchildren

// The given opacity replaces whatever alpha the packed value carries, so the default of 1.0 makes
// the colour fully opaque.
QColor argb(quint32 value, double opacity = 1.0)
{
    QColor c = QColor::fromRgba(value);
    c.setAlphaF(float(opacity));
    return c;
}

} // namespace

// The lookup is exact and case-sensitive, so the caller must pass the result of canonicalDance:
// "waltz" is found, "Waltz" is not. A dance without an entry gives none, and callers then fall
// back to folderArtInitials.
std::optional<QString> danceGlyph(const QString& canonical)
{
    static const QHash<QString, QString> glyphs{
        {QStringLiteral("waltz"), QStringLiteral("W")},          {QStringLiteral("viennese waltz"), QStringLiteral("VW")},
        {QStringLiteral("tango"), QStringLiteral("T")},          {QStringLiteral("argentine tango"), QStringLiteral("AT")},
        {QStringLiteral("foxtrot"), QStringLiteral("F")},        {QStringLiteral("quickstep"), QStringLiteral("Q")},
        {QStringLiteral("cha cha"), QStringLiteral("C")},        {QStringLiteral("samba"), QStringLiteral("S")},
        {QStringLiteral("rumba"), QStringLiteral("R")},          {QStringLiteral("paso doble"), QStringLiteral("P")},
        {QStringLiteral("jive"), QStringLiteral("J")},           {QStringLiteral("east coast swing"), QStringLiteral("SW")},
        {QStringLiteral("west coast swing"), QStringLiteral("WC")}, {QStringLiteral("bolero"), QStringLiteral("B")},
        {QStringLiteral("mambo"), QStringLiteral("M")},          {QStringLiteral("salsa"), QStringLiteral("SA")},
        {QStringLiteral("merengue"), QStringLiteral("ME")},      {QStringLiteral("bachata"), QStringLiteral("BA")},
        {QStringLiteral("hustle"), QStringLiteral("H")},         {QStringLiteral("nightclub two step"), QStringLiteral("NC")},
        {QStringLiteral("polka"), QStringLiteral("PO")},         {QStringLiteral("lindy hop"), QStringLiteral("L")},
        {QStringLiteral("peabody"), QStringLiteral("PB")},
    };
    if (const auto it = glyphs.constFind(canonical); it != glyphs.cend())
        return *it;
    return std::nullopt;
}

// Runs of separators count as one, and empty parts are dropped. "Late Night_Mix" splits into three
// parts and gives "LN", "tango" gives "TA", and "---" leaves no part at all and gives "?".
QString folderArtInitials(const QString& name)
{
    static const QRegularExpression separators(QStringLiteral("[\\s/_-]+"));
    const QStringList parts = name.trimmed().split(separators, Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return QStringLiteral("?");
    if (parts.size() == 1)
        return firstGraphemes(parts[0], 2).toUpper();
    return (firstGraphemes(parts[0], 1) + firstGraphemes(parts[1], 1)).toUpper();
}

// Linear between the two clamped ends, then rounded: 120 BPM gives 60 / 160 * 14 + 6 = 11.25, so
// 11 bars. The clamp also keeps the result at 6 or more, which paintTempoBars relies on when it
// divides by it.
int tempoBarCount(double bpm)
{
    return int(std::lround((std::clamp(bpm, 60.0, 220.0) - 60.0) / 160.0 * 14.0 + 6.0));
}

// ---- spec ---------------------------------------------------------------------------------------

FolderArtSpec FolderArtSpec::fromName(const QString& name)
{
    FolderArtSpec spec;
    // danceHue gets the raw name here, whether or not it names a dance, so there is a hue in
    // either case.
    spec.hues = {danceHue(name)};
    const auto dance = canonicalDance(name);
    const auto glyph = dance ? danceGlyph(*dance) : std::nullopt;
    spec.glyph = glyph ? *glyph : folderArtInitials(name);
    spec.seed = stableArtHash(name);
    // Any count above zero selects the full colours. Since bpm stays unset, no bars are drawn.
    spec.trackCount = 1;
    return spec;
}

FolderArtSpec FolderArtSpec::withCustom(bool pending, std::optional<std::int64_t> hue, std::optional<QString> image,
                                        std::optional<QString> text) const
{
    // Works on a copy, so the cached automatic spec stays as it was. Seed, tempo and song count
    // pass through unchanged.
    FolderArtSpec out = *this;
    // Tests for presence rather than value: a user hue of 0 is a real choice and replaces the
    // automatic hues.
    if (hue)
        out.hues = {double(*hue)};
    const QString trimmed = text ? text->trimmed() : QString();
    if (!trimmed.isEmpty())
        out.glyph = trimmed;
    out.imageUrl = std::move(image);
    out.aiPending = pending;
    return out;
}

// ---- index --------------------------------------------------------------------------------------

FolderArtIndex::FolderArtIndex(const Library& library, const FolderArtIndex* previous)
    : m_keepFolders(library.folders())
{
    // m_children holds plain pointers, which stay valid because m_keepFolders owns the records for
    // the life of the index. Top-level folders are filed under the empty parent key. With a
    // duplicate id both records enter the child lists, while m_folders keeps one.
    for (const auto& f : m_keepFolders) {
        if (!f)
            continue;
        m_folders[f->id()] = f; // of two records with one id, the later is the one shown
        m_children[f->parentId()].push_back(f.get());
    }
    if (previous && *previous->m_keepSongs == library.tracks()) {
        m_keepSongs = previous->m_keepSongs; // the same records: the same lists
        m_songs = previous->m_songs;
    } else {
        // The list is put behind a shared pointer so that the next index can share it. It owns the
        // tracks that the lists in m_songs point to, so the two members must be handed on
        // together.
        m_keepSongs = std::make_shared<const protocol::PtrList<Track>>(library.tracks());
        auto songs = std::make_shared<SongsByFolder>();
        for (const auto& t : *m_keepSongs) {
            if (t)
                (*songs)[t->folderId()].push_back(t.get());
        }
        m_songs = std::move(songs);
    }
    // Comes last because carryOver compares m_songs with the previous index's and walks m_folders
    // and m_children, which must be complete by then.
    if (previous)
        carryOver(*previous);
}

// Keyed by record address, which cannot be reused while this index holds the record. A name that
// is no dance is stored as well, so it is not looked up again. The returned reference survives
// later insertions, as unordered_map does not move its elements.
const std::optional<QString>& FolderArtIndex::danceOf(const Folder& f) const
{
    if (const auto it = m_dances.find(&f); it != m_dances.end())
        return it->second;
    return m_dances.emplace(&f, canonicalDance(qs(f.name()))).first->second;
}

void FolderArtIndex::carryOver(const FolderArtIndex& previous)
{
    // The subtrees and the art hang on the tree: the same songs and the same folders in the same
    // order under the same parents. A folder's art reads its own record, the names of the folders
    // above it and of those below it, and the songs below it; it is kept when no changed record is
    // among those folders.
    // A dance name belongs to a record: kept for each record of this library the previous index
    // read (only those, so no entry outlives its record).
    for (const auto& f : m_keepFolders) {
        if (!f)
            continue;
        if (const auto it = previous.m_dances.find(f.get()); it != previous.m_dances.end())
            m_dances.emplace(it->first, it->second);
    }
    // Compares the shared pointers, not the contents: they are equal when the constructor took
    // over the previous song lists. Any change to the songs therefore ends the carry-over here,
    // with just the dance names kept.
    if (m_songs != previous.m_songs || m_keepFolders.size() != previous.m_keepFolders.size())
        return;
    std::vector<const Folder*> changed;
    // Compares the two lists position by position. A renamed or recoloured folder keeps its id and
    // parent and is noted as changed; a moved, reordered or replaced one fails the test below, and
    // no subtree or art is taken over.
    for (std::size_t i = 0; i < m_keepFolders.size(); ++i) {
        const auto& now = m_keepFolders[i];
        const auto& before = previous.m_keepFolders[i];
        if (now == before)
            continue;
        if (!now || !before || now->id() != before->id() || now->parentId() != before->parentId())
            return;
        changed.push_back(now.get());
    }
    // When the previous index worked out no song list of its own, its kept map is shared as it
    // stands. Otherwise a merged copy is made, because other indexes may be reading the old map.
    // The copy is cheap: the entries are shared pointers to the lists.
    if (previous.m_subtrees.empty()) {
        m_keptSubtrees = previous.m_keptSubtrees;
    } else {
        auto kept = previous.m_keptSubtrees ? std::make_shared<Subtrees>(*previous.m_keptSubtrees) : std::make_shared<Subtrees>();
        kept->insert(previous.m_subtrees.begin(), previous.m_subtrees.end());
        m_keptSubtrees = std::move(kept);
    }
    // The ids walked are the records' own (this index holds the records).
    std::unordered_set<std::string_view> touched;
    // Marks the folders whose art may depend on this record. Those above may take its dance as one
    // of their inside hues, and those below may take their hue from it. If B lies under A, with C
    // inside B and D beside B, renaming B marks A, B and C, and D keeps its art.
    for (const Folder* f : changed) {
        // Up the parents (a loop ends where it comes back), then everything below.
        const Id* at = &f->id();
        std::unordered_set<std::string_view> above;
        // Step 0 is the changed folder itself, so the "<=" lets the walk reach 64 parents, as many
        // as danceAncestor looks at from below.
        for (int step = 0; step <= kMaxAncestorSteps && at && above.insert(*at).second; ++step) {
            touched.insert(*at);
            const Folder* record = folder(*at);
            at = record && record->parentId() ? &*record->parentId() : nullptr;
        }
        std::vector<const Id*> below{&f->id()};
        std::unordered_set<std::string_view> walked;
        while (!below.empty()) {
            const Id* id = below.back();
            below.pop_back();
            // A folder already walked is skipped, which ends the loop when parent links form a
            // cycle.
            if (!walked.insert(*id).second)
                continue;
            touched.insert(*id);
            if (const auto it = m_children.find(*id); it != m_children.end()) {
                for (const Folder* child : it->second)
                    below.push_back(&child->id());
            }
        }
    }
    // Both caches are filtered by the same set, since a finished spec in m_specs is built on the
    // automatic one. What is dropped here is computed again when next asked for.
    for (const auto& [id, spec] : previous.m_autoSpecs) {
        if (!touched.contains(id))
            m_autoSpecs.emplace(id, spec);
    }
    for (const auto& [id, spec] : previous.m_specs) {
        if (!touched.contains(id))
            m_specs.emplace(id, spec);
    }
}

const Folder* FolderArtIndex::folder(const Id& id) const
{
    const auto it = m_folders.find(id);
    return it == m_folders.end() ? nullptr : it->second.get();
}

// Starts at the parent, so the folder's own name is not considered, and returns the nearest dance
// by its canonical name. A parent id with no record ends the search with none, and the step limit
// ends it if the links run in a circle.
std::optional<QString> FolderArtIndex::danceAncestor(const Folder& start) const
{
    std::optional<Id> parent = start.parentId();
    for (int step = 0; step < kMaxAncestorSteps && parent; ++step) {
        const Folder* above = folder(*parent);
        if (!above)
            return std::nullopt;
        if (const auto dance = danceOf(*above))
            return dance;
        parent = above->parentId();
    }
    return std::nullopt;
}

// Gathers the hues of distinct dances, nearest level first within a branch. With children Waltz,
// Party and Tango in that order, and Waltz and Samba inside Party, the result is the hues of
// waltz, tango and samba: the second waltz is already in `seen`.
QList<double> FolderArtIndex::dancesInside(const Id& id) const
{
    std::set<QString> seen;
    QList<double> hues;
    // Each level is scanned whole before any sub-folder's own sub-folders; three levels at most,
    // so a parent-link cycle cannot keep the scan going.
    std::function<void(const Id&, int)> walk = [&](const Id& at, int depth) {
        const auto it = m_children.find(at);
        if (it == m_children.end())
            return;
        // Sorts a copy, because subtree needs m_children in library order. The stable sort keeps
        // that order between folders with equal sortOrder, so the gradient does not vary from run
        // to run.
        std::vector<const Folder*> children = it->second;
        std::stable_sort(children.begin(), children.end(),
                         [](const Folder* a, const Folder* b) { return a->sortOrder() < b->sortOrder(); });
        for (const Folder* child : children) {
            if (hues.size() >= kMaxInsideHues)
                return;
            if (const auto dance = danceOf(*child); dance && seen.insert(*dance).second)
                hues.append(danceHue(*dance));
        }
        if (depth < kInsideDepth) {
            for (const Folder* child : children) {
                if (hues.size() >= kMaxInsideHues)
                    return;
                walk(child->id(), depth + 1);
            }
        }
    };
    walk(id, 0);
    return hues;
}

// Looks first in the lists this index made, then in those taken over, and walks the tree if
// neither has the folder. An empty result is cached too. The reference stays valid as long as the
// index does, because the map holds the list by shared pointer.
const std::vector<const Track*>& FolderArtIndex::subtree(const Id& id) const
{
    if (const auto it = m_subtrees.find(id); it != m_subtrees.end())
        return *it->second;
    if (m_keptSubtrees) {
        if (const auto it = m_keptSubtrees->find(id); it != m_keptSubtrees->end())
            return *it->second;
    }
    // Songs of the folder, then each child's subtree in library order. The parent links come from
    // the server and may form a cycle, so the walk remembers the folders it has entered and runs on
    // its own stack rather than the call stack.
    std::vector<const Track*> songs;
    std::unordered_set<Id> visited;
    std::vector<const Id*> stack{&id};
    while (!stack.empty()) {
        // Refers to the id inside the record, not to the stack slot, so it remains valid after the
        // pop and the later pushes.
        const Id& at = *stack.back();
        stack.pop_back();
        if (!visited.insert(at).second)
            continue;
        // Songs with no folder are filed under the empty key and are not reached from here.
        if (const auto it = m_songs->find(at); it != m_songs->end())
            songs.insert(songs.end(), it->second.begin(), it->second.end());
        if (const auto it = m_children.find(at); it != m_children.end()) {
            // Pushed in reverse so that the first child is popped first: for children A and B the
            // stack receives B, then A, and everything below A is listed before B.
            for (auto child = it->second.rbegin(); child != it->second.rend(); ++child)
                stack.push_back(&(*child)->id());
        }
    }
    return *m_subtrees.emplace(id, std::make_shared<const std::vector<const Track*>>(std::move(songs))).first->second;
}

// Picks the hue from the closest source: the folder's own dance, then a dance folder above, then
// the dances inside, and last the plain name. Besides returning the spec it fills m_dances and
// m_subtrees.
FolderArtSpec FolderArtIndex::compute(const Folder& f) const
{
    const QString name = qs(f.name());
    const auto dance = danceOf(f);
    FolderArtSpec spec;
    // The id is part of the seed so that folders sharing a name still differ in highlight and bar
    // pattern.
    spec.seed = stableArtHash(name + QLatin1Char('/') + qs(f.id()));
    if (dance) {
        spec.hues = {danceHue(*dance)};
    } else if (const auto ancestor = danceAncestor(f)) {
        // Shifts the inherited hue by -12 to +12 so that sibling folders can be told apart: a seed
        // of 30 gives 30 % 25 - 12 = -7. The remainder is made a double first, since an unsigned
        // subtraction would wrap below zero.
        spec.hues = {danceHue(*ancestor) + (double(spec.seed % 25u) - 12.0)};
    } else {
        spec.hues = dancesInside(f.id());
        if (spec.hues.isEmpty())
            spec.hues = {danceHue(name)};
    }
    const auto glyph = dance ? danceGlyph(*dance) : std::nullopt;
    spec.glyph = glyph ? *glyph : folderArtInitials(name);
    const auto& songs = subtree(f.id());
    spec.trackCount = int(songs.size());
    // A target tempo set on the folder wins over the songs. Without one the median is used, which
    // a few very slow or fast songs hardly move.
    if (f.targetBpm()) {
        spec.bpm = f.targetBpm();
    } else {
        std::vector<double> tempos;
        for (const Track* t : songs) {
            // Songs with no tempo or one of zero or less are left out, so they do not drag the
            // median down.
            if (const auto bpm = TrackCommon::sourceBpm(*t); bpm && *bpm > 0)
                tempos.push_back(*bpm);
        }
        if (!tempos.empty()) {
            // An even count takes the upper middle value.
            const auto middle = tempos.begin() + std::ptrdiff_t(tempos.size() / 2);
            // Puts just the middle element in its sorted place, which is cheaper than a full sort.
            // For 120, 90, 128 and 100 the middle index is 2 and the result is 120. The rest of
            // the order is of no use here.
            std::nth_element(tempos.begin(), middle, tempos.end());
            spec.bpm = *middle;
        }
    }
    return spec;
}

std::optional<FolderArtSpec> FolderArtIndex::autoSpecFor(const QString& folderId) const
{
    const Id id = folderId.toStdString();
    if (const auto it = m_autoSpecs.find(id); it != m_autoSpecs.end())
        return it->second;
    const Folder* f = folder(id);
    if (!f)
        return std::nullopt;
    // An unknown id has returned by now, so the cache holds entries for real folders alone.
    return m_autoSpecs.emplace(id, compute(*f)).first->second;
}

std::optional<FolderArtSpec> FolderArtIndex::specFor(const QString& folderId) const
{
    const Id id = folderId.toStdString();
    if (const auto it = m_specs.find(id); it != m_specs.end())
        return it->second;
    const Folder* f = folder(id);
    if (!f)
        return std::nullopt;
    const auto text = f->artText() ? std::optional(qs(*f->artText())) : std::nullopt;
    const auto image = f->artImageUrl() ? std::optional(qs(*f->artImageUrl())) : std::nullopt;
    const bool pending = f->artAi() == protocol::FolderArtAi::pending;
    // autoSpecFor can be dereferenced without a test because the folder was found above. The call
    // also caches the automatic spec, so both versions are ready afterwards.
    return m_specs.emplace(id, autoSpecFor(folderId)->withCustom(pending, f->artHue(), image, text)).first->second;
}

std::optional<QString> FolderArtIndex::colorSeedFor(const std::optional<QString>& folderId) const
{
    if (!folderId)
        return std::nullopt;
    const Folder* f = folder(folderId->toStdString());
    if (!f)
        return std::nullopt;
    const QString name = qs(f->name());
    // Returns the name as the user wrote it, while the ancestor case below returns the canonical
    // dance name.
    if (danceOf(*f))
        return name;
    if (const auto ancestor = danceAncestor(*f))
        return ancestor;
    return name;
}

namespace {

// One index per library object, dropped once the object is gone. The weak pointer tells a live
// object from a new one that happens to reuse a freed address. The newest index stays alive to hand
// its work to the next value of its library; it holds the records it was made from, so comparing
// with it is safe after that library value is gone.
struct ArtIndexes {
    struct Entry {
        std::weak_ptr<const Library> library;
        std::shared_ptr<const FolderArtIndex> index;
    };
    std::map<const Library*, Entry> byLibrary;
    std::shared_ptr<const FolderArtIndex> newest;

    // An expired entry locks to null, which differs from the non-null library asked for, so a
    // stale index is not handed out.
    std::shared_ptr<const FolderArtIndex> find(const protocol::Ptr<Library>& library) const
    {
        const auto it = byLibrary.find(library.get());
        return it != byLibrary.end() && it->second.library.lock() == library ? it->second.index : nullptr;
    }
    void add(const protocol::Ptr<Library>& library, std::shared_ptr<const FolderArtIndex> index)
    {
        // An index holds thousands of blocks: the ones of values gone are freed on a worker.
        for (auto it = byLibrary.begin(); it != byLibrary.end();) {
            // The index is moved out before the entry is erased, so that erasing does not free it
            // on this thread.
            if (it->second.library.expired()) {
                releaseInBackground(std::move(it->second.index));
                it = byLibrary.erase(it);
            } else {
                ++it;
            }
        }
        byLibrary[library.get()] = Entry{library, index};
        // The entry above took its own copy before `index` is moved here. If the former newest
        // index still belongs to a live library, its entry keeps it alive and this gives up one
        // owner.
        releaseInBackground(std::exchange(newest, std::move(index)));
    }
};

ArtIndexes& artIndexes()
{
    static ArtIndexes indexes;
    return indexes;
}

} // namespace

// The first request for a library object builds its index on the calling thread; later ones find
// it in the registry. A null library gives null.
std::shared_ptr<const FolderArtIndex> folderArtIndex(const protocol::Ptr<Library>& library)
{
    if (!library)
        return nullptr;
    ArtIndexes& indexes = artIndexes();
    if (auto held = indexes.find(library))
        return held;
    // The previous index is read during construction only, so a plain pointer is enough. The build
    // must come before add, which lets go of the old newest index.
    auto index = std::make_shared<const FolderArtIndex>(*library, indexes.newest.get());
    indexes.add(library, index);
    return index;
}

void adoptFolderArtIndex(const protocol::Ptr<Library>& library, std::shared_ptr<const FolderArtIndex> index)
{
    ArtIndexes& indexes = artIndexes();
    // An index already registered stays in place, along with the art it has cached. Otherwise the
    // adopted one also becomes the newest and serves as the source for the next library value.
    if (library && index && !indexes.find(library))
        indexes.add(library, std::move(index));
    else
        releaseInBackground(std::move(index)); // one made meanwhile serves the value: a large index is freed off this thread
}

// ---- scope --------------------------------------------------------------------------------------

FolderArtScope::FolderArtScope(QWidget* host)
    : QObject(host)
    , m_host(host)
{
}

// Compares object identity: a new library object counts as a change even if its contents are
// equal. The member is set before the signal, so a slot that reads library() sees the new one.
void FolderArtScope::setLibrary(protocol::Ptr<Library> library)
{
    if (library == m_library)
        return;
    m_library = std::move(library);
    if (m_host)
        m_host->update();
    emit changed();
}

// Compares the text, so setting the same address again causes no repaint. No address and an empty
// one count as different values.
void FolderArtScope::setHttpBase(std::optional<QString> httpBase)
{
    if (httpBase == m_httpBase)
        return;
    m_httpBase = std::move(httpBase);
    if (m_host)
        m_host->update();
    emit changed();
}

FolderArtScope* FolderArtScope::of(const QWidget* context)
{
    // Begins with the context itself, so a scope on an inner widget hides one further out. Direct
    // children alone are searched; otherwise a scope belonging to some nested widget could be
    // taken for an ancestor's.
    for (const QWidget* w = context; w; w = w->parentWidget()) {
        if (auto* scope = w->findChild<FolderArtScope*>(QString(), Qt::FindDirectChildrenOnly))
            return scope;
    }
    return nullptr;
}

std::optional<FolderArtSpec> FolderArtScope::specOf(const QWidget* context, const QString& folderId)
{
    const FolderArtScope* scope = of(context);
    if (!scope || !scope->m_library)
        return std::nullopt;
    // The library was checked above, so the index is not null. The first lookup after a library
    // change pays for building it.
    return folderArtIndex(scope->m_library)->specFor(folderId);
}

std::optional<QString> FolderArtScope::colorSeedOf(const QWidget* context, const std::optional<QString>& folderId)
{
    const FolderArtScope* scope = of(context);
    if (!scope || !scope->m_library)
        return std::nullopt;
    return folderArtIndex(scope->m_library)->colorSeedFor(folderId);
}

std::optional<QString> FolderArtScope::httpBaseOf(const QWidget* context)
{
    const FolderArtScope* scope = of(context);
    return scope ? scope->m_httpBase : std::nullopt;
}

// ---- painting -----------------------------------------------------------------------------------

void paintTempoBars(QPainter& painter, const QRectF& box, double bpm, quint32 seed)
{
    // The smaller side decides both the cut-off and the margin, so a long narrow tile is treated
    // by its narrow side.
    const double w = box.width(), h = box.height(), s = std::min(w, h);
    if (s < 56)
        return;
    // The width inside the margins is split into n equal columns, with each bar centred in its
    // column and 46% as wide. On a 200 px square at 120 BPM there are 11 columns: m = 24, q =
    // 13.82, b = 6.36 and e = 3.73, so the first bar starts at 27.73 and the last ends the same
    // distance from the right edge.
    const int n = tempoBarCount(bpm);
    const double m = 0.12 * s;
    const double q = (w - 2 * m) / n;
    const double b = 0.46 * q;
    const double e = (q - b) / 2;
    // Turns the seed into a phase from 0 to 6.27, nearly a full turn, so folders with the same
    // tempo get different outlines. The same seed gives the same bars on each repaint.
    const double p = double(seed % 628u) / 100.0;
    const double p2 = 1.7 * p;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, qRound(0.2 * 255)));
    const double bottom = box.top() + h - 0.9 * m;
    for (int i = 0; i < n; ++i) {
        const double t = double(i) / double(std::max(n - 1, 1)) * std::numbers::pi;
        // Two sine waves of different frequency give an uneven outline. Their sum lies between 0
        // and 1, and the floor of 0.12 keeps the lowest bars visible.
        const double g = std::clamp(0.5 + 0.32 * std::sin(2.2 * t + p) + 0.18 * std::sin(7.3 * t + p2), 0.12, 1.0);
        // Bars reach at most 24% of the tile height and are at least as tall as they are wide,
        // which the rounded ends need. On the 200 px tile the floor gives 0.24 * 200 * 0.12 =
        // 5.76, less than b, so that bar becomes a dot 6.36 px across.
        const double k = std::max(b, 0.24 * h * g);
        const double left = box.left() + i * q + m + e;
        painter.drawRoundedRect(QRectF(left, bottom - k, b, k), b / 2, b / 2);
    }
    painter.restore();
}

// Longer glyphs get a wider box, in steps at one, two, up to five and more than five characters;
// more than eight also get a taller one, to hold two lines.
QRectF folderGlyphBox(const QRectF& box, const QString& glyph)
{
    const int chars = graphemeCount(glyph);
    double fw = 0.76;
    if (chars == 1)
        fw = 0.4;
    else if (chars == 2)
        fw = 0.6;
    else if (chars > 5)
        fw = 0.84;
    const double fh = chars > 8 ? 0.5 : 0.38;
    const double bw = box.width() * fw, bh = box.height() * fh;
    // Placed as an alignment: the box's own point at (-0.76, -0.2) lies on the tile's.
    const double x = (box.width() - bw) * (1 - 0.76) / 2, y = (box.height() - bh) * (1 - 0.2) / 2;
    return {box.left() + x, box.top() + y, bw, bh};
}

namespace {

// Paints from back to front: gradient, highlight, shade, bars, glyph. The shade comes before the
// bars and the glyph so that it does not darken them.
void paintFolderArtLayers(QPainter& painter, const QRectF& box, const FolderArtSpec& spec)
{
    const bool filled = spec.trackCount > 0;
    const double c = filled ? 56 : 6;
    const double s = std::min(box.width(), box.height());
    // Falls back to hue 0, so hues[0] can be read below even for a default-made spec.
    const QList<double> hues = spec.hues.isEmpty() ? QList<double>{0} : spec.hues;
    painter.save();

    QLinearGradient base(box.topLeft(), box.bottomRight());
    if (hues.size() == 1) {
        base.setColorAt(0, argb(artColor(hues[0], c, 38)));
        base.setColorAt(1, argb(artColor(hues[0] + 22, c, 12)));
    } else {
        // Spreads the hues evenly from corner to corner: three of them sit at 0, 0.5 and 1. At
        // least two are present here, so the divisor is not zero.
        for (int i = 0; i < hues.size(); ++i)
            base.setColorAt(double(i) / double(hues.size() - 1), argb(artColor(hues[i], c, 36)));
    }
    fillInBands(painter, box, base);

    const quint32 highlight = artColor(hues[0] - 8, filled ? 64 : 8, 66);
    // The seed picks one of 7 horizontal and 4 vertical positions. Seed 1000 gives 31 % 7 = 3, so
    // 3 * 0.12 - 0.9 = -0.54, and 1 * 0.1 - 0.95 = -0.85.
    QRadialGradient glow(boxPoint(box, double((spec.seed >> 5) % 7u) * 0.12 - 0.9,
                                  double((spec.seed >> 9) & 3u) * 0.1 - 0.95),
                         s);
    glow.setColorAt(0, argb(highlight, 0.5));
    glow.setColorAt(1, argb(highlight, 0));
    fillInBands(painter, box, glow);

    QLinearGradient shade(box.topLeft(), box.bottomLeft());
    shade.setColorAt(0, QColor(0, 0, 0, 0));
    shade.setColorAt(1, QColor(0, 0, 0, qRound(0.35 * 255)));
    fillInBands(painter, box, shade);

    // A folder with a target tempo but no songs has a bpm and still gets no bars.
    if (spec.bpm && filled)
        paintTempoBars(painter, box, *spec.bpm, spec.seed);

    if (!spec.glyph.isEmpty()) {
        const int chars = graphemeCount(spec.glyph);
        FittedText text;
        text.text = spec.glyph;
        text.font = QFont(QStringLiteral("Inter"));
        text.font.setPixelSize(64);
        text.font.setWeight(QFont::ExtraBold);
        text.font.setLetterSpacing(QFont::AbsoluteSpacing, chars <= 2 ? -2.5 : -1.5);
        text.lineHeight = 64;
        // The same limit of eight characters makes folderGlyphBox return its taller box; change
        // both together.
        if (chars > 8) {
            text.maxLines = 2;
            text.wrapWidth = 300;
        }
        text.color = QColor(255, 255, 255, qRound((filled ? 0.94 : 0.5) * 255));
        text.shadowColor = QColor(0, 0, 0, qRound(0.28 * 255));
        text.shadowBlur = 18;
        paintFittedText(painter, folderGlyphBox(box, spec.glyph), text, true);
    }
    painter.restore();
}

} // namespace

QColor folderArtStandIn(const FolderArtSpec& spec)
{
    const double hue = spec.hues.isEmpty() ? 0 : spec.hues[0];
    return argb(artColor(hue, spec.trackCount > 0 ? 56 : 6, 26));
}

// Whatever paintFolderArtLayers reads must be in the key, or two different covers would share one
// tile. The song count enters as 1 or 0 because painting asks just whether there are songs, so
// adding a song to a filled folder keeps its tile if the tempo stays the same.
void paintFolderArt(QPainter& painter, const QRectF& box, const FolderArtSpec& spec)
{
    // Only what the picture depends on goes into the key (not the picture address or the badge).
    QString key = QStringLiteral("folder\x1f") + spec.glyph + QLatin1Char('\x1f') + QString::number(spec.seed)
                  + QLatin1Char('\x1f') + (spec.trackCount > 0 ? QLatin1Char('1') : QLatin1Char('0')) + QLatin1Char('\x1f')
                  + (spec.bpm ? QString::number(*spec.bpm, 'g', 17) : QString());
    // Seventeen significant digits tell any two different doubles apart. The hues come last
    // because their number varies.
    for (const double hue : spec.hues)
        key += QLatin1Char('\x1f') + QString::number(hue, 'g', 17);
    // The lambda borrows `spec` by reference, so it must not be run after this call has returned.
    paintCachedTile(painter, box, key, [&spec](QPainter& p, const QRectF& b) { paintFolderArtLayers(p, b, spec); });
}

FolderArt::FolderArt(FolderArtSpec spec, QWidget* parent)
    : QWidget(parent)
    , m_spec(std::move(spec))
{
}

// Compares the whole spec, so a change of picture address or pending flag also schedules a
// repaint, though neither alters what paintEvent draws.
void FolderArt::setSpec(FolderArtSpec spec)
{
    if (spec == m_spec)
        return;
    m_spec = std::move(spec);
    update();
}

void FolderArt::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintFolderArt(painter, QRectF(rect()), m_spec);
}

} // namespace fc::ui
