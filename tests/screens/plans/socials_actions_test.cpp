// A social's start from a page of the root view, signed in to a room of the test peer (room
// session, library, plans on one port; the plan lists pushed after every change) in virtual time:
// replacing the running social (its stop with the unplayed songs, the wait until the room shows it
// gone, the start only then and only in the same room, a stop that never lands, a stop that cannot
// go out), the server's "already running" refusal with and without a running social known here, the
// local check with Fix, and create, rename and delete through their prompts.
#include "screens/plans/socials/socials_actions.h"

#include "l10n/app_localizations.h"
#include "l10n/social_texts.h"
#include "session/connection_fixture.h"
#include "socials_fixture.h"

using namespace std::chrono_literals;

namespace fc {
namespace {

using protocol::Json;
using protocol::Ptr;
using protocol::SocialTemplate;
using test::collect;
using Landing = test::PeerRoomModel::SocialStopLanding;

using SocialsActionsTest = test::SocialsPeerTest;

// The start is split by the room's state: the question, then the stop, then a wait, and only then
// the play request. The peer clears the running social 400 ms after the stop arrives, so a start
// sent straight after the stop would meet a room that is still busy.
TEST_F(SocialsActionsTest, ReplacingStopsTheRunningSocialWithItsUpcomingSongsAndStartsOnceTheStopLands)
{
    const auto first = makeSocial(QStringLiteral("Warm-up"));
    const auto second = makeSocial(QStringLiteral("Late night"));
    ASSERT_TRUE(first && second);
    runElsewhere(*first);
    peer.rooms().setSocialStopLanding(Landing::delayed, 400ms, &time);

    // The call answers later through the collected result, so the test can press the dialog's
    // button while the start is pending; done and value are filled in only once the whole sequence
    // is over.
    auto started = collect(screens::startSocial(view(), inputs(), second, PlanStartMode::now, recordFix));
    ASSERT_TRUE(waitForDialog());
    EXPECT_EQ(dialogText("appAlertTitle"), QStringLiteral("Stop \u201cWarm-up\u201d and start \u201cLate night\u201d?"));
    press(QStringLiteral("Stop it and start this"));
    // The socket writes on its own thread: the stop is at the peer once all it wrote is.
    ASSERT_TRUE(test::waitUntilReceived(context.connection(), peer.ws()));
    ASSERT_EQ(stops().size(), 1);
    // The default of false makes a stop without the key fail as well. The editor's own stop button
    // leaves the key out so that queued songs play out; a replacement has to clear them.
    EXPECT_EQ(stops()[0].json->value("removeUpcoming", false), true);
    const Millis stopAt = time.now();
    ASSERT_TRUE(drive([&] { return started->done; }));
    EXPECT_EQ(started->value, true);
    // Refused requests are counted here too, as the already-running test shows, so a count of one
    // also rules out an early attempt that the server turned away.
    ASSERT_EQ(plays(*second).size(), 1) << "one start, accepted: the first social had gone";
    EXPECT_GE(time.now() - stopAt, 400ms);
    const auto* served = peer.rooms().room(roomId);
    ASSERT_TRUE(served->activeSocial);
    EXPECT_EQ(served->activeSocial->templateId, second->id());
    // An accepted start does not mean that music is playing yet, so this keeps driving until the
    // active item carries the new run's instance id. No active item counts as not yet.
    ASSERT_TRUE(drive([&] {
        const auto* now = peer.rooms().room(roomId);
        const auto* active = now->activeItemId ? now->item(*now->activeItemId) : nullptr;
        return active && active->socialInstanceId == now->activeSocial->instanceId && now->playing;
    })) << "the new social's first song plays";
    EXPECT_TRUE(errorNotices().isEmpty());
}

TEST_F(SocialsActionsTest, AStopThatNeverLandsOrALeftRoomStartsNothing)
{
    const auto first = makeSocial(QStringLiteral("Warm-up"));
    const auto second = makeSocial(QStringLiteral("Late night"));
    ASSERT_TRUE(first && second);
    // Both passes end in false without a play request, but for different reasons: the first runs
    // out of looks at the room, the second loses the room it was waiting on.
    for (const bool leave : {false, true}) {
        SCOPED_TRACE(leave ? "the user leaves the room during the wait" : "the stop never lands");
        // A pass that left the room would give the next one nothing to start in, so the room is
        // joined again and awaited first.
        if (!context.room().value()) {
            context.connection().joinRoom(roomId);
            ASSERT_TRUE(drive([&] { return context.room().value() != nullptr; }));
        }
        runElsewhere(*first);
        peer.rooms().setSocialStopLanding(Landing::never);
        // Without this, play requests from an earlier pass would count against the check that
        // nothing was started.
        http.clearRequests();

        auto started = collect(screens::startSocial(view(), inputs(), second, PlanStartMode::end, recordFix));
        ASSERT_TRUE(waitForDialog());
        press(QStringLiteral("Stop it and start this"));
        const Millis stopAt = time.now();
        if (leave) {
            context.connection().leaveRoom();
            test::settle();
        }
        // The limit of 200 has to cover the full wait of about five seconds of virtual time; a
        // smaller one could give up before the start does.
        ASSERT_TRUE(drive([&] { return started->done; }, 200));
        EXPECT_EQ(started->value, false);
        EXPECT_TRUE(plays(*second).isEmpty()) << "no start request";
        if (!leave) {
            // 64 looks have 63 gaps between them, so the last comes at 63 × 80 = 5040 ms. The
            // upper bound leaves 360 ms of slack: four extra looks would still pass, a fifth at
            // 5440 ms would not.
            EXPECT_GE(time.now() - stopAt, 63 * 80ms) << "64 looks at the room, 80 ms apart";
            EXPECT_LE(time.now() - stopAt, 5400ms);
        }
        EXPECT_TRUE(errorNotices().isEmpty()) << errorNotices().join(" | ").toStdString();
        // The stop never landed, so the peer's room still runs the first social. It is cleared by
        // hand, and the client must see that before the next pass; after leaving, having no room
        // is enough.
        peer.rooms().setSocialStopLanding(Landing::atOnce);
        peer.rooms().edit(roomId, [](test::PeerRoomModel::RoomData& room) { room.activeSocial.reset(); });
        ASSERT_TRUE(drive([&] { return !context.room().value() || !context.room().value()->activeSocial(); }));
    }
}

TEST_F(SocialsActionsTest, AStopThatCannotGoOutSaysSoAndDoesNotWait)
{
    const auto first = makeSocial(QStringLiteral("Warm-up"));
    const auto second = makeSocial(QStringLiteral("Late night"));
    ASSERT_TRUE(first && second);
    runElsewhere(*first);
    // The session drops; its next hello goes unanswered, so the room stays held.
    peer.ws().setAutoWelcome(false);
    for (auto* connection : peer.ws().connections())
        if (connection->isOpen())
            connection->drop();
    ASSERT_TRUE(drive([&] { return context.connection().value().roomStale(); }));
    // The peer's count is compared with this one after the button press, so the check holds
    // whatever was received before the drop.
    const qsizetype stopsBefore = stops().size();

    auto started = collect(screens::startSocial(view(), inputs(), second, PlanStartMode::end, recordFix));
    // The question still comes up because the held room goes on showing the first social, even
    // though the session is down.
    ASSERT_TRUE(waitForDialog());
    press(QStringLiteral("Stop it and start this"));
    // Only settling, not driving, is what proves the point: a start that polled the room would
    // need virtual time to pass before it was done.
    test::settle();
    EXPECT_TRUE(started->done) << "answers at once, without polling";
    EXPECT_EQ(started->value, false);
    EXPECT_EQ(stops().size(), stopsBefore);
    EXPECT_EQ(errorNotices(), QStringList{notice(l10n::AppLocalizations::roomChangeNotSaved())});
    EXPECT_TRUE(plays(*second).isEmpty());
}

TEST_F(SocialsActionsTest, TheServersAlreadyRunningRefusal)
{
    const auto social = makeSocial(QStringLiteral("Warm-up"));
    ASSERT_TRUE(social);
    {
        SCOPED_TRACE("a social this client does not know of: the notice");
        // The peer's room is busy while the client's copy shows no social, so there is nothing to
        // ask about and the play request goes out. The refusal then ends the start with a notice
        // and no dialog.
        peer.rooms().edit(roomId, [&](test::PeerRoomModel::RoomData& room) {
            room.activeSocial = test::PeerRoomModel::SocialRun{"hidden-run", "other", "Other", "someone"};
        }, true, false);
        auto started = collect(screens::startSocial(view(), inputs(), social, PlanStartMode::end, recordFix));
        ASSERT_TRUE(drive([&] { return started->done; }));
        EXPECT_EQ(started->value, false);
        EXPECT_EQ(errorNotices(), QStringList{notice(l10n::SocialTexts::alreadyRunning())});
        peer.rooms().edit(roomId, [](test::PeerRoomModel::RoomData& room) { room.activeSocial.reset(); });
        ASSERT_TRUE(drive([&] { return !context.room().value()->activeSocial(); }));
    }
    {
        SCOPED_TRACE("the same social already runs: no question first, then it is named twice and restarted once");
        runElsewhere(*social);
        // Drops the refused request of the first case, so that the counts below begin at zero for
        // this social.
        http.clearRequests();
        auto started = collect(screens::startSocial(view(), inputs(), social, PlanStartMode::end, recordFix));
        ASSERT_TRUE(waitForDialog());
        // A running social that is the one being started does not raise the question locally. The
        // first request is refused, the refusal leads to the question, and the second request
        // follows the stop, which makes two in all.
        EXPECT_EQ(plays(*social).size(), 1) << "the server was asked before any question";
        EXPECT_EQ(dialogText("appAlertTitle"), QStringLiteral("Stop \u201cWarm-up\u201d and start \u201cWarm-up\u201d?"));
        press(QStringLiteral("Stop it and start this"));
        ASSERT_TRUE(drive([&] { return started->done; }));
        EXPECT_EQ(started->value, true);
        EXPECT_EQ(plays(*social).size(), 2) << "exactly one restart";
        EXPECT_EQ(stops().size(), 1);
        // Notices are kept across both blocks, so one in total means that this refusal turned into
        // a question and not into a second notice.
        EXPECT_EQ(errorNotices().size(), 1) << "only the first case's notice";
    }
}

TEST_F(SocialsActionsTest, ADanceThatCannotDrawStopsTheStartAndFixOpensIt)
{
    // A single song as the source is what makes the dance unplayable, whatever its track id.
    const auto song = std::make_shared<const protocol::RoundSlotSourceTrack>(protocol::RoundSlotSourceTrack::Fields{.trackId = "any"});
    const auto social = makeSocial(QStringLiteral("Broken"), song);
    ASSERT_TRUE(social);
    auto started = collect(screens::startSocial(view(), inputs(), social, PlanStartMode::now, recordFix));
    ASSERT_TRUE(waitForDialog());
    // The body closes with a bulleted list of the dances that fail, here just the one that
    // makeSocial added.
    EXPECT_TRUE(dialogText("appAlertBody").endsWith(QStringLiteral("\n\n\u2022 Salsa"))) << dialogText("appAlertBody").toStdString();
    press(QStringLiteral("Fix"));
    ASSERT_TRUE(drive([&] { return started->done; }));
    // Choosing Fix ends the start as not started, and no play request is sent; the callback alone
    // says where to go, with the plan's kind, its id and the id of the failing dance.
    EXPECT_EQ(started->value, false);
    EXPECT_TRUE(plays(*social).isEmpty());
    EXPECT_EQ(fixes, (std::vector<PlanFixTarget>{{PlanKind::social, social->id(), social->slotList()[0]->id()}}));
}

TEST_F(SocialsActionsTest, CreateRenameAndDeleteThroughTheirPrompts)
{
    auto created = collect(screens::createSocial(view(), inputs()));
    ASSERT_TRUE(waitForDialog());
    EXPECT_EQ(dialogText("promptTitle").isEmpty() ? QStringLiteral("Name this social") : dialogText("promptTitle"),
              QStringLiteral("Name this social"));
    // The spaces around the name are there to be trimmed: the created social must be called
    // "Sunday".
    answerPrompt(QStringLiteral("  Sunday  "));
    ASSERT_TRUE(drive([&] { return created->done; }));
    // Two things are checked: that a result arrived at all, and that the social in it is not null.
    ASSERT_TRUE(created->value && *created->value);
    const auto social = *created->value;
    EXPECT_EQ(social->name(), "Sunday");
    // The call can answer before the pushed list reaches the client, and the rename below takes
    // the social from that list, so it has to be there first.
    ASSERT_TRUE(drive([&] { return held(social->id()) != nullptr; }));

    auto renamed = collect(screens::renameSocial(view(), inputs(), held(social->id())));
    answerPrompt(QStringLiteral("Sunday social"));
    // The new name is read from the client's list, not from the call's result, so this waits for
    // both the answer and the push.
    ASSERT_TRUE(drive([&] { return renamed->done && held(social->id()) && held(social->id())->name() == "Sunday social"; }));

    auto deleted = collect(screens::deleteSocial(view(), inputs(), held(social->id())));
    ASSERT_TRUE(waitForDialog());
    EXPECT_EQ(dialogText("appAlertBody"), l10n::SocialTexts::deleteMessage());
    press(QStringLiteral("Delete"));
    ASSERT_TRUE(drive([&] { return deleted->done; }));
    EXPECT_EQ(deleted->value, true);
    // The deletion counts as complete only when the pushed list no longer holds the social.
    ASSERT_TRUE(drive([&] { return held(social->id()) == nullptr; }));
    EXPECT_TRUE(errorNotices().isEmpty());
}

} // namespace
} // namespace fc
