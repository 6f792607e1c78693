// Waveform peaks: the answer body, the bar heights, and the store against the test peer (shared
// requests, the 128-song cache, failures kept as none, the time-out).
#include "services/waveform_peaks.h"

#include "peer/http/http_server.h"
#include "task_probe.h"
#include "virtual_time.h"

#include <QNetworkAccessManager>

#include <gtest/gtest.h>

namespace fc {
namespace {

using namespace std::chrono_literals;
using test::PeerHttpAnswer;
using test::PeerHttpServer;

// The parser divides each number by 100 and holds the result within 0 to 1, so 150 gives 1.0, -5
// gives 0.0 and 50 gives 0.5. Strings, null and booleans drop out without spoiling their
// neighbours.
TEST(WaveformPeaksBody, NumbersAreScaledAndHeldOtherElementsSkipped)
{
    struct Case {
        const char* body;
        std::optional<std::vector<double>> peaks;
    };
    // An answer with no number left counts as no peaks at all, the same as a wrong shape, a
    // cut-off body or an empty one; callers get none and not an empty list.
    const Case cases[] = {
        {R"({"peaks":[150,-5,50]})", std::vector<double>{1.0, 0.0, 0.5}},
        {R"({"peaks":[10,"loud",null,true,20.5],"sha":"x"})", std::vector<double>{0.1, 0.205}},
        {R"({"peaks":[]})", std::nullopt},
        {R"({"peaks":["a"]})", std::nullopt},
        {R"({"peaks":{"0":1}})", std::nullopt},
        {R"([10,20])", std::nullopt},
        {R"({"peaks":[10,)", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseWaveformPeaks(c.body), c.peaks) << c.body;
}

TEST(WaveformPeaksBars, EachBarIsTheLoudestOfItsPeaksAndFewPeaksFillNeighbours)
{
    // 1000 peaks over 100 bars is ten per bar. The values rise, so the loudest is the last of each
    // ten: bar 3 covers peaks 30 to 39 and stands at 0.039. The top bar stays at 0.999, so heights
    // are not stretched to fill the range.
    std::vector<double> rising(1000);
    for (std::size_t k = 0; k < rising.size(); ++k)
        rising[k] = double(k) / 1000;
    const WaveformPeaks many(rising);
    const std::vector<float>& bars = many.bars(100);
    ASSERT_EQ(bars.size(), 100u);
    for (int i = 0; i < 100; ++i)
        EXPECT_FLOAT_EQ(bars[std::size_t(i)], float(10 * i + 9) / 1000) << i;
    // Compares addresses, not contents: a second call with the same count must hand back the very
    // same vector.
    EXPECT_EQ(&many.bars(100), &bars) << "resampled once per bar count";

    // With fewer peaks than bars each peak is repeated: 20 over 100 fills five bars apiece, so
    // bars 0 to 4 show 0.05 and bar 5 starts at 0.1.
    std::vector<double> twenty(20);
    for (std::size_t k = 0; k < twenty.size(); ++k)
        twenty[k] = double(k + 1) / 20;
    const WaveformPeaks few(twenty);
    const std::vector<float>& wide = few.bars(100);
    for (int i = 0; i < 100; ++i)
        EXPECT_FLOAT_EQ(wide[std::size_t(i)], float(i / 5 + 1) / 20) << i;

    EXPECT_EQ(WaveformPeaks({0.0, 0.0, 0.0}).bars(7), std::vector<float>(7, 0.0f));
    // The middle of three bars spans both peaks, and the louder one wins, hence 1.0 and not 0.25.
    EXPECT_EQ(WaveformPeaks({0.25, 1.0}).bars(3), (std::vector<float>{0.25f, 1.0f, 1.0f}));
}

class WaveformStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(peer.listen());
        peer.addRouteFamily([](const test::PeerHttpRequest& request) -> std::optional<PeerHttpAnswer> {
            if (request.method == "GET" && request.rawPath.startsWith("/api/blobs/") && request.rawPath.endsWith("/peaks"))
                return PeerHttpAnswer::json(200, R"({"peaks":[40,80]})");
            return std::nullopt;
        });
    }

    QString address(const QString& hash) const { return waveformPeaksAddress(peer.baseUrl(), hash); }
    int requestsFor(const QString& hash) const
    {
        return int(peer.requestsTo("GET", "/api/blobs/" + hash.toUtf8() + "/peaks").size());
    }
    // Throws std::bad_optional_access when the task threw or did not end within five seconds,
    // which fails the test. A null pointer is a normal result here: it means no peaks.
    WaveformPeaksPtr fetch(const QString& hash) { return test::finish(store.fetchWaveformPeaks(address(hash)))->value.value(); }

