// A round's dance rows, the dance settings sheet and the round's play-time and default-break sheets,
// signed in to a room of the test peer (library and plans on one port, the plan lists pushed after
// every change) in virtual time, as a person uses them: the raw bodies of each change and of each
// Save, the row following the sheet at once and the server afterwards, failures that say so (a
// dance's send, a round's Save that keeps its sheet), and signed out nothing sent. Every control is
// named and Tab walks each sheet in order; the list with a dance that cannot play and the sheets
// are rendered at each window size.
#include "app/app_context.h"
#include "app/floorcast_app.h"
#include "app/room_workspace.h"
#include "peer/http/http_server.h"
#include "peer/models/library_model.h"
#include "peer/http/one_port_front.h"
#include "peer/models/plan_model.h"
#include "peer/test_peer.h"
#include "plan_room_fixture.h"
#include "plan_test_support.h"
#include "protocol/json_fields.h"
#include "round_editor_host.h"
#include "screens/plans/rounds_controls.h"
#include "screens/plans/rounds_dialogs.h"
#include "services/plans/plan_apis.h"
#include "ui/components/app_pill.h"
#include "ui/components/app_segmented_choice.h"
#include "ui/components/stepper/app_stepper.h"
#include "ui/components/glyph_button.h"
#include "ui/plan/plan_controls.h"
#include "util/log.h"
#include "util/store/in_memory_secure_store.h"
#include "virtual_time.h"
#include "window_sizes.h"

