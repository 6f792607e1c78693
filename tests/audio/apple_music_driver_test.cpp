// The Apple Music driver against the test peer's relay on virtual time: its availability from the
// page's reports, the answers to its commands (204, 409 without a page, 500, no user), the start
// token, and the position it moves on between reports.
#include "apple_fixture.h"

using namespace std::chrono_literals;

namespace fc {
namespace {

using audio::AppleMusicAvailability;
using audio::AppleMusicDriver;
using Bridge = test::PeerPlayerPages::Bridge;

class AppleMusicDriverTest : public test::AppleMusicBridgeTest {
protected:
    // A (the master) in a room playing an Apple Music song, with its Apple Music driver.
    bool start()
    {
        if (!enterRoom({{"am-song", "apple"}}, false) || !edit([](auto& room) { room.activeItemId = "item-1"; }))
            return false;
        makeAppleDriver();
        return true;
    }
    void readyAt(std::int64_t positionMs, bool playing = true) { appleReadyAt(positionMs, playing); }
    template <class T>
    std::optional<T> await(QCoro::Task<T> task)
    {
        auto probe = test::startTask(std::move(task));
        if (!waitFor([&] { return probe->done; }))
            return std::nullopt;
        return probe->value;
    }
    bool settle(QCoro::Task<> task)
    {
        auto probe = test::startTask(std::move(task));
        return waitFor([&] { return probe->done; });
    }
};

TEST_F(AppleMusicDriverTest, ThePagesReportsSetTheAvailability)
{
    ASSERT_TRUE(start());
    struct Case {
        const char* name;
        bool online;
        std::optional<bool> authorized;
        std::optional<bool> subscribed;
        AppleMusicAvailability expected;
    };
    const std::vector<Case> cases{
        {"authorised and subscribed", true, true, true, AppleMusicAvailability::ready},
        {"authorised, subscription absent", true, true, std::nullopt, AppleMusicAvailability::notSubscribed},
        {"authorised, not subscribed", true, true, false, AppleMusicAvailability::notSubscribed},
        {"authorisation absent, subscribed", true, std::nullopt, true, AppleMusicAvailability::needsAuthorize},
        {"not authorised", true, false, true, AppleMusicAvailability::needsAuthorize},
        {"offline", false, true, true, AppleMusicAvailability::bridgeOffline},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        appleReport({.online = c.online, .deviceId = "dev-page", .authorized = c.authorized, .subscribed = c.subscribed,
                     .playing = true, .positionMs = 5'000, .errorMessage = std::string("Sign in again")});
        EXPECT_EQ(apple->value().availability, c.expected);
        EXPECT_EQ(apple->value().deviceId, c.online ? std::optional(QStringLiteral("dev-page")) : std::nullopt);
        EXPECT_EQ(apple->value().playing, c.online);
    }
    // A report without an error clears the one shown.
    readyAt(5'000);
    EXPECT_EQ(apple->value().errorMessage, std::nullopt);
}

TEST_F(AppleMusicDriverTest, CommandAnswersAndTheStartToken)
{
    ASSERT_TRUE(start());
    struct Case {
        const char* name;
        bool page;                     // a page is connected (else the peer answers 409)
        std::optional<int> answer;     // a one-shot answer for the command instead
        bool signedIn;
        bool result;
        AppleMusicAvailability after;
        bool playingAfter;
    };
    const std::vector<Case> cases{
        {"204 from the page", true, std::nullopt, true, true, AppleMusicAvailability::ready, true},
        {"409 without a page", false, std::nullopt, true, false, AppleMusicAvailability::bridgeOffline, false},
        {"500", true, 500, true, false, AppleMusicAvailability::ready, true},
        {"no user", true, std::nullopt, false, false, AppleMusicAvailability::ready, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.page && !applePage.isConnected()) {
            applePage.open(front.wsUrl(), userId(), "apple-music");
            ASSERT_TRUE(waitFor([&] { return pages.pageConnected(Bridge::appleMusic, userId()); }));
        } else if (!c.page && applePage.isConnected()) {
            applePage.close();
            ASSERT_TRUE(waitFor([&] { return !pages.pageConnected(Bridge::appleMusic, userId()); }));
            ASSERT_TRUE(waitFor([&] { return apple->value().availability == AppleMusicAvailability::bridgeOffline; }))
                << "the room said the page went";
        }
        readyAt(10'000);
        if (c.answer) {
            test::PeerHttpAnswer answer;
            answer.status = *c.answer;
            http.queueAnswer("POST", "/api/apple/playback/seek", answer);
        }
        signedIn = c.signedIn;
        EXPECT_EQ(await(apple->seek(42'000ms)), c.result);
        // Only a 409 takes the page for gone (the connected page's own reports may arrive meanwhile).
        if (c.after == AppleMusicAvailability::bridgeOffline) {
            EXPECT_EQ(apple->value().availability, c.after);
            EXPECT_EQ(apple->value().playing, c.playingAfter);
        } else {
            EXPECT_NE(apple->value().availability, AppleMusicAvailability::bridgeOffline);
        }
        signedIn = true;
    }

    // A start overtaken by a pause sends nothing.
    const auto relayedBefore = pages.relayedNames(Bridge::appleMusic);
    const int token = apple->prepareStart();
    EXPECT_EQ(await(apple->pause()), true);
    EXPECT_EQ(await(apple->play(0ms, QStringLiteral("am-2"), token)), false);
    auto names = pages.relayedNames(Bridge::appleMusic);
    EXPECT_EQ(std::vector<std::string>(names.begin() + static_cast<std::ptrdiff_t>(relayedBefore.size()), names.end()),
              std::vector<std::string>{"pause"});
    // The current token plays.
    EXPECT_EQ(await(apple->play(3'000ms, QStringLiteral("am-2"), apple->prepareStart())), true);
    EXPECT_EQ(pages.relayed().back().body.at("songId"), "am-2");
    EXPECT_EQ(pages.relayed().back().body.at("positionMs"), 3'000);
}

TEST_F(AppleMusicDriverTest, ThePositionMovesOnBetweenReportsWithoutSmallStepsBack)
{
    ASSERT_TRUE(start());
    readyAt(30'000);
    ASSERT_TRUE(apple->interpolating());
    time.advance(1s);
    EXPECT_EQ(apple->value().position, 31'000ms);
    // A report is taken as it comes: no smoothing.
    readyAt(30'500);
    EXPECT_EQ(apple->value().position, 30'500ms);
    time.advance(100ms);
    EXPECT_EQ(apple->value().position, 30'600ms);

    // Shown ahead of the interpolated position (after running at double rate for `ahead`): a step
    // back under 2 s keeps the shown position, a larger one is taken.
    struct Case {
        std::chrono::milliseconds ahead;
        bool kept;
    };
    for (const Case& c : {Case{1'600ms, true}, Case{2'600ms, false}}) {
        SCOPED_TRACE(c.ahead.count());
        readyAt(50'000);
        ASSERT_TRUE(settle(apple->setPlaybackRate(2.0)));
        time.advance(c.ahead);
        const auto shown = apple->value().position;
        EXPECT_EQ(shown, 50'000ms + 2 * c.ahead);
        ASSERT_TRUE(settle(apple->setPlaybackRate(1.0)));
        time.advance(100ms);
        EXPECT_EQ(apple->value().position, c.kept ? shown : 50'000ms + c.ahead + 100ms);
    }

    // Not ready, or paused: no interpolation.
    readyAt(60'000, false);
    EXPECT_FALSE(apple->interpolating());
    appleReport({.online = true, .authorized = true, .subscribed = false, .playing = true, .positionMs = 60'000});
    EXPECT_FALSE(apple->interpolating());
}

} // namespace
} // namespace fc
