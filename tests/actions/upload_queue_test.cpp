// The upload queue against the test peer's library model, in virtual time: one file at a time, one
// retry that never blocks the files behind it, the pause before a lone retry, the wait for a signed-in
// client, retrying and resetting, and each job going to the library shown when it was queued. Every
// published state keeps completed + failed + remaining == total.
#include "actions/upload_queue.h"

#include "peer/fake_audio.h"
#include "peer/http/http_server.h"
#include "peer/models/library_model.h"
#include "recording_secure_store.h"
#include "services/task_probe.h"
#include "session/session_values.h"
#include "state/viewed_library_owner.h"
#include "util/log.h"
#include "virtual_time.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace fc {
namespace {

using protocol::Member;
using protocol::MemberLibraryShareLevel;
using protocol::Room;
using protocol::User;
using test::PeerHttpAnswer;

ConnectionState signedIn()
{
    auto user = std::make_shared<const User>(User({.id = "alice", .displayName = "Alice"}));
    return ConnectionState().copyWith({.status = Status::ready, .user = user});
}

UploadJobRef job(const QString& name, std::optional<QString> folderId = std::nullopt)
{
    return std::make_shared<UploadJob>(UploadJob{
        .name = name,
        .folderId = std::move(folderId),
        .readBytes = [name]() -> QCoro::Task<QByteArray> { co_return test::fakeAudio("bytes of " + name.toUtf8()); },
    });
}

class UploadQueueTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(peer.listen());
        serverUrl.update(QStringLiteral("ws://127.0.0.1:%1/ws").arg(peer.port()));
        connection.set(signedIn());
        // Every published state keeps each job in exactly one place.
        QObject::connect(&queue, &StateHolder::changed, [this] {
            const UploadQueueState& s = queue.value();
            ++published;
            if (s.completed + s.failed + s.remaining() != s.total || s.failed != int(s.failedJobs.size()))
                ++broken;
        });
    }

    // File names of the uploads the peer received, in order.
    QStringList attempts() const
    {
        QStringList names;
        for (const auto& request : peer.requestsTo("POST", "/api/upload")) {
            for (const auto& part : request.parts) {
                if (part.name == QLatin1String("file"))
                    names.append(part.fileName.value_or(QString()));
            }
        }
        return names;
    }
    bool drained()
    {
        return test::pumpUntil([this] { return queue.value().idle(); });
    }
    // The event loop turns for a while without the condition becoming true.
    bool staysFalse(const std::function<bool()>& condition) { return !test::pumpUntil(condition, 150); }

    test::PeerHttpServer peer;
    test::PeerLibraryModel model{peer};
    test::VirtualTime time;
    test::RecordingSecureStore store;
    SettableHolder<ConnectionState> connection{ConnectionState()};
    RoomNotifier room{time};
    ServerUrlNotifier serverUrl{store};
    ViewedLibraryOwnerNotifier owner{room};
    SessionValues services{time, connection, room, serverUrl, &owner, nullptr};
    UploadQueueController queue{services.libraryApi(), time};
    int published = 0;
    int broken = 0;
};

