// The player's decisions as pure rules, from tables: how an item loads and how a member shows it,
// which way a streaming song plays, what a relayed request does, the role and its resume hint, the
// member's estimate between reports, and the report itself.
#include "audio/engine/player_controller.h"

#include "queue_fixture.h"

#include <gtest/gtest.h>

namespace fc::audio {
namespace {

using protocol::Ptr;
using protocol::QueueItem;
using test::pause;
using test::song;

// Checks the player's decision functions by calling them with plain values and comparing the
// results, with no audio device or network involved. The helpers at the top build one queue item
// for each kind of streaming track, and one without a track, which the tables below combine with
// uploaded songs and breaks. Most rules depend on their arguments alone; MasterRole is the
// exception, since it remembers the role and a resume note between calls, so the order of the
// steps in its test matters.
template <class TrackT, class FieldsT>
Ptr<QueueItem> streamed(FieldsT fields)
{
    // The caller names TrackT and the compiler deduces FieldsT from the argument. The callback
    // swaps the track of an otherwise ordinary song, so items differ from song("a") in their track
    // and not in how they are queued.
    return song("s", 180'000, [&](QueueItem::Fields& f) { f.track = std::make_shared<const TrackT>(fields); });
}

Ptr<QueueItem> videoItem()
{
    return streamed<protocol::YouTubeTrack>(
        protocol::YouTubeTrack::Fields{.id = "v", .userId = "u1", .youtubeVideoId = "abc", .title = "Video"});
}

Ptr<QueueItem> spotifyItem()
{
    return streamed<protocol::SpotifyTrack>(
        protocol::SpotifyTrack::Fields{.id = "sp", .userId = "u1", .spotifyUri = "spotify:track:1", .title = "Spotify"});
}

Ptr<QueueItem> appleItem()
{
    return streamed<protocol::AppleMusicTrack>(protocol::AppleMusicTrack::Fields{
        .id = "am", .userId = "u1", .appleMusicSongId = "1", .storefront = "us", .title = "Apple"});
}

Ptr<QueueItem> trackless()
{
    // A song whose track is missing differs from a break: it has to come out as unsupported, where
    // a break comes out as a spacer.
    return song("x", 180'000, [](QueueItem::Fields& f) { f.track = nullptr; });
}

TEST(EngineRules, EachItemLoadsItsWayAndAMemberShowsItAsTheMasterPlaysIt)
{
    // The two routes are the results for the same item with the second argument of loadRouteOf
    // true and then false. The mirrored value has no such pair, because a member's display does
    // not depend on its own bridge.
    struct Case {
        const char* name;
        Ptr<QueueItem> item;
        LoadRoute withVideoBridge;
        LoadRoute withoutVideoBridge;
        PlaybackSupport mirrored;
    };
    // Only the three streaming kinds change with the bridge, from streaming to unsupported. A
    // member still shows them as youtubeRemote, Apple Music included, since the sound comes from
    // the master.
    const Case cases[] = {
        {"uploaded", song("a"), LoadRoute::uploaded, LoadRoute::uploaded, PlaybackSupport::uploaded},
        {"break", pause("b"), LoadRoute::spacer, LoadRoute::spacer, PlaybackSupport::spacer},
        {"video", videoItem(), LoadRoute::streaming, LoadRoute::unsupported, PlaybackSupport::youtubeRemote},
        {"spotify", spotifyItem(), LoadRoute::streaming, LoadRoute::unsupported, PlaybackSupport::youtubeRemote},
        {"apple", appleItem(), LoadRoute::streaming, LoadRoute::unsupported, PlaybackSupport::youtubeRemote},
        {"no track", trackless(), LoadRoute::unsupported, LoadRoute::unsupported, PlaybackSupport::unsupported},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(loadRouteOf(*c.item, true), c.withVideoBridge);
        EXPECT_EQ(loadRouteOf(*c.item, false), c.withoutVideoBridge);
        EXPECT_EQ(mirroredSupportOf(*c.item), c.mirrored);
    }
}

TEST(EngineRules, AStreamingSongPlaysOnItsOwnBridgeOnlyWhileThatBridgeCan)
{
    struct Case {
        const char* name;
        Ptr<QueueItem> item;
        StreamRoute applePlayable;
        StreamRoute appleUnavailable;
    };
    // Only the Apple row has two different routes: it falls back from its own bridge to a video
    // when that bridge cannot play. Spotify goes by video in both columns, and an uploaded song
    // has no streaming route at all.
    const Case cases[] = {
        {"video", videoItem(), StreamRoute::video, StreamRoute::video},
        {"spotify", spotifyItem(), StreamRoute::spotifyVideo, StreamRoute::spotifyVideo},
        {"apple", appleItem(), StreamRoute::appleMusic, StreamRoute::appleVideo},
        {"uploaded", song("a"), StreamRoute::none, StreamRoute::none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The function gets a bare pointer to the track; the case holds the item, and so the
        // track, for the length of the call.
        EXPECT_EQ(streamRouteOf(c.item->track().get(), true), c.applePlayable);
        EXPECT_EQ(streamRouteOf(c.item->track().get(), false), c.appleUnavailable);
    }
}

TEST(EngineRules, RelayedRequestsTheMasterCarriesOut)
{
    struct Case {
        std::string kind;
        bool hasPosition;
        RelayedCommand expected;
    };
    // A seek without a position has no target and is ignored, while the other commands need none.
    // Kinds are matched exactly, so "PLAY" is ignored like the empty string and the unsupported
    // "prev".
    const Case cases[] = {
        {"play", false, RelayedCommand::play},   {"pause", false, RelayedCommand::pause},
        {"seek", true, RelayedCommand::seek},    {"seek", false, RelayedCommand::ignore},
        {"next", false, RelayedCommand::next},   {"prev", false, RelayedCommand::ignore},
        {"", false, RelayedCommand::ignore},     {"PLAY", false, RelayedCommand::ignore},
    };
    for (const Case& c : cases)
        EXPECT_EQ(relayedCommandOf(c.kind, c.hasPosition), c.expected) << c.kind << " " << c.hasPosition;
}

TEST(EngineRules, TheRoleFollowsTheRoomsMasterConnectionAndTheResumeHintIsTakenOnceForItsItem)
{
    const protocol::Room room = test::room({song("a")}, "a"); // master connection "c1"
    EXPECT_FALSE(isMasterOf(nullptr, std::string("c1")));
    // A device without a connection id is never the master, even when the room is known.
    EXPECT_FALSE(isMasterOf(&room, std::nullopt));
    EXPECT_FALSE(isMasterOf(&room, std::string("c2")));
    EXPECT_TRUE(isMasterOf(&room, std::string("c1")));

    MasterRole role;
    // A new MasterRole starts without the role, so following a room led by another connection
    // changes nothing. The result reports changes only: "c1" gains the role once, and repeating
    // the same call returns kept.
    EXPECT_EQ(role.follow(&room, std::string("c2")), RoleChange::kept);
    EXPECT_EQ(role.follow(&room, std::string("c1")), RoleChange::gained);
    EXPECT_EQ(role.follow(&room, std::string("c1")), RoleChange::kept);
    // Losing the room loses the role, although the connection id is still the master's.
    EXPECT_EQ(role.follow(nullptr, std::string("c1")), RoleChange::lost);
    EXPECT_FALSE(role.isMaster());

    role.noteResume("a", 42'000);
    // Asking for the wrong item uses the note up as well. Otherwise the 42,000 ms meant for "a"
    // could be applied much later, when "a" comes round again.
    EXPECT_EQ(role.takeResumeAt("b"), 0) << "another item starts at its beginning, and the note is gone";
    EXPECT_EQ(role.takeResumeAt("a"), 0);
    role.noteResume("a", 42'000);
    EXPECT_EQ(role.takeResumeAt("a"), 42'000);
    EXPECT_EQ(role.takeResumeAt("a"), 0);
}

TEST(EngineRules, AMembersEstimateMovesAtTheSongsSpeedAndNeverStepsBackALittle)
{
    // The estimate is the anchor position plus the time since the report, multiplied by the speed.
    // It is empty when there is no report, which an anchorAtMs of 0 stands for.
    struct Estimate {
        std::int64_t anchorMs, anchorAtMs, nowMs;
        double speed;
        std::optional<std::int64_t> expected;
    };
    // In the fourth row 1,000 ms pass at 1.1, so 10,000 + 1,100 = 11,100. The 4.5 ms row tells the
    // rounding rules apart, as rounding half to even would give 4; the 1.5 ms row rules out
    // cutting off the fraction.
    const Estimate estimates[] = {
        {10'000, 0, 5'000, 1.0, std::nullopt},          // no report yet
        {10'000, 5'000, 4'999, 1.0, std::nullopt},      // the clock lies before the report
        {10'000, 5'000, 5'000, 1.0, 10'000},
        {10'000, 5'000, 6'000, 1.1, 11'100},            // a second at 1.1× is 1.1 s of song
        {0, 1'000, 1'005, 0.9, 5},                      // 4.5 ms rounds half away from zero
        {0, 1'000, 1'003, 0.5, 2},                      // 1.5 ms too
    };
    for (const Estimate& e : estimates)
        EXPECT_EQ(mirroredPositionMs(e.anchorMs, e.anchorAtMs, e.nowMs, e.speed), e.expected)
            << e.anchorMs << "@" << e.anchorAtMs << " now " << e.nowMs << " ×" << e.speed;

    struct Step {
        std::int64_t positionMs, shownMs;
        bool small;
    };
    // The rows pin the tolerance at 1,500 ms, exclusive: 8,501 is 1,499 behind and counts as
    // small, 8,500 is exactly 1,500 behind and does not. Equal or later positions are not backward
    // steps, so they are never held back.
    const Step steps[] = {
        {9'600, 10'000, true},   // 400 ms behind: kept where it is
        {8'501, 10'000, true},
        {8'500, 10'000, false},  // exactly the tolerance behind: applied
        {8'000, 10'000, false},  // 2 s behind: applied
        {10'000, 10'000, false},
        {10'400, 10'000, false}, // ahead
    };
    for (const Step& s : steps)
        EXPECT_EQ(isSmallBackwardStep(Millis(s.positionMs), Millis(s.shownMs)), s.small) << s.positionMs << " vs " << s.shownMs;
}

TEST(EngineRules, TheReportCarriesOnlyWhatIsKnownAndStalledOnlyWhenTrue)
{
    // The stalled flag and the degraded reason are both given here, to show that neither is enough
    // to produce a report without an item.
    EXPECT_FALSE(playbackReportOf(PlayerState(), true, "youtube_bridge_offline")) << "nothing to report without an item";

    // Leaves duration, error and loading unset, so the checks below show that unknown values stay
    // out of the report instead of being sent as zero or empty text.
    const PlayerState plain(PlayerState::Fields{.item = song("a"), .playing = true, .position = Millis(1'234)});
    const auto report = playbackReportOf(plain, false, std::nullopt);
    ASSERT_TRUE(report);
    EXPECT_TRUE(report->playing);
    EXPECT_EQ(report->positionMs, 1'234);
    EXPECT_FALSE(report->durationMs);
    EXPECT_FALSE(report->error);
    EXPECT_FALSE(report->stalled);
    EXPECT_FALSE(report->degraded);
    EXPECT_FALSE(report->loading);
    EXPECT_EQ(report->itemId, "a");

    // Sets playing together with an error on purpose: the report has to put the error first and
    // say that nothing plays, while loading is passed on unchanged.
    const PlayerState full(PlayerState::Fields{.item = song("a"),
                                               .loading = true,
                                               .playing = true,
                                               .duration = Millis(180'000),
                                               .error = QStringLiteral("Playback stalled \u2014 retrying\u2026")});
    const auto struck = playbackReportOf(full, true, "apple_fallback_youtube");
    ASSERT_TRUE(struck);
    EXPECT_EQ(struck->durationMs, 180'000);
    EXPECT_EQ(struck->error, "Playback stalled \u2014 retrying\u2026");
    EXPECT_EQ(struck->stalled, true);
    EXPECT_EQ(struck->degraded, "apple_fallback_youtube");
    EXPECT_TRUE(struck->loading);
    EXPECT_FALSE(struck->playing) << "never playing with an error";
}

TEST(EngineRules, TheDisplayStaysAwakeWhileTheMasterPlaysASongOrABreaksMusic)
{
    struct Case {
        const char* name;
        bool master;
        PlayerState state;
        bool awake;
    };
    // Filler is off unless a row asks for it, so the two break rows differ in that flag alone.
    const auto state = [](Ptr<QueueItem> item, PlaybackSupport support, bool playing, bool filler = false) {
        return PlayerState(PlayerState::Fields{.item = std::move(item), .support = support, .playing = playing, .fillerActive = filler});
    };
    // Playing is not enough to keep the display on: a break also needs its filler music, and an
    // item needs support on this device. The last row repeats the first without the master role,
    // which alone turns the answer to false.
    const Case cases[] = {
        {"a song", true, state(song("a"), PlaybackSupport::uploaded, true), true},
        {"a paused song", true, state(song("a"), PlaybackSupport::uploaded, false), false},
        {"a video", true, state(videoItem(), PlaybackSupport::youtubeRemote, true), true},
        {"an Apple Music song", true, state(appleItem(), PlaybackSupport::appleMusicRemote, true), true},
        {"a break with its music", true, state(pause("b"), PlaybackSupport::spacer, true, true), true},
        {"a silent break", true, state(pause("b"), PlaybackSupport::spacer, true), false},
        {"an item this device cannot play", true, state(trackless(), PlaybackSupport::unsupported, true), false},
        {"nothing", true, PlayerState(), false},
        {"a member mirroring a song", false, state(song("a"), PlaybackSupport::uploaded, true), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(keepsDisplayAwake(c.state, c.master), c.awake) << c.name;
}

} // namespace
} // namespace fc::audio
