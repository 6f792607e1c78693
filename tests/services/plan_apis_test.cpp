// The plan services against the test peer's plan model: exact bodies of the change sets, starting
// plans into a room's queue, the typed refusals of a start, and the warning texts.
#include "services/plans/plan_apis.h"

#include "services/rest/api_errors.h"
#include "services/rest/humanize_error.h"
#include "task_probe.h"
#include "virtual_time.h"

#include "peer/http/http_server.h"
#include "peer/models/plan_model.h"
#include "peer/test_peer.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace fc {
namespace {

using protocol::Json;
using protocol::Ptr;
using protocol::RoundSlotSource;
using protocol::RoundSlotSourceFolder;
using protocol::RoundSlotSourcePlaylist;
using protocol::RoundSlotSourceTrack;
using test::PeerHttpAnswer;

// Short builders for the three slot sources. Each returns the base pointer type, which is what the
// change sets and addSlot take.
Ptr<RoundSlotSource> track(const std::string& id)
{
    return std::make_shared<const RoundSlotSourceTrack>(RoundSlotSourceTrack({.trackId = id}));
}

// Without an id the source is still a folder and is written as {"kind":"folder"}, with no folderId
// key.
Ptr<RoundSlotSource> folder(std::optional<std::string> id)
{
    return std::make_shared<const RoundSlotSourceFolder>(RoundSlotSourceFolder({.folderId = std::move(id)}));
}

Ptr<RoundSlotSource> playlist(const std::string& id)
{
    return std::make_shared<const RoundSlotSourcePlaylist>(RoundSlotSourcePlaylist({.playlistId = id}));
}

// Bodies are compared as text, so key order and number form count, such as 84.0 against 5000.
std::string dumped(const Json& value)
{
    return protocol::field::dump(value);
}

TEST(PlanChangeSets, WriteOnlyWhatIsSetWithClearFlagsWinning)
{
    // The fade start has a value and a clear flag. The flag wins, so the key is written as null
    // and 90000 never leaves the client.
    RoundChanges renameAndClearStart;
    renameAndClearStart.name = "Standard";
    renameAndClearStart.fadeStartAtMs = 90'000;
    renameAndClearStart.clearFadeStart = true;
    renameAndClearStart.defaultBreakMs = 5'000;

    // Clearing the filler writes empty strings for its three ids, overriding f1 and t1, while
    // clearing its volume writes null over 40. The false for the same song is a set value and must
    // be written, not taken for unset.
    RoundChanges clearFiller;
    clearFiller.defaultBreakFillerFolderId = "f1";
    clearFiller.defaultBreakFillerTrackId = "t1";
    clearFiller.clearDefaultBreakFiller = true;
    clearFiller.defaultBreakFillerSameSong = false;
    clearFiller.defaultBreakFillerVolumePercent = 40;
    clearFiller.clearDefaultBreakFillerVolume = true;
    clearFiller.defaultBreakMode = breakModeName(protocol::SpacerMode::clap);
    clearFiller.defaultBreakBeeps = 2;

    // The clear flag works without a value beside it and gives "defaultBreakMs":null. An empty
    // break mode counts as set, so it is written as "" and not left out.
    RoundChanges allBreakKeys;
    allBreakKeys.fadeDurationMs = 3'000;
    allBreakKeys.clearDefaultBreak = true;
    allBreakKeys.defaultBreakFillerPlaylistId = "p1";
    allBreakKeys.defaultBreakMode = "";

    // The reference inside a heat follows the same rule: the flag turns 1000 into null, and a
    // filler without a clear flag is written as it is.
    HeatRoundRefChanges refChanges;
    refChanges.clearFadeDuration = true;
    refChanges.fadeDurationMs = 1'000;
    refChanges.defaultBreakFillerTrackId = "t9";

    // The fields are assigned in another order than they are written, so the expected text shows
    // that the order belongs to toJson. The break of 0 is a value and is kept.
    RoundSlotChanges slotChanges;
    slotChanges.targetBpm = 84.0;
    slotChanges.source = folder(std::nullopt);
    slotChanges.clearDuration = true;
    slotChanges.label = "Waltz";
    slotChanges.breakAfterMs = 0;
    slotChanges.fadeDurationMs = 2'000;

    SocialChanges socialChanges;
    socialChanges.clearDefaultDuration = true;
    socialChanges.fadeDurationMs = 4'000;

    // Only the tempo is cleared here, so null replaces 120 while weight, duration and source are
    // written normally.
    SocialSlotChanges socialSlot;
    socialSlot.source = playlist("p2");
    socialSlot.weight = 3;
    socialSlot.targetBpm = 120.0;
    socialSlot.clearTargetBpm = true;
    socialSlot.durationMs = 60'000;

    // The first row is the base case: a change set with nothing set writes an empty object, which
    // touches nothing.
    const std::pair<Json, const char*> cases[] = {
        {RoundChanges{}.toJson(), "{}"},
        {renameAndClearStart.toJson(), R"({"name":"Standard","fadeStartAtMs":null,"defaultBreakMs":5000})"},
        {clearFiller.toJson(),
         R"({"defaultBreakFillerTrackId":"","defaultBreakFillerPlaylistId":"","defaultBreakFillerFolderId":"",)"
         R"("defaultBreakFillerSameSong":false,"defaultBreakFillerVolumePercent":null,"defaultBreakMode":"clap",)"
         R"("defaultBreakBeeps":2})"},
        {allBreakKeys.toJson(),
         R"({"fadeDurationMs":3000,"defaultBreakMs":null,"defaultBreakFillerPlaylistId":"p1","defaultBreakMode":""})"},
        {refChanges.toJson(), R"({"fadeDurationMs":null,"defaultBreakFillerTrackId":"t9"})"},
        {slotChanges.toJson(),
         R"({"label":"Waltz","durationMs":null,"breakAfterMs":0,"source":{"kind":"folder"},"fadeDurationMs":2000,"targetBpm":84.0})"},
        {socialChanges.toJson(), R"({"defaultDurationMs":null,"fadeDurationMs":4000})"},
        {socialSlot.toJson(),
         R"({"weight":3,"durationMs":60000,"targetBpm":null,"source":{"kind":"playlist","playlistId":"p2"}})"},
    };
    for (const auto& [body, expected] : cases)
        EXPECT_EQ(dumped(body), expected);
}

TEST(PlanWarnings, DescribeTheDanceByReason)
{
    // The same reason is worded by three warning types, one column each. Round and social name the
    // dance by its label, the heat by round and dance.
    struct Case {
        std::string reason;
        const char* round;
        const char* social;
        const char* heat;
    };
    // A missing track is where the round and the social differ: the social has no sentence of its
    // own for it. A reason outside the known three falls back to "Couldn't resolve".
    const Case cases[] = {
        {"empty_folder", "No songs in the folder for \"Waltz\"", "No songs in the folder for \"Waltz\"",
         "No songs in the folder for Basics \u00b7 Dance 3"},
        {"empty_playlist", "No songs in the playlist for \"Waltz\"", "No songs in the playlist for \"Waltz\"",
         "No songs in the playlist for Basics \u00b7 Dance 3"},
        {"missing_track", "The song for \"Waltz\" is missing", "Couldn't resolve \"Waltz\"",
         "The song for Basics \u00b7 Dance 3 is missing"},
        {"spotify_gone", "Couldn't resolve \"Waltz\"", "Couldn't resolve \"Waltz\"", "Couldn't resolve Basics \u00b7 Dance 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        EXPECT_EQ(RoundSlotWarning({"s1", "Waltz", c.reason}).describe(), QString::fromUtf8(c.round));
        EXPECT_EQ(SocialSlotWarning({"s1", "Waltz", c.reason}).describe(), QString::fromUtf8(c.social));
        // The heat warning has an empty label, so the dance is named by position. The index counts
        // from 0, so 2 reads as "Dance 3".
        EXPECT_EQ(HeatSlotWarning({"r1", "Basics", 2, "", c.reason}).describe(), QString::fromUtf8(c.heat));
    }
    // With a label the position isn't used: index 0 would have read "Dance 1", but the text says
    // "Tango".
    EXPECT_EQ(HeatSlotWarning({"r1", "Basics", 0, "Tango", "empty_folder"}).describe(),
              QStringLiteral("No songs in the folder for Basics \u00b7 Tango"));
}

// The plan requests go to http while the room and its queue live in peer. The plan model joins the
// two, so starting a plan over REST changes a queue that the tests can read.
class PlanApisTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(http.listen());
        // The peer is started before its room is added, and the returned room id is what the
        // starts below name.
        ASSERT_TRUE(peer.start());
        roomId = peer.rooms().addRoom("Studio");
        // Each entry has an item id and a track id, such as "a" and "song-a". Anchors use the item
        // id, while queueIds lists the track ids.
        peer.rooms().edit(roomId, [](test::PeerRoomModel::RoomData& room) {
            room.queue = {{"a", "song-a", 1000}, {"b", "song-b", 1000}};
        });
    }

