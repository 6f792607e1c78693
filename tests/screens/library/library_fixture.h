#pragma once
// The library screen's tests: Ada's device (the whole composition root and the real root view) on
// the test peer, whose room session, library and playlists answer on one port in virtual time. Ada
// has "Waltz" (with "Slow waltz" inside) and "Tango"; Bea, in Ada's room "Friday", shares her
// library ("Bea's rumba") read-only. The screen is opened as the library page over the root.
#include "app/app_context.h"
#include "app/floorcast_app.h"
#include "app/library_page.h"
#include "peer/http/http_server.h"
#include "peer/models/library_model.h"
#include "peer/http/one_port_front.h"
#include "peer/test_peer.h"
#include "screens/library/browse/library_browse_view.h"
#include "screens/library/library_screen.h"
#include "ui/components/theme_scope.h"
#include "ui/navigation/app_routes.h"
#include "ui/theme/theme_controller.h"
#include "services/signin/user_profile.h"
#include "test_support.h"
#include "util/detached_task.h"
#include "util/store/in_memory_secure_store.h"
#include "virtual_time.h"
#include "../plans/plan_test_support.h"

#include <QAbstractButton>
#include <QDir>
#include <QTest>

#include <gtest/gtest.h>

namespace fc::test {

class LibraryScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(front.listen());
        http.setKeepRequests(true);
        peer.rooms();
        libraries.pushStatesOver(peer.ws());
        context.serverUrl().update(front.wsUrl().toString());
        root.resize(1280, 800);
        root.show();
    }

    bool drive(const std::function<bool()>& done, int steps = 150) { return test::drive(time, done, steps); }

    // Ada signs in; her library arrives with the welcome.
    void signIn()
    {
        startDetached(context.connection().connect(Session::dev(QStringLiteral("Ada"))), QStringLiteral("sign-in"));
        ASSERT_TRUE(drive([&] { return context.connection().value().status() == Status::ready; }));
        ada = context.connection().value().user()->id();
        libraries.batch([&] {
            waltz = libraries.addFolder(ada, "Waltz");
            slowWaltz = libraries.addFolder(ada, "Slow waltz", waltz);
            tango = libraries.addFolder(ada, "Tango");
            libraries.addTrack(ada, "Moon River", waltz);
            libraries.addPlaylist(ada, "Friday warm-up");
            rumba = libraries.addFolder("bea", "Bea's rumba");
            libraries.addTrack("bea", "Besame", rumba);
        });
        ASSERT_TRUE(drive([&] { return context.library().value() && context.library().value()->folders().size() == 3; }));
    }

    // Ada's room "Friday", which Bea is in, sharing her library read-only.
    void enterRoomWithBea()
    {
        context.connection().createRoom("Friday");
        ASSERT_TRUE(drive([&] { return context.room().value() != nullptr; }));
        roomId = context.room().value()->id();
        libraries.shareWithRoom("bea", roomId, false);
        peer.rooms().edit(roomId, [](PeerRoomModel::RoomData& room) {
            room.members.push_back(
                {.userId = "bea", .displayName = "Bea", .connId = "conn-bea", .deviceId = "device-bea", .libraryShareLevel = "read"});
        });
        ASSERT_TRUE(drive([&] { return context.room().value() && context.room().value()->members().size() == 2; }));
    }

    // Bea's share level in the room (the avatar follows it).
    void setBeaShareLevel(const std::string& level, protocol::MemberLibraryShareLevel expected)
    {
        peer.rooms().edit(roomId, [&](PeerRoomModel::RoomData& room) {
            for (auto& member : room.members)
                if (member.userId == "bea")
                    member.libraryShareLevel = level;
        });
        drive([&] {
            for (const auto& member : context.room().value()->members())
                if (member->userId() == "bea")
                    return member->libraryShareLevel() == expected;
            return false;
        });
    }

    // The library page over the root view, once it is shown.
    screens::LibraryScreen* openPage()
    {
        app::pushLibraryPage(context, root.routes());
        drive([&] { return page() != nullptr && page()->isVisible(); });
        return page();
    }

    screens::LibraryScreen* page() const
    {
        for (auto* screen : root.findChildren<screens::LibraryScreen*>())
            if (!screen->embedded())
                return screen;
        return nullptr;
    }

    screens::LibraryScreen* embedded() const
    {
        for (auto* screen : root.findChildren<screens::LibraryScreen*>())
            if (screen->embedded() && screen->isVisible())
                return screen;
        return nullptr;
    }

    template <class W = QAbstractButton>
    W* named(const QString& objectName, QWidget* under = nullptr) const
    {
        for (W* widget : (under ? under : static_cast<QWidget*>(const_cast<app::FloorcastApp*>(&root)))->findChildren<W*>(objectName))
            if (widget->isVisible())
                return widget;
        return nullptr;
    }

    // The open folder's view that is on screen, and its items by title.
    screens::LibraryBrowseView* browse() const
    {
        for (auto* view : root.findChildren<screens::LibraryBrowseView*>())
            if (view->isVisible())
                return view;
        return nullptr;
    }

    int itemNamed(const QString& title) const
    {
        screens::LibraryBrowseView* view = browse();
        for (int i = 0; view && i < int(view->items().size()); ++i)
            if (view->itemTitle(i) == title)
                return i;
        return -1;
    }

    bool showsItem(const QString& title) const { return itemNamed(title) >= 0; }

    // A mouse click on a row's or tile's control (the item itself by default), scrolled into view.
    void clickItem(const QString& title, screens::LibraryBrowseView::Control control = screens::LibraryBrowseView::Control::body)
    {
        screens::LibraryBrowseView* view = browse();
        const int item = itemNamed(title);
        ASSERT_TRUE(view && item >= 0) << title.toStdString();
        view->ensureItemVisible(item);
        QRectF rect = view->controlRect(item, control);
        ASSERT_FALSE(rect.isEmpty()) << title.toStdString();
        if (control == screens::LibraryBrowseView::Control::body) // clear of the handle and buttons
            rect = QRectF(rect.center() - QPointF(0, 2), QSizeF(1, 1));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center().toPoint());
        settle();
    }

    void click(QAbstractButton* button)
    {
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
        settle();
    }

    // Lays a theme of the root's seed at text scale `scale` over `under`, as a desktop with that text
    // size would give, and lets everything below re-apply it.
    void useTextScale(QWidget* under, double scale)
    {
        auto* theme = new ui::ThemeController(*ui::animationDriverOf(&root), nullptr, scale, under);
        ui::setThemeScope(under, theme);
        theme->setSeed(root.theme().target().seed, true);
        settle();
    }

    // Renders the root at the four window sizes.
    void render(const QString& name)
    {
        const QSize before = root.size();
        QDir().mkpath(outputDir());
        for (const QSize size : {QSize(390, 844), QSize(800, 1000), QSize(1280, 800), QSize(1600, 1000)}) {
            root.resize(size);
            drive([] { return false; }, 2);
            EXPECT_TRUE(root.grab().save(
                QDir(outputDir()).filePath(QStringLiteral("library-%1-%2x%3.png").arg(name).arg(size.width()).arg(size.height()))));
        }
        root.resize(before);
        drive([] { return false; }, 2);
    }

    TestPeer peer;
    PeerHttpServer http;
    PeerLibraryModel libraries{http};
    OnePortFront front{peer.ws(), http};
    VirtualTime& time = *new VirtualTime;
    AppContext context{std::unique_ptr<Scheduler>(&time), std::make_unique<InMemorySecureStore>()};
    app::FloorcastApp root{context};
    std::string ada, roomId, waltz, slowWaltz, tango, rumba;
};

} // namespace fc::test
