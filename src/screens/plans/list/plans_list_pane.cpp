/*
 * Builds the pane's fixed parts once, then swaps the body below them between placeholder rows,
 * plan rows and an empty panel. Each update passes through present(), which stores the view and
 * the room facts before it picks a body, because the row factories read the stored view by index
 * whenever a row is made. setBody() ends each switch and tears down the bodies that no longer
 * apply. Choices leave through the callbacks: a tapped filter or plan changes nothing here until
 * the owner presents a new view.
 */
#include "screens/plans/list/plans_list_pane.h"

#include "l10n/plan_list_texts.h"
#include "screens/plans/list/new_plan_sheet.h"
#include "ui/components/app_empty_state.h"
#include "ui/components/app_pill.h"
#include "ui/components/icons.h"
#include "ui/components/deferred/lazy_row_column.h"
#include "ui/components/loading/skeleton_list.h"
#include "ui/components/theme_scope.h"
#include "ui/components/wrap_row_layout.h"
#include "ui/layout/reading_order.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace fc::screens {

using l10n::PlanListTexts;

namespace {

// Shared by the header and the empty panel. It leaves the object name and the click connection to
// the caller, so a new use has to set both.
QPushButton* makeNewPlanButton(QWidget* parent)
{
    auto* button = new QPushButton(PlanListTexts::newPlan(), parent);
    button->setProperty("variant", QStringLiteral("tonal"));
    button->setIcon(ui::glyphIcon(ui::icons::kAdd, 18, ui::themeOf(parent).colors.onSecondaryContainer));
    button->setAccessibleName(PlanListTexts::newPlan());
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// The switch has no default, so a compiler can warn when a filter is added without a label; the
// empty string covers only a value outside the enum.
QString filterLabel(PlanFilter filter)
{
    switch (filter) {
    case PlanFilter::all:
        return PlanListTexts::filterAll();
    case PlanFilter::rounds:
        return PlanListTexts::filterRounds();
    case PlanFilter::heats:
        return PlanListTexts::filterHeats();
    case PlanFilter::socials:
        return PlanListTexts::filterSocials();
    }
    return {};
}

} // namespace

// The order of addWidget calls is the order on screen. Until the first present() there is no body:
// the rows area is hidden, and the skeleton and the empty panel are made only when needed.
PlansListPane::PlansListPane(PlanInputs inputs, PlansListCallbacks callbacks, QWidget* parent)
    : QWidget(parent)
    , m_inputs(inputs)
    , m_callbacks(std::move(callbacks))
    , m_column(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("plansList"));
    const ui::AppTheme& theme = ui::themeOf(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);

    // 1. The header.
    auto* header = new QWidget(this);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(16, 12, 12, 4);
    auto* title = new QLabel(PlanListTexts::title(), header);
    title->setObjectName(QStringLiteral("plansListTitle"));
    title->setTextFormat(Qt::PlainText);
    title->setFont(theme.text.titleLarge.font(ui::textScaleOf(this)));
    headerRow->addWidget(title, 1);
    m_newPlan = makeNewPlanButton(header);
    m_newPlan->setObjectName(QStringLiteral("plansNewPlan"));
    // Every callback is tested before use, since calling an empty std::function throws.
    connect(m_newPlan, &QPushButton::clicked, this, [this] {
        if (m_callbacks.newPlan)
            m_callbacks.newPlan();
    });
    headerRow->addWidget(m_newPlan);
    m_column->addWidget(header);

    // 2. The filter pills.
    m_pills = new QWidget(this);
    m_pills->setObjectName(QStringLiteral("plansFilters"));
    auto* pills = new ui::WrapRowLayout(8, m_pills);
    pills->setLineAlignment(Qt::AlignLeading);
    pills->setContentsMargins(12, 0, 12, 0);
    m_column->addWidget(m_pills);
    // Must follow the creation of the wrap layout, which makePills() fetches from m_pills and
    // casts.
    makePills();

