// The clap detector and its listener: synthetic WAV recordings played through the microphone seam
// (claps, echoes, speech, a burst while warming up), chunks of odd sizes, the frame buffer, and the
// microphone's failures in virtual time.
#include "audio/breaks/clap_listener.h"
#include "clap_fixture.h"
#include "util/log.h"
#include "virtual_time.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace fc {
namespace {

using audio::ClapDetector;
using audio::ClapListener;
using test::FakeMicrophone;
using test::Recording;

// Feeds synthetic sound to the clap detection and checks what is counted, buffered, reported and
// logged. Some tests hand PCM bytes straight to a ClapDetector to see how it splits them into
// samples and frames. The others go through Listening, which wires a ClapListener to virtual time
// and a fake microphone and collects claps and failure reasons through callbacks. Those tests
// start the listener before touching the microphone pointer, which stays null until the listener
// calls its factory.
struct Listening {
    test::VirtualTime time;
    FakeMicrophone* microphone = nullptr;
    int claps = 0;
    QStringList unavailable;
    // Declared last so that the members its callbacks write to exist before it and outlive it. The
    // factory gives the microphone away and keeps only a plain pointer, valid as long as the
    // listener keeps that microphone.
    ClapListener listener{[this] { ++claps; }, [this](const QString& reason) { unavailable << reason; }, time,
                          [this] {
                              auto made = std::make_unique<FakeMicrophone>();
                              microphone = made.get();
                              return made;
                          }};
};

struct RecordingCase {
    const char* name;
    Recording recording;
    int detections;
    const char* logged; // a "[clap]" line that must appear, or none
};

TEST(ClapDetectorTest, RecordingsThroughTheMicrophone)
{
    // The builders return a reference to the temporary recording, so each row copies the finished
    // samples. The rows also bracket the time in which sounds count as one clap: a second burst
    // 200 or 300 ms after the first adds nothing, one 1,000 ms later counts again.
    const RecordingCase cases[] = {
        {"room noise only", Recording(3.0), 0, nullptr},
        {"one sharp clap after a second of noise", Recording(3.0).clap(1000), 1, "[clap] DETECTED peak="},
        {"a clap and its echo 300 ms later", Recording(3.0).clap(1000).clap(1300, 0.5), 1, nullptr},
        {"two claps 200 ms apart", Recording(3.0).clap(1000).clap(1200), 1, nullptr},
        {"a burst inside the warm-up", Recording(3.0).clap(150), 0, nullptr},
        {"sustained loud voiced speech", Recording(3.0).speech(1000, 1200), 0, "zcr "},
        {"a sustained broadband hiss", Recording(3.0).hiss(1000, 800), 0, "[clap] candidate rejected: energy sustained"},
        {"two claps far apart", Recording(3.0).clap(1000).clap(2000), 2, nullptr},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromLatin1(c.name) + QStringLiteral(".wav"));
        ASSERT_TRUE(c.recording.writeWav(path));
        log::LogCapture log;
        Listening l;
        ASSERT_TRUE(l.listener.start());
        // The default chunks of 640 bytes hold 320 samples or 20 ms, so a three-second file
        // arrives as 150 chunks. The count is read straight afterwards with no event loop in
        // between, so the chunks have to be handled within this call.
        l.microphone->play(test::wavData(path));
        EXPECT_EQ(l.claps, c.detections);
        EXPECT_TRUE(l.unavailable.isEmpty());
        if (c.logged) {
            EXPECT_FALSE(log.lines().filter(QString::fromUtf8(c.logged)).isEmpty()) << log.lines().join('\n').toStdString();
        }
    }
}

// An odd byte at the end of a chunk is the first half of the next sample, so a stream cut into odd
// pieces reads exactly like the whole stream.
TEST(ClapDetectorTest, OddChunksCarryTheirLastByteOver)
{
    const QByteArray pcm = Recording(0.02).clap(2).pcm(); // 320 samples: one frame, 64 left over
    ClapDetector whole({});
    whole.addPcm16(pcm);
    ClapDetector pieces({});
    // The sizes add up to an odd 9, so cuts fall both inside and between samples: after bytes 3,
    // 4, 9, 12, 13, 18 and so on.
    const int sizes[] = {3, 1, 5};
    for (qsizetype at = 0, k = 0; at < pcm.size(); ++k) {
        // The last chunk shrinks to what is left: 71 rounds of 9 bytes cover 639 of the 640, so a
        // single byte completes the last sample.
        const qsizetype size = std::min<qsizetype>(sizes[k % 3], pcm.size() - at);
        pieces.addPcm16(pcm.mid(at, size));
        at += size;
    }
    EXPECT_EQ(pieces.framesAnalysed(), 1);
    EXPECT_EQ(pieces.bufferedSamples(), whole.bufferedSamples());
    EXPECT_EQ(pieces.noiseFloor(), whole.noiseFloor());

    // Three bytes make one sample; the fourth completes the second.
    ClapDetector detector({});
    // Bytes 00 40 are little-endian 0x4000, and 16,384 / 32,768 is 0.5. The third byte is the low
    // half of the next sample and must not show in the buffer yet.
    detector.addPcm16(QByteArray::fromHex("0040" "00"));
    ASSERT_EQ(detector.bufferedSamples().size(), 1u);
    EXPECT_FLOAT_EQ(detector.bufferedSamples()[0], 0.5f);
    // Joined to the 00 held back, this gives 0xC000, which is -16,384 as a signed sample and so
    // -0.5.
    detector.addPcm16(QByteArray::fromHex("c0"));
    ASSERT_EQ(detector.bufferedSamples().size(), 2u);
    EXPECT_FLOAT_EQ(detector.bufferedSamples()[1], -0.5f);

    // A clap recording cut into 3-, 1- and 5-byte chunks is still heard once.
    Listening l;
    ASSERT_TRUE(l.listener.start());
    l.microphone->play(Recording(2.0).clap(1000).pcm(), {3, 1, 5});
    EXPECT_EQ(l.claps, 1);
}

