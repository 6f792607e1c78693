/*
 * Builds and runs the editing pane of one round: a header, a lazily filled list of dance rows, and
 * an inspector column when there is room for it. The constructor makes the fixed frame; syncBody
 * then decides where the pills and start controls live and refreshes header, rows and inspector
 * from the current round. New data comes in through setInputs, which runs the same sync again once
 * the parts are made. Adding, starting and renaming are coroutines that call the server or a
 * launcher and check that the view still exists before touching it again. The busy flag is shared
 * by adding and starting, so one holds off the other.
 */
#include "screens/plans/rounds_editor.h"

#include "l10n/app_localizations.h"
#include "l10n/round_texts.h"
#include "screens/home/room_parts.h"
#include "screens/plans/plan_dialogs.h"
#include "screens/plans/plan_queue_button.h"
#include "screens/plans/round_rules.h"
#include "screens/plans/rounds_actions.h"
#include "screens/plans/rounds_controls.h"
#include "screens/plans/round_preset_sheet.h"
#include "screens/plans/rounds_dialogs.h"
#include "services/plans/plan_apis.h"
#include "ui/components/deferred/lazy_row_column.h"
#include "ui/components/app_empty_state.h"
#include "ui/components/app_pill.h"
#include "ui/components/theme_scope.h"
#include "ui/components/wrap_row_layout.h"
#include "ui/layout/reading_order.h"
#include "ui/plan/plan_controls.h"
#include "ui/layout/retire_widget.h"
#include "util/detached_task.h"
#include "util/queue_durations.h"

#include <QApplication>
#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>

#include <set>
#include <utility>

namespace fc::screens {

using protocol::Ptr;
using protocol::RoundSlot;
using protocol::RoundSlotSource;
using protocol::RoundTemplate;
using L = l10n::AppLocalizations;
using RT = l10n::RoundTexts;

namespace {

// A line in the theme's outline colour, painted: a style sheet of its own would be parsed and
// matched for each editor opened.
class EditorDivider final : public QWidget {
public:
    EditorDivider(Qt::Orientation orientation, QWidget* parent)
        : QWidget(parent)
    {
        // A horizontal line fixes its height and a vertical one its width; the other side is left
        // for the layout to stretch.
        if (orientation == Qt::Horizontal)
            setFixedHeight(1);
        else
            setFixedWidth(1);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // The colour is looked up at each paint, so a repaint after a theme change needs no other
        // update here.
        QPainter painter(this);
        painter.fillRect(rect(), QColor::fromRgba(ui::themeOf(this).colors.outlineVariant));
    }
};

QWidget* divider(Qt::Orientation orientation, QWidget* parent) { return new EditorDivider(orientation, parent); }

// The controls of `scope` that Tab stops at, the scope itself first, in the order they were put in.
void appendTabStops(QWidget* scope, const QWidget* within, QList<QWidget*>& stops)
{
    // A null scope adds nothing, so callers may pass parts that do not exist at the moment, such
    // as the inspector. Visibility is asked relative to `within`, which gives the right answer
    // even while the editor itself is hidden.
    if (!scope || !scope->isVisibleTo(within))
        return;
    if (scope->focusPolicy() & Qt::TabFocus)
        stops.append(scope);
    for (QWidget* child : scope->findChildren<QWidget*>()) {
        // The test is on the Tab bit, not on equality: StrongFocus contains that bit and passes,
        // while ClickFocus does not and is left out.
        if ((child->focusPolicy() & Qt::TabFocus) && child->isVisibleTo(within))
            stops.append(child);
    }
}

} // namespace

// Lays out the column once. The figures, the pills and the note's visibility are filled in later
// by RoundEditorView::syncInspector, which must run before the panel says anything about a round.
RoundInspectorPanel::RoundInspectorPanel(RoundStartControls start, QWidget* parent)
    : QWidget(parent)
    , m_start(start)
{
    setObjectName(QStringLiteral("roundInspector"));
    setFixedWidth(RoundEditorView::kInspectorWidth);
    const ui::AppTheme& theme = ui::themeOf(parent);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);
    auto* heading = new QLabel(RT::roundSetup(), this);
    heading->setTextFormat(Qt::PlainText);
    ui::TextStyle headingStyle = theme.text.titleMedium;
    headingStyle.weight = 700;
    heading->setFont(headingStyle.font());
    column->addWidget(heading);
    m_dances = new ui::PlanStat(RT::statDances(), QString(), this);
    m_total = new ui::PlanStat(RT::statTotalTime(), QString(), this);
    column->addWidget(m_dances);
    column->addWidget(m_total);
    column->addWidget(new ui::PlanSectionDivider(this));
    column->addWidget(room_parts::sectionLabel(RT::defaults(), this));
    // The row starts empty; syncInspector sees that its layout holds nothing and puts the pills
    // in.
    m_pills = new QWidget(this);
    m_pillsLayout = new ui::WrapRowLayout(8, m_pills);
    m_pillsLayout->setLineAlignment(Qt::AlignLeading);
    column->addWidget(m_pills);
    // The stretch takes the spare height, so the buttons and the note sit at the bottom of the
    // panel.
    column->addStretch(1);
    m_addDance = room_parts::glyphButton(RT::addDance(), roundIcons::kAdd, QStringLiteral("outlined"), false, this);
    m_addDance->setObjectName(QStringLiteral("roundInspectorAddDance"));
    column->addWidget(m_addDance);
    // The controls arrive without a parent, so the panel has to adopt them here to own them. The
    // casts give both pointers one type, which the braced list needs.
    for (QWidget* control : {static_cast<QWidget*>(m_start.queue), static_cast<QWidget*>(m_start.startNow)}) {
        control->setParent(this);
        column->addWidget(control);
    }
    m_note = new QLabel(RT::joinRoomToStart(), this);
    m_note->setObjectName(QStringLiteral("roundInspectorNote"));
    m_note->setTextFormat(Qt::PlainText);
    m_note->setWordWrap(true);
    m_note->setFont(theme.text.bodySmall.font());
    m_note->setStyleSheet(QStringLiteral("color: %1;").arg(room_parts::css(theme.colors.onSurfaceVariant)));
    column->addWidget(m_note);
}