    // 3. The competition presets.
    auto* strip = new QScrollArea(this);
    strip->setObjectName(QStringLiteral("plansPresetStrip"));
    strip->setFrameShape(QFrame::NoFrame);
    strip->setFixedHeight(kPresetStripHeight);
    strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    strip->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    strip->setWidgetResizable(true);
    auto* chips = new QWidget(strip);
    auto* chipRow = new QHBoxLayout(chips);
    chipRow->setContentsMargins(12, 0, 12, 0);
    chipRow->setSpacing(8);
    // As wide as the chips: the strip scrolls rather than squeezing them.
    chipRow->setSizeConstraint(QLayout::SetMinimumSize);
    // The preset is captured by value because the chip's handler runs long after the loop's
    // reference has gone.
    for (const RoundPreset& preset : roundPresets())
        chipRow->addWidget(makePresetChip(preset, [this, preset] {
            if (m_callbacks.presetChosen)
                m_callbacks.presetChosen(preset);
        }, chips));
    // When the strip is wider than its chips, the stretch takes the spare width and the chips stay
    // together at the leading edge.
    chipRow->addStretch(1);
    strip->setWidget(chips);
    // setWidget turns the background on; the strip sits on the pane's surface.
    strip->viewport()->setAutoFillBackground(false);
    chips->setAutoFillBackground(false);
    m_presets = strip;
    m_column->addWidget(m_presets);

    // 4. Starting needs a room.
    m_roomNote = new QLabel(PlanListTexts::joinRoomToStart(), this);
    m_roomNote->setObjectName(QStringLiteral("plansRoomNote"));
    m_roomNote->setTextFormat(Qt::PlainText);
    m_roomNote->setWordWrap(true);
    m_roomNote->setContentsMargins(16, 4, 16, 8);
    m_roomNote->setFont(theme.text.bodySmall.font(ui::textScaleOf(this)));
    m_roomNote->setForegroundRole(QPalette::PlaceholderText);
    m_column->addWidget(m_roomNote);

    // 5. The divider.
    auto* divider = new QFrame(this);
    divider->setProperty("role", QStringLiteral("divider"));
    divider->setFixedHeight(1);
    m_column->addWidget(divider);

    // 6. The body.
    m_rowsArea = new QScrollArea(this);
    m_rowsArea->setObjectName(QStringLiteral("plansRows"));
    m_rowsArea->setFrameShape(QFrame::NoFrame);
    m_rowsArea->setWidgetResizable(true);
    m_rowsArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_rowsHost = new QWidget(m_rowsArea);
    m_rowsColumn = new QVBoxLayout(m_rowsHost);
    m_rowsColumn->setContentsMargins(4, 4, 4, 8);
    m_rowsColumn->setSpacing(0);
    // Only the rows in view (and a view's height around it) are made: 300 plans open at once.
    m_rowsList = new ui::LazyRowColumn(m_rowsHost);
    m_rowsList->setObjectName(QStringLiteral("plansRowsColumn"));
    // Rows are also made while the user scrolls, outside any present(), and those need their
    // reading and Tab order too.
    connect(m_rowsList, &ui::LazyRowColumn::rowsMade, this, &PlansListPane::orderRows);
    m_rowsColumn->addWidget(m_rowsList);
    // Keeps a short list at the top instead of spreading its rows over the whole height.
    m_rowsColumn->addStretch(1);
    m_rowsArea->setWidget(m_rowsHost);
    m_rowsArea->viewport()->setAutoFillBackground(false);
    m_rowsHost->setAutoFillBackground(false);
    m_rowsArea->hide();
    // The skeleton and the empty panel are later added with the same stretch of 1. As one body
    // shows at a time, that one gets all the height left over.
    m_column->addWidget(m_rowsArea, 1);
}

// Runs once, from the constructor. The order of the filters here has to match the array in
// tonePills(), which pairs frames and filters by index.
void PlansListPane::makePills()
{
    auto* layout = static_cast<ui::WrapRowLayout*>(m_pills->layout());
    for (const PlanFilter filter : {PlanFilter::all, PlanFilter::rounds, PlanFilter::heats, PlanFilter::socials}) {
        auto* pill = new ui::AppPill({.label = filterLabel(filter), .icon = std::nullopt, .tone = ui::AppPillTone::neutral,
                                      .color = std::nullopt,
                                      .onTap = [this, filter] {
                                          if (m_callbacks.filterChosen)
                                              m_callbacks.filterChosen(filter);
                                      },
                                      .tooltip = std::nullopt, .dense = false, .dot = false},
                                     m_pills);
        pill->setAccessibleName(filterLabel(filter));
        layout->addWidget(pill);
        m_pillFrames.push_back(pill->frame());
    }
    tonePills();
}

