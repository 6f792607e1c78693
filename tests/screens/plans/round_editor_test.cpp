// The round editor and the rounds made from a competition preset, as the root view's page against
// the test peer in virtual time, used as a person uses them: "Add dance" through the picker (the
// request's raw body, the row after the server's list, a failure that says so), the inspector by
// width and permission, an empty round and a round outside a room, fix requests once per sequence
// and Fix from the editor's own not-ready dialog, renaming by keyboard, names and Tab order. The
// preset match sheet's proposals, notes and picks, and "Create round" as the server receives it (a
// failed third dance too). The editor and the sheet are rendered at each window size.
#include "app/room_workspace.h"
#include "l10n/round_texts.h"
#include "plan_room_fixture.h"
#include "keyboard_walk.h"
#include "round_editor_host.h"
#include "screens/plans/plan_queue_button.h"
#include "screens/plans/round_preset_sheet.h"
#include "screens/plans/rounds_dialogs.h"
#include "services/plans/plan_apis.h"
#include "ui/components/app_pill.h"
#include "ui/components/glyph_button.h"
#include "ui/components/inline_rename_title.h"
#include "ui/plan/plan_controls.h"
#include "util/log.h"
#include "window_sizes.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace std::chrono_literals;

namespace fc {
namespace {

using protocol::Json;
using protocol::Ptr;
using protocol::RoundTemplate;
using screens::RoundEditorView;
using RT = l10n::RoundTexts;

// Gives the editor tests a small library whose folders are chosen for what the screens must say
// about them: one nested folder with a song, folders with no songs, and one with a misspelled
// name. The helpers put the editor on the root, find whichever sheet or picker is open, click and
// type in it, then wait in virtual time. The tests read the outcome from the widgets, from the
// rounds the client holds and from the raw requests the test peer received. Changing a folder, a
// song or a name here changes the proposals, notes and counts the tests expect.
class RoundEditorTest : public test::PlanRoomTest {
protected:
    void SetUp() override
    {
        PlanRoomTest::SetUp();
        // A fatal failure inside the base set-up returns from that function alone, so without this
        // check the lines below would go on with a half-built fixture.
        if (HasFatalFailure())
            return;
        latin = libraries.addFolder(user, "Latin");
        chacha = libraries.addFolder(user, "Cha Cha", latin);
        libraries.addTrack(user, "Sway", chacha);
        // Samba gets no tracks on purpose: the preset sheet must explain why it does not propose
        // it, yet still let the user pick it by name.
        samba = libraries.addFolder(user, "Samba");
        waltz = libraries.addFolder(user, "Waltz");
        libraries.addTrack(user, "Moon River", waltz);
        libraries.addTrack(user, "Anniversary", waltz);
        // Rumba stays empty as well, which makes a round containing it not ready when "Start now"
        // is pressed.
        rumba = libraries.addFolder(user, "Rumba");
        // The misspelling is needed: the preset's dance is "Quickstep", and this name has to be
        // near enough to be proposed but different enough to get the close-match note.
        quick = libraries.addFolder(user, "Quikstep");
        libraries.addTrack(user, "Sing sing sing", quick);
        party = libraries.addPlaylist(user, "Latin party");
        // The client learns of the library some time after the peer does. The count is the four
        // addTrack calls above (Sway, Moon River, Anniversary, Sing sing sing), so adding a song
        // to the set-up means changing it too.
        ASSERT_TRUE(drive([&] { return context.library().value()->tracks().size() == 4 && !context.playlists().list().empty(); }));
    }

    screens::RoundDanceInputs inputs()
    {
        // Built afresh on each call from the context's current holders. Designated initialisers
        // must keep the order in which the struct declares its members.
        return {app::planInputs(context), {.library = context.library(), .playlists = context.playlists(),
                                           .recentFolders = context.recentFolders(), .connection = context.connectionState()}};
    }
    RoundsApi& api() { return *context.sessionValues().roundsApi().value(); }
    template <class T>
    T finish(QCoro::Task<T>&& task)
    {
        // Runs the task to its end by driving virtual time. If it does not end in time the
        // expectation fails but the test goes on, and the caller gets a default T, such as a null
        // pointer, so a caller that uses the result has to check it first.
        auto answer = test::collect(std::move(task));
        EXPECT_TRUE(drive([&] { return answer->done; }));
        return answer->value.value_or(T{});
    }
    static Ptr<protocol::RoundSlotSource> folderSource(std::optional<std::string> id)
    {
        return std::make_shared<const protocol::RoundSlotSourceFolder>(protocol::RoundSlotSourceFolder::Fields{.folderId = std::move(id)});
    }
    // A round of the given dances (label, folder), as this client holds it.
    std::string makeRound(const QString& name, const std::vector<std::pair<QString, std::string>>& dances)
    {
        const auto made = finish(api().createRound(name));
        EXPECT_TRUE(made);
        // ASSERT macros need a function that returns void, so a failure is reported by the
        // expectation above and the caller gets an empty id.
        if (!made)
            return {};
        // Each dance is finished before the next is sent, which makes the order of the slots the
        // order of the given list; tests rely on it when they take slotList()[0] as the first
        // dance.
        for (const auto& [label, folder] : dances)
            EXPECT_TRUE(finish(api().addSlot(QString::fromStdString(made->id()), label, folderSource(folder))));
        // The answer to a request and the client's own list of rounds arrive separately. Waiting
        // for the list lets callers read held(id) at once, without a null check.
        EXPECT_TRUE(drive([&] { return held(made->id()) && held(made->id())->slotList().size() == dances.size(); }));
        return made->id();
    }
    // Null until the client's list has the round, so waits test it before reading the slots.
    Ptr<RoundTemplate> held(const std::string& id) { return context.rounds().byId(id); }

