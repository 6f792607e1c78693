// The audio cache: extension and migration tables, eviction on sparse files, and prefetching against
// the test peer (download gate, one download per hash, unavailable blobs, no credentials, hashes that
// are not hex digests).
#include "audio/cache/audio_cache.h"

#include "peer/http/http_server.h"
#include "services/task_probe.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace fc::audio {
namespace {

using namespace std::chrono_literals;
using test::PeerHttpAnswer;

// Checks the audio cache on real files and real HTTP, one layer at a time. The first tests call
// the pure helpers for extensions, hashes and addresses; the file fixture adds a fresh temporary
// folder, and the prefetch fixture adds a local peer server and a cache opened on that folder. The
// cache's tasks go through this helper, which turns the event loop until a task ends. Prefetched
// files arrive after that task has ended, so those tests poll the folder listing and the count of
// running downloads, then compare them with the peer's request log.
template <class T>
T run(QCoro::Task<T> task)
{
    auto outcome = test::startTask(std::move(task));
    // Waiting here handles events on this thread, which is what lets a suspended task go on.
    EXPECT_TRUE(QTest::qWaitFor([&] { return outcome->done; }, 10'000));
    // Rethrown before the value is read: a task that raised has no result to hand back, and the
    // test should fail with the task's own error.
    if (outcome->error)
        std::rethrow_exception(outcome->error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*outcome->value);
}

// Takes ints because bytes such as 0xFF do not fit a signed char, and narrowing them inside a
// braced char list would not compile.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(static_cast<char>(v));
    return out;
}

// Bytes of a literal, embedded zero bytes included.
template <size_t N>
QByteArray raw(const char (&text)[N])
{
    // N counts the literal's closing zero, so raw("fLaC\0\0") has N = 7 and gives 6 bytes. Passing
    // the size keeps the inner zeros, where a plain C string would end at the first one.
    return QByteArray(text, N - 1);
}

// Replaces the content of a file that exists. The helper returns void because ASSERT_TRUE needs
// that; a failed open ends the helper, not the calling test.
void writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

TEST(AudioExtension, FromMagicThenMediaTypeThenMp3)
{
    struct Case {
        QByteArray head;
        std::optional<QString> type;
        const char* expected;
    };
    // The head wins over the media type, which wins over the default. "RIFF" alone is not enough:
    // with "AVI " at bytes 8 to 11 the head decides nothing, so audio/wav gives .wav and no type
    // gives .mp3. Media types match whatever their case, outer blanks or parameters, as
    // "Audio/MPEG; charset=x" shows. In the last row "OggS" starts at byte 20, outside the part
    // that is looked at.
    const std::vector<Case> cases{
        {"ID3\x04", std::nullopt, ".mp3"},
        {bytes({0xFF, 0xFB}), std::nullopt, ".mp3"},
        {bytes({0xFF, 0xF1, 0x50}), QStringLiteral("audio/aac"), ".mp3"}, // ADTS has a frame sync too
        {"ID", std::nullopt, ".mp3"},                                      // matches nothing: the default
        {"ID", QStringLiteral("audio/ogg"), ".ogg"},
        {raw("\0\0\0\x20" "ftypM4A "), std::nullopt, ".m4a"},
        {raw("RIFF\x24\0\0\0WAVEfmt "), std::nullopt, ".wav"},
        {raw("RIFF\x24\0\0\0AVI LIST"), QStringLiteral("audio/wav"), ".wav"}, // another form type: the media type decides
        {raw("RIFF\x24\0\0\0AVI LIST"), std::nullopt, ".mp3"},
        {raw("fLaC\0\0\0\x22"), std::nullopt, ".flac"},
        {raw("OggS\0\x02"), std::nullopt, ".ogg"},
        {raw("FORM\0\0\0\0AIFF"), std::nullopt, ".aiff"},
        {raw("FORM\0\0\0\0AIFC"), std::nullopt, ".aiff"},
        {raw("caff\0\x01"), std::nullopt, ".caf"},
        {bytes({0x30, 0x26, 0xB2, 0x75, 0x8E}), std::nullopt, ".wma"},
        {"ftyp", std::nullopt, ".mp3"}, // too short for the box test
        {"", QStringLiteral("Audio/MPEG; charset=x"), ".mp3"},
        {"", QStringLiteral(" audio/x-m4a "), ".m4a"},
        {"", QStringLiteral("video/mp4"), ".m4a"},
        {"", QStringLiteral("audio/x-flac"), ".flac"},
        {"", QStringLiteral("application/ogg"), ".ogg"},
        {"", QStringLiteral("audio/opus"), ".ogg"},
        {"", QStringLiteral("audio/x-aiff"), ".aiff"},
        {"", QStringLiteral("audio/x-caf"), ".caf"},
        {"", QStringLiteral("audio/x-ms-wma"), ".wma"},
        {"", QStringLiteral("audio/x-wav"), ".wav"},
        {"", QStringLiteral("text/html"), ".mp3"},
        {QByteArray(20, 'z') + "OggS", std::nullopt, ".mp3"}, // only the first 16 bytes count
    };
    // The head is printed as hex because many rows hold zero or unprintable bytes.
    for (const Case& c : cases)
        EXPECT_EQ(AudioCache::audioExtension(c.head, c.type), QString::fromLatin1(c.expected))
            << c.head.toHex().toStdString() << " " << c.type.value_or("-").toStdString();
}

TEST(BlobHash, OnlyHexDigestsAreFileNamesAndAddressesAreEncoded)
{
    // An accepted hash comes back unchanged, letter case included. One digit is enough, so this is
    // a check of the alphabet and not of a digest's exact length.
    for (const char* good : {"0", "abcdef0123456789", "ABCDEF", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"})
        EXPECT_EQ(hexBlobHash(QString::fromLatin1(good)), QString::fromLatin1(good));
    for (const char* bad : {"", "../../x", "ab/cd", "abc.mp3", "ab cd", "abg", "..", "%2e%2e", "ab\\cd"})
        EXPECT_FALSE(hexBlobHash(QString::fromLatin1(bad))) << bad;
    // There is an upper bound too: 64 digits pass above, 129 are refused although each one is a
    // hex digit.
    EXPECT_FALSE(hexBlobHash(QString(129, QLatin1Char('a'))));
    EXPECT_EQ(blobAddress(QStringLiteral("http://host:8080"), QStringLiteral("ab12")).toString(),
              QStringLiteral("http://host:8080/api/blobs/ab12"));
    // The address drops the user and password and does not double the slash after the host.
    // Slashes, "?" and "#" in the hash are escaped, so it stays a single path segment and cannot
    // start a query or fragment.
    EXPECT_EQ(blobAddress(QStringLiteral("https://u:p@host/"), QStringLiteral("../../x?y#z")).toString(QUrl::FullyEncoded),
              QStringLiteral("https://host/api/blobs/..%2F..%2Fx%3Fy%23z"));
}

class AudioCacheFiles : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes gtest skip the test body, so no test runs without its folder.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString path(const QString& name) const { return dir.filePath(name); }
    // Makes a file of any length without writing its data, which keeps gigabyte cases quick and,
    // where the file system supports holes, nearly free of disk use. The time is set last because
    // resizing would itself renew it.
    void sparse(const QString& name, qint64 size, int ageSeconds)
    {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(size));
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-ageSeconds), QFileDevice::FileModificationTime));
    }
    // Lists regular files only, partial ones included and folders left out, sorted by name so that
    // a test can compare it with a literal list.
    QStringList names() const { return QDir(dir.path()).entryList(QDir::Files, QDir::Name); }
    QTemporaryDir dir;
};

