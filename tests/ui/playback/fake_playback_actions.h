#pragma once
// A PlaybackActions double: state set by the test, every action recorded as one short text
// ("toggle", "next", "tempo up", "reroll q7", ...), and a stage view that opens and closes.

#include "ui/playback/playback_actions.h"

#include <QStringList>

namespace fc::test {

class FakePlaybackActions final : public ui::PlaybackActions {
public:
    audio::PlayerState playerState() const override { return state; }
    bool inRoom() const override { return room; }
    void togglePlayPause() override { calls << "toggle"; }
    void next() override { calls << "next"; }
    void previous() override { calls << "previous"; }
    void stepTempo(bool up) override { calls << (up ? "tempo up" : "tempo down"); }
    void resetSpeed() override { calls << "reset speed"; }
    void addBreakNext() override { calls << "break"; }
    void rerollRandomItem(const QString& itemId) override { calls << "reroll " + itemId; }
    void showMusicDestination() override { calls << "music"; }
    void focusLibrarySearch() override { calls << "search"; }
    bool toggleStageView() override
    {
        if (!pageStack)
            return false;
        stageOnTop = !stageOnTop;
        calls << (stageOnTop ? "stage open" : "stage close");
        return true;
    }

    audio::PlayerState state;
    bool room = true;
    bool pageStack = true;
    bool stageOnTop = false;
    QStringList calls;
};

} // namespace fc::test
