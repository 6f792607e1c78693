#pragma once
// The root view signed in as "Ana" to a room "Friday" she created on the test peer, at 1280×800:
// the start of the tests that drive the room workspace through the whole application.

#include "app/app_context.h"
#include "app/floorcast_app.h"
#include "peer/test_peer.h"
#include "screens/home/room_view.h"
#include "services/signin/user_profile.h"
#include "util/detached_task.h"
#include "util/store/in_memory_secure_store.h"
#include "util/time/clock.h"

#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace fc::test {

struct SignedInRoom : ::testing::Test {
    static bool waitFor(const std::function<bool()>& holds, int ms = 10000) { return QTest::qWaitFor(holds, ms); }

    void SetUp() override
    {
        ASSERT_TRUE(peer.start());
        peer.rooms();
        context.serverUrl().update(peer.wsUrl().toString());
        root = std::make_unique<app::FloorcastApp>(context);
        root->resize(1280, 800);
        root->show();
        startDetached(context.connection().connect(Session::dev(QStringLiteral("Ana"))), QStringLiteral("sign-in"));
        ASSERT_TRUE(waitFor([&] { return context.connection().value().status() == Status::ready; }));
        context.connection().createRoom("Friday");
        ASSERT_TRUE(waitFor([&] { return view() != nullptr && context.room().value() != nullptr; }));
        roomId = context.room().value()->id();
    }

    // Resizes the window and lets the room view settle into its form.
    void resize(int width, int height)
    {
        root->resize(width, height);
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    screens::RoomView* view() const { return root->findChild<screens::RoomView*>(QStringLiteral("roomView")); }

    TestPeer peer;
    AppContext context{std::make_unique<SystemScheduler>(), std::make_unique<InMemorySecureStore>()};
    std::unique_ptr<app::FloorcastApp> root;
    std::string roomId;
};

} // namespace fc::test
