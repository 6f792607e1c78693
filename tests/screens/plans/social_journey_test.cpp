// A teacher's party mix, through the real root view against the test peer (room session, library
// and plans on one port; virtual time; decks that play in virtual time): the development sign-in, a
// room created in the lobby (this device plays it), then the social's editor as the root's page
// (standing in for the plan list): "Add dance" through the library picker (the Salsa folder),
// "Start now": a Salsa song plays here; "Stop social" ends the social in the room.
#include "app/room_workspace.h"
#include "plan_journey_fixture.h"
#include "screens/plans/socials/socials_editor.h"
#include "services/plans/plan_apis.h"
#include "ui/pickers/picker_list.h"

#include <QPushButton>

namespace fc {
namespace {

class SocialJourney : public test::PlanJourneyTest {
protected:
    void TearDown() override
    {
        for (auto* overlay : root.findChildren<ui::ModalOverlay*>())
            overlay->dismiss();
        test::settle();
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
};

TEST_F(SocialJourney, SignInOpenARoomAddADanceStartTheSocialHearItAndStopIt)
{
    const std::string user = signIn(QStringLiteral("Nora"));
    ASSERT_FALSE(user.empty());
    const std::string salsa = libraries.addFolder(user, "Salsa");
    libraries.addTrack(user, "Oye", salsa);
    libraries.addTrack(user, "Vivir", salsa);
    ASSERT_TRUE(openRoom(QStringLiteral("Friday party")));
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
