/*
 * Turns playback keys into calls on the application's player, connection, dance queue and
 * navigation holders. Player and room state are read from their holders at the moment of asking,
 * and asynchronous work starts detached, so a key handler returns without waiting. The route stack
 * is held weakly and may be absent, so it is checked before use.
 */
#include "app/app_playback_actions.h"

#include "app/app_context.h"
#include "ui/navigation/app_orientation.h"
#include "app/room_workspace.h"
#include "ui/navigation/app_routes.h"
#include "ui/navigation/route_stack.h"
#include "ui/overlays/notices.h"
#include "util/detached_task.h"
#include "util/library/tempo.h"

namespace fc {

AppPlaybackActions::AppPlaybackActions(AppContext& context, ui::RouteStack* routes)
    : m_context(context)
    , m_routes(routes)
    , m_dances(context.danceQueueInputs())
{
}

AppPlaybackActions::~AppPlaybackActions() = default;

audio::PlayerState AppPlaybackActions::playerState() const { return m_context.player().value(); }

bool AppPlaybackActions::inRoom() const { return bool(m_context.room().value()); }

void AppPlaybackActions::togglePlayPause()
{
    startDetached(m_context.player().togglePlayPause(), QStringLiteral("play/pause key"));
}

void AppPlaybackActions::next() { m_context.player().next(); }

void AppPlaybackActions::previous() { m_context.player().prev(); }

void AppPlaybackActions::stepTempo(bool up)
{
    audio::PlayerController& player = m_context.player();
    const audio::PlayerState state = player.value();
    // Null when no item is loaded; the tempo step is still computed, from the speed alone.
    const protocol::Track* track = state.item() ? state.item()->track().get() : nullptr;
    // The qualifier is needed: inside the class, the plain name would find this method instead of
    // the library function.
    const double speed = fc::stepTempo(track, up, state.speed());
    player.setSpeed(speed);
    player.commitSpeed(speed);
}

void AppPlaybackActions::resetSpeed() { m_context.player().resetSpeed(); }

void AppPlaybackActions::addBreakNext()
{
    // Counted as handled whether or not the break arrives.
    startDetached(m_dances.addBreakNext(), QStringLiteral("break key"));
}

void AppPlaybackActions::rerollRandomItem(const QString& itemId)
{
    // The request is sent even without a route stack; only the notice depends on one, because it
    // is shown on the stack's root.
    if (!m_context.connection().rerollRandomItem(itemId.toStdString()) && m_routes)
        ui::showRoomChangeNotSaved(m_routes->root());
}

void AppPlaybackActions::showMusicDestination() { m_context.roomDestination().set(RoomDestination::music); }

void AppPlaybackActions::focusLibrarySearch() { m_context.librarySearchFocusSignal().request(); }

bool AppPlaybackActions::toggleStageView()
{
    if (!m_routes)
        return false;
    // With the stage view on top the key closes it, and the result tells whether the pop was
    // handled.
    if (m_routes->topName() == ui::routes::kStage)
        return m_routes->maybePop();
    // The key opens it as it is; the app bar and the Now tab allow landscape while it is open.
    app::pushStageView(m_context, *m_routes, false);
    return true;
}

} // namespace fc
