/*
 * Turns the queue's grouping into what its headers say and where they are drawn. A row's frame
 * plan goes through frameHeaderContent for texts and buttons and through rowFrameLayout for
 * rectangles. The pinned header takes another path: resolvePinnedGroup picks the group from the
 * rows' positions on screen, and pinnedHeaderContent then words it from the whole queue. Both
 * header paths share the button builders and one membership test, which compares instance ids per
 * kind. Nothing is kept between calls, so a result holds just for the queue, plan and rectangles
 * it was computed from.
 */
#include "screens/queue/group_frame_rules.h"

#include "l10n/app_localizations.h"
#include "ui/components/icons.h"
#include "util/library/bidi.h"

#include <algorithm>
#include <cmath>

namespace fc::screens {

using l10n::AppLocalizations;
using protocol::QueueItem;

namespace {

const QString& summarySeparator()
{
    static const QString dot = QStringLiteral(" \u00b7 ");
    return dot;
}

// Hands back a reference into the item, so the item must outlive its use. Round is answered after
// the switch, which gives every path a return value.
const std::optional<std::string>& idOfKind(const QueueItem& item, GroupKind kind)
{
    switch (kind) {
    case GroupKind::heat: return item.heatInstanceId();
    case GroupKind::social: return item.socialInstanceId();
    case GroupKind::round: break;
    }
    return item.roundInstanceId();
}

bool isGroupMember(const QueueItem& item, GroupKind kind, const std::string& id)
{
    const auto& own = idOfKind(item, kind);
    // hasGroupId has to come first: it guards the dereference for entries that carry no id of this
    // kind.
    return hasGroupId(own) && *own == id;
}

GroupHeaderActionSpec reshuffleAction() { return {GroupHeaderActionKind::reshuffle, ui::icons::kShuffle, AppLocalizations::queueReshuffleRound()}; }
GroupHeaderActionSpec roundSettingsAction() { return {GroupHeaderActionKind::settings, ui::icons::kTune, AppLocalizations::queueRoundSettings()}; }
GroupHeaderActionSpec socialOptionsAction() { return {GroupHeaderActionKind::options, ui::icons::kTune, AppLocalizations::queueSocialOptions()}; }
GroupHeaderActionSpec removeAction(QString tooltip) { return {GroupHeaderActionKind::remove, ui::icons::kClose, std::move(tooltip)}; }
QString socialRemoveLabel(bool running)
{
    return running ? AppLocalizations::queueEndSocial() : AppLocalizations::queueRemoveSocialSongs();
}

} // namespace

QString groupToggleLabel(GroupKind kind, bool collapsed)
{
    switch (kind) {
    case GroupKind::heat: return collapsed ? AppLocalizations::queueExpandHeat() : AppLocalizations::queueCollapseHeat();
    case GroupKind::social: return collapsed ? AppLocalizations::queueExpandSocial() : AppLocalizations::queueCollapseSocial();
    case GroupKind::round: break;
    }
    return collapsed ? AppLocalizations::queueExpandRound() : AppLocalizations::queueCollapseRound();
}

GroupHeaderContent frameHeaderContent(const GroupFramePlan& frame)
{
    GroupHeaderContent content;
    content.kind = frame.kind;
    content.collapsed = frame.collapsed;
    QStringList parts;
    // A total without a text adds no part, so the join leaves no stray separator.
    const auto time = [&](std::int64_t total) {
        if (const auto text = groupTimeText(total, frame.progress))
            parts << *text;
    };
    switch (frame.kind) {
    case GroupKind::round: {
        // get_if gives null for a summary of another kind, so a missing and a mismatched summary
        // end alike: the generic title, no counts and the uncounted remove label.
        const auto* summary = frame.summary ? std::get_if<RoundGroupSummary>(&*frame.summary) : nullptr;
        content.title = summary ? summary->name : AppLocalizations::queueGroupRound();
        if (summary && summary->songs > 0) {
            parts << AppLocalizations::queueCountDances(summary->songs);
            time(summary->total);
        }
        if (frame.offersReshuffle)
            content.actions.push_back(reshuffleAction());
        if (frame.offersSettings)
            content.actions.push_back(roundSettingsAction());
        if (frame.offersRemove)
            content.actions.push_back(removeAction(summary && summary->songs > 0
                                                       ? AppLocalizations::queueRemoveRoundCounted(AppLocalizations::queueCountDances(summary->songs))
                                                       : AppLocalizations::queueRemoveRound()));
        break;
    }
    case GroupKind::heat: {
        const auto* summary = frame.summary ? std::get_if<HeatGroupSummary>(&*frame.summary) : nullptr;
        content.title = summary ? summary->name : AppLocalizations::queueGroupHeat();
        if (summary) {
            // Zero counts are left out, so a heat with 0 rounds and 4 songs starts its subtitle
            // with the dances.
            if (summary->rounds > 0)
                parts << AppLocalizations::queueCountRounds(summary->rounds);
            if (summary->songs > 0)
                parts << AppLocalizations::queueCountDances(summary->songs);
            time(summary->total);
        }
        if (frame.offersRemove)
            content.actions.push_back(removeAction(summary && summary->songs > 0
                                                       ? AppLocalizations::queueRemoveHeatCounted(AppLocalizations::queueCountDances(summary->songs))
                                                       : AppLocalizations::queueRemoveHeat()));
        break;
    }
    case GroupKind::social: {
        const auto* summary = frame.summary ? std::get_if<SocialGroupSummary>(&*frame.summary) : nullptr;
        content.title = summary ? summary->name : AppLocalizations::queueGroupSocial();
        if (summary) {
            if (summary->songs > 0)
                parts << AppLocalizations::queueCountSongs(summary->songs);
            time(summary->total);
        }
        // Stands outside the summary check, so a running social says that more songs are coming
        // even when it has no summary yet.
        if (frame.running)
            parts << AppLocalizations::queueGroupMoreOnTheWay();
        if (frame.offersOptions)
            content.actions.push_back(socialOptionsAction());
        if (frame.offersRemove)
            content.actions.push_back(removeAction(socialRemoveLabel(frame.running)));
        break;
    }
    }
    content.subtitle = parts.join(summarySeparator());
    return content;
}

std::optional<PinnedHeaderContent> pinnedHeaderContent(const QueueTimelineData& data, GroupKind kind, const std::string& id,
                                                       std::int64_t activePositionMs)
{
    // The first member's index is also where the summaries below start; a negative index means
    // that the group has left the queue.
    const int first = kind == GroupKind::round  ? data.firstIndexOfRound(id)
                      : kind == GroupKind::heat ? data.firstIndexOfHeat(id)
                                                : data.firstIndexOfSocial(id);
    if (first < 0)
        return std::nullopt;
    PinnedHeaderContent pinned;
    GroupHeaderContent& header = pinned.header;
    // The collapsed flag keeps its default of false, in line with resolvePinnedGroup, which pins
    // no group found in the collapsed sets.
    header.kind = kind;
    const auto progress = summarizeGroupProgress(data.queue(), data.activeItemId(), activePositionMs,
                                                 [&](const QueueItem& item) { return isGroupMember(item, kind, id); });
    std::optional<QString> time;
    if (progress) {
        time = groupTimeText(progress->total, progress);
        // Elapsed 90000 of a total 180000 fills 0.5; the clamp holds the fill at 1 when elapsed
        // runs past the total.
        pinned.progress = std::clamp(double(progress->elapsed) / double(progress->total), 0.0, 1.0);
    }
    QStringList parts;
    switch (kind) {
    case GroupKind::social: {
        const SocialGroupSummary summary = summarizeSocialGroup(data.queue(), first, id, true);
        // The conditional yields a temporary, and binding it to a const reference keeps it alive
        // to the end of this case. Without a room it is null.
        const auto& active = data.room() ? data.room()->activeSocial() : nullptr;
        // A social group still in the queue but no longer the room's active one counts as not
        // running: it loses the options button, and its remove button speaks of removing songs
        // instead of ending the social.
        const bool running = active && active->instanceId() == id;
        header.title = summary.name;
        parts << AppLocalizations::queueCountSongs(summary.songs);
        if (time)
            parts << *time;
        if (running)
            parts << AppLocalizations::queueGroupMoreOnTheWay();
        if (running)
            header.actions.push_back(socialOptionsAction());
        header.actions.push_back(removeAction(socialRemoveLabel(running)));
        break;
    }
    case GroupKind::heat: {
        const HeatGroupSummary summary = summarizeHeatGroup(data.queue(), first, id, true);
        header.title = summary.name;
        parts << AppLocalizations::queueCountRounds(summary.rounds) << AppLocalizations::queueCountDances(summary.songs);
        if (time)
            parts << *time;
        header.actions.push_back(removeAction(AppLocalizations::queueRemoveHeat()));
        break;
    }
    case GroupKind::round: {
        const RoundGroupSummary summary = summarizeRoundGroup(data.queue(), first, id, true);
        header.title = summary.name;
        // The heat's name comes from the first member that has a non-empty one, so members without
        // it don't hide it. It is isolated so that a name in the other writing direction does not
        // reorder the parts around it.
        for (const auto& item : data.queue()) {
            if (isGroupMember(*item, kind, id) && item->heatName() && !item->heatName()->empty()) {
                parts << isolatedRun(QString::fromStdString(*item->heatName()));
                break;
            }
        }
        parts << AppLocalizations::queueCountDances(summary.songs);
        if (time)
            parts << *time;
        if (summary.random)
            header.actions.push_back(reshuffleAction());
        header.actions.push_back(roundSettingsAction());
        header.actions.push_back(removeAction(AppLocalizations::queueRemoveRound()));
        break;
    }
    }
    header.subtitle = parts.join(summarySeparator());
    return pinned;
}

bool groupRemovalAsks(int unplayedSongs) { return unplayedSongs >= 2; }

std::function<bool(const QueueItem&)> groupMembership(GroupKind kind, const std::string& id)
{
    // Captures copies of the kind and the id, so the predicate may outlive the arguments it was
    // made from.
    return [kind, id](const QueueItem& item) { return isGroupMember(item, kind, id); };
}

QString groupRemovalTitle(GroupKind kind)
{
    switch (kind) {
    case GroupKind::heat: return AppLocalizations::queueRemoveHeatQuestion();
    case GroupKind::social: return AppLocalizations::queueEndSocialQuestion();
    case GroupKind::round: break;
    }
    return AppLocalizations::queueRemoveRoundQuestion();
}

QString groupRemovalMessage(GroupKind kind, int unplayedSongs)
{
    return kind == GroupKind::social ? AppLocalizations::queueRemoveGroupSongs(unplayedSongs)
                                     : AppLocalizations::queueRemoveGroupDances(unplayedSongs);
}

// ---- frames ------------------------------------------------------------------------------------------

RowFrameLayout rowFrameLayout(const QueueRowPlan& plan, double width, double contentHeight)
{
    // Works in three passes: down through the frames from the outside in, then the content, then
    // back up to close the frames that end here. One expanded round that starts and ends on a row
    // with 56 px of content: header 0 to 48, content 51 to 107, frame bottom 111, height 115.
    RowFrameLayout layout;
    double left = kFrameOuterMargin;
    // Keeps the width from going negative in rows narrower than both margins; rowFrameExtent
    // relies on this, as it passes width 0.
    double right = std::max(left, width - kFrameOuterMargin);
    double y = 0;
    for (const GroupFramePlan& frame : plan.frames) {
        FrameBox box;
        box.kind = frame.kind;
        box.roundTop = frame.start;
        box.roundBottom = frame.end;
        // The top is taken before the header is added, so the background covers the header too.
        // The height of 0 stands in until the last loop sets the bottom.
        box.rect = QRectF(left, y, right - left, 0);
        if (frame.start) {
            box.header = QRectF(left, y, right - left, kFrameHeaderRowHeight);
            y += kFrameHeaderRowHeight;
            if (!frame.collapsed) {
                box.divider = true;
                y += kFrameDividerGap;
            }
        }
        // A heat insets what it holds on both sides, the other kinds on the left alone. In a row
        // 300 wide the heat spans 4 to 296, a round inside it 12 to 292, and the round's content
        // 16 to 292.
        if (frame.kind == GroupKind::heat) {
            left += 8;
            right -= 4;
        } else {
            left += 4;
        }
        right = std::max(left, right);
        layout.frames.push_back(box);
    }
    if (plan.showsRow) {
        layout.content = QRectF(left, y, right - left, contentHeight);
        y += contentHeight;
    }
    // The frames close from the inside out: padding inside each frame that ends here, a gap after it.
    std::vector<double> bottoms(plan.frames.size(), -1);
    // The index is tested before it is decremented, so the unsigned counter handles frame 0 and
    // stops there, and an empty plan skips the loop. With two expanded frames ending after content
    // that stops at 100, the inner bottom is 104, the outer 112 and the height 116.
    for (std::size_t i = plan.frames.size(); i-- > 0;) {
        const GroupFramePlan& frame = plan.frames[i];
        if (!frame.end)
            continue;
        if (!frame.collapsed)
            y += kFrameEndPadding;
        bottoms[i] = y;
        y += kFrameOuterMargin;
    }
    layout.height = y;
    for (std::size_t i = 0; i < layout.frames.size(); ++i) {
        QRectF& rect = layout.frames[i].rect;
        // A bottom still at -1 marks a frame that goes on in the next row; it reaches the full
        // height so that no gap shows between the rows.
        rect.setBottom(bottoms[i] >= 0 ? bottoms[i] : y);
    }
    return layout;
}

// Width and content of 0 leave just headers, divider gaps, paddings and end gaps, since no
// vertical step depends on the width.
double rowFrameExtent(const QueueRowPlan& plan) { return rowFrameLayout(plan, 0, 0).height; }

// ---- the pinned header ---------------------------------------------------------------------------------

double pinnedHeaderHeight(const ui::AppTextTheme& text, double textScale)
{
    // Sizes the theme leaves unset fall back to 14 and 12, with a line height of 1.35. At scale 1
    // these give 15.4 + 1 + 16.2 + 16 = 48.6, so the minimum of 54 applies; at scale 1.5 they give
    // 64.4.
    const double title = (text.titleSmall.size > 0 ? text.titleSmall.size : 14) * textScale;
    const double body = (text.bodySmall.size > 0 ? text.bodySmall.size : 12) * textScale;
    const double bodyLine = text.bodySmall.height > 0 ? text.bodySmall.height : 1.35;
    return std::max(kPinnedHeaderMinHeight, title * 1.1 + 1 + body * bodyLine + 16);
}

// Finds the entry under the list's top edge, chooses its group, drops the cases where no header
// should be pinned, and last works out how far the group's end pushes the header up.
std::optional<PinnedGroup> resolvePinnedGroup(const PinnedResolveInputs& in)
{
    if (in.reordering || in.dropHoverHasInsertIndex)
        return std::nullopt;
    if (!in.queue || in.queue->empty() || !in.referenceLine || !in.rowRect)
        return std::nullopt;
    const QueueList& queue = *in.queue;
    const int n = int(queue.size());
    const double reference = *in.referenceLine;
    // Looks one pixel below the edge, so a row that ends right at the edge no longer counts as the
    // top one.
    const double probe = reference + 1;

    int top = -1;
    for (int i = 0; i < n; ++i) {
        const std::optional<QRectF> rect = in.rowRect(i);
        if (!rect)
            continue;
        // Rows are walked in queue order, so a built row starting below the probe means that no
        // built row covers it, and nothing is pinned.
        if (rect->top() > probe)
            return std::nullopt;
        if (rect->bottom() > probe) {
            top = i;
            break;
        }
    }
    if (top < 0)
        return std::nullopt;

    const QueueItem& item = *queue[std::size_t(top)];
    GroupKind kind = GroupKind::round;
    // The order sets the priority: an entry in a round inside a heat pins the round, and the heat
    // is pinned just for entries with neither a round nor a social id.
    if (hasGroupId(item.roundInstanceId()))
        kind = GroupKind::round;
    else if (hasGroupId(item.socialInstanceId()))
        kind = GroupKind::social;
    else if (hasGroupId(item.heatInstanceId()))
        kind = GroupKind::heat;
    else
        return std::nullopt;
    const std::string& id = *idOfKind(item, kind);

    if (in.collapsed) {
        const std::set<std::string>& set = kind == GroupKind::round  ? in.collapsed->rounds
                                           : kind == GroupKind::heat ? in.collapsed->heats
                                                                     : in.collapsed->socials;
        if (set.count(id))
            return std::nullopt;
    }

    // With the active entry at index 7, a group whose last member is at 5 is played out, while one
    // reaching 7 or beyond stays. Members are sought in the whole queue here, not just in the run
    // around the top row. An active id that is not in the queue leaves the group pinned.
    if (in.activeItemId) {
        int active = -1, lastMember = -1;
        for (int i = 0; i < n; ++i) {
            const QueueItem& entry = *queue[std::size_t(i)];
            if (active < 0 && entry.id() == *in.activeItemId)
                active = i;
            if (isGroupMember(entry, kind, id))
                lastMember = i;
        }
        if (active >= 0 && lastMember < active)
            return std::nullopt; // played out
    }

    // Walks up the unbroken run of members to the row that carries the group's own header.
    int first = top;
    while (first > 0 && isGroupMember(*queue[std::size_t(first) - 1], kind, id))
        --first;
    // With the edge at 100, a first row whose top is at 92 or lower on screen pins nothing, and
    // one at 91 does. A first row that is not built counts as scrolled away.
    if (const auto rect = in.rowRect(first); rect && rect->top() >= reference - kPinnedHeaderShowsAfter)
        return std::nullopt; // the group's own header is still (almost) in view

    int last = top;
    while (last + 1 < n && isGroupMember(*queue[std::size_t(last) + 1], kind, id))
        ++last;
    double offset = 0;
    if (const auto rect = in.rowRect(last)) {
        const double roomLeft = rect->bottom() - reference;
        if (roomLeft <= 0)
            return std::nullopt;
        // With a header 54 tall and 30 px of the group left, the offset is -24, so the header
        // slides out with the group's last row. If that row is not built, the offset stays 0.
        offset = roomLeft >= in.headerHeight ? 0 : roomLeft - in.headerHeight;
    }
    return PinnedGroup{QString::fromStdString(id), kind, offset};
}

bool pinnedGroupChanged(const std::optional<PinnedGroup>& held, const std::optional<PinnedGroup>& next)
{
    // From here on both are set or both are empty, which the dereferences below depend on.
    if (bool(held) != bool(next))
        return true;
    if (!held)
        return false;
    if (!held->sameGroup(*next))
        return true;
    return std::abs(held->pushOffset - next->pushOffset) > 0.5;
}

} // namespace fc::screens
