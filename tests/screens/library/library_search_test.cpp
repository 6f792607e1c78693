// The library search in the screen on the test peer (library_fixture.h): results in place of the
// open folder while a query is typed, close matches and "No matches", a song result opening its
// folder outside a room and queueing in one, Ctrl+K from a playlist tab and for a screen mounted
// just after it, the narrow bar's search flag, what assistive technology and Tab reach, renders,
// and the journey from the room's queue to a queued search result.
#include "library_fixture.h"

#include "app/library_page.h"
#include "screens/library/library_content.h"
#include "screens/library/search/inline_search_results.h"
#include "ui/components/app_empty_state.h"
#include "ui/navigation/route_stack.h"

#include <QAccessible>
#include <QFontMetricsF>
#include <QScrollBar>
#include <QSignalSpy>

namespace fc::test {
namespace {

using screens::InlineSearchList;
using screens::InlineSearchResults;
using namespace std::chrono_literals;

class LibrarySearchTest : public LibraryScreenTest {
protected:
    // Ada's library gets songs of each source and a top-level song beside the fixture's.
    void addSongs()
    {
        libraries.batch([&] {
            const std::string kiss = libraries.addTrack(ada, "Kiss Me", slowWaltz);
            libraries.patchTrack(ada, kiss, {{"artist", "Ed"}, {"manualBpm", 112}});
            const std::string top = libraries.addTrack(ada, "Hernando's hideaway");
            libraries.patchTrack(ada, top, {{"targetBpm", 212}});
        });
        ASSERT_TRUE(drive([&] { return context.library().value() && context.library().value()->tracks().size() == 3; }));
    }

    InlineSearchResults* results() const
    {
        for (auto* view : root.findChildren<InlineSearchResults*>())
            if (view->isVisible())
                return view;
        return nullptr;
    }

    InlineSearchList* list() const { return results() ? results()->list() : nullptr; }

    QStringList rowTitles() const
    {
        QStringList titles;
        for (int i = 0; list() && i < int(list()->rows().size()); ++i)
            titles << list()->rowTitle(i);
        return titles;
    }

    // Types the query and waits until the results come from it over the library shown (its texts
    // are made on a worker).
    void type(screens::LibraryScreen* screen, const QString& text)
    {
        screen->setSearchText(text);
        settle();
        const QString query = text.trimmed();
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                return query.isEmpty() || !screen->showsSearchResults()
                       || (results() && results()->searchedLibrary() == screen->library() && results()->searchedQuery() == query);
            },
            5000));
        settle();
    }

    // The row under the top edge of the list's view.
    int rowAtTop() const
    {
        for (int i = 0; list() && i < int(list()->rows().size()); ++i) {
            const QRectF rect = list()->viewportRect(i);
            if (rect.top() <= 0 && rect.bottom() > 0)
                return i;
        }
        return -1;
    }

    void clickRow(const QString& title)
    {
        InlineSearchList* view = list();
        ASSERT_NE(view, nullptr);
        const int row = view->rowNamed(title);
        ASSERT_GE(row, 0) << title.toStdString();
        view->ensureRowVisible(row);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->viewportRect(row).center().toPoint());
        settle();
    }
};

TEST_F(LibrarySearchTest, ResultsTakeTheFoldersPlaceWhileAQueryIsTyped)
{
    signIn();
    addSongs();
    screens::LibraryScreen* screen = openPage();
    ASSERT_NE(screen, nullptr);

    // White space only: the open folder stays; no texts are prepared yet.
    type(screen, QStringLiteral("   "));
    EXPECT_EQ(results(), nullptr);
    EXPECT_NE(browse(), nullptr);

    // A folder's name: that folder, the one inside it and the songs in or below it.
    type(screen, QStringLiteral("waltz"));
    ASSERT_NE(results(), nullptr);
    EXPECT_EQ(browse(), nullptr);
    EXPECT_EQ(rowTitles(), QStringList({"Folders", "Slow waltz", "Waltz", "Songs", "Kiss Me", "Moon River"}));
    EXPECT_NE(results()->texts().textsFor(screen->library()), nullptr);
    EXPECT_EQ(list()->rowSubtitle(list()->rowNamed(QStringLiteral("Slow waltz"))), "Waltz / Slow waltz");
    EXPECT_FALSE(list()->showsAddToQueue());
    render(QStringLiteral("search-exact"));

    // Tempos and the top level's path.
    type(screen, QStringLiteral("12"));
    EXPECT_EQ(rowTitles(), QStringList({"Songs", "Hernando's hideaway", "Kiss Me"}));
    type(screen, QStringLiteral("root"));
    EXPECT_EQ(rowTitles(), QStringList({"Songs", "Hernando's hideaway"}));

    // Nothing exact: the close ones under their notice.
    type(screen, QStringLiteral("tnago"));
    EXPECT_EQ(rowTitles(), QStringList({"No exact matches — showing close ones", "Folders", "Tango"}));
    render(QStringLiteral("search-close"));

    // Nothing at all.
    type(screen, QStringLiteral("zzqxv"));
    ASSERT_NE(results(), nullptr);
    EXPECT_TRUE(results()->emptyState()->isVisible());
    EXPECT_FALSE(list()->isVisible());
    render(QStringLiteral("search-none"));

    // Selection mode shows the open folder, the text left as it was.
    type(screen, QStringLiteral("waltz"));
    screen->selection().enter();
    settle();
    EXPECT_EQ(results(), nullptr);
    EXPECT_NE(browse(), nullptr);
    EXPECT_EQ(screen->searchText(), "waltz");
}