// ---- the editor ----

RoundEditorView::RoundEditorView(RoundDanceInputs inputs, Ptr<RoundTemplate> round, bool sidePanelAllowed,
                                 std::optional<PlanFixRequest> fix, QWidget* parent, RoundEditorBuild build)
    : QWidget(parent)
    , m_inputs(inputs)
    , m_round(std::move(round))
    , m_sidePanelAllowed(sidePanelAllowed)
    , m_fix(std::move(fix))
    , m_steps(*this, [this] { syncBody(); }, [this] { m_rowsList->makeRowsInView(); })
{
    // The round's id is read here, so the constructor must be given a round; a null one is
    // tolerated only later, in setInputs.
    setObjectName(QStringLiteral("round-editor-") + QString::fromStdString(m_round->id()));
    // The editor fills its parent's width: the inspector is there from the first build, not added
    // (and the dances measured again) at the first resize.
    if (parent && parent->width() > width())
        resize(parent->width(), parent->height());
    // The pane around the editor reads it in this order too, whenever its parts were rebuilt.
    ui::declareTabOrder(this, [this] { return tabStops(); });
    // The header is not part of this frame: syncHeader makes it and puts it into this layout, and
    // does so again when its controls have to change.
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_layout->addWidget(divider(Qt::Horizontal, this));

    m_body = new QWidget(this);
    m_bodyLayout = new QHBoxLayout(m_body);
    m_bodyLayout->setContentsMargins(0, 0, 0, 0);
    m_bodyLayout->setSpacing(0);
    m_pane = new QWidget(m_body);
    m_pane->setObjectName(QStringLiteral("roundDancesPane"));
    auto* paneColumn = new QVBoxLayout(m_pane);
    paneColumn->setContentsMargins(0, 0, 0, 0);

    // The panel of an empty round is made when the round first has no dances (most never do).
    m_paneColumn = paneColumn;

    m_scroll = new QScrollArea(m_pane);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // Without this the scroll area could take the focus itself, between the header and the rows.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    auto* list = new QWidget(m_scroll);
    list->setAccessibleName(RT::danceList());
    m_rowsLayout = new QVBoxLayout(list);
    m_rowsLayout->setContentsMargins(16, 12, 16, 16);
    m_rowsLayout->setSpacing(8);
    // Only the dances in view (and a view's height around it) have rows: a round of hundreds of
    // dances opens at once.
    m_rowsList = new ui::LazyRowColumn(list);
    m_rowsList->setObjectName(QStringLiteral("roundDanceRows"));
    m_rowsList->setSpacing(8);
    m_rowsLayout->addWidget(m_rowsList);
    m_listAdd = room_parts::glyphButton(RT::addDance(), roundIcons::kAdd, QStringLiteral("outlined"), false, list);
    m_listAdd->setObjectName(QStringLiteral("roundAddDance"));
    m_rowsLayout->addWidget(m_listAdd, 0, Qt::AlignLeft);
    // Keeps a short list at the top of the pane instead of spreading it over the height.
    m_rowsLayout->addStretch(1);
    m_scroll->setWidget(list);
    paneColumn->addWidget(m_scroll);

    // The pane takes the width up to its limit; what is left stays empty before the inspector.
    m_bodyLayout->addWidget(m_pane, 1);
    // Matters only while the pane has a maximum width, that is, beside the inspector; without that
    // limit the pane's stretch of 1 takes all the width.
    m_bodyLayout->addStretch(0);
    m_layout->addWidget(m_body, 1);

    // The coroutine runs detached because a click handler cannot wait for it; addSlot itself ends
    // early when the editor is busy.
    connect(m_listAdd, &QPushButton::clicked, this, [this] { startDetached(addSlot(), QStringLiteral("round add dance")); });
    connect(&m_inputs.plan.room, &StateHolder::changed, this, [this] {
        // Not made yet: the header and the inspector are made from the room as it is then.
        if (!made())
            return;
        // What depends on the room here is whether the round can start and whether the note asks
        // the user to join, so the rows are left alone.
        syncHeader();
        syncInspector();
    });
    // Comes after the frame is complete, since syncBody uses the list, its button and the pane
    // made above. In a staged build the owner calls prepareNext instead, until prepared() is true.
    if (build == RoundEditorBuild::whole)
        m_steps.makeWhole();
    // The view is normally not visible yet, so this just remembers the dance, and showEvent opens
    // it.
    maybeOpenFix();
}

