// The player's state value: the idle state, copyWith's keep / replace / clear rules, and when the
// transport can be controlled.
#include "audio/engine/player_state.h"

#include "queue_fixture.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace fc::audio {
namespace {

// Treats the player's state as a plain value, with no peer, clock or deck. A state is built from a
// set of fields, copyWith lays a set of changes over it, and fields() hands the whole set back, so
// results are compared in one piece. The table-driven tests trace the failing row.
TEST(PlayerState, TheIdleStateHasNothingToControl)
{
    const PlayerState idle;
    EXPECT_EQ(idle.item(), nullptr);
    EXPECT_EQ(idle.support(), PlaybackSupport::uploaded);
    // The wish to play and actual playback are separate flags: idle has the first set and the
    // second clear.
    EXPECT_TRUE(idle.playlistPlaying());
    EXPECT_FALSE(idle.playing());
    EXPECT_FALSE(idle.loading());
    EXPECT_EQ(idle.speed(), 1.0);
    EXPECT_EQ(idle.position(), 0ms);
    EXPECT_EQ(idle.duration(), std::nullopt);
    EXPECT_EQ(idle.error(), std::nullopt);
    // Uploaded support alone would allow control, as the last test shows, so this false comes from
    // the missing item.
    EXPECT_FALSE(idle.canControlTransport());
}

TEST(PlayerState, CopyWithKeepsWhatIsNotGivenAndClearsWin)
{
    const auto item = test::song("a");
    const PlayerState before(PlayerState::Fields{.item = item, .playing = true, .position = 5s, .duration = 180s,
                                                 .speed = 1.1, .error = QStringLiteral("old")});
    struct Case {
        const char* name;
        PlayerState::Changes changes;
        PlayerState::Fields after;
    };
    PlayerState::Fields kept = before.fields();
    const auto with = [&](auto change) {
        PlayerState::Fields f = kept;
        change(f);
        return f;
    };
    // Comparing whole field sets also catches a change to a field the row did not mention. A null
    // item, false and 0ms count as given: the last row's null pointer clears the item, while the
    // first row's empty changes keep it.
    const Case cases[] = {
        {"nothing given", {}, kept},
        {"a new error replaces the text", {.error = QStringLiteral("new")}, with([](auto& f) { f.error = QStringLiteral("new"); })},
        {"clearError wins over a new error", {.error = QStringLiteral("new"), .clearError = true},
         with([](auto& f) { f.error.reset(); })},
        {"clearDuration wins over a new duration", {.duration = 60s, .clearDuration = true},
         with([](auto& f) { f.duration.reset(); })},
        {"a new duration", {.duration = 60s}, with([](auto& f) { f.duration = 60s; })},
        {"several fields at once", {.loading = true, .playing = false, .position = 0ms, .fillerActive = true},
         with([](auto& f) { f.loading = true; f.playing = false; f.position = 0ms; f.fillerActive = true; })},
        {"the item goes", {.item = protocol::Ptr<protocol::QueueItem>()}, with([](auto& f) { f.item = nullptr; })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(before.copyWith(c.changes).fields(), c.after);
    }
}

TEST(PlayerState, TheTransportNeedsAnItemThisDeviceCanPlay)
{
    const auto item = test::song("a");
    const std::pair<PlaybackSupport, bool> cases[] = {
        {PlaybackSupport::uploaded, true},  {PlaybackSupport::youtubeRemote, true}, {PlaybackSupport::appleMusicRemote, true},
        {PlaybackSupport::spacer, true},    {PlaybackSupport::unsupported, false},
    };
    for (const auto& [support, controllable] : cases) {
        SCOPED_TRACE(static_cast<int>(support));
        EXPECT_EQ(PlayerState({.item = item, .support = support}).canControlTransport(), controllable);
        // Without an item even the supports that are controllable above must refuse.
        EXPECT_FALSE(PlayerState({.support = support}).canControlTransport());
    }
}

} // namespace
} // namespace fc::audio
