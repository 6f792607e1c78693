// The heat editor as the root view's page, against the test peer in virtual time: its summary and
// inspector tiles, rounds added by a tap, by Enter and by a 500 ms press dragged onto the heat (and
// no drag from a shorter press), moves sent as the positions the server receives, the round
// settings sheet's immediate fade and its Save (and what a failure shows), a start's warnings and
// refusals, a round deleted elsewhere, names and the Tab order; rendered at the editor's widths and
// at each window size.
#include "screens/plans/heats_editor.h"

#include "heats_fixture.h"
#include "l10n/heat_texts.h"
#include "screens/plans/heats_actions.h"
#include "screens/plans/plan_queue_button.h"
#include "ui/components/glyph_button.h"
#include "ui/plan/plan_controls.h"
#include "keyboard_walk.h"
#include "ui/components/elided_label.h"
#include "window_sizes.h"

#include <QAbstractButton>
#include <QDir>
#include <QGraphicsOpacityEffect>
#include <QToolTip>

using namespace std::chrono_literals;

namespace fc {
namespace {

using protocol::HeatTemplate;
using protocol::Json;
using protocol::Ptr;
using protocol::RoundTemplate;
using screens::HeatEditorView;
using screens::HeatRefSettingsSheet;

// Fixture for the editor tests. Its helpers read two sides: what the peer was sent (adds, patches)
// and what the editor now shows (summary, tiles, card, sheet). Widgets are looked up afresh on
// each call, because cards and sheets are replaced while a test runs; a pointer kept across a
// server change may be stale.
class HeatEditorTest : public test::HeatsPeerTest {
protected:
    // Adds logged since the last clearRequests(), refused ones included, so the size grows through
    // a test and the checks compare running totals.
    QList<test::PeerHttpRequest> adds(const HeatTemplate& heat) const { return http.requestsTo("POST", heatPath(heat, "/rounds")); }
    // Matches the path of one reference in the heat, so changes to other rounds don't count.
    // Answers the peer failed are logged too; use back() for the latest body.
    QList<test::PeerHttpRequest> patches(const HeatTemplate& heat, const std::string& refId) const
    {
        return http.requestsTo("PATCH", heatPath(heat, "/rounds/") + refId.c_str());
    }
    // Finds the label by its wording rather than by object name. With neither wording present it
    // returns an empty string, which makes the comparison in the test fail instead of crashing.
    QString summary() const
    {
        for (auto* label : heatEditor()->header()->findChildren<QLabel*>())
            if (label->text().contains(QStringLiteral(" through")) || label->text().startsWith(QStringLiteral("Empty")))
                return label->text();
        return {};
    }
    // Takes the last label of each tile as its value. Each tile must hold at least one label,
    // since last() on an empty list is not allowed.
    QStringList tiles() const
    {
        QStringList values;
        for (auto* stat : heatEditor()->stats()) {
            const auto labels = stat->findChildren<QLabel*>();
            values << labels.last()->text();
        }
        return values;
    }
    // Compares round ids, not pointers, so a card is still found after the round objects have been
    // replaced. Returns null when the shelf has no card for the round.
    screens::HeatRoundCard* card(const RoundTemplate& round) const
    {
        for (auto* card : heatEditor()->cards())
            if (card->round()->id() == round.id())
                return card;
        return nullptr;
    }
    // A closed overlay can still be among the root's children, so it is skipped here. That lets
    // tests wait for `sheet() == nullptr` as the sign that the sheet was closed.
    ui::ModalOverlay* sheet() const
    {
        for (auto* overlay : root.findChildren<ui::ModalOverlay*>())
            if (!overlay->isClosed() && overlay->findChild<HeatRefSettingsSheet*>())
                return overlay;
        return nullptr;
    }
    // Belongs to the sheet open at the moment of the call; fetch it again after each reopening.
    HeatRefSettingsSheet* sheetBody() const { return sheet() ? sheet()->findChild<HeatRefSettingsSheet*>() : nullptr; }
    // A failed assertion returns from this helper alone, so the calling test goes on to its next
    // line after a null button.
    void click(QAbstractButton* button)
    {
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
        test::settle();
    }
    // Searches inside the open sheet, so a button of the same name elsewhere in the window can't
    // be pressed by mistake.
    void clickNamed(const char* name)
    {
        ASSERT_TRUE(sheet());
        click(sheet()->findChild<QAbstractButton*>(QString::fromLatin1(name)));
    }
    // Presses `card`, holds it `held`, moves onto the heat's workspace and lets go there.
    void pressMoveRelease(QWidget* card, std::chrono::milliseconds held)
    {
        const QPoint grab = card->rect().center();
        QTest::mousePress(card, Qt::LeftButton, {}, grab);
        // The hold runs in virtual time before the pointer moves at all, so its length alone
        // decides between a drag and no drag.
        time.advance(held);
        test::settle();
        auto* space = heatEditor()->workspace();
        const QPoint target = space->mapToGlobal(space->rect().center());
        // The move goes to the card although the pointer is over the workspace: the widget that
        // took the press keeps receiving the mouse until release. Its local position therefore
        // lies outside the card.
        QMouseEvent move(QEvent::MouseMove, card->mapFromGlobal(target), target, Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(card, &move);
        test::settle();
        // Read before the release, because letting go ends the hover and the flag would then be
        // false in both cases.
        overWhileHeld = heatEditor()->dropHover();
        // A release names the left button as the one that changed and no button as still held,
        // unlike the move above.
        QMouseEvent release(QEvent::MouseButtonRelease, card->mapFromGlobal(target), target, Qt::LeftButton, Qt::NoButton, {});
        QApplication::sendEvent(card, &release);
        test::settle();
    }
    // Whether the heat was lit during the latest pressMoveRelease(); overwritten by each call.
    bool overWhileHeld = false;
};

// Checks the totals in the header and tiles, then turns each list move into the fractional
// position the server should get, so that one PATCH of the moved round is enough and its
// neighbours keep theirs.
TEST_F(HeatEditorTest, SummaryTilesAndMovesAsTheServerReceivesThem)
{
    const auto two = makeRound(QStringLiteral("Two"), 2);
    const auto five = makeRound(QStringLiteral("Five"), 5);
    const auto three = makeRound(QStringLiteral("Three"), 3);
    const auto heat = makeHeat(QStringLiteral("Juniors"), {two, five, three});
    ASSERT_TRUE(heat);
    // The width is set before the editor is shown, so it opens in the inspector layout, which the
    // next assertion confirms.
    root.resize(1300, 800);
    auto* view = showHeat(heat);
    ASSERT_EQ(view->currentLayout(), screens::HeatEditorLayout::inspector);
    // Dances add up, 2 + 5 + 3 = 10, while "rounds through" is the largest dance count in the
    // heat, here 5.
    EXPECT_EQ(summary(), QStringLiteral("3 rounds \u00b7 10 dances \u00b7 5 rounds through"));
    EXPECT_EQ(tiles(), (QStringList{"3", "10", "5"}));
    ASSERT_EQ(view->rows().size(), 3);
    EXPECT_EQ(view->rows()[0]->name(), QStringLiteral("Two"));

    // One snapshot, taken before any move, serves for the expected values in the whole table; a
    // case's numbers don't build on the moves before it.
    const auto positions = screens::orderedRefs(*heat);
    // An end move goes one past the outermost position, a move between two takes their midpoint.
    // Were the positions 1, 2 and 3, the cases would send 4, 0 and 1.5, and the last one nothing.
    const struct {
        const char* name;
        int from, to;
        std::optional<double> position;
    } moves[] = {
        {"first to the end", 0, 2, positions[2]->position() + 1},
        {"last to the front", 2, 0, positions[0]->position() - 1},
        {"into the middle", 2, 1, (positions[0]->position() + positions[1]->position()) / 2},
        {"in place", 1, 1, std::nullopt},
    };
    for (const auto& m : moves) {
        SCOPED_TRACE(m.name);
        // The last round is moved in two cases. Without clearing, the request from the earlier one
        // would end the wait at once and front() would return its position.
        http.clearRequests();
        ASSERT_TRUE(view->refList()->state().onReorder);
        // Calls the list's reorder callback directly, leaving the pointer gesture out. `to` is the
        // index the row ends up at, so 0 to 2 in a list of three means the end.
        view->refList()->state().onReorder(m.from, m.to);
        const std::string moved = positions[std::size_t(m.from)]->id();
        // A row dropped where it was must cost no request.
        if (!m.position) {
            test::settle();
            EXPECT_TRUE(http.requestsTo("PATCH", heatPath(*heat, "/rounds/") + moved.c_str()).isEmpty());
            continue;
        }
        ASSERT_TRUE(drive([&] { return !patches(*heat, moved).isEmpty(); }));
        // Compares the whole body, so any extra field sent with the position fails as well.
        EXPECT_EQ(Json::parse(patches(*heat, moved).front().body.toStdString()), (Json{{"position", *m.position}}));
    }
}

// Starts from an empty heat and adds rounds by each gesture in turn. The running count of POSTs,
// 1, then 2, then 3, shows both that a gesture worked and that the ones meant to do nothing sent
// nothing.
TEST_F(HeatEditorTest, RoundsComeInByTapEnterAndALongPressDrag)
{
    const auto waltz = makeRound(QStringLiteral("Waltz round"), 2);
    const auto tango = makeRound(QStringLiteral("Tango round"), 3);
    const auto made = finish(heatsApi().createHeat(QStringLiteral("Open")));
    ASSERT_TRUE(made);
    // The API's answer and the copy the client holds arrive separately; the editor is given the
    // held one, so wait for it.
    ASSERT_TRUE(drive([&] { return heldHeat(made->id()) != nullptr; }));
    const auto heat = heldHeat(made->id());
    auto* view = showHeat(heat);
    EXPECT_FALSE(view->startNowButton()->isEnabled()) << "nothing to start in an empty heat, even in a room";
    EXPECT_EQ(view->queueButton()->form(), screens::PlanQueueButtonForm::disabled);
    EXPECT_EQ(summary(), QStringLiteral("Empty \u2014 drag rounds in to build a schedule."));
    const Json addWaltz{{"roundTemplateId", waltz->id()}};

    // A tap.
    QTest::mouseClick(card(*waltz), Qt::LeftButton);
    // Every change the server makes comes back as its rounds and then its heats, and new rounds
    // make the shelf's cards anew: the cards are taken once the heat has come back.
    ASSERT_TRUE(drive([&] { return adds(*heat).size() == 1 && heldHeat(heat->id())->rounds().size() == 1; }));
    // The body carries the round's id and nothing else; no position is sent with an add.
    EXPECT_EQ(Json::parse(adds(*heat).back().body.toStdString()), addWaltz);

    // Released at 400 ms over the heat: no drag, and no tap either (it ended off the card).
    pressMoveRelease(card(*tango), 400ms);
    EXPECT_FALSE(overWhileHeld);
    EXPECT_EQ(view->dragFeedback(), nullptr);
    test::settle();
    EXPECT_EQ(adds(*heat).size(), 1);

    // Held 500 ms: the card lifts, stays faint, and the heat lights up under the pointer.
    auto* tangoCard = card(*tango);
    QTest::mousePress(tangoCard, Qt::LeftButton, {}, tangoCard->rect().center());
    // Exactly the threshold: 400 ms above lifted nothing, 500 ms must already be enough.
    time.advance(500ms);
    test::settle();
    ASSERT_NE(view->dragFeedback(), nullptr);
    // The fading sits on the card left on the shelf, not on the feedback that follows the pointer.
    auto* faint = qobject_cast<QGraphicsOpacityEffect*>(tangoCard->graphicsEffect());
    ASSERT_NE(faint, nullptr);
    EXPECT_DOUBLE_EQ(faint->opacity(), 0.38);
    // Released over the card itself, so the lift ends with no heat beneath it, and it must not
    // count as a tap either.
    QMouseEvent cancel(QEvent::MouseButtonRelease, tangoCard->rect().center(), tangoCard->mapToGlobal(tangoCard->rect().center()),
                       Qt::LeftButton, Qt::NoButton, {});
    QApplication::sendEvent(tangoCard, &cancel);
    test::settle();
    EXPECT_EQ(adds(*heat).size(), 1) << "dropped back on the shelf: nothing";
    pressMoveRelease(card(*tango), 500ms);
    EXPECT_TRUE(overWhileHeld);
    EXPECT_FALSE(view->dropHover());
    // Waits for the request and for the heat that comes back from it. Going on after the request
    // alone could leave the next card() call with a card about to be replaced.
    ASSERT_TRUE(drive([&] { return adds(*heat).size() == 2 && heldHeat(heat->id())->rounds().size() == 2; }));
    EXPECT_EQ(Json::parse(adds(*heat).back().body.toStdString()), (Json{{"roundTemplateId", tango->id()}}));

    // Enter on a card adds the same round once more: two rows, its dances counted twice.
    card(*waltz)->setFocus();
    QTest::keyClick(card(*waltz), Qt::Key_Return);
    ASSERT_TRUE(drive([&] { return adds(*heat).size() == 3 && heldHeat(heat->id())->rounds().size() == 3; }));
    follow();
    EXPECT_EQ(view->rows().size(), 3);
    // The waltz round stands in the heat twice: 2 + 3 + 2 = 7 dances, and the largest round, the
    // tango one with 3, gives the rounds through.
    EXPECT_EQ(summary(), QStringLiteral("3 rounds \u00b7 7 dances \u00b7 3 rounds through"));
    EXPECT_TRUE(view->startNowButton()->isEnabled());

    // A held key repeats its press; the round is added once.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), true);
    // Sent by hand because the event must carry the auto-repeat flag, the last constructor
    // argument.
    QApplication::sendEvent(card(*waltz), &repeat);
    // The condition can't come true, so this lets pending work run for a bounded while; a wrongly
    // sent request would then show in the count.
    drive([] { return false; }, 5);
    EXPECT_EQ(adds(*heat).size(), 3);
}

// A round added takes the keyboard's focus on its new row, however its card was given (a tap,
// Return, a screen reader's press), and Return there opens the round's settings; a refused add
// leaves the focus on the card. The heat's header, made again with the new summary, had taken the
// focus along out of the editor.
TEST_F(HeatEditorTest, ARoundAddedInAnyWayTakesTheFocusOnItsRowAndARefusedOneLeavesItOnItsCard)
{
    // Adds one round to one heat four times, so each success is told apart by its row number and
    // not by its name.
    const auto waltz = makeRound(QStringLiteral("Waltz round"), 2);
    const auto heat = makeHeat(QStringLiteral("Open"), {});
    auto* view = showHeat(heat);
    // Qt reports a focus widget for the active window; without this focusWidget() could be null
    // whatever the editor did.
    QApplication::setActiveWindow(&root);
    enum class Way { tap, key, press };
    // The refused Return comes before the accepted one, which also shows that a card still works
    // after a failure.
    const struct {
        Way way;
        bool refused = false;
    } cases[] = {{Way::tap}, {Way::key, true}, {Way::key}, {Way::press}};
    for (const auto& c : cases) {
        // Tens give the way and units the refusal: the refused Return reads 11, the assistive
        // press 20.
        SCOPED_TRACE(int(c.way) * 10 + int(c.refused));
        // Taken from the held heat at the start of each case; a success must raise it by one, and
        // it also gives the number expected on the new row.
        const std::size_t before = heldHeat(heat->id())->rounds().size();
        // The queued failure answers one request, so the next case reaches the peer's normal
        // handling without any reset.
        if (c.refused)
            http.queueAnswer("POST", heatPath(*heat, "/rounds"), test::PeerHttpAnswer::json(500, R"({"message":"Disk full"})"));
        view->header()->setFocus(); // away from the card: an assistive press moves no focus of its own
        switch (c.way) {
        case Way::tap:
            QTest::mouseClick(card(*waltz), Qt::LeftButton);
            break;
        case Way::key:
            card(*waltz)->setFocus(Qt::TabFocusReason);
            QTest::keyClick(card(*waltz), Qt::Key_Return);
            break;
        case Way::press:
            ASSERT_TRUE(test::pressAccessible(QAccessible::queryAccessibleInterface(card(*waltz))));
            break;
        }
        // `&c - cases` is the case's index, which works because `c` is a reference into the array.
        // A refused add is still a POST, so case 1 expects 2 requests.
        ASSERT_TRUE(drive([&] { return int(adds(*heat).size()) == int(&c - cases) + 1; }));
        // A refused add never enlarges the heat, so waiting for that would fail the case.
        if (!c.refused) {
            ASSERT_TRUE(drive([&] { return heldHeat(heat->id())->rounds().size() == before + 1; }));
        }
        // Focus settles after the heat has come back, so pending work gets its turn before the
        // focus is read.
        drive([] { return false; }, 5);
        follow();
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr) << "the focus fell out of the window";
        if (c.refused) {
            EXPECT_EQ(focused, card(*waltz)) << focused->metaObject()->className();
            continue;
        }
        auto* row = qobject_cast<screens::HeatRefRow*>(focused);
        ASSERT_NE(row, nullptr) << focused->metaObject()->className() << " " << focused->accessibleName().toStdString();
        // New rounds go to the end of the order, so the last reference is the one this case added.
        EXPECT_EQ(row->ref()->id(), screens::orderedRefs(*heldHeat(heat->id())).back()->id()) << "the round just added";
        // Row numbers count from 1. With nothing in the heat before, the first tap gives "1. Waltz
        // round"; the last case, with two there already, gives "3. Waltz round".
        EXPECT_EQ(row->accessibleName(), QStringLiteral("%1. Waltz round").arg(before + 1));
    }
    // The loop ends on a successful case, so the focus is still on the row it added.
    auto* row = qobject_cast<screens::HeatRefRow*>(QApplication::focusWidget());
    ASSERT_NE(row, nullptr);
    QTest::keyClick(row, Qt::Key_Return);
    ASSERT_TRUE(drive([&] { return sheet() != nullptr; })) << "Return on the row opens its round's settings";
}

// Follows one round of a heat through several openings of its sheet. State carries over on
// purpose: the fade and break saved in one opening are what the next one starts from, so the steps
// can't be reordered freely.
TEST_F(HeatEditorTest, TheRoundSheetSendsTheFadeAtOnceAndTheBreakOnSave)
{
    const auto round = makeRound(QStringLiteral("Standard"), 2);
    // Gives the round itself a break of its own, while the heat has no override yet; the sheet
    // must keep these two apart.
    ASSERT_TRUE(finish(roundsApi().updateRound(QString::fromStdString(round->id()), [] {
        RoundChanges changes;
        changes.defaultBreakMs = 2000;
        changes.defaultBreakMode = "silent";
        return changes;
    }())));
    const auto heat = makeHeat(QStringLiteral("Heat"), {round});
    ASSERT_TRUE(drive([&] { return heldRound(round->id())->defaultBreakMs() == 2000; }));
    auto* view = showHeat(heat);
    // The id of the round's place in this heat, not of the round; the sheet's changes are
    // addressed to it.
    const std::string refId = heat->rounds()[0]->id();
    ASSERT_EQ(view->rows().size(), 1);
    click(view->rows()[0]->settingsButton());
    ASSERT_TRUE(drive([&] { return sheetBody() != nullptr; }));
    auto* body = sheetBody();
    // No override is stored, so the sheet describes the inherited fade.
    EXPECT_EQ(body->fadeNote()->text(), QStringLiteral("Inheriting from the room \u2014 the round will fade however the room is currently set."));
    EXPECT_EQ(body->playTimeValue()->text(), QStringLiteral("1:30"));

    // The fade goes out at once and stays after Cancel.
    click(body->fadeToggle()->toggle());
    ASSERT_TRUE(drive([&] { return patches(*heat, refId).size() == 1; }));
    // Sent with the sheet still open, before any Save, and without break fields.
    EXPECT_EQ(Json::parse(patches(*heat, refId).back().body.toStdString()), (Json{{"fadeDurationMs", 5000}}));
    click(body->fadeToggle()->toggle());
    ASSERT_TRUE(drive([&] { return patches(*heat, refId).size() == 2; }));
    // Off is sent as an explicit null, not 0 and not a missing key, which puts the fade back to
    // inheriting.
    EXPECT_EQ(Json::parse(patches(*heat, refId).back().body.toStdString()), (Json{{"fadeDurationMs", nullptr}}));
    // Switched on a third time so that Cancel has a stored value it could wrongly undo.
    click(body->fadeToggle()->toggle());
    ASSERT_TRUE(drive([&] { return patches(*heat, refId).size() == 3; }));
    clickNamed("heatSheetCancel");
    // Checks the held heat as well as the closing: Cancel closes the sheet, yet the 5000 ms stay.
    ASSERT_TRUE(drive([&] { return sheet() == nullptr && heldHeat(heat->id())->rounds()[0]->fadeDurationMs() == 5000; }));
    EXPECT_EQ(patches(*heat, refId).size(), 3) << "Cancel sends nothing";
    follow();
    ASSERT_NE(view->rows()[0]->findChild<QWidget*>(QStringLiteral("heatRefFadePill")), nullptr);

    // Break: on over the round's 2 s silent break reads 0:30; clap at 0 reads "until clap".
    click(view->rows()[0]->settingsButton());
    ASSERT_TRUE(drive([&] { return sheetBody() != nullptr; }));
    // A new sheet has a new body; the pointer from the first opening must not be used again.
    body = sheetBody();
    EXPECT_TRUE(body->state().fadeOn);
    // The break switch was off at opening and is still off, so Save has nothing to write and just
    // closes.
    clickNamed("heatSheetSave");
    ASSERT_TRUE(drive([&] { return sheet() == nullptr; }));
    EXPECT_EQ(patches(*heat, refId).size(), 3) << "the switch off without an override: nothing";
    click(view->rows()[0]->settingsButton());
    ASSERT_TRUE(drive([&] { return sheetBody() != nullptr; }));
    body = sheetBody();
    click(body->breakToggle()->toggle());
    EXPECT_EQ(body->breakSlider()->config().valueText, QStringLiteral("0:30"));
    body->setMode(protocol::SpacerMode::clap);
    // Calls the slider's end-of-drag callback directly, as if the thumb had been let go at 0.
    body->breakSlider()->config().onChangeEnd(0);
    test::settle();
    EXPECT_EQ(body->breakSlider()->config().valueText, QStringLiteral("until clap"));
    EXPECT_EQ(body->breakNote()->text(), QStringLiteral("These break settings replace the round's own for this heat."));

    // A failed Save says so and keeps the sheet; the next one goes through.
    http.queueAnswer("PATCH", heatPath(*heat, "/rounds/") + refId.c_str(), test::PeerHttpAnswer::json(500, R"({"message":"Disk full"})"));
    clickNamed("heatSheetSave");
    // Error notices pile up over the test: this failure is the first, the refused fade at the end
    // the second.
    ASSERT_TRUE(drive([&] { return errorNotices().size() == 1; }));
    EXPECT_TRUE(errorNotices().back().startsWith(notice(QStringLiteral("Couldn't save the change. ")))) << errorNotices().back().toStdString();
    EXPECT_NE(sheet(), nullptr);
    // The queued failure has been used up, so the same Save now gets the peer's normal answer. The
    // user's choices must have survived the failure for the body below to match.
    clickNamed("heatSheetSave");
    ASSERT_TRUE(drive([&] { return sheet() == nullptr; }));
    // Save writes the break as one complete set, so the unused filler fields go along as empty
    // strings or null. The 0 ms is a real value here, the one that reads "until clap".
    EXPECT_EQ(Json::parse(patches(*heat, refId).back().body.toStdString()),
              (Json{{"defaultBreakMs", 0}, {"defaultBreakFillerTrackId", ""}, {"defaultBreakFillerPlaylistId", ""},
                    {"defaultBreakFillerFolderId", ""}, {"defaultBreakFillerVolumePercent", nullptr}, {"defaultBreakMode", "clap"},
                    {"defaultBreakBeeps", 0}}));
    ASSERT_TRUE(drive([&] { return heldHeat(heat->id())->rounds()[0]->defaultBreakMode() == protocol::SpacerMode::clap; }));
    follow();

    // With an override at opening, the switch off clears it all.
    click(view->rows()[0]->settingsButton());
    ASSERT_TRUE(drive([&] { return sheetBody() != nullptr; }));
    body = sheetBody();
    EXPECT_TRUE(body->state().breakOn);
    // Same switch position as in the Save that sent nothing, but this sheet opened with an
    // override, so off is now a change that has to be sent.
    click(body->breakToggle()->toggle());
    clickNamed("heatSheetSave");
    ASSERT_TRUE(drive([&] { return sheet() == nullptr; }));
    // Clearing differs from the clap save in two fields: the length is null instead of 0, and the
    // mode is empty instead of "clap".
    EXPECT_EQ(Json::parse(patches(*heat, refId).back().body.toStdString()),
              (Json{{"defaultBreakMs", nullptr}, {"defaultBreakFillerTrackId", ""}, {"defaultBreakFillerPlaylistId", ""},
                    {"defaultBreakFillerFolderId", ""}, {"defaultBreakFillerVolumePercent", nullptr}, {"defaultBreakMode", ""},
                    {"defaultBreakBeeps", 0}}));

    // A fade change the server refuses says so, and the sheet shows the fade the heat kept.
    click(view->rows()[0]->settingsButton());
    ASSERT_TRUE(drive([&] { return sheetBody() != nullptr; }));
    body = sheetBody();
    // The fade is still on from the third toggle; the click below tries to turn it off and must be
    // undone.
    ASSERT_TRUE(body->state().fadeOn);
    http.queueAnswer("PATCH", heatPath(*heat, "/rounds/") + refId.c_str(), test::PeerHttpAnswer::json(500, R"({"message":"Disk full"})"));
    click(body->fadeToggle()->toggle());
    ASSERT_TRUE(drive([&] { return errorNotices().size() == 2; }));
    EXPECT_TRUE(errorNotices().back().startsWith(notice(QStringLiteral("Couldn't save the change. "))));
    EXPECT_TRUE(body->state().fadeOn) << "the switch is back on";
}

// Covers both outcomes of a start: accepted with warnings, which gives a notice, and refused with
// 409, which opens a dialog and keeps the editor in its starting state until that is answered.
TEST_F(HeatEditorTest, AStartReportsWarningsAndRefusals)
{
    const auto first = makeRound(QStringLiteral("First"), 2);
    const auto second = makeRound(QStringLiteral("Second"), 1);
    const auto heat = makeHeat(QStringLiteral("Finals"), {first, second});
    auto* view = showHeat(heat, false);
    const std::string refA = heat->rounds()[0]->id();
    const std::string refB = heat->rounds()[1]->id();
    // Builds a warning as the server sends it. The round's name is "First" in each, also for refB,
    // so the described text can be checked against the payload.
    const auto warning = [](const std::string& ref, int index, const char* label) {
        return Json{{"refId", ref}, {"roundName", "First"}, {"slotIndex", index}, {"slotLabel", label}, {"reason", "empty_folder"}};
    };

    // Accepted with two empty dances: one notice of both.
    Json accepted{{"heatInstanceId", "hi-1"}, {"appended", 2}, {"warnings", Json::array({warning(refA, 0, "Waltz"), warning(refB, 0, "Tango")})}};
    http.queueAnswer("POST", heatPath(*heat, "/play"), test::PeerHttpAnswer::json(200, QByteArray::fromStdString(accepted.dump())));
    // Started through the function itself, for its result; the refusals below go through the
    // editor's button.
    auto started = test::collect(screens::startHeat(view, inputs(), heat, PlanStartMode::end, recordFix));
    ASSERT_TRUE(drive([&] { return started->done; }));
    // Warnings don't turn an accepted start into a failure.
    EXPECT_EQ(started->value, true);
    ASSERT_EQ(errorNotices().size(), 1);
    const QString waltzLine = HeatSlotWarning::fromJson(warning(refA, 0, "Waltz")).describe();
    const QString tangoLine = HeatSlotWarning::fromJson(warning(refB, 0, "Tango")).describe();
    EXPECT_TRUE(waltzLine.endsWith(QStringLiteral("First \u00b7 Waltz"))) << waltzLine.toStdString();
    EXPECT_EQ(errorNotices().back(), notice(waltzLine + QStringLiteral(" \u00b7 ") + tangoLine));

    // Fix is offered when a warning leads to a dance: refA with index 1 resolves to the second
    // slot of First, which has 2. An index of -1 resolves to none, so OK is all that remains.
    const struct {
        const char* name;
        Json warnings;
        QStringList buttons;
        std::vector<PlanFixTarget> fixes;
    } refusals[] = {
        {"a target", Json::array({warning(refA, 1, "Quickstep")}), {"Cancel", "Fix"},
         {{PlanKind::round, first->id(), first->slotList()[1]->id()}}},
        {"a dance index below 0", Json::array({warning(refA, -1, "Quickstep")}), {"OK"}, {}},
        {"no warnings", Json::array(), {"OK"}, {}},
    };
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.name);
        // Targets recorded by an earlier case would otherwise count towards this one.
        fixes.clear();
        const Json body{{"code", "nothing_to_play"}, {"message", "Nothing."}, {"warnings", r.warnings}};
        http.queueAnswer("POST", heatPath(*heat, "/play"), test::PeerHttpAnswer::json(409, QByteArray::fromStdString(body.dump())));
        click(view->startNowButton());
        ASSERT_TRUE(waitForDialog());
        // The start isn't over while its dialog waits for an answer; pressing a button below ends
        // it.
        EXPECT_TRUE(view->starting());
        if (r.warnings.empty()) {
            EXPECT_TRUE(dialogText("appAlertBody").endsWith(QStringLiteral("\n\nNone of these dances has a playable song yet.")));
        }
        // Hidden buttons are left out, so the list is what the user can choose from.
        QStringList buttons;
        for (auto* button : dialog()->findChildren<QPushButton*>())
            if (button->isVisible())
                buttons << button->text();
        EXPECT_EQ(buttons, r.buttons);
        // The last button is Fix where one is offered and OK elsewhere, so one line drives both
        // the recorded target and the empty list.
        press(r.buttons.last());
        ASSERT_TRUE(drive([&] { return !view->starting(); }));
        EXPECT_EQ(fixes, r.fixes);
    }
}

