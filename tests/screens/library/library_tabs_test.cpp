// The library screen's playlist and streaming tabs on the test peer: the own playlists with their
// counts, actions and open page (and an open one deleted elsewhere), the empty list's new playlist,
// the folders synced from Spotify (their status, "Sync now" and its notices, opening one), the
// Apple Music playlists (hiding and showing one, an unknown hidden id, the sign-in panel). Renders
// the three tabs at the four window sizes.
#include "library_fixture.h"

#include "screens/library/tabs/apple_music_playlists_list.h"
#include "screens/library/tabs/my_playlists_list.h"
#include "screens/library/tabs/synced_spotify_folders.h"
#include "screens/playlists/playlist_detail_view.h"
#include "screens/playlists/playlists_streaming.h"
#include "fake_url_opener.h"
#include "ui/components/app_empty_state.h"
#include "ui/components/elided_label.h"
#include "ui/components/glyph_button.h"
#include "ui/components/text_block.h"
#include "ui/components/theme_scope.h"
#include "ui/overlays/app_menu.h"
#include "util/log.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

using namespace std::chrono_literals;

namespace fc::test {
namespace {

using screens::LibraryTab;

// Adds to the library screen's fixture the helpers these tabs need: finding the widget now on
// show, working the open menu, changing data behind the screen's back, and reading what was
// requested or told in a snackbar. The helpers that look things up do so afresh at each call, so
// they can serve as conditions that drive() tries again and again.
class LibraryTabsTest : public LibraryScreenTest {
protected:
    // Finds the first visible descendant of type W, or null. A widget inside a hidden parent does
    // not count as visible, so a list that still exists behind an open page is not returned. The
    // screen keeps ownership of the result.
    template <class W>
    W* shown(screens::LibraryScreen* screen) const
    {
        for (W* widget : screen->findChildren<W*>())
            if (widget->isVisible())
                return widget;
        return nullptr;
    }

    // The entries of the menu that is open, or none.
    QList<ui::AppMenuEntry*> menuEntries() const
    {
        // The search starts at root rather than at the screen, so a menu need not be a child of
        // the screen to be found. The visibility test passes over menus that exist but are not
        // showing.
        for (ui::AppMenuList* menu : root.findChildren<ui::AppMenuList*>())
            if (menu->isVisible())
                return menu->entries();
        return {};
    }

    QStringList menuLabels() const
    {
        QStringList labels;
        for (ui::AppMenuEntry* entry : menuEntries())
            labels << entry->item().label;
        return labels;
    }

    // Picks the entry with exactly this label and lets the screen react. A missing label is
    // recorded as a failure, but the calling test carries on.
    void chooseMenu(const QString& label)
    {
        for (ui::AppMenuEntry* entry : menuEntries())
            if (entry->item().label == label) {
                entry->choose();
                settle();
                // The loop must stop here: it walks plain pointers to the menu's entries, and the
                // menu has just been given the chance to close.
                return;
            }
        ADD_FAILURE() << "no menu entry " << label.toStdString();
    }

    // Reads the playlists the app holds now, not those on the peer, so waiting for it to become
    // true also waits for the change to arrive.
    bool hasPlaylist(const std::string& name)
    {
        for (const auto& playlist : *context.playlists().value())
            if (playlist->name() == name)
                return true;
        return false;
    }

    // Deletes through the API directly, so the screen learns of it only from the changed
    // playlists, as it would from another device. The call returns before the answer has come;
    // callers must drive until the list has shrunk.
    void deletePlaylistElsewhere(const std::string& id)
    {
        std::shared_ptr<PlaylistsApi> api = context.sessionValues().playlistsApi().value();
        // A fatal assertion leaves only this helper, not the test that called it.
        ASSERT_NE(api, nullptr);
        startDetached(api->deletePlaylist(QString::fromStdString(id)), QStringLiteral("delete elsewhere"));
    }

    // The tag is given without its closing bracket because the lines go on with a level, as in
    // "[snackbar/error]". The line itself must match in full, prefix included.
    bool logged(log::LogCapture& log, const QString& line) const
    {
        for (const QString& entry : log.withTag(QStringLiteral("[snackbar")))
            if (entry == line)
                return true;
        return false;
    }

    // Counts the sync requests sent for one folder since the recorded requests were last cleared.
    // Comparing the whole path keeps other folders' syncs out of the count.
    int syncs(const std::string& folderId) const
    {
        int count = 0;
        for (const auto& request : http.requests())
            if (request.method == "POST" && request.rawPath == "/api/folders/" + QByteArray::fromStdString(folderId) + "/sync")
                ++count;
        return count;
    }

