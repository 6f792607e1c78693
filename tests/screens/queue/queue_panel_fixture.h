#pragma once
// The set-up the queue panel's tests share: the test peer (and, when asked, its HTTP server for the
// REST calls), a device of the player fixture signed in as "Anna Lee" in a room "Floor" of its own
// making, the session values over it, and a window in the surface colour with one column, at a set
// size and with or without motion. showPanel() makes a QueuePanel over the device with the given
// services and fields in that window and shows it. Also the helpers these tests share: numbered
// songs, waiting for the room's next revision, the frames the peer received, mouse events and the
// mouse over a row.
// Everything runs on one virtual time; network events are waited for on the event loop.

#include "peer/http/http_server.h"
#include "player_fixture.h"
#include "screens/queue/rows/queue_entry_row.h"
#include "screens/queue/queue_panel.h"
#include "session/session_values.h"
#include "state/server_url_notifier.h"
#include "test_support.h"
#include "ui/components/theme_scope.h"
#include "ui/theme/app_style.h"
#include "util/store/in_memory_secure_store.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace fc::test {

// Song `n`: id "q<n>", track "song-<n>", title "Song <n>".
inline PeerRoomModel::ItemData song(int n, std::int64_t ms = 180'000)
{
    return {.id = "q" + std::to_string(n), .trackId = "song-" + std::to_string(n), .durationMs = ms, .title = "Song " + std::to_string(n)};
}

// Songs 1 to `n` of three minutes.
inline std::vector<PeerRoomModel::ItemData> songs(int n)
{
    std::vector<PeerRoomModel::ItemData> items;
    for (int i = 1; i <= n; ++i)
        items.push_back(song(i));
    return items;
}

// A left-button mouse event at `at` in `target` (the button is up after a release).
inline void mouse(QWidget* target, QEvent::Type type, QPointF at)
{
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, target->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// A press and release in the middle of `target`.
inline void click(QWidget* target)
{
    ASSERT_NE(target, nullptr);
    const QPointF at = QRectF(target->rect()).center();
    mouse(target, QEvent::MouseButtonPress, at);
    mouse(target, QEvent::MouseButtonRelease, at);
}

// A mouse event with a set timestamp (swipes and long presses read time from events); a move
// carries `buttons` as held.
inline void send(QWidget* target, QEvent::Type type, QPointF at, std::uint64_t timestamp, Qt::MouseButtons buttons = Qt::LeftButton)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, target->mapToGlobal(at), button, type == QEvent::MouseButtonRelease ? Qt::NoButton : buttons,
                      Qt::NoModifier);
    event.setTimestamp(timestamp);
    QApplication::sendEvent(target, &event);
}

// The mouse comes over the queue row widget `row` (a move without a button over its content): the
// row shows its strip of actions, and its handle takes drags.
inline void hover(QWidget* row)
{
    auto* entry = qobject_cast<screens::QueueEntryRow*>(row);
    ASSERT_NE(entry, nullptr);
    QWidget* content = entry->content();
    send(content, QEvent::MouseMove, QRectF(content->rect()).center(), 0, Qt::NoButton);
}

class QueuePanelFixture : public ::testing::Test {
public:
    struct Options {
        QSize windowSize{800, 1000};
        bool reduceMotion = true;
        // Around the window's column.
        int windowMargin = 0;
        // The session values' REST calls go to the peer's HTTP server (it listens then); else the
        // REST address is the peer's session address, for tests that make no REST calls.
        bool restOverHttp = false;
        // Without session values (and nothing set as the REST address): tests of sheets alone.
        bool sessionValues = true;
    };

protected:
    QueuePanelFixture() = default;
    explicit QueuePanelFixture(Options options)
        : m_options(options)
    {
    }

