// A teacher's first round, through the real root view against the test peer (room session, library
// and plans on one port; virtual time; decks that play in virtual time): the development sign-in, a
// room created in the lobby (this device plays it), then, on a small start page standing in for the
// plan list, "Start Standard now": the round's first song becomes the active item and this device
// plays it. A round whose dance folder holds no upload shows why it cannot start, and Fix names
// that dance. Renders the playing room's start page and the not-ready dialog at each window size.
#include "app/room_workspace.h"
#include "l10n/app_localizations.h"
#include "plan_journey_fixture.h"
#include "screens/plans/rounds_actions.h"
#include "services/plans/plan_apis.h"
#include "ui/overlays/app_sheet.h"
#include "util/detached_task.h"
#include "window_sizes.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace std::chrono_literals;

namespace fc {
namespace {

using l10n::AppLocalizations;

// One "Start <name> now" button per round of the user, as the plan list's rows will offer; a press
// starts the round now through the same operation.
class RoundStartPage final : public QWidget {
public:
    RoundStartPage(screens::PlanInputs inputs, std::vector<PlanFixTarget>& fixes, QWidget* parent)
        : QWidget(parent)
        , m_inputs(inputs)
        , m_fixes(fixes)
        , m_column(new QVBoxLayout(this))
    {
        m_column->setContentsMargins(24, 24, 24, 24);
        connect(&inputs.rounds, &StateHolder::changed, this, [this] { rebuild(); });
        rebuild();
    }

private:
    void rebuild()
    {
        while (QLayoutItem* item = m_column->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        for (const auto& round : m_inputs.rounds.list()) {
            const QString label = AppLocalizations::plansStartNowNamed(QString::fromStdString(round->name()));
            auto* start = new QPushButton(label, this);
            start->setAccessibleName(label);
            connect(start, &QPushButton::clicked, this, [this, round] {
                startDetached(screens::startRound(this, m_inputs, round, PlanStartMode::now,
                                                  [this](const PlanFixTarget& target) { m_fixes.push_back(target); }),
                              QStringLiteral("round start"));
            });
            m_column->addWidget(start);
        }
        m_column->addStretch(1);
    }

    screens::PlanInputs m_inputs;
    std::vector<PlanFixTarget>& m_fixes;
    QVBoxLayout* m_column;
};

class RoundStartJourney : public test::PlanJourneyTest {
protected:
    QAbstractButton* button(const QString& accessibleName) const
    {
        for (auto* widget : root.findChildren<QAbstractButton*>())
            if (widget->isVisible() && widget->accessibleName() == accessibleName)
                return widget;
        return nullptr;
    }

    ui::ModalOverlay* dialog() const { return test::openDialog(root); }

    // A round the round editor would have made, as the plan list's push brings it.
    void makeRound(const QString& name, const std::vector<std::pair<QString, std::string>>& dances)
    {
        const std::shared_ptr<RoundsApi> api = context.sessionValues().roundsApi().value();
        ASSERT_TRUE(api);
        std::string id;
        api->createRound(name).then([&](protocol::Ptr<protocol::RoundTemplate> made) { id = made->id(); });
        ASSERT_TRUE(drive([&] { return !id.empty(); }));
        for (const auto& [label, folderId] : dances) {
            bool added = false;
            auto source = std::make_shared<const protocol::RoundSlotSourceFolder>(protocol::RoundSlotSourceFolder::Fields{.folderId = folderId});
            api->addSlot(QString::fromStdString(id), label, source).then([&](auto) { added = true; });
            ASSERT_TRUE(drive([&] { return added; }));
        }
        ASSERT_TRUE(drive([&] {
            const auto held = context.rounds().byId(id);
            return held && held->slotList().size() == dances.size();
        }));
    }

