// The player's Apple Music songs against the test peer's pages on virtual time: they play on the
// Apple Music page when the server has Apple Music configured and the page is ready, and otherwise
// (or when the page refuses the start) play their resolved video, which the report marks. On their
// page they take speed changes, fade and start over there, and the page lets go of a song only when
// no Apple Music song follows it.
#include "apple_fixture.h"

using namespace std::chrono_literals;

namespace fc {
namespace {

using audio::AppleMusicAvailability;
using audio::PlaybackSupport;
using Bridge = test::PeerPlayerPages::Bridge;

// Each test brings up a room, a video page and an Apple Music page and then moves virtual time
// forward. The driver belongs to the fixture and the player only gets a plain pointer to it, so
// whoever destroys the driver must take it away from the player first. Tests that loop over cases
// use the helpers here to rebuild everything for each row.
class PlayerAppleMusicTest : public test::AppleMusicBridgeTest {
protected:
    using RoomChange = std::function<void(test::PeerRoomModel::RoomData&)>;

    // A fresh room of `items` for A, on a server with Apple Music, with both of the user's pages
    // there and the Apple one ready; item-1 (after `setup`) plays on the Apple page.
    bool playFirstOnApplePage(const std::vector<std::pair<std::string, std::string>>& items, const RoomChange& setup = {})
    {
        // Clearing first lets a test call this once per table row without the last row's devices
        // or page commands getting in the way.
        startOver();
        // Failures come back as false because GoogleTest's fatal assertions work only in functions
        // that return void; the callers wrap the call in ASSERT_TRUE.
        if (!enterRoom(items) || !openPage())
            return false;
        makeAppleDriver();
        a().player->setAppleMusicDriver(apple.get(), [] { return true; });
        applePage.open(front.wsUrl(), userId(), "apple-music");
        // The page must be connected before it reports, and the driver must have taken in that
        // report before the song starts. A song started while the page is not ready would play its
        // video.
        if (!waitFor([&] { return pages.pageConnected(Bridge::appleMusic, userId()); }))
            return false;
        applePage.report();
        if (!waitFor([&] { return apple->value().availability == AppleMusicAvailability::ready; }))
            return false;
        // The setup runs in the same edit and ahead of the start, so a fade or a playback mode is
        // already in place when the song begins.
        const bool edited = edit([&](auto& room) {
            if (setup)
                setup(room);
            room.activeItemId = "item-1";
            room.playing = true;
        });
        // The song counts as started only when the right item is on the Apple page, has finished
        // loading and is playing; any of these alone can hold too early.
        return edited && waitFor([&] {
            const auto& s = a().state();
            return s.item() && s.item()->id() == "item-1" && s.support() == PlaybackSupport::appleMusicRemote
                   && !s.loading() && s.playing();
        });
    }
    // The order matters: the players let go of their drivers before the Apple driver is destroyed
    // and before the devices go. The room is reset last, when no device is left in it.
    void startOver()
    {
        applePage.close();
        // On the first call of a test there is no device yet, and a() needs one.
        if (!devices.empty())
            a().player->setAppleMusicDriver(nullptr, {});
        apple.reset();
        for (auto& d : devices)
            d.device->player->setYouTubeDriver(nullptr);
        devices.clear();
        peer.rooms().reset();
    }
    // What the Apple page was told from the `from`th command on.
    QStringList appleCommandsSince(qsizetype from) const { return applePage.commands().mid(from); }
};

TEST_F(PlayerAppleMusicTest, AnAppleSongPlaysOnItsPageOrFallsBackToItsVideo)
{
    struct Case {
        const char* name;
        bool configured;
        bool ready;     // the page reported itself authorised and subscribed
        bool connected; // the page is there to take the start (else the server answers 409)
        PlaybackSupport support;
    };
    // Only the first row has all three conditions. Each of the others takes away exactly one and
    // has to end on the video, so a failing row names the condition that was not honoured.
    const std::vector<Case> cases{
        {"configured and ready", true, true, true, PlaybackSupport::appleMusicRemote},
        {"not configured", false, true, true, PlaybackSupport::youtubeRemote},
        {"page not ready", true, false, true, PlaybackSupport::youtubeRemote},
        {"start refused", true, true, false, PlaybackSupport::youtubeRemote},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        peer.rooms().reset();
        devices.clear();
        ASSERT_TRUE(enterRoom({{"tune", "apple"}}));
        // The fallback needs a video to fall back to. It is set for each row because the devices,
        // and their resolvers with them, were just cleared.
        a().resolver->videos["tune"] = QStringLiteral("v-tune");
        ASSERT_TRUE(openPage());
        makeAppleDriver();
        // The callback gets its own copy of the flag and so does not depend on the loop's
        // reference.
        const bool configured = c.configured;
        a().player->setAppleMusicDriver(apple.get(), [configured] { return configured; });
        // The subscription is set before the page opens and reports, so the report carries it and
        // the driver settles on notSubscribed when it is false.
        applePage.subscribed = c.ready;
        applePage.open(front.wsUrl(), userId(), "apple-music");
        ASSERT_TRUE(waitFor([&] { return pages.pageConnected(Bridge::appleMusic, userId()); }));
        applePage.report();
        const auto expected = c.ready ? AppleMusicAvailability::ready : AppleMusicAvailability::notSubscribed;
        ASSERT_TRUE(waitFor([&] { return apple->value().availability == expected; }))
            << static_cast<int>(apple->value().availability) << " " << (a().appleMusicBridgeState.value() != nullptr);
        if (!c.connected) {
            // Gone, but a stale report still says ready when the start goes out.
            applePage.close();
            // Waiting for the offline notice first keeps it from arriving later and overwriting
            // the stale ready state that the next line puts back.
            ASSERT_TRUE(waitFor([&] { return apple->value().availability == AppleMusicAvailability::bridgeOffline; }));
            appleReadyAt(0, false);
        }
        // The list of relayed commands keeps growing over the rows. This count marks where the
        // current row's commands begin, and the check below reads the entry at that index.
        const auto applePlaysBefore = pages.relayedNames(Bridge::appleMusic).size();

        ASSERT_TRUE(edit([](auto& room) {
            room.activeItemId = "item-1";
            room.playing = true;
        }));
        ASSERT_TRUE(waitFor([&] {
            const auto& s = a().state();
            return s.item() && s.support() == c.support && !s.loading() && s.playing();
        })) << static_cast<int>(a().state().support()) << a().state().loading() << a().state().playing()
            << a().state().error().value_or(QString()).toStdString();
        const auto applePlays = pages.relayedNames(Bridge::appleMusic);
        if (c.support == PlaybackSupport::appleMusicRemote) {
            // This has to be a fatal check, because the next line indexes the list at the old
            // size.
            ASSERT_GT(applePlays.size(), applePlaysBefore);
            EXPECT_EQ(applePlays[applePlaysBefore], "play");
            EXPECT_EQ(pages.relayed().back().body.at("songId"), "am-tune");
            EXPECT_EQ(page.videoId(), std::nullopt) << "nothing plays on the video page";
        } else {
            ASSERT_TRUE(waitFor([&] { return page.videoId() == "v-tune"; }));
            if (!c.connected) {
                // The stale ready state must not survive the refusal: once the start was turned
                // down, the driver knows that the page is gone.
                EXPECT_EQ(apple->value().availability, AppleMusicAvailability::bridgeOffline) << "the 409";
            }
            // The report tells the room that an Apple song plays its video.
            ASSERT_TRUE(test::waitUntilReceived(*a().connection, peer.ws()));
            // Frames already under way have been received by now, so a push counted after this
            // point was made while the video was playing.
            const auto before = peer.ws().framesOfType("playback_state_push").size();
            // One second of virtual time brings the next regular report.
            time.advance(1s);
            ASSERT_TRUE(waitFor([&] { return peer.ws().framesOfType("playback_state_push").size() > before; }));
            const auto push = peer.ws().framesOfType("playback_state_push").back().json.value_or(protocol::Json());
            EXPECT_EQ(push.value("degraded", std::string()), "apple_fallback_youtube");
        }
        // The page closes and the player drops its pointer before the driver is destroyed; the
        // next row makes a new one.
        applePage.close();
        a().player->setAppleMusicDriver(nullptr, {});
        apple.reset();
    }
}

TEST_F(PlayerAppleMusicTest, ASpeedChangeMidSongReachesTheApplePage)
{
    struct Case {
        const char* name;
        bool fromMember; // else on the master's own controls
        double speed;
    };
    const std::vector<Case> cases{
        {"this device's control", false, 1.2},
        {"another device's control, through the room", true, 0.9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(playFirstOnApplePage({{"tune", "apple"}}));
        audio::PlayerController* control = a().player.get();
        // The second device is a member, so its change has to travel through the room to the
        // master, which alone drives the page.
        if (c.fromMember) {
            ASSERT_TRUE(joinMember());
            control = devices.at(1).device->player.get();
        }
        control->setSpeed(c.speed);
        control->commitSpeed(c.speed);

        // The rate is compared exactly, so 1.2 and 0.9 must arrive without rounding on the way.
        ASSERT_TRUE(waitFor([&] { return applePage.rate() == c.speed; })) << applePage.rate();
        EXPECT_DOUBLE_EQ(a().state().speed(), c.speed);
        EXPECT_FALSE(page.commands().contains(QStringLiteral("rate"))) << "the video page is not told";
    }
}

TEST_F(PlayerAppleMusicTest, AnAppleSongFadesOnItsPageEndsOnceAndStartsOverThere)
{
    // The song is 10 s long and its fade ends at 7 s, so the hand-over tested here comes from the
    // fade and not from the end of the song.
    pages.setVideoLength("am-faded", 10'000);
    ASSERT_TRUE(playFirstOnApplePage({{"faded", "apple"}}, [](auto& room) {
        room.queue[0].fadeStartAtMs = 5'000;
        room.queue[0].fadeDurationMs = 2'000;
        room.playbackMode = "repeat_one";
    }));
    int advances = 0;
    a().player->setAdvanceObserver([&] { ++advances; });

    // 6,000 ms is 1,000 ms into a 2,000 ms fade that starts at 5,000 ms, so half the volume is
    // left.
    advance(6'000ms);
    // Moving time on does not by itself tell the player where the page is; each jump in this test
    // is followed by a report.
    applePage.report();
    ASSERT_TRUE(waitFor([&] { return applePage.volume() == 0.5; })) << applePage.volume();
    EXPECT_EQ(advances, 0);
    EXPECT_FALSE(page.commands().contains(QStringLiteral("volume"))) << "the video page is not faded";

    // The fade's end hands over once; in "repeat_one" the song starts over on its page at full volume.
    const auto before = applePage.commands().size();
    // This reaches 7,000 ms, the fade's start plus its length.
    advance(1'000ms);
    applePage.report();
    // The advance, the seek and the restored volume need not arrive together, so all of them are
    // awaited in one condition.
    ASSERT_TRUE(waitFor([&] {
        return advances == 1 && appleCommandsSince(before).contains(QStringLiteral("seek")) && applePage.volume() == 1.0
               && applePage.playing();
    })) << appleCommandsSince(before).join(u' ').toStdString() << " " << applePage.volume();
    EXPECT_LT(applePage.positionMs(), 1'000);
    advance(1'000ms);
    applePage.report();
    // A second later the position must lie between 1 s and 3 s: the song moves on from its start,
    // and the old position near 7 s has not come back.
    ASSERT_TRUE(waitFor([&] { return a().state().position() < 3'000ms && a().state().position() >= 1'000ms; }));
    EXPECT_EQ(advances, 1) << "the rewound song does not end again";
}

TEST_F(PlayerAppleMusicTest, TheApplePageLetsGoOfItsSongUnlessAnotherAppleSongFollows)
{
    // The three ways the page can be left: faded down and paused, paused at once, or told nothing
    // besides the next song's start.
    enum class Release { fadeOut, pause, none };
    struct Case {
        const char* name;
        const char* nextKind; // none: the active item goes away
        Release release;
    };
    const std::vector<Case> cases{
        {"an uploaded song follows", "upload", Release::fadeOut},
        {"a video follows", "youtube", Release::fadeOut},
        {"another Apple Music song follows", "apple", Release::none},
        {"the active item goes away", nullptr, Release::pause},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // When the active item is to go away, the queue still gets a second song. Nothing may
        // start it, since only the active item is cleared.
        ASSERT_TRUE(playFirstOnApplePage({{"tune", "apple"}, {"next", c.nextKind ? c.nextKind : "upload"}}));
        // Counted after the first song is playing, so the commands that started it do not show up
        // in the checks below.
        const auto before = applePage.commands().size();

        if (c.nextKind) {
            a().connection->selectQueueItem("item-2");
            ASSERT_TRUE(waitFor([&] {
                const auto& s = a().state();
                return s.item() && s.item()->id() == "item-2" && !s.loading() && s.playing();
            }));
        } else {
            ASSERT_TRUE(edit([](auto& room) { room.activeItemId.reset(); }));
            ASSERT_TRUE(waitFor([&] { return !a().state().item(); }));
        }
        // The margin beyond the fade's length also covers the steps that follow it, the pause and
        // the return to full volume.
        advance(audio::AppleMusicDriver::kFadeLength + 400ms); // a fade on the page runs its course

        const auto told = [&] { return appleCommandsSince(before).join(u' ').toStdString(); };
        switch (c.release) {
        case Release::fadeOut:
            // The volume has to be back at 1.0 after the pause, or the next song on this page
            // would start silent.
            ASSERT_TRUE(waitFor([&] { return !applePage.playing() && applePage.volume() == 1.0; })) << told();
            EXPECT_TRUE(appleCommandsSince(before).startsWith(QStringLiteral("volume"))) << "faded first: " << told();
            EXPECT_TRUE(appleCommandsSince(before).contains(QStringLiteral("pause"))) << told();
            break;
        case Release::pause:
            ASSERT_TRUE(waitFor([&] { return !applePage.playing(); })) << told();
            // The whole list is compared, so a volume step before the pause or a second pause
            // would fail here.
            EXPECT_EQ(appleCommandsSince(before), QStringList{QStringLiteral("pause")}) << "at once, without a fade";
            break;
        case Release::none:
            ASSERT_TRUE(waitFor([&] { return applePage.videoId() == "am-next"; })) << told();
            // A pause or a volume command in this list would mean a gap or a dip between two songs
            // that share the page.
            EXPECT_EQ(appleCommandsSince(before), QStringList{QStringLiteral("play")})
                << "the next song simply replaces it: " << told();
            EXPECT_TRUE(applePage.playing());
            EXPECT_EQ(a().state().support(), PlaybackSupport::appleMusicRemote);
            break;
        }
    }
}

TEST_F(PlayerAppleMusicTest, AVideoStopsWhenAnAppleSongTakesOverOnItsPage)
{
    ASSERT_TRUE(enterRoom({{"clip", "youtube"}, {"tune", "apple"}}));
    ASSERT_TRUE(openPage());
    makeAppleDriver();
    a().player->setAppleMusicDriver(apple.get(), [] { return true; });
    applePage.open(front.wsUrl(), userId(), "apple-music");
    ASSERT_TRUE(waitFor([&] { return pages.pageConnected(Bridge::appleMusic, userId()); }));
    applePage.report();
    // The Apple page is made ready before the video starts; otherwise the switch to item-2 would
    // fall back to a video and never leave the video page.
    ASSERT_TRUE(waitFor([&] { return apple->value().availability == AppleMusicAvailability::ready; }));
    ASSERT_TRUE(edit([](auto& room) {
        room.activeItemId = "item-1";
        room.playing = true;
    }));
    // The clip must really be playing first, or the stop checked at the end would hold without any
    // command.
    ASSERT_TRUE(waitFor([&] { return page.playing() && page.videoId() == "v-clip"; }));

    a().connection->selectQueueItem("item-2");
    ASSERT_TRUE(waitFor([&] {
        const auto& s = a().state();
        return s.item() && s.item()->id() == "item-2" && s.support() == PlaybackSupport::appleMusicRemote && s.playing()
               && applePage.playing();
    }));
    // Two songs never sound at once: the video page was told to stop.
    ASSERT_TRUE(waitFor([&] { return !page.playing(); })) << page.commands().join(u' ').toStdString();
    // Pause being the last command shows that nothing started the video page again after the
    // switch.
    EXPECT_EQ(page.commands().back(), QStringLiteral("pause"));
}

} // namespace
} // namespace fc
