/*
 * Assembles a room's queue panel: a column of header, guidance, queue area and error line, with
 * further slots floating over it. The constructor builds the slots and connects the state holders;
 * after that, changes in room, uploads or width run through updateArea, which works out a plan and
 * stores it in m_area, and placeArea, which turns that plan into geometry and visibility. The list
 * keeps no queue data of its own but asks Delegate, which reads the panel's keys, extents and row
 * plans. Moves made in the list go back out through QueueActions.
 */
#include "screens/queue/queue_panel.h"
#include "screens/queue/queue_panel_area.h"

#include "screens/queue/queue_drop.h"
#include "screens/queue/rows/queue_entry_row.h"
#include "screens/queue/queue_follow.h"
#include "screens/queue/queue_header.h"
#include "screens/queue/queue_workspace.h"

#include "l10n/app_localizations.h"
#include "screens/queue/groups/group_frame_view.h"
#include "screens/queue/groups/social_settings_sheet.h"
#include "services/rest/api_client.h"
#include "ui/components/theme_scope.h"
#include "ui/dragdrop/drop_index_rules.h"
#include "ui/dragdrop/os_drop_widgets.h"
#include "ui/layout/reading_order.h"
#include "ui/overlays/app_sheet.h"
#include "ui/overlays/notices.h"
#include "util/detached_task.h"
#include "util/log.h"

#include <QLabel>
#include <QResizeEvent>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace fc::screens {

using l10n::AppLocalizations;
using protocol::QueueItem;
using protocol::QueueItemKind;

namespace {

// Must match the number of slots the constructor creates: the loops that install and remove event
// filters dereference each slot, so a new one has to be counted here and also made.
constexpr int kSlotCount = 8;
constexpr double kHeaderGap = 8;

// The zero margins and spacing make a slot's size hint that of its content, which placeArea relies
// on when it sizes the floating slots.
QWidget* makeSlot(const char* name, QWidget* parent)
{
    auto* slot = new QWidget(parent);
    slot->setObjectName(QString::fromLatin1(name));
    auto* layout = new QVBoxLayout(slot);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return slot;
}

// Turns a list key back into an entry id: "queue-a1#2" and "queue-a1" both give "a1". A key
// without the prefix loses only its "#" part, and an empty key gives an empty id, which onReorder
// takes as nothing to move.
QString idOfKey(const QString& key)
{
    static const QString prefix = QStringLiteral("queue-");
    QString id = key.startsWith(prefix) ? key.mid(prefix.size()) : key;
    const qsizetype repeat = id.indexOf(QLatin1Char('#')); // a repeated id's later rows
    return repeat >= 0 ? id.left(repeat) : id;
}

} // namespace

