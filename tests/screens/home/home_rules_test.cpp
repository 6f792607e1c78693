// The home screen's choices from the session state alone: the body for every status, the brand
// rule, the cards' and banners' texts, and the notice that is logged once.
#include "screens/home/home_rules.h"
#include "util/log.h"

#include <gtest/gtest.h>

namespace fc::screens {
namespace home_rules_test { // a batched build compiles this file with others
namespace {

// Fills in only the four fields that the home rules are tested on and leaves the rest at their
// defaults. A case therefore spells out just what it is about: `stateOf(Status::ready)` has
// attempt 0, no stale room and no rejoining id.
ConnectionState stateOf(Status status, int attempt = 0, bool stale = false, std::optional<std::string> rejoiningId = {})
{
    ConnectionState::Fields fields;
    fields.status = status;
    fields.reconnectAttempt = attempt;
    fields.roomStale = stale;
    fields.rejoiningRoomId = std::move(rejoiningId);
    return ConnectionState(std::move(fields));
}

TEST(HomeRules, EveryStatusHasItsBody)
{
    // `roomShown` stands beside the state because the two can disagree: a room may be shown while
    // the connection is down and the state does not call it held.
    struct Case {
        const char* name;
        ConnectionState state;
        bool roomShown;
        HomeBody body;
    };
    // The rows fix which rule wins. Disconnected gives the sign-in form even with a held room.
    // While connecting, a held room beats the attempt count: attempt 2 with a stale room gives
    // `room`, but attempt 1 with the same room not held gives `reconnect`.
    const Case cases[] = {
        {"idle", stateOf(Status::idle), false, HomeBody::signIn},
        {"disconnected with a held room", stateOf(Status::disconnected, 3, true), true, HomeBody::signIn},
        {"connecting", stateOf(Status::connecting), false, HomeBody::status},
        {"authenticating", stateOf(Status::authenticating), false, HomeBody::status},
        {"reconnecting, attempt 1", stateOf(Status::connecting, 1), false, HomeBody::reconnect},
        {"an attempt while authenticating", stateOf(Status::authenticating, 2), false, HomeBody::reconnect},
        {"a held room while connecting", stateOf(Status::connecting, 2, true), true, HomeBody::room},
        {"a held room while authenticating", stateOf(Status::authenticating, 0, true), true, HomeBody::room},
        {"a room not held while connecting", stateOf(Status::connecting, 1, false), true, HomeBody::reconnect},
        {"ready in a room", stateOf(Status::ready), true, HomeBody::room},
        {"ready, rejoining", stateOf(Status::ready, 0, false, "r1"), false, HomeBody::rejoining},
        {"ready, the lobby", stateOf(Status::ready), false, HomeBody::lobby},
    };
    for (const Case& c : cases)
        EXPECT_EQ(homeBodyOf(c.state, c.roomShown), c.body) << c.name;
    // While the session is not ready, a shown room counts only if it is stale; this pair differs
    // in that flag alone.
    EXPECT_TRUE(inRoom(stateOf(Status::connecting, 1, true), true)) << "a held room counts as in a room";
    EXPECT_FALSE(inRoom(stateOf(Status::connecting, 1, false), true));
    // A rejoin is over as soon as the room is shown, even if the state still carries the id "r1".
    EXPECT_TRUE(rejoining(stateOf(Status::ready, 0, false, "r1"), false));
    EXPECT_FALSE(rejoining(stateOf(Status::ready, 0, false, "r1"), true));
}

TEST(HomeRules, TheBrandShowsOutsideARoomAndInARoomFromAThousandPixels)
{
    struct Case {
        bool phone, roomShown, rejoining;
        int width;
        bool shown;
    };
    // A phone never shows the brand here, not even at 1600 px. In a room the limit is inclusive:
    // 999 hides it and 1000 shows it. Rejoining follows the room's rule (800 hides, 1200 shows),
    // while outside a room 700 is enough.
    const Case cases[] = {
        {true, false, false, 1600, false}, {false, false, false, 700, true},  {false, true, false, 999, false},
        {false, true, false, 1000, true},  {false, false, true, 800, false},  {false, false, true, 1200, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(brandShown(c.phone, c.roomShown, c.rejoining, c.width), c.shown)
            << c.phone << c.roomShown << c.rejoining << " " << c.width;
}

TEST(HomeRules, CardAndBannerTexts)
{
    EXPECT_EQ(statusCardText(Status::connecting), "Connecting…");
    EXPECT_EQ(statusCardText(Status::authenticating), "Authenticating…");
    // Attempts 0 and 1 share one text, so numbers first appear with "Attempt 2".
    EXPECT_EQ(reconnectAttemptText(0), "First retry");
    EXPECT_EQ(reconnectAttemptText(1), "First retry");
    EXPECT_EQ(reconnectAttemptText(2), "Attempt 2");
    // The second argument changes the promise made after a drop: music that keeps playing here, or
    // controls that come back.
    EXPECT_EQ(heldRoomBannerText(true, true), "Connection lost — reconnecting. The music keeps playing here.");
    EXPECT_EQ(heldRoomBannerText(true, false), "Connection lost — reconnecting. Your controls work again once it's back.");
    EXPECT_EQ(heldRoomBannerText(false, true), "Rejoining the room…");
}

protocol::Ptr<protocol::Member> member(const std::string& name, const std::string& device, const std::string& conn)
{
    return std::make_shared<const protocol::Member>(protocol::Member::Fields{
        .userId = "u-" + name, .displayName = name, .connId = conn, .deviceId = device,
        .deviceKind = protocol::DeviceKind::desktop, .joinedAt = 1, .isMaster = false,
        .libraryShareLevel = protocol::MemberLibraryShareLevel::none});
}

TEST(HomeRules, TheMasterReconnectingNoticeNamesTheDeviceWhenTheRoomDoes)
{
    // No member below has the connection id "c-gone", so the notice can find its name only through
    // the device id "d-master".
    const auto room = [](protocol::PtrList<protocol::Member> members) {
        return protocol::Room({.id = "r1", .name = "Floor", .hostUserId = "u1", .masterDeviceId = "d-master",
                               .masterConnId = "c-gone", .createdAt = 1, .members = std::move(members)});
    };
    // Ben comes first but is on another device; Ada and Cy share the master's device, and list
    // order decides for Ada.
    const protocol::Room named = room({member("Ben", "d-other", "c2"), member("Ada", "d-master", "c1"), member("Cy", "d-master", "c3")});
    EXPECT_EQ(masterReconnectingNotice(&named), "Ada is reconnecting — try again in a moment.") << "the first member on it";
    const protocol::Room unnamed = room({member("Ben", "d-other", "c2")});
    EXPECT_EQ(masterReconnectingNotice(&unnamed), "The device playing audio is reconnecting — try again in a moment.");
    EXPECT_EQ(masterReconnectingNotice(nullptr), "The device playing audio is reconnecting — try again in a moment.");

    ConnectionState::Fields fields;
    fields.lastError = QStringLiteral("raw text");
    // This code replaces the raw error text with the notice for the room; with another code, as
    // below, `lastError` is shown unchanged.
    fields.lastErrorCode = "master_reconnecting";
    EXPECT_EQ(sessionNoticeText(ConnectionState(fields), &named), "Ada is reconnecting — try again in a moment.");
    fields.lastErrorCode = "other";
    EXPECT_EQ(sessionNoticeText(ConnectionState(fields), &named), "raw text");
}

TEST(HomeRules, TheRejoiningRoomIsNamedFromTheLobbysList)
{
    const auto summary = [](const std::string& id, const std::string& name) {
        return std::make_shared<const protocol::RoomSummary>(
            protocol::RoomSummary::Fields{.id = id, .joinCode = std::nullopt, .name = name, .memberCount = 1, .createdAt = 1});
    };
    // Two rooms share the id "b" and the first one in the list gives the name. An unknown id and a
    // missing id both give no name, not an empty one.
    const protocol::PtrList<protocol::RoomSummary> rooms{summary("a", "First"), summary("b", "Second"), summary("b", "Later")};
    EXPECT_EQ(roomNameIn(rooms, std::string("b")), QStringLiteral("Second"));
    EXPECT_EQ(roomNameIn(rooms, std::string("x")), std::nullopt);
    EXPECT_EQ(roomNameIn(rooms, std::nullopt), std::nullopt);
}

TEST(HomeRules, ANoticeIsLoggedOnceHoweverOftenItIsRedrawn)
{
    log::LogCapture log;
    // Only a repeat of the latest text is held back. "Server unreachable" is logged again once
    // "Signed out" has come between, so four calls leave three lines.
    EXPECT_TRUE(logErrorBannerOnce(QStringLiteral("Server unreachable")));
    EXPECT_FALSE(logErrorBannerOnce(QStringLiteral("Server unreachable")));
    EXPECT_TRUE(logErrorBannerOnce(QStringLiteral("Signed out")));
    EXPECT_TRUE(logErrorBannerOnce(QStringLiteral("Server unreachable")));
    EXPECT_EQ(log.lines().filter(QStringLiteral("[error-banner] ")).size(), 3);
}

} // namespace
} // namespace home_rules_test
} // namespace fc::screens
