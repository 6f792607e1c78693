#pragma once
// The two break sheets. The break settings sheet edits one break of the queue (type, length, its own
// music and volume, count-in beeps); the break defaults sheet edits the room's defaults for every
// break (the length of a new break, the room's music and its volume). Both edit a working copy taken
// when they open and send one command on "Save", carrying only what the user changed, then close;
// "Cancel" closes without sending. A "Save" that cannot reach the room says so and leaves the sheet
// open with its working copy.

#include "screens/queue/settings/break_settings_rules.h"
#include "screens/queue/settings/queue_sheet_frame.h"

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QWidget>

class QAbstractButton;
class QLabel;

namespace fc::ui {
class AppSegmentedChoice;
class AppStepper;
} // namespace fc::ui

namespace fc::screens {

// Opens the break settings sheet for `item` as it is now (nothing unless it is a break); completes
// when the sheet closes.
QCoro::Task<> showBreakItemSheet(QWidget* context, const QueueSettingsServices& services,
                                 protocol::Ptr<protocol::QueueItem> item);
// Opens the break defaults sheet; completes when it closes.
QCoro::Task<> showBreakDefaultsSheet(QWidget* context, const QueueSettingsServices& services);

// The break settings sheet's body (object name "breakItemSheet"). Bound to the break it opened with;
// it follows only the room's music and volume while open.
class BreakItemSheet final : public DraftSettingsSheet {
    Q_OBJECT
public:
    BreakItemSheet(const QueueSettingsServices& services, const protocol::QueueItem& item, ui::ModalOverlay& route,
                   QWidget* parent = nullptr);
    ~BreakItemSheet() override;

    // The frame around the body (set by the builder), whose icon follows the type.
    void setFrame(ui::AppSheetFrame* frame) override;
    const BreakItemDraft& draft() const { return m_draft; }

    ui::AppSegmentedChoice* typeChoice() const { return m_type; }
    ui::LabeledSlider* lengthField() const { return m_length; }
    ui::LabeledSlider* volumeField() const { return m_volume; }
    ui::AppStepper* beepsStepper() const { return m_beepsStepper; }
    QLabel* fillerText() const { return m_fillerText; }
    ui::FillerSummaryCard* fillerCard() const { return m_card; }
    QAbstractButton* roomVolumeButton() const { return m_roomVolume; }
    QAbstractButton* pickButton() const { return m_pick; }
    QAbstractButton* roomFillerButton() const { return m_roomFiller; }

private:
    bool send() override;
    const ui::FillerPick& filler() const override { return m_draft.itemFiller(); }
    void pickInto(const ui::FillerPick& pick) override { m_draft.pickFiller(pick); }
    void volumeInto(int percent) override { m_draft.setFillerVolume(percent); }
    void sync() override;

    BreakItemDraft m_draft;
    QPointer<ui::AppSheetFrame> m_frame;
    ui::AppSegmentedChoice* m_type;
    QLabel* m_typeHint;
    ui::LabeledSlider* m_length;
    QLabel* m_clapNote;
    QWidget* m_fillerSection;
    QLabel* m_fillerText;
    ui::FillerSummaryCard* m_card;
    ui::LabeledSlider* m_volume;
    QAbstractButton* m_roomVolume;
    QAbstractButton* m_pick;
    QAbstractButton* m_roomFiller;
    QLabel* m_beepsHint;
    QLabel* m_beepsValue;
    ui::AppStepper* m_beepsStepper;
};

// The break defaults sheet's body (object name "breakDefaultsSheet"). Takes the room's defaults
// once and does not follow later changes.
class BreakDefaultsSheet final : public DraftSettingsSheet {
    Q_OBJECT
public:
    BreakDefaultsSheet(const QueueSettingsServices& services, ui::ModalOverlay& route, QWidget* parent = nullptr);
    ~BreakDefaultsSheet() override;

    const BreakDefaultsDraft& draft() const { return m_draft; }

    ui::LabeledSlider* lengthField() const { return m_length; }
    ui::LabeledSlider* volumeField() const { return m_volume; }
    ui::FillerSummaryCard* fillerCard() const { return m_card; }
    QAbstractButton* pickButton() const { return m_pick; }
    QAbstractButton* clearButton() const { return m_clear; }

private:
    bool send() override;
    const ui::FillerPick& filler() const override { return m_draft.filler(); }
    void pickInto(const ui::FillerPick& pick) override { m_draft.pickFiller(pick); }
    void volumeInto(int percent) override { m_draft.setFillerVolume(percent); }
    void sync() override;

    BreakDefaultsDraft m_draft;
    ui::LabeledSlider* m_length;
    ui::FillerSummaryCard* m_card;
    ui::LabeledSlider* m_volume;
    QAbstractButton* m_pick;
    QAbstractButton* m_clear;
};

} // namespace fc::screens
