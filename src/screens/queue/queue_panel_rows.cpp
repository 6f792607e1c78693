#include "screens/queue/queue_panel.h"

#include "l10n/app_localizations.h"
#include "screens/queue/groups/group_frame_view.h"
#include "screens/queue/queue_follow.h"
#include "services/rest/api_client.h"
#include "ui/overlays/notices.h"
#include "util/log.h"

// The queue panel's rows: the plan of each row, what each row gets, and the entries' actions with
// their enter and exit.

namespace fc::screens {

using l10n::AppLocalizations;
using protocol::QueueItem;
using protocol::QueueItemKind;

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

} // namespace fc::screens
