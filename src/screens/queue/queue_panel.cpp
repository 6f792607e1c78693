#include "screens/queue/queue_panel.h"

#include "screens/queue/queue_drop.h"
#include "screens/queue/queue_follow.h"
#include "screens/queue/queue_header.h"
#include "screens/queue/queue_workspace.h"
#include "util/detached_task.h"

#include "l10n/app_localizations.h"
#include "screens/queue/group_frame_view.h"
#include "screens/queue/social_settings_sheet.h"
#include "services/rest/api_client.h"
#include "ui/components/theme_scope.h"
#include "ui/dragdrop/drop_index_rules.h"
#include "ui/dragdrop/os_drop_widgets.h"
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

constexpr int kSlotCount = 8;
constexpr double kHeaderGap = 8;

QWidget* makeSlot(const char* name, QWidget* parent)
{
    auto* slot = new QWidget(parent);
    slot->setObjectName(QString::fromLatin1(name));
    auto* layout = new QVBoxLayout(slot);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return slot;
}

QString idOfKey(const QString& key)
{
    static const QString prefix = QStringLiteral("queue-");
    QString id = key.startsWith(prefix) ? key.mid(prefix.size()) : key;
    const qsizetype repeat = id.indexOf(QLatin1Char('#')); // a repeated id's later rows
    return repeat >= 0 ? id.left(repeat) : id;
}

// Takes a whole group out, asking first when 2 or more of its songs are still to play; the answer
// counts only while the panel is still there.
QCoro::Task<> removeGroupTask(QPointer<QueuePanel> panel, GroupKind kind, std::string id)
{
    const std::optional<int> unplayed = panel->actions().unplayedSongsIn(groupMembership(kind, id));
    if (!unplayed)
        co_return; // no room
    if (groupRemovalAsks(*unplayed)) {
        const bool confirmed = co_await ui::confirmAppAlert(panel, groupRemovalTitle(kind), groupRemovalMessage(kind, *unplayed),
                                                            AppLocalizations::cancelButton(), AppLocalizations::queueRemove(),
                                                            ui::AlertAction::Style::destructive);
        if (!confirmed || !panel)
            co_return;
    }
    bool sent = false;
    switch (kind) {
    case GroupKind::round: sent = panel->actions().removeRound(id); break;
    case GroupKind::heat: sent = panel->actions().removeHeat(id); break;
    case GroupKind::social: sent = panel->actions().removeSocial(id); break;
    }
    if (!sent)
        ui::showRoomChangeNotSaved(panel);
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
    double itemExtent(int index) const override
    {
        const double natural = m_panel.m_extents[std::size_t(index)];
        if (natural <= 0 || !m_panel.m_transitions.hasValues())
            return natural;
        return natural * m_panel.m_transitions.value(m_panel.m_ids[index]);
    }
    void paintItem(QPainter&, const QRectF&, int, const QWidget*) const override {}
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
    void updateRowWidget(QWidget* widget, int index) override
    {
        if (auto* row = qobject_cast<QueueRowView*>(widget))
            row->setRow(m_panel.rowInput(index));
    }

private:
    QueuePanel& m_panel;
};

// The queue area: the timeline (or the empty views), the pinned header over its top, the floating
// actions over its bottom-right corner and the side panel beside it.
class QueuePanel::Area final : public QWidget {
public:
    Area(QueuePanel& panel, QWidget* parent)
        : QWidget(parent)
        , m_panel(panel)
    {
    }

protected:
    void resizeEvent(QResizeEvent*) override
    {
        m_panel.updateArea();
        m_panel.schedulePinnedHeaderRecompute();
    }

private:
    QueuePanel& m_panel;
};

