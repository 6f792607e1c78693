#include "screens/plans/practice_screen.h"

#include "l10n/app_localizations.h"
#include "l10n/plan_list_texts.h"
#include "screens/plans/heats_actions.h"
#include "screens/plans/heats_editor.h"
#include "screens/plans/round_preset_sheet.h"
#include "screens/plans/rounds_actions.h"
#include "screens/plans/rounds_editor.h"
#include "screens/plans/socials/socials_actions.h"
#include "screens/plans/socials/socials_editor.h"
#include "ui/components/app_empty_state.h"
#include "ui/components/icons.h"
#include "ui/components/inline_rename_title.h"
#include "ui/components/deferred/lazy_row_column.h"
#include "ui/components/deferred/staged_view.h"
#include "ui/components/theme_scope.h"
#include "ui/layout/reading_order.h"
#include "ui/plan/plan_controls.h"
#include "util/detached_task.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <utility>

namespace fc::screens {

using l10n::AppLocalizations;
using l10n::PlanListTexts;

namespace {

// How long after an automatic selection its editor is made: past the frame that shows the
// selection, so that frame is not held up by the editor.
constexpr Millis kEditorAfterSelection{16};

// Gives the focus to the first control of `within` that Tab stops at; false when there is none.
bool focusFirstStop(QWidget* within)
{
    for (QWidget* next = within->nextInFocusChain(); next != within && within->isAncestorOf(next); next = next->nextInFocusChain()) {
        if (next->isVisible() && next->isEnabled() && (next->focusPolicy() & Qt::TabFocus)) {
            next->setFocus(Qt::OtherFocusReason);
            return true;
        }
    }
    return false;
}

} // namespace

PracticeScreen::PracticeScreen(PracticeScreenInputs inputs, PlanFilter initialFilter, QWidget* parent)
    : QWidget(parent)
    , m_inputs(inputs)
    , m_filter(initialFilter)
    , m_room(PlanListRoomFacts::of(inputs.plans.room.value().get()))
{
    setObjectName(QStringLiteral("practiceScreen"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The panes follow the width the pane is given; they never ask the window for more.
    row->setSizeConstraint(QLayout::SetNoConstraint);
    m_list = new PlansListPane(m_inputs.plans,
                               {.filterChosen = [this](PlanFilter filter) { setFilter(filter); },
                                .planTapped = [this](const std::string& key) { select(key); },
                                .newPlan = [this] { startDetached(newPlan(), QStringLiteral("new plan")); },
                                .fix = [this](const PlanFixTarget& target) { onFix(target); },
                                .presetChosen =
                                    [this](const RoundPreset& preset) {
                                        NewPlanChoice choice{.kind = NewPlanChoice::Kind::presetRound, .preset = preset};
                                        startDetached(create(choice), QStringLiteral("new preset round"));
                                    },
                                .planDeleted =
                                    [this](const std::string& key) {
                                        if (m_selected == key)
                                            select(std::nullopt);
                                    }},
                               this);
    row->addWidget(m_list);
    m_divider = new ui::PlanSectionDivider(Qt::Vertical, this);
    row->addWidget(m_divider);
    m_detail = new QWidget(this);
    m_detail->setObjectName(QStringLiteral("practiceDetail"));
    m_detailColumn = new QVBoxLayout(m_detail);
    m_detailColumn->setContentsMargins(0, 0, 0, 0);
    m_detailColumn->setSpacing(0);
    m_back = new QPushButton(PlanListTexts::title(), m_detail);
    m_back->setObjectName(QStringLiteral("practiceBack"));
    m_back->setProperty("variant", QStringLiteral("text"));
    m_back->setIcon(ui::glyphIcon(ui::icons::kArrowBack, 20, ui::themeOf(this).colors.onSurface));
    m_back->setToolTip(PlanListTexts::backToPlans());
    m_back->setAccessibleName(PlanListTexts::title());
    m_back->setAccessibleDescription(PlanListTexts::backToPlans());
    connect(m_back, &QPushButton::clicked, this, [this] { select(std::nullopt); });
    m_detailColumn->addWidget(m_back, 0, Qt::AlignLeading);
    row->addWidget(m_detail, 1);

    const PlanInputs& plans = m_inputs.plans;
    for (const StateHolder* holder : std::initializer_list<const StateHolder*>{&plans.rounds, &plans.heats, &plans.socials,
                                                                                &plans.recents, &plans.templatesLoaded})
        connect(holder, &StateHolder::changed, this, &PracticeScreen::rebuild);
    connect(&plans.room, &StateHolder::changed, this, &PracticeScreen::roomChanged);
    m_layout = PracticeLayout::of(width());
    rebuild();
}

PracticeScreen::~PracticeScreen() = default;

void PracticeScreen::roomChanged()
{
    const PlanListRoomFacts room = PlanListRoomFacts::of(m_inputs.plans.room.value().get());
    if (room == m_room)
        return;
    const bool socialChanged = room.runningSocialId != m_room.runningSocialId;
    m_room = room;
    // The running social decides which socials are listed; the rest only changes the rows' controls.
    if (socialChanged)
        rebuild();
    else
        m_list->setRoom(m_room);
}

void PracticeScreen::rebuild()
{
    const PlanInputs& plans = m_inputs.plans;
    m_all = allPlans({.rounds = plans.rounds.list(),
                      .heats = plans.heats.list(),
                      .socials = plans.socials.list(),
                      .runningSocialId = m_room.runningSocialId,
                      .recents = plans.recents.value(),
                      .keepPlayingName = &AppLocalizations::danceKeepPlayingName});
    m_loading = m_all.empty() && !plans.templatesLoaded.value();
    present();
}

void PracticeScreen::present()
{
    PlansListView view;
    view.hasAny = !m_all.empty();
    view.loading = m_loading;
    view.filter = m_filter;
    const PlanEntry* selected = nullptr;
    for (const PlanEntry& plan : m_all) {
        if (passes(plan, m_filter))
            view.visible.push_back(plan);
        if (m_selected == plan.key)
            selected = &plan;
    }
    if (selected)
        view.selectedKey = selected->key;
    // Beside the list, the first plan is picked right after this frame: no panel asking for a pick
    // is made (and shown for one frame) in the meantime.
    const bool autoSelect = m_layout.twoPanes && !m_selected && !view.visible.empty();
    m_list->present(std::move(view), m_room);
    applyLayout(selected && (m_preparing || m_editorKey != selected->key));
    syncEditor(selected, autoSelect);
    // The editor is made after the list and the console: Tab goes from the rows (or "Class plans")
    // into it.
    ui::chainTabOrder({m_list, m_back, m_editor.data()});
    if (autoSelect)
        scheduleAutoSelect();
    focusCreatedPlan();
}

void PracticeScreen::scheduleAutoSelect()
{
    if (m_autoSelect)
        return;
    // Right after this frame; the timer dies with the view, and a selection made meanwhile wins.
    m_autoSelect = m_inputs.plans.scheduler.singleShot(Millis(0), [this] {
        m_autoSelect.reset();
        if (m_selected || !m_layout.twoPanes)
            return;
        for (const PlanEntry& plan : m_all)
            if (passes(plan, m_filter)) {
                m_editorLater = true;
                select(plan.key);
                m_editorLater = false;
                return;
            }
    });
}

void PracticeScreen::scheduleEditor()
{
    // The selection is shown already; the editor follows it, unless something made one meanwhile.
    m_editorTimer = m_inputs.plans.scheduler.singleShot(kEditorAfterSelection, [this] {
        m_editorTimer.reset();
        if (m_selected && !m_editor)
            present();
    });
}

void PracticeScreen::setFilter(PlanFilter filter)
{
    if (filter == m_filter)
        return;
    m_filter = filter;
    present();
}

void PracticeScreen::select(std::optional<std::string> key)
{
    m_selected = std::move(key);
    m_fixKey.reset();
    m_fix.reset();
    present();
}

void PracticeScreen::onFix(const PlanFixTarget& target)
{
    m_filter = PlanFilter::all;
    m_selected = planKey(target.kind, target.planId);
    m_fixKey = m_selected;
    m_fix = PlanFixRequest{.slotId = target.slotId, .sequence = ++m_fixCounter};
    present();
}

QCoro::Task<> PracticeScreen::newPlan()
{
    const QPointer<PracticeScreen> self(this);
    const std::optional<NewPlanChoice> choice = co_await showNewPlanSheet(this);
    if (!choice || !self)
        co_return;
    co_await create(*choice);
}

QCoro::Task<> PracticeScreen::create(NewPlanChoice choice)
{
    const QPointer<PracticeScreen> self(this);
    const PlanInputs plans = m_inputs.plans;
    std::optional<std::string> key;
    switch (choice.kind) {
    case NewPlanChoice::Kind::round: {
        const auto made = co_await createBlankRound(this, plans);
        if (made)
            key = planKey(PlanKind::round, made->id());
        break;
    }
    case NewPlanChoice::Kind::presetRound: {
        if (!choice.preset)
            co_return;
        const RoundDanceInputs dance{plans, m_inputs.picker};
        const RoundPreset preset = *choice.preset;
        const auto made = co_await createRoundFromPreset(this, dance, preset);
        if (made)
            key = planKey(PlanKind::round, made->id());
        break;
    }
    case NewPlanChoice::Kind::heat: {
        const auto made = co_await createHeat(this, plans);
        if (made)
            key = planKey(PlanKind::heat, made->id());
        break;
    }
    case NewPlanChoice::Kind::social: {
        const auto made = co_await createSocial(this, plans);
        if (made)
            key = planKey(PlanKind::social, made->id());
        break;
    }
    }
    if (!key || !self)
        co_return;
    // One change: the new plan selected and listed; a fix request in hand stays. The keyboard goes
    // on from the new plan once it shows.
    m_selected = key;
    m_filter = PlanFilter::all;
    m_focusCreated = key;
    present();
}

void PracticeScreen::focusCreatedPlan()
{
    if (!m_focusCreated)
        return;
    // Another plan was picked before this one showed.
    if (m_selected != m_focusCreated) {
        m_focusCreated.reset();
        return;
    }
    // Beside the list, the new plan's row; in one pane, where its editor takes the list's place,
    // the plan's name at the editor's top.
    if (m_layout.twoPanes) {
        ui::LazyRowColumn* rows = m_list->rowsList();
        const int index = rows->indexOf(QString::fromStdString(*m_focusCreated));
        if (index >= 0 && m_list->isVisible() && rows->focusRow(index))
            m_focusCreated.reset();
        return;
    }
    if (!m_editor || m_editorKey != *m_focusCreated || !m_editor->isVisible())
        return;
    const auto* header = m_editor->findChild<ui::PlanEditorHeader*>();
    QWidget* name = header ? header->renameTitle() : nullptr;
    if (name && name->isVisible() && (name->focusPolicy() & Qt::TabFocus))
        name->setFocus(Qt::OtherFocusReason);
    else
        focusFirstStop(m_editor);
    m_focusCreated.reset();
}

// ---- layout and editor ----

QSize PracticeScreen::minimumSizeHint() const { return {0, QWidget::minimumSizeHint().height()}; }

void PracticeScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const PracticeLayout layout = PracticeLayout::of(event->size().width());
    if (layout == m_layout)
        return;
    const bool panesChanged = layout.twoPanes != m_layout.twoPanes || layout.wide != m_layout.wide;
    m_layout = layout;
    if (panesChanged)
        present();
    else
        applyLayout();
}

void PracticeScreen::applyLayout(bool editorComing)
{
    if (m_layout.twoPanes) {
        m_list->setFixedWidth(m_layout.listWidth);
        m_list->show();
        m_divider->show();
        m_detail->show();
        m_back->hide();
        return;
    }
    m_list->setMinimumWidth(0);
    m_list->setMaximumWidth(QWIDGETSIZE_MAX);
    m_divider->hide();
    placeOnePane(editorComing);
}

void PracticeScreen::placeOnePane(bool editorComing)
{
    // While the selection's editor is yet to be made (over several turns, for a heat), what shows
    // stays: the editor of the plan before, if one shows, else the list, which takes taps and keys
    // meanwhile. A blank or half-made detail is never shown in the list's place.
    const bool editorShown = m_leaving || (m_editor && m_editor->isVisible());
    const bool detail = m_selected && (!editorComing || editorShown);
    // The list is hidden before the detail shows, as ever: the focus it held is not sent into the
    // detail, and Tab goes from there to "Class plans".
    m_list->setVisible(!detail);
    m_detail->setVisible(detail);
    m_back->setVisible(detail);
}

QRect PracticeScreen::editorPlace() const
{
    if (m_layout.twoPanes)
        return m_detail->contentsRect();
    // In one pane the detail fills the pane, the editor under "Class plans".
    const int back = m_back->sizeHint().height();
    return {0, back, width(), std::max(0, height() - back)};
}

std::optional<PlanFixRequest> PracticeScreen::fixFor(const PlanEntry& plan) const
{
    return plan.key == m_fixKey ? m_fix : std::nullopt;
}

void PracticeScreen::syncEditor(const PlanEntry* selected, bool autoSelect)
{
    const bool wide = m_layout.twoPanes && m_layout.wide;
    if (!selected) {
        dropEditor();
        // Nothing while loading or while a plan is about to be picked; else the panel that asks for a pick.
        showPickPanel(!m_loading && !autoSelect && (m_layout.twoPanes || m_selected));
        return;
    }
    showPickPanel(false);
    if (m_leaving && m_leavingKey == selected->key) {
        // Back to the plan whose editor still shows while another was made: it stays as it is (its
        // scroll, focus and any edit under way), and the other is dropped unshown.
        m_preparing.reset();
        if (m_editor) {
            m_editor->hide();
            m_editor->deleteLater();
        }
        m_editor = std::exchange(m_leaving, nullptr);
        m_editorKey = std::exchange(m_leavingKey, {});
    }
    if (m_editor && m_editorKey == selected->key) {
        if (auto* round = qobject_cast<RoundEditorView*>(m_editor))
            round->setInputs(std::get<protocol::Ptr<protocol::RoundTemplate>>(selected->plan), wide, fixFor(*selected));
        else if (auto* heat = qobject_cast<HeatEditorView*>(m_editor)) {
            heat->setHeat(std::get<protocol::Ptr<protocol::HeatTemplate>>(selected->plan));
            heat->setWide(wide);
        } else if (auto* social = qobject_cast<SocialEditorView*>(m_editor))
            social->setSocial(std::get<protocol::Ptr<protocol::SocialTemplate>>(selected->plan), fixFor(*selected));
        return;
    }
    // Another plan: a fresh editor with fresh state. An editor made over several turns is made
    // hidden while what shows stays (the editor before it, or in one pane the list), and takes its
    // place once whole.
    dropEditor(true);
    if (m_editorLater) {
        scheduleEditor();
        return;
    }
    m_editorTimer.reset();
    // In one pane the detail is hidden behind the list until the editor shows: it is given the
    // pane's size now, so an editor made at its parent's width is made at the width it shows at.
    if (!m_layout.twoPanes && m_detail->isHidden())
        m_detail->setGeometry(rect());
    m_editor = editorFor(*selected, wide);
    m_editorKey = selected->key;
    if (ui::unpreparedView(m_editor)) {
        m_editor->setGeometry(m_leaving ? m_leaving->geometry() : editorPlace());
        m_preparing = std::make_unique<ui::StagedPreparation>(m_inputs.plans.scheduler, m_editor, [this] { showEditor(); });
        return;
    }
    showEditor();
}

void PracticeScreen::showEditor()
{
    m_preparing.reset();
    // Focus in the editor that goes (a selection by an assistive action or a Fix moves none) would
    // fall to whatever comes next in the window's Tab order: it goes to the editor taking its place.
    const bool focusLeaves = m_leaving && m_leaving->isAncestorOf(window()->focusWidget()); // the window's, active or not
    if (m_leaving) {
        m_leaving->hide();
        m_leaving->deleteLater();
        m_leaving = nullptr;
    }
    m_leavingKey.clear();
    m_detailColumn->addWidget(m_editor, 1);
    m_editor->show();
    if (focusLeaves)
        focusFirstStop(m_editor);
    if (!m_layout.twoPanes)
        placeOnePane(false);
    ui::chainTabOrder({m_list, m_back, m_editor.data()});
    focusCreatedPlan();
}

void PracticeScreen::dropEditor(bool keepShown)
{
    // Later, not now: the editor may be the one whose callback (a heat's Fix) got here.
    const auto retire = [](QWidget* editor) {
        editor->hide();
        editor->deleteLater();
    };
    m_preparing.reset();
    if (m_editor) {
        if (keepShown && m_editor->isVisible()) {
            if (m_leaving)
                retire(m_leaving);
            m_leaving = m_editor;
            m_leavingKey = m_editorKey;
        } else {
            retire(m_editor);
        }
    }
    if (!keepShown && m_leaving) {
        retire(m_leaving);
        m_leaving = nullptr;
    }
    if (!m_leaving)
        m_leavingKey.clear();
    m_editor = nullptr;
    m_editorKey.clear();
}

QWidget* PracticeScreen::editorFor(const PlanEntry& plan, bool wide)
{
    const PlanInputs& plans = m_inputs.plans;
    QWidget* editor = nullptr;
    if (const auto* round = std::get_if<protocol::Ptr<protocol::RoundTemplate>>(&plan.plan)) {
        // Made over several turns while what shows until then stays (the editor before it, or in one
        // pane the list).
        editor = new RoundEditorView(RoundDanceInputs{plans, m_inputs.picker}, *round, wide, fixFor(plan), m_detail,
                                     RoundEditorBuild::staged);
        editor->setObjectName(QStringLiteral("round-editor-") + QString::fromStdString(plan.id));
    } else if (const auto* heat = std::get_if<protocol::Ptr<protocol::HeatTemplate>>(&plan.plan)) {
        // Made over several turns while what shows until then stays.
        editor = new HeatEditorView(HeatEditorInputs{plans, m_inputs.picker, m_inputs.animations}, *heat, wide,
                                    [this](const PlanFixTarget& target) { onFix(target); }, m_detail, HeatEditorBuild::staged);
        editor->setObjectName(QStringLiteral("heat-editor-") + QString::fromStdString(plan.id));
    } else if (const auto* social = std::get_if<protocol::Ptr<protocol::SocialTemplate>>(&plan.plan)) {
        editor = new SocialEditorView(SocialEditorInputs{plans, m_inputs.picker}, *social, fixFor(plan), m_detail);
        editor->setObjectName(QStringLiteral("social-editor-") + QString::fromStdString(plan.id));
    }
    return editor;
}

void PracticeScreen::showPickPanel(bool show)
{
    if (!show) {
        if (m_pick) {
            m_pick->hide();
            m_pick->deleteLater();
            m_pick = nullptr;
        }
        return;
    }
    if (m_pick)
        return;
    auto* pick = new ui::AppEmptyState({.icon = ui::icons::kEventNote,
                                        .title = PlanListTexts::pickPlan(),
                                        .message = PlanListTexts::pickPlanMessage(),
                                        .actions = {},
                                        .size = ui::AppEmptyStateSize::regular},
                                       m_detail);
    pick->setObjectName(QStringLiteral("practicePickPlan"));
    m_detailColumn->addWidget(pick, 1);
    pick->show();
    m_pick = pick;
}

} // namespace fc::screens
