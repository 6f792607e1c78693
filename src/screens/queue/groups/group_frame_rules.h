#pragma once
// The group frames and the pinned group header without widgets: what a frame's header and the
// pinned header say (titles, subtitles, the buttons with their labels), where a row's frames lie
// around its content, whether taking a whole group out asks first, how tall the pinned header is,
// and which group is pinned for the rows' rectangles on screen.
//
// Pure functions of their inputs, read from tables by the tests; the widgets in group_frame_view.h
// and the queue panel only draw and route what these answer.

#include "screens/queue/queue_timeline_model.h"
#include "ui/theme/app_theme.h"

#include <QRectF>
#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace fc::screens {

// ---- header texts and buttons ----------------------------------------------------------------------

// What a header button does; the panel turns it into the command.
enum class GroupHeaderActionKind { reshuffle, settings, options, remove };

// One button of a group header: its icon, its label (the button's accessible name) and what it does.
struct GroupHeaderActionSpec {
    GroupHeaderActionKind kind = GroupHeaderActionKind::remove;
    char16_t icon = 0;
    QString tooltip;
    bool operator==(const GroupHeaderActionSpec&) const = default;
};

// A header as shown: the kind's icon and toggle, the title, the subtitle (may be empty) and the
// buttons in order.
struct GroupHeaderContent {
    GroupKind kind = GroupKind::round;
    QString title;
    QString subtitle;
    bool collapsed = false;
    std::vector<GroupHeaderActionSpec> actions;
    bool operator==(const GroupHeaderContent&) const = default;
};

// The toggle's label: "Expand round", "Collapse heat", ….
QString groupToggleLabel(GroupKind kind, bool collapsed);
// The header of a frame that starts at a row (`frame.start`): texts and the buttons the plan offers.
GroupHeaderContent frameHeaderContent(const GroupFramePlan& frame);

// The pinned header's texts, buttons and progress fill for `group` over the whole queue, read with
// the playback position `activePositionMs`; none when the group has no member left.
struct PinnedHeaderContent {
    GroupHeaderContent header;
    std::optional<double> progress; // 0..1, none without a progress
    bool operator==(const PinnedHeaderContent&) const = default;
};
std::optional<PinnedHeaderContent> pinnedHeaderContent(const QueueTimelineData& data, GroupKind kind, const std::string& id,
                                                       std::int64_t activePositionMs);

// ---- taking a group out ----------------------------------------------------------------------------

// Whether removing a group with this many unplayed songs asks first (2 or more).
bool groupRemovalAsks(int unplayedSongs);
// The entries of the group `id` of `kind`.
std::function<bool(const protocol::QueueItem&)> groupMembership(GroupKind kind, const std::string& id);
// The confirmation's title and message for `unplayedSongs`.
QString groupRemovalTitle(GroupKind kind);
QString groupRemovalMessage(GroupKind kind, int unplayedSongs);

// ---- where the frames lie in a row -----------------------------------------------------------------

inline constexpr double kFrameHeaderRowHeight = 48; // the header row (its 48 px buttons)
inline constexpr double kFrameDividerGap = 3;       // the 1 px divider and the 2 px under it
inline constexpr double kFrameEndPadding = 4;       // inside a frame's bottom edge
inline constexpr double kFrameOuterMargin = 4;      // the outermost frame's distance from the row's sides
inline constexpr double kFrameRadius = 8;
inline constexpr double kFrameStripeWidth = 2;
inline constexpr double kFrameHeaderStripeWidth = 3;

// Where one frame of a row lies, in the row's coordinates.
struct FrameBox {
    GroupKind kind = GroupKind::round;
    QRectF rect;             // the frame's background in this row
    bool roundTop = false;   // the frame starts here
    bool roundBottom = false; // the frame ends here
    QRectF header;           // the header row; empty where the frame does not start
    bool divider = false;    // a divider under the header (an expanded frame's start)
};

struct RowFrameLayout {
    std::vector<FrameBox> frames; // outside in
    QRectF content;               // the row's own content (empty when the row is not shown)
    double height = 0;            // the whole position
};

// The frames of `plan` around content `contentHeight` tall (0 when the row is not shown), in a row
// `width` wide. Without frames the content spans the row less `kFrameOuterMargin` each side.
RowFrameLayout rowFrameLayout(const QueueRowPlan& plan, double width, double contentHeight);
// The height the frames add above and below the content.
double rowFrameExtent(const QueueRowPlan& plan);

// ---- the pinned header ------------------------------------------------------------------------------

inline constexpr double kPinnedHeaderMinHeight = 54;
inline constexpr double kPinnedHeaderShowsAfter = 8; // px the group's own header must be above the list's top

// The pinned header's height: the small title size × 1.1 + 1 + the small body size × its line height
// + 16, each size at `textScale`, at least 54.
double pinnedHeaderHeight(const ui::AppTextTheme& text, double textScale);

// What the pinned group is resolved from, read once after layout.
struct PinnedResolveInputs {
    const QueueList* queue = nullptr;
    std::optional<std::string> activeItemId;
    const CollapsedGroups* collapsed = nullptr;
    bool reordering = false;
    bool dropHoverHasInsertIndex = false;
    // The list area's top edge in window coordinates; none while it is not laid out.
    std::optional<double> referenceLine;
    double headerHeight = kPinnedHeaderMinHeight;
    // The on-screen box of the row of entry `index`, in window coordinates; none for rows not built.
    std::function<std::optional<QRectF>(int index)> rowRect;
};

std::optional<PinnedGroup> resolvePinnedGroup(const PinnedResolveInputs& in);

// Whether a newly resolved value replaces the held one (and notifies): a different group, or the
// push offset moved by more than 0.5 px.
bool pinnedGroupChanged(const std::optional<PinnedGroup>& held, const std::optional<PinnedGroup>& next);

} // namespace fc::screens
