// The generated picture: rings only from 24 px, their number by the seed's spacing, and the box the
// initials are fitted into by their number of user-perceived characters.
#include "ui/art/art_text.h"
#include "ui/art/generated_art.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

using namespace fc::ui;

TEST(GeneratedArt, RingsFromTwentyFourPixels)
{
    // Bits 13 and 14 of the seed choose the spacing: 0.075, 0.087, 0.099 or 0.111 of the side.
    const struct {
        double side;
        quint32 seed;
        int rings;
    } cases[] = {
        {23, 0, 0}, {24, 0, 17}, {168, 0u << 13, 17}, {168, 1u << 13, 15}, {168, 2u << 13, 13}, {168, 3u << 13, 11},
    };
    for (const auto& c : cases)
        EXPECT_EQ(artRingCount(c.side, c.seed), c.rings) << c.side << " " << c.seed;
}

TEST(GeneratedArt, InitialsBoxByUserPerceivedCharacters)
{
    const QRectF tile(0, 0, 100, 100);
    const struct {
        const char* initials;
        double width;
    } cases[] = {{"A", 28}, {"AB", 44}, {"\xF0\x9F\x98\x80", 28} /* one emoji, two code units */, {"e\xCC\x81", 28}};
    for (const auto& c : cases) {
        const QRectF box = generatedInitialsBox(tile, QString::fromUtf8(c.initials));
        EXPECT_DOUBLE_EQ(box.width(), c.width) << c.initials;
        EXPECT_DOUBLE_EQ(box.height(), 42);
        EXPECT_EQ(box.center(), tile.center());
    }
}

TEST(GeneratedArt, SameTextsSamePicture)
{
    const auto render = [](const char* colorSeed, const char* seed) {
        QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        paintGeneratedArt(painter, QRectF(0, 0, 64, 64), QString::fromUtf8(colorSeed), QString::fromUtf8(seed),
                          QStringLiteral("AB"));
        return image;
    };
    EXPECT_EQ(render("Waltz", "Moon River"), render("Waltz", "Moon River"));
    EXPECT_NE(render("Waltz", "Moon River"), render("Tango", "Moon River"));
    EXPECT_NE(render("Waltz", "Moon River"), render("Waltz", "Blue Danube")); // jitter and rings differ
}

// The rings of a size are warmed one look a turn, sixteen looks (four corners by four spacings),
// none below 24 px; a picture drawn after is the one drawn without warming.
TEST(GeneratedArt, RingsWarmOneLookAtATimeAndPaintAsUnwarmed)
{
    const auto render = [](const char* seed) {
        QImage image(96, 96, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        paintGeneratedArt(painter, QRectF(0, 0, 96, 96), QStringLiteral("Waltz"), QString::fromUtf8(seed), QString());
        return image;
    };
    const QImage before = render("Moon River");
    const auto warmings = [](QSizeF size, double ratio) {
        int warmed = 0;
        while (warmArtRings(size, ratio) && warmed < 100)
            ++warmed;
        return warmed;
    };
    EXPECT_EQ(warmings(QSizeF(97, 97), 1.0), 16);
    EXPECT_EQ(warmings(QSizeF(97, 97), 1.0), 0) << "once";
    EXPECT_EQ(warmings(QSizeF(20, 20), 1.0), 0) << "no rings below 24 px";
    // Sixteen looks of large tiles on a dense screen would push each other out of the cache: those
    // are not warmed (painting draws them as it meets them), and warming ends.
    for (const double side : {280.0, 320.0, 600.0})
        EXPECT_EQ(warmings(QSizeF(side, side), 2.0), 0) << side;
    EXPECT_LE(warmings(QSizeF(168, 168), 2.0), 16);
    EXPECT_EQ(warmings(QSizeF(96, 96), 1.0), 15) << "one look was drawn by the painting";
    EXPECT_EQ(render("Moon River"), before);
}
