// What the room hears: the master streams an uploaded WAV that is not cached from the peer's blob
// route and plays it on the libmpv deck, rendered through ao=pcm into a file whose loudness is
// measured.
#include "audio/cache/audio_cache.h"
#include "audio/cache/disk_blob_store.h"
#include "audio/decks/mpv_audio_deck.h"
#include "peer/store/blob_store.h"
#include "peer/http/http_server.h"
#include "peer/http/one_port_front.h"
#include "player_fixture.h"
#include "services/task_probe.h"
#include "wav_fixture.h"

#include <QFile>
#include <QTemporaryDir>

using namespace std::chrono_literals;

namespace fc {
namespace {

// The song is answered by the peer's HTTP server, decoded by a real libmpv deck and written to a
// file instead of a sound card, so the loudness measured at the end covers the whole path from
// queue entry to samples.
TEST(PlayerSound, AnUploadedSongStreamedFromTheServerIsHeard)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString tone = dir.filePath(QStringLiteral("tone.wav"));
    const QString rendered = dir.filePath(QStringLiteral("rendered.wav"));
    ASSERT_TRUE(test::writeSineWav(tone, 2.0));
    QFile file(tone);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));

    test::TestPeer peer;
    ASSERT_TRUE(peer.start());
    peer.rooms();
    test::PeerHttpServer http;
    test::OnePortFront front(peer.ws(), http);
    ASSERT_TRUE(front.listen());
    // 64 hex digits is the length of a SHA-256. No setTrackBlob call ties song-a to this hash
    // here, so the peer has to name it by itself; if it named another, the request check below
    // would find nothing.
    const QByteArray blobPath = "/api/blobs/" + QByteArray(64, 'a');
    http.setAnswer("GET", blobPath, {.status = 200, .body = file.readAll(), .headers = {{"Content-Type", "audio/wav"}}});

    test::VirtualTime time;
    test::PlayerDevice master(time, front.wsUrl(), QStringLiteral("device-A"));
    // mpv's pcm output writes what would be heard to ao-pcm-file, and audio-format pins the
    // samples to signed 16 bit whatever the source holds.
    master.deckFactory = audio::mpvDeckFactory(
        {.audioOutput = "pcm", .options = {{"ao-pcm-file", rendered.toUtf8()}, {"audio-format", "s16"}}, .loadLimit = 15'000ms});
    ASSERT_TRUE(master.signIn(QStringLiteral("Ana")));
    master.connection->createRoom("Floor");
    ASSERT_TRUE(QTest::qWaitFor([&] { return master.room.value() != nullptr; }, test::kNetworkWaitMs));
    master.connection->addToQueue("song-a");
    master.connection->setPlaying(true);

    // Both flags are needed, because a state can say playing while its song is still loading. The
    // 20 s here outlast the deck's load limit of 15 s.
    ASSERT_TRUE(QTest::qWaitFor([&] { return master.player->deck() && master.state().playing() && !master.state().loading(); }, 20'000))
        << master.state().error().value_or(QString()).toStdString();
    EXPECT_EQ(master.state().duration(), 2'000ms);
    // The file is measured after the deck has reached the song's end; read sooner, it could hold
    // just part of the tone.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return master.player->deck()->processingState() == audio::AudioDeck::ProcessingState::completed; }, 20'000));

    const QList<test::PeerHttpRequest> requests = http.requestsTo("GET", blobPath);
    // Stops the test here when nothing was fetched, since front() on an empty list is undefined.
    ASSERT_FALSE(requests.isEmpty());
    EXPECT_FALSE(requests.front().hasHeader("Authorization")) << "blobs are fetched without credentials";
    const std::optional<double> rms = test::wavRms(rendered, 0.1, 0.9);
    ASSERT_TRUE(rms);
    // A sine's RMS is its amplitude over the square root of two: 0.5 / 1.414 = 0.354, so 0.324 to
    // 0.384 passes. At half volume the result would be about 0.177 and fail.
    EXPECT_NEAR(*rms, 0.5 / std::sqrt(2.0), 0.03) << "the tone is heard at full volume";
}

TEST(PlayerSound, ASongThatFailsToLoadIsSilentAndEveryDeviceShowsItPausedWithWhy)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString rendered = dir.filePath(QStringLiteral("rendered.wav"));

    test::TestPeer peer;
    ASSERT_TRUE(peer.start());
    peer.rooms();
    test::PeerHttpServer http;
    test::OnePortFront front(peer.ws(), http);
    ASSERT_TRUE(front.listen());
    // The room and its queue work as usual; the song's bytes alone are refused, so the failure
    // first shows when the master tries to load them.
    http.setAnswer("GET", "/api/blobs/" + QByteArray(64, 'a'), {.status = 404, .body = "gone", .headers = {}});

    test::VirtualTime time;
    test::PlayerDevice master(time, front.wsUrl(), QStringLiteral("device-A"));
    master.deckFactory = audio::mpvDeckFactory(
        {.audioOutput = "pcm", .options = {{"ao-pcm-file", rendered.toUtf8()}, {"audio-format", "s16"}}, .loadLimit = 15'000ms});
    test::PlayerDevice member(time, front.wsUrl(), QStringLiteral("device-B"));
    ASSERT_TRUE(master.signIn(QStringLiteral("Ana")));
    ASSERT_TRUE(member.signIn(QStringLiteral("Ben")));
    master.connection->createRoom("Floor");
    ASSERT_TRUE(QTest::qWaitFor([&] { return master.room.value() != nullptr; }, test::kNetworkWaitMs));
    member.connection->joinRoom(master.room.value()->id());
    ASSERT_TRUE(QTest::qWaitFor([&] { return member.room.value() != nullptr; }, test::kNetworkWaitMs));
    master.connection->addToQueue("song-a");
    master.connection->setPlaying(true);

    // Waiting for loading to end as well makes sure the checks below see the settled state, not
    // one in the middle of an attempt.
    ASSERT_TRUE(QTest::qWaitFor([&] { return master.state().error().has_value() && !master.state().loading(); }, 20'000));
    EXPECT_FALSE(master.state().playing()) << "nothing sounds, and the state says so";
    EXPECT_TRUE(master.state().playlistPlaying()) << "the room still means to play";
    // Virtual time stands still until a test advances it, while qWaitFor spends real time.
    // Whatever the devices do on a timer needs this step before the member can be expected to
    // catch up.
    time.advance(1s);
    // Two empty errors would compare equal too, so this says something because the master was seen
    // with an error first.
    ASSERT_TRUE(QTest::qWaitFor([&] { return member.state().error() == master.state().error(); }, test::kNetworkWaitMs));
    EXPECT_FALSE(member.state().playing()) << "a member shows it paused, with why";

    const std::optional<double> rms = test::wavRms(rendered);
    // No readable file counts as silence as well, since a deck that never got a sample may not
    // have written one. The order matters: the value is read after the empty case is ruled out.
    EXPECT_TRUE(!rms || *rms < 0.001) << "silence";
}

// A desktop whose sound is gone (the sound server's socket is not there): the master says so on every
// device, skips nothing however long the room waits, and plays once the sound is back and someone
// presses play.
TEST(PlayerSound, WithoutSoundOutputTheRoomIsToldAndNothingIsSkipped)
{
    const QString server = qEnvironmentVariable("PULSE_SERVER");
    // The test later links to the server's socket file, which needs an address that is a path; a
    // TCP address or an unset variable skips it.
    if (!server.startsWith(QStringLiteral("unix:")))
        GTEST_SKIP() << "needs the test command's sound server";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The socket path is just a name at this point. Nothing exists there until the link is made
    // further down, and that is how the sound is missing at first.
    const QString tone = dir.filePath(QStringLiteral("tone.wav")), socket = dir.filePath(QStringLiteral("pulse.sock"));
    ASSERT_TRUE(test::writeSineWav(tone, 4.0, 0.05));
    QFile file(tone);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));

    test::TestPeer peer;
    ASSERT_TRUE(peer.start());
    peer.rooms();
    test::PeerHttpServer http;
    test::PeerBlobStore blobs;
    blobs.serveOver(http);
    const auto sha = blobs.put(file.readAll());
    ASSERT_TRUE(sha);
    peer.rooms().setTrackBlob("song-a", *sha);
    // Both songs share one blob, as their sound is not compared. The second is there so that the
    // master has something to skip to.
    peer.rooms().setTrackBlob("song-b", *sha);
    test::OnePortFront front(peer.ws(), http);
    ASSERT_TRUE(front.listen());

    test::VirtualTime time;
    test::PlayerDevice master(time, front.wsUrl(), QStringLiteral("device-A"));
    // pulse-host makes mpv connect to the path in the temporary directory rather than to the
    // server in PULSE_SERVER.
    master.deckFactory = audio::mpvDeckFactory(
        {.audioOutput = "pulse", .options = {{"pulse-host", ("unix:" + socket).toUtf8()}}, .loadLimit = 15'000ms});
    test::PlayerDevice member(time, front.wsUrl(), QStringLiteral("device-B"));
    ASSERT_TRUE(master.signIn(QStringLiteral("Ana")));
    ASSERT_TRUE(member.signIn(QStringLiteral("Ben")));
    master.connection->createRoom("Floor");
    ASSERT_TRUE(QTest::qWaitFor([&] { return master.room.value() != nullptr; }, test::kNetworkWaitMs));
    member.connection->joinRoom(master.room.value()->id());
    ASSERT_TRUE(QTest::qWaitFor([&] { return member.room.value() != nullptr; }, test::kNetworkWaitMs));
    member.connection->addToQueue("song-a");
    member.connection->addToQueue("song-b");
    member.connection->setPlaying(true);

    const QString noOutput = QStringLiteral("No sound output on this device");
    ASSERT_TRUE(QTest::qWaitFor([&] { return member.state().error() == noOutput; }, 10'000)) << "every device is told";
    EXPECT_FALSE(member.state().playing());
    EXPECT_FALSE(master.state().playing());
    // Thirty virtual seconds pass in steps, with the event loop run after each, so timers and the
    // messages they cause can take turns as in real use. The song lasts 4 s, so a master that
    // wrongly counted it as played would have moved on well before the end.
    for (int second = 0; second < 30; ++second) {
        time.advance(1s);
        QTest::qWait(1);
    }
    EXPECT_EQ(master.room.value()->activeItemId(), "item-1") << "nothing skipped";
    EXPECT_EQ(master.state().error(), noOutput);
    EXPECT_FALSE(master.state().playing());

    // mid(5) drops the "unix:" prefix, so "unix:/tmp/p" becomes "/tmp/p". The link then appears at
    // the path the deck was given, and the sound is back without a change to its options.
    ASSERT_TRUE(QFile::link(server.mid(5), socket));
    test::finish(member.player->play());
    // A position beyond 200 ms shows that the song really moves, which the playing flags alone
    // would not prove.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return master.state().playing() && master.player->deck()->isPlaying() && master.state().position() > 200ms; }, 10'000));
    EXPECT_FALSE(master.state().error());
    EXPECT_EQ(master.state().item()->id(), "item-1");
}

// The floor's ordinary sequence, with the real deck and the real cache against a server that serves
// byte ranges: A plays from its address while the cache fetches it, another device pauses the room,
// adds B (which the deck queues to follow A, streaming it ahead), selects it and, without waiting for
// the answer, plays. B sounds at once.
TEST(PlayerSound, ASongSelectedAndPlayedAfterAPauseSoundsAtOnce)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString songA = dir.filePath(QStringLiteral("a.wav")), songB = dir.filePath(QStringLiteral("b.wav"));
    // The second tone differs in pitch so that its bytes, and with them its hash, differ. With
    // equal files both songs would be one blob, and B could be served from what was fetched for A.
    ASSERT_TRUE(test::writeSineWav(songA, 8.0) && test::writeSineWav(songB, 8.0, 0.5, 44'100, 660.0));
    const auto bytesOf = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    test::TestPeer peer;
    ASSERT_TRUE(peer.start());
    test::PeerHttpServer http;
    test::PeerBlobStore blobs;
    blobs.serveOver(http);
    const auto shaA = blobs.put(bytesOf(songA)), shaB = blobs.put(bytesOf(songB));
    ASSERT_TRUE(shaA && shaB);
    peer.rooms().setTrackBlob("song-a", *shaA);
    peer.rooms().setTrackBlob("song-b", *shaB);
    test::OnePortFront front(peer.ws(), http);
    ASSERT_TRUE(front.listen());

    // Declared before the master, the cache is destroyed after it, so it outlives the player whose
    // store is built on it.
    const auto cache = test::finish(audio::AudioCache::forDirectory(dir.filePath(QStringLiteral("cache"))));
    ASSERT_TRUE(cache->value);
    test::VirtualTime time;
    test::PlayerDevice master(time, front.wsUrl(), QStringLiteral("device-A"));
    master.deckFactory = audio::mpvDeckFactory({.audioOutput = "null", .options = {}, .loadLimit = 15'000ms});
    // The player is rebuilt on the disk store after the deck factory is set and before the
    // sign-in, so no song is handled by the earlier player.
    master.rebuildPlayer(std::make_shared<audio::DiskBlobStore>(**cache->value));
    test::PlayerDevice member(time, front.wsUrl(), QStringLiteral("device-B"));
    ASSERT_TRUE(master.signIn(QStringLiteral("Ana")));
    ASSERT_TRUE(member.signIn(QStringLiteral("Ben")));
    master.connection->createRoom("Floor");
    ASSERT_TRUE(QTest::qWaitFor([&] { return master.room.value() != nullptr; }, test::kNetworkWaitMs));
    member.connection->joinRoom(master.room.value()->id());
    ASSERT_TRUE(QTest::qWaitFor([&] { return member.room.value() != nullptr; }, test::kNetworkWaitMs));

    // The shown state and the deck itself must agree, and the position must have passed the given
    // mark. The item and the deck are tested for null before they are used, so this can be polled
    // while nothing is loaded.
    const auto sounding = [&](const std::string& itemId, Millis beyond) {
        const audio::PlayerState& s = master.state();
        return s.item() && s.item()->id() == itemId && s.playing() && !s.loading() && master.player->deck()
               && master.player->deck()->isPlaying() && s.position() > beyond;
    };
    member.connection->addToQueue("song-a");
    member.connection->setPlaying(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sounding("item-1", 2'000ms); }, 10'000)) << "A plays for 2 s";
    member.connection->setPlaying(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !master.player->deck()->isPlaying() && !master.state().playing(); }, 5'000));

    member.connection->addToQueue("song-b");
    ASSERT_TRUE(QTest::qWaitFor([&] { return master.room.value()->queue().size() == 2; }, test::kNetworkWaitMs));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // mpv's playlist holds the current song and the queued one, hence "2". A missing
            // property or another kind of deck compares as not yet, and the wait goes on.
            const auto* deck = dynamic_cast<const audio::MpvAudioDeck*>(master.player->deck());
            return deck && deck->property("playlist-count") == QStringLiteral("2");
        },
        5'000))
        << "the deck queues B behind A";
    member.connection->selectQueueItem("item-2");
    // Runs the event loop briefly so the selection can go out, without checking that the room has
    // taken it.
    QTest::qWait(4);
    QElapsedTimer sincePlay;
    member.connection->setPlaying(true);
    sincePlay.start();
    // The wait allows 5 s although the limit below is 1 s, so a slow start is reported with its
    // time and not as a song that never sounded. The 100 ms of playback asked for count towards
    // that second, leaving about 900 ms for the switch.
    ASSERT_TRUE(QTest::qWaitFor([&] { return sounding("item-2", 100ms); }, 5'000))
        << "loading " << master.state().loading() << " playing " << master.state().playing();
    EXPECT_LT(sincePlay.elapsed(), 1'000) << "B sounds within a second of the play";
}

} // namespace
} // namespace fc
