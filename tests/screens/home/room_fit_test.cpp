// The room workspace at every window size, through the root view against the test peer: the window
// narrows to each size at every destination (no part asks for more width than a phone has, nothing
// scrolls sideways or runs past the right edge), the queue keeps its rows under the player in the
// queue workspace, and the room's title takes the bar's width before it is cut. Renders the room at the four sizes with a queue of songs.
#include "screens/home/room_view.h"
#include "signed_in_room.h"

#include "screens/home/room_navigation.h"
#include "screens/nowplaying/now_playing_bar.h"
#include "screens/queue/rows/queue_entry_row.h"
#include "test_support.h"
#include "ui/components/elided_label.h"
#include "sideways.h"
#include "window_sizes.h"

#include <QAbstractButton>
#include <QDir>
#include <QLayout>
#include <QTest>

#include <gtest/gtest.h>

#include <sstream>

using namespace fc;
using namespace fc::screens;

namespace {

using RoomData = test::PeerRoomModel::RoomData;

// The widgets, deepest first, that ask for more width than `budget`: where a window that will not
// narrow gets its minimum from.
std::string widerThan(QWidget* top, int budget)
{
    std::ostringstream out;
    const auto walk = [&](auto&& self, QWidget* w, int depth) -> void {
        if (!w->isVisible())
            return;
        for (QObject* child : w->children())
            if (auto* cw = qobject_cast<QWidget*>(child); cw && !cw->isWindow())
                self(self, cw, depth + 1);
        const int hint = w->layout() ? w->layout()->minimumSize().width() : w->minimumSizeHint().width();
        const int own = std::max(w->minimumWidth(), hint);
        if (own > budget)
            out << std::string(depth, ' ') << w->metaObject()->className() << " '" << w->objectName().toStdString()
                << "' min " << own << "\n";
    };
    walk(walk, top, 0);
    return out.str();
}

struct RoomFit : test::SignedInRoom {
    void addSongs(int count)
    {
        peer.rooms().edit(roomId, [count](RoomData& room) {
            for (int i = 0; i < count; ++i) {
                test::PeerRoomModel::ItemData item;
                item.id = "s" + std::to_string(i);
                item.trackId = "t" + std::to_string(i);
                item.title = "A song with a rather long title number " + std::to_string(i);
                item.artist = "Some Orchestra";
                item.folderName = i % 2 ? "Quickstep" : "Waltz";
                room.queue.push_back(item);
            }
        });
        ASSERT_TRUE(waitFor([&] { return context.room().value() && context.room().value()->queue().size() == size_t(count); }));
    }

    // A window narrowed as a user drags it: once more after the narrower form has taken over.
    void narrowTo(int width, int height)
    {
        resize(width, height);
        resize(width, height);
    }

