// The plans pane as the root's page against the test peer: the auto-selection a frame after the
// list shows and after a deletion from a row, a plan deleted elsewhere, the one-pane form with its
// back row, the loading and empty states, the rows of a running social and "Start after this
// song", a row that ignores a second choice while it starts, the note outside a room, the new
// plan sheet and the preset strip, Fix from a heat while the filter shows heats, the keyboard, and
// pictures of the pane at each window size.
#include "heats_fixture.h"
#include "keyboard_walk.h"
#include "screens/plans/practice_screen.h"
#include "screens/plans/round_rules.h"
#include "screens/plans/rounds_editor.h"
#include "services/plans/plan_apis.h"
#include "ui/components/app_empty_state.h"
#include "ui/components/glyph_button.h"
#include "ui/components/inline_rename_title.h"
#include "ui/components/deferred/lazy_row_column.h"
#include "ui/components/text_block.h"
#include "ui/components/loading/skeleton_list.h"
#include "ui/overlays/app_menu.h"
#include "ui/overlays/app_sheet.h"
#include "window_sizes.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>

using namespace std::chrono_literals;

namespace fc {
namespace {

using protocol::Json;
using screens::PlanEntry;
using screens::PlanFilter;
using screens::PlanRow;
using screens::PlanRowAction;
using screens::PracticeScreen;

// Each test builds the plans pane in the root window, steps virtual time by hand and reads the
// result back from the pane's list, editor and selection. showPractice puts a new screen in place,
// nextFrame and editorFrame move the clock in two sizes of step, and the row, menu and sheet
// helpers look their widgets up in the live tree. Plans come from the peer fixture, so they reach
// the pane as they would from a server. The helpers that read the list or the editor use the
// screen without a null check and need showPractice first. An open menu has to be closed before
// the next one is read.
class PracticeScreenTest : public test::HeatsPeerTest {
protected:
    // Puts a new screen in as the page on each call, so pointers taken from an earlier one belong
    // to the page it replaced. The virtual clock does not move here, which is why the caller still
    // finds no automatic selection.
    PracticeScreen* showPractice(QSize size = {1280, 800})
    {
        // The size comes before the page, so the screen is made in a window that already has the
        // width its one-pane or two-pane form depends on.
        root.resize(size);
        root.setPage([this](QWidget* host) -> QWidget* {
            return new PracticeScreen({.plans = inputs(),
                                       .picker = ui::LibrarySourcePickerInputs{.library = context.library(),
                                                                               .playlists = context.playlists(),
                                                                               .recentFolders = context.recentFolders(),
                                                                               .connection = context.connectionState()},
                                       .animations = animations},
                                      PlanFilter::all, host);
        });
        test::settle();
        return practice();
    }
    // Searches the tree at every call, so it follows a replaced page and gives null once the root
    // holds some other page.
    PracticeScreen* practice() const { return root.findChild<PracticeScreen*>(); }
    // A frame later: what the scheduler runs at once.
    void nextFrame()
    {
        // One millisecond lets the automatic selection happen but stops short of the 16 ms that
        // editorFrame adds, so a test can look at the state between the two: a selected key and no
        // editor yet.
        time.advance(1ms);
        test::settle();
    }
    // The frame after a plan was picked for the user: its editor.
    void editorFrame()
    {
        // A picked plan's editor is still missing after nextFrame and there after this step, so
        // the two helpers cannot stand in for each other around an automatic selection.
        time.advance(16ms);
        test::settle();
    }
    // Frames until the selection's editor is on screen: beside the list it is made over several
    // turns while hidden.
    bool editorShown()
    {
        // Existing is not enough, because the editor is already there, hidden, while it is being
        // built.
        const auto shown = [&] { return practice()->editor() && practice()->editor()->isVisible(); };
        // Checks before it advances, so an editor already on screen costs no virtual time.
        // Otherwise up to 21 frames go by before the wait in real time below.
        for (int frames = 0; frames <= 20; ++frames) {
            if (shown())
                return true;
            nextFrame();
        }
        // A list's rows are laid out a real frame after their paint; a loaded machine can hold that
        // frame past the virtual ones.
        return QTest::qWaitFor([&] {
            nextFrame();
            return shown();
        });
    }
    // Keys in the order of the list's rows. The list makes rows as they come into view, so this
    // equals the whole set of plans just for lists short enough to be fully made.
    std::vector<std::string> shownKeys() const
    {
        std::vector<std::string> keys;
        for (PlanRow* row : practice()->list()->rows())
            keys.push_back(row->plan().key);
        return keys;
    }
    PlanRow* row(const std::string& key) const { return practice()->list()->row(key); }
    // A key carries the kind as well as the id, so plans of different kinds stay apart; a heat's
    // key, for example, starts with "heat:".
    static std::string key(const protocol::RoundTemplate& round) { return planKey(PlanKind::round, round.id()); }
    // The labels of the open menu's entries, with whether each is enabled.
    QList<std::pair<QString, bool>> openMenu(PlanRow* of)
    {
        // Goes through the real menu button, so the entries are those the row offers in its state
        // at this moment.
        QTest::mouseClick(of->menuButton(), Qt::LeftButton);
        test::settle();
        QList<std::pair<QString, bool>> entries;
        for (auto* overlay : root.findChildren<ui::ModalOverlay*>(QStringLiteral("menuOverlay")))
            if (!overlay->isClosed())
                for (auto* entry : overlay->findChildren<ui::AppMenuEntry*>(QStringLiteral("appMenuItem")))
                    entries.append({entry->item().label, entry->item().enabled});
        return entries;
    }
    void closeMenus()
    {
        for (auto* overlay : root.findChildren<ui::ModalOverlay*>(QStringLiteral("menuOverlay")))
            overlay->dismiss();
        test::settle();
    }
    // Null when no sheet is open. A sheet that is closed but still in the tree does not count as
    // open.
    ui::ModalOverlay* openSheet() const
    {
        for (auto* overlay : root.findChildren<ui::ModalOverlay*>(QStringLiteral("sheetOverlay")))
            if (!overlay->isClosed())
                return overlay;
        return nullptr;
    }
    // Waits for more than openSheet's null: the overlays must have left the tree, so a later
    // search cannot come upon the old sheet.
    bool sheetGone() { return drive([&] { return root.findChildren<ui::ModalOverlay*>(QStringLiteral("sheetOverlay")).isEmpty(); }); }
    // An empty folder: a round of it cannot start.
    protocol::Ptr<protocol::RoundTemplate> makeUnplayableRound(const QString& name)
    {
        // The folder gets no tracks, so the round has a dance but nothing to play for it.
        const std::string empty = libraries.addFolder(user, "Empty");
        const auto made = finish(roundsApi().createRound(name));
        const auto source = std::make_shared<const protocol::RoundSlotSourceFolder>(protocol::RoundSlotSourceFolder::Fields{.folderId = empty});
        // EXPECT rather than ASSERT, since a fatal assertion returns without a value and cannot
        // stand in a function that returns one.
        EXPECT_TRUE(finish(roundsApi().addSlot(QString::fromStdString(made->id()), QStringLiteral("Rumba"), source)));
        EXPECT_TRUE(drive([&] { return heldRound(made->id()) && heldRound(made->id())->slotList().size() == 1; }));
        // Returns the round as the client now holds it, with its one dance; the object from
        // createRound dates from before the dance was added.
        return heldRound(made->id());
    }
};

TEST_F(PracticeScreenTest, TwoPanesSelectTheFirstPlanAFrameLaterAndFollowDeletions)
{
    const auto alpha = makeRound(QStringLiteral("Alpha"), 1);
    // The lower-case name checks that the order ignores case: compared by character code, "beta"
    // would come after "Gamma".
    const auto beta = makeRound(QStringLiteral("beta"), 2);
    const auto gamma = makeRound(QStringLiteral("Gamma"), 1);
    PracticeScreen* view = showPractice();
    EXPECT_TRUE(view->layoutNow().twoPanes);
    // 42 % of 1280 is about 537, so the cap of 420 decides here.
    EXPECT_EQ(view->list()->width(), 420) << "42 % of 1280, at most 420";
    EXPECT_EQ(shownKeys(), (std::vector<std::string>{key(*alpha), key(*beta), key(*gamma)}));
    EXPECT_FALSE(view->selectedKey()) << "not before the frame";
    nextFrame();
    EXPECT_EQ(view->selectedKey(), key(*alpha));
    EXPECT_TRUE(row(key(*alpha))->body()->isChecked()) << "the row reads as selected at once";
    EXPECT_EQ(row(key(*alpha))->body()->accessibleName(), row(key(*alpha))->accessibleLabel());
    EXPECT_EQ(view->editor(), nullptr) << "its editor a frame later";
    EXPECT_EQ(view->pickPanel(), nullptr) << "and no panel asking for a pick meanwhile";
    editorFrame();
    ASSERT_NE(view->editor(), nullptr);
    EXPECT_TRUE(editorShown());
    EXPECT_EQ(view->editor()->objectName(), QStringLiteral("round-editor-") + QString::fromStdString(alpha->id()));
    EXPECT_TRUE(row(key(*alpha))->body()->isChecked());

    // Deleted from its row: nothing selected, and the frame after that the new first plan.
    auto deleted = test::collect(row(key(*alpha))->run(PlanRowAction::remove));
    // The deletion asks first, so the collected run stays unfinished until "Delete" is pressed.
    ASSERT_TRUE(waitForDialog());
    press(QStringLiteral("Delete"));
    // Waits for both the end of the row's action and the list without the plan; two keys are left
    // of three.
    ASSERT_TRUE(drive([&] { return deleted->done && shownKeys().size() == 2; }));
    nextFrame();
    EXPECT_EQ(view->selectedKey(), key(*beta));
    editorFrame();
    ASSERT_NE(view->editor(), nullptr);
    EXPECT_EQ(view->editor()->objectName(), QStringLiteral("round-editor-") + QString::fromStdString(beta->id()));

    // Deleted on another device: "Pick a plan to edit", and no other plan is picked.
    auto gone = test::collect(roundsApi().deleteRound(QString::fromStdString(beta->id())));
    ASSERT_TRUE(drive([&] { return gone->done; }));
    ASSERT_TRUE(drive([&] { return shownKeys() == std::vector<std::string>{key(*gamma)}; }));
    nextFrame();
    // The key of the deleted plan stays selected, unlike after a deletion from a row, where the
    // selection moved on to the next first plan. With a key that matches no plan there is no
    // editor, and the panel asks for a pick.
    EXPECT_EQ(view->selectedKey(), key(*beta));
    EXPECT_EQ(view->editor(), nullptr);
    ASSERT_NE(view->pickPanel(), nullptr);
    EXPECT_TRUE(view->pickPanel()->isVisible());
    EXPECT_FALSE(row(key(*gamma))->body()->isChecked());
}

TEST_F(PracticeScreenTest, APlanPickedBeforeThePickedPlansEditorArrivesGetsItsOwnAtOnce)
{
    const auto alpha = makeRound(QStringLiteral("Alpha"), 1);
    const auto beta = makeRound(QStringLiteral("Beta"), 2);
    PracticeScreen* view = showPractice();
    // One short frame and no editorFrame: Alpha is selected while its editor is still due, and the
    // click on Beta falls into that gap.
    nextFrame();
    ASSERT_EQ(view->selectedKey(), key(*alpha));
    ASSERT_EQ(view->editor(), nullptr);
    QTest::mouseClick(row(key(*beta))->body(), Qt::LeftButton);
    test::settle();
    EXPECT_EQ(view->selectedKey(), key(*beta));
    ASSERT_NE(view->editor(), nullptr);
    EXPECT_EQ(view->editor()->objectName(), QStringLiteral("round-editor-") + QString::fromStdString(beta->id()));
    // A guarded pointer turns null if the editor is destroyed, so a new editor that happened to
    // get the same address could not pass for the old one.
    const QPointer<QWidget> shown = view->editor();
    // This is the moment at which Alpha's editor would have been due; Beta's must stay.
    editorFrame();
    EXPECT_EQ(view->editor(), shown.data()) << "the frame after brings no other editor";
    EXPECT_FALSE(row(key(*alpha))->body()->isChecked());
}

TEST_F(PracticeScreenTest, OnePaneShowsTheEditorUnderClassPlansAndBackReturns)
{
    const auto round = makeRound(QStringLiteral("Standard"), 2);
    // 600 pixels is too narrow for two panes, so the list and the editor take turns in the same
    // place.
    PracticeScreen* view = showPractice({600, 900});
    nextFrame();
    EXPECT_FALSE(view->layoutNow().twoPanes);
    EXPECT_FALSE(view->selectedKey()) << "no auto-selection in one pane";
    QTest::mouseClick(row(key(*round))->body(), Qt::LeftButton);
    ASSERT_TRUE(editorShown()) << "made over a few turns while the list stays";
    ASSERT_NE(view->editor(), nullptr);
    EXPECT_TRUE(view->editor()->isVisible());
    EXPECT_FALSE(view->list()->isVisible());
    ASSERT_TRUE(view->backButton()->isVisible());
    EXPECT_EQ(view->backButton()->text(), QStringLiteral("Class plans"));
    EXPECT_EQ(view->backButton()->toolTip(), QStringLiteral("Back to plans"));
    // The cast also proves that the round got the editor for rounds and not the one for another
    // kind of plan.
    auto* editor = qobject_cast<screens::RoundEditorView*>(view->editor());
    ASSERT_NE(editor, nullptr);
    // The editor is told the pane's form: in one pane it may not open a side panel of its own.
    EXPECT_FALSE(editor->sidePanelAllowed());
    test::renderAtWindowSizes(root, QStringLiteral("practice-editor"));
    // Taking the pictures changes the window's size, and with it the pane's form, so the one-pane
    // width has to be set again before the back row is used.
    root.resize(600, 900);
    test::settle();

    QTest::mouseClick(view->backButton(), Qt::LeftButton);
    test::settle();
    // Back clears the selection instead of just hiding the editor, and one pane does not pick a
    // plan by itself afterwards.
    EXPECT_FALSE(view->selectedKey());
    EXPECT_TRUE(view->list()->isVisible());
    EXPECT_FALSE(view->backButton()->isVisible());
}

TEST_F(PracticeScreenTest, LoadingEmptyAndFilteredOutStates)
{
    // Clearing the held rounds also takes back the loaded mark, which tells "not known yet" from
    // "no plans": the list is empty in both states, but the first shows a skeleton and the second
    // an empty state.
    context.rounds().clear();
    ASSERT_FALSE(context.planTemplatesLoaded().value());
    PracticeScreen* view = showPractice();
    nextFrame();
    auto* list = view->list();
    ASSERT_NE(list->skeleton(), nullptr);
    EXPECT_EQ(list->skeleton()->rowCount(), 5);
    EXPECT_FALSE(list->presetStrip()->isVisible());
    EXPECT_EQ(view->editor(), nullptr);
    EXPECT_EQ(view->pickPanel(), nullptr) << "the editor pane is empty while loading";
    test::renderAtWindowSizes(root, QStringLiteral("practice-loading"));
    root.resize(1280, 800);

    // Sets the mark alone and brings no plan, so the same empty list now reads as a real absence
    // of plans.
    context.planTemplatesLoaded().markLoaded();
    test::settle();
    EXPECT_EQ(list->skeleton(), nullptr);
    ASSERT_NE(list->emptyState(), nullptr);
    EXPECT_EQ(list->emptyState()->titleBlock()->text(), QStringLiteral("No class plans yet"));
    ASSERT_NE(list->emptyState()->messageBlock(), nullptr);
    EXPECT_EQ(list->emptyState()->messageBlock()->text(), QStringLiteral("A plan is a round, a heat or a social you can start in one tap."));
    EXPECT_NE(list->emptyState()->findChild<QPushButton*>(QStringLiteral("plansEmptyNewPlan")), nullptr);
    for (const PlanFilter filter : {PlanFilter::all, PlanFilter::heats, PlanFilter::socials}) {
        view->setFilter(filter);
        EXPECT_TRUE(list->presetStrip()->isVisible()) << "the strip under any filter while there is no plan";
    }

    // Made while the pane is up. From here a plan exists, so an empty list under a filter means
    // that the filter hides it: another title, no message and no strip.
    makeRound(QStringLiteral("Standard"), 1);
    view->setFilter(PlanFilter::socials);
    ASSERT_NE(list->emptyState(), nullptr);
    EXPECT_EQ(list->emptyState()->titleBlock()->text(), QStringLiteral("Nothing here yet"));
    EXPECT_EQ(list->emptyState()->messageBlock(), nullptr);
    EXPECT_FALSE(list->presetStrip()->isVisible());
    // Under "Rounds" the strip shows beside existing plans too, while under "Socials" it went away
    // as soon as there was one.
    view->setFilter(PlanFilter::rounds);
    EXPECT_TRUE(list->presetStrip()->isVisible());
    EXPECT_EQ(list->emptyState(), nullptr);
    EXPECT_EQ(list->rows().size(), 1);
}

TEST_F(PracticeScreenTest, RowsOfARunningSocialAndTheAfterThisSongEntry)
{
    const auto round = makeRound(QStringLiteral("Standard"), 2);
    const auto social = makeSocial(QStringLiteral("Friday mix"));
    PracticeScreen* view = showPractice();
    nextFrame();
    const std::string socialKey = planKey(PlanKind::social, social->id());
    using Entries = QList<std::pair<QString, bool>>;
    // Serves the round and the social alike while neither runs; the social is compared with it
    // again further down, once a song is active.
    const Entries roundEntries{{"Start now", true}, {"Add to queue", true}, {"Rename", true}, {"Delete", true}};
    EXPECT_EQ(openMenu(row(key(*round))), roundEntries) << "no anchor: no after-this-song";
    closeMenus();

    // The room's active song is queued: rounds offer it, socials never.
    peer.rooms().edit(roomId, [](test::PeerRoomModel::RoomData& room) {
        // The anchor needs both parts: a queued item and an active id that names it.
        room.queue.push_back({"q-1", "song-1", 180'000});
        room.activeItemId = "q-1";
    });
    // The row learns of the song through the room's state from the peer, so the menu is opened
    // after the row reports that it can start after it.
    ASSERT_TRUE(drive([&] { return row(key(*round))->canStartAfter(); }));
    EXPECT_EQ(openMenu(row(key(*round))),
              (Entries{{"Start now", true}, {"Start after this song", true}, {"Add to queue", true}, {"Rename", true}, {"Delete", true}}));
    closeMenus();
    EXPECT_EQ(openMenu(row(socialKey)), roundEntries);
    closeMenus();

    runElsewhere(*social);
    // The same row pointer is used until the stop, so the row must be updated in place when the
    // social starts, not replaced.
    PlanRow* mixing = row(socialKey);
    ASSERT_TRUE(drive([&] { return mixing->state().mixingNow; }));
    EXPECT_TRUE(mixing->mixingPill()->isVisible());
    // The pill takes the place of the summary, and the spoken name ends with the pill's words.
    EXPECT_FALSE(mixing->summaryLabel()->isVisible());
    EXPECT_EQ(mixing->playButton()->toolTip(), QStringLiteral("Stop social"));
    EXPECT_TRUE(mixing->body()->accessibleName().endsWith(QStringLiteral("Mixing now")));
    // While the social runs, the entries for starting and queueing are left out, not greyed as
    // they are outside a room.
    EXPECT_EQ(openMenu(mixing), (Entries{{"Rename", true}, {"Delete", true}}));
    closeMenus();
    test::renderAtWindowSizes(root, QStringLiteral("practice-list"));
    root.resize(1280, 800);
    test::settle();
    // The button that starts an idle plan now stops it, so this click must reach the peer as a
    // stop.
    QTest::mouseClick(mixing->playButton(), Qt::LeftButton);
    ASSERT_TRUE(drive([&] { return !stops().isEmpty(); }));
    ASSERT_TRUE(stops().front().json);
    // Stopping from the row leaves the "removeUpcoming" field out of the request altogether,
    // instead of sending it as false.
    EXPECT_FALSE(stops().front().json->contains("removeUpcoming")) << stops().front().json->dump();
    // Stopping ends the run and leaves the plan in the list.
    EXPECT_EQ(view->plans().size(), 2u);
}

TEST_F(PracticeScreenTest, ARowIgnoresASecondChoiceWhileItStartsAndOutsideARoomStartsAreOff)
{
    const auto round = makeUnplayableRound(QStringLiteral("Latin"));
    showPractice();
    nextFrame();
    PlanRow* latin = row(key(*round));
    // The row does not show in advance that nothing can play; that comes out when the start is
    // tried, so its button is enabled.
    ASSERT_TRUE(latin->playButton()->isEnabled());
    EXPECT_EQ(latin->playButton()->toolTip(), QStringLiteral("Start Latin now"));
    EXPECT_EQ(latin->menuButton()->toolTip(), QStringLiteral("More actions for Latin"));
    QTest::mouseClick(latin->playButton(), Qt::LeftButton);
    ASSERT_TRUE(waitForDialog());
    EXPECT_EQ(dialogText("appAlertTitle"), QStringLiteral("This plan can't start yet"));
    // The row counts as busy for as long as the alert waits for an answer, not just while a
    // request is on its way.
    EXPECT_TRUE(latin->busy());
    EXPECT_FALSE(latin->playButton()->isEnabled());
    // Calls the action directly, since the menu of a busy row is not the point here. The run must
    // finish at once and leave the alert on top.
    auto second = test::collect(latin->run(PlanRowAction::rename));
    test::settle();
    EXPECT_TRUE(second->done) << "ignored at once";
    EXPECT_EQ(dialogText("appAlertTitle"), QStringLiteral("This plan can't start yet")) << "no rename prompt";
    // Answering the alert ends the first action, which is what frees the row again.
    press(QStringLiteral("Cancel"));
    ASSERT_TRUE(drive([&] { return !latin->busy(); }));
    EXPECT_TRUE(latin->playButton()->isEnabled());

    context.connection().leaveRoom();
    ASSERT_TRUE(drive([&] { return context.room().value() == nullptr; }));
    EXPECT_TRUE(practice()->list()->roomNote()->isVisible());
    EXPECT_EQ(practice()->list()->roomNote()->text(), QStringLiteral("Join a room to start a plan."));
    EXPECT_FALSE(latin->playButton()->isEnabled());
    // Outside a room the two starting entries stay in place but disabled, while renaming and
    // deleting work without a room.
    EXPECT_EQ(openMenu(latin), (QList<std::pair<QString, bool>>{{"Start now", false}, {"Add to queue", false}, {"Rename", true}, {"Delete", true}}));
    closeMenus();
}

TEST_F(PracticeScreenTest, NewPlansFromTheSheetAndThePresetStrip)
{
    PracticeScreen* view = showPractice();
    nextFrame();
    // Dismissed: nothing is made.
    QTest::mouseClick(view->list()->newPlanButton(), Qt::LeftButton);
    ASSERT_TRUE(drive([&] { return openSheet() != nullptr; }));
    ui::ModalOverlay* sheet = openSheet();
    QStringList options;
    for (auto* option : sheet->findChildren<screens::NewPlanKindOption*>())
        options << option->text();
    EXPECT_EQ(options, (QStringList{"Round", "Heat", "Social"}));
    QStringList tips;
    // The chip carries the preset's name, and the pill frame inside it carries the tooltip with
    // the dances.
    for (auto* chip : sheet->findChildren<QWidget*>(QStringLiteral("presetChip")))
        tips << chip->findChild<ui::AppPillFrame*>()->toolTip();
    ASSERT_EQ(tips.size(), 4);
    EXPECT_TRUE(tips.contains(QStringLiteral("Cha Cha \u00b7 Samba \u00b7 Rumba \u00b7 Paso Doble \u00b7 Jive"))) << tips.join('|').toStdString();
    test::renderAtWindowSizes(root, QStringLiteral("practice-new-plan-sheet"));
    root.resize(1280, 800);
    sheet->dismiss();
    ASSERT_TRUE(sheetGone());
    // A dismissed sheet must not have sent anything, so the requests themselves are checked and
    // not just the list.
    EXPECT_TRUE(http.requestsTo("POST", "/api/rounds").isEmpty());
    EXPECT_TRUE(http.requestsTo("POST", "/api/heats").isEmpty());
    EXPECT_FALSE(view->selectedKey());

    // A heat made under "Rounds": "All", and it is selected once "heats_state" brings it.
    view->setFilter(PlanFilter::rounds);
    // Called directly rather than through the button, so that the end of the whole creation can be
    // awaited.
    auto made = test::collect(view->newPlan());
    ASSERT_TRUE(drive([&] { return openSheet() != nullptr; }));
    for (auto* option : openSheet()->findChildren<screens::NewPlanKindOption*>())
        if (option->text() == QStringLiteral("Heat"))
            QTest::mouseClick(option, Qt::LeftButton);
    answerPrompt(QStringLiteral("Finals"));
    ASSERT_TRUE(drive([&] { return made->done; }));
    // A heat would be hidden under "Rounds", so the creation widens the filter to keep the new
    // plan in sight.
    EXPECT_EQ(view->filter(), PlanFilter::all);
    ASSERT_TRUE(view->selectedKey());
    // A search from position 0 backwards can match at the very start alone, so a result of 0 means
    // that the key begins with "heat:".
    EXPECT_EQ(view->selectedKey()->rfind("heat:", 0), 0u);
    ASSERT_TRUE(drive([&] { return view->editor() != nullptr; }));
    EXPECT_NE(qobject_cast<screens::HeatEditorView*>(view->editor()), nullptr);

    // The "American Rhythm" chip of the strip: its Mambo plays at no set tempo.
    view->setFilter(PlanFilter::rounds);
    QWidget* chip = nullptr;
    for (auto* candidate : view->list()->presetStrip()->findChildren<QWidget*>(QStringLiteral("presetChip")))
        if (candidate->accessibleName() == QStringLiteral("American Rhythm"))
            chip = candidate;
    ASSERT_NE(chip, nullptr);
    ui::AppPillFrame* frame = chip->findChild<ui::AppPillFrame*>();
    QTest::mouseClick(frame, Qt::LeftButton, {}, frame->rect().center());
    ASSERT_TRUE(drive([&] { return openSheet() && openSheet()->findChild<QWidget*>(QStringLiteral("presetMatchSheet")); }));
    QTest::mouseClick(openSheet()->findChild<QPushButton*>(QStringLiteral("presetCreate")), Qt::LeftButton);
    // Waits for all five dances and not just for the round, so the last dance read below is the
    // preset's last. The check for an empty list comes first because back() on one is undefined.
    ASSERT_TRUE(drive([&] {
        const auto& rounds = context.rounds().list();
        return !rounds.empty() && rounds.back()->name() == "American Rhythm" && rounds.back()->slotList().size() == 5;
    }));
    const auto rhythm = context.rounds().list().back();
    EXPECT_EQ(rhythm->slotList().back()->label(), "Mambo");
    EXPECT_FALSE(rhythm->slotList().back()->targetBpm());
    // The selection can come after the round's state does, hence a wait of its own.
    ASSERT_TRUE(drive([&] { return view->selectedKey() == key(*rhythm); }));
    EXPECT_EQ(view->filter(), PlanFilter::all);

    // The view gone while a creation runs: the round is made, nothing is selected, nothing fails.
    auto orphan = test::collect(view->create({.kind = screens::NewPlanChoice::Kind::round, .preset = std::nullopt}));
    ASSERT_TRUE(waitForDialog());
    // Replacing the page destroys the screen while its name prompt is still open; the prompt
    // outlives it and can be answered.
    root.setPage([](QWidget* host) { return new QWidget(host); });
    test::settle();
    EXPECT_EQ(practice(), nullptr);
    answerPrompt(QStringLiteral("Later"));
    // The creation must run to its end without the screen it was started from.
    ASSERT_TRUE(drive([&] { return orphan->done; }));
}

// A plan created here takes the keyboard's focus once it shows, however "Create" was given (Return
// in the name field, a click, a screen reader's press): beside the list its row; in one pane, where
// its editor takes the list's place, its name at the editor's top. The focus fell out of the pane.
TEST_F(PracticeScreenTest, ACreatedPlanTakesTheFocusOnItsRowOrInOnePaneOnItsName)
{
    enum class Way { key, click, press };
    const struct {
        QSize size;
        const char* kind;
        Way way;
        const char* name;
    } cases[] = {
        {{1280, 800}, "Round", Way::key, "Standard"}, {{1280, 800}, "Heat", Way::click, "Finals"},
        {{1280, 800}, "Social", Way::press, "Party"}, {{390, 844}, "Round", Way::click, "Latin"},
        {{390, 844}, "Heat", Way::press, "Semis"},    {{390, 844}, "Social", Way::key, "Friday"},
    };
    // The cases share one room and its plans, so later ones begin with plans already in the list.
    // The names differ, which lets the checks below tell the new plan from the earlier ones.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + c.name);
        PracticeScreen* view = showPractice(c.size);
        // Qt reports no focus widget while none of the application's windows is active, and the
        // checks at the end rest on it.
        QApplication::setActiveWindow(&root);
        nextFrame();
        auto made = test::collect(view->newPlan());
        ASSERT_TRUE(drive([&] { return openSheet() != nullptr; }));
        for (auto* option : openSheet()->findChildren<screens::NewPlanKindOption*>())
            if (option->text() == QString::fromLatin1(c.kind))
                QTest::mouseClick(option, Qt::LeftButton);
        ASSERT_TRUE(waitForDialog());
        auto* field = dialog()->findChild<QLineEdit*>(QStringLiteral("promptField"));
        ASSERT_NE(field, nullptr);
        field->setText(QString::fromLatin1(c.name));
        // The button is found in all three ways, so even a case that uses Return proves that
        // "Create" is there.
        QPushButton* create = nullptr;
        for (auto* button : dialog()->findChildren<QPushButton*>())
            if (button->isVisible() && button->text() == QStringLiteral("Create"))
                create = button;
        ASSERT_NE(create, nullptr);
        switch (c.way) {
        case Way::key:
            QTest::keyClick(field, Qt::Key_Return);
            break;
        case Way::click:
            QTest::mouseClick(create, Qt::LeftButton);
            break;
        case Way::press:
            ASSERT_TRUE(test::pressAccessible(QAccessible::queryAccessibleInterface(create)));
            break;
        }
        ASSERT_TRUE(drive([&] { return made->done; }));
        ASSERT_TRUE(view->selectedKey());
        // The focus moves once the plan shows, so it is read after the editor is on screen.
        ASSERT_TRUE(editorShown());
        test::settle();
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr) << "the focus fell out of the window";
        if (view->layoutNow().twoPanes) {
            PlanRow* row = view->list()->row(*view->selectedKey());
            ASSERT_NE(row, nullptr);
            // Any part of the row will do, but the focused part has to say the plan's name, so a
            // screen reader tells which plan was made.
            EXPECT_TRUE(focused == row || row->isAncestorOf(focused)) << focused->accessibleName().toStdString();
            EXPECT_TRUE(focused->accessibleName().contains(QString::fromLatin1(c.name))) << focused->accessibleName().toStdString();
        } else {
            // In one pane the list is hidden, so the focus belongs on the title, and its spoken
            // name is exactly the name typed.
            EXPECT_TRUE(qobject_cast<ui::InlineRenameTitle*>(focused)) << focused->metaObject()->className();
            EXPECT_TRUE(view->editor()->isAncestorOf(focused));
            EXPECT_EQ(focused->accessibleName().toStdString(), c.name);
        }
    }
}

// A phone-wide window with the preset strip shown: neither the pane nor the new plan sheet asks for
// more width than the window has, and the sheet is as tall as its options.
TEST_F(PracticeScreenTest, TheNewPlanSheetFitsAPhoneWideWindow)
{
    // Opened two panes wide, then the window narrows to a phone's.
    PracticeScreen* view = showPractice();
    nextFrame();
    QTest::mouseClick(view->list()->newPlanButton(), Qt::LeftButton);
    ASSERT_TRUE(drive([&] { return openSheet() != nullptr; }));
    root.resize(390, 844);
    test::settle();
    ASSERT_TRUE(view->list()->presetStrip()->isVisible());
    // The content's own minimum is checked as well as the width, since a larger minimum would keep
    // the window from narrowing to 390.
    EXPECT_LE(root.minimumSizeHint().width(), 390);
    EXPECT_EQ(root.width(), 390);
    auto* frame = openSheet()->findChild<ui::AppSheetFrame*>(QStringLiteral("newPlanSheetFrame"));
    ASSERT_NE(frame, nullptr);
    EXPECT_LE(frame->window()->width(), 390);
    EXPECT_LE(frame->width(), 390);
    // Every option and chip inside the sheet, and only the margins below the last option.
    const QRect inside = frame->rect();
    const auto options = frame->findChildren<screens::NewPlanKindOption*>();
    ASSERT_EQ(options.size(), 3);
    int bottom = 0;
    // Chips and options go through the same loop, so the lowest edge found is that of whichever
    // stands last in the sheet.
    for (QWidget* part : frame->findChildren<QWidget*>(QStringLiteral("presetChip")) + QList<QWidget*>(options.begin(), options.end())) {
        const QRect placed(part->mapTo(frame, QPoint(0, 0)), part->size());
        EXPECT_TRUE(inside.contains(placed)) << part->accessibleName().toStdString();
        bottom = std::max(bottom, placed.bottom());
    }
    // The body is as tall as its rows at the width it now has: no room left from the wider window.
    QWidget* body = frame->findChild<QWidget*>(QStringLiteral("newPlanSheet"));
    // Wrapped rows grow taller as the sheet narrows, so a height kept from the wide window would
    // no longer match what the layout needs at this width.
    EXPECT_EQ(body->height(), body->layout()->heightForWidth(body->width()));
    // QRect's bottom is the last row of pixels inside it: in a frame 600 high, an option ending at
    // row 568 gives 32, with 31 rows free below.
    EXPECT_LE(frame->height() - bottom, 32);
    // Pictures once the sheet has followed the window's width.
    for (const QSize size : {QSize(390, 844), QSize(800, 1000)}) {
        root.resize(size);
        test::settle();
        root.grab().save(QDir(test::outputDir()).filePath(QStringLiteral("practice-new-plan-sheet-settled-%1x%2.png").arg(size.width()).arg(size.height())));
    }
    openSheet()->dismiss();
    ASSERT_TRUE(sheetGone());
}

TEST_F(PracticeScreenTest, FixFromAHeatUnderHeatsOpensTheRoundsDance)
{
    const auto first = makeRound(QStringLiteral("First"), 2);
    const auto heat = makeHeat(QStringLiteral("Finals"), {first});
    PracticeScreen* view = showPractice();
    nextFrame();
    view->setFilter(PlanFilter::heats);
    const std::string heatKey = planKey(PlanKind::heat, heat->id());
    ASSERT_EQ(shownKeys(), std::vector<std::string>{heatKey});
    // The index counts from zero, so 1 means "Dance 2", the second entry of the round's dances.
    // The reference is the id of the round's entry in the heat, not that of the round itself.
    const Json warning{{"refId", heat->rounds()[0]->id()}, {"roundName", "First"}, {"slotIndex", 1}, {"slotLabel", "Dance 2"}, {"reason", "empty_folder"}};
    const Json body{{"code", "nothing_to_play"}, {"message", "Nothing."}, {"warnings", Json::array({warning})}};
    // The second pass asks to fix the same dance again. The request carries the attempt's number,
    // so it differs from the first and opens the settings once more.
    for (int attempt = 1; attempt <= 2; ++attempt) {
        SCOPED_TRACE(attempt);
        // Fix switched the filter to all, so it has to be put back for the second pass to start
        // from heats as well.
        view->setFilter(PlanFilter::heats);
        // The refusal is queued in each pass, just ahead of the click whose start request it
        // answers.
        http.queueAnswer("POST", heatPath(*heat, "/play"), test::PeerHttpAnswer::json(409, QByteArray::fromStdString(body.dump())));
        QTest::mouseClick(row(heatKey)->playButton(), Qt::LeftButton);
        ASSERT_TRUE(waitForDialog());
        press(QStringLiteral("Fix"));
        ASSERT_TRUE(drive([&] { return view->selectedKey() == key(*first); }));
        EXPECT_EQ(view->filter(), PlanFilter::all);
        auto* editor = qobject_cast<screens::RoundEditorView*>(view->editor());
        ASSERT_NE(editor, nullptr);
        ASSERT_TRUE(editor->fixRequest());
        EXPECT_EQ(*editor->fixRequest(), (PlanFixRequest{first->slotList()[1]->id(), attempt}));
        ASSERT_TRUE(drive([&] { return openSheet() != nullptr; })) << "the dance's settings open";
        // The sheet has to be gone before the next pass, or its wait for an open sheet would be
        // met by the old one.
        openSheet()->dismiss();
        ASSERT_TRUE(sheetGone());
    }
}

TEST_F(PracticeScreenTest, EveryControlIsNamedAndTheKeyboardWalksTheList)
{
    const auto alpha = makeRound(QStringLiteral("Alpha"), 2);
    const auto beta = makeRound(QStringLiteral("Beta"), 1);
    PracticeScreen* view = showPractice();
    nextFrame();
    for (auto* button : view->findChildren<QAbstractButton*>()) {
        if (button->isVisible()) {
            EXPECT_FALSE(button->accessibleName().isEmpty() && button->text().isEmpty()) << button->metaObject()->className();
        }
    }
    EXPECT_EQ(row(key(*alpha))->body()->accessibleName(), QStringLiteral("Round, Alpha, Dance 1, Dance 2, ") + screens::roundPlanSummary(*alpha));

    // Tab from "New plan": the pills, the rows (body, play, menu), then the editor.
    view->list()->newPlanButton()->setFocus();
    QStringList order;
    for (int i = 0; i < 12; ++i) {
        QWidget* focus = QApplication::focusWidget();
        order << (focus ? focus->accessibleName() : QString());
        QTest::keyClick(focus, Qt::Key_Tab);
    }
    const int pills = int(order.indexOf(QStringLiteral("All")));
    const int firstRow = int(order.indexOf(row(key(*alpha))->body()->accessibleName()));
    EXPECT_EQ(order.front(), QStringLiteral("New plan"));
    // "New plan" holds place 0 and a name that was not reached gives -1, so a place above 0 proves
    // both that the pill was reached and that it follows.
    EXPECT_GT(pills, 0) << order.join('|').toStdString();
    EXPECT_GT(firstRow, pills) << order.join('|').toStdString();
    // The row's three stops follow each other directly: its body, its play button, its menu
    // button.
    EXPECT_EQ(order[firstRow + 1], QStringLiteral("Start Alpha now"));
    EXPECT_EQ(order[firstRow + 2], QStringLiteral("More actions for Alpha"));

    // Enter on a row selects it.
    row(key(*beta))->body()->setFocus();
    QTest::keyClick(row(key(*beta))->body(), Qt::Key_Return);
    EXPECT_EQ(view->selectedKey(), key(*beta));

    // A plan that arrives later stands first, and Tab still reads the rows as they stand, then the editor.
    const auto aardvark = makeRound(QStringLiteral("Aardvark"), 1);
    nextFrame();
    ASSERT_NE(row(key(*aardvark)), nullptr);
    view->list()->newPlanButton()->setFocus();
    // Keeps the widgets themselves, which can be compared by place and asked whether the editor
    // contains them.
    QList<QWidget*> walk;
    for (int i = 0; i < 20; ++i) {
        walk << QApplication::focusWidget();
        QTest::keyClick(walk.back(), Qt::Key_Tab);
    }
    const auto at = [&](QWidget* widget) { return int(walk.indexOf(widget)); };
    const int first = at(row(key(*aardvark))->body());
    ASSERT_GT(first, 0);
    EXPECT_LT(first, at(row(key(*alpha))->body()));
    EXPECT_LT(at(row(key(*alpha))->body()), at(row(key(*beta))->body()));
    ASSERT_NE(view->editor(), nullptr);
    const int lastRow = at(row(key(*beta))->body());
    // With three stops to a row, a last row whose body is at place n has its menu at n + 2, and n
    // + 3 is the first stop after the list.
    ASSERT_LT(lastRow + 3, int(walk.size()));
    EXPECT_TRUE(view->editor()->isAncestorOf(walk[lastRow + 3])) << walk[lastRow + 3]->accessibleName().toStdString();
}

// A long list of plans and a long round have rows only for what is in view and around it, and End
// and Home (with Ctrl too) from a row reach the last and the first row, made, shown and focused.
TEST_F(PracticeScreenTest, LongListsMakeTheRowsInViewAndEndAndHomeReachTheirEnds)
{
    // Numbers are padded to two digits, "Round 07" for 7, so the order by name is also the order
    // by number, and "Zz long" comes last.
    for (int i = 0; i < 40; ++i)
        makeRound(QStringLiteral("Round %1").arg(i, 2, 10, QLatin1Char('0')), 0);
    const auto longRound = makeRound(QStringLiteral("Zz long"), 60);
    PracticeScreen* view = showPractice({390, 844});
    nextFrame();
    screens::PlansListPane* list = view->list();
    // The count covers all 41 plans, 40 and the long one, while rows() holds just those made so
    // far.
    ASSERT_EQ(list->rowsList()->count(), 41);
    EXPECT_LT(list->rows().size(), 41) << "rows are made as they come into view";
    // The whole row must lie in the viewport; one cut off at an edge does not count as shown.
    const auto inView = [](QScrollArea* area, QWidget* row) {
        return area->viewport()->rect().contains(QRect(row->mapTo(area->viewport(), QPoint(0, 0)), row->size()));
    };
    // Shared by the plans list and the round's editor. A fatal assertion in it leaves the lambda
    // and not the test around it.
    const auto reachEnds = [&](ui::LazyRowColumn* rows, QScrollArea* area, QWidget* first) {
        for (const Qt::KeyboardModifiers modifiers : {Qt::KeyboardModifiers(), Qt::KeyboardModifiers(Qt::ControlModifier)}) {
            first->setFocus();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_End, modifiers);
            // Looked up after the key press, because the last row is not made until End brings it
            // into view.
            QWidget* last = rows->row(rows->count() - 1);
            ASSERT_NE(last, nullptr);
            EXPECT_TRUE(last->isAncestorOf(QApplication::focusWidget()));
            // A moved scroll bar proves that the list really was longer than its view.
            EXPECT_GT(area->verticalScrollBar()->value(), 0);
            EXPECT_TRUE(inView(area, last));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home, modifiers);
            EXPECT_TRUE(rows->row(0)->isAncestorOf(QApplication::focusWidget()));
            EXPECT_TRUE(inView(area, rows->row(0)));
        }
    };
    reachEnds(list->rowsList(), list->rowsArea(), list->rows().front()->body());

