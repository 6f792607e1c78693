// Dance choices of a library and the queue rules of play next, arrivals, idleness and keep-playing
// socials, from tables of cases.
#include "util/dance/dance_choices.h"
#include "util/dance/dance_queue_rules.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <memory>

using namespace fc;
using namespace fc::protocol;

namespace {

// All items share the same addedAt, so only their position in the list can order them. The `by`
// argument matters just to the arrival test, which filters on who added an item.
Ptr<QueueItem> item(const std::string& id, const std::string& by = "u")
{
    return std::make_shared<const QueueItem>(QueueItem::Fields{.id = id, .addedByUserId = by, .addedAt = 0, .kind = QueueItemKind::track});
}

QueueList queueOf(std::initializer_list<const char*> ids)
{
    QueueList out;
    for (const char* id : ids)
        out.push_back(item(id));
    return out;
}

// Without a parent id the folder is at the top level. The parent may be an id whose folder is
// created later or not at all; the loop case below relies on this.
Ptr<Folder> folder(const std::string& id, const std::string& name, std::optional<std::string> parentId = std::nullopt)
{
    return std::make_shared<const Folder>(Folder::Fields{.id = id, .userId = "u", .parentId = std::move(parentId), .name = name});
}

// `songs` songs directly in folder `folderId`.
void addSongs(PtrList<Track>& tracks, const std::string& folderId, int songs)
{
    // Track ids are built from the folder id and a running number, such as "w-0" and "w-1". They
    // stay unique as long as a folder is listed once in the song counts.
    for (int i = 0; i < songs; ++i) {
        tracks.push_back(std::make_shared<const UploadTrack>(UploadTrack::Fields{
            .id = folderId + "-" + std::to_string(i), .userId = "u", .folderId = folderId, .blobSha = "0", .title = "t"}));
    }
}

// The pairs hold a folder id and the number of songs directly in it. A folder without a pair has
// no songs of its own, so totals that include subfolders must come from the code under test.
Ptr<Library> libraryOf(PtrList<Folder> folders, const std::vector<std::pair<std::string, int>>& songs)
{
    PtrList<Track> tracks;
    for (const auto& [id, count] : songs)
        addSongs(tracks, id, count);
    return std::make_shared<const Library>(Library({.userId = "u", .folders = std::move(folders), .tracks = std::move(tracks)}));
}

// Flattens the choices to strings such as "Waltz 7", label first and then song count. The order is
// kept, so comparing the lists checks sorting, naming and counting together.
QStringList labels(const DanceChoices& choices)
{
    QStringList out;
    for (const auto& choice : *choices)
        out << choice.label() + QStringLiteral(" ") + QString::number(choice.songCount);
    return out;
}

// The index counts positions after the item has been taken out of the queue. In A B C D N with B
// active, N goes to 2. In N A B with B active, taking N out leaves A B, so the place after B is 2,
// not 3. If no active item remains, the target is the top, 0; this also holds when the item is the
// active one, since taking it out removes the place to follow.
TEST(PlayNextIndex, MovesRightAfterTheActiveItemOrToTheTop)
{
    struct Case {
        const char* name;
        QueueList queue;
        std::optional<std::string> active;
        std::string item;
        // No value means there is nothing to move: the item already stands at its target or is not
        // in the queue.
        std::optional<int> expected;
    };
    const Case cases[] = {
        {"appended after C and D", queueOf({"A", "B", "C", "D", "N"}), "B", "N", 2},
        {"already right after the active item", queueOf({"A", "B", "N", "C"}), "B", "N", std::nullopt},
        {"no active item", queueOf({"A", "N"}), std::nullopt, "N", 0},
        {"no active item, already first", queueOf({"N", "A"}), std::nullopt, "N", std::nullopt},
        {"active item gone", queueOf({"A", "N"}), "X", "N", 0},
        {"item missing", queueOf({"A", "B"}), "A", "N", std::nullopt},
        {"the active item itself", queueOf({"A", "B", "C"}), "B", "B", 0},
        {"item before the active one", queueOf({"N", "A", "B"}), "B", "N", 2},
        {"active item last", queueOf({"A", "N", "B"}), "B", "N", 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(playNextIndex(c.queue, c.active, c.item), c.expected) << c.name;
}

// Here the item follows a given song, the anchor, and not whatever is playing. In A B C N with
// anchor A the target is 1, whether A or B plays now. An item that has itself become the active
// one stays where it is, however far it is from its anchor.
TEST(PlaceAfterIndex, FollowsTheSongItWasAddedAfterAndNeverMovesWhatPlays)
{
    struct Case {
        const char* name;
        QueueList queue;
        std::optional<std::string> active;
        // An empty anchor and an anchor that has left the queue are different cases. Empty means
        // the item was added while nothing played, so it goes to the top, or right after the
        // active song if one has started since. An anchor no longer queued gives no move at all.
        std::optional<std::string> anchor;
        std::string item;
        std::optional<int> expected;
    };
    const Case cases[] = {
        {"appended while its song plays", queueOf({"A", "B", "C", "N"}), "A", "A", "N", 1},
        {"appended while the next song plays", queueOf({"A", "B", "C", "N"}), "B", "A", "N", 1},
        {"already right after its song", queueOf({"A", "N", "B", "C"}), "C", "A", "N", std::nullopt},
        {"the room moved on to it", queueOf({"A", "B", "C", "N"}), "N", "C", "N", std::nullopt},
        {"the room moved on to it far from its song", queueOf({"A", "B", "N", "C"}), "N", "C", "N", std::nullopt},
        {"its song left the queue", queueOf({"A", "C", "N"}), "A", "B", "N", std::nullopt},
        {"added after nothing", queueOf({"A", "B", "N"}), std::nullopt, std::nullopt, "N", 0},
        {"added after nothing, a song started since", queueOf({"A", "B", "N"}), "A", std::nullopt, "N", 1},
        {"item missing", queueOf({"A", "B"}), "A", "A", "N", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(placeAfterIndex(c.queue, c.active, c.anchor, c.item), c.expected) << c.name;
}

// An item has arrived if its id is not among the known ones and the predicate accepts it. C is
// unknown too, but it was added by bob, so the first answer is D and not C.
TEST(ArrivedItemId, FirstUnknownItemInQueueOrderThatPassesTheTest)
{
    QueueList queue = queueOf({"A", "B"});
    queue.push_back(item("C", "bob"));
    queue.push_back(item("D", "alice"));
    queue.push_back(item("E", "alice"));
    const auto byAlice = [](const QueueItem& i) { return i.addedByUserId() == "alice"; };
    EXPECT_EQ(arrivedItemId(queue, {"A", "B"}, byAlice), "D");
    // With D known the search goes on to E, so a caller that adds each answer to its known ids
    // gets the arrivals one by one.
    EXPECT_EQ(arrivedItemId(queue, {"A", "B", "D"}, byAlice), "E");
    EXPECT_EQ(arrivedItemId(queue, {"A", "B", "C", "D", "E"}, byAlice), std::nullopt);
    EXPECT_EQ(arrivedItemId({}, {}, byAlice), std::nullopt);
}

// Without an active item that is really in the queue the room is idle, even if the playing flag is
// set. Otherwise it must be neither playing nor loading and stand near the end: 199'500 of 200'000
// counts, the middle does not.
TEST(RoomIsIdleForDance, OnlyWithoutAnActiveSongOrAtTheEndOfAStoppedOne)
{
    const QueueList queue = queueOf({"A"});
    struct Case {
        const char* name;
        std::optional<std::string> active;
        // Without a known duration the end cannot be placed, so the room is not idle. The same
        // goes for 0, where position 0 would otherwise pass as the end before the song has begun.
        std::optional<double> duration;
        bool loading;
        bool playing;
        double position;
        bool idle;
    };
    const Case cases[] = {
        {"no active item", std::nullopt, 200'000, false, true, 0, true},
        {"active item not queued", "X", 200'000, false, true, 0, true},
        {"paused half a second before the end", "A", 200'000, false, false, 199'500, true},
        {"paused in the middle", "A", 200'000, false, false, 100'000, false},
        {"playing at the very end", "A", 200'000, false, true, 200'000, false},
        {"loading at the end", "A", 200'000, true, false, 200'000, false},
        {"duration unknown", "A", std::nullopt, false, false, 200'000, false},
        {"duration 0", "A", 0, false, false, 0, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(roomIsIdleForDance(c.active, c.duration, c.loading, c.playing, c.position, queue), c.idle) << c.name;
}

// The slot id comes from the label, so two slots of one social differ as long as their labels do.
// The template id is fixed to "so", the id the tests give their socials.
Ptr<SocialSlot> slot(const std::string& label, Ptr<RoundSlotSource> source)
{
    return std::make_shared<const SocialSlot>(
        SocialSlot::Fields{.id = "s-" + label, .templateId = "so", .position = 1, .label = label, .source = std::move(source), .createdAt = 0});
}

SocialTemplate social(const std::string& id, const std::string& name, PtrList<SocialSlot> slotList)
{
    return SocialTemplate({.id = id, .userId = "u", .name = name, .sortOrder = 1, .slotList = std::move(slotList), .createdAt = 0, .updatedAt = 0});
}

// Stands in for the naming function that callers pass to the rules. A social is recognised by
// comparing its name with this function's result for the label of its slot, so both sides must use
// the same wording.
QString keepPlaying(const QString& label)
{
    return label + QStringLiteral(" \u00b7 keep playing");
}

// Three conditions must hold together: a single slot, a folder as its source, and a name that
// equals the keep-playing name of the slot's label. Each refusal below breaks one of them, apart
// from the one with "f2".
TEST(KeepPlayingSocial, OneFolderSlotNamedByTheKeepPlayingName)
{
    const auto folderSource = std::make_shared<const RoundSlotSourceFolder>(RoundSlotSourceFolder({.folderId = "f1"}));
    const auto playlistSource = std::make_shared<const RoundSlotSourcePlaylist>(RoundSlotSourcePlaylist({.playlistId = "p1"}));
    const std::string name = "Rumba \u00b7 keep playing";
    EXPECT_TRUE(isKeepPlayingSocial(social("so", name, {slot("Rumba", folderSource)}), keepPlaying));
    // The optional last argument narrows the question to one folder: the same social is accepted
    // for "f1" and refused for "f2".
    EXPECT_TRUE(isKeepPlayingSocial(social("so", name, {slot("Rumba", folderSource)}), keepPlaying, "f1"));
    EXPECT_FALSE(isKeepPlayingSocial(social("so", name, {slot("Rumba", folderSource)}), keepPlaying, "f2"));
    EXPECT_FALSE(isKeepPlayingSocial(social("so", name, {slot("Rumba", folderSource), slot("Jive", folderSource)}), keepPlaying));
    EXPECT_FALSE(isKeepPlayingSocial(social("so", name, {slot("Rumba", playlistSource)}), keepPlaying));
    EXPECT_FALSE(isKeepPlayingSocial(social("so", "Friday", {slot("Rumba", folderSource)}), keepPlaying));

    // The running social: its saved template decides; without one, the labels of its queue entries.
    const ActiveSocial running({.instanceId = "i1", .templateId = "so", .name = name, .startedByUserId = "u", .startedAt = 0});
    // Found through its id, "so", which is the template id of the running social. The queue passed
    // with it is empty, so the answer "Rumba" can only come from the slot of the template.
    const auto saved = std::make_shared<const SocialTemplate>(social("so", name, {slot("Rumba", folderSource)}));
    EXPECT_EQ(keepPlayingDanceOf(running, keepPlaying, {}, {saved}), QStringLiteral("Rumba"));
    const auto other = std::make_shared<const SocialTemplate>(social("so", name, {slot("Rumba", playlistSource)}));
    EXPECT_EQ(keepPlayingDanceOf(running, keepPlaying, {}, {other}), std::nullopt);
    QueueList queue;
    // The blank label must be passed over, and " Rumba " must be trimmed before it is named;
    // untrimmed, the result would differ from the social's name. Both entries carry the instance
    // id of the running social, which ties them to it.
    for (const auto& label : {"  ", " Rumba "}) {
        queue.push_back(std::make_shared<const QueueItem>(QueueItem::Fields{
            .id = std::string("q") + label, .addedByUserId = "u", .addedAt = 0, .kind = QueueItemKind::track, .socialInstanceId = "i1", .socialLabel = label}));
    }
    EXPECT_EQ(keepPlayingDanceOf(running, keepPlaying, queue, {}), QStringLiteral("Rumba"));
    // With a function that returns the label unchanged, "Rumba" does not equal the social's name,
    // so a matching queue entry alone is not enough.
    EXPECT_EQ(keepPlayingDanceOf(running, [](const QString& l) { return l; }, queue, {}), std::nullopt);
}

// Folders of the same dance and style compete and are not added up: 8 and 12 songs give 12. Songs
// in subfolders do count towards the folder above, so Waltz with 3 and Slow Waltz inside it with 4
// give one choice of 7. Ties go to the folder nearer the top, then to the name that sorts first
// with case ignored. The style is added to the label where one dance is offered in two styles. In
// the loop each song is counted once, 2 + 3 = 5.
TEST(DanceChoices, EdgeCases)
{
    struct Case {
        const char* name;
        Ptr<Library> library;
        QStringList expected;
    };
    const Case cases[] = {
        {"empty library", libraryOf({}, {}), {}},
        {"folders without songs", libraryOf({folder("a", "Waltz"), folder("b", "Party")}, {}), {}},
        {"an empty dance folder hides its plain parent too",
         libraryOf({folder("b", "Ballroom"), folder("w", "Waltz", "b")}, {}), {}},
        {"international before american, qualified",
         libraryOf({folder("as", "American Smooth"), folder("aw", "Waltz", "as"), folder("is", "International Standard"),
                    folder("iw", "Waltz", "is")},
                   {{"aw", 20}, {"iw", 20}}),
         {"Waltz \u00b7 International Standard 20", "Waltz \u00b7 American Smooth 20"}},
        {"the larger of two unstyled folders of one dance",
         libraryOf({folder("a", "Waltz"), folder("x", "More"), folder("b", "Slow waltz", "x")}, {{"a", 8}, {"b", 12}}),
         {"Slow waltz 12"}},
        {"equal counts: the one nearer the top",
         libraryOf({folder("x", "More"), folder("b", "Waltz", "x"), folder("a", "Slow waltz")}, {{"a", 12}, {"b", 12}}),
         {"Slow waltz 12"}},
        {"equal depth: the lower-case name first",
         libraryOf({folder("b", "Waltz"), folder("a", "slow Waltz")}, {{"a", 12}, {"b", 12}}), {"slow Waltz 12"}},
        {"a dance inside the same dance is part of it",
         libraryOf({folder("w", "Waltz"), folder("s", "Slow Waltz", "w")}, {{"w", 3}, {"s", 4}}), {"Waltz 7"}},
        {"aliases merge into one dance",
         libraryOf({folder("a", "Cha-Cha-Cha"), folder("b", "Chacha")}, {{"a", 3}, {"b", 5}}), {"Chacha 5"}},
        {"dances in rank order, plain folders last by name",
         libraryOf({folder("p", "Party"), folder("p1", "Hits", "p"), folder("j", "Jive"), folder("wcs", "West Coast Swing"),
                    folder("t", "Tango"), folder("a", "apres")},
                   {{"p1", 2}, {"j", 1}, {"wcs", 1}, {"t", 1}, {"a", 1}}),
         {"Tango 1", "Jive 1", "West Coast Swing 1", "apres 1", "Party 2"}},
        {"a parent loop neither hangs nor double-counts",
         libraryOf({folder("a", "Rumba", "b"), folder("b", "Loop", "a")}, {{"a", 2}, {"b", 3}}), {"Rumba 5"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(labels(danceChoicesFor(c.library)), c.expected) << c.name;
}

// The cache goes by the identity of the library object, not by its content. EXPECT_EQ and
// EXPECT_NE on the results compare pointers: asking again with the same library returns the same
// object, while an equal copy gets a new one. Only the comparison through labels looks at the
// content.
TEST(DanceChoices, CachedPerSnapshotObject)
{
    const auto library = libraryOf({folder("w", "Waltz")}, {{"w", 1}});
    const auto first = danceChoicesFor(library);
    EXPECT_EQ(danceChoicesFor(library), first);
    const auto copy = std::make_shared<const Library>(*library);
    EXPECT_NE(danceChoicesFor(copy), first);
    EXPECT_EQ(labels(danceChoicesFor(copy)), labels(first));
}

} // namespace
