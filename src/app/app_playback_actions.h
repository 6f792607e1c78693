#pragma once
// The playback keys' and the desktop media interface's actions, carried out by this device's player,
// its connection and the navigation holders of the composition root.

#include "actions/dance_queue_actions.h"
#include "ui/playback/playback_actions.h"

namespace fc {

class AppContext;

class AppPlaybackActions final : public ui::PlaybackActions {
public:
    explicit AppPlaybackActions(AppContext& context);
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
    // There is no page stack to put the stage view on yet: the key is left unhandled.
    bool toggleStageView() override { return false; }

private:
    AppContext& m_context;
    // The break key's action, bound to the application's state for the run.
    DanceQueueActions m_dances;
};

} // namespace fc
