// Rounds, heats and socials: full round trips, optional keys (an empty break mode among them), the
// slot source dispatch and the strict reading rules as they apply to these records.
#include "protocol/json_fields.h"
#include "protocol/decode.h"
#include "protocol/plan_templates.h"
#include "protocol/server_messages.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

using namespace fc::protocol;
namespace field = fc::protocol::field;

namespace {

using Reencode = std::function<Json(const Json&)>;

// Reads a T and writes it straight back, so a key that the reader drops or the writer leaves out
// shows as a difference in the text. An exception from fromJson passes through to the caller,
// which the rejection test below depends on.
template <class T>
Json reencode(const Json& json)
{
    return T::fromJson(json).toJson();
}

// One record type with a full sample text and the key paths the tests vary. The tests loop over
// these fixtures, so a key added to a record belongs in the text and, if optional, in
// optionalKeys; otherwise the loops pass without touching it.
struct Fixture {
    const char* name;
    Reencode reencode;
    // Every key present, compact, in written order: reading and writing it must give it back.
    const char* text;
    // Pointers to every optional key the text holds.
    std::vector<const char*> optionalKeys;
    // Pointers to real fields holding integral values.
    std::vector<const char*> integralReals;
};

// The second slot leaves out durationMs, fadeDurationMs and targetBpm while the first has them.
// Its breakAfterMs of 0 and the round's defaultBreakFillerSameSong of false must still be written:
// zero and false are values, not absence. Position 2.5 stays out of the integral list because the
// cast to an integer would turn it into 2.
const Fixture& roundFixture()
{
    // A function-local static is built on first use and lives until the program ends, so the
    // pointers and references held to it stay valid.
    static const Fixture fixture{
        "round",
        reencode<RoundTemplate>,
        R"({"id":"r1","userId":"u1","name":"Standard five","sortOrder":2.0,"fadeStartAtMs":90000,)"
        R"("fadeDurationMs":4000,"defaultBreakMs":15000,"defaultBreakFillerTrackId":"t9",)"
        R"("defaultBreakFillerPlaylistId":"p9","defaultBreakFillerFolderId":"f9","defaultBreakFillerSameSong":false,)"
        R"("defaultBreakFillerVolumePercent":40,"defaultBreakMode":"clap","defaultBreakBeeps":3,"slots":[)"
        R"({"id":"s1","templateId":"r1","position":1.0,"label":"Waltz","durationMs":120000,"breakAfterMs":20000,)"
        R"("fadeDurationMs":5000,"targetBpm":120.0,"source":{"kind":"track","trackId":"t1"},"createdAt":1700000000001},)"
        R"({"id":"s2","templateId":"r1","position":2.5,"label":"Tango","breakAfterMs":0,)"
        R"("source":{"kind":"folder","folderId":"f1"},"createdAt":1700000000002}],)"
        R"("createdAt":1700000000000,"updatedAt":1700000000500})",
        {"/fadeStartAtMs", "/fadeDurationMs", "/defaultBreakMs", "/defaultBreakFillerTrackId",
         "/defaultBreakFillerPlaylistId", "/defaultBreakFillerFolderId", "/defaultBreakFillerSameSong",
         "/defaultBreakFillerVolumePercent", "/defaultBreakMode", "/defaultBreakBeeps", "/slots/0/durationMs",
         "/slots/0/fadeDurationMs", "/slots/0/targetBpm", "/slots/1/source/folderId"},
        {"/sortOrder", "/slots/0/position", "/slots/0/targetBpm"},
    };
    return fixture;
}

// The first round reference sets every override and the second none, the least a reference may
// hold. The overrides carry true and filler where the round fixture has false and clap, so between
// them both flag values and two break modes are covered.
const Fixture& heatFixture()
{
    static const Fixture fixture{
        "heat",
        reencode<HeatTemplate>,
        R"({"id":"h1","userId":"u1","name":"Final","sortOrder":1.0,"rounds":[)"
        R"({"id":"hr1","heatId":"h1","position":1.0,"roundTemplateId":"r1","fadeDurationMs":3000,)"
        R"("defaultBreakMs":10000,"defaultBreakFillerTrackId":"t8","defaultBreakFillerPlaylistId":"p8",)"
        R"("defaultBreakFillerFolderId":"f8","defaultBreakFillerSameSong":true,"defaultBreakFillerVolumePercent":60,)"
        R"("defaultBreakMode":"filler","defaultBreakBeeps":2},)"
        R"({"id":"hr2","heatId":"h1","position":2.5,"roundTemplateId":"r2"}],)"
        R"("createdAt":1700000001000,"updatedAt":1700000001500})",
        {"/rounds/0/fadeDurationMs", "/rounds/0/defaultBreakMs", "/rounds/0/defaultBreakFillerTrackId",
         "/rounds/0/defaultBreakFillerPlaylistId", "/rounds/0/defaultBreakFillerFolderId",
         "/rounds/0/defaultBreakFillerSameSong", "/rounds/0/defaultBreakFillerVolumePercent",
         "/rounds/0/defaultBreakMode", "/rounds/0/defaultBreakBeeps"},
        {"/sortOrder", "/rounds/0/position"},
    };
    return fixture;
}

// The first slot takes a playlist source and the second a folder source with no folderId, which is
// written as nothing but its kind. Only the first slot has a weight. Position 0.25 is left out of
// the integral list, since a cast would make it 0.
const Fixture& socialFixture()
{
    static const Fixture fixture{
        "social",
        reencode<SocialTemplate>,
        R"({"id":"so1","userId":"u1","name":"Friday mix","sortOrder":3.0,"defaultDurationMs":90000,)"
        R"("fadeDurationMs":6000,"slots":[)"
        R"({"id":"ss1","templateId":"so1","position":1.0,"label":"Cha cha","weight":2,"durationMs":100000,)"
        R"("fadeDurationMs":4000,"targetBpm":120.0,"source":{"kind":"playlist","playlistId":"p2"},)"
        R"("createdAt":1700000002001},)"
        R"({"id":"ss2","templateId":"so1","position":0.25,"label":"Rumba","source":{"kind":"folder"},)"
        R"("createdAt":1700000002002}],"createdAt":1700000002000,"updatedAt":1700000002500})",
        {"/defaultDurationMs", "/fadeDurationMs", "/slots/0/weight", "/slots/0/durationMs", "/slots/0/fadeDurationMs",
         "/slots/0/targetBpm"},
        {"/sortOrder", "/slots/0/position", "/slots/0/targetBpm"},
    };
    return fixture;
}

std::vector<const Fixture*> allFixtures()
{
    return {&roundFixture(), &heatFixture(), &socialFixture()};
}

Json::json_pointer pointer(const char* path)
{
    return Json::json_pointer(path);
}

// Removes the key itself, which is a different input from setting it to null. The last part of the
// path must be a key of an object, not a list index, because it is passed to erase as text. A key
// that is not there is passed over silently.
void erase(Json& json, const char* path)
{
    const auto at = pointer(path);
    // For "/slots/0/weight" the parent is "/slots/0" and the key "weight"; for a top-level path
    // such as "/createdAt" the parent is the empty pointer, which stands for the whole document.
    json[at.parent_pointer()].erase(at.back());
}

} // namespace

