#pragma once
// The social editor's two settings sheets and its source picker:
//  - the dance settings sheet: one dance's songs, its plays per rotation, an optional target tempo
//    and its song length (the social's, full songs, or its own play time and fade);
//  - the song length sheet: the social's own cap, which every dance follows unless it sets its own;
//  - the dance source picker: a folder (the whole library too) or a playlist of the own library.
// Both sheets keep their values while open and send one request on "Save", nothing on "Cancel" or
// when dismissed; neither opens while nobody is signed in. A failed save shows an error notice
// while the view is still there.

#include "protocol/plan_templates.h"
#include "screens/plans/plan_inputs.h"
#include "screens/plans/socials/social_rules.h"
#include "ui/pickers/library_source_picker.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class QAbstractButton;
class QButtonGroup;
class QLabel;
class QPushButton;

namespace fc::ui {
class AppSegmentedChoice;
class PlanSlider;
class PlanToggleRow;
} // namespace fc::ui

namespace fc::screens {

// What the social editor and its sheets read: the plans' holders and the picker's.
struct SocialEditorInputs {
    PlanInputs plans;
    ui::LibrarySourcePickerInputs picker;
};

// The picker set up for a dance: folders (the whole library too) and playlists of songs of every
// kind. A folder gives a folder source (none: the whole library), a playlist a playlist source;
// dismissing gives none.
ui::LibrarySourcePickerConfig danceSourcePickerConfig();
protocol::Ptr<protocol::RoundSlotSource> danceSourceOfPick(const ui::LibrarySourcePick& pick);
QCoro::Task<protocol::Ptr<protocol::RoundSlotSource>> pickDanceSource(QWidget* view, ui::LibrarySourcePickerInputs picker);

// The dance settings sheet's body: shows the pending values and changes them; the sheet reads them
// on Save.
class DanceSettingsBody final : public QWidget {
    Q_OBJECT
public:
    DanceSettingsBody(SocialEditorInputs inputs, protocol::Ptr<protocol::SocialTemplate> social,
                      protocol::Ptr<protocol::SocialSlot> slot, QWidget* parent = nullptr);

    const DanceSettingsDraft& draft() const { return m_draft; }

    QPushButton* sourceButton() const { return m_source; }
    ui::AppSegmentedChoice* weightChoice() const { return m_weight; }
    ui::PlanToggleRow* tempoRow() const { return m_tempoRow; }
    ui::PlanSlider* tempoSlider() const { return m_tempo; }
    QAbstractButton* lengthChoice(DanceCapMode mode) const;
    ui::PlanSlider* playSlider() const { return m_play; }
    ui::PlanSlider* fadeSlider() const { return m_fade; }

    // What the source button does: opens the picker; a pick replaces the pending source.
    QCoro::Task<> pickSource();

private:
    void refresh();

    SocialEditorInputs m_inputs;
    protocol::Ptr<protocol::SocialTemplate> m_social;
    protocol::Ptr<protocol::SocialSlot> m_slot;
    DanceSettingsDraft m_draft;
    QPushButton* m_source;
    ui::AppSegmentedChoice* m_weight;
    ui::PlanToggleRow* m_tempoRow;
    ui::PlanSlider* m_tempo;
    QLabel* m_lengthHint;
    QButtonGroup* m_modes;
    ui::PlanSlider* m_play;
    ui::PlanSlider* m_fade;
};

// The song length sheet's body.
class SocialCapBody final : public QWidget {
    Q_OBJECT
public:
    SocialCapBody(Scheduler& scheduler, const protocol::SocialTemplate& social, QWidget* parent = nullptr);

    const SocialCapDraft& draft() const { return m_draft; }
    ui::PlanToggleRow* capRow() const { return m_capRow; }
    ui::PlanSlider* playSlider() const { return m_play; }
    ui::PlanSlider* fadeSlider() const { return m_fade; }

private:
    void refresh();

    SocialCapDraft m_draft;
    ui::PlanToggleRow* m_capRow;
    ui::PlanSlider* m_play;
    ui::PlanSlider* m_fade;
};

// Ends once the sheet is closed and its save, if any, has finished ("Couldn't update the dance.
// <reason>" on failure).
QCoro::Task<> showDanceSettingsSheet(QWidget* view, SocialEditorInputs inputs, protocol::Ptr<protocol::SocialTemplate> social,
                                     protocol::Ptr<protocol::SocialSlot> slot);
// "Couldn't save the change. <reason>" on failure.
QCoro::Task<> showSocialCapDialog(QWidget* view, PlanInputs inputs, protocol::Ptr<protocol::SocialTemplate> social);

} // namespace fc::screens
