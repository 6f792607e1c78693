// A round's create, rename, delete and start from a page of the root view, signed in to a room of
// the test peer (room session, library, plans on one port; the plan lists pushed after every change)
// in virtual time: the start's request and what follows it by mode (first item played behind older
// items, items moved behind the current song or left where the server put them), the local check
// that refuses before asking, the any-song question, the server's refusals and a hung server, and
// the prompts and confirmations of create, rename and delete with their failure notices. Renders the
// not-ready dialog and the any-song question at each window size; their buttons are named and
// reached with Tab.
#include "screens/plans/rounds_actions.h"

#include "app/app_context.h"
#include "app/floorcast_app.h"
#include "app/room_workspace.h"
#include "l10n/app_localizations.h"
#include "peer/http/http_server.h"
#include "peer/models/library_model.h"
#include "peer/http/one_port_front.h"
#include "peer/models/plan_model.h"
#include "peer/test_peer.h"
#include "plan_room_fixture.h"
#include "protocol/json_fields.h"
#include "services/plans/plan_apis.h"
#include "plan_test_support.h"
#include "test_support.h"
#include "ui/overlays/app_sheet.h"
#include "util/detached_task.h"
#include "util/log.h"
#include "util/store/in_memory_secure_store.h"
#include "virtual_time.h"
#include "window_sizes.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace fc {
namespace {

using protocol::Json;
using protocol::Ptr;
using protocol::RoundTemplate;
using screens::PlanInputs;

using test::collect;

// Fixture for the coroutine actions. A test starts one with collect(), which hands back a shared
// answer with done and value, then drives virtual time until a dialog opens or the task ends, and
// last compares what the peer received with what the client holds. The action stays suspended
// while its dialog is open, so a test must answer the dialog before it waits for done.
class RoundsActionsTest : public test::PlanRoomTest {
protected:
    void SetUp() override
    {
        PlanRoomTest::SetUp();
        // A failed ASSERT in the base SetUp only leaves that function, so without this check the
        // lines below would run without a signed-in user or a room.
        if (HasFatalFailure())
            return;
        showPage();
        // A Waltz folder whose songs lie one level down, a Tango folder of its own.
        const std::string waltz = libraries.addFolder(user, "Waltz");
        // The tracks go into the inner folder while the map below keeps the outer id. A start of
        // standardRound() therefore also shows that songs in a subfolder count as the dance's
        // songs.
        const std::string inner = libraries.addFolder(user, "Slow ones", waltz);
        libraries.addTrack(user, "Moon River", inner);
        libraries.addTrack(user, "Anniversary", inner);
        const std::string tango = libraries.addFolder(user, "Tango");
        libraries.addTrack(user, "Por una cabeza", tango);
        folders = {{"Waltz", waltz}, {"Tango", tango}};
        // Two songs under Waltz and one under Tango make three. The check before a start reads the
        // library this client holds, so a test that began earlier could see its folders as empty.
        ASSERT_TRUE(drive([&] { return context.library().value()->tracks().size() == 3; }));
    }

    // Puts a fresh page into the root. Called again while an action runs, it takes away the view
    // that action was started from.
    void showPage()
    {
        root.setPage([](QWidget* host) { return new QWidget(host); });
        settle();
    }
    // Looked up on each call, because showPage() replaces the page; a pointer kept across that
    // call would name the old one.
    QWidget* view() const { return root.page(); }

    void settle() { test::settle(); }

    // Runs a task to its end and returns its result. A task that does not finish, or leaves no
    // value, records a failure but still returns T{}: false for a bool, null for a Ptr. Callers
    // that go on to use the result have to check it.
    template <class T>
    T finish(QCoro::Task<T>&& task)
    {
        auto answer = collect(std::move(task));
        EXPECT_TRUE(drive([&] { return answer->done; }));
        return answer->value.value_or(T{});
    }

    PlanInputs inputs() { return app::planInputs(context); }
    // Needs a session that holds a rounds API, since the pointer is dereferenced unchecked.
    RoundsApi& api() { return *context.sessionValues().roundsApi().value(); }

