// A theme colour picked while a screen is open reaches what that screen shows at once: through the
// root view against the test peer, the sign-in form, the lobby and the room are each shown, the seed
// changes, and the pixels of the elements that take the accent, primary or error colour are sampled
// before and after. Renders each screen after the change.
#include "screens/home/room_view.h"

#include "app/app_context.h"
#include "app/floorcast_app.h"
#include "l10n/app_localizations.h"
#include "peer/test_peer.h"
#include "services/signin/user_profile.h"
#include "contrast.h"
#include "screens/home/profile/profile_rules.h"
#include "test_support.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/theme_controller.h"
#include "util/detached_task.h"
#include "util/store/in_memory_secure_store.h"
#include "util/time/clock.h"

#include <QAbstractButton>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using namespace fc;

namespace {

constexpr quint32 kFollowFirstSeed = 0xFF4C1D95;  // violet
constexpr quint32 kFollowSecondSeed = 0xFF15803D; // green

// The pixels of `widget`'s picture within a small distance of `argb` (opaque).
int pixelsNearColor(QWidget* widget, quint32 argb)
{
    const QImage picture = widget->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const QColor target = QColor::fromRgba(argb | 0xFF000000u);
    int count = 0;
    for (int y = 0; y < picture.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            if (std::abs(qRed(line[x]) - target.red()) <= 10 && std::abs(qGreen(line[x]) - target.green()) <= 10 &&
                std::abs(qBlue(line[x]) - target.blue()) <= 10)
                ++count;
        }
    }
    return count;
}

struct ThemeFollow : ::testing::Test {
    static bool waitFor(const std::function<bool()>& holds, int ms = 10000) { return QTest::qWaitFor(holds, ms); }

    void SetUp() override
    {
        ASSERT_TRUE(peer.start());
        const std::string tuesday = peer.rooms().addRoom("Tuesday");
        peer.rooms().edit(tuesday, [](test::PeerRoomModel::RoomData& room) {
            room.members.push_back({"user-x", "Member", "conn-x", "device-x", true});
        });
        context.serverUrl().update(peer.wsUrl().toString());
        root = std::make_unique<app::FloorcastApp>(context);
        root->resize(1280, 800);
        root->show();
        seed(kFollowFirstSeed);
    }

    void seed(quint32 value)
    {
        root->theme().setSeed(value, true);
        QCoreApplication::processEvents();
    }

    template <class W = QWidget>
    W* named(const QString& objectName) const
    {
        for (W* widget : root->findChildren<W*>(objectName))
            if (widget->isVisible())
                return widget;
        return nullptr;
    }

    // The element shows the role's colour of the first seed, then, after the change, that of the
    // second and no more of the first.
    void expectFollows(const char* what, QWidget* element, const std::function<quint32(const ui::AppTheme&)>& role)
    {
        SCOPED_TRACE(what);
        ASSERT_NE(element, nullptr);
        const quint32 before = role(ui::buildAppTheme(kFollowFirstSeed));
        const quint32 after = role(ui::buildAppTheme(kFollowSecondSeed));
        seed(kFollowFirstSeed);
        EXPECT_GT(pixelsNearColor(element, before), 0) << "the first seed's colour is shown";
        seed(kFollowSecondSeed);
        EXPECT_GT(pixelsNearColor(element, after), 0) << "the new colour is shown";
        if (before != after) {
            EXPECT_EQ(pixelsNearColor(element, before), 0) << "no colour of the old theme stays behind";
        }
        seed(kFollowFirstSeed);
    }

    void render(const QString& name)
    {
        QDir().mkpath(test::outputDir());
        root->grab().save(QDir(test::outputDir()).filePath(QString("%1-%2x%3.png").arg(name).arg(root->width()).arg(root->height())));
    }

    test::TestPeer peer;
    AppContext context{std::make_unique<SystemScheduler>(), std::make_unique<InMemorySecureStore>()};
    std::unique_ptr<app::FloorcastApp> root;
};

const auto roleAccentText = [](const ui::AppTheme& t) { return t.accent.accentText; };
const auto rolePrimary = [](const ui::AppTheme& t) { return t.colors.primary; };
const auto roleError = [](const ui::AppTheme& t) { return t.colors.error; };

} // namespace

