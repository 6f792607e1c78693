// Files brought into the library on the test peer: desktop drags of temporary files (their URLs,
// as the desktop announces them) onto folder rows and between songs, the placeholders that stand
// until the songs arrive, the pickers behind "Upload files…" and "Import folder…", and the upload
// and busy chips over the browse view.
#include "library_fixture.h"

#include "file_dialogs.h"
#include "peer/fake_audio.h"
#include "recording_file_picker.h"
#include "screens/library/bars/library_toolbar.h"
#include "screens/library/browse/upload_chips.h"
#include "screens/library/library_uploads.h"
#include "screens/home/home_screen.h"
#include "ui/dragdrop/os_drop_widgets.h"
#include "ui/overlays/app_menu.h"
#include "util/log.h"
#include "widget_events.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>
#include <QTemporaryDir>
#include <QToolButton>
#include <QUrl>

namespace fc::test {
namespace {

using namespace std::chrono_literals;
using screens::LibraryBrowseView;

// Plays the desktop and the server around a real library screen. hover, send and dropAt deliver
// drag events built from files in a temporary directory, uploads and part read back what reached
// the peer, songsIn reads the client's own copy of the library, and recordPending keeps the
// short-lived placeholder states that a check after the fact would miss.
class LibraryUploadsTest : public LibraryScreenTest {
protected:
    void SetUp() override
    {
        // Before any screen takes the picker.
        auto owned = std::make_unique<RecordingFilePicker>();
        // The context takes ownership in the next step, so the plain pointer for scripting answers
        // has to be taken before the move.
        picker = owned.get();
        context.setFilePicker(std::move(owned));
        LibraryScreenTest::SetUp();
    }

    // A file of the drop with bytes of its own (the peer takes the same bytes twice as one song).
    QString file(const QString& relative)
    {
        const QString path = dir.filePath(relative);
        QDir().mkpath(QFileInfo(path).path());
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        // The bytes come from the relative path, so two names never count as duplicates and the
        // same name written again gives the same song. The extension plays no part: a "notes.txt"
        // made here holds the same kind of bytes as an mp3. The file is closed, and so flushed,
        // before the caller gets its path.
        out.write(test::fakeAudio(relative.toUtf8() + "-bytes"));
        return path;
    }

    // The URLs keep the order of the paths, and the tests rely on that for the order of uploads
    // and songs. The caller owns the data and must keep it until the last event is sent. A
    // temporary passed as *drag(...) lasts until the end of the whole dropAt statement.
    static std::unique_ptr<QMimeData> drag(const QStringList& paths)
    {
        auto mime = std::make_unique<QMimeData>();
        QList<QUrl> urls;
        for (const QString& path : paths)
            urls << QUrl::fromLocalFile(path);
        mime->setUrls(urls);
        return mime;
    }

    // A point of a row or tile in window coordinates, `down` of the way from its top.
    QPointF pointOn(const QString& title, double down = 0.5)
    {
        LibraryBrowseView* view = browse();
        const int item = itemNamed(title);
        EXPECT_GE(item, 0) << title.toStdString();
        // Scrolling moves the item, so its rectangle is read afterwards.
        view->ensureItemVisible(item);
        const QRectF rect = view->viewportRect(item);
        // 30 % across is left of a tile's middle, so on a grid the point means "before this song"
        // too; on rows `down` decides, with 0.2 above the middle and so before the row. A value
        // over 1 leaves the item: 1.6 is a bit more than half a row below its bottom edge.
        const QPoint at(int(rect.left() + rect.width() * 0.3), int(rect.top() + rect.height() * down));
        return view->viewport()->mapTo(view->window(), at);
    }

