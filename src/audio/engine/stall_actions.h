#pragma once
// StallActions: the master's stall watchdog and what it does.
//
// Once a second, right after the report, it checks that the song the master means to play moves
// (the pure decision is PlaybackWatchdog). The first stall reloads the item where it stands,
// remounting a dead player page first; a second stall of the same song gives up on it and moves on
// as the playback mode says, or, when that would only replay it, rewinds it and stops.

#include "audio/engine/engine_core.h"
#include "audio/rules/playback_watchdog.h"
#include "audio/bridges/web_view_host_epoch.h"
#include "audio/bridges/youtube_driver.h"

#include <cstdint>
#include <functional>

namespace fc::audio {

class StallActions {
public:
    struct Hooks {
        std::function<YouTubeDriver*()> youtube;           // the video bridge's driver, if set
        std::function<void(std::int64_t atMs)> reload;      // reloads the active item there, with the stall note
        std::function<void(bool play)> restartInPlace;      // rewinds the current item
    };

    StallActions(EngineCore& core, Hooks hooks);

    // The hidden web-view hosts a stalled streaming song may remount (either may be none).
    void setWebViewEpochs(WebViewHostEpoch* playerHost, WebViewHostEpoch* watchHost);
    // One observation.
    void check();
    // The watchdog struck and has not given up (the report says "stalled").
    bool stalled() const { return m_watchdog.stalled(); }
    void reset() { m_watchdog.reset(); }

private:
    void retry();
    void skip();
    void remountStalledWebView();

    EngineCore& m_core;
    Hooks m_hooks;
    PlaybackWatchdog m_watchdog;
    WebViewHostEpoch* m_playerHostEpoch = nullptr;
    WebViewHostEpoch* m_watchHostEpoch = nullptr;
};

} // namespace fc::audio