void PlansListPane::tonePills()
{
    // The pills stay (one of them may be running its tap); only their tone follows the filter.
    const PlanFilter filters[] = {PlanFilter::all, PlanFilter::rounds, PlanFilter::heats, PlanFilter::socials};
    // With the heats filter chosen, index 2 gets the selected tone and indexes 0, 1 and 3 turn
    // neutral. A fifth pill would need a fifth entry in the array, or this would read past its
    // end.
    for (std::size_t i = 0; i < m_pillFrames.size(); ++i) {
        const bool selected = filters[i] == m_view.filter;
        const ui::AppPillTone tone = selected ? ui::AppPillTone::selected : ui::AppPillTone::neutral;
        // The resolver outlives this pass of the loop, so it holds the tone by value and takes the
        // theme as an argument.
        m_pillFrames[i]->setColorResolver([tone](const ui::AppTheme& theme) { return ui::appPillColors(theme, tone); });
        m_pillFrames[i]->setAnnouncedChoice(selected); // one filter of four
        m_pillFrames[i]->update();
    }
}

// An empty selectedKey equals no plan's key, so no row is selected then. The kind is checked along
// with the id so that a round or heat sharing the running social's id is not shown as mixing.
PlanRowState PlansListPane::rowState(const PlanEntry& plan) const
{
    return {.selected = m_view.selectedKey == plan.key,
            .inRoom = m_room.inRoom,
            .mixingNow = plan.kind == PlanKind::social && m_room.runningSocialId == plan.id,
            .hasAnchor = m_room.anchorItemId.has_value()};
}

void PlansListPane::present(PlansListView view, const PlanListRoomFacts& room)
{
    // Compared before the move below overwrites the old view.
    const bool filterChanged = view.filter != m_view.filter;
    m_view = std::move(view);
    m_room = room;
    if (filterChanged)
        tonePills();
    // The presets also serve as a starting point when there are no plans at all. With the filter
    // on all and no plans, they stay hidden while loading and appear once loading ends with hasAny
    // still false.
    m_presets->setVisible(m_view.filter == PlanFilter::rounds || (!m_view.hasAny && !m_view.loading));
    m_roomNote->setVisible(!m_room.inRoom);
    // Loading wins over content: a view that has three visible plans but is still loading shows
    // the placeholders.
    if (m_view.loading)
        setBody(Body::loading);
    else if (!m_view.visible.empty())
        showRows();
    else
        showEmpty();
}

// Leaves the row list itself alone. Rows not yet made are skipped here and pick up the new facts
// later, because rowState() reads m_room when they are made.
void PlansListPane::setRoom(const PlanListRoomFacts& room)
{
    m_room = room;
    m_roomNote->setVisible(!m_room.inRoom);
    // The body is tested because a loading view may hold visible plans while the row list has been
    // emptied.
    for (int i = 0; i < int(m_view.visible.size()) && m_body == Body::rows; ++i)
        if (auto* shown = static_cast<PlanRow*>(m_rowsList->row(i)))
            shown->setState(rowState(m_view.visible[std::size_t(i)]));
}

void PlansListPane::showRows()
{
    // The rows already made are kept by key and take their plan's new place; the others are made
    // when they come into view.
    const QPointer<PlansListPane> pane(this);
    // The key decides which widget survives an update: a plan that moves from index 4 to 0 keeps
    // its row, and update() hands that row its new data. All three functions look into m_view at
    // the time they run, so the view must be stored before this call.
    m_rowsList->setRows({.count = int(m_view.visible.size()),
                         .key = [this](int index) { return QString::fromStdString(m_view.visible[std::size_t(index)].key); },
                         .make = [this, pane](int index) -> QWidget* {
                             const PlanEntry& plan = m_view.visible[std::size_t(index)];
                             // The row's operations may end after the row (or the list) is gone.
                             const std::string key = plan.key;
                             // The callbacks hold the key, not the index or the plan, since both
                             // can change under a kept row with the next view. They also go
                             // through the guarded pane pointer, so a late result is dropped once
                             // the pane is gone.
                             return new PlanRow(
                                 m_inputs, plan, rowState(plan),
                                 {.tapped = [pane, key] { if (pane && pane->m_callbacks.planTapped) pane->m_callbacks.planTapped(key); },
                                  .deleted = [pane, key] { if (pane && pane->m_callbacks.planDeleted) pane->m_callbacks.planDeleted(key); },
                                  .fix = [pane](const PlanFixTarget& target) { if (pane && pane->m_callbacks.fix) pane->m_callbacks.fix(target); }},
                                 m_rowsList);
                         },
                         .update = [this](QWidget* made, int index) {
                             // Refreshing the existing row, rather than replacing it, is what
                             // preserves its hover and busy state.
                             const PlanEntry& plan = m_view.visible[std::size_t(index)];
                             auto* shown = static_cast<PlanRow*>(made);
                             shown->setPlan(plan);
                             shown->setState(rowState(plan));
                         }});
    // Called directly as well as through rowsMade, so kept rows that merely changed places are put
    // in order too.
    orderRows();
    setBody(Body::rows);
}

