// Dance names: the normal form, the alias table, and choosing a library folder per dance.
#include "util/dance/dance_names.h"

#include "protocol/room.h"

#include <gtest/gtest.h>

#include <memory>

namespace dance_names_test { // a batched build compiles this file with others

using fc::DanceFolder;
using fc::DanceFolderMatch;
using fc::DanceMatchQuality;

namespace {

// A null pointer in a table row stands for "no dance" and becomes an empty optional, which keeps
// it apart from an empty string. Rows can then be compared directly with the optional that the
// tested functions return.
std::optional<QString> text(const char* value)
{
    if (!value)
        return std::nullopt;
    return QString::fromUtf8(value);
}

// Used only by PrintTo below. The switch has no default, so a compiler that checks switches over
// enums can point out an enumerator added later; a value outside the four prints as "?".
const char* qualityName(DanceMatchQuality quality)
{
    switch (quality) {
    case DanceMatchQuality::exact:
        return "exact";
    case DanceMatchQuality::close:
        return "close";
    case DanceMatchQuality::empty:
        return "empty";
    case DanceMatchQuality::none:
        return "none";
    }
    return "?";
}

} // namespace
} // namespace dance_names_test

namespace fc {
// GoogleTest finds PrintTo through argument-dependent lookup, so it has to live in fc, the
// namespace of DanceFolderMatch. That is why the test namespace closes before it and opens again
// after it. Moved into the test namespace, it would no longer be found and failures would print
// the match in GoogleTest's fallback form.
void PrintTo(const DanceFolderMatch& m, std::ostream* os)
{
    *os << "(" << m.dance.toStdString() << ", " << dance_names_test::qualityName(m.quality) << ", " << m.folderId.toStdString()
        << ", \"" << m.folderPath.toStdString() << "\")";
}
} // namespace fc

