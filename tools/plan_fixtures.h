#pragma once
// The plans the plan benchmarks load: rounds, heats over those rounds and socials, of the sizes asked.

#include "protocol/plan_templates.h"

#include <string>

namespace fc::bench {

inline const char* const kPlanDances[] = {"Waltz", "Tango", "Viennese Waltz", "Foxtrot", "Quickstep"};

inline protocol::Ptr<protocol::RoundSlotSource> planFolder(const std::string& id)
{
    return std::make_shared<const protocol::RoundSlotSourceFolder>(protocol::RoundSlotSourceFolder::Fields{.folderId = id});
}

// Rounds "r0", "r1", … named "Round N", of `dances` dances each (the first of `firstDances`), each
// dance from one folder. With a `generation`, the round at generation % count is renamed for it, so
// each generation is a new list.
inline protocol::PtrList<protocol::RoundTemplate> planRounds(int count, int dances, int firstDances, int generation = -1)
{
    using namespace protocol;
    PtrList<RoundTemplate> list;
    for (int i = 0; i < count; ++i) {
        RoundTemplate::Fields fields{.id = "r" + std::to_string(i), .name = "Round " + std::to_string(i)};
        if (generation >= 0 && i == generation % count)
            fields.name += " (" + std::to_string(generation) + ")";
        const int n = i == 0 ? firstDances : dances;
        for (int d = 0; d < n; ++d)
            fields.slotList.push_back(std::make_shared<const RoundSlot>(RoundSlot::Fields{.id = fields.id + "-" + std::to_string(d),
                                                                                          .templateId = fields.id,
                                                                                          .label = kPlanDances[d % 5],
                                                                                          .source = planFolder("f")}));
        list.push_back(std::make_shared<const RoundTemplate>(std::move(fields)));
    }
    return list;
}

// Heats "h0", "h1", … of `rounds` rounds each (the first of `firstRounds`), spread over the rounds
// "r<first>" to "r<first + span - 1>".
inline protocol::PtrList<protocol::HeatTemplate> planHeats(int count, int rounds, int firstRounds, int first, int span)
{
    using namespace protocol;
    PtrList<HeatTemplate> list;
    for (int i = 0; i < count; ++i) {
        HeatTemplate::Fields fields{.id = "h" + std::to_string(i), .name = "Heat " + std::to_string(i)};
        const int n = i == 0 ? firstRounds : rounds;
        for (int r = 0; r < n; ++r)
            fields.rounds.push_back(std::make_shared<const HeatRoundRef>(
                HeatRoundRef::Fields{.id = fields.id + "-" + std::to_string(r),
                                     .heatId = fields.id,
                                     .position = double(r),
                                     .roundTemplateId = "r" + std::to_string(first + (i + r * 7) % span)}));
        list.push_back(std::make_shared<const HeatTemplate>(std::move(fields)));
    }
    return list;
}

// Socials "s0", "s1", … of `dances` dances each.
inline protocol::PtrList<protocol::SocialTemplate> planSocials(int count, int dances)
{
    using namespace protocol;
    PtrList<SocialTemplate> list;
    for (int i = 0; i < count; ++i) {
        SocialTemplate::Fields fields{.id = "s" + std::to_string(i), .name = "Social " + std::to_string(i)};
        for (int d = 0; d < dances; ++d)
            fields.slotList.push_back(std::make_shared<const SocialSlot>(SocialSlot::Fields{.id = fields.id + "-" + std::to_string(d),
                                                                                            .templateId = fields.id,
                                                                                            .label = kPlanDances[d % 5],
                                                                                            .source = planFolder("f")}));
        list.push_back(std::make_shared<const SocialTemplate>(std::move(fields)));
    }
    return list;
}

} // namespace fc::bench