void PlansListPane::orderRows()
{
    // The same widgets in the same order need no work, which spares raising and rechaining on
    // updates that only change what the rows show.
    const QList<QWidget*> made = m_rowsList->madeRows();
    if (made == m_order)
        return;
    // Assistive technology reads a widget's children in the order they were made: each row raised
    // in turn puts them in the order they stand. Tab reads the pills, the strip, then the rows.
    for (QWidget* shown : made)
        shown->raise();
    // Runs after the raises and covers only the rows made so far; when more are made, the whole
    // chain is built again.
    ui::chainTabOrder(QList<QWidget*>{m_pills, m_presets} + made);
    m_order = made;
}

// There are two panels: one for a filter without matches and one for having no plans at all. The
// built one is reused until hasAny changes, for example when the last plan is deleted while an
// empty filter is shown.
void PlansListPane::showEmpty()
{
    if (!m_empty || m_emptyHasAny != m_view.hasAny) {
        // The panel's own "New plan" button may be what led here.
        if (m_empty) {
            // deleteLater() leaves the old panel alive until control returns to the event loop, so
            // a click handler of its button can finish. Hiding it frees its space at once, and
            // clearing its name keeps a lookup of "plansEmpty" from finding it instead of the new
            // panel.
            m_empty->hide();
            m_empty->setObjectName(QString());
            m_empty->deleteLater();
        }
        QPushButton* action = makeNewPlanButton(this);
        action->setObjectName(QStringLiteral("plansEmptyNewPlan"));
        connect(action, &QPushButton::clicked, this, [this] {
            if (m_callbacks.newPlan)
                m_callbacks.newPlan();
        });
        ui::AppEmptyStateConfig config{.icon = ui::icons::kEventNote,
                                       .title = m_view.hasAny ? PlanListTexts::nothingHere() : PlanListTexts::noPlans(),
                                       .message = m_view.hasAny ? std::nullopt : std::optional(PlanListTexts::noPlansMessage()),
                                       .actions = QList<QWidget*>{action},
                                       .size = ui::AppEmptyStateSize::compact};
        m_empty = new ui::AppEmptyState(config, this);
        m_empty->setObjectName(QStringLiteral("plansEmpty"));
        m_column->addWidget(m_empty, 1);
        m_emptyHasAny = m_view.hasAny;
    }
    setBody(Body::empty);
}

// Safe to repeat with the same body: the skeleton is made only if absent, and each teardown
// applies only to a body other than the requested one. Callers fill the rows or build the empty
// panel first, then switch.
void PlansListPane::setBody(Body body)
{
    if (body == Body::loading && !m_skeleton) {
        m_skeleton = new ui::SkeletonList(kSkeletonRows, {16, 16, 16, 0}, this);
        m_skeleton->setObjectName(QStringLiteral("plansSkeleton"));
        m_column->addWidget(m_skeleton, 1);
    }
    // The remembered order is cleared together with the rows, so the next set is ordered afresh.
    if (body != Body::rows && m_rowsList->count() > 0) {
        m_rowsList->setRows({});
        m_order.clear();
    }
    if (body != Body::loading && m_skeleton) {
        m_skeleton->hide();
        m_skeleton->deleteLater();
        m_skeleton = nullptr;
    }
    // m_emptyHasAny describes the panel being dropped, so it is reset with the pointer;
    // showEmpty() then builds a new one next time.
    if (body != Body::empty && m_empty) {
        m_empty->hide();
        m_empty->deleteLater();
        m_empty = nullptr;
        m_emptyHasAny.reset();
    }
    m_rowsArea->setVisible(body == Body::rows);
    m_body = body;
}

// The cast holds because the make function in showRows() produces nothing but PlanRow widgets.
QList<PlanRow*> PlansListPane::rows() const
{
    QList<PlanRow*> shown;
    for (QWidget* made : m_rowsList->madeRows())
        shown.append(static_cast<PlanRow*>(made));
    return shown;
}

// Searches the presented plans in order. The result is null for a key that is not listed, and also
// for a listed plan whose row has not been made yet.
PlanRow* PlansListPane::row(const std::string& key) const
{
    for (int i = 0; i < int(m_view.visible.size()); ++i)
        if (m_view.visible[std::size_t(i)].key == key)
            return static_cast<PlanRow*>(m_rowsList->row(i));
    return nullptr;
}

} // namespace fc::screens
