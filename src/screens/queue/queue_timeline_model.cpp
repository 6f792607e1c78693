/*
 * Turns a room's queue into plain values that the panel can draw. A QueueTimelineData indexes one
 * snapshot: the active entry and where each group begins. planQueueRow then reads it for one
 * position at a time and compares the entry with its neighbours to find the edges of group frames.
 * Separately, joinedQueueIds gives the string that applyQueueIdsChange checks against a
 * QueueRowBook; it updates that book, which must be carried from one call to the next.
 * planQueueArea works from the area's inputs alone.
 */
#include "screens/queue/queue_timeline_model.h"

#include "ui/dragdrop/drop_index_rules.h"

#include <cmath>

namespace fc::screens {

using protocol::QueueItem;
using protocol::QueueItemKind;

namespace {

// Static, because queue() returns a reference and needs a list that outlives the call when there
// is no room.
const QueueList& emptyQueue()
{
    static const QueueList empty;
    return empty;
}

const std::optional<std::string>& noId()
{
    static const std::optional<std::string> none;
    return none;
}

std::optional<std::string> groupId(const std::optional<std::string>& id)
{
    return hasGroupId(id) ? id : std::nullopt;
}

// The id of a group, or null for none; no copies, as every row of every build asks.
const std::string* groupIdOf(const std::optional<std::string>& id) { return hasGroupId(id) ? &*id : nullptr; }

// Two nulls compare equal, so callers check that there is a group before they read a match as
// membership.
bool sameGroup(const std::string* a, const std::string* b) { return a == b || (a && b && *a == *b); }

int lookup(const std::unordered_map<std::string, int>& map, const std::string& id)
{
    const auto it = map.find(id);
    return it == map.end() ? -1 : it->second;
}

} // namespace

QString queueRowKey(const std::string& itemId) { return QStringLiteral("queue-") + QString::fromStdString(itemId); }

// A single pass finds the active entry and the first index of each group, so that planning a row
// needs only map lookups. The body reads through m_room, which the initializers have already
// filled.
QueueTimelineData::QueueTimelineData(protocol::Ptr<protocol::Room> room, QString serverBase, std::optional<std::string> myUserId)
    : m_room(std::move(room))
    , m_serverBase(std::move(serverBase))
    , m_myUserId(std::move(myUserId))
{
    const QueueList& items = queue();
    const auto& active = activeItemId();
    for (int i = 0; i < int(items.size()); ++i) {
        const QueueItem& item = *items[std::size_t(i)];
        // The test for a negative index keeps the first match if an id occurs twice.
        if (m_activeIndex < 0 && active && item.id() == *active)
            m_activeIndex = i;
        // Comparing with the entry before skips the map for all but a run's first member. A group
        // may be split into several runs: with rounds A A B A, index 3 starts a run too, but
        // try_emplace keeps 0 for A.
        const std::string* previousRound = i > 0 ? groupIdOf(items[std::size_t(i) - 1]->roundInstanceId()) : nullptr;
        const std::string* previousHeat = i > 0 ? groupIdOf(items[std::size_t(i) - 1]->heatInstanceId()) : nullptr;
        const std::string* previousSocial = i > 0 ? groupIdOf(items[std::size_t(i) - 1]->socialInstanceId()) : nullptr;
        // Only a run's first member can be a group's first index.
        if (const std::string* id = groupIdOf(item.roundInstanceId()); id && !sameGroup(id, previousRound))
            m_firstRound.try_emplace(*id, i);
        if (const std::string* id = groupIdOf(item.heatInstanceId()); id && !sameGroup(id, previousHeat))
            m_firstHeat.try_emplace(*id, i);
        if (const std::string* id = groupIdOf(item.socialInstanceId()); id && !sameGroup(id, previousSocial))
            m_firstSocial.try_emplace(*id, i);
    }
    // When the active id is not in the queue these stay empty, and no collapsed group claims the
    // progress.
    if (m_activeIndex >= 0) {
        const QueueItem& item = *items[std::size_t(m_activeIndex)];
        m_activeHeatId = groupId(item.heatInstanceId());
        m_activeRoundId = groupId(item.roundInstanceId());
        m_activeSocialId = groupId(item.socialInstanceId());
    }
}

const QueueList& QueueTimelineData::queue() const { return m_room ? m_room->queue() : emptyQueue(); }
const std::optional<std::string>& QueueTimelineData::activeItemId() const { return m_room ? m_room->activeItemId() : noId(); }
int QueueTimelineData::firstIndexOfRound(const std::string& id) const { return lookup(m_firstRound, id); }
int QueueTimelineData::firstIndexOfHeat(const std::string& id) const { return lookup(m_firstHeat, id); }
int QueueTimelineData::firstIndexOfSocial(const std::string& id) const { return lookup(m_firstSocial, id); }

// The names are collected on the first call and then kept for the life of this snapshot, even
// though the method is const.
QString QueueTimelineData::memberName(const std::string& userId) const
{
    if (!m_memberNames) {
        // Created before the room is checked, so the lookup below has a map to search even without
        // a room.
        m_memberNames.emplace();
        if (m_room)
            for (const auto& member : m_room->members())
                (*m_memberNames)[member->userId()] = QString::fromStdString(member->displayName());
    }
    auto it = m_memberNames->find(userId);
    if (it == m_memberNames->end()) // not a member: the raw user id, kept for the next row
        it = m_memberNames->emplace(userId, QString::fromStdString(userId)).first;
    return it->second;
}

bool itemHasOverrides(const QueueItem& item, const protocol::QueueDefaults& defaults)
{
    if (item.kind() != QueueItemKind::track)
        return false;
    // An unset value follows the defaults, and one set to the same number as the default does not
    // count either.
    if (item.fadeStartAtMs() && *item.fadeStartAtMs() != defaults.fadeStartAtMs())
        return true;
    if (item.fadeDurationMs() && *item.fadeDurationMs() != defaults.fadeDurationMs())
        return true;
    // The tolerance ignores rounding noise: 1.004 is no override, 1.01 is one.
    if (item.speedMultiplier() && std::abs(*item.speedMultiplier() - 1.0) >= 0.005)
        return true;
    return false;
}

namespace {

// Where one kind of group stands at a position.
struct RunFacts {
    // Points into the queue's record, so it is valid only as long as the snapshot's room.
    const std::string* id = nullptr;
    bool startsRun = false;
    bool endsRun = false;
    // True at the group's first index in the whole queue, which is stricter than startsRun: a
    // split group starts several runs but has one first member.
    bool first = false;
    bool collapsed = false;
};

// `idOf` must return a reference to the entry's own field, since the address of its string is
// kept; a lambda that returned a copy would leave `id` dangling. That is why the callers spell out
// their return types.
template <class IdOf>
RunFacts runFacts(const QueueTimelineData& data, int index, IdOf idOf, int firstIndex, const std::set<std::string>& collapsedSet)
{
    RunFacts facts;
    facts.id = groupIdOf(idOf(data.item(index)));
    if (!facts.id)
        return facts;
    const std::string* previous = index > 0 ? groupIdOf(idOf(data.item(index - 1))) : nullptr;
    const std::string* next = index + 1 < data.size() ? groupIdOf(idOf(data.item(index + 1))) : nullptr;
    // At either end of the queue the neighbour is null, which never equals a real id, so the run
    // starts or ends there.
    facts.startsRun = !sameGroup(previous, facts.id);
    facts.endsRun = !sameGroup(next, facts.id);
    facts.first = firstIndex == index;
    facts.collapsed = collapsedSet.count(*facts.id) > 0;
    return facts;
}

std::optional<GroupProgress> progressOf(const QueueTimelineData& data, std::int64_t positionMs,
                                        const std::function<bool(const QueueItem&)>& isMember)
{
    return summarizeGroupProgress(data.queue(), data.activeItemId(), positionMs, isMember);
}

} // namespace

// Needs a room and an index inside the queue. The entry's own facts come first, then a collapsed
// heat, which settles the plan alone; otherwise the social or round frame is built, and an
// expanded heat is put around it. Hidden positions return early, without frames.
QueueRowPlan planQueueRow(const QueueTimelineData& data, int index, const CollapsedGroups& collapsed, std::int64_t activePositionMs)
{
    QueueRowPlan plan;
    const QueueItem& item = data.item(index);
    const bool song = item.kind() == QueueItemKind::track;
    plan.active = data.activeItemId() && item.id() == *data.activeItemId();
    // Without an active entry in the queue nothing counts as played.
    plan.played = data.activeIndex() >= 0 && index < data.activeIndex();
    plan.isBreak = !song;
    plan.adderName = data.memberName(item.addedByUserId());
    plan.ownItem = data.myUserId() && item.addedByUserId() == *data.myUserId();
    const auto& defaults = data.room()->queueDefaults();
    plan.hasOverrides = defaults && itemHasOverrides(item, *defaults);
    plan.offersPlayNext = song && !plan.active;
    plan.offersReroll = song && item.randomSource() != nullptr;
    plan.swipeToRemove = !plan.active;
    plan.swipeToPlayNext = song && !plan.active;

    const RunFacts heat = runFacts(data, index, [](const QueueItem& i) -> const std::optional<std::string>& { return i.fields().heatInstanceId; },
                                   hasGroupId(item.heatInstanceId()) ? data.firstIndexOfHeat(*item.heatInstanceId()) : -1, collapsed.heats);
    const RunFacts round = runFacts(data, index, [](const QueueItem& i) -> const std::optional<std::string>& { return i.fields().roundInstanceId; },
                                    hasGroupId(item.roundInstanceId()) ? data.firstIndexOfRound(*item.roundInstanceId()) : -1,
                                    collapsed.rounds);
    const RunFacts social = runFacts(data, index, [](const QueueItem& i) -> const std::optional<std::string>& { return i.fields().socialInstanceId; },
                                     hasGroupId(item.socialInstanceId()) ? data.firstIndexOfSocial(*item.socialInstanceId()) : -1,
                                     collapsed.socials);
    // Set when this position stands for a collapsed group that holds the active entry; it outlives
    // the frame, which is moved away before the end.
    bool standsForActiveGroup = false;

    // A collapsed heat comes first: its first member stands for the whole heat.
    if (heat.id && heat.collapsed) {
        if (!heat.first) {
            plan.hidden = true;
            return plan;
        }
        // One position carries the entire frame, so it has both edges whatever its neighbours are.
        GroupFramePlan frame{.kind = GroupKind::heat, .id = *heat.id, .start = true, .end = true, .collapsed = true};
        frame.summary = summarizeHeatGroup(data.queue(), index, *heat.id, true);
        frame.showsProgress = sameGroup(groupIdOf(data.activeHeatId()), heat.id);
        if (frame.showsProgress)
            frame.progress = progressOf(data, activePositionMs, [&](const QueueItem& i) { return sameGroup(groupIdOf(i.fields().heatInstanceId), heat.id); });
        frame.offersRemove = true;
        plan.frames.push_back(std::move(frame));
        plan.showsRow = false;
        // Read back from the list, as `frame` has been moved into it.
        plan.watchesPosition = plan.frames.back().showsProgress;
        plan.dimmed = plan.played && !plan.frames.back().showsProgress;
        return plan;
    }

    std::optional<GroupFramePlan> inner;
    // An entry that has both a social and a round gets only the social frame.
    if (social.id) {
        if (social.collapsed && !social.first) {
            plan.hidden = true;
            return plan;
        }
        GroupFramePlan frame{.kind = GroupKind::social, .id = *social.id};
        frame.collapsed = social.collapsed;
        // Expanded, the edges follow the run, so a split group is drawn as several frames, each
        // with its own header.
        frame.start = social.collapsed || social.startsRun;
        frame.end = social.collapsed || social.endsRun;
        if (social.collapsed)
            frame.summary = summarizeSocialGroup(data.queue(), index, *social.id, true);
        else if (social.startsRun)
            frame.summary = summarizeSocialGroup(data.queue(), index, *social.id);
        // Running depends on the social the room has active, while progress depends on the group
        // of the active entry; the two are looked up separately.
        const auto& running = data.room()->activeSocial();
        frame.running = running && running->instanceId() == *social.id;
        frame.showsProgress = social.collapsed && sameGroup(groupIdOf(data.activeSocialGroupId()), social.id);
        // Left empty otherwise, so that plans which show no progress stay equal while the position
        // advances.
        if (frame.showsProgress)
            frame.progress = progressOf(data, activePositionMs, [&](const QueueItem& i) { return sameGroup(groupIdOf(i.fields().socialInstanceId), social.id); });
        frame.offersOptions = frame.start && frame.running;
        frame.offersRemove = frame.start;
        standsForActiveGroup = frame.showsProgress;
        inner = std::move(frame);
    } else if (round.id) {
        if (round.collapsed && !round.first) {
            plan.hidden = true;
            return plan;
        }
        GroupFramePlan frame{.kind = GroupKind::round, .id = *round.id};
        frame.collapsed = round.collapsed;
        frame.start = round.collapsed || round.startsRun;
        frame.end = round.collapsed || round.endsRun;
        if (round.collapsed)
            frame.summary = summarizeRoundGroup(data.queue(), index, *round.id, true);
        else if (round.startsRun)
            frame.summary = summarizeRoundGroup(data.queue(), index, *round.id);
        frame.showsProgress = round.collapsed && sameGroup(groupIdOf(data.activeRoundId()), round.id);
        if (frame.showsProgress)
            frame.progress = progressOf(data, activePositionMs, [&](const QueueItem& i) { return sameGroup(groupIdOf(i.fields().roundInstanceId), round.id); });
        if (frame.start) {
            // Null when there is no summary or it is of another kind; reshuffling is then not
            // offered.
            const auto* summary = frame.summary ? std::get_if<RoundGroupSummary>(&*frame.summary) : nullptr;
            frame.offersReshuffle = summary && summary->random;
            frame.offersSettings = true;
            frame.offersRemove = true;
        }
        standsForActiveGroup = frame.showsProgress;
        inner = std::move(frame);
    }
    // The collapsed frame replaces the row, but an expanded heat can still surround it.
    if (inner && inner->collapsed)
        plan.showsRow = false;

    // Only an expanded heat gets here. It is added before the inner frame to keep the order from
    // the outside in.
    if (heat.id) {
        GroupFramePlan frame{.kind = GroupKind::heat, .id = *heat.id, .start = heat.startsRun, .end = heat.endsRun};
        if (heat.startsRun) {
            frame.summary = summarizeHeatGroup(data.queue(), index, *heat.id);
            frame.offersRemove = true;
        }
        plan.frames.push_back(std::move(frame));
    }
    if (inner)
        plan.frames.push_back(std::move(*inner));
    plan.watchesPosition = standsForActiveGroup;
    // Take a collapsed round at 1 to 3 with the active entry at 2. Position 1 is played but stands
    // for the round, so it stays bright and watches the position; 2 and 3 are hidden, and position
    // 0 is dimmed.
    plan.dimmed = plan.played && !standsForActiveGroup;
    return plan;
}

// A field that a row starts to show must be compared here too, or a change in it will pass as no
// change. Group ids are left out.
bool sameShownEntry(const QueueItem& a, const QueueItem& b)
{
    if (&a == &b)
        return true;
    // Only the presence of a random source counts, just as the plan offers a reroll by its
    // presence alone.
    if (a.id() != b.id() || a.kind() != b.kind() || a.addedByUserId() != b.addedByUserId()
        || queueItemTimelineMs(a) != queueItemTimelineMs(b) || a.speedMultiplier() != b.speedMultiplier()
        || a.fadeStartAtMs() != b.fadeStartAtMs() || a.fadeDurationMs() != b.fadeDurationMs()
        || bool(a.randomSource()) != bool(b.randomSource()) || bool(a.track()) != bool(b.track()))
        return false;
    // The same track record needs no comparison; separate records are compared by their contents.
    if (a.track() && b.track() && a.track() != b.track()) {
        const protocol::Track& x = *a.track();
        const protocol::Track& y = *b.track();
        if (x.id() != y.id() || x.title() != y.title() || x.artist() != y.artist() || x.coverUrl() != y.coverUrl()
            || x.source() != y.source() || x.manualBpm() != y.manualBpm() || x.detectedBpm() != y.detectedBpm()
            || x.targetBpm() != y.targetBpm())
            return false;
    }
    if (a.spacer() && b.spacer() && a.spacer() != b.spacer()
        && (a.spacer()->mode() != b.spacer()->mode() || a.spacer()->countInBeeps() != b.spacer()->countInBeeps()))
        return false;
    return a.fillerTrackId() == b.fillerTrackId() && a.fillerPlaylistId() == b.fillerPlaylistId()
           && a.fillerFolderId() == b.fillerFolderId() && a.fillerSameSong() == b.fillerSameSong()
           && a.fillerVolumePercent() == b.fillerVolumePercent() && a.fadeInMs() == b.fadeInMs();
}

// The ids must not contain spaces, because applyQueueIdsChange splits the string at them.
QString joinedQueueIds(const QueueList& queue)
{
    QString joined;
    for (const auto& item : queue) {
        if (!joined.isEmpty())
            joined += QLatin1Char(' ');
        joined += QString::fromStdString(item->id());
    }
    return joined;
}

// Example: known a b c, exiting b, next "a c d". Then d is added and b is gone; without a pending
// drop nothing is still expected, and the book ends up knowing a, c and d.
QueueIdsChange applyQueueIdsChange(QueueRowBook& book, const QString& nextJoined, const std::optional<PendingDropView>& pending,
                                   const QSet<QString>& ownIds)
{
    QueueIdsChange change;
    const QStringList order = nextJoined.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QSet<QString> ids(order.begin(), order.end());
    // The first call only adopts the ids, so the rows already in the queue do not all play an
    // enter animation.
    if (!book.knownIdsReady) {
        book.knownIds = ids;
        book.knownIdsReady = true;
        return change;
    }
    // Known ids include the exiting ones, so a row on its way out is not taken for a new one while
    // the queue still lists it.
    QSet<QString> added;
    for (const QString& id : order)
        if (!book.knownIds.contains(id))
            added.insert(id);
    for (const QString& id : std::as_const(book.exiting))
        if (!ids.contains(id))
            change.gone.insert(id);
    // A mere reorder ends here, as does the removal of an id that was not exiting. The known ids
    // are still refreshed, so a removed id counts as added if it returns.
    if (added.isEmpty() && change.gone.isEmpty()) {
        book.knownIds = ids + book.exiting;
        return change;
    }
    const int remaining = pending ? pending->remaining : 0;
    const std::optional<int> expected = pending ? std::optional<int>(pending->expectedPosition) : std::nullopt;
    // Splits the added ids: those matched to the drop are counted as arrivals that replace
    // placeholders, and the rest are entered with an animation.
    const ui::PendingDropResolution resolution = ui::reconcilePendingDrop(added, order, remaining, expected, ownIds);
    change.arrivals = resolution.arrived;
    change.entered = resolution.unmatched;
    change.rebuild = true;
    book.entering += change.entered;
    // Must come before the known ids are computed, or the gone ids would remain known and could
    // not enter again.
    book.exiting -= change.gone;
    book.knownIds = ids + book.exiting;
    return change;
}

QueueAreaPlan planQueueArea(const QueueAreaInputs& in)
{
    QueueAreaPlan plan;
    // The row layout is chosen from the whole width, before the side panel takes its share.
    plan.rowLayout = ui::QueueRowLayout::forWidth(in.hasMouse, in.width);
    const bool hasItems = in.queueLength > 0;
    plan.showsList = hasItems;
    plan.showsGuidance = hasItems;
    plan.showsBottomFade = hasItems;
    // At 1039 there is no side panel; from 1040 it is 330 wide, and from 1320 it is 380.
    if (in.workspaceMode && hasItems && in.width >= kSidePanelMinWidth)
        plan.sidePanelWidth = in.width >= kSidePanelWideFrom ? kSidePanelWide : kSidePanelNarrow;
    // Uploads raise the actions from 12 to 60 above the bottom; the right inset does not change.
    plan.actionsBottom = in.uploading > 0 ? kActionsInsetUploading : kActionsInset;
    plan.actionsRight = kActionsInset;
    // Offered only when following is off and the active entry is in the queue, so there is a row
    // to return to.
    plan.showFollowPill = !in.follow && in.activeIndex >= 0;
    plan.offersOpenWorkspace = !in.workspaceMode && in.hasOpenWorkspace;
    plan.offersAddBreak = hasItems;
    plan.hasActive = in.activeIndex >= 0;
    plan.canClear = hasItems;
    return plan;
}

} // namespace fc::screens
