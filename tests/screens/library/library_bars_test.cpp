// The library's bars on the test peer (library_fixture.h): the toolbar by the screen's width, busy,
// the view menu's tile sizes, the source tiles (a member's count, Apple Music's link), the tiles
// row's wheel, the selection bar, the library-wide maintenance offered for the own library only, the
// search field, the breadcrumb, both places of the screen, names and renders.
#include "library_fixture.h"

#include "keyboard_walk.h"

#include "screens/library/bars/library_breadcrumb_bar.h"
#include "screens/library/bars/library_nav_header.h"
#include "screens/library/bars/library_search_field.h"
#include "screens/library/bars/library_selection_bar.h"
#include "screens/library/bars/library_toolbar.h"
#include "screens/library/bars/library_top_bars.h"
#include "screens/library/bars/source_tiles_row.h"
#include "fake_url_opener.h"
#include "widget_events.h"
#include "ui/components/glyph_button.h"
#include "ui/library/random_song_button.h"
#include "ui/overlays/app_menu.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

namespace fc::test {
namespace {

using screens::LibraryTopBars;

// Adds the lookups and waits that the bar tests share on top of the library fixture. The helpers
// search the widget tree anew on each call rather than keeping pointers, so a call made after a
// resize or a rebuild sees the widgets that exist then. Changes go in through root, peer or
// context, and are awaited with drive or settle before a test reads the bars.
class LibraryBarsTest : public LibraryScreenTest {
protected:
    // Takes the first match below the screen, or null when it has no bars. setScreenWidth and most
    // tests dereference the result directly, so the screen must be open with its bars built.
    LibraryTopBars* bars(screens::LibraryScreen* screen) const
    {
        for (auto* found : screen->findChildren<LibraryTopBars*>())
            return found;
        return nullptr;
    }

    // Makes the screen's content exactly `width` wide.
    void setScreenWidth(screens::LibraryScreen* screen, int width, int height = 800)
    {
        // The window's width outside the bars may change with the width itself, so the surplus is
        // measured again in each round. With a root of 1000 and bars of 900, a wanted 720 gives a
        // root of 820; if the surplus then becomes 0, the next round sets 720.
        for (int i = 0; i < 3; ++i) {
            const int extra = root.width() - bars(screen)->width();
            root.resize(width + extra, height);
            // The condition can't come true, so drive runs its whole short allowance and the
            // resize can reach the layout before the width is read.
            drive([] { return false; }, 2);
            if (bars(screen)->width() == width)
                return;
        }
        // A fatal failure inside a helper returns from the helper, not from the test, so the
        // caller goes on with the wrong width and later checks may fail too.
        ASSERT_EQ(bars(screen)->width(), width);
    }

    // The open menu's labels ("—" for a divider), or empty without one.
    ui::AppMenuList* openMenu() const
    {
        // A menu list can still be in the tree while hidden, so visibility decides and not
        // existence.
        for (ui::AppMenuList* menu : root.findChildren<ui::AppMenuList*>())
            if (menu->isVisible())
                return menu;
        return nullptr;
    }
    QStringList menuLabels() const
    {
        // Stays empty without an open menu, so a comparison with the expected labels fails instead
        // of crashing.
        QStringList labels;
        if (ui::AppMenuList* menu = openMenu())
            for (ui::AppMenuEntry* entry : menu->entries())
                labels << (entry->item().divider ? QStringLiteral("—") : entry->item().label);
        return labels;
    }
    // Finds an entry by its exact label, the ellipsis character included. The result is null when
    // no menu is open or no label matches, and the tests call straight through it, so wait for
    // openMenu() first.
    ui::AppMenuEntry* menuEntry(const QString& label) const
    {
        if (ui::AppMenuList* menu = openMenu())
            for (ui::AppMenuEntry* entry : menu->entries())
                if (entry->item().label == label)
                    return entry;
        return nullptr;
    }
    // Opens the button's menu, reads it and closes it again, so that checks can follow one another
    // without a menu left over. A missing button yields a marker label, which fails the caller's
    // comparison and shows the cause in its message.
    QStringList menuOf(QAbstractButton* button)
    {
        if (!button)
            return {QStringLiteral("(no button)")};
        click(button);
        // The outcome of the wait is dropped on purpose: if no menu appears, the labels come back
        // empty and the caller's comparison reports it.
        drive([&] { return openMenu() != nullptr; }, 10);
        // The labels must be read before closing, since menuLabels looks at the visible menu.
        const QStringList labels = menuLabels();
        closeMenu();
        return labels;
    }
    void closeMenu()
    {
        // Does nothing when no menu is open. Otherwise it waits for the menu to go, so that the
        // next click reaches the bars and not a closing menu.
        if (ui::AppMenuList* menu = openMenu()) {
            QTest::keyClick(menu, Qt::Key_Escape);
            drive([&] { return openMenu() == nullptr; }, 10);
        }
    }
    void grabTo(QWidget* widget, const QString& name)
    {
        // Saving an image doesn't create missing directories, so the output directory is made
        // first.
        QDir().mkpath(outputDir());
        EXPECT_TRUE(widget->grab().save(QDir(outputDir()).filePath(name + QStringLiteral(".png"))));
    }

