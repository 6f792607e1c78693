#pragma once
// FadeFollower: the fade-out of the song that plays, followed position by position on the master.
//
// The envelope comes from the position alone (the item's fade settings over the room's defaults),
// so a seek back before the fade restores full volume by itself. While a song falls, the music of a
// break that follows rises under it (the `leadIn` hook with the time left and the song's volume).
// When the envelope finishes, or a streaming song reaches its end zone (its page reports only about
// once a second), the item has ended: it is marked so and the engine advances, once. A song
// restarted in place cannot end again until its position has left the fade and the end zone.

#include "audio/decks/audio_deck.h"
#include "audio/engine/engine_core.h"
#include "audio/rules/fade_envelope.h"

#include <functional>
#include <optional>

namespace fc::audio {

class FadeFollower {
public:
    // A streaming song counts as ended this close before its end; a restarted song has left its end
    // zone once it is this far before its end.
    static constexpr std::int64_t kEndZoneMs = 500;

    struct Hooks {
        std::function<AudioDeck*()> deck;                                 // the deck of uploaded songs
        std::function<void(Millis remainingFade, double songVolume)> leadIn; // the next break's music
    };

    FadeFollower(EngineCore& core, Hooks hooks);

    // The fade envelope of the room's active item at `position` of a song of `length`; none without
    // a room or an active item.
    std::optional<FadeEnvelope> envelopeAt(Millis position, std::optional<Millis> length) const;
    // One position event of the uploaded song on the deck.
    void followDeck(Millis position);
    // One report of a streaming bridge: its playing flag before and now, its position, and how to
    // set its volume.
    void followBridge(PlaybackSupport support, bool bridgePlaying, bool previousPlaying, Millis position,
                      const std::function<void(double)>& setVolume);
    // True while a restart in place still waits for its rewind; clears the wait (and the ended mark)
    // once the position is back before the fade and out of the end zone.
    bool awaitingRewind(Millis position, std::optional<Millis> duration);

private:
    EngineCore& m_core;
    Hooks m_hooks;
};

} // namespace fc::audio
