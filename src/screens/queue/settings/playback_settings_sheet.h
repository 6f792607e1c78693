#pragma once
// The Playback sheet: the room's playback mode as three choices (after each song, shuffle, at the
// end of the queue), whether songs play in full or fade out early (when and over how long), and a
// way to the room's break defaults. Every change goes to the room at once; the sheet follows the
// room. A change that cannot reach the room says so, and the sheet shows the room's value again.

#include "screens/queue/settings/playback_settings_rules.h"
#include "screens/queue/settings/queue_settings_services.h"

#include <qcoro/qcorotask.h>

#include <QWidget>

#include <optional>

class QAbstractButton;
class QLabel;

namespace fc::ui {
class AppStepper;
class ModalOverlay;
class PlanSwitch;
class StopSlider;
} // namespace fc::ui

namespace fc::screens {

class ChoiceChipGroup;

// Opens the Playback sheet in the standard sheet; completes when it closes.
QCoro::Task<> showPlaybackSettingsSheet(QWidget* context, const QueueSettingsServices& services);

// The Playback sheet's body (object name "queueSettingsSheet").
class PlaybackSettingsSheet final : public QWidget {
    Q_OBJECT
public:
    PlaybackSettingsSheet(const QueueSettingsServices& services, QWidget* parent = nullptr);
    ~PlaybackSettingsSheet() override;

    ChoiceChipGroup* afterEachChips() const { return m_afterEach; }
    ChoiceChipGroup* atEndChips() const { return m_atEnd; }
    ChoiceChipGroup* songLengthChips() const { return m_songLength; }
    ui::PlanSwitch* shuffleSwitch() const { return m_shuffle; }
    QLabel* note() const { return m_note; }
    ui::AppStepper* lengthStepper() const { return m_stepper; }
    QLabel* lengthValue() const { return m_lengthValue; }
    ui::StopSlider* lengthSlider() const { return m_lengthSlider; }
    QLabel* fadeText() const { return m_fadeText; }
    ui::StopSlider* fadeSlider() const { return m_fadeSlider; }
    QWidget* fadeSection() const { return m_fadeSection; }
    QLabel* breaksSummary() const { return m_breaksSummary; }
    QAbstractButton* breakSettingsButton() const { return m_breakSettings; }
    const SongLengthEdit& songLength() const { return m_lengthEdit; }

    // The operations of the controls.
    void setMode(protocol::PlaybackMode current, protocol::PlaybackMode next);
    void stepSongLength(int direction);
    void commitSongLength();

private:
    void onRoom();
    void sync();
    void chooseAfterEach(audio::AfterEachSong value);
    void chooseShuffle(bool on);
    void chooseAtEnd(audio::AtQueueEnd value);
    void chooseFading(bool on);
    void sendFade(double seconds);
    bool sendDefaults(const ConnectionController::DefaultsChange& change);

    const QueueSettingsServices& m_services;
    SongLengthEdit m_lengthEdit;
    std::optional<double> m_localFade;
    QWidget* m_content;
    ChoiceChipGroup* m_afterEach;
    ui::PlanSwitch* m_shuffle;
    QWidget* m_shuffleRow;
    ChoiceChipGroup* m_atEnd;
    QLabel* m_note;
    ChoiceChipGroup* m_songLength;
    QWidget* m_fadeSection;
    QLabel* m_lengthValue;
    ui::AppStepper* m_stepper;
    ui::StopSlider* m_lengthSlider;
    QLabel* m_fadeText;
    ui::StopSlider* m_fadeSlider;
    QLabel* m_breaksSummary;
    QAbstractButton* m_breakSettings;
};

} // namespace fc::screens