TEST_F(UploadQueueTest, AFirstFailureRetriesBehindTheOthersAndALoneRetryWaitsTwoSeconds)
{
    log::LogCapture log;
    queue.enqueue({});
    EXPECT_EQ(published, 0);
    EXPECT_TRUE(log.lines().isEmpty());

    model.scriptUpload(QStringLiteral("a.mp3"), PeerHttpAnswer::json(500, "{}"));
    ASSERT_EQ(model.addFolder("alice", "Waltz"), "f1");
    queue.enqueue({job(QStringLiteral("a.mp3")), job(QStringLiteral("b.mp3"), QStringLiteral("f1"))});
    ASSERT_TRUE(drained());
    EXPECT_EQ(attempts(), (QStringList{"a.mp3", "b.mp3", "a.mp3"}));
    EXPECT_EQ(queue.value().completed, 2);
    EXPECT_EQ(queue.value().total, 2);
    EXPECT_EQ(queue.value().lastError, std::nullopt);
    EXPECT_EQ(time.now(), 0ms); // no pause: b ran in between
    EXPECT_EQ(log.withTag("[upload-queue]").mid(0, 3),
              (QStringList{"[upload-queue] enqueue 2 jobs (was running=false, pending=0)", "[upload-queue] _drain start",
                           "[upload-queue] uploading a.mp3 (folderId=null, attempt=1)"}));
    EXPECT_TRUE(log.lines().contains("[upload-queue] uploading b.mp3 (folderId=f1, attempt=1)"));

    // Alone in the queue, the retry waits two seconds.
    model.scriptUpload(QStringLiteral("c.mp3"), PeerHttpAnswer::json(503, "{}"));
    queue.enqueue({job(QStringLiteral("c.mp3"))});
    ASSERT_TRUE(test::pumpUntil([this] { return !queue.value().active && queue.value().pending.size() == 1; }));
    EXPECT_EQ(attempts().size(), 4);
    time.advance(1999ms);
    EXPECT_TRUE(staysFalse([this] { return attempts().size() > 4; }));
    time.advance(1ms);
    ASSERT_TRUE(drained());
    EXPECT_EQ(attempts().size(), 5);
    EXPECT_EQ(queue.value().completed, 3);

    // The same bytes again: a duplicate counts as completed too.
    queue.enqueue({job(QStringLiteral("c.mp3"))});
    ASSERT_TRUE(drained());
    EXPECT_EQ(queue.value().completed, 4);
    EXPECT_EQ(queue.value().duplicates, 1);
    EXPECT_EQ(queue.value().total, 4);
    EXPECT_EQ(model.library("alice")["tracks"].size(), 3u);
    EXPECT_EQ(broken, 0);
    EXPECT_GT(published, 10);
}

TEST_F(UploadQueueTest, ASecondFailureParksTheJobUntilRetryFailedWhichKeepsTheTotal)
{
    log::LogCapture log;
    const auto failure = PeerHttpAnswer{500, "{}", {}, 300ms};
    model.scriptUpload(QStringLiteral("a.mp3"), failure);
    model.scriptUpload(QStringLiteral("a.mp3"), failure);
    queue.enqueue({job(QStringLiteral("a.mp3"))});

    // Busy: neither retry nor reset does anything.
    queue.retryFailed();
    queue.reset();
    EXPECT_EQ(queue.value().total, 1);
    ASSERT_TRUE(test::pumpUntil([this] { return !queue.value().active; }));
    time.advance(2s);
    ASSERT_TRUE(drained());
    const UploadQueueState failed = queue.value();
    EXPECT_EQ(failed.failed, 1);
    ASSERT_EQ(failed.failedJobs.size(), 1u);
    EXPECT_EQ(failed.failedJobs.front()->attempts, 2);
    EXPECT_EQ(failed.total, 1);
    EXPECT_EQ(failed.remaining(), 0);
    ASSERT_TRUE(failed.lastError);
    EXPECT_TRUE(failed.lastError->startsWith("Failed to upload a.mp3: ")) << failed.lastError->toStdString();
    const QStringList lines = log.withTag("[upload-queue]");
    EXPECT_TRUE(lines.contains("[upload-queue] uploading a.mp3 (folderId=null, attempt=2)"));
    EXPECT_TRUE(lines.filter("[upload-queue] will retry a.mp3: ").size() == 1);
    EXPECT_TRUE(lines.filter("[upload-queue] upload failed a.mp3: ").size() == 1);

    // Idle: the failed job runs again with fresh attempts, counted once.
    queue.retryFailed();
    EXPECT_EQ(queue.value().lastError, std::nullopt);
    ASSERT_TRUE(drained());
    EXPECT_EQ(queue.value().completed, 1);
    EXPECT_EQ(queue.value().failed, 0);
    EXPECT_EQ(queue.value().total, 1);

    queue.clearError();
    queue.reset();
    EXPECT_EQ(queue.value().total, 0);
    EXPECT_EQ(queue.value().completed, 0);
    EXPECT_EQ(broken, 0);
}

