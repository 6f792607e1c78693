// The library's dialogs over Ada's library page on the test peer, opened through their handlers as
// the menus, the toolbar, the selection bar and the dance-sort offer open them: the tempo dialogs
// (typed and tapped tempos, targets kept in range), the folder art sheet's save plan, the
// destination pickers and the bulk move, the share dialog, erasing the library and sorting songs
// into their dance folders. Each dialog is rendered at the four window sizes.
#include "library_fixture.h"

#include "peer/http/account_routes.h"
#include "file_dialogs.h"
#include "recording_file_picker.h"
#include "screens/import/import_folder_tree.h"
#include "screens/library/dialogs/folder_art_sheet.h"
#include "screens/library/dialogs/folder_pickers.h"
#include "screens/library/dialogs/library_maintenance_dialogs.h"
#include "screens/library/dialogs/tempo_dialogs.h"
#include "ui/components/app_segmented_choice.h"
#include "ui/pickers/picker_list.h"
#include "util/log.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>

namespace fc::test {
namespace {

using namespace std::chrono_literals;
using protocol::Json;

// The array is taken by value, so the coroutine frame owns it until the reader's task is done. It
// stands for the reading of a picked file.
QCoro::Task<QByteArray> bytesOf(QByteArray bytes) { co_return bytes; }

// Each test starts a dialog through its handler as a detached task, works its controls by object
// or accessible name, and then reads what was sent from the peer's recorded requests. The helpers
// wait by running the event loop until a condition holds, since dialogs, requests and library
// changes come some turns after the press that causes them.
class LibraryDialogsTest : public LibraryScreenTest {
protected:
    // Must come first in a test: the other helpers read the library's value without checking that
    // it is there. A page that fails to load is only noted here, as a function with a return value
    // can't use ASSERT.
    screens::LibraryScreen* ready()
    {
        signIn();
        screens::LibraryScreen* screen = openPage();
        EXPECT_TRUE(drive([&] { return screen && screen->viewState().has_value(); }));
        return screen;
    }

    // Gives the first song of that title, or null. Titles serve as keys in these tests, so a title
    // added twice would hide the later song.
    protocol::Ptr<protocol::Track> track(const std::string& title)
    {
        for (const auto& song : context.library().value()->tracks())
            if (song->title() == title)
                return song;
        return nullptr;
    }
    protocol::Ptr<protocol::Folder> folder(const std::string& id)
    {
        for (const auto& entry : context.library().value()->folders())
            if (entry->id() == id)
                return entry;
        return nullptr;
    }
    // Patches a song or folder on the peer and waits until the library shows it.
    protocol::Ptr<protocol::Track> patchedTrack(const std::string& title, const Json& keys)
    {
        // A changed song arrives as a new object, so the wait compares pointers and not contents.
        // Holding the old pointer also keeps its address from being used again for the new song.
        // The title must exist, as its id is read at once.
        const protocol::Ptr<protocol::Track> before = track(title);
        libraries.patchTrack(ada, before->id(), keys);
        drive([&] { return track(title) != before; });
        return track(title);
    }
    protocol::Ptr<protocol::Folder> patchedFolder(const std::string& id, const Json& keys)
    {
        // The wait works as for a song: the folder counts as changed once another object stands
        // under the same id. If the wait runs out, the old folder is returned.
        const protocol::Ptr<protocol::Folder> before = folder(id);
        libraries.patchFolder(ada, id, keys);
        drive([&] { return folder(id) != before; });
        return folder(id);
    }

    template <class Task>
    void open(Task&& task, const QString& dialog)
    {
        // The task is started without being awaited, because the test has to act on the dialog
        // while its handler is still running. A failed ASSERT below leaves only this helper, and
        // the test itself goes on.
        startDetached(std::forward<Task>(task), QStringLiteral("dialog test"));
        ASSERT_TRUE(drive([&] { return named<QWidget>(dialog) != nullptr; })) << dialog.toStdString();
    }
    // False means the dialog was still there when the wait ran out, so callers have to check the
    // result.
    bool closed(const QString& dialog)
    {
        return drive([&] { return named<QWidget>(dialog) == nullptr; });
    }
    // A shown button of that name in the open dialog or sheet on top (else anywhere).
    QAbstractButton* button(const QString& accessibleName) const
    {
        // The page behind can hold a button of the same name as the dialog. The loop runs to its
        // end, so the last overlay that is not closed wins; with none open, the whole window is
        // searched.
        const QWidget* under = &root;
        for (auto* overlay : root.findChildren<ui::ModalOverlay*>())
            if (!overlay->isClosed())
                under = overlay;
        for (auto* b : under->findChildren<QAbstractButton*>())
            if (b->isVisible() && b->accessibleName() == accessibleName)
                return b;
        return nullptr;
    }
    void escape()
    {
        // Keys go to the widget that has the focus, as they would for a user. The window takes the
        // key when nothing is focused.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &root, Qt::Key_Escape);
        settle();
    }
    // The requests of a method whose path starts with `path`, in order, and their bodies.
    std::vector<PeerHttpRequest> requests(const QByteArray& method, const QString& path) const
    {
        // The match is by prefix: "/api/folders/" also takes in a folder's "/art-ai" and
        // "/art-image". Counts run from the last clearRequests, so a test that expects exactly one
        // request clears the earlier ones first.
        std::vector<PeerHttpRequest> out;
        for (const PeerHttpRequest& request : http.requests())
            if (request.method == method && request.path().startsWith(path))
                out.push_back(request);
        return out;
    }
    static Json body(const PeerHttpRequest& request) { return Json::parse(request.body.toStdString()); }
    // The capture must exist before the action under test starts, or the line may be written
    // before anything listens.
    bool logged(const log::LogCapture& log, const QString& line)
    {
        return drive([&] { return log.lines().contains(line); });
    }
    // Every visible control under `dialog` has a name; Tab from the first visits them in reading order.
    void expectNamedControls(const QString& dialog)
    {
        auto* under = named<QWidget>(dialog);
        ASSERT_NE(under, nullptr);
        // The test on the focus policy is a bit mask, so widgets with strong or wheel focus count
        // too, since both include Tab focus. Hidden widgets are passed over.
        for (QWidget* widget : under->findChildren<QWidget*>())
            if (widget->isVisible() && widget->focusPolicy() & Qt::TabFocus) {
                // The class and object name go into the message because the accessible name, the
                // usual way to tell a control, is the very thing that is absent.
                EXPECT_FALSE(widget->accessibleName().isEmpty()) << dialog.toStdString() << " " << widget->metaObject()->className()
                                                                 << " " << widget->objectName().toStdString();
            }
    }
    void renderDialog(const QString& name) { render(QStringLiteral("dialog-") + name); }
    // The accessible names Tab visits from `start`, `count` of them.
    QStringList tabOrder(QWidget* start, int count)
    {
        // The name is noted before Tab is pressed, so the list begins with `start` itself. A count
        // of 4 gives the start and the three stops after it. If the focus is lost on the way, the
        // list comes out shorter and the comparison fails.
        QStringList order;
        start->setFocus(Qt::TabFocusReason);
        settle();
        QWidget* at = start;
        for (int i = 0; i < count && at; ++i) {
            order << at->accessibleName();
            QTest::keyClick(at, Qt::Key_Tab);
            settle();
            at = QApplication::focusWidget();
        }
        return order;
    }

