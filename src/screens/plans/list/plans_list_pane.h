#pragma once
// The plan list's pane: the header with "New plan", the filter pills, the competition preset strip,
// the note that starting needs a room, and the body: placeholder rows while the plans load, one
// row per plan, or an empty panel. Rows are kept by plan key across updates, so a row keeps its
// hover and busy state while the list is rebuilt around it; a change of the room's anchor or of
// being in a room only refreshes the rows' controls.

#include "screens/plans/list/plan_list_rules.h"
#include "screens/plans/list/plan_row.h"
#include "screens/plans/round_presets.h"

#include <QPointer>
#include <QWidget>

#include <map>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace fc::ui {
class AppEmptyState;
class AppPillFrame;
class LazyRowColumn;
class SkeletonList;
} // namespace fc::ui

namespace fc::screens {

struct PlansListCallbacks {
    std::function<void(PlanFilter)> filterChosen;
    std::function<void(const std::string& key)> planTapped;
    std::function<void()> newPlan;
    PlanFixCallback fix;
    std::function<void(const RoundPreset&)> presetChosen;
    std::function<void(const std::string& key)> planDeleted;
};

// What the pane shows.
struct PlansListView {
    std::vector<PlanEntry> visible;
    bool hasAny = false;
    bool loading = false;
    PlanFilter filter = PlanFilter::all;
    std::optional<std::string> selectedKey; // nothing when no listed plan is selected
};

class PlansListPane final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSkeletonRows = 5;
    static constexpr int kPresetStripHeight = 48;

    PlansListPane(PlanInputs inputs, PlansListCallbacks callbacks, QWidget* parent = nullptr);

    void present(PlansListView view, const PlanListRoomFacts& room);
    // The room changed without changing the running social: only the note and the rows' controls.
    void setRoom(const PlanListRoomFacts& room);

    QPushButton* newPlanButton() const { return m_newPlan; }
    QWidget* pills() const { return m_pills; }
    QWidget* presetStrip() const { return m_presets; }
    QLabel* roomNote() const { return m_roomNote; }
    ui::SkeletonList* skeleton() const { return m_skeleton; }
    ui::AppEmptyState* emptyState() const { return m_empty; }
    QScrollArea* rowsArea() const { return m_rowsArea; }
    // The rows made so far (those in view and a view's height around it), in the order shown.
    QList<PlanRow*> rows() const;
    // The plan's row when it has been made.
    PlanRow* row(const std::string& key) const;
    ui::LazyRowColumn* rowsList() const { return m_rowsList; }

private:
    enum class Body { none, loading, rows, empty };
    void makePills();
    void tonePills();
    void showRows();
    // Puts the rows made in reading and Tab order.
    void orderRows();
    void showEmpty();
    void setBody(Body body);
    PlanRowState rowState(const PlanEntry& plan) const;

    PlanInputs m_inputs;
    PlansListCallbacks m_callbacks;
    PlansListView m_view;
    PlanListRoomFacts m_room;
    Body m_body = Body::none;
    std::optional<bool> m_emptyHasAny; // which empty panel is built

    QVBoxLayout* m_column;
    QPushButton* m_newPlan;
    QWidget* m_pills;
    std::vector<ui::AppPillFrame*> m_pillFrames;
    QWidget* m_presets;
    QLabel* m_roomNote;
    ui::SkeletonList* m_skeleton = nullptr;
    ui::AppEmptyState* m_empty = nullptr;
    QScrollArea* m_rowsArea;
    QWidget* m_rowsHost;
    QVBoxLayout* m_rowsColumn;
    ui::LazyRowColumn* m_rowsList;
    QList<QWidget*> m_order; // the rows made, as last put in reading order
};

} // namespace fc::screens
