// Folder art: the automatic art of a library's folders (dance hues, jitter, the hues of dance
// sub-folders, glyphs, song counts and tempo), the user's settings laid over it, the colour seed of
// a folder's songs, one index per library object, and walks that survive parent-link cycles.
#include "ui/art/folder_art.h"

#include "ui/art/art_colors.h"
#include "ui/art/generated_art.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

using namespace fc::ui;
using fc::protocol::Folder;
using fc::protocol::FolderArtAi;
using fc::protocol::Library;
using fc::protocol::Track;
using fc::protocol::UploadTrack;

namespace {

// Rows are filled by position, so one that needs a later field has to spell out those before it:
// {"target", "Waltz", std::nullopt, 1, 90} writes an empty parent and the sort order only to reach
// the target tempo of 90.
struct FolderRow {
    std::string id;
    std::string name;
    std::optional<std::string> parent{};
    // Rows that leave this out tie at 1, so a test that depends on the order of sibling folders
    // must give it.
    double sortOrder = 1;
    std::optional<double> targetBpm = std::nullopt;
};

struct SongRow {
    std::string folder;
    std::optional<double> detected = std::nullopt;
    std::optional<double> manual = std::nullopt;
};

// Builds a fresh, immutable library on each call. Two calls with equal rows therefore give equal
// contents in different objects, which matters to the tests that compare indexes across libraries.
std::shared_ptr<const Library> library(const std::vector<FolderRow>& folders, const std::vector<SongRow>& songs = {},
                                       const std::function<void(Folder::Fields&)>& tweak = {})
{
    fc::protocol::PtrList<Folder> fs;
    for (const auto& f : folders) {
        Folder::Fields fields{.id = f.id, .userId = "u", .parentId = f.parent, .name = f.name, .sortOrder = f.sortOrder,
                              .targetBpm = f.targetBpm};
        // The last chance to change a folder, since the record made below is const. The default
        // tweak is an empty std::function, and calling that would throw, hence the check.
        if (tweak)
            tweak(fields);
        fs.push_back(std::make_shared<const Folder>(fields));
    }
    fc::protocol::PtrList<Track> ts;
    int n = 0;
    for (const auto& s : songs) {
        // Ids follow the position in the list, starting at t1. Taking a song out of the middle
        // renumbers those after it, so an id can stand for a song in another folder in the next
        // library.
        const std::string id = "t" + std::to_string(++n);
        ts.push_back(std::make_shared<const UploadTrack>(UploadTrack::Fields{
            .id = id, .userId = "u", .folderId = s.folder, .sortOrder = double(n), .blobSha = "ab", .title = id,
            .detectedBpm = s.detected, .manualBpm = s.manual}));
    }
    return std::make_shared<const Library>(Library::Fields{.userId = "u", .folders = fs, .tracks = ts});
}

QString q(const char* text) { return QString::fromUtf8(text); }

} // namespace

