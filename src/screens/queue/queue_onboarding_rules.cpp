/*
 * Decides what the queue shows around onboarding: ladder, gesture tip, empty view or plain list,
 * and what each rung of the ladder says. Only LadderPhaseNotifier holds state; it follows the
 * connection and goes back to idle when the user id changes. The free functions keep nothing
 * between calls, so a view passes in the current facts and compares the returned value with what
 * it already shows.
 */
#include "screens/queue/queue_onboarding_rules.h"

#include "l10n/app_localizations.h"

namespace fc::screens {

using l10n::AppLocalizations;

namespace {

// A signed-out state gives nullopt, which differs from any id, so signing out and back in as the
// same user counts as two changes.
std::optional<std::string> signedInUserId(const ConnectionState& state)
{
    if (!state.user())
        return std::nullopt;
    return state.user()->id();
}

} // namespace

// The starting id is read here, so a first change signal for the same user leaves the phase alone.
LadderPhaseNotifier::LadderPhaseNotifier(const ValueHolder<ConnectionState>& connection, QObject* parent)
    : ValueHolder<LadderPhase>(LadderPhase::idle, parent)
    , m_connection(connection)
    , m_userId(signedInUserId(connection.value()))
{
    QObject::connect(&connection, &StateHolder::changed, this, &LadderPhaseNotifier::onConnection);
}

void LadderPhaseNotifier::onConnection()
{
    std::optional<std::string> id = signedInUserId(m_connection.value());
    if (id == m_userId)
        return;
    m_userId = std::move(id);
    replace(LadderPhase::idle);
}

void LadderPhaseNotifier::start()
{
    if (value() == LadderPhase::idle)
        replace(LadderPhase::active);
}

void LadderPhaseNotifier::finish() { replace(LadderPhase::done); }

bool libraryHasMusic(const protocol::Library* library)
{
    return library && (!library->tracks().empty() || !library->folders().empty());
}

bool ladderShows(LadderPhase phase, const protocol::Library* library)
{
    switch (phase) {
    case LadderPhase::done:
        return false;
    case LadderPhase::active:
        return true;
    case LadderPhase::idle:
        break;
    }
    // libraryHasMusic is false for a null library too; the extra null check keeps a loading
    // library from passing as an empty one.
    return library && !libraryHasMusic(library);
}

QueueAreaContent queueAreaContent(bool queueHasEntries, bool ladderShows)
{
    if (queueHasEntries)
        return QueueAreaContent::list;
    return ladderShows ? QueueAreaContent::ladder : QueueAreaContent::emptyQueue;
}

GuidanceContent guidanceContent(LadderPhase phase, bool tipDismissed, bool hasMouse)
{
    if (phase == LadderPhase::active)
        return GuidanceContent::ladderCard;
    return tipDismissed || hasMouse ? GuidanceContent::nothing : GuidanceContent::gestureTip;
}

LadderPlan planLadder(const LadderInputs& in)
{
    LadderPlan plan;
    // Returning here leaves the steps at their defaults, with empty titles, so `finishes` must be
    // checked before the steps are drawn.
    if (in.queued && in.playing) {
        plan.finishes = true;
        return plan;
    }
    const auto described = [&in](bool done, bool current, const QString& text) -> std::optional<QString> {
        if (done || (in.asCard && !current))
            return std::nullopt;
        return text;
    };

    LadderStep& music = plan.steps[0];
    music.number = 1;
    music.title = AppLocalizations::queueStartMusicTitle();
    music.done = in.hasMusic;
    // Exactly one rung is current: this one without music, the second with music but no entries,
    // the third with both. Entries queued without any music leave this rung current and the second
    // one done.
    music.current = !in.hasMusic;
    music.description = described(music.done, music.current, AppLocalizations::queueStartMusicBody());
    if (!in.hasMusic) {
        if (in.uploadsRemaining < 1) {
            music.action = LadderStep::Action::upload;
            if (in.uploadError && !in.uploadError->isEmpty())
                music.errorText = in.uploadError;
        } else {
            music.action = LadderStep::Action::uploading;
            music.progressText = AppLocalizations::queueStartMusicUploading(in.uploadsRemaining);
        }
    }

    LadderStep& queue = plan.steps[1];
    queue.number = 2;
    queue.title = AppLocalizations::queueStartQueueTitle();
    queue.done = in.queued;
    queue.current = in.hasMusic && !in.queued;
    queue.description = described(queue.done, queue.current, AppLocalizations::queueStartQueueBody());
    if (queue.current)
        queue.action = LadderStep::Action::openMusic;

    LadderStep& play = plan.steps[2];
    play.number = 3;
    play.title = AppLocalizations::queueStartPlayTitle();
    // Never done: once something queued is playing, the early return above has already ended the
    // ladder.
    play.done = false;
    play.current = in.hasMusic && in.queued;
    play.last = true;
    play.description = described(play.done, play.current, AppLocalizations::queueStartPlayBody());
    return plan;
}

bool emptyQueueShowsJoinPoster(ui::WindowClass windowClass, double availableHeight)
{
    // The comparison relies on WindowClass being ordered from small to large. A height of exactly
    // 560 still shows the poster.
    return windowClass >= ui::WindowClass::expanded && availableHeight >= kJoinPosterMinHeight;
}

} // namespace fc::screens