    PeerHttpServer peer;
    QNetworkAccessManager network;
    test::VirtualTime time;
    // Built from the clock and the network manager, so it is declared after both and destroyed
    // before them.
    WaveformPeaksStore store{time, &network};
};

TEST_F(WaveformStoreTest, CallersAtTheSameMomentShareOneRequest)
{
    // An unescaped slash would add a path segment and a question mark would start a query.
    EXPECT_EQ(address("ab/c?"), peer.baseUrl() + "/api/blobs/ab%2Fc%3F/peaks");
    auto first = test::startTask(store.fetchWaveformPeaks(address("aa")));
    auto second = test::startTask(store.fetchWaveformPeaks(address("aa")));
    ASSERT_TRUE(test::pumpUntil([&] { return first->done && second->done; }));
    ASSERT_NE(*first->value, nullptr);
    // Pointer equality: both callers hold one shared object, not two equal ones.
    EXPECT_EQ(*first->value, *second->value);
    EXPECT_EQ((*first->value)->values(), (std::vector<double>{0.4, 0.8}));
    EXPECT_EQ(requestsFor("aa"), 1);
    EXPECT_FALSE(peer.requests().front().hasHeader("Authorization"));
    EXPECT_EQ(fetch("aa"), *first->value) << "answered from the cache";
    EXPECT_EQ(requestsFor("aa"), 1);
    EXPECT_EQ(store.cachedWaveformPeaks(address("aa")), *first->value);
}

TEST_F(WaveformStoreTest, TheOldestSongGoesWhenTheHundredTwentyNinthArrives)
{
    // song0 plus the 128 that follow make 129 entries, one more than fits.
    fetch("song0");
    for (int i = 1; i <= 128; ++i)
        fetch(QStringLiteral("song%1").arg(i));
    EXPECT_FALSE(store.waveformPeaksCached(address("song0")));
    EXPECT_TRUE(store.waveformPeaksCached(address("song1")));
    EXPECT_TRUE(store.waveformPeaksCached(address("song128")));
    fetch("song1"); // reading an entry does not refresh it
    EXPECT_EQ(requestsFor("song1"), 1);
    // Bringing song0 back pushes out song1, the oldest by arrival, although it was read a moment
    // ago.
    ASSERT_NE(fetch("song0"), nullptr);
    EXPECT_EQ(requestsFor("song0"), 2);
    EXPECT_FALSE(store.waveformPeaksCached(address("song1")));
}

TEST_F(WaveformStoreTest, FailuresAreKeptAsNoneAndNotAskedAgain)
{
    struct Case {
        const char* hash;
        PeerHttpAnswer answer;
    };
    const Case cases[] = {
        {"missing", PeerHttpAnswer::json(404, R"({"message":"Not found"})")},
        {"empty", PeerHttpAnswer::json(200, R"({"peaks":[]})")},
        {"garbled", PeerHttpAnswer::text(200, "<html>")},
        {"moved", PeerHttpAnswer::json(301, R"({"peaks":[10]})")},
        {"dropped", PeerHttpAnswer::dropped()},
    };
    for (const Case& c : cases) {
        peer.setAnswer("GET", "/api/blobs/" + QByteArray(c.hash) + "/peaks", c.answer);
        EXPECT_EQ(fetch(c.hash), nullptr) << c.hash;
        // A null result alone cannot tell a kept failure from a song never asked for; this check
        // can.
        EXPECT_TRUE(store.waveformPeaksCached(address(c.hash))) << c.hash;
        const int asked = requestsFor(c.hash); // the HTTP client itself retries a dropped GET once
        EXPECT_EQ(fetch(c.hash), nullptr) << c.hash;
        EXPECT_EQ(requestsFor(c.hash), asked) << c.hash;
    }

    peer.setAnswer("GET", "/api/blobs/slow/peaks", PeerHttpAnswer::hanging());
    auto slow = test::startTask(store.fetchWaveformPeaks(address("slow")));
    // The request has to reach the peer before the clock moves, so that the time-out runs against
    // a request under way. The limit is 25 s of virtual time: 24,999 ms leaves the task pending,
    // one more ends it.
    ASSERT_TRUE(test::pumpUntil([&] { return requestsFor("slow") == 1; }));
    time.advance(24'999ms);
    EXPECT_FALSE(slow->done);
    time.advance(1ms);
    ASSERT_TRUE(test::pumpUntil([&] { return slow->done; }));
    EXPECT_EQ(*slow->value, nullptr);
    EXPECT_TRUE(store.waveformPeaksCached(address("slow")));
}

} // namespace
} // namespace fc
