// The plan list's rules without a view: the order (recent use, then lower-cased names by code
// unit), which keep-playing socials are left out, the dances a heat plays in turn, the filter, the
// room facts the list watches, and the pane's layout numbers from its own width.
#include "screens/plans/list/plan_list_rules.h"

#include "l10n/app_localizations.h"

#include <gtest/gtest.h>

#include <memory>

namespace plan_list_rules_test { // a batched build compiles this file with others

using namespace fc;
using namespace fc::protocol;
using namespace fc::screens;

namespace {

// Without an id the source leaves folderId unset. The keep-playing cases below use both forms, and
// a social is left out for either one.
Ptr<RoundSlotSource> folderSource(std::optional<std::string> folderId = std::nullopt)
{
    return std::make_shared<const RoundSlotSourceFolder>(RoundSlotSourceFolder::Fields{.folderId = std::move(folderId)});
}

// Slot ids are the round's id plus the label, so the labels of one round have to differ for its
// slot ids to stay unique. The slots keep the order of `labels`, which the heat test counts on.
Ptr<RoundTemplate> round(const std::string& id, const std::string& name, const std::vector<std::string>& labels)
{
    RoundTemplate::Fields fields{.id = id, .name = name};
    for (const auto& label : labels)
        fields.slotList.push_back(std::make_shared<const RoundSlot>(
            RoundSlot::Fields{.id = id + label, .templateId = id, .label = label, .source = folderSource()}));
    return std::make_shared<const RoundTemplate>(std::move(fields));
}

// The rounds are referred to by id only and nothing checks that they exist, so a test can name one
// that is in no list. Positions count from 1 in the order given: {"a", "gone", "b"} get 1, 2 and
// 3.
Ptr<HeatTemplate> heat(const std::string& id, const std::string& name, const std::vector<std::string>& roundIds)
{
    HeatTemplate::Fields fields{.id = id, .name = name};
    double position = 1;
    for (const auto& roundId : roundIds)
        fields.rounds.push_back(std::make_shared<const HeatRoundRef>(
            HeatRoundRef::Fields{.id = id + roundId, .heatId = id, .position = position++, .roundTemplateId = roundId}));
    return std::make_shared<const HeatTemplate>(std::move(fields));
}

Ptr<SocialTemplate> social(const std::string& id, const std::string& name, const std::vector<std::pair<std::string, Ptr<RoundSlotSource>>>& dances)
{
    SocialTemplate::Fields fields{.id = id, .name = name};
    for (const auto& [label, source] : dances)
        fields.slotList.push_back(std::make_shared<const SocialSlot>(
            SocialSlot::Fields{.id = id + label, .templateId = id, .label = label, .source = source}));
    return std::make_shared<const SocialTemplate>(std::move(fields));
}

std::vector<std::string> names(const std::vector<PlanEntry>& plans)
{
    std::vector<std::string> out;
    for (const auto& plan : plans)
        out.push_back(plan.name.toStdString());
    return out;
}

// The inputs of allPlans, all empty at first. plans() builds the list anew on each call, so a test
// can change one field between two calls and compare the results.
struct Lists {
    PtrList<RoundTemplate> rounds;
    PtrList<HeatTemplate> heats;
    PtrList<SocialTemplate> socials;
    std::optional<std::string> running;
    PlanRecentUses recents;