    // Rounds, heats and socials share one constructor shape, so a single helper builds any of them
    // on the real clock. The timeout test builds its own to use a virtual one.
    template <class Api>
    Api api()
    {
        return Api(http.baseUrl(), "anna", QStringLiteral("anna"), realTime);
    }
    // Gives the task's value or ends the test. After reporting the failure it throws, which
    // GoogleTest turns into a failed test, so the steps after it never work on a missing plan and
    // T needs no default constructor.
    template <class T>
    T run(QCoro::Task<T> task)
    {
        auto outcome = test::finish(std::move(task));
        EXPECT_TRUE(outcome->done);
        if (outcome->error) {
            ADD_FAILURE() << "failed: " << humanizeError(outcome->error).toStdString();
            throw std::runtime_error("task failed");
        }
        return std::move(*outcome->value);
    }
    QByteArray lastBody() const { return http.requests().last().body; }
    // Lists the queue by track id. An entry without a track id is shown as "break", so order and
    // breaks can be compared in one list.
    std::vector<std::string> queueIds()
    {
        std::vector<std::string> ids;
        for (const auto& item : peer.rooms().room(roomId)->queue)
            ids.push_back(item.trackId.value_or("break"));
        return ids;
    }

    test::PeerHttpServer http;
    test::TestPeer peer;
    // Built from http and the peer's rooms, so it has to be declared after both.
    test::PeerPlanModel plans{http, &peer.rooms()};
    SystemScheduler realTime;
    std::string roomId;
};

