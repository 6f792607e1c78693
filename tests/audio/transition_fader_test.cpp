// The fader on fake decks in virtual time: the linear ramp, a second retire while the first deck
// still fades, and the hurried end when the master role is lost.
#include "audio/decks/transition_fader.h"

#include "playback_doubles.h"
#include "virtual_time.h"

#include <QCoreApplication>
#include <QPointer>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace fc::audio {
namespace {

TEST(TransitionFader, LinearVolume)
{
    struct Case {
        Millis elapsed, total;
        double volume;
    };
    // Halfway, 1,500 of 3,000 ms leaves 0.5. Times outside the fade are held at 1.0 or 0.0, and a
    // fade of zero length is silent at once instead of dividing by zero.
    for (const Case& c : {Case{0ms, 3'000ms, 1.0}, Case{1'500ms, 3'000ms, 0.5}, Case{3'000ms, 3'000ms, 0.0},
                          Case{4'000ms, 3'000ms, 0.0}, Case{-10ms, 300ms, 1.0}, Case{0ms, 0ms, 0.0}}) {
        SCOPED_TRACE(c.elapsed.count());
        EXPECT_DOUBLE_EQ(linearFadeOutVolume(c.elapsed, c.total), c.volume);
    }
}

class TransitionFaderTest : public ::testing::Test {
protected:
    // The handle is taken before the move, which empties `deck`. It owns nothing and turns null
    // once the deck is destroyed, which lets the tests observe the deletion.
    QPointer<test::FakeAudioDeck> retire(Millis fade, double startVolume = 1.0)
    {
        auto deck = std::make_unique<test::FakeAudioDeck>(time);
        QPointer<test::FakeAudioDeck> handle = deck.get();
        fader.retire(std::move(deck), fade, startVolume);
        return handle;
    }
    // Deferred deletions wait for an event loop, and none runs here, so they are delivered by
    // hand.
    static void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // Declared before the fader, which is constructed from it.
    test::VirtualTime time;
    TransitionFader fader{time};
};

TEST_F(TransitionFaderTest, FadesToSilenceAndDisposesAtTheEnd)
{
    const auto deck = retire(3'000ms, 0.8);
    time.advance(49ms);
    EXPECT_FALSE(deck->calls.contains("volume 0.8")) << "the first step comes after 50 ms";
    // 49 + 1,451 ms is half of the fade, so the start volume of 0.8 has halved to 0.4.
    time.advance(1'451ms);
    EXPECT_DOUBLE_EQ(deck->volume(), 0.4);
    time.advance(1'500ms);
    EXPECT_DOUBLE_EQ(deck->volume(), 0.0);
    EXPECT_EQ(deck->calls.mid(deck->calls.size() - 2), (QStringList{"stop", "dispose"}));
    EXPECT_EQ(fader.fading(), nullptr);
    // Until this call the disposed deck still exists, which is why its recorded calls could be
    // read above.
    settle();
    EXPECT_TRUE(deck.isNull());
}

TEST_F(TransitionFaderTest, ASecondRetireEndsTheFirstAtOnceAndExpediteHurriesTheSecond)
{
    const auto first = retire(3'000ms);
    time.advance(1'000ms);
    const auto second = retire(3'000ms);
    EXPECT_EQ(first->calls.last(), "dispose") << "never more than two decks at once";
    EXPECT_EQ(fader.fading(), second.data());

    time.advance(1'500ms);
    EXPECT_DOUBLE_EQ(second->volume(), 0.5);
    // The shortened fade starts from the current 0.5, not from full volume, so 150 of its 300 ms
    // leave 0.25.
    fader.expedite();
    time.advance(150ms);
    EXPECT_DOUBLE_EQ(second->volume(), 0.25) << "300 ms from where it stood";
    time.advance(150ms);
    EXPECT_EQ(second->calls.last(), "dispose");
    settle();
    EXPECT_TRUE(first.isNull());
    EXPECT_TRUE(second.isNull());
}

} // namespace
} // namespace fc::audio
