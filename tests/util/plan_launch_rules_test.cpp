// The plans' launch rules from tables: plan keys, the anchor of "after this song", the plan's first
// item, and where a started plan's items move to sit behind the anchor.
#include "util/plans/plan_launch_rules.h"

#include <gtest/gtest.h>

#include <memory>

using namespace fc;
using namespace fc::protocol;

namespace {

// A queue written as ids; an id starting with "p" belongs to the plan instance "inst".
Ptr<Room> roomOf(std::vector<std::string> ids, std::optional<std::string> active)
{
    // Queue positions follow the order of the ids, so in numbered(10) the item i4 sits at index 4.
    // The placement cases rely on that.
    PtrList<QueueItem> queue;
    for (const auto& id : ids) {
        QueueItem::Fields fields{.id = id, .addedByUserId = "u", .addedAt = 0, .kind = QueueItemKind::track};
        // An id starting with "o" belongs to another instance, "older". All other ids, such as i0,
        // get no instance and stand for ordinary songs.
        if (id.starts_with("p"))
            fields.roundInstanceId = "inst";
        else if (id.starts_with("o"))
            fields.roundInstanceId = "older";
        queue.push_back(std::make_shared<const QueueItem>(QueueItem(std::move(fields))));
    }
    // The active id is not checked against the queue, so a case can name an item that has been
    // removed. Apart from the queue and the active id, the fields are fixed placeholders.
    return std::make_shared<const Room>(Room({.id = "r",
                                              .name = "Room",
                                              .hostUserId = "u",
                                              .masterDeviceId = "d",
                                              .masterConnId = "c",
                                              .createdAt = 0,
                                              .queue = std::move(queue),
                                              .activeItemId = std::move(active),
                                              .playbackMode = PlaybackMode::play_all,
                                              .playing = false,
                                              .queueDefaults = std::make_shared<const QueueDefaults>(
                                                  QueueDefaults({.fadeStartAtMs = 0, .fadeDurationMs = 0, .defaultSpacerMs = 0}))}));
}

// An item without an instance compares unequal here, so ordinary songs don't count as the plan's.
const PlanItemTest belongs = [](const QueueItem& item) { return item.roundInstanceId() == std::optional<std::string>("inst"); };

// i0 … i(n-1).
std::vector<std::string> numbered(int n)
{
    std::vector<std::string> ids;
    for (int i = 0; i < n; ++i)
        ids.push_back("i" + std::to_string(i));
    return ids;
}

// The template id is appended unchanged, so an empty one still leaves the kind and the colon.
TEST(PlanKey, IsTheKindsNameAColonAndTheTemplateId)
{
    EXPECT_EQ(planKey(PlanKind::heat, "h1"), "heat:h1");
    EXPECT_EQ(planKey(PlanKind::round, "r-7"), "round:r-7");
    EXPECT_EQ(planKey(PlanKind::social, ""), "social:");
    EXPECT_EQ(planPolls(), 63);
}

// The queue holds i0 to i3. An active id that is not among them gives no anchor, just like having
// no active item.
TEST(PlanAnchor, IsTheActiveItemOnlyWhileItIsQueued)
{
    const struct {
        const char* name;
        std::optional<std::string> active;
        std::optional<std::string> anchor;
    } cases[] = {
        {"active in the queue", "i2", "i2"},
        {"no active item", std::nullopt, std::nullopt},
        {"active item removed", "gone", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(planAnchorItemId(*roomOf(numbered(4), c.active)), c.anchor) << c.name;
}

// The search follows the queue and skips o1 and o2, which belong to a different instance.
TEST(PlanFirstItem, IsTheInstancesFirstBehindOlderItemsAndOtherInstances)
{
    EXPECT_EQ(firstBelongingItemId(*roomOf({"i0", "o1", "o2", "p1", "i3", "p2"}, "i0"), belongs), "p1");
    EXPECT_EQ(firstBelongingItemId(*roomOf({"i0", "o1"}, "i0"), belongs), std::nullopt);
    // Ids come back in queue order, p2 before p1, and are not sorted.
    EXPECT_EQ(belongingItemIds(*roomOf({"p2", "i0", "p1"}, std::nullopt), belongs), (std::vector<std::string>{"p2", "p1"}));
}

// Each move pairs an item with its target index, counting up from one past the anchor. If the
// active item lies behind the anchor and is not the plan's own, counting starts one past that item
// instead.
TEST(PlanPlacement, MovesTheItemsInQueueOrderBehindTheAnchorOrTheSongTheRoomMovedOnTo)
{
    // A queue of ten with the plan's three items appended.
    std::vector<std::string> appended = numbered(10);
    appended.insert(appended.end(), {"p0", "p1", "p2"});
    // The plan's own first item became active, somewhere after the anchor.
    std::vector<std::string> ownActive = numbered(10);
    // p0 lands at index 10, behind the anchor at 4. Were it treated as a song the room moved on
    // to, the items would be placed behind p0 itself.
    ownActive.insert(ownActive.end(), {"p0", "p1"});
    // With i6 active and the anchor at 4, the first target is 7; with i2 active, which is before
    // the anchor, it stays 5. Taken in order the moves don't disturb each other: moving p0 from 10
    // to 5 leaves p1 at 11, ready to go to 6. Items already in place are still listed, and a
    // missing anchor gives no moves even with an active item.
    const struct {
        const char* name;
        std::vector<std::string> queue;
        std::optional<std::string> active;
        std::string anchor;
        std::vector<PlanMove> moves;
    } cases[] = {
        {"appended behind the anchor at 4", appended, "i4", "i4", {{"p0", 5}, {"p1", 6}, {"p2", 7}}},
        {"the room moved on to 6", appended, "i6", "i4", {{"p0", 7}, {"p1", 8}, {"p2", 9}}},
        {"the room went back before the anchor", appended, "i2", "i4", {{"p0", 5}, {"p1", 6}, {"p2", 7}}},
        {"the plan's own item is active", ownActive, "p0", "i4", {{"p0", 5}, {"p1", 6}}},
        {"no active item", appended, std::nullopt, "i4", {{"p0", 5}, {"p1", 6}, {"p2", 7}}},
        {"the anchor is gone", appended, "i6", "gone", {}},
        {"no item of the plan yet", numbered(10), "i4", "i4", {}},
        {"already in place", {"i0", "p0", "p1", "i1"}, "i0", "i0", {{"p0", 1}, {"p1", 2}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(placementMoves(*roomOf(c.queue, c.active), c.anchor, belongs), c.moves) << c.name;
}

} // namespace
