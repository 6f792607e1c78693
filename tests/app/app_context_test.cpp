// The composition root wires its holders to one clock and one store.
#include "app/app_context.h"
#include "util/in_memory_secure_store.h"
#include "virtual_time.h"

#include <gtest/gtest.h>

namespace fc {
namespace {

class AppContextTest : public ::testing::Test {
protected:
    AppContext& make()
    {
        auto scheduler = std::make_unique<test::VirtualTime>();
        time = scheduler.get();
        context = std::make_unique<AppContext>(std::move(scheduler), std::move(storeOwner));
        return *context;
    }

    std::unique_ptr<InMemorySecureStore> storeOwner = std::make_unique<InMemorySecureStore>();
    InMemorySecureStore& store = *storeOwner;
    test::VirtualTime* time = nullptr;
    std::unique_ptr<AppContext> context;
};

TEST_F(AppContextTest, PreferencesLoadFromTheStoreAndSaveThroughItsTime)
{
    QCoro::waitFor(store.write(QStringLiteral("library_tile_size"), QStringLiteral("500")));
    QCoro::waitFor(store.write(QStringLiteral("queue_gesture_tip_dismissed"), QStringLiteral("true")));
    AppContext& app = make();
    EXPECT_DOUBLE_EQ(app.libraryTileSize().value(), 320);
    EXPECT_TRUE(app.queueGestureTipDismissed().value());
    EXPECT_FALSE(app.nowPlayingHintDismissed().value());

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
    app.socials().apply({});
    EXPECT_TRUE(app.planTemplatesLoaded().value());
    app.rounds().clear();
    EXPECT_FALSE(app.planTemplatesLoaded().value());

    app.roomTabIndex().set(2);
    EXPECT_EQ(app.roomDestination().value(), RoomDestination::music);
    EXPECT_EQ(app.desktopPaneIndex().value(), 0);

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
    const auto renamed = actions.renameFolder("f1", QStringLiteral("Waltz"));
    EXPECT_TRUE(renamed.isReady());
    EXPECT_FALSE(actions.busy());
    EXPECT_EQ(notices, 0);
}

} // namespace
} // namespace fc