RoundEditorView::~RoundEditorView() = default;

void RoundEditorView::setVisible(bool visible)
{
    // Has to run before the base call: the parts still missing are made while the editor is
    // hidden, so it appears complete.
    m_steps.beforeVisible(visible);
    QWidget::setVisible(visible);
}

void RoundEditorView::setInputs(Ptr<RoundTemplate> round, bool sidePanelAllowed, std::optional<PlanFixRequest> fix)
{
    // A null round drops the whole call, the panel permission and the fix request included, and
    // the editor goes on with what it had.
    if (!round)
        return;
    m_round = std::move(round);
    m_sidePanelAllowed = sidePanelAllowed;
    m_fix = std::move(fix);
    // Not made yet: it is made from this round.
    if (made())
        syncBody();
    // Called on every new set of inputs; the sequence number keeps an unchanged request from
    // opening its sheet again.
    maybeOpenFix();
}

PlanQueueButton* RoundEditorView::queueButton() const
{
    // Before the first sync there is no inspector and the header's controls are null, so callers
    // must expect null.
    return m_inspector ? m_inspector->m_start.queue : m_headerStart.queue;
}

QPushButton* RoundEditorView::startNowButton() const
{
    return m_inspector ? m_inspector->m_start.startNow : m_headerStart.startNow;
}

QList<SlotRow*> RoundEditorView::rows() const
{
    QList<SlotRow*> shown;
    // The cast holds because the `make` callback in syncRows is what fills this list, and it
    // creates nothing but SlotRow.
    for (QWidget* made : m_rowsList->madeRows())
        shown.append(static_cast<SlotRow*>(made));
    return shown;
}

// With the panel allowed, a width of 900 gives the inspector and 899 does not.
bool RoundEditorView::wantsInspector() const { return m_sidePanelAllowed && width() >= kInspectorMinWidth; }

