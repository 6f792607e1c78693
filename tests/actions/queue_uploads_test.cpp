// Queue uploads against the test peer: dropped files go one at a time into the room's queue at
// consecutive positions from the drop position (a failed file leaves no gap), picked files are
// appended, and a drop that cannot be read says why.
#include "actions/queue_actions.h"

#include "l10n/app_localizations.h"
#include "peer/fake_audio.h"
#include "peer/http/http_server.h"
#include "peer/http/queue_uploads.h"
#include "services/task_probe.h"
#include "session/connection_fixture.h"
#include "state/server_url_notifier.h"
#include "state/viewed_library_owner.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace fc {
namespace queue_uploads_test { // a batched build compiles this file with others
namespace {

using test::PeerHttpAnswer;
using Text = l10n::AppLocalizations;

// The parameter is taken by value so the bytes live in the coroutine frame, after the caller's
// temporary is gone.
QCoro::Task<QByteArray> bytesOf(QByteArray bytes)
{
    co_return bytes;
}

QCoro::Task<QByteArray> unreadable()
{
    throw std::runtime_error("The picked file is gone.");
    // Never reached, but a co_return in the body is what makes this function a coroutine. Without
    // it the exception would leave the call itself instead of being kept in the task and rethrown
    // to whoever awaits it.
    co_return QByteArray();
}

// Lists nothing: every folder fails as one without permission would.
class RefusingLister final : public DirectoryLister {
public:
    // True for every path, so a dropped item counts as a folder whatever is on disk.
    bool isDirectory(const QString&) const override { return true; }
    QCoro::Task<QList<Entry>> list(QString path) const override
    {
        throw DirectoryListingError(path, QStringLiteral("Permission denied"));
        // Unreachable as well; it keeps list() a coroutine, so the error arrives through the
        // awaited task.
        co_return QList<Entry>();
    }
};

// What one queue upload carried.
struct SentUpload {
    QString name;
    // The position as the text that was sent; nullopt when the request had no such part, which is
    // how an append looks.
    std::optional<QString> insertAt;

    friend bool operator==(const SentUpload&, const SentUpload&) = default;
    // Lets a failed comparison print readable entries, such as "A.mp3 at 3", or "D.mp3 at -" for
    // an append.
    friend std::ostream& operator<<(std::ostream& out, const SentUpload& u)
    {
        return out << u.name.toStdString() << " at " << u.insertAt.value_or("-").toStdString();
    }
};

// Uploads go out over HTTP to one peer server, which puts them into the peer's rooms; the changed
// queue then comes back over the room connection. A finished upload task therefore doesn't mean
// the client's room already shows the song, and tests wait for the queue separately.
class QueueUploadsTest : public test::ConnectionTest {
protected:
    void SetUp() override
    {
        ConnectionTest::SetUp();
        ASSERT_TRUE(http.listen());
        // Must follow listen(), because the port is put into the address that the uploads are sent
        // to.
        restUrl.update(QStringLiteral("ws://127.0.0.1:%1/ws").arg(http.port()));
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(enterRoomWithQueue());
        // Five items: song-a .. song-e.
        const std::string roomId = room.value()->id();
        peer.rooms().edit(roomId, [](auto& r) {
            r.queue.push_back({"item-d", "song-d"});
            r.queue.push_back({"item-e", "song-e"});
        });
        // The edit is made at the peer and reaches the client later. Going on at once could leave
        // a test with the three-item queue, where position 3 is the end instead of the place
        // before song-d.
        ASSERT_TRUE(waitFor([&] { return room.value()->queue().size() == 5; }));
        services = std::make_unique<SessionValues>(time, *controller, room, restUrl, &owner, nullptr);
        actions = std::make_unique<QueueActions>(QueueActionInputs{
            .room = room, .connection = *controller, .commands = *controller, .services = *services, .scheduler = time});
        // Keeps a copy of every published status, so a test can check the steps in between and not
        // just the last one. The connection ends when actions is destroyed.
        QObject::connect(&actions->uploadStatus(), &StateHolder::changed,
                         [this] { statuses.push_back(actions->uploadStatus().value()); });
    }
    void TearDown() override
    {
        // The actions were built on the services, and both on the fixture's controller and room,
        // so they go in reverse order and before the base class tears down.
        actions.reset();
        services.reset();
        ConnectionTest::TearDown();
    }

