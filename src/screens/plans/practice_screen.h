#pragma once
// The plans pane of a room: every round, heat and social of the user in one list, the most
// recently used first, beside (or, below 720 px of its own width, instead of) the editor of the
// selected plan. It owns the filter, the selection and the fix requests; the editors and the rows'
// operations send every change to the server, and the list follows the holders.
//
// It watches the rounds, heats, socials, the plans' recent uses and whether the plans have loaded,
// and of the room only whether there is one, the running social and the anchor of "Start after
// this song": a room state that changes none of these does nothing here. In two panes, with
// nothing selected, the first listed plan is selected a frame after the list shows it (its row
// highlighted at once, its editor made a frame after that, so neither frame waits for both); a selected
// plan that leaves the list (deleted on another device) leaves "Pick a plan to edit" and nothing
// else is selected. One pane is not a route: the console beside the pane stays where it is. A
// heat's editor is made over several turns while what shows stays (beside the list the editor
// before it; in one pane the list, which takes taps and keys meanwhile) and takes its place whole.

#include "screens/plans/list/new_plan_sheet.h"
#include "screens/plans/list/plan_list_rules.h"
#include "screens/plans/list/plans_list_pane.h"
#include "screens/plans/plan_inputs.h"
#include "ui/components/deferred/staged_view.h"
#include "ui/pickers/library_source_picker.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <string>

class QFrame;
class QPushButton;
class QVBoxLayout;

namespace fc::ui {
class AnimationDriver;
}

namespace fc::screens {

struct PracticeScreenInputs {
    PlanInputs plans;
    ui::LibrarySourcePickerInputs picker;
    ui::AnimationDriver& animations;
};

class PracticeScreen final : public QWidget {
    Q_OBJECT
public:
    PracticeScreen(PracticeScreenInputs inputs, PlanFilter initialFilter = PlanFilter::all, QWidget* parent = nullptr);
    ~PracticeScreen() override;

    // No width of its own: the list's fixed width in the two-pane form would otherwise hold the window
    // at that form's width, and a narrower window could never reach the one-pane form.
    QSize minimumSizeHint() const override;

    PlanFilter filter() const { return m_filter; }
    const std::optional<std::string>& selectedKey() const { return m_selected; }
    const std::optional<PlanFixRequest>& fixRequest() const { return m_fix; }
    const PracticeLayout& layoutNow() const { return m_layout; }
    // The plans as last listed (all of them, sorted) and those the filter passes.
    const std::vector<PlanEntry>& plans() const { return m_all; }

    PlansListPane* list() const { return m_list; }
    // The editor shown, if any (round, heat or social editor).
    QWidget* editor() const { return m_editor; }
    // "Pick a plan to edit", when shown.
    QWidget* pickPanel() const { return m_pick; }
    QPushButton* backButton() const { return m_back; }

    void setFilter(PlanFilter filter);
    void select(std::optional<std::string> key);
    void onFix(const PlanFixTarget& target);
    QCoro::Task<> newPlan();
    QCoro::Task<> create(NewPlanChoice choice);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // The plans read again from their holders, then shown.
    void rebuild();
    // The plans read last shown again: for a new selection, filter or layout, which change no plan.
    void present();
    void roomChanged();
    // The panes' widths, and which shows. `editorComing`: the selection's editor is yet to be made
    // (or is being made), so in one pane what shows stays until it is whole.
    void applyLayout(bool editorComing = false);
    // One pane: the list, or in its place the detail (the editor under "Class plans").
    void placeOnePane(bool editorComing);
    // Where a new editor stands in the detail, when no editor is there to take the place of.
    QRect editorPlace() const;
    void syncEditor(const PlanEntry* selected, bool autoSelect);
    QWidget* editorFor(const PlanEntry& plan, bool wide);
    // Puts the editor made for the selection in its place, in the place of the one shown until then.
    void showEditor();
    // `keepShown`: the editor shown stays until the next one is whole (one made over several turns).
    void dropEditor(bool keepShown = false);
    void showPickPanel(bool show);
    void scheduleAutoSelect();
    void scheduleEditor();
    std::optional<PlanFixRequest> fixFor(const PlanEntry& plan) const;
    // The plan created here takes the focus once it shows (its row, or in one pane its editor).
    void focusCreatedPlan();

    PracticeScreenInputs m_inputs;
    PlanFilter m_filter;
    std::optional<std::string> m_selected;
    std::optional<std::string> m_fixKey;
    std::optional<PlanFixRequest> m_fix;
    int m_fixCounter = 0;

    std::vector<PlanEntry> m_all;
    bool m_loading = false;
    PlanListRoomFacts m_room;
    PracticeLayout m_layout;

    PlansListPane* m_list;
    QWidget* m_divider;
    QWidget* m_detail;
    QVBoxLayout* m_detailColumn;
    QPushButton* m_back;
    QPointer<QWidget> m_editor;
    std::string m_editorKey;
    // The editor of the plan selected before, shown while the new one is made hidden, and its plan.
    QPointer<QWidget> m_leaving;
    std::string m_leavingKey;
    std::unique_ptr<ui::StagedPreparation> m_preparing;
    QPointer<QWidget> m_pick;
    std::unique_ptr<Timer> m_autoSelect;
    bool m_editorLater = false; // the selection is the automatic one: its editor comes a frame later
    std::unique_ptr<Timer> m_editorTimer;
    // The plan created here whose row or editor is to take the focus as it shows.
    std::optional<std::string> m_focusCreated;
};

} // namespace fc::screens
