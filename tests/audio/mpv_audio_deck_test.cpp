// The libmpv deck on real audio: generated WAVs played with ao=null in real time, and rendered
// with ao=pcm into WAVs whose loudness is measured.
#include "audio/decks/mpv_audio_deck.h"

#include "audio/breaks/count_in_track.h"

#include "peer/http/http_server.h"
#include "services/task_probe.h"
#include "wav_fixture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace fc::audio {
namespace {

using namespace std::chrono_literals;
using State = AudioDeck::ProcessingState;

// The null output keeps time like a sound card but needs none, so positions and the end of a song
// come at their real pace.
MpvDeckSettings nullOutput()
{
    return {.audioOutput = "null", .options = {}, .loadLimit = 15'000ms};
}

// Writes what would be heard into `file`. The samples are forced to 16 bits because firstLoudFrame
// reads them as such.
MpvDeckSettings pcmOutput(const QString& file)
{
    return {.audioOutput = "pcm", .options = {{"ao-pcm-file", file.toUtf8()}, {"audio-format", "s16"}}, .loadLimit = 15'000ms};
}

// Runs a deck operation to its end; the failure's text, or empty.
template <class T>
QString await(QCoro::Task<T> task)
{
    // Takes a task as an argument, so the operation has already been started by the caller's
    // expression when this helper gets it, or starts here at the latest.
    auto outcome = test::startTask(std::move(task));
    // Waiting runs the Qt event loop, which the deck's operations need to finish. The 20 s lie
    // above the 15 s load limit, so a slow load shows up with the deck's own message and not as
    // "still running".
    if (!QTest::qWaitFor([&] { return outcome->done; }, 20'000))
        return QStringLiteral("still running");
    if (!outcome->error)
        return {};
    try {
        // The error is kept as an exception pointer, and throwing it again is the way to reach its
        // text.
        std::rethrow_exception(outcome->error);
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    }
}

// A test gets its own directory and its own tone, and both go when the fixture does, so no
// rendering is left over for the next test.
class MpvAudioDeckTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        tone = dir.filePath(QStringLiteral("tone.wav"));
        // Five seconds long; the tests below compare durations and end positions with 5,000 ms.
        ASSERT_TRUE(test::writeSineWav(tone, 5.0));
    }
    QTemporaryDir dir;
    QString tone;
};

// A pause and a play right after it (a floor's double press): libmpv notes the pause flag only when
// it differs from what it last reported, so the deck must not wait for a note of the play.
TEST_F(MpvAudioDeckTest, APlayRightAfterAPausePlays)
{
    MpvAudioDeck deck(nullOutput());
    // The streamed message is evaluated only when the assertion fails, so the optional is read
    // only when it holds a text.
    ASSERT_FALSE(deck.failure()) << deck.failure()->toStdString();
    ASSERT_EQ(await(deck.openFile(tone, std::nullopt)), QString());
    ASSERT_EQ(await(deck.play()), QString());
    ASSERT_TRUE(QTest::qWaitFor([&] { return deck.isPlaying(); }, 5'000));
    // Several rounds, because the order in which the player's notes arrive can differ from one to
    // the next.
    for (int round = 0; round < 5; ++round) {
        // Both operations are started before either is waited for. Waiting for the pause first
        // would let its note arrive and hide the case under test.
        auto pausing = test::startTask(deck.pause());
        auto playing = test::startTask(deck.play());
        ASSERT_TRUE(QTest::qWaitFor([&] { return pausing->done && playing->done; }, 5'000));
        // Gives a stale note up to 100 ms to show. Whether it comes is not asserted; it only adds
        // to the message of the check below, which asks that the deck be playing again within a
        // second.
        const bool noted = QTest::qWaitFor([&] { return !deck.isPlaying(); }, 100); // a late note of the pause
        EXPECT_TRUE(QTest::qWaitFor([&] { return deck.isPlaying(); }, 1'000))
            << "round " << round << (noted ? ", after a late note of the pause" : "");
    }
}

// A seek that comes while the source still opens (the room moved on while the deck loaded) is where
// the song starts, not lost to the open.
TEST_F(MpvAudioDeckTest, ASeekWhileTheSourceOpensIsWhereItStarts)
{
    MpvAudioDeck deck(nullOutput());
    ASSERT_FALSE(deck.failure()) << deck.failure()->toStdString();
    std::vector<Millis> positions;
    QObject::connect(&deck, &AudioDeck::positionChanged, [&](Millis p) { positions.push_back(p); });
    // Started but not awaited, so the seek below reaches the deck while it is still loading. The
    // assertion after it makes sure that this is really so.
    auto opening = test::startTask(deck.openFile(tone, std::nullopt));
    ASSERT_FALSE(opening->done) << "the open is still under way";
    ASSERT_EQ(await(deck.seek(3'000ms)), QString());
    ASSERT_TRUE(QTest::qWaitFor([&] { return opening->done; }, 10'000));
    ASSERT_FALSE(opening->error);

    // Drops whatever was reported during the open; from here on the positions belong to the
    // playback.
    positions.clear();
    ASSERT_EQ(await(deck.play()), QString());
    // Waits for a position beyond 3,100 ms, so the song has really moved on from the sought point
    // and not just reported it once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !positions.empty() && positions.back() > 3'100ms; }, 5'000));
    // Leaves 50 ms of slack below the sought 3,000 ms. A lost seek would begin near 0.
    EXPECT_GE(positions.front(), 2'950ms) << "it played from the seek, not from the start";
}

TEST_F(MpvAudioDeckTest, OpensAtAPositionReportsEvery33msAndRunsToCompletion)
{
    MpvAudioDeck deck(nullOutput());
    ASSERT_FALSE(deck.failure()) << deck.failure()->toStdString();
    std::vector<State> states;
    // Connected before the open, so the list covers the whole life of the source, from loading on.
    QObject::connect(&deck, &AudioDeck::processingStateChanged, [&](State s) { states.push_back(s); });
    std::vector<std::pair<qint64, Millis>> positions; // (ms since start, position)
    QElapsedTimer clock;
    clock.start();
    QObject::connect(&deck, &AudioDeck::positionChanged, [&](Millis p) { positions.emplace_back(clock.elapsed(), p); });

    // Starting at 2,000 ms leaves about 3 s to play. At 33 ms a report that is some 90 positions,
    // well above the 30 asked for below.
    ASSERT_EQ(await(deck.openFile(tone, 2'000ms)), QString());
    EXPECT_EQ(deck.processingState(), State::ready);
    ASSERT_TRUE(deck.duration());
    EXPECT_NEAR(double(deck.duration()->count()), 5'000.0, 50.0);
    EXPECT_FALSE(deck.isPlaying());

    positions.clear();
    // Created after the open, so the first change it sees is the start of the playback and the
    // last is its end.
    QSignalSpy playing(&deck, &AudioDeck::playingChanged);
    ASSERT_EQ(await(deck.play()), QString());
    ASSERT_TRUE(QTest::qWaitFor([&] { return deck.processingState() == State::completed; }, 10'000));
    EXPECT_FALSE(deck.isPlaying());
    ASSERT_GE(playing.count(), 2);
    EXPECT_TRUE(playing.first().first().toBool());
    EXPECT_FALSE(playing.last().first().toBool());

    // The exact list also rules out a stray buffering or idle state on the way.
    const std::vector<State> expected{State::loading, State::ready, State::completed};
    EXPECT_EQ(states, expected);
    ASSERT_GT(positions.size(), 30u);
    EXPECT_GE(positions.front().second.count(), 1'900);
    EXPECT_NEAR(double(positions.back().second.count()), 5'000.0, 50.0) << "the end reports the length";
    std::vector<qint64> gaps;
    for (size_t i = 1; i < positions.size(); ++i) {
        // A report may lie up to 50 ms behind the one before it; a larger step back fails.
        EXPECT_GE(positions[i].second.count() + 50, positions[i - 1].second.count()) << "positions never run back";
        gaps.push_back(positions[i].first - positions[i - 1].first);
    }
    // Puts the middle gap in its place without a full sort. The median is used because a single
    // stall of a busy machine would pull an average away from 33 ms.
    std::nth_element(gaps.begin(), gaps.begin() + gaps.size() / 2, gaps.end());
    EXPECT_NEAR(double(gaps[gaps.size() / 2]), 33.0, 8.0) << "median gap between position events";

    // After the end a play opens the source again, from the start.
    ASSERT_EQ(await(deck.play()), QString());
    ASSERT_TRUE(QTest::qWaitFor([&] { return deck.isPlaying(); }, 5'000));
    // The last report before this play was near 5,000 ms, so a value under 1,000 must come from
    // the reopened source. It also shows that the 2,000 ms of the first open are not used again.
    EXPECT_LT(positions.back().second.count(), 1'000);
}

TEST_F(MpvAudioDeckTest, PlayAfterStopOpensTheSourceAgainAtTheSoughtPosition)
{
    MpvAudioDeck deck(nullOutput());
    ASSERT_EQ(await(deck.openFile(tone, std::nullopt)), QString());
    ASSERT_EQ(await(deck.play()), QString());
    ASSERT_TRUE(QTest::qWaitFor([&] { return deck.isPlaying(); }, 5'000));

    // Stop lets go of the source: the state becomes idle and the length is unknown again.
    ASSERT_EQ(await(deck.stop()), QString());
    EXPECT_EQ(deck.processingState(), State::idle);
    EXPECT_FALSE(deck.isPlaying());
    EXPECT_FALSE(deck.duration());

    QSignalSpy states(&deck, &AudioDeck::processingStateChanged);
    // Starts at −1, which no report gives, so a position of 0 could not be mistaken for "nothing
    // reported yet".
    Millis last{-1};
    QObject::connect(&deck, &AudioDeck::positionChanged, [&](Millis p) { last = p; });
    // Nothing is loaded at this point, so the deck has to remember the position and use it when
    // play opens the source.
    ASSERT_EQ(await(deck.seek(3'000ms)), QString());
    ASSERT_EQ(await(deck.play()), QString());
    ASSERT_TRUE(QTest::qWaitFor([&] { return deck.isPlaying(); }, 5'000));
    ASSERT_GE(states.count(), 2);
    // Loading and then ready are the sign that play opened the source again.
    EXPECT_EQ(states.at(0).first().value<State>(), State::loading);
    EXPECT_EQ(states.at(1).first().value<State>(), State::ready);
    EXPECT_NEAR(double(deck.duration().value_or(0ms).count()), 5'000.0, 50.0);
    // The deck says it plays as soon as the command went out, before the output has reported the
    // sought position; a start from 0 could not pass 2.9 s within this wait.
    EXPECT_TRUE(QTest::qWaitFor([&] { return last.count() >= 2'900; }, 1'500)) << last.count();
    EXPECT_GE(last.count(), 2'900);

    // Pause keeps the position; seek while paused moves it.
    ASSERT_EQ(await(deck.pause()), QString());
    EXPECT_FALSE(deck.isPlaying());
    ASSERT_EQ(await(deck.seek(1'000ms)), QString());
    // The last position was at least 2,900 ms, so a value in this window can only come from the
    // seek. The deck is paused, so the position does not run out of the window.
    ASSERT_TRUE(QTest::qWaitFor([&] { return last.count() >= 950 && last.count() <= 1'100; }, 5'000));
    EXPECT_EQ(deck.processingState(), State::ready);
}

TEST_F(MpvAudioDeckTest, SourcesThatCannotPlayFailTheirOpen)
{
    const QString junk = dir.filePath(QStringLiteral("junk.mp3"));
    QFile file(junk);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The file exists and can be read, but holds nothing a demuxer could recognise as sound. That
    // sets it apart from the missing file.
    file.write(QByteArray(4096, 'x'));
    file.close();
    test::PeerHttpServer peer;
    ASSERT_TRUE(peer.listen());
    // The server takes the request and leaves it without an answer, so only the load limit can end
    // this open.
    peer.setAnswer("GET", "/api/blobs/hang", test::PeerHttpAnswer::hanging());

    struct Case {
        const char* name;
        MpvDeckSettings settings;
        std::function<QCoro::Task<>(MpvAudioDeck&)> open;
        QString message; // the failure's text starts with it
    };
    MpvDeckSettings quick = nullOutput();
    // Short, to keep the test quick. The message gives whole seconds, which is why 400 ms appear
    // as "after 0s" below.
    quick.loadLimit = 400ms;
    MpvDeckSettings broken = nullOutput();
    // An option libmpv does not know makes the player's setup fail. The deck then has a failure()
    // and each open on it reports that text, with the option's name.
    broken.options.append(std::pair<QByteArray, QByteArray>("no-such-option", "1"));
    const QString hangUrl = peer.baseUrl() + QStringLiteral("/api/blobs/hang");
    const std::vector<Case> cases{
        {"missing file", nullOutput(), [&](MpvAudioDeck& d) { return d.openFile(dir.filePath("none.wav"), std::nullopt); },
         QStringLiteral("Couldn't open ")},
        {"not audio", nullOutput(), [&](MpvAudioDeck& d) { return d.openFile(junk, std::nullopt); }, QStringLiteral("Couldn't open ")},
        {"load limit", quick, [&](MpvAudioDeck& d) { return d.openUrl(QUrl(hangUrl), std::nullopt); },
         QStringLiteral("Timed out loading ") + hangUrl + QStringLiteral(" after 0s")},
        {"no player", broken, [&](MpvAudioDeck& d) { return d.openFile(tone, std::nullopt); },
         QStringLiteral("The audio engine couldn't start: no-such-option")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new deck for each row, as the settings differ and are given at construction.
        MpvAudioDeck deck(c.settings);
        const QString error = await(c.open(deck));
        EXPECT_TRUE(error.startsWith(c.message)) << error.toStdString();
        // After a failed open the deck must be back at idle; left at loading, it would look as if
        // a song were still on its way.
        EXPECT_EQ(deck.processingState(), State::idle);
        EXPECT_FALSE(deck.isPlaying());
        // The deck still opens a good source afterwards, unless it has no player at all.
        if (!deck.failure()) {
            // For the load limit row this open also runs under 400 ms, which is ample for a short
            // local file.
            EXPECT_EQ(await(deck.openFile(tone, std::nullopt)), QString());
        }
    }
}

TEST_F(MpvAudioDeckTest, DisposingFailsAWaitingOpenAndSilencesTheDeck)
{
    test::PeerHttpServer peer;
    ASSERT_TRUE(peer.listen());
    peer.setAnswer("GET", "/slow", test::PeerHttpAnswer::hanging());
    // Held by pointer so that it can be destroyed in the middle of the open.
    auto deck = std::make_unique<MpvAudioDeck>(nullOutput());
    auto opening = test::startTask(deck->openUrl(QUrl(peer.baseUrl() + QStringLiteral("/slow")), std::nullopt));
    // The open is still waiting for the server here. Its task must end with an error; if it were
    // just dropped, whoever awaits it would wait for good.
    deck.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return opening->done; }, 5'000));
    EXPECT_TRUE(opening->error);
}

// Renders the tone at `gain` through ao=pcm and gives the rendered loudness.
std::optional<double> renderedRms(const QString& source, const QString& out, double gain)
{
    MpvAudioDeck deck(pcmOutput(out));
    // The order matters: the volume is set before anything is opened, so the rendering has its
    // gain from the first sample. The first step that fails ends the chain.
    if (!await(deck.setVolume(gain)).isEmpty() || !await(deck.openFile(source, std::nullopt)).isEmpty()
        || !await(deck.play()).isEmpty())
        return std::nullopt;
    if (!QTest::qWaitFor([&] { return deck.processingState() == AudioDeck::ProcessingState::completed; }, 20'000))
        return std::nullopt;
    // Disposing comes before measuring, so that the player has finished writing the file.
    deck.dispose();
    return test::wavRms(out, 0.1, 0.9);
}

TEST_F(MpvAudioDeckTest, AStreamThatRunsDryIsBufferingAndStillMeantToPlay)
{
    // A server that sends the first seconds of a WAV and then waits; the rest follows on request.
    const QString longTone = dir.filePath(QStringLiteral("long.wav"));
    ASSERT_TRUE(test::writeSineWav(longTone, 6.0));
    QFile file(longTone);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray wav = file.readAll();
    // The header's 44 bytes and three seconds of 44,100 two-byte samples: 44 + 264,600 = 264,644
    // bytes. The tone is 6 s long, so about half of it is held back.
    const qsizetype firstSecond = 44 + 44'100 * 2 * 3;
    // Server and deck live in the same thread; the waits below run the event loop for both.
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    // Becomes null by itself if the socket is deleted, which the check before the second write
    // relies on.
    QPointer<QTcpSocket> client;
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        client = server.nextPendingConnection();
        QObject::connect(client, &QTcpSocket::readyRead, client, [&] {
            // Answers once the blank line that ends the request's headers has come in.
            if (!client->readAll().contains("\r\n\r\n"))
                return;
            // Announces the length of the whole file. The player thus knows that more is due, and
            // the gap counts as a stall and not as the end of the song.
            client->write("HTTP/1.1 200 OK\r\nContent-Type: audio/wav\r\nContent-Length: " + QByteArray::number(wav.size())
                          + "\r\n\r\n");
            client->write(wav.left(firstSecond));
        });
    });

    MpvAudioDeck deck(nullOutput());
    ASSERT_FALSE(deck.failure());
    QSignalSpy playing(&deck, &AudioDeck::playingChanged);
    ASSERT_EQ(await(deck.openUrl(QUrl(QStringLiteral("http://127.0.0.1:%1/song.wav").arg(server.serverPort())), std::nullopt)),
              QString());
    ASSERT_EQ(await(deck.play()), QString());
    ASSERT_TRUE(QTest::qWaitFor([&] { return deck.processingState() == State::buffering; }, 10'000)) << "the data ran out";
    EXPECT_TRUE(deck.isPlaying()) << "buffering is not a pause: the deck still means to play";
    // Each reported change has to be "playing". A false here would make the rest of the app
    // believe that somebody had paused.
    for (const QList<QVariant>& change : std::as_const(playing))
        EXPECT_TRUE(change.first().toBool()) << "no pause was reported";

    ASSERT_TRUE(client);
    // With the rest of the data the deck has to leave buffering and reach the end by itself; play
    // is not called again.
    client->write(wav.mid(firstSecond));
    ASSERT_TRUE(QTest::qWaitFor([&] { return deck.processingState() == State::completed; }, 15'000));
    EXPECT_FALSE(deck.isPlaying());
}

TEST_F(MpvAudioDeckTest, TheFirstDeckFindsTheSoundOutputAndLaterDecksGoStraightToIt)
{
    if (!qEnvironmentVariableIsSet("PULSE_SERVER"))
        GTEST_SKIP() << "needs the test command's sound server";
    // The chosen output is shared by the decks of the process, so a deck in an earlier test may
    // have set it already. Emptied, it makes the next deck search again.
    MpvAudioDeck::chosenOutput().clear();
    // Default settings name no output, which is what makes the deck look for one.
    MpvAudioDeck first(MpvDeckSettings{});
    ASSERT_FALSE(first.failure());
    ASSERT_EQ(await(first.openFile(tone, std::nullopt)), QString());
    // Plays into a real sound server, so at volume 0.
    ASSERT_EQ(await(first.setVolume(0.0)), QString());
    ASSERT_EQ(await(first.play()), QString());
    // The output is known once libmpv has opened it for a song, so the choice appears some time
    // after play and has to be waited for.
    ASSERT_TRUE(QTest::qWaitFor([] { return !MpvAudioDeck::chosenOutput().isEmpty(); }, 10'000));
    EXPECT_EQ(MpvAudioDeck::chosenOutput(), "pulse");

    MpvAudioDeck later(MpvDeckSettings{});
    ASSERT_FALSE(later.failure());
    EXPECT_EQ(later.property("options/ao"), QStringLiteral("pulse")) << "no other output is tried";
}

// A desktop whose sound is gone: the sound server's socket is not there. libmpv opens the output as
// soon as a song is open, so the open succeeds and the output's failure follows it.
TEST_F(MpvAudioDeckTest, WithoutSoundOutputTheDeckStopsAndSaysSoAndTheNextPlayTriesAgain)
{
    const QString server = qEnvironmentVariable("PULSE_SERVER");
    // The test puts a link to the server's socket file in place later, so it needs a server that
    // is reached by a path.
    if (!server.startsWith(QStringLiteral("unix:")))
        GTEST_SKIP() << "needs the test command's sound server";
    const QString socket = dir.filePath(QStringLiteral("pulse.sock"));
    // Points at a socket in the test's own directory that does not exist yet, so connecting fails
    // whatever the real server does.
    MpvAudioDeck deck({.audioOutput = "pulse", .options = {{"pulse-host", ("unix:" + socket).toUtf8()}}, .loadLimit = 15'000ms});
    ASSERT_FALSE(deck.failure());
    QSignalSpy lost(&deck, &AudioDeck::outputUnavailable);
    ASSERT_EQ(await(deck.openFile(tone, std::nullopt)), QString());
    // One signal for one loss; repeated signals would tell the user the same thing several times.
    ASSERT_TRUE(QTest::qWaitFor([&] { return lost.count() == 1; }, 10'000));
    EXPECT_FALSE(deck.isPlaying());
    EXPECT_EQ(deck.processingState(), State::idle);

    // The sound server is back: the next play opens the song and its output again.
    ASSERT_TRUE(QFile::link(server.mid(5), socket));
    Millis position{0};
    QObject::connect(&deck, &AudioDeck::positionChanged, [&](Millis p) { position = p; });
    ASSERT_EQ(await(deck.setVolume(0.0)), QString());
    ASSERT_EQ(await(deck.play()), QString());
    // isPlaying turns true as soon as the command has gone out, so a position beyond 300 ms is
    // needed as proof that the output really takes the sound.
    ASSERT_TRUE(QTest::qWaitFor([&] { return deck.isPlaying() && position > 300ms; }, 10'000));
    EXPECT_EQ(lost.count(), 1);
}

// A sine with a peak of 0.5 has a loudness of 0.5 / √2, about 0.354, and half of that is about
// 0.177. Comparing the ratio keeps the check free of the tone's own level.
TEST_F(MpvAudioDeckTest, HalfVolumeHasHalfTheLoudness)
{
    const std::optional<double> full = renderedRms(tone, dir.filePath("full.wav"), 1.0);
    const std::optional<double> half = renderedRms(tone, dir.filePath("half.wav"), 0.5);
    ASSERT_TRUE(full && half);
    EXPECT_NEAR(*full, 0.5 / std::sqrt(2.0), 0.02) << "the tone at full volume is rendered unchanged";
    const double ratio = *half / *full;
    std::printf("[audio] rms full %.4f half %.4f ratio %.4f\n", *full, *half, ratio);
    EXPECT_NEAR(ratio, 0.5, 0.02);
    // The volume scale of libmpv is cubic: a setting v gives a gain of (v / 100)³. For a gain of
    // 0.5 the setting is therefore 100 × ∛0.5 = 79.37. Passing 50 would give a gain of just 0.125.
    EXPECT_NEAR(MpvAudioDeck::mpvVolume(0.5), 79.37, 0.01);
    EXPECT_EQ(MpvAudioDeck::mpvVolume(0.0), 0.0);
    // Gains above 1 are held at 100, so the deck does not amplify.
    EXPECT_EQ(MpvAudioDeck::mpvVolume(1.5), 100.0);
}

TEST_F(MpvAudioDeckTest, TwoDecksCrossfadeEachAtItsOwnGain)
{
    // The two handles of a crossfade play at once; at the fade's midpoint-like pair of gains each
    // renders at its own level.
    const QString outA = dir.filePath("a.wav"), outB = dir.filePath("b.wav");
    // Two players with a file each. If they shared a volume, both renderings would come out at the
    // same level.
    MpvAudioDeck a(pcmOutput(outA)), b(pcmOutput(outB));
    ASSERT_EQ(await(a.setVolume(0.75)), QString());
    ASSERT_EQ(await(b.setVolume(0.25)), QString());
    ASSERT_EQ(await(a.openFile(tone, std::nullopt)), QString());
    ASSERT_EQ(await(b.openFile(tone, std::nullopt)), QString());
    ASSERT_EQ(await(a.play()), QString());
    ASSERT_EQ(await(b.play()), QString());
    // Both have to reach their end, and both are disposed below, before either file is measured.
    ASSERT_TRUE(QTest::qWaitFor([&] { return a.processingState() == State::completed && b.processingState() == State::completed; },
                                20'000));
    a.dispose();
    b.dispose();
    const std::optional<double> rmsA = test::wavRms(outA, 0.1, 0.9), rmsB = test::wavRms(outB, 0.1, 0.9);
    ASSERT_TRUE(rmsA && rmsB);
    const double full = 0.5 / std::sqrt(2.0);
    std::printf("[audio] crossfade pair: a %.4f (%.3f of full) b %.4f (%.3f of full)\n", *rmsA, *rmsA / full, *rmsB,
                *rmsB / full);
    // With full loudness at about 0.354, the first file should measure about 0.265 and the second
    // about 0.088.
    EXPECT_NEAR(*rmsA / full, 0.75, 0.02);
    EXPECT_NEAR(*rmsB / full, 0.25, 0.02);
}

// The frame of the first sample at least this loud in a rendered ao=pcm file of 16-bit samples, or
// none. The writer may leave the header's sizes unfinished: the data runs to the end of the file.
std::optional<std::int64_t> firstLoudFrame(const QString& path, std::int16_t level)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    // Used if no "fmt " chunk comes before the data.
    int channels = 1;
    // Begins after the 12 bytes of "RIFF", size and "WAVE". A chunk opens with a four-byte id and
    // a four-byte size, so at least 8 bytes must be left to read one.
    for (qsizetype at = 12; at + 8 <= bytes.size();) {
        const QByteArray id = bytes.mid(at, 4);
        const auto size = static_cast<qsizetype>(qFromLittleEndian<quint32>(bytes.constData() + at + 4));
        if (id == "fmt ") {
            // The channel count lies 2 bytes into the chunk's body, which begins 8 bytes after the
            // id: hence 10. At least 1 is kept, because the sample index is divided by it below.
            channels = std::max<int>(1, qFromLittleEndian<quint16>(bytes.constData() + at + 10));
        } else if (id == "data") {
            // Counts two-byte samples up to the end of the file and leaves the chunk's own size
            // unused.
            const qsizetype samples = (bytes.size() - at - 8) / 2;
            for (qsizetype i = 0; i < samples; ++i) {
                // The value is widened to int before abs, so −32,768 gives 32,768 without
                // overflow. Samples of the channels alternate, so the index is divided by their
                // number: in stereo, sample 5 belongs to frame 2.
                if (std::abs(qFromLittleEndian<qint16>(bytes.constData() + at + 8 + 2 * i)) >= level)
                    return static_cast<std::int64_t>(i / channels);
            }
            // Data was found but nothing in it is loud enough. What follows has been read as
            // samples already, so there is no further chunk to look at.
            return std::nullopt;
        }
        at += 8 + size;
    }
    return std::nullopt;
}

TEST_F(MpvAudioDeckTest, ASongStartsAtItsFirstSampleAndAnOpenAtAPositionLandsOnIt)
{
    // Silence with a click on the very first sample and another at 2 s.
    PcmSound clicks{.rate = 44'100, .channels = 1, .samples = std::vector<std::int16_t>(3 * 44'100, 0)};
    // A click is 10 samples wide, about 0.2 ms, far narrower than the tolerance below. The second
    // one begins at sample 88,200.
    for (int i = 0; i < 10; ++i) {
        clicks.samples[static_cast<std::size_t>(i)] = 30'000;
        clicks.samples[static_cast<std::size_t>(2 * 44'100 + i)] = 30'000;
    }
    const QString source = dir.filePath(QStringLiteral("clicks.wav"));
    QFile out(source);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(writePcmWav(clicks));
    out.close();

    // Opened at 1.9 s, the click at 2 s lies 0.1 s ahead, and 0.1 × 44,100 = 4,410 frames. The
    // first click must not be heard in that row, or the result would be near 0.
    const struct {
        const char* what;
        std::optional<Millis> start;
        std::int64_t clickFrame; // where the first click lands in the rendering
    } cases[] = {
        {"from the start: the first click is the first sample", std::nullopt, 0},
        {"from 1.9 s: the click at 2 s comes 100 ms in", 1'900ms, 4'410},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString rendered = dir.filePath(QStringLiteral("rendered.wav"));
        // Both rows render to the same path; removing the file keeps the first row's sound from
        // being measured in the second.
        QFile::remove(rendered);
        MpvAudioDeck deck({.audioOutput = "pcm",
                           .options = {{"ao-pcm-file", rendered.toUtf8()}, {"audio-format", "s16"}, {"audio-channels", "mono"}},
                           .loadLimit = 15'000ms});
        ASSERT_EQ(await(deck.openFile(source, c.start)), QString());
        ASSERT_EQ(await(deck.play()), QString());
        ASSERT_TRUE(QTest::qWaitFor([&] { return deck.processingState() == State::completed; }, 20'000));
        deck.dispose();
        // The threshold is half the click's 30,000, so a click that the rendering has softened a
        // little is still found, while silence is not.
        const std::optional<std::int64_t> click = firstLoudFrame(rendered, 15'000);
        ASSERT_TRUE(click);
        // At 44,100 frames a second, 44 frames are just under 1 ms. An open that landed on a
        // nearby packet instead of the exact position would miss by more than that.
        EXPECT_NEAR(static_cast<double>(*click), static_cast<double>(c.clickFrame), 44.0) << "within 1 ms";
    }
}

} // namespace
} // namespace fc::audio