// Reads the second row as a screen reader would, then by pointer and by Tab, and ends by removing
// it, which has to come last because the earlier checks need the row.
TEST_F(HeatEditorTest, ARowReadsItsPaintedTextsThenItsControlsAndTabRunsRowByRow)
{
    const auto two = makeRound(QStringLiteral("Two"), 2);
    const auto longName = makeRound(QStringLiteral("A round with a name far too long for the row it stands in, cut short"), 3);
    const auto heat = makeHeat(QStringLiteral("Juniors"), {two, longName});
    root.resize(800, 800);
    auto* view = showHeat(heat);
    ASSERT_EQ(view->rows().size(), 2);
    auto* row = view->rows()[1];
    const QString name = QString::fromStdString(longName->name());

    // The row keeps its name and description; its painted texts come first, each static text where
    // it is painted, then its controls.
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(row);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->role(), QAccessible::ListItem);
    EXPECT_EQ(node->text(QAccessible::Name), QStringLiteral("2. ") + name);
    EXPECT_EQ(node->text(QAccessible::Description), QStringLiteral("3 dances"));
    // Accessible rectangles are in screen coordinates, so the row's own is mapped there before
    // comparing.
    const QRect rowOnScreen(row->mapToGlobal(QPoint(0, 0)), row->size());
    QStringList texts;
    QAccessibleInterface* remove = nullptr;
    // Going from parent to child and back must agree in index and parent, or a reader loses its
    // place among the children.
    for (int i = 0; i < node->childCount(); ++i) {
        QAccessibleInterface* child = node->child(i);
        ASSERT_NE(child, nullptr) << i;
        EXPECT_EQ(node->indexOfChild(child), i);
        EXPECT_EQ(child->parent(), node);
        if (child->role() == QAccessible::StaticText) {
            // The count of texts equals the index only while no control has come before. With a
            // control at index 1, a text at index 2 would find a count of 1 and fail.
            EXPECT_EQ(texts.size(), i) << "painted texts before the controls";
            texts << child->text(QAccessible::Name);
            EXPECT_TRUE(rowOnScreen.contains(child->rect())) << child->text(QAccessible::Name).toStdString();
            // The centre of each text must lead back to the same node, as when a reader explores
            // by pointer.
            EXPECT_EQ(node->childAt(child->rect().center().x(), child->rect().center().y()), child);
        }
        if (child->text(QAccessible::Name) == l10n::HeatTexts::removeRoundFromHeat(name))
            remove = child;
    }
    // The name is read in full although its painted form is cut short.
    EXPECT_EQ(texts, (QStringList{"2", name, "3 dances"}));
    ASSERT_NE(remove, nullptr);

    // The handle and the cut name say what they are when the pointer rests on them; the handle
    // shows the hand.
    const auto hover = [&](QPoint at) {
        // The hover move comes first because it sets the cursor, then the tooltip is asked for at
        // the same point. An empty result means no tooltip is showing.
        QHoverEvent move(QEvent::HoverMove, at, row->mapToGlobal(at), at);
        QApplication::sendEvent(row, &move);
        QHelpEvent help(QEvent::ToolTip, at, row->mapToGlobal(at));
        QApplication::sendEvent(row, &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    EXPECT_EQ(hover(row->handleRect().center()), ui::plainToolTip(l10n::HeatTexts::dragToReorder()));
    EXPECT_EQ(row->cursor().shape(), Qt::OpenHandCursor);
    EXPECT_EQ(hover(row->nameRect().center()), ui::plainToolTip(name));
    // The last hover was over the name, so the hand set over the handle must have been taken off
    // again.
    EXPECT_FALSE(row->testAttribute(Qt::WA_SetCursor)) << "the hand only over the handle";
    QToolTip::hideText();

    // Tab runs through each row and its controls, the first row's before the second's.
    auto* first = view->rows()[0];
    // Starts on the first row's settings button, so the next four Tabs cross from one row into the
    // other.
    first->settingsButton()->setFocus(Qt::TabFocusReason);
    const std::vector<QWidget*> expected{first->removeButton(), row, row->settingsButton(), row->removeButton()};
    for (QWidget* next : expected) {
        test::pressTab(root);
        EXPECT_EQ(QApplication::focusWidget(), next) << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "");
    }

    // Its Remove, pressed by a reader, removes the round as a click does.
    const QByteArray removed = heatPath(*heat, "/rounds/") + row->ref()->id().c_str();
    ASSERT_TRUE(test::pressAccessible(remove));
    ASSERT_TRUE(drive([&] { return !http.requestsTo("DELETE", removed).isEmpty(); }));
}