    // Names in the order of the rows, so that one comparison covers the order as well as the
    // contents.
    QStringList appleRowNames(screens::AppleMusicPlaylistsList* list) const
    {
        QStringList names;
        for (screens::AppleMusicPlaylistRow* row : list->rows())
            names << QString::fromStdString(row->summary().name);
        return names;
    }

    // A press held on the row until it counts as long, then let go.
    void longPress(QWidget* row)
    {
        QTest::mousePress(row, Qt::LeftButton, {}, row->rect().center());
        // The clock must move between press and release. Without this step the two would make an
        // ordinary click, which opens the row.
        time.advance(600ms);
        QTest::mouseRelease(row, Qt::LeftButton, {}, row->rect().center());
        settle();
    }

    // Sets the answer for the Apple Music playlists. The tests call it before signing in, so that
    // it is in place whenever the app first asks. The two raw strings join into one JSON array of
    // three playlists.
    void answerAppleMusic()
    {
        http.setAnswer("GET", "/api/playlists/appleMusic",
                       PeerHttpAnswer::json(200, R"([{"id":"am-a","name":"Warm-up"},{"id":"am-b","name":"Cha-cha"},)"
                                                 R"({"id":"am-c","name":"Cool-down"}])"));
    }
};

TEST_F(LibraryTabsTest, MyPlaylistsCountTheirSongsRenameOpenAndGiveWayWhenDeletedElsewhere)
{
    signIn();
    std::string one;
    // The song is added with the id that addPlaylist returns, so the playlist has to come first
    // inside the batch.
    libraries.batch([&] {
        one = libraries.addPlaylist(ada, "One song");
        libraries.addPlaylistItem(ada, one, libraries.addTrack(ada, "Solo", waltz));
    });
    // The account already has "Friday warm-up", so the new playlist makes two. The wait is needed
    // because changes on the peer reach the app later.
    ASSERT_TRUE(drive([&] { return context.playlists().value()->size() == 2; }));
    screens::LibraryScreen* screen = openPage();
    screen->onSelectTab(LibraryTab::myPlaylists);
    auto* list = shown<screens::MyPlaylistsList>(screen);
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(drive([&] { return list->rows().size() == 2; }));

    // This fixes both the order of the rows and the wording of the count: 0 gives "0 songs", but 1
    // gives the singular "1 song".
    const struct Row {
        QString name, subtitle;
    } expected[] = {{QStringLiteral("Friday warm-up"), QStringLiteral("0 songs")}, {QStringLiteral("One song"), QStringLiteral("1 song")}};
    for (std::size_t i = 0; i < 2; ++i) {
        screens::PlaylistListRow* row = list->rows()[i];
        EXPECT_EQ(row->accessibleName(), expected[i].name) << "a screen reader hears the title";
        EXPECT_EQ(row->accessibleDescription(), expected[i].subtitle) << "and the subtitle";
        EXPECT_EQ(row->actionsButton()->accessibleName(), QStringLiteral("Playlist actions"));
        EXPECT_TRUE(row->isVisible());
    }
    EXPECT_TRUE(list->newPlaylistButton()->isVisible()) << "the floating button";
    EXPECT_EQ(list->newPlaylistButton()->accessibleName(), QStringLiteral("New playlist"));
    render(QStringLiteral("tab-playlists"));

    // Its actions: rename in a prompt filled with the name; the server's list shows the new one.
    screens::PlaylistListRow* row = list->rowFor(one);
    click(row->actionsButton());
    EXPECT_EQ(menuLabels(), (QStringList{QStringLiteral("Rename\u2026"), QStringLiteral("Delete\u2026")}));
    EXPECT_TRUE(menuEntries().value(1)->item().destructive) << "delete in the error colour";
    chooseMenu(QStringLiteral("Rename\u2026"));
    ASSERT_TRUE(drive([&] { return openDialog(root) != nullptr; }));
    auto* field = openDialog(root)->findChild<QLineEdit*>(QStringLiteral("promptField"));
    ASSERT_NE(field, nullptr);
    // The prompt must start with the present name; the test then replaces the whole text and
    // submits with Return.
    EXPECT_EQ(field->text(), QStringLiteral("One song"));
    field->setText(QStringLiteral("Solo set"));
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(drive([&] { return hasPlaylist("Solo set"); }));
    // The app's playlists change first and the row follows, hence a second wait. The row is looked
    // up again on each pass and may be null for a moment, so the pointer taken before the rename
    // is not relied on.
    ASSERT_TRUE(drive([&] { return list->rowFor(one) && list->rowFor(one)->accessibleName() == QStringLiteral("Solo set"); }));

    // A click opens its page in place of the list.
    click(list->rowFor(one));
    EXPECT_EQ(screen->openPlaylistId(), one);
    auto* page = shown<screens::PlaylistDetailView>(screen);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->objectName(), QStringLiteral("playlist-detail-") + QString::fromStdString(one));
    // The list is hidden, not destroyed: the same pointer is used below to check that it comes
    // back.
    EXPECT_FALSE(list->isVisible());

