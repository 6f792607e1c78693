// A teacher edits a dance, through the real root view against the test peer (room session, library
// and plans on one port; virtual time): the development sign-in, a room created in the lobby, then,
// on a page standing in for the round editor, a click on the Waltz row opens its settings, a break
// after it goes to the server, and the row shows it from the server's next list.
#include "app/app_context.h"
#include "app/floorcast_app.h"
#include "app/room_workspace.h"
#include "peer/http_server.h"
#include "peer/library_model.h"
#include "peer/one_port_front.h"
#include "peer/plan_model.h"
#include "peer/test_peer.h"
#include "plan_test_support.h"
#include "round_dance_page.h"
#include "screens/home/home_screen.h"
#include "services/plans/plan_apis.h"
#include "ui/components/app_stepper.h"
#include "ui/plan/plan_controls.h"
#include "util/store/in_memory_secure_store.h"
#include "virtual_time.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace fc {
namespace {

class RoundDanceJourney : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(front.listen());
        peer.rooms();
        libraries.pushStatesOver(peer.ws());
        plans.pushStatesOver(peer.ws());
        plans.setLibrary(&libraries);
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

    test::TestPeer peer;
    test::PeerHttpServer http;
    test::PeerLibraryModel libraries{http};
    test::PeerPlanModel plans{http, &peer.rooms()};
    test::OnePortFront front{peer.ws(), http};
    test::VirtualTime& time = *new test::VirtualTime;
    AppContext context{std::unique_ptr<Scheduler>(&time), std::make_unique<InMemorySecureStore>()};
    app::FloorcastApp root{context};
};

TEST_F(RoundDanceJourney, SignInOpenARoomAndGiveTheWaltzABreakAfterIt)
{
    ASSERT_TRUE(drive([&] { return body() == screens::HomeBody::signIn; }));
    QTest::mouseClick(root.findChild<QAbstractButton*>(QStringLiteral("devModeToggle")), Qt::LeftButton);
    auto* name = root.findChild<QLineEdit*>(QStringLiteral("displayNameField"));
    ASSERT_NE(name, nullptr);
    name->setText(QStringLiteral("Nora"));
    QTest::keyClick(name, Qt::Key_Return);
    ASSERT_TRUE(drive([&] { return body() == screens::HomeBody::lobby; }));
    const std::string user = context.connection().value().user()->id();
    const std::string waltz = libraries.addFolder(user, "Waltz");
    libraries.addTrack(user, "Moon River", waltz);

    auto* roomName = visible<QLineEdit>(QStringLiteral("roomName"));
    ASSERT_NE(roomName, nullptr);
    roomName->setText(QStringLiteral("Thursday class"));
    QTest::keyClick(roomName, Qt::Key_Return);
    ASSERT_TRUE(drive([&] { return body() == screens::HomeBody::room; }));
    ASSERT_TRUE(drive([&] { return context.library().value() && context.library().value()->tracks().size() == 1; }));

    // A round of one Waltz, made as the round editor would.
    const std::shared_ptr<RoundsApi> api = context.sessionValues().roundsApi().value();
    ASSERT_TRUE(api);
    auto made = test::collect(api->createRound(QStringLiteral("Standard")));
    ASSERT_TRUE(drive([&] { return made->done; }));
    const std::string roundId = (*made->value)->id();
    auto source = std::make_shared<const protocol::RoundSlotSourceFolder>(protocol::RoundSlotSourceFolder::Fields{.folderId = waltz});
    auto added = test::collect(api->addSlot(QString::fromStdString(roundId), QStringLiteral("Waltz"), source));
    ASSERT_TRUE(drive([&] { return added->done && context.rounds().byId(roundId) && context.rounds().byId(roundId)->slotList().size() == 1; }));

    const screens::RoundDanceInputs inputs{app::planInputs(context),
                                           {.library = context.library(), .playlists = context.playlists(),
                                            .recentFolders = context.recentFolders(), .connection = context.connectionState()}};
    root.setPage([&](QWidget* host) { return new test::RoundDancePage(inputs, roundId, host); });
    test::settle();
    auto* page = dynamic_cast<test::RoundDancePage*>(root.page());
    ASSERT_NE(page, nullptr);
    screens::SlotRow* row = page->row(0);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->accessibleName(), QStringLiteral("Waltz"));

    // A click on the row opens its settings; "More" on "Break after" four times, then release.
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(60, row->height() / 2));
    screens::SlotSettingsSheet* sheet = nullptr;
    ASSERT_TRUE(drive([&] { return (sheet = visible<screens::SlotSettingsSheet>(QStringLiteral("slotSettingsSheet"))) != nullptr; }));
    QWidget* more = nullptr;
    for (auto* child : sheet->breakSlider()->stepper()->findChildren<QWidget*>())
        if (child->accessibleName() == QStringLiteral("More"))
            more = child;
    ASSERT_NE(more, nullptr);
    for (int i = 0; i < 4; ++i)
        QTest::mouseClick(more, Qt::LeftButton, {}, more->rect().center());
    test::settle();
    const QByteArray path = QByteArray("/api/rounds/") + roundId.c_str() + "/slots/" + context.rounds().byId(roundId)->slotList()[0]->id().c_str();
    ASSERT_TRUE(drive([&] { return context.rounds().byId(roundId)->slotList()[0]->breakAfterMs() == 20'000; }))
        << "the peer has the break after each release";
    const auto requests = http.requestsTo("PATCH", path);
    ASSERT_FALSE(requests.isEmpty());
    EXPECT_EQ(requests.back().body, QByteArray(R"({"breakAfterMs":20000})"));
    EXPECT_TRUE(row->summaryLabel()->accessibleName().endsWith(QStringLiteral("Break\u00a00:20")));
    EXPECT_EQ(page->row(0), row) << "the row stays through the server's new list";
}

} // namespace
} // namespace fc