bool RoundEditorView::canStart() const
{
    // Needs a room, at least one entry in the round and no add or start under way.
    // syncStartControls applies the answer, so a change to any of the three must be followed by a
    // sync.
    return m_inputs.plan.room.value() != nullptr && !m_round->slotList().empty() && !m_busy;
}

void RoundEditorView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Not made yet: it is made for the width it has then.
    if (made() && wantsInspector() != inspectorShown())
        syncBody();
}

void RoundEditorView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Picks up a dance that was asked for while the editor was hidden.
    openAskedDanceLater();
}

void RoundEditorView::openAskedDanceLater()
{
    // While hidden the request stays stored, and the next showEvent tries again.
    if (!m_askedDance || !isVisible())
        return;
    // After this frame: the plan list may still be putting the editor in place. The timer ends with
    // the view.
    m_fixTimer = m_inputs.plan.scheduler.singleShot(Millis(0), [this] {
        // The request is taken out before it is opened, because openDance may have to store it
        // again if the editor was hidden in the meantime.
        if (const std::optional<std::string> asked = std::exchange(m_askedDance, std::nullopt))
            openDance(*asked);
    });
}

void RoundEditorView::maybeOpenFix()
{
    // The plan list may hand over the same request with each new round. Sequence 4 received three
    // times opens its dance once; sequence 5 then opens again, even for the same dance. No
    // sequence is remembered at first, so the first request always passes.
    if (!m_fix || m_lastFix == m_fix->sequence)
        return;
    m_lastFix = m_fix->sequence;
    // Once the editor shows; a later request wins.
    m_askedDance = m_fix->slotId;
    openAskedDanceLater();
}

void RoundEditorView::openDance(const std::string& slotId)
{
    // Not on screen: its sheet would open over the editor shown in its place, or over nothing.
    if (!isVisible()) {
        m_askedDance = slotId;
        return;
    }
    // This opening replaces one still waiting; otherwise the timer could open a second sheet after
    // it.
    m_askedDance.reset();
    // An id that matches no dance falls out of the loop, and as the request was cleared above, it
    // is not tried again.
    for (const auto& slot : m_slots) {
        if (slot->id() != slotId)
            continue;
        // The rows keep their own copies of what the sheet changes; this opening has none to update.
        SlotSheetOpener opener{.onChanged = [](SlotRowReport) {}, .onSendFailed = [] {}};
        // The sheet gets the round and dance as they are now, through shared pointers that stay
        // valid if setInputs brings a newer round while it is open.
        startDetached(showSlotSettingsSheet(this, m_inputs, slot->breakAfterMs(), slot->durationMs(), opener, m_round, slot),
                      QStringLiteral("dance settings"));
        return;
    }
}

void RoundEditorView::makePills(QWidget* parent)
{
    // The default break first, then the play time (Tab follows the order they are made in).
    auto* breaks = makeRoundPill(roundDefaultBreakPillLook(*m_round), [this] {
        startDetached(showRoundDefaultBreakDialog(this, m_inputs, m_round), QStringLiteral("default break"));
    }, parent);
    breaks->setObjectName(QStringLiteral("roundBreakPill"));
    auto* fade = makeRoundPill(roundFadePillLook(*m_round), [this] {
        startDetached(showRoundFadeDialog(this, m_inputs, m_round), QStringLiteral("round play time"));
    }, parent);
    fade->setObjectName(QStringLiteral("roundFadePill"));
    // Both are QPointers, so they become null by themselves when a pill is destroyed along with
    // the part that held it. They name the latest pair, wherever it was put.
    m_breakPill = breaks;
    m_fadePill = fade;
}

RoundStartControls RoundEditorView::makeStartControls(QWidget* parent)
{
    RoundStartControls controls;
    // Made without an action; syncStartControls supplies one when the round can start, so each new
    // pair of controls needs that call.
    controls.queue = new PlanQueueButton(m_inputs.plan.room, {}, true, parent);
    controls.queue->setObjectName(QStringLiteral("roundAddToQueue"));
    controls.startNow = room_parts::glyphButton(RT::startNow(), roundIcons::kPlay, QString(), false, parent);
    controls.startNow->setObjectName(QStringLiteral("roundStartNow"));
    connect(controls.startNow, &QPushButton::clicked, this, [this] { startDetached(start(PlanStartMode::now), QStringLiteral("round start")); });
    return controls;
}