    // Deleted on another device: the list is back, and the open id goes after the frame.
    deletePlaylistElsewhere(one);
    ASSERT_TRUE(drive([&] { return context.playlists().value()->size() == 1; }));
    EXPECT_TRUE(list->isVisible());
    EXPECT_EQ(shown<screens::PlaylistDetailView>(screen), nullptr);
    ASSERT_TRUE(drive([&] { return !screen->openPlaylistId().has_value(); }));
    EXPECT_EQ(list->rows().size(), 1u);
}

// Needs no account or peer: the list widget stands alone, is built with an empty first argument,
// and gets its playlists handed to it.
TEST(MyPlaylistsListTest, ScrolledToTheEndTheLastRowStandsClearOfTheFloatingButton)
{
    PlaylistList playlists;
    // Thirty rows are enough to overflow both sizes below, which the check on the scroll bar's
    // maximum confirms.
    for (int i = 0; i < 30; ++i)
        playlists.push_back(std::make_shared<const protocol::Playlist>(protocol::Playlist::Fields{
            .id = "p" + std::to_string(i), .userId = "u", .name = "Playlist " + std::to_string(i), .sortOrder = double(i), .items = {}}));
    for (const QSize size : {QSize(390, 844), QSize(800, 1000)}) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString());
        screens::MyPlaylistsList list({}, nullptr);
        list.resize(size);
        list.setPlaylists(playlists);
        list.show();
        // The layout runs from the event loop, so the scroll range can be trusted only after the
        // events are processed.
        QCoreApplication::processEvents();
        auto* scroll = list.findChild<QScrollArea*>();
        ASSERT_NE(scroll, nullptr);
        // If nothing could scroll, the last row might lie far above the button and the test would
        // prove nothing.
        ASSERT_GT(scroll->verticalScrollBar()->maximum(), 0);
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        // Lets the scrolling take effect before positions are read.
        QCoreApplication::processEvents();
        QWidget* last = list.rows().back();
        QPushButton* button = list.newPlaylistButton();
        // The row and the button may have different parents, so both rectangles are mapped into
        // the list's coordinates before they are compared.
        const QRect lastRect(last->mapTo(&list, QPoint(0, 0)), last->size());
        const QRect buttonRect(button->mapTo(&list, QPoint(0, 0)), button->size());
        // Checked together with the overlap below: a row left outside the view would also be clear
        // of the button.
        EXPECT_TRUE(list.rect().contains(lastRect)) << "the last row is in view";
        EXPECT_FALSE(lastRect.intersects(buttonRect)) << "and clear of the floating button";
    }
}

TEST_F(LibraryTabsTest, WithoutPlaylistsTheEmptyPanelOffersANewOne)
{
    signIn();
    // The first playlists must have arrived before front() may be called on them.
    ASSERT_TRUE(drive([&] { return !context.playlists().value()->empty(); }));
    const std::string warmUp = context.playlists().value()->front()->id();
    deletePlaylistElsewhere(warmUp);
    // Waiting here makes the page open on a list that is already empty, instead of seeing it
    // become empty.
    ASSERT_TRUE(drive([&] { return context.playlists().value()->empty(); }));
    screens::LibraryScreen* screen = openPage();
    screen->onSelectTab(LibraryTab::myPlaylists);
    settle();
    auto* list = shown<screens::MyPlaylistsList>(screen);
    ASSERT_NE(list, nullptr);
    ASSERT_NE(list->emptyState(), nullptr);
    EXPECT_TRUE(list->emptyState()->isVisible());
    EXPECT_EQ(list->emptyState()->titleBlock()->text(), QStringLiteral("No playlists yet"));
    // The same accessor gives the floating button when there are playlists; here too it must
    // return a button that can be seen and pressed.
    QPushButton* create = list->newPlaylistButton();
    ASSERT_NE(create, nullptr);
    EXPECT_TRUE(create->isVisible());
    EXPECT_EQ(create->accessibleName(), QStringLiteral("New playlist"));
    render(QStringLiteral("tab-playlists-empty"));

    click(create);
    ASSERT_TRUE(drive([&] { return openDialog(root) != nullptr; }));
    auto* field = openDialog(root)->findChild<QLineEdit*>(QStringLiteral("promptField"));
    ASSERT_NE(field, nullptr);
    field->setText(QStringLiteral("Sunday"));
    QTest::keyClick(field, Qt::Key_Return);
    // The new row can come only after the peer has accepted the playlist and the app has the new
    // list, so the panel is checked after the wait.
    ASSERT_TRUE(drive([&] { return list->rows().size() == 1; }));
    EXPECT_FALSE(list->emptyState()->isVisible());
    EXPECT_EQ(list->rows()[0]->accessibleName(), QStringLiteral("Sunday"));
}