    // A dropped file on disk.
    DropItem file(const QString& name)
    {
        // The content is made from the name, so differently named files differ in bytes too. The
        // local QFile closes on return, which flushes the data before a later read.
        const QString path = QDir(dir.path()).filePath(name);
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(test::fakeAudio(name.toUtf8()));
        return DropItem{path, name, fileByteReader(path)};
    }
    // Built from the requests the peer received, not from what it accepted, so an upload answered
    // with an error is listed too.
    std::vector<SentUpload> sentUploads() const
    {
        std::vector<SentUpload> out;
        for (const auto& request : http.requestsTo("POST", "/api/queue-upload")) {
            SentUpload sent;
            for (const auto& part : request.parts) {
                if (part.name == QLatin1String("file"))
                    sent.name = part.fileName.value_or(QString());
                else if (part.name == QLatin1String("insertAt"))
                    sent.insertAt = QString::fromUtf8(part.data);
            }
            out.push_back(sent);
        }
        return out;
    }
    // Reads the queue the client holds, not the peer's; an item without a track shows as "break".
    std::vector<std::string> queueSongs() const
    {
        std::vector<std::string> out;
        for (const auto& item : room.value()->queue())
            out.push_back(item->track() ? item->track()->id() : "break");
        return out;
    }
    // Drops repeated neighbours, so a status that changed only its error adds nothing: 3, 3, 2
    // becomes 3, 2.
    std::vector<int> uploadingCounts() const
    {
        std::vector<int> out;
        for (const auto& status : statuses) {
            if (out.empty() || out.back() != status.uploading)
                out.push_back(status.uploading);
        }
        return out;
    }