    std::vector<PlanEntry> plans() const
    {
        // The function that makes a keep-playing name is handed in, so the rule can compare a
        // social's name with the one made for its dance.
        return allPlans({.rounds = rounds, .heats = heats, .socials = socials, .runningSocialId = running, .recents = recents,
                         .keepPlayingName = &l10n::AppLocalizations::danceKeepPlayingName});
    }
};

} // namespace

TEST(PlanListRules, OrderByRecentUseThenLowerCasedName)
{
    const struct {
        const char* name;
        std::vector<std::string> roundNames;
        std::vector<PlanRecentUses::Entry> used;
        std::vector<std::string> expected;
    } cases[] = {
        {"never used: by name, case folded", {"beta", "Alpha"}, {}, {"Alpha", "beta"}},
        {"a used plan before every unused one", {"Alpha", "beta", "Zulu"}, {{"round:Zulu", 5}}, {"Zulu", "Alpha", "beta"}},
        {"two used: the latest first", {"Alpha", "beta", "Zulu"}, {{"round:Alpha", 5}, {"round:Zulu", 9}}, {"Zulu", "Alpha", "beta"}},
        {"the same time: by name", {"b", "A"}, {{"round:b", 5}, {"round:A", 5}}, {"A", "b"}},
        {"code units, no collation", {"\u00e9clair", "zebra", "Apple"}, {}, {"Apple", "zebra", "\u00e9clair"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Lists lists;
        // The name serves as the id too, which is why the keys in the table read "round:Zulu".
        for (const auto& name : c.roundNames)
            lists.rounds.push_back(round(name, name, {}));
        lists.recents = PlanRecentUses(c.used);
        EXPECT_EQ(names(lists.plans()), c.expected);
    }
}

// A social is left out when it has a single dance and still carries the name made for that dance.
// s4 has the name but two dances, and s3 has the one dance but another name, so both stay.
TEST(PlanListRules, KeepPlayingSocialsAreListedOnlyWhileRunningOrRenamed)
{
    const auto keepPlaying = social("s1", "Rumba \u00b7 keep playing", {{"Rumba", folderSource("f-rumba")}});
    const auto wholeLibrary = social("s2", "Salsa \u00b7 keep playing", {{"Salsa", folderSource()}});
    const auto renamed = social("s3", "Rumba all night", {{"Rumba", folderSource("f-rumba")}});
    const auto twoDances = social("s4", "Rumba \u00b7 keep playing", {{"Rumba", folderSource()}, {"Salsa", folderSource()}});
    Lists lists;
    lists.socials = {keepPlaying, wholeLibrary, renamed, twoDances};
    EXPECT_EQ(names(lists.plans()), (std::vector<std::string>{"Rumba all night", "Rumba \u00b7 keep playing"}))
        << "only the renamed one and the one of two dances";
    // s1 and s4 have the same name, so only the id shows which of them was kept.
    EXPECT_EQ(lists.plans()[1].id, "s4");
    lists.running = "s1";
    const auto listed = lists.plans();
    ASSERT_EQ(listed.size(), 3u);
    // Looked up by id, not by place, because s1 and s4 tie on the name.
    EXPECT_TRUE(std::any_of(listed.begin(), listed.end(), [](const PlanEntry& plan) { return plan.id == "s1"; })) << "running: listed";
    // "rumba all night" comes first since "a" is a lower code unit than the middle dot.
    EXPECT_EQ(listed[0].danceLabels(), QStringList{QStringLiteral("Rumba")});
}

TEST(PlanListRules, AHeatPlaysDanceOneOfEachRoundFirst)
{
    Lists lists;
    // Two rounds share the id "a", and the heat also names "gone", which no round has.
    lists.rounds = {round("a", "A", {"Waltz", "Tango"}), round("b", "B", {"Waltz", "Tango", "Foxtrot"}), round("a", "A again", {"Quickstep"})};
    lists.heats = {heat("h1", "Heat", {"a", "gone", "b"}), heat("h2", "Empty", {})};
    // A later round of the same id replaces the earlier one; a round the user no longer has is skipped.
    const RoundsById byId = roundsById(lists.rounds);
    // Here "a" is the later round with only Quickstep. The first turn gives Quickstep and Waltz,
    // the second only b's Tango, the third its Foxtrot: a round that has run out of dances is
    // passed over.
    EXPECT_EQ(heatDanceOrder(*lists.heats[0], byId), (QStringList{"Quickstep", "Waltz", "Tango", "Foxtrot"}));
    // With the later "a" gone, the first one counts again. Its Waltz and Tango alternate with b's,
    // and a dance that both rounds have is listed twice, not merged.
    lists.rounds.pop_back();
    const auto plans = lists.plans();
    const auto found = std::find_if(plans.begin(), plans.end(), [](const PlanEntry& plan) { return plan.key == "heat:h1"; });
    ASSERT_NE(found, plans.end());
    EXPECT_EQ(found->danceLabels(), (QStringList{"Waltz", "Waltz", "Tango", "Tango", "Foxtrot"}));
    EXPECT_EQ(heatDanceOrder(*lists.heats[1], byId), QStringList{});
}

TEST(PlanListRules, FilterByKind)
{
    Lists lists;
    lists.rounds = {round("r", "R", {})};
    lists.heats = {heat("h", "H", {})};
    lists.socials = {social("s", "S", {})};
    const auto plans = lists.plans();
    // Joins the keys of the passing plans in list order, so one string checks both which plans
    // pass and how they are ordered.
    const auto kinds = [&](PlanFilter filter) {
        std::string out;
        for (const auto& plan : plans)
            if (passes(plan, filter))
                out += plan.key + " ";
        return out;
    };
    EXPECT_EQ(kinds(PlanFilter::all), "heat:h round:r social:s ");
    EXPECT_EQ(kinds(PlanFilter::rounds), "round:r ");
    EXPECT_EQ(kinds(PlanFilter::heats), "heat:h ");
    EXPECT_EQ(kinds(PlanFilter::socials), "social:s ");
}

TEST(PlanListRules, LayoutFollowsThePanesOwnWidth)
{
    // The pairs 719/720 and 1199/1200 hold both breakpoints from either side. 378 is 42 percent of
    // 900; the same share would be about 302 at 720 and 504 at 1199, so the 340 and 420 there show
    // a lower and an upper limit.
    const struct {
        int width;
        PracticeLayout layout;
    } cases[] = {
        {390, {.twoPanes = false, .wide = false, .listWidth = 0}},
        {719, {.twoPanes = false, .wide = false, .listWidth = 0}},
        {720, {.twoPanes = true, .wide = false, .listWidth = 340}},
        {900, {.twoPanes = true, .wide = false, .listWidth = 378}},
        {1199, {.twoPanes = true, .wide = false, .listWidth = 420}},
        {1200, {.twoPanes = true, .wide = true, .listWidth = 420}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PracticeLayout::of(c.width), c.layout) << c.width;
}
} // namespace plan_list_rules_test