namespace dance_names_test {

// The rows fix how a key is formed. Letters become lower case, an apostrophe, straight or curly,
// vanishes without leaving a gap, and other punctuation turns into a blank; runs of blanks shrink
// to one and the ends are trimmed. Common accents fold to the plain letter and ß becomes "ss".
// Folding does not reach every letter: in "Łódź" the Ł and the ź leave nothing behind, so the key
// is "od". Text without letters or digits gives an empty key.
TEST(DanceKey, NormalForm)
{
    const struct {
        const char* input;
        const char* key;
    } cases[] = {
        {"Cha-Cha-Cha!", "cha cha cha"},
        {"Rock'n'Roll", "rocknroll"},
        {"Don\u2019t Stop", "dont stop"},
        {"Valsé Viennoise", "valse viennoise"},
        {"ÀÁÂÄÃÅ ÈÉÊË ÌÍÎÏ ÒÓÔÖÕ ÙÚÛÜ Ñ Ç", "aaaaaa eeee iiii ooooo uuuu n c"},
        {"Straße", "strasse"},
        {"  Slow\t\tFox  ", "slow fox"},
        {"Tango\U0001F483Mix", "tango mix"}, // a surrogate pair is one character, one blank
        {"Łódź", "od"},
        {"NC2S", "nc2s"},
        {"", ""},
        {" -- ", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fc::danceKey(QString::fromUtf8(c.input)), QString::fromUtf8(c.key)) << c.input;
}

// Every alias goes through four lookups: as written, in capitals with hyphens, inside a longer
// text, and inside that text with exactOnly set. A new alias added to a row gets all four. The
// table is written out here in full, so a change to the aliases has to be made here as well.
TEST(CanonicalDance, EveryAliasNamesItsDance)
{
    const struct {
        const char* dance;
        std::vector<const char*> aliases;
    } table[] = {
        {"waltz", {"waltz", "slow waltz", "english waltz", "valse", "vals"}},
        {"viennese waltz",
         {"viennese waltz", "viennese", "vienna waltz", "v waltz", "vwaltz", "vw", "wiener walzer", "fast waltz"}},
        {"tango", {"tango", "ballroom tango", "standard tango", "smooth tango"}},
        {"argentine tango", {"argentine tango", "arg tango", "tango argentino"}},
        {"foxtrot", {"foxtrot", "fox trot", "slow foxtrot", "slowfox", "slow fox"}},
        {"quickstep", {"quickstep", "quick step", "qs"}},
        {"cha cha", {"cha cha", "cha cha cha", "chacha", "chachacha", "chacha cha", "cha"}},
        {"samba", {"samba"}},
        {"rumba", {"rumba", "rhumba"}},
        {"paso doble", {"paso doble", "pasodoble", "paso"}},
        {"jive", {"jive"}},
        {"east coast swing", {"east coast swing", "ecs", "east coast", "triple swing", "swing"}},
        {"west coast swing", {"west coast swing", "wcs", "west coast"}},
        {"bolero", {"bolero"}},
        {"mambo", {"mambo"}},
        {"salsa", {"salsa"}},
        {"merengue", {"merengue"}},
        {"bachata", {"bachata"}},
        {"hustle", {"hustle"}},
        {"nightclub two step", {"nightclub two step", "nightclub", "nc2s", "two step"}},
        {"polka", {"polka"}},
        {"lindy hop", {"lindy hop", "lindy"}},
        {"peabody", {"peabody"}},
    };
    for (const auto& row : table) {
        for (const char* alias : row.aliases) {
            const QString a = QString::fromLatin1(alias);
            // Held as an optional because canonicalDance returns one; the comparison then also
            // fails when no dance is found.
            const std::optional<QString> dance = QString::fromLatin1(row.dance);
            EXPECT_EQ(fc::canonicalDance(a, true), dance) << alias;
            // the same alias in capitals, with punctuation, and as words inside a longer text
            EXPECT_EQ(fc::canonicalDance(QStringLiteral("  ") + a.toUpper().replace(u' ', u'-') + u'!'), dance) << alias;
            // For "slow fox" the text is "Best of slow fox 2024", and the alias must be found as
            // whole words inside it. This works only because "best", "of" and "2024" are no
            // aliases and form none together with the words beside them.
            EXPECT_EQ(fc::canonicalDance(QStringLiteral("Best of ") + a + QStringLiteral(" 2024")), dance) << alias;
            // With exactOnly the whole text has to be an alias, so the extra words that were
            // skipped above now mean no dance.
            EXPECT_EQ(fc::canonicalDance(QStringLiteral("Best of ") + a + QStringLiteral(" 2024"), true), std::nullopt)
                << alias;
        }
    }
}

// Cases the alias table cannot show. Text whose key is empty names no dance. An alias must match
// whole words, so "Tango land" is a tango and "Tangoland" is nothing. Where several aliases fit,
// the longer one decides: "West Coast Swing Party" also contains "swing", an alias of east coast
// swing. There is no tolerance for misspellings here; that belongs to the folder matching tested
// below.
TEST(CanonicalDance, Lookups)
{
    const struct {
        const char* input;
        bool exactOnly;
        const char* dance;
    } cases[] = {
        {"", false, nullptr},
        {"   ", false, nullptr},
        {"?!--", false, nullptr},
        {"SLOW FOX", false, "foxtrot"},
        {"Tango Argentino", true, "argentine tango"},
        {"2019 Latin Cha Cha Cha Mix", false, "cha cha"},
        {"Cha Cha Mix", true, nullptr},
        {"Cha Cha Mix", false, "cha cha"},
        {"Tangoland", false, nullptr},
        {"Tango land", false, "tango"},
        {"Viennese Waltz Night", false, "viennese waltz"}, // the longer alias wins over "waltz"
        {"West Coast Swing Party", false, "west coast swing"},
        {"Valsé", true, "waltz"},
        {"Rock'n'Roll", false, nullptr},
        {"Samab", false, nullptr}, // misspellings are not aliases
    };
    for (const auto& c : cases)
        EXPECT_EQ(fc::canonicalDance(QString::fromUtf8(c.input), c.exactOnly), text(c.dance)) << c.input;
}

// The rows follow from a score per folder. A folder name containing an alias of the dance gets
// 1500 with songs and 1000 without, plus 200 if the whole name is an alias; a misspelt name with
// songs gets 500. The length of the name and the number of folders above it are subtracted. So
// "Quikstep" with songs has 500 - 8 = 492, and the empty "Quickstep" has 1000 + 200 - 9 = 1191.
// Changing one weight can turn several rows at once.
TEST(DanceFolders, ChoosesTheBestFolderPerDance)
{
    using Q = DanceMatchQuality;
    const struct {
        const char* what;
        // Each folder is given as id, name, parent id and song count. An empty parent id means top
        // level, and so does a parent id that no folder in the list has, as in the row with
        // "gone".
        QList<DanceFolder> folders;
        const char* dance;
        // A hint adds 100 to a folder whose nearest styled ancestor has the style it names. With
        // "American Rhythm" the Cha Cha under Rhythm gets 1500 + 200 - 7 - 1 + 100 = 1792 and the
        // one under Latin stays at 1692. Without a usable hint both have 1692, and the folder
        // listed first wins.
        std::optional<QString> hint;
        // The dance is repeated as it was requested, not in canonical form. The quality tells how
        // well the folder fits the dance, not how well the request was spelt: "Bacata" is first
        // understood as bachata, and the folder "Bachata" is then exact. With no match, folder id
        // and path are empty.
        DanceFolderMatch expected;
    } cases[] = {
        // top-level Waltz: 1500 + 200 - 5 - 0 = 1695; Standard / Slow Waltz: 1500 + 200 - 10 - 1 = 1689
        {"shorter and shallower wins",
         {{"s", "Standard", "", 9}, {"sw", "Slow Waltz", "s", 4}, {"w", "Waltz", "", 2}},
         "Waltz",
         std::nullopt,
         {"Waltz", Q::exact, "w", "Waltz"}},
        // ... unless the hint names the style of the nearest styled ancestor: 1789
        {"hint style of the ancestor",
         {{"s", "Standard", "", 9}, {"sw", "Slow Waltz", "s", 4}, {"w", "Waltz", "", 2}},
         "waltz",
         QStringLiteral("International Standard Round"),
         {"waltz", Q::exact, "sw", "Standard / Slow Waltz"}},
        {"american hint prefers rhythm over latin",
         {{"l", "Latin", "", 1}, {"lc", "Cha Cha", "l", 1}, {"r", "Rhythm", "", 1}, {"rc", "Cha Cha", "r", 1}},
         "Cha-Cha",
         QStringLiteral("American Rhythm"),
         {"Cha-Cha", Q::exact, "rc", "Rhythm / Cha Cha"}},
        {"without hint equal scores keep library order",
         {{"l", "Latin", "", 1}, {"lc", "Cha Cha", "l", 1}, {"r", "Rhythm", "", 1}, {"rc", "Cha Cha", "r", 1}},
         "Cha-Cha",
         std::nullopt,
         {"Cha-Cha", Q::exact, "lc", "Latin / Cha Cha"}},
        {"a hint without a style changes nothing",
         {{"l", "Latin", "", 1}, {"lc", "Cha Cha", "l", 1}, {"r", "Rhythm", "", 1}, {"rc", "Cha Cha", "r", 1}},
         "Cha-Cha",
         QStringLiteral("Saturday Social"),
         {"Cha-Cha", Q::exact, "lc", "Latin / Cha Cha"}},
        // only the nearest styled ancestor counts: Standard (international) under American
        {"nearest styled ancestor only",
         {{"a", "American", "", 1}, {"s", "Standard", "a", 1}, {"m", "Misc", "s", 1}, {"w1", "Waltz", "m", 1},
          {"w2", "Waltz", "", 1}},
         "waltz",
         QStringLiteral("International"),
         {"waltz", Q::exact, "w1", "American / Standard / Misc / Waltz"}},
        {"other style loses",
         {{"a", "American", "", 1}, {"s", "Standard", "a", 1}, {"m", "Misc", "s", 1}, {"w1", "Waltz", "m", 1},
          {"w2", "Waltz", "", 1}},
         "waltz",
         QStringLiteral("NDCA Smooth"),
         {"waltz", Q::exact, "w2", "Waltz"}},
        // songs (1500 - 11) outweigh an exact name without songs (1000 + 200 - 5)
        {"songs outweigh the whole-name bonus",
         {{"w", "Waltz", "", 0}, {"wm", "Waltz Music", "", 5}},
         "waltz",
         std::nullopt,
         {"waltz", Q::exact, "wm", "Waltz Music"}},
        {"empty folder with exact name",
         {{"w", "Waltz", "", 0}},
         "Slow Waltz",
         std::nullopt,
         {"Slow Waltz", Q::empty, "w", "Waltz"}},
        {"negative song count is empty",
         {{"w", "Waltz", "", -3}},
         "waltz",
         std::nullopt,
         {"waltz", Q::empty, "w", "Waltz"}},
        {"misspelt folder with songs",
         {{"q", "Quikstep", "", 3}},
         "Quick Step",
         std::nullopt,
         {"Quick Step", Q::close, "q", "Quikstep"}},
        // an exact empty folder (1191) beats a misspelt one with songs (492)
        {"exact empty beats close",
         {{"q", "Quikstep", "", 3}, {"qs", "Quickstep", "", 0}},
         "quickstep",
         std::nullopt,
         {"quickstep", Q::empty, "qs", "Quickstep"}},
        {"misspelt request", {{"b", "Bachata", "", 1}}, "Bacata", std::nullopt, {"Bacata", Q::exact, "b", "Bachata"}},
        {"a swap is two edits", {{"s", "Samba", "", 1}}, "Samab", std::nullopt, {"Samab", Q::none, "", ""}},
        {"too short to misspell", {{"j", "Jiv", "", 1}}, "jive", std::nullopt, {"jive", Q::none, "", ""}},
        {"no folder", {{"w", "Waltz", "", 1}}, "Rumba", std::nullopt, {"Rumba", Q::none, "", ""}},
        {"unknown dance", {{"d", "Disco", "", 1}}, "Disco", std::nullopt, {"Disco", Q::none, "", ""}},
        {"one edit from an alias", {{"z", "Zumba", "", 1}}, "rumba", std::nullopt, {"rumba", Q::close, "z", "Zumba"}},
        {"parent outside the library",
         {{"w", "Waltz", "gone", 1}},
         "waltz",
         std::nullopt,
         {"waltz", Q::exact, "w", "Waltz"}},
        // the server's parent links are not trusted to form a tree
        {"parent loop",
         {{"a", "Cha Cha", "b", 1}, {"b", "Latin", "a", 1}},
         "cha cha",
         QStringLiteral("Latin"),
         {"cha cha", Q::exact, "a", "Latin / Cha Cha"}},
        {"own parent", {{"w", "Waltz", "w", 1}}, "waltz", std::nullopt, {"waltz", Q::exact, "w", "Waltz"}},
    };
    for (const auto& c : cases) {
        // One requested dance per row, so exactly one match must come back, even when no folder
        // fits.
        const auto matches = fc::matchDanceFolders({QString::fromUtf8(c.dance)}, c.folders, c.hint);
        // ASSERT rather than EXPECT, because first() on an empty list is undefined. It leaves the
        // test function, so the rows after a failing one are not run.
        ASSERT_EQ(matches.size(), 1) << c.what;
        EXPECT_EQ(matches.first(), c.expected) << c.what;
    }
}

// The result runs parallel to the request: callers can pair the two by index. Tango is asked for
// twice and answered twice, and Polka keeps its place with quality none instead of being left out.
TEST(DanceFolders, OneAnswerPerRequestedDanceInOrder)
{
    const QList<DanceFolder> folders{{"w", "Waltz", "", 2}, {"t", "Tango", "", 0}};
    const auto matches = fc::matchDanceFolders(
        {QStringLiteral("Tango"), QStringLiteral("Polka"), QStringLiteral("Slow Waltz"), QStringLiteral("Tango")},
        folders);
    const QList<DanceFolderMatch> expected{
        {"Tango", DanceMatchQuality::empty, "t", "Tango"},
        {"Polka", DanceMatchQuality::none, "", ""},
        {"Slow Waltz", DanceMatchQuality::exact, "w", "Waltz"},
        {"Tango", DanceMatchQuality::empty, "t", "Tango"},
    };
    EXPECT_EQ(matches, expected);
    // No requested dances give an empty list, whatever folders there are.
    EXPECT_TRUE(fc::matchDanceFolders({}, folders).isEmpty());
}

TEST(DanceFolders, DeepChainsAndLoopsEnd)
{
    // A long parent chain closing into a loop: the walk ends and every name appears once.
    QList<DanceFolder> folders;
    const int depth = 2000;
    // Folder i has folder i + 1 as its parent, and the modulo gives the last one, 1999, the parent
    // 0, which closes the loop. The folder "r" appended below hangs on folder 0, outside the loop
    // itself.
    for (int i = 0; i < depth; ++i)
        folders.append({QString::number(i), QStringLiteral("L%1").arg(i), QString::number((i + 1) % depth), 1});
    folders.append({QStringLiteral("r"), QStringLiteral("Rumba"), QStringLiteral("0"), 1});
    const auto matches = fc::matchDanceFolders({QStringLiteral("rumba")}, folders);
    ASSERT_EQ(matches.size(), 1);
    EXPECT_EQ(matches.first().folderId, QStringLiteral("r"));
    const QStringList path = matches.first().folderPath.split(QStringLiteral(" / "));
    // The walk goes from Rumba to L0, L1 and on to L1999, whose parent L0 has been seen, and stops
    // there. That makes 2000 names and Rumba itself, 2001 parts. The path is written from the
    // outermost folder inwards, so L1999 comes first.
    EXPECT_EQ(path.size(), depth + 1);
    EXPECT_EQ(path.first(), QStringLiteral("L%1").arg(depth - 1));
    EXPECT_EQ(path.last(), QStringLiteral("Rumba"));
}

// The rows fix an order of precedence: the folder name goes before the round label, the social
// label and the random source's label each go before the round name, and the heat name comes last.
// A label of blanks counts as missing. The chosen text is trimmed but otherwise left as it is, so
// "slow fox" does not become "foxtrot". A spacer has no dance, even with a round label.
TEST(DanceNameFor, FirstNonBlankLabel)
{
    using fc::protocol::QueueItem;
    using fc::protocol::QueueItemKind;
    using fc::protocol::QueueRandomSource;
    // The blanks around the label are there to show that this source is trimmed too: the row
    // expects "Samba pool".
    const auto source = std::make_shared<const QueueRandomSource>(QueueRandomSource::Fields{.label = " Samba pool "});
    const struct {
        const char* what;
        QueueItem::Fields fields;
        const char* name;
    } cases[] = {
        {"break", {.kind = QueueItemKind::spacer, .roundLabel = "Waltz"}, nullptr},
        {"folder first", {.kind = QueueItemKind::track, .roundLabel = "Waltz", .folderName = "Slow Fox"}, "Slow Fox"},
        {"blank folder", {.kind = QueueItemKind::track, .roundLabel = " Waltz ", .folderName = "  "}, "Waltz"},
        {"social label", {.kind = QueueItemKind::track, .roundName = "Round", .socialLabel = "Jive"}, "Jive"},
        {"random source", {.kind = QueueItemKind::track, .roundName = "Round", .randomSource = source}, "Samba pool"},
        {"round name", {.kind = QueueItemKind::track, .roundName = "Bronze", .heatName = "Heat 1"}, "Bronze"},
        {"heat name", {.kind = QueueItemKind::track, .heatName = "Heat 1"}, "Heat 1"},
        {"not canonical", {.kind = QueueItemKind::track, .folderName = "slow fox"}, "slow fox"},
        {"nothing", {.kind = QueueItemKind::track}, nullptr},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fc::danceNameFor(QueueItem(c.fields)), text(c.name)) << c.what;
}
} // namespace dance_names_test
