// End to end through the root view: a development sign-in against the test peer, creating a room,
// and the room on screen. Renders the view at each window size class for a person to look at.
#include "app/floorcast_app.h"

#include "app/app_context.h"
#include "peer/test_peer.h"
#include "test_support.h"
#include "util/clock.h"
#include "util/in_memory_secure_store.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace fc;

namespace {

template <class W>
W* child(QWidget& root, const char* name)
{
    auto* widget = root.findChild<W*>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

void render(QWidget& widget, const QString& name)
{
    const struct {
        const char* sizeClass;
        QSize size;
    } sizes[] = {{"phone", {390, 780}}, {"medium", {760, 900}}, {"expanded", {1180, 820}}, {"studio", {1720, 1000}}};
    QDir().mkpath(test::outputDir());
    for (const auto& s : sizes) {
        widget.resize(s.size);
        QCoreApplication::processEvents();
        widget.grab().save(QDir(test::outputDir()).filePath(QString("%1-%2.png").arg(name, s.sizeClass)));
    }
}

} // namespace

TEST(StatusView, SignsInCreatesARoomAndShowsIt)
{
    test::TestPeer peer;
    ASSERT_TRUE(peer.start());
    peer.rooms(); // the peer keeps rooms: create_room answers with a room_state
    AppContext context(std::make_unique<SystemScheduler>(), std::make_unique<InMemorySecureStore>());
    context.serverUrl().update(peer.wsUrl().toString());

    app::FloorcastApp root(context);
    root.resize(760, 900);
    root.show();
    render(root, "status-signed-out");

    child<QLineEdit>(root, "displayName")->setText("Anna Lee");
    QTest::mouseClick(child<QPushButton>(root, "signIn"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return context.connection().value().status() == Status::ready; }, 10000))
        << "status " << debugText(context.connection().value().status());
    EXPECT_TRUE(child<QLabel>(root, "status")->text().contains("Anna Lee"));
    render(root, "status-lobby");

    child<QLineEdit>(root, "roomName")->setText("Friday social");
    QTest::mouseClick(child<QPushButton>(root, "createRoom"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return context.room().value() != nullptr; }, 10000));
    EXPECT_TRUE(child<QLabel>(root, "roomHeading")->text().startsWith("Friday social"));
    render(root, "status-room");
}