TEST_F(LibraryTabsTest, WithoutSyncedFoldersTheImportIsOfferedButNotWhileBusy)
{
    signIn();
    screens::LibraryScreen* screen = openPage();
    screen->onSelectTab(LibraryTab::spotify);
    settle();
    auto* synced = shown<screens::SyncedSpotifyFoldersList>(screen);
    ASSERT_NE(synced, nullptr);
    EXPECT_TRUE(synced->emptyState()->isVisible());
    EXPECT_EQ(synced->emptyState()->titleBlock()->text(), QStringLiteral("No synced playlists yet"));
    QPushButton* import = synced->importButton();
    EXPECT_EQ(import->accessibleName(), QStringLiteral("Import a Spotify playlist"));
    EXPECT_TRUE(import->isEnabled());

    // Any library operation in flight (a new folder whose answer has not come) disables it.
    http.setAnswer("POST", "/api/folders", PeerHttpAnswer::hanging());
    // The folder is created through the screen's own actions, since that is what busy() reports
    // on. The answer set above never comes, so the operation stays in flight to the end of the
    // test.
    startDetached(screen->actions().createFolder(QStringLiteral("Salsa"), std::nullopt), QStringLiteral("new folder"));
    ASSERT_TRUE(drive([&] { return screen->busy(); }));
    EXPECT_FALSE(import->isEnabled());
    render(QStringLiteral("tab-synced-empty"));
}