#include <QAbstractSlider>
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace fc {
namespace {

using protocol::Json;
using protocol::Ptr;
using protocol::RoundTemplate;

// Adds to the room fixture two folders, one round with a dance from each, and lookups for the
// widgets a person would touch. The lookups search again on each call, since rows, pills and
// sheets can come and go while a test runs; a test that holds a pointer relies on that widget
// staying. Changes travel from a sheet to the row and, as a PATCH, to the peer, whose recorded
// bodies the tests compare.
class RoundDanceWidgetsTest : public test::PlanRoomTest {
protected:
    void SetUp() override
    {
        // An ASSERT that fails inside the base SetUp returns from that function only, so the check
        // below is what keeps this one from using a room that was never set up.
        PlanRoomTest::SetUp();
        if (HasFatalFailure())
            return;
        waltz = libraries.addFolder(user, "Standard Waltz");
        // Twelve songs here are what the "12 songs" in the expected summaries counts. Rumba gets
        // none, which makes the second dance the one that cannot play.
        for (int i = 0; i < 12; ++i)
            libraries.addTrack(user, "Waltz " + std::to_string(i), waltz);
        rumba = libraries.addFolder(user, "Rumba");
        // The songs are added at the peer and reach the context later, so a round shown before
        // this wait could count too few.
        ASSERT_TRUE(drive([&] { return context.library().value()->tracks().size() == 12; }));
    }

    void settle() { test::settle(); }
    // Dereferences the session's service without a check, so it may be used only while signed in.
    RoundsApi& api() { return *context.sessionValues().roundsApi().value(); }

    // Runs a request to its end by driving the event loop. If the answer never comes or holds no
    // value, the caller gets a default T, so wrapping the call in ASSERT_TRUE stops the test on a
    // null pointer or false.
    template <class T>
    T finish(QCoro::Task<T>&& task)
    {
        auto answer = test::collect(std::move(task));
        EXPECT_TRUE(drive([&] { return answer->done; }));
        return answer->value.value_or(T{});
    }

    static Ptr<protocol::RoundSlotSource> folderSource(std::optional<std::string> id)
    {
        return std::make_shared<const protocol::RoundSlotSourceFolder>(protocol::RoundSlotSourceFolder::Fields{.folderId = std::move(id)});
    }

    // A round with a Waltz from the Standard Waltz folder and a Rumba from its empty folder, shown as
    // the root's page.
    void showRound(const screens::PlanInputs& plan)
    {
        const auto made = finish(api().createRound(QStringLiteral("Standard")));
        ASSERT_TRUE(made);
        // Set before the first use of round(), slotPath() or roundPath(), which all build on this
        // id.
        roundId = made->id();
        const QString id = QString::fromStdString(roundId);
        ASSERT_TRUE(finish(api().addSlot(id, QStringLiteral("Waltz"), folderSource(waltz))));
        ASSERT_TRUE(finish(api().addSlot(id, QStringLiteral("Rumba"), folderSource(rumba))));
        // Waits for the context's own copy of the round, not just the answers to the two requests,
        // so that the page is built with both dances and row(0) and row(1) exist.
        ASSERT_TRUE(drive([&] { return round() && round()->slotList().size() == 2; }));
        // The plan decides which services the page itself uses, while the round above is made
        // through api(). A test can therefore show a signed-out page of a round that was stored
        // while signed in.
        const screens::RoundDanceInputs inputs{plan, pickerInputs()};
        ASSERT_NE(test::showRoundEditor(root, inputs, roundId), nullptr);
    }
    void showRound() { showRound(app::planInputs(context)); }

    ui::LibrarySourcePickerInputs pickerInputs()
    {
        return {.library = context.library(), .playlists = context.playlists(), .recentFolders = context.recentFolders(),
                .connection = context.connectionState()};
    }
    // Looked up anew on each call, so it gives the latest copy the context holds. It is null until
    // the round has arrived, which is why the wait in showRound tests it first.
    Ptr<RoundTemplate> round() { return context.rounds().byId(roundId); }
    screens::RoundEditorView* page() const { return dynamic_cast<screens::RoundEditorView*>(root.page()); }
    // An index past the last row gives null instead of failing, which lets a test wait for a row
    // that has yet to appear.
    screens::SlotRow* row(int index) const { return page()->rows().value(index); }
    QString summaryOf(int index) const { return row(index)->summaryLabel()->accessibleName(); }

    // Built from the dance now at this index. Once a dance before it is removed, the same index
    // names another dance and so another path.
    QByteArray slotPath(int index)
    {
        return QByteArray("/api/rounds/") + roundId.c_str() + "/slots/" + round()->slotList()[index]->id().c_str();
    }
    QByteArray roundPath() { return QByteArray("/api/rounds/") + roundId.c_str(); }
    // The raw text of each PATCH recorded for this path, so a comparison also fixes the key order
    // and shows which fields were left out.
    QStringList bodies(const QByteArray& path) const
    {
        QStringList out;
        for (const auto& request : http.requestsTo("PATCH", path))
            out << QString::fromUtf8(request.body);
        return out;
    }

    // Finds a widget by type and object name within an overlay that is not closed. A closed
    // overlay may still be among the root's children, so without that check a wait for a sheet to
    // go could find the old one.
    template <class T>
    T* open(const char* name) const
    {
        for (auto* overlay : root.findChildren<ui::ModalOverlay*>())
            if (!overlay->isClosed())
                if (auto* found = overlay->findChild<T*>(QString::fromLatin1(name)))
                    return found;
        return nullptr;
    }
    screens::SlotSettingsSheet* slotSheet() const { return open<screens::SlotSettingsSheet>("slotSettingsSheet"); }
    QPushButton* sheetButton(const char* name) const { return open<QPushButton>(name); }

    // A null widget fails the test here, but the ASSERT leaves only this helper and the test goes
    // on. Callers that use the pointer themselves check it first.
    void click(QWidget* widget)
    {
        ASSERT_NE(widget, nullptr);
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
        settle();
    }
    // Waits until the sheet can be found, so a caller may use slotSheet() straight after. If it
    // never opens, the failure ends this helper and not the test.
    void openSlotSheet(int index)
    {
        click(row(index));
        ASSERT_TRUE(drive([&] { return slotSheet() != nullptr; }));
    }
    // The Less/More buttons of a slider.
    QWidget* stepButton(ui::PlanSlider* slider, const QString& tip) const
    {
        // The buttons are told apart by accessible name, so `tip` must match it exactly, as "More"
        // does. Null means there is no such button.
        for (auto* child : slider->stepper()->findChildren<QWidget*>())
            if (child->accessibleName() == tip)
                return child;
        return nullptr;
    }

    // Notices are read from the captured log by their tag, not from the widget, so one that has
    // already left the screen still counts.
    QStringList errorNotices() const { return logs.withTag(QStringLiteral("[snackbar/error]")); }

    // The accessible names of what Tab reaches inside `scope`, in order, from its first control.
    QStringList tabWalk(QWidget* scope, QWidget* first)
    {
        QStringList names;
        first->setFocus(Qt::TabFocusReason);
        settle();
        QWidget* start = QApplication::focusWidget();
        // The limit of 40 ends the walk if focus never comes back to the first control, for
        // instance when Tab circles among later ones.
        for (int i = 0; i < 40; ++i) {
            QWidget* focused = QApplication::focusWidget();
            // Stops when focus is lost, leaves the scope or comes round to the start. The first
            // turn is exempt from the last test because focus is at the start by definition then.
            if (!focused || !scope->isAncestorOf(focused) || (i > 0 && focused == start))
                break;
            // A push button without a name of its own is read by its text.
            QString name = focused->accessibleName().isEmpty() ? focused->toolTip() : focused->accessibleName();
            if (auto* button = qobject_cast<QAbstractButton*>(focused); button && name.isEmpty())
                name = button->text();
            EXPECT_FALSE(name.isEmpty()) << focused->metaObject()->className() << " " << focused->objectName().toStdString();
            // Neighbours with the same name are listed once, so a control made of several
            // focusable parts takes one place in the order. A name met again later is listed
            // again, and indexOf finds its first place.
            if (names.isEmpty() || names.back() != name)
                names << name;
            QTest::keyClick(focused, Qt::Key_Tab);
            settle();
        }
        return names;
    }

    // Captures from the fixture's construction on, so errors logged during set-up also count in
    // errorNotices().
    log::LogCapture logs;
    std::string waltz;
    std::string rumba;
    std::string roundId;
};

TEST_F(RoundDanceWidgetsTest, TheSlotSheetSendsEachChangeAtOnceAndTheRowFollowsItThenTheServer)
{
    showRound();
    // The summaries join words such as "Play for 1:30" with no-break spaces. Texts are compared
    // exactly, so an ordinary space in an expected string would fail.
    const QString nbsp(QChar(0x00A0));
    EXPECT_EQ(summaryOf(0), "Standard Waltz \u00b7 12 songs \u00b7 Play" + nbsp + "for" + nbsp + "1:30");
    EXPECT_FALSE(row(0)->cannotPlay());
    EXPECT_TRUE(row(1)->cannotPlay()) << "an empty folder";
    EXPECT_EQ(row(1)->reasonLabel()->text(), QStringLiteral("No uploaded songs in this folder \u2014 pick a folder that has uploads."));

    openSlotSheet(0);
    auto* sheet = slotSheet();
    EXPECT_EQ(sheet->playTimeHint()->text(), QStringLiteral("Uses the round's play time: 1:30."));
    EXPECT_TRUE(sheet->breakSlider()->isVisible());

    // Custom play time on: sent at once, and the row shows its own play time.
    click(sheet->customToggle()->toggle());
    ASSERT_TRUE(drive([&] { return bodies(slotPath(0)).size() == 1; }));
    // Switching to an own play time starts from the values in force, 90 000 ms (the 1:30 of the
    // hint) and a 5 000 ms fade, and sends both, so the dance sounds the same until a slider
    // moves.
    EXPECT_EQ(bodies(slotPath(0))[0], R"({"durationMs":90000,"fadeDurationMs":5000})");
    EXPECT_EQ(sheet->playTimeHint()->text(), QStringLiteral("This dance has its own play time."));

    // Holding "More" on "Play for": each 5 s step shows in the row, one PATCH on release.
    QWidget* more = stepButton(sheet->playForSlider(), QStringLiteral("More"));
    ASSERT_NE(more, nullptr);
    QStringList seen;
    // Press and release are separate so that the button repeats while held; the repeats come from
    // the virtual clock advanced in the loop.
    QTest::mousePress(more, Qt::LeftButton, {}, more->rect().center());
    seen << summaryOf(0);
    // From 90 000 ms the target is three 5 s steps away: 95 000, 100 000, 105 000. The value is
    // looked at after every 200 ms, so a repeat that made two steps within one advance could pass
    // the target and fail the equality below. Six turns bound the loop if nothing moves.
    for (int i = 0; i < 6 && sheet->state().playForMs < 105'000; ++i) {
        time.advance(200ms);
        settle();
        if (seen.back() != summaryOf(0))
            seen << summaryOf(0);
    }
    QTest::mouseRelease(more, Qt::LeftButton, {}, more->rect().center());
    settle();
    EXPECT_EQ(sheet->state().playForMs, 105'000);
    // 1:35 is the first step, so finding it among the summaries shows that the row followed during
    // the hold and did not jump to the final 1:45.
    EXPECT_TRUE(seen.contains("Standard Waltz \u00b7 12 songs \u00b7 Play" + nbsp + "for" + nbsp + "1:35")) << seen.join(" | ").toStdString();
    ASSERT_TRUE(drive([&] { return bodies(slotPath(0)).size() == 2; }));
    // One body for the whole hold, with the last value only. The fade did not change and is left
    // out.
    EXPECT_EQ(bodies(slotPath(0))[1], R"({"durationMs":105000})");

    // "Full song", then the selected segment again (nothing), then the tempo switched on.
    auto* fullSong = sheet->fadeModeChoice()->segment(1);
    click(fullSong);
    EXPECT_TRUE(sheet->naturalEndLine()->isVisible());
    EXPECT_FALSE(sheet->playTimeHint()->isVisible());
    // A request from this second click would take index 3 and push the tempo out of it, so the
    // checks on count and content below also prove that it sent nothing.
    click(fullSong);
    click(sheet->tempoToggle()->toggle());
    ASSERT_TRUE(drive([&] { return bodies(slotPath(0)).size() == 4; }));
    // A full song is stored as no duration together with a fade of 0; both must go in one body, or
    // the dance would for a moment be neither timed nor full.
    EXPECT_EQ(bodies(slotPath(0))[2], R"({"durationMs":null,"fadeDurationMs":0})");
    // Compared as parsed JSON, so the layout of the text does not matter here.
    EXPECT_EQ(Json::parse(bodies(slotPath(0))[3].toStdString()), Json::parse(R"({"targetBpm":120})"));
    // The row has already followed the sheet; this waits for the tempo to come back in the stored
    // round, so that the checks after it read the server's values.
    ASSERT_TRUE(drive([&] { return round()->slotList()[0]->targetBpm().has_value(); }));
    // The invisible characters around "120 BPM" are Unicode direction isolates, which keep the
    // number and unit together in right-to-left text. They are part of the compared string.
    EXPECT_EQ(summaryOf(0), "Standard Waltz \u00b7 12 songs \u00b7 Full" + nbsp + "song \u00b7 \u2068120" + nbsp + "BPM\u2069");
    const auto& stored = *round()->slotList()[0];
    EXPECT_FALSE(stored.durationMs());
    EXPECT_EQ(stored.fadeDurationMs(), 0);

    // Done closes and sends nothing more.
    click(sheetButton("slotSettingsDone"));
    ASSERT_TRUE(drive([&] { return slotSheet() == nullptr; }));
    EXPECT_EQ(bodies(slotPath(0)).size(), 4);
    EXPECT_TRUE(errorNotices().isEmpty());
}

TEST_F(RoundDanceWidgetsTest, ADanceWhoseFolderEmptiesSaysWhyWithItsTextsAndNoLongerOnceItHasSongs)
{
    showRound();
    ASSERT_FALSE(row(0)->cannotPlay());
    const QString why = QStringLiteral("No uploaded songs in this folder \u2014 pick a folder that has uploads.");

    // The Waltz folder loses its songs while its row is shown.
    for (const auto& track : context.library().value()->tracks())
        libraries.removeTrack(user, track->id());
    ASSERT_TRUE(drive([&] { return row(0)->cannotPlay(); }));
    // This pointer is used again after the songs return, so the row has to show and hide the same
    // label and not replace it.
    QLabel* reason = row(0)->reasonLabel();
    ASSERT_NE(reason, nullptr);
    EXPECT_TRUE(reason->isVisible());
    EXPECT_EQ(reason->text(), why);
    EXPECT_TRUE(row(0)->accessibleDescription().endsWith(QStringLiteral(". ") + why));
    // A screen reader meets it with the dance's texts, before the row's buttons.
    QAccessibleInterface* rowNode = QAccessible::queryAccessibleInterface(row(0));
    ASSERT_NE(rowNode, nullptr);
    const int reasonAt = rowNode->indexOfChild(QAccessible::queryAccessibleInterface(reason));
    // indexOfChild gives -1 for something that is not a child. Without this check a missing reason
    // would pass as standing before the buttons.
    EXPECT_GE(reasonAt, 0);
    EXPECT_LT(reasonAt, rowNode->indexOfChild(QAccessible::queryAccessibleInterface(row(0)->settingsButton())));
    EXPECT_GT(reasonAt, rowNode->indexOfChild(QAccessible::queryAccessibleInterface(row(0)->summaryLabel())));

    // Songs again: the reason goes.
    libraries.addTrack(user, "Waltz again", waltz);
    // One song is enough to make the dance playable again.
    ASSERT_TRUE(drive([&] { return !row(0)->cannotPlay(); }));
    EXPECT_FALSE(reason->isVisible());
    EXPECT_FALSE(row(0)->accessibleDescription().contains(why));
}

TEST_F(RoundDanceWidgetsTest, AFailedDanceSendSaysSoAndTheRowShowsTheServersValue)
{
    showRound();
    openSlotSheet(0);
    test::PeerHttpAnswer failure = test::PeerHttpAnswer::json(500, R"({"message":"Disk full"})");
    // The delay holds the failure back on the virtual clock, so that the row can be read with the
    // sheet's value before the answer takes it away.
    failure.delay = 300ms;
    http.queueAnswer("PATCH", slotPath(0), failure);
    // One step on the break slider is 5 s, so the break goes from none to 0:05.
    click(stepButton(slotSheet()->breakSlider(), QStringLiteral("More")));
    const QString nbsp(QChar(0x00A0));
    EXPECT_TRUE(summaryOf(0).endsWith("Break" + nbsp + "0:05")) << "the row follows the sheet at once: " << summaryOf(0).toStdString();
    ASSERT_TRUE(drive([&] { return !errorNotices().isEmpty(); }));
    EXPECT_TRUE(errorNotices()[0].contains(QStringLiteral("Couldn't update the dance. "))) << errorNotices()[0].toStdString();
    // The row drops the unsaved break by going back to the stored round. A break of 0 has no part
    // in the summary, so the text ends with the play time.
    EXPECT_EQ(summaryOf(0), "Standard Waltz \u00b7 12 songs \u00b7 Play" + nbsp + "for" + nbsp + "1:30") << "the server kept no break";
    EXPECT_EQ(round()->slotList()[0]->breakAfterMs(), 0);
}

TEST_F(RoundDanceWidgetsTest, AFailedRoundSaveSaysSoAndKeepsTheSheetOpen)
{
    showRound();
    click(page()->breakPill()->frame());
    ASSERT_TRUE(drive([&] { return open<screens::DefaultBreakSheet>("roundDefaultBreakSheet") != nullptr; }));
    auto* sheet = open<screens::DefaultBreakSheet>("roundDefaultBreakSheet");
    click(sheet->toggle()->toggle());
    // One failure is queued, for the first Save only; the second Save is answered by the peer
    // itself and is stored.
    http.queueAnswer("PATCH", roundPath(), test::PeerHttpAnswer::json(500, R"({"message":"Disk full"})"));
    click(sheetButton("roundSheetSave"));
    ASSERT_TRUE(drive([&] { return !errorNotices().isEmpty(); }));
    EXPECT_TRUE(errorNotices()[0].contains(QStringLiteral("Couldn't save the change. "))) << errorNotices()[0].toStdString();
    // Checked before `sheet` is used again, because the pointer is only good while the sheet is
    // open.
    ASSERT_NE(open<screens::DefaultBreakSheet>("roundDefaultBreakSheet"), nullptr) << "the sheet stays with its values";
    EXPECT_TRUE(sheet->state().automatic);

    // Saved again, it goes through and closes.
    click(sheetButton("roundSheetSave"));
    ASSERT_TRUE(drive([&] { return open<screens::DefaultBreakSheet>("roundDefaultBreakSheet") == nullptr; }));
    const QStringList sent = bodies(roundPath());
    // The failed Save was recorded too, so the body that was stored is the second.
    ASSERT_EQ(sent.size(), 2);
    // Switched on, the break starts at 30 s and silent. This Save names every filler source with
    // an empty id and the volume as null, so that no filler remains beside the silent mode.
    EXPECT_EQ(sent[1], R"({"defaultBreakMs":30000,"defaultBreakFillerTrackId":"","defaultBreakFillerPlaylistId":"",)"
                       R"("defaultBreakFillerFolderId":"","defaultBreakFillerVolumePercent":null,"defaultBreakMode":"silent",)"
                       R"("defaultBreakBeeps":0})");
    ASSERT_TRUE(drive([&] { return round()->defaultBreakMs() == 30'000; }));
    // The pill is fetched on each turn and tested for null, as the page may replace it when the
    // round changes. 30 000 ms reads as 0:30.
    ASSERT_TRUE(drive([&] { return page()->breakPill() && page()->breakPill()->accessibleName() == QStringLiteral("Break 0:30"); }));
}

TEST_F(RoundDanceWidgetsTest, SignedOutTheSheetsChangeAndTheRowFollowsButNothingIsSent)
{
    // No key and a maker that returns null, so this holder has no api to offer however it is
    // asked.
    const ServiceHolder<RoundsApi> signedOut{[] { return std::optional<ServiceKey>(); }, [](const ServiceKey&) { return nullptr; }, {}};
    screens::PlanInputs plan = app::planInputs(context);
    // The same inputs with only the rounds api exchanged. The values go by position, so their
    // order must match the fields of PlanInputs.
    showRound(screens::PlanInputs{plan.rounds, plan.heats, plan.socials, plan.templatesLoaded, plan.room, plan.library, plan.playlists,
                                  plan.recents, signedOut, plan.heatsApi, plan.socialsApi, plan.connection, plan.scheduler});
    // The round was made through the signed-in api; clearing those requests leaves only what the
    // page sends from here on.
    http.clearRequests();
    openSlotSheet(0);
    QWidget* more = stepButton(slotSheet()->breakSlider(), QStringLiteral("More"));
    ASSERT_NE(more, nullptr);
    // Nine steps of 5 s make 45 s, the 0:45 in the summary below.
    for (int i = 0; i < 9; ++i)
        click(more);
    click(slotSheet()->customToggle()->toggle());
    const QString nbsp(QChar(0x00A0));
    EXPECT_EQ(summaryOf(0), "Standard Waltz \u00b7 12 songs \u00b7 Play" + nbsp + "for" + nbsp + "1:30 \u00b7 Break" + nbsp + "0:45");
    EXPECT_EQ(slotSheet()->breakHint()->text(), QStringLiteral("This dance uses a custom break length."));
    click(sheetButton("slotSettingsDone"));
    ASSERT_TRUE(drive([&] { return slotSheet() == nullptr; }));

    click(page()->fadePill()->frame());
    ASSERT_TRUE(drive([&] { return open<screens::RoundPlayTimeSheet>("roundPlayTimeSheet") != nullptr; }));
    {
        // The round's play-time sheet: its switch, then the two sliders it shows, in reading order.
        auto* playTime = open<screens::RoundPlayTimeSheet>("roundPlayTimeSheet");
        // The sliders can be reached by Tab only while a play time is set, so the switch is
        // clicked only if it is off; a click on one already on would hide them.
        if (!playTime->state().set)
            click(playTime->toggle()->toggle());
        const QStringList order = tabWalk(playTime, playTime->toggle()->toggle());
        ASSERT_FALSE(order.isEmpty());
        EXPECT_EQ(order[0], QStringLiteral("Set a play time for this round")) << order.join(" | ").toStdString();
        // A missing name has index -1, so this lower bound proves that "Play for" is there. The
        // next line then fails if "Fade duration" is missing.
        EXPECT_GE(order.indexOf(QStringLiteral("Play for")), 1) << order.join(" | ").toStdString();
        EXPECT_LT(order.indexOf(QStringLiteral("Play for")), order.indexOf(QStringLiteral("Fade duration")));
    }
    click(sheetButton("roundSheetSave"));
    // Gives a late close or request a full virtual second to show itself before the sheet is
    // checked.
    time.advance(1s);
    settle();
    EXPECT_NE(open<screens::RoundPlayTimeSheet>("roundPlayTimeSheet"), nullptr) << "Save does nothing and the sheet stays";
    click(sheetButton("roundSheetCancel"));
    ASSERT_TRUE(drive([&] { return open<screens::RoundPlayTimeSheet>("roundPlayTimeSheet") == nullptr; }));
    EXPECT_TRUE(http.requestsTo("PATCH", slotPath(0)).isEmpty());
    EXPECT_TRUE(http.requestsTo("PATCH", roundPath()).isEmpty());
}

TEST_F(RoundDanceWidgetsTest, TheDefaultBreakSheetInFillerModeSavesItsFolderAndEveryControlIsNamedInTabOrder)
{
    showRound();
    // Stored without a break mode and with a volume of 150, so the sheet has to work out the mode
    // from the folder and bring the volume into its range.
    RoundChanges filler;
    filler.defaultBreakMs = 20'000;
    filler.defaultBreakFillerFolderId = waltz;
    filler.defaultBreakFillerSameSong = true;
    filler.defaultBreakFillerVolumePercent = 150;
    ASSERT_TRUE(finish(api().updateRound(QString::fromStdString(roundId), filler)));
    ASSERT_TRUE(drive([&] { return round()->defaultBreakFillerFolderId() == std::optional(waltz); }));
    // The update above was itself a PATCH to this path; without clearing, it would be body 0 in
    // place of the Save.
    http.clearRequests();

    click(page()->breakPill()->frame());
    ASSERT_TRUE(drive([&] { return open<screens::DefaultBreakSheet>("roundDefaultBreakSheet") != nullptr; }));
    auto* sheet = open<screens::DefaultBreakSheet>("roundDefaultBreakSheet");
    EXPECT_EQ(sheet->state().mode, protocol::SpacerMode::filler) << "no mode stored, a filler folder";
    // The stored 150 is cut to 100 on opening, and that is the value Save sends below, although
    // nobody touched the volume.
    EXPECT_EQ(sheet->state().volumePercent, 100);
    EXPECT_TRUE(sheet->sameSongToggle()->isVisible());
    EXPECT_EQ(sheet->beepsSlider()->config().valueText, QStringLiteral("Off"));
    // Two steps from "Off" give 2 beeps, sent as defaultBreakBeeps 2.
    click(stepButton(sheet->beepsSlider(), QStringLiteral("More")));
    click(stepButton(sheet->beepsSlider(), QStringLiteral("More")));
    EXPECT_EQ(sheet->beepsSlider()->config().valueText, QStringLiteral("2 beeps"));
    test::renderAtWindowSizes(root, QStringLiteral("round-default-break-filler"));
    const QStringList order = tabWalk(sheet, sheet->toggle()->toggle());
    ASSERT_FALSE(order.isEmpty());
    EXPECT_EQ(order[0], QStringLiteral("Automatic breaks"));
    EXPECT_LT(order.indexOf(QStringLiteral("Break length")), order.indexOf(QStringLiteral("Filler volume"))) << order.join(" | ").toStdString();
    EXPECT_LT(order.indexOf(QStringLiteral("Filler volume")), order.indexOf(QStringLiteral("Count-in beeps")));
    // Guards the first comparison above, which a missing "Break length" at -1 would pass.
    EXPECT_GE(order.indexOf(QStringLiteral("Break length")), 1);

    click(sheetButton("roundSheetSave"));
    ASSERT_TRUE(drive([&] { return !bodies(roundPath()).isEmpty(); }));
    // The folder's id is given by the peer during the test, so the expected text is put together
    // around it. Only the chosen filler source is named here; the track and playlist are left out.
    EXPECT_EQ(bodies(roundPath())[0], QString::fromStdString(R"({"defaultBreakMs":20000,"defaultBreakFillerFolderId":")" + waltz +
                                                             R"(","defaultBreakFillerSameSong":true,"defaultBreakFillerVolumePercent":100,)"
                                                             R"("defaultBreakMode":"filler","defaultBreakBeeps":2})"));
}

TEST_F(RoundDanceWidgetsTest, ADancesNameIsCutToTheWidthItsRowHasNow)
{
    showRound();
    const QString name = QStringLiteral("Viennese Waltz and Slow Foxtrot Medley");
    ASSERT_TRUE(finish(api().addSlot(QString::fromStdString(roundId), name, folderSource(waltz))));
    ASSERT_TRUE(drive([&] { return row(2) != nullptr; }));
    screens::SlotRow* dance = row(2);
    QAccessibleInterface* rowNode = QAccessible::queryAccessibleInterface(dance);
    ASSERT_NE(rowNode, nullptr);
    // Going back to 1280 shows that the name is cut afresh from the whole text at each width;
    // cutting what was already shown would leave it short.
    for (const auto& [width, whole] : {std::pair{1280, true}, std::pair{390, false}, std::pair{1280, true}}) {
        root.resize(width, 800);
        settle();
        const QString shown = dance->shownName();
        EXPECT_EQ(shown == name, whole) << width << ": " << shown.toStdString();
        if (!whole) {
            EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
        }
        const QRect room = dance->nameRect();
        EXPECT_GT(room.width(), 0) << width;
        // Measured in the font the row paints with, since the cut depends on it; an ellipsis alone
        // would not prove that the text fits.
        EXPECT_LE(QFontMetrics(dance->nameFont()).horizontalAdvance(shown), room.width()) << width;
        // The room stands between the number and the buttons, and a reader hears the name whole.
        EXPECT_GT(room.left(), dance->numberRect().right()) << width;
        EXPECT_LT(room.right(), dance->settingsButton()->geometry().left()) << width;
        ASSERT_GE(rowNode->childCount(), 2);
        EXPECT_EQ(rowNode->child(1)->text(QAccessible::Name), name) << width;
    }
}

TEST_F(RoundDanceWidgetsTest, ADanceRowReadsItsNumberAndNameBeforeItsSummaryAndButtonsAndIsPressedAsAClickOpensIt)
{
    showRound();
    screens::SlotRow* dance = row(1);
    ASSERT_NE(dance, nullptr);
    QAccessibleInterface* rowNode = QAccessible::queryAccessibleInterface(dance);
    ASSERT_NE(rowNode, nullptr);
    EXPECT_EQ(rowNode->role(), QAccessible::ListItem);
    EXPECT_EQ(rowNode->text(QAccessible::Name), QStringLiteral("Rumba"));

    // The painted number and name first, as static text where each is painted, then the widgets.
    ASSERT_GE(rowNode->childCount(), 5);
    // Gives a widget's place among the row's accessible children, or -1 if it is not one of them.
    const auto childOf = [&](QWidget* widget) { return rowNode->indexOfChild(QAccessible::queryAccessibleInterface(widget)); };
    struct Painted {
        int index;
        QString name;
        QRect rect;
    };
    // The number and name are painted, not widgets, so the row has to supply accessible children
    // for them. The loop checks both directions, child to index and index to child, so a reader
    // can move among them.
    for (const Painted& painted : {Painted{0, QStringLiteral("2"), dance->numberRect()}, Painted{1, QStringLiteral("Rumba"), dance->nameRect()}}) {
        QAccessibleInterface* text = rowNode->child(painted.index);
        ASSERT_NE(text, nullptr) << painted.index;
        EXPECT_EQ(text->role(), QAccessible::StaticText);
        EXPECT_EQ(text->text(QAccessible::Name), painted.name);
        EXPECT_EQ(text->parent(), rowNode);
        EXPECT_EQ(rowNode->indexOfChild(text), painted.index);
        // Accessible rectangles are in screen coordinates and the row's own are local, hence the
        // mapping of the corner; the size stays as it is.
        EXPECT_EQ(text->rect(), QRect(dance->mapToGlobal(painted.rect.topLeft()), painted.rect.size()));
        const QPoint inside = dance->mapToGlobal(painted.rect.center());
        EXPECT_EQ(rowNode->childAt(inside.x(), inside.y()), text) << painted.index;
    }
    // Its folder has no songs: the reason follows the summary, before the buttons.
    ASSERT_NE(dance->reasonLabel(), nullptr);
    EXPECT_EQ(childOf(dance->summaryLabel()), 2);
    EXPECT_EQ(childOf(dance->reasonLabel()), 3);
    EXPECT_EQ(childOf(dance->settingsButton()), 4);
    EXPECT_EQ(childOf(dance->menuButton()), 5);

    // The dance before it goes: the same row reads its new number.
    ASSERT_TRUE(finish(api().removeSlot(QString::fromStdString(roundId), QString::fromStdString(round()->slotList()[0]->id()))));
    // The comparison with `dance` requires the row widget to be kept and moved up, not built
    // again. `rowNode` belongs to that widget and is used until the end of the test.
    ASSERT_TRUE(drive([&] { return row(0) == dance && rowNode->child(0)->text(QAccessible::Name) == QStringLiteral("1"); }));

    // Its press does what a click does: the dance's settings open.
    auto* actions = rowNode->actionInterface();
    ASSERT_NE(actions, nullptr);
    ASSERT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
    actions->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_TRUE(drive([&] { return slotSheet() != nullptr; }));
}

TEST_F(RoundDanceWidgetsTest, PicturesOfTheListAndTheSlotSheetInBothModesWithNamedControlsInTabOrder)
{
    showRound();
    test::renderAtWindowSizes(root, QStringLiteral("round-dance-list"));
    EXPECT_EQ(row(0)->settingsButton()->toolTip(), QStringLiteral("Settings for Waltz"));
    EXPECT_EQ(row(0)->menuButton()->toolTip(), QStringLiteral("More for Waltz"));

    openSlotSheet(0);
    auto* sheet = slotSheet();
    click(sheet->customToggle()->toggle());
    test::renderAtWindowSizes(root, QStringLiteral("round-slot-sheet-timed"));
    const QStringList order = tabWalk(sheet, sheet->sourceChip());
    ASSERT_GE(order.size(), 4);
    EXPECT_EQ(order[0], QStringLiteral("Random from Standard Waltz"));
    // Each name must come after the one before, starting from at least 1, so a missing name, at
    // -1, fails one of these comparisons.
    const qsizetype custom = order.indexOf(QStringLiteral("Custom play time for this dance"));
    EXPECT_GE(custom, 1) << order.join(" | ").toStdString();
    EXPECT_LT(custom, order.indexOf(QStringLiteral("Play for")));
    EXPECT_LT(order.indexOf(QStringLiteral("Play for")), order.indexOf(QStringLiteral("Fade duration")));
    EXPECT_LT(order.indexOf(QStringLiteral("Fade duration")), order.indexOf(QStringLiteral("Break after")));
    EXPECT_LT(order.indexOf(QStringLiteral("Break after")), order.indexOf(QStringLiteral("Target tempo for this dance")));
    click(sheet->fadeModeChoice()->segment(1));
    test::renderAtWindowSizes(root, QStringLiteral("round-slot-sheet-full-song"));
    click(sheetButton("slotSettingsDone"));
    ASSERT_TRUE(drive([&] { return slotSheet() == nullptr; }));

    // A stored 240 BPM sits at the slider's end and reads as it is.
    RoundSlotChanges fast;
    // Sent through the api because the slider ends at 220 and could not set 240. The thumb then
    // stands at 220 while the text still gives the stored tempo.
    fast.targetBpm = 240;
    ASSERT_TRUE(finish(api().updateSlot(QString::fromStdString(roundId), QString::fromStdString(round()->slotList()[1]->id()), fast)));
    // The sheet takes its values from the context's round, so it is opened only after the new
    // tempo has arrived there.
    ASSERT_TRUE(drive([&] { return round()->slotList()[1]->targetBpm() == 240.0; }));
    // This is the Rumba, whose folder is empty: a dance that cannot play still opens its settings.
    openSlotSheet(1);
    EXPECT_DOUBLE_EQ(slotSheet()->bpmSlider()->sliderValue(), 220);
    EXPECT_EQ(slotSheet()->bpmSlider()->config().valueText, QStringLiteral("\u2068240 BPM\u2069"));
}

} // namespace
} // namespace fc
