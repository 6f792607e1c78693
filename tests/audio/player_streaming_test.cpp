// The player's streaming songs against the test peer's player pages (scripted page client, virtual
// time): a master plays videos through the bridge while a member mirrors them, cues the next video,
// resolves Spotify songs, reports the degraded marker, fades a streaming song through the bridge and
// ends it half a second early; and a whole room across uploaded and streaming songs.
#include "youtube_fixture.h"

using namespace std::chrono_literals;

namespace fc {
namespace {

using audio::PlaybackSupport;
using audio::PlayerState;
using protocol::Json;

// Drives streaming playback end to end: a room edit or transport call reaches the master's player,
// which sends commands through the bridge to the scripted page, and the page's reports come back
// as player state and as pushes to the peer. Tests enter a room, let a member join where one is
// needed, open the page and then start playback. Positions, timeouts and fades follow virtual
// time, while messages still need waitFor to arrive. Checks therefore wait for a message's effect
// before moving the clock on or counting commands.
class PlayerStreamingTest : public test::YouTubeBridgeTest {
protected:
    // The at(1) throws while only the master exists, so joinMember() has to come before the first
    // use.
    test::PlayerDevice& b() { return *devices.at(1).device; }

    // The room plays; A waits until it plays `itemId` through the bridge.
    bool playRoom(const std::string& itemId = "item-1")
    {
        a().connection->setPlaying(true);
        return waitFor([&] {
            // The item is tested before its id because an idle state has none. Waiting for loading
            // to end as well means the start has been confirmed, not just requested.
            const PlayerState& s = a().state();
            return s.item() && s.item()->id() == itemId && s.support() == PlaybackSupport::youtubeRemote && s.playing()
                   && !s.loading();
        });
    }
    std::vector<Json> pushes() const
    {
        std::vector<Json> out;
        // A frame without readable JSON becomes a null entry instead of being dropped, so the
        // count used by nextPush() still matches the frames.
        for (const auto& frame : peer.ws().framesOfType("playback_state_push"))
            out.push_back(frame.json.value_or(Json()));
        return out;
    }
    // Moves time on a second and waits for the next report; the reports sent before are at the
    // peer before they are counted.
    std::optional<Json> nextPush()
    {
        for (const auto& d : devices) {
            if (!test::waitUntilReceived(*d.device->connection, peer.ws()))
                return std::nullopt;
        }
        const auto before = pushes().size();
        time.advance(1s);
        // A higher count marks the new report: with 3 counted before the step, the wait ends at 4
        // or more and the latest is returned.
        if (!waitFor([&] { return pushes().size() > before; }))
            return std::nullopt;
        return pushes().back();
    }
    std::vector<std::string> cued() const
    {
        // Ids stay in sending order with repeats kept, so comparing with a one-entry list also
        // catches a video cued twice.
        std::vector<std::string> ids;
        for (const auto& relayed : pages.relayed()) {
            if (relayed.command == "cue-next")
                ids.push_back(relayed.body.at("videoId").get<std::string>());
        }
        return ids;
    }
    // The page reports its position after `played` more of virtual time.
    void playOn(Millis played)
    {
        // The clock moves first, so the report carries the position after the step; the other way
        // round it would carry the old one.
        time.advance(played);
        page.report();
    }
};

TEST_F(PlayerStreamingTest, TheMasterPlaysVideosThroughThePageAndTheMemberMirrorsThem)
{
    ASSERT_TRUE(enterRoom({{"clip", "youtube"}, {"next", "youtube"}}));
    ASSERT_TRUE(joinMember());
    ASSERT_TRUE(openPage());
    ASSERT_TRUE(playRoom());
    EXPECT_EQ(page.videoId(), "v-clip");
    ASSERT_TRUE(waitFor([&] { return cued() == std::vector<std::string>{"v-next"}; }));
    EXPECT_EQ(a().state().duration(), Millis(test::PeerPlayerPages::kDefaultLengthMs));

    // The position follows the bridge, which moves on between the page's reports.
    time.advance(2'000ms);
    EXPECT_EQ(a().state().position(), 2'000ms);
    const auto push = nextPush();
    ASSERT_TRUE(push);
    EXPECT_EQ(push->at("itemId"), "item-1");
    EXPECT_EQ(push->at("playing"), true);
    // A healthy stream leaves the key out altogether rather than sending it empty.
    EXPECT_FALSE(push->contains("degraded"));
    ASSERT_TRUE(waitFor([&] {
        const PlayerState& s = b().state();
        return s.item() && s.item()->id() == "item-1" && s.support() == PlaybackSupport::youtubeRemote && s.playing();
    }));

    // The member's transport reaches the page through the master.
    test::detach(b().player->pause());
    // Both ends are awaited because the command has to reach the page and the result has to come
    // back to the master. With the song paused, the seek below can then be checked for an exact
    // position.
    ASSERT_TRUE(waitFor([&] { return !page.playing() && !a().state().playing(); }));
    test::detach(b().player->seek(30'000ms));
    ASSERT_TRUE(waitFor([&] { return page.positionMs() == 30'000 && a().state().position() == 30'000ms; }));
    test::detach(a().player->play());
    ASSERT_TRUE(waitFor([&] { return page.playing() && a().state().playing(); }));

    // The next video replaces this one on the page without a fade or a pause.
    const auto before = page.commands().size();
    ASSERT_TRUE(edit([](auto& room) { room.activeItemId = "item-2"; }));
    ASSERT_TRUE(playRoom("item-2"));
    EXPECT_EQ(page.videoId(), "v-next");
    EXPECT_EQ(page.commands().mid(before), QStringList{QStringLiteral("play")});
}

TEST_F(PlayerStreamingTest, SpotifySongsPlayTheirResolvedVideoOrSayThatThereIsNone)
{
    ASSERT_TRUE(enterRoom({{"found", "spotify"}, {"lost", "spotify"}}));
    // Only "found" gets a video; "lost" stays without an entry, which is what leads to the error
    // text below.
    a().resolver->videos["found"] = QStringLiteral("v-found");
    ASSERT_TRUE(openPage());
    ASSERT_TRUE(playRoom());
    EXPECT_EQ(page.videoId(), "v-found");

    ASSERT_TRUE(edit([](auto& room) { room.activeItemId = "item-2"; }));
    // Waits for loading to end rather than for playing, since this item never starts.
    ASSERT_TRUE(waitFor([&] { return a().state().item()->id() == "item-2" && !a().state().loading(); }));
    EXPECT_FALSE(a().state().playing());
    EXPECT_EQ(a().state().error(), QStringLiteral("No YouTube equivalent found for \"lost\". Try a different track."));
    EXPECT_EQ(page.videoId(), "v-found") << "nothing else was started";
}

TEST_F(PlayerStreamingTest, AStartPlaysEvenInAPausedRoomAndTakesTheItemsSpeedOnceAccepted)
{
    struct Case {
        double speed;
        std::optional<double> rate; // what the page is told after the start
    };
    // The first speed is 0.0004 away from normal and sends no rate command, while the second,
    // 0.002 away, does. The state shows the item's exact speed in either case.
    const std::vector<Case> cases{{1.0004, std::nullopt}, {1.002, 1.002}, {0.9, 0.9}};
    std::vector<std::pair<std::string, std::string>> items;
    for (std::size_t i = 0; i < cases.size(); ++i)
        items.emplace_back("clip" + std::to_string(i), "youtube");
    ASSERT_TRUE(enterRoom(items));
    // The speeds are in the queue before any item becomes active, so each start already finds its
    // own.
    ASSERT_TRUE(edit([&](auto& room) {
        for (std::size_t i = 0; i < cases.size(); ++i)
            room.queue[i].speedMultiplier = cases[i].speed;
    }));
    ASSERT_TRUE(openPage());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].speed);
        const std::string itemId = "item-" + std::to_string(i + 1);
        const auto before = pages.relayed().size();
        ASSERT_TRUE(edit([&](auto& room) { room.activeItemId = itemId; }));
        ASSERT_TRUE(waitFor([&] {
            // Nothing here sets the room playing: making the item active is enough to start it.
            const PlayerState& s = a().state();
            return s.item() && s.item()->id() == itemId && s.playing() && !s.loading();
        }));
        EXPECT_FALSE(a().room.value()->playing()) << "the room stays paused";
        const auto names = [&] {
            std::vector<std::string> out;
            // The iterators are taken anew on each call, since the list may have grown between
            // polls. Cues are left out because they concern the following song, not this start.
            for (auto it = pages.relayed().begin() + static_cast<std::ptrdiff_t>(before); it != pages.relayed().end(); ++it) {
                if (it->command != "cue-next")
                    out.push_back(it->command);
            }
            return out;
        };
        const std::vector<std::string> expected = cases[i].rate ? std::vector<std::string>{"play", "rate"}
                                                                 : std::vector<std::string>{"play"};
        // Waiting for at least the expected number and then comparing the whole list lets an
        // unexpected extra command show up as a mismatch.
        ASSERT_TRUE(waitFor([&] { return names().size() >= expected.size(); }));
        EXPECT_EQ(names(), expected);
        if (cases[i].rate) {
            // Searched from the end, because the list still holds the rates of earlier cases: the
            // 0.9 case would otherwise find 1.002.
            const auto rate = std::find_if(pages.relayed().rbegin(), pages.relayed().rend(),
                                           [](const auto& relayed) { return relayed.command == "rate"; });
            EXPECT_DOUBLE_EQ(rate->body.at("rate").get<double>(), *cases[i].rate);
        }
        EXPECT_DOUBLE_EQ(a().state().speed(), cases[i].speed);
    }
}

TEST_F(PlayerStreamingTest, AStartThatFailsOrNeverConfirmsShowsWhy)
{
    ASSERT_TRUE(enterRoom({{"locked", "youtube"}, {"slow", "youtube"}}));
    ASSERT_TRUE(openPage());
    // Set before the room plays, so that the first start already meets the error.
    pages.setVideoError("v-locked", 100);
    a().connection->setPlaying(true);
    ASSERT_TRUE(waitFor([&] { return a().state().error().has_value() && !a().state().loading(); }));
    EXPECT_EQ(a().state().error(), QStringLiteral("This YouTube video is unavailable (removed or private)."));

    // Accepted but never playing: after 15 s the start counts as failed.
    page.holdStarts = true;
    ASSERT_TRUE(edit([](auto& room) { room.activeItemId = "item-2"; }));
    // The page must have received the start before the clock moves, so that the time limit is
    // measured from it.
    ASSERT_TRUE(waitFor([&] { return page.videoId() == "v-slow" && a().state().item()->id() == "item-2"; }));
    EXPECT_TRUE(a().state().loading());
    // The two steps bracket the limit: still loading at 14,900 ms, failed by 15,100 ms. No wait
    // follows the second step, as the timeout takes effect while the clock advances.
    time.advance(14'900ms);
    EXPECT_TRUE(a().state().loading());
    time.advance(200ms);
    EXPECT_FALSE(a().state().loading());
    EXPECT_FALSE(a().state().playing());
    EXPECT_EQ(a().state().error(), QStringLiteral("YouTube didn't start playing \u2014 check the player tab, then tap play to retry."));
}

TEST_F(PlayerStreamingTest, TheReportSaysWhenTheBridgeIsOfflineOrAnAppleSongPlaysItsVideo)
{
    ASSERT_TRUE(enterRoom({{"clip", "youtube"}, {"tune", "apple"}}));
    a().resolver->videos["tune"] = QStringLiteral("v-tune");
    ASSERT_TRUE(openPage());
    ASSERT_TRUE(playRoom());

    page.close();
    // The driver has to know the page is gone before the next report is taken, or that report
    // could still describe a working bridge.
    ASSERT_TRUE(waitFor([&] { return driver().value().availability == audio::YouTubeAvailability::bridgeOffline; }));
    auto push = nextPush();
    ASSERT_TRUE(push);
    EXPECT_EQ(push->value("degraded", ""), "youtube_bridge_offline");

    // With the page back, the offline marker no longer applies and the Apple song's substitute
    // video is the reason left to report.
    ASSERT_TRUE(openPage());
    ASSERT_TRUE(edit([](auto& room) { room.activeItemId = "item-2"; }));
    ASSERT_TRUE(playRoom("item-2"));
    EXPECT_EQ(page.videoId(), "v-tune");
    push = nextPush();
    ASSERT_TRUE(push);
    EXPECT_EQ(push->value("degraded", ""), "apple_fallback_youtube");
}

TEST_F(PlayerStreamingTest, AStreamingSongFadesThroughTheBridgeAndEndsOnce)
{
    ASSERT_TRUE(enterRoom({{"faded", "youtube"}, {"plain", "youtube"}}));
    // The fade runs from 5,000 to 7,000 ms, well before the 10,000 ms video ends, so the first
    // advance can only come from the fade.
    ASSERT_TRUE(edit([](auto& room) {
        room.queue[0].fadeStartAtMs = 5'000;
        room.queue[0].fadeDurationMs = 2'000;
    }));
    pages.setVideoLength("v-faded", 10'000);
    pages.setVideoLength("v-plain", 10'000);
    ASSERT_TRUE(openPage());
    ASSERT_TRUE(playRoom());

    int advances = 0;
    a().player->setAdvanceObserver([&] { ++advances; });
    // At 6,000 ms the fade is (6,000 - 5,000) / 2,000 = half done, hence volume 0.5; the next
    // second completes it.
    playOn(6'000ms);
    ASSERT_TRUE(waitFor([&] { return page.volume() == 0.5; }));
    EXPECT_EQ(advances, 0);
    playOn(1'000ms);
    ASSERT_TRUE(waitFor([&] { return advances == 1; })) << "the fade's end hands over once";

    // The queue moves on to the next song, which starts at full volume; without a fade it ends
    // 500 ms before its end, once.
    ASSERT_TRUE(playRoom("item-2"));
    ASSERT_TRUE(waitFor([&] { return page.volume() == 1.0; })) << "the next song starts at full volume";
    // Subtracting the page's current position lands on 9,400 ms however far the song has already
    // played, 100 ms short of its early end at 9,500.
    playOn(9'400ms - Millis(page.positionMs()));
    ASSERT_TRUE(waitFor([&] { return a().state().position() >= 9'300ms; }));
    EXPECT_EQ(advances, 1);
    playOn(100ms);
    ASSERT_TRUE(waitFor([&] { return advances == 2; })) << "ended at 9,500";
    // This reaches the video's real end at 10,000 ms, which must not count as a second ending.
    playOn(500ms);
    EXPECT_EQ(advances, 2) << "and only once";
}

TEST_F(PlayerStreamingTest, ARoomPlaysUploadedAndStreamingSongsInTurn)
{
    ASSERT_TRUE(enterRoom({{"song-a", "upload"}, {"clip", "youtube"}, {"song-c", "upload"}}));
    ASSERT_TRUE(joinMember());
    ASSERT_TRUE(openPage());
    a().connection->setPlaying(true);
    ASSERT_TRUE(waitFor([&] { return a().state().item() && a().state().playing() && !a().state().loading(); }));
    EXPECT_EQ(a().state().support(), PlaybackSupport::uploaded);
    // Kept so that the deck fading out after the switch can be shown to be this very one.
    test::FakeAudioDeck* first = a().deck();
    ASSERT_TRUE(first);

    // The queue advance selects the next item; the selection stands in for it here.
    a().connection->selectQueueItem("item-2");
    ASSERT_TRUE(playRoom("item-2"));
    EXPECT_EQ(page.videoId(), "v-clip");
    EXPECT_EQ(a().player->fadingDeck(), first) << "the uploaded song fades out on its deck";
    ASSERT_TRUE(waitFor([&] {
        const PlayerState& s = b().state();
        return s.item() && s.item()->id() == "item-2" && s.support() == PlaybackSupport::youtubeRemote && s.playing();
    }));

    // The video is replaced while it plays: it fades out on the page and pauses there.
    a().connection->selectQueueItem("item-3");
    ASSERT_TRUE(waitFor([&] {
        const PlayerState& s = a().state();
        return s.item() && s.item()->id() == "item-3" && s.support() == PlaybackSupport::uploaded && s.playing();
    }));
    // Covers 40 x 80 = 3,200 ms in small steps, handling events after each so the page can follow
    // the volume changes; a single jump would give it no chance to do so in between.
    for (int step = 0; step < 40; ++step) {
        time.advance(80ms);
        QCoreApplication::processEvents();
    }
    // The page ends paused with its volume back at full, so the final volume alone would not show
    // a fade; the volume command checked next does.
    ASSERT_TRUE(waitFor([&] { return !page.playing() && page.volume() == 1.0; }));
    EXPECT_TRUE(page.commands().contains(QStringLiteral("volume")));
    ASSERT_TRUE(waitFor([&] {
        const PlayerState& s = b().state();
        return s.item() && s.item()->id() == "item-3" && s.support() == PlaybackSupport::uploaded && s.playing();
    }));
}

} // namespace
} // namespace fc