    using Dance = std::pair<std::string, Ptr<protocol::RoundSlotSource>>;
    // With nullopt the dance has no folder, which is the case that leads to the any-song question.
    static Ptr<protocol::RoundSlotSource> folderSource(std::optional<std::string> id)
    {
        return std::make_shared<const protocol::RoundSlotSourceFolder>(protocol::RoundSlotSourceFolder::Fields{.folderId = std::move(id)});
    }
    // The id is passed on as it is, so a test can name a song that does not exist.
    static Ptr<protocol::RoundSlotSource> songSource(const std::string& id)
    {
        return std::make_shared<const protocol::RoundSlotSourceTrack>(protocol::RoundSlotSourceTrack::Fields{.trackId = id});
    }

    // A round made over REST, as this client holds it once the server's list arrives.
    Ptr<RoundTemplate> makeRound(const QString& name, const std::vector<Dance>& dances)
    {
        const auto made = finish(api().createRound(name));
        EXPECT_TRUE(made);
        // ASSERT cannot be used in a function that returns a value, so the failure is recorded by
        // the EXPECT above and null goes back. The tests assert on the returned round for this
        // reason.
        if (!made)
            return nullptr;
        const QString id = QString::fromStdString(made->id());
        // Each slot is finished before the next is sent, so the slots keep the order of dances.
        // Tests rely on it when they index slotList().
        for (const auto& [label, source] : dances)
            EXPECT_TRUE(finish(api().addSlot(id, QString::fromStdString(label), source)));
        // The answer to createRound() was made before any slot was added, so it cannot serve as
        // the finished round. The wait is for the client's own copy to show every slot.
        EXPECT_TRUE(drive([&] {
            const auto held = context.rounds().byId(made->id());
            return held && held->slotList().size() == dances.size();
        })) << "the plan list follows the server";
        return context.rounds().byId(made->id());
    }
    Ptr<RoundTemplate> standardRound()
    {
        return makeRound(QStringLiteral("Standard"), {{"Waltz", folderSource(folders["Waltz"])}, {"Tango", folderSource(folders["Tango"])}});
    }

    // Shared by the request filter and by the queued answers, so both address exactly the same
    // endpoint.
    QByteArray playPath(const RoundTemplate& round) const { return QByteArray("/api/rounds/") + round.id().c_str() + "/play"; }
    QList<test::PeerHttpRequest> plays(const RoundTemplate& round) const { return http.requestsTo("POST", playPath(round)); }

    // ---- the dialogs ------------------------------------------------------------------------------
    ui::ModalOverlay* dialog() const { return test::openDialog(root); }
    // Gives an empty string when no dialog is open or the label is absent, so a comparison fails
    // with a readable message instead of a crash.
    QString dialogText(const char* name) const
    {
        auto* label = dialog() ? dialog()->findChild<QLabel*>(QString::fromLatin1(name)) : nullptr;
        return label ? label->text() : QString();
    }
    // Visible buttons only, in the order findChildren() yields them. The tests expect Cancel first
    // and the action last, and use first() and last() accordingly.
    QList<QPushButton*> dialogButtons() const
    {
        QList<QPushButton*> buttons;
        if (auto* open = dialog()) {
            for (auto* button : open->findChildren<QPushButton*>())
                if (button->isVisible())
                    buttons << button;
        }
        return buttons;
    }
    QStringList buttonLabels() const
    {
        QStringList labels;
        for (auto* button : dialogButtons())
            labels << button->text();
        return labels;
    }
    // Clicks the open dialog's button with this text; if two had the same text, the later one
    // would be taken. A missing button fails the test and lists the labels that were there, but
    // the ASSERT leaves only this helper, so the caller runs on.
    void press(const QString& label)
    {
        QPushButton* found = nullptr;
        for (auto* button : dialogButtons())
            if (button->text() == label)
                found = button;
        ASSERT_NE(found, nullptr) << label.toStdString() << " in " << buttonLabels().join(", ").toStdString();
        QTest::mouseClick(found, Qt::LeftButton);
        settle();
    }
    bool waitForDialog() { return drive([&] { return dialog() != nullptr; }); }
    // Types into the open prompt and submits it, or cancels it.
    void answerPrompt(std::optional<QString> text)
    {
        ASSERT_TRUE(waitForDialog());
        // No text means Cancel. An empty string is different: it would be typed and submitted.
        if (!text) {
            press(l10n::AppLocalizations::cancelButton());
            return;
        }
        auto* field = dialog()->findChild<QLineEdit*>(QStringLiteral("promptField"));
        ASSERT_NE(field, nullptr);
        // Replaces whatever the prompt was filled with, such as the current name in a rename.
        field->setText(*text);
        // Submits with the Return key, so the prompts are tested through the keyboard and not
        // through their Create or Save button.
        QTest::keyClick(field, Qt::Key_Return);
        settle();
    }