    void setDestination(RoomDestination destination)
    {
        context.roomDestination().set(destination);
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    void render(const QString& name)
    {
        QDir().mkpath(test::outputDir());
        root->grab().save(QDir(test::outputDir()).filePath(QString("%1-%2x%3.png").arg(name).arg(root->width()).arg(root->height())));
    }
};

} // namespace

TEST_F(RoomFit, TheWindowNarrowsToEachSizeAtEveryDestination)
{
    addSongs(12);
    const QSize sizes[] = {{390, 844}, {600, 900}, {800, 1000}, {840, 800}, {1280, 800}, {1600, 1000}};
    const RoomDestination destinations[] = {RoomDestination::now, RoomDestination::queue, RoomDestination::music,
                                            RoomDestination::practice, RoomDestination::room};
    for (const QSize size : sizes) {
        narrowTo(size.width(), size.height());
        for (const RoomDestination destination : destinations) {
            SCOPED_TRACE(QString("%1x%2 at destination %3").arg(size.width()).arg(size.height()).arg(int(destination)).toStdString());
            setDestination(destination);
            EXPECT_LE(root->minimumSizeHint().width(), size.width()) << widerThan(root.get(), size.width());
            EXPECT_EQ(root->width(), size.width()) << widerThan(root.get(), size.width());
            ASSERT_NE(view(), nullptr);
            EXPECT_LE(view()->width(), size.width());
            EXPECT_EQ(test::sidewaysScrolling(*root).join("; ").toStdString(), "");
            EXPECT_EQ(test::pastTheRightEdge(*root).join("; ").toStdString(), "");
        }
    }
    // Back from the widest: the window still narrows to a phone's width with the queue shown.
    narrowTo(390, 844);
    setDestination(RoomDestination::queue);
    EXPECT_LE(root->minimumSizeHint().width(), 390) << widerThan(root.get(), 390);
}

TEST_F(RoomFit, TheQueueWorkspaceKeepsFourRowsUnderThePlayer)
{
    addSongs(12);
    for (const QSize size : {QSize(1280, 800), QSize(1600, 1000), QSize(960, 700)}) {
        SCOPED_TRACE(QString("%1x%2").arg(size.width()).arg(size.height()).toStdString());
        resize(size.width(), size.height());
        view()->openQueueWorkspace();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        QWidget* list = view()->queuePanel()->findChild<QWidget*>(QStringLiteral("queueTimeline"));
        ASSERT_NE(list, nullptr);
        EXPECT_GE(list->height(), 4 * kSongRowHeight) << "the player yields before the queue";
        render("room-fit-workspace");
        view()->closeQueueWorkspace();
        QCoreApplication::processEvents();
    }
}

TEST_F(RoomFit, WithASongPlayingThePlayerYieldsBeforeTheQueuesFourRows)
{
    addSongs(12);
    peer.rooms().edit(roomId, [](RoomData& room) {
        room.activeItemId = "s0";
        room.playing = true;
    });
    for (const QSize size : {QSize(1600, 1000), QSize(1280, 800), QSize(960, 700)}) {
        SCOPED_TRACE(QString("%1x%2").arg(size.width()).arg(size.height()).toStdString());
        resize(size.width(), size.height());
        view()->openQueueWorkspace();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        auto* bar = qobject_cast<NowPlayingBar*>(view()->bar());
        ASSERT_NE(bar, nullptr);
        // The song reaches the bar (in whichever tier fits).
        ASSERT_TRUE(waitFor([&] { return bar->content() != BarContent::empty && bar->content() != BarContent::hidden; }))
            << int(bar->content());
        for (int turn = 0; turn < 4; ++turn)
            QCoreApplication::processEvents();
        QWidget* list = view()->queuePanel()->findChild<QWidget*>(QStringLiteral("queueTimeline"));
        ASSERT_NE(list, nullptr);
        EXPECT_GE(list->height(), 4 * kSongRowHeight) << "the player yields before the queue; bar " << bar->height();
        render("room-fit-workspace-playing");
        view()->closeQueueWorkspace();
        QCoreApplication::processEvents();
    }
}

TEST_F(RoomFit, APhoneShowsTheRoomsNameUpToTheBarsActions)
{
    peer.rooms().edit(roomId, [](RoomData& room) { room.name = "Friday social at the big hall"; });
    ASSERT_TRUE(waitFor([&] { return context.room().value() && context.room().value()->name() == "Friday social at the big hall"; }));
    narrowTo(390, 844);
    auto* title = root->findChild<ui::ElidedLabel*>(QStringLiteral("homeRoomTitle"));
    ASSERT_NE(title, nullptr);
    ASSERT_TRUE(title->isVisible());
    const int natural = title->fontMetrics().horizontalAdvance(title->fullText());
    // Cut only when the whole bar is taken: nothing stands idle after the title.
    QWidget* area = title->parentWidget();
    EXPECT_GT(natural, title->width()) << "a name long enough to be cut at this width";
    if (natural > title->width()) {
        // Only the 8 px gap kept for the title menu of wider windows may follow it.
        EXPECT_GE(title->geometry().right(), area->width() - 10) << "the name is cut while the bar has room";
    }
    render("room-fit-phone-title");
}