void RoundEditorView::syncStartControls(const RoundStartControls& controls)
{
    const bool allowed = canStart();
    if (controls.queue) {
        PlanQueueButton::QueueAction action;
        // When starting is not possible the action stays empty, and passing the empty one on
        // removes an action set earlier.
        if (allowed)
            action = [this](PlanStartMode mode) { startDetached(start(mode), QStringLiteral("round start")); };
        controls.queue->setQueueAction(action);
    }
    if (controls.startNow)
        controls.startNow->setEnabled(allowed);
}

void RoundEditorView::syncHeader()
{
    // The header is rebuilt only when its set of controls or their texts change; a new name or
    // summary is written into the existing one, which keeps its widgets and their focus.
    const bool inRoom = m_inputs.plan.room.value() != nullptr;
    const bool beside = m_inspector != nullptr;
    // With the inspector shown the header has no note, as the panel carries its own.
    std::optional<QString> note;
    if (!beside && !inRoom)
        note = RT::joinRoomToStart();
    QStringList parts{QString::number(beside), note.value_or(QString())};
    if (!beside) {
        for (const RoundPillLook& look : {roundDefaultBreakPillLook(*m_round), roundFadePillLook(*m_round)})
            parts << look.label << QString::number(look.selected);
    }
    // The key holds what forces a rebuild. Without the inspector it has six parts: "0", the note,
    // then label and selected state of each pill. With it there are two, "1" and an empty note, so
    // moving the controls always changes the key. The separator is a control character, which
    // keeps neighbouring labels from running together.
    const QString key = parts.join(QChar(0x1f));
    if (m_header && key == m_headerKey) {
        m_header->setTitle(QString::fromStdString(m_round->name()));
        m_header->setSummary(roundEditorSummary(*m_round));
        syncStartControls(m_headerStart);
        return;
    }
    m_headerKey = key;

    QList<QWidget*> actions;
    // The old pair goes with the old header, so the pointers are dropped first. Beside the
    // inspector they stay null, and syncStartControls then does nothing for the header.
    m_headerStart = {};
    if (!beside) {
        // Made without a parent because the header that is to hold them does not exist yet; it
        // receives them through its actions.
        makePills(nullptr);
        m_headerStart = makeStartControls(nullptr);
        actions << m_breakPill << m_fadePill << m_headerStart.queue << m_headerStart.startNow;
    }
    auto* header = new ui::PlanEditorHeader({.title = QString::fromStdString(m_round->name()),
                                             .onRename = [this](const QString& name) { startDetached(renameTo(name), QStringLiteral("round rename")); },
                                             .summary = roundEditorSummary(*m_round),
                                             .actions = actions,
                                             .note = note},
                                            this);
    header->setObjectName(QStringLiteral("roundEditorHeader"));
    // Needs the old header in m_header, so the member is changed only afterwards.
    ui::replaceInLayout(*m_layout, m_header, header);
    m_header = header;
    syncStartControls(m_headerStart);
}

void RoundEditorView::syncBody()
{
    // The inspector is settled before anything else, since syncHeader looks at m_inspector to
    // decide whether the pills and start controls belong in the header.
    if (wantsInspector() && !m_inspector) {
        m_sideDivider = divider(Qt::Vertical, m_body);
        m_inspector = new RoundInspectorPanel(makeStartControls(nullptr), m_body);
        connect(m_inspector->m_addDance, &QPushButton::clicked, this, [this] { startDetached(addSlot(), QStringLiteral("round add dance")); });
        m_bodyLayout->addWidget(m_sideDivider);
        m_bodyLayout->addWidget(m_inspector);
        // In an editor 1200 wide, the inspector's 300 and the divider's 1 leave 899; the pane
        // takes 760 and 139 stay empty. At 900 the pane gets 599, below its limit.
        m_pane->setMaximumWidth(kPaneMaxWidth);
    } else if (!wantsInspector() && m_inspector) {
        for (QWidget* gone : {static_cast<QWidget*>(m_inspector), m_sideDivider}) {
            m_bodyLayout->removeWidget(gone);
            gone->hide();
            // Hidden at once but deleted when control returns to the event loop, so a handler of
            // one of the panel's own buttons can still be running. The pointers are cleared right
            // below, so later syncs no longer reach the panel.
            gone->deleteLater();
        }
        m_inspector = nullptr;
        m_sideDivider = nullptr;
        m_pane->setMaximumWidth(QWIDGETSIZE_MAX);
    }
    syncHeader();
    // Also points m_addDance at the button now in use, which tabStops and addSlot rely on.
    syncRows();
    syncInspector();
}