    QTemporaryDir dir;
    test::PeerHttpServer http;
    // Built from http, so it has to be declared after it.
    test::PeerQueueUploads queueUploads{http, peer.rooms()};
    ServerUrlNotifier restUrl{store};
    ViewedLibraryOwnerNotifier owner{room};
    std::unique_ptr<SessionValues> services;
    std::unique_ptr<QueueActions> actions;
    std::vector<QueueUploadStatus> statuses;
};

TEST_F(QueueUploadsTest, ADropAtAPositionTakesConsecutivePlacesAndAFailedFileLeavesNoGap)
{
    queueUploads.scriptUpload("B.mp3", PeerHttpAnswer::json(500, "{}"));
    QList<DroppedFile> expanded;
    int failed = 0;
    QueueDropHooks hooks{.onNothingToUpload = {},
                         .onExpanded = [&](const QList<DroppedFile>& files) { expanded = files; },
                         .onUploadFailed = [&] { ++failed; }};
    // Dropped out of order; uploaded by name.
    const auto started = test::startTask(actions->uploadDrop({file("C.mp3"), file("A.mp3"), file("B.mp3")}, 3, hooks));
    ASSERT_TRUE(waitFor([&] { return started->done; }));
    // One failed file doesn't make the drop as a whole false; a folder that can't be listed does.
    EXPECT_TRUE(*started->value);

    // A.mp3 goes to 3 and succeeds, so the next place is 4. B.mp3 is tried at 4 and fails, so the
    // place stays 4 and C.mp3 takes it.
    EXPECT_EQ(sentUploads(), (std::vector<SentUpload>{{"A.mp3", "3"}, {"B.mp3", "4"}, {"C.mp3", "4"}}));
    ASSERT_EQ(expanded.size(), 3);
    EXPECT_EQ(expanded.first().name, "A.mp3");
    EXPECT_EQ(failed, 1);
    // The count falls after a failed file just as after a stored one, and ends at 0.
    EXPECT_EQ(uploadingCounts(), (std::vector<int>{3, 2, 1, 0}));
    // The error of B.mp3 is still there although C.mp3 was uploaded after it.
    EXPECT_EQ(actions->uploadStatus().value().error, Text::queueUploadFailed(Text::errorServer()));
    // Five songs plus the two that were stored.
    ASSERT_TRUE(waitFor([&] { return room.value()->queue().size() == 7; }));
    EXPECT_EQ(queueSongs(), (std::vector<std::string>{"song-a", "song-b", "song-c", "A.mp3", "C.mp3", "song-d", "song-e"}));

    // The next drop clears the error; without a position every file is appended.
    const auto appended = test::startTask(actions->uploadDrop({file("D.mp3")}, std::nullopt));
    ASSERT_TRUE(waitFor([&] { return appended->done; }));
    EXPECT_EQ(sentUploads().back(), (SentUpload{"D.mp3", std::nullopt}));
    // Equality with a default status checks both halves at once: nothing uploading and no error
    // left.
    EXPECT_EQ(actions->uploadStatus().value(), QueueUploadStatus());
}

TEST_F(QueueUploadsTest, PickedFilesAreAppendedAndAnUnreadableOneFailsAsItsUpload)
{
    const QList<PickedFile> picked = {
        file("X.mp3"),
        PickedFile{QString(), QStringLiteral("Held.mp3"), [] { return bytesOf(test::fakeAudio("held")); }},
        PickedFile{QString(), QStringLiteral("Gone.mp3"), [] { return unreadable(); }},
    };
    const auto done = test::startTask(actions->uploadPicked(picked));
    ASSERT_TRUE(waitFor([&] { return done->done; }));
    // Files held only in memory go under an empty name, and sort before named ones.
    EXPECT_EQ(sentUploads(), (std::vector<SentUpload>{{"", std::nullopt}, {"X.mp3", std::nullopt}}));
    // Three files were picked but two requests were sent: the unreadable one fails while its bytes
    // are read, before anything goes out. The exception's own message becomes the reason shown.
    EXPECT_EQ(actions->uploadStatus().value(),
              (QueueUploadStatus{0, Text::queueUploadFailed(QStringLiteral("The picked file is gone."))}));
}

TEST_F(QueueUploadsTest, ADropThatCannotBeListedSaysWhyAndUploadsNothing)
{
    const RefusingLister refusing;
    // A separate instance with its own status, so the checks below read from it and not from the
    // fixture's actions, whose statuses are recorded.
    QueueActions refused({.room = room, .connection = *controller, .commands = *controller, .services = *services,
                          .scheduler = time, .lister = refusing});
    int nothing = 0;
    QueueDropHooks hooks{.onNothingToUpload = [&] { ++nothing; }};
    const auto started = test::startTask(refused.uploadDrop({DropItem{dir.path(), "Album", {}}}, 0, hooks));
    ASSERT_TRUE(waitFor([&] { return started->done; }));
    EXPECT_FALSE(*started->value);
    EXPECT_EQ(nothing, 1);
    // A missing error becomes an empty string, which fails the check below instead of reading an
    // empty optional.
    const auto error = refused.uploadStatus().value().error.value_or(QString());
    EXPECT_TRUE(error.startsWith("Upload failed: ") && error.contains("Permission denied")) << error.toStdString();
    EXPECT_TRUE(sentUploads().empty());
}

TEST(SortQueueDropJobsTest, LooseFilesFirstThenEachFolderByNumberThenByName)
{
    // Leaves the first member empty and fills name, folders and number, the values that the cases
    // vary.
    auto file = [](const char* name, QStringList folders = {}, std::optional<std::int64_t> order = std::nullopt) {
        return DroppedFile{{}, QString::fromUtf8(name), std::move(folders), order};
    };
    // In the numbered cases, 7 puts Z.mp3 ahead of the unnumbered A.mp3, while 2,000,000,000 lies
    // above 2^30 (1,073,741,824) and puts late.mp3 behind plain.mp3.
    const struct {
        const char* what;
        QList<DroppedFile> files;
        QStringList sorted;
    } cases[] = {
        {"a loose file before the numbered files of a folder",
         {file("Rumba.mp3", {"Mix"}, 2), file("Samba.mp3", {"Mix"}, 1), file("x.mp3")},
         {"x.mp3", "Samba.mp3", "Rumba.mp3"}},
        {"numbered before unnumbered, then names without case",
         {file("b.mp3"), file("Z.mp3", {}, 7), file("A.mp3")},
         {"Z.mp3", "A.mp3", "b.mp3"}},
        {"a number above 2^30 sorts after the unnumbered",
         {file("late.mp3", {}, 2'000'000'000), file("plain.mp3")},
         {"plain.mp3", "late.mp3"}},
        {"folders by their path as text",
         {file("c.mp3", {"Mix", "Sub"}), file("b.mp3", {"Mix"}), file("a.mp3", {"Mi"})},
         {"a.mp3", "b.mp3", "c.mp3"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The sort works in place and the case is const, so it gets a copy.
        QList<DroppedFile> files = c.files;
        sortQueueDropJobs(files);
        QStringList names;
        for (const auto& f : files)
            names.append(f.name);
        EXPECT_EQ(names, c.sorted);
    }
}

TEST(CountUnplayedSongsTest, CountsSongsFromTheActiveItemOn)
{
    using protocol::QueueItem;
    using protocol::QueueItemKind;
    // Builds an item whose kind matches the one payload it sets: a track for a song, a spacer for
    // a break.
    auto item = [](const std::string& id, bool isSong) {
        QueueItem::Fields fields{.id = id, .addedByUserId = "u", .addedAt = 0, .kind = isSong ? QueueItemKind::track : QueueItemKind::spacer};
        if (isSong)
            fields.track = std::make_shared<const protocol::UploadTrack>(
                protocol::UploadTrack::Fields{.id = "s-" + id, .userId = "u", .blobSha = "0", .title = id});
        else
            fields.spacer = std::make_shared<const protocol::QueueItemSpacer>(protocol::QueueItemSpacer({.durationMs = 1000}));
        return std::make_shared<const QueueItem>(QueueItem(std::move(fields)));
    };
    const protocol::PtrList<QueueItem> five = {item("1", true), item("2", true), item("3", true), item("4", true), item("5", true)};
    const protocol::PtrList<QueueItem> withBreak = {item("1", true), item("b", false), item("2", true)};
    // Accepts every item, so the counts depend on the active item and the item kind alone.
    auto all = [](const QueueItem&) { return true; };
    // With "3" active, items 3, 4 and 5 give 3. With no active item, or an id that isn't in the
    // queue, counting covers the whole queue and gives 5. In the queue with a break, 1 and 2 count
    // and b doesn't, giving 2.
    const struct {
        const char* what;
        protocol::PtrList<QueueItem> queue;
        std::optional<std::string> active;
        int count;
    } cases[] = {
        {"active item third of five: it counts too", five, "3", 3},
        {"no active item", five, std::nullopt, 5},
        {"an active id that is not queued", five, "gone", 5},
        {"breaks do not count", withBreak, "1", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const protocol::Room room({.id = "r", .queue = c.queue, .activeItemId = c.active});
        EXPECT_EQ(countUnplayedSongs(room, all), c.count);
    }
}

} // namespace
} // namespace queue_uploads_test
} // namespace fc