QueuePanel::QueuePanel(Services services, Fields fields, QWidget* parent)
    : QWidget(parent)
    , m_in(std::move(services))
    , m_fields(std::move(fields))
    , m_factory(plainQueueRowFactory())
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
    m_actions = std::make_unique<QueueActions>(m_in.actions);
    m_delegate = std::make_unique<Delegate>(*this);

    // The bookkeeping first (its holders were connected to the room before the panel's rebuild).
    connect(&m_joinedIds, &StateHolder::changed, this, [this] { onQueueIdsChanged(m_joinedIds.value()); });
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
    connect(&m_transitions, &QueueItemTransitions::valuesChanged, this, [this] {
        if (m_list)
            m_list->extentsChanged();
    });
    connect(&m_transitions, &QueueItemTransitions::entered, this, [this](const QString& id) { m_book.entering.remove(id); });
    connect(&m_transitions, &QueueItemTransitions::exited, this, &QueuePanel::onRowExited);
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
    column->addWidget(m_areaWidget, 1);
    m_slots[int(QueuePanelSlot::errorLine)] = makeSlot("queueErrorLineSlot", m_column);
    column->addWidget(m_slots[int(QueuePanelSlot::errorLine)]);

    m_list = new ui::ReorderableList(*m_delegate, m_in.actions.scheduler, m_in.animations, m_areaWidget);
    m_list->setObjectName(QStringLiteral("queueTimeline"));
    m_list->setAccessibleName(AppLocalizations::queueList());
    m_list->setBottomInsetFollowsViewport(true);
    m_list->setOsDropController(&m_drops);
    m_list->setRowGeometryIdOf([](const QString& key) { return idOfKey(key); });
    m_list->setRowGeometryRegistry(&m_geometry);
    ui::SliverReorderableListState& state = m_list->state();
    state.onReorderStart = [this](int) {
        m_reordering = true;
        m_dragKey = m_list->state().dragKey();
        schedulePinnedHeaderRecompute();
    };
    state.onReorderEnd = [this](int) {
        m_reordering = false;
        schedulePinnedHeaderRecompute();
    };
    state.onReorder = [this](int, int to) {
        // The moved entry is the one that was grabbed, never whatever stands at its old index now.
        const QString id = idOfKey(m_dragKey);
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
    m_slots[int(QueuePanelSlot::uploadChip)] = makeSlot("queueUploadChipSlot", this);
    // A piece put into a slot (or changing its size there) places the slots again.
    for (QWidget* slot : m_slots)
        slot->installEventFilter(this);

    // Until the empty queue's views are built, a plain title stands in for them.
    auto* standIn = new QLabel(AppLocalizations::queueEmptyTitle());
    standIn->setObjectName(QStringLiteral("queueEmptyStandIn"));
    standIn->setAlignment(Qt::AlignCenter);
    standIn->setFont(ui::themeOf(this).text.titleMedium.font());
    QPalette palette = standIn->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgba(ui::themeOf(this).colors.onSurfaceVariant));
    standIn->setPalette(palette);
    slot(QueuePanelSlot::emptyView)->layout()->addWidget(standIn);

    // The pinned group header: measured after layout whenever the list scrolls, a drop hovers or the
    // panel rebuilds.
    m_pinnedView = new PinnedGroupHeaderView(m_in.animations);
    slot(QueuePanelSlot::pinnedHeader)->layout()->addWidget(m_pinnedView);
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
    QPointer<QueuePanel> self(this);
    m_timelineActions = new TimelineActions({
        .onResumeFollow = [self] { if (self) self->m_following->resumeFollow(); },
        .onOpenWorkspace = [self] { if (self && self->m_fields.onOpenWorkspace) self->m_fields.onOpenWorkspace(); },
        .onAddBreak = [self](std::optional<std::int64_t> ms, std::optional<protocol::SpacerMode> mode) {
            startDetached(addBreakNext(self, ms, mode), QStringLiteral("add break"));
        },
        .onClear = [self] { startDetached(confirmClearQueue(self), QStringLiteral("clear queue")); },
        .defaultBreakMs = [self]() -> std::int64_t {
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
    updateTimelineChrome();
}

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
    m_list = nullptr;
}

QWidget* QueuePanel::slot(QueuePanelSlot slot) const { return m_slots[int(slot)]; }

void QueuePanel::setSlotContent(QueuePanelSlot which, QWidget* content)
{
    QLayout* layout = slot(which)->layout();
    while (QLayoutItem* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (content)
        layout->addWidget(content);
    placeArea();
}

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
    m_keysOf.clear();
    m_list->reload();
    rebuild();
}

void QueuePanel::setFollow(bool follow)
{
    if (m_follow == follow)
        return;
    m_follow = follow;
    updateArea();
}

const QueueRowPlan* QueuePanel::rowPlan(int index) const
{
    return index >= 0 && index < int(m_plans.size()) ? &m_plans[std::size_t(index)] : nullptr;
}

void QueuePanel::toggleCollapsed(GroupKind kind, const std::string& id)
{
    std::set<std::string>& set = kind == GroupKind::round ? m_collapsed.rounds : kind == GroupKind::heat ? m_collapsed.heats : m_collapsed.socials;
    if (!set.erase(id))
        set.insert(id);
    rebuild();
}

void QueuePanel::removeGroup(GroupKind kind, const std::string& id)
{
    startDetached(removeGroupTask(QPointer<QueuePanel>(this), kind, id), QStringLiteral("queue group removal"));
}

void QueuePanel::reshuffleRound(const std::string& roundInstanceId)
{
    if (!m_in.actions.commands.reshuffleRound(roundInstanceId))
        ui::showRoomChangeNotSaved(this);
}

void QueuePanel::openSocialOptions(const std::string& socialInstanceId)
{
    startDetached(showSocialSettingsSheet(this, m_in.actions.room, m_in.actions.commands, socialInstanceId),
                  QStringLiteral("social stop sheet"));
}

void QueuePanel::onGroupAction(GroupKind kind, const std::string& id, GroupHeaderActionKind action)
{
    switch (action) {
    case GroupHeaderActionKind::reshuffle: reshuffleRound(id); break;
    case GroupHeaderActionKind::settings:
        if (m_hooks.openRoundSettings)
            m_hooks.openRoundSettings(id);
        break;
    case GroupHeaderActionKind::options: openSocialOptions(id); break;
    case GroupHeaderActionKind::remove: removeGroup(kind, id); break;
    }
}

// ---- the pinned group header ----------------------------------------------------------------------

double QueuePanel::textScale() const { return ui::textScaleOf(this); }

double QueuePanel::pinnedHeaderHeight() const { return screens::pinnedHeaderHeight(ui::themeOf(this).text, textScale()); }

void QueuePanel::schedulePinnedHeaderRecompute()
{
    if (m_pinnedRecomputeScheduled)
        return;
    m_pinnedRecomputeScheduled = true;
    // After the events of this turn: however many scrolls and rebuilds it brings, the rows are
    // measured once, laid out.
    QMetaObject::invokeMethod(
        this,
        [self = QPointer<QueuePanel>(this)] {
            if (!self)
                return;
            self->m_pinnedRecomputeScheduled = false;
            self->recomputePinnedGroupHeader();
        },
        Qt::QueuedConnection);
}

void QueuePanel::recomputePinnedGroupHeader()
{
    if (!m_list || !m_data)
        return;
    const auto& room = m_in.actions.room.value();
    PinnedResolveInputs in;
    in.queue = room ? &room->queue() : nullptr;
    in.activeItemId = room ? room->activeItemId() : std::nullopt;
    in.collapsed = &m_collapsed;
    in.reordering = m_reordering;
    in.dropHoverHasInsertIndex = m_drops.hover().insertIndex.has_value();
    if (m_areaWidget->isVisible() && m_areaWidget->height() > 0 && m_list->isVisible())
        in.referenceLine = m_areaWidget->mapTo(window(), QPoint(0, 0)).y();
    in.headerHeight = pinnedHeaderHeight();
    // The rows are those of the last build, which is the room read here (the panel rebuilds on
    // every room change before it measures).
    const bool sameQueue = room && m_data->room() == room && int(m_ids.size()) == m_data->size();
    if (!sameQueue)
        in.queue = nullptr;
    in.rowRect = [this](int index) { return m_geometry.rectFor(m_ids[index]); };
    const std::optional<PinnedGroup> next = resolvePinnedGroup(in);
    if (!screens::pinnedGroupChanged(m_pinned, next))
        return;
    m_pinned = next;
    ++m_pinnedChanges;
    refreshPinnedHeader();
    emit pinnedGroupChanged();
}

void QueuePanel::refreshPinnedHeader()
{
    if (!m_pinnedView)
        return;
    m_pinnedView->setHeaderHeight(pinnedHeaderHeight(), textScale());
    // Sized before it is shown, so a header appearing can be pictured for its fade.
    m_pinnedView->resize(m_list->width(), int(std::ceil(m_pinnedView->headerHeight())));
    std::optional<PinnedHeaderContent> content;
    if (m_pinned && m_data)
        content = pinnedHeaderContent(*m_data, m_pinned->kind, m_pinned->id.toStdString(), m_positionSec.value());
    if (content && !m_hooks.openRoundSettings)
        std::erase_if(content->header.actions, [](const GroupHeaderActionSpec& a) { return a.kind == GroupHeaderActionKind::settings; });
    GroupHeaderHandlers handlers;
    if (m_pinned) {
        QPointer<QueuePanel> self(this);
        const GroupKind kind = m_pinned->kind;
        const std::string id = m_pinned->id.toStdString();
        handlers.onToggle = [self, kind, id] {
            if (self)
                self->toggleCollapsed(kind, id);
        };
        handlers.onAction = [self, kind, id](GroupHeaderActionKind action) {
            if (self)
                self->onGroupAction(kind, id, action);
        };
    }
    m_pinnedView->showGroup(content ? m_pinned : std::nullopt, content, std::move(handlers));
    placeArea();
}

void QueuePanel::rebuild()
{
    const protocol::Ptr<protocol::Room> room = m_in.actions.room.value();
    const auto& user = m_in.actions.connection.value().user();
    m_data = std::make_shared<const QueueTimelineData>(room, wsUrlToHttpBase(m_in.serverUrl.value()),
                                                       user ? std::optional<std::string>(user->id()) : std::nullopt);
    computePlans();
    m_list->reload();
    updateArea();
    if (m_pinned)
        refreshPinnedHeader(); // the texts of the group pinned now
    schedulePinnedHeaderRecompute();
}

void QueuePanel::computePlans()
{
    const int n = m_data->size();
    m_plans.clear();
    m_plans.reserve(std::size_t(n));
    m_extents.assign(std::size_t(n), 0.0);
    // The keys change only with the ids (most room states change something else).
    const QString joined = m_joinedIds.value();
    const bool sameIds = m_keysOf == joined && m_keys.size() == n;
    if (!sameIds) {
        m_keys.clear();
        m_keys.reserve(n);
        m_ids.clear();
        m_ids.reserve(n);
        QSet<QString> seen;
        seen.reserve(n);
        for (int i = 0; i < n; ++i) {
            m_ids << QString::fromStdString(m_data->item(i).id());
            // A repeated id (which the server never sends) still gets a key of its own.
            QString key = QStringLiteral("queue-") + m_ids.back();
            if (seen.contains(key))
                key += QStringLiteral("#%1").arg(i);
            seen.insert(key);
            m_keys << key;
        }
        m_keysOf = joined;
    }
    const QueueAreaPlan area = m_area;
    for (int i = 0; i < n; ++i) {
        m_plans.push_back(planQueueRow(*m_data, i, m_collapsed, m_positionSec.value()));
        m_extents[std::size_t(i)] = m_factory.extent(m_plans.back(), m_data->item(i), area.rowLayout);
    }
}

QueueRowInput QueuePanel::rowInput(int index) const
{
    QueueRowInput input;
    input.index = index;
    input.item = m_data->queue()[std::size_t(index)];
    input.plan = m_plans[std::size_t(index)];
    input.layout = m_area.rowLayout;
    input.serverBase = m_data->serverBase();
    const QString id = QString::fromStdString(input.item->id());
    input.transition = m_transitions.value(id);
    QPointer<QueuePanel> self(const_cast<QueuePanel*>(this));
    const protocol::Ptr<QueueItem> item = input.item;
    // Each action holds the entry on its own stack: an action rebuilds the rows (play next moves the
    // entry at once), which drops this very function and the entry it captured while it still runs.
    input.actions.onStartHere = [self, item] {
        const protocol::Ptr<QueueItem> held = item;
        if (QueuePanel* panel = self.data())
            panel->startHere(*held);
    };
    input.actions.onRemove = [self, item] {
        const protocol::Ptr<QueueItem> held = item;
        if (QueuePanel* panel = self.data())
            panel->removeItem(*held);
    };
    if (input.plan.offersPlayNext)
        input.actions.onPlayNext = [self, item] {
            const protocol::Ptr<QueueItem> held = item;
            if (QueuePanel* panel = self.data())
                panel->playNext(*held);
        };
    if (input.plan.offersReroll)
        input.actions.onReroll = [self, item] {
            const protocol::Ptr<QueueItem> held = item;
            if (QueuePanel* panel = self.data())
                panel->reroll(*held);
        };
    // A round's settings button only where its sheet can open.
    if (!m_hooks.openRoundSettings)
        for (GroupFramePlan& frame : input.plan.frames)
            frame.offersSettings = false;
    input.actions.onToggleGroup = [self](GroupKind kind, const std::string& groupId) {
        if (QueuePanel* panel = self.data())
            panel->toggleCollapsed(kind, groupId);
    };
    input.actions.onGroupAction = [self](GroupKind kind, const std::string& groupId, GroupHeaderActionKind action) {
        if (QueuePanel* panel = self.data())
            panel->onGroupAction(kind, groupId, action);
    };
    input.defaults = m_data->room() ? m_data->room()->queueDefaults() : nullptr;
    // A song's settings and a break's are different sheets: a row never opens the other kind's.
    if (item->kind() == QueueItemKind::spacer) {
        if (m_hooks.editBreak)
            input.actions.onEditSettings = [self, item] {
                const protocol::Ptr<QueueItem> held = item;
                if (QueuePanel* panel = self.data(); panel && panel->m_hooks.editBreak)
                    panel->m_hooks.editBreak(*held);
            };
    } else if (m_hooks.editSettings) {
        input.actions.onEditSettings = [self, item] {
            const protocol::Ptr<QueueItem> held = item;
            if (QueuePanel* panel = self.data(); panel && panel->m_hooks.editSettings)
                panel->m_hooks.editSettings(*held);
        };
    }
    return input;
}

void QueuePanel::onQueueIdsChanged(const QString& next)
{
    m_reordering = false;
    std::optional<PendingDropView> pending;
    if (const auto drop = m_drops.pending())
        pending = PendingDropView{drop->insertIndex() + drop->consumed(), drop->remaining()};
    QSet<QString> own;
    const auto& user = m_in.actions.connection.value().user();
    if (user && m_in.actions.room.value())
        for (const auto& item : m_in.actions.room.value()->queue())
            if (item->addedByUserId() == user->id())
                own.insert(QString::fromStdString(item->id()));
    const QueueIdsChange change = applyQueueIdsChange(m_book, next, pending, own);
    if (change.arrivals > 0)
        m_drops.consumeArrivals(change.arrivals);
    for (const QString& id : change.gone) {
        m_transitions.forget(id);
        m_removalSent.remove(id);
    }
    for (const QString& id : change.entered)
        m_transitions.enter(id);
}

void QueuePanel::onPositionChanged()
{
    if (!m_data)
        return;
    bool any = false;
    for (std::size_t i = 0; i < m_plans.size(); ++i) {
        if (!m_plans[i].watchesPosition)
            continue;
        m_plans[i] = planQueueRow(*m_data, int(i), m_collapsed, m_positionSec.value());
        any = true;
    }
    if (any)
        m_list->extentsChanged(); // lays the rows in view out again with their new plans
    if (m_pinned)
        refreshPinnedHeader(); // its time and progress
}

void QueuePanel::startHere(const QueueItem& item)
{
    // Asked first: the selection shows the chosen entry at once, which a command that cannot go
    // out must not do.
    if (!m_in.actions.commands.sendsRoomCommands()) {
        ui::showRoomChangeNotSaved(this);
        return;
    }
    setFollow(true);
    m_in.actions.commands.selectQueueItem(item.id());
}

bool QueuePanel::playNext(const QueueItem& item)
{
    switch (m_actions->playNext(item)) {
    case QueueActions::Move::unchanged: return false;
    case QueueActions::Move::notSent: ui::showRoomChangeNotSaved(this); return false;
    case QueueActions::Move::moved: break;
    }
    const QString text = item.track() ? AppLocalizations::queuePlayNextNotice(QString::fromStdString(item.track()->title()))
                                      : AppLocalizations::queuePlayingNext();
    QPointer<QueuePanel> self(this);
    const std::string id = item.id();
    ui::showAppSnackBar(this, text, {.actionLabel = AppLocalizations::queueShow(), .onAction = [self, id] {
                                         if (!self)
                                             return;
                                         if (self->m_hooks.revealItem)
                                             self->m_hooks.revealItem(id);
                                         else
                                             self->revealDefault(id);
                                     }});
    return true;
}

void QueuePanel::revealDefault(const std::string& itemId)
{
    m_following->revealItem(itemId);
}

void QueuePanel::removeItem(const QueueItem& item)
{
    // The row would leave and grow back 5 s later: say at once that nothing can be removed now.
    if (!m_in.actions.commands.sendsRoomCommands()) {
        ui::showRoomChangeNotSaved(this);
        return;
    }
    if (item.track())
        log::line(QStringLiteral("[queue] removed \"%1\"").arg(QString::fromStdString(item.track()->title())));
    else
        log::line(QStringLiteral("[queue] break removed"));
    startExit(QString::fromStdString(item.id()));
}

void QueuePanel::startExit(const QString& itemId)
{
    if (m_book.exiting.contains(itemId))
        return;
    m_book.exiting.insert(itemId);
    m_book.knownIds.insert(itemId);
    m_transitions.exit(itemId);
}

void QueuePanel::onRowExited(const QString& itemId)
{
    // The exit reached 0: the removal goes now, whether a row shows the entry or not.
    if (!m_book.exiting.contains(itemId) || m_removalSent.contains(itemId))
        return;
    m_removalSent.insert(itemId);
    QPointer<QueuePanel> self(this);
    const auto growBack = [self, itemId] {
        if (!self || !self->m_book.exiting.contains(itemId))
            return;
        self->m_book.exiting.remove(itemId);
        self->m_removalSent.remove(itemId);
        self->m_transitions.withdrawExit(itemId);
    };
    // The server kept it (checked 5 s later), or the removal never went out: the row grows back.
    if (!m_actions->commitRemoval(itemId.toStdString(), growBack)) {
        growBack();
        ui::showRoomChangeNotSaved(this);
    }
}

void QueuePanel::reroll(const QueueItem& item)
{
    if (!m_in.actions.commands.rerollRandomItem(item.id()))
        ui::showRoomChangeNotSaved(this);
}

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

void QueuePanel::placeArea()
{
    if (!m_list)
        return; // going away
    const QRect area = m_areaWidget->rect();
    const bool hasRoom = m_in.actions.room.value() != nullptr;
    const int side = int(m_area.sidePanelWidth);
    const int listWidth = side > 0 ? area.width() - side - int(kSidePanelGap) : area.width();
    const QRect listRect(0, 0, std::max(0, listWidth), area.height());
    m_list->setGeometry(listRect);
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
    const bool ownHeader = pinned->layout()->count() == 1 && pinned->layout()->itemAt(0)->widget() == m_pinnedView;
    const double headerHeight = ownHeader ? m_pinnedView->headerHeight() : std::max(0, pinned->sizeHint().height());
    const double push = ownHeader && m_pinned ? m_pinned->pushOffset : 0;
    const bool showsPinned = hasRoom && m_area.showsList && (ownHeader ? m_pinnedView->showsAnything() : pinned->layout()->count() > 0);
    const QRectF box(0, std::floor(push), listRect.width(), std::ceil(headerHeight));
    pinned->setGeometry(box.toAlignedRect());
    pinned->setVisible(showsPinned);
    m_pinnedShadow->setBox(showsPinned && ownHeader ? box : QRectF());
    m_pinnedShadow->raise();
    pinned->raise();
    QWidget* actions = slot(QueuePanelSlot::floatingActions);
    const QSize hint = actions->sizeHint().expandedTo(QSize(0, 0));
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

bool QueuePanel::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::LayoutRequest && m_areaWidget)
        placeArea();
    return QWidget::eventFilter(watched, event);
}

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

void QueuePanel::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_in.anchor.detach(this);
}

} // namespace fc::screens