    RoundEditorView* show(const std::string& roundId, bool sidePanelAllowed = false, std::optional<PlanFixRequest> fix = std::nullopt)
    {
        return test::showRoundEditor(root, inputs(), roundId, sidePanelAllowed, fix);
    }
    RoundEditorView* editor() const { return root.findChild<RoundEditorView*>(); }
    // Makes the editor itself `width` wide.
    void editorWidth(int width)
    {
        // The root may be wider than the editor, and that difference is carried over: were the
        // root 1000 wide with an editor of 920, asking for 900 would resize the root to 980. The
        // check at the end catches a layout that did not follow, since the tests depend on exact
        // widths such as 899 and 900.
        const int around = root.width() - editor()->width();
        root.resize(width + around, root.height());
        test::settle();
        ASSERT_EQ(editor()->width(), width);
    }

    template <class T>
    T* open(const char* name) const
    {
        // Overlays already closed are passed over even if they are still children of the root, so
        // a null result can serve as the condition when waiting for a sheet to go away, just as a
        // non-null one does when waiting for it to open.
        for (auto* overlay : root.findChildren<ui::ModalOverlay*>())
            if (!overlay->isClosed())
                if (auto* found = overlay->findChild<T*>(QString::fromLatin1(name)))
                    return found;
        return nullptr;
    }
    QWidget* picker() const { return test::openPicker(root); }
    screens::SlotSettingsSheet* slotSheet() const { return open<screens::SlotSettingsSheet>("slotSettingsSheet"); }
    screens::PresetMatchSheet* presetSheet() const { return open<screens::PresetMatchSheet>("presetMatchSheet"); }

    void click(QWidget* widget)
    {
        ASSERT_NE(widget, nullptr);
        // A mouse click on a disabled widget does nothing, and the test would then fail later at
        // some unrelated wait; this names the control instead. A failed assertion leaves this
        // helper but not the test that called it.
        ASSERT_TRUE(widget->isEnabled()) << widget->objectName().toStdString();
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
        test::settle();
    }
    void choose(const QString& title, bool playlists = false)
    {
        // Handles one level of the picker at a time. A folder's row opens the folder, so a song
        // inside it takes two calls: choose("Waltz"), then choose("Moon River").
        ASSERT_TRUE(drive([&] { return picker() != nullptr; }));
        ASSERT_TRUE(test::clickPickerRow(root, title, playlists)) << title.toStdString();
    }
    QStringList labelsIn(QWidget* scope) const
    {
        // Visibility is judged relative to the scope, so a label hidden inside it is left out
        // while the state of the scope's own parents does not matter.
        QStringList out;
        for (auto* label : scope->findChildren<QLabel*>())
            if (label->isVisibleTo(scope))
                out << label->text();
        return out;
    }
    // What Tab reaches inside `scope`, in order, starting at `first`: accessible names (a button
    // without one by its text).
    QStringList tabWalk(QWidget* scope, QWidget* first)
    {
        QStringList names;
        first->setFocus(Qt::TabFocusReason);
        test::settle();
        // Read back rather than taken from the argument, because a widget with a focus proxy
        // passes the focus on, and the walk must recognise the widget where it really began.
        QWidget* start = QApplication::focusWidget();
        // The bound stops a walk that stays inside the scope without coming back to its start.
        for (int i = 0; i < 60; ++i) {
            QWidget* focused = QApplication::focusWidget();
            // The walk ends when the focus is lost, leaves the scope, comes round to the start or
            // reaches a scroll area, and none of these adds a name. The test on i is needed
            // because in the first pass the focused widget is the start itself.
            if (!focused || !scope->isAncestorOf(focused) || (i > 0 && focused == start) || qobject_cast<QAbstractScrollArea*>(focused))
                break;
            // The tooltip comes before the button's text as the fallback, so an icon-only button
            // is listed by its tooltip.
            QString name = focused->accessibleName().isEmpty() ? focused->toolTip() : focused->accessibleName();
            if (auto* button = qobject_cast<QAbstractButton*>(focused); button && name.isEmpty())
                name = button->text();
            // A control with no name at all fails here but still adds an empty entry, so the list
            // printed by the caller shows where it sits.
            EXPECT_FALSE(name.isEmpty()) << focused->metaObject()->className() << " " << focused->objectName().toStdString();
            names << name;
            QTest::keyClick(focused, Qt::Key_Tab);
            test::settle();
        }
        return names;
    }
    QByteArray slotsPath(const std::string& roundId) const { return QByteArray("/api/rounds/") + roundId.c_str() + "/slots"; }
    // Error messages are read from the log, not from the widget, so one that has already left the
    // window still counts. The list covers the whole test: index 0 is its first error, and a test
    // expecting a second one cannot wait for the list to be non-empty.
    QStringList errorNotices() const { return logs.withTag(QStringLiteral("[snackbar/error]")); }
    static PlanFixRequest fixOf(const std::string& slotId, int sequence) { return PlanFixRequest{slotId, sequence}; }
    // Grabs the editor alone at `width` into the tests' output folder.
    void renderEditor(int width, const QString& name)
    {
        // The editor keeps this width afterwards. The width also goes into the file name, as in
        // round-editor-inspector-1400.png, so one name can be used for several widths.
        editorWidth(width);
        editor()->grab().save(QDir(test::outputDir()).filePath(QStringLiteral("%1-%2.png").arg(name).arg(width)));
    }