TEST(FolderArt, AutomaticHuesAndGlyphs)
{
    const auto lib = library({
        {"sw", "Slow Waltz"},
        {"tango", "Tango"},
        {"beg", "Beginners", "tango"},
        {"deep", "Level 2", "beg"}, // a dance two levels up
        {"latin", "Latin"},
        {"cc", "Cha Cha", "latin", 2},
        {"ru", "Rumba", "latin", 1},
        {"ru2", "Rumba Slow", "latin", 3}, // the same dance again counts once
        {"many", "Many"},
        {"m1", "Waltz", "many", 1}, {"m2", "Tango", "many", 2}, {"m3", "Jive", "many", 3},
        {"m4", "Samba", "many", 4}, {"m5", "Polka", "many", 5}, // a fifth dance is ignored
        {"grand", "Grand"}, {"g1", "Misc", "grand", 1}, {"g2", "Quickstep", "g1", 1}, // found a level down
        {"plain", "Party Mix"},
    });
    const auto index = folderArtIndex(lib);
    // Dereferences the result unchecked, so it may be used only with ids the library has. Unknown
    // ids are compared with std::nullopt directly, at the end of the test.
    const auto hues = [&](const char* id) { return index->autoSpecFor(q(id))->hues; };

    EXPECT_EQ(hues("sw"), QList<double>{213});
    EXPECT_EQ(index->autoSpecFor(q("sw"))->glyph, q("W"));
    EXPECT_EQ(hues("ru"), QList<double>{315});
    // The library lists Cha Cha (sort order 2) before Rumba (1), yet Rumba's 315 comes first.
    // Rumba Slow has the hue 315 too and adds no third entry.
    EXPECT_EQ(hues("latin"), (QList<double>{315, 37})); // by sort order, not library order
    EXPECT_EQ(hues("many"), (QList<double>{213, 341, 55, 139}));
    EXPECT_EQ(hues("grand"), QList<double>{191});
    EXPECT_EQ(hues("plain"), QList<double>{danceHue(q("Party Mix"))});
    EXPECT_EQ(index->autoSpecFor(q("plain"))->glyph, q("PM"));

    // Under a dance folder: its hue with a jitter of -12..+12 that depends on the name and the id.
    for (const char* id : {"beg", "deep"}) {
        const auto spec = *index->autoSpecFor(q(id));
        ASSERT_EQ(spec.hues.size(), 1);
        // Plain subtraction is enough because the range around Tango's 341 is 329 to 353, which
        // never passes 360 and wraps round.
        const double jitter = spec.hues[0] - 341;
        EXPECT_GE(jitter, -12) << id;
        EXPECT_LE(jitter, 12) << id;
        // The remainder runs from 0 to 24, so 0 gives -12, 12 gives no shift and 24 gives +12. It
        // becomes a double before 12 is taken off, because an unsigned remainder below 12 would
        // wrap to a huge number.
        EXPECT_EQ(jitter, double(spec.seed % 25u) - 12) << id;
    }
    // Name and id are both hashed, so renaming a folder changes its jitter, and two folders of the
    // same name can still differ.
    EXPECT_EQ(index->autoSpecFor(q("beg"))->seed, stableArtHash(q("Beginners/beg")));
    EXPECT_EQ(index->autoSpecFor(q("missing")), std::nullopt);
    EXPECT_EQ(index->specFor(q("missing")), std::nullopt);
}

