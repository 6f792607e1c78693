/*
 * Keeps the pane of one heat in step with its heat, the user's rounds and the room, and turns
 * presses, drops and drags into calls on the heats service. Row indices refer to m_refs, which
 * setHeat replaces together with m_heat. Until the build steps have made m_body, changes are only
 * recorded, and during a drag (m_feedback set) a rebuild is put off by setting m_bodyStale. The
 * operations are coroutines: they copy the ids they need before the first wait, and those that
 * touch the editor afterwards check that it still exists.
 */
#include "screens/plans/heats_editor.h"

#include "l10n/heat_texts.h"
#include "l10n/social_texts.h"
#include "screens/home/room_parts.h"
#include "screens/plans/heat_rules.h"
#include "screens/plans/heats_actions.h"
#include "screens/plans/plan_dialogs.h"
#include "screens/plans/plan_queue_button.h"
#include "screens/plans/rounds_actions.h"
#include "screens/queue/settings/queue_sheet_controls.h"
#include "services/plans/plan_apis.h"
#include "ui/components/deferred/lazy_row_column.h"
#include "ui/plan/plan_controls.h"
#include "ui/layout/retire_widget.h"
#include "util/detached_task.h"

#include <QBoxLayout>
#include <QPushButton>

#include <memory>
#include <set>

namespace fc::screens {

using l10n::HeatTexts;
using l10n::SocialTexts;
using protocol::HeatRoundRef;
using protocol::HeatTemplate;
using protocol::Ptr;
using protocol::PtrList;
using protocol::RoundTemplate;

namespace {

constexpr double kHeatRowExtent = 72;
constexpr double kHeatHandleWidth = 40;

} // namespace


// The heat must not be null, since m_refs is read from it in the initializer list. Members are
// initialized in the order of their declaration, so m_heat has to stay declared before m_refs.
HeatEditorView::HeatEditorView(HeatEditorInputs inputs, Ptr<HeatTemplate> heat, bool wide, PlanFixCallback onFix, QWidget* parent,
                               HeatEditorBuild build)
    : QWidget(parent)
    , m_inputs(inputs)
    , m_heat(std::move(heat))
    , m_refs(orderedRefs(*m_heat))
    , m_wide(wide)
    , m_onFix(std::move(onFix))
    , m_steps(
          *this,
          [this] {
              // For the width it has now.
              m_mode = heatEditorLayout(width(), m_wide);
              rebuildBody();
          },
          [this] {
              if (auto* column = m_shelf ? m_shelf->findChild<ui::LazyRowColumn*>() : nullptr)
                  column->makeRowsInView();
          })
{
    // Set once from the id; setHeat doesn't renew it, which holds because another heat gets
    // another editor.
    setObjectName(QStringLiteral("heat-editor-") + QString::fromStdString(m_heat->id()));
    // The callbacks live in a shared object that can outlast this view, so each checks the weak
    // pointer and does nothing once the editor is gone.
    const QPointer<HeatEditorView> self(this);
    m_cardActions = std::make_shared<HeatCardActions>();
    m_cardActions->add = [self](const std::string& roundId) {
        if (self)
            startDetached(self->addRound(roundId), QStringLiteral("heat add round"));
    };
    m_cardActions->dragStarted = [self](const RoundTemplate& round, QPoint grab, QPoint global) {
        if (self)
            self->shelfDragStarted(round, grab, global);
    };
    m_cardActions->dragMoved = [self](QPoint global) {
        if (self)
            self->shelfDragMoved(global);
    };
    m_cardActions->dragEnded = [self](QPoint global) {
        if (self)
            self->shelfDragEnded(global);
    };
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    // The editor fills its parent's width: the body is built once for it, not again at the first resize.
    if (parent && parent->width() > width())
        resize(parent->width(), parent->height());
    // Read after the resize above: in a parent 1000 wide the layout is chosen for 1000, not for
    // the small default size of a new child widget.
    m_mode = heatEditorLayout(width(), m_wide);
    if (build == HeatEditorBuild::whole)
        m_steps.makeWhole();
    // With `this` as the context, Qt drops the connection together with the editor. The room only
    // affects the start controls, so the body stays as it is.
    connect(&m_inputs.plans.room, &StateHolder::changed, this, [this] {
        if (m_body)
            refreshActions();
    });
    connect(&m_inputs.plans.rounds, &StateHolder::changed, this, [this] {
        // Not made yet: it is made from the rounds as they are then.
        if (!m_body)
            return;
        // A card that holds the pointer must stay until the drag ends.
        if (m_feedback)
            m_bodyStale = true;
        else
            rebuildBody();
    });
}

// The chip of a drag still under way goes with the editor. The pointer is already null if the chip
// was deleted elsewhere, so it isn't deleted twice.
HeatEditorView::~HeatEditorView()
{
    if (m_feedback)
        delete m_feedback.data();
}

void HeatEditorView::setVisible(bool visible)
{
    // Before the base class shows the widget, so that steps still open are made first and no
    // half-built pane appears.
    m_steps.beforeVisible(visible);
    QWidget::setVisible(visible);
}

void HeatEditorView::setHeat(Ptr<HeatTemplate> heat)
{
    if (!heat || heat == m_heat)
        return;
    m_heat = std::move(heat);
    // Renewed before any refresh: the list asks for its rows by index into m_refs, and old entries
    // would show the previous order.
    m_refs = orderedRefs(*m_heat);
    // Not made yet: it is made from this heat.
    if (!m_body)
        return;
    refreshWorkspace();
    refreshStats();
    refreshActions();
    // Last, because the row of a round just added can only be found once the list shows the new
    // heat.
    focusAddedRound();
}

void HeatEditorView::setWide(bool wide)
{
    if (wide == m_wide)
        return;
    m_wide = wide;
    relayout();
}

void HeatEditorView::relayout()
{
    const HeatEditorLayout mode = heatEditorLayout(width(), m_wide);
    // Resizing sends many events, but only a change of layout is worth a rebuild: without the wide
    // flag, going from 800 to 850 stays in the side layout and ends here.
    if (mode == m_mode)
        return;
    // Not made yet: it is made for the width it has then.
    if (!m_body) {
        m_mode = mode;
        return;
    }
    // A card that holds the pointer must stay until the drag ends; the new layout follows then.
    if (m_feedback) {
        // m_mode keeps naming the layout that is actually built, because refreshActions decides by
        // it where the start buttons go.
        m_bodyStale = true;
        return;
    }
    m_mode = mode;
    rebuildBody();
}

void HeatEditorView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    relayout();
}