    // Bea's share level in the room (the avatar and the permission follow it).
    void setBeaShareLevel(const std::string& level, protocol::MemberLibraryShareLevel expected)
    {
        // The change is made on the peer's room and has to travel to the client's own copy. The
        // wait below therefore looks at the context's room, not at the data edited here.
        peer.rooms().edit(roomId, [&](PeerRoomModel::RoomData& room) {
            for (auto& member : room.members)
                if (member.userId == "bea")
                    member.libraryShareLevel = level;
        });
        // Ends when the client's member carries the expected level. The result isn't checked here,
        // so a level that fails to arrive shows up in the caller's own assertions, such as
        // canWrite().
        drive([&] {
            for (const auto& member : context.room().value()->members())
                if (member->userId() == "bea")
                    return member->libraryShareLevel() == expected;
            return false;
        });
    }

    screens::LibraryScreen* openInFolder()
    {
        // Waits until the list shows the folder before opening it, so that openFolder works on a
        // loaded library. The wait uses EXPECT because a fatal assertion can't stand in a function
        // that returns a value.
        screens::LibraryScreen* screen = openPage();
        EXPECT_TRUE(drive([&] { return showsItem(QStringLiteral("Waltz")); }));
        screen->openFolder(waltz, std::nullopt);
        settle();
        return screen;
    }
};

// Walks the widths on both sides of the two layout limits: 720 is the narrowest single row, 719
// and 560 are the ends of the middle band, and 559 is the first width with the tab strip alone. An
// off-by-one in either limit fails here.
TEST_F(LibraryBarsTest, TheToolbarFollowsTheScreensWidth)
{
    signIn();
    enterRoomWithBea();
    screens::LibraryScreen* screen = openInFolder();
    LibraryTopBars* top = bars(screen);
    ASSERT_NE(top, nullptr);
    screens::LibraryToolbar* toolbar = top->toolbar();
    screens::LibraryNavHeader* header = top->navHeader();

    // 720: the three menus as listed, the add button with its word.
    setScreenWidth(screen, 720);
    EXPECT_EQ(toolbar->layout(), screens::LibraryToolbarLayout::oneRow);
    screens::LibraryActionControls* controls = toolbar->controls();
    ASSERT_TRUE(controls->isVisible());
    EXPECT_EQ(menuOf(controls->viewButton()), (QStringList{"Smaller tiles", "Bigger tiles", "Comfortable rows"}));
    EXPECT_EQ(menuOf(controls->maintainButton()), (QStringList{"Select songs…", "Set folder target BPM…", "Re-analyze BPM", "—", "Erase library…"}));
    EXPECT_EQ(menuOf(controls->addButton()), (QStringList{"Upload files…", "Import from URL…", "Import folder…", "New folder…"}));
    // The static_cast checks nothing at run time; it relies on addButton() handing out a
    // LibraryAddButton in this layout.
    EXPECT_FALSE(static_cast<screens::LibraryAddButton*>(controls->addButton())->compact());
    EXPECT_EQ(controls->addButton()->accessibleName(), "Add music");
    EXPECT_TRUE(header->searchField()->isVisible()) << "wide: the field always shows";
    EXPECT_FALSE(toolbar->searchToggle()->isVisible());

    // 560 and 719: compact after the toggle's place, the view options inside the library actions.
    for (const int width : {560, 719}) {
        setScreenWidth(screen, width);
        EXPECT_EQ(toolbar->layout(), screens::LibraryToolbarLayout::middleBand) << width;
        // Fetched again after the resize, because the checks must run on the controls the toolbar
        // holds in this layout and not on those seen at 720.
        controls = toolbar->controls();
        EXPECT_EQ(controls->viewButton(), nullptr) << width;
        EXPECT_TRUE(static_cast<screens::LibraryAddButton*>(controls->addButton())->compact()) << width;
        EXPECT_TRUE(toolbar->searchToggle()->isVisible()) << width;
        EXPECT_LT(toolbar->searchToggle()->x(), controls->x()) << "the actions come after the toggle";
        EXPECT_FALSE(header->narrowActions()->isVisible()) << width;
        EXPECT_FALSE(header->searchField()->isVisible()) << "narrow: closed until asked for";
    }
    // Compared with 720, the density entry has moved in before the divider, while the two tile
    // size entries appear in neither of the remaining menus.
    EXPECT_EQ(menuOf(controls->maintainButton()),
              (QStringList{"Select songs…", "Set folder target BPM…", "Re-analyze BPM", "Comfortable rows", "—", "Erase library…"}));
    setScreenWidth(screen, 719);
    click(controls->maintainButton());
    grabTo(&root, QStringLiteral("library-bars-menu-719"));
    closeMenu();
    grabTo(toolbar, QStringLiteral("library-bars-toolbar-719"));

    // 559: the tab strip alone; the actions at the end of the navigation row.
    setScreenWidth(screen, 559);
    EXPECT_EQ(toolbar->layout(), screens::LibraryToolbarLayout::tabStripOnly);
    EXPECT_FALSE(toolbar->controls()->isVisible());
    ASSERT_TRUE(header->narrowActions()->isVisible());
    EXPECT_TRUE(header->searchToggle()->isVisible());
    EXPECT_GT(header->narrowActions()->x(), header->breadcrumb()->x());
    EXPECT_TRUE(toolbar->tilesRow()->compact());
    grabTo(toolbar, QStringLiteral("library-bars-toolbar-559"));
    grabTo(header, QStringLiteral("library-bars-header-559"));
    // The narrow row has action controls of its own. Those of the toolbar are hidden at this
    // width, so the click has to go to these.
    click(header->narrowActions()->controls()->maintainButton());
    grabTo(&root, QStringLiteral("library-bars-menu-559"));
    // Six counts the divider as a label, as in the list checked at 719. The menu is open already,
    // so the labels are read directly; menuOf would click the button a second time.
    EXPECT_EQ(menuLabels().size(), 6);
    closeMenu();

    // The search toggle opens the field on a narrow screen and publishes the search as active.
    click(header->searchToggle());
    EXPECT_TRUE(screen->searchOpen());
    EXPECT_TRUE(header->searchField()->isVisible());
    EXPECT_FALSE(header->searchToggle()->isVisible());

    setScreenWidth(screen, 1280);
    grabTo(toolbar, QStringLiteral("library-bars-toolbar-1280"));
    click(toolbar->controls()->addButton());
    grabTo(&root, QStringLiteral("library-bars-menu-1280"));
    closeMenu();
}

// Two rules of the action controls: an operation in progress locks all three buttons, and a tile
// size at the end of its range locks the matching menu entry.
TEST_F(LibraryBarsTest, BusyDisablesEveryMenuAndTheAddButtonAndTileSizesFollowTheirStops)
{
    signIn();
    screens::LibraryScreen* screen = openInFolder();
    setScreenWidth(screen, 1000);
    screens::LibraryActionControls* controls = bars(screen)->toolbar()->controls();
    screen->actions().beginProgress(QStringLiteral("Working"));
    settle();
    // Read again after settling, as the toolbar may hold other controls once the busy state has
    // reached it.
    controls = bars(screen)->toolbar()->controls();
    for (QAbstractButton* button : {controls->viewButton(), controls->maintainButton(), controls->addButton()}) {
        ASSERT_NE(button, nullptr);
        EXPECT_FALSE(button->isEnabled()) << button->accessibleName().toStdString();
    }
    screen->actions().endProgress();
    settle();
    controls = bars(screen)->toolbar()->controls();
    EXPECT_TRUE(controls->addButton()->isEnabled());

    // The view menu steps the tile size by its stops.
    struct Case {
        double size;
        bool smaller, bigger;
    };
    // 120 is the lowest stop, so it allows growing only, and 280 the highest, so it allows
    // shrinking only. 100 lies below the range: it counts as its nearest stop, 120, hence no
    // smaller size, and one step up gives 168. It stands last because its branch chooses an entry
    // instead of closing the menu.
    for (const Case c : {Case{120, false, true}, Case{280, true, false}, Case{100, false, true}}) {
        // setContinuous accepts a size between or outside the stops, which is how 100 can be set
        // at all.
        context.libraryTileSize().setContinuous(c.size);
        settle();
        click(bars(screen)->toolbar()->controls()->viewButton());
        ASSERT_TRUE(drive([&] { return openMenu() != nullptr; }, 10));
        EXPECT_EQ(menuEntry("Smaller tiles")->isEnabled(), c.smaller) << c.size;
        EXPECT_EQ(menuEntry("Bigger tiles")->isEnabled(), c.bigger) << c.size;
        if (c.size == 100) {
            menuEntry("Bigger tiles")->choose();
            settle();
            EXPECT_EQ(context.libraryTileSize().value(), 168) << "one stop up from the nearest";
        } else {
            closeMenu();
        }
    }
    // The density entry offers the other density from the one the rows show.
    click(bars(screen)->toolbar()->controls()->viewButton());
    ASSERT_TRUE(drive([&] { return openMenu() != nullptr; }, 10));
    menuEntry("Comfortable rows")->choose();
    settle();
    EXPECT_EQ(context.libraryRowDensity().value(), LibraryRowDensity::comfortable);
    // The density entry is the last of the view menu, and its label names the density a press
    // would switch to, so it has to change once the rows are comfortable.
    EXPECT_EQ(menuOf(bars(screen)->toolbar()->controls()->viewButton()).last(), "Compact rows");
}

TEST_F(LibraryBarsTest, TheTilesCountAMembersSongsAndAppleMusicAsksForALink)
{
    signIn();
    // Together with the one song Bea's library holds already, the 119 added here make the 120 that
    // her badge must show.
    libraries.batch([&] {
        for (int i = 0; i < 119; ++i)
            libraries.addTrack("bea", "Song " + std::to_string(i), rumba);
    });
    enterRoomWithBea();
    auto opener = std::make_unique<FakeUrlOpener>();
    // The context takes ownership of the opener, so a plain pointer is kept before the move. It
    // may be used only as long as the context keeps this opener.
    FakeUrlOpener* browser = opener.get();
    context.setUrlOpener(std::move(opener));
    screens::LibraryScreen* screen = openPage();
    ASSERT_TRUE(drive([&] { return showsItem(QStringLiteral("Waltz")); }));
    screens::SourceTilesRow* row = bars(screen)->toolbar()->tilesRow();
    EXPECT_EQ(row->tiles().size(), 3u) << "Apple Music not configured";
    EXPECT_EQ(row->tileFor(screens::LibraryTab::library)->badge(), "1") << "Ada's one song";

    // Ada's badge read 1 a moment ago, so a count of 120 on the same tile shows that it follows
    // the library on display and not the signed-in user.
    screen->onRailSelect("bea", ada);
    ASSERT_TRUE(drive([&] { return showsItem(QStringLiteral("Bea's rumba")); }));
    screens::SourceTile* library = row->tileFor(screens::LibraryTab::library);
    EXPECT_EQ(library->badge(), "120");
    EXPECT_EQ(library->accessibleDescription(), "120 songs · Bea");
    render(QStringLiteral("bars-member"));
    screen->onRailSelect(ada, ada);
    ASSERT_TRUE(drive([&] { return showsItem(QStringLiteral("Waltz")); }));

    // Configured, not linked: the tile needs a link and opens the player page in the browser.
    http.setAnswer("GET", "/api/apple/config", PeerHttpAnswer::json(200, R"({"configured":true})"));
    context.sessionValues().appleMusicConfigured().refresh();
    // The fourth tile arrives with the answer, some time after the refresh, so the tile is looked
    // up only after this wait.
    ASSERT_TRUE(drive([&] { return row->tiles().size() == 4; }));
    screens::SourceTile* apple = row->tileFor(screens::LibraryTab::appleMusic);
    ASSERT_NE(apple, nullptr);
    EXPECT_EQ(apple->badge(), "Link");
    click(apple);
    EXPECT_EQ(screen->tab(), screens::LibraryTab::library) << "the tab stays";
    // Any opened address satisfies this check; the address itself isn't compared.
    EXPECT_TRUE(drive([&] { return !browser->opened().isEmpty(); }));

    // The tiles are the library's tabs: the one shown is selected.
    click(row->tileFor(screens::LibraryTab::spotify));
    EXPECT_EQ(screen->tab(), screens::LibraryTab::spotify);
    // The accessible side is checked apart from the widget's own state: a screen reader has to
    // hear a tab with a selected state, not a plain button.
    QAccessibleInterface* synced = QAccessible::queryAccessibleInterface(row->tileFor(screens::LibraryTab::spotify));
    ASSERT_NE(synced, nullptr);
    EXPECT_EQ(synced->role(), QAccessible::PageTab);
    EXPECT_TRUE(synced->state().selected);
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(row->tileFor(screens::LibraryTab::library))->state().selected);