    // As a member it is constructed before SetUp runs, so messages from the set-up are captured
    // too.
    log::LogCapture logs;
    std::string latin, chacha, samba, waltz, rumba, quick, party;
};

TEST_F(RoundEditorTest, AddADanceThroughThePickerAndAFailedAddSaysSo)
{
    const std::string id = makeRound(QStringLiteral("Warm-up"), {});
    RoundEditorView* view = show(id);
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->findChild<QWidget*>(QStringLiteral("roundEmpty"))->isVisibleTo(view));
    EXPECT_TRUE(labelsIn(view->header()).contains(QStringLiteral("No dances yet")));

    click(view->addDanceButton());
    choose(QStringLiteral("Random from Library"));
    ASSERT_TRUE(drive([&] { return http.requestsTo("POST", slotsPath(id)).size() == 1; }));
    // The whole body is compared, so the order of the keys counts, and so does the absence of
    // folderId: a folder source without an id stands for the whole library.
    EXPECT_EQ(http.requestsTo("POST", slotsPath(id))[0].body, QByteArray(R"({"label":"Library","breakAfterMs":0,"source":{"kind":"folder"}})"));
    ASSERT_TRUE(drive([&] { return view->rows().size() == 1; })) << "the row comes with the server's list";
    EXPECT_EQ(view->rows()[0]->objectName(), QStringLiteral("slot-") + QString::fromStdString(held(id)->slotList()[0]->id()));
    // The pushed list may come before the request's own answer, which ends the wait.
    EXPECT_TRUE(drive([&] { return !view->busy(); }));
    // One dance of 1:30 with a break of 0 ms makes the total 1:30.
    EXPECT_TRUE(labelsIn(view->header()).contains(QStringLiteral("1 dance \u00b7 1:30 total")));

    // A song: its title labels the dance. The server fails it.
    http.queueAnswer("POST", slotsPath(id), test::PeerHttpAnswer::json(500, R"({"message":"Disk full"})"));
    click(view->addDanceButton());
    // The first choice opens the folder and the second picks the song in it; the request goes out
    // after the second.
    choose(QStringLiteral("Waltz"));
    choose(QStringLiteral("Moon River"));
    ASSERT_TRUE(drive([&] { return !errorNotices().isEmpty(); }));
    EXPECT_TRUE(errorNotices()[0].startsWith(QStringLiteral("[snackbar/error] Couldn't add the dance. "))) << errorNotices()[0].toStdString();
    // The successful add is still in the peer's record, so the failed request is the last entry,
    // not the first.
    EXPECT_EQ(Json::parse(http.requestsTo("POST", slotsPath(id)).back().body.toStdString())["label"], "Moon River");
    EXPECT_FALSE(view->busy());
    EXPECT_TRUE(view->addDanceButton()->isEnabled());
    // A refused add must leave no row behind: the one here is the dance added earlier.
    EXPECT_EQ(view->rows().size(), 1);
}

// A dance added takes the keyboard's focus on its new row, however "Add dance" and the picker's row
// were given (clicks, keys, a screen reader's presses): the picker gave the focus back to "Add
// dance", which the add disabled, and it fell out of the editor. A refused add leaves it on "Add
// dance".
TEST_F(RoundEditorTest, AnAddedDanceTakesTheFocusOnItsRowAndARefusedOneLeavesItOnAddDance)
{
    const std::string id = makeRound(QStringLiteral("Standard"), {{QStringLiteral("Waltz"), waltz}});
    RoundEditorView* view = show(id);
    // Qt reports a focus widget for the active window only, so without this the focus checks below
    // would see null.
    QApplication::setActiveWindow(&root);
    enum class Way { click, key, press };
    // Works a button by mouse, by Space or through its accessible interface. The mouse case
    // returns early because click() already settles.
    const auto act = [&](QWidget* control, Way way) {
        switch (way) {
        case Way::click:
            click(control);
            return;
        case Way::key:
            control->setFocus(Qt::TabFocusReason);
            QTest::keyClick(control, Qt::Key_Space);
            break;
        case Way::press:
            ASSERT_TRUE(test::pressAccessible(QAccessible::queryAccessibleInterface(control)));
            break;
        }
        test::settle();
    };
    const auto pick = [&](const QString& title, Way way) {
        ASSERT_TRUE(drive([&] { return picker() != nullptr; }));
        auto* list = picker()->findChild<ui::PickerListView*>(QStringLiteral("pickerList"));
        // The key and screen reader ways address a row by its number, so the title is looked up
        // first; -1 is left when no row has it. The accessible child is taken by the same number
        // as the model's row.
        int row = -1;
        for (int i = 0; i < list->pickerModel()->rowCount(); ++i)
            if (list->pickerModel()->index(i).data().toString() == title)
                row = i;
        ASSERT_GE(row, 0) << title.toStdString();
        switch (way) {
        case Way::click:
            ASSERT_TRUE(test::clickPickerRow(root, title));
            return;
        case Way::key:
            list->setFocus(Qt::TabFocusReason);
            list->setCurrentIndex(list->pickerModel()->index(row));
            QTest::keyClick(list, Qt::Key_Return);
            break;
        case Way::press:
            ASSERT_TRUE(test::pressAccessible(QAccessible::queryAccessibleInterface(list)->child(row)));
            break;
        }
        test::settle();
    };
    const struct {
        Way way;
        // All cases share one round, which grows from one dance to four over the first three; the
        // refused case then leaves it at four.
        bool refused = false;
    } cases[] = {{Way::click}, {Way::key}, {Way::press}, {Way::click, true}};
    for (const auto& c : cases) {
        // Tells the cases apart in a failure message: click is 0, key 10, press 20, and the
        // refused click 1.
        SCOPED_TRACE(int(c.way) * 10 + int(c.refused));
        const std::size_t before = held(id)->slotList().size();
        // The failure has to be waiting at the peer before the picker's row is given, since that
        // is what sends the request.
        if (c.refused)
            http.queueAnswer("POST", slotsPath(id), test::PeerHttpAnswer::json(500, R"({"message":"Disk full"})"));
        // A fatal assertion inside a lambda returns from the lambda alone; this wrapper makes it
        // end the test.
        ASSERT_NO_FATAL_FAILURE(act(view->addDanceButton(), c.way));
        ASSERT_NO_FATAL_FAILURE(pick(QStringLiteral("Random from Library"), c.way));
        // An accepted add is complete once the editor is idle and the list has grown. A refused
        // one changes no list, so being idle is all there is to wait for.
        ASSERT_TRUE(drive([&] { return !view->busy() && (c.refused || held(id)->slotList().size() == before + 1); }));
        test::settle();
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr) << "the focus fell out of the window";
        if (c.refused) {
            EXPECT_EQ(focused, view->addDanceButton()) << focused->metaObject()->className();
        } else {
            // An added dance goes to the end of the round, so its row carries the id of the last
            // slot.
            EXPECT_EQ(focused->objectName(), QStringLiteral("slot-") + QString::fromStdString(held(id)->slotList().back()->id()))
                << focused->metaObject()->className() << " " << focused->objectName().toStdString();
            EXPECT_TRUE(focused->isVisible());
        }
    }
}

