// A teacher's first class through the real root view against the test peer (virtual time, decks
// that play in virtual time), with every message Qt prints caught: the development sign-in, a room
// made in the lobby, "Music", the Waltz folder (one song with a cover, four whose covers the server
// no longer has), both songs added to the queue, a tap on the first to play it. Qt prints no warning on the way: no reply
// is failed twice, whichever answers come back.
#include "plan_journey_fixture.h"

#include "peer/http/cover_routes.h"
#include "screens/library/browse/library_browse_view.h"
#include "screens/queue/rows/queue_entry_row.h"

#include <QMutex>
#include <QMutexLocker>

namespace fc {
namespace {

// Qt's warnings (and worse) while one test runs. The offscreen platform the tests draw on lacks
// some window features and says so; those lines are the test setup's, never the client's.
class QtWarnings {
public:
    QtWarnings() { s_previous = qInstallMessageHandler(&QtWarnings::record); }
    ~QtWarnings() { qInstallMessageHandler(s_previous); }
    QtWarnings(const QtWarnings&) = delete;
    QtWarnings& operator=(const QtWarnings&) = delete;

    static QStringList taken()
    {
        QMutexLocker lock(&s_mutex);
        return std::exchange(s_messages, {});
    }

private:
    static void record(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        if (type != QtDebugMsg && type != QtInfoMsg && !message.startsWith(QLatin1String("This plugin does not support"))) {
            QMutexLocker lock(&s_mutex);
            s_messages << message;
        }
        if (s_previous)
            s_previous(type, context, message);
    }

    static inline QtMessageHandler s_previous = nullptr;
    static inline QMutex s_mutex;
    static inline QStringList s_messages;
};

class QuietFirstClass : public test::PlanJourneyTest {
protected:
    QAbstractButton* button(const QString& name) const
    {
        for (auto* candidate : root.findChildren<QAbstractButton*>())
            if (candidate->isVisible() && (candidate->accessibleName() == name || candidate->objectName() == name))
                return candidate;
        return nullptr;
    }

    screens::LibraryBrowseView* browse() const { return visible<screens::LibraryBrowseView>(QString()); }

    int item(const QString& title) const
    {
        screens::LibraryBrowseView* view = browse();
        for (int i = 0; view && i < int(view->items().size()); ++i)
            if (view->itemTitle(i) == title)
                return i;
        return -1;
    }

    // A click on the middle of a row's body, scrolled into view.
    void clickItem(const QString& title)
    {
        screens::LibraryBrowseView* view = browse();
        const int at = item(title);
        ASSERT_TRUE(view && at >= 0) << title.toStdString();
        view->ensureItemVisible(at);
        const QRectF rect = view->controlRect(at, screens::LibraryBrowseView::Control::body);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, (rect.center() - QPointF(0, 2)).toPoint());
        test::settle();
    }

    QtWarnings warnings; // caught from here on, as the root view lays itself out
    test::PeerCoverRoutes covers{http};
};

TEST_F(QuietFirstClass, SignInARoomTwoSongsQueuedAndPlayingPrintNoQtWarning)
{
    const std::string user = signIn(QStringLiteral("Nora"));
    ASSERT_FALSE(user.empty());
    QImage picture(200, 200, QImage::Format_ARGB32);
    picture.fill(Qt::darkCyan);
    covers.setCover(QStringLiteral("aa"), picture);
    const std::string waltz = libraries.addFolder(user, "Waltz");
    libraries.patchTrack(user, libraries.addTrack(user, "Moon River", waltz), {{"coverUrl", "/api/blobs/aa/cover"}});
    // Covers the server no longer has: each a chance for an answer of 404 to meet a reply dropped early.
    for (const char* title : {"Gone", "Lost", "Missing", "Away"})
        libraries.patchTrack(user, libraries.addTrack(user, title, waltz),
                             {{"coverUrl", "/api/blobs/" + std::string(title) + "/cover"}});
    ASSERT_TRUE(openRoom(QStringLiteral("Thursday class")));

    // "Music", the folder, both songs into the queue; their covers asked for on the way.
    QAbstractButton* music = button(QStringLiteral("roomNav-Music"));
    ASSERT_NE(music, nullptr);
    QTest::mouseClick(music, Qt::LeftButton);
    ASSERT_TRUE(drive([&] { return item(QStringLiteral("Waltz")) >= 0; }));
    clickItem(QStringLiteral("Waltz"));
    ASSERT_TRUE(drive([&] { return item(QStringLiteral("Moon River")) >= 0 && item(QStringLiteral("Away")) >= 0; }));
    clickItem(QStringLiteral("Moon River"));
    clickItem(QStringLiteral("Gone"));
    ASSERT_TRUE(drive([&] { return context.room().value() && context.room().value()->queue().size() == 2; }));
    ASSERT_TRUE(drive([&] {
        return !http.requestsTo("GET", test::PeerCoverRoutes::coverPath(QStringLiteral("aa"))).isEmpty()
               && !http.requestsTo("GET", test::PeerCoverRoutes::coverPath(QStringLiteral("Away"))).isEmpty();
    }));

    // A tap on the first song in the queue makes it the current one; Play starts it on this device.
    screens::QueueEntryRow* first = nullptr;
    for (auto* row : root.findChildren<screens::QueueEntryRow*>())
        if (row->isVisible() && (!first || row->mapTo(&root, QPoint()).y() < first->mapTo(&root, QPoint()).y()))
            first = row;
    ASSERT_NE(first, nullptr);
    QTest::mouseClick(first->content(), Qt::LeftButton, {}, first->content()->rect().center());
    ASSERT_TRUE(drive([&] { return context.room().value()->activeItemId().has_value(); }));
    QAbstractButton* play = nullptr;
    ASSERT_TRUE(drive([&] { return (play = button(QStringLiteral("Play (Space)"))) != nullptr; }));
    QTest::mouseClick(play, Qt::LeftButton);
    ASSERT_TRUE(drive([&] { return context.player().value().playing(); }));
    drive([] { return false; }, 20); // a few seconds of the class

    EXPECT_EQ(QtWarnings::taken().join(QLatin1Char('\n')).toStdString(), "");
}

} // namespace
} // namespace fc
