#pragma once
// PlayerState: everything the playback engine shows, as one immutable value.
//
// The engine replaces its state whole on every change; the now-playing displays, the queue, the
// keyboard shortcuts and the stage view read it. On the master it describes what this device plays;
// on a member, what the master reports.

#include "protocol/room.h"
#include "util/time/clock.h"

#include <QString>

#include <optional>

namespace fc::audio {

// How the active item is played.
enum class PlaybackSupport {
    uploaded,         // an uploaded song on the local deck; also the value of an idle state
    youtubeRemote,    // through the video bridge (video, Spotify and resolved Apple Music songs; on a
                      // member every streaming song)
    appleMusicRemote, // through the Apple Music bridge
    spacer,           // a break
    unsupported,      // a song of no kind this device can play
};

class PlayerState {
public:
    // Every field; a default-made value is the idle state.
    struct Fields {
        protocol::Ptr<protocol::QueueItem> item{};      // the room's active item, played or mirrored
        PlaybackSupport support = PlaybackSupport::uploaded;
        bool loading = false;                            // opening, or a bridge still starting it
        bool playing = false;                            // audibly playing (deck, bridge, or relayed)
        bool playlistPlaying = true;                     // the room's playing flag as last seen or set here
        Millis position{0};
        std::optional<Millis> duration{};                // once known
        double speed = 1.0;                              // playback rate multiplier
        std::optional<QString> error{};                  // one line for the user, or a reload's status note
        bool fillerActive = false;                       // a break runs its filler music
        bool clapListening = false;                      // a break waits for a clap

        friend bool operator==(const Fields&, const Fields&) = default;
    };

    // What copyWith changes: a field left empty keeps its value. clearDuration and clearError win
    // over a duration or error given in the same call.
    struct Changes {
        std::optional<protocol::Ptr<protocol::QueueItem>> item{};
        std::optional<PlaybackSupport> support{};
        std::optional<bool> loading{};
        std::optional<bool> playing{};
        std::optional<bool> playlistPlaying{};
        std::optional<Millis> position{};
        std::optional<Millis> duration{};
        std::optional<double> speed{};
        std::optional<QString> error{};
        std::optional<bool> fillerActive{};
        std::optional<bool> clapListening{};
        bool clearDuration = false;
        bool clearError = false;
    };

    PlayerState() = default;
    explicit PlayerState(Fields fields)
        : m(std::move(fields))
    {
    }

    PlayerState copyWith(const Changes& changes) const;

    // An item is present and this device knows how to play it; the transport controls follow it.
    bool canControlTransport() const;

    const Fields& fields() const { return m; }
    const protocol::Ptr<protocol::QueueItem>& item() const { return m.item; }
    PlaybackSupport support() const { return m.support; }
    bool loading() const { return m.loading; }
    bool playing() const { return m.playing; }
    bool playlistPlaying() const { return m.playlistPlaying; }
    Millis position() const { return m.position; }
    const std::optional<Millis>& duration() const { return m.duration; }
    double speed() const { return m.speed; }
    const std::optional<QString>& error() const { return m.error; }
    bool fillerActive() const { return m.fillerActive; }
    bool clapListening() const { return m.clapListening; }

    // Items compare by identity: records are immutable and shared.
    friend bool operator==(const PlayerState&, const PlayerState&) = default;

private:
    Fields m;
};

} // namespace fc::audio