TEST_F(RoundEditorTest, TheInspectorShowsFrom900WideWhenAllowed)
{
    const std::string id = makeRound(QStringLiteral("Standard"), {{QStringLiteral("Waltz"), waltz}});
    RoundEditorView* view = show(id, true);
    // 900 is the narrowest editor that gets the inspector; the 899 below checks the other side of
    // the limit.
    editorWidth(900);
    ASSERT_TRUE(view->inspectorShown());
    // The actions have one home at a time: with the inspector shown the header has no block for
    // them at all, and one pixel narrower the same four controls must be inside the header's
    // block.
    EXPECT_EQ(view->header()->actionsBlock(), nullptr) << "the actions are in the inspector";
    EXPECT_TRUE(view->inspector()->isAncestorOf(view->startNowButton()));
    EXPECT_TRUE(view->inspector()->isAncestorOf(view->breakPill()));
    EXPECT_EQ(view->inspector()->width(), 300);
    EXPECT_LE(view->findChild<QWidget*>(QStringLiteral("roundDancesPane"))->width(), 760);
    EXPECT_TRUE(labelsIn(view->inspector()->totalStat()).contains(QStringLiteral("1:30")));
    EXPECT_TRUE(view->startNowButton()->isEnabled());
    EXPECT_EQ(view->queueButton()->form(), screens::PlanQueueButtonForm::plain);

    editorWidth(899);
    EXPECT_FALSE(view->inspectorShown());
    ASSERT_NE(view->header()->actionsBlock(), nullptr);
    for (QWidget* action : {static_cast<QWidget*>(view->breakPill()), static_cast<QWidget*>(view->fadePill()),
                            static_cast<QWidget*>(view->queueButton()), static_cast<QWidget*>(view->startNowButton())})
        EXPECT_TRUE(view->header()->actionsBlock()->isAncestorOf(action));

    editorWidth(1400);
    EXPECT_TRUE(view->inspectorShown());
    // The width still allows the inspector here, so the permission is the one thing that changes.
    view->setInputs(held(id), false);
    EXPECT_FALSE(view->inspectorShown()) << "only when the plan list allows it";
}

