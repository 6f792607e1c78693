/*
 * Builds the plan list from the user's templates and answers the small questions its rows and pane
 * ask. Each template is wrapped in an entry together with a function that can make its dance
 * labels later, so that function must keep alive whatever it will read. The entries are then put
 * in order through a sorted list of indices and moved out once. The room facts and the pane layout
 * are plain values computed from their arguments alone, so callers can compare an old one with a
 * new one to see whether anything changed.
 */
#include "screens/plans/list/plan_list_rules.h"

#include <algorithm>
#include <cmath>

namespace fc::screens {

using protocol::HeatTemplate;
using protocol::RoundTemplate;
using protocol::SocialTemplate;

namespace {

// Null both when the entry holds another kind of template and when the held pointer itself is
// null, so callers need a single check.
template <class T>
const T* planOf(const PlanEntry::Template& plan)
{
    const auto* held = std::get_if<protocol::Ptr<T>>(&plan);
    return held ? held->get() : nullptr;
}

template <class Slots>
QStringList slotLabels(const Slots& list)
{
    QStringList labels;
    labels.reserve(qsizetype(list.size()));
    for (const auto& slot : list)
        labels.push_back(QString::fromStdString(slot->label()));
    return labels;
}

// The labels function is only stored here, not called. The key has to be set before the recent
// uses are asked, because they are looked up by it.
PlanEntry makeEntry(PlanKind kind, PlanEntry::Template plan, const std::string& id, const std::string& name,
                    std::function<QStringList()> labels, const PlanRecentUses& recents)
{
    PlanEntry entry;
    entry.kind = kind;
    entry.plan = std::move(plan);
    entry.id = id;
    entry.name = QString::fromStdString(name);
    entry.makeDanceLabels = std::move(labels);
    entry.key = planKey(kind, id);
    entry.usedAt = recents.timeOf(entry.key);
    return entry;
}

} // namespace

const QStringList& PlanEntry::danceLabels() const
{
    // The first call fills the cache and later calls return the same list, even if the rounds
    // behind a heat have changed since. Fresh labels come only with a fresh entry.
    if (!m_danceLabels)
        m_danceLabels = makeDanceLabels ? makeDanceLabels() : QStringList();
    return *m_danceLabels;
}

const RoundTemplate* PlanEntry::round() const { return planOf<RoundTemplate>(plan); }
const HeatTemplate* PlanEntry::heat() const { return planOf<HeatTemplate>(plan); }
const SocialTemplate* PlanEntry::social() const { return planOf<SocialTemplate>(plan); }

RoundsById roundsById(const protocol::PtrList<RoundTemplate>& rounds)
{
    // The map borrows its pointers from the list, so it must not outlive the templates that list
    // holds.
    RoundsById byId;
    byId.reserve(rounds.size());
    for (const auto& round : rounds)
        byId[round->id()] = round.get();
    return byId;
}

QStringList heatDanceOrder(const HeatTemplate& heat, const RoundsById& rounds)
{
    // A round named twice by the heat is collected twice and so contributes its dances twice.
    std::vector<const RoundTemplate*> collected;
    std::size_t longest = 0;
    for (const auto& ref : heat.rounds()) {
        const auto found = rounds.find(ref->roundTemplateId());
        if (found == rounds.end())
            continue;
        collected.push_back(found->second);
        longest = std::max(longest, found->second->slotList().size());
    }
    QStringList labels;
    // Goes across the rounds before going down, and a round that has run out of dances drops from
    // the turn. Rounds with dances W, T and with C alone give W, C, T.
    for (std::size_t j = 0; j < longest; ++j)
        for (const RoundTemplate* round : collected)
            if (j < round->slotList().size())
                labels.push_back(QString::fromStdString(round->slotList()[j]->label()));
    return labels;
}

bool planComesFirst(const PlanEntry& a, const PlanEntry& b)
{
    if (a.usedAt.has_value() != b.usedAt.has_value())
        return a.usedAt.has_value();
    // Past the first check both plans have a time or neither has, so testing one of them is enough
    // before reading both.
    if (a.usedAt && *a.usedAt != *b.usedAt)
        return *a.usedAt > *b.usedAt;
    return a.name.toLower() < b.name.toLower();
}

std::vector<PlanEntry> allPlans(const PlanListSources& sources)
{
    std::vector<PlanEntry> plans;
    plans.reserve(sources.rounds.size() + sources.heats.size() + sources.socials.size());
    // The lambda holds its own copy of the template pointer, since the labels may be asked for
    // after the sources are gone.
    for (const auto& round : sources.rounds)
        plans.push_back(makeEntry(PlanKind::round, round, round->id(), round->name(), [round] { return slotLabels(round->slotList()); },
                                  sources.recents));
    if (!sources.heats.empty()) {
        // The rounds as they are now, kept alive with the index into them for as long as an entry may
        // read its heat's dances.
        struct Rounds {
            protocol::PtrList<RoundTemplate> list;
            RoundsById byId;
        };
        // One snapshot is shared by all heat entries instead of copying the rounds into each. The
        // index points into the list beside it, so the two have to live and die together.
        auto rounds = std::make_shared<Rounds>();
        rounds->list = sources.rounds;
        rounds->byId = roundsById(rounds->list);
        for (const auto& heat : sources.heats)
            plans.push_back(makeEntry(PlanKind::heat, heat, heat->id(), heat->name(),
                                      [heat, rounds = std::shared_ptr<const Rounds>(rounds)] { return heatDanceOrder(*heat, rounds->byId); },
                                      sources.recents));
    }
    for (const auto& social : sources.socials) {
        // Worked out before the filter below, which must let a running keep-playing social
        // through. With no keepPlayingName set, no social is left out.
        const bool running = sources.runningSocialId && *sources.runningSocialId == social->id();
        // A dance kept going from the dance chips makes a social of its own; it is listed only while it plays.
        if (!running && sources.keepPlayingName && isKeepPlayingSocial(*social, sources.keepPlayingName))
            continue;
        plans.push_back(makeEntry(PlanKind::social, social, social->id(), social->name(), [social] { return slotLabels(social->slotList()); },
                                  sources.recents));
    }
    // The order of planComesFirst, with each name lowered once rather than on every comparison.
    std::vector<QString> lowered;
    lowered.reserve(plans.size());
    for (const PlanEntry& plan : plans)
        lowered.push_back(plan.name.toLower());
    std::vector<std::size_t> order(plans.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Has to give the same answer as planComesFirst, so change both together. Uses at 100 and 200
    // and a plan never used come out as 200, 100, unused. Being stable, the sort leaves equal
    // plans as rounds, heats, socials.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t i, std::size_t j) {
        const PlanEntry& a = plans[i];
        const PlanEntry& b = plans[j];
        if (a.usedAt.has_value() != b.usedAt.has_value())
            return a.usedAt.has_value();
        if (a.usedAt && *a.usedAt != *b.usedAt)
            return *a.usedAt > *b.usedAt;
        return lowered[i] < lowered[j];
    });
    // Moving waits until the sort is over because the comparison reads the entries in place. Every
    // index occurs once in the order, so no entry is moved from twice.
    std::vector<PlanEntry> sorted;
    sorted.reserve(plans.size());
    for (const std::size_t i : order)
        sorted.push_back(std::move(plans[i]));
    return sorted;
}

