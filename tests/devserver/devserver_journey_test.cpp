// A newcomer's first minute, through the real root view against floorcast-devserver started as
// scripts/run.sh starts it (any free port, a fresh data folder here): the development sign-in, a new
// room, a Waltz of the sample library tapped in the empty queue, and this device, the room's master,
// playing it: the deck opens the song from the server and sounds (rendered through ao=pcm and
// measured). Renders the room with its song playing at each window size.
#include "devserver_process.h"

#include "app/app_context.h"
#include "app/floorcast_app.h"
#include "audio/decks/mpv_audio_deck.h"
#include "screens/dances/dance_chip_row.h"
#include "screens/home/home_screen.h"
#include "window_sizes.h"
#include "util/store/in_memory_secure_store.h"
#include "util/time/clock.h"
#include "wav_fixture.h"

#include <QAbstractButton>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>

#include <gtest/gtest.h>


using namespace std::chrono_literals;

namespace fc {
namespace {

constexpr int kWaitMs = 20'000;

template <class W>
W* visibleChild(QWidget& root, const QString& name)
{
    for (W* widget : root.findChildren<W*>(name))
        if (widget->isVisible())
            return widget;
    return nullptr;
}

screens::HomeBody bodyOf(app::FloorcastApp& root)
{
    auto* home = qobject_cast<screens::HomeScreen*>(root.page());
    return home ? home->body() : screens::HomeBody::status;
}

TEST(DevServerJourney, SignInOpenARoomTapASampleWaltzAndHearIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    test::DevServerProcess server(dir.filePath(QStringLiteral("data")));
    ASSERT_TRUE(server.start()) << server.output().toStdString();

    const QString rendered = dir.filePath(QStringLiteral("rendered.wav"));
    AppContext context(std::make_unique<SystemScheduler>(), std::make_unique<InMemorySecureStore>());
    context.setAudioDeckFactory(audio::mpvDeckFactory(
        {.audioOutput = "pcm", .options = {{"ao-pcm-file", rendered.toUtf8()}, {"audio-format", "s16"}}, .loadLimit = 15'000ms}));
    context.serverUrl().update(server.wsUrl().toString());
    app::FloorcastApp root(context);
    root.resize(1280, 800);
    root.show();

    // Sign in as a developer: "Advanced", a name, Return.
    ASSERT_TRUE(QTest::qWaitFor([&] { return bodyOf(root) == screens::HomeBody::signIn; }, kWaitMs));
    QTest::mouseClick(root.findChild<QAbstractButton*>(QStringLiteral("devModeToggle")), Qt::LeftButton);
    auto* name = root.findChild<QLineEdit*>(QStringLiteral("displayNameField"));
    ASSERT_NE(name, nullptr);
    name->setText(QStringLiteral("Nora"));
    QTest::keyClick(name, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return bodyOf(root) == screens::HomeBody::lobby; }, kWaitMs));

    // A room of her own: she is its master, so this device plays.
    auto* roomName = visibleChild<QLineEdit>(root, QStringLiteral("roomName"));
    ASSERT_NE(roomName, nullptr);
    roomName->setText(QStringLiteral("First class"));
    QTest::keyClick(roomName, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return bodyOf(root) == screens::HomeBody::room; }, kWaitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return context.sessionValues().isMaster().value(); }, kWaitMs));

    // The empty queue offers her library's dances; the sample library has a Waltz folder.
    ASSERT_TRUE(QTest::qWaitFor([&] { return context.library().value() != nullptr; }, kWaitMs));
    std::string waltz;
    for (const auto& folder : context.library().value()->folders())
        if (folder->name() == "Waltz")
            waltz = folder->id();
    ASSERT_FALSE(waltz.empty()) << "the sample library";
    screens::DanceChipTap* chip = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (chip = visibleChild<screens::DanceChipTap>(root, QStringLiteral("dance-chip-") + QString::fromStdString(waltz))); },
        kWaitMs));
    QTest::mouseClick(chip, Qt::LeftButton);

    // The song is queued, started, and the deck opens it from the server and plays.
    ASSERT_TRUE(QTest::qWaitFor([&] { return context.room().value() && context.room().value()->playing(); }, kWaitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return context.player().deck() != nullptr && context.player().value().playing(); }, kWaitMs))
        << context.player().value().error().value_or(QString()).toStdString();
    const auto active = context.room().value()->activeItemId();
    ASSERT_TRUE(active.has_value());
    const auto& queue = context.room().value()->queue();
    const auto item = std::find_if(queue.begin(), queue.end(), [&](const auto& entry) { return entry->id() == *active; });
    ASSERT_NE(item, queue.end());
    EXPECT_EQ((*item)->track()->folderId(), std::optional<std::string>(waltz));
    ASSERT_TRUE(QTest::qWaitFor([&] { return context.player().value().duration().has_value(); }, kWaitMs));
    EXPECT_EQ(context.player().value().duration(), std::chrono::milliseconds(*(*item)->track()->durationMs()))
        << "the deck reads the whole song from the server";
    test::renderAtWindowSizes(root, QStringLiteral("devserver-first-waltz"));

    // ao=pcm renders faster than real time: the Waltz's tone and clicks are in the file.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo(rendered).size() > 16'000 * 2 * 10; }, kWaitMs));
    const std::optional<double> loudness = test::wavRms(rendered);
    ASSERT_TRUE(loudness);
    EXPECT_GT(*loudness, 0.05) << "it sounds";
}

} // namespace
} // namespace fc