TEST_F(RoundEditorTest, AnEmptyRoundCannotStartAndOutsideARoomTheNoteSaysWhy)
{
    const std::string id = makeRound(QStringLiteral("Empty"), {});
    RoundEditorView* view = show(id, true);
    editorWidth(1000);
    ASSERT_TRUE(view->inspectorShown());
    // With no dances the total is a dash, not a time of zero, while the number of dances is shown
    // as 0.
    EXPECT_TRUE(labelsIn(view->inspector()->totalStat()).contains(QStringLiteral("-")));
    EXPECT_TRUE(labelsIn(view->inspector()->dancesStat()).contains(QStringLiteral("0")));
    EXPECT_FALSE(view->startNowButton()->isEnabled()) << "in a room, but without dances";
    EXPECT_EQ(view->queueButton()->form(), screens::PlanQueueButtonForm::disabled);
    // The note is about the missing room. Here the reason is the missing dances, so it must stay
    // hidden although "Start now" is disabled.
    EXPECT_FALSE(view->inspector()->note()->isVisibleTo(view));

    // This round has a playable dance, which leaves the missing room as the reason for the
    // disabled buttons.
    const std::string other = makeRound(QStringLiteral("Standard"), {{QStringLiteral("Waltz"), waltz}});
    view = show(other, true);
    editorWidth(1000);
    context.connection().leaveRoom();
    // Leaving takes a while to reach the client's room value, and the editor's state follows from
    // that value.
    ASSERT_TRUE(drive([&] { return context.room().value() == nullptr; }));
    EXPECT_TRUE(view->inspector()->note()->isVisibleTo(view));
    EXPECT_EQ(view->inspector()->note()->text(), QStringLiteral("Join a room to start a plan."));
    EXPECT_FALSE(view->startNowButton()->isEnabled());
    // Below 900 there is no inspector to hold the note, so it has to appear in the header.
    editorWidth(899);
    EXPECT_TRUE(labelsIn(view->header()).contains(QStringLiteral("Join a room to start a plan.")));
    EXPECT_FALSE(view->startNowButton()->isEnabled());
    EXPECT_EQ(view->queueButton()->form(), screens::PlanQueueButtonForm::disabled);
}

TEST_F(RoundEditorTest, FixRequestsOpenTheDanceOncePerSequenceAndFixInTheEditorsDialogOpensItHere)
{
    const std::string id = makeRound(QStringLiteral("Standard"), {{QStringLiteral("Waltz"), waltz}, {QStringLiteral("Rumba"), rumba}});
    const std::string waltzSlot = held(id)->slotList()[0]->id();
    // Reads the folder of the dance in the open settings sheet, which tells the dances apart
    // because each has its own folder. The sheet must be open when this is called; a source that
    // is not a folder gives no id.
    const auto sheetFolder = [&]() -> std::optional<std::string> {
        const auto* folder = dynamic_cast<const protocol::RoundSlotSourceFolder*>(slotSheet()->state().source.get());
        return folder ? folder->folderId() : std::nullopt;
    };
    RoundEditorView* view = show(id, false, fixOf(waltzSlot, 1));
    EXPECT_EQ(slotSheet(), nullptr) << "not before the frame that shows the editor";
    // The request given at construction is acted on later, so the sheet is absent right after the
    // editor is shown and appears within a short wait.
    ASSERT_TRUE(drive([&] { return slotSheet() != nullptr; }, 5));
    EXPECT_EQ(sheetFolder(), waltz);
    click(open<QPushButton>("slotSettingsDone"));
    ASSERT_TRUE(drive([&] { return slotSheet() == nullptr; }));

    view->setInputs(held(id), false, fixOf(waltzSlot, 1));
    // Proving that nothing opens means using up the whole wait, hence the small bound.
    EXPECT_FALSE(drive([&] { return slotSheet() != nullptr; }, 3)) << "a redraw with the same request opens nothing";
    view->setInputs(held(id), false, fixOf("removed-dance", 2));
    EXPECT_FALSE(drive([&] { return slotSheet() != nullptr; }, 3)) << "a dance that is gone opens nothing";
    // Same dance as the first request but a new sequence number, and the number is what makes it a
    // new request: 1 was used already, and 2 went to a dance that does not exist.
    view->setInputs(held(id), false, fixOf(waltzSlot, 3));
    ASSERT_TRUE(drive([&] { return slotSheet() != nullptr; }, 5)) << "a new request opens it again";
    click(open<QPushButton>("slotSettingsDone"));
    ASSERT_TRUE(drive([&] { return slotSheet() == nullptr; }));

    // "Start now": the empty Rumba folder cannot play; Fix opens the Rumba here.
    click(view->startNowButton());
    ASSERT_TRUE(drive([&] { return test::openDialog(root) != nullptr; }));
    // The button is found by its text. If the dialog has none the pointer stays null and click()
    // reports it.
    QPushButton* fix = nullptr;
    for (auto* button : test::openDialog(root)->findChildren<QPushButton*>())
        if (button->text() == QStringLiteral("Fix"))
            fix = button;
    click(fix);
    ASSERT_TRUE(drive([&] { return slotSheet() != nullptr; }));
    // The Waltz folder has two songs and can play, so the sheet must be on the Rumba, not simply
    // on the first dance.
    EXPECT_EQ(sheetFolder(), rumba);
    // Choosing Fix gives up the start: no play request may go out, and the editor must be ready
    // for another try.
    EXPECT_TRUE(http.requestsTo("POST", QByteArray("/api/rounds/") + id.c_str() + "/play").isEmpty());
    EXPECT_FALSE(view->busy());
    EXPECT_TRUE(view->startNowButton()->isEnabled());
}

