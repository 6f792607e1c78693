// A teacher builds a heat and starts it, through the real root view against the test peer (room
// session, library and plans on one port; virtual time, decks that play in virtual time): the
// development sign-in, a room created in the lobby, then, on the root's page where the plan list
// will show it, the heat's editor: one round tapped in, another dragged in after a 500 ms press, the
// two swapped, and "Start now" plays the heat's first song here.
#include "app/room_workspace.h"
#include "plan_journey_fixture.h"
#include "screens/plans/heat_rules.h"
#include "screens/plans/heats_editor.h"
#include "services/plans/plan_apis.h"
#include "ui/theme/motion.h"
#include "window_sizes.h"

#include <QPushButton>

using namespace std::chrono_literals;

namespace fc {
namespace {

using HeatJourney = test::PlanJourneyTest;

TEST_F(HeatJourney, BuildAHeatByTapAndDragReorderItAndStartIt)
{
    const std::string user = signIn(QStringLiteral("Ines"));
    ASSERT_FALSE(user.empty());
    const std::string waltz = libraries.addFolder(user, "Waltz");
    libraries.addTrack(user, "Moon River", waltz);
    const std::string tango = libraries.addFolder(user, "Tango");
    libraries.addTrack(user, "Por una cabeza", tango);
    ASSERT_TRUE(openRoom(QStringLiteral("Saturday practice")));
    ASSERT_TRUE(drive([&] { return context.library().value() && context.library().value()->tracks().size() == 2; }));

    // Two rounds of one dance each and an empty heat, made as their editors would.
    const std::shared_ptr<RoundsApi> rounds = context.sessionValues().roundsApi().value();
    const std::shared_ptr<HeatsApi> heats = context.sessionValues().heatsApi().value();
    ASSERT_TRUE(rounds && heats);
    const auto makeRound = [&](const QString& name, const std::string& folder) -> std::string {
        auto made = test::collect(rounds->createRound(name));
        if (!drive([&] { return made->done && made->value && *made->value; }))
            return {};
        const std::string id = (*made->value)->id();
        auto source = std::make_shared<const protocol::RoundSlotSourceFolder>(protocol::RoundSlotSourceFolder::Fields{.folderId = folder});
        auto added = test::collect(rounds->addSlot(QString::fromStdString(id), name, source));
        drive([&] { return added->done && context.rounds().byId(id) && context.rounds().byId(id)->slotList().size() == 1; });
        return id;
    };
    const std::string waltzRound = makeRound(QStringLiteral("Waltz"), waltz);
    const std::string tangoRound = makeRound(QStringLiteral("Tango"), tango);
    ASSERT_FALSE(waltzRound.empty() || tangoRound.empty());
    auto made = test::collect(heats->createHeat(QStringLiteral("Beginners")));
    ASSERT_TRUE(drive([&] { return made->done && made->value && *made->value; }));
    const std::string heatId = (*made->value)->id();
    const auto held = [&]() -> protocol::Ptr<protocol::HeatTemplate> {
        for (const auto& heat : *context.heats().value())
            if (heat->id() == heatId)
                return heat;
        return nullptr;
    };
    ASSERT_TRUE(drive([&] { return held() != nullptr; }));

    // The heat's editor as the root's page; what the plan list does, handing it each new heat is
    // played by the test.
    ui::AnimationDriver animations{time};
    const screens::HeatEditorInputs inputs{app::planInputs(context),
                                           {.library = context.library(), .playlists = context.playlists(),
                                            .recentFolders = context.recentFolders(), .connection = context.connectionState()},
                                           animations};
    root.setPage([&](QWidget* host) { return new screens::HeatEditorView(inputs, held(), false, {}, host); });
    test::settle();
    auto* editor = root.findChild<screens::HeatEditorView*>();
    ASSERT_NE(editor, nullptr);
    const auto cardOf = [&](const std::string& roundId) -> screens::HeatRoundCard* {
        for (auto* card : editor->cards())
            if (card->round()->id() == roundId)
                return card;
        return nullptr;
    };
    const auto follow = [&](std::size_t refs) {
        const bool arrived = drive([&] { return held()->rounds().size() == refs; });
        editor->setHeat(held());
        test::settle();
        return arrived;
    };

    // Tango tapped in, then Waltz dragged in.
    QTest::mouseClick(cardOf(tangoRound), Qt::LeftButton);
    ASSERT_TRUE(follow(1));
    auto* card = cardOf(waltzRound);
    ASSERT_NE(card, nullptr);
    QTest::mousePress(card, Qt::LeftButton, {}, card->rect().center());
    time.advance(500ms);
    test::settle();
    ASSERT_NE(editor->dragFeedback(), nullptr);
    const QPoint target = editor->workspace()->mapToGlobal(editor->workspace()->rect().center());
    QMouseEvent move(QEvent::MouseMove, card->mapFromGlobal(target), target, Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(card, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, card->mapFromGlobal(target), target, Qt::LeftButton, Qt::NoButton, {});
    QApplication::sendEvent(card, &release);
    ASSERT_TRUE(follow(2));
    ASSERT_EQ(editor->rows().size(), 2);
    EXPECT_EQ(editor->rows()[1]->name(), QStringLiteral("Waltz"));

    // Waltz moved to the front.
    editor->refList()->state().onReorder(1, 0);
    ASSERT_TRUE(drive([&] {
        const auto refs = screens::orderedRefs(*held());
        return refs.size() == 2 && refs[0]->roundTemplateId() == waltzRound;
    }));
    editor->setHeat(held());
    test::settle();
    EXPECT_EQ(editor->rows()[0]->name(), QStringLiteral("Waltz"));

    // "Start now": the heat's first song, the Waltz, plays here.
    ASSERT_TRUE(editor->startNowButton()->isEnabled());
    QTest::mouseClick(editor->startNowButton(), Qt::LeftButton);
    const auto firstOfHeat = [&]() -> std::optional<std::string> {
        const auto room = context.room().value();
        for (const auto& item : room ? room->queue() : protocol::PtrList<protocol::QueueItem>{})
            if (item->heatInstanceId())
                return item->id();
        return std::nullopt;
    };
    ASSERT_TRUE(drive([&] {
        const auto& state = context.player().value();
        return firstOfHeat() && state.item() && state.item()->id() == *firstOfHeat() && state.playing();
    })) << context.player().value().error().value_or(QString()).toStdString();
    const auto& song = *context.player().value().item();
    ASSERT_TRUE(song.track());
    EXPECT_EQ(song.track()->folderId(), std::optional(waltz)) << "the first round's dance";
    EXPECT_TRUE(drive([&] { return !editor->starting(); }));
    test::renderAtWindowSizes(root, QStringLiteral("heat-journey-playing"));
}

} // namespace
} // namespace fc
