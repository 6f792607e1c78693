// Covers and library avatars: decode widths, server widths and resolved addresses as tables, the
// bounded source map, initials by whole characters, avatar colours and marks, and covers fetched
// from the test peer: one request per address and width, credentials only to the session's
// server, fall-backs that stay when a picture fails, and hosts that flood, trickle or stall cut
// off without taking every connection to themselves.
#include "ui/art/cover_image.h"
#include "ui/art/cover_pipeline.h"
#include "ui/art/library_avatar.h"

#include "l10n/app_localizations.h"
#include "ui/theme/app_theme.h"
#include "virtual_time.h"

#include "peer/http/cover_routes.h"
#include "peer/http/http_server.h"
#include "peer/pages/picture_host.h"

#include <gtest/gtest.h>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>

#include <functional>
#include <memory>
#include <vector>

namespace covers_test { // a batched build compiles this file with others

using namespace fc::ui;
using fc::ApiClient;
using fc::protocol::MemberLibraryShareLevel;
using fc::test::PeerCoverRoutes;
using fc::test::PeerHttpServer;
using fc::test::PeerPictureHost;

namespace {

QString q(const char* text) { return QString::fromUtf8(text); }

QImage picture(QColor colour, int side = 400)
{
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

} // namespace

TEST(CoverPipeline, DecodeBuckets)
{
    const struct {
        double size, ratio;
        int width;
    } cases[] = {{40, 2, 80}, {40.5, 2, 160}, {56, 3, 320}, {700, 2, 1024}, {0, 2, 80}, {36, 2, 80}, {320, 1, 320}};
    for (const auto& c : cases)
        EXPECT_EQ(coverDecodeBucket(c.size, c.ratio), c.width) << c.size << "@" << c.ratio;
}

TEST(CoverPipeline, ServerWidthOnlyForBlobCovers)
{
    const struct {
        const char* address;
        const char* expected;
    } cases[] = {
        {"https://h/api/blobs/ab/cover", "https://h/api/blobs/ab/cover?w=160"},
        {"https://h/api/blobs/ab/cover?v=2", "https://h/api/blobs/ab/cover?v=2&w=160"},
        {"https://i.scdn.example/image/ab67616d", "https://i.scdn.example/image/ab67616d"},
        {"https://h/api/blobs/ab", "https://h/api/blobs/ab"},
        {"https://h/covers/cover.jpg", "https://h/covers/cover.jpg"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(withServerWidth(q(c.address), 160), q(c.expected)) << c.address;
}

TEST(CoverPipeline, ResolvedAddresses)
{
    const auto some = [](const char* text) { return std::optional<QString>(QString::fromUtf8(text)); };
    const struct {
        std::optional<QString> address, base, resolved;
    } cases[] = {
        {some("/api/blobs/ab/cover"), some("http://h:1"), some("http://h:1/api/blobs/ab/cover")},
        {some("api/x"), some("http://h/"), some("http://h/api/x")}, // joined as they are
        {some("/api/blobs/ab/cover"), some(""), std::nullopt},
        {some("/api/blobs/ab/cover"), std::nullopt, std::nullopt},
        {some("https://cdn/x.jpg"), std::nullopt, some("https://cdn/x.jpg")},
        {some("http://cdn/x.jpg"), some("http://h"), some("http://cdn/x.jpg")},
        {some(""), some("http://h"), std::nullopt},
        {std::nullopt, some("http://h"), std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(resolveCoverUrl(c.address, c.base), c.resolved) << c.address.value_or(QStringLiteral("(none)")).toStdString();
}

TEST(CoverPipeline, SourceMapKeepsTheMostRecentlyUsed)
{
    CoverImagePipeline pipeline;
    const auto source = [&](int i, int width = 80) {
        return pipeline.coverImageProvider(QStringLiteral("https://h/c/%1").arg(i), width);
    };
    const auto first = source(0);
    EXPECT_EQ(source(0), first);
    EXPECT_NE(source(0, 160), first); // another width is another source
    const auto second = source(1);
    for (int i = 2; i < 4095; ++i)
        source(i);
    EXPECT_EQ(pipeline.sourceCount(), 4096u);
    EXPECT_EQ(source(0), first); // used again: now the most recent
    source(5000); // the 4,097th pair pushes out the least recently used: #0 at 160
    EXPECT_EQ(pipeline.sourceCount(), 4096u);
    EXPECT_EQ(source(0), first);
    source(5001); // now #1 is the oldest
    EXPECT_NE(source(1), second); // evicted: asking again makes a new source
}

TEST(CoverPipeline, DecodedCacheLimits)
{
    CoverImagePipeline pipeline;
    EXPECT_EQ(pipeline.decodedCountLimit(), CoverImagePipeline::kDefaultDecodedCount);
    pipeline.configureCoverImageCache();
    pipeline.configureCoverImageCache();
    EXPECT_EQ(pipeline.decodedCountLimit(), 4096u);
    EXPECT_EQ(pipeline.decodedByteLimit(), 268435456);
}

TEST(CoverInitials, WholeCharactersNeverHalves)
{
    // Song tiles: one letter per word; avatars: two letters of one word, or first and last word.
    const struct {
        const char* name;
        const char* cover;
        const char* avatar;
    } cases[] = {
        {"Ann", "A", "AN"},
        {"Ann Marie Lee", "AM", "AL"},
        {"moon river", "MR", "MR"},
        {"x", "X", "X"},
        {"", "?", "?"},
        {"   ", "?", "?"},
        {"\xF0\x9F\x8E\xBA Band", "\xF0\x9F\x8E\xBA" "B", "\xF0\x9F\x8E\xBA" "B"},          // emoji first
        {"\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD"}, // skin tone kept
        {"\xF0\x9D\x90\x80\xF0\x9D\x90\x81", "\xF0\x9D\x90\x80", "\xF0\x9D\x90\x80\xF0\x9D\x90\x81"}, // letters outside the basic plane
        {"\xC3\xA9lan vital", "\xC3\x89V", "\xC3\x89V"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(coverInitials(q(c.name)), q(c.cover)) << c.name;
        EXPECT_EQ(libraryAvatarInitials(q(c.name)), q(c.avatar)) << c.name;
    }
}

TEST(LibraryAvatar, ColourMarksRingAndTooltip)
{
    const ColorScheme scheme = buildAppTheme(kBrandSeed).colors;
    EXPECT_EQ(libraryAvatarColor(scheme, q("")), scheme.tertiary);
    EXPECT_EQ(libraryAvatarColor(scheme, q("a")), 0xFFFFA000u);      // 97 mod 7 = 6
    EXPECT_EQ(libraryAvatarColor(scheme, q("ab")), 0xFF3F51B5u);     // (97·31 + 98) mod 7 = 4
    EXPECT_EQ(peerAccentRing(0xFF00897B), darkTonalSpotScheme(0xFF00897B).primary);

    using Level = MemberLibraryShareLevel;
    const struct {
        const char* what;
        bool isSelf;
        Level level;
        bool editMark;
        bool accentRing;
        const char* tooltip;
    } cases[] = {
        {"peer, write", false, Level::write, true, true, "Ann \xC2\xB7 can edit"},
        {"peer, read", false, Level::read, false, true, "Ann \xC2\xB7 view only"},
        {"peer, none", false, Level::none, false, true, "Ann"},
        {"own, write", true, Level::write, false, false, "Ann \xC2\xB7 can edit"},
    };
    for (const auto& c : cases) {
        LibraryAvatar avatar({.label = q("Ann"), .name = q("Ann"), .shareLevel = c.level, .selected = true,
                              .isSelf = c.isSelf, .selectionRing = true, .peerAccentSeed = 0xFF00897B});
        EXPECT_EQ(avatar.showsEditMark(), c.editMark) << c.what;
        const quint32 ring = avatar.targetLook().border;
        EXPECT_EQ(ring == peerAccentRing(0xFF00897B), c.accentRing) << c.what;
        EXPECT_EQ(avatar.toolTip(), q(c.tooltip)) << c.what;
        EXPECT_TRUE(avatar.isChecked()) << c.what;
    }
    // Unselected: no ring, a lighter fill.
    LibraryAvatar plain({.label = q("Bo"), .name = q("Bo"), .selectionRing = true});
    EXPECT_EQ(qAlpha(plain.targetLook().border), 0);
    EXPECT_EQ(qAlpha(plain.targetLook().fill), qRound(0.16 * 255));
    int taps = 0;
    LibraryAvatar tappable({.label = q("Bo"), .name = q("Bo"), .onTap = [&] { ++taps; }});
    tappable.resize(tappable.sizeHint());
    QTest::mouseClick(&tappable, Qt::LeftButton);
    EXPECT_EQ(taps, 1);
    EXPECT_FALSE(tappable.isChecked()); // selection follows the fields, not the click
}

// ---- against the test peer ---------------------------------------------------------------------

class CoversFromPeer : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(http.listen());
        pipeline.setServerClient([this] { return std::optional(ApiClient(http.baseUrl(), q("u1"), q("tok-1"), time)); });
        covers.setCover(q("aa"), picture(QColor(200, 40, 40)));
        covers.setCover(q("bb"), picture(QColor(40, 40, 200)));
        covers.setBroken(q("broken"));
    }

    CoverImage::Fields song(const char* sha, double size)
    {
        return {.title = q("Moon River"), .coverUrl = QStringLiteral("/api/blobs/%1/cover").arg(q(sha)),
                .httpBase = http.baseUrl(), .colorSeed = q("Waltz"), .size = size, .radius = 8};
    }

    fc::test::VirtualTime time;
    PeerHttpServer http;
    PeerCoverRoutes covers{http};
    CoverImagePipeline pipeline;
};

TEST_F(CoversFromPeer, OneRequestPerAddressAndWidth)
{
    CoverImage a(song("aa", 40), nullptr, &pipeline), b(song("aa", 36), nullptr, &pipeline),
        c(song("aa", 100), nullptr, &pipeline);
    ASSERT_TRUE(QTest::qWaitFor([&] { return a.showsPicture() && b.showsPicture() && c.showsPicture(); }, 5000));
    const auto requests = http.requestsTo("GET", PeerCoverRoutes::coverPath(q("aa")));
    ASSERT_EQ(requests.size(), 2); // widths 80 and 160
    QStringList widths;
    for (const auto& r : requests) {
        widths << r.queryValue(q("w")).value_or(QString());
        EXPECT_EQ(r.header("Authorization"), QByteArray("Bearer tok-1"));
    }
    widths.sort();
    EXPECT_EQ(widths, (QStringList{q("160"), q("80")}));
    // Decoded at the width asked for, never larger.
    EXPECT_EQ(pipeline.coverImageProvider(http.baseUrl() + q("/api/blobs/aa/cover"), 80)->image().width(), 80);

    // A picture already in memory shows at once, without another request.
    CoverImage d(song("aa", 40), nullptr, &pipeline);
    EXPECT_TRUE(d.showsPicture());
    EXPECT_EQ(http.requestsTo("GET", PeerCoverRoutes::coverPath(q("aa"))).size(), 2);

    // A new address keeps the old picture on screen until the new one has arrived.
    d.setFields(song("bb", 40));
    EXPECT_TRUE(d.showsPicture());
    ASSERT_TRUE(QTest::qWaitFor([&] { return pipeline.coverImageProvider(http.baseUrl() + q("/api/blobs/bb/cover"), 80)->status()
                                             == CoverImageSource::Status::ready; }, 5000));
    EXPECT_TRUE(d.showsPicture());
}

TEST_F(CoversFromPeer, FailingPicturesKeepTheirFallback)
{
    CoverImage missing(song("nope", 40), nullptr, &pipeline), broken(song("broken", 40), nullptr, &pipeline);
    FolderArtSpec spec = FolderArtSpec::fromName(q("Tango"));
    spec.imageUrl = q("/api/blobs/broken/cover");
    spec.aiPending = true;
    FolderCover folder({.name = q("Tango"), .spec = spec, .httpBase = http.baseUrl()}, nullptr, &pipeline);
    folder.resize(168, 168);
    folder.show(); // laid out: decoded at 320 for 168 px
    const auto failed = [&](int width, const char* sha) {
        return pipeline.coverImageProvider(http.baseUrl() + QStringLiteral("/api/blobs/%1/cover").arg(q(sha)), width)->status()
               == CoverImageSource::Status::failed;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return failed(80, "nope") && failed(80, "broken") && failed(320, "broken"); }, 5000));
    EXPECT_FALSE(missing.showsPicture());
    EXPECT_FALSE(broken.showsPicture());
    EXPECT_FALSE(folder.showsPicture());
    EXPECT_EQ(folder.accessibleDescription(), fc::l10n::AppLocalizations::aiDrawingPicture());

    // A cover that showed a picture falls back when its new address fails.
    CoverImage moving(song("aa", 40), nullptr, &pipeline);
    ASSERT_TRUE(QTest::qWaitFor([&] { return moving.showsPicture(); }, 5000));
    moving.setFields(song("nope", 40));
    EXPECT_FALSE(moving.showsPicture()); // its failure is already known
    // Blank and relative-without-base addresses show the monogram and ask nothing.
    http.clearRequests();
    CoverImage none({.title = q(""), .coverUrl = q("/api/blobs/aa/cover"), .size = 40}, nullptr, &pipeline);
    EXPECT_FALSE(none.showsPicture());
    EXPECT_TRUE(http.requests().isEmpty());
}

TEST_F(CoversFromPeer, CredentialsOnlyForTheSessionsServer)
{
    PeerHttpServer elsewhere;
    ASSERT_TRUE(elsewhere.listen());
    PeerCoverRoutes elsewhereCovers(elsewhere);
    elsewhereCovers.setCover(q("cc"), picture(Qt::green));
    CoverImage cover({.title = q("Far"), .coverUrl = elsewhere.baseUrl() + q("/api/blobs/cc/cover"), .size = 40}, nullptr,
                     &pipeline);
    ASSERT_TRUE(QTest::qWaitFor([&] { return cover.showsPicture(); }, 5000));
    const auto requests = elsewhere.requestsTo("GET", PeerCoverRoutes::coverPath(q("cc")));
    ASSERT_EQ(requests.size(), 1);
    EXPECT_FALSE(requests[0].hasHeader("Authorization"));
    EXPECT_FALSE(requests[0].hasHeader("X-Dev-User-Id"));
    EXPECT_EQ(requests[0].queryValue(q("w")), q("80"));
}

TEST_F(CoversFromPeer, AHostThatFloodsOrTricklesIsCutOffAndTheFallbackStays)
{
    PeerPictureHost host;
    ASSERT_TRUE(host.listen());
    pipeline.setScheduler(&time);
    constexpr qint64 limit = CoverImagePipeline::kMaxPictureBytes;
    host.setFlood("/announces-2gb", 2LL * 1024 * 1024 * 1024);
    host.setFlood("/never-ends", std::nullopt);
    host.setTrickle("/trickles", 1'000'000, std::chrono::milliseconds(20));
    host.setPicture("/fine", picture(Qt::yellow));
    const auto cover = [&](const char* path) {
        return std::make_unique<CoverImage>(CoverImage::Fields{.title = q("Hostile"), .coverUrl = host.baseUrl() + q(path), .size = 40},
                                            nullptr, &pipeline);
    };
    const auto status = [&](const char* path) { return pipeline.coverImageProvider(host.baseUrl() + q(path), 80)->status(); };
    std::vector<std::unique_ptr<CoverImage>> shown;
    for (const char* path : {"/announces-2gb", "/never-ends", "/trickles", "/fine"})
        shown.push_back(cover(path));

    // The announced length alone stops the first; the second once more than the limit arrived.
    ASSERT_TRUE(QTest::qWaitFor([&] { return status("/announces-2gb") == CoverImageSource::Status::failed; }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return status("/never-ends") == CoverImageSource::Status::failed; }, 20000));
    EXPECT_GE(host.bytesWrittenTo("/never-ends"), limit);
    EXPECT_LT(host.bytesWrittenTo("/never-ends"), 3 * limit) << "the client stopped reading soon after the limit";
    EXPECT_LT(host.bytesWrittenTo("/announces-2gb"), 3 * limit);
    ASSERT_TRUE(QTest::qWaitFor([&] { return host.openConnectionsFor("/announces-2gb") == 0 && host.openConnectionsFor("/never-ends") == 0; }));

    // Bytes keep coming from the third, so no idle timeout would end it; its deadline does.
    ASSERT_TRUE(QTest::qWaitFor([&] { return host.bytesWrittenTo("/trickles") >= 5; }));
    EXPECT_EQ(status("/trickles"), CoverImageSource::Status::loading);
    time.advance(CoverImagePipeline::kFetchDeadline - std::chrono::milliseconds(1));
    QCoreApplication::processEvents();
    EXPECT_EQ(status("/trickles"), CoverImageSource::Status::loading);
    time.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return status("/trickles") == CoverImageSource::Status::failed; }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return host.openConnectionsFor("/trickles") == 0; })) << "the download was aborted";

    // Each stopped cover keeps its fallback; the healthy one beside them shows its picture.
    ASSERT_TRUE(QTest::qWaitFor([&] { return status("/fine") == CoverImageSource::Status::ready; }));
    EXPECT_EQ(host.requestsTo("/announces-2gb"), 1) << "a stopped picture is not asked for again";
}