bool passes(const PlanEntry& plan, PlanFilter filter)
{
    switch (filter) {
    case PlanFilter::all:
        return true;
    case PlanFilter::rounds:
        return plan.kind == PlanKind::round;
    case PlanFilter::heats:
        return plan.kind == PlanKind::heat;
    case PlanFilter::socials:
        return plan.kind == PlanKind::social;
    }
    // Reached only by a value outside the enum, which then filters nothing.
    return true;
}

PlanListRoomFacts PlanListRoomFacts::of(const protocol::Room* room)
{
    PlanListRoomFacts facts;
    // Without a room the facts keep their defaults, so two roomless states compare equal.
    if (!room)
        return facts;
    facts.inRoom = true;
    if (room->activeSocial())
        facts.runningSocialId = room->activeSocial()->templateId();
    facts.anchorItemId = planAnchorItemId(*room);
    return facts;
}

PracticeLayout PracticeLayout::of(int width)
{
    PracticeLayout layout;
    layout.wide = width >= kWideWidth;
    layout.twoPanes = width >= kTwoPaneWidth;
    // A width of 720 gives 302, raised to 340; 900 gives 378; from 1000 on the list stays at 420.
    // Below 720 the list width remains 0.
    if (layout.twoPanes)
        layout.listWidth = std::clamp(int(std::lround(width * 0.42)), kListMin, kListMax);
    return layout;
}

} // namespace fc::screens
