// The root view gives every page the notice host, the theme and the one animation driver, handles
// the playback keys over the whole window, and loads the theme's fonts ahead only once in a room.
#include "app/app_context.h"
#include "app/app_playback_actions.h"
#include "app/floorcast_app.h"
#include "protocol/protocol.h"
#include "ui/navigation/app_orientation.h"
#include "ui/navigation/app_routes.h"
#include "ui/navigation/route_stack.h"
#include "ui/overlays/app_sheet.h"
#include "ui/overlays/notices.h"
#include "ui/components/theme_scope.h"
#include "ui/theme/font_warmer.h"
#include "ui/theme/theme_controller.h"
#include "util/store/in_memory_secure_store.h"
#include "virtual_time.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace fc {
namespace {

TEST(RootViewTest, PagesReachTheNoticeHostThemeAndDriverOfTheRoot)
{
    auto scheduler = std::make_unique<test::VirtualTime>();
    test::VirtualTime& time = *scheduler;
    AppContext context(std::move(scheduler), std::make_unique<InMemorySecureStore>());
    app::FloorcastApp root(context);
    root.resize(760, 600);
    root.show();
    QWidget* page = root.page();
    ASSERT_NE(page, nullptr);

    EXPECT_EQ(&ui::themeOf(page), &root.theme().theme());
    EXPECT_NE(ui::animationDriverOf(page), nullptr);

    ui::SnackBarOptions error;
    error.tone = ui::AppToast::error;
    ui::showAppSnackBar(page, QStringLiteral("Could not save"), error);
    ASSERT_NE(root.noticeHost().current(), nullptr);
    EXPECT_EQ(root.noticeHost().current()->parentWidget(), &root);
    EXPECT_EQ(root.noticeHost().current()->colors(), ui::noticeColors(root.theme().theme(), ui::AppToast::error));
    time.advance(ui::kNoticeAutoClose);
    EXPECT_EQ(root.noticeHost().current(), nullptr);
}

TEST(RootViewTest, PlaybackKeysReachTheWholeWindow)
{
    AppContext context(std::make_unique<test::VirtualTime>(), std::make_unique<InMemorySecureStore>());
    app::FloorcastApp root(context);
    root.resize(760, 600);
    root.show();
    QApplication::setActiveWindow(&root);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&root));
    // "?" on any page opens the shortcuts sheet, as the platform delivers it to the window (with no
    // text field holding the focus: a field keeps its keys).
    if (QWidget* focus = QApplication::focusWidget())
        focus->clearFocus();
    QTest::keyClick(root.windowHandle(), Qt::Key_Question, Qt::ShiftModifier);
    QCoreApplication::processEvents();
    auto* sheet = root.findChild<ui::ModalOverlay*>();
    ASSERT_NE(sheet, nullptr);
    // The sheet is on the root view's route stack.
    EXPECT_TRUE(root.routes().isTop(sheet->route()));
}

TEST(RootViewTest, TheStageKeyOpensTheStageViewAndClosesItWhenOnTop)
{
    auto scheduler = std::make_unique<test::VirtualTime>();
    test::VirtualTime& time = *scheduler;
    AppContext context(std::move(scheduler), std::make_unique<InMemorySecureStore>());
    app::FloorcastApp root(context);
    root.resize(760, 600);
    root.show();
    AppPlaybackActions actions(context, &root.routes());
    const int landscape = ui::AppOrientation::landscapeAllowedCount();

    EXPECT_TRUE(actions.toggleStageView());
    EXPECT_EQ(root.routes().topName(), ui::routes::kStage);
    EXPECT_EQ(ui::AppOrientation::landscapeAllowedCount(), landscape) << "the key opens it without allowing landscape";
    time.advance(std::chrono::milliseconds(300));
    EXPECT_TRUE(actions.toggleStageView());
    EXPECT_EQ(root.routes().topName(), ui::RouteStack::kRootName);
    QCoreApplication::processEvents();
    EXPECT_EQ(ui::AppOrientation::landscapeAllowedCount(), landscape);

    // Over something else, the key opens the stage view on top of it.
    ui::promptText(root.page(), QStringLiteral("Name"));
    EXPECT_TRUE(actions.toggleStageView());
    EXPECT_EQ(root.routes().topName(), ui::routes::kStage);
    EXPECT_EQ(root.routes().routes().size(), 2u);
    root.routes().popUntil(QString());
    QCoreApplication::processEvents();
    EXPECT_EQ(ui::AppOrientation::landscapeAllowedCount(), landscape);

    AppPlaybackActions withoutStack(context);
    EXPECT_FALSE(withoutStack.toggleStageView());
}

TEST(RootViewTest, LoadsTheThemesFontsAheadOnlyOnceARoomIsEntered)
{
    auto scheduler = std::make_unique<test::VirtualTime>();
    test::VirtualTime& time = *scheduler;
    AppContext context(std::move(scheduler), std::make_unique<InMemorySecureStore>());
    app::FloorcastApp root(context);
    root.resize(760, 600);
    root.show();
    // Signed out (and so in the lobby), nothing is loaded or drawn for screens that are not there.
    time.advance(std::chrono::seconds(30));
    EXPECT_EQ(root.fontWarmer(), nullptr);

    const auto json = protocol::field::parse(R"({"id":"r1","name":"Tango night","hostUserId":"u1",
        "masterDeviceId":"d1","masterConnId":"c1","createdAt":1,"members":[],"queue":[],"playbackMode":"play_all",
        "playing":false,"queueDefaults":{"fadeStartAtMs":90000,"fadeDurationMs":5000,"defaultSpacerMs":0}})");
    context.room().apply(std::make_shared<const protocol::Room>(protocol::Room::fromJson(json)));
    const ui::FontWarmer* warmer = root.fontWarmer();
    ASSERT_NE(warmer, nullptr);
    EXPECT_EQ(warmer->loaded(), 0);
    time.advance(std::chrono::seconds(2));
    EXPECT_GT(warmer->loaded(), 0);
    // Leaving and entering rooms again keeps the one warmer.
    context.room().apply(nullptr);
    context.room().apply(std::make_shared<const protocol::Room>(protocol::Room::fromJson(json)));
    EXPECT_EQ(root.fontWarmer(), warmer);
}

} // namespace
} // namespace fc