// The timeline's rows as the list asks for them: keys, heights (natural × enter/exit value) and row
// widgets made by the panel's row factory.
class QueuePanel::Delegate final : public ui::ReorderableListDelegate {
public:
    explicit Delegate(QueuePanel& panel)
        : m_panel(panel)
    {
    }
    int itemCount() const override { return int(m_panel.m_keys.size()); }
    QString itemKey(int index) const override { return m_panel.m_keys.value(index); }
    // An animated row takes up a share of its height: a natural height of 72 at a transition value
    // of 0.25 gives 18, so the rows below slide instead of jumping. m_extents and m_ids are read
    // with the same index as m_keys and have to stay in step with it.
    double itemExtent(int index) const override
    {
        const double natural = m_panel.m_extents[std::size_t(index)];
        if (natural <= 0 || !m_panel.m_transitions.hasValues())
            return natural;
        return natural * m_panel.m_transitions.value(m_panel.m_ids[index]);
    }
    // Rows are real widgets that draw themselves, so there is nothing to paint here.
    void paintItem(QPainter&, const QRectF&, int, const QWidget*) const override {}
    // The row reports its handle in its own coordinates; shifting by the row's top left gives it
    // in those of `rowRect`. An empty rectangle means the row has no handle, or no widget at the
    // moment.
    QRectF dragHandleRect(const QRectF& rowRect, int index) const override
    {
        auto* row = qobject_cast<QueueRowView*>(m_panel.m_list->rowWidget(itemKey(index)));
        if (!row)
            return {};
        const QRectF handle = row->dragHandleRect();
        return handle.isEmpty() ? QRectF() : handle.translated(rowRect.topLeft());
    }
    void paintProxy(QPainter& painter, const QRectF& rect, int index, double lift, const QWidget* context) const override
    {
        // The factory's own drag picture needs both a paint function and a captured pixmap; with
        // either missing, the base class draws the proxy.
        const QPixmap& picture = m_panel.m_list->proxyPicture();
        if (m_panel.m_factory.paintProxy && !picture.isNull())
            m_panel.m_factory.paintProxy(painter, rect, picture, lift);
        else
            ui::ReorderableListDelegate::paintProxy(painter, rect, index, lift, context);
    }
    QString itemText(int index) const override
    {
        const QueueItem& item = m_panel.m_data->item(index);
        return item.track() ? QString::fromStdString(item.track()->title()) : AppLocalizations::queueBreak();
    }
    QWidget* createRowWidget(int, QWidget* parent) override { return m_panel.m_factory.make(parent); }
    bool reusesRowWidgets() const override { return m_panel.m_rowReuse; }
    void recycleRowWidget(QWidget* widget) override
    {
        if (auto* row = qobject_cast<QueueRowView*>(widget))
            row->forgetRow();
    }
    void updateRowWidget(QWidget* widget, int index) override
    {
        // The row factory can be replaced, so a widget of another type is possible and is passed
        // over.
        if (auto* row = qobject_cast<QueueRowView*>(widget))
            row->setRow(m_panel.rowInput(index));
    }

private:
    QueuePanel& m_panel;
};