QList<QWidget*> RoundEditorView::tabStops() const
{
    QList<QWidget*> stops;
    appendTabStops(m_header, this, stops);
    for (SlotRow* row : rows())
        appendTabStops(row, this, stops);
    appendTabStops(m_addDance, this, stops);
    appendTabStops(m_inspector, this, stops);
    // appendTabStops does not look at the enabled state, so buttons switched off while busy are
    // taken out here; setFocus on them would have no effect.
    stops.removeIf([](QWidget* stop) { return !stop->isEnabled(); });
    return stops;
}

bool RoundEditorView::focusNextPrevChild(bool next)
{
    // Hidden with the focus inside (another editor takes its place): the focus leaves for what is
    // on screen, not for the next of its own controls, hidden with it.
    if (!isVisible())
        return QWidget::focusNextPrevChild(next);
    // The header, rows and inspector are rebuilt at different times, so the order is read from where they are now.
    const QList<QWidget*> stops = tabStops();
    // Gives -1 when the focused widget is not one of the stops, and the base class then decides.
    const qsizetype at = stops.indexOf(QApplication::focusWidget());
    const qsizetype to = at + (next ? 1 : -1);
    // With five stops, Tab on index 4 gives 5 and Shift+Tab on index 0 gives -1. Both are out of
    // range and go to the base class, which lets the focus leave the editor.
    if (at >= 0 && to >= 0 && to < stops.size()) {
        stops[to]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }
    return QWidget::focusNextPrevChild(next);
}

void RoundEditorView::makeEmptyPanel()
{
    // Created without a parent and handed to the empty state through its actions. It must be kept
    // in a member, because syncRows and setBusy switch it on and off.
    m_emptyAdd = room_parts::glyphButton(RT::addDance(), roundIcons::kAdd, QString(), false, nullptr);
    m_emptyAdd->setObjectName(QStringLiteral("roundEmptyAddDance"));
    connect(m_emptyAdd, &QPushButton::clicked, this, [this] { startDetached(addSlot(), QStringLiteral("round add dance")); });
    ui::AppEmptyStateConfig empty;
    empty.icon = roundIcons::kList;
    empty.title = L::plansRoundNoDances();
    empty.message = RT::emptyMessage();
    empty.actions = {m_emptyAdd};
    m_empty = new ui::AppEmptyState(empty, m_pane);
    m_empty->setObjectName(QStringLiteral("roundEmpty"));
    // Above the list, where it stands in place of it.
    m_paneColumn->insertWidget(0, m_empty);
}

