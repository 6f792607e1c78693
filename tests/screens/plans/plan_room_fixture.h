#pragma once
// What the plans' widget and operation tests share: the test peer (room session, library and plans
// on one port, the lists pushed after every change) in virtual time, the root view at 800×1000,
// signed in as Ana with the library and plan lists loaded, in the peer's room "Friday" whose audio
// another device plays; open dialogs are dismissed at the end.
#include "app/app_context.h"
#include "app/floorcast_app.h"
#include "peer/http/http_server.h"
#include "peer/models/library_model.h"
#include "peer/http/one_port_front.h"
#include "peer/models/plan_model.h"
#include "peer/test_peer.h"
#include "plan_test_support.h"
#include "ui/overlays/app_sheet.h"
#include "util/detached_task.h"
#include "util/store/in_memory_secure_store.h"
#include "virtual_time.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace fc::test {

class PlanRoomTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(front.listen());
        peer.rooms();
        libraries.pushStatesOver(peer.ws());
        plans.pushStatesOver(peer.ws());
        plans.setLibrary(&libraries);
        context.serverUrl().update(front.wsUrl().toString());
        root.resize(800, 1000);
        root.show();
        QApplication::setActiveWindow(&root);
        startDetached(context.connection().connect(Session::dev(QStringLiteral("Ana"))), QStringLiteral("sign-in"));
        ASSERT_TRUE(drive([&] { return context.connection().value().status() == Status::ready; }));
        ASSERT_TRUE(drive([&] { return context.library().value() != nullptr && context.planTemplatesLoaded().value(); }))
            << "the welcome brings the library and the plan lists";
        user = context.connection().value().user()->id();
        // Another device plays the room's audio: this one only edits and starts plans.
        roomId = peer.rooms().addRoom("Friday", "device-elsewhere");
        context.connection().joinRoom(roomId);
        ASSERT_TRUE(drive([&] { return context.room().value() != nullptr; }));
    }

    void TearDown() override
    {
        for (auto* overlay : root.findChildren<ui::ModalOverlay*>())
            overlay->dismiss();
        test::settle();
    }

    bool drive(const std::function<bool()>& done, int steps = 150) { return test::drive(time, done, steps); }

    TestPeer peer;
    PeerHttpServer http;
    PeerLibraryModel libraries{http};
    PeerPlanModel plans{http, &peer.rooms()};
    OnePortFront front{peer.ws(), http};
    VirtualTime& time = *new VirtualTime;
    AppContext context{std::unique_ptr<Scheduler>(&time), std::make_unique<InMemorySecureStore>()};
    app::FloorcastApp root{context};
    std::string user;
    std::string roomId;
};

} // namespace fc::test