QList<HeatRoundCard*> HeatEditorView::cards() const
{
    // The cards made so far (those in view and a view's length around it), in the shelf's order.
    QList<HeatRoundCard*> made;
    // The cast below is unchecked: the shelf's column must hold nothing but HeatRoundCard rows.
    if (auto* column = m_shelf ? m_shelf->findChild<ui::LazyRowColumn*>() : nullptr)
        for (QWidget* card : column->madeRows())
            made.append(static_cast<HeatRoundCard*>(card));
    return made;
}

// Rounds without a row widget at the moment are skipped, so a position in the result need not be
// the index in m_refs.
QList<HeatRefRow*> HeatEditorView::rows() const
{
    QList<HeatRefRow*> rows;
    if (!m_list)
        return rows;
    for (int index = 0; index < int(m_refs.size()); ++index)
        if (auto* row = qobject_cast<HeatRefRow*>(m_list->rowWidget(itemKey(index))))
            rows << row;
    return rows;
}

QList<ui::PlanStat*> HeatEditorView::stats() const { return m_stats; }

// Null when the user's rounds don't contain it; callers take that as a deleted round.
Ptr<RoundTemplate> HeatEditorView::roundOf(const HeatRoundRef& ref) const
{
    return findRound(m_inputs.plans.rounds.list(), ref.roundTemplateId());
}

bool HeatEditorView::canStart() const { return m_inputs.plans.room.value() && !m_refs.empty() && !m_starting; }