// The initializers after m_in read m_in because `services` has been moved from by then; this holds
// only while m_in is declared before those members in the class. The derived holders narrow the
// room and player down to what the panel reacts to: m_positionSec, for instance, maps a count of
// 12345 to 12000, so small steps of the position give the same value.
QueuePanel::QueuePanel(Services services, Fields fields, QWidget* parent)
    : QWidget(parent)
    , m_in(std::move(services))
    , m_fields(std::move(fields))
    , m_factory(queueEntryRowFactory({.scheduler = m_in.actions.scheduler, .animations = m_in.animations}))
    , m_hasMouse(m_in.hasHoverPointer ? m_in.hasHoverPointer() : false)
    , m_transitions(m_in.animations, [this] { return ui::reduceMotionOf(this); })
    , m_activeId(
          [room = &m_in.actions.room]() -> std::optional<std::string> {
              return room->value() ? room->value()->activeItemId() : std::nullopt;
          },
          {&m_in.actions.room})
    , m_joinedIds([room = &m_in.actions.room] { return room->value() ? joinedQueueIds(room->value()->queue()) : QString(); },
                  {&m_in.actions.room})
    , m_positionSec([player = &m_in.player] { return std::int64_t(player->value().position().count() / 1000) * 1000; }, {&m_in.player})
{
    setObjectName(QStringLiteral("queuePanel"));
    // Both must exist before the code below, which connects to the upload status and hands the
    // delegate to the list by reference.
    m_actions = std::make_unique<QueueActions>(m_in.actions);
    m_delegate = std::make_unique<Delegate>(*this);

    // The bookkeeping first (its holders were connected to the room before the panel's rebuild).
    connect(&m_joinedIds, &StateHolder::changed, this, [this] { onQueueIdsChanged(m_joinedIds.value()); });
    // The signal brings no old value, so m_seenActiveId remembers the last id and the follower
    // gets a pair of previous and current. m_following is made further down, hence the check.
    connect(&m_activeId, &StateHolder::changed, this, [this] {
        const std::optional<std::string> previous = std::exchange(m_seenActiveId, m_activeId.value());
        if (m_following)
            m_following->onActiveItemChanged(previous, m_seenActiveId);
        if (m_hooks.onActiveItemChanged)
            m_hooks.onActiveItemChanged(m_activeId.value());
    });
    connect(&m_in.actions.room, &StateHolder::changed, this, &QueuePanel::rebuild);
    connect(&m_positionSec, &StateHolder::changed, this, &QueuePanel::onPositionChanged);
    connect(&m_in.serverUrl, &StateHolder::changed, this, &QueuePanel::rebuild);
    // Delegate::itemExtent multiplies by the transition values, so each animation step only needs
    // the list to ask for the extents again, not a rebuild.
    connect(&m_transitions, &QueueItemTransitions::valuesChanged, this, [this] {
        if (m_list)
            m_list->extentsChanged();
    });
    connect(&m_transitions, &QueueItemTransitions::entered, this, [this](const QString& id) { m_book.entering.remove(id); });
    connect(&m_transitions, &QueueItemTransitions::exited, this, &QueuePanel::onRowExited);
    // Whether an upload is running is one of the inputs to the area plan.
    connect(&m_actions->uploadStatus(), &StateHolder::changed, this, &QueuePanel::updateArea);

    for (int i = 0; i < kSlotCount; ++i)
        m_slots[i] = nullptr;

    // Column: header, gap, guidance, the queue area, the error line.
    m_column = new QWidget;
    auto* column = new QVBoxLayout(m_column);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_slots[int(QueuePanelSlot::header)] = makeSlot("queueHeaderSlot", m_column);
    column->addWidget(m_slots[int(QueuePanelSlot::header)]);
    column->addSpacing(int(kHeaderGap));
    m_slots[int(QueuePanelSlot::guidance)] = makeSlot("queueGuidanceSlot", m_column);
    column->addWidget(m_slots[int(QueuePanelSlot::guidance)]);
    m_areaWidget = new Area(*this, m_column);
    // The stretch gives the queue area all the height the other pieces leave, so hiding the
    // guidance slot makes the area taller.
    column->addWidget(m_areaWidget, 1);
    m_slots[int(QueuePanelSlot::errorLine)] = makeSlot("queueErrorLineSlot", m_column);
    column->addWidget(m_slots[int(QueuePanelSlot::errorLine)]);

    // The list and the slots parented to m_areaWidget are in no layout. placeArea alone gives them
    // their geometry, which is what lets them overlap.
    m_list = new ui::ReorderableList(*m_delegate, m_in.actions.scheduler, m_in.animations, m_areaWidget);
    m_list->setObjectName(QStringLiteral("queueTimeline"));
    m_list->setAccessibleName(AppLocalizations::queueList());
    m_list->setBottomInsetFollowsViewport(true);
    m_list->setOsDropController(&m_drops);
    m_list->setRowGeometryIdOf([](const QString& key) { return idOfKey(key); });
    m_list->setRowGeometryRegistry(&m_geometry);
    ui::SliverReorderableListState& state = m_list->state();
    // The grabbed row is remembered by key because its index can shift if the room's queue changes
    // during the drag.
    state.onReorderStart = [this](int) {
        m_reordering = true;
        m_dragKey = m_list->state().dragKey();
        schedulePinnedHeaderRecompute();
    };
    // A drag that ends without a move leaves m_dragKey set. That does no harm, since onReorder
    // uses the key only while the list reports a drag.
    state.onReorderEnd = [this](int) {
        m_reordering = false;
        schedulePinnedHeaderRecompute();
    };
    state.onReorder = [this](int from, int to) {
        // The moved entry is the one that was grabbed, never whatever stands at its old index now; a
        // move from the keyboard or a screen reader's action grabs nothing and moves the row at
        // `from`, as it stands at once.
        const bool dragged = m_list->state().isDragging() && !m_dragKey.isEmpty();
        // An index past the end gives an empty key, and with it an empty id: with four rows left,
        // a move from index 5 sends nothing and shows no notice.
        const QString key = dragged ? m_dragKey : from < m_delegate->itemCount() ? m_delegate->itemKey(from) : QString();
        const QString id = idOfKey(key);
        m_dragKey.clear();
        // A move that did not go out leaves the rows in the room's order.
        if (!id.isEmpty() && !m_actions->reorder(id.toStdString(), to))
            ui::showRoomChangeNotSaved(this);
    };
    m_slots[int(QueuePanelSlot::emptyView)] = makeSlot("queueEmptySlot", m_areaWidget);
    // The pinned header's shadow lies over the list and under the header; it takes no input.
    m_pinnedShadow = new PinnedGroupShadow(m_areaWidget);
    m_pinnedShadow->hide();
    m_slots[int(QueuePanelSlot::pinnedHeader)] = makeSlot("queuePinnedHeaderSlot", m_areaWidget);
    m_slots[int(QueuePanelSlot::sidePanel)] = makeSlot("queueSidePanelSlot", m_areaWidget);
    m_slots[int(QueuePanelSlot::floatingActions)] = makeSlot("queueFloatingActionsSlot", m_areaWidget);
    // The floating actions stand over the list's bottom: Tab meets them after the rows.
    ui::readLast(m_slots[int(QueuePanelSlot::floatingActions)]);

    // The lambdas read m_fileDrops and m_hooks when they are called, not now; m_fileDrops is
    // created further down. A hook for dropped files replaces the panel's own handling instead of
    // adding to it.
    auto* region = new ui::OsDropRegion(
        &m_drops, [this](QPointF at) { return ui::OsDropHover{m_fileDrops->insertIndexForGlobalY(at.y()), std::nullopt}; },
        [this](const ui::OsDropRelease& release, const QList<DropItem>& files) {
            if (m_hooks.onOsDrop)
                m_hooks.onOsDrop(release, files);
            else
                m_fileDrops->onOsDrop(release, files);
        },
        m_column, this);
    region->setObjectName(QStringLiteral("queueDropRegion"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(region);
    // Parented to the panel and not to the queue area, so the chip floats over the whole column
    // and is placed from the panel's own size.
    m_slots[int(QueuePanelSlot::uploadChip)] = makeSlot("queueUploadChipSlot", this);
    // A piece put into a slot (or changing its size there) places the slots again.
    for (QWidget* slot : m_slots)
        slot->installEventFilter(this);

    // The empty queue says so in a plain title until the onboarding puts its own views there.
    auto* emptyTitle = new QLabel(AppLocalizations::queueEmptyTitle());
    emptyTitle->setObjectName(QStringLiteral("queueEmptyTitle"));
    emptyTitle->setAlignment(Qt::AlignCenter);
    emptyTitle->setFont(ui::themeOf(this).text.titleMedium.font());
    QPalette palette = emptyTitle->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgba(ui::themeOf(this).colors.onSurfaceVariant));
    emptyTitle->setPalette(palette);
    slot(QueuePanelSlot::emptyView)->layout()->addWidget(emptyTitle);

    // The pinned group header: measured after layout whenever the list scrolls, a drop hovers or the
    // panel rebuilds.
    m_pinnedView = new PinnedGroupHeaderView(m_in.animations);
    slot(QueuePanelSlot::pinnedHeader)->layout()->addWidget(m_pinnedView);
    // placeArea reads the header's height and whether it shows anything, so a change in either has
    // to place the slots again.
    connect(m_pinnedView, &PinnedGroupHeaderView::appearanceChanged, this, &QueuePanel::placeArea);
    connect(m_list->verticalScrollBar(), &QScrollBar::valueChanged, this, &QueuePanel::schedulePinnedHeaderRecompute);
    connect(&m_drops, &ui::OsDropController::changed, this, &QueuePanel::schedulePinnedHeaderRecompute);

    // Rows present when the panel opens do not animate in.
    if (m_in.actions.room.value())
        applyQueueIdsChange(m_book, m_joinedIds.value(), std::nullopt, {});

    // Following the playing entry, dropped and picked files, the header and the floating actions.
    m_seenActiveId = m_activeId.value();
    m_following = new QueueFollow(*this);
    // The follow scroll stands a row below the pinned group header, not under it.
    m_following->setPinnedHeaderHeight([this] { return pinnedHeaderHeight(); });
    m_fileDrops = new QueueFileDrops(*this);
    m_header = new QueuePanelHeader(m_fields.workspaceMode);
    setSlotContent(QueuePanelSlot::header, m_header);
    // The detached tasks are not tied to the panel's lifetime. A QPointer turns null when the
    // panel is destroyed, so each callback can test it before use.
    QPointer<QueuePanel> self(this);
    m_timelineActions = new TimelineActions({
        .onResumeFollow = [self] { if (self) self->m_following->resumeFollow(); },
        .onOpenWorkspace = [self] { if (self && self->m_fields.onOpenWorkspace) self->m_fields.onOpenWorkspace(); },
        .onAddBreak = [self](std::optional<std::int64_t> ms, std::optional<protocol::SpacerMode> mode) {
            startDetached(addBreakNext(self, ms, mode), QStringLiteral("add break"));
        },
        .onClear = [self] { startDetached(confirmClearQueue(self), QStringLiteral("clear queue")); },
        .defaultBreakMs = [self]() -> std::int64_t {
            // Without a room, or without queue defaults in it, the default break length is 0.
            const auto room = self ? self->m_in.actions.room.value() : nullptr;
            return room && room->queueDefaults() ? room->queueDefaults()->defaultSpacerMs() : 0;
        },
    });
    setSlotContent(QueuePanelSlot::floatingActions, m_timelineActions);
    // The summary bar and the side panel of the desktop queue workspace.
    if (m_fields.workspaceMode)
        installQueueWorkspace(*this);
    setSlotContent(QueuePanelSlot::uploadChip, new QueueUploadChip(*m_actions, m_in.animations));
    setSlotContent(QueuePanelSlot::errorLine, new QueueUploadErrorLine(*m_actions));
    connect(this, &QueuePanel::areaPlanChanged, this, &QueuePanel::updateTimelineChrome);
    rebuild();
    // Called directly as well, because updateArea emits areaPlanChanged only when the plan differs
    // from the stored one; a first plan equal to the default m_area would otherwise leave the
    // floating actions without inputs.
    updateTimelineChrome();
}

// Hands the plan's flags to the floating actions and the list's fade. It ends in placeArea because
// new inputs can change the size of the actions, which are positioned from their right and bottom
// edges.
void QueuePanel::updateTimelineChrome()
{
    if (!m_timelineActions)
        return;
    m_timelineActions->setInputs({.showFollowPill = m_area.showFollowPill,
                                  .hasActive = m_area.hasActive,
                                  .canClear = m_area.canClear,
                                  .offersAddBreak = m_area.offersAddBreak,
                                  .offersOpenWorkspace = m_area.offersOpenWorkspace});
    setBottomFade(m_list, m_area.showsBottomFade);
    placeArea();
}

// The order matters. Pending removals go out while m_actions can still send them, skipping ids
// already sent. The event filters come off before any slot is emptied, so the teardown does not
// run placeArea. The side panel's content and the list are deleted by hand because the base class
// would delete child widgets only after this class's members are gone.
QueuePanel::~QueuePanel()
{
    // An exit under way still removes its entry: the row going away does not keep it queued.
    for (const QString& id : std::as_const(m_book.exiting))
        if (!m_removalSent.contains(id))
            m_actions->commitRemoval(id.toStdString(), {});
    m_actions->dispose();
    m_in.anchor.detach(this);
    // Pieces in the slots may read the panel's own holders (the side panel its position): they go
    // while those are still here.
    for (QWidget* slot : m_slots)
        slot->removeEventFilter(this);
    QLayout* side = slot(QueuePanelSlot::sidePanel)->layout();
    while (QLayoutItem* item = side->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // The list's rows read the panel: they go first.
    delete m_list;
    // placeArea and updateArea return at once on a null list, which covers any call that still
    // arrives during teardown.
    m_list = nullptr;
}

QWidget* QueuePanel::slot(QueuePanelSlot slot) const { return m_slots[int(slot)]; }

// The slot takes ownership of `content` and deletes what it held before, so pointers to the old
// piece become invalid here. Passing the widget that is already in the slot would delete it before
// adding it again. Null just empties the slot.
void QueuePanel::setSlotContent(QueuePanelSlot which, QWidget* content)
{
    QLayout* layout = slot(which)->layout();
    // takeAt hands over only the layout item; the widget it refers to has to be deleted
    // separately.
    while (QLayoutItem* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (content)
        layout->addWidget(content);
    placeArea();
}

// Replaces the whole set: a hook left empty in the new one is switched off.
void QueuePanel::setHooks(Hooks hooks)
{
    m_hooks = std::move(hooks);
    rebuild();
}

void QueuePanel::setRowFactory(QueueRowFactory factory)
{
    m_factory = std::move(factory);
    // New widgets for every row: the list drops the old ones when it next lays out without them.
    m_keys.clear();
    // With the keys gone, itemCount is 0, so the reload sees an empty list until rebuild fills it
    // again.
    m_keysOf.clear();
    m_list->reload();
    // Spare widgets came from the old factory and must not be handed out for new rows.
    m_list->dropSpareRowWidgets();
    rebuild();
}

void QueuePanel::setRowReuse(bool on)
{
    m_rowReuse = on;
    if (!on)
        m_list->dropSpareRowWidgets();
}

void QueuePanel::setFollow(bool follow)
{
    if (m_follow == follow)
        return;
    m_follow = follow;
    updateArea();
}

// The pointer goes into m_plans, so it is good only until the plans are next computed; don't store
// it. An index out of range gives null.
const QueueRowPlan* QueuePanel::rowPlan(int index) const
{
    return index >= 0 && index < int(m_plans.size()) ? &m_plans[std::size_t(index)] : nullptr;
}

// Collects the inputs, plans the area and applies the result. A different row layout also needs
// new row plans and a list reload, while any other change only moves or hides pieces. The signal
// goes out last, when m_area and the geometry are already up to date, and only for a plan that
// really changed.
void QueuePanel::updateArea()
{
    if (!m_areaWidget || !m_list)
        return;
    QueueAreaInputs in;
    in.workspaceMode = m_fields.workspaceMode;
    in.hasOpenWorkspace = bool(m_fields.onOpenWorkspace);
    in.width = m_areaWidget->width();
    in.queueLength = m_data ? m_data->size() : 0;
    in.uploading = m_actions->uploadStatus().value().uploading;
    in.follow = m_follow;
    // Without queue data the length is 0 and the active index is -1, meaning no active entry.
    in.activeIndex = m_data ? m_data->activeIndex() : -1;
    in.hasMouse = m_hasMouse;
    const QueueAreaPlan plan = planQueueArea(in);
    const bool layoutChanged = plan.rowLayout != m_area.rowLayout;
    const bool changed = plan != m_area;
    m_area = plan;
    if (layoutChanged && m_data) {
        computePlans();
        m_list->reload();
    }
    placeArea();
    if (changed)
        emit areaPlanChanged();
}

// Applies m_area to the widgets without changing the plan, so it can be called whenever a size or
// a slot's content changes. It returns early once the destructor has cleared m_list.
void QueuePanel::placeArea()
{
    if (!m_list)
        return; // going away
    const QRect area = m_areaWidget->rect();
    const bool hasRoom = m_in.actions.room.value() != nullptr;
    const int side = int(m_area.sidePanelWidth);
    // The side panel and the gap come off the list's width only when there is a side panel. In an
    // area 1000 wide, a 300 wide panel leaves 700 minus the gap; a narrow area stops at 0 instead
    // of going negative.
    const int listWidth = side > 0 ? area.width() - side - int(kSidePanelGap) : area.width();
    const QRect listRect(0, 0, std::max(0, listWidth), area.height());
    m_list->setGeometry(listRect);
    // The list and the empty view share one rectangle and are never visible together. Without a
    // room both are hidden, so a missing room does not look like an empty queue.
    m_list->setVisible(hasRoom && m_area.showsList);
    QWidget* empty = slot(QueuePanelSlot::emptyView);
    empty->setGeometry(listRect);
    empty->setVisible(hasRoom && !m_area.showsList);
    QWidget* sidePanel = slot(QueuePanelSlot::sidePanel);
    sidePanel->setVisible(side > 0);
    if (side > 0)
        sidePanel->setGeometry(area.width() - side, 0, side, area.height());
    // The pinned header: its box moved by the push offset (up when negative), the shadow under it.
    QWidget* pinned = slot(QueuePanelSlot::pinnedHeader);
    // The slot may hold another widget put there through setSlotContent. m_pinnedView is used only
    // while it is the slot's single content; otherwise the height comes from the size hint and
    // there is no push offset.
    const bool ownHeader = pinned->layout()->count() == 1 && pinned->layout()->itemAt(0)->widget() == m_pinnedView;
    const double headerHeight = ownHeader ? m_pinnedView->headerHeight() : std::max(0, pinned->sizeHint().height());
    const double push = ownHeader && m_pinned ? m_pinned->pushOffset : 0;
    const bool showsPinned = hasRoom && m_area.showsList && (ownHeader ? m_pinnedView->showsAnything() : pinned->layout()->count() > 0);
    // Rounding outwards to whole pixels keeps the header from being cut: a push of -12.4 and a
    // height of 40.2 give a top of -13 and a height of 41.
    const QRectF box(0, std::floor(push), listRect.width(), std::ceil(headerHeight));
    pinned->setGeometry(box.toAlignedRect());
    pinned->setVisible(showsPinned);
    m_pinnedShadow->setBox(showsPinned && ownHeader ? box : QRectF());
    // The order of the raise calls sets the stacking: shadow, then pinned header, then floating
    // actions on top.
    m_pinnedShadow->raise();
    pinned->raise();
    QWidget* actions = slot(QueuePanelSlot::floatingActions);
    // A slot without a valid size hint reports -1; this lifts it to 0.
    const QSize hint = actions->sizeHint().expandedTo(QSize(0, 0));
    // QRect::right() is one less than the true edge, hence the + 1. For a list 600 wide, a right
    // margin of 16 and actions 120 wide, the left edge is 599 + 1 - 16 - 120 = 464.
    actions->setGeometry(listRect.right() + 1 - int(m_area.actionsRight) - hint.width(),
                         listRect.bottom() + 1 - int(m_area.actionsBottom) - hint.height(), hint.width(), hint.height());
    actions->setVisible(hasRoom && actions->layout()->count() > 0);
    actions->raise();
    slot(QueuePanelSlot::guidance)->setVisible(m_area.showsGuidance && slot(QueuePanelSlot::guidance)->layout()->count() > 0);
    QWidget* chip = slot(QueuePanelSlot::uploadChip);
    const QSize chipHint = chip->sizeHint();
    // The chip's own picture keeps 6 px at its right and 8 px at its bottom for its shadow, so the
    // chip stands 8 px from the panel's right and bottom edges.
    chip->setGeometry(width() - chipHint.width() - 2, height() - chipHint.height(), chipHint.width(), chipHint.height());
    chip->setVisible(chip->layout()->count() > 0);
    chip->raise();
}

// Qt sends a slot a LayoutRequest when its content is added or changes its size hint. The floating
// slots have no parent layout to react to that, so the panel does. The event is passed on, and the
// slot's own layout still handles it.
bool QueuePanel::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::LayoutRequest && m_areaWidget)
        placeArea();
    return QWidget::eventFilter(watched, event);
}

// The upload chip is placed from the panel's own width and height, so it has to follow each
// resize.
void QueuePanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeArea();
}

void QueuePanel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_in.anchor.attach(this);
}

// The anchor holds the panel only while it is shown. The destructor detaches as well, because a
// hide event during QWidget's destruction no longer reaches this override.
void QueuePanel::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_in.anchor.detach(this);
}

} // namespace fc::screens