TEST_F(RoundEditorTest, RenameByKeyboardNamesTabOrderAndPictures)
{
    const std::string id = makeRound(QStringLiteral("Standard"), {{QStringLiteral("Waltz"), waltz}, {QStringLiteral("Rumba"), rumba}});
    RoundEditorView* view = show(id, true);
    // Wide enough for the inspector, whose controls are part of the expected Tab order.
    editorWidth(1400);
    ASSERT_TRUE(view->inspectorShown());

    // Every control is named; icon-only ones by their tooltip.
    for (auto* button : view->findChildren<QAbstractButton*>()) {
        if (!button->isVisibleTo(view))
            continue;
        EXPECT_FALSE(button->accessibleName().isEmpty() && button->text().isEmpty()) << button->objectName().toStdString();
        if (qobject_cast<ui::GlyphButton*>(button)) {
            EXPECT_FALSE(button->toolTip().isEmpty()) << button->objectName().toStdString();
        }
    }
    // Tab runs the header, the rows, "Add dance", then the inspector.
    ui::InlineRenameTitle* title = view->header()->renameTitle();
    const QStringList order = tabWalk(view, title);
    // The title goes by the round's own name. "Add dance" occurs twice: the first ends the list of
    // rows, the second is the inspector's.
    EXPECT_EQ(order, (QStringList{"Standard", "Waltz", "Settings for Waltz", "More for Waltz", "Rumba", "Settings for Rumba", "More for Rumba",
                                  "Add dance", "No breaks", "Play for 1:30", "Add dance", "Add to queue", "Start now"}))
        << order.join(" | ").toStdString();

    // The title by keyboard: Enter edits, Return saves.
    title->setFocus(Qt::TabFocusReason);
    QTest::keyClick(title, Qt::Key_Return);
    // Typing before the field has the focus would send the keys elsewhere.
    ASSERT_TRUE(drive([&] { return title->field()->hasFocus(); }, 3));
    title->field()->selectAll();
    // The outer spaces must be trimmed: the body below is compared whole and holds "Latin night".
    QTest::keyClicks(title->field(), QStringLiteral("  Latin night "));
    QTest::keyClick(title->field(), Qt::Key_Return);
    test::settle();
    const QByteArray path = QByteArray("/api/rounds/") + id.c_str();
    ASSERT_TRUE(drive([&] { return http.requestsTo("PATCH", path).size() == 1; }));
    EXPECT_EQ(http.requestsTo("PATCH", path)[0].body, QByteArray(R"({"name":"Latin night"})"));
    // The new name shows only after the round's new value has come back, so this waits for it
    // before a second rename begins. The title is fetched from the header again each time, not
    // kept in a variable.
    ASSERT_TRUE(drive([&] { return view->header()->renameTitle()->accessibleName() == QStringLiteral("Latin night"); }));
    http.queueAnswer("PATCH", path, test::PeerHttpAnswer::json(500, R"({"message":"Disk full"})"));
    view->header()->renameTitle()->begin();
    test::settle();
    view->header()->renameTitle()->field()->setText(QStringLiteral("Late"));
    QTest::keyClick(view->header()->renameTitle()->field(), Qt::Key_Return);
    ASSERT_TRUE(drive([&] { return !errorNotices().isEmpty(); }));
    EXPECT_TRUE(errorNotices()[0].startsWith(QStringLiteral("[snackbar/error] Couldn't rename the round. "))) << errorNotices()[0].toStdString();
    // The failed rename must not reach the client's copy, which keeps the name saved before.
    EXPECT_EQ(held(id)->name(), "Latin night");

    renderEditor(1400, QStringLiteral("round-editor-inspector"));
    renderEditor(1000, QStringLiteral("round-editor-inspector"));
    renderEditor(600, QStringLiteral("round-editor-header"));
    test::renderAtWindowSizes(root, QStringLiteral("round-editor"));
    show(makeRound(QStringLiteral("Empty"), {}), true);
    test::renderAtWindowSizes(root, QStringLiteral("round-editor-empty"));
}

// ---- a round from a preset ----