// Compares texts rather than parsed values, so key order and number form count too: a sortOrder
// written as 2 instead of 2.0 fails.
TEST(PlanRecords, FullFixturesReadAndWriteBackIdentically)
{
    for (const Fixture* fixture : allFixtures()) {
        SCOPED_TRACE(fixture->name);
        EXPECT_EQ(field::dump(fixture->reencode(field::parse(fixture->text))), fixture->text);
    }
}

// Null and a missing key must mean the same to the reader, and the writer must express both by
// leaving the key out. All optional keys are changed at once, so this also shows that a record
// holds up with none of them set.
TEST(PlanRecords, NullOrMissingOptionalKeysAreReadAsAbsentAndLeftOut)
{
    for (const Fixture* fixture : allFixtures()) {
        SCOPED_TRACE(fixture->name);
        Json nulled = field::parse(fixture->text);
        Json without = nulled;
        for (const char* path : fixture->optionalKeys) {
            // Assigning through a pointer adds a key that is not there, so a misspelt last part
            // would slip in an extra null instead of failing; keep the paths exact.
            nulled[pointer(path)] = nullptr;
            erase(without, path);
        }
        // The expected text comes from the input with the keys erased, not from the records, so
        // the reader and writer cannot agree on a shared mistake.
        const std::string expected = field::dump(without);
        EXPECT_EQ(field::dump(fixture->reencode(nulled)), expected);
        EXPECT_EQ(field::dump(fixture->reencode(without)), expected);
    }
}