TEST_F(LibrarySearchTest, ASongResultOpensItsFolderOutsideARoomAndQueuesInsideOne)
{
    signIn();
    addSongs();
    screens::LibraryScreen* screen = openPage();
    ASSERT_NE(screen, nullptr);
    type(screen, QStringLiteral("kiss"));
    clickRow(QStringLiteral("Kiss Me"));
    EXPECT_EQ(screen->folderId(), std::optional(slowWaltz));
    EXPECT_TRUE(screen->searchText().isEmpty());
    EXPECT_EQ(results(), nullptr);
    ASSERT_TRUE(drive([&] { return showsItem(QStringLiteral("Kiss Me")); }));
    EXPECT_EQ(screen->crumbs().size(), 2u);

    // A folder result opens that folder.
    type(screen, QStringLiteral("tango"));
    clickRow(QStringLiteral("Tango"));
    EXPECT_EQ(screen->folderId(), std::optional(tango));

    enterRoomWithBea();
    screen = page() ? page() : openPage();
    ASSERT_NE(screen, nullptr);
    const std::optional<std::string> folderBefore = screen->folderId();
    type(screen, QStringLiteral("kiss"));
    ASSERT_NE(list(), nullptr);
    EXPECT_TRUE(list()->showsAddToQueue());
    clickRow(QStringLiteral("Kiss Me"));
    ASSERT_TRUE(drive([&] { return peer.ws().framesOfType("queue_add").size() == 1; }));
    EXPECT_EQ(screen->searchText(), "kiss");
    EXPECT_EQ(screen->folderId(), folderBefore);
    EXPECT_NE(results(), nullptr);
}

TEST_F(LibrarySearchTest, CtrlKOnAPlaylistTabOpensTheSearchOnTheLibraryTabAndAScreenMountedJustAfterFollows)
{
    signIn();
    screens::LibraryScreen* screen = openPage();
    ASSERT_NE(screen, nullptr);
    screen->selection().enter();
    screen->onSelectTab(screens::LibraryTab::myPlaylists);
    settle();
    QSignalSpy focus(screen, &screens::LibraryScreen::searchFocusRequested);
    // As the window receives it from the system.
    QTest::keyClick(root.windowHandle(), Qt::Key_K, Qt::ControlModifier);
    ASSERT_TRUE(drive([&] { return focus.count() > 0; }));
    EXPECT_EQ(screen->tab(), screens::LibraryTab::library);
    EXPECT_FALSE(screen->selection().active());
    EXPECT_TRUE(screen->searchOpen());

    // A request older than a second is not followed by a screen mounted later; a fresh one is.
    screen->clearSearch();
    root.routes().maybePop();
    ASSERT_TRUE(drive([&] { return page() == nullptr; }));
    context.librarySearchFocusSignal().request();
    time.advance(1500ms);
    screen = openPage();
    ASSERT_NE(screen, nullptr);
    EXPECT_FALSE(screen->searchOpen());
    root.routes().maybePop();
    ASSERT_TRUE(drive([&] { return page() == nullptr; }));
    context.librarySearchFocusSignal().request();
    screen = openPage();
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->searchOpen());
}