// Makes the header and both start buttons anew whenever something they show has changed, instead
// of updating them in place.
void HeatEditorView::refreshActions()
{
    const bool inRoom = m_inputs.plans.room.value() != nullptr;
    const bool startable = canStart();
    const bool inspector = m_mode == HeatEditorLayout::inspector;
    const QString summary = heatSummary(*m_heat, m_inputs.plans.rounds.list());
    // Everything the controls depend on, joined by a separator so that neighbouring fields can't
    // run together: "AB" and "C" differ from "A" and "BC".
    const QString key = QStringList{QString::fromStdString(m_heat->name()), summary, QString::number(inRoom), QString::number(startable),
                                    QString::number(inspector)}
                            .join(QChar(0x1f));
    // An equal key leaves the present controls alone. Code that puts a new inspector in place must
    // therefore clear the key or drop m_header, or the new one stays without buttons.
    if (m_header && key == m_actionsKey)
        return;
    m_actionsKey = key;
    // The header and the start controls are made again: the focus goes on from the control that
    // stands in the place of the one that had it.
    m_actionsFocus.leave(m_header, this);
    // The inspector's buttons are outside the header, so they are asked separately, and only until
    // one of them has handed over the focus.
    for (int i = 0; inspector && !m_actionsFocus.waiting() && i < m_inspectorActions->count(); ++i)
        m_actionsFocus.leave(m_inspectorActions->itemAt(i)->widget(), this);

    // Stays an empty function while the heat can't start; the start button is disabled for the
    // same case.
    PlanQueueButton::QueueAction queue;
    if (startable)
        queue = [this](PlanStartMode mode) { startDetached(start(mode), QStringLiteral("heat start")); };
    // Both buttons are made without a parent; the inspector's layout or the header takes them in
    // below.
    auto* queueButton = new PlanQueueButton(m_inputs.plans.room, queue, true);
    queueButton->setObjectName(QStringLiteral("heatAddToQueue"));
    auto* startNow = room_parts::glyphButton(SocialTexts::startNow(), heatIcons::kPlay, QString(), false, nullptr);
    startNow->setObjectName(QStringLiteral("heatStartNow"));
    startNow->setEnabled(startable);
    connect(startNow, &QPushButton::clicked, this, [this] { startDetached(start(PlanStartMode::now), QStringLiteral("heat start")); });
    m_queue = queueButton;
    m_startNow = startNow;

    QList<QWidget*> actions;
    std::optional<QString> note;
    if (inspector) {
        // takeAt hands the layout item to the caller, hence the delete. A click on a start button
        // can lead here through start() and setStarting() while that button is still sending its
        // signal, so the widget is retired and not deleted on the spot.
        while (QLayoutItem* item = m_inspectorActions->takeAt(0)) {
            ui::retireWidget(item->widget());
            delete item;
        }
        m_inspectorActions->addWidget(queueButton);
        m_inspectorActions->addWidget(startNow);
        if (!inRoom) {
            auto* joinNote = sheetNote(SocialTexts::joinRoomToStart(), m_inspector);
            joinNote->setObjectName(QStringLiteral("heatJoinNote"));
            m_inspectorActions->addWidget(joinNote);
        }
    } else {
        actions << queueButton << startNow;
        if (!inRoom)
            note = SocialTexts::joinRoomToStart();
    }
    auto* header = new ui::PlanEditorHeader({.title = QString::fromStdString(m_heat->name()),
                                             .onRename = [this](const QString& name) { startDetached(renameTo(name), QStringLiteral("heat rename")); },
                                             .summary = summary,
                                             .actions = actions,
                                             .note = note},
                                            this);
    header->setObjectName(QStringLiteral("heatEditorHeader"));
    ui::replaceInLayout(*m_layout, m_header, header);
    m_header = header;
    // Children added to a visible parent stay hidden until the layout runs, and a hidden widget
    // doesn't get the keyboard at once.
    if (m_actionsFocus.waiting()) {
        // Now, not on the layouts' next turn.
        for (QWidget* made : {static_cast<QWidget*>(header), static_cast<QWidget*>(queueButton), static_cast<QWidget*>(startNow)})
            made->show();
        m_actionsFocus.arrive(this);
    }
}

void HeatEditorView::setStarting(bool starting)
{
    // canStart reads this flag, so the refresh below disables the start controls and later enables
    // them again.
    m_starting = starting;
    if (m_body)
        refreshActions();
}

// ---- the rows ----

QString HeatEditorView::itemKey(int index) const { return QStringLiteral("heat-ref-") + QString::fromStdString(m_refs[std::size_t(index)]->id()); }