TEST_F(AudioCacheFiles, EvictionKeepsTheFolderWithinTwoGibibytesOldestFirst)
{
    constexpr qint64 limit = AudioCache::kLimitBytes;
    struct Case {
        const char* name;
        qint64 extra; // bytes beyond the limit, in the newest file
        QStringList left;
    };
    // The three audio files take 1/4, 1/4 and 1/2 of the limit, so they fill it exactly when extra
    // is 0. One byte more costs the oldest, a.mp3. With limit / 4 + 1 more, dropping a.mp3 still
    // leaves limit + 1 bytes, so b.wav goes as well.
    const std::vector<Case> cases{
        {"exactly the limit", 0, {"a.mp3", "b.wav", "c.ogg", "d.part"}},
        {"one byte more", 1, {"b.wav", "c.ogg", "d.part"}},
        {"beyond the two oldest", limit / 4 + 1, {"c.ogg", "d.part"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString& name : names())
            QFile::remove(path(name));
        sparse(QStringLiteral("a.mp3"), limit / 4, 300);     // oldest
        sparse(QStringLiteral("b.wav"), limit / 4, 200);
        sparse(QStringLiteral("c.ogg"), limit / 2 + c.extra, 100);
        // It is the oldest file and as large as the whole limit, so counting it would force an
        // eviction even in the first case.
        sparse(QStringLiteral("d.part"), limit, 400);         // partial: neither counted nor evicted
        blob_files::evictIfNeeded(dir.path());
        EXPECT_EQ(names(), c.left);
    }
}

TEST_F(AudioCacheFiles, OpeningRenamesLegacyFilesAndLookupsFindAnyExtension)
{
    writeFile(path("aa11"), raw("OggS\0\x02rest"));
    writeFile(path("bb22"), "no magic here");
    writeFile(path("cc33.flac"), "fLaC");
    writeFile(path("dd44.part"), "ID3");
    QDir(dir.path()).mkdir("ee55"); // not a regular file: left alone
    // Written again as four zero bytes, dated an hour back. It keeps .flac below although its
    // magic is gone: opening does not judge a file that already has an extension.
    sparse(QStringLiteral("cc33.flac"), 4, 3'600);

    auto cache = run(AudioCache::forDirectory(dir.path()));
    // aa11 is named by its Ogg magic and bb22 falls back to .mp3.
    EXPECT_EQ(names(), (QStringList{"aa11.ogg", "bb22.mp3", "cc33.flac", "dd44.part"}));
    EXPECT_TRUE(QFileInfo(path("ee55")).isDir());

    // The file was dated 3,600 s back, so only a renewed time can be later than this mark; the 60
    // s of slack absorb coarse file times.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-60);
    EXPECT_EQ(run(cache->cachedPath("cc33")), path("cc33.flac"));
    EXPECT_GT(QFileInfo(path("cc33.flac")).lastModified(), before) << "a lookup marks the last use";
    EXPECT_EQ(run(cache->cachedPath("dd44")), std::nullopt) << "a partial blob is never served";
    EXPECT_EQ(run(cache->cachedPath("ff66")), std::nullopt);

    // A hash that is no hex digest never reaches the file system, even when such a file exists.
    writeFile(dir.filePath("../outside.mp3"), "ID3");
    EXPECT_EQ(run(cache->cachedPath("../outside")), std::nullopt);
    // This file lies beside the temporary folder, not in it, so the folder's own clean-up would
    // leave it behind.
    QFile::remove(dir.filePath("../outside.mp3"));
}

class AudioCachePrefetch : public AudioCacheFiles {
protected:
    void SetUp() override
    {
        AudioCacheFiles::SetUp();
        ASSERT_TRUE(peer.listen());
        cache = run(AudioCache::forDirectory(dir.path()));
    }
    // Sets the answer for one blob's address; a later call for the same hash replaces it, which
    // lets a test make a missing blob available.
    void serve(const char* hash, PeerHttpAnswer answer)
    {
        peer.setAnswer("GET", QByteArray("/api/blobs/") + hash, std::move(answer));
    }
    static PeerHttpAnswer audio(const QByteArray& body, std::chrono::milliseconds delay = 0ms)
    {
        PeerHttpAnswer answer{.status = 200, .body = body, .headers = {{"Content-Type", "audio/mpeg"}}};
        answer.delay = delay;
        return answer;
    }
    bool settled() const { return cache->runningDownloads() == 0; }
    test::PeerHttpServer peer;
    // Declared last and so destroyed first, while the peer and the folder still exist.
    std::unique_ptr<AudioCache> cache;
};

TEST_F(AudioCachePrefetch, AtMostThreeDownloadsRunAndEachHashIsFetchedOnce)
{
    // The 200 ms delay keeps downloads open while the second call comes in. The first list has
    // eight entries, with a1 and a3 repeated and one empty, yet only five requests may reach the
    // peer.
    const QStringList hashes{"a1", "a2", "a3", "a4", "a5"};
    for (const QString& hash : hashes)
        serve(hash.toLatin1().constData(), audio("ID3" + hash.toLatin1(), 200ms));
    QStringList twice = hashes;
    twice << "a1" << "" << "a3";
    run(cache->ensureCached(twice, peer.baseUrl()));
    run(cache->ensureCached({"a2", "a4"}, peer.baseUrl())); // overlapping: nothing new
    EXPECT_LE(cache->runningDownloads(), AudioCache::kMaxDownloads);
    // Five names alone would not do, since the listing counts .part files too; the downloads must
    // also have ended.
    ASSERT_TRUE(QTest::qWaitFor([&] { return names().size() == 5 && settled(); }, 10'000));
    EXPECT_EQ(peer.requests().size(), 5);
    for (const QString& hash : hashes)
        EXPECT_EQ(peer.requestsTo("GET", "/api/blobs/" + hash.toLatin1()).size(), 1) << hash.toStdString();
    EXPECT_EQ(names(), (QStringList{"a1.mp3", "a2.mp3", "a3.mp3", "a4.mp3", "a5.mp3"}));
    const auto& log = peer.requests();
    EXPECT_EQ(log.size(), 5);
    for (const auto& request : log) {
        EXPECT_FALSE(request.hasHeader("Authorization"));
        EXPECT_FALSE(request.hasHeader("Cookie"));
    }
    EXPECT_EQ(run(cache->cachedPath("a4")), path("a4.mp3"));
}

TEST_F(AudioCachePrefetch, TheGateNeverLetsAFourthRequestOut)
{
    for (const char* hash : {"b1", "b2", "b3", "b4", "b5"})
        serve(hash, PeerHttpAnswer::hanging());
    // This returns although no answer ever comes, so the task does not wait for the downloads it
    // starts.
    run(cache->ensureCached({"b1", "b2", "b3", "b4", "b5"}, peer.baseUrl()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return peer.requests().size() == 3; }, 5'000));
    // Seeing three requests proves little by itself, as a fourth might just be late; the pause
    // gives it time to show up.
    QTest::qWait(400); // three polls of the gate
    EXPECT_EQ(peer.requests().size(), 3);
    EXPECT_EQ(cache->runningDownloads(), 3);
    peer.shutdown(); // the hanging answers fail; the waiting two take the slots
    ASSERT_TRUE(QTest::qWaitFor([&] { return settled(); }, 5'000));
    EXPECT_TRUE(names().isEmpty()) << "failed downloads leave no file";
}

TEST_F(AudioCachePrefetch, UnavailableBlobsLeaveNoFileAndAreAskedAgain)
{
    // Three ways to get no audio: an error status, a 200 with an empty body and a connection cut
    // off.
    serve("c1", PeerHttpAnswer::text(404, "missing"));
    serve("c2", audio(QByteArray()));
    serve("c3", PeerHttpAnswer::dropped());
    run(cache->ensureCached({"c1", "c2", "c3"}, peer.baseUrl()));
    // A dropped connection may be retried once by the network stack.
    ASSERT_TRUE(QTest::qWaitFor([&] { return peer.requests().size() >= 3 && settled(); }, 5'000));
    EXPECT_TRUE(names().isEmpty());
    EXPECT_EQ(peer.requestsTo("GET", "/api/blobs/c1").size(), 1);

    // The body is FLAC while the header says audio/mpeg; the .flac name below shows that the magic
    // decides for downloads too.
    serve("c1", PeerHttpAnswer{.status = 200, .body = raw("fLaC\0\0"), .headers = {{"Content-Type", "audio/mpeg"}}});
    run(cache->ensureCached({"c1"}, peer.baseUrl()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return names() == QStringList{"c1.flac"}; }, 5'000));
    // One request from the failed round and one from this round: a failure is not remembered, and
    // asking again fetches again.
    EXPECT_EQ(peer.requestsTo("GET", "/api/blobs/c1").size(), 2);
}

TEST_F(AudioCachePrefetch, HashesThatAreNotHexDigestsAreNeverFetchedOrWritten)
{
    // Where "../../x" would land if it were joined to the cache folder unchecked.
    const QString outside = QDir(dir.path()).absoluteFilePath("../../x");
    // The peer answers every path with audio, so a bad hash that got through would show as a
    // request or a file instead of hiding behind a 404.
    peer.addRouteFamily([](const test::PeerHttpRequest&) { return std::optional(audio("ID3 anything")); });
    // d1 is the one valid hash; its file gives the test an end to wait for.
    run(cache->ensureCached({"../../x", "..%2F..%2Fx", "ab/../../cd", "d1"}, peer.baseUrl()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return names() == QStringList{"d1.mp3"} && settled(); }, 5'000));
    ASSERT_EQ(peer.requests().size(), 1);
    EXPECT_EQ(peer.requests().front().rawPath, QByteArray("/api/blobs/d1"));
    // The bare name, the finished file and the partial file are each looked for.
    for (const char* suffix : {"", ".mp3", ".part"})
        EXPECT_FALSE(QFile::exists(outside + QLatin1String(suffix)));
}

} // namespace
} // namespace fc::audio
