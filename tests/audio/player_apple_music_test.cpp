// The player's Apple Music songs against the test peer's pages on virtual time: they play on the
// Apple Music page when the server has Apple Music configured and the page is ready, and otherwise
// (or when the page refuses the start) play their resolved video, which the report marks.
#include "apple_fixture.h"

using namespace std::chrono_literals;

namespace fc {
namespace {

using audio::AppleMusicAvailability;
using audio::PlaybackSupport;
using Bridge = test::PeerPlayerPages::Bridge;

class PlayerAppleMusicTest : public test::AppleMusicBridgeTest {};

TEST_F(PlayerAppleMusicTest, AnAppleSongPlaysOnItsPageOrFallsBackToItsVideo)
{
    struct Case {
        const char* name;
        bool configured;
        bool ready;     // the page reported itself authorised and subscribed
        bool connected; // the page is there to take the start (else the server answers 409)
        PlaybackSupport support;
    };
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
        a().resolver->videos["tune"] = QStringLiteral("v-tune");
        ASSERT_TRUE(openPage());
        makeAppleDriver();
        const bool configured = c.configured;
        a().player->setAppleMusicDriver(apple.get(), [configured] { return configured; });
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
            ASSERT_TRUE(waitFor([&] { return apple->value().availability == AppleMusicAvailability::bridgeOffline; }));
            appleReadyAt(0, false);
        }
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
            ASSERT_GT(applePlays.size(), applePlaysBefore);
            EXPECT_EQ(applePlays[applePlaysBefore], "play");
            EXPECT_EQ(pages.relayed().back().body.at("songId"), "am-tune");
            EXPECT_EQ(page.videoId(), std::nullopt) << "nothing plays on the video page";
        } else {
            ASSERT_TRUE(waitFor([&] { return page.videoId() == "v-tune"; }));
            if (!c.connected) {
                EXPECT_EQ(apple->value().availability, AppleMusicAvailability::bridgeOffline) << "the 409";
            }
            // The report tells the room that an Apple song plays its video.
            const auto before = peer.ws().framesOfType("playback_state_push").size();
            time.advance(1s);
            ASSERT_TRUE(waitFor([&] { return peer.ws().framesOfType("playback_state_push").size() > before; }));
            const auto push = peer.ws().framesOfType("playback_state_push").back().json.value_or(protocol::Json());
            EXPECT_EQ(push.value("degraded", std::string()), "apple_fallback_youtube");
        }
        applePage.close();
        a().player->setAppleMusicDriver(nullptr, {});
        apple.reset();
    }
}

} // namespace
} // namespace fc