double HeatEditorView::itemExtent(int) const { return kHeatRowExtent; }

// Empty because the rows are real widgets, made by createRowWidget.
void HeatEditorView::paintItem(QPainter&, const QRectF&, int, const QWidget*) const {}

// The full height of the row at its left edge: for a row at y 144 the handle spans x 0 to 40 and y
// 144 to 216.
QRectF HeatEditorView::dragHandleRect(const QRectF& rowRect, int) const { return {rowRect.left(), rowRect.top(), kHeatHandleWidth, rowRect.height()}; }

QString HeatEditorView::itemText(int index) const
{
    const Ptr<RoundTemplate> round = roundOf(*m_refs[std::size_t(index)]);
    // Numbered from 1: index 0 with a round named "Squats" gives "1. Squats".
    return QString::number(index + 1) + QStringLiteral(". ") + (round ? QString::fromStdString(round->name()) : HeatTexts::roundDeleted());
}

QWidget* HeatEditorView::createRowWidget(int index, QWidget* parent)
{
    // The row's callbacks pass the reference itself and not an index, so they still mean the right
    // round after a reorder.
    const QPointer<HeatEditorView> self(this);
    auto* row = new HeatRefRow({.openSettings = [self](const Ptr<HeatRoundRef>& ref) {
                                    if (self)
                                        self->openRefSettings(ref);
                                },
                                .remove = [self](const Ptr<HeatRoundRef>& ref) {
                                    if (self)
                                        startDetached(self->removeRef(ref), QStringLiteral("heat remove round"));
                                }},
                               parent);
    updateRowWidget(row, index);
    return row;
}

void HeatEditorView::updateRowWidget(QWidget* widget, int index)
{
    const Ptr<HeatRoundRef>& ref = m_refs[std::size_t(index)];
    // Unchecked cast: the list's row widgets come from createRowWidget. The round passed on is
    // null when it was deleted.
    static_cast<HeatRefRow*>(widget)->setRef(index, ref, roundOf(*ref));
}

void HeatEditorView::openRefSettings(const Ptr<HeatRoundRef>& ref)
{
    const Ptr<RoundTemplate> round = ref ? roundOf(*ref) : nullptr;
    // A deleted round has no defaults to override, so its row opens no sheet.
    if (!round)
        return;
    startDetached(showRefSettingsDialog(this, m_inputs, m_heat, ref, round), QStringLiteral("heat round settings"));
}

// ---- operations ----

QCoro::Task<> HeatEditorView::start(PlanStartMode mode)
{
    const QPointer<HeatEditorView> self(this);
    // A second press while the first start is still running is dropped.
    if (m_starting)
        co_return;
    setStarting(true);
    // setHeat may replace m_heat during the wait; the copy keeps the start on the heat that was
    // pressed.
    const Ptr<HeatTemplate> heat = m_heat;
    co_await startHeat(this, m_inputs.plans, heat, mode, m_onFix);
    if (self)
        self->setStarting(false);
}

// The id is taken by value, since a reference could dangle once the coroutine has been suspended.
QCoro::Task<> HeatEditorView::addRound(std::string roundId)
{
    const QPointer<HeatEditorView> self(this);
    const std::shared_ptr<HeatsApi> api = m_inputs.plans.heatsApi.value();
    if (!api)
        co_return;
    const QString heatId = QString::fromStdString(m_heat->id());
    const QString round = QString::fromStdString(roundId);
    // The ids before the call tell which reference is new: with a and b before and a, b and c in
    // the answer, c takes the focus.
    std::set<std::string> before;
    for (const auto& ref : m_heat->rounds())
        if (ref)
            before.insert(ref->id());
    Ptr<HeatTemplate> answer;
    const std::function<QCoro::Task<>()> call = [&]() -> QCoro::Task<> { answer = co_await api->addRound(heatId, round); };
    const std::function<QString(const QString&)> lead = &HeatTexts::addFailed;
    const bool added = co_await runPlanCall(self.data(), call, lead);
    if (!self)
        co_return;
    // The keyboard goes on from the new round's row once the heat shows it (the card pressed, a
    // drop or "New round" alike); a refused add leaves it on the round's card.
    std::optional<std::string> made;
    if (added && answer)
        for (const auto& ref : answer->rounds())
            if (ref && !before.contains(ref->id()))
                made = ref->id();
    if (made) {
        // Stored before the attempt, as the answer may come before the list has the row; setHeat
        // then tries again. An answer without a new id ends at the round's card, like a refusal.
        self->m_focusRef = made;
        self->focusAddedRound();
    } else {
        self->focusCard(roundId);
    }
}

