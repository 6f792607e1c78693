#pragma once
// What the plan list shows, without widgets: every round, heat and social of the user as one list
// (keep-playing socials left out unless they run in the room), most recently used first, then by
// name; the filter by kind; the dance labels a heat plays in turn; the few room facts the list
// watches; and the pane's layout numbers, all from the pane's own width.

#include "protocol/plan_templates.h"
#include "protocol/room.h"
#include "state/plan_recents.h"
#include "util/dance/dance_queue_rules.h"
#include "util/plans/plan_launch_rules.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <functional>
#include <variant>
#include <vector>

namespace fc::screens {

enum class PlanFilter { all, rounds, heats, socials };

// One entry of the list, made afresh on every rebuild.
struct PlanEntry {
    using Template = std::variant<protocol::Ptr<protocol::RoundTemplate>, protocol::Ptr<protocol::HeatTemplate>,
                                  protocol::Ptr<protocol::SocialTemplate>>;

    PlanKind kind = PlanKind::round;
    Template plan;
    std::string id;
    QString name;
    // The plan's dances in order (a heat's taken in turn from its rounds), made when first asked for:
    // a list of hundreds of plans binds only the rows in view, and a heat of 200 rounds has thousands.
    const QStringList& danceLabels() const;
    std::function<QStringList()> makeDanceLabels;
    std::string key; // planKey(kind, id)
    std::optional<std::int64_t> usedAt; // from the recent uses, for the order

    const protocol::RoundTemplate* round() const;
    const protocol::HeatTemplate* heat() const;
    const protocol::SocialTemplate* social() const;

private:
    mutable std::optional<QStringList> m_danceLabels;
};

// What the list is made of.
struct PlanListSources {
    const protocol::PtrList<protocol::RoundTemplate>& rounds;
    const protocol::PtrList<protocol::HeatTemplate>& heats;
    const protocol::PtrList<protocol::SocialTemplate>& socials;
    // The template id of the social running in the room; none without one (or without a room).
    std::optional<std::string> runningSocialId;
    const PlanRecentUses& recents;
    KeepPlayingName keepPlayingName;
};

// Rounds, heats and socials in their holders' order (keep-playing socials left out unless running),
// then sorted by planComesFirst; ties keep that order.
std::vector<PlanEntry> allPlans(const PlanListSources& sources);

// The order: a used plan before an unused one; of two used ones the more recent first; otherwise
// (neither used, or used at the same time) the lower-cased names by UTF-16 code unit, no collation.
bool planComesFirst(const PlanEntry& a, const PlanEntry& b);

// The labels a heat plays: dance 1 of each of its rounds (in the heat's order, rounds the user does
// not have skipped), then dance 2 of each, and so on.
using RoundsById = std::unordered_map<std::string, const protocol::RoundTemplate*>;
RoundsById roundsById(const protocol::PtrList<protocol::RoundTemplate>& rounds); // a later id wins
QStringList heatDanceOrder(const protocol::HeatTemplate& heat, const RoundsById& rounds);

bool passes(const PlanEntry& plan, PlanFilter filter);

// What the list watches of the room: whether there is one, the running social's template and the
// anchor of "Start after this song". A room state that changes none of these changes nothing here.
struct PlanListRoomFacts {
    bool inRoom = false;
    std::optional<std::string> runningSocialId;
    std::optional<std::string> anchorItemId;

    static PlanListRoomFacts of(const protocol::Room* room);
    bool operator==(const PlanListRoomFacts&) const = default;
};

// The pane's layout at its own width: two panes from 720 (the list 42 % of the width, within
// 340..420), the editors' wide form from 1200.
struct PracticeLayout {
    static constexpr int kTwoPaneWidth = 720;
    static constexpr int kWideWidth = 1200;
    static constexpr int kListMin = 340;
    static constexpr int kListMax = 420;

    bool twoPanes = false;
    bool wide = false;
    int listWidth = 0; // two panes only

    static PracticeLayout of(int width);
    bool operator==(const PracticeLayout&) const = default;
};

} // namespace fc::screens
