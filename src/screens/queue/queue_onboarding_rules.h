#pragma once
// What the queue shows a newcomer and an empty queue: the three-step ladder ("Add your music", "Put
// a song in the queue", "Press play"), the one-line gesture tip, and the empty-queue view, and which
// of them shows when.
//
// The ladder runs once per signed-in user and run: it starts the first time it is on screen, stays
// (as a card above the queue once songs are queued) until the user hides it or the room starts
// playing, and comes back only for the next user who signs in. The phase lives in memory only.

#include "protocol/track.h"
#include "session/connection_state.h"
#include "state/value_holder.h"
#include "ui/layout/app_layout.h"

#include <QString>

#include <array>
#include <optional>
#include <string>

namespace fc::screens {

enum class LadderPhase { idle, active, done };

// The ladder's phase for the run: idle when made and again whenever the signed-in user's id changes
// (signing out and in again is such a change), active once the ladder has been on screen, done once
// it has been hidden or finished.
class LadderPhaseNotifier final : public ValueHolder<LadderPhase> {
public:
    explicit LadderPhaseNotifier(const ValueHolder<ConnectionState>& connection, QObject* parent = nullptr);

    // idle → active; any other phase stays.
    void start();
    // Any phase → done.
    void finish();

private:
    void onConnection();

    const ValueHolder<ConnectionState>& m_connection;
    std::optional<std::string> m_userId;
};

// The own library "has music": loaded and holding at least one song or one folder.
bool libraryHasMusic(const protocol::Library* library);

// Whether the ladder shows: done never, active always, idle only over a loaded library that holds no
// song and no folder (a library still loading shows the empty queue instead).
bool ladderShows(LadderPhase phase, const protocol::Library* library);

// What stands in the queue area.
enum class QueueAreaContent {
    ladder,     // the full ladder in place of the list (empty queue)
    emptyQueue, // the empty-queue view (empty queue)
    list,       // the timeline, with the guidance slot above it
};
QueueAreaContent queueAreaContent(bool queueHasEntries, bool ladderShows);

// What the guidance slot above a non-empty queue shows.
enum class GuidanceContent { nothing, ladderCard, gestureTip };
// The card while the ladder is active; otherwise the tip, unless it was dismissed or a mouse was
// connected when it was built.
GuidanceContent guidanceContent(LadderPhase phase, bool tipDismissed, bool hasMouse);

// One rung of the ladder as it is drawn.
struct LadderStep {
    enum class Action {
        none,
        upload,    // "Upload songs", with the last upload error above it when there is one
        uploading, // a spinner and "Uploading <n> songs…"
        openMusic, // "Open Music"
    };

    int number = 1;
    QString title;
    // Shown: never for a done step; in the card only for the current step; in the full form for
    // every step not done. None when it is not shown.
    std::optional<QString> description;
    bool done = false;
    bool current = false;
    bool last = false;
    Action action = Action::none;
    // With `upload`: the upload queue's last error text, when there is one.
    std::optional<QString> errorText;
    // With `uploading`: "Uploading <n> songs…".
    QString progressText;

    bool operator==(const LadderStep&) const = default;
};

struct LadderInputs {
    bool hasMusic = false;
    bool queued = false;  // the room's queue has entries
    bool playing = false; // the room plays
    int uploadsRemaining = 0;
    std::optional<QString> uploadError = std::nullopt;
    bool asCard = false;
};

struct LadderPlan {
    // Queued and playing: the ladder shows nothing and finishes after this frame.
    bool finishes = false;
    std::array<LadderStep, 3> steps;
    bool operator==(const LadderPlan&) const = default;
};

LadderPlan planLadder(const LadderInputs& in);

// The join poster under the empty queue: on expanded and studio windows with at least 560 px of
// height available.
inline constexpr double kJoinPosterMinHeight = 560;
bool emptyQueueShowsJoinPoster(ui::WindowClass windowClass, double availableHeight);

} // namespace fc::screens
