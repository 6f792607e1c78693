#pragma once
// The editor pane of one round: rename it, add dances (each from a folder, a playlist or one song),
// edit each dance in its row, set the round's play time and default break, and start it now or add
// it to the queue. Every change is one request to the server; the editor keeps no copy of the round
// and shows the next one the plan list hands it (setInputs) once the server's "rounds_state" has
// arrived. Dance rows are kept by dance id, so a row keeps what it shows while the list changes.
//
// Beside the dances, an inspector panel (the round's figures, defaults and actions) shows when the
// plan list allows it and the editor is at least 900 wide; otherwise the pills and start controls
// sit in the header. It watches the room (in a room at all). A fix request opens its dance's
// settings once per sequence number, after the frame that shows the editor.
//
// Beside the plans list it is made over several turns while hidden (ui::StagedView) and shown whole
// in place of the editor before it; until then a dance asked for waits, so its sheet never opens
// over the editor still shown.

#include "protocol/plan_templates.h"
#include "screens/plans/rounds_slot_card.h"
#include "ui/components/app_pill.h"
#include "ui/components/deferred/staged_steps.h"
#include "ui/components/deferred/staged_view.h"
#include "util/plans/plan_launch_rules.h"
#include "util/time/clock.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <map>
#include <memory>
#include <optional>
#include <string>

class QBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace fc::ui {
class AppEmptyState;
class LazyRowColumn;
class PlanEditorHeader;
class PlanStat;
class WrapRowLayout;
} // namespace fc::ui

namespace fc::screens {

class PlanQueueButton;

// The start controls, as the header or the inspector shows them.
struct RoundStartControls {
    PlanQueueButton* queue = nullptr;
    QPushButton* startNow = nullptr;
};

// The round's figures, defaults and actions beside the dances (300 wide).
class RoundInspectorPanel final : public QWidget {
    Q_OBJECT
public:
    // Takes over the start controls, shown under "Add dance".
    RoundInspectorPanel(RoundStartControls start, QWidget* parent);

    ui::PlanStat* dancesStat() const { return m_dances; }
    ui::PlanStat* totalStat() const { return m_total; }
    QWidget* pillsRow() const { return m_pills; }
    QPushButton* addDanceButton() const { return m_addDance; }
    const RoundStartControls& startControls() const { return m_start; }
    QLabel* note() const { return m_note; }

private:
    friend class RoundEditorView;
    ui::PlanStat* m_dances;
    ui::PlanStat* m_total;
    QWidget* m_pills;
    ui::WrapRowLayout* m_pillsLayout;
    QPushButton* m_addDance;
    RoundStartControls m_start;
    QLabel* m_note;
    QString m_pillKey;
};

// How an editor is made: whole at once, or over several turns while hidden (ui::StagedView), for
// an owner that keeps the view it replaces until this one is ready.
using RoundEditorBuild = ui::StagedBuild;

class RoundEditorView final : public QWidget, public ui::StagedView {
    Q_OBJECT
public:
    // The editor's own width from which the inspector shows (when allowed), and the dances' widest
    // then.
    static constexpr int kInspectorMinWidth = 900;
    static constexpr int kInspectorWidth = 300;
    static constexpr int kPaneMaxWidth = 760;

    RoundEditorView(RoundDanceInputs inputs, protocol::Ptr<protocol::RoundTemplate> round, bool sidePanelAllowed = false,
                    std::optional<PlanFixRequest> fix = std::nullopt, QWidget* parent = nullptr,
                    RoundEditorBuild build = RoundEditorBuild::whole);
    ~RoundEditorView() override;

    // ui::StagedView: the header and the body, then their styles and layout, then the dance rows in
    // view made, styled and laid out. Shown before it is whole, it makes the rest at once.
    bool prepared() const override { return m_steps.whole(); }
    void prepareNext() override { m_steps.next(); }
    void setVisible(bool visible) override;