TEST_F(PlanApisTest, RoundIsBuiltEditedAndStartedAfterTheAnchor)
{
    const auto rounds = api<RoundsApi>();
    auto round = run(rounds.createRound("Basics"));
    const QString id = QString::fromStdString(round->id());

    // Each edit returns the whole round in its new state, and the variable is replaced so that
    // later slot ids come from the latest one.
    round = run(rounds.addSlot(id, "Waltz", track("t1"), 84.0));
    EXPECT_EQ(lastBody(), R"({"label":"Waltz","breakAfterMs":0,"source":{"kind":"track","trackId":"t1"},"targetBpm":84.0})");
    // Without a tempo the key is left out, but breakAfterMs is written as 0 even though nobody
    // passed it.
    round = run(rounds.addSlot(id, "Tango", folder("f1")));
    EXPECT_EQ(lastBody(), R"({"label":"Tango","breakAfterMs":0,"source":{"kind":"folder","folderId":"f1"}})");
    ASSERT_EQ(round->slotList().size(), 2u);

    RoundChanges changes;
    changes.defaultBreakFillerFolderId = "f9";
    // Stores a folder filler first, so that the clearing below has something to remove.
    run(rounds.updateRound(id, changes));
    // Starts over with an empty change set; otherwise f9 would be sent a second time along with
    // the clear flag.
    changes = {};
    changes.clearDefaultBreakFiller = true;
    changes.defaultBreakFillerTrackId = "t7";
    round = run(rounds.updateRound(id, changes));
    // The flag beats t7 in the same change set, so both the old folder and the new track must be
    // absent from the stored round.
    EXPECT_EQ(round->defaultBreakFillerFolderId(), std::nullopt);
    EXPECT_EQ(round->defaultBreakFillerTrackId(), std::nullopt);

    RoundSlotChanges slotChanges;
    // This break is what later puts a "break" entry after the waltz. The tango keeps 0 and gets
    // none.
    slotChanges.breakAfterMs = 8'000;
    round = run(rounds.updateSlot(id, QString::fromStdString(round->slotList()[0]->id()), slotChanges));
    EXPECT_EQ(round->slotList()[0]->breakAfterMs(), 8'000);

    // The folder needs a song before the start, as a dance from an empty folder can't be played.
    plans.setFolderTracks("f1", {"t-tango"});
    // The anchor "a" is in the queue, so the round goes right after it and the placement says so.
    const auto result = run(rounds.playInRoom(id, QString::fromStdString(roomId), QStringLiteral("a")));
    EXPECT_FALSE(result.roundInstanceId.empty());
    EXPECT_EQ(result.placement, "after_item");
    EXPECT_EQ(lastBody(), R"({"roomId":"room-1","afterItemId":"a"})");
    // The round's three entries sit between the two old songs: the waltz, its break, and the song
    // picked from the folder.
    EXPECT_EQ(queueIds(), (std::vector<std::string>{"song-a", "t1", "break", "t-tango", "song-b"}));
    // The started entries carry the round's instance id and name, and each song its dance's label.
    const auto& queue = peer.rooms().room(roomId)->queue;
    // Positions 1 to 3 are the entries just started; 0 and 4 are the old songs. A round started by
    // itself has no heat id.
    for (std::size_t i = 1; i <= 3; ++i) {
        EXPECT_EQ(queue[i].roundInstanceId, result.roundInstanceId) << i;
        EXPECT_EQ(queue[i].roundName, "Basics") << i;
        EXPECT_EQ(queue[i].heatInstanceId, std::nullopt) << i;
    }
    EXPECT_EQ(queue[1].roundLabel, "Waltz");
    EXPECT_EQ(queue[2].roundLabel, std::nullopt); // the break after it
    EXPECT_EQ(queue[3].roundLabel, "Tango");

    // Without an anchor the body has no afterItemId and the answer no placement. The queue grows
    // from 5 to 8, since the round can be started again.
    const auto appended = run(rounds.playInRoom(id, QString::fromStdString(roomId)));
    EXPECT_EQ(appended.placement, std::nullopt);
    EXPECT_EQ(lastBody(), R"({"roomId":"room-1"})");
    EXPECT_EQ(queueIds().size(), 8u);

    round = run(rounds.removeSlot(id, QString::fromStdString(round->slotList()[1]->id())));
    EXPECT_EQ(round->slotList().size(), 1u);
    // A deletion has no value for run to return, so the outcome is checked directly and then the
    // model is asked whether the round is gone.
    auto deleted = test::finish(rounds.deleteRound(id));
    EXPECT_FALSE(deleted->error);
    EXPECT_EQ(plans.round(id.toStdString()), nullptr);
}

TEST_F(PlanApisTest, RoundWithAnUnplayableDanceIsRefusedWithItsWarnings)
{
    const auto rounds = api<RoundsApi>();
    const QString id = QString::fromStdString(run(rounds.createRound("Latin"))->id());
    // No songs are ever given to this playlist, and "gone" is marked as missing, so the two dances
    // fail for different reasons.
    run(rounds.addSlot(id, "Samba", playlist("empty")));
    plans.setMissingTrack("gone");
    run(rounds.addSlot(id, "Rumba", track("gone")));

    // Uses test::finish because the failure is wanted; run would report it and throw.
    auto outcome = test::finish(rounds.playInRoom(id, QString::fromStdString(roomId)));
    const auto refusal = test::failure<RoundNotConfiguredException>(outcome);
    ASSERT_TRUE(refusal);
    ASSERT_EQ(refusal->warnings().size(), 2u);
    // The warnings follow the order of the slots, each with the sentence for its own reason.
    EXPECT_EQ(refusal->warnings()[0].describe(), QStringLiteral("No songs in the playlist for \"Samba\""));
    EXPECT_EQ(refusal->warnings()[1].describe(), QStringLiteral("The song for \"Rumba\" is missing"));
    // The number in the sentence is the count of warnings, here 2.
    EXPECT_EQ(humanizeError(outcome->error), QStringLiteral("This round can't start \u2014 2 dance(s) have no playable song."));
    // The two songs from the set-up are still the whole queue, so a refused start adds nothing.
    EXPECT_EQ(peer.rooms().room(roomId)->queue.size(), 2u);
}

TEST_F(PlanApisTest, HeatPlaysWhatItCanAndReportsTheRest)
{
    const auto rounds = api<RoundsApi>();
    const auto heats = api<HeatsApi>();
    const QString roundId = QString::fromStdString(run(rounds.createRound("Basics"))->id());
    run(rounds.addSlot(roundId, "Waltz", track("t1")));
    run(rounds.addSlot(roundId, "Tango", track("t2")));
    // The third slot has no label and its folder no songs. It will be the one warning, named by
    // position.
    run(rounds.addSlot(roundId, "", folder("empty")));

    auto heat = run(heats.createHeat("Heat 1"));
    const QString heatId = QString::fromStdString(heat->id());
    heat = run(heats.renameHeat(heatId, "Final"));
    EXPECT_EQ(heat->name(), "Final");
    heat = run(heats.addRound(heatId, roundId));
    // The heat holds a reference to the round with an id of its own. Reordering, settings and
    // removal take this id, not the round's.
    const QString refId = QString::fromStdString(heat->rounds().at(0)->id());
    heat = run(heats.reorderRound(heatId, refId, 2.5));
    EXPECT_EQ(lastBody(), R"({"position":2.5})");
    EXPECT_EQ(heat->rounds().at(0)->position(), 2.5);

    // The request count is taken first to show that an empty change set is refused in the client
    // and nothing is sent.
    const auto requestsBefore = http.requests().size();
    auto empty = test::finish(heats.updateRefSettings(heatId, refId, {}));
    const auto argumentError = test::failure<std::invalid_argument>(empty);
    ASSERT_TRUE(argumentError);
    EXPECT_STREQ(argumentError->what(), "updateRefSettings called with nothing to patch \u2014 pass at least one field.");
    EXPECT_EQ(http.requests().size(), requestsBefore);

    // With one field set the same call is accepted, and the break is stored on the heat's
    // reference.
    HeatRoundRefChanges settings;
    settings.defaultBreakMs = 4'000;
    heat = run(heats.updateRefSettings(heatId, refId, settings));
    EXPECT_EQ(heat->rounds().at(0)->defaultBreakMs(), 4'000);

    // The anchor isn't in the queue. The start still succeeds, adds its songs at the end and
    // returns no placement.
    const auto result = run(heats.playInRoom(heatId, QString::fromStdString(roomId), QStringLiteral("missing-item")));
    EXPECT_EQ(result.placement, std::nullopt);
    // Two dances play and the third is reported. This differs from a heat with nothing to play,
    // which fails as a whole.
    ASSERT_EQ(result.warnings.size(), 1u);
    EXPECT_EQ(result.warnings[0].describe(), QStringLiteral("No songs in the folder for Basics \u00b7 Dance 3"));
    EXPECT_EQ(queueIds(), (std::vector<std::string>{"song-a", "song-b", "t1", "t2"}));
    // A heat's entries carry its instance id and name, and the round run of the heat they belong to.
    const auto& queue = peer.rooms().room(roomId)->queue;
    // Positions 2 and 3 follow the two old songs. Both entries name the heat and the round they
    // came from.
    for (std::size_t i = 2; i <= 3; ++i) {
        EXPECT_EQ(queue[i].heatInstanceId, result.heatInstanceId) << i;
        EXPECT_EQ(queue[i].heatName, "Final") << i;
        EXPECT_EQ(queue[i].roundName, "Basics") << i;
        EXPECT_TRUE(queue[i].roundInstanceId && !queue[i].roundInstanceId->empty()) << i;
    }
    // Both songs come from one run of one round, so they share its instance id.
    EXPECT_EQ(queue[2].roundInstanceId, queue[3].roundInstanceId);
    EXPECT_EQ(queue[3].roundLabel, "Tango");

    // Taking out the only round leaves the heat empty, which makes the next start fail with the
    // typed exception.
    heat = run(heats.removeRound(heatId, refId));
    EXPECT_TRUE(heat->rounds().empty());
    auto nothing = test::finish(heats.playInRoom(heatId, QString::fromStdString(roomId)));
    EXPECT_TRUE(test::failure<HeatEmptyException>(nothing));
}

TEST_F(PlanApisTest, SocialStartsOnceAndItsSlotsCarryNoBreak)
{
    const auto socials = api<SocialsApi>();
    auto social = run(socials.createSocial("Friday"));
    const QString id = QString::fromStdString(social->id());
    // The body has no breakAfterMs, unlike a round's slot, which writes it even at 0.
    social = run(socials.addSlot(id, "Swing", track("t1"), 120.0));
    EXPECT_EQ(lastBody(), R"({"label":"Swing","source":{"kind":"track","trackId":"t1"},"targetBpm":120.0})");
    SocialSlotChanges slotChanges;
    // Sends the weight alone, so label, source and tempo stay as they are.
    slotChanges.weight = 2;
    social = run(socials.updateSlot(id, QString::fromStdString(social->slotList()[0]->id()), slotChanges));
    EXPECT_EQ(social->slotList()[0]->weight(), 2);
    SocialChanges changes;
    changes.name = "Saturday";
    EXPECT_EQ(run(socials.updateSocial(id, changes))->name(), "Saturday");

    EXPECT_FALSE(run(socials.playInRoom(id, QString::fromStdString(roomId))).socialInstanceId.empty());
    EXPECT_EQ(queueIds().back(), "t1");
    // The first start is still running, so a second one in the same room is refused even though it
    // is the same social.
    auto again = test::finish(socials.playInRoom(id, QString::fromStdString(roomId)));
    const auto active = test::failure<SocialAlreadyActiveException>(again);
    ASSERT_TRUE(active);
    // This sentence comes from the server's answer; the scripted cases below show the one used
    // when there is none.
    EXPECT_EQ(active->message(), QStringLiteral("Another social is running in this room."));

    social = run(socials.removeSlot(id, QString::fromStdString(social->slotList()[0]->id())));
    EXPECT_TRUE(social->slotList().empty());
    EXPECT_FALSE(test::finish(socials.deleteSocial(id))->error);
}

// The answers a start can get, scripted, and what each call makes of them.
TEST_F(PlanApisTest, StartRefusalsBecomeTypedFailures)
{
    // The two enums keep the table plain data: Kind picks the service and the path, Outcome picks
    // the checks to run on the failure.
    enum class Kind { round, heat, social };
    enum class Outcome { roundNotConfigured, heatEmpty, socialNotConfigured, socialActive, plain, decodeError };
    // The count and the text have defaults, so rows with nothing to say about them leave them out.
    // The count is read only for rounds; the heat's one warning is checked directly.
    struct Case {
        const char* name;
        Kind kind;
        PeerHttpAnswer answer;
        Outcome outcome;
        int warnings = 0;
        QString text = {}; // the failure's text form, or the plain failure's detail
    };
    // One well-formed warning for a round and one for a heat, pasted into the bodies below. They
    // have different keys, as a heat also names the round and the dance's index.
    const QByteArray warning = R"({"slotId":"s","label":"Waltz","reason":"empty_folder"})";
    const QByteArray heatWarning = R"({"refId":"r","roundName":"B","slotIndex":2,"slotLabel":"","reason":"x"})";
    // The same code can mean different things: "nothing_to_play" is RoundNotConfigured for a round
    // and HeatEmpty for a heat, while "round_not_configured" on a heat is a plain failure.
    // Warnings of the wrong shape make a round's failure plain, with the whole body as detail, but
    // a social's a decode error. A 409 that isn't JSON is plain in all three.
    const Case cases[] = {
        {"round nothing to play", Kind::round, PeerHttpAnswer::json(409, R"({"code":"nothing_to_play"})"),
         Outcome::roundNotConfigured, 0, QStringLiteral("This round can't start \u2014 0 dance(s) have no playable song.")},
        {"round not configured", Kind::round,
         PeerHttpAnswer::json(409, R"({"code":"round_not_configured","warnings":[)" + warning + "]}"),
         Outcome::roundNotConfigured, 1},
        {"round warnings of the wrong shape", Kind::round,
         PeerHttpAnswer::json(409, R"({"code":"round_not_configured","warnings":[5]})"), Outcome::plain, 0,
         QStringLiteral(R"({"code":"round_not_configured","warnings":[5]})")},
        {"round 409 not json", Kind::round, PeerHttpAnswer::text(409, "busy"), Outcome::plain, 0, "busy"},
        {"heat round_not_configured", Kind::heat, PeerHttpAnswer::json(409, R"({"code":"round_not_configured","message":"No"})"),
         Outcome::plain, 0, "No"},
        {"heat nothing to play", Kind::heat,
         PeerHttpAnswer::json(409, R"({"code":"nothing_to_play","warnings":[)" + heatWarning + "]}"), Outcome::heatEmpty, 1,
         QStringLiteral("This heat has nothing to play \u2014 every dance is empty.")},
        {"heat 409 not json", Kind::heat, PeerHttpAnswer::text(409, "busy"), Outcome::plain, 0, "busy"},
        {"social not configured", Kind::social, PeerHttpAnswer::json(409, R"({"code":"social_not_configured"})"),
         Outcome::socialNotConfigured, 0, QStringLiteral("This social can't start \u2014 0 dance(s) have no playable song.")},
        {"social warnings of the wrong shape", Kind::social,
         PeerHttpAnswer::json(409, R"({"code":"social_not_configured","warnings":{}})"), Outcome::decodeError},
        {"social already active without message", Kind::social, PeerHttpAnswer::json(409, R"({"code":"social_already_active"})"),
         Outcome::socialActive, 0, QStringLiteral("A social is already running in this room.")},
        {"social already active with message", Kind::social,
         PeerHttpAnswer::json(409, R"({"code":"social_already_active","message":"Salsa runs"})"), Outcome::socialActive, 0,
         "Salsa runs"},
        {"social 409 not json", Kind::social, PeerHttpAnswer::text(409, "busy"), Outcome::plain, 0, "busy"},
        {"message that is a number", Kind::round, PeerHttpAnswer::json(500, R"({"message":5})"), Outcome::plain, 0,
         R"({"message":5})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<test::TaskOutcome<bool>> outcome;
        // The three starts return different types. This coroutine awaits any of them and returns a
        // bool, so one outcome variable fits all; an exception passes through it unchanged. It
        // takes the task by value, which keeps it alive while it is awaited.
        const auto done = [](auto task) -> QCoro::Task<bool> {
            co_await std::move(task);
            co_return true;
        };
        QString label;
        switch (c.kind) {
        case Kind::round:
            // The slash in "r/1" must be escaped in the path, or it would split the id in two. The
            // label below keeps the id readable, with its slash.
            http.queueAnswer("POST", "/api/rounds/r%2F1/play", c.answer);
            outcome = test::finish(done(api<RoundsApi>().playInRoom("r/1", "room")));
            label = "POST /api/rounds/r/1/play";
            break;
        case Kind::heat:
            http.queueAnswer("POST", "/api/heats/h1/play", c.answer);
            outcome = test::finish(done(api<HeatsApi>().playInRoom("h1", "room")));
            label = "POST /api/heats/h1/play";
            break;
        case Kind::social:
            http.queueAnswer("POST", "/api/socials/s1/play", c.answer);
            outcome = test::finish(done(api<SocialsApi>().playInRoom("s1", "room")));
            label = "POST /api/socials/s1/play";
            break;
        }
        // Each row has to fail. The fatal check stops before a success could be examined as a
        // failure.
        ASSERT_TRUE(outcome->done && outcome->error);
        switch (c.outcome) {
        case Outcome::roundNotConfigured: {
            const auto failure = test::failure<RoundNotConfiguredException>(outcome);
            ASSERT_TRUE(failure);
            EXPECT_EQ(failure->warnings().size(), static_cast<std::size_t>(c.warnings));
            // An empty text means the row leaves the sentence unchecked, as the row with one
            // warning does.
            if (!c.text.isEmpty()) {
                EXPECT_EQ(QString::fromUtf8(failure->what()), c.text);
            }
            break;
        }
        case Outcome::heatEmpty: {
            const auto failure = test::failure<HeatEmptyException>(outcome);
            ASSERT_TRUE(failure);
            ASSERT_EQ(failure->warnings().size(), 1u);
            // The reason "x" is unknown and the label empty, so the text uses the fallback
            // sentence and turns index 2 into "Dance 3".
            EXPECT_EQ(failure->warnings()[0].describe(), QStringLiteral("Couldn't resolve B \u00b7 Dance 3"));
            EXPECT_EQ(QString::fromUtf8(failure->what()), c.text);
            break;
        }
        case Outcome::socialNotConfigured: {
            const auto failure = test::failure<SocialNotConfiguredException>(outcome);
            ASSERT_TRUE(failure);
            EXPECT_EQ(QString::fromUtf8(failure->what()), c.text);
            break;
        }
        case Outcome::socialActive: {
            const auto failure = test::failure<SocialAlreadyActiveException>(outcome);
            ASSERT_TRUE(failure);
            // The server's message is used if there is one, such as "Salsa runs"; otherwise a
            // fixed sentence stands in.
            EXPECT_EQ(failure->message(), c.text);
            break;
        }
        case Outcome::plain: {
            const auto failure = test::failure<PlanApiException>(outcome);
            ASSERT_TRUE(failure);
            EXPECT_EQ(failure->label(), label);
            // The detail is the JSON message when it is a string. Otherwise it is the body as
            // received, as with "busy" or a message that is the number 5.
            EXPECT_EQ(failure->detail(), c.text);
            // The detail is for the developer; the user reads a general sentence for each plain
            // failure.
            EXPECT_EQ(humanizeError(outcome->error), QStringLiteral("Something went wrong. Please try again."));
            break;
        }
        case Outcome::decodeError:
            EXPECT_TRUE(test::failure<protocol::DecodeError>(outcome));
            break;
        }
    }
}

TEST_F(PlanApisTest, EditsGiveUpAfterTwentyFiveSeconds)
{
    // This service runs on a virtual clock, so the 25 seconds pass at once and can be stopped one
    // millisecond short.
    test::VirtualTime time;
    const RoundsApi rounds(http.baseUrl(), "anna", QStringLiteral("anna"), time);
    // The server takes the request and never answers, so only the timeout can end the task.
    http.setAnswer("POST", "/api/rounds", PeerHttpAnswer::hanging());
    // The task is started without waiting for its end, because it can't end until the clock is
    // moved by hand.
    auto outcome = test::startTask(rounds.createRound("Slow"));
    // The request must be on its way before time moves; otherwise the clock could pass before the
    // call had begun to wait.
    ASSERT_TRUE(test::pumpUntil([&] { return !http.requestsTo("POST", "/api/rounds").isEmpty(); }));
    // The two steps meet the limit exactly: at 24,999 ms the call still waits, and at 25,000 ms it
    // has failed.
    time.advance(24'999ms);
    EXPECT_FALSE(outcome->done);
    time.advance(1ms);
    ASSERT_TRUE(outcome->done);
    const auto timeout = test::failure<ApiTimeoutException>(outcome);
    ASSERT_TRUE(timeout);
    EXPECT_EQ(timeout->label(), QStringLiteral("POST /api/rounds"));
}

} // namespace
} // namespace fc