TEST_F(UploadQueueTest, WithoutALibraryClientForFiveSecondsEveryJobFailsAndARetryAfterSignInUploads)
{
    connection.set(ConnectionState());
    queue.enqueue({job(QStringLiteral("a.mp3")), job(QStringLiteral("b.mp3"))});
    time.advance(4999ms);
    EXPECT_EQ(queue.value().failed, 0);
    EXPECT_EQ(queue.value().pending.size(), 2u);
    time.advance(1ms);
    EXPECT_EQ(queue.value().failed, 2);
    EXPECT_TRUE(queue.value().idle());
    EXPECT_EQ(queue.value().lastError, QStringLiteral("No active library connection \u2014 sign in and try again."));
    EXPECT_TRUE(peer.requests().isEmpty());

    connection.set(signedIn());
    queue.retryFailed();
    ASSERT_TRUE(drained());
    EXPECT_EQ(queue.value().completed, 2);
    EXPECT_EQ(attempts(), (QStringList{"a.mp3", "b.mp3"}));
    EXPECT_EQ(model.library("alice")["tracks"].size(), 2u);
    EXPECT_EQ(broken, 0);
}

TEST_F(UploadQueueTest, JobsGoToTheLibraryShownWhenTheyWereQueued)
{
    model.shareWithRoom("bob", "r1", true);
    room.apply(std::make_shared<const Room>(Room({.id = "r1",
                                                  .members = {std::make_shared<const Member>(Member({.userId = "alice"})),
                                                              std::make_shared<const Member>(Member({.userId = "bob"}))}})));

    // Queued on the own library; the user opens bob's library while they go up.
    queue.enqueue({job(QStringLiteral("a.mp3")), job(QStringLiteral("b.mp3")), job(QStringLiteral("c.mp3"))});
    owner.set("bob");
    ASSERT_TRUE(drained());
    EXPECT_EQ(model.library("alice")["tracks"].size(), 3u);
    EXPECT_EQ(model.library("bob")["tracks"].size(), 0u);

    // Queued on bob's library; the user goes back to the own one.
    queue.enqueue({job(QStringLiteral("d.mp3")), job(QStringLiteral("e.mp3"))});
    owner.set(std::nullopt);
    ASSERT_TRUE(drained());
    EXPECT_EQ(model.library("bob")["tracks"].size(), 2u);
    EXPECT_EQ(model.library("alice")["tracks"].size(), 3u);
    EXPECT_EQ(peer.requestsTo("POST", "/api/upload").last().rawQuery, "ownerId=bob&roomId=r1");
    EXPECT_EQ(broken, 0);
}

TEST_F(UploadQueueTest, JobsQueuedForOneAccountAreNeverSentToTheNextOne)
{
    log::LogCapture log;
    // The first file is on its way when another user signs in; a name holding "%3" stays as it is.
    queue.enqueue({job(QStringLiteral("live %3 mix.mp3")), job(QStringLiteral("b.mp3")), job(QStringLiteral("c.mp3"))});
    auto carol = std::make_shared<const User>(User({.id = "carol", .displayName = "Carol"}));
    connection.set(ConnectionState().copyWith({.status = Status::ready, .user = carol}));
    ASSERT_TRUE(drained());
    EXPECT_EQ(attempts(), (QStringList{"live %3 mix.mp3"}));
    EXPECT_EQ(model.library("alice")["tracks"].size(), 1u);
    EXPECT_EQ(model.library("carol")["tracks"].size(), 0u);
    EXPECT_EQ(queue.value().failed, 2);
    EXPECT_EQ(queue.value().lastError, QStringLiteral("No active library connection \u2014 sign in and try again."));
    EXPECT_TRUE(log.lines().contains("[upload-queue] uploading live %3 mix.mp3 (folderId=null, attempt=1)"));

    // Retried under carol they still fail; back as alice they go up to her library.
    queue.retryFailed();
    ASSERT_TRUE(drained());
    EXPECT_EQ(queue.value().failed, 2);
    EXPECT_EQ(attempts().size(), 1);
    connection.set(signedIn());
    queue.retryFailed();
    ASSERT_TRUE(drained());
    EXPECT_EQ(model.library("alice")["tracks"].size(), 3u);
    EXPECT_EQ(broken, 0);
}

} // namespace
} // namespace fc