    // A desktop drag event at a window position, delivered to the widget under it as the window
    // system does; the application passes it up to the widget that takes drops.
    template <class Event>
    void send(QPointF at, const QMimeData& mime)
    {
        QWidget* window = browse()->window();
        QWidget* under = window->childAt(at.toPoint());
        ASSERT_NE(under, nullptr);
        // Drag enter, drag move and drop events are built from the same arguments, which lets one
        // template serve the three. The position has to be in the coordinates of the receiving
        // widget, hence the mapping from the window.
        Event event(under->mapFrom(window, at.toPoint()), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(under, &event);
    }

    // Qt sends an enter before the first move, and a widget that doesn't accept the enter gets no
    // moves. No leave follows, so the drag stays open until a drop or a leave is sent.
    void hover(QPointF at, const QMimeData& mime)
    {
        send<QDragEnterEvent>(at, mime);
        send<QDragMoveEvent>(at, mime);
    }

    // For tests that only care about the outcome. Those that look at the state between hover and
    // drop, or straight after the drop event, call hover and send themselves.
    void dropAt(QPointF at, const QMimeData& mime)
    {
        hover(at, mime);
        send<QDropEvent>(at, mime);
        settle();
    }

    // The list grows over the whole test, so a second step counts on from the first: two files and
    // then one more make 3, and the newest is at index 2.
    QList<PeerHttpRequest> uploads() const { return http.requestsTo("POST", "/api/upload"); }

    static QString part(const PeerHttpRequest& request, const QString& name)
    {
        // For the "file" part the file name is of interest, not the bytes. A part that wasn't sent
        // reads as an empty string, which is how a test sees that no sortOrder went along.
        for (const PeerMultipartPart& p : request.parts)
            if (p.name == name)
                return name == QLatin1String("file") ? p.fileName.value_or(QString()) : QString::fromUtf8(p.data);
        return {};
    }

    // The songs of a folder of Ada's library, by sort order.
    QStringList songsIn(const std::optional<std::string>& folder)
    {
        // This is what the client has received, so waiting on it waits for the song to arrive and
        // not just for the request to go out. An empty `folder` picks the songs outside folders.
        // Songs of equal order fall back to their titles, since the pairs are sorted as a whole.
        std::vector<std::pair<double, QString>> songs;
        for (const auto& track : context.library().value()->tracks())
            if (track->folderId() == folder)
                songs.emplace_back(track->sortOrder(), QString::fromStdString(track->title()));
        std::sort(songs.begin(), songs.end());
        QStringList titles;
        for (const auto& song : songs)
            titles << song.second;
        return titles;
    }

    // Ada's library page as rows (below 720 wide).
    void openRows()
    {
        signIn();
        // The size is set before the page opens, so it starts out as rows. The check at the end
        // guards the tests that aim by height within a row.
        root.resize(600, 900);
        ASSERT_NE(openPage(), nullptr);
        ASSERT_TRUE(drive([&] { return browse() && showsItem(QStringLiteral("Tango")); }));
        ASSERT_FALSE(browse()->usesGrid());
    }

    // "One" and "Two" (sort orders 1 and 2) in Tango, which is then shown.
    void openTangoWithTwoSongs()
    {
        // The explicit orders make the later arithmetic predictable: a first file dropped between
        // the two gets (1 + 2) / 2 = 1.5. The click waits until both songs are known in that
        // order, and the helper returns once the view shows them, so a test can aim at "Two" right
        // away.
        libraries.batch([&] {
            one = libraries.addTrack(ada, "One", tango);
            two = libraries.addTrack(ada, "Two", tango);
            libraries.patchTrack(ada, one, {{"sortOrder", 1.0}});
            libraries.patchTrack(ada, two, {{"sortOrder", 2.0}});
        });
        ASSERT_TRUE(drive([&] { return songsIn(tango) == QStringList({"One", "Two"}); }));
        clickItem(QStringLiteral("Tango"));
        ASSERT_TRUE(drive([&] { return showsItem(QStringLiteral("Two")); }));
    }

    // Every pending drop the screen's controller holds, in turn: where its placeholders stand and
    // how many remain; (-1, 0) when one ended.
    void recordPending()
    {
        // Call this with the screen open and before the drop to be watched. The screen is the
        // connection's context object, so recording ends with it.
        ui::OsDropController* drops = &screen()->osDrop();
        QObject::connect(drops, &ui::OsDropController::changed, screen(), [this, drops] {
            const auto pending = drops->pending();
            // The signal also comes when the pending drop is unchanged, and those calls add
            // nothing. Nothing is recorded before the first real drop either, because lastPending
            // starts out null; the front entry is therefore a standing placeholder. Holding the
            // last drop by shared_ptr keeps its address from being reused, so comparing pointers
            // is reliable.
            if (pending == lastPending)
                return;
            lastPending = pending;
            if (pending)
                pendingStates.emplace_back(pending->insertIndex() + pending->consumed(), pending->remaining());
            else
                pendingStates.emplace_back(-1, 0);
        });
    }

    // The library screen shown: the pushed page, else the room's Music place.
    screens::LibraryScreen* screen() const
    {
        if (screens::LibraryScreen* pushed = page())
            return pushed;
        return embedded();
    }

    screens::UploadQueueChip* uploadChip() const { return named<screens::UploadQueueChip>(QStringLiteral("libraryUploadChip")); }

    QTemporaryDir dir;
    // Owned by the context. It stays null in a fixture that leaves the context's own picker in
    // place.
    RecordingFilePicker* picker = nullptr;
    std::string one, two;
    std::vector<std::pair<int, int>> pendingStates;
    std::shared_ptr<const ui::OsDropPending> lastPending;
};

TEST_F(LibraryUploadsTest, AFolderRowTakesTheDropAndALockedOneLetsItFallAmongTheSongs)
{
    openRows();
    log::LogCapture log;
    const auto files = drag({file(QStringLiteral("07 - Title.mp3")), file(QStringLiteral("b.mp3"))});
    hover(pointOn(QStringLiteral("Tango")), *files);
    // Checked between hover and drop, because the drop clears the tint again.
    EXPECT_EQ(screen()->folderTargetSignal().value(), tango) << "the hovered folder tints";
    send<QDropEvent>(pointOn(QStringLiteral("Tango")), *files);
    EXPECT_EQ(screen()->folderTargetSignal().value(), std::nullopt);
    // Both conditions are needed: the queue is idle before the drop has been worked through as
    // well, and a request can be seen while its answer is still on the way.
    ASSERT_TRUE(drive([&] { return uploads().size() == 2 && context.uploadQueue().value().idle(); }));
    EXPECT_EQ(part(uploads()[0], "file"), QStringLiteral("Title.mp3")) << "the number leaves the name";
    EXPECT_EQ(part(uploads()[0], "sortOrder").toDouble(), 7) << "and becomes the order";
    EXPECT_EQ(part(uploads()[1], "file"), QStringLiteral("b.mp3"));
    // A name without a leading number sends no order at all, rather than a zero.
    EXPECT_TRUE(part(uploads()[1], "sortOrder").isEmpty());
    for (const auto& request : uploads())
        EXPECT_EQ(part(request, "folderId").toStdString(), tango);
    EXPECT_TRUE(log.lines().contains(QStringLiteral("[snackbar/info] Queued 2 uploads into Tango."))) << log.lines().join("\n").toStdString();
    EXPECT_EQ(screen()->osDrop().pending(), nullptr) << "a drop into a folder has no placeholders";

    // Inside Waltz, "Slow waltz" is locked to Spotify: a drop on its row lands before the first song.
    clickItem(QStringLiteral("Waltz"));
    ASSERT_TRUE(drive([&] { return showsItem(QStringLiteral("Moon River")); }));
    libraries.patchFolder(ada, slowWaltz, {{"lockedSource", "spotify"}});
    // The lock is set on the peer and has to reach the client's copy of the folder first. A hover
    // before that would still meet an unlocked folder and tint it.
    ASSERT_TRUE(drive([&] { return screen()->viewedFolderById(slowWaltz) && screen()->viewedFolderById(slowWaltz)->lockedSource(); }));
    // Started after the first drop, so the states below belong to the second one.
    recordPending();
    const auto more = drag({file(QStringLiteral("c.mp3"))});
    hover(pointOn(QStringLiteral("Slow waltz")), *more);
    // Insert index 0 and no folder: the row refuses the files, and the place falls to the songs of
    // the folder being shown, ahead of its first.
    EXPECT_EQ(screen()->osDrop().hover(), (ui::OsDropHover{0, std::nullopt}));
    EXPECT_EQ(screen()->folderTargetSignal().value(), std::nullopt);
    send<QDropEvent>(pointOn(QStringLiteral("Slow waltz")), *more);
    ASSERT_TRUE(drive([&] { return uploads().size() == 3 && songsIn(waltz).size() == 2; }));
    EXPECT_EQ(part(uploads()[2], "folderId").toStdString(), waltz);
    EXPECT_EQ(songsIn(waltz), QStringList({"c.mp3", "Moon River"}));
    ASSERT_FALSE(pendingStates.empty());
    EXPECT_EQ(pendingStates.front(), std::make_pair(0, 1)) << "one placeholder before Moon River";
    EXPECT_EQ(pendingStates.back(), std::make_pair(-1, 0)) << "gone once the song arrived";
}

TEST_F(LibraryUploadsTest, FilesBetweenTwoSongsKeepTheirOrderThereAndTheirPlaceholdersGoAsTheyArrive)
{
    openRows();
    openTangoWithTwoSongs();
    recordPending();
    const auto files = drag({file(QStringLiteral("a.mp3")), file(QStringLiteral("b.mp3")), file(QStringLiteral("c.mp3"))});
    // The upper part of "Two": between the songs of orders 1 and 2.
    hover(pointOn(QStringLiteral("Two"), 0.2), *files);
    // 0.2 of the way down "Two" is above its middle, so the files go before it, at index 1 after
    // "One".
    EXPECT_EQ(screen()->osDrop().hover().insertIndex, 1);
    ASSERT_TRUE(browse()->dropGapRect().has_value()) << "the gap opens while hovering";
    // The gap ends exactly where "Two" begins. Both rectangles are read while the hover lasts, so
    // the row's shifted position is the one compared.
    EXPECT_EQ(browse()->dropGapRect()->bottom(), browse()->viewportRect(itemNamed(QStringLiteral("Two"))).top());
    send<QDropEvent>(pointOn(QStringLiteral("Two"), 0.2), *files);
    // The songs and the placeholders are waited for together, since a placeholder goes only when
    // its song has come back to the client.
    ASSERT_TRUE(drive([&] { return songsIn(tango).size() == 5 && !screen()->osDrop().pending(); }));
    ASSERT_EQ(uploads().size(), 3);
    // Each file takes the middle between the one before it and "Two": (1 + 2) / 2 = 1.5, (1.5 + 2)
    // / 2 = 1.75, (1.75 + 2) / 2 = 1.875. That keeps the files in drag order and all of them below
    // 2.
    const double orders[] = {1.5, 1.75, 1.875};
    for (int i = 0; i < 3; ++i)
        EXPECT_DOUBLE_EQ(part(uploads()[i], "sortOrder").toDouble(), orders[i]) << i;
    EXPECT_EQ(songsIn(tango), QStringList({"One", "a.mp3", "b.mp3", "c.mp3", "Two"}));
    // The placeholders stood at the drop index, and each arrival moved them one on.
    ASSERT_GE(pendingStates.size(), 2u);
    // The full sequence would be (1, 3), (2, 2), (3, 1), (-1, 0), but arrivals may come in
    // together and skip a step. So the start and the end are fixed, and the entries between them
    // are only held to the rule that position and remaining count move in step.
    EXPECT_EQ(pendingStates.front(), std::make_pair(1, 3));
    for (const auto& [at, remaining] : pendingStates) {
        if (at >= 0) {
            EXPECT_EQ(at, 1 + 3 - remaining);
        }
    }
    EXPECT_EQ(pendingStates.back(), std::make_pair(-1, 0));
}

TEST_F(LibraryUploadsTest, ADroppedFolderTreeIsMadeAgainEvenBesideAFolderOfTheSameName)
{
    openRows();
    QDir(dir.path()).mkpath(QStringLiteral("Tango/Slow"));
    // Three files of which two may go up: the text file is left out by its extension, and the
    // number in front of "Cumparsita" leaves the name.
    file(QStringLiteral("Tango/01 - Cumparsita.mp3"));
    file(QStringLiteral("Tango/Slow/Milonga.flac"));
    file(QStringLiteral("Tango/notes.txt"));
    const auto files = drag({dir.filePath(QStringLiteral("Tango"))});
    dropAt(pointOn(QStringLiteral("Tango"), 1.6), *files); // below the last folder row, among no songs
    ASSERT_TRUE(drive([&] { return uploads().size() == 2; }));
    const QList<PeerHttpRequest> made = http.requestsTo("POST", "/api/folders");
    // One request per folder in the tree, the parent first, because "Slow" needs the id the server
    // gave the new "Tango".
    ASSERT_EQ(made.size(), 2);
    const QJsonObject first = QJsonDocument::fromJson(made[0].body).object();
    const QJsonObject second = QJsonDocument::fromJson(made[1].body).object();
    EXPECT_EQ(first.value("name").toString(), QStringLiteral("Tango"));
    // This asks for an explicit JSON null, the top level. A missing key would read as undefined
    // and fail here.
    EXPECT_TRUE(first.value("parentId").isNull());
    EXPECT_EQ(second.value("name").toString(), QStringLiteral("Slow"));
    EXPECT_FALSE(second.value("parentId").toString().isEmpty());
    EXPECT_NE(second.value("parentId").toString().toStdString(), tango) << "inside the new Tango, not the old";
    // Each file in the folder of its path, named without its number.
    QStringList names;
    for (const auto& request : uploads()) {
        names << part(request, "file");
        // The parent of "Slow" is the new "Tango", and its id is known to the test only through
        // that second request. "Cumparsita" lies directly in it; "Milonga" must be somewhere else,
        // in "Slow".
        if (part(request, "file") == QLatin1String("Cumparsita.mp3"))
            EXPECT_EQ(part(request, "folderId"), second.value("parentId").toString());
        else
            EXPECT_NE(part(request, "folderId"), second.value("parentId").toString());
    }
    // Sorted because the test makes no claim about which of the two goes first.
    names.sort();
    EXPECT_EQ(names, QStringList({"Cumparsita.mp3", "Milonga.flac"}));
    EXPECT_EQ(screen()->osDrop().pending(), nullptr) << "files inside dropped folders have no placeholders";
}

TEST_F(LibraryUploadsTest, ADropWithoutAudioQueuesNothingAndLeavesNoPlaceholder)
{
    openRows();
    openTangoWithTwoSongs();
    log::LogCapture log;
    // Both files hold audio bytes under a text name, so it is the extension that keeps them out.
    const auto texts = drag({file(QStringLiteral("notes.txt")), file(QStringLiteral("cover.txt"))});
    dropAt(pointOn(QStringLiteral("Two"), 0.2), *texts);
    // The notice marks the point where the drop has been worked through. Without that wait the
    // checks for "nothing happened" would pass simply by being early.
    ASSERT_TRUE(drive([&] { return log.lines().contains(QStringLiteral("[snackbar/info] No audio files in the drop — nothing to upload.")); }));
    EXPECT_TRUE(uploads().isEmpty());
    EXPECT_EQ(screen()->osDrop().pending(), nullptr);
    EXPECT_EQ(context.uploadQueue().value().total, 0);
}

TEST_F(LibraryUploadsTest, AReadOnlyLibraryTakesNoDrop)
{
    signIn();
    enterRoomWithBea();
    root.resize(600, 900);
    ASSERT_NE(openPage(), nullptr);
    context.viewedLibraryOwner().set(std::string("bea"));
    ASSERT_TRUE(drive([&] { return showsItem(QStringLiteral("Bea's rumba")); }));
    // The precondition of the whole test: with write access the same drag would hover and upload.
    ASSERT_FALSE(screen()->canWrite());
    // The drag is swallowed without a hover, a tint or an upload.
    const auto audio = drag({file(QStringLiteral("rumba.mp3"))});
    hover(pointOn(QStringLiteral("Bea's rumba")), *audio);
    EXPECT_TRUE(screen()->osDrop().hover().isEmpty());
    EXPECT_EQ(screen()->folderTargetSignal().value(), std::nullopt);
    send<QDropEvent>(pointOn(QStringLiteral("Bea's rumba")), *audio);
    // Nothing is expected, so there is no condition to wait for. The wait is given one that never
    // holds, and an upload started by mistake gets time to show.
    drive([] { return false; }, 5);
    EXPECT_TRUE(uploads().isEmpty());
    EXPECT_EQ(screen()->osDrop().pending(), nullptr);
}

TEST_F(LibraryUploadsTest, AFailedUploadTurnsTheChipIntoItsErrorLookWithARetryAndIdlePlaceholdersGoTwoSecondsLater)
{
    openRows();
    openTangoWithTwoSongs();
    recordPending();
    // Two failures for one file, because the queue tries it a second time by itself before
    // counting it as failed. Both answers are then used up, and the Retry further down meets a
    // peer that accepts the file.
    for (int i = 0; i < 2; ++i)
        libraries.scriptUpload(QStringLiteral("a.mp3"), PeerHttpAnswer::json(500, R"({"error":"disk full"})"));
    QStringList chipTexts;
    // "Uploading…" stands only while a request is running and is gone once the queue is idle, so
    // the chip's text is collected at each change of the queue.
    QObject::connect(&context.uploadQueue(), &StateHolder::changed, page(), [&] {
        if (auto* chip = screen()->findChild<screens::UploadQueueChip*>())
            chipTexts << chip->view().text;
    });
    const auto files = drag({file(QStringLiteral("a.mp3"))});
    dropAt(pointOn(QStringLiteral("Two"), 0.2), *files);
    // Idle alone would already be true before the upload starts; the failed count tells the two
    // apart.
    ASSERT_TRUE(drive([&] { return context.uploadQueue().value().idle() && context.uploadQueue().value().failed == 1; }));
    screens::UploadQueueChip* chip = uploadChip();
    ASSERT_NE(chip, nullptr);
    EXPECT_EQ(chip->view().look, screens::UploadChipLook::error);
    EXPECT_TRUE(chip->view().text.startsWith(QStringLiteral("Failed to upload a.mp3: "))) << chip->view().text.toStdString();
    // Named after its text; both buttons named and reachable by Tab.
    EXPECT_EQ(chip->accessibleName(), chip->view().text);
    for (QToolButton* button : {chip->retryButton(), chip->dismissButton()}) {
        EXPECT_TRUE(button->isVisible());
        EXPECT_TRUE(button->focusPolicy() & Qt::TabFocus);
    }
    EXPECT_EQ(chip->retryButton()->accessibleName(), QStringLiteral("Retry failed uploads"));
    EXPECT_EQ(chip->dismissButton()->accessibleName(), QStringLiteral("Dismiss"));

    // The placeholder of the failed file stays 2 s after the queue went idle, then goes.
    ASSERT_NE(screen()->osDrop().pending(), nullptr);
    // 1900 ms is short of the two seconds and the 200 ms after it bring the total to 2100, just
    // past them. The clock is the test's own, and settle lets what has fallen due take effect.
    time.advance(1900ms);
    settle();
    EXPECT_NE(screen()->osDrop().pending(), nullptr);
    time.advance(200ms);
    settle();
    EXPECT_EQ(screen()->osDrop().pending(), nullptr);

    // Retry: the chip uploads the file again, and then counts it.
    chipTexts.clear();
    click(chip->retryButton());
    ASSERT_TRUE(drive([&] { return context.uploadQueue().value().idle() && context.uploadQueue().value().completed == 1; }));
    // "1 / 1" shows that a retry takes the failure back out of the counts: with the old failure
    // still counted the number would be 0 + 1 + 1 = 2, and a file added anew would raise the total
    // to 2.
    EXPECT_TRUE(chipTexts.contains(QStringLiteral("Uploading 1 / 1 · a.mp3"))) << chipTexts.join(" | ").toStdString();
    EXPECT_EQ(chip->view().text, QStringLiteral("Uploaded 1 of 1"));
    EXPECT_EQ(chip->view().look, screens::UploadChipLook::surface);
    EXPECT_FALSE(chip->retryButton()->isVisible());
    click(chip->dismissButton());
    EXPECT_FALSE(chip->isVisible());

    // Three more, one of them the same bytes as a song already there.
    const QString again = dir.filePath(QStringLiteral("again.mp3"));
    // Copied rather than made with file(), which would give it bytes of its own. The peer has had
    // these bytes since the retry succeeded, so it answers with the song it already holds.
    QFile::copy(dir.filePath(QStringLiteral("a.mp3")), again);
    const auto three = drag({file(QStringLiteral("d.mp3")), file(QStringLiteral("e.mp3")), again});
    dropAt(pointOn(QStringLiteral("Two"), 0.2), *three);
    // The count is 3 and not 4: after the dismissal the next drop starts counting afresh.
    ASSERT_TRUE(drive([&] { return context.uploadQueue().value().idle() && context.uploadQueue().value().completed == 3; }));
    // The duplicate counts as uploaded and is mentioned a second time behind the dot.
    EXPECT_EQ(chip->view().text, QStringLiteral("Uploaded 3 of 3 · 1 already in library"));
    // The duplicate never arrives as a new song: its placeholder goes with the idle clear.
    time.advance(2100ms);
    settle();
    EXPECT_EQ(screen()->osDrop().pending(), nullptr);
}

TEST_F(LibraryUploadsTest, ANewerDropKeepsItsPlaceholdersWhenTheOlderDropsIdleClearFalls)
{
    openRows();
    openTangoWithTwoSongs();
    // Two failures again, one for each attempt the queue makes on its own.
    libraries.scriptUpload(QStringLiteral("a.mp3"), PeerHttpAnswer::json(500, R"({"error":"disk full"})"));
    libraries.scriptUpload(QStringLiteral("a.mp3"), PeerHttpAnswer::json(500, R"({"error":"disk full"})"));
    dropAt(pointOn(QStringLiteral("Two"), 0.2), *drag({file(QStringLiteral("a.mp3"))}));
    ASSERT_TRUE(drive([&] { return context.uploadQueue().value().idle() && context.uploadQueue().value().failed == 1; }));
    // Each drop gets a number of its own, and this one identifies the drop whose clean-up is now
    // waiting for its two seconds.
    const int older = screen()->osDrop().generation();
    // The next file never finishes: its drop is still pending when the older clean-up falls due.
    PeerHttpAnswer hang;
    hang.hang = true;
    libraries.scriptUpload(QStringLiteral("b.mp3"), hang);
    dropAt(pointOn(QStringLiteral("Two"), 0.2), *drag({file(QStringLiteral("b.mp3"))}));
    // The second drop has to be pending and its upload running before the clock moves, or the
    // older clean-up would find nothing it could wrongly remove.
    ASSERT_TRUE(drive([&] { return screen()->osDrop().generation() == older + 1 && !context.uploadQueue().value().idle(); }));
    // Past the moment when the first drop's clean-up is due. It must end its own generation and no
    // other; one that cleared whatever is pending would take away the placeholder of a file still
    // uploading.
    time.advance(2100ms);
    settle();
    ASSERT_NE(screen()->osDrop().pending(), nullptr);
    // The placeholder carries the file's name without its extension.
    EXPECT_EQ(screen()->osDrop().pending()->items().front().name, QStringLiteral("b"));
}

TEST_F(LibraryUploadsTest, WhenTheDroppedFoldersCannotBeMadeNothingIsQueuedAndNoPlaceholderStays)
{
    openRows();
    openTangoWithTwoSongs();
    QDir(dir.path()).mkpath(QStringLiteral("Vals"));
    file(QStringLiteral("Vals/x.mp3"));
    // The folder request is the first step of this drop, and its failure has to stop what follows.
    http.queueAnswer("POST", "/api/folders", PeerHttpAnswer::json(500, R"({"error":"no space"})"));
    const auto files = drag({file(QStringLiteral("a.mp3")), dir.filePath(QStringLiteral("Vals"))});
    recordPending();
    dropAt(pointOn(QStringLiteral("Two"), 0.2), *files);
    ASSERT_TRUE(drive([&] { return screen()->actions().status().value().error.has_value(); }));
    settle();
    EXPECT_NE(browse()->banner(), nullptr);
    EXPECT_TRUE(browse()->banner()->isVisible()) << "the status error shows";
    ASSERT_FALSE(pendingStates.empty());
    // Two audio files were dropped but one placeholder stood: "x.mp3" lies inside a dropped
    // folder, and such files get none.
    EXPECT_EQ(pendingStates.front(), std::make_pair(1, 1)) << "the file's placeholder stood";
    EXPECT_EQ(screen()->osDrop().pending(), nullptr) << "and went with the failure";
    // Not even the loose "a.mp3" was queued, although it needs no new folder. The drop is all or
    // nothing up to this point.
    EXPECT_EQ(context.uploadQueue().value().total, 0);
    EXPECT_TRUE(uploads().isEmpty());
}

TEST_F(LibraryUploadsTest, ThePickersQueueFilesAndAFolderIntoTheFolderShown)
{
    openRows();
    openTangoWithTwoSongs();
    log::LogCapture log;
    // The answer has to be in place before the action asks for it. Braces are evaluated from left
    // to right, so file() has written the file by the time the reader for it is made.
    picker->answerFiles(QList<DropItem>{{file(QStringLiteral("p.mp3")), QStringLiteral("p.mp3"), fileByteReader(dir.filePath(QStringLiteral("p.mp3")))}});
    screens::runToolbarAction(*page(), screens::LibraryToolbarActionId::uploadFiles);
    ASSERT_TRUE(drive([&] { return uploads().size() == 1; }));
    ASSERT_EQ(picker->requests().size(), 1);
    EXPECT_TRUE(picker->requests()[0].allowMultiple);
    EXPECT_TRUE(picker->requests()[0].extensions.contains(QStringLiteral("mp3")));
    EXPECT_EQ(part(uploads()[0], "folderId").toStdString(), tango);
    // No folder in the text, though the file goes into "Tango": the notice names a folder only
    // when it isn't the one on screen.
    EXPECT_TRUE(log.lines().contains(QStringLiteral("[snackbar/info] Queued 1 upload.")));

    QDir(dir.path()).mkpath(QStringLiteral("Album/CD2"));
    file(QStringLiteral("Album/CD2/q.mp3"));
    picker->answerDirectory(dir.filePath(QStringLiteral("Album")));
    screens::runToolbarAction(*page(), screens::LibraryToolbarActionId::importFolder);
    // By the time the second upload is seen, the folders it goes into have been made, so the list
    // read next is complete.
    ASSERT_TRUE(drive([&] { return uploads().size() == 2; }));
    const QList<PeerHttpRequest> made = http.requestsTo("POST", "/api/folders");
    ASSERT_EQ(made.size(), 2);
    EXPECT_EQ(QJsonDocument::fromJson(made[0].body).object().value("name").toString(), QStringLiteral("Album"));
    // "Album" is made inside the folder shown, not at the top level, and "CD2" accounts for the
    // second request.
    EXPECT_EQ(QJsonDocument::fromJson(made[0].body).object().value("parentId").toString().toStdString(), tango);

    // A folder without audio: the notice, nothing queued.
    QDir(dir.path()).mkpath(QStringLiteral("Scans"));
    file(QStringLiteral("Scans/cover.jpg"));
    picker->answerDirectory(dir.filePath(QStringLiteral("Scans")));
    screens::runToolbarAction(*page(), screens::LibraryToolbarActionId::importFolder);
    ASSERT_TRUE(drive([&] { return log.lines().contains(QStringLiteral("[snackbar/info] No audio files in that folder — nothing to upload.")); }));
    // Still the two from before, since the list covers the whole test.
    EXPECT_EQ(uploads().size(), 2);
}

TEST_F(LibraryUploadsTest, TheBusyChipShowsAnOperationsProgress)
{
    openRows();
    // A lock and a playlist together make the folder one that can be synced.
    libraries.patchFolder(ada, tango, {{"lockedSource", "spotify"}, {"lockedPlaylistId", "pl-1"}});
    ASSERT_TRUE(drive([&] { return screen()->viewedFolderById(tango) && screen()->viewedFolderById(tango)->lockedSource(); }));
    PeerHttpAnswer hang;
    // Without an answer the sync stays busy, which keeps the chip up for as long as the test looks
    // at it.
    hang.hang = true;
    http.queueAnswer("POST", QByteArray("/api/folders/") + QByteArray::fromStdString(tango) + "/sync", hang);
    // Started without waiting for its end, because with a hanging request it would not come.
    startDetached(screen()->syncFolder(screen()->viewedFolderById(tango)), QStringLiteral("sync"));
    auto* chip = screen()->findChild<screens::LibraryBusyChip*>();
    // The chip exists before it is needed and is merely hidden, so it can be found first and its
    // showing waited for afterwards.
    ASSERT_NE(chip, nullptr);
    ASSERT_TRUE(drive([&] { return chip->isVisible(); }));
    ASSERT_TRUE(screen()->actions().status().value().progress.has_value());
    // Compared with the status instead of a fixed text, so the wording may change without touching
    // this test. The check above makes sure there is a text to read.
    EXPECT_EQ(chip->view().text, *screen()->actions().status().value().progress);
    EXPECT_EQ(chip->accessibleName(), chip->view().text);
}

TEST_F(LibraryUploadsTest, InHerRoomsMusicTwoDroppedSongsLandBetweenTwoAndAPickedOneJoinsThem)
{
    signIn();
    context.connection().createRoom("Friday");
    ASSERT_TRUE(drive([&] { return context.room().value() && named(QStringLiteral("roomNav-Music")); }));
    root.resize(1280, 800);
    click(named(QStringLiteral("roomNav-Music")));
    // No library page is pushed here. screen() therefore falls back to the one embedded in the
    // room, and the helpers work on that without change.
    ASSERT_TRUE(drive([&] { return embedded() != nullptr && showsItem(QStringLiteral("Tango")); }));
    openTangoWithTwoSongs();
    recordPending();
    const auto files = drag({file(QStringLiteral("Volver.mp3")), file(QStringLiteral("Poema.mp3"))});
    dropAt(pointOn(QStringLiteral("Two"), 0.2), *files);
    ASSERT_TRUE(drive([&] { return songsIn(tango).size() == 4 && !screen()->osDrop().pending(); }));
    EXPECT_EQ(pendingStates.front(), std::make_pair(1, 2)) << "two placeholders between the songs";
    // Drag order, not alphabetical: "Volver" was first in the drag and gets 1.5, "Poema" follows
    // with 1.75.
    EXPECT_EQ(songsIn(tango), QStringList({"One", "Volver.mp3", "Poema.mp3", "Two"}));
    ASSERT_TRUE(drive([&] { return showsItem(QStringLiteral("Poema.mp3")); }));
    // The same order in the view itself, not just in the client's data.
    EXPECT_LT(itemNamed(QStringLiteral("Volver.mp3")), itemNamed(QStringLiteral("Two")));
    ASSERT_NE(uploadChip(), nullptr);
    EXPECT_EQ(uploadChip()->view().text, QStringLiteral("Uploaded 2 of 2"));
    render(QStringLiteral("journey-dropped"));

    // "Upload files…" with a third.
    picker->answerFiles(QList<DropItem>{{file(QStringLiteral("Milonga.mp3")), QStringLiteral("Milonga.mp3"),
                                         fileByteReader(dir.filePath(QStringLiteral("Milonga.mp3")))}});
    // Run on screen(), since page() has nothing to give in a room.
    screens::runToolbarAction(*screen(), screens::LibraryToolbarActionId::uploadFiles);
    ASSERT_TRUE(drive([&] { return songsIn(tango).size() == 5 && context.uploadQueue().value().idle(); }));
    // The chip was not dismissed in between, so the picked file adds to the running count: 2 + 1 =
    // 3.
    EXPECT_EQ(uploadChip()->view().text, QStringLiteral("Uploaded 3 of 3"));
}

TEST_F(LibraryUploadsTest, RendersTheHoverGapAndThePendingRowsWithBothChips)
{
    signIn();
    ASSERT_NE(openPage(), nullptr);
    ASSERT_TRUE(drive([&] { return browse() && showsItem(QStringLiteral("Tango")); }));
    openTangoWithTwoSongs();
    // Mid-hover: five files between the two songs, three rows and "+2 more".
    QStringList five;
    for (const char* name : {"Volver.mp3", "Poema.mp3", "Nostalgias.mp3", "Gallo ciego.mp3", "Milonguero viejo.mp3"})
        five << file(QString::fromLatin1(name));
    const auto files = drag(five);
    // The point is worked out anew at each size, as the layout changes with the width. The first
    // size is narrow enough for rows.
    for (const QSize size : {QSize(390, 844), QSize(800, 1000), QSize(1280, 800), QSize(1600, 1000)}) {
        root.resize(size);
        drive([] { return false; }, 2);
        hover(pointOn(QStringLiteral("Two"), 0.2), *files);
        drive([] { return false; }, 2);
        // The same place between the two songs whatever the layout.
        EXPECT_EQ(screen()->osDrop().hover().insertIndex, 1) << size.width();
        QDir().mkpath(outputDir());
        root.grab().save(QDir(outputDir()).filePath(QStringLiteral("library-drop-hover-%1x%2.png").arg(size.width()).arg(size.height())));
        // Ends the drag without a drop, so the next size starts with a fresh enter. A leave event
        // has no position to find a widget by and goes straight to the region that takes the
        // drops.
        QDragLeaveEvent leave;
        QApplication::sendEvent(screen()->uploads().region(), &leave);
    }
    // Dropped: the first upload hangs, so the placeholders stand and the chip counts; a sync keeps
    // the busy chip up.
    PeerHttpAnswer hang;
    hang.hang = true;
    // The first file of the five hangs, and the queue uploads one at a time, so the other four
    // wait behind it and the placeholders stay for the picture.
    libraries.scriptUpload(QStringLiteral("Volver.mp3"), hang);
    root.resize(1280, 800);
    drive([] { return false; }, 2);
    dropAt(pointOn(QStringLiteral("Two"), 0.2), *files);
    ASSERT_TRUE(drive([&] { return screen()->osDrop().pending() && !context.uploadQueue().value().idle(); }));
    libraries.patchFolder(ada, waltz, {{"lockedSource", "spotify"}, {"lockedPlaylistId", "pl-1"}});
    ASSERT_TRUE(drive([&] { return screen()->viewedFolderById(waltz) && screen()->viewedFolderById(waltz)->lockedSource(); }));
    // The same hanging answer serves for the sync, so both chips are up together when the picture
    // is taken.
    http.queueAnswer("POST", QByteArray("/api/folders/") + QByteArray::fromStdString(waltz) + "/sync", hang);
    startDetached(screen()->syncFolder(screen()->viewedFolderById(waltz)), QStringLiteral("sync"));
    ASSERT_TRUE(drive([&] { return screen()->busy(); }));
    render(QStringLiteral("drop-pending"));
}

// The same pickers with the real file dialog in place of the double: what the user picks there,
// as a user picks it (the path typed, Open pressed), reaches the server.
class LibraryFileDialogTest : public LibraryUploadsTest {
protected:
    // Calls the library fixture directly and passes over the setup in between, which would install
    // the double. `picker` is therefore null in these tests; the dialog helpers take its place.
    void SetUp() override { LibraryScreenTest::SetUp(); } // the context's own picker