TEST_F(LibraryTabsTest, SyncedFoldersShowTheirStatusSyncNowAndOpenOnTheLibraryTab)
{
    signIn();
    std::string friday, broken;
    // A new folder starts as an ordinary one; the patch locks it to Spotify and gives it a sync
    // state. "Broken" gets no sync time, so its line has only the error to tell.
    libraries.batch([&] {
        friday = libraries.addFolder(ada, "friday mix");
        libraries.patchFolder(ada, friday, {{"lockedSource", "spotify"}, {"syncState", "ok"}, {"syncedAt", 1'700'000'000'000}});
        broken = libraries.addFolder(ada, "Broken");
        libraries.patchFolder(ada, broken, {{"lockedSource", "spotify"}, {"syncState", "error"}});
    });
    // The account starts with three folders, and the two added here make five.
    ASSERT_TRUE(drive([&] { return context.library().value()->folders().size() == 5; }));
    screens::LibraryScreen* screen = openPage();
    screen->onSelectTab(LibraryTab::spotify);
    settle();
    auto* synced = shown<screens::SyncedSpotifyFoldersList>(screen);
    ASSERT_NE(synced, nullptr);
    ASSERT_EQ(synced->rows().size(), 2u);
    // "friday mix" was added first, so this order comes from sorting and not from the order of
    // creation.
    EXPECT_EQ(synced->rows()[0]->accessibleName(), QStringLiteral("Broken")) << "by name, in lower case";
    EXPECT_EQ(synced->rows()[1]->accessibleName(), QStringLiteral("friday mix"));

    screens::SyncedFolderRow* failed = synced->rowFor(broken);
    EXPECT_EQ(failed->statusText(), QStringLiteral("Sync failed \u2014 tap \u22ef to retry"));
    EXPECT_EQ(failed->accessibleDescription(), failed->statusText()) << "the row's subtitle is heard";
    // The colour is taken from the theme in force at the row itself. The other row must differ, or
    // a list that painted all its lines in the error colour would pass.
    const ui::AppTheme& theme = ui::themeOf(failed);
    EXPECT_EQ(failed->statusLabel()->palette().color(QPalette::WindowText), QColor::fromRgba(theme.colors.error));
    EXPECT_NE(synced->rowFor(friday)->statusLabel()->palette().color(QPalette::WindowText), QColor::fromRgba(theme.colors.error));
    EXPECT_EQ(failed->syncButton()->accessibleName(), QStringLiteral("Sync now"));
    render(QStringLiteral("tab-synced"));

    // "Sync now" answered unavailable: the notice, and the folder's own line follows the server.
    libraries.scriptSync(broken, "unavailable");
    {
        // The capture must begin before the click, or the notice could be missed. Each click gets
        // its own block, so a notice from the first cannot satisfy the check for the second.
        log::LogCapture log;
        click(failed->syncButton());
        ASSERT_TRUE(drive([&] {
            return logged(log, QStringLiteral("[snackbar/error] This playlist is no longer available on Spotify \u2014 kept the last synced songs."));
        }));
    }
    // The notice and the row change separately, so the row needs its own wait. It is looked up on
    // each pass in case the list has put a new row in its place.
    ASSERT_TRUE(drive([&] { return synced->rowFor(broken)->statusText() == QStringLiteral("No longer on Spotify"); }));
    // One click must send exactly one request.
    EXPECT_EQ(syncs(broken), 1);

    // A failed sync names the folder.
    http.queueAnswer("POST", "/api/folders/" + QByteArray::fromStdString(friday) + "/sync", PeerHttpAnswer::json(500, "{}"));
    {
        log::LogCapture log;
        click(synced->rowFor(friday)->syncButton());
        // Unlike the unavailable notice, this one carries the folder's name, here "friday mix" in
        // quotes.
        ASSERT_TRUE(drive([&] { return logged(log, QStringLiteral("[snackbar/error] Couldn't sync \"friday mix\" with Spotify.")); }));
    }

    // Opening one lands inside it on the Library tab, with one background sync at most.
    http.clearRequests();
    click(synced->rowFor(friday));
    EXPECT_EQ(screen->tab(), LibraryTab::library);
    EXPECT_EQ(screen->folderId(), friday);
    // The condition never holds, so this runs to its limit and gives a background sync the chance
    // to be sent. Checking straight after the click could miss it.
    drive([] { return false; }, 5);
    EXPECT_LE(syncs(friday), 1);
    screen->onSelectTab(LibraryTab::spotify);
    settle();
    click(synced->rowFor(friday));
    drive([] { return false; }, 5);
    // The requests are not cleared between the two openings, so the limit of one covers both
    // together.
    EXPECT_LE(syncs(friday), 1) << "opened again, no second sync";
}

