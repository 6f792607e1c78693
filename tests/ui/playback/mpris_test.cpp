// The desktop's media-player interface on a private session bus: calls from another connection run
// the media-key rules, and the properties say what they would do.
#include "ui/playback/mpris_service.h"

#include "audio/queue_fixture.h"
#include "fake_playback_actions.h"
#include "private_bus.h"
#include "services/task_probe.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

#include <gtest/gtest.h>

namespace fc::ui {
namespace {

// The tests run the service on one connection to a private bus and call it from another, as a
// desktop would. The service works on a fake set of actions: a test changes its state or room
// flag, makes a call or reads a property over the bus, then checks the recorded actions or the
// answer. Service and client share one thread, so each call pumps the event loop until its reply
// is in.
class MprisTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(bus.address().isEmpty()) << "dbus-daemon did not start";
        service.emplace(actions, QDBusConnection::connectToBus(bus.address(), "mpris-player"));
        ASSERT_TRUE(service->registerOnBus());
        // Set after the service is built and registered: it reads the actions when asked, so tests
        // can change the state at any point without telling it.
        actions.state = audio::PlayerState({.item = test::song("q1"), .playing = true});
    }
    void TearDown() override
    {
        // The service goes first, while its connection is still open. The names are then dropped
        // so that the next test connects to its own new bus.
        service.reset();
        QDBusConnection::disconnectFromBus("mpris-player");
        QDBusConnection::disconnectFromBus("mpris-client");
    }

    // One call from a client of its own, answered over the bus.
    QDBusMessage call(const QString& interface, const QString& method, const QVariantList& args = {})
    {
        QDBusConnection client = QDBusConnection::connectToBus(bus.address(), "mpris-client");
        QDBusMessage message = QDBusMessage::createMethodCall(service->serviceName(), MprisService::kObjectPath, interface, method);
        message.setArguments(args);
        // The call must not block: the service answers from this same thread, so the reply can
        // only be produced while pumpUntil() runs the event loop.
        QDBusPendingCallWatcher watcher(client.asyncCall(message));
        EXPECT_TRUE(test::pumpUntil([&] { return watcher.isFinished(); }));
        return watcher.reply();
    }
    QVariant property(const QString& name)
    {
        const QDBusMessage reply = call("org.freedesktop.DBus.Properties", "Get",
                                        {QStringLiteral("org.mpris.MediaPlayer2.Player"), name});
        // Get wraps the value in a D-Bus variant, which is unpacked here. An error reply holds no
        // such variant and comes out as an invalid QVariant.
        return reply.arguments().value(0).value<QDBusVariant>().variant();
    }

    test::PrivateSessionBus bus;
    test::FakePlaybackActions actions;
    std::optional<MprisService> service;
};

TEST_F(MprisTest, PlayPauseTogglesAndNextNeedsARoom)
{
    EXPECT_EQ(service->serviceName(), "org.mpris.MediaPlayer2.floorcast");
    const QString player = "org.mpris.MediaPlayer2.Player";
    EXPECT_EQ(call(player, "PlayPause").type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(actions.calls, QStringList{"toggle"});

    actions.room = false;
    actions.calls.clear();
    // Outside a room the call still gets a normal reply, not an error; only the action is left
    // out.
    EXPECT_EQ(call(player, "Next").type(), QDBusMessage::ReplyMessage);
    call(player, "Previous");
    EXPECT_TRUE(actions.calls.isEmpty()) << "outside a room next and previous do nothing";
    EXPECT_EQ(property("CanGoNext").toBool(), false);
    call(player, "PlayPause");
    EXPECT_EQ(actions.calls, QStringList{"toggle"}) << "play/pause still toggles outside a room";

    actions.room = true;
    call(player, "Next");
    call(player, "Previous");
    // The list was not cleared after the toggle above, so that entry comes first.
    EXPECT_EQ(actions.calls, (QStringList{"toggle", "next", "previous"}));
    // The argument has the 64-bit type MPRIS gives Seek, so the error is not down to a wrong
    // signature.
    EXPECT_EQ(call(player, "Seek", {qlonglong(1000)}).type(), QDBusMessage::ErrorMessage) << "offered: play/pause, next, previous";
}

TEST_F(MprisTest, PropertiesDescribeWhatTheCallsWouldDo)
{
    EXPECT_EQ(property("PlaybackStatus").toString(), "Playing");
    EXPECT_TRUE(property("CanPause").toBool());
    // An item is loaded but not playing, hence Paused and not Stopped; the unsupported source is
    // what makes CanPlay false.
    actions.state = audio::PlayerState({.item = test::song("q1"), .support = audio::PlaybackSupport::unsupported});
    EXPECT_EQ(property("PlaybackStatus").toString(), "Paused");
    EXPECT_FALSE(property("CanPlay").toBool());
    // With no item at all the status is Stopped.
    actions.state = audio::PlayerState();
    EXPECT_EQ(property("PlaybackStatus").toString(), "Stopped");
    // Identity belongs to the root interface, while property() asks the Player interface only, so
    // the call is spelled out.
    const QDBusMessage identity = call("org.freedesktop.DBus.Properties", "Get",
                                       {QStringLiteral("org.mpris.MediaPlayer2"), QStringLiteral("Identity")});
    EXPECT_EQ(identity.arguments().value(0).value<QDBusVariant>().variant().toString(), "Floorcast");
}

TEST_F(MprisTest, ASecondInstanceTakesANameOfItsOwn)
{
    test::FakePlaybackActions other;
    // The fixture's service already owns the plain name. A connection of its own makes this one a
    // rival for that name, so it has to register under a longer one.
    MprisService second(other, QDBusConnection::connectToBus(bus.address(), "mpris-second"));
    ASSERT_TRUE(second.registerOnBus());
    EXPECT_TRUE(second.serviceName().startsWith("org.mpris.MediaPlayer2.floorcast.instance"));
}

} // namespace
} // namespace fc::ui