// The list binds the rows in view on each pass of its layout, the pass that pictures the lifted
// row among them: the row that rides the pointer shows its dance count as it did in place.
TEST_F(HeatEditorTest, ALiftedRowIsPicturedWithItsDanceCount)
{
    const auto two = makeRound(QStringLiteral("Two"), 2);
    const auto five = makeRound(QStringLiteral("Five"), 5);
    const auto heat = makeHeat(QStringLiteral("Juniors"), {two, five});
    root.resize(800, 800);
    auto* view = showHeat(heat);
    ASSERT_EQ(view->rows().size(), 2);
    auto* row = view->rows()[0];
    // Taken before the lift; the same rectangle cuts the dance count out of both pictures, so the
    // lifted one must keep the row's layout.
    const QRect dances = row->dancesRect();
    ASSERT_FALSE(dances.isEmpty());
    const QImage inPlace = row->grab().toImage();

    QWidget* viewport = view->refList()->viewport();
    // The press goes to the list's viewport, which runs the drag, so the handle's centre is mapped
    // from the row into it.
    const QPoint handle = row->mapTo(viewport, row->handleRect().center());
    QTest::mousePress(viewport, Qt::LeftButton, {}, handle);
    // Six moves of 8 px with time passing between them, 48 px in all, and not one jump, so the
    // list lays itself out several times during the drag.
    for (int step = 1; step <= 6; ++step) {
        const QPoint at = handle + QPoint(0, 8 * step);
        QMouseEvent move(QEvent::MouseMove, at, viewport->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(viewport, &move);
        time.advance(16ms);
    }
    time.advance(300ms);
    ASSERT_TRUE(view->refList()->state().isDragging());
    const QImage lifted = view->refList()->proxyPicture().toImage();
    ASSERT_FALSE(lifted.isNull());
    // Compares the dance count's area alone, so other differences in how a lifted row is painted
    // don't matter.
    EXPECT_EQ(lifted.copy(dances), inPlace.copy(dances)) << "the dance count in the lifted row";
    // Ends the drag where the last move left it, so the test doesn't finish with a row still
    // lifted.
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, handle + QPoint(0, 48));
}