void HeatEditorView::focusAddedRound()
{
    if (!m_focusRef || !m_list || !isVisible() || !m_list->isVisible())
        return;
    // The key must have the same form as in itemKey. The request is kept until a row really takes
    // the focus, so a hidden editor doesn't lose it.
    if (m_list->focusRow(QStringLiteral("heat-ref-") + QString::fromStdString(*m_focusRef)))
        m_focusRef.reset();
}

bool HeatEditorView::focusCard(const std::string& roundId)
{
    auto* column = m_shelf ? m_shelf->findChild<ui::LazyRowColumn*>() : nullptr;
    const int index = column ? column->indexOf(QString::fromStdString(roundId)) : -1;
    // Without a column the index is -1, so this test also guards the pointer.
    return index >= 0 && isVisible() && column->focusRow(index);
}

QCoro::Task<> HeatEditorView::newRound()
{
    const QPointer<HeatEditorView> self(this);
    const Ptr<RoundTemplate> made = co_await createBlankRound(this, m_inputs.plans);
    // If the editor closed meanwhile, the round exists but isn't added to the heat.
    if (!self || !made)
        co_return;
    co_await self->addRound(made->id());
}

QCoro::Task<> HeatEditorView::removeRef(Ptr<HeatRoundRef> ref)
{
    const QPointer<QWidget> guard(this);
    const std::shared_ptr<HeatsApi> api = m_inputs.plans.heatsApi.value();
    if (!api || !ref)
        co_return;
    const QString heatId = QString::fromStdString(m_heat->id());
    // The id of the reference, not of the round, so only the pressed entry is removed.
    const QString refId = QString::fromStdString(ref->id());
    const std::function<QCoro::Task<>()> call = [&]() -> QCoro::Task<> { co_await api->removeRound(heatId, refId); };
    const std::function<QString(const QString&)> lead = &HeatTexts::removeFailed;
    co_await runPlanCall(guard, call, lead);
}

QCoro::Task<> HeatEditorView::reorderRef(int from, int to)
{
    const QPointer<QWidget> guard(this);
    const std::shared_ptr<HeatsApi> api = m_inputs.plans.heatsApi.value();
    // Worked out once from the present heat, before any request; empty when the move changes
    // nothing.
    const std::vector<HeatRefPosition> changes = heatReorderChanges(*m_heat, from, to);
    if (!api || changes.empty())
        co_return;
    const QString heatId = QString::fromStdString(m_heat->id());
    const std::function<QCoro::Task<>()> call = [&]() -> QCoro::Task<> {
        // One after the other, each awaited before the next. A call that throws ends the loop,
        // with the earlier positions already sent.
        for (const HeatRefPosition& change : changes) {
            const QString refId = QString::fromStdString(change.refId);
            const double position = change.position;
            co_await api->reorderRound(heatId, refId, position);
        }
    };
    const std::function<QString(const QString&)> lead = &HeatTexts::reorderFailed;
    co_await runPlanCall(guard, call, lead);
}

// Nothing is renamed locally: the header gets the new title when setHeat brings a heat whose name
// changes the key in refreshActions.
QCoro::Task<> HeatEditorView::renameTo(QString name)
{
    const QPointer<QWidget> guard(this);
    const std::shared_ptr<HeatsApi> api = m_inputs.plans.heatsApi.value();
    if (!api)
        co_return;
    const QString heatId = QString::fromStdString(m_heat->id());
    const std::function<QCoro::Task<>()> call = [&]() -> QCoro::Task<> { co_await api->renameHeat(heatId, name); };
    const std::function<QString(const QString&)> lead = &HeatTexts::renameFailed;
    co_await runPlanCall(guard, call, lead);
}

} // namespace fc::screens
