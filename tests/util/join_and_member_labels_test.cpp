// Reading the join field (codes, links, room ids) and naming room members and their devices.
#include "util/room/member_labels.h"
#include "util/room/room_id_input.h"

#include <gtest/gtest.h>

#include <memory>

using fc::protocol::DeviceKind;
using fc::protocol::Member;
using fc::protocol::Ptr;
using fc::protocol::PtrList;

namespace {

// Keeps "no value" apart from "empty text": a null pointer becomes an empty optional, while ""
// becomes an optional holding an empty string. The tables rely on this, because a result of ""
// would not equal a result of none.
std::optional<QString> text(const char* value)
{
    if (!value)
        return std::nullopt;
    return QString::fromUtf8(value);
}

// The connection id is derived from the device id, so members with different device ids also have
// different connections. The device id must not be null, as it is appended to a std::string.
Ptr<Member> member(const char* userId, const char* name, const char* deviceId, DeviceKind kind)
{
    return std::make_shared<const Member>(Member::Fields{.userId = userId,
                                                         .displayName = name,
                                                         .connId = std::string("conn-") + deviceId,
                                                         .deviceId = deviceId,
                                                         .deviceKind = kind});
}

} // namespace

TEST(JoinInput, RoomIdFromCodesLinksAndIds)
{
    // Codes lose their spaces and dashes and are upper-cased, but only if every character belongs
    // to the code alphabet: "room-42" has six without its dash, yet the letter O keeps it as
    // typed. In links a non-empty "room" parameter comes first, then "join", then the segment
    // after "/join/", each decoded and trimmed. A link that offers none of these is returned whole
    // rather than refused; only blank input gives none.
    const struct {
        const char* input;
        const char* roomId; // null: none
    } cases[] = {
        {"k7m 2pq", "K7M2PQ"},
        {"  h7k-m2p\t", "H7KM2P"},
        {"ABC-DE1", "ABC-DE1"}, // "1" is not in the code alphabet: taken as typed
        {"room-42", "room-42"},
        {"https://fc.example/join/room-42", "room-42"},
        {"https://fc.example/join/x?room=abc", "abc"}, // the room parameter wins over a join path
        {"https://fc.example/?room=%20r1%20&join=j1", "r1"},
        {"https://fc.example/?room=&join=k7m2pq", "k7m2pq"}, // parameters are not upper-cased
        {"https://fc.example/app/join/%20r7%20/extra", "r7"},
        {"https://fc.example/join/", "https://fc.example/join/"},
        {"https://fc.example/rooms/r9", "https://fc.example/rooms/r9"},
        {"http://[bad", "http://[bad"},
        {"", nullptr},
        {"   ", nullptr},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fc::roomIdFromInput(QString::fromUtf8(c.input)), text(c.roomId)) << c.input;
}