// A round deleted on the server keeps its place in the heat as a placeholder row. The heat left by
// that step then serves for the names, the Tab order and the rendered pictures.
TEST_F(HeatEditorTest, ARoundDeletedElsewhereBecomesADeletedRow)
{
    const auto waltz = makeRound(QStringLiteral("Waltz round"), 2);
    const auto gone = makeRound(QStringLiteral("Gone round"), 4);
    const auto heat = makeHeat(QStringLiteral("Seniors"), {waltz, gone});
    auto* view = showHeat(heat);
    // Gives the surviving round a fade and a clap break first, so the pictures of its row and
    // sheet at the end show overrides.
    ASSERT_TRUE(finish(heatsApi().updateRefSettings(QString::fromStdString(heat->id()), QString::fromStdString(heat->rounds()[0]->id()), [] {
        HeatRoundRefChanges changes;
        changes.fadeDurationMs = 2500;
        changes.defaultBreakMode = "clap";
        return changes;
    }())));
    ASSERT_TRUE(drive([&] { return heldHeat(heat->id())->rounds()[0]->fadeDurationMs() == 2500; }));
    follow();
    // Leaves in the log just what follows the deletion, so that the check for an unwanted add
    // below means something.
    http.clearRequests();
    auto deleted = test::collect(roundsApi().deleteRound(QString::fromStdString(gone->id())));
    ASSERT_TRUE(drive([&] { return deleted->done; }));
    // Both conditions matter: the row must change its name and must not vanish from the list.
    ASSERT_TRUE(drive([&] { return view->rows().size() == 2 && view->rows()[1]->name() == QStringLiteral("(round deleted)"); }));
    test::settle();
    EXPECT_TRUE(http.requestsTo("POST", heatPath(*heat, "/rounds")).isEmpty());
    EXPECT_FALSE(view->rows()[1]->settingsButton()->isVisibleTo(view->rows()[1]));
    EXPECT_TRUE(view->rows()[1]->dancesLabel().isEmpty());
    // The deleted row still counts as a round but brings no dances: 2 rounds, 2 + 0 dances, and 2
    // as the largest count.
    EXPECT_EQ(summary(), QStringLiteral("2 rounds \u00b7 2 dances \u00b7 2 rounds through"));

    // Every control is named, icon-only ones by their tooltip; Tab runs shelf, rows, inspector.
    for (auto* button : view->findChildren<QAbstractButton*>()) {
        if (!button->isVisibleTo(view))
            continue;
        // A visible text is name enough for a button; one with neither text nor accessible name
        // fails.
        EXPECT_FALSE(button->accessibleName().isEmpty() && button->text().isEmpty()) << button->objectName().toStdString();
        if (qobject_cast<ui::GlyphButton*>(button)) {
            EXPECT_FALSE(button->toolTip().isEmpty());
        }
    }
    for (auto* card : view->cards())
        EXPECT_FALSE(card->accessibleName().isEmpty());
    // Widened so that the inspector stands beside the shelf and the rows, as the order checked
    // below needs all three.
    root.resize(1300, 800);
    test::settle();
    ASSERT_EQ(view->currentLayout(), screens::HeatEditorLayout::inspector);
    QStringList order;
    QWidget* at = view;
    // The focus chain is a ring through the whole window, so the walk stops on coming back to the
    // editor, or after 300 steps if it never does, and keeps just the visible Tab stops inside it.
    for (int i = 0; i < 300 && (at = at->nextInFocusChain()) != view; ++i)
        if (at->isVisibleTo(view) && (at->focusPolicy() & Qt::TabFocus) && view->isAncestorOf(at))
            order << at->objectName();
    const auto indexOf = [&](const QString& name) { return order.indexOf(name); };
    const QString firstCard = QStringLiteral("heat-card-") + QString::fromStdString(waltz->id());
    // A missing name has index -1, which would pass as "before" anything. With the card known to
    // be present, a missing Remove or Start button fails the comparisons below.
    EXPECT_GE(indexOf(firstCard), 0) << order.join(", ").toStdString();
    EXPECT_LT(indexOf(firstCard), indexOf(QStringLiteral("heatRefRemove"))) << order.join(", ").toStdString();
    EXPECT_LT(indexOf(QStringLiteral("heatRefRemove")), indexOf(QStringLiteral("heatStartNow"))) << order.join(", ").toStdString();

    // The editor alone at its widths, then the root at each window size.
    QDir().mkpath(test::outputDir());
    // The order counts: the narrowest width comes last, and the stacked layout checked after the
    // loop depends on it.
    for (const int width : {1300, 1000, 600}) {
        root.resize(width, 800);
        test::settle();
        root.grab().save(QDir(test::outputDir()).filePath(QStringLiteral("heat-editor-%1.png").arg(width)));
    }
    EXPECT_EQ(view->currentLayout(), screens::HeatEditorLayout::stacked);
    test::renderAtWindowSizes(root, QStringLiteral("heat-editor"));
    click(view->rows()[0]->settingsButton());
    ASSERT_TRUE(drive([&] { return sheetBody() != nullptr; }));
    test::renderAtWindowSizes(root, QStringLiteral("heat-sheet-clap"));
    // Changes the open sheet for its picture only; nothing is saved.
    sheetBody()->setMode(protocol::SpacerMode::filler);
    test::settle();
    test::renderAtWindowSizes(root, QStringLiteral("heat-sheet-filler"));
}

} // namespace
} // namespace fc
