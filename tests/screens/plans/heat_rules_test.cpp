// A heat's rules without a view: its metrics and summaries, the positions a moved round takes
// (ties renumbered), which round and dance a Fix opens (the server's dance index checked against
// both ends), the round settings sheet's working values and the one patch its Save sends, and the
// texts of the play-time readout, the notes and a row's break pill.
#include "screens/plans/heat_rules.h"

#include "protocol/json_fields.h"

#include <gtest/gtest.h>

#include <memory>

namespace heat_rules_test { // a batched build compiles this file with others

using namespace fc;
using namespace fc::protocol;
using namespace fc::screens;

namespace {

// The builders make immutable protocol values in memory, so each test can call the heat rules
// directly with no server or view. A round gets its slots from dance(), while a reference holds
// only a round's id, which lets a case point at a round that does not exist. Most tests then walk
// a table of cases, each traced by name, and compare whole results: metrics, position changes,
// texts or the JSON a patch would send.
Ptr<RoundSlot> dance(const std::string& id, std::optional<std::int64_t> durationMs = std::nullopt)
{
    return std::make_shared<const RoundSlot>(RoundSlot::Fields{
        .id = id, .templateId = "r", .label = id, .durationMs = durationMs,
        .source = std::make_shared<const RoundSlotSourceFolder>(RoundSlotSourceFolder::Fields{})});
}

// The id doubles as the name, replacing whatever the caller's fields hold for either. Dances are
// numbered from 0, so round("waltz", 3) holds "waltz-0", "waltz-1" and "waltz-2", ids that the Fix
// test relies on. The other fields, such as a fade or a break, pass through untouched.
Ptr<RoundTemplate> round(const std::string& id, int dances, RoundTemplate::Fields fields = {})
{
    fields.id = id;
    fields.name = id;
    for (int i = 0; i < dances; ++i)
        fields.slotList.push_back(dance(id + "-" + std::to_string(i)));
    return std::make_shared<const RoundTemplate>(std::move(fields));
}

// Only the id, heat, position and round are overwritten; break overrides given in the fields
// survive, which the sheet and pill cases need.
Ptr<HeatRoundRef> ref(const std::string& id, double position, const std::string& roundId, HeatRoundRef::Fields fields = {})
{
    fields.id = id;
    fields.heatId = "h";
    fields.position = position;
    fields.roundTemplateId = roundId;
    return std::make_shared<const HeatRoundRef>(std::move(fields));
}

// The references stay in the order given and are not sorted by position, so a case can hand the
// rules an unsorted heat.
Ptr<HeatTemplate> heat(PtrList<HeatRoundRef> refs)
{
    return std::make_shared<const HeatTemplate>(HeatTemplate::Fields{.id = "h", .name = "Heat", .rounds = std::move(refs)});
}

// "none" stands for no patch at all, which is distinct from a patch that clears fields. The
// comparison is on text, so key order and the difference between null, an empty string and 0 all
// matter.
std::string body(const std::optional<HeatRoundRefChanges>& changes) { return changes ? field::dump(changes->toJson()) : "none"; }

} // namespace

// The three metrics are rounds, dances and rounds through, the last being the largest dance count
// among the rounds found. Rounds of 2, 5 and 3 dances give 3, 2+5+3=10 and 5. A round used twice
// adds its dances twice (3+3=6) but leaves the maximum at 3.
TEST(HeatRules, MetricsAndSummaries)
{
    // No round here has the id "gone", so a reference to it adds to the round count but brings no
    // dances.
    const PtrList<RoundTemplate> rounds{round("a", 2), round("b", 5), round("c", 3), round("one", 1)};
    const struct {
        const char* name;
        PtrList<HeatRoundRef> refs;
        HeatMetrics metrics;
        QString summary;
        QString plan;
    } cases[] = {
        {"2, 5 and 3 dances", {ref("1", 1, "a"), ref("2", 2, "b"), ref("3", 3, "c")}, {3, 10, 5},
         QStringLiteral("3 rounds \u00b7 10 dances \u00b7 5 rounds through"), QStringLiteral("Heat \u00b7 3 rounds")},
        {"one of each", {ref("1", 1, "one")}, {1, 1, 1}, QStringLiteral("1 round \u00b7 1 dance \u00b7 1 round through"),
         QStringLiteral("Heat \u00b7 1 round")},
        {"none", {}, {0, 0, 0}, QStringLiteral("Empty \u2014 drag rounds in to build a schedule."), QStringLiteral("Heat \u00b7 0 rounds")},
        {"the same round twice", {ref("1", 1, "c"), ref("2", 2, "c")}, {2, 6, 3},
         QStringLiteral("2 rounds \u00b7 6 dances \u00b7 3 rounds through"), QStringLiteral("Heat \u00b7 2 rounds")},
        {"a deleted round counts as a round only", {ref("1", 1, "gone"), ref("2", 2, "a")}, {2, 2, 2},
         QStringLiteral("2 rounds \u00b7 2 dances \u00b7 2 rounds through"), QStringLiteral("Heat \u00b7 2 rounds")},
        {"only deleted rounds", {ref("1", 1, "gone")}, {1, 0, 0}, QStringLiteral("1 round \u00b7 0 dances \u00b7 0 rounds through"),
         QStringLiteral("Heat \u00b7 1 round")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto h = heat(c.refs);
        EXPECT_EQ(heatMetrics(*h, rounds), c.metrics);
        EXPECT_EQ(heatSummary(*h, rounds), c.summary);
        // This summary takes only the heat and not the rounds, so it can count nothing but
        // references, deleted rounds included.
        EXPECT_EQ(heatPlanSummary(*h), c.plan);
    }
}

TEST(HeatRules, APositionBetweenTheNewNeighboursOrARenumbering)
{
    using Changes = std::vector<HeatRefPosition>;
    // The uneven gaps make each rule give a different number: past the end is 9+1=10, before the
    // front is 3-1=2, and between y and z is (5+9)/2=7.
    const auto three = heat({ref("x", 3, "a"), ref("y", 5, "a"), ref("z", 9, "a")});
    const struct {
        const char* name;
        Ptr<HeatTemplate> h;
        // Both are indexes into the list sorted by position, and the target is where the round
        // ends up once it has left its old place. Moving x from 0 to 1 therefore puts it between y
        // and z, not between x and y.
        int from, to;
        Changes changes;
    } cases[] = {
        {"first of three to the end: last + 1", three, 0, 2, {{"x", 10}}},
        {"last to the front: first - 1", three, 2, 0, {{"z", 2}}},
        {"into the middle: the midpoint", three, 0, 1, {{"x", 7}}},
        {"released in place: nothing", three, 1, 1, {}},
        {"outside the list: nothing", three, 3, 0, {}},
        {"the server's order is by position", heat({ref("z", 9, "a"), ref("x", 3, "a"), ref("y", 5, "a")}), 0, 2, {{"x", 10}}},
        {"tied neighbours: renumbered, never a tie", heat({ref("x", 1, "a"), ref("y", 2, "a"), ref("z", 2, "a")}), 0, 1,
         {{"y", 1}, {"x", 2}, {"z", 3}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Comparing the full list also proves that an ordinary move changes one reference only.
        // With y and z both at 2 the midpoint would be 2 again, so all three are numbered 1, 2, 3
        // in their new order y, x, z.
        EXPECT_EQ(heatReorderChanges(*c.h, c.from, c.to), c.changes);
    }
}

// Only the first warning decides. Two cases put a valid warning for r1 second and still expect no
// target, so the rule must not skip ahead to one that can be opened.
TEST(HeatRules, AFixOpensTheFirstWarningsDanceOnlyWhenItStillExists)
{
    const auto waltz = round("waltz", 3);
    const auto h = heat({ref("r1", 1, "waltz"), ref("r2", 2, "deleted")});
    // The lookup returns null for any id but "waltz", which is how r2 comes to refer to a deleted
    // round.
    const auto roundById = [&](const std::string& id) { return id == "waltz" ? waltz : nullptr; };
    // The index is signed, so a case can pass -1. With three dances the valid range is 0 to 2:
    // index 1 opens "waltz-1", while 3 and -1 open nothing.
    const auto warning = [](const std::string& refId, std::int64_t index) {
        return HeatSlotWarning{.refId = refId, .roundName = "W", .slotIndex = index, .slotLabel = "x", .reason = "empty_folder"};
    };
    const struct {
        const char* name;
        std::vector<HeatSlotWarning> warnings;
        std::optional<PlanFixTarget> target;
    } cases[] = {
        {"no warnings", {}, std::nullopt},
        {"its dance", {warning("r1", 1), warning("r2", 0)}, PlanFixTarget{PlanKind::round, "waltz", "waltz-1"}},
        {"the reference left the heat", {warning("gone", 0), warning("r1", 0)}, std::nullopt},
        {"the round was deleted", {warning("r2", 0), warning("r1", 0)}, std::nullopt},
        {"index at the count", {warning("r1", 3)}, std::nullopt},
        {"index below 0", {warning("r1", -1)}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(heatFixTarget(*h, c.warnings, roundById), c.target);
    }
}

// A warning whose round name the server left empty names the round by the heat's reference, or
// says the round is gone; never an empty name.
TEST(HeatRules, AWarningNamesItsRoundEvenWhenTheServerLeftTheNameEmpty)
{
    const auto waltz = round("waltz", 3);
    const auto h = heat({ref("r1", 1, "waltz"), ref("r2", 2, "deleted")});
    const auto roundById = [&](const std::string& id) { return id == "waltz" ? waltz : nullptr; };
    const auto warning = [](const std::string& refId, const std::string& roundName, const std::string& label) {
        // The index is fixed at 0, so an empty label falls back to "Dance 1", counted from one. A
        // label that is present is used even when the round cannot be found.
        return HeatSlotWarning{.refId = refId, .roundName = roundName, .slotIndex = 0, .slotLabel = label, .reason = "spotify_gone"};
    };
    // The expected name is read from the round itself, so these cases check that the text follows
    // the reference to its round.
    const QString name = QString::fromStdString(waltz->name());
    const struct {
        const char* what;
        HeatSlotWarning warning;
        QString text;
    } cases[] = {
        {"the server's name", warning("r1", "Finals waltz", "Waltz"), QStringLiteral("Couldn't resolve Finals waltz \u00b7 Waltz")},
        {"no name: the reference's round", warning("r1", "", ""), QStringLiteral("Couldn't resolve ") + name + QStringLiteral(" \u00b7 Dance 1")},
        {"a blank name: the reference's round", warning("r1", "  ", "Waltz"), QStringLiteral("Couldn't resolve ") + name + QStringLiteral(" \u00b7 Waltz")},
        {"the round was deleted", warning("r2", "", ""), QStringLiteral("Couldn't resolve (round deleted) \u00b7 Dance 1")},
        {"the reference left the heat", warning("gone", "", "Tango"), QStringLiteral("Couldn't resolve (round deleted) \u00b7 Tango")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(heatWarningText(c.warning, *h, roundById), c.text);
    }
}

// The sheet's setters return a changed copy, so each result has to be assigned to take effect. The
// lengths have starting values even while the fade and break switches are off, ready for when they
// are turned on.
TEST(HeatRules, TheSheetOpensFromTheReferenceOrItsRound)
{
    const auto plain = round("r", 1);
    auto opened = HeatRefSheetState::open(*ref("1", 1, "r"), *plain, nullptr, {});
    EXPECT_FALSE(opened.fadeOn);
    EXPECT_EQ(opened.fadeMs, 5000);
    EXPECT_EQ(heatFadeNote(opened, *plain),
              QStringLiteral("Inheriting from the room \u2014 the round will fade however the room is currently set."));
    EXPECT_FALSE(opened.breakOn);
    EXPECT_EQ(opened.mode, SpacerMode::silent);
    EXPECT_EQ(opened.breakMs, 30'000);
    EXPECT_EQ(body(opened.spacerChanges()), "none") << "nothing to clear";
    EXPECT_EQ(field::dump(heatFadeChanges(true, opened.fadeMs).toJson()), R"({"fadeDurationMs":5000})");
    // Switching the fade off sends an explicit null, which clears the override; the length still
    // held in the sheet is not sent.
    EXPECT_EQ(field::dump(heatFadeChanges(false, opened.fadeMs).toJson()), R"({"fadeDurationMs":null})");

    // Only beeps overridden: the break is on, in filler mode.
    const auto beeps = HeatRefSheetState::open(*ref("1", 1, "r", {.defaultBreakBeeps = 2}), *plain, nullptr, {});
    EXPECT_TRUE(beeps.breakOn);
    EXPECT_EQ(beeps.mode, SpacerMode::filler);
    EXPECT_EQ(beeps.beeps, 2);
    // Unlike the plain reference above, this one had an override, so turning the break off must
    // send a patch that clears every break field: null for numbers, an empty string for ids and
    // mode, 0 for beeps.
    EXPECT_EQ(body(beeps.withBreak(false).spacerChanges()),
              R"({"defaultBreakMs":null,"defaultBreakFillerTrackId":"","defaultBreakFillerPlaylistId":"","defaultBreakFillerFolderId":"","defaultBreakFillerVolumePercent":null,"defaultBreakMode":"","defaultBreakBeeps":0})");

    // A round with a 2 s silent break and a 4 s fade.
    const auto shortBreak = round("r", 1, {.fadeDurationMs = 4000, .defaultBreakMs = 2000, .defaultBreakMode = SpacerMode::silent});
    // The reference overrides nothing, so the sheet shows the round's 4000 ms fade and both notes
    // say the values are inherited.
    auto state = HeatRefSheetState::open(*ref("1", 1, "r"), *shortBreak, nullptr, {});
    EXPECT_EQ(state.fadeMs, 4000);
    EXPECT_EQ(heatFadeNote(state, *shortBreak), QStringLiteral("Inheriting the round fade \u00b7 4.0 s."));
    EXPECT_EQ(heatBreakNote(state, *shortBreak), QStringLiteral("Inheriting the round breaks \u00b7 0:02."));
    state = state.withBreak(true);
    EXPECT_EQ(state.breakMs, 30'000) << "on over a break under 5 s: 0:30";
    state = state.withMode(SpacerMode::clap);
    EXPECT_EQ(state.breakMs, 30'000) << "clap keeps the length";
    // Zero depends on the mode: under clap it means waiting for the clap, under silent it means no
    // breaks. The patch below therefore sends 0 as a real value, not null.
    state.breakMs = 0;
    EXPECT_EQ(heatBreakValue(state), QStringLiteral("until clap"));
    EXPECT_EQ(heatBreakNote(state, *shortBreak), QStringLiteral("These break settings replace the round's own for this heat."));
    EXPECT_EQ(body(state.spacerChanges()),
              R"({"defaultBreakMs":0,"defaultBreakFillerTrackId":"","defaultBreakFillerPlaylistId":"","defaultBreakFillerFolderId":"","defaultBreakFillerVolumePercent":null,"defaultBreakMode":"clap","defaultBreakBeeps":0})");
    // Keeping 0 across this switch would turn "until clap" into "No breaks", so the length returns
    // to 30 s. Setting 0 afterwards, in silent mode, is a deliberate choice and stands.
    state = state.withMode(SpacerMode::silent);
    EXPECT_EQ(state.breakMs, 30'000) << "from clap with 0 ms to silent: 0:30";
    state.breakMs = 0;
    EXPECT_EQ(heatBreakValue(state), QStringLiteral("No breaks"));
    EXPECT_EQ(heatBreakNote(state, *shortBreak), QStringLiteral("No automatic breaks for this round in this heat."));
}

// Without a filler all three source ids are sent empty, so an earlier source is cleared. With a
// folder only its id and the same-song flag are sent, and the track and playlist ids are left out
// of the patch.
TEST(HeatRules, SaveSendsTheBreakAsSet)
{
    const auto plain = round("r", 1);
    auto state = HeatRefSheetState::open(*ref("1", 1, "r"), *plain, nullptr, {}).withBreak(true).withMode(SpacerMode::filler);
    state.beeps = 3;
    state.volumePercent = 60;
    const struct {
        const char* name;
        ui::FillerPick filler;
        const char* body;
    } cases[] = {
        {"no filler", ui::FillerNone{},
         R"({"defaultBreakMs":30000,"defaultBreakFillerTrackId":"","defaultBreakFillerPlaylistId":"","defaultBreakFillerFolderId":"","defaultBreakFillerVolumePercent":60,"defaultBreakMode":"filler","defaultBreakBeeps":3})"},
        {"a folder", ui::FillerFolder{.folderId = "f", .name = QStringLiteral("F"), .sameSong = true},
         R"({"defaultBreakMs":30000,"defaultBreakFillerFolderId":"f","defaultBreakFillerSameSong":true,"defaultBreakFillerVolumePercent":60,"defaultBreakMode":"filler","defaultBreakBeeps":3})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The state is shared by the cases, and only the filler changes between them; length,
        // beeps and volume must come out the same in both bodies.
        state.filler = c.filler;
        EXPECT_EQ(body(state.spacerChanges()), c.body);
    }
}

TEST(HeatRules, PlayTimeReadoutAndBreakPill)
{
    // Built by hand because round() gives its dances no durations. The two dances without one
    // resolve to the 1:30 fallback and the middle one to 2:00, hence the range 1:30-2:00.
    const auto varied = [] {
        RoundTemplate::Fields fields{.id = "v", .name = "v"};
        fields.slotList = {dance("a"), dance("b", 120'000), dance("c")};
        return std::make_shared<const RoundTemplate>(std::move(fields));
    }();
    // The dance's time equals the round's 60 s on purpose: the value alone could not show which
    // one was used, but the detail text must say that the dances resolve to it, not that it is
    // inherited.
    const auto own = [] {
        RoundTemplate::Fields fields{.id = "o", .name = "o", .fadeStartAtMs = 60'000};
        fields.slotList = {dance("a", 60'000)};
        return std::make_shared<const RoundTemplate>(std::move(fields));
    }();
    const struct {
        const char* name;
        Ptr<RoundTemplate> r;
        QString value, detail;
    } plays[] = {
        {"1:30, 2:00, 1:30", varied, QStringLiteral("1:30-2:00"), QStringLiteral("Varies by dance. Heat fade only changes the ramp length.")},
        {"no dances, no play time", round("e", 0), QStringLiteral("1:30"),
         QStringLiteral("No dances yet; new dances use the 1:30 fallback until the round sets a play time.")},
        {"no dances, a play time", round("e", 0, {.fadeStartAtMs = 75'000}), QStringLiteral("1:15"),
         QStringLiteral("No dances yet; new dances inherit the round play time.")},
        {"a dance's own time", own, QStringLiteral("1:00"), QStringLiteral("All dances resolve to this play time. Dance settings still win.")},
        {"the fallback", round("f", 2), QStringLiteral("1:30"), QStringLiteral("Using the 1:30 fallback. Heat fade only changes the ramp length.")},
        {"the round's time", round("t", 2, {.fadeStartAtMs = 100'000}), QStringLiteral("1:40"),
         QStringLiteral("Inherited from the round. Heat fade only changes the ramp length.")},
    };
    for (const auto& c : plays) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(heatRefPlayTimeValue(*c.r), c.value);
        EXPECT_EQ(heatRefPlayTimeDetail(*c.r), c.detail);
    }

    // The cases fix which override names the pill. Clap comes before a length, and a length before
    // filler mode, so 20 s with filler reads "0:20 breaks". Zero reads "No breaks" except under
    // clap, and beeps alone fall through to "Custom breaks".
    const struct {
        const char* name;
        HeatRoundRef::Fields fields;
        QString label;
    } pills[] = {
        {"clap with a length", {.defaultBreakMs = 45'000, .defaultBreakMode = SpacerMode::clap}, QStringLiteral("Clap \u00b7 0:45")},
        {"clap without", {.defaultBreakMs = 0, .defaultBreakMode = SpacerMode::clap}, QStringLiteral("Clap breaks")},
        {"a length", {.defaultBreakMs = 20'000, .defaultBreakMode = SpacerMode::filler}, QStringLiteral("0:20 breaks")},
        {"no length", {.defaultBreakMs = 0}, QStringLiteral("No breaks")},
        {"filler", {.defaultBreakMode = SpacerMode::filler}, QStringLiteral("Filler breaks")},
        {"silent", {.defaultBreakMode = SpacerMode::silent}, QStringLiteral("Silent breaks")},
        {"a volume", {.defaultBreakFillerVolumePercent = 40}, QStringLiteral("Filler 40%")},
        {"beeps only", {.defaultBreakBeeps = 2}, QStringLiteral("Custom breaks")},
    };
    for (const auto& c : pills) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(heatSpacerOverrideLabel(*ref("1", 1, "r", c.fields)), c.label);
    }
}
} // namespace heat_rules_test