    void SetUp() override
    {
        ASSERT_TRUE(peer.start());
        peer.rooms();
        if (m_options.restOverHttp) {
            ASSERT_TRUE(http.listen());
            restUrl.update(QStringLiteral("ws://127.0.0.1:%1/ws").arg(http.port()));
        } else if (m_options.sessionValues) {
            restUrl.update(peer.wsUrl().toString());
        }
        ASSERT_NO_FATAL_FAILURE(joinRoom());
        window.setProperty("reduceMotion", m_options.reduceMotion);
        window.setAutoFillBackground(true);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, QColor::fromRgba(ui::themeOf(&window).colors.surface));
        window.setPalette(palette);
        new QVBoxLayout(&window);
        const int margin = m_options.windowMargin;
        window.layout()->setContentsMargins(margin, margin, margin, margin);
        window.resize(m_options.windowSize);
    }
    void TearDown() override
    {
        delete panel.data();
        values.reset();
        device.reset();
        // What is left in the window (overlays still closing) goes now, before the members of the
        // test's own fixture it may read: those are destroyed before this window.
        while (QWidget* child = window.findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            delete child;
    }

    // A new device "device-A" signed in as "Anna Lee" in a new room "Floor", with session values
    // when the options want them. The device before it (and what was made over it) must be gone.
    void joinRoom()
    {
        device = std::make_unique<PlayerDevice>(time, peer.wsUrl(), QStringLiteral("device-A"));
        ASSERT_TRUE(device->signIn(QStringLiteral("Anna Lee")));
        device->connection->createRoom("Floor");
        ASSERT_TRUE(waitFor([&] { return device->room.value() != nullptr; }));
        roomId = device->room.value()->id();
        if (m_options.sessionValues)
            values = std::make_unique<SessionValues>(time, *device->connection, device->room, restUrl, nullptr, nullptr);
    }

    static bool waitFor(const std::function<bool()>& condition) { return QTest::qWaitFor(condition, kNetworkWaitMs); }

    // Changes the peer's room and waits for the device to hold that revision.
    bool edit(const std::function<void(PeerRoomModel::RoomData&)>& change)
    {
        peer.rooms().edit(roomId, change);
        return waitForRevision();
    }
    // Waits for the device to hold the peer's current revision of the room.
    bool waitForRevision()
    {
        const auto revision = peer.rooms().room(roomId)->revision;
        return waitFor([&] { return device->room.value() && device->room.value()->revision() == revision; });
    }

    // The messages of `type` this peer received, in order.
    QList<protocol::Json> sent(const std::string& type) const
    {
        QList<protocol::Json> out;
        for (const auto& frame : peer.ws().framesOfType(type))
            out << frame.json.value_or(protocol::Json());
        return out;
    }
    // The device's queue entry `id` (throws without one).
    const protocol::QueueItem& itemOf(const std::string& id) const
    {
        for (const auto& item : device->room.value()->queue())
            if (item->id() == id)
                return *item;
        throw std::logic_error("no such item");
    }

    // The queue actions' inputs over the device's room and session.
    QueueActionInputs actionInputs(const DirectoryLister& lister = systemDirectoryLister(), UploadQueueController* uploads = nullptr)
    {
        return {.room = device->room, .connection = *device->connection, .commands = *device->connection, .services = *values,
                .scheduler = time, .lister = lister, .uploads = uploads};
    }
    // The panel's services over the device, the anchor and the driver, with a mouse connected, no
    // file picker and no add-song browser.
    screens::QueuePanel::Services panelServices(std::optional<QueueActionInputs> actions = std::nullopt)
    {
        return {
            .actions = actions ? *actions : actionInputs(),
            .serverUrl = device->serverUrl,
            .player = *device->player,
            .anchor = anchor,
            .animations = driver,
            .hasHoverPointer = [] { return true; },
        };
    }
    // Makes the panel in the window, lets `prepare` give it what it needs before it is shown (a row
    // factory, hooks), shows the window and runs `rounds` rounds of events (the first frame, then
    // the list's jump to the playing entry).
    screens::QueuePanel& showPanel(screens::QueuePanel::Services services, screens::QueuePanel::Fields fields = {},
                                   const std::function<void(screens::QueuePanel&)>& prepare = {}, int rounds = 1)
    {
        panel = new screens::QueuePanel(std::move(services), std::move(fields), &window);
        if (prepare)
            prepare(*panel);
        window.layout()->addWidget(panel);
        window.show();
        for (int i = 0; i < rounds; ++i)
            QCoreApplication::processEvents();
        return *panel;
    }

    VirtualTime time;
    TestPeer peer;
    PeerHttpServer http;
    InMemorySecureStore restStore;
    ServerUrlNotifier restUrl{restStore};
    std::unique_ptr<PlayerDevice> device;
    std::unique_ptr<SessionValues> values;
    QueuePanelAnchor anchor;
    ui::AnimationDriver driver{time};
    QWidget window;
    QPointer<screens::QueuePanel> panel;
    std::string roomId;

private:
    Options m_options;
};

} // namespace fc::test
