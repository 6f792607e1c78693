// The strict reading rules shared by every record, checked once on the field helpers.
#include "protocol/protocol.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

using namespace fc::protocol;
namespace field = fc::protocol::field;

namespace {

// One reading attempt. The read function calls a field helper on the parsed object and, where a
// value is expected, checks that too, so ok = true can mean both "does not throw" and "gives this
// value".
struct ReadCase {
    const char* name;
    const char* json;
    std::function<void(const Json&)> read;
    bool ok;
};

} // namespace

// The rules are strict in one direction: a real key accepts the integer 5, but an integer key
// refuses 5.0.
TEST(FieldHelpers, StrictReadingRules)
{
    // The two large integers sit on either side of the limit: 9223372036854775807 is INT64_MAX and
    // is read, while one more must be refused, not wrapped to a negative. For an optional key,
    // null means absent, but a value of the wrong type still throws.
    const ReadCase cases[] = {
        {"integer given integer", R"({"v":5})", [](const Json& o) { EXPECT_EQ(field::requiredInt(o, "v"), 5); }, true},
        {"integer given real 5.0", R"({"v":5.0})", [](const Json& o) { field::requiredInt(o, "v"); }, false},
        {"integer given text", R"({"v":"5"})", [](const Json& o) { field::requiredInt(o, "v"); }, false},
        {"integer at int64 max", R"({"v":9223372036854775807})",
         [](const Json& o) { EXPECT_EQ(field::requiredInt(o, "v"), INT64_MAX); }, true},
        {"integer above int64 max", R"({"v":9223372036854775808})", [](const Json& o) { field::requiredInt(o, "v"); }, false},
        {"negative integer", R"({"v":-12})", [](const Json& o) { EXPECT_EQ(field::requiredInt(o, "v"), -12); }, true},
        {"real given integer", R"({"v":5})", [](const Json& o) { EXPECT_DOUBLE_EQ(field::requiredReal(o, "v"), 5.0); }, true},
        {"real given text", R"({"v":"5"})", [](const Json& o) { field::requiredReal(o, "v"); }, false},
        {"flag given 1", R"({"v":1})", [](const Json& o) { field::requiredFlag(o, "v"); }, false},
        {"flag given \"true\"", R"({"v":"true"})", [](const Json& o) { field::requiredFlag(o, "v"); }, false},
        {"flag given true", R"({"v":true})", [](const Json& o) { EXPECT_TRUE(field::requiredFlag(o, "v")); }, true},
        {"required missing", R"({})", [](const Json& o) { field::requiredText(o, "v"); }, false},
        {"required null", R"({"v":null})", [](const Json& o) { field::requiredText(o, "v"); }, false},
        {"optional null is absent", R"({"v":null})", [](const Json& o) { EXPECT_FALSE(field::optionalText(o, "v")); }, true},
        {"optional wrong type fails", R"({"v":3})", [](const Json& o) { field::optionalText(o, "v"); }, false},
        {"enum exact", R"({"v":"repeat_all"})",
         [](const Json& o) { EXPECT_EQ(field::requiredEnum<PlaybackMode>(o, "v"), PlaybackMode::repeat_all); }, true},
        {"enum differing in case", R"({"v":"Repeat_All"})", [](const Json& o) { field::requiredEnum<PlaybackMode>(o, "v"); }, false},
        {"text list", R"({"v":["a","b"]})", [](const Json& o) { EXPECT_EQ(field::requiredTextList(o, "v").size(), 2u); }, true},
        {"text list with null", R"({"v":["a",null]})", [](const Json& o) { field::requiredTextList(o, "v"); }, false},
        {"empty text list", R"({"v":[]})", [](const Json& o) { EXPECT_TRUE(field::requiredTextList(o, "v").empty()); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Parsed outside the throw checks, so a DecodeError caused by malformed case text is not
        // mistaken for the refusal under test.
        const Json object = field::parse(c.json);
        if (c.ok) {
            EXPECT_NO_THROW(c.read(object));
        } else {
            EXPECT_THROW(c.read(object), DecodeError);
        }
    }
}

// Of the five puts, just a and b leave a key. The real 5.0 keeps its decimal point, which
// separates it from the integer 5 beside it.
TEST(FieldHelpers, RealsAreWrittenAsReals)
{
    Json object = Json::object();
    field::put(object, "a", 5.0);
    // The explicit type makes this an integer put, in contrast to the double above.
    field::put(object, "b", std::int64_t{5});
    field::put(object, "c", std::optional<std::string>{});
    // NaN and infinity have no JSON form, so their keys are dropped like the empty optional's.
    field::put(object, "d", std::numeric_limits<double>::quiet_NaN());
    field::put(object, "e", std::numeric_limits<double>::infinity());
    EXPECT_EQ(field::dump(object), R"({"a":5.0,"b":5})") << "no null for an absent or unwritable value";
}

// Broken syntax must surface as the same error type as a bad field, so callers need one handler.
TEST(FieldHelpers, InvalidTextIsADecodeError)
{
    EXPECT_THROW(field::parse("{not json"), DecodeError);
}

// Wire names match by exact case: "Clap" is refused although "clap" is a SpacerMode name. Here the
// error is a ValueError.
TEST(Enumerations, DebugTextAndWireNames)
{
    EXPECT_EQ(debugText(PlaybackMode::repeat_all), "PlaybackMode.repeat_all");
    EXPECT_EQ(toJson(QueueAddRandomKind::trackPool), "trackPool");
    EXPECT_EQ(enumFromJson<LinkedAccountPlatform>("appleMusic"), LinkedAccountPlatform::appleMusic);
    EXPECT_THROW(enumFromJson<SpacerMode>("Clap"), ValueError);
}