TEST(FolderArt, SongColourSeeds)
{
    const auto lib = library({{"sw", "Slow Waltz"}, {"tango", "Tango"}, {"beg", "Beginners", "tango"}, {"mix", "Party Mix"}});
    const auto index = folderArtIndex(lib);
    // A folder with a dance in its own name is seeded by that name, and so is one with no dance at
    // all. Beginners takes its seed from the dance above it; the comparison is case-sensitive, so
    // "tango" is expected and not the parent's name "Tango".
    const struct {
        std::optional<QString> id;
        std::optional<QString> seed;
    } cases[] = {
        {q("sw"), q("Slow Waltz")}, {q("beg"), q("tango")}, {q("mix"), q("Party Mix")},
        {std::nullopt, std::nullopt}, {q("missing"), std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(index->colorSeedFor(c.id), c.seed) << c.id.value_or(q("(none)")).toStdString();
}

TEST(FolderArt, SongCountsAndTempo)
{
    // The median folder gathers five songs from itself and its child, but only 100 and 120 are
    // usable tempos: one song has 0, one has none, and one has a manual 0 over its detected 500.
    // Counting a zero would show up, as the middle of 0, 100 and 120 is 100 and not 120.
    const auto lib = library(
        {{"target", "Waltz", std::nullopt, 1, 90}, {"median", "Rumba"}, {"child", "Sub", "median"}, {"empty", "Jive", std::nullopt, 1, 180},
         {"none", "Samba"}},
        {{"target", 128}, {"target", 128},
         {"median", 100}, {"child", 120}, {"child", 0}, {"child"}, {"child", 500, 0.0 /* manual 0 wins, not counted */},
         {"none"}});
    const auto index = folderArtIndex(lib);
    const auto target = *index->autoSpecFor(q("target"));
    // The folder's own target beats its songs, which both have 128.
    EXPECT_EQ(target.bpm, 90.0);
    EXPECT_EQ(tempoBarCount(*target.bpm), 9);
    const auto median = *index->autoSpecFor(q("median"));
    EXPECT_EQ(median.trackCount, 5); // its own song and the sub-folder's
    EXPECT_EQ(median.bpm, 120.0);    // upper middle of 100 and 120
    const auto empty = *index->autoSpecFor(q("empty"));
    // A target tempo of 180 does not make the folder count as filled; only songs do.
    EXPECT_EQ(empty.trackCount, 0);
    EXPECT_EQ(index->autoSpecFor(q("none"))->bpm, std::nullopt);

    // The values fit a straight line from 6 bars at 60 to 20 bars at 220, held level outside that
    // range. For 90 that is 6 + 30/160 · 14 = 8.625, rounded to 9; 140 lies halfway and gives 13.
    const struct {
        double bpm;
        int bars;
    } bars[] = {{30, 6}, {60, 6}, {90, 9}, {140, 13}, {220, 20}, {300, 20}};
    for (const auto& c : bars)
        EXPECT_EQ(tempoBarCount(c.bpm), c.bars) << c.bpm;
}

TEST(FolderArt, UserSettingsOverTheAutomaticArt)
{
    // Folder a sets everything, b has only settings that must have no visible effect, and c has
    // none, so its final art must equal the automatic art.
    const auto lib = library({{"a", "Latin"}, {"b", "Waltz"}, {"c", "Tango"}}, {}, [](Folder::Fields& f) {
        if (f.id == "a") {
            f.artHue = 120;
            f.artText = "  Fiesta ";
            f.artImageUrl = "/api/blobs/xyz/cover";
            f.artAi = FolderArtAi::pending;
        } else if (f.id == "b") {
            f.artText = "   ";
            f.artAi = FolderArtAi::failed;
        }
    });
    const auto index = folderArtIndex(lib);
    const auto a = *index->specFor(q("a"));
    EXPECT_EQ(a.hues, QList<double>{120});
    EXPECT_EQ(a.glyph, q("Fiesta"));
    EXPECT_EQ(a.imageUrl, q("/api/blobs/xyz/cover"));
    EXPECT_TRUE(a.aiPending);
    // The seed stays the automatic one even though hue, text and picture were replaced.
    EXPECT_EQ(a.seed, index->autoSpecFor(q("a"))->seed);
    const auto b = *index->specFor(q("b"));
    EXPECT_EQ(b.glyph, q("W")); // blank text keeps the automatic glyph
    EXPECT_FALSE(b.aiPending);
    EXPECT_EQ(*index->specFor(q("c")), *index->autoSpecFor(q("c")));

    const auto fromName = FolderArtSpec::fromName(q("Viennese Waltz"));
    EXPECT_EQ(fromName.hues, QList<double>{277});
    EXPECT_EQ(fromName.glyph, q("VW"));
    // A bare name counts as one song, so its art is not painted in the muted look of an empty
    // folder.
    EXPECT_EQ(fromName.trackCount, 1);
    EXPECT_EQ(fromName.bpm, std::nullopt);
    EXPECT_EQ(fromName.withCustom(false, std::nullopt, std::nullopt, q("")).glyph, q("VW"));
}

TEST(FolderArt, Initials)
{
    // Two words or more give the first letter of the first two, with hyphen, slash and underscore
    // also parting words; a single word gives its first two letters. When adding rows, mind that a
    // hex escape swallows following hex digits: "\xB7S" ends at the S, but an initial from A to F
    // needs the literal split in two.
    const struct {
        const char* name;
        const char* initials;
    } cases[] = {
        {"  hip-hop / funk ", "HH"}, {"Latin", "LA"}, {"", "?"}, {"   ", "?"}, {"a_b", "AB"}, {"x", "X"},
        {"\xF0\x9F\x8E\xB7 Sax", "\xF0\x9F\x8E\xB7S"},          // an emoji stays whole
        {"e\xCC\x81te", "E\xCC\x81T"},                            // a letter with a combining accent
        {"\xF0\x90\x90\x80\xF0\x90\x90\x81x", "\xF0\x90\x90\x80\xF0\x90\x90\x81"}, // outside the basic plane
    };
    for (const auto& c : cases)
        EXPECT_EQ(folderArtInitials(q(c.name)), q(c.initials)) << c.name;
}

// Parent links come from the server: a cycle must not hang or overflow a walk.
TEST(FolderArt, ParentLinkCyclesEndTheWalks)
{
    // Alpha and Beta are each other's parent and Gamma hangs under Alpha. From either folder on
    // the loop the walk reaches all three, each counted once, hence 3 and 3.
    const auto lib = library({{"a", "Alpha", "b"}, {"b", "Beta", "a"}, {"self", "Self", "self"}, {"c", "Gamma", "a"}},
                             {{"a", 100}, {"b", 110}, {"c", 120}, {"self", 90}});
    const auto index = folderArtIndex(lib);
    EXPECT_EQ(index->autoSpecFor(q("a"))->trackCount, 3);
    EXPECT_EQ(index->autoSpecFor(q("b"))->trackCount, 3);
    EXPECT_EQ(index->autoSpecFor(q("c"))->trackCount, 1);
    EXPECT_EQ(index->autoSpecFor(q("self"))->trackCount, 1);
    // No folder on the loop is a dance, so the search upwards has to end and fall back to the
    // folder's own name.
    EXPECT_EQ(index->colorSeedFor(q("a")), q("Alpha"));

    // A long chain: deeper than any call stack would allow for a recursive walk.
    std::vector<FolderRow> chain{{"f0", "Top"}};
    for (int i = 1; i < 200000; ++i)
        chain.push_back({"f" + std::to_string(i), "F", "f" + std::to_string(i - 1)});
    // The only song lies 199,999 links below the top. A cap on depth would also end the cycles
    // above, but it would lose this song and give 0.
    const auto deep = folderArtIndex(library(chain, {{"f199999", 100}}));
    EXPECT_EQ(deep->autoSpecFor(q("f0"))->trackCount, 1);
}

TEST(FolderArt, OneIndexPerLibraryObject)
{
    // This library lives until the test ends, so the replacement below cannot be given the same
    // address.
    const auto first = library({{"a", "Waltz"}});
    const auto again = folderArtIndex(first);
    EXPECT_EQ(folderArtIndex(first), again);
    const auto replaced = library({{"a", "Tango"}});
    EXPECT_NE(folderArtIndex(replaced), again);
    EXPECT_EQ(folderArtIndex(replaced)->autoSpecFor(q("a"))->hues, QList<double>{341});
}

TEST(FolderArt, AnIndexMadeFromThePreviousOneEqualsAFreshIndex)
{
    // Latin holds a rumba folder holding Deep; Loop and Round point at each other; the songs sit
    // in Deep, Other and Loop.
    const std::vector<FolderRow> tree{{"latin", "Latin"}, {"rumba", "Rumba", "latin"}, {"deep", "Deep", "rumba"},
                                      {"other", "Other"},  {"loop", "Loop", "round"},  {"round", "Round", "loop"}};
    const std::vector<SongRow> songs{{"deep", 100}, {"deep", 104}, {"other", 120}, {"loop", 90}};
    const auto before = library(tree, songs);
    const FolderArtIndex previous(*before);
    for (const auto& f : tree)
        previous.specFor(QString::fromStdString(f.id)); // the previous index has worked out every folder

    // Copies the list but replaces only the renamed folder's record. The other folders and all
    // tracks remain the very same objects, unlike the cases built by library(), where every record
    // is new even if its contents are equal.
    const auto renamed = [&](const std::string& id, const std::string& name) {
        auto folders = before->folders();
        for (auto& f : folders) {
            if (f->id() == id) {
                Folder::Fields fields = f->fields();
                fields.name = name;
                f = std::make_shared<const Folder>(fields);
            }
        }
        return std::make_shared<const Library>(Library::Fields{.userId = "u", .folders = folders, .tracks = before->tracks()});
    };
    std::vector<FolderRow> moved = tree;
    // Index 2 is Deep. Its two songs go with it, so Latin and Rumba drop from 2 songs to 0 and
    // Other rises from 1 to 3.
    moved[2].parent = "other";
    // Each case changes something different. The new tempo moves the median of Deep and the
    // folders above it from 104 to 140; the added song leaves Other's at 120, the upper middle of
    // 60 and 120, and changes only its count. Removing a song also renumbers the later ones, so t2
    // moves from Deep to Other.
    const struct Case {
        const char* what;
        std::shared_ptr<const Library> after;
    } cases[] = {
        {"the same records", std::make_shared<const Library>(Library::Fields{.userId = "u", .folders = before->folders(), .tracks = before->tracks()})},
        {"the dance folder renamed (the art above and below it changes)", renamed("rumba", "Tango")},
        {"a top folder renamed to a dance", renamed("latin", "Waltz")},
        {"a folder on a loop renamed", renamed("round", "Samba")},
        {"a leaf renamed", renamed("deep", "Cha cha")},
        {"a folder moved", library(moved, songs)},
        {"a song's tempo changed", library(tree, {{"deep", 100}, {"deep", 140}, {"other", 120}, {"loop", 90}})},
        {"a song added", library(tree, {{"deep", 100}, {"deep", 104}, {"other", 120}, {"loop", 90}, {"other", 60}})},
        {"a song removed", library(tree, {{"deep", 100}, {"other", 120}, {"loop", 90}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts from the same previous index, so none depends on the one before it.
        const FolderArtIndex carried(*c.after, &previous);
        const FolderArtIndex fresh(*c.after);
        // Besides comparing, these calls make carried work out every folder, which gives the third
        // index below something to take over.
        for (const auto& f : tree) {
            const QString id = QString::fromStdString(f.id);
            EXPECT_EQ(carried.specFor(id), fresh.specFor(id)) << f.id;
            EXPECT_EQ(carried.autoSpecFor(id), fresh.autoSpecFor(id)) << f.id;
        }
        // One more value on top: what both earlier indexes worked out is taken over.
        const FolderArtIndex again(*c.after, &carried);
        for (const auto& f : tree) {
            const QString id = QString::fromStdString(f.id);
            EXPECT_EQ(again.specFor(id), fresh.specFor(id)) << f.id;
        }
    }
}

TEST(FolderArt, PaintsMutedArtForEmptyFolders)
{
    // An empty folder is almost grey; a full one carries its dance colour.
    const auto saturation = [](const FolderArtSpec& spec) {
        // QImage does not clear its memory, so the reading relies on the art covering the sampled
        // point.
        QImage image(168, 168, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        paintFolderArt(painter, QRectF(0, 0, 168, 168), spec);
        // The painter has to finish with the image before a pixel is read from it.
        painter.end();
        return QColor(image.pixel(20, 120)).hsvSaturationF();
    };
    FolderArtSpec full = FolderArtSpec::fromName(q("Rumba"));
    full.bpm = 120;
    // The two specs differ only in the song count, so the difference in colour can come from
    // nothing else.
    FolderArtSpec empty = full;
    empty.trackCount = 0;
    EXPECT_GT(saturation(full), 0.3);
    EXPECT_LT(saturation(empty), 0.15);
}