    // Presses "Add music" and chooses `label` in its menu with the mouse.
    void chooseAdd(const QString& label)
    {
        click(visibleButton(&root, QStringLiteral("Add music")));
        // More than one menu list can exist under the root, so the hidden ones are passed over.
        for (ui::AppMenuList* menu : root.findChildren<ui::AppMenuList*>()) {
            if (!menu->isVisible())
                continue;
            for (ui::AppMenuEntry* entry : menu->entries())
                if (entry->item().label == label) {
                    // A real mouse click on the entry, so the way from menu to dialog is tested
                    // too. The return follows at once because the click may close the menu these
                    // loops are walking through.
                    QTest::mouseClick(entry, Qt::LeftButton);
                    settle();
                    return;
                }
        }
        // Marks the test as failed but doesn't stop it; the caller then finds no dialog.
        ADD_FAILURE() << "no menu entry " << label.toStdString();
    }

    QFileDialog* dialogShown()
    {
        // The dialog opens some time after the click, so it is waited for. The result is null if
        // none came up.
        drive([] { return shownFileDialog() != nullptr; });
        return shownFileDialog();
    }
};

TEST_F(LibraryFileDialogTest, UploadFilesAndImportFolderPutWhatWasPickedInTheFolderShown)
{
    openRows();
    openTangoWithTwoSongs();
    chooseAdd(QStringLiteral("Upload files…"));
    QFileDialog* dialog = dialogShown();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Upload files"));
    // The file is written before the dialog is given its path, so the path typed there exists.
    ASSERT_TRUE(acceptFileDialog(dialog, file(QStringLiteral("p.mp3"))));
    ASSERT_TRUE(drive([&] { return uploads().size() == 1; }));
    EXPECT_EQ(part(uploads()[0], "file"), QStringLiteral("p.mp3"));
    EXPECT_EQ(part(uploads()[0], "folderId").toStdString(), tango);
    // The first song has to arrive before the second pick, so the two steps don't run into each
    // other.
    ASSERT_TRUE(drive([&] { return songsIn(tango).size() == 3; }));
    EXPECT_EQ(shownFileDialog(), nullptr);

    file(QStringLiteral("Album/q.mp3"));
    chooseAdd(QStringLiteral("Import folder…"));
    ASSERT_TRUE(acceptFileDialog(dialogShown(), dir.filePath(QStringLiteral("Album"))));
    ASSERT_TRUE(drive([&] { return uploads().size() == 2; }));
    EXPECT_EQ(part(uploads()[1], "file"), QStringLiteral("q.mp3"));
    // "Album" has no folders inside, so a single request makes it.
    EXPECT_EQ(http.requestsTo("POST", "/api/folders").size(), 1);
}

TEST_F(LibraryFileDialogTest, AnEmptyFoldersUploadButtonTakesThePickAndACancelledPickLeavesNothingBehind)
{
    openRows();
    clickItem(QStringLiteral("Tango"));
    // The button stands in the folder's empty view, so it can be clicked only once that view is
    // showing.
    ASSERT_TRUE(drive([&] { return visibleButton(&root, QStringLiteral("Upload files")) != nullptr; }));

    // Cancelled: nothing sent, nothing waiting; the button opens a new dialog.
    click(visibleButton(&root, QStringLiteral("Upload files")));
    // Cancelling has to end the pick cleanly. A pick left waiting could hold up the second click
    // below, which is why the same button is used again.
    ASSERT_TRUE(cancelFileDialog(dialogShown()));
    settle();
    EXPECT_EQ(shownFileDialog(), nullptr);
    EXPECT_TRUE(uploads().isEmpty());
    EXPECT_EQ(context.uploadQueue().value().total, 0);

    click(visibleButton(&root, QStringLiteral("Upload files")));
    // The second dialog takes a file as usual, and the upload goes into the folder shown.
    ASSERT_TRUE(acceptFileDialog(dialogShown(), file(QStringLiteral("first.mp3"))));
    ASSERT_TRUE(drive([&] { return uploads().size() == 1; }));
    EXPECT_EQ(part(uploads()[0], "folderId").toStdString(), tango);
}

} // namespace
} // namespace fc::test
