#pragma once
// The playback keys' and the desktop media interface's actions, carried out by this device's player,
// its connection and the navigation holders of the composition root.

#include "actions/dance_queue_actions.h"
#include "ui/playback/playback_actions.h"

#include <QPointer>

namespace fc::ui {
class RouteStack;
} // namespace fc::ui

namespace fc {

class AppContext;

class AppPlaybackActions final : public ui::PlaybackActions {
public:
    // `routes` is the root view's route stack, on which the stage view opens (none: the key is left
    // unhandled).
    explicit AppPlaybackActions(AppContext& context, ui::RouteStack* routes = nullptr);
    ~AppPlaybackActions() override;

    audio::PlayerState playerState() const override;
    bool inRoom() const override;

    void togglePlayPause() override;
    void next() override;
    void previous() override;
    void stepTempo(bool up) override;
    void resetSpeed() override;

    void addBreakNext() override;
    void rerollRandomItem(const QString& itemId) override;

    void showMusicDestination() override;
    void focusLibrarySearch() override;
    bool toggleStageView() override;

private:
    AppContext& m_context;
    QPointer<ui::RouteStack> m_routes;
    // The break key's action, bound to the application's state for the run.
    DanceQueueActions m_dances;
};

} // namespace fc