    // It is built over the peer's HTTP server and used by no test directly. Being a member of the
    // derived class, it is made after the base's members and destroyed before them.
    PeerAccountRoutes sharing{http};
    // Takes the place of the real file picker: a test queues the files to answer with before it
    // presses the choose button, and can read afterwards what was asked for.
    RecordingFilePicker picker;
};

TEST_F(LibraryDialogsTest, CorrectBpmTakesTypedTempoInRangeAndTapsAlong)
{
    screens::LibraryScreen* screen = ready();
    // Only a detected tempo is set, so the field starts from it and there is no manual tempo to
    // drop.
    const auto song = patchedTrack("Moon River", Json{{"detectedBpm", 98}});
    open(screens::correctTrackBpm(*screen, song), QStringLiteral("correctBpmDialog"));
    auto* field = named<QLineEdit>(QStringLiteral("correctBpmField"));
    auto* save = named(QStringLiteral("correctBpmSave"));
    EXPECT_EQ(field->text(), "98");
    EXPECT_EQ(named(QStringLiteral("correctBpmUseDetected")), nullptr) << "no manual tempo";
    EXPECT_EQ(named<QLabel>(QStringLiteral("correctBpmRange"))->text(), QStringLiteral("30–300"));
    // Both ends of the range are allowed, and spaces around the number are ignored. "nan" has its
    // own case because a conversion to double can accept it although it lies in no range.
    for (const auto& [text, ok] : std::vector<std::pair<QString, bool>>{
             {"29.9", false}, {"300.1", false}, {"30", true}, {"300", true}, {" 120 ", true}, {"", false}, {"abc", false}, {"nan", false}})
    {
        field->setText(text);
        EXPECT_EQ(save->isEnabled(), ok) << text.toStdString();
    }
    field->setText(QStringLiteral("abc"));
    // Enter is a second way to save beside the button, so it needs its own check that an invalid
    // tempo is held back.
    QTest::keyClick(field, Qt::Key_Return);
    settle();
    EXPECT_NE(named<QWidget>(QStringLiteral("correctBpmDialog")), nullptr) << "Enter on an invalid tempo keeps it open";
    expectNamedControls(QStringLiteral("correctBpmDialog"));
    // A valid tempo has to be in the field first: a disabled Save button takes no focus and would
    // be missing from the Tab order.
    field->setText(QStringLiteral("98"));
    EXPECT_EQ(tabOrder(field, 4), (QStringList{"BPM", "Tap along with the beat", "Cancel", "Save"}));

    auto* tap = named(QStringLiteral("correctBpmTap"));
    EXPECT_EQ(tap->accessibleName(), "Tap along with the beat");
    // Ten taps lie 500 ms apart, with no wait before the first. The last nine are kept, which is
    // eight intervals over 4000 ms: 60000 * 8 / 4000 = 120. That is also why the button then tells
    // 9 taps and not 10.
    for (int i = 0; i < 10; ++i) {
        if (i)
            time.advance(500ms);
        click(tap);
    }
    EXPECT_EQ(field->text(), "120");
    EXPECT_EQ(tap->accessibleName(), "Keep tapping · 9 taps");
    renderDialog(QStringLiteral("correct-bpm"));
    // A gap of more than 2 s starts a new series. Its single tap has no interval to measure, so
    // the button goes back to its first text and no new tempo is written.
    time.advance(2500ms);
    click(tap);
    EXPECT_EQ(tap->accessibleName(), "Tap along with the beat");
    EXPECT_EQ(field->text(), "120") << "the field keeps the last tempo";
    // The limit itself still belongs to the series, so this tap is the second one and not a new
    // first.
    time.advance(2000ms);
    click(tap);
    EXPECT_EQ(tap->accessibleName(), "Keep tapping · 2 taps") << "exactly 2 s continues";
    // The first click starts a new series after the long gap. The second follows without moving
    // the clock, so the span is 0 ms and the tempo is held at the top of the range.
    time.advance(2500ms);
    click(tap);
    click(tap);
    EXPECT_EQ(field->text(), "300") << "two taps in one millisecond";

    field->setText(QStringLiteral("120"));
    click(save);
    ASSERT_TRUE(closed(QStringLiteral("correctBpmDialog")));
    ASSERT_TRUE(drive([&] { return requests("PATCH", "/api/tracks/").size() == 1; }));
    // The whole body is compared, which shows that nothing but the manual tempo is sent. The
    // number is written as 120.0 because it is sent as a double.
    EXPECT_EQ(body(requests("PATCH", "/api/tracks/")[0]).dump(), R"({"manualBpm":120.0})");
    // The wait is on the library and not on the request: the new tempo has to come back from the
    // peer and reach the songs shown.
    ASSERT_TRUE(drive([&] { return track("Moon River")->manualBpm() == 120.0; }));
}

TEST_F(LibraryDialogsTest, UseDetectedClearsTheManualTempoAndDismissingSendsNothing)
{
    screens::LibraryScreen* screen = ready();
    // The song has a manual tempo but no detected one. The explanation follows the missing
    // detected tempo, while the button to drop the manual one is offered all the same.
    auto song = patchedTrack("Moon River", Json{{"manualBpm", 196}});
    open(screens::correctTrackBpm(*screen, song), QStringLiteral("correctBpmDialog"));
    EXPECT_EQ(named<QLabel>(QStringLiteral("correctBpmExplanation"))->text(),
              "No detected tempo for this song. Set its real tempo here so BPM matching can work with it.");
    escape();
    ASSERT_TRUE(closed(QStringLiteral("correctBpmDialog")));
    open(screens::correctTrackBpm(*screen, song), QStringLiteral("correctBpmDialog"));
    click(named(QStringLiteral("correctBpmUseDetected")));
    // The dialog was opened once before and left with Escape, so a count of exactly one also shows
    // that Escape sent nothing.
    ASSERT_TRUE(drive([&] { return requests("PATCH", "/api/tracks/").size() == 1; }));
    // The key is sent with null and not left out, since a missing key would not tell the peer to
    // clear the value.
    EXPECT_EQ(body(requests("PATCH", "/api/tracks/")[0]).dump(), R"({"manualBpm":null})");

    // The song's target: Cancel and Escape send nothing either.
    song = track("Moon River");
    open(screens::setTrackTargetBpm(*screen, song), QStringLiteral("targetBpmDialog"));
    EXPECT_EQ(named(QStringLiteral("targetBpmClear")), nullptr);
    click(named(QStringLiteral("targetBpmCancel")));
    ASSERT_TRUE(closed(QStringLiteral("targetBpmDialog")));
    // The condition can't hold, so this runs the loop for its full limit and gives a stray request
    // time to arrive. Counting at once could pass too early.
    drive([] { return false; }, 3);
    // The one request is still the one that cleared the manual tempo.
    EXPECT_EQ(requests("PATCH", "/api/tracks/").size(), 1u);
}

TEST_F(LibraryDialogsTest, FolderTargetsStayWithinSixtyAndTwoHundredTwenty)
{
    screens::LibraryScreen* screen = ready();
    // Each row stores a target outside the range and presses further outward. A stored 50 opens as
    // 60, minus leaves it at 60, and saving sends 60.0; a stored 240 does the same at 220 with
    // plus.
    const struct {
        double stored;
        const char* opens;
        const char* nudge; // the button pressed at the edge
        const char* sent;
    } cases[] = {{50, "60 BPM", "targetBpmMinus", R"({"targetBpm":60.0})"}, {240, "220 BPM", "targetBpmPlus", R"({"targetBpm":220.0})"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        // Without this the second round would still count the first round's request, and the wait
        // for exactly one would never be met.
        http.clearRequests();
        const auto stored = patchedFolder(tango, Json{{"targetBpm", c.stored}});
        open(screens::setFolderTargetBpm(*screen, stored), QStringLiteral("targetBpmDialog"));
        auto* value = named<QLabel>(QStringLiteral("targetBpmValue"));
        // The two characters around the text are Unicode's first strong isolate and its closing
        // mark. They keep the number and unit in order inside right-to-left text, and they are
        // part of the label, so the comparison has to include them.
        EXPECT_EQ(value->text(), QStringLiteral("\u2068%1\u2069").arg(QString::fromUtf8(c.opens)));
        click(named(QString::fromUtf8(c.nudge)));
        EXPECT_EQ(value->text(), QStringLiteral("\u2068%1\u2069").arg(QString::fromUtf8(c.opens))) << "no step past the end";
        EXPECT_NE(named(QStringLiteral("targetBpmClear")), nullptr);
        if (c.stored == 50) {
            expectNamedControls(QStringLiteral("targetBpmDialog"));
            renderDialog(QStringLiteral("folder-target"));
        }
        // Save sends the value shown, although no step was taken: the stored target was out of
        // range and the one in range replaces it.
        click(named(QStringLiteral("targetBpmSave")));
        ASSERT_TRUE(drive([&] { return requests("PATCH", "/api/folders/").size() == 1; }));
        EXPECT_EQ(body(requests("PATCH", "/api/folders/")[0]).dump(), c.sent);
    }
    const auto hundred = patchedFolder(tango, Json{{"targetBpm", 100}});
    http.clearRequests();
    open(screens::setFolderTargetBpm(*screen, hundred), QStringLiteral("targetBpmDialog"));
    // The step to 101 is there to be thrown away: "Clear" sends null at once, without Save and
    // without the changed value.
    click(named(QStringLiteral("targetBpmPlus")));
    click(named(QStringLiteral("targetBpmClear")));
    ASSERT_TRUE(drive([&] { return requests("PATCH", "/api/folders/").size() == 1; }));
    EXPECT_EQ(body(requests("PATCH", "/api/folders/")[0]).dump(), R"({"targetBpm":null})");
    // Without a stored target there is no "Clear".
    open(screens::setFolderTargetBpm(*screen, folder(waltz)), QStringLiteral("targetBpmDialog"));
    EXPECT_EQ(named(QStringLiteral("targetBpmClear")), nullptr);
    escape();
    ASSERT_TRUE(closed(QStringLiteral("targetBpmDialog")));
}

TEST_F(LibraryDialogsTest, TheArtSheetSendsOnlyWhatChangedInOrder)
{
    screens::LibraryScreen* screen = ready();
    const auto waltzFolder = folder(waltz);
    open(screens::customizeFolderArt(*screen, picker, waltzFolder), QStringLiteral("folderArtSheet"));
    // "Auto" counts as the first of the 13 choices, so the hues begin at place 2.
    EXPECT_TRUE(button(QStringLiteral("Auto, 1 of 13"))->isChecked());
    // The sheet offers to remove a picture or to reset only when there is something to remove or
    // reset. This folder still has its automatic art.
    EXPECT_EQ(named(QStringLiteral("folderArtRemove")), nullptr);
    EXPECT_EQ(named(QStringLiteral("folderArtReset")), nullptr);
    auto* text = named<QLineEdit>(QStringLiteral("folderArtText"));
    EXPECT_TRUE(text->placeholderText().startsWith("Automatic: "));
    expectNamedControls(QStringLiteral("folderArtSheet"));
    renderDialog(QStringLiteral("art"));
    // Spaces only, a hue and then "Auto": nothing to send.
    QTest::keyClicks(text, QStringLiteral("   "));
    // Text made only of spaces counts as no text, so the art is still the automatic one and there
    // is nothing to reset.
    EXPECT_EQ(named(QStringLiteral("folderArtReset")), nullptr);
    // The index counts from 0 and includes "Auto", so index 3 is the choice that calls itself "4
    // of 13".
    auto swatches = named<QWidget>(QStringLiteral("folderArtSwatches"))->findChildren<screens::ArtSwatch*>();
    // Each swatch is one radio button of the choice, named by its colour and place; the chosen one
    // offers nothing to press.
    QAccessibleInterface* orange = QAccessible::queryAccessibleInterface(swatches.at(3));
    EXPECT_EQ(orange->text(QAccessible::Name), QStringLiteral("Orange, 4 of 13"));
    EXPECT_EQ(orange->role(), QAccessible::RadioButton);
    // The same interface is asked again after the click. Its state and actions must follow the
    // swatch, as a screen reader that holds on to it would expect.
    EXPECT_TRUE(orange->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    click(swatches.at(3));
    EXPECT_TRUE(orange->state().checked);
    EXPECT_FALSE(orange->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    EXPECT_NE(named(QStringLiteral("folderArtReset")), nullptr);
    click(button(QStringLiteral("Auto, 1 of 13")));
    click(named(QStringLiteral("folderArtSave")));
    ASSERT_TRUE(closed(QStringLiteral("folderArtSheet")));
    // Absence can only be shown after giving the calls time to arrive; the closed sheet alone does
    // not prove that nothing was sent.
    drive([] { return false; }, 3);
    EXPECT_TRUE(requests("PATCH", "/api/folders/").empty());
    EXPECT_TRUE(requests("POST", "/api/folders/").empty());

    // A picture, then "Generate with AI": no upload, the AI text is the folder's name.
    picker.answerFiles(QList<DropItem>{{QStringLiteral("/tmp/a.png"), QStringLiteral("a.png"), [] { return bytesOf("png"); }}});
    open(screens::customizeFolderArt(*screen, picker, waltzFolder), QStringLiteral("folderArtSheet"));
    click(named(QStringLiteral("folderArtChoose")));
    // The picture's bytes come from a task, so the button to remove it shows up some turns after
    // the choice.
    ASSERT_TRUE(drive([&] { return named(QStringLiteral("folderArtRemove")) != nullptr; }));
    EXPECT_EQ(picker.requests().back().extensions, (QStringList{"jpg", "jpeg", "png", "webp"}));
    // Choosing the AI drawing drops the picked picture, since the sheet keeps only one choice
    // about the picture at a time.
    click(named(QStringLiteral("folderArtAi")));
    EXPECT_EQ(named<QLineEdit>(QStringLiteral("folderArtAiText"))->text(), "Waltz");
    renderDialog(QStringLiteral("art-ai-chosen"));
    click(named(QStringLiteral("folderArtSave")));
    ASSERT_TRUE(drive([&] { return requests("POST", "/api/folders/").size() == 1; }));
    // An upload would also be a POST under the folder, but its path would end with "/art-image".
    EXPECT_TRUE(requests("POST", "/api/folders/")[0].path().endsWith("/art-ai"));
    EXPECT_EQ(body(requests("POST", "/api/folders/")[0]).dump(), R"({"text":"Waltz"})");
    ASSERT_TRUE(closed(QStringLiteral("folderArtSheet")));

    // Text, hue and a picture: "Reset to automatic" sends one update clearing both, then the removal.
    http.clearRequests();
    // The four keys set everything the sheet can show as custom, along with a failed drawing,
    // whose notice is expected as soon as the sheet opens.
    const auto full = patchedFolder(tango, Json{{"artText", "TG"}, {"artHue", 24}, {"artImageUrl", "/art/t.png"}, {"artAi", "failed"}});
    open(screens::customizeFolderArt(*screen, picker, full), QStringLiteral("folderArtSheet"));
    EXPECT_NE(named<QWidget>(QStringLiteral("folderArtAiFailed")), nullptr);
    renderDialog(QStringLiteral("art-ai-failed"));
    click(named(QStringLiteral("folderArtReset")));
    // Resetting is a choice about the picture, so the notice of the failed drawing goes away at
    // once, before anything is saved.
    EXPECT_EQ(named<QWidget>(QStringLiteral("folderArtAiFailed")), nullptr);
    click(named(QStringLiteral("folderArtSave")));
    // The removal is the last call of the plan. Once it has arrived, the update must already be
    // there, which is why the next line checks it without waiting.
    ASSERT_TRUE(drive([&] { return requests("DELETE", "/api/folders/").size() == 1; }));
    ASSERT_EQ(requests("PATCH", "/api/folders/").size(), 1u);
    EXPECT_EQ(body(requests("PATCH", "/api/folders/")[0]).dump(), R"({"artText":null,"artHue":null})");
    EXPECT_TRUE(requests("DELETE", "/api/folders/")[0].path().endsWith("/art-image"));

    // A drawing in progress shows under the preview.
    const auto pending = patchedFolder(tango, Json{{"artAi", "pending"}});
    open(screens::customizeFolderArt(*screen, picker, pending), QStringLiteral("folderArtSheet"));
    EXPECT_NE(named<QWidget>(QStringLiteral("folderArtAiPending")), nullptr);
    renderDialog(QStringLiteral("art-ai-pending"));
    escape();
    ASSERT_TRUE(closed(QStringLiteral("folderArtSheet")));
}

TEST_F(LibraryDialogsTest, TheArtSheetTakesAPictureFromTheRealFileDialog)
{
    screens::LibraryScreen* screen = ready();
    // The directory and the picture in it are deleted when this goes out of scope, so it has to
    // live until the upload is done.
    QTemporaryDir dir;
    const QString picture = dir.filePath(QStringLiteral("cover.png"));
    QImage image(32, 32, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    // The format follows from the suffix, so this writes a real PNG. Without the file the dialog
    // would have nothing to accept.
    ASSERT_TRUE(image.save(picture));

    // The application's own picker is passed here and not the recording one, so the choice goes
    // through a file dialog on screen.
    open(screens::customizeFolderArt(*screen, context.filePicker(), folder(waltz)), QStringLiteral("folderArtSheet"));
    click(named(QStringLiteral("folderArtChoose")));
    ASSERT_TRUE(drive([] { return shownFileDialog() != nullptr; }));
    ASSERT_TRUE(acceptFileDialog(shownFileDialog(), picture));
    ASSERT_TRUE(drive([&] { return named(QStringLiteral("folderArtRemove")) != nullptr; }));
    // The dialog must be gone by the time the picture has reached the sheet, or it would still
    // cover it.
    EXPECT_EQ(shownFileDialog(), nullptr);
    click(named(QStringLiteral("folderArtSave")));
    ASSERT_TRUE(drive([&] { return requests("POST", "/api/folders/").size() == 1; }));
    EXPECT_TRUE(requests("POST", "/api/folders/")[0].path().endsWith("/art-image"));
    ASSERT_TRUE(closed(QStringLiteral("folderArtSheet")));
}

TEST_F(LibraryDialogsTest, TheTreePickerLeavesOutTheMovedSubtreeAndTellsTheTopLevelFromCancel)
{
    screens::LibraryScreen* screen = ready();
    const auto folders = context.library().value()->folders();
    // The outer optional is empty while the picker is open. The inner one is empty after Cancel. A
    // PickResult whose folderId is empty means the top level. Two levels are needed to tell these
    // three apart.
    std::optional<std::optional<screens::PickResult>> result;
    const auto pick = [&](std::optional<std::string> excluding) {
        // Clears the answer of the pick before, so that a later wait for a value can only be met
        // by this one.
        result.reset();
        // The lambda captures nothing and gets all it needs as parameters. It is a coroutine that
        // outlives the lambda object, so captures would dangle, while parameters are kept in its
        // frame. `result` is passed by pointer and must outlive the task.
        startDetached(
            [](screens::LibraryScreen* s, protocol::PtrList<protocol::Folder> f, std::optional<std::string> e,
               std::optional<std::optional<screens::PickResult>>* out) -> QCoro::Task<> {
                *out = co_await screens::showDestinationFolderPicker(s, std::move(f), std::move(e));
            }(screen, folders, std::move(excluding), &result),
            QStringLiteral("picker test"));
        EXPECT_TRUE(drive([&] { return named<QWidget>(QStringLiteral("folderTreePicker")) != nullptr; }));
    };
    // The picker is looked up on each call, as every pick opens a new one. Only visible rows
    // count.
    const auto labels = [&] {
        QStringList out;
        for (auto* row : named<QWidget>(QStringLiteral("folderTreePicker"))->findChildren<screens::ImportTreeRow*>())
            if (row->isVisible())
                out << row->accessibleName();
        return out;
    };
    pick(waltz);
    // The excluded folder is gone together with all below it, so a folder can't be moved into
    // itself or its own subtree.
    EXPECT_EQ(labels(), (QStringList{"Library (top level)", "Tango"}));
    escape();
    ASSERT_TRUE(drive([&] { return result.has_value(); }));
    EXPECT_FALSE(result->has_value()) << "Cancel gives nothing";

    // A deeper folder: "Slow waltz" gets a child; all collapsed at first.
    pick(std::nullopt);
    // "Slow waltz" is not listed because its parent "Waltz" is still collapsed.
    EXPECT_EQ(labels(), (QStringList{"Library (top level)", "Waltz", "Tango"}));
    expectNamedControls(QStringLiteral("folderTreePicker"));
    click(button(QStringLiteral("Expand Waltz")));
    EXPECT_EQ(labels(), (QStringList{"Library (top level)", "Waltz", "Slow waltz", "Tango"}));
    // A folder with children takes two stops, its row and the button that folds it; "Tango" has no
    // children and takes one. The button's name has changed from "Expand" to "Collapse".
    EXPECT_EQ(tabOrder(button(QStringLiteral("Library (top level)")), 6),
              (QStringList{"Library (top level)", "Waltz", "Collapse Waltz", "Slow waltz", "Tango", "Cancel"}));
    renderDialog(QStringLiteral("tree-picker"));
    click(button(QStringLiteral("Library (top level)")));
    ASSERT_TRUE(drive([&] { return result.has_value(); }));
    ASSERT_TRUE(result->has_value());
    EXPECT_EQ((*result)->folderId, std::nullopt) << "the top level, unlike Cancel";

    pick(std::nullopt);
    click(button(QStringLiteral("Tango")));
    ASSERT_TRUE(drive([&] { return result.has_value(); }));
    EXPECT_EQ((*result)->folderId, tango);
}

TEST_F(LibraryDialogsTest, ABulkMoveKeepsTheFailedSongsSelected)
{
    screens::LibraryScreen* screen = ready();
    std::vector<std::string> ids;
    libraries.batch([&] {
        for (const char* title : {"One", "Two", "Three", "Four", "Five"})
            ids.push_back(libraries.addTrack(ada, title));
    });
    // Six is the five new songs and the one the library starts with. The page has to show them
    // before they can be selected.
    ASSERT_TRUE(drive([&] { return screen->viewState() && screen->viewState()->library->tracks().size() == 6; }));
    screen->selection().enter();
    for (const auto& id : ids)
        screen->selection().toggle(id);
    // The failures are queued by path, so they hit "Two" and "Four" in whatever order the songs
    // are sent. They must be in place before the move starts.
    for (const std::string& failing : {ids[1], ids[3]})
        http.queueAnswer("PATCH", QByteArray("/api/tracks/") + QByteArray::fromStdString(failing),
                         PeerHttpAnswer::json(500, R"({"message":"Disk full"})"));
    log::LogCapture log;
    startDetached(screens::bulkMove(*screen), QStringLiteral("bulk move"));
    ASSERT_TRUE(drive([&] { return root.findChild<ui::PickerListView*>(QStringLiteral("pickerList")) != nullptr; }));
    renderDialog(QStringLiteral("move-picker"));
    // Chooses a row by its title through the list's own signal. The list is looked up anew each
    // time, as a choice can change what the picker shows; for the same reason the loop ends right
    // after the signal.
    const auto choose = [&](const QString& title) {
        auto* list = root.findChild<ui::PickerListView*>(QStringLiteral("pickerList"));
        ASSERT_NE(list, nullptr);
        ui::PickerListModel* model = list->pickerModel();
        for (int i = 0; i < model->rowCount(); ++i)
            if (model->index(i).data().toString() == title) {
                emit list->chosen(i);
                settle();
                return;
            }
        // Reached only when no row has the title. Without this a wrong title would show up much
        // later, as a move that never comes.
        FAIL() << title.toStdString();
    };
    bool subtitled = false;
    for (auto* label : root.findChildren<QLabel*>())
        subtitled = subtitled || (label->isVisible() && label->text() == "Pick a destination folder.");
    EXPECT_TRUE(subtitled);
    choose(QStringLiteral("Tango"));
    // The folder opens in the picker; its call-to-action moves there.
    drive([] { return false; }, 2);
    choose(QStringLiteral("Move to Tango"));
    // All five requests are expected, so a song that fails must not stop the ones after it.
    ASSERT_TRUE(drive([&] { return requests("PATCH", "/api/tracks/").size() == 5; }));
    ASSERT_TRUE(drive([&] {
        // Only the start of the line is compared: two of five fail, so three were moved. What
        // follows the dash is left open.
        for (const QString& line : log.withTag(QStringLiteral("[snackbar/error]")))
            if (line.startsWith("[snackbar/error] Moved 3 of 5 songs — "))
                return true;
        return false;
    }));
    EXPECT_TRUE(screen->selection().active());
    // The three moved songs have left the selection, and the failed ones stay in their order, so
    // the same move can be tried again on just those.
    EXPECT_EQ(screen->selection().selectedIds(), (std::vector<std::string>{ids[1], ids[3]}));
}

TEST_F(LibraryDialogsTest, SharingAFolderPresetsItsGrantAndSavesOffAsARemoval)
{
    screens::LibraryScreen* screen = ready();
    open(screens::setFolderShare(*screen, folder(waltz)), QStringLiteral("folderShareDialog"));
    // Save is enabled only after the share settings have loaded, so this waits for the load. The
    // button is tested for null first because it may not be there yet.
    ASSERT_TRUE(drive([&] { return named(QStringLiteral("folderShareSave")) && named(QStringLiteral("folderShareSave"))->isEnabled(); }));
    auto* choice = named<ui::AppSegmentedChoice>(QStringLiteral("folderShareLevel"));
    // There is no grant for this folder, which the choice shows as off.
    EXPECT_EQ(choice->selected(), int(screens::FolderShareLevel::off));
    EXPECT_TRUE(named<QLabel>(QStringLiteral("folderShareNote"))->text().startsWith("Your default is set to \"Don't share\""));
    EXPECT_EQ(named<QWidget>(QStringLiteral("dialogTitle"))->property("text").toString(), "Share \"Waltz\"");
    expectNamedControls(QStringLiteral("folderShareDialog"));
    renderDialog(QStringLiteral("share"));
    click(named(QStringLiteral("folderShareSave")));
    // Off is stored as the absence of a grant, so saving it is a DELETE and not a PUT with some
    // value, even when there was no grant before.
    ASSERT_TRUE(drive([&] { return requests("DELETE", "/api/library/share-settings/folders/").size() == 1; }));

    // "Edit": a grant with write access, which the next opening presets.
    open(screens::setFolderShare(*screen, folder(waltz)), QStringLiteral("folderShareDialog"));
    ASSERT_TRUE(drive([&] { return named(QStringLiteral("folderShareSave")) && named(QStringLiteral("folderShareSave"))->isEnabled(); }));
    click(button(QStringLiteral("Edit")));
    click(named(QStringLiteral("folderShareSave")));
    ASSERT_TRUE(drive([&] { return requests("PUT", "/api/library/share-settings/folders/").size() == 1; }));
    // Write access is a flag on the grant: true for "Edit", false for reading only.
    EXPECT_EQ(body(requests("PUT", "/api/library/share-settings/folders/")[0]).dump(), R"({"write":true})");
    open(screens::setFolderShare(*screen, folder(waltz)), QStringLiteral("folderShareDialog"));
    ASSERT_TRUE(drive([&] { return named(QStringLiteral("folderShareSave")) && named(QStringLiteral("folderShareSave"))->isEnabled(); }));
    // The choice now starts at the level saved before, which shows that the grant was kept and
    // read back.
    EXPECT_EQ(named<ui::AppSegmentedChoice>(QStringLiteral("folderShareLevel"))->selected(), int(screens::FolderShareLevel::write));
    escape();
    ASSERT_TRUE(closed(QStringLiteral("folderShareDialog")));

    // A failed load: its text, Save stays off.
    http.queueAnswer("GET", "/api/library/share-settings", PeerHttpAnswer::json(500, R"({"message":"Down"})"));
    open(screens::setFolderShare(*screen, folder(waltz)), QStringLiteral("folderShareDialog"));
    ASSERT_TRUE(drive([&] { return named<QLabel>(QStringLiteral("folderShareError")) != nullptr; }));
    EXPECT_FALSE(named<QLabel>(QStringLiteral("folderShareError"))->text().isEmpty());
    // With no settings loaded there is no level to choose and nothing to save, so a grant that
    // could not be read can't be overwritten by mistake.
    EXPECT_FALSE(named(QStringLiteral("folderShareSave"))->isEnabled());
    EXPECT_EQ(named<QWidget>(QStringLiteral("folderShareLevel")), nullptr);
    escape();
}

TEST_F(LibraryDialogsTest, ErasingAsksForTheWordAndReturnsToTheTopLevel)
{
    screens::LibraryScreen* screen = ready();
    // The page starts inside a folder so that the return to the top level after erasing can be
    // seen.
    screen->openFolder(waltz, std::nullopt);
    log::LogCapture log;
    open(screens::eraseLibrary(*screen), QStringLiteral("eraseLibraryDialog"));
    // The counts are those of the whole library and not of the open folder.
    EXPECT_EQ(named<QLabel>(QStringLiteral("eraseLibraryBody"))->text(),
              "This will permanently delete 1 song and 3 folders. It cannot be undone.");
    auto* field = named<QLineEdit>(QStringLiteral("eraseLibraryField"));
    auto* confirm = named(QStringLiteral("eraseLibraryConfirm"));
    // Spaces around the word are ignored, but case matters and the word must stand alone.
    for (const auto& [text, ok] : std::vector<std::pair<QString, bool>>{{"erase", false}, {" ERASE ", true}, {"ERASED", false}, {"ERASE", true}}) {
        field->setText(text);
        EXPECT_EQ(confirm->isEnabled(), ok) << text.toStdString();
    }
    expectNamedControls(QStringLiteral("eraseLibraryDialog"));
    renderDialog(QStringLiteral("erase"));
    field->setText(QStringLiteral("erase"));
    // Enter has to keep to the same rule as the disabled button, or it would erase without the
    // word.
    QTest::keyClick(field, Qt::Key_Return);
    settle();
    EXPECT_NE(named<QWidget>(QStringLiteral("eraseLibraryDialog")), nullptr) << "Enter does nothing until the word matches";
    escape();
    ASSERT_TRUE(closed(QStringLiteral("eraseLibraryDialog")));
    drive([] { return false; }, 3);
    EXPECT_TRUE(requests("DELETE", "/api/library").empty());

    open(screens::eraseLibrary(*screen), QStringLiteral("eraseLibraryDialog"));
    named<QLineEdit>(QStringLiteral("eraseLibraryField"))->setText(QStringLiteral("ERASE"));
    click(named(QStringLiteral("eraseLibraryConfirm")));
    ASSERT_TRUE(logged(log, QStringLiteral("[snackbar/info] Erased 1 song and 3 folders.")));
    // The open folder no longer exists after erasing, so the page must not stay in it.
    EXPECT_EQ(screen->folderId(), std::nullopt);
    ASSERT_TRUE(drive([&] { return context.library().value()->folders().empty(); }));

    // Nothing left: a notice, no dialog.
    startDetached(screens::eraseLibrary(*screen), QStringLiteral("erase"));
    // Waiting for the notice makes the next check meaningful: by then the handler has taken its
    // decision, and no dialog has come up.
    ASSERT_TRUE(logged(log, QStringLiteral("[snackbar/info] Library is already empty.")));
    EXPECT_EQ(named<QWidget>(QStringLiteral("eraseLibraryDialog")), nullptr);

    // One of each: the singular words.
    libraries.batch([&] { libraries.addTrack(ada, "Solo", libraries.addFolder(ada, "Only")); });
    // The library was empty, so one song means that the new one has arrived and the counts in the
    // dialog will be right.
    ASSERT_TRUE(drive([&] { return context.library().value()->tracks().size() == 1; }));
    open(screens::eraseLibrary(*screen), QStringLiteral("eraseLibraryDialog"));
    EXPECT_EQ(named<QLabel>(QStringLiteral("eraseLibraryBody"))->text(),
              "This will permanently delete 1 song and 1 folder. It cannot be undone.");
    QLineEdit* word = named<QLineEdit>(QStringLiteral("eraseLibraryField"));
    // Typed and confirmed by Enter this time, where the first erasing used the button.
    QTest::keyClicks(word, QStringLiteral("ERASE"));
    QTest::keyClick(word, Qt::Key_Return);
    // The capture still holds the lines from before, but those name 3 folders, so only this
    // erasing can match.
    ASSERT_TRUE(logged(log, QStringLiteral("[snackbar/info] Erased 1 song and 1 folder.")));
}

TEST_F(LibraryDialogsTest, ErasingDoesNothingWhileAMembersLibraryIsShown)
{
    signIn();
    // The room with Bea comes first, as her library is the one the page is switched to below.
    enterRoomWithBea();
    screens::LibraryScreen* screen = openPage();
    ASSERT_TRUE(drive([&] { return screen->viewState().has_value(); }));
    context.viewedLibraryOwner().set(std::string("bea"));
    // Erasing must not start before the page has really switched, or it would still find the
    // user's own library.
    ASSERT_TRUE(drive([&] { return screen->viewState() && !screen->viewState()->isOwn; }));
    // Started directly and not through open(), which would wait for a dialog and fail when none
    // appears.
    startDetached(screens::eraseLibrary(*screen), QStringLiteral("erase"));
    drive([] { return false; }, 3);
    EXPECT_EQ(named<QWidget>(QStringLiteral("eraseLibraryDialog")), nullptr);
}

TEST_F(LibraryDialogsTest, SortingIntoDancesMovesEachFolderGroupAndTellsPartialFailures)
{
    screens::LibraryScreen* screen = ready();
    std::vector<std::string> ids;
    libraries.batch([&] {
        for (const char* title : {"Moon River (Waltz)", "Por Una Cabeza - Tango", "Kiss from a Rose (Waltz)"})
            ids.push_back(libraries.addTrack(ada, title));
    });
    // Four is the three new songs and the one the library starts with.
    ASSERT_TRUE(drive([&] { return screen->viewState() && screen->viewState()->library->tracks().size() == 4; }));
    const QList<DanceSortSuggestion> suggestions = danceSortSuggestions(*screen->viewState()->library);
    // Only the new titles name a dance, in brackets or after a dash. The plain "Moon River" gives
    // no suggestion.
    ASSERT_EQ(suggestions.size(), 3);
    open(screens::sortIntoDances(*screen, suggestions), QStringLiteral("danceSortSheet"));
    auto ticks = named<QWidget>(QStringLiteral("danceSortSheet"))->findChildren<QCheckBox*>();
    ASSERT_EQ(ticks.size(), 3);
    auto* move = named(QStringLiteral("danceSortMove"));
    // All suggestions start ticked, and the button counts the ticked ones.
    EXPECT_EQ(move->text(), "Move 3 songs");
    expectNamedControls(QStringLiteral("danceSortSheet"));
    renderDialog(QStringLiteral("dance-sort"));
    for (QCheckBox* tick : ticks)
        click(tick);
    // With nothing ticked the button drops its number and is disabled, so an empty move can't be
    // sent.
    EXPECT_EQ(move->text(), "Move");
    EXPECT_FALSE(move->isEnabled());
    click(ticks[1]);
    EXPECT_EQ(move->text(), "Move 1 song");
    EXPECT_TRUE(move->isEnabled());
    // These two clicks tick the remaining songs again, so that all three are moved.
    click(ticks[0]);
    click(ticks[2]);

    // The failing song is the second waltz, in the middle of the sending order, so the tango after
    // it shows whether the move goes on.
    http.queueAnswer("PATCH", QByteArray("/api/tracks/") + QByteArray::fromStdString(ids[2]),
                     PeerHttpAnswer::json(500, R"({"message":"Disk full"})"));
    log::LogCapture log;
    click(move);
    ASSERT_TRUE(drive([&] { return requests("PATCH", "/api/tracks/").size() == 3; }));
    // Two groups: both waltzes first, then the tango.
    std::vector<std::string> order;
    // The path splits at its slashes into an empty part, "api", "tracks" and the id, so the id is
    // section 3.
    for (const PeerHttpRequest& request : requests("PATCH", "/api/tracks/"))
        order.push_back(request.path().section('/', 3, 3).toStdString());
    // The songs go out by folder and not in the order they were added: the third song joins the
    // first in the waltz group, ahead of the tango.
    EXPECT_EQ(order, (std::vector<std::string>{ids[0], ids[2], ids[1]}));
    // One of the three failed, so the notice counts two as moved; only its start is compared.
    ASSERT_TRUE(drive([&] {
        for (const QString& line : log.withTag(QStringLiteral("[snackbar/error]")))
            if (line.startsWith("[snackbar/error] Moved 2 of 3 songs — "))
                return true;
        return false;
    }));
}

} // namespace
} // namespace fc::test
