#pragma once
// The Apple Music bridge on top of the video bridge fixture: A's Apple Music driver over A's session
// and holders, and the page's reports as the room delivers them.
#include "youtube_fixture.h"

#include "audio/bridges/apple_music_driver.h"

namespace fc::test {

class AppleMusicBridgeTest : public YouTubeBridgeTest {
protected:
    void TearDown() override
    {
        if (!devices.empty())
            a().player->setAppleMusicDriver(nullptr, {});
        apple.reset();
        applePage.close();
        YouTubeBridgeTest::TearDown();
    }

    // A's Apple Music driver (made once A exists).
    audio::AppleMusicDriver& makeAppleDriver()
    {
        PlayerDevice* raw = &a();
        apple = std::make_unique<audio::AppleMusicDriver>(audio::AppleMusicDriverInputs{
            .scheduler = time,
            .apiClient = [this, raw]() -> std::optional<ApiClient> {
                if (!signedIn || !raw->connection->value().user())
                    return std::nullopt;
                return ApiClient(wsUrlToHttpBase(raw->serverUrl.value()),
                                 QString::fromStdString(raw->connection->value().user()->id()), std::nullopt, time);
            },
            .bridgeTokens = *devices.at(0).tokens,
            .urlOpener = raw->urlOpener,
            .bridgeState = raw->appleMusicBridgeState,
            .connection = *raw->connection,
            .room = raw->room,
        });
        return *apple;
    }
    // A page report as the room delivers it, straight into A's holder.
    void appleReport(protocol::AppleMusicBridgeState::Fields fields)
    {
        a().appleMusicBridgeState.set(std::make_shared<const protocol::AppleMusicBridgeState>(std::move(fields)));
    }
    void appleReadyAt(std::int64_t positionMs, bool playing = true)
    {
        appleReport({.online = true, .authorized = true, .subscribed = true, .playing = playing, .positionMs = positionMs,
                     .durationMs = 200'000, .songId = "am-1"});
    }

    std::unique_ptr<audio::AppleMusicDriver> apple;
    PeerPageClient applePage{time};
};

} // namespace fc::test