TEST_F(LibrarySearchTest, BelowSevenTwentyTheSearchFlagFollowsTheSearchAndOnlyItsOwnerReleasesIt)
{
    signIn();
    root.resize(390, 844);
    screens::LibraryScreen* screen = openPage();
    ASSERT_NE(screen, nullptr);
    LibrarySearchActive& flag = context.librarySearchActive();
    EXPECT_FALSE(flag.value());
    screen->toggleSearch();
    ASSERT_TRUE(drive([&] { return flag.value(); }));
    EXPECT_EQ(flag.screen(), screen);
    screen->toggleSearch();
    ASSERT_TRUE(drive([&] { return !flag.value(); }));

    // Another tab turns it off; back on the Library tab the search is still open.
    type(screen, QStringLiteral("tango"));
    ASSERT_TRUE(drive([&] { return flag.value(); }));
    screen->onSelectTab(screens::LibraryTab::myPlaylists);
    ASSERT_TRUE(drive([&] { return !flag.value(); }));
    screen->onSelectTab(screens::LibraryTab::library);
    ASSERT_TRUE(drive([&] { return flag.value(); }));

    // Wide, the bar keeps its own form.
    root.resize(1280, 800);
    ASSERT_TRUE(drive([&] { return !flag.value(); }));
    root.resize(390, 844);
    ASSERT_TRUE(drive([&] { return flag.value(); }));

    // A second screen takes the flag; the first one going leaves it on, the second one's going turns it off.
    ui::AnimationDriver animations(context.scheduler());
    auto* other = app::makeLibraryScreen(context, animations, false, &root);
    other->setGeometry(0, 0, 390, 844);
    other->show();
    settle();
    other->toggleSearch();
    ASSERT_TRUE(drive([&] { return flag.screen() == other && flag.value(); }));
    const QPointer<screens::LibraryScreen> first(screen);
    root.routes().maybePop();
    ASSERT_TRUE(drive([&] { return first.isNull(); }));
    settle();
    EXPECT_TRUE(flag.value());
    delete other;
    ASSERT_TRUE(drive([&] { return !flag.value(); }));
}

TEST_F(LibrarySearchTest, RowsAreNamedForAssistiveTechnologyAndTabReachesThem)
{
    signIn();
    addSongs();
    screens::LibraryScreen* screen = openPage();
    ASSERT_NE(screen, nullptr);
    type(screen, QStringLiteral("kiss"));
    InlineSearchList* view = list();
    ASSERT_NE(view, nullptr);
    QAccessibleInterface* access = QAccessible::queryAccessibleInterface(view);
    ASSERT_NE(access, nullptr);
    EXPECT_EQ(access->role(), QAccessible::List);
    ASSERT_EQ(access->childCount(), 2);
    EXPECT_EQ(access->child(0)->role(), QAccessible::StaticText);
    QAccessibleInterface* row = access->child(1);
    EXPECT_EQ(row->role(), QAccessible::ListItem);
    EXPECT_EQ(row->text(QAccessible::Name), "Kiss Me");
    EXPECT_EQ(row->text(QAccessible::Description).remove(QChar(0x2068)).remove(QChar(0x2069)),
              "Ed · upload · 112 BPM · Waltz / Slow waltz");

    // Tab from the control before the results lands on their first row; Enter opens its folder.
    QWidget* before = view->previousInFocusChain();
    while (before && (before == view || !before->isVisible() || before->focusPolicy() == Qt::NoFocus || !before->isEnabled()))
        before = before->previousInFocusChain();
    ASSERT_NE(before, nullptr);
    before->setFocus(Qt::OtherFocusReason);
    settle();
    QTest::keyClick(before, Qt::Key_Tab);
    settle();
    EXPECT_TRUE(view->hasFocus());
    EXPECT_EQ(view->focusedRow(), 1);
    EXPECT_TRUE(row->state().focused);
    QTest::keyClick(view, Qt::Key_Return);
    settle();
    EXPECT_EQ(screen->folderId(), std::optional(slowWaltz));
}

TEST_F(LibrarySearchTest, FromTheRoomsQueueCtrlKShowsMusicWithTheSearchAndAResultIsQueued)
{
    signIn();
    addSongs();
    enterRoomWithBea();
    root.resize(800, 1000);
    context.roomDestination().set(RoomDestination::queue);
    settle();
    QTest::keyClick(root.windowHandle(), Qt::Key_K, Qt::ControlModifier);
    ASSERT_TRUE(drive([&] { return context.roomDestination().value() == RoomDestination::music && embedded() && embedded()->searchOpen(); }));
    screens::LibraryScreen* screen = embedded();
    type(screen, QStringLiteral("waltz"));
    ASSERT_NE(list(), nullptr);
    EXPECT_GE(list()->rowNamed(QStringLiteral("Moon River")), 0);
    clickRow(QStringLiteral("Moon River"));
    ASSERT_TRUE(drive([&] { return peer.ws().framesOfType("queue_add").size() == 1; }));
    EXPECT_NE(results(), nullptr);
}