TEST_F(CoversFromPeer, CoversWithoutAByteWithinFiveSecondsAreStoppedAndTheirPlacesGoToTheRest)
{
    PeerPictureHost host;
    ASSERT_TRUE(host.listen());
    pipeline.setScheduler(&time);
    std::vector<std::unique_ptr<CoverImage>> stalled;
    for (int i = 0; i < 8; ++i) {
        const QByteArray path = "/stalls-" + QByteArray::number(i);
        if (i % 2)
            host.setStall(path, 4096); // headers, then nothing
        else
            host.setSilent(path); // not even headers
        stalled.push_back(std::make_unique<CoverImage>(
            CoverImage::Fields{.title = q("Stalled"), .coverUrl = host.baseUrl() + QString::fromLatin1(path), .size = 40}, nullptr, &pipeline));
    }
    host.setPicture("/healthy", picture(Qt::cyan));
    host.setPicture("/other", picture(Qt::magenta));
    CoverImage healthy({.title = q("Healthy"), .coverUrl = host.baseUrl() + q("/healthy"), .size = 40}, nullptr, &pipeline);
    const QUrl healthyUrl(host.baseUrl() + q("/healthy"));
    // The session's server holds a cover back the same way.
    http.setAnswer("GET", PeerCoverRoutes::coverPath(q("held")), fc::test::PeerHttpAnswer::hanging());
    CoverImage held(song("held", 40), nullptr, &pipeline);

    // Four at a time to one host; the rest wait in the pipeline, asked for nothing yet.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return host.openConnections() == CoverImagePipeline::kFetchesPerHost && !http.requestsTo("GET", PeerCoverRoutes::coverPath(q("held"))).isEmpty();
    }));
    EXPECT_EQ(pipeline.fetchesTo(healthyUrl), CoverImagePipeline::kFetchesPerHost);
    EXPECT_EQ(pipeline.fetchesWaitingFor(healthyUrl), 5);
    EXPECT_EQ(host.requestsTo("/stalls-4"), 0);
    EXPECT_EQ(host.requestsTo("/healthy"), 0);

    // The HTTP client still reaches the host for anything else.
    std::unique_ptr<QNetworkReply> other(ApiClient::sharedNetwork()->get(QNetworkRequest(QUrl(host.baseUrl() + q("/other")))));
    ASSERT_TRUE(QTest::qWaitFor([&] { return other->isFinished(); }, 5000));
    EXPECT_EQ(other->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);

    // No byte of a picture within five seconds of its request: stopped, its connection closed, its
    // place given to the next in the order the covers asked.
    time.advance(CoverImagePipeline::kFirstByteDeadline - std::chrono::milliseconds(1));
    QCoreApplication::processEvents();
    EXPECT_EQ(host.requestsTo("/stalls-4"), 0);
    EXPECT_EQ(pipeline.coverImageProvider(http.baseUrl() + q("/api/blobs/held/cover"), 80)->status(), CoverImageSource::Status::loading);
    time.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return host.requestsTo("/stalls-7") == 1 && host.openConnections() == CoverImagePipeline::kFetchesPerHost; }));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(host.openConnectionsFor("/stalls-" + QByteArray::number(i)), 0) << i;
    EXPECT_EQ(host.requestsTo("/healthy"), 0);
    EXPECT_EQ(pipeline.coverImageProvider(http.baseUrl() + q("/api/blobs/held/cover"), 80)->status(), CoverImageSource::Status::failed);
    time.advance(CoverImagePipeline::kFirstByteDeadline);
    ASSERT_TRUE(QTest::qWaitFor([&] { return healthy.showsPicture(); }, 5000));
    for (const auto& cover : stalled)
        EXPECT_FALSE(cover->showsPicture());
    EXPECT_FALSE(held.showsPicture());
    EXPECT_EQ(pipeline.fetchesTo(healthyUrl), 0);
    EXPECT_EQ(pipeline.fetchesWaitingFor(healthyUrl), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return host.openConnections() == 0; }));
}

