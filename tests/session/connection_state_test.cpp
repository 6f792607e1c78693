// ConnectionState: the initial value, the copyWith rules (kept, cleared, sentinels) and equality.
#include "protocol/track.h"
#include "session/connection_state.h"

#include <gtest/gtest.h>

#include <memory>

namespace fc {
namespace {

using protocol::User;

// Each call builds a separate User, so two calls with the same id and seed give different pointers
// to equal content. The equality test depends on that.
protocol::Ptr<User> user(const std::string& id, std::optional<std::int64_t> seed = std::nullopt)
{
    return std::make_shared<const User>(User({.id = id, .displayName = "Anna", .colorSeed = seed}));
}

// A state with every field set, so "kept" is visible for each of them.
ConnectionState fullState()
{
    // No value here equals its initial one: the tone is warning where a new state has error, the
    // attempt is 3 where it has 0. A copy that fell back to a default would therefore differ. The
    // initializers have to follow the declaration order of the fields, which is not the order used
    // in Changes.
    return ConnectionState({
        .status = Status::ready,
        .user = user("u1"),
        .lostRoomName = QStringLiteral("Friday Social"),
        .deviceId = "dev-1",
        .connId = "conn-1",
        .bearerToken = QStringLiteral("secret"),
        .lastError = QStringLiteral("Something happened"),
        .lastNoticeTone = AppNoticeTone::warning,
        .lastErrorCode = "room_full",
        .reconnectAttempt = 3,
        .serverProtocolVersion = 5,
        .roomStale = true,
        .rejoiningRoomId = "room-1",
    });
}

TEST(ConnectionState, InitialValueIsIdleWithEveryOptionalFieldEmpty)
{
    const ConnectionState state;
    EXPECT_EQ(state.status(), Status::idle);
    EXPECT_EQ(state.lastNoticeTone(), AppNoticeTone::error);
    EXPECT_EQ(state.reconnectAttempt(), 0);
    EXPECT_FALSE(state.roomStale());
    // The || stops at the first set field, so a failure says that one of them is set but not
    // which.
    EXPECT_FALSE(state.user() || state.lostRoomName() || state.deviceId() || state.connId() || state.bearerToken()
                 || state.lastError() || state.lastErrorCode() || state.serverProtocolVersion()
                 || state.rejoiningRoomId());
}

TEST(ConnectionState, ArgumentsNotGivenOrGivenAsNoneKeepEveryField)
{
    const ConnectionState full = fullState();
    EXPECT_EQ(full.copyWith({}), full);
    // None for the fields that cannot be cleared keeps them too.
    EXPECT_EQ(full.copyWith({.status = std::nullopt, .user = nullptr, .deviceId = std::nullopt, .connId = std::nullopt,
                             .reconnectAttempt = std::nullopt, .serverProtocolVersion = std::nullopt,
                             .roomStale = std::nullopt, .bearerToken = std::nullopt, .lastError = std::nullopt}),
              full);
}

TEST(ConnectionState, GivenValuesReplaceTheirFieldsOnly)
{
    // Attempt 0 and stale false are values, not gaps: they have to replace 3 and true. A copyWith
    // that tested the value itself, and not whether it was given, would keep the old ones.
    const ConnectionState next = fullState().copyWith(
        {.status = Status::connecting, .user = user("u2"), .deviceId = "dev-2", .connId = "conn-2",
         .reconnectAttempt = 0, .serverProtocolVersion = 2, .roomStale = false, .rejoiningRoomId = "room-2",
         .lostRoomName = QStringLiteral("Other")});
    EXPECT_EQ(next.status(), Status::connecting);
    EXPECT_EQ(next.user()->id(), "u2");
    EXPECT_EQ(next.deviceId(), "dev-2");
    EXPECT_EQ(next.connId(), "conn-2");
    EXPECT_EQ(next.reconnectAttempt(), 0);
    EXPECT_EQ(next.serverProtocolVersion(), 2);
    EXPECT_FALSE(next.roomStale());
    EXPECT_EQ(next.rejoiningRoomId(), "room-2");
    EXPECT_EQ(next.lostRoomName(), QStringLiteral("Other"));
    EXPECT_EQ(next.bearerToken(), QStringLiteral("secret"));
    EXPECT_EQ(next.lastError(), QStringLiteral("Something happened"));
}

TEST(ConnectionState, RejoiningRoomAndLostRoomAreClearedOnlyWhenGivenAsNone)
{
    const ConnectionState full = fullState();
    // For these two fields none is a request to clear, so copyWith has to tell it apart from a
    // field left out, which keeps its value.
    const ConnectionState cleared = full.copyWith({.rejoiningRoomId = std::nullopt, .lostRoomName = std::nullopt});
    EXPECT_FALSE(cleared.rejoiningRoomId());
    EXPECT_FALSE(cleared.lostRoomName());
    // An empty optional variable has to clear like a bare nullopt. In a plain nested optional the
    // two differ: nullopt would leave the outer one empty, which reads as not given.
    EXPECT_EQ(full.copyWith({.rejoiningRoomId = std::optional<std::string>()}).rejoiningRoomId(), std::nullopt);
    EXPECT_EQ(full.copyWith({.status = Status::ready}).rejoiningRoomId(), "room-1");
}

TEST(ConnectionState, BearerTokenChangesOnlyWithItsSentinel)
{
    struct Case {
        std::optional<QString> token;
        bool sentinel;
        std::optional<QString> expected;
    };
    // Without the sentinel even a given token is ignored: "other" is passed and "secret" stays.
    // With it the value is taken as it is, so none removes the token.
    const Case cases[] = {
        {QStringLiteral("other"), false, QStringLiteral("secret")},
        {std::nullopt, false, QStringLiteral("secret")},
        {QStringLiteral("other"), true, QStringLiteral("other")},
        {std::nullopt, true, std::nullopt},
    };
    for (const Case& c : cases) {
        const ConnectionState next = fullState().copyWith({.bearerToken = c.token, .bearerSentinel = c.sentinel});
        EXPECT_EQ(next.bearerToken(), c.expected) << "sentinel " << c.sentinel;
    }
}

TEST(ConnectionState, NoticeFieldsFollowTheErrorSentinel)
{
    struct Case {
        const char* name;
        ConnectionState::Changes changes;
        std::optional<QString> error;
        std::optional<std::string> code;
        AppNoticeTone tone;
    };
    // A value given without the sentinel is taken here, unlike the bearer token. The sentinel
    // decides about the rest: with it "Joined" arrives without a code and "room_full" is gone,
    // without it "New" stands beside the old "room_full" and the warning tone. A caller that wants
    // a fresh notice has to set it.
    const Case cases[] = {
        {"sentinel with nothing clears all and resets the tone", {.errorSentinel = true}, std::nullopt, std::nullopt,
         AppNoticeTone::error},
        {"sentinel takes exactly what is given",
         {.lastError = QStringLiteral("Joined"), .lastNoticeTone = AppNoticeTone::info, .errorSentinel = true},
         QStringLiteral("Joined"), std::nullopt, AppNoticeTone::info},
        {"without sentinel a new text leaves the old code and tone",
         {.lastError = QStringLiteral("New")}, QStringLiteral("New"), "room_full", AppNoticeTone::warning},
        {"without sentinel each given value replaces its own",
         {.lastErrorCode = "x", .lastNoticeTone = AppNoticeTone::info}, QStringLiteral("Something happened"), "x",
         AppNoticeTone::info},
    };
    for (const Case& c : cases) {
        const ConnectionState next = fullState().copyWith(c.changes);
        EXPECT_EQ(next.lastError(), c.error) << c.name;
        EXPECT_EQ(next.lastErrorCode(), c.code) << c.name;
        EXPECT_EQ(next.lastNoticeTone(), c.tone) << c.name;
    }
}

TEST(ConnectionState, EqualityComparesUsersByContent)
{
    const ConnectionState a = ConnectionState().copyWith({.user = user("u1", 7)});
    // Both sides hold their own User with seed 7, so comparing the pointers would fail here. Seed
    // 8 shows that more than the id is compared.
    EXPECT_EQ(a, ConnectionState().copyWith({.user = user("u1", 7)}));
    EXPECT_NE(a, ConnectionState().copyWith({.user = user("u1", 8)}));
    EXPECT_NE(a, a.copyWith({.status = Status::connecting}));
    // One side has no user here, so the comparison has to cope with a null pointer.
    EXPECT_NE(a, ConnectionState());
}

} // namespace
} // namespace fc