TEST_F(LibraryTabsTest, HidingAnAppleMusicPlaylistMovesItLastAndShowingPutsItBack)
{
    answerAppleMusic();
    signIn();
    screens::LibraryScreen* screen = openPage();
    screen->onSelectTab(LibraryTab::appleMusic);
    settle();
    auto* list = shown<screens::AppleMusicPlaylistsList>(screen);
    ASSERT_NE(list, nullptr);
    // The playlists are fetched, so the tab shows its rows only once the answer is in.
    ASSERT_TRUE(drive([&] { return list->shows() == screens::AppleMusicPlaylistsList::Shows::list; }));
    const QStringList received{QStringLiteral("Warm-up"), QStringLiteral("Cha-cha"), QStringLiteral("Cool-down")};
    EXPECT_EQ(appleRowNames(list), received);
    EXPECT_EQ(list->rows()[0]->accessibleDescription(), QStringLiteral("Apple Music"));

    // An id hidden earlier that names no playlist changes nothing.
    context.hiddenAppleMusicPlaylistIds().hide("am-gone");
    settle();
    // Hiding an unknown id must neither move a row nor add one.
    EXPECT_EQ(appleRowNames(list), received);

    longPress(list->rows()[0]);
    EXPECT_EQ(menuLabels(), QStringList{QStringLiteral("Hide \"Warm-up\" from the top")});
    // The release that ends a long press must not count as a click as well.
    EXPECT_EQ(screen->openAppleMusicPlaylist(), std::nullopt) << "a long press does not open";
    chooseMenu(QStringLiteral("Hide \"Warm-up\" from the top"));
    // Warm-up was first of three. Hidden, it goes behind the two that are still shown, which keep
    // their order.
    EXPECT_EQ(appleRowNames(list), (QStringList{QStringLiteral("Cha-cha"), QStringLiteral("Cool-down"), QStringLiteral("Warm-up")}));
    // Row 2 is the hidden one and is drawn faint, while row 0, now Cha-cha, keeps full opacity.
    EXPECT_DOUBLE_EQ(list->rows()[2]->drawnOpacity(), 0.4);
    EXPECT_DOUBLE_EQ(list->rows()[0]->drawnOpacity(), 1.0);
    // The cast is unchecked and holds only while the fixture gives the context an in-memory store.
    auto& store = static_cast<InMemorySecureStore&>(context.secureStore());
    // The row moves at once but the store is written later, so the test waits for the id to appear
    // there.
    ASSERT_TRUE(drive([&] { return store.values().value(QStringLiteral("hidden_applemusic_playlists")).contains(QStringLiteral("am-a")); }));
    render(QStringLiteral("tab-applemusic"));

    // A right click offers to show it again; it goes back to its received place.
    QContextMenuEvent menuKey(QContextMenuEvent::Mouse, list->rows()[2]->rect().center(),
                              list->rows()[2]->mapToGlobal(list->rows()[2]->rect().center()));
    // sendEvent delivers at once and does not take ownership, so an event on the stack is right
    // here; postEvent would need one on the heap.
    QApplication::sendEvent(list->rows()[2], &menuKey);
    settle();
    EXPECT_EQ(menuLabels(), QStringList{QStringLiteral("Show \"Warm-up\" again")});
    chooseMenu(QStringLiteral("Show \"Warm-up\" again"));
    // Back in first place, not at the end of the visible ones: the order is worked out again from
    // the received list.
    EXPECT_EQ(appleRowNames(list), received);
    EXPECT_DOUBLE_EQ(list->rows()[0]->drawnOpacity(), 1.0);
    // Looks for this one id rather than for an empty value, because am-gone was hidden earlier and
    // never shown again.
    ASSERT_TRUE(drive([&] { return !store.values().value(QStringLiteral("hidden_applemusic_playlists")).contains(QStringLiteral("am-a")); }));

    // A hidden playlist still opens; its page stands in place of the list.
    context.hiddenAppleMusicPlaylistIds().hide("am-b");
    settle();
    // With am-b hidden the order is Warm-up, Cool-down, Cha-cha, so the row at index 2 is the
    // hidden one.
    click(list->rows()[2]);
    ASSERT_TRUE(screen->openAppleMusicPlaylist().has_value());
    EXPECT_EQ(screen->openAppleMusicPlaylist()->id, "am-b");
    auto* page = shown<screens::AppleMusicPlaylistDetailView>(screen);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->objectName(), QStringLiteral("applemusic-detail-am-b:self"));
    EXPECT_FALSE(list->isVisible());
}

TEST_F(LibraryTabsTest, NotSignedInToAppleMusicOffersThePlayerPage)
{
    // A 409 must lead to the sign-in panel, shown as its own state instead of an empty list.
    http.setAnswer("GET", "/api/playlists/appleMusic", PeerHttpAnswer::json(409, R"({"message":"not linked"})"));
    auto opener = std::make_unique<FakeUrlOpener>();
    // The raw pointer is taken before the opener is moved into the context, which owns it from
    // then on. It is used only to read which pages were opened.
    FakeUrlOpener* browser = opener.get();
    context.setUrlOpener(std::move(opener));
    signIn();
    screens::LibraryScreen* screen = openPage();
    screen->onSelectTab(LibraryTab::appleMusic);
    settle();
    auto* list = shown<screens::AppleMusicPlaylistsList>(screen);
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(drive([&] { return list->shows() == screens::AppleMusicPlaylistsList::Shows::notLinked; }));
    QPushButton* signInButton = list->signInPanel()->button();
    EXPECT_TRUE(signInButton->isVisible());
    EXPECT_EQ(signInButton->accessibleName(), QStringLiteral("Sign in to Apple Music"));
    render(QStringLiteral("tab-applemusic-signin"));
    click(signInButton);
    // The page may be opened some time after the click, so the test waits before it reads the
    // first address.
    ASSERT_TRUE(drive([&] { return !browser->opened().isEmpty(); }));
    EXPECT_TRUE(browser->opened().front().path().contains(QStringLiteral("apple"), Qt::CaseInsensitive))
        << browser->opened().front().toString().toStdString();
}