TEST_F(ThemeFollow, EachScreenTakesANewThemeColourWhileOpen)
{
    // The sign-in form: the development sign-in's icon in the accent.
    ASSERT_TRUE(waitFor([&] { return named(QStringLiteral("devModeToggle")) != nullptr; }));
    QTest::mouseClick(named<QAbstractButton>(QStringLiteral("devModeToggle")), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return named(QStringLiteral("devSignIn")) != nullptr; }));
    expectFollows("sign-in: the development sign-in", named(QStringLiteral("devSignIn")), roleAccentText);
    seed(kFollowSecondSeed);
    render("theme-follow-signin");
    seed(kFollowFirstSeed);

    // The lobby: the live count in the readable accent, a field's error in the error colour.
    startDetached(context.connection().connect(Session::dev(QStringLiteral("Ana"))), QStringLiteral("sign-in"));
    ASSERT_TRUE(waitFor([&] { return named(QStringLiteral("LobbyView")) != nullptr; }));
    peer.rooms().sendRoomList();
    if (waitFor([&] { return named(QStringLiteral("liveCount")) != nullptr; }, 3000)) {
        expectFollows("lobby: the live count", named(QStringLiteral("liveCount")), roleAccentText);
    }
    QTest::mouseClick(named<QAbstractButton>(QStringLiteral("create")), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return named(QStringLiteral("createError")) != nullptr; }));
    expectFollows("lobby: a field's error", named(QStringLiteral("createError")), roleError);
    seed(kFollowSecondSeed);
    render("theme-follow-lobby");
    seed(kFollowFirstSeed);

    // The room: the queue's Clear button in the error colour; with other members, the room pane's
    // text buttons in the accent.
    context.connection().createRoom("Friday");
    ASSERT_TRUE(waitFor([&] { return root->findChild<screens::RoomView*>(QStringLiteral("roomView")) != nullptr && context.room().value(); }));
    const std::string roomId = context.room().value()->id();
    peer.rooms().edit(roomId, [](test::PeerRoomModel::RoomData& room) {
        room.members.push_back({.userId = "bo", .displayName = "Bo", .connId = "conn-bo", .deviceId = "dev-bo"});
        test::PeerRoomModel::ItemData item;
        item.id = "a";
        item.trackId = "t-a";
        item.title = "Song a";
        room.queue.push_back(item);
    });
    ASSERT_TRUE(waitFor([&] { return context.room().value()->members().size() == 2 && !context.room().value()->queue().empty(); }));
    ASSERT_TRUE(waitFor([&] { return named(QStringLiteral("queueClearButton")) != nullptr; }));
    expectFollows("room: the queue's Clear", named(QStringLiteral("queueClearButton")), roleError);
    context.roomDestination().set(RoomDestination::room);
    QCoreApplication::processEvents();
    QAbstractButton* disconnect = nullptr;
    ASSERT_TRUE(waitFor([&] {
        for (auto* button : root->findChildren<QAbstractButton*>())
            if (button->isVisible() && button->accessibleName() == l10n::AppLocalizations::roomDisconnectOthers())
                disconnect = button;
        return disconnect != nullptr;
    }));
    expectFollows("room: the pane's text button", disconnect, roleAccentText);
    seed(kFollowSecondSeed);
    render("theme-follow-room");
}

// Text and icons on buttons read against what is behind them at the default theme and after any
// colour the profile offers is picked (and a seed stored without its alpha byte): the filled
// "Create" of the lobby, and the room's "Stage view" text button on the dark bar of the split layout.
TEST_F(ThemeFollow, ButtonsReadOnEveryPickedColour)
{
    startDetached(context.connection().connect(Session::dev(QStringLiteral("Ana"))), QStringLiteral("sign-in"));
    ASSERT_TRUE(waitFor([&] { return named(QStringLiteral("LobbyView")) != nullptr; }));
    std::vector<quint32> seeds(std::begin(screens::kThemePalette), std::end(screens::kThemePalette));
    seeds.push_back(0x00FDEF43); // a stored seed without its alpha byte
    const auto each = [&](const char* what, const std::function<QWidget*()>& find, double least) {
        for (const quint32 value : seeds) {
            seed(value);
            QWidget* button = find();
            ASSERT_NE(button, nullptr) << what;
            const test::InkReading reading = test::readInk(*button);
            EXPECT_GE(reading.contrast, least) << what << " on seed " << std::hex << value << ": #" << reading.ink << " on #"
                                               << reading.background;
        }
        seed(kFollowFirstSeed);
    };
    each("lobby: Create", [&] { return named(QStringLiteral("create")); }, 4.5);

    context.connection().createRoom("Friday");
    ASSERT_TRUE(waitFor([&] { return named(QStringLiteral("stageViewText")) != nullptr; }));
    each("room: Stage view", [&] { return named(QStringLiteral("stageViewText")); }, 4.5);
}
