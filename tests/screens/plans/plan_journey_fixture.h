#pragma once
// What the plans' journeys through the real root view share: the test peer (room session, library
// and plans on one port, the lists pushed after every change) in virtual time, decks that play in
// virtual time, the root view at 1280×800, and the steps a teacher takes before any plan: the
// development sign-in and a room of her own made in the lobby (this device plays it).
#include "app/app_context.h"
#include "app/floorcast_app.h"
#include "peer/http/http_server.h"
#include "peer/models/library_model.h"
#include "peer/http/one_port_front.h"
#include "peer/models/plan_model.h"
#include "peer/test_peer.h"
#include "plan_test_support.h"
#include "playback_doubles.h"
#include "screens/home/home_screen.h"
#include "screens/plans/rounds_editor.h"
#include "util/store/in_memory_secure_store.h"
#include "virtual_time.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace fc::test {

class PlanJourneyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(front.listen());
        peer.rooms();
        libraries.pushStatesOver(peer.ws());
        plans.pushStatesOver(peer.ws());
        plans.setLibrary(&libraries);
        context.setAudioDeckFactory([this]() -> std::unique_ptr<audio::AudioDeck> { return std::make_unique<FakeAudioDeck>(time); });
        context.serverUrl().update(front.wsUrl().toString());
        root.resize(1280, 800);
        root.show();
    }

    bool drive(const std::function<bool()>& done, int steps = 150) { return test::drive(time, done, steps); }

    screens::HomeBody body() const
    {
        auto* home = qobject_cast<screens::HomeScreen*>(root.page());
        return home ? home->body() : screens::HomeBody::status;
    }

    template <class W>
    W* visible(const QString& name) const
    {
        for (W* widget : root.findChildren<W*>(name))
            if (widget->isVisible())
                return widget;
        return nullptr;
    }

    // The development sign-in: "Advanced", the name, Return; the user's id once in the lobby.
    std::string signIn(const QString& displayName)
    {
        if (!drive([&] { return body() == screens::HomeBody::signIn; })) {
            ADD_FAILURE() << "no sign-in form";
            return {};
        }
        QTest::mouseClick(root.findChild<QAbstractButton*>(QStringLiteral("devModeToggle")), Qt::LeftButton);
        auto* name = root.findChild<QLineEdit*>(QStringLiteral("displayNameField"));
        if (!name) {
            ADD_FAILURE() << "no name field";
            return {};
        }
        name->setText(displayName);
        QTest::keyClick(name, Qt::Key_Return);
        if (!drive([&] { return body() == screens::HomeBody::lobby; })) {
            ADD_FAILURE() << "not in the lobby";
            return {};
        }
        return context.connection().value().user()->id();
    }

    // A room of her own, made in the lobby; true once this device is in it and plays it.
    bool openRoom(const QString& roomTitle)
    {
        auto* roomName = visible<QLineEdit>(QStringLiteral("roomName"));
        if (!roomName)
            return false;
        roomName->setText(roomTitle);
        QTest::keyClick(roomName, Qt::Key_Return);
        return drive([&] { return body() == screens::HomeBody::room && context.sessionValues().isMaster().value(); });
    }

    // "Start now" on a round: a song of `folderId` becomes the round's playing song on this device,
    // and the editor is no longer busy. Call under ASSERT_NO_FATAL_FAILURE.
    void startRoundNowAndHearFrom(screens::RoundEditorView* editor, const std::string& folderId)
    {
        ASSERT_TRUE(editor->startNowButton()->isEnabled());
        QTest::mouseClick(editor->startNowButton(), Qt::LeftButton);
        ASSERT_TRUE(drive([&] {
            const auto& state = context.player().value();
            return state.item() && state.item()->roundInstanceId() && state.playing();
        })) << context.player().value().error().value_or(QString()).toStdString();
        ASSERT_TRUE(context.player().value().item()->track());
        EXPECT_EQ(context.player().value().item()->track()->folderId(), std::optional(folderId));
        EXPECT_EQ(context.room().value()->activeItemId(), context.player().value().item()->id());
        ASSERT_TRUE(drive([&] { return !editor->busy(); }));
    }

    TestPeer peer;
    PeerHttpServer http;
    PeerLibraryModel libraries{http};
    PeerPlanModel plans{http, &peer.rooms()};
    OnePortFront front{peer.ws(), http};
    VirtualTime& time = *new VirtualTime;
    AppContext context{std::unique_ptr<Scheduler>(&time), std::make_unique<InMemorySecureStore>()};
    app::FloorcastApp root{context};
};

} // namespace fc::test