TEST(PlanRecords, MinimalHeatRoundRefWritesOnlyItsRequiredKeys)
{
    const HeatRoundRef ref({.id = "hr2", .heatId = "h1", .position = 2.0, .roundTemplateId = "r2"});
    EXPECT_EQ(field::dump(ref.toJson()), R"({"id":"hr2","heatId":"h1","position":2.0,"roundTemplateId":"r2"})");
}

// Built field by field, each record must write the fixture: this catches a field read from or
// written to another field's key, which a read-and-write-back alone cannot see.
TEST(PlanRecords, RecordsBuiltInCodeWriteTheFixtures)
{
    // Neighbouring fields of the same type get different values, such as fadeStartAtMs 90000,
    // fadeDurationMs 4000 and defaultBreakMs 15000, so two swapped keys cannot go unnoticed. Keep
    // that up when adding a field.
    const RoundTemplate round({
        .id = "r1",
        .userId = "u1",
        .name = "Standard five",
        .sortOrder = 2.0,
        .fadeStartAtMs = 90000,
        .fadeDurationMs = 4000,
        .defaultBreakMs = 15000,
        .defaultBreakFillerTrackId = "t9",
        .defaultBreakFillerPlaylistId = "p9",
        .defaultBreakFillerFolderId = "f9",
        .defaultBreakFillerSameSong = false,
        .defaultBreakFillerVolumePercent = 40,
        .defaultBreakMode = SpacerMode::clap,
        .defaultBreakBeeps = 3,
        .slotList = {std::make_shared<const RoundSlot>(RoundSlot::Fields{
                      .id = "s1",
                      .templateId = "r1",
                      .position = 1.0,
                      .label = "Waltz",
                      .durationMs = 120000,
                      .breakAfterMs = 20000,
                      .fadeDurationMs = 5000,
                      .targetBpm = 120.0,
                      .source = std::make_shared<const RoundSlotSourceTrack>(RoundSlotSourceTrack::Fields{.trackId = "t1"}),
                      .createdAt = 1700000000001,
                  }),
                  std::make_shared<const RoundSlot>(RoundSlot::Fields{
                      .id = "s2",
                      .templateId = "r1",
                      .position = 2.5,
                      .label = "Tango",
                      .breakAfterMs = 0,
                      .source = std::make_shared<const RoundSlotSourceFolder>(RoundSlotSourceFolder::Fields{.folderId = "f1"}),
                      .createdAt = 1700000000002,
                  })},
        .createdAt = 1700000000000,
        .updatedAt = 1700000000500,
    });
    EXPECT_EQ(field::dump(round.toJson()), roundFixture().text);

    const HeatTemplate heat({
        .id = "h1",
        .userId = "u1",
        .name = "Final",
        .sortOrder = 1.0,
        .rounds = {std::make_shared<const HeatRoundRef>(HeatRoundRef::Fields{
                       .id = "hr1",
                       .heatId = "h1",
                       .position = 1.0,
                       .roundTemplateId = "r1",
                       .fadeDurationMs = 3000,
                       .defaultBreakMs = 10000,
                       .defaultBreakFillerTrackId = "t8",
                       .defaultBreakFillerPlaylistId = "p8",
                       .defaultBreakFillerFolderId = "f8",
                       .defaultBreakFillerSameSong = true,
                       .defaultBreakFillerVolumePercent = 60,
                       .defaultBreakMode = SpacerMode::filler,
                       .defaultBreakBeeps = 2,
                   }),
                   std::make_shared<const HeatRoundRef>(
                       HeatRoundRef::Fields{.id = "hr2", .heatId = "h1", .position = 2.5, .roundTemplateId = "r2"})},
        .createdAt = 1700000001000,
        .updatedAt = 1700000001500,
    });
    EXPECT_EQ(field::dump(heat.toJson()), heatFixture().text);

    // The second slot sets no weight, and its folder source has empty Fields; the fixture has
    // neither key, so an unset value must stay out rather than be written as some default.
    const SocialTemplate social({
        .id = "so1",
        .userId = "u1",
        .name = "Friday mix",
        .sortOrder = 3.0,
        .defaultDurationMs = 90000,
        .fadeDurationMs = 6000,
        .slotList = {std::make_shared<const SocialSlot>(SocialSlot::Fields{
                      .id = "ss1",
                      .templateId = "so1",
                      .position = 1.0,
                      .label = "Cha cha",
                      .weight = 2,
                      .durationMs = 100000,
                      .fadeDurationMs = 4000,
                      .targetBpm = 120.0,
                      .source = std::make_shared<const RoundSlotSourcePlaylist>(
                          RoundSlotSourcePlaylist::Fields{.playlistId = "p2"}),
                      .createdAt = 1700000002001,
                  }),
                  std::make_shared<const SocialSlot>(SocialSlot::Fields{
                      .id = "ss2",
                      .templateId = "so1",
                      .position = 0.25,
                      .label = "Rumba",
                      .source = std::make_shared<const RoundSlotSourceFolder>(RoundSlotSourceFolder::Fields{}),
                      .createdAt = 1700000002002,
                  })},
        .createdAt = 1700000002000,
        .updatedAt = 1700000002500,
    });
    EXPECT_EQ(field::dump(social.toJson()), socialFixture().text);
}

