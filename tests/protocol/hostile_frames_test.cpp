// Hostile and odd frames through both readers: the incoming-frame reader (decodeServerMessage) and
// the ordered JSON path (field::parse + ServerToClientMessage::fromJson). Each frame must end the
// same way in both, as a DecodeError or as the same message, and quickly (the test has a timeout).
#include "protocol/decode.h"
#include "protocol/protocol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace hostile_frames_test { // a batched build compiles this file with others

using namespace fc::protocol;

namespace {

// The ways a frame may end; the three error kinds are kept apart so that two readers failing for
// different reasons do not count as agreeing.
enum class Ends { message, typeError, formatError, valueError };

// Reduces a read to two comparable values, so both readers can be checked with plain equality.
struct Outcome {
    Ends ends;
    std::string text; // the message written back, or the error text
};

// Runs a reader and turns what it returns or throws into an Outcome. An exception of any type
// other than these three passes through and fails the test.
template <class Read>
Outcome outcomeOf(Read read)
{
    try {
        const auto message = read();
        // Writing back happens inside the try as well, so an error thrown by toJson or dump is
        // recorded like a reading error.
        return {Ends::message, field::dump(message->toJson())};
    } catch (const FormatError& error) {
        return {Ends::formatError, error.what()};
    } catch (const ValueError& error) {
        return {Ends::valueError, error.what()};
    } catch (const TypeError& error) {
        return {Ends::typeError, error.what()};
    }
}

Outcome viaFrameReader(const std::string& text)
{
    return outcomeOf([&] { return decodeServerMessage(text); });
}

Outcome viaOrderedJson(const std::string& text)
{
    return outcomeOf([&] { return ServerToClientMessage::fromJson(field::parse(text)); });
}

// nested(2, "1") gives [[1]]; with no inner text the innermost array is empty.
std::string nested(std::size_t depth, const std::string& inner = "")
{
    return std::string(depth, '[') + inner + std::string(depth, ']');
}

// manyKeys(2) gives {"k0":0,"k1":1}. The keys are all distinct and in numeric order, which the
// order checks below rely on.
std::string manyKeys(std::size_t count)
{
    std::string out = "{";
    for (std::size_t i = 0; i < count; ++i) {
        // A comma goes before each key but the first; a count of 0 gives {}.
        if (i)
            out += ',';
        out += "\"k" + std::to_string(i) + "\":" + std::to_string(i);
    }
    return out + "}";
}

// Pastes the id in unescaped, so it must already be valid inside JSON quotes. Callers also use
// this to learn the length of the text around an id.
std::string ackWithId(const std::string& id)
{
    return R"({"type":"ack","id":")" + id + R"("})";
}

// A frame of exactly `size` bytes: an ack whose id pads it out.
std::string ackOfSize(std::size_t size)
{
    // The frame with an empty id, {"type":"ack","id":""}, is 22 bytes, so size must be at least 22
    // or the unsigned subtraction wraps. A size of 30 gives 8 letters x, each one byte and needing
    // no escape.
    const std::size_t overhead = ackWithId("").size();
    return ackWithId(std::string(size - overhead, 'x'));
}

// Written just as the writer emits it, in key order and with sortOrder as 1.0, because the
// round-trip test compares bytes.
const std::string song = R"({"source":"upload","id":"t1","userId":"u1","sortOrder":1.0,"blobSha":"b","title":"T","createdAt":1})";

// One frame with the ending both readers must reach.
struct Case {
    const char* name;
    std::string text;
    Ends ends;
    // For a message: its text as written back. For an error: a part of its text ("" to skip).
    std::string expected;
    // False where the readers agree on the outcome but word a syntax error differently.
    bool sameText = true;
};

// Builds the frames on call, so the very large strings exist just while the test runs.
std::vector<Case> hostileCases()
{
    const std::string deep = nested(100'000);
    // Ends up as 50,000 times "7,"; the case that uses it adds "7]" to close the array without a
    // trailing comma.
    std::string sevens;
    for (int i = 0; i < 50'000; ++i)
        sevens += "7,";
    // The depth cases straddle the limit of 64. The frame object, the patch object and 61 arrays
    // make 63 levels, and the number inside is the 64th; with 62 arrays it would be the 65th. For
    // integers, 9223372036854775808 still fits an unsigned 64-bit value, so the refusal can name
    // the key, while 18446744073709551616 is 2^64 and fits neither form. Overlong type and
    // enumeration texts are quoted by their first 40 characters and an ellipsis.
    return {
        {"100,000 nested arrays", deep, Ends::typeError, "nested deeper than 64 levels", false},
        {"100,000 nested arrays under an unknown key", R"({"type":"ack","id":"m","x":)" + deep + "}", Ends::typeError,
         "nested deeper than 64 levels", false},
        {"100,000 nested arrays as the patch", R"({"type":"state_patch","roomId":"r","patch":{"a":)" + deep + "}}", Ends::typeError,
         "nested deeper than 64 levels", false},
        {"100,000 nested arrays as the type", R"({"type":)" + deep + "}", Ends::typeError, "nested deeper than 64 levels", false},
        {"100,000 nested arrays as a song's source",
         R"({"type":"library_state","library":{"userId":"u","folders":[],"tracks":[{"source":)" + deep + "}]}}", Ends::typeError,
         "nested deeper than 64 levels", false},
        {"200,000 distinct keys in one object", manyKeys(200'000), Ends::formatError, "Unknown ServerToClientMessage type: null"},
        {"200,000 distinct keys in a patch are kept, in order",
         R"({"type":"state_patch","roomId":"r","patch":)" + manyKeys(200'000) + "}", Ends::message, ""},
        {"a 50 MB string", ackWithId(std::string(50'000'000, 's')), Ends::typeError, "more than the limit of 33554432", false},
        {"a frame one byte over the size limit", ackOfSize(kMaxFrameBytes + 1), Ends::typeError, "more than the limit", false},
        {"an integer past 64 bits in an integer key",
         R"({"type":"welcome","user":{"id":"u","displayName":"A"},"serverTime":18446744073709551616,"connectionId":"c"})",
         Ends::typeError, "", false},
        {"an integer past 64 bits under an unknown key", R"({"type":"ack","id":"m","x":-9223372036854775809})", Ends::typeError, "",
         false},
        {"an unsigned integer past the signed range",
         R"({"type":"welcome","user":{"id":"u","displayName":"A"},"serverTime":9223372036854775808,"connectionId":"c"})",
         Ends::typeError, "Key \"serverTime\" is outside the 64-bit integer range"},
        {"1e400", R"({"type":"ack","id":"m","x":1e400})", Ends::typeError, "", false},
        // Half a surrogate pair escaped on its own (a name cut by UTF-16 units) reads as U+FFFD.
        {"a lone high surrogate", R"({"type":"ack","id":"\ud800"})", Ends::message, "{\"type\":\"ack\",\"id\":\"\uFFFD\"}"},
        {"a lone low surrogate", R"({"type":"ack","id":"\udc00x"})", Ends::message, "{\"type\":\"ack\",\"id\":\"\uFFFDx\"}"},
        {"a high surrogate before another escape", R"({"type":"ack","id":"a\uD83D\u0041"})", Ends::message,
         "{\"type\":\"ack\",\"id\":\"a\uFFFDA\"}"},
        {"two high surrogates before a low one", R"({"type":"ack","id":"\ud83d\ud83d\ude00"})", Ends::message,
         "{\"type\":\"ack\",\"id\":\"\uFFFD\U0001F600\"}"},
        {"a whole pair stays the character", R"({"type":"ack","id":"\ud83d\ude00"})", Ends::message,
         "{\"type\":\"ack\",\"id\":\"\U0001F600\"}"},
        {"an escaped backslash before a u is no escape", R"({"type":"ack","id":"\\ud800"})", Ends::message,
         R"({"type":"ack","id":"\\ud800"})"},
        {"a lone surrogate in a song's title of a library",
         R"({"type":"library_delta","userId":"u1","folderUpserts":[],"trackUpserts":[{"source":"upload","id":"t1","userId":"u1","sortOrder":1.0,"blobSha":"b","title":"Cut \ud83d","createdAt":1}],"folderDeletes":[],"trackDeletes":[]})",
         Ends::message, ""},
        {"a lone surrogate escape cut short", R"({"type":"ack","id":"\ud8"})", Ends::typeError, "", false},
        {"invalid UTF-8", "{\"type\":\"ack\",\"id\":\"a\xff\"}", Ends::typeError, "", false},
        {"a byte-order mark", "\xEF\xBB\xBF" + ackWithId("m"), Ends::typeError, "", false},
        {"a repeated key: the last one wins", R"({"type":"ack","id":"first","id":"second"})", Ends::message,
         R"({"type":"ack","id":"second"})"},
        {"a repeated type: the last one wins", R"({"type":"room_gone","type":"ack","id":"m"})", Ends::message,
         R"({"type":"ack","id":"m"})"},
        {"a repeated key set to null last reads as absent", R"({"type":"ack","id":"m","id":null})", Ends::typeError,
         "Missing required key \"id\""},
        {"a repeated key in a patch keeps its first place and last value",
         R"({"type":"state_patch","roomId":"r","patch":{"a":1,"b":2,"a":{"c":3}}})", Ends::message,
         R"({"type":"state_patch","roomId":"r","patch":{"a":{"c":3},"b":2}})"},
        {"a patch nested to the depth limit", R"({"type":"state_patch","roomId":"r","patch":{"a":)" + nested(61, "1") + "}}",
         Ends::message, R"({"type":"state_patch","roomId":"r","patch":{"a":)" + nested(61, "1") + "}}"},
        {"a patch nested one level past it", R"({"type":"state_patch","roomId":"r","patch":{"a":)" + nested(62, "1") + "}}",
         Ends::typeError, "nested deeper than 64 levels", false},
        {"a type a megabyte long is quoted clipped", R"({"type":")" + std::string(1'000'000, 't') + R"("})", Ends::formatError,
         "Unknown ServerToClientMessage type: " + std::string(40, 't') + "\u2026"},
        {"a type that is a long array is quoted clipped", R"({"type":[)" + sevens + "7]}", Ends::formatError,
         "Unknown ServerToClientMessage type: [7,7,7,7,7,7,7"},
        {"a number 100,000 digits long", R"({"type":"ack","id":"m","x":)" + std::string(100'000, '7') + "}", Ends::typeError, "",
         false},
        {"an enumeration value a megabyte long is quoted clipped",
         R"({"type":"room_exit","roomId":"r","reason":")" + std::string(1'000'000, 'r') + R"("})", Ends::valueError,
         "Unknown RoomExitReason value: \"" + std::string(40, 'r') + "\u2026\""},
    };
}

} // namespace

// Sends each frame through both readers, compares each ending with the expected one, and then
// compares the texts as far as the case allows.
TEST(HostileFrames, BothReadersEndEveryFrameAlikeAndInBoundedTime)
{
    for (const Case& c : hostileCases()) {
        SCOPED_TRACE(c.name);
        const Outcome fast = viaFrameReader(c.text);
        const Outcome ordered = viaOrderedJson(c.text);
        // Messages can be megabytes long, so failure output shows just the first 200 characters.
        EXPECT_EQ(fast.ends, c.ends) << fast.text.substr(0, 200);
        EXPECT_EQ(ordered.ends, c.ends) << ordered.text.substr(0, 200);
        if (c.ends == Ends::message) {
            // With no expected text, the message need only be the same from both readers; this
            // spares the table a copy of the 200,000-key patch.
            if (!c.expected.empty()) {
                EXPECT_EQ(fast.text, c.expected);
            }
            EXPECT_EQ(fast.text, ordered.text);
        } else {
            // Searches for a part, since the full wording may differ. An empty expected text is
            // found at position 0, so this check then passes for whatever error text there is.
            EXPECT_NE(fast.text.find(c.expected), std::string::npos) << fast.text.substr(0, 200);
            EXPECT_NE(ordered.text.find(c.expected), std::string::npos) << ordered.text.substr(0, 200);
            if (c.sameText) {
                EXPECT_EQ(fast.text, ordered.text);
            }
            // No error carries a hostile value whole.
            EXPECT_LT(fast.text.size(), 400u);
            EXPECT_LT(ordered.text.size(), 400u);
        }
    }
}

// Pairs with the case one byte over the limit: together they fix the limit as inclusive.
TEST(HostileFrames, AFrameAtTheSizeLimitIsRead)
{
    const auto message = decodeServerMessage(ackOfSize(kMaxFrameBytes));
    // Fatal, because the next line dereferences the same pointer.
    ASSERT_NE(message->as<Ack>(), nullptr);
    // The id's length plus the 22 bytes around it must give the whole frame, which shows that no
    // padding was cut off.
    EXPECT_EQ(message->as<Ack>()->id().size() + ackWithId("").size(), kMaxFrameBytes);
    // The parser's buffers were given back after that frame; the next frame is read normally.
    EXPECT_EQ(decodeServerMessage(ackWithId("next"))->as<Ack>()->id(), "next");
}

// Reads the patch through the frame reader and inspects its JSON directly, where the table above
// compares just the texts.
TEST(HostileFrames, ThePatchOfManyKeysKeepsEveryKeyInOrder)
{
    const auto message = decodeServerMessage(R"({"type":"state_patch","roomId":"r","patch":)" + manyKeys(200'000) + "}");
    // A reference into the message, so message must stay alive while patch is used.
    const Json& patch = message->as<StatePatch>()->patch();
    // Fatal, so the first and last entries below are known to exist.
    ASSERT_EQ(patch.size(), 200'000u);
    EXPECT_EQ(patch.begin().key(), "k0");
    // Numbering starts at 0, so the last of 200,000 keys is k199999. This is the telling check:
    // sorted as text, k0 would still come first, but k99999 would be last.
    EXPECT_EQ((--patch.end()).key(), "k199999");
}

// Unlike the hostile frames, this is an ordinary library change holding a full song record; it
// must come back byte for byte, not merely be accepted.
TEST(HostileFrames, ARecordWrittenByTheClientReadsTheSameThroughBothReaders)
{
    const std::string text = R"({"type":"library_delta","userId":"u1","folderUpserts":[],"trackUpserts":[)" + song +
                             R"(],"folderDeletes":["f"],"trackDeletes":[]})";
    const Outcome fast = viaFrameReader(text);
    EXPECT_EQ(fast.ends, Ends::message);
    // Holds just because the input already has the writer's key order and number form; a sortOrder
    // given as 1 would not match if written back as 1.0.
    EXPECT_EQ(fast.text, text);
    EXPECT_EQ(fast.text, viaOrderedJson(text).text);
}
} // namespace hostile_frames_test