TEST_F(LibraryTabsTest, TabRowsFollowTheThemeAndItsTextScale)
{
    answerAppleMusic();
    signIn();
    libraries.batch([&] {
        // The long name puts the title under pressure for width, and the error state gives the
        // second line a colour other than the usual one.
        const std::string mix = libraries.addFolder(ada, "friday mix with a rather long name that a phone cuts");
        libraries.patchFolder(ada, mix, {{"lockedSource", "spotify"}, {"syncState", "error"}});
    });
    // Three folders from the start and this one make four.
    ASSERT_TRUE(drive([&] { return context.library().value()->folders().size() == 4; }));
    screens::LibraryScreen* screen = openPage();
    ASSERT_NE(screen, nullptr);

    // Each tab's first row, with its two lines of text and the colours they should have.
    struct Shown {
        LibraryTab tab;
        QString name;
    };
    const Shown tabs[] = {{LibraryTab::myPlaylists, QStringLiteral("playlists")},
                          {LibraryTab::spotify, QStringLiteral("synced")},
                          {LibraryTab::appleMusic, QStringLiteral("applemusic")}};
    // Selects the tab and returns its first row, or null if there is none. The return type is
    // spelled out because the branches return different row classes, which meet in LibraryTabRow.
    const auto firstRow = [&](LibraryTab tab) -> screens::LibraryTabRow* {
        screen->onSelectTab(tab);
        settle();
        if (tab == LibraryTab::myPlaylists) {
            auto* list = shown<screens::MyPlaylistsList>(screen);
            return list && !list->rows().empty() ? list->rows().front() : nullptr;
        }
        if (tab == LibraryTab::spotify) {
            auto* list = shown<screens::SyncedSpotifyFoldersList>(screen);
            return list && !list->rows().empty() ? list->rows().front() : nullptr;
        }
        auto* list = shown<screens::AppleMusicPlaylistsList>(screen);
        // Only this tab waits, since its rows come with a fetched answer; front() is not reached
        // unless the list is showing.
        if (!list || !drive([&] { return list->shows() == screens::AppleMusicPlaylistsList::Shows::list; }))
            return nullptr;
        return list->rows().front();
    };
    // The title and subtitle colours, in that order. The Synced tab differs because its one folder
    // has a failed sync.
    const auto expectedColors = [](LibraryTab tab, const ui::AppTheme& theme) {
        return std::pair(theme.colors.onSurface, tab == LibraryTab::spotify ? theme.colors.error : theme.colors.onSurfaceVariant);
    };

    for (const double scale : {1.0, 1.3}) {
        useTextScale(screen, scale);
        for (const Shown& tab : tabs) {
            SCOPED_TRACE(tab.name.toStdString() + " at " + std::to_string(scale));
            // Fetched anew for each scale and tab, so no row pointer is kept across a change of
            // scale or a switch of tab.
            screens::LibraryTabRow* row = firstRow(tab.tab);
            ASSERT_NE(row, nullptr);
            // The title is expected first and the subtitle second; the styles and colours below
            // are matched by that index.
            const QList<ui::ElidedLabel*> lines = row->findChildren<ui::ElidedLabel*>();
            ASSERT_EQ(lines.size(), 2);
            const ui::AppTheme& theme = ui::themeOf(row);
            const ui::TextStyle* styles[] = {&theme.text.titleSmall, &theme.text.bodySmall};
            double textHeight = 0;
            for (int i = 0; i < 2; ++i) {
                // Sizes are rounded to whole pixels: a style of 14 at scale 1.3 would be 18.2 and
                // so 18.
                EXPECT_EQ(lines[i]->font().pixelSize(), int(std::lround(styles[i]->size * scale))) << "line " << i;
                const double needed = QFontMetricsF(lines[i]->font()).height();
                // A widget's height is a whole number while the font's may not be. A line that
                // needs 18.4 passes with 18, hence the floor.
                EXPECT_GE(lines[i]->height(), std::floor(needed)) << "line " << i << " is not cut";
                textHeight += needed;
            }
            // Each line may be tall enough and the row still too short, so the row is measured
            // against the sum of both.
            EXPECT_GE(row->height(), textHeight) << "the row holds both lines";
            // The theme given by the scope reaches the lines' colours too.
            const auto [title, subtitle] = expectedColors(tab.tab, theme);
            EXPECT_EQ(lines[0]->palette().color(QPalette::WindowText), QColor::fromRgba(title));
            EXPECT_EQ(lines[1]->palette().color(QPalette::WindowText), QColor::fromRgba(subtitle));
            // The scale goes into the name as tenths, 10 or 13. Rounding keeps a product just
            // below 13 from being cut to 12.
            render(QStringLiteral("tab-%1-text-%2").arg(tab.name).arg(int(std::lround(scale * 10))));
        }
    }
}

