// A teacher's party mix, through the real root view against the test peer (room session, library
// and plans on one port; virtual time; decks that play in virtual time): the development sign-in, a
// room created in the lobby (this device plays it), then the social's editor as the root's page
// (standing in for the plan list): "Add dance" through the library picker (the Salsa folder),
// "Start now": a Salsa song plays here; "Stop social" ends the social in the room.
#include "app/app_context.h"
#include "app/floorcast_app.h"
#include "app/room_workspace.h"
#include "peer/http_server.h"
#include "peer/library_model.h"
#include "peer/one_port_front.h"
#include "peer/plan_model.h"
#include "peer/test_peer.h"
#include "plan_test_support.h"
#include "playback_doubles.h"
#include "screens/home/home_screen.h"
#include "screens/plans/socials_editor.h"
#include "services/plans/plan_apis.h"
#include "ui/pickers/picker_list.h"
#include "util/store/in_memory_secure_store.h"
#include "virtual_time.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace fc {
namespace {

class SocialJourney : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(front.listen());
        peer.rooms();
        libraries.pushStatesOver(peer.ws());
        plans.pushStatesOver(peer.ws());
        plans.setLibrary(&libraries);
        context.setAudioDeckFactory([this]() -> std::unique_ptr<audio::AudioDeck> { return std::make_unique<test::FakeAudioDeck>(time); });
        context.serverUrl().update(front.wsUrl().toString());
        root.resize(1280, 800);
        root.show();
    }

    void TearDown() override
    {
        for (auto* overlay : root.findChildren<ui::ModalOverlay*>())
            overlay->dismiss();
        test::settle();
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

    // Chooses the picker's row titled `title` (any row of `kind`, when the title is empty).
    bool choose(ui::PickerEntryKind kind, const QString& title = {})
    {
        auto* list = visible<ui::PickerListView>(QStringLiteral("pickerList"));
        if (!list)
            return false;
        const auto& entries = list->pickerModel()->entries();
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (entries[i].kind == kind && (title.isEmpty() || entries[i].title == title)) {
                emit list->chosen(int(i));
                test::settle();
                return true;
            }
        }
        return false;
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

TEST_F(SocialJourney, SignInOpenARoomAddADanceStartTheSocialHearItAndStopIt)
{
    // The development sign-in: "Advanced", a name, Return.
    ASSERT_TRUE(drive([&] { return body() == screens::HomeBody::signIn; }));
    QTest::mouseClick(root.findChild<QAbstractButton*>(QStringLiteral("devModeToggle")), Qt::LeftButton);
    auto* name = root.findChild<QLineEdit*>(QStringLiteral("displayNameField"));
    ASSERT_NE(name, nullptr);
    name->setText(QStringLiteral("Nora"));
    QTest::keyClick(name, Qt::Key_Return);
    ASSERT_TRUE(drive([&] { return body() == screens::HomeBody::lobby; }));
    const std::string user = context.connection().value().user()->id();
    const std::string salsa = libraries.addFolder(user, "Salsa");
    libraries.addTrack(user, "Oye", salsa);
    libraries.addTrack(user, "Vivir", salsa);

    // A room of her own, made in the lobby: this device plays it.
    auto* roomName = visible<QLineEdit>(QStringLiteral("roomName"));
    ASSERT_NE(roomName, nullptr);
    roomName->setText(QStringLiteral("Friday party"));
    QTest::keyClick(roomName, Qt::Key_Return);
    ASSERT_TRUE(drive([&] { return body() == screens::HomeBody::room && context.sessionValues().isMaster().value(); }));
    ASSERT_TRUE(drive([&] { return context.library().value() && context.library().value()->tracks().size() == 2; }));

    // An empty social, as the plan list's "New social" would have made it, in its editor.
    const std::shared_ptr<SocialsApi> api = context.sessionValues().socialsApi().value();
    ASSERT_TRUE(api);
    std::string socialId;
    api->createSocial(QStringLiteral("Friday mix")).then([&](protocol::Ptr<protocol::SocialTemplate> made) { socialId = made->id(); });
    const auto held = [&]() -> protocol::Ptr<protocol::SocialTemplate> {
        for (const auto& social : *context.socials().value())
            if (social->id() == socialId)
                return social;
        return nullptr;
    };
    ASSERT_TRUE(drive([&] { return !socialId.empty() && held(); }));
    screens::SocialEditorView* editor = nullptr;
    root.setPage([&](QWidget* host) {
        editor = new screens::SocialEditorView(
            {app::planInputs(context), ui::LibrarySourcePickerInputs{.library = context.library(), .playlists = context.playlists(),
                                                                     .recentFolders = context.recentFolders(),
                                                                     .connection = context.connection()}},
            held(), std::nullopt, host);
        return editor;
    });
    test::settle();
    ASSERT_NE(editor, nullptr);
    EXPECT_FALSE(editor->startNowButton()->isEnabled()) << "no dances yet";

    // "Add dance": the picker opens; the Salsa folder, then "use this folder".
    QTest::mouseClick(editor->addDanceButton(), Qt::LeftButton);
    ASSERT_TRUE(drive([&] { return visible<ui::PickerListView>(QStringLiteral("pickerList")) != nullptr; }));
    ASSERT_TRUE(choose(ui::PickerEntryKind::folder, QStringLiteral("Salsa")));
    ASSERT_TRUE(choose(ui::PickerEntryKind::folderCta));
    ASSERT_TRUE(drive([&] { return held() && held()->slotList().size() == 1; }));
    EXPECT_EQ(held()->slotList()[0]->label(), "Salsa");
    editor->setSocial(held());
    test::settle();

    // "Start now": a Salsa song plays on this device.
    ASSERT_TRUE(drive([&] { return editor->startNowButton()->isEnabled(); }));
    QTest::mouseClick(editor->startNowButton(), Qt::LeftButton);
    ASSERT_TRUE(drive([&] {
        const auto& state = context.player().value();
        return state.item() && state.item()->track() && state.playing();
    })) << context.player().value().error().value_or(QString()).toStdString();
    EXPECT_EQ(context.player().value().item()->track()->folderId(), std::optional(salsa));
    ASSERT_TRUE(drive([&] { return context.room().value()->activeSocial() != nullptr; }));

    // "Stop social": the room's social ends.
    ASSERT_TRUE(drive([&] { return editor->stopButton() && editor->stopButton()->isVisible(); }));
    QTest::mouseClick(editor->stopButton(), Qt::LeftButton);
    ASSERT_TRUE(drive([&] { return context.room().value()->activeSocial() == nullptr; }));
    EXPECT_FALSE(peer.ws().framesOfType("social_stop").empty());
}

} // namespace
} // namespace fc
