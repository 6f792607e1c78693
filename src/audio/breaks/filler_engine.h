#pragma once
// FillerEngine: soft background music under breaks, on the master device, on a deck of its own.
//
// Its songs are uploaded songs of the user's own library: one song, a playlist or a folder with its
// subfolders, named by the break item or else by the room's queue defaults, at a volume percent
// that falls back on its own. Streaming songs never play here. Each song starts at a random point
// that leaves it at least 500 ms beyond the time left, so the music never ends abruptly and a
// break does not always open on the same bars; when a song ends the next one follows, and after the
// last one the list is shuffled again (a single song simply repeats).
//
// Phases: leadIn (rising under the end of the song before a break, driven by the player), spacer
// (through the break, faded in over half the break, at most 3 s), tailOut (falling under the next
// song over 3 s in 100 ms steps), none (idle). Songs that fail to load are skipped; after as many
// consecutive failures as there are songs (at most 20) the engine stays active but silent until it
// is stopped. Every stop bumps a generation, and each step of a load checks it after every wait,
// so a load that finishes late never plays.
//
// Volume writes are thinned: a change under 0.02 is skipped unless it reaches silence or full
// volume. The deck is made on the first start and reused until dispose(). Nothing is reported to
// the user. Everything runs on the UI thread; time comes from the scheduler.

#include "audio/decks/audio_deck.h"
#include "audio/engine/playback_seams.h"
#include "protocol/room.h"
#include "protocol/track.h"
#include "state/room_notifier.h"
#include "state/topic_holders.h"
#include "state/value_holder.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace fc::audio {

enum class FillerPhase { none, leadIn, spacer, tailOut };

// What the engine reads; each must outlive it. The library and playlists may be absent (no songs).
struct FillerInputs {
    Scheduler& scheduler;
    const RoomNotifier& room;
    const LibraryNotifier* library = nullptr;
    const PlaylistsNotifier* playlists = nullptr;
    const ValueHolder<QString>& serverUrl;
    std::shared_ptr<AudioBlobStore> blobStore;
    AudioDeckFactory deckFactory;
};

class FillerEngine final : public QObject {
    Q_OBJECT
public:
    static constexpr Millis kOpenLimit{10'000};
    static constexpr Millis kTailStep{100};
    static constexpr Millis kTailOut{3'000};
    static constexpr Millis kMaxFadeIn{3'000};
    static constexpr std::int64_t kEndMarginMs = 500;
    static constexpr std::size_t kMaxFailures = 20;

    // The songs to play and their volume 0..1.
    struct Config {
        std::vector<protocol::Ptr<protocol::UploadTrack>> songs;
        double volume = 1.0;
    };

    FillerEngine(FillerInputs inputs, std::function<bool()> isMaster, std::function<Millis()> spacerRemaining,
                 QObject* parent = nullptr);
    ~FillerEngine() override;

    // Starts the music of `item` (or the room defaults) for `runTime`: a lead-in for that break or
    // the break itself. Without songs the engine stays idle. Completes once the first song plays or
    // the load has ended; callers need not wait for it.
    QCoro::Task<> start(Millis runTime, protocol::Ptr<protocol::QueueItem> item, FillerPhase phase = FillerPhase::spacer,
                        double initialVolume = 0.0);
    void stop();
    void pause();
    void resume();
    // Stops and releases the deck.
    void dispose();

    // `level` 0..1 of the filler volume.
    void setVolume(double level);
    // The break's 100 ms tick: the fade-in over min(length ÷ 2, 3 s).
    void applySpacerEnvelope(Millis elapsed, Millis length);
    // Fades out over 3 s and stops; stops at once when already (nearly) silent.
    void beginTailOut();
    // The break the lead-in rose for has begun: the music plays on at full filler volume.
    void adoptLeadInAsSpacer();
    bool isLeadInFor(const std::string& itemId) const;

    // The songs and volume for a break item, or for the room defaults without one.
    Config resolveFillerConfig(const protocol::QueueItem* item);
    // The library's uploaded songs in the folder and all its subfolders, in library order.
    static std::vector<protocol::Ptr<protocol::UploadTrack>> uploadsInFolder(const protocol::Library& library,
                                                                              const std::string& folderId);
    // A start point that leaves the song at least 500 ms beyond `remaining`, or 0.
    std::int64_t pickFillerStartMs(std::int64_t length, std::int64_t remaining);

    FillerPhase phase() const { return m_phase; }
    bool isActive() const { return m_active; }
    AudioDeck* deck() const { return m_deck.get(); }
    double lastVolume() const { return m_lastVolume; }
    const std::vector<protocol::Ptr<protocol::UploadTrack>>& playlist() const { return m_playlist; }

private:
    QCoro::Task<> loadCurrent();
    QCoro::Task<> advance();
    Millis remaining() const;
    void writeVolume(double volume);
    void onProcessingState(AudioDeck::ProcessingState state);
    std::int64_t wallNow() const { return m_in.scheduler.clock().wallMs(); }

    FillerInputs m_in;
    std::function<bool()> m_isMaster;
    std::function<Millis()> m_spacerRemaining;
    std::unique_ptr<AudioDeck> m_deck;
    QMetaObject::Connection m_processingLink;
    std::vector<protocol::Ptr<protocol::UploadTrack>> m_playlist;
    std::size_t m_index = 0;
    bool m_active = false;
    FillerPhase m_phase = FillerPhase::none;
    double m_lastVolume = 0.0;
    double m_fillerVolume = 1.0;
    std::mt19937 m_random;
    std::optional<std::string> m_leadInItemId;
    std::int64_t m_endAtMs = 0;
    bool m_fadeIn = false;
    std::unique_ptr<Timer> m_tailTimer;
    int m_tailTicks = 0;
    double m_tailStartVolume = 0.0;
    std::size_t m_failures = 0;
    std::uint64_t m_generation = 0;
};

} // namespace fc::audio