    // New inputs from the plan list: the round as the server now has it, whether the plan screen
    // leaves room for the inspector, and its fix request.
    void setInputs(protocol::Ptr<protocol::RoundTemplate> round, bool sidePanelAllowed,
                   std::optional<PlanFixRequest> fix = std::nullopt);
    const protocol::Ptr<protocol::RoundTemplate>& round() const { return m_round; }
    bool sidePanelAllowed() const { return m_sidePanelAllowed; }
    const std::optional<PlanFixRequest>& fixRequest() const { return m_fix; }

    bool busy() const { return m_busy; }
    bool inspectorShown() const { return m_inspector != nullptr; }
    ui::PlanEditorHeader* header() const { return m_header; }
    RoundInspectorPanel* inspector() const { return m_inspector; }
    // Where they show now: the header without the inspector, else the inspector.
    PlanQueueButton* queueButton() const;
    QPushButton* startNowButton() const;
    ui::AppEditableChip* fadePill() const { return m_fadePill.data(); }
    ui::AppEditableChip* breakPill() const { return m_breakPill.data(); }
    // "Add dance" under the rows, or the empty state's.
    QPushButton* addDanceButton() const { return m_addDance; }
    // The dance rows made so far (those in view and a view's height around it), in the round's order.
    QList<SlotRow*> rows() const;
    ui::LazyRowColumn* rowsList() const { return m_rowsList; }

    // Opens the settings of the round's dance of this id; one that no longer exists is ignored.
    // Asked while the editor is not on screen (being made, or not put in place yet), it opens once
    // the editor shows, after the frame that shows it.
    void openDance(const std::string& slotId);
    QCoro::Task<> addSlot();
    QCoro::Task<> start(PlanStartMode mode);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    // Whether the header, the body and the rows' list have been made (a staged editor makes them in
    // its first step, from the round as it is then).
    bool made() const { return m_steps.partsMade(); }
    bool wantsInspector() const;
    bool canStart() const;
    void maybeOpenFix();
    // The dance asked for opens a frame after the editor shows, if it is on screen now.
    void openAskedDanceLater();
    // The header again when what it holds changed (title, pills, where the actions are, the note);
    // otherwise only its summary and the controls' states.
    void syncHeader();
    void syncBody();
    void syncRows();
    void makeEmptyPanel();
    void syncInspector();
    void syncStartControls(const RoundStartControls& controls);
    // Tab runs the header, the rows, "Add dance", then the inspector.
    QList<QWidget*> tabStops() const;
    RoundStartControls makeStartControls(QWidget* parent);
    void makePills(QWidget* parent);
    void setBusy(bool busy);
    // The dance just added takes the focus once its row is in the list.
    void focusAddedDance();
    QCoro::Task<> renameTo(QString name);

    RoundDanceInputs m_inputs;
    protocol::Ptr<protocol::RoundTemplate> m_round;
    bool m_sidePanelAllowed = false;
    std::optional<PlanFixRequest> m_fix;
    std::optional<int> m_lastFix;
    // The dance whose settings wait for the editor to show.
    std::optional<std::string> m_askedDance;
    // The dance added here whose row is to take the focus as it shows.
    std::optional<std::string> m_focusDance;
    std::unique_ptr<Timer> m_fixTimer;
    bool m_busy = false;
    ui::StagedSteps m_steps;

    QVBoxLayout* m_layout;
    QString m_headerKey;
    ui::PlanEditorHeader* m_header = nullptr;
    RoundStartControls m_headerStart;
    QPointer<ui::AppEditableChip> m_fadePill;
    QPointer<ui::AppEditableChip> m_breakPill;
    QWidget* m_body;
    QBoxLayout* m_bodyLayout;
    QWidget* m_pane;
    QVBoxLayout* m_paneColumn;
    ui::AppEmptyState* m_empty = nullptr;
    QPushButton* m_emptyAdd = nullptr;
    QScrollArea* m_scroll;
    QVBoxLayout* m_rowsLayout;
    QPushButton* m_listAdd;
    QPushButton* m_addDance = nullptr;
    ui::LazyRowColumn* m_rowsList;
    protocol::PtrList<protocol::RoundSlot> m_slots; // the round's dances that have rows, in order
    QWidget* m_sideDivider = nullptr;
    RoundInspectorPanel* m_inspector = nullptr;
};

} // namespace fc::screens