// A whole real may arrive without its fraction. The reader takes it and the writer restores the
// real form: sortOrder 2 comes back as 2.0. The reverse, a real for an integer field, is refused
// in StrictReadingFailsTheWholeTemplate.
TEST(PlanRecords, RealsGivenAsIntegersAreWrittenAsReals)
{
    for (const Fixture* fixture : allFixtures()) {
        for (const char* path : fixture->integralReals) {
            SCOPED_TRACE(std::string(fixture->name) + " " + path);
            Json json = field::parse(fixture->text);
            // The cast changes the JSON number from a real to an integer; it loses nothing only
            // because each listed path holds a whole value, such as 120.0 becoming 120.
            json[pointer(path)] = static_cast<std::int64_t>(json[pointer(path)].get<double>());
            // Without this the case could pass on an unchanged real and prove nothing.
            ASSERT_TRUE(json[pointer(path)].is_number_integer());
            EXPECT_EQ(field::dump(fixture->reencode(json)), fixture->text);
        }
    }
}

namespace {

enum class Failure { type, value, format };

struct RejectCase {
    const char* name;
    const Fixture& fixture;
    const char* path;
    // Json(nullptr) still fills the optional and sets the key to null, so null and removal are
    // separate cases.
    std::optional<Json> replacement; // none: the key is removed
    Failure failure;
    const char* message = nullptr; // checked when given
};

// Tells the errors apart by their dynamic type, so the caller must catch by reference. Type is the
// remainder: any DecodeError that is neither a FormatError nor a ValueError counts as one.
Failure failureOf(const DecodeError& error)
{
    if (dynamic_cast<const FormatError*>(&error))
        return Failure::format;
    if (dynamic_cast<const ValueError*>(&error))
        return Failure::value;
    return Failure::type;
}

} // namespace