TEST_F(RoundEditorTest, ThePresetSheetProposesFoldersAndTheUsersPicksWin)
{
    // The preset flow needs a page to open over but not the editor, so a bare widget will do.
    root.setPage([](QWidget* host) { return new QWidget(host); });
    test::settle();
    // Starts the flow without waiting for it: it stays unfinished while the sheet is open, and its
    // result is looked at after the sheet's last button.
    auto made = test::collect(screens::createRoundFromPreset(root.page(), inputs(), screens::roundPresets()[0]));
    ASSERT_TRUE(drive([&] { return presetSheet() != nullptr; }));
    screens::PresetMatchSheet* sheet = presetSheet();
    ASSERT_EQ(sheet->rowCount(), 5);
    // A nested folder is shown with its parent, because its own name might not be enough to tell
    // it from another.
    EXPECT_EQ(sheet->sourceText(0), QStringLiteral("Latin / Cha Cha"));
    EXPECT_FALSE(sheet->noteLabel(0)->isVisibleTo(sheet));
    EXPECT_EQ(sheet->chooseButton(0)->text(), QStringLiteral("Change"));
    // The tempo is wrapped in Unicode isolate marks (U+2068 and U+2069), which keep its direction
    // apart from the text around it; without them the comparison fails.
    EXPECT_TRUE(labelsIn(sheet->row(0)).contains(QStringLiteral("\u2068120 BPM\u2069")));
    EXPECT_EQ(sheet->sourceText(1), std::nullopt) << "Samba has no uploads";
    EXPECT_EQ(sheet->noteLabel(1)->text(), QStringLiteral("Samba has no uploaded songs"));
    EXPECT_EQ(sheet->chooseButton(1)->text(), QStringLiteral("Choose folder"));
    auto* anySong = sheet->row(1)->findChild<ui::AppPill*>();
    ASSERT_NE(anySong, nullptr);
    EXPECT_EQ(anySong->toolTip(), QStringLiteral("Random from your whole library"));
    // Of the five dances Cha Cha alone has a folder with songs to propose, which leaves four.
    EXPECT_EQ(sheet->unmatchedNote()->text(), QStringLiteral("4 dances have no folder and will play any song."));
    test::renderAtWindowSizes(root, QStringLiteral("round-preset-sheet"));

    // Tab runs the rows' buttons in order, then the sheet's actions.
    const QStringList order = tabWalk(open<QWidget>("presetMatchSheetFrame"), sheet->chooseButton(0));
    EXPECT_EQ(order, (QStringList{"Change", "Choose folder", "Choose folder", "Choose folder", "Choose folder", "Cancel", "Create round"}))
        << order.join(" | ").toStdString();

    // Rumba from a playlist; Paso Doble from the (empty) Samba folder, picked by name.
    click(sheet->chooseButton(2));
    ASSERT_TRUE(drive([&] { return picker() != nullptr; }));
    EXPECT_EQ(picker()->findChild<QLabel*>(QStringLiteral("pickerTitle"))->text(), QStringLiteral("Pick the Rumba folder"));
    ASSERT_NE(picker()->findChild<QLabel*>(QStringLiteral("pickerSubtitle")), nullptr);
    EXPECT_EQ(picker()->findChild<QLabel*>(QStringLiteral("pickerSubtitle"))->text(),
              QStringLiteral("Pick the folder (or playlist) that holds this dance's songs."));
    // The second argument switches the picker to its playlists before the row is looked for.
    choose(QStringLiteral("Latin party"), true);
    ASSERT_TRUE(drive([&] { return picker() == nullptr; }));
    EXPECT_EQ(sheet->sourceText(2), QStringLiteral("Latin party"));
    EXPECT_EQ(sheet->chooseButton(2)->text(), QStringLiteral("Change"));
    // The playlist counts as a match, so the number drops from 4 to 3; the two picks below take it
    // to 1, leaving Samba's own row.
    EXPECT_EQ(sheet->unmatchedNote()->text(), QStringLiteral("3 dances have no folder and will play any song."));
    click(sheet->chooseButton(3));
    choose(QStringLiteral("Samba"));
    // "Samba" merely opens the folder; this row inside it picks the folder itself, which is
    // allowed even though it holds no songs.
    choose(QStringLiteral("Random from Samba"));
    ASSERT_TRUE(drive([&] { return picker() == nullptr; }));
    EXPECT_EQ(sheet->sourceText(3), QStringLiteral("Samba"));
    click(sheet->chooseButton(4));
    choose(QStringLiteral("Latin"));
    choose(QStringLiteral("Random from Latin"));
    ASSERT_TRUE(drive([&] { return picker() == nullptr; }));
    EXPECT_EQ(sheet->unmatchedNote()->text(), QStringLiteral("1 dance has no folder and will play any song."));
    EXPECT_TRUE(sheet->noteLabel(1)->isVisibleTo(sheet)) << "Samba's row was not picked for";
    test::renderAtWindowSizes(root, QStringLiteral("round-preset-sheet-picked"));

    // Cancel: nothing is created.
    click(open<QPushButton>("presetCancel"));
    ASSERT_TRUE(drive([&] { return made->done; }));
    // The task has finished and its result is a null round, which is how a cancelled sheet differs
    // from a created round.
    EXPECT_EQ(*made->value, nullptr);
    EXPECT_TRUE(http.requestsTo("POST", "/api/rounds").isEmpty());
}

TEST_F(RoundEditorTest, ACloseMatchIsNotedUntilPickedAndCreateRoundSendsTheChoices)
{
    root.setPage([](QWidget* host) { return new QWidget(host); });
    test::settle();
    auto made = test::collect(screens::createRoundFromPreset(root.page(), inputs(), screens::roundPresets()[1]));
    ASSERT_TRUE(drive([&] { return presetSheet() != nullptr; }));
    screens::PresetMatchSheet* sheet = presetSheet();
    EXPECT_EQ(sheet->sourceText(4), QStringLiteral("Quikstep"));
    EXPECT_EQ(sheet->noteLabel(4)->text(), QStringLiteral("Close match \u2014 check it's right"));
    EXPECT_TRUE(sheet->noteLabel(4)->isVisibleTo(sheet));
    EXPECT_EQ(sheet->sourceText(0), QStringLiteral("Waltz"));
    // The picker opens in the proposed folder; picking it again ends the note.
    click(sheet->chooseButton(4));
    // The title uses the preset's spelling of the dance, not the folder's.
    EXPECT_EQ(picker()->findChild<QLabel*>(QStringLiteral("pickerTitle"))->text(), QStringLiteral("Pick the Quickstep folder"));
    choose(QStringLiteral("Random from Quikstep"));
    ASSERT_TRUE(drive([&] { return picker() == nullptr; }));
    // Choosing the very same folder counts as the user's confirmation, so the note goes while the
    // source text stays the same.
    EXPECT_FALSE(sheet->noteLabel(4)->isVisibleTo(sheet));
    EXPECT_EQ(sheet->sourceText(4), QStringLiteral("Quikstep"));

    click(open<QPushButton>("presetCreate"));
    ASSERT_TRUE(drive([&] { return made->done; }));
    ASSERT_NE(*made->value, nullptr);
    const std::string id = (*made->value)->id();
    EXPECT_EQ(http.requestsTo("POST", "/api/rounds")[0].body, QByteArray(R"({"name":"International Standard"})"));
    const auto sent = http.requestsTo("POST", slotsPath(id));
    // Every dance is sent, including those without a folder, so the count equals the preset's
    // rows.
    ASSERT_EQ(sent.size(), 5);
    EXPECT_EQ(sent[0].body, QByteArray::fromStdString(R"({"label":"Waltz","breakAfterMs":0,"source":{"kind":"folder","folderId":")" + waltz +
                                                      R"("},"targetBpm":84.0})"));
    // No folder was found for Tango, so its source has no folderId and plays any song, but its
    // tempo is still sent.
    EXPECT_EQ(sent[1].body, QByteArray(R"({"label":"Tango","breakAfterMs":0,"source":{"kind":"folder"},"targetBpm":128.0})"));
    // The id is that of the misspelled folder, which shows that the confirmed match is what the
    // server receives.
    EXPECT_EQ(Json::parse(sent[4].body.toStdString())["source"]["folderId"], quick);
    ASSERT_TRUE(drive([&] { return held(id) && held(id)->slotList().size() == 5; }));
    EXPECT_TRUE(errorNotices().isEmpty());
}

