// The composition root wires its holders to one clock and one store.
#include "app/app_context.h"
#include "audio/decks/mpv_library.h"
#include "util/store/in_memory_secure_store.h"
#include "virtual_time.h"

#include <gtest/gtest.h>

namespace fc {
namespace {

// The fixture holds back building the context until make(), so that a test can fill the store
// first. The context takes ownership of both the scheduler and the store, while the fixture keeps
// a plain pointer and a reference to reach them afterwards. Those two stay valid as long as the
// context keeps its objects alive. Call make() once per test, because it moves storeOwner away.
class AppContextTest : public ::testing::Test {
protected:
    AppContext& make()
    {
        // The address must be taken before the move, which leaves scheduler null.
        auto scheduler = std::make_unique<test::VirtualTime>();
        time = scheduler.get();
        context = std::make_unique<AppContext>(std::move(scheduler), std::move(storeOwner));
        return *context;
    }

    std::unique_ptr<InMemorySecureStore> storeOwner = std::make_unique<InMemorySecureStore>();
    // Declared after storeOwner because it binds to the object storeOwner points at. Moving the
    // unique_ptr later hands over ownership without moving the object, so the reference still
    // holds.
    InMemorySecureStore& store = *storeOwner;
    test::VirtualTime* time = nullptr;
    std::unique_ptr<AppContext> context;
};

TEST_F(AppContextTest, PreferencesLoadFromTheStoreAndSaveThroughItsTime)
{
    // These writes come before make(), so the holders find the values when the context starts up.
    // The stored 500 reads back as 320, so the holder does not take the number as it stands.
    QCoro::waitFor(store.write(QStringLiteral("library_tile_size"), QStringLiteral("500")));
    QCoro::waitFor(store.write(QStringLiteral("queue_gesture_tip_dismissed"), QStringLiteral("true")));
    AppContext& app = make();
    EXPECT_DOUBLE_EQ(app.libraryTileSize().value(), 320);
    EXPECT_TRUE(app.queueGestureTipDismissed().value());
    EXPECT_FALSE(app.nowPlayingHintDismissed().value());

    // The last value is set 300 ms after the first, and 375 ms have passed when the loop ends.
    // Nothing has been written by then. Another 400 ms brings the write, and it holds the final
    // 512.5.
    for (double width : {500.0, 505.0, 510.0, 511.0, 512.5}) {
        app.rightPaneWidth().set(width);
        time->advance(Millis(75));
    }
    EXPECT_FALSE(store.values().contains(QStringLiteral("right_pane_width")));
    time->advance(Millis(400));
    EXPECT_EQ(store.values().value(QStringLiteral("right_pane_width")), QStringLiteral("512.5"));
}

TEST_F(AppContextTest, HoldersShareTheContextsFlagsAndClock)
{
    AppContext& app = make();
    // Applying to one holder raises the flag and clearing another lowers it, which works only if
    // both were given the same flag object.
    app.socials().apply({});
    EXPECT_TRUE(app.planTemplatesLoaded().value());
    app.rounds().clear();
    EXPECT_FALSE(app.planTemplatesLoaded().value());

    app.roomTabIndex().set(2);
    EXPECT_EQ(app.roomDestination().value(), RoomDestination::music);
    EXPECT_EQ(app.desktopPaneIndex().value(), 0);

    // Freshness is judged by the context's clock: moving virtual time on by 1000 ms is enough to
    // make the request stale.
    app.librarySearchFocusSignal().request();
    EXPECT_TRUE(app.librarySearchFocusSignal().hasFreshRequest());
    time->advance(Millis(1000));
    EXPECT_FALSE(app.librarySearchFocusSignal().hasFreshRequest());
}

TEST_F(AppContextTest, UploadQueueAndLibraryActionsReadTheContextsSession)
{
    AppContext& app = make();
    // Nobody signed in: the queue waits five seconds for a library service and gives up.
    auto job = std::make_shared<UploadJob>(UploadJob{.name = QStringLiteral("a.mp3"),
                                                     .readBytes = []() -> QCoro::Task<QByteArray> { co_return "a"; }});
    app.uploadQueue().enqueue({job});
    time->advance(Millis(5000));
    EXPECT_EQ(app.uploadQueue().value().failed, 1);
    EXPECT_TRUE(app.uploadQueue().value().idle());

    int notices = 0;
    LibraryActions actions(app.libraryActionInputs(), [&](const QString&) { ++notices; });
    EXPECT_EQ(actions.viewedOwnerId(), std::nullopt);
    // A task that is ready at once ended without waiting for anything. With no session the rename
    // therefore stops before any request, and it neither leaves the actions busy nor shows a
    // notice.
    const auto renamed = actions.renameFolder("f1", QStringLiteral("Waltz"));
    EXPECT_TRUE(renamed.isReady());
    EXPECT_FALSE(actions.busy());
    EXPECT_EQ(notices, 0);
}

TEST_F(AppContextTest, ThePlayerFollowsTheContextsRoomWithoutLoadingTheAudioBackEnd)
{
    AppContext& app = make();
    EXPECT_EQ(app.player().value(), audio::PlayerState());
    // Another device is the master: this one mirrors the active song and plays nothing itself.
    auto track = std::make_shared<const protocol::UploadTrack>(
        protocol::UploadTrack::Fields{.id = "t1", .userId = "u1", .blobSha = "ab", .title = "Waltz"});
    auto item = std::make_shared<const protocol::QueueItem>(protocol::QueueItem::Fields{
        .id = "i1", .addedByUserId = "u1", .addedAt = 1, .kind = protocol::QueueItemKind::track, .track = track});
    // The activeItemId has to match the id of an item in the queue for the player to have a song
    // to follow. The master is device d9, which is not this one, so the player shows i1 without
    // creating a deck.
    app.room().apply(std::make_shared<const protocol::Room>(protocol::Room::Fields{
        .id = "r1", .name = "Floor", .hostUserId = "u1", .masterDeviceId = "d9", .masterConnId = "c9", .createdAt = 1,
        .queue = {item}, .activeItemId = "i1", .playbackMode = protocol::PlaybackMode::play_all, .playing = true,
        .queueDefaults = std::make_shared<const protocol::QueueDefaults>(
            protocol::QueueDefaults::Fields{.fadeStartAtMs = 0, .fadeDurationMs = 0, .defaultSpacerMs = 10'000})}));
    // An ASSERT, because the next line dereferences the item.
    ASSERT_TRUE(app.player().value().item());
    EXPECT_EQ(app.player().value().item()->id(), "i1");
    EXPECT_FALSE(app.player().isMaster());
    EXPECT_EQ(app.player().deck(), nullptr);
    EXPECT_FALSE(audio::MpvLibrary::isLoaded()) << "libmpv is loaded only when a song is played here";
}

} // namespace
} // namespace fc