TEST(ClapDetectorTest, FramesOf256SamplesLeaveTheRestWaiting)
{
    ClapDetector detector({});
    // 511 samples are one frame of 256 and 255 over, so a single further sample completes the
    // second frame.
    detector.addPcm16(QByteArray(511 * 2, '\0'));
    EXPECT_EQ(detector.framesAnalysed(), 1);
    EXPECT_EQ(detector.bufferedSamples().size(), 255u);
    detector.addPcm16(QByteArray(2, '\0'));
    EXPECT_EQ(detector.framesAnalysed(), 2);
    EXPECT_TRUE(detector.bufferedSamples().empty());
}

TEST(ClapListenerTest, MicrophoneFailuresEndListeningOnce)
{
    {
        SCOPED_TRACE("permission denied");
        log::LogCapture log;
        Listening l;
        l.listener.start(); // makes the microphone
        l.listener.stop();
        l.unavailable.clear();
        // Set on the microphone the first start made. The second start has to use that same
        // object, since a new fake would grant permission.
        l.microphone->permission = false;
        EXPECT_FALSE(l.listener.start());
        EXPECT_EQ(l.unavailable, QStringList{QStringLiteral("microphone permission denied")});
        EXPECT_FALSE(l.listener.isRunning());
        EXPECT_TRUE(log.lines().contains(QStringLiteral("[clap] mic permission DENIED \u2014 clap break cannot listen")));
    }
    {
        SCOPED_TRACE("the start fails");
        log::LogCapture log;
        Listening l;
        l.listener.start();
        l.listener.stop();
        // Makes the fake's start() throw. The listener has to turn the exception into a false
        // result and pass its text on as the reason.
        l.microphone->startFailure = QStringLiteral("device busy");
        EXPECT_FALSE(l.listener.start());
        EXPECT_EQ(l.unavailable, QStringList{QStringLiteral("device busy")});
        EXPECT_FALSE(l.listener.isRunning());
        EXPECT_TRUE(log.lines().contains(QStringLiteral("[clap] mic start FAILED: device busy")));
    }
    {
        SCOPED_TRACE("the stream breaks; later chunks are ignored");
        log::LogCapture log;
        Listening l;
        ASSERT_TRUE(l.listener.start());
        l.microphone->breakDown(QStringLiteral("device unplugged"));
        EXPECT_EQ(l.unavailable, QStringList{QStringLiteral("device unplugged")});
        EXPECT_FALSE(l.listener.isRunning());
        // The fake clears this flag only in stop(), so false here means the listener stopped the
        // device after the failure.
        EXPECT_FALSE(l.microphone->isRecording());
        // The fake emits chunks even while stopped, so a count of zero shows that the listener
        // itself no longer takes them.
        l.microphone->play(Recording(2.0).clap(1000).pcm());
        EXPECT_EQ(l.claps, 0);
        EXPECT_EQ(l.listener.chunksReceived(), 0);
        EXPECT_TRUE(log.lines().contains(QStringLiteral("[clap] mic stream ERROR: device unplugged")));
    }
}

TEST(ClapListenerTest, ASilentStreamIsOnlyLoggedAfterTwoSeconds)
{
    for (const bool delivers : {false, true}) {
        SCOPED_TRACE(delivers ? "audio arrives" : "nothing arrives");
        log::LogCapture log;
        Listening l;
        ASSERT_TRUE(l.listener.start());
        EXPECT_TRUE(l.listener.start()); // already listening
        if (delivers)
            l.microphone->play(Recording(0.1).pcm());
        l.time.advance(1'999ms);
        EXPECT_TRUE(log.withTag(QStringLiteral("[clap] WARN")).isEmpty());
        l.time.advance(1ms);
        EXPECT_EQ(log.withTag(QStringLiteral("[clap] WARN")).size(), delivers ? 0 : 1);
        EXPECT_TRUE(l.listener.isRunning());
        // Two start() calls but one device start: the second call left the running microphone
        // alone.
        EXPECT_EQ(l.microphone->starts, 1);
    }
}

} // namespace
} // namespace fc