TEST_F(RoundEditorTest, CreateRoundAddsTheDancesInOrderAndAFailedThirdLeavesTwo)
{
    root.setPage([](QWidget* host) { return new QWidget(host); });
    test::settle();
    // The third dance's request fails: its path is known once the round exists.
    int slotPosts = 0;
    const QMetaObject::Connection failThird = QObject::connect(&http, &test::PeerHttpServer::requestReceived, &http, [&](int index) {
        const test::PeerHttpRequest request = http.requests()[index];
        // The counter is the last operand, so it goes up for slot requests alone and not for the
        // request that creates the round. The code goes on at the second dance, the last moment
        // before the third is sent.
        if (request.method != "POST" || !request.rawPath.endsWith("/slots") || ++slotPosts != 2)
            return;
        // Queued so that the failure is not yet in place while the second request is still being
        // handled and cannot be used up by it. The path is copied because the request is a local
        // that is gone when this runs.
        QMetaObject::invokeMethod(
            &http, [&, path = request.rawPath] { http.queueAnswer("POST", path, test::PeerHttpAnswer::json(500, R"({"message":"Disk full"})")); },
            Qt::QueuedConnection);
    });
    auto made = test::collect(screens::createRoundFromPreset(root.page(), inputs(), screens::roundPresets()[3]));
    ASSERT_TRUE(drive([&] { return presetSheet() != nullptr; }));
    EXPECT_FALSE(presetSheet()->row(4)->findChild<QLabel*>(QStringLiteral("presetBpm"))) << "Mambo has no tempo";
    click(open<QPushButton>("presetCreate"));
    ASSERT_TRUE(drive([&] { return made->done; }));
    ASSERT_NE(*made->value, nullptr) << "the round is still returned";
    const std::string id = (*made->value)->id();
    // The returned value is the round as first created. The client's own list, checked below, is
    // where the added dances show up.
    EXPECT_TRUE((*made->value)->slotList().empty()) << "as it was before its dances";
    const auto sent = http.requestsTo("POST", slotsPath(id));
    // Two accepted dances and the refused third; the preset's last two must not be sent.
    ASSERT_EQ(sent.size(), 3) << "no dance after the failing one";
    EXPECT_EQ(sent[0].body, QByteArray(R"({"label":"Cha Cha","breakAfterMs":0,"source":{"kind":"folder","folderId":")" +
                                       QByteArray::fromStdString(chacha) + R"("},"targetBpm":120.0})"));
    EXPECT_EQ(Json::parse(sent[1].body.toStdString())["label"], "Rumba");
    EXPECT_EQ(Json::parse(sent[2].body.toStdString())["label"], "East Coast Swing");
    ASSERT_TRUE(drive([&] { return !errorNotices().isEmpty(); }));
    EXPECT_TRUE(errorNotices()[0].startsWith(QStringLiteral("[snackbar/error] Couldn't create the plan. "))) << errorNotices()[0].toStdString();
    // The failure undoes nothing: the round stays with the Cha Cha and the Rumba.
    ASSERT_TRUE(drive([&] { return held(id) && held(id)->slotList().size() == 2; }));

    // Without a failure, Mambo goes last and without a tempo.
    QObject::disconnect(failThird);
    auto again = test::collect(screens::createRoundFromPreset(root.page(), inputs(), screens::roundPresets()[3]));
    ASSERT_TRUE(drive([&] { return presetSheet() != nullptr; }));
    click(open<QPushButton>("presetCreate"));
    ASSERT_TRUE(drive([&] { return again->done && *again->value; }));
    // The second run makes a round with its own id and so its own path, which keeps the first
    // run's three requests out of this count.
    const auto all = http.requestsTo("POST", slotsPath((*again->value)->id()));
    ASSERT_EQ(all.size(), 5);
    // With no tempo the targetBpm key is left out altogether, not sent as null or zero.
    EXPECT_EQ(all[4].body, QByteArray(R"({"label":"Mambo","breakAfterMs":0,"source":{"kind":"folder"}})"));
}

} // namespace
} // namespace fc
