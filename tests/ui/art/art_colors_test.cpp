// Colours of generated artwork and dances: the stable hash, dance hues, wheel-to-HCT hues, the
// bounded colour cache and a queue item's colour seed.
#include "ui/art/art_colors.h"

#include "protocol/room.h"
#include "ui/theme/hct.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace fc::ui;
using fc::protocol::QueueItem;
using fc::protocol::QueueItemKind;

TEST(StableArtHash, Fnv1aOverUtf16Units)
{
    EXPECT_EQ(stableArtHash(QString()), 2166136261u);
    EXPECT_EQ(stableArtHash(QStringLiteral("abc")), 0x1A47E90Bu); // FNV-1a 32 of the bytes "abc"
    // A unit above 255 is taken whole, not as two bytes; a character outside the BMP gives its two
    // surrogates.
    const auto step = [](quint32 h, quint32 unit) { return (h ^ unit) * 16777619u; };
    EXPECT_EQ(stableArtHash(QStringLiteral("é")), step(2166136261u, 0xE9));
    EXPECT_EQ(stableArtHash(QString(QChar(0x0101))), step(2166136261u, 0x0101));
    EXPECT_EQ(stableArtHash(QString::fromUtf8("\xF0\x9F\x98\x80")), step(step(2166136261u, 0xD83D), 0xDE00));
}

TEST(DanceHue, TableHuesForDancesAndStableHashHuesOtherwise)
{
    const struct {
        const char* name;
        double hue;
    } cases[] = {
        {"", 61},            // 2166136261 mod 360
        {"Waltz", 213},      {"Slow Waltz", 213}, // an alias
        {"Viennese Waltz", 277}, {"2019 Latin Cha Cha Cha Mix", 37},
        {"Peabody", 200},    {"Nightclub Two Step", 246},
        {"Party Mix", 185},  {"  party mix ", 185}, {"PARTY MIX", 185},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(danceHue(QString::fromUtf8(c.name)), c.hue) << c.name;
    EXPECT_DOUBLE_EQ(danceHue(QStringLiteral("Party Mix")), double(stableArtHash(QStringLiteral("party mix")) % 360));
}

TEST(ArtColors, WheelHuesWrapAndNameFullySaturatedColours)
{
    EXPECT_DOUBLE_EQ(artHctHue(360), artHctHue(0));
    EXPECT_DOUBLE_EQ(artHctHue(-30), artHctHue(330));
    EXPECT_DOUBLE_EQ(artHctHue(720.04), artHctHue(0));
    EXPECT_DOUBLE_EQ(artHctHue(0), hctFromArgb(0xFFFF0000).hue);
    EXPECT_DOUBLE_EQ(artHctHue(120), hctFromArgb(0xFF00FF00).hue);
    EXPECT_DOUBLE_EQ(artHctHue(240), hctFromArgb(0xFF0000FF).hue);

    EXPECT_EQ(artColor(213, 48, 68), hct(artHctHue(213), 48, 68));
    EXPECT_EQ(danceColor(QStringLiteral("Slow Waltz")), artColor(213, 48, 68));
    EXPECT_EQ(danceColor(QStringLiteral("Waltz")) >> 24, 0xFFu);
    EXPECT_NEAR(hctFromArgb(danceColor(QStringLiteral("Rumba"))).tone, 68, 0.5);
}

TEST(ArtColors, ColourCacheKeysByRoundedValuesAndRefillsAfterFlush)
{
    // Hue 10.04 rounds to the key of 10.0: whichever comes first decides the colour.
    const quint32 first = hct(10.04, 60, 50);
    EXPECT_EQ(hct(10.0, 60, 50), first);
    EXPECT_EQ(first, argbFromHct(10.04, 60, 50));

    const quint32 sample = hct(123.4, 40, 60);
    // Fill the cache past its bound with distinct keys, then one more miss.
    std::size_t peak = 0;
    for (int i = 0; i < 5000; ++i) {
        hct((i % 3000) * 0.1, 70 + i / 3000, 33);
        peak = std::max(peak, hctCacheSize());
    }
    EXPECT_EQ(peak, 4097u); // more than 4,096 entries, then emptied on the next miss
    EXPECT_LT(hctCacheSize(), 4097u);
    EXPECT_EQ(hct(123.4, 40, 60), sample); // recomputed after the flush, to the same value
}

TEST(QueueItemColorSeed, FirstTextNamingADanceElseFirstText)
{
    const struct {
        const char* what;
        QueueItem::Fields fields;
        const char* seed;
    } cases[] = {
        {"dance label wins over folder",
         {.kind = QueueItemKind::track, .roundLabel = "Rumba", .folderName = "  My Favourites  "}, "Rumba"},
        {"first text when none is a dance", {.kind = QueueItemKind::track, .folderName = "Latin"}, "Latin"},
        {"trimmed", {.kind = QueueItemKind::track, .socialLabel = "  Jive  "}, "Jive"},
        {"blank texts", {.kind = QueueItemKind::track, .roundLabel = " ", .folderName = "", .socialLabel = "  "}, nullptr},
        {"nothing", {.kind = QueueItemKind::track}, nullptr},
    };
    for (const auto& c : cases) {
        const QueueItem item(c.fields);
        const auto seed = queueItemColorSeed(&item);
        if (c.seed)
            EXPECT_EQ(seed, QString::fromUtf8(c.seed)) << c.what;
        else
            EXPECT_EQ(seed, std::nullopt) << c.what;
    }
    EXPECT_EQ(queueItemColorSeed(nullptr), std::nullopt);
}
