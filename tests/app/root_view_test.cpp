// The root view gives every page the notice host, the theme and the one animation driver, and
// handles the playback keys over the whole window.
#include "app/app_context.h"
#include "app/app_playback_actions.h"
#include "app/floorcast_app.h"
#include "ui/navigation/app_orientation.h"
#include "ui/navigation/app_routes.h"
#include "ui/navigation/route_stack.h"
#include "ui/overlays/app_sheet.h"
#include "ui/overlays/notices.h"
#include "ui/components/theme_scope.h"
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

} // namespace
} // namespace fc
