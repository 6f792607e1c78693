/*
 * Carries out the actions on whole groups of the queue and keeps the pinned header in step with
 * the rows. Row frames and the pinned header both come in through toggleCollapsed and
 * onGroupAction, so a group behaves the same from either place. For the header,
 * schedulePinnedHeaderRecompute queues one pass, recomputePinnedGroupHeader resolves the group
 * from the row geometry into m_pinned, and refreshPinnedHeader turns that into texts, buttons and
 * handlers. The last step also runs alone from rebuild and onPositionChanged, when the group stays
 * but its content may differ.
 */
#include "screens/queue/queue_panel.h"
#include "screens/queue/queue_panel_area.h"

#include "l10n/app_localizations.h"
#include "screens/queue/groups/group_frame_view.h"
#include "screens/queue/groups/social_settings_sheet.h"
#include "ui/components/theme_scope.h"
#include "ui/overlays/app_sheet.h"
#include "ui/overlays/notices.h"
#include "util/detached_task.h"

#include <cmath>

// The queue panel's groups: collapsing, removing, reshuffling and their options, and the pinned
// header of the group at the timeline's top.

namespace fc::screens {

using l10n::AppLocalizations;

namespace {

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
        // The panel can be destroyed while the alert is open; the QPointer then reads null, and
        // the removal below would dereference it.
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

void QueuePanel::toggleCollapsed(GroupKind kind, const std::string& id)
{
    std::set<std::string>& set = kind == GroupKind::round ? m_collapsed.rounds : kind == GroupKind::heat ? m_collapsed.heats : m_collapsed.socials;
    // erase returns how many ids it took out: 1 means the group was collapsed and is now open, 0
    // means it was open, so its id goes in.
    if (!set.erase(id))
        set.insert(id);
    // Last on purpose: with a group pinned, the rebuild hands its header new handlers, and `id`
    // may belong to the handler running now, so it must not be read afterwards.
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
            // Cleared before the pass, so a request made during it (placing the area can resize
            // it) queues another pass instead of being lost.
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
    // rowRect below indexes m_ids without a check. If the room had 5 entries and the last build
    // only 3, index 4 would read past the end, so a mismatch offers no queue at all.
    if (!sameQueue)
        in.queue = nullptr;
    in.rowRect = [this](int index) { return m_geometry.rectFor(m_ids[index]); };
    const std::optional<PinnedGroup> next = resolvePinnedGroup(in);
    // An ignored result leaves m_pinned as it was, so small moves add up instead of vanishing:
    // with a push of 10.0 shown, 10.3 is skipped, and 10.6 is still measured against 10.0 and goes
    // through.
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
        // Kind and id are copied because m_pinned may name another group, or none, by the time a
        // handler runs.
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
    // Group and content go in together or not at all: a pinned group without content is passed as
    // no group.
    m_pinnedView->showGroup(content ? m_pinned : std::nullopt, content, std::move(handlers));
    placeArea();
}

} // namespace fc::screens
