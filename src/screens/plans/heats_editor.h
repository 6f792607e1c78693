#pragma once
// The editor pane of one heat: rename it, build it from the user's rounds (tap a round on the
// shelf, or hold it 500 ms and drag it onto the heat), reorder and remove its rounds, open a
// round's overrides for this heat, read its metrics, and start it now or add it to the queue.
// Every change is one request to the server; the editor keeps no copy of the heat and shows the
// next one the plan list hands it (setHeat) once the server's "heats_state" has arrived.
//
// Its layout follows its own width: below 720 the shelf is a strip over the heat; from 720 a
// column beside it; with the wide flag from 900 a wider shelf and a heat at most 760 wide, and
// from 1200 the inspector with the metrics and the start buttons on the right. It watches the room
// (start buttons, the anchor of "After this song") and the user's rounds (the shelf, the rows'
// names, the metrics), so a round deleted elsewhere turns its rows into "(round deleted)" at once.

#include "protocol/plan_templates.h"
#include "screens/plans/heats_controls.h"
#include "screens/plans/heats_dialogs.h"
#include "screens/plans/plan_queue_button.h"
#include "ui/components/deferred/staged_steps.h"
#include "ui/components/deferred/staged_view.h"
#include "ui/dragdrop/reorderable_list.h"
#include "ui/layout/focus_carry.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

class QBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace fc::ui {
class PlanEditorHeader;
class PlanStat;
} // namespace fc::ui

namespace fc::screens {

enum class HeatEditorLayout { stacked, side, wideSide, inspector };
// The layout for the editor's width and the plan screen's wide flag.
HeatEditorLayout heatEditorLayout(int width, bool wide);

// The heat's area: a drop target for dragged rounds, tinted while one is over it.
class HeatWorkspace final : public QWidget {
    Q_OBJECT
public:
    explicit HeatWorkspace(QWidget* parent = nullptr);
    void setDropHover(bool hover);
    bool dropHover() const { return m_hover; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_hover = false;
};

// How an editor is made: whole at once, or over several turns while hidden (ui::StagedView), for
// an owner that keeps the view it replaces until this one is ready.
using HeatEditorBuild = ui::StagedBuild;

class HeatEditorView final : public QWidget, public ui::StagedView, private ui::ReorderableListDelegate {
    Q_OBJECT
public:
    HeatEditorView(HeatEditorInputs inputs, protocol::Ptr<protocol::HeatTemplate> heat, bool wide, PlanFixCallback onFix,
                   QWidget* parent = nullptr, HeatEditorBuild build = HeatEditorBuild::whole);
    ~HeatEditorView() override;

    // ui::StagedView: the body and header, then their styles and layout with the heat's rows in
    // view, then the shelf's cards in view. Shown before it is whole, it makes the rest at once.
    bool prepared() const override { return m_steps.whole(); }
    void prepareNext() override { m_steps.next(); }
    void setVisible(bool visible) override;

    // The heat as the server now has it (the same heat: another one gets a new editor).
    void setHeat(protocol::Ptr<protocol::HeatTemplate> heat);
    void setWide(bool wide);
    const protocol::Ptr<protocol::HeatTemplate>& heat() const { return m_heat; }

    HeatEditorLayout currentLayout() const { return m_mode; }
    bool starting() const { return m_starting; }
    bool dropHover() const { return m_workspace && m_workspace->dropHover(); }
    ui::PlanEditorHeader* header() const { return m_header; }
    // The start buttons shown (the header's, or the inspector's in the widest layout).
    QPushButton* startNowButton() const { return m_startNow; }
    PlanQueueButton* queueButton() const { return m_queue; }
    QWidget* shelf() const { return m_shelf; }
    QList<HeatRoundCard*> cards() const;
    HeatWorkspace* workspace() const { return m_workspace; }
    ui::ReorderableList* refList() const { return m_list; }
    QList<HeatRefRow*> rows() const;
    QWidget* inspector() const { return m_inspector; }
    QList<ui::PlanStat*> stats() const;
    QWidget* dragFeedback() const { return m_feedback; }

    QCoro::Task<> start(PlanStartMode mode);
    QCoro::Task<> addRound(std::string roundId);
    QCoro::Task<> newRound();
    QCoro::Task<> removeRef(protocol::Ptr<protocol::HeatRoundRef> ref);
    QCoro::Task<> reorderRef(int from, int to);
    QCoro::Task<> renameTo(QString name);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // ReorderableListDelegate
    int itemCount() const override { return int(m_refs.size()); }
    QString itemKey(int index) const override;
    double itemExtent(int index) const override;
    void paintItem(QPainter& painter, const QRectF& rect, int index, const QWidget* context) const override;
    QRectF dragHandleRect(const QRectF& rowRect, int index) const override;
    QString itemText(int index) const override;
    QWidget* createRowWidget(int index, QWidget* parent) override;
    void updateRowWidget(QWidget* widget, int index) override;

    protocol::Ptr<protocol::RoundTemplate> roundOf(const protocol::HeatRoundRef& ref) const;
    bool canStart() const;
    void rebuildBody();
    // Follows the width and the window class, once no drag holds a card.
    void relayout();
    QWidget* buildShelf(bool strip, QWidget* parent);
    QWidget* buildInspector(QWidget* parent);
    // The hint an empty heat shows, made when first asked for.
    QWidget* emptyHint();
    void refreshWorkspace();
    void refreshActions();
    void refreshStats();
    void setStarting(bool starting);
    // The round added here takes the focus once its row is in the list.
    void focusAddedRound();
    // The round card of the shelf for that round takes the focus; false when it has none.
    bool focusCard(const std::string& roundId);
    void openRefSettings(const protocol::Ptr<protocol::HeatRoundRef>& ref);
    // A round card of the shelf dragged: its chip follows the pointer, the workspace lights up
    // under it, and a drop there adds the round.
    void shelfDragStarted(const protocol::RoundTemplate& round, QPoint grab, QPoint global);
    void shelfDragMoved(QPoint global);
    void shelfDragEnded(QPoint global);
    bool overWorkspace(QPoint global) const;

    HeatEditorInputs m_inputs;
    protocol::Ptr<protocol::HeatTemplate> m_heat;
    protocol::PtrList<protocol::HeatRoundRef> m_refs;
    bool m_wide;
    PlanFixCallback m_onFix;
    HeatEditorLayout m_mode = HeatEditorLayout::side;
    ui::StagedSteps m_steps;
    bool m_built = false;
    bool m_starting = false;
    bool m_bodyStale = false; // the rounds changed during a drag: the shelf is rebuilt after it
    std::shared_ptr<HeatCardActions> m_cardActions;
    QString m_actionsKey;
    QVBoxLayout* m_layout;
    ui::PlanEditorHeader* m_header = nullptr;
    QWidget* m_body = nullptr;
    QWidget* m_shelf = nullptr;
    HeatWorkspace* m_workspace = nullptr;
    QWidget* m_emptyHint = nullptr;
    QLabel* m_hintTitle = nullptr;
    QWidget* m_filled = nullptr;
    ui::ReorderableList* m_list = nullptr;
    QWidget* m_inspector = nullptr;
    QBoxLayout* m_inspectorActions = nullptr;
    QList<ui::PlanStat*> m_stats;
    QPointer<QPushButton> m_startNow;
    QPointer<PlanQueueButton> m_queue;
    QPointer<HeatDragFeedback> m_feedback;
    // The heat's round (its reference's id) whose row is to take the focus as it shows.
    std::optional<std::string> m_focusRef;
    ui::FocusCarry m_actionsFocus;
};

} // namespace fc::screens
