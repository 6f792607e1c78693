// The stored clock mode: only "elapsed" switches it at start, toggles are stored, and a late stored
// value never undoes a toggle.
#include "recording_secure_store.h"
#include "state/playback_clock_mode.h"

#include <gtest/gtest.h>

namespace fc {
namespace {

using test::RecordingSecureStore;

// Checks how PlaybackClockModeNotifier combines its stored mode with toggles. Construction starts
// a read of the store, and a toggle changes the value at once and then writes its name. Once the
// user has toggled, a read that answers later is ignored, and a failing store leaves the value in
// memory usable.
TEST(PlaybackClockModeTest, OnlyAStoredElapsedSwitchesToElapsed)
{
    struct Case {
        std::optional<QString> stored;
        PlaybackClockMode expected;
    };
    // The match is exact: a capital letter or a leading space falls back to remaining.
    const Case cases[] = {{"elapsed", PlaybackClockMode::elapsed}, {"remaining", PlaybackClockMode::remaining},
                          {"Elapsed", PlaybackClockMode::remaining}, {" elapsed", PlaybackClockMode::remaining},
                          {"", PlaybackClockMode::remaining},        {std::nullopt, PlaybackClockMode::remaining}};
    for (const Case& c : cases) {
        RecordingSecureStore store;
        if (c.stored)
            store.preset(prefkey::nowPlayingClockMode, *c.stored);
        // Read right after construction with no event loop turn, so a store that answers at once
        // must take effect within the constructor.
        EXPECT_EQ(PlaybackClockModeNotifier(store).value(), c.expected) << c.stored.value_or("(absent)").toStdString();
    }
    RecordingSecureStore failing;
    // Stored as elapsed, so that remaining can only come from the failed read.
    failing.preset(prefkey::nowPlayingClockMode, "elapsed");
    failing.setAllFailing(true);
    EXPECT_EQ(PlaybackClockModeNotifier(failing).value(), PlaybackClockMode::remaining);
}

TEST(PlaybackClockModeTest, ToggleFlipsAtOnceStoresTheNameAndOutranksALateRead)
{
    RecordingSecureStore store;
    store.preset(prefkey::nowPlayingClockMode, "elapsed");
    store.holdReads();
    PlaybackClockModeNotifier mode(store);
    EXPECT_EQ(mode.value(), PlaybackClockMode::remaining);
    mode.toggle();
    EXPECT_EQ(mode.value(), PlaybackClockMode::elapsed);
    // Back at the starting value on purpose: the notifier has to know that a toggle happened,
    // since comparing with the default would let the stored elapsed in.
    mode.toggle();
    store.releaseReads(); // the stored "elapsed" arrives after the user's choice
    EXPECT_EQ(mode.value(), PlaybackClockMode::remaining);
    using ModeWrites = std::vector<std::pair<QString, QString>>;
    EXPECT_EQ(store.writes, (ModeWrites{{prefkey::nowPlayingClockMode, "elapsed"}, {prefkey::nowPlayingClockMode, "remaining"}}));

    RecordingSecureStore failing;
    failing.setAllFailing(true);
    PlaybackClockModeNotifier kept(failing);
    kept.toggle();
    EXPECT_EQ(kept.value(), PlaybackClockMode::elapsed) << "a failed write keeps the choice in memory";
}

} // namespace
} // namespace fc