    // Notices are read from the captured log and pile up during a test. A check that counts them
    // needs logs.clear() first if an earlier step already raised one.
    QStringList errorNotices() const { return logs.withTag(QStringLiteral("[snackbar/error]")); }
    // A running total that http.clearRequests() is not used to reset; compare the values before
    // and after a step.
    qsizetype framesOf(const std::string& type) const { return peer.ws().framesOfType(type).size(); }

    log::LogCapture logs;
    // Folder ids by dance name. Indexing with a name that SetUp did not store would insert an
    // empty id.
    std::map<std::string, std::string> folders;
    std::vector<PlanFixTarget> fixes;
    // Appends each target to fixes, so tests that loop over cases clear the vector before each
    // one. As a member it lives as long as the fixture, beyond a single start.
    screens::PlanFixCallback recordFix = [this](const PlanFixTarget& target) { fixes.push_back(target); };
};

TEST_F(RoundsActionsTest, StartNowPlaysTheRoundsFirstItemBehindOlderItemsAndTopsTheRecents)
{
    const auto round = standardRound();
    ASSERT_TRUE(round);
    // The two older items are queued with none made active, so a start that merely pressed play
    // could pick old-1 instead of the round's song.
    peer.rooms().edit(roomId, [](test::PeerRoomModel::RoomData& room) {
        room.queue.push_back({"old-1", "song-1", 180'000});
        room.queue.push_back({"old-2", "song-2", 180'000});
    });
    // Gives the recents an earlier entry to be compared with; otherwise the round would be on top
    // simply by being alone.
    context.planRecents().touch(PlanKind::heat, "h-earlier");

    auto started = collect(screens::startRound(view(), inputs(), round, PlanStartMode::now, recordFix));
    ASSERT_TRUE(drive([&] { return started->done; }));
    EXPECT_EQ(started->value, true);
    ASSERT_EQ(plays(*round).size(), 1);
    // The whole body is compared as bytes, so an added field such as afterItemId would fail here.
    EXPECT_EQ(plays(*round)[0].body, QByteArray(R"({"roomId":")") + roomId.c_str() + R"("})") << "the raw body, no anchor";

    const auto* served = peer.rooms().room(roomId);
    // Two older items plus one item for each of the two dances make four, which puts the round's
    // first item at index 2.
    ASSERT_EQ(served->queue.size(), 4u);
    // Copied out because the room is read again while time is driven below, and the check must not
    // depend on the earlier pointer.
    const std::string first = served->queue[2].id;
    EXPECT_TRUE(served->queue[2].roundInstanceId.has_value());
    // Selecting and playing are waited for separately, as the end of the task alone does not show
    // that the peer's room has changed.
    ASSERT_TRUE(drive([&] {
        const auto* now = peer.rooms().room(roomId);
        return now->activeItemId == std::optional(first) && now->playing;
    })) << "the round's first item is selected and plays, not the older items";
    const auto& recents = context.planRecents().value();
    const auto touched = recents.timeOf(planKey(PlanKind::round, round->id()));
    ASSERT_TRUE(touched);
    EXPECT_GT(*touched, *recents.timeOf(planKey(PlanKind::heat, "h-earlier"))) << "the round tops the recent plans";
    EXPECT_TRUE(errorNotices().isEmpty());
}

TEST_F(RoundsActionsTest, AfterThisSongSendsTheAnchorAndMovesItemsOnlyWhenTheServerDidNot)
{
    const auto round = standardRound();
    ASSERT_TRUE(round);
    enum class Active { queued, none };
    // The cases separate two questions: whether there is an active song to anchor to, and whether
    // the server honours the anchor. In the first case the active song is b and the server leaves
    // a, b, c, R, R; moving both new items behind b gives a, b, R, R, c.
    const struct {
        const char* name;
        Active active;
        bool serverPlaces;
        bool sendsAnchor;
        std::vector<std::string> order; // the queue afterwards, "R" for each of the round's items
        bool moves;
    } cases[] = {
        {"the server appends: the items move behind the active song", Active::queued, false, true, {"a", "b", "R", "R", "c"}, true},
        {"the server places them: nothing moves", Active::queued, true, true, {"a", "b", "R", "R", "c"}, false},
        {"nothing active: no anchor, nothing moves", Active::none, true, false, {"a", "b", "c", "R", "R"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        time.advance(2s); // the last selection's expectation runs out
        // Replacing the whole queue also removes the round items left by the previous case, so
        // each case counts from a, b, c.
        peer.rooms().edit(roomId, [&](test::PeerRoomModel::RoomData& room) {
            room.queue = {{"a", "song-a", 180'000}, {"b", "song-b", 180'000}, {"c", "song-c", 180'000}};
            room.activeItemId = c.active == Active::queued ? std::optional<std::string>("b") : std::nullopt;
        });
        // The anchor comes from the room as this client sees it, so the start has to wait until
        // the reset queue has arrived. After a case that left five items, the size of three shows
        // this.
        ASSERT_TRUE(drive([&] { return context.room().value()->queue().size() == 3; }));
        // The flag is the reverse of the table's column: a server that does not place the items is
        // one that ignores afterItemId.
        plans.setIgnoreAfterItem(!c.serverPlaces);
        http.clearRequests();
        // All cases share one connection, so only the difference from this count belongs to the
        // current case.
        const qsizetype reordersBefore = framesOf("queue_reorder");

        auto started = collect(screens::startRound(view(), inputs(), round, PlanStartMode::afterCurrent, recordFix));
        ASSERT_TRUE(drive([&] { return started->done; }));
        EXPECT_EQ(started->value, true);
        ASSERT_EQ(plays(*round).size(), 1);
        const Json body = Json::parse(plays(*round)[0].body.toStdString());
        EXPECT_EQ(body.contains("afterItemId"), c.sendsAnchor);
        if (c.sendsAnchor) {
            EXPECT_EQ(body["afterItemId"], "b");
        }
        const auto order = [&] {
            // Round items get ids from the server that the test cannot know beforehand, so each is
            // written as R. Their order among themselves is therefore not checked.
            std::vector<std::string> out;
            for (const auto& item : peer.rooms().room(roomId)->queue)
                out.push_back(item.roundInstanceId ? "R" : item.id);
            return out;
        };
        EXPECT_TRUE(drive([&] { return order() == c.order; }, 20)) << "queue: " << testing::PrintToString(order());
        // One reorder frame for each of the round's two items when the client has to move them.
        // The count also catches needless moves that would end in the same order.
        EXPECT_EQ(framesOf("queue_reorder") - reordersBefore, c.moves ? 2 : 0);
    }
}

TEST_F(RoundsActionsTest, ADanceThatCannotPlayStopsTheStartBeforeAnyRequestAndFixOpensIt)
{
    // A playable Tango, then a Waltz whose song was deleted and a Rumba whose folder holds videos only.
    const std::string videos = libraries.addFolder(user, "Rumba");
    // Turning the track into a YouTube entry leaves the folder with a track but no upload, so the
    // check has to look at the kind of song and not only at whether the folder is empty.
    libraries.patchTrack(user, libraries.addTrack(user, "A video", videos), Json{{"source", "youtube"}, {"youtubeVideoId", "v1"}});
    // The playable dance comes first on purpose: a Fix that simply opened the first slot would
    // then name the wrong one.
    const auto round = makeRound(QStringLiteral("Broken"), {{"Tango", folderSource(folders["Tango"])},
                                                            {"Waltz", songSource("deleted-song")},
                                                            {"Rumba", folderSource(videos)}});
    ASSERT_TRUE(round);
    // Three songs from SetUp plus the video. Waiting for it makes sure the check judges a Rumba
    // folder that holds the video, not an empty one.
    ASSERT_TRUE(drive([&] { return context.library().value()->tracks().size() == 4; }));

    for (const bool fix : {false, true}) {
        SCOPED_TRACE(fix ? "Fix" : "Cancel");
        fixes.clear();
        auto started = collect(screens::startRound(view(), inputs(), round, PlanStartMode::end, recordFix));
        ASSERT_TRUE(waitForDialog());
        EXPECT_EQ(dialogText("appAlertTitle"), QStringLiteral("This plan can't start yet"));
        // The expected text begins with the blank line before the list, so it also proves that no
        // line for Tango stands ahead of Waltz, while the introduction stays free to change.
        EXPECT_TRUE(dialogText("appAlertBody").endsWith(QStringLiteral("\n\n\u2022 Waltz: The chosen song is missing \u2014 pick another.\n"
                                                                      "\u2022 Rumba: No uploaded songs in this folder \u2014 pick a folder that has uploads.")))
            << dialogText("appAlertBody").toStdString();
        EXPECT_EQ(buttonLabels(), (QStringList{"Cancel", "Fix"}));
        press(fix ? QStringLiteral("Fix") : QStringLiteral("Cancel"));
        ASSERT_TRUE(drive([&] { return started->done; }));
        // Fix ends the start just as Cancel does; it reports a target and does not try again.
        EXPECT_EQ(started->value, false);
        EXPECT_TRUE(plays(*round).isEmpty()) << "nothing is asked of the server";
        // Slot 1 is the Waltz, the first unplayable dance. Only this one target is expected
        // although Rumba cannot play either.
        const std::vector<PlanFixTarget> expected =
            fix ? std::vector<PlanFixTarget>{{PlanKind::round, round->id(), round->slotList()[1]->id()}} : std::vector<PlanFixTarget>{};
        EXPECT_EQ(fixes, expected) << "Fix opens the first dance that cannot play";
    }
}

TEST_F(RoundsActionsTest, DancesWithoutAFolderAskFirstExceptAtTheEnd)
{
    const auto round = makeRound(QStringLiteral("Anything goes"), {{"Waltz", folderSource(std::nullopt)}, {"Tango", folderSource(std::nullopt)}});
    ASSERT_TRUE(round);
    const struct {
        const char* name;
        PlanStartMode mode;
        std::optional<QString> answer; // none: no question
        bool started;
    } cases[] = {
        {"now, Cancel", PlanStartMode::now, QStringLiteral("Cancel"), false},
        {"after this song, Start anyway", PlanStartMode::afterCurrent, QStringLiteral("Start anyway"), true},
        {"at the end: no question", PlanStartMode::end, std::nullopt, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The same round is used in every case, so earlier play requests would otherwise be
        // counted again.
        http.clearRequests();
        auto started = collect(screens::startRound(view(), inputs(), round, c.mode, recordFix));
        settle();
        if (c.answer) {
            ASSERT_TRUE(waitForDialog());
            EXPECT_EQ(dialogText("appAlertTitle"), QStringLiteral("Some dances will play any song"));
            EXPECT_EQ(dialogText("appAlertBody"),
                      QStringLiteral("Waltz, Tango have no dance folder, so they play a random song from your whole library."));
            EXPECT_EQ(buttonLabels(), (QStringList{"Cancel", "Start anyway"}));
            EXPECT_TRUE(plays(*round).isEmpty()) << "asked before the request";
            press(*c.answer);
        }
        // This also covers the case without a question: an unexpected dialog would hold the task
        // open, and the wait would fail.
        ASSERT_TRUE(drive([&] { return started->done; }));
        EXPECT_EQ(started->value, c.started);
        EXPECT_EQ(plays(*round).size(), c.started ? 1 : 0);
    }

    // The view goes while the question is open: the answer starts nothing and shows nothing.
    http.clearRequests();
    // The order matters here: the question must be open before the page is replaced, and the
    // answer given is the one that would normally start the round. The false result then comes
    // from the lost view and not from a refusal.
    auto started = collect(screens::startRound(view(), inputs(), round, PlanStartMode::now, recordFix));
    ASSERT_TRUE(waitForDialog());
    showPage();
    press(QStringLiteral("Start anyway"));
    ASSERT_TRUE(drive([&] { return started->done; }));
    EXPECT_EQ(started->value, false);
    EXPECT_TRUE(plays(*round).isEmpty());
    EXPECT_TRUE(errorNotices().isEmpty());
}

TEST_F(RoundsActionsTest, TheServersRefusalsAndAHungServer)
{
    const auto round = standardRound();
    ASSERT_TRUE(round);
    // The warning has to carry a slot id of this very round, because the same id is expected back
    // in the Fix target.
    const std::string waltzSlot = round->slotList()[0]->id();
    const struct {
        const char* name;
        QByteArray body;
        QString line;
        QStringList buttons;
        std::vector<PlanFixTarget> fixes;
    } cases[] = {
        {"nothing to play, no warnings", R"({"code":"nothing_to_play","message":"Nothing."})",
         QStringLiteral("None of these dances has a playable song yet."), {"OK"}, {}},
        {"a warning", QByteArray(R"({"code":"round_not_configured","warnings":[{"slotId":")") + waltzSlot.c_str()
                          + R"(","label":"Waltz","reason":"empty_folder"}]})",
         QStringLiteral("\u2022 No songs in the folder for \"Waltz\""), {"Cancel", "Fix"},
         {{PlanKind::round, round->id(), waltzSlot}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fixes.clear();
        // Both dances have uploads, so the local check passes and the request goes out to meet
        // this answer. A new answer is queued for each case.
        http.queueAnswer("POST", playPath(*round), test::PeerHttpAnswer::json(409, c.body));
        auto started = collect(screens::startRound(view(), inputs(), round, PlanStartMode::now, recordFix));
        ASSERT_TRUE(waitForDialog());
        EXPECT_TRUE(dialogText("appAlertBody").endsWith(QStringLiteral("\n\n") + c.line)) << dialogText("appAlertBody").toStdString();
        EXPECT_EQ(buttonLabels(), c.buttons);
        // The last button is OK when there is nothing to fix and Fix when a warning names a slot;
        // only the second may record a target.
        press(c.buttons.last());
        ASSERT_TRUE(drive([&] { return started->done; }));
        EXPECT_EQ(started->value, false);
        EXPECT_EQ(fixes, c.fixes);
    }

    // No answer within 25 s.
    http.queueAnswer("POST", playPath(*round), test::PeerHttpAnswer::hanging());
    auto started = collect(screens::startRound(view(), inputs(), round, PlanStartMode::now, recordFix));
    // The larger limit lets virtual time run past the client's 25 seconds.
    ASSERT_TRUE(drive([&] { return started->done; }, 300));
    EXPECT_EQ(started->value, false);
    // The log has not been cleared in this test, so a single notice also proves that the two
    // refusals above showed only their dialogs.
    EXPECT_EQ(errorNotices(), QStringList{QStringLiteral("[snackbar/error] Couldn't start Standard. ")
                                          + l10n::AppLocalizations::errorNoResponse()});
    EXPECT_TRUE(context.planRecents().value().empty()) << "a start that failed is not a use";
}

TEST_F(RoundsActionsTest, WithoutARoomAStartDoesNothing)
{
    // The round is made while still in the room, so that the missing room is the only thing left
    // to stop the start.
    const auto round = standardRound();
    ASSERT_TRUE(round);
    context.connection().leaveRoom();
    ASSERT_TRUE(drive([&] { return context.room().value() == nullptr; }));
    auto started = collect(screens::startRound(view(), inputs(), round, PlanStartMode::now, recordFix));
    settle();
    // Checked without driving further: the start has to end on its own, with no request or answer
    // to wait for.
    ASSERT_TRUE(started->done);
    EXPECT_EQ(started->value, false);
    EXPECT_EQ(dialog(), nullptr);
    EXPECT_TRUE(plays(*round).isEmpty());
}

TEST_F(RoundsActionsTest, CreateRenameAndDeleteAskFirstAndTheListFollowsEachPush)
{
    // Create: a cancelled prompt sends nothing; a name makes a round the list then holds.
    {
        auto made = collect(screens::createBlankRound(view(), inputs()));
        ASSERT_TRUE(waitForDialog());
        EXPECT_EQ(buttonLabels(), (QStringList{"Cancel", "Create"}));
        answerPrompt(std::nullopt);
        ASSERT_TRUE(drive([&] { return made->done; }));
        // The outer optional says that the task delivered a result, and the null inside it says
        // that no round was made.
        EXPECT_EQ(*made->value, nullptr);
        EXPECT_TRUE(http.requestsTo("POST", "/api/rounds").isEmpty());
    }
    Ptr<RoundTemplate> round;
    {
        auto made = collect(screens::createBlankRound(view(), inputs()));
        answerPrompt(QStringLiteral("  Waltz night "));
        ASSERT_TRUE(drive([&] { return made->done; }));
        round = *made->value;
        ASSERT_NE(round, nullptr);
        // The cancelled prompt sent nothing, so the first request is this one. value(0) yields an
        // empty request when the list is empty, so a missing request fails the comparison instead
        // of indexing past the end.
        EXPECT_EQ(http.requestsTo("POST", "/api/rounds").value(0).body, R"({"name":"Waltz night"})");
        EXPECT_TRUE(round->slotList().empty());
        EXPECT_TRUE(drive([&] { return context.rounds().byId(round->id()) != nullptr; }));
    }
    {
        http.queueAnswer("POST", "/api/rounds", test::PeerHttpAnswer::json(500, R"({"message":"disk full"})"));
        auto made = collect(screens::createBlankRound(view(), inputs()));
        answerPrompt(QStringLiteral("Tango night"));
        ASSERT_TRUE(drive([&] { return made->done; }));
        EXPECT_EQ(*made->value, nullptr);
        ASSERT_EQ(errorNotices().size(), 1);
        EXPECT_TRUE(errorNotices()[0].startsWith(QStringLiteral("[snackbar/error] Couldn't create the plan. "))) << errorNotices()[0].toStdString();
        // The later failure checks read the first notice, which would otherwise still be this one.
        logs.clear();
    }

    // Rename: cancel and the same name send nothing; blanks around the name go.
    const QByteArray path = QByteArray("/api/rounds/") + round->id().c_str();
    // An empty optional cancels the prompt; the second entry submits the name the round already
    // has.
    for (const std::optional<QString>& entry : {std::optional<QString>(), std::optional<QString>(QStringLiteral("Waltz night"))}) {
        auto renamed = collect(screens::renameRound(view(), inputs(), round));
        ASSERT_TRUE(waitForDialog());
        auto* field = dialog()->findChild<QLineEdit*>(QStringLiteral("promptField"));
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->text(), QStringLiteral("Waltz night")) << "the current name to edit";
        EXPECT_EQ(buttonLabels(), (QStringList{"Cancel", "Save"}));
        answerPrompt(entry);
        ASSERT_TRUE(drive([&] { return renamed->done; }));
    }
    // Checked once after both entries, so neither of them may have sent a PATCH.
    EXPECT_TRUE(http.requestsTo("PATCH", path).isEmpty());
    {
        auto renamed = collect(screens::renameRound(view(), inputs(), round));
        answerPrompt(QStringLiteral(" Foxtrot "));
        ASSERT_TRUE(drive([&] { return renamed->done; }));
        ASSERT_EQ(http.requestsTo("PATCH", path).size(), 1);
        EXPECT_EQ(http.requestsTo("PATCH", path)[0].body, R"({"name":"Foxtrot"})");
        EXPECT_TRUE(drive([&] { return context.rounds().byId(round->id())->name() == "Foxtrot"; })) << "the push renames it";
        // The Ptr held so far still refers to the copy with the old name. The delete dialog below
        // takes its title from the round it is given, so the renamed copy is needed.
        round = context.rounds().byId(round->id());
    }
    {
        http.queueAnswer("PATCH", path, test::PeerHttpAnswer::json(500, R"({"message":"no"})"));
        auto renamed = collect(screens::renameRound(view(), inputs(), round));
        answerPrompt(QStringLiteral("Quickstep"));
        ASSERT_TRUE(drive([&] { return renamed->done && !errorNotices().isEmpty(); }));
        EXPECT_TRUE(errorNotices()[0].startsWith(QStringLiteral("[snackbar/error] Couldn't rename the plan. ")));
        logs.clear();
    }

    // Delete: asked with the round's message; Cancel keeps it, a failure says so, Delete removes it.
    const struct {
        // The successful delete has to come last, since the other two cases need the round to be
        // still there.
        const char* name;
        QString press;
        std::optional<test::PeerHttpAnswer> answer;
        bool deleted;
        QString notice;
    } cases[] = {
        {"Cancel", QStringLiteral("Cancel"), std::nullopt, false, {}},
        {"a 500", QStringLiteral("Delete"), test::PeerHttpAnswer::json(500, "{}"), false, QStringLiteral("[snackbar/error] Couldn't delete the plan. ")},
        {"Delete", QStringLiteral("Delete"), std::nullopt, true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        logs.clear();
        // Only the failure case queues an answer; in the last case the peer's own handling removes
        // the round, which the wait after the loop depends on.
        if (c.answer)
            http.queueAnswer("DELETE", path, *c.answer);
        auto deleted = collect(screens::deleteRound(view(), inputs(), round));
        ASSERT_TRUE(waitForDialog());
        EXPECT_EQ(dialogText("appAlertTitle"), QStringLiteral("Delete \u201cFoxtrot\u201d?"));
        EXPECT_EQ(dialogText("appAlertBody"), QStringLiteral("The round will be removed. Songs already added to a queue from it stay there."));
        press(c.press);
        ASSERT_TRUE(drive([&] { return deleted->done; }));
        EXPECT_EQ(deleted->value, c.deleted);
        // The log is cleared at the start of each case, so this is exactly one notice for the
        // failure and none for Cancel or a successful delete.
        EXPECT_EQ(errorNotices().size(), c.notice.isEmpty() ? 0 : 1);
        if (!c.notice.isEmpty()) {
            EXPECT_TRUE(errorNotices()[0].startsWith(c.notice));
        }
    }
    EXPECT_TRUE(drive([&] { return context.rounds().byId(round->id()) == nullptr; })) << "the push drops it";
}

TEST_F(RoundsActionsTest, TheDialogsNameTheirButtonsTakeTabAndRenderAtEachWindowSize)
{
    // Neither id exists, so both dances fail the local check. The second round has no folders at
    // all and gets the question instead.
    const auto broken = makeRound(QStringLiteral("Broken"), {{"Waltz", songSource("no-such-song")}, {"Quickstep", folderSource("no-such-folder")}});
    const auto anySong = makeRound(QStringLiteral("Anything"), {{"Samba", folderSource(std::nullopt)}, {"Jive", folderSource(std::nullopt)}});
    ASSERT_TRUE(broken && anySong);
    const struct {
        const char* picture;
        Ptr<RoundTemplate> round;
        QStringList buttons;
    } cases[] = {
        {"round-not-ready", broken, {"Cancel", "Fix"}},
        {"round-any-song", anySong, {"Cancel", "Start anyway"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.picture);
        auto started = collect(screens::startRound(view(), inputs(), c.round, PlanStartMode::now, recordFix));
        ASSERT_TRUE(waitForDialog());
        QStringList names;
        for (auto* button : dialogButtons()) {
            // Asks Qt's accessibility layer for the name and role, which is what assistive tools
            // see, and not the button's own text.
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(button);
            ASSERT_NE(accessible, nullptr);
            names << accessible->text(QAccessible::Name);
            EXPECT_EQ(accessible->role(), QAccessible::Button);
        }
        EXPECT_EQ(names, c.buttons);
        // Tab goes from the first answer to the other one.
        for (auto* button : dialogButtons())
            EXPECT_TRUE(button->focusPolicy() & Qt::TabFocus) << button->text().toStdString();
        // Focus is set on the first button so that the single Tab below has a known start; with
        // two buttons, the next stop must be the last one.
        dialogButtons().first()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), dialogButtons().last());
        test::renderAtWindowSizes(root, QString::fromLatin1(c.picture));
        // Both dialogs have a Cancel, which ends the start, so the next case begins with no dialog
        // open.
        press(QStringLiteral("Cancel"));
        ASSERT_TRUE(drive([&] { return started->done; }));
        EXPECT_EQ(started->value, false);
    }
}

} // namespace
} // namespace fc