TEST_F(LibraryTabsTest, ASyncedFoldersRelativeTimeMovesOnWhileTheListShows)
{
    signIn();
    std::string mix;
    libraries.batch([&] {
        mix = libraries.addFolder(ada, "friday mix");
        // The sync time is taken from the test's own clock, five minutes back: 5 times 60,000
        // milliseconds. A fixed date would give an age that depends on where that clock starts.
        libraries.patchFolder(ada, mix, {{"lockedSource", "spotify"}, {"syncState", "ok"}, {"syncedAt", time.wallMs() - 5 * 60'000}});
    });
    ASSERT_TRUE(drive([&] { return context.library().value()->folders().size() == 4; }));
    screens::LibraryScreen* screen = openPage();
    screen->onSelectTab(LibraryTab::spotify);
    settle();
    auto* synced = shown<screens::SyncedSpotifyFoldersList>(screen);
    ASSERT_NE(synced, nullptr);
    ASSERT_NE(synced->rowFor(mix), nullptr);
    // The age is worked out again rather than taken as five, since the steps in between may have
    // moved the clock. The division drops a part of a minute.
    const int startMinutes = int((time.wallMs() - synced->rowFor(mix)->folder()->syncedAt().value()) / 60'000);
    EXPECT_EQ(synced->rowFor(mix)->statusText(), QStringLiteral("Synced %1m ago").arg(startMinutes));

    // Nothing about the folder changes; its line still tells the time since.
    time.advance(2min);
    settle();
    // Only the clock has moved, so the row must refresh its text by itself, and the description
    // for screen readers with it.
    EXPECT_EQ(synced->rowFor(mix)->statusText(), QStringLiteral("Synced %1m ago").arg(startMinutes + 2));
    EXPECT_EQ(synced->rowFor(mix)->accessibleDescription(), synced->rowFor(mix)->statusText());

    // Away on another tab and back: the line is up to date at once.
    screen->onSelectTab(LibraryTab::myPlaylists);
    settle();
    // This time passes while the list is hidden. The extra half minute keeps the result away from
    // the edge of a minute.
    time.advance(10min + 30s);
    screen->onSelectTab(LibraryTab::spotify);
    settle();
    // Two minutes and then ten and a half have passed. From 5 that makes 17.5, told as 17, which
    // is twelve more than at the start.
    EXPECT_EQ(synced->rowFor(mix)->statusText(), QStringLiteral("Synced %1m ago").arg(startMinutes + 12));
}

TEST_F(LibraryTabsTest, AnOpenPlaylistStaysOpenWhileItsListLoadsAgain)
{
    signIn();
    std::string chaCha;
    // The playlist belongs to bea, not to the signed-in user, so it appears only when her library
    // is the one being viewed.
    libraries.batch([&] { chaCha = libraries.addPlaylist("bea", "Bea's cha-cha"); });
    enterRoomWithBea();
    screens::LibraryScreen* screen = openPage();
    ASSERT_NE(screen, nullptr);
    // From here the tab lists Bea's playlists; the wait below is for her playlist's row.
    context.viewedLibraryOwner().set(std::string("bea"));
    screen->onSelectTab(LibraryTab::myPlaylists);
    settle();
    auto* list = shown<screens::MyPlaylistsList>(screen);
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(drive([&] { return list->rowFor(chaCha) != nullptr; }));
    click(list->rowFor(chaCha));
    // A QPointer turns null when the page is destroyed. A plain pointer could by chance equal a
    // new page made at the same address.
    const QPointer<screens::PlaylistDetailView> page = shown<screens::PlaylistDetailView>(screen);
    ASSERT_NE(page, nullptr);

    // Bea now shares with write access: her content is fetched anew, the playlists among it.
    http.clearRequests();
    setBeaShareLevel("write", protocol::MemberLibraryShareLevel::write);
    // Both parts are needed. Her old playlists may still count as known right after the change, so
    // the test first looks for a new request, then for the playlists being known again.
    ASSERT_TRUE(drive([&] {
        for (const auto& request : http.requests())
            if (request.method == "GET" && request.rawPath.startsWith("/api/playlists"))
                return context.viewedLibraries().playlistsKnownForSelectedOwner();
        return false;
    }));
    settle();
    EXPECT_EQ(screen->openPlaylistId(), chaCha);
    // If the page had been closed and built again during the loading, the old pointer would be
    // null and differ from the new page.
    EXPECT_EQ(shown<screens::PlaylistDetailView>(screen), page.data()) << "the same page, not a new one";
}

} // namespace
} // namespace fc::test