TEST_F(CoversFromPeer, AHostThatStallsFloodsOrTricklesHoldsNoOtherHostsCovers)
{
    pipeline.setScheduler(&time);
    struct Case {
        const char* name;
        std::function<void(PeerPictureHost&, const QByteArray&)> behave;
        bool stoppedAtOnce; // else no sooner than the first-byte limit
    };
    const std::vector<Case> cases = {
        {"a 10 MB header line", [](PeerPictureHost& h, const QByteArray& p) { h.setHeaderFlood(p, 10 * 1024 * 1024, picture(Qt::red)); }, true},
        {"no answer", [](PeerPictureHost& h, const QByteArray& p) { h.setSilent(p); }, false},
        {"headers and no byte more", [](PeerPictureHost& h, const QByteArray& p) { h.setStall(p, 4096); }, false},
        {"a byte at a time", [](PeerPictureHost& h, const QByteArray& p) { h.setTrickle(p, 100'000, std::chrono::milliseconds(20)); }, false},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PeerPictureHost hostile, healthy;
        ASSERT_TRUE(hostile.listen() && healthy.listen());
        std::vector<std::unique_ptr<CoverImage>> shown;
        const auto cover = [&](const QString& address) {
            shown.push_back(std::make_unique<CoverImage>(CoverImage::Fields{.title = q("Cover"), .coverUrl = address, .size = 40}, nullptr, &pipeline));
            return shown.back().get();
        };
        // A folder of six covers on the hostile host: four asked for, two waiting.
        for (int i = 0; i < 6; ++i) {
            const QByteArray path = "/" + QByteArray::number(round) + "-" + QByteArray::number(i);
            c.behave(hostile, path);
            cover(hostile.baseUrl() + QString::fromLatin1(path));
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return hostile.openConnections() == CoverImagePipeline::kFetchesPerHost; }));
        // Then a folder on a healthy host, and one on the session's server: each asked for and shown
        // within a second.
        const QString sha = QStringLiteral("cover%1").arg(round++);
        covers.setCover(sha, picture(Qt::darkGreen));
        healthy.setPicture("/fine", picture(Qt::green));
        CoverImage* fine = cover(healthy.baseUrl() + q("/fine"));
        CoverImage* own = cover(http.baseUrl() + PeerCoverRoutes::coverPath(sha));
        EXPECT_TRUE(QTest::qWaitFor([&] { return healthy.requestsTo("/fine") == 1; }, 1000));
        EXPECT_TRUE(QTest::qWaitFor([&] { return fine->showsPicture() && own->showsPicture(); }, 1000));

        // The hostile host's covers are stopped and keep their fallback.
        const auto stopped = [&] { return hostile.openConnections() == 0 && pipeline.fetchesTo(QUrl(hostile.baseUrl())) == 0; };
        if (c.stoppedAtOnce) {
            ASSERT_TRUE(QTest::qWaitFor(stopped, 5000)) << "headers past 64 KiB";
        } else {
            // Each deadline's stops hand their places on; the next fetches start as the loop turns.
            for (int i = 0; i < 4; ++i) {
                time.advance(CoverImagePipeline::kFetchDeadline);
                if (QTest::qWaitFor(stopped, 200))
                    break;
            }
            ASSERT_TRUE(stopped());
        }
        for (int i = 0; i < 6; ++i)
            EXPECT_FALSE(shown[std::size_t(i)]->showsPicture()) << i;
    }
}

TEST_F(CoversFromPeer, CoversOnScreenNowGoBeforeThoseWantedEarlier)
{
    PeerPictureHost host;
    ASSERT_TRUE(host.listen());
    pipeline.setScheduler(&time);
    const auto cover = [&](const char* path) {
        return std::make_unique<CoverImage>(CoverImage::Fields{.title = q("Cover"), .coverUrl = host.baseUrl() + q(path), .size = 40}, nullptr,
                                            &pipeline);
    };
    // Three places held by pictures that trickle in, one by a host that never answers.
    std::vector<std::unique_ptr<CoverImage>> shown;
    for (const char* path : {"/slow-1", "/slow-2", "/slow-3"}) {
        host.setTrickle(path, 100'000, std::chrono::milliseconds(20));
        shown.push_back(cover(path));
    }
    host.setSilent("/silent");
    shown.push_back(cover("/silent"));
    // Three more wait: the first two scroll away, the third is drawn again later.
    for (const char* path : {"/earlier-1", "/earlier-2", "/now"})
        host.setPicture(path, picture(Qt::yellow));
    auto earlier1 = cover("/earlier-1"), earlier2 = cover("/earlier-2"), now = cover("/now");
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return host.requestsTo("/slow-1") + host.requestsTo("/slow-2") + host.requestsTo("/slow-3") + host.requestsTo("/silent") == 4;
    }));
    QList<QByteArray> asked;
    QObject::connect(&host, &PeerPictureHost::requested, &host, [&](const QByteArray& path) { asked << path; });
    now->resize(40, 40);
    now->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(now.get()));
    now->repaint();

    // The silent host's place goes to the cover drawn last, then the others in the order they asked.
    time.advance(CoverImagePipeline::kFirstByteDeadline);
    ASSERT_TRUE(QTest::qWaitFor([&] { return earlier1->showsPicture() && earlier2->showsPicture() && now->showsPicture(); }));
    EXPECT_EQ(asked, (QList<QByteArray>{"/now", "/earlier-1", "/earlier-2"}));
}