void RoundEditorView::syncRows()
{
    const bool empty = m_round->slotList().empty();
    if (empty && !m_empty)
        makeEmptyPanel();
    // Once made, the panel is kept and only hidden, so a round that is emptied again reuses it.
    if (m_empty) {
        m_empty->setVisible(empty);
        m_emptyAdd->setEnabled(!m_busy);
    }
    // The list and the empty panel are never shown together, and m_addDance follows whichever is
    // visible.
    m_scroll->setVisible(!empty);
    m_addDance = empty ? m_emptyAdd : m_listAdd;
    m_listAdd->setEnabled(!m_busy);

    m_slots.clear();
    // Null entries are skipped, so row indexes count real dances: a list of A, null, B gives A
    // index 0 and B index 1. This must be finished before setRows, whose callbacks index into
    // m_slots.
    for (const auto& slot : m_round->slotList())
        if (slot)
            m_slots.push_back(slot);
    // The rows made keep their dance by id; a removed dance's row may still be finishing its own
    // request: it goes when control returns.
    m_rowsList->setRows({.count = int(m_slots.size()),
                         .key = [this](int index) { return QString::fromStdString(m_slots[std::size_t(index)]->id()); },
                         .make = [this](int index) -> QWidget* {
                             // May run long after this sync, when scrolling brings the dance into
                             // view. It therefore reads m_slots at that moment, and m_slots must
                             // keep matching the count last given to setRows.
                             const auto& slot = m_slots[std::size_t(index)];
                             auto* row = new SlotRow(m_inputs, m_round, slot, index, m_rowsList);
                             row->setObjectName(QStringLiteral("slot-") + QString::fromStdString(slot->id()));
                             return row;
                         },
                         .update = [this](QWidget* made, int index) {
                             // A row that already exists gets the new round, dance and position
                             // instead of being replaced, so a dance that moved keeps its widget.
                             static_cast<SlotRow*>(made)->setInputs(m_round, m_slots[std::size_t(index)], index);
                         }});
    // Tried after the rows are set, because the dance added here may have arrived with this round.
    focusAddedDance();
}

void RoundEditorView::syncInspector()
{
    if (!m_inspector)
        return;
    const std::int64_t total = totalRoundMs(*m_round);
    m_inspector->m_dances->setValues(RT::statDances(), QString::number(m_round->slotList().size()));
    // A total of zero or less shows a text instead of a duration.
    m_inspector->m_total->setValues(RT::statTotalTime(), total > 0 ? formatDuration(total) : RT::noTotalTime());
    const RoundPillLook breaks = roundDefaultBreakPillLook(*m_round);
    const RoundPillLook fade = roundFadePillLook(*m_round);
    const QString pillKey = QStringList{breaks.label, QString::number(breaks.selected), fade.label, QString::number(fade.selected)}.join(QChar(0x1f));
    // The pills are remade only when a label or selected state differs, so an unrelated change
    // leaves the focus on them. The count check covers a panel whose row was never filled.
    if (m_inspector->m_pillKey != pillKey || m_inspector->m_pillsLayout->count() == 0) {
        // takeAt hands the layout item to the caller, but the item does not own its widget, so the
        // two are deleted separately. The widget waits for the event loop, as the change may stem
        // from its own click.
        while (QLayoutItem* item = m_inspector->m_pillsLayout->takeAt(0)) {
            if (QWidget* old = item->widget()) {
                old->hide();
                old->deleteLater();
            }
            delete item;
        }
        makePills(m_inspector->m_pills);
        m_inspector->m_pillsLayout->addWidget(m_breakPill);
        m_inspector->m_pillsLayout->addWidget(m_fadePill);
        m_inspector->m_pillKey = pillKey;
    }
    m_inspector->m_addDance->setEnabled(!m_busy);
    syncStartControls(m_inspector->m_start);
    m_inspector->m_note->setVisible(m_inputs.plan.room.value() == nullptr);
}

void RoundEditorView::setBusy(bool busy)
{
    // Set before the syncs below, because canStart reads it to enable or disable the start
    // controls.
    m_busy = busy;
    // The empty panel's button exists only once a round has been empty, while the list's button is
    // there from the constructor on.
    if (m_emptyAdd)
        m_emptyAdd->setEnabled(!busy);
    m_listAdd->setEnabled(!busy);
    if (!made())
        return;
    syncHeader();
    syncInspector();
}

