// A library that is valid on the wire but hostile, pushed by the test peer into Ada's library page
// over the real root view (library_fixture.h): folders whose parent is themselves, each other or
// gone, a song whose folder is gone, two folders with one id, names that look like markup, a name
// of 100,000 characters, an artist with a right-to-left override, and covers on a host that floods,
// trickles or stalls. Everything stays reachable, shows as the plain text it is, costs no more
// than its head, and nothing crashes.
#include "library_fixture.h"

#include "l10n/app_localizations.h"
#include "peer/pages/picture_host.h"
#include "screens/library/bars/library_breadcrumb_bar.h"
#include "screens/library/bars/library_nav_header.h"
#include "screens/library/bars/library_top_bars.h"
#include "screens/library/library_content.h"
#include "screens/library/search/inline_search_results.h"
#include "ui/art/cover_pipeline.h"
#include "ui/components/component_rules.h"
#include "widget_events.h"

#include <QAccessible>
#include <QFontMetricsF>
#include <QLineEdit>

namespace fc::test {
namespace {

using screens::LibraryBrowseView;
using namespace std::chrono_literals;

constexpr char16_t kFsi = 0x2068, kPdi = 0x2069, kRlo = 0x202E;

QString waltzes(int length)
{
    QString text;
    while (text.size() < length)
        text += QStringLiteral("Waltz ");
    return text.left(length);
}

class LibraryHostileTest : public LibraryScreenTest {
protected:
    void pushHostileLibrary()
    {
        ASSERT_TRUE(pictures.listen());
        pictures.setFlood("/flood.png", 2LL * 1024 * 1024 * 1024);
        pictures.setTrickle("/trickle.png", 1'000'000, 50ms);
        pictures.setStall("/stall.png", 4096);
        libraries.batch([&] {
            self = libraries.addFolder(ada, "Itself");
            libraries.patchFolder(ada, self, {{"parentId", self}});
            loopA = libraries.addFolder(ada, "Loop A");
            loopB = libraries.addFolder(ada, "Loop B", loopA);
            libraries.patchFolder(ada, loopA, {{"parentId", loopB}});
            orphan = libraries.addFolder(ada, "Orphan");
            libraries.patchFolder(ada, orphan, {{"parentId", "gone"}});
            const std::string lost = libraries.addTrack(ada, "Lost song");
            libraries.patchTrack(ada, lost, {{"folderId", "nowhere"}});
            // Two folders with one id: the later record is the one shown.
            const std::string earlier = libraries.addFolder(ada, "Earlier twin");
            twin = libraries.addFolder(ada, "Later twin");
            libraries.patchFolder(ada, earlier, {{"id", twin}});
            bold = libraries.addFolder(ada, "<b>Bold</b> & co");
            longFolder = libraries.addFolder(ada, waltzes(100'000).toStdString());
            const std::string live = libraries.addTrack(ada, "Live one", longFolder);
            libraries.patchTrack(ada, live, {{"artist", QString(QChar(kRlo)).toStdString() + "evil live"}, {"durationMs", 187'999},
                                             {"coverUrl", (pictures.baseUrl() + QStringLiteral("/flood.png")).toStdString()}});
            for (const char* path : {"/trickle.png", "/stall.png"}) {
                const std::string song = libraries.addTrack(ada, std::string("Cover at ") + path, longFolder);
                libraries.patchTrack(ada, song, {{"coverUrl", (pictures.baseUrl() + QString::fromLatin1(path)).toStdString()}});
            }
        });
        ASSERT_TRUE(drive([&] { return context.library().value() && context.library().value()->tracks().size() == 5; }));
    }

    QStringList shownTitles() const
    {
        QStringList titles;
        for (int i = 0; browse() && i < int(browse()->items().size()); ++i)
            titles << browse()->itemTitle(i);
        return titles;
    }

    screens::LibraryBreadcrumbBar* crumbs() const { return root.findChild<screens::LibraryBreadcrumbBar*>(); }

    PeerPictureHost pictures;
    std::string self, loopA, loopB, orphan, twin, bold, longFolder;
};

TEST_F(LibraryHostileTest, BrokenParentsMissingFoldersAndTwinIdsAreShownWhereTheyCanBeReached)
{
    signIn();
    pushHostileLibrary();
    screens::LibraryScreen* screen = openPage();
    ASSERT_NE(screen, nullptr);
    settle();

    // Folders whose parent is themselves, a loop or gone, and the song whose folder is gone, stand
    // at the top level; of the twins only the later shows.
    const QStringList top = shownTitles();
    for (const char* title : {"Itself", "Loop A", "Loop B", "Orphan", "Lost song", "Later twin"})
        EXPECT_TRUE(top.contains(QString::fromUtf8(title))) << title;
    EXPECT_FALSE(top.contains(QStringLiteral("Earlier twin")));
    EXPECT_EQ(top.count(QStringLiteral("Later twin")), 1);

    // Each opens, with a breadcrumb of itself alone; the twin opens as the one pressed.
    for (const auto& [title, id] : std::vector<std::pair<QString, std::string>>{
             {QStringLiteral("Itself"), self}, {QStringLiteral("Loop B"), loopB}, {QStringLiteral("Later twin"), twin}}) {
        SCOPED_TRACE(title.toStdString());
        clickItem(title);
        ASSERT_EQ(screen->folderId(), std::optional(id));
        ASSERT_EQ(screen->crumbs().size(), 1u);
        EXPECT_EQ(QString::fromStdString(screen->crumbs().front()->name()), title);
        screen->goHome();
        settle();
    }

    // Search finds the same records where browsing shows them, and a result opens there.
    screen->setSearchText(QStringLiteral("lost song"));
    settle();
    auto* results = root.findChild<screens::InlineSearchResults*>();
    ASSERT_NE(results, nullptr);
    ASSERT_EQ(results->results().songs.size(), 1u);
    EXPECT_EQ(results->results().songs.front().folderPath, QStringLiteral("Library root"));
    EXPECT_EQ(results->results().songs.front().folderId, std::nullopt);
    screen->setSearchText(QStringLiteral("twin"));
    settle();
    ASSERT_EQ(results->results().folders.size(), 1u) << "the earlier twin is not shown anywhere";
    EXPECT_EQ(results->results().folders.front().folder->name(), "Later twin");
    screen->clearSearch();
    settle();
    render(QStringLiteral("hostile-top"));
}

TEST_F(LibraryHostileTest, HostileNamesShowAsPlainBoundedIsolatedTextAndHostileCoversFallBack)
{
    signIn();
    pushHostileLibrary();
    screens::LibraryScreen* screen = openPage();
    ASSERT_NE(screen, nullptr);
    settle();
    // The markup-like name is a crumb to the letter, its tooltip too when cut.
    screen->openFolder(bold, std::nullopt);
    settle();
    ASSERT_EQ(screen->crumbs().size(), 1u);
    EXPECT_EQ(screen->crumbs().front()->name(), "<b>Bold</b> & co");

    // The long name: a crumb no wider than its cap, its tooltip the name's head as plain text.
    screen->openFolder(longFolder, std::nullopt);
    settle();
    auto* crumb = crumbs() ? crumbs()->findChild<screens::LibraryCrumb*>() : nullptr;
    ASSERT_NE(crumb, nullptr);
    EXPECT_LE(crumb->sizeHint().width(), 400);
    const QString tip = shownToolTip(crumb);
    EXPECT_TRUE(tip.startsWith(QStringLiteral("Waltz Waltz")));
    EXPECT_LE(tip.size(), 1001);

    // The artist's override is one run: the duration after it keeps its place.
    QString subtitle;
    for (int i = 0; browse() && i < int(browse()->items().size()); ++i)
        if (browse()->itemTitle(i) == QStringLiteral("Live one"))
            subtitle = browse()->itemSubtitle(i);
    EXPECT_TRUE(subtitle.startsWith(QString(QChar(kFsi)) + QChar(kRlo) + QStringLiteral("evil live") + QChar(kPdi) + QStringLiteral(" · 03:07")))
        << subtitle.toStdString();

    // Its rename dialog cannot edit it whole: it says so and starts empty (a head saved would be
    // the name cut). Submitted empty it renames nothing; a name typed in full is what is saved.
    const auto folder = screens::LibraryScreen::folderById(screen->library().get(), longFolder);
    const QByteArray folderPath = QByteArray("/api/folders/") + QByteArray::fromStdString(longFolder);
    startDetached(screen->renameFolder(folder), QStringLiteral("rename"));
    settle();
    auto* field = named<QLineEdit>(QStringLiteral("promptField"));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text(), QString());
    auto* note = named<QLabel>(QStringLiteral("promptTooLong"));
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->text(), l10n::AppLocalizations::nameTooLongToEdit());
    http.clearRequests();
    QTest::keyClick(field, Qt::Key_Return);
    settle();
    drive([] { return false; }, 5);
    EXPECT_TRUE(http.requestsTo("PATCH", folderPath).isEmpty());
    startDetached(screen->renameFolder(folder), QStringLiteral("rename"));
    settle();
    field = named<QLineEdit>(QStringLiteral("promptField"));
    ASSERT_NE(field, nullptr);
    QTest::keyClicks(field, QStringLiteral("Waltz R2"));
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(drive([&] { return !http.requestsTo("PATCH", folderPath).isEmpty(); }));
    EXPECT_EQ(protocol::Json::parse(http.requestsTo("PATCH", folderPath).front().body.toStdString())["name"], "Waltz R2");

    // The covers' host floods, trickles and stalls: each cover falls back to its art, the flood at
    // once, the others when their deadline passes, and the host is left alone.
    ASSERT_TRUE(drive([&] { return pictures.requestsTo("/flood.png") >= 1; }));
    ASSERT_TRUE(drive([&] { return pictures.openConnectionsFor("/flood.png") == 0; }));
    time.advance(ui::CoverImagePipeline::kFetchDeadline);
    ASSERT_TRUE(drive([&] { return pictures.openConnections() == 0; }));
    EXPECT_EQ(pictures.requestsTo("/flood.png"), 1);
    render(QStringLiteral("hostile-long-folder"));
}

// A folder named with every kind of line break, a tab and a NUL, pushed by the peer: its row and
// its crumb show it on one line (as wide as that line, so whole and with no tooltip), and both
// read it out whole, past the NUL.
TEST_F(LibraryHostileTest, ANameWithLineBreaksAndANulShowsOnOneLineAndIsReadOutWhole)
{
    signIn();
    const QString name = QStringLiteral("Line\nbreak\ttab\rreturn") + QChar(0) + QStringLiteral("nul\u2028line\u2029paragraph");
    const QString oneLine = QStringLiteral("Line break tab returnnul line paragraph");
    const std::string folder = libraries.addFolder(ada, name.toStdString());
    libraries.addTrack(ada, "Inside", folder);
    ASSERT_TRUE(drive([&] { return context.library().value() && context.library().value()->tracks().size() == 2; }));
    screens::LibraryScreen* screen = openPage();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(drive([&] { return showsItem(name); }));
    const int item = itemNamed(name);
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(browse());
    ASSERT_NE(list, nullptr);
    QStringList rowNames;
    for (int i = 0; i < list->childCount(); ++i)
        rowNames << list->child(i)->text(QAccessible::Name);
    EXPECT_TRUE(rowNames.contains(oneLine)) << rowNames.join(QLatin1Char('|')).toStdString();
    // The row's title is drawn as the one line, cut only where the row ends.
    const QFontMetricsF metrics(browse()->font());
    EXPECT_EQ(ui::elidedLine(metrics, name, 10'000), oneLine);
    EXPECT_FALSE(browse()->viewportRect(item).isEmpty());

    clickItem(name);
    ASSERT_TRUE(drive([&] { return showsItem(QStringLiteral("Inside")); }));
    auto* crumb = crumbs() ? crumbs()->findChild<screens::LibraryCrumb*>(QStringLiteral("libraryCrumb-") + QString::fromStdString(folder))
                           : nullptr;
    ASSERT_NE(crumb, nullptr);
    EXPECT_EQ(crumb->accessibleName(), oneLine);
    crumb->repaint();
    EXPECT_EQ(shownToolTip(crumb), QString()) << "the crumb shows the whole name on its one line";
    auto* plain = new screens::LibraryCrumb(oneLine, crumb->parentWidget());
    plain->setCurrent(crumb->current());
    EXPECT_EQ(crumb->sizeHint(), plain->sizeHint()) << "as wide and tall as the one line";
    delete plain;
}

TEST_F(LibraryHostileTest, ATitleCutInTheMiddleOfASurrogatePairShowsTheWholeLibrary)
{
    signIn();
    libraries.addTrack(ada, "Cut CUTMARK", tango);
    ASSERT_TRUE(drive([&] { return context.library().value() && context.library().value()->tracks().size() == 2; }));
    // As a server that cuts names by UTF-16 units sends it: half an emoji, escaped on its own.
    protocol::Json frame = protocol::Json::object();
    frame["type"] = "library_state";
    frame["library"] = libraries.library(ada);
    frame["library"]["tracks"].push_back({{"source", "upload"}, {"id", "cut"}, {"userId", ada}, {"folderId", tango},
                                          {"sortOrder", 9.0}, {"blobSha", "b"}, {"title", "Half CUTMARK"}, {"createdAt", 1}});
    QString text = QString::fromStdString(protocol::field::dump(frame));
    text.replace(QStringLiteral("CUTMARK"), QStringLiteral("\\ud83d"));
    for (PeerWsConnection* connection : peer.ws().connections())
        connection->sendText(text);
    ASSERT_TRUE(drive([&] { return context.library().value() && context.library().value()->tracks().size() == 3; }))
        << "the library holding the cut title is read";
    screens::LibraryScreen* screen = openPage();
    ASSERT_NE(screen, nullptr);
    clickItem(QStringLiteral("Tango"));
    ASSERT_TRUE(drive([&] { return showsItem(QStringLiteral("Cut \uFFFD")); }));
    EXPECT_TRUE(showsItem(QStringLiteral("Half \uFFFD")));
}

} // namespace
} // namespace fc::test