TEST(JoinInput, CompleteJoinCode)
{
    // Exactly six characters must remain once spaces and dashes are gone: "H7K-M2" leaves five and
    // "H7K-M2PQ" seven. The rows with "1", "O" and "L" have the right length and fail on the
    // alphabet alone.
    const struct {
        const char* input;
        bool complete;
    } cases[] = {
        {"h7k-m2p", true}, {" abc def ", true}, {"H7K-M2", false}, {"H7K-M2PQ", false},
        {"ABCDE1", false}, {"OOOOOO", false},  {"LLLLLL", false}, {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fc::isCompleteJoinCode(QString::fromUtf8(c.input)), c.complete) << c.input;
}

TEST(JoinInput, FormatterUpperCasesCodesButNotLinks)
{
    using Value = fc::JoinCodeCapsFormatter::Value;
    // The same earlier value serves every row, so the expected results depend on the newly typed
    // value only.
    const Value before{QStringLiteral("ab"), 2, 2};
    // Eight characters are still upper-cased and nine are not. Length is not the only test:
    // "fc.io/j" has seven and "a?b=c" five, but their punctuation marks them as links. The numbers
    // beside the text must come through unchanged, otherwise the cursor would jump while typing.
    const struct {
        Value typed;
        Value shown;
    } cases[] = {
        {{QStringLiteral("abc"), 3, 3, 0, 3}, {QStringLiteral("ABC"), 3, 3, 0, 3}},
        {{QStringLiteral("ABC"), 1, 2}, {QStringLiteral("ABC"), 1, 2}},
        {{QStringLiteral("abcdefgh"), 8, 8}, {QStringLiteral("ABCDEFGH"), 8, 8}},
        {{QStringLiteral("abcdefghi"), 9, 9}, {QStringLiteral("abcdefghi"), 9, 9}}, // ninth character
        {{QStringLiteral("fc.io/j"), 7, 7}, {QStringLiteral("fc.io/j"), 7, 7}},
        {{QStringLiteral("a?b=c"), 5, 5}, {QStringLiteral("a?b=c"), 5, 5}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fc::JoinCodeCapsFormatter::formatEditUpdate(before, c.typed), c.shown) << c.typed.text.toStdString();
}

TEST(MemberLabels, CleanDisplayName)
{
    // A name that begins with a full device-style id is dropped together with whatever follows it,
    // in either letter case. The same id later in the name, or only its first groups, is left
    // alone.
    const struct {
        const char* name;
        const char* cleaned;
    } cases[] = {
        {"  Anna  ", "Anna"},
        {"   ", nullptr},
        {nullptr, nullptr},
        {"3F2504E0-4F89-11D3-9A0C-0305E82C3301", nullptr},
        {"3f2504e0-4f89-11d3-9a0c-0305e82c3301 (old phone)", nullptr},
        {"My 3f2504e0-4f89-11d3-9a0c-0305e82c3301", "My 3f2504e0-4f89-11d3-9a0c-0305e82c3301"},
        {"3f2504e0-4f89", "3f2504e0-4f89"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fc::cleanMemberDisplayName(text(c.name)), text(c.cleaned)) << (c.name ? c.name : "(none)");
}

TEST(MemberLabels, ShortDeviceId)
{
    // Only ASCII letters and digits are kept, and then the last four are upper-cased:
    // "dev-7f3a-99zq" becomes "dev7f3a99zq" and ends as "99ZQ". Shorter ids give what they have,
    // possibly nothing.
    EXPECT_EQ(fc::shortDeviceId(QStringLiteral("ab-12")), QStringLiteral("AB12"));
    EXPECT_EQ(fc::shortDeviceId(QStringLiteral("a-b")), QStringLiteral("AB"));
    EXPECT_EQ(fc::shortDeviceId(QStringLiteral("dev-7f3a-99zq")), QStringLiteral("99ZQ"));
    EXPECT_EQ(fc::shortDeviceId(QStringLiteral("ß-é")), QString());
}

TEST(MemberLabels, TitlesSubtitlesAndDeviceLabels)
{
    const auto annaPhone = member("anna", "Anna", "phone-aa11", DeviceKind::phone);
    const auto annaPhone2 = member("anna", "Anna", "phone-bb22", DeviceKind::phone);
    const auto annaMac = member("anna", "Anna", "mac-cc33", DeviceKind::desktop);
    const auto bobTablet = member("bob", "  ", "tab-1", DeviceKind::tablet);
    const auto idNamed = member("carl", "3f2504e0-4f89-11d3-9a0c-0305e82c3301", "c-1", DeviceKind::phone);
    const auto idNamed2 = member("carl", "Carl", "c-2", DeviceKind::desktop);
    // Here Anna has two phones and one computer, so her phones need an id to tell them apart and
    // her computer does not. Bob has a single device and a blank name.
    const PtrList<Member> room{annaPhone, annaPhone2, annaMac, bobTablet, idNamed, idNamed2};
    // With one device of each kind the kind alone is enough, so no id should appear in any label.
    const PtrList<Member> phoneAndMac{annaPhone, annaMac};
    const QString dot = QStringLiteral(" \u00B7 ");

    // The flag for one's own device wins over the name. For others, a blank or id-like name falls
    // back to the kind of device.
    EXPECT_EQ(fc::memberTitle(*annaPhone, true), QStringLiteral("You"));
    EXPECT_EQ(fc::memberTitle(*annaPhone, false), QStringLiteral("Anna"));
    EXPECT_EQ(fc::memberTitle(*bobTablet, false), QStringLiteral("Tablet"));
    EXPECT_EQ(fc::memberTitle(*idNamed, false), QStringLiteral("Phone"));

    // "phone-aa11" is shortened to "AA11". The suffix depends on the list passed in: the same
    // phone loses it further down, where no second phone is present.
    EXPECT_EQ(fc::memberSubtitle(*annaPhone, false, room), QStringLiteral("Phone") + dot + QStringLiteral("AA11"));
    EXPECT_EQ(fc::memberSubtitle(*annaPhone2, true, room), QStringLiteral("This phone") + dot + QStringLiteral("BB22"));
    EXPECT_EQ(fc::memberSubtitle(*annaMac, true, room), QStringLiteral("This computer"));
    EXPECT_EQ(fc::memberSubtitle(*annaPhone, false, phoneAndMac), QStringLiteral("Phone"));

    EXPECT_EQ(fc::memberDeviceLabel(*bobTablet, room), QStringLiteral("Tablet")); // one device
    EXPECT_EQ(fc::memberDeviceLabel(*annaMac, phoneAndMac), QStringLiteral("Anna") + dot + QStringLiteral("Computer"));
    EXPECT_EQ(fc::memberDeviceLabel(*annaPhone, phoneAndMac), QStringLiteral("Anna") + dot + QStringLiteral("Phone"));
    EXPECT_EQ(fc::memberDeviceLabel(*annaPhone2, room),
              QStringLiteral("Anna") + dot + QStringLiteral("Phone") + dot + QStringLiteral("BB22"));
    // Carl has two devices, but the name is judged on this member alone; the usable "Carl" on the
    // other device is not borrowed.
    EXPECT_EQ(fc::memberDeviceLabel(*idNamed, room), QStringLiteral("Phone")); // no usable name
}

TEST(MemberLabels, DebugDetails)
{
    // The name is trimmed, and its whole line is left out when nothing usable remains, as the
    // second case shows. The device appears as the plain kind word "desktop", not as the
    // "Computer" of the labels, and no line break follows the last entry.
    EXPECT_EQ(fc::memberDebugDetails(*member("u1", " Anna ", "d1", DeviceKind::desktop)),
              QStringLiteral("Name: Anna\nUser ID: u1\nDevice: desktop\nDevice ID: d1\nConnection ID: conn-d1"));
    EXPECT_EQ(fc::memberDebugDetails(*member("u2", "", "d2", DeviceKind::tablet)),
              QStringLiteral("User ID: u2\nDevice: tablet\nDevice ID: d2\nConnection ID: conn-d2"));
}
