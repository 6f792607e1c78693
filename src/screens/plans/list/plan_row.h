#pragma once
// One plan of the plan list: its kind's tile, the name (two lines at most), the dances as glyphs,
// and the summary (or "Mixing now" while the social runs in the room); a play button (a stop
// button for the running social) and a menu of start, rename and delete. The body is one button
// that selects the plan; the selected row has a strong background, a hovered one a faint one, and
// the change eases over 120 ms.
//
// A row runs one action at a time: while a start, rename or delete runs, a second choice is
// ignored and the start entries and the play button are disabled.

#include "screens/plans/list/plan_list_rules.h"
#include "screens/plans/plan_inputs.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class QVBoxLayout;

namespace fc::ui {
class Animation;
class AppPill;
class DanceGlyphStrip;
class ElidedLabel;
class GlyphButton;
} // namespace fc::ui

namespace fc::screens {

enum class PlanRowAction { startNow, startAfter, addToQueue, rename, remove };

// What a row shows besides its plan: whether it is selected and what it may start.
struct PlanRowState {
    bool selected = false;
    bool inRoom = false;
    bool mixingNow = false; // the plan is the social running in the room
    bool hasAnchor = false; // the room's active song is still queued

    bool operator==(const PlanRowState&) const = default;
};

struct PlanRowCallbacks {
    std::function<void()> tapped;
    std::function<void()> deleted;
    PlanFixCallback fix;
};

class PlanRowName;

// The row body: one button labelled with the kind, the name, the dances and the summary.
class PlanRowBody final : public QAbstractButton {
    Q_OBJECT
public:
    explicit PlanRowBody(QWidget* parent = nullptr);
    void setTile(char16_t icon) { m_icon = icon; update(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    char16_t m_icon = 0;
};

class PlanRow final : public QWidget {
    Q_OBJECT
public:
    PlanRow(PlanInputs inputs, PlanEntry plan, PlanRowState state, PlanRowCallbacks callbacks, QWidget* parent = nullptr);
    ~PlanRow() override;

    // The plan and flags after a rebuild; the row keeps its hover and busy state.
    void setPlan(PlanEntry plan);
    void setState(PlanRowState state);

    const PlanEntry& plan() const { return m_plan; }
    const PlanRowState& state() const { return m_state; }
    bool busy() const { return m_busy; }
    bool hovered() const { return m_hovered; }
    bool canStart() const { return m_state.inRoom && !m_busy; }
    bool canStartAfter() const { return canStart() && m_plan.kind != PlanKind::social && m_state.hasAnchor; }
    // The menu's entries as they would open now.
    QList<PlanRowAction> menuActions() const;
    // The text a screen reader reads for the body.
    QString accessibleLabel() const;

    PlanRowBody* body() const { return m_body; }
    ui::GlyphButton* playButton() const { return m_play; }
    ui::GlyphButton* menuButton() const { return m_menu; }
    ui::ElidedLabel* summaryLabel() const { return m_summary; }
    // "Mixing now", made the first time the plan is the running social; null before.
    ui::AppPill* mixingPill() const { return m_mixing; }
    ui::DanceGlyphStrip* glyphStrip() const { return m_strip; }
    // The highlight as painted now: 0 none, 1 hovered, 2 selected (between while it eases).
    double highlight() const { return m_highlight; }

    QCoro::Task<> run(PlanRowAction action);
    QCoro::Task<> openMenu();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QCoro::Task<> runAction(PlanRowAction action);
    void refreshContent();
    void refreshControls();
    void setBusy(bool busy);
    void retarget();
    void stopSocial();
    QString summary() const;

    PlanInputs m_inputs;
    PlanEntry m_plan;
    PlanRowState m_state;
    PlanRowCallbacks m_callbacks;
    bool m_hovered = false;
    bool m_busy = false;
    double m_highlight = 0;
    double m_highlightFrom = 0;
    std::unique_ptr<ui::Animation> m_highlightMotion;

    PlanRowBody* m_body;
    PlanRowName* m_name;
    ui::DanceGlyphStrip* m_strip;
    ui::ElidedLabel* m_summary;
    QVBoxLayout* m_texts;
    ui::AppPill* m_mixing = nullptr;
    ui::GlyphButton* m_play;
    ui::GlyphButton* m_menu;
};

} // namespace fc::screens
