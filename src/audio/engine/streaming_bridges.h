#pragma once
// StreamingBridges: the master's streaming songs, played on the server's player pages through the
// video bridge's driver and the Apple Music bridge's driver.
//
// Video songs play on the video bridge; Spotify songs through the video the server resolves for
// them; Apple Music songs on the Apple Music bridge while the server has it configured and its page
// is ready, otherwise (and when the page refuses a start that is still the latest) through their
// resolved video. A start that the video page accepts but does not confirm within
// kRemoteStartLimit fails with its text. While a video plays, the next item's video is cued ahead.
//
// The drivers' reports reach the state here (position and playing held against local changes,
// duration, errors), and each report goes to the `followFade` hook (the fade and the end zone).
// Without the video bridge's driver, streaming songs cannot play on this device.

#include "audio/bridges/apple_music_driver.h"
#include "audio/bridges/bridge_transport.h"
#include "audio/engine/engine_core.h"
#include "audio/bridges/youtube_driver.h"

#include <QObject>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace fc::audio {

// Which way a streaming song plays.
enum class StreamRoute {
    video,        // a video song: its own video
    spotifyVideo, // a Spotify song: the video resolved for it
    appleMusic,   // an Apple Music song on its own bridge
    appleVideo,   // an Apple Music song through the video resolved for it
    none,         // not a streaming song
};
StreamRoute streamRouteOf(const protocol::Track* track, bool appleMusicPlayable);
// A streaming song is the room's active item or the one that follows it: the master's player page is
// needed (an Apple Music song can fall back to its video at any time, so it counts too).
bool streamingSongAtHand(const protocol::Room* room);

class StreamingBridges final : public QObject {
public:
    static constexpr Millis kRemoteStartLimit{15'000};

    struct Hooks {
        std::function<QCoro::Task<>()> stopDeck; // silences the local deck before a stream starts
        std::function<void(PlaybackSupport support, bool bridgePlaying, bool previousPlaying, Millis position,
                           const std::function<void(double)>& setVolume)>
            followFade;
    };

    StreamingBridges(EngineCore& core, Hooks hooks);
    ~StreamingBridges() override;

    // The drivers (each may be none); they must outlive this. Apple Music songs use theirs only while
    // `configured` says the server has Apple Music.
    void setYouTubeDriver(YouTubeDriver* driver);
    void setAppleMusicDriver(AppleMusicDriver* driver, std::function<bool()> configured);
    YouTubeDriver* youtube() const { return m_youtube; }
    bool hasVideoBridge() const { return m_youtube != nullptr; }

    // Starts a streaming song (the deck is stopped first); steps after a newer load do nothing.
    QCoro::Task<> load(protocol::Ptr<protocol::QueueItem> item, std::uint64_t generation, std::int64_t startAtMs,
                       std::optional<QString> statusNote);
    // The bridge that plays songs of `support`; none for the local kinds or a driver not set.
    BridgeTransport* bridgeOf(PlaybackSupport support) const;
    // The loaded song was started on its bridge and can resume there.
    bool canResume(PlaybackSupport support) const;
    // The streaming item that is replaced or removed: fade it out or pause it on its bridge, unless
    // `incoming` takes that bridge over.
    QCoro::Task<> releaseOutgoing(const protocol::QueueItem* incoming, bool softFade);
    // Rewinds the song on its bridge and plays it again or pauses there; nothing is awaited.
    void restartInPlace(PlaybackSupport support, bool play);
    // The next item's video cued on the video bridge while a video plays (master).
    void maybeCueNext(const protocol::Room* room);
    void forgetCue() { m_cuedNextKey.reset(); }
    // Why a streaming song plays degraded: the video bridge offline, or an Apple Music song on its
    // video; none otherwise.
    std::optional<std::string> degradedContext() const;
    // Ends the start guard; the player is going away.
    void stop();

private:
    using VideoResolve = std::function<QCoro::Task<std::optional<QString>>()>;

    bool appleMusicPlayable() const;
    // A streaming song's load begins: a fresh state, loading and playing at the start position with
    // the item's speed (returned), the fade and end flags cleared.
    double beginRemoteLoad(const protocol::Ptr<protocol::QueueItem>& item, PlaybackSupport support,
                           std::int64_t startAtMs, const std::optional<QString>& statusNote);
    QCoro::Task<> loadViaYouTube(protocol::Ptr<protocol::QueueItem> item, std::uint64_t generation,
                                 std::int64_t startAtMs, std::optional<QString> statusNote,
                                 std::optional<QString> videoId, VideoResolve resolve);
    QCoro::Task<> loadViaAppleMusic(protocol::Ptr<protocol::QueueItem> item, std::uint64_t generation,
                                    std::int64_t startAtMs, std::optional<QString> statusNote, VideoResolve fallback);
    void armRemoteStartTimeout(std::uint64_t generation, std::string itemId);
    QCoro::Task<std::optional<QString>> resolveCueVideoId(protocol::Ptr<protocol::QueueItem> item);
    QCoro::Task<> cueNextVideo(protocol::Ptr<protocol::QueueItem> item);
    void onYouTubeDriverChanged();
    void onAppleDriverChanged();

    EngineCore& m_core;
    Hooks m_hooks;

    YouTubeDriver* m_youtube = nullptr;
    QMetaObject::Connection m_youtubeLink;
    YouTubeDriverState m_lastYouTubeState;
    std::optional<std::string> m_cuedNextKey;
    std::unique_ptr<Timer> m_remoteStartTimer;

    AppleMusicDriver* m_apple = nullptr;
    std::function<bool()> m_appleConfigured;
    QMetaObject::Connection m_appleLink;
    AppleMusicDriverState m_lastAppleState;
};

} // namespace fc::audio