// Reading is all or nothing: one bad key deep in a slot makes the read of the whole round, heat or
// social throw, with no slot skipped or repaired.
TEST(PlanRecords, StrictReadingFailsTheWholeTemplate)
{
    // A real is refused for an integer field even when it is whole: defaultBreakBeeps 3 reads but
    // 3.0 does not. A flag takes only true or false, and a break mode must match in letter case. A
    // missing or null required key is a type failure, with one exception: a source without kind
    // fails in the kind dispatch, so it is a format failure that reports the kind as null.
    const RejectCase cases[] = {
        {"integer breakAfterMs given a real", roundFixture(), "/slots/0/breakAfterMs", Json(0.0), Failure::type},
        {"integer createdAt given a real", roundFixture(), "/createdAt", Json(1700000000000.0), Failure::type},
        {"integer defaultBreakBeeps given a real", roundFixture(), "/defaultBreakBeeps", Json(3.0), Failure::type},
        {"integer weight given a real", socialFixture(), "/slots/0/weight", Json(2.0), Failure::type},
        {"integer defaultDurationMs given a real", socialFixture(), "/defaultDurationMs", Json(90000.0), Failure::type},
        {"integer volume override given a real", heatFixture(), "/rounds/0/defaultBreakFillerVolumePercent", Json(60.0),
         Failure::type},
        {"flag given 1", heatFixture(), "/rounds/0/defaultBreakFillerSameSong", Json(1), Failure::type},
        {"break mode in other letter case", roundFixture(), "/defaultBreakMode", Json("Clap"), Failure::value},
        {"round slot without breakAfterMs", roundFixture(), "/slots/1/breakAfterMs", std::nullopt, Failure::type},
        {"track source without trackId", roundFixture(), "/slots/0/source/trackId", std::nullopt, Failure::type},
        {"playlist source without playlistId", socialFixture(), "/slots/0/source/playlistId", std::nullopt, Failure::type},
        {"slot without source", socialFixture(), "/slots/1/source", Json(nullptr), Failure::type},
        {"required list null", heatFixture(), "/rounds", Json(nullptr), Failure::type},
        {"list element not an object", heatFixture(), "/rounds/1", Json("hr2"), Failure::type},
        {"source naming no kind", roundFixture(), "/slots/1/source/kind", Json("video"), Failure::format,
         "Unknown RoundSlotSource kind: video"},
        {"source without kind", socialFixture(), "/slots/1/source/kind", std::nullopt, Failure::format,
         "Unknown RoundSlotSource kind: null"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Json json = field::parse(c.fixture.text);
        // Tests whether a replacement was given, not what it holds, so a JSON null goes down the
        // assigning branch.
        if (c.replacement)
            json[pointer(c.path)] = *c.replacement;
        else
            erase(json, c.path);
        // Written as try and catch because both the error class and its text are checked. An
        // exception outside DecodeError would leave the loop and fail the test, with the later
        // cases not run.
        try {
            c.fixture.reencode(json);
            ADD_FAILURE() << "read succeeded";
        } catch (const DecodeError& error) {
            EXPECT_EQ(failureOf(error), c.failure) << error.what();
            if (c.message) {
                EXPECT_STREQ(error.what(), c.message);
            }
        }
    }
}

// The kind key alone picks the source class, wherever it stands in the object, and the result is
// written with kind first. A null folderId comes back left out, and a trackId on a playlist source
// is dropped.
TEST(RoundSlotSource, KindDispatchReadsAndWritesEachKind)
{
    struct Case {
        const char* input;
        const char* written;
    };
    const Case cases[] = {
        {R"({"kind":"track","trackId":"t1"})", R"({"kind":"track","trackId":"t1"})"},
        {R"({"trackId":"t1","kind":"track"})", R"({"kind":"track","trackId":"t1"})"},
        {R"({"kind":"folder","folderId":"f1"})", R"({"kind":"folder","folderId":"f1"})"},
        {R"({"kind":"folder"})", R"({"kind":"folder"})"},
        {R"({"kind":"folder","folderId":null})", R"({"kind":"folder"})"},
        {R"({"kind":"playlist","playlistId":"p1","trackId":"t1"})", R"({"kind":"playlist","playlistId":"p1"})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(field::dump(RoundSlotSource::fromJson(field::parse(c.input))->toJson()), c.written);
    }

    // Text alone would not show which class was built, so this also checks the type: a folder
    // source without folderId is still a folder, with its id absent.
    const auto wholeLibrary = RoundSlotSource::fromJson(field::parse(R"({"kind":"folder"})"));
    const auto folder = std::dynamic_pointer_cast<const RoundSlotSourceFolder>(wholeLibrary);
    ASSERT_TRUE(folder);
    EXPECT_FALSE(folder->folderId());
}

// The message repeats the kind as received: text without quotes, a number as its digits, and null
// for both a null and a missing key. Letter case counts, so Track is not track.
TEST(RoundSlotSource, UnknownKindNamesTheValue)
{
    struct Case {
        const char* input;
        const char* message;
    };
    const Case cases[] = {
        {R"({"kind":"video","trackId":"t1"})", "Unknown RoundSlotSource kind: video"},
        {R"({"kind":"Track","trackId":"t1"})", "Unknown RoundSlotSource kind: Track"},
        {R"({"kind":7})", "Unknown RoundSlotSource kind: 7"},
        {R"({"kind":null,"trackId":"t1"})", "Unknown RoundSlotSource kind: null"},
        {R"({"trackId":"t1"})", "Unknown RoundSlotSource kind: null"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        try {
            RoundSlotSource::fromJson(field::parse(c.input));
            ADD_FAILURE() << "read succeeded";
        } catch (const FormatError& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
    }
}

// Clients reset a round's break with "defaultBreakMode": "", and a server may keep and echo it: the
// empty mode reads as no mode, through both readers, so the whole list of plans still arrives.
TEST(PlanRecords, AnEmptyBreakModeReadsAsNoModeInRoundsAndHeatReferences)
{
    Json round = field::parse(roundFixture().text);
    round["defaultBreakMode"] = "";
    EXPECT_FALSE(RoundTemplate::fromJson(round).defaultBreakMode().has_value());
    Json heat = field::parse(heatFixture().text);
    // The first reference is the one that starts with a mode, filler; the second never had one and
    // would pass in any case.
    heat["rounds"][0]["defaultBreakMode"] = "";
    EXPECT_FALSE(HeatTemplate::fromJson(heat).rounds()[0]->defaultBreakMode().has_value());

    // The same edited round now travels as message text, with Json::array making a list of one, to
    // check that the list message reads its rounds as leniently as RoundTemplate::fromJson does.
    const auto rounds = decodeServerMessage(field::dump(Json{{"type", "rounds_state"}, {"rounds", Json::array({round})}}));
    const auto* roundsState = dynamic_cast<const RoundsState*>(rounds.get());
    ASSERT_NE(roundsState, nullptr);
    EXPECT_FALSE(roundsState->rounds()[0]->defaultBreakMode().has_value());
    const auto heats = decodeServerMessage(field::dump(Json{{"type", "heats_state"}, {"heats", Json::array({heat})}}));
    const auto* heatsState = dynamic_cast<const HeatsState*>(heats.get());
    ASSERT_NE(heatsState, nullptr);
    EXPECT_FALSE(heatsState->heats()[0]->rounds()[0]->defaultBreakMode().has_value());

    // Any other text is still a fault of the sender.
    round["defaultBreakMode"] = " ";
    // A single space is not trimmed to empty, so only the exact empty text counts as no mode.
    EXPECT_THROW(RoundTemplate::fromJson(round), DecodeError);
}