    // Their press action switches the tab as a click does, leaving one selected.
    test::pressAccessible(QAccessible::queryAccessibleInterface(row->tileFor(screens::LibraryTab::library)));
    settle();
    EXPECT_EQ(screen->tab(), screens::LibraryTab::library);
    EXPECT_TRUE(row->tileFor(screens::LibraryTab::library)->isChecked());
    EXPECT_FALSE(row->tileFor(screens::LibraryTab::spotify)->isChecked());
}

// Runs without a signed-in library: the row stands alone in a scroll area, so both scroll bars are
// known and nothing else can take the wheel.
TEST_F(LibraryBarsTest, AVerticalWheelScrollsTheTilesSidewaysThenThePage)
{
    // The row on a page that scrolls, too narrow for its tiles.
    QScrollArea page;
    // Created without a parent because setWidget below hands it to the scroll area, which deletes
    // it along with the row inside it.
    auto* content = new QWidget;
    content->setFixedSize(300, 2000);
    auto* row = new screens::SourceTilesRow({}, content);
    // Apple Music counts as configured here, which gives the row its fourth tile and makes it too
    // wide for 300 pixels.
    row->setTiles(screens::sourceTiles({.songCount = 12, .playlistCount = 2, .appleMusicConfigured = true}), false);
    row->setGeometry(0, 0, 300, 60);
    page.setWidget(content);
    page.resize(320, 400);
    page.show();
    settle();
    QScrollBar* sideways = row->horizontalScrollBar();
    // Without this the loop below would not run at all and the test would say nothing about
    // sideways scrolling.
    ASSERT_GT(sideways->maximum(), 0);
    const auto wheel = [&] {
        // The event goes to the row's viewport, since that is the widget of a scroll area that
        // receives the wheel. A notch of -1 turns downwards.
        wheelNotches(row->viewport(), -1);
        settle();
    };
    int steps = 0;
    // The limit of 50 steps ends the loop if the row stops moving before its end; the assertion
    // after it then tells the two outcomes apart.
    while (sideways->value() < sideways->maximum() && steps++ < 50) {
        const int before = sideways->value();
        wheel();
        EXPECT_GT(sideways->value(), before);
        EXPECT_EQ(page.verticalScrollBar()->value(), 0) << "the row claims the wheel";
    }
    ASSERT_EQ(sideways->value(), sideways->maximum());
    wheel();
    EXPECT_GT(page.verticalScrollBar()->value(), 0) << "at its end the page scrolls";
}

// Follows selection mode from the menu entry to the close button. The bar has three states on the
// way: nothing selected, two songs selected, and locked by a running operation.
TEST_F(LibraryBarsTest, TheSelectionBarReplacesTheToolbar)
{
    signIn();
    enterRoomWithBea();
    screens::LibraryScreen* screen = openInFolder();
    setScreenWidth(screen, 1280);
    // A second song in the open folder makes "2 selected" a real count; the wait makes sure that
    // both songs are listed before selecting all of them.
    libraries.batch([&] { libraries.addTrack(ada, "Swing", waltz); });
    ASSERT_TRUE(drive([&] { return screen->visible().tracks.size() == 2; }));
    click(bars(screen)->toolbar()->controls()->maintainButton());
    ASSERT_TRUE(drive([&] { return openMenu() != nullptr; }, 10));
    menuEntry("Select songs…")->choose();
    settle();
    ASSERT_TRUE(screen->selection().active());
    screens::LibrarySelectionBar* bar = bars(screen)->selectionBar();
    EXPECT_TRUE(bar->isVisible());
    EXPECT_FALSE(bars(screen)->toolbar()->isVisible());
    EXPECT_EQ(bar->title()->text(), "Select songs");
    EXPECT_TRUE(bar->closeButton()->isEnabled());
    EXPECT_TRUE(bar->selectAllButton()->isEnabled());
    // The buttons have different static types, so the casts give the braced list one element type
    // to deduce.
    for (QAbstractButton* button : {static_cast<QAbstractButton*>(bar->addToQueueButton()), static_cast<QAbstractButton*>(bar->moveButton()),
                                    static_cast<QAbstractButton*>(bar->deleteButton())}) {
        EXPECT_TRUE(button->isVisible()) << button->accessibleName().toStdString();
        // With nothing selected, the actions stay in view but can't be pressed, so the bar doesn't
        // shift when the first song is chosen.
        EXPECT_FALSE(button->isEnabled()) << button->accessibleName().toStdString();
    }
    EXPECT_FALSE(bars(screen)->navHeader()->searchField()->isVisible()) << "no search while selecting";
    grabTo(bar, QStringLiteral("library-bars-selection-none-1280"));

    click(bar->selectAllButton());
    EXPECT_EQ(bar->title()->text(), "2 selected");
    EXPECT_TRUE(bar->deleteButton()->isEnabled());
    EXPECT_TRUE(bar->addToQueueButton()->isEnabled());
    for (const int width : {559, 719, 1280}) {
        setScreenWidth(screen, width);
        grabTo(bar, QStringLiteral("library-bars-selection-two-%1").arg(width));
    }
    // Begun while two songs are still selected, so that the disabled buttons can come only from
    // the running operation and not from an empty selection.
    screen->actions().beginProgress(QStringLiteral("Working"));
    settle();
    EXPECT_FALSE(bar->deleteButton()->isEnabled()) << "nothing while an operation runs";
    EXPECT_FALSE(bar->selectAllButton()->isEnabled());
    screen->actions().endProgress();
    settle();

    click(bar->closeButton());
    EXPECT_FALSE(screen->selection().active());
    EXPECT_TRUE(bars(screen)->toolbar()->isVisible());
}

TEST_F(LibraryBarsTest, EraseAndTheLibrarysReanalysisAreOfferedOnlyForTheOwnLibrary)
{
    signIn();
    enterRoomWithBea();
    libraries.shareWithRoom("bea", roomId, true);
    // Sharing alone isn't enough for this test: with the level at write, Bea's library is
    // editable, which separates the right to edit from owning the library.
    setBeaShareLevel("write", protocol::MemberLibraryShareLevel::write);
    screens::LibraryScreen* screen = openPage();
    ASSERT_TRUE(drive([&] { return showsItem(QStringLiteral("Waltz")); }));
    setScreenWidth(screen, 1280);
    // The screen is at the top level here, so "Set folder target BPM…" is absent, unlike in the
    // tests that open a folder first.
    EXPECT_EQ(menuOf(bars(screen)->toolbar()->controls()->maintainButton()),
              (QStringList{"Select songs…", "Re-analyze BPM", "—", "Erase library…"}));

    screen->onRailSelect("bea", ada);
    ASSERT_TRUE(drive([&] { return showsItem(QStringLiteral("Bea's rumba")); }));
    // Without this precondition the short menu below could be explained by a missing right to
    // edit, and the test would no longer prove the ownership rule.
    ASSERT_TRUE(screen->canWrite()) << "Bea lets the room edit";
    const QStringList member = menuOf(bars(screen)->toolbar()->controls()->maintainButton());
    EXPECT_EQ(member, QStringList{"Select songs…"});
    EXPECT_FALSE(member.contains("Erase library…"));
    // Adding into her library stays, but for the link import, which lands in the own library.
    EXPECT_EQ(menuOf(bars(screen)->toolbar()->controls()->addButton()), (QStringList{"Upload files…", "Import folder…", "New folder…"}));
}

// "New folder…" from the add button by keyboard: the library is busy while the folder is made,
// which disables the button; the focus is back on it afterwards, in the toolbar and in the narrow
// actions alike.
TEST_F(LibraryBarsTest, TheFocusStaysOnTheAddButtonWhileItsNewFolderKeepsTheLibraryBusy)
{
    signIn();
    screens::LibraryScreen* screen = openPage();
    ASSERT_TRUE(drive([&] { return showsItem(QStringLiteral("Waltz")); }));
    bool wasBusy = false;
    QObject watcher;
    // Busy may begin and end between two checks of a wait, so each status change is sampled and a
    // single hit is kept. The watcher is declared after wasBusy and so destroyed before it, which
    // cuts the connection while the variable still exists.
    QObject::connect(&screen->actions().status(), &StateHolder::changed, &watcher, [&] { wasBusy = wasBusy || screen->busy(); });
    const auto folderPosts = [&] {
        int count = 0;
        for (const PeerHttpRequest& request : http.requests())
            count += request.method == "POST" && request.path() == QStringLiteral("/api/folders") ? 1 : 0;
        return count;
    };
    for (const int width : {1280, 390}) {
        setScreenWidth(screen, width, 844);
        screens::LibraryTopBars* top = bars(screen);
        // From 560 upwards the visible add button is in the toolbar, below that in the navigation
        // row. Only a visible button can take part in the keyboard path.
        screens::LibraryActionControls* controls =
            width >= 560 ? top->toolbar()->controls() : top->navHeader()->narrowActions()->controls();
        QAbstractButton* add = controls->addButton();
        ASSERT_NE(add, nullptr) << width;
        add->setFocus(Qt::TabFocusReason);
        QTest::keyClick(add, Qt::Key_Return);
        ASSERT_TRUE(drive([&] { return openMenu() != nullptr; }, 10)) << width;
        menuEntry(QStringLiteral("New folder…"))->choose();
        settle();
        ASSERT_TRUE(drive([&] { return named<QLineEdit>(QStringLiteral("promptField")) != nullptr; }, 10)) << width;
        auto* field = named<QLineEdit>(QStringLiteral("promptField"));
        // The count carries over from the first width to the second, so success is measured as
        // exactly one more request than before.
        const int before = folderPosts();
        wasBusy = false;
        field->setText(QStringLiteral("Rumba %1").arg(width));
        QTest::keyClick(field, Qt::Key_Return);
        // Both parts are needed: the library is also idle before the request starts, so waiting
        // for idle alone could end at once.
        ASSERT_TRUE(drive([&] { return folderPosts() == before + 1 && !screen->busy(); })) << width;
        EXPECT_TRUE(wasBusy) << width;
        // The pointers are compared before the button is used again. If the controls had been
        // rebuilt meanwhile, the focus would have been lost with the old widget.
        EXPECT_EQ(controls->addButton(), add) << width;
        EXPECT_TRUE(add->isEnabled()) << width;
        EXPECT_EQ(QApplication::focusWidget(), add) << width;
    }
}

// The random-song button follows a rename of its folder made elsewhere, and beside no breadcrumb in
// the narrow row turns compact below 400 px and back, within one width band.
TEST_F(LibraryBarsTest, TheRandomSongButtonFollowsItsFoldersNameAndTheCompactWidth)
{
    signIn();
    enterRoomWithBea();
    screens::LibraryScreen* screen = openPage();
    ASSERT_TRUE(drive([&] { return showsItem(QStringLiteral("Waltz")); }));
    screens::LibraryNavHeader* header = bars(screen)->navHeader();
    // Looks the button up on each call, because a change of width or folder may replace it. The
    // result is null both without a button and for one of another class.
    const auto random = [&] { return qobject_cast<ui::RandomSongButton*>(header->randomSongButton()); };
    // Goes down, up and down again inside the band below 560, so the form has to follow the width
    // itself and not a change of layout. At 390 there is no main half, at 450 there is one.
    for (const int width : {390, 450, 390}) {
        setScreenWidth(screen, width, 844);
        ASSERT_NE(random(), nullptr) << width;
        EXPECT_EQ(random()->mainHalf() == nullptr, width < 400) << "compact below 400, at " << width;
    }

    setScreenWidth(screen, 1280);
    screen->openFolder(waltz, std::nullopt);
    settle();
    ASSERT_TRUE(random() && random()->mainHalf());
    EXPECT_EQ(random()->mainHalf()->accessibleName(), ui::randomSongMainLabel(QStringLiteral("Waltz")));
    libraries.patchFolder(ada, waltz, {{"name", "Viennese waltz"}});
    // Waits for the new name in the client's library first; only then can settling bring it to the
    // button.
    ASSERT_TRUE(drive([&] {
        for (const auto& folder : context.library().value()->folders())
            if (folder->id() == waltz)
                return folder->name() == "Viennese waltz";
        return false;
    }));
    settle();
    ASSERT_TRUE(random() && random()->mainHalf());
    EXPECT_EQ(random()->mainHalf()->accessibleName(), ui::randomSongMainLabel(QStringLiteral("Viennese waltz")));
}

// Off the Library tab the toolbar holds the tab strip alone; My playlists has its own "New playlist".
TEST_F(LibraryBarsTest, OffTheLibraryTabTheToolbarIsTheTabStripAlone)
{
    signIn();
    screens::LibraryScreen* screen = openPage();
    ASSERT_TRUE(drive([&] { return showsItem(QStringLiteral("Waltz")); }));
    setScreenWidth(screen, 1280);
    screens::LibraryToolbar* toolbar = bars(screen)->toolbar();
    for (const screens::LibraryTab tab : {screens::LibraryTab::myPlaylists, screens::LibraryTab::spotify}) {
        click(toolbar->tilesRow()->tileFor(tab));
        ASSERT_EQ(screen->tab(), tab);
        // Looks through the toolbar's whole subtree and skips hidden buttons, so leftover actions
        // fail the test only when a user could see them. The tiles are buttons too and are let
        // through by their ancestor.
        for (QAbstractButton* button : toolbar->findChildren<QAbstractButton*>()) {
            if (button->isVisible()) {
                EXPECT_TRUE(toolbar->tilesRow()->isAncestorOf(button)) << button->objectName().toStdString();
            }
        }
    }
}

TEST_F(LibraryBarsTest, TheSearchFieldTypesClearsAndTakesTheFocus)
{
    signIn();
    screens::LibraryScreen* screen = openPage();
    ASSERT_TRUE(drive([&] { return showsItem(QStringLiteral("Waltz")); }));
    setScreenWidth(screen, 1280);
    screens::LibrarySearchField* field = bars(screen)->navHeader()->searchField();
    ASSERT_TRUE(field->isVisible());
    EXPECT_EQ(field->edit()->placeholderText(), "Search songs, artists, folders, BPM");
    // The key hint and the clear button take turns: the hint shows while the field is empty, the
    // clear button once there is text.
    EXPECT_TRUE(field->keyHint()->isVisible());
    EXPECT_EQ(field->keyHint()->text(), "Ctrl K");
    EXPECT_FALSE(field->clearButton()->isVisible());

    field->edit()->setFocus();
    QTest::keyClicks(field->edit(), QStringLiteral("wal"));
    settle();
    EXPECT_EQ(screen->searchText(), "wal");
    EXPECT_TRUE(field->clearButton()->isVisible());
    EXPECT_EQ(field->clearButton()->accessibleName(), "Clear search");
    EXPECT_FALSE(field->keyHint()->isVisible());
    click(field->clearButton());
    EXPECT_EQ(screen->searchText(), "");
    EXPECT_EQ(field->edit()->text(), "");

    // Escape clears, held down too.
    field->edit()->setFocus();
    QTest::keyClicks(field->edit(), QStringLiteral("tan"));
    QTest::keyClick(field->edit(), Qt::Key_Escape);
    settle();
    EXPECT_EQ(screen->searchText(), "");
    // Gives the repeated key something to clear, since the single Escape above has already emptied
    // the field.
    QTest::keyClicks(field->edit(), QStringLiteral("x"));
    // The last argument marks the press as an automatic repeat, which keyClick can't express.
    // sendEvent delivers it before returning, so an event on the stack is fine.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(field->edit(), &repeat);
    settle();
    EXPECT_EQ(screen->searchText(), "");

    // Ctrl+K's request gives the field the focus.
    root.setFocus();
    screen->focusSearch();
    settle();
    EXPECT_TRUE(field->edit()->hasFocus());
}

TEST_F(LibraryBarsTest, TheBreadcrumbEndsInTheOpenFolderAndItsCrumbsOpenTheirs)
{
    signIn();
    screens::LibraryScreen* screen = openPage();
    ASSERT_TRUE(drive([&] { return showsItem(QStringLiteral("Waltz")); }));
    screens::LibraryBreadcrumbBar* crumbs = bars(screen)->navHeader()->breadcrumb();
    EXPECT_FALSE(crumbs->isVisible()) << "the top level has no path";
    screen->openFolder(slowWaltz, std::nullopt);
    settle();
    ASSERT_TRUE(crumbs->isVisible());
    QAbstractButton* waltzCrumb = crumbs->crumbFor(waltz);
    QAbstractButton* slowCrumb = crumbs->crumbFor(slowWaltz);
    // No folder id stands for the library's top level, so the path under test has three crumbs:
    // Library, the outer folder and the open one.
    ASSERT_TRUE(waltzCrumb && slowCrumb && crumbs->crumbFor(std::nullopt));
    EXPECT_EQ(crumbs->crumbFor(std::nullopt)->accessibleName(), "Library");
    EXPECT_FALSE(slowCrumb->isEnabled()) << "the open folder cannot be pressed";
    EXPECT_TRUE(waltzCrumb->isEnabled());

    // A path longer than its room shows its end.
    setScreenWidth(screen, 390, 844);
    render(QStringLiteral("bars-deep"));
    EXPECT_EQ(crumbs->horizontalScrollBar()->value(), crumbs->horizontalScrollBar()->maximum());

    click(waltzCrumb);
    EXPECT_EQ(screen->folderId(), waltz);
    EXPECT_EQ(crumbs->crumbFor(waltz), waltzCrumb) << "a crumb keeps its widget while its folder stays on the path";
    click(crumbs->crumbFor(std::nullopt));
    EXPECT_EQ(screen->folderId(), std::nullopt);
}

TEST_F(LibraryBarsTest, BothPlacesShowTheBarsEveryButtonIsNamedAndTheScreenRenders)
{
    signIn();
    enterRoomWithBea();
    // Switching the room to its music destination brings up the embedded screen, the second place
    // that shows these bars. The wait covers both the screen and its songs.
    context.roomDestination().set(RoomDestination::music);
    ASSERT_TRUE(drive([&] { return embedded() != nullptr && showsItem(QStringLiteral("Waltz")); }));
    EXPECT_NE(bars(embedded()), nullptr);
    EXPECT_TRUE(bars(embedded())->toolbar()->isVisible());
    render(QStringLiteral("bars-embedded"));

    screens::LibraryScreen* screen = openInFolder();
    ASSERT_NE(bars(screen), nullptr);
    for (const QSize size : {QSize(390, 844), QSize(800, 1000), QSize(1280, 800), QSize(1600, 1000)}) {
        // Resizes the window directly, as the sizes here need not match an exact width of the
        // bars; the short drive lets each layout take effect before its buttons are read.
        root.resize(size);
        drive([] { return false; }, 2);
        for (QAbstractButton* button : bars(screen)->findChildren<QAbstractButton*>()) {
            // A hidden button can't be reached by a user, so the name is required of the visible
            // ones at each size.
            if (button->isVisible()) {
                EXPECT_FALSE(button->accessibleName().isEmpty()) << button->objectName().toStdString() << " at " << size.width();
            }
        }
    }
    render(QStringLiteral("bars-page"));
}

} // namespace
} // namespace fc::test