QCoro::Task<> RoundEditorView::addSlot()
{
    // The view can be destroyed during any co_await below, so this pointer is checked after each
    // one before a member is used.
    const QPointer<RoundEditorView> self(this);
    const std::shared_ptr<RoundsApi> api = m_inputs.plan.roundsApi.value();
    if (!api || m_busy)
        co_return;
    const Ptr<RoundSlotSource> none;
    const Ptr<RoundSlotSource> source = co_await showSourcePicker(this, m_inputs.picker, none);
    // The busy flag is not set while the picker is open, so a start or another add may have begun
    // meanwhile; hence the second check. A null source means nothing was chosen, and no request is
    // sent.
    if (!self || !source || m_busy)
        co_return;
    const Ptr<protocol::Library> library = m_inputs.plan.library.value();
    const QString label = roundDanceLabel(*source, library.get(), m_inputs.plan.playlists.list());
    setBusy(true);
    const QString roundId = QString::fromStdString(m_round->id());
    // The ids from before the request are what identify the new dance: with A and B here and A, B
    // and C in the answer, it is C. They are copied because m_round may be replaced during the
    // call.
    std::set<std::string> before;
    for (const auto& slot : m_round->slotList())
        if (slot)
            before.insert(slot->id());
    Ptr<RoundTemplate> answer;
    // Captures locals by reference, which works because they live in this coroutine's frame and
    // the call is awaited here. The shared pointer keeps the API object alive until then.
    const std::function<QCoro::Task<>()> call = [&]() -> QCoro::Task<> { answer = co_await api->addSlot(roundId, label, source); };
    const std::function<QString(const QString&)> lead = &RT::addDanceFailed;
    const bool added = co_await runPlanCall(self.data(), call, lead);
    if (!self)
        co_return;
    // Comes before the focus is moved, since a disabled "Add dance" button could not take it.
    self->setBusy(false);
    // The keyboard goes on from the new dance's row once the round shows it; a refused add leaves
    // it on "Add dance".
    std::optional<std::string> made;
    if (added && answer)
        for (const auto& slot : answer->slotList())
            if (slot && !before.contains(slot->id()))
                made = slot->id();
    if (made) {
        // The answer and the round from the plan list can arrive in either order. If the row is
        // already there it takes the focus now; otherwise the request stays stored and syncRows
        // tries again.
        self->m_focusDance = made;
        self->focusAddedDance();
    } else if (QPushButton* add = self->m_addDance; add && add->isVisible() && add->isEnabled()) {
        add->setFocus(Qt::OtherFocusReason);
    }
}

void RoundEditorView::focusAddedDance()
{
    if (!m_focusDance || !isVisible() || !m_rowsList->isVisible())
        return;
    const int index = m_rowsList->indexOf(QString::fromStdString(*m_focusDance));
    // The request is cleared only once the row has really been focused, so a dance not yet in the
    // list stays waiting. A later add replaces it.
    if (index >= 0 && m_rowsList->focusRow(index))
        m_focusDance.reset();
}

QCoro::Task<> RoundEditorView::start(PlanStartMode mode)
{
    const QPointer<RoundEditorView> self(this);
    if (m_busy)
        co_return;
    // Keeps a second click from launching twice and disables "Add dance" until the launch has
    // ended, whatever its outcome.
    setBusy(true);
    // A Fix in the not-ready dialog opens the failing dance right here.
    const PlanFixCallback fix = [self](const PlanFixTarget& target) {
        // The callback can be called after the editor is gone, so it holds the guarded pointer
        // rather than the view.
        if (self)
            self->openDance(target.slotId);
    };
    // A reference of its own: setInputs may replace m_round during the launch, which goes on with
    // the round it began with.
    const Ptr<RoundTemplate> round = m_round;
    co_await startRound(this, m_inputs.plan, round, mode, fix);
    if (self)
        self->setBusy(false);
}

QCoro::Task<> RoundEditorView::renameTo(QString name)
{
    // Renaming does not set the busy flag, so adding and starting stay possible. The header gets
    // the new name when the plan list hands over the changed round, not from here.
    const QPointer<QWidget> guard(this);
    const std::shared_ptr<RoundsApi> api = m_inputs.plan.roundsApi.value();
    if (!api)
        co_return;
    const QString roundId = QString::fromStdString(m_round->id());
    const std::function<QCoro::Task<>()> call = [&]() -> QCoro::Task<> {
        RoundChanges changes;
        // Only the name is filled in; the other fields of the change stay as default-constructed.
        changes.name = name.toStdString();
        co_await api->updateRound(roundId, std::move(changes));
    };
    const std::function<QString(const QString&)> lead = &RT::renameFailed;
    // Nothing of the view is used after this wait, so the guard is needed only by the call itself.
    co_await runPlanCall(guard, call, lead);
}

} // namespace fc::screens
