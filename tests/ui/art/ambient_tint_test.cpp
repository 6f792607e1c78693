// The ambient tint: the dominant colourful colour of a cover's pixels and its band, the
// first-in-first-out cache, one computation per cover for every display that asks, the fallback
// to the dance colour, late answers for an earlier cover, and the tint of a cover on the test peer.
#include "ui/art/ambient_tint.h"

#include "ui/art/art_colors.h"
#include "ui/theme/color_tokens.h"
#include "virtual_time.h"

#include "peer/http/cover_routes.h"
#include "peer/http/http_server.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <QTest>

#include <map>

namespace ambient_tint_test { // a batched build compiles this file with others

using namespace fc::ui;

namespace {

struct Pixel {
    uchar r, g, b, a;
};

std::vector<uchar> pixels(const std::vector<std::pair<Pixel, int>>& runs)
{
    std::vector<uchar> out;
    for (const auto& [p, n] : runs) {
        for (int i = 0; i < n; ++i)
            out.insert(out.end(), {p.r, p.g, p.b, p.a});
    }
    return out;
}

std::optional<quint32> dominant(const std::vector<std::pair<Pixel, int>>& runs)
{
    const auto bytes = pixels(runs);
    return dominantColorfulColor(bytes.data(), qsizetype(bytes.size()));
}

constexpr Pixel kRed{200, 30, 30, 255}, kBlue{30, 30, 200, 255}, kGrey{128, 128, 128, 255}, kBlack{0, 0, 0, 255},
    kWhite{255, 255, 255, 255};

// An extraction whose answers the test gives by hand.
struct ManualExtract {
    std::map<QString, std::vector<std::function<void(std::optional<quint32>)>>> waiting;
    int started = 0;