    // The long round's editor, beside the list.
    view = showPractice({1280, 800});
    // Selects by key, which needs no row: the long round sorts last and its row may not have been
    // made yet.
    view->select(key(*longRound));
    ASSERT_TRUE(editorShown());
    auto* editor = qobject_cast<screens::RoundEditorView*>(view->editor());
    ASSERT_NE(editor, nullptr);
    ASSERT_EQ(editor->rowsList()->count(), 60);
    EXPECT_LT(editor->rows().size(), 60);
    QScrollArea* area = nullptr;
    // Climbs from the rows to the nearest scroll area around them, the one whose bar and viewport
    // reachEnds must watch.
    for (QWidget* up = editor->rowsList(); up && !area; up = up->parentWidget())
        area = qobject_cast<QScrollArea*>(up);
    ASSERT_NE(area, nullptr);
    QWidget* firstStop = nullptr;
    // The first child that Tab can reach and that is not hidden within its row; starting from a
    // child without focus would send the keys elsewhere.
    for (QWidget* child : editor->rows().front()->findChildren<QWidget*>())
        if (!firstStop && (child->focusPolicy() & Qt::TabFocus) && child->isVisibleTo(editor->rows().front()))
            firstStop = child;
    ASSERT_NE(firstStop, nullptr);
    reachEnds(editor->rowsList(), area, firstStop);
}

} // namespace
} // namespace fc