TEST(FolderCoverScope, FollowsTheNearestScope)
{
    const auto library = [](const char* name, std::optional<std::string> image) {
        fc::protocol::PtrList<fc::protocol::Folder> folders{std::make_shared<const fc::protocol::Folder>(
            fc::protocol::Folder::Fields{.id = "f1", .userId = "u", .name = name, .sortOrder = 1, .artImageUrl = image})};
        return std::make_shared<const fc::protocol::Library>(
            fc::protocol::Library::Fields{.userId = "u", .folders = folders, .tracks = {}});
    };
    CoverImagePipeline pipeline;
    QWidget screen;
    auto* scope = new FolderArtScope(&screen);
    QWidget row(&screen);
    FolderCover cover({.name = q("Fallback name"), .folderId = q("f1")}, &row, &pipeline);
    // No library yet: the art of the bare name.
    EXPECT_EQ(cover.effectiveSpec(), FolderArtSpec::fromName(q("Fallback name")));
    scope->setLibrary(library("Waltz", std::nullopt));
    EXPECT_EQ(cover.effectiveSpec().glyph, q("W"));
    // A new library object is a new index: the cover follows it.
    scope->setLibrary(library("Tango", "/api/blobs/t/cover"));
    EXPECT_EQ(cover.effectiveSpec().glyph, q("T"));
    EXPECT_EQ(FolderArtScope::httpBaseOf(&cover), std::nullopt);
    scope->setHttpBase(q("http://127.0.0.1:9"));
    EXPECT_EQ(FolderArtScope::httpBaseOf(&cover), q("http://127.0.0.1:9"));
    EXPECT_EQ(FolderArtScope::colorSeedOf(&cover, q("f1")), q("Tango"));
    // Laid out under the scope's address: the picture is asked for at the tile's decode width.
    cover.resize(56, 56);
    screen.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return pipeline.sourceCount() == 1; }, 1000));
    EXPECT_EQ(pipeline.coverImageProvider(q("http://127.0.0.1:9/api/blobs/t/cover"), 80)->address(),
              q("http://127.0.0.1:9/api/blobs/t/cover"));
    EXPECT_EQ(pipeline.sourceCount(), 1u);
    EXPECT_EQ(FolderArtScope::specOf(&screen, q("missing")), std::nullopt);
}
} // namespace covers_test