    std::vector<PlanFixTarget> fixes;
};

TEST_F(RoundStartJourney, SignInOpenARoomStartARoundAndHearItsFirstSong)
{
    const std::string user = signIn(QStringLiteral("Nora"));
    ASSERT_FALSE(user.empty());

    // Her library: a Waltz and a Tango folder with uploads, and an empty Rumba folder.
    const std::string waltz = libraries.addFolder(user, "Waltz");
    libraries.addTrack(user, "Moon River", waltz);
    libraries.addTrack(user, "Anniversary", waltz);
    const std::string tango = libraries.addFolder(user, "Tango");
    libraries.addTrack(user, "Por una cabeza", tango);
    const std::string rumba = libraries.addFolder(user, "Rumba");

    // A room of her own, made in the lobby: this device plays it.
    ASSERT_TRUE(openRoom(QStringLiteral("Thursday class")));
    ASSERT_TRUE(drive([&] { return context.library().value() && context.library().value()->tracks().size() == 3; }));

    makeRound(QStringLiteral("Standard"), {{QStringLiteral("Waltz"), waltz}, {QStringLiteral("Tango"), tango}});
    makeRound(QStringLiteral("Latin"), {{QStringLiteral("Rumba"), rumba}});
    root.setPage([&](QWidget* host) { return new RoundStartPage(app::planInputs(context), fixes, host); });
    test::settle();

    // "Start Standard now": the round's first song is the room's active item and plays here.
    QAbstractButton* standard = button(QStringLiteral("Start Standard now"));
    ASSERT_NE(standard, nullptr);
    QTest::mouseClick(standard, Qt::LeftButton);
    const auto firstOfRound = [&]() -> std::optional<std::string> {
        const auto room = context.room().value();
        for (const auto& item : room ? room->queue() : protocol::PtrList<protocol::QueueItem>{})
            if (item->roundInstanceId())
                return item->id();
        return std::nullopt;
    };
    ASSERT_TRUE(drive([&] {
        const auto& state = context.player().value();
        return firstOfRound() && state.item() && state.item()->id() == *firstOfRound() && state.playing();
    })) << context.player().value().error().value_or(QString()).toStdString();
    const auto room = context.room().value();
    EXPECT_EQ(room->activeItemId(), firstOfRound());
    EXPECT_TRUE(room->playing());
    const auto& song = *context.player().value().item();
    ASSERT_TRUE(song.track());
    EXPECT_EQ(song.track()->folderId(), std::optional(waltz)) << "the first dance's folder";
    ASSERT_TRUE(drive([&] { return context.player().value().position() >= 2s; })) << "the song moves on";
    test::renderAtWindowSizes(root, QStringLiteral("round-journey-playing"));

    // "Start Latin now": its Rumba folder has no upload, so the dialog says so and Fix names it.
    QTest::mouseClick(button(QStringLiteral("Start Latin now")), Qt::LeftButton);
    ASSERT_TRUE(drive([&] { return dialog() != nullptr; }));
    auto* title = dialog()->findChild<QLabel*>(QStringLiteral("appAlertTitle"));
    auto* text = dialog()->findChild<QLabel*>(QStringLiteral("appAlertBody"));
    ASSERT_TRUE(title && text);
    EXPECT_EQ(title->text(), QStringLiteral("This plan can't start yet"));
    EXPECT_TRUE(text->text().endsWith(QStringLiteral("\u2022 Rumba: No uploaded songs in this folder \u2014 pick a folder that has uploads.")));
    test::renderAtWindowSizes(root, QStringLiteral("round-journey-not-ready"));
    QPushButton* fix = nullptr;
    for (auto* candidate : dialog()->findChildren<QPushButton*>())
        if (candidate->text() == QStringLiteral("Fix"))
            fix = candidate;
    ASSERT_NE(fix, nullptr);
    QTest::mouseClick(fix, Qt::LeftButton);
    ASSERT_TRUE(drive([&] { return !fixes.empty(); }));
    const auto latin = std::find_if(context.rounds().list().begin(), context.rounds().list().end(),
                                    [](const auto& round) { return round->name() == "Latin"; });
    ASSERT_NE(latin, context.rounds().list().end());
    EXPECT_EQ(fixes, (std::vector<PlanFixTarget>{{PlanKind::round, (*latin)->id(), (*latin)->slotList()[0]->id()}}));
    EXPECT_EQ(http.requestsTo("POST", QByteArray("/api/rounds/") + (*latin)->id().c_str() + "/play").size(), 0);
}

} // namespace
} // namespace fc