    AmbientTints::Extract fn()
    {
        return [this](const QString& address, std::function<void(std::optional<quint32>)> done) {
            ++started;
            waiting[address].push_back(std::move(done));
        };
    }
    void answer(const QString& address, std::optional<quint32> tint)
    {
        auto callbacks = std::move(waiting[address]);
        waiting.erase(address);
        for (auto& callback : callbacks)
            callback(tint);
    }
};

QString q(const char* text) { return QString::fromUtf8(text); }

} // namespace

TEST(AmbientTint, DominantColourfulColour)
{
    // (200, 30, 30): weight s·v = 0.85 · 200/255, so the bucket's colour is (133, 20, 20).
    const quint32 red = normalizeTint(0xFF851414), blue = normalizeTint(0xFF141485);
    const struct {
        const char* what;
        std::vector<std::pair<Pixel, int>> runs;
        std::optional<quint32> tint;
    } cases[] = {
        {"grey", {{kGrey, 100}}, std::nullopt},
        {"black", {{kBlack, 100}}, std::nullopt},
        {"white", {{kWhite, 100}}, std::nullopt},
        {"transparent", {{{200, 30, 30, 127}, 100}}, std::nullopt},
        {"too bright", {{{255, 0, 0, 255}, 100}}, std::nullopt},
        {"too grey", {{{200, 170, 170, 255}, 100}}, std::nullopt},
        {"nothing", {}, std::nullopt},
        {"3 % colourful", {{kRed, 3}, {kGrey, 97}}, std::nullopt},
        {"4 % colourful", {{kRed, 4}, {kGrey, 96}}, red},
        {"transparent pixels do not count", {{kRed, 4}, {kGrey, 96}, {{0, 0, 0, 0}, 1000}}, red},
        // The bucket's weighted sums over its pixel count: (200, 100, 50) with weight s·v = 0.75 · 200/255.
        {"weighted mean", {{{200, 100, 50, 255}, 10}}, normalizeTint(0xFF763B1D)},
        {"largest bucket", {{kRed, 10}, {kBlue, 11}}, blue},
        {"tie: lower hue", {{kBlue, 10}, {kRed, 10}}, red},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dominant(c.runs), c.tint) << c.what;
}

TEST(AmbientTint, TintsStayInTheirBand)
{
    QRandomGenerator random(32);
    for (int i = 0; i < 2000; ++i) {
        const quint32 colour = 0xFF000000u | (random.generate() & 0xFFFFFFu);
        const Hsl hsl = hslFromArgb(normalizeTint(colour));
        // Channels are rounded to 8 bits, so the band holds within a rounding step.
        EXPECT_GE(hsl.saturation, 0.32 - 0.01) << std::hex << colour;
        EXPECT_LE(hsl.saturation, 0.62 + 0.01) << std::hex << colour;
        EXPECT_GE(hsl.lightness, 0.34 - 0.003) << std::hex << colour;
        EXPECT_LE(hsl.lightness, 0.5 + 0.003) << std::hex << colour;
    }
}

TEST(AmbientTint, OneComputationPerCoverAndFirstInFirstOut)
{
    ManualExtract extract;
    AmbientTints tints(extract.fn());
    const QString a = q("http://h/a");
    // Three displays of one new cover: one computation, one shared result.
    AmbientTintBuilder one(&tints), two(&tints), three(&tints);
    for (auto* b : {&one, &two, &three})
        b->configure(a, q("Waltz"), std::nullopt);
    EXPECT_EQ(extract.started, 1);
    EXPECT_EQ(tints.ambientTintForResolvedCover(a), tints.ambientTintForResolvedCover(a));
    EXPECT_FALSE(tints.ambientTintIsCached(a));
    extract.answer(a, 0xFF336699);
    for (auto* b : {&one, &two, &three})
        EXPECT_EQ(b->tint(), 0xFF336699u);
    EXPECT_TRUE(tints.ambientTintForResolvedCover(a)->isDone());
    EXPECT_EQ(extract.started, 1);

    // 256 entries at most; the oldest goes first, and reading it does not keep it.
    for (int i = 1; i < 256; ++i) {
        const QString address = QStringLiteral("http://h/%1").arg(i);
        tints.ambientTintForResolvedCover(address);
        extract.answer(address, std::nullopt);
    }
    EXPECT_TRUE(tints.ambientTintIsCached(a));
    EXPECT_EQ(tints.cachedAmbientTint(a), 0xFF336699u);
    tints.ambientTintForResolvedCover(q("http://h/257th"));
    extract.answer(q("http://h/257th"), std::nullopt);
    EXPECT_FALSE(tints.ambientTintIsCached(a));
    EXPECT_TRUE(tints.ambientTintIsCached(q("http://h/1")));
    EXPECT_TRUE(tints.ambientTintIsCached(q("http://h/257th")));
}

TEST(AmbientTint, FallbacksAndLateAnswers)
{
    ManualExtract extract;
    AmbientTints tints(extract.fn());
    const quint32 waltz = normalizeTint(danceColor(q("Waltz")));

    AmbientTintBuilder builder(&tints);
    builder.configure(std::nullopt, std::nullopt, std::nullopt);
    EXPECT_EQ(builder.tint(), std::nullopt); // no cover, no seed: no tint
    builder.configure(std::nullopt, q("Waltz"), std::nullopt);
    EXPECT_EQ(builder.tint(), waltz);
    builder.configure(q("/api/blobs/a/cover"), q("Waltz"), std::nullopt); // relative without a base
    EXPECT_EQ(builder.tint(), waltz);
    EXPECT_EQ(extract.started, 0);

    // A cover without colour (or whose download failed) gives the dance colour, and is remembered.
    builder.configure(q("/api/blobs/grey/cover"), q("Waltz"), q("http://h"));
    extract.answer(q("http://h/api/blobs/grey/cover"), std::nullopt);
    EXPECT_EQ(builder.tint(), waltz);
    AmbientTintBuilder later(&tints);
    later.configure(q("/api/blobs/grey/cover"), q("Tango"), q("http://h"));
    EXPECT_EQ(later.tint(), normalizeTint(danceColor(q("Tango"))));
    EXPECT_EQ(extract.started, 1);

    // Cover A, then quickly B: A's tint arriving after the switch is dropped; the old tint stays
    // until B's arrives.
    builder.configure(q("http://h/A"), q("Waltz"), std::nullopt);
    builder.configure(q("http://h/B"), q("Waltz"), std::nullopt);
    EXPECT_EQ(builder.tint(), waltz);
    extract.answer(q("http://h/A"), 0xFF112233);
    EXPECT_EQ(builder.tint(), waltz);
    extract.answer(q("http://h/B"), 0xFF445566);
    EXPECT_EQ(builder.tint(), 0xFF445566u);
    EXPECT_TRUE(tints.ambientTintIsCached(q("http://h/A"))); // A's answer still fills the cache

    // A display that went away before its answer is not called.
    auto gone = std::make_unique<AmbientTintBuilder>(&tints);
    gone->configure(q("http://h/C"), std::nullopt, std::nullopt);
    gone.reset();
    extract.answer(q("http://h/C"), 0xFF778899);
    EXPECT_EQ(tints.cachedAmbientTint(q("http://h/C")), 0xFF778899u);
}

TEST(AmbientTint, TintOfACoverOnThePeer)
{
    fc::test::PeerHttpServer http;
    ASSERT_TRUE(http.listen());
    fc::test::PeerCoverRoutes covers(http);
    QImage cover(512, 512, QImage::Format_ARGB32);
    cover.fill(QColor(30, 30, 30));
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 200; ++x)
            cover.setPixelColor(x, y, QColor(40, 160, 70)); // a green band on dark grey
    covers.setCover(q("green"), cover);
    CoverImagePipeline pipeline;
    AmbientTints tints(AmbientTints::fromPipeline(pipeline));
    AmbientTintBuilder one(&tints), two(&tints), three(&tints);
    for (auto* b : {&one, &two, &three})
        b->configure(q("/api/blobs/green/cover"), q("Rumba"), http.baseUrl());
    ASSERT_TRUE(QTest::qWaitFor([&] { return one.tint() && two.tint() && three.tint(); }, 5000));
    const auto requests = http.requestsTo("GET", fc::test::PeerCoverRoutes::coverPath(q("green")));
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].queryValue(q("w")), q("80"));
    const Hsl hsl = hslFromArgb(*one.tint());
    EXPECT_NEAR(hsl.hue, QColor(40, 160, 70).hslHueF() * 360, 8);
    EXPECT_EQ(two.tint(), one.tint());
}
} // namespace ambient_tint_test
