#pragma once
// What the library benchmarks share: Ada signed in on the test peer (loopback), the screens running
// on a virtual clock, and a wait that lets the peer answer and moves the clock only when nothing
// does.

#include "app/app_context.h"
#include "peer/http/http_server.h"
#include "peer/models/library_model.h"
#include "peer/http/one_port_front.h"
#include "peer/test_peer.h"
#include "util/detached_task.h"
#include "util/store/in_memory_secure_store.h"
#include "virtual_time.h"

#include <QTest>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

namespace fc::bench {

struct PeerSession {
    test::TestPeer peer;
    test::PeerHttpServer http;
    test::PeerLibraryModel libraries{http};
    test::OnePortFront front{peer.ws(), http};
    test::VirtualTime* time = new test::VirtualTime;
    AppContext context{std::unique_ptr<Scheduler>(time), std::make_unique<InMemorySecureStore>()};
    std::string ada;

    // Waits up to `steps` rounds of 20 ms for `done`, moving the clock 100 ms after each round that
    // ends without it.
    bool wait(const std::function<bool()>& done, int steps = 600)
    {
        for (int i = 0; i < steps && !done(); ++i)
            if (!QTest::qWaitFor(done, 20))
                time->advance(std::chrono::milliseconds(100));
        return done();
    }

    // Listens, pushes the library states and signs Ada in; says why on the standard output and
    // returns false when that fails.
    bool signIn()
    {
        if (!front.listen()) {
            std::printf("the test peer could not listen\n");
            return false;
        }
        peer.rooms();
        libraries.pushStatesOver(peer.ws());
        context.serverUrl().update(front.wsUrl().toString());
        startDetached(context.connection().connect(Session::dev(QStringLiteral("Ada"))), QStringLiteral("sign-in"));
        if (!wait([&] { return context.connection().value().status() == Status::ready; })) {
            std::printf("sign-in failed\n");
            return false;
        }
        ada = context.connection().value().user()->id();
        return true;
    }
};

} // namespace fc::bench