TEST_F(LibrarySearchTest, RowsGrowWithTheTextScaleAndKeepTheirTextWhole)
{
    signIn();
    addSongs();
    screens::LibraryScreen* screen = openPage();
    ASSERT_NE(screen, nullptr);
    type(screen, QStringLiteral("a"));
    ASSERT_NE(list(), nullptr);
    ASSERT_GE(list()->rowNamed(QStringLiteral("Kiss Me")), 0);
    double rowAtOne = 0;
    for (const double scale : {1.0, 1.3}) {
        SCOPED_TRACE(scale);
        useTextScale(screen, scale);
        InlineSearchList* view = list();
        ASSERT_NE(view, nullptr);
        const ui::AppTheme& theme = ui::themeOf(view);
        const auto line = [scale](const ui::TextStyle& style) { return QFontMetricsF(style.font(scale)).height(); };
        for (int i = 0; i < int(view->rows().size()); ++i) {
            const InlineSearchList::Row& row = view->rows()[std::size_t(i)];
            const double text = view->activatable(i) ? line(theme.text.bodyLarge) + line(theme.text.bodySmall)
                                : row.kind == InlineSearchList::RowKind::notice ? line(theme.text.bodyMedium)
                                                                                : line(theme.text.labelMedium);
            EXPECT_GE(row.height, text) << view->rowTitle(i).toStdString() << " holds its text";
            if (i > 0) {
                EXPECT_DOUBLE_EQ(row.top, view->rows()[std::size_t(i - 1)].top + view->rows()[std::size_t(i - 1)].height);
            }
        }
        const double songRow = view->rows()[std::size_t(view->rowNamed(QStringLiteral("Kiss Me")))].height;
        if (scale == 1.0) {
            rowAtOne = songRow;
        } else {
            EXPECT_GT(songRow, rowAtOne) << "a larger text makes taller rows";
        }
        render(QStringLiteral("search-text-%1").arg(int(std::lround(scale * 10))));
    }
    type(screen, QStringLiteral("tnago"));
    render(QStringLiteral("search-close-text-13"));
}

TEST_F(LibrarySearchTest, AChangedLibraryKeepsTheResultsWhereTheyWereAndOnTheirRow)
{
    signIn();
    std::string song5;
    libraries.batch([&] {
        for (int i = 1; i <= 40; ++i) {
            const std::string id = libraries.addTrack(ada, QStringLiteral("Song %1").arg(i, 2, 10, QLatin1Char('0')).toStdString(), waltz);
            if (i == 5)
                song5 = id;
        }
    });
    ASSERT_TRUE(drive([&] { return context.library().value()->tracks().size() == 41; }));
    screens::LibraryScreen* screen = openPage();
    ASSERT_NE(screen, nullptr);
    type(screen, QStringLiteral("song"));
    InlineSearchList* view = list();
    ASSERT_NE(view, nullptr);

    // On "Song 20" by the keyboard, then scrolled on a little further.
    view->setFocus(Qt::TabFocusReason);
    settle();
    while (view->focusedRow() >= 0 && view->rowTitle(view->focusedRow()) != QStringLiteral("Song 20"))
        QTest::keyClick(view, Qt::Key_Down);
    ASSERT_EQ(view->rowTitle(view->focusedRow()), QStringLiteral("Song 20"));
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->value() + 30);
    settle();
    const int top = rowAtTop();
    ASSERT_GT(top, 1) << "scrolled into the songs";
    const QString topTitle = view->rowTitle(top);
    const double topAt = view->viewportRect(top).top();

    // Two songs arrive above them all and one is renamed: the same rows stay in place, and from the
    // moment the new value is there the list never shows a song of the earlier one (its texts are
    // made on a worker meanwhile).
    libraries.batch([&] {
        libraries.addTrack(ada, "A song to start", waltz);
        libraries.addTrack(ada, "Song 00", tango);
        libraries.patchTrack(ada, song5, {{"title", "Tune 05"}});
    });
    ASSERT_TRUE(drive([&] { return context.library().value()->tracks().size() == 43; }));
    bool onlyCurrent = true;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const auto& shown = context.library().value()->tracks();
            for (const auto& found : results()->results().songs)
                onlyCurrent = onlyCurrent && std::find(shown.begin(), shown.end(), found.song) != shown.end();
            onlyCurrent = onlyCurrent && view->rowNamed(QStringLiteral("Song 05")) < 0;
            return results()->searchedLibrary() == context.library().value();
        },
        5000));
    EXPECT_TRUE(onlyCurrent) << "a song of an earlier library value was shown";
    settle();
    ASSERT_EQ(list(), view);
    ASSERT_GE(view->rowNamed(QStringLiteral("A song to start")), 0);
    EXPECT_EQ(view->rowTitle(view->focusedRow()), QStringLiteral("Song 20")) << "the focus stays on its song";
    EXPECT_TRUE(view->hasFocus());
    ASSERT_EQ(rowAtTop() >= 0 ? view->rowTitle(rowAtTop()) : QString(), topTitle) << "the same row at the top";
    EXPECT_DOUBLE_EQ(view->viewportRect(rowAtTop()).top(), topAt);

    // A new query starts at the top again.
    type(screen, QStringLiteral("song 3"));
    EXPECT_EQ(view->verticalScrollBar()->value(), 0);
}

} // namespace
} // namespace fc::test
