// The library screen on the test peer, as the library page over the real root view and as the
// room's Music place: a member who stops sharing, the tabs and their places, the member rail, folder
// jumps, links waiting to be imported (before sign-in, while busy, while detached) and the import's
// outcomes, accessible names and the Tab order. Renders own, member, error, skeleton, embedded and
// page at the four window sizes.
#include "library_fixture.h"

#include "l10n/library_texts.h"
#include "screens/import/import_sheet.h"
#include "screens/library/library_chrome.h"
#include "screens/library/library_rail.h"
#include "screens/library/library_shape_preparer.h"
#include "ui/art/library_avatar.h"
#include "ui/navigation/route_stack.h"
#include "util/log.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>

namespace fc::test {
namespace {

using l10n::LibraryTexts;
using screens::LibraryTab;

const QString kLink = QStringLiteral("https://youtu.be/dQw4w9WgXcQ");

QStringList avatarLabels(screens::UserRail* rail)
{
    QStringList labels;
    for (ui::LibraryAvatar* avatar : rail->avatars())
        labels << avatar->fields().label;
    return labels;
}

class LibraryScreenTests : public LibraryScreenTest {
protected:
    ui::LibraryAvatar* avatar(const QString& userId) const
    {
        QWidget* zone = named<QWidget>(QStringLiteral("avatar-drop-") + userId);
        return zone ? zone->findChild<ui::LibraryAvatar*>() : nullptr;
    }

    QAbstractButton* tab(const char* name) const { return named(QString::fromLatin1(name)); }

    // Gives Ada a library large enough to be shaped on a worker (4,500 songs beside her one) and
    // waits for it to arrive.
    void giveAdaALargeLibrary()
    {
        libraries.batch([&] {
            for (int i = 0; i < 4500; ++i)
                libraries.addTrack(ada, "Song " + std::to_string(i + 1));
        });
        ASSERT_TRUE(drive([&] { return context.library().value()->tracks().size() == 4501; }));
    }

    // Ada in a room with Bea, who shares 4,500 songs in her rumba folder, on the library page that
    // shows Ada's own small library; Bea's library is fetched ahead.
    screens::LibraryScreen* openPageBesideBeasLargeLibrary()
    {
        libraries.batch([&] {
            for (int i = 0; i < 4500; ++i)
                libraries.addTrack("bea", "Tune " + std::to_string(i + 1), rumba);
        });
        enterRoomWithBea();
        screens::LibraryScreen* screen = openPage();
        EXPECT_NE(screen, nullptr);
        EXPECT_TRUE(drive([&] { return showsItem(QStringLiteral("Waltz")); }));
        EXPECT_TRUE(drive([&] { return context.viewedLibraries().cache().libraryFor("bea").has_value(); }));
        return screen;
    }

    bool sheetOpen() const { return named(QStringLiteral("importSubmit")) != nullptr; }

    // Imports the link the open sheet holds and waits for the sheet to go.
    void submitSheet()
    {
        ASSERT_TRUE(drive([&] { return sheetOpen() && named(QStringLiteral("importSubmit"))->isEnabled(); }));
        click(named(QStringLiteral("importSubmit")));
        ASSERT_TRUE(drive([&] { return !sheetOpen(); }));
    }

    void cancelSheet()
    {
        click(named(QStringLiteral("importCancel")));
        ASSERT_TRUE(drive([&] { return !sheetOpen(); }));
    }

    int importRequests() const
    {
        int count = 0;
        for (const PeerHttpRequest& request : http.requests())
            count += request.method == "POST" && request.path() == QStringLiteral("/api/import-url");
        return count;
    }
};

TEST_F(LibraryScreenTests, AMemberWhoStopsSharingShowsWhyAndBackToMyLibraryShowsTheOwnAtOnce)
{
    signIn();
    enterRoomWithBea();
    screens::LibraryScreen* screen = openPage();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(drive([&] { return showsItem(QStringLiteral("Waltz")); }));
    render(QStringLiteral("own-page"));

    click(avatar(QStringLiteral("bea")));
    EXPECT_EQ(context.viewedLibraryOwner().value(), std::optional<std::string>("bea"));
    if (named<QWidget>(QStringLiteral("librarySkeleton")))
        render(QStringLiteral("skeleton"));
    ASSERT_TRUE(drive([&] { return showsItem(QStringLiteral("Bea's rumba")); }));
    EXPECT_FALSE(screen->viewState()->isOwn);
    EXPECT_FALSE(screen->canWrite()) << "Bea shares read-only";
    EXPECT_EQ(named(QStringLiteral("libraryAddButton")), nullptr) << "nothing to add into";
    render(QStringLiteral("member-page"));

    // Bea stops sharing while her library is shown: the server says no (403) to the next fetch.
    libraries.setShare("bea", roomId, std::nullopt);
    setBeaShareLevel("none", protocol::MemberLibraryShareLevel::none);
    ASSERT_TRUE(drive([&] { return named<QLabel>(QStringLiteral("viewedLibraryErrorText")) != nullptr; }));
    EXPECT_EQ(named<QLabel>(QStringLiteral("viewedLibraryErrorText"))->text(), LibraryTexts::memberStoppedSharing());
    EXPECT_FALSE(showsItem(QStringLiteral("Bea's rumba")));
    render(QStringLiteral("error"));

    QAbstractButton* back = named(QStringLiteral("backToMyLibrary"));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->accessibleName(), "Back to my library");
    QTest::mouseClick(back, Qt::LeftButton);
    // At once: nothing has been fetched yet.
    ASSERT_TRUE(screen->viewState().has_value());
    EXPECT_TRUE(screen->viewState()->isOwn);
    EXPECT_EQ(context.viewedLibraryOwner().value(), std::nullopt);
    settle();
    EXPECT_TRUE(showsItem(QStringLiteral("Waltz")));
}

TEST_F(LibraryScreenTests, TheCurrentTabChosenAgainReturnsToItsTopAnotherTabKeepsEachTabsPlace)
{
    signIn();
    screens::LibraryScreen* screen = openPage();
    ASSERT_TRUE(drive([&] { return showsItem(QStringLiteral("Waltz")); }));
    EXPECT_NE(named(QStringLiteral("noRoomRooms")), nullptr) << "the page outside a room offers the rooms";
    clickItem(QStringLiteral("Waltz"));
    EXPECT_EQ(screen->folderId(), waltz);
    EXPECT_LT(screen->scaleAlignment().y(), 0) << "the zoom grows from the tapped row near the top";
    EXPECT_TRUE(showsItem(QStringLiteral("Slow waltz")));
    ASSERT_EQ(screen->crumbs().size(), 1u);

    click(tab("libraryTab-myPlaylists"));
    EXPECT_EQ(screen->tab(), LibraryTab::myPlaylists);
    QAbstractButton* warmUp = nullptr;
    ASSERT_TRUE(drive([&] {
        for (auto* row : root.findChildren<QAbstractButton*>(QStringLiteral("playlistRow")))
            if (row->isVisible())
                warmUp = row;
        return warmUp != nullptr;
    }));
    click(warmUp);
    ASSERT_TRUE(screen->openPlaylistId().has_value());
    const std::string playlist = *screen->openPlaylistId();

    click(tab("libraryTab-library"));
    EXPECT_EQ(screen->folderId(), waltz) << "another tab keeps the folder";
    click(tab("libraryTab-myPlaylists"));
    EXPECT_EQ(screen->openPlaylistId(), playlist) << "and the open playlist";
    click(tab("libraryTab-myPlaylists"));
    EXPECT_EQ(screen->openPlaylistId(), std::nullopt) << "the current tab again: its list";
    click(tab("libraryTab-library"));
    EXPECT_EQ(screen->folderId(), waltz);
    click(tab("libraryTab-library"));
    EXPECT_EQ(screen->folderId(), std::nullopt) << "the current tab again: the top level";

    // A new playlist from My playlists' own button: the prompt, then the server.
    click(tab("libraryTab-myPlaylists"));
    click(named(QStringLiteral("newPlaylistFloating")));
    ASSERT_TRUE(drive([&] { return openDialog(root) != nullptr; }));
    auto* field = openDialog(root)->findChild<QLineEdit*>(QStringLiteral("promptField"));
    ASSERT_NE(field, nullptr);
    field->setText(QStringLiteral("Sunday"));
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(drive([&] {
        for (const auto& entry : context.playlists().list())
            if (entry->name() == "Sunday")
                return true;
        return false;
    }));
}

TEST_F(LibraryScreenTests, TheRailShowsYouASeparatorAndSharingMembersWhereItBelongs)
{
    signIn();
    enterRoomWithBea();
    screens::LibraryScreen* screen = openPage();
    ASSERT_TRUE(drive([&] { return screen->frame()->rail() && !screen->frame()->rail()->avatars().isEmpty(); }));
    screens::UserRail* rail = screen->frame()->rail();
    EXPECT_EQ(rail->orientation(), Qt::Vertical);
    EXPECT_EQ(avatarLabels(rail), (QStringList{QStringLiteral("You"), QStringLiteral("Bea")}));
    EXPECT_NE(rail->findChild<QWidget*>(QStringLiteral("userRailSeparator")), nullptr);
    EXPECT_TRUE(avatar(QStringLiteral("bea"))->fields().selected == false);

    root.resize(900, 800);
    settle();
    ASSERT_NE(screen->frame()->rail(), nullptr);
    EXPECT_EQ(screen->frame()->rail()->orientation(), Qt::Vertical) << "900 wide: beside";
    root.resize(899, 800);
    settle();
    ASSERT_NE(screen->frame()->rail(), nullptr);
    EXPECT_EQ(screen->frame()->rail()->orientation(), Qt::Horizontal) << "899 wide: above";
    root.resize(1280, 800);
    settle();

    // Only members sharing nothing: no avatar at all, not even "You".
    setBeaShareLevel("none", protocol::MemberLibraryShareLevel::none);
    rail = screen->frame()->rail();
    ASSERT_NE(rail, nullptr);
    EXPECT_TRUE(rail->avatars().isEmpty());
    EXPECT_FALSE(rail->isVisible());
    setBeaShareLevel("read", protocol::MemberLibraryShareLevel::read);

    // Escape pops the page; embedded in a window above phone class there is no rail.
    QTest::keyClick(screen, Qt::Key_Escape);
    ASSERT_TRUE(drive([&] { return root.routes().topName() == ui::RouteStack::kRootName && page() == nullptr; }));
    context.roomDestination().set(RoomDestination::music);
    ASSERT_TRUE(drive([&] { return embedded() != nullptr; }));
    EXPECT_EQ(embedded()->frame()->rail(), nullptr);
    render(QStringLiteral("embedded"));
}

// Outside a room, where no Music place holds a library screen that would take the requests at once.
TEST_F(LibraryScreenTests, OfTwoJumpsBeforeAnyScreenMountsOnlyTheLaterRunsOnMount)
{
    signIn();
    context.viewedLibraryOwner().set("bea");
    context.libraryFolderJumpSignal().request(rumba, "bea");
    context.libraryFolderJumpSignal().request(slowWaltz, ada); // the own id means the own library
    screens::LibraryScreen* screen = openPage();
    ASSERT_TRUE(drive([&] { return screen->folderId() == slowWaltz && screen->viewState() && screen->viewState()->isOwn; }))
        << screen->folderId().value_or("none") << " " << (screen->viewState() ? screen->viewState()->ownerId : "no state") << " "
        << context.viewedLibraryOwner().value().value_or("own") << " jump " << context.libraryFolderJumpSignal().value().has_value();
    EXPECT_EQ(context.viewedLibraryOwner().value(), std::nullopt) << "owner switched";
    EXPECT_EQ(screen->tab(), LibraryTab::library);
    EXPECT_EQ(screen->scaleAlignment(), QPointF(0, 0)) << "a jump zooms from the centre";
    ASSERT_EQ(screen->crumbs().size(), 2u);
    EXPECT_EQ(screen->crumbs()[0]->id(), waltz);
    EXPECT_EQ(context.libraryFolderJumpSignal().take(), std::nullopt) << "taken; the earlier one is gone";

    // A jump while mounted runs at once: to Bea's library, out of selection mode, on the Library tab.
    click(tab("libraryTab-myPlaylists"));
    screen->selection().enter();
    context.libraryFolderJumpSignal().request(rumba, "bea");
    EXPECT_EQ(context.viewedLibraryOwner().value(), std::optional<std::string>("bea"));
    EXPECT_FALSE(screen->selection().active());
    EXPECT_EQ(screen->tab(), LibraryTab::library);
    EXPECT_EQ(screen->folderId(), rumba);
}

// The room rebuilds its Music place when the window changes form; the new screen opens where the old
// one stood, also when the place was a member's folder still loading, and a jump sent meanwhile is
// carried out by the screen on show, not by the one that was taken away.
TEST_F(LibraryScreenTests, TheMusicPlaceKeepsItsFolderAcrossWindowFormsAndTheShownScreenTakesJumps)
{
    signIn();
    enterRoomWithBea();
    root.resize(1280, 800);
    context.roomDestination().set(RoomDestination::music);
    ASSERT_TRUE(drive([&] { return embedded() != nullptr && embedded()->viewState().has_value(); }));
    embedded()->openFolder(slowWaltz, std::nullopt);
    for (const QSize size : {QSize(800, 1000), QSize(1280, 800)}) {
        root.resize(size);
        ASSERT_TRUE(drive([&] { return embedded() != nullptr && embedded()->viewState().has_value(); }));
        EXPECT_EQ(embedded()->folderId(), slowWaltz) << size.width();
    }

    // Bea's folder, asked for before her library has arrived, then the form changes at once.
    context.libraryFolderJumpSignal().request(rumba, "bea");
    root.resize(800, 1000);
    ASSERT_TRUE(drive([&] { return embedded() != nullptr && embedded()->viewState() && embedded()->viewState()->ownerId == "bea"; }));
    EXPECT_EQ(embedded()->folderId(), rumba);

    // Right after a change of form the old screen still exists until the event loop deletes it.
    root.resize(1280, 800);
    context.libraryFolderJumpSignal().request(tango, std::nullopt);
    ASSERT_TRUE(drive([&] { return embedded() != nullptr && embedded()->folderId() == tango; }));
    EXPECT_EQ(context.libraryFolderJumpSignal().value(), std::nullopt);
}

// A jump or a link that arrives while the screen is detached waits, and is carried out when the
// screen is attached again.
TEST_F(LibraryScreenTests, AJumpAndALinkWaitingWhileDetachedAreCarriedOutOnReattach)
{
    signIn();
    screens::LibraryScreen* screen = openPage();
    ASSERT_TRUE(drive([&] { return screen->viewState().has_value(); }));
    QWidget* host = screen->parentWidget();
    screen->selection().enter();
    screen->setParent(nullptr);
    EXPECT_FALSE(screen->isActive());
    context.libraryFolderJumpSignal().request(tango, std::nullopt);
    context.pendingImportUrl().set(kLink);
    settle();
    EXPECT_TRUE(context.libraryFolderJumpSignal().value().has_value()) << "waits";
    EXPECT_EQ(context.pendingImportUrl().value(), kLink) << "waits";

    screen->setParent(host);
    screen->show();
    EXPECT_TRUE(screen->isActive());
    ASSERT_TRUE(drive([&] { return screen->folderId() == tango; }));
    EXPECT_FALSE(screen->selection().active());
    EXPECT_EQ(context.pendingImportUrl().value(), std::nullopt);
    ASSERT_TRUE(drive([&] { return sheetOpen(); }));
    cancelSheet();
}

TEST_F(LibraryScreenTests, ALinkArrivingWhileAnOperationRunsIsImportedWhenItEnds)
{
    signIn();
    screens::LibraryScreen* screen = openPage();
    ASSERT_TRUE(drive([&] { return screen->viewState().has_value(); }));
    screen->actions().beginProgress(QStringLiteral("Working"));
    context.pendingImportUrl().set(kLink);
    settle();
    EXPECT_EQ(context.pendingImportUrl().value(), kLink) << "skipped while busy";
    EXPECT_FALSE(sheetOpen());
    screen->actions().endProgress();
    EXPECT_EQ(context.pendingImportUrl().value(), std::nullopt) << "cleared as the import starts";
    ASSERT_TRUE(drive([&] { return sheetOpen(); }));
    cancelSheet();
}

TEST_F(LibraryScreenTests, ALinkWaitingBeforeSignInIsImportedOnceALibraryClientExists)
{
    screens::LibraryScreen* screen = openPage();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(drive([&] { return named<QWidget>(QStringLiteral("librarySignIn")) != nullptr; }));
    render(QStringLiteral("signed-out"));
    context.pendingImportUrl().set(kLink);
    settle();
    EXPECT_EQ(context.pendingImportUrl().value(), kLink) << "no client yet";

    http.queueAnswer("POST", "/api/import-url", PeerHttpAnswer::json(200, R"({"kind":"playlist","tracks":[],"target":"library"})"));
    signIn();
    ASSERT_TRUE(drive([&] { return sheetOpen(); }));
    EXPECT_EQ(context.pendingImportUrl().value(), std::nullopt);
    EXPECT_EQ(named<QLineEdit>(QStringLiteral("importLink"))->text(), kLink);
    submitSheet();
    ASSERT_TRUE(drive([&] { return importRequests() == 1; }));
    drive([] { return false; }, 5);
    EXPECT_EQ(importRequests(), 1) << "imported once";
    EXPECT_FALSE(sheetOpen());
}

TEST_F(LibraryScreenTests, ImportOutcomesAreToldAsTheServerAnswers)
{
    signIn();
    screens::LibraryScreen* screen = openPage();
    ASSERT_TRUE(drive([&] { return screen->viewState().has_value(); }));
    const struct Case {
        const char* what;
        PeerHttpAnswer answer;
        QString logged;      // a notice's line, or empty
        QString route;       // the page pushed, or empty
    } cases[] = {
        {"done", PeerHttpAnswer::json(200, R"({"kind":"playlist","tracks":[],"target":"library"})"), QStringLiteral("[snackbar/info] "), {}},
        {"needs link", PeerHttpAnswer::json(409, R"({"platform":"spotify","message":"Link it."})"), {}, ui::routes::kLinkedAccounts},
        {"not configured", PeerHttpAnswer::json(503, R"({"platform":"appleMusic"})"),
         QStringLiteral("[snackbar/error] Apple Music is not configured on the server."), {}},
        {"rejected", PeerHttpAnswer::json(422, R"({"message":"That link is not a playlist."})"),
         QStringLiteral("[snackbar/error] That link is not a playlist."), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log::LogCapture log;
        http.queueAnswer("POST", "/api/import-url", c.answer);
        context.pendingImportUrl().set(kLink);
        submitSheet();
        if (!c.route.isEmpty()) {
            ASSERT_TRUE(drive([&] { return root.routes().topName() == c.route; }));
            root.routes().pop();
            ASSERT_TRUE(drive([&] { return root.routes().topName() == ui::routes::kLibrary; }));
        } else {
            ASSERT_TRUE(drive([&] {
                for (const QString& line : log.withTag(QStringLiteral("[snackbar")))
                    if (line.startsWith(c.logged))
                        return true;
                return false;
            }));
        }
    }
}

// The server imports links into the own library only. While Bea's writable library is shown the
// toolbar, her empty folder and the Synced tab offer no link import, and a link that arrives then is
// imported into Ada's library: the sheet starts at Ada's top level, not in Bea's open folder, and the
// request names no folder of Bea's.
TEST_F(LibraryScreenTests, ALinkImportedWhileAMembersWritableLibraryIsShownLandsInTheOwnLibrary)
{
    signIn();
    const std::string empty = libraries.addFolder("bea", "Bea's empty");
    enterRoomWithBea();
    libraries.shareWithRoom("bea", roomId, true);
    setBeaShareLevel("write", protocol::MemberLibraryShareLevel::write);
    screens::LibraryScreen* screen = openPage();
    ASSERT_TRUE(drive([&] { return screen->viewState().has_value(); }));
    context.viewedLibraryOwner().set(std::optional<std::string>("bea"));
    ASSERT_TRUE(drive([&] { return showsItem(QStringLiteral("Bea's empty")) && screen->canWrite(); }));
    clickItem(QStringLiteral("Bea's empty"));
    ASSERT_TRUE(drive([&] { return screen->folderId() == empty && !screen->showsOwnLibrary(); }));
    ASSERT_TRUE(drive([&] { return named<QWidget>(QStringLiteral("libraryEmptyFolder")) != nullptr; }));
    EXPECT_NE(named(QStringLiteral("libraryUploadFiles")), nullptr);
    EXPECT_EQ(named(QStringLiteral("libraryImportUrl")), nullptr) << "her empty folder offers no import";
    render(QStringLiteral("member-empty-folder"));
    screen->onSelectTab(LibraryTab::spotify);
    ASSERT_TRUE(drive([&] { return named<QWidget>(QStringLiteral("noSyncedFolders")) != nullptr; }));
    EXPECT_EQ(named(QStringLiteral("importSpotifyPlaylist")), nullptr) << "nor does her Synced tab";
    screen->onSelectTab(LibraryTab::library);
    settle();

    http.queueAnswer("POST", "/api/import-url", PeerHttpAnswer::json(200, R"({"kind":"playlist","tracks":[],"target":"library"})"));
    context.pendingImportUrl().set(kLink);
    ASSERT_TRUE(drive([&] { return sheetOpen(); }));
    submitSheet();
    ASSERT_TRUE(drive([&] { return importRequests() == 1; }));
    for (const PeerHttpRequest& request : http.requests()) {
        if (request.method != "POST" || request.path() != QStringLiteral("/api/import-url"))
            continue;
        EXPECT_TRUE(request.rawQuery.isEmpty());
        const protocol::Json body = protocol::Json::parse(request.body.toStdString());
        EXPECT_EQ(body["target"], "library");
        EXPECT_TRUE(body["folderId"].is_null()) << body.dump();
    }

    // Back in her own library the open folder is the first choice again, and the import is offered.
    context.viewedLibraryOwner().set(std::nullopt);
    context.libraryFolderJumpSignal().request(tango, std::nullopt);
    ASSERT_TRUE(drive([&] { return screen->showsOwnLibrary() && screen->folderId() == tango; }));
    screen->onSelectTab(LibraryTab::spotify);
    ASSERT_TRUE(drive([&] { return named(QStringLiteral("importSpotifyPlaylist")) != nullptr; }));
}

// A large library is shaped on a worker: the page opens on its named loading state, with no empty
// unnamed list and every control it offers meanwhile named, and shows the newest library value
// once shaped (a value that arrived during the wait, not the one the page opened on).
TEST_F(LibraryScreenTests, ALargeLibraryOpensOnItsNamedLoadingStateThenShowsTheNewestValue)
{
    signIn();
    giveAdaALargeLibrary();
    auto* screen = app::makeLibraryScreen(context, *ui::animationDriverOf(&root), false, &root);
    screen->setGeometry(root.rect());
    screen->show();
    EXPECT_EQ(screen->library(), nullptr);
    EXPECT_EQ(screen->findChild<screens::LibraryBrowseView*>(), nullptr) << "no list before its rows";
    // The loading state goes away (deleted later) when the rows show.
    const QPointer<QWidget> loading = screen->findChild<QWidget*>(QStringLiteral("librarySkeleton"));
    ASSERT_NE(loading, nullptr);
    EXPECT_TRUE(loading->isVisible());
    EXPECT_EQ(loading->accessibleName(), l10n::LibraryTexts::loading());

    // A rename arrives before the shape is there.
    const protocol::Ptr<protocol::Library> opened = context.library().value();
    protocol::PtrList<protocol::Folder> folders = opened->folders();
    for (auto& folder : folders) {
        if (folder->id() == tango) {
            protocol::Folder::Fields fields = folder->fields();
            fields.name = "Milonga";
            folder = std::make_shared<const protocol::Folder>(fields);
        }
    }
    const auto renamed = std::make_shared<const protocol::Library>(
        protocol::Library({.userId = opened->userId(), .folders = std::move(folders), .tracks = opened->tracks()}));
    context.library().set(renamed);
    EXPECT_EQ(screen->library(), nullptr) << "still loading";
    QWidget* at = screen->findChild<QWidget*>(QStringLiteral("pageBack"));
    ASSERT_NE(at, nullptr);
    at->setFocus();
    for (int i = 0; i < 6 && at && loading && loading->isVisible(); ++i) {
        EXPECT_FALSE(at->accessibleName().isEmpty()) << at->metaObject()->className() << " " << at->objectName().toStdString();
        QTest::keyClick(at, Qt::Key_Tab);
        at = QApplication::focusWidget();
    }

    screens::LibraryBrowseView* view = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            view = screen->findChild<screens::LibraryBrowseView*>();
            return view && view->isVisible() && (!loading || !loading->isVisible());
        },
        10000));
    EXPECT_EQ(screen->library(), renamed);
    QStringList titles;
    for (int i = 0; i < int(view->items().size()); ++i)
        titles << view->itemTitle(i);
    EXPECT_TRUE(titles.contains(QStringLiteral("Milonga")));
    EXPECT_FALSE(titles.contains(QStringLiteral("Tango")));
    EXPECT_TRUE(titles.contains(QStringLiteral("Song 4500")));
    EXPECT_EQ(view->accessibleName(), l10n::LibraryTexts::browseView());
    delete screen;
}

// While a large library is shaped the page's column is hidden: Tab's reading order and a search
// asked for meanwhile (Ctrl+K) are settled once it shows. So it is for a page opened on a large
// library shaped already, whose column is made and filled over the turns after its loading state.
TEST_F(LibraryScreenTests, ALargeLibraryShownAfterShapingReadsInOrderAndTakesASearchAskedMeanwhile)
{
    signIn();
    giveAdaALargeLibrary();
    for (const bool shapedAlready : {false, true}) {
        SCOPED_TRACE(shapedAlready ? "shaped already" : "shaped on a worker");
        const auto openShaped = [&](const std::function<void(screens::LibraryScreen*)>& whileShaping) {
            // A value no page has shaped yet, so this page shapes it on a worker; or the value shown last.
            const protocol::Ptr<protocol::Library> value = context.library().value();
            if (!shapedAlready)
                context.library().set(std::make_shared<const protocol::Library>(
                    protocol::Library({.userId = value->userId(), .folders = value->folders(), .tracks = value->tracks()})));
            auto* screen = app::makeLibraryScreen(context, *ui::animationDriverOf(&root), false, &root);
            screen->setGeometry(root.rect());
            screen->show();
            EXPECT_EQ(screen->library(), nullptr) << "shown after its loading state";
            const QWidget* loading = screen->findChild<QWidget*>(QStringLiteral("librarySkeleton"));
            EXPECT_TRUE(loading && loading->isVisible());
            EXPECT_EQ(screen->findChild<screens::LibraryBrowseView*>(), nullptr) << "no list before its rows";
            whileShaping(screen);
            EXPECT_TRUE(QTest::qWaitFor(
                [&] {
                    auto* view = screen->findChild<screens::LibraryBrowseView*>();
                    return screen->library() && view && view->isVisible();
                },
                10000));
            settle();
            return screen;
        };

        screens::LibraryScreen* screen = openShaped([](screens::LibraryScreen*) {});
        QWidget* at = named(QStringLiteral("pageBack"));
        ASSERT_NE(at, nullptr);
        at->setFocus();
        QStringList order;
        for (int i = 0; i < 9 && at; ++i) {
            auto* view = qobject_cast<screens::LibraryBrowseView*>(at);
            order << (view ? view->focusedTitle() : at->accessibleName());
            QTest::keyClick(at, Qt::Key_Tab);
            settle();
            at = QApplication::focusWidget();
        }
        EXPECT_EQ(order.mid(0, 9), (QStringList{"Back", "Library", "My playlists", "Synced", "View options — tile size, row density",
                                                "Library actions", "Add music", "Search songs, artists, folders, BPM", "Waltz"}))
            << order.join(" | ").toStdString();
        delete screen;

        screen = openShaped([](screens::LibraryScreen* shaping) { shaping->focusSearch(); });
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("librarySearchEdit"));
        delete screen;
    }
}

// Another member's large library has none of the shown library's ids to build on: switching to it
// shows the named loading state while it is shaped on a worker, then her folders, and a value of
// hers that arrived meanwhile is the one shown. Back to Ada's library, which is small, it shows at
// once.
TEST_F(LibraryScreenTests, SwitchingToAMembersLargeLibraryShowsTheLoadingStateThenHerNewestFolders)
{
    signIn();
    screens::LibraryScreen* screen = openPageBesideBeasLargeLibrary();
    ASSERT_NE(screen, nullptr);

    // Her library, fetched ahead on entering the room, is dropped from the cache: it is fetched when
    // the page switches to her. When it arrives the page shows its loading state while it is shaped,
    // and her folder is renamed before the shape is there.
    context.viewedLibraries().cache().evictOwner("bea");
    QPointer<QWidget> loading;
    bool shownAtOnce = false;
    protocol::Ptr<protocol::Library> renamed;
    const QMetaObject::Connection watch = QObject::connect(screen, &screens::LibraryScreen::built, screen, [&] {
        const auto& viewed = context.viewedLibraries().library().value();
        if (renamed || !viewed || !*viewed || (*viewed)->ownerId != "bea")
            return;
        if (screen->library()) {
            shownAtOnce = shownAtOnce || !screen->viewState()->isOwn;
            return;
        }
        loading = screen->findChild<QWidget*>(QStringLiteral("librarySkeleton"));
        if (!loading || !loading->isVisible())
            return;
        EXPECT_EQ(loading->accessibleName(), LibraryTexts::loading());
        EXPECT_FALSE(showsItem(QStringLiteral("Waltz")));
        context.viewedLibraries().library().patchPeerLibrary("bea", [&](const protocol::Library& library) {
            protocol::PtrList<protocol::Folder> folders = library.folders();
            for (auto& folder : folders) {
                if (folder->id() == rumba) {
                    protocol::Folder::Fields fields = folder->fields();
                    fields.name = "Bea's samba";
                    folder = std::make_shared<const protocol::Folder>(fields);
                }
            }
            renamed = std::make_shared<const protocol::Library>(
                protocol::Library({.userId = library.userId(), .folders = std::move(folders), .tracks = library.tracks()}));
            return renamed;
        });
    });
    click(avatar(QStringLiteral("bea")));
    ASSERT_TRUE(drive([&] { return renamed != nullptr || shownAtOnce; }));
    QObject::disconnect(watch);
    ASSERT_FALSE(shownAtOnce) << "her library is shaped on a worker behind the loading state";
    ASSERT_TRUE(QTest::qWaitFor([&] { return showsItem(QStringLiteral("Bea's samba")) && (!loading || !loading->isVisible()); }, 10000));
    EXPECT_EQ(screen->library(), renamed);
    EXPECT_FALSE(screen->viewState()->isOwn);
    EXPECT_FALSE(showsItem(QStringLiteral("Bea's rumba")));
    EXPECT_FALSE(showsItem(QStringLiteral("Waltz")));
    render(QStringLiteral("member-large"));

    ASSERT_NE(avatar(QString::fromStdString(ada)), nullptr);
    click(avatar(QString::fromStdString(ada)));
    ASSERT_TRUE(screen->viewState().has_value());
    EXPECT_TRUE(screen->viewState()->isOwn) << "the own small library shows at once";
    settle();
    EXPECT_TRUE(showsItem(QStringLiteral("Waltz")));
    EXPECT_FALSE(showsItem(QStringLiteral("Bea's samba")));
}

// A member's large library fetched again while it shows (after a write to it, or for her new art)
// is all new records: it is shaped on a worker while the page goes on showing the value it shows,
// with her open folder where it was scrolled to and no loading state; then the new value shows in
// the same folder and place.
TEST_F(LibraryScreenTests, AMembersLargeLibraryFetchedAgainShowsTheShownValueUntilTheNewOneIsShaped)
{
    signIn();
    screens::LibraryScreen* screen = openPageBesideBeasLargeLibrary();
    ASSERT_NE(screen, nullptr);
    click(avatar(QStringLiteral("bea")));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return screen->library() && !screen->viewState()->isOwn && showsItem(QStringLiteral("Bea's rumba")); }, 10000));
    clickItem(QStringLiteral("Bea's rumba"));
    ASSERT_TRUE(drive([&] { return screen->folderId() == std::optional(rumba) && showsItem(QStringLiteral("Tune 4500")); }));
    browse()->scrollToOffset(3000);
    settle();
    const double scrolled = browse()->scrollOffset();
    ASSERT_GT(scrolled, 0);

    const protocol::Ptr<protocol::Library> before = screen->library();
    // The value the page is to show next: the one fetched, as soon as the cache holds it.
    const auto fetched = [&]() -> protocol::Ptr<protocol::Library> {
        const auto cached = context.viewedLibraries().cache().libraryFor("bea");
        return cached && cached->library != before ? cached->library : nullptr;
    };
    bool flashed = false;
    std::optional<bool> heldValue, heldFolder, heldScroll;
    const QMetaObject::Connection watch = QObject::connect(screen, &screens::LibraryScreen::built, screen, [&] {
        const QWidget* loading = screen->findChild<QWidget*>(QStringLiteral("librarySkeleton"));
        flashed = flashed || !screen->library() || (loading && loading->isVisible());
        if (heldValue || !fetched())
            return;
        // Shaped already (by the room's Music place, on its worker), the new value may show at once.
        heldValue = screen->library() == before || (screen->library() == fetched() && screens::holdsLibraryShape(fetched()));
        heldFolder = screen->folderId() == std::optional(rumba);
        heldScroll = browse()->scrollOffset() == scrolled;
    });
    context.viewedLibraries().library().refreshAfterWrite("bea");
    ASSERT_TRUE(QTest::qWaitFor([&] { return fetched() && screen->library() == fetched(); }, 10000));
    settle();
    QObject::disconnect(watch);
    EXPECT_EQ(heldValue, std::optional(true)) << "the shown value stays while the new one is shaped";
    EXPECT_EQ(heldFolder, std::optional(true));
    EXPECT_EQ(heldScroll, std::optional(true));
    EXPECT_FALSE(flashed) << "no loading state for a library fetched again";
    EXPECT_EQ(screen->folderId(), std::optional(rumba));
    EXPECT_EQ(browse()->scrollOffset(), scrolled);
    EXPECT_TRUE(showsItem(QStringLiteral("Tune 4500")));
}

// The own large library pushed again by the server after a change is all new records: its shape and
// folder-art index are made on a worker, not in the turn that takes the push, while the page goes on
// showing the value it shows where it was scrolled to, with no loading state; then the new value
// shows in the same place, as it would had it been shaped at once.
TEST_F(LibraryScreenTests, TheOwnLargeLibraryPushedAgainIsShapedOffTheWindowThreadWhileTheShownValueStays)
{
    signIn();
    giveAdaALargeLibrary();
    screens::LibraryScreen* screen = openPage();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->library() == context.library().value() && showsItem(QStringLiteral("Tango")); }, 10000));
    const int items = int(browse()->items().size());
    browse()->scrollToOffset(3000);
    settle();
    const double scrolled = browse()->scrollOffset();
    ASSERT_GT(scrolled, 0);

    const protocol::Ptr<protocol::Library> before = screen->library();
    bool flashed = false;
    std::optional<bool> heldValue, shapedHere;
    const QMetaObject::Connection watch = QObject::connect(&context.library(), &StateHolder::changed, screen, [&] {
        if (heldValue)
            return;
        // The page has taken the push by now (it follows the holder first).
        heldValue = screen->library() == before && browse()->scrollOffset() == scrolled;
        shapedHere = screens::holdsLibraryShape(context.library().value());
    });
    const QMetaObject::Connection loading = QObject::connect(screen, &screens::LibraryScreen::built, screen, [&] {
        const QWidget* skeleton = screen->findChild<QWidget*>(QStringLiteral("librarySkeleton"));
        flashed = flashed || !screen->library() || (skeleton && skeleton->isVisible());
    });
    libraries.patchFolder(ada, tango, {{"name", "Milonga"}});
    ASSERT_TRUE(drive([&] { return context.library().value() != before && screen->library() == context.library().value(); }));
    settle();
    QObject::disconnect(watch);
    QObject::disconnect(loading);
    EXPECT_EQ(heldValue, std::optional(true)) << "the shown value stays while the pushed one is shaped";
    EXPECT_EQ(shapedHere, std::optional(false)) << "the push's turn made no shape";
    EXPECT_FALSE(flashed) << "no loading state for a library pushed again";
    EXPECT_EQ(browse()->scrollOffset(), scrolled);
    EXPECT_EQ(int(browse()->items().size()), items);
    EXPECT_TRUE(showsItem(QStringLiteral("Milonga")));
    EXPECT_FALSE(showsItem(QStringLiteral("Tango")));
    EXPECT_TRUE(showsItem(QStringLiteral("Song 4500")));
}

// A member's large library shows after its loading state: the search field takes the focus back
// then only if it held it when the loading state came, or a search was asked for meanwhile: a
// keyboard user who switches to her library on the rail with the search open is not sent to the
// search field.
TEST_F(LibraryScreenTests, AMembersLoadingStateGivesTheSearchFieldTheFocusOnlyIfItHeldIt)
{
    signIn();
    screens::LibraryScreen* screen = openPageBesideBeasLargeLibrary();
    ASSERT_NE(screen, nullptr);
    const auto focusName = [] { return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(); };

    for (const bool onRail : {true, false}) {
        SCOPED_TRACE(onRail ? "switched with the keyboard on the rail" : "switched while the search field held the focus");
        screen->focusSearch();
        settle();
        ASSERT_EQ(focusName(), QStringLiteral("librarySearchEdit"));
        bool sawLoading = false;
        const QMetaObject::Connection watch = QObject::connect(screen, &screens::LibraryScreen::built, screen, [&] {
            const QWidget* loading = screen->findChild<QWidget*>(QStringLiteral("librarySkeleton"));
            sawLoading = sawLoading || (loading && loading->isVisible() && !screen->library());
        });
        ui::LibraryAvatar* her = avatar(QStringLiteral("bea"));
        ASSERT_NE(her, nullptr);
        if (onRail) {
            her->setFocus(Qt::TabFocusReason);
            QTest::keyClick(her, Qt::Key_Space);
        } else {
            context.viewedLibraryOwner().set(std::optional<std::string>("bea"));
        }
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return screen->viewState() && !screen->viewState()->isOwn && screen->library() && showsItem(QStringLiteral("Bea's rumba")); },
            10000));
        settle();
        QObject::disconnect(watch);
        EXPECT_TRUE(sawLoading) << "her library is shaped on a worker behind the loading state";
        if (onRail)
            EXPECT_NE(focusName(), QStringLiteral("librarySearchEdit")) << "the focus is not taken from where the user left it";
        else
            EXPECT_EQ(focusName(), QStringLiteral("librarySearchEdit"));

        click(avatar(QString::fromStdString(ada)));
        ASSERT_TRUE(drive([&] { return screen->viewState() && screen->viewState()->isOwn && showsItem(QStringLiteral("Waltz")); }));
    }
}

// A link that arrives while the loading state stands in for the own large library, on a page
// opened by a jump into one of its folders, starts the sheet in the open folder, as it does once
// the library shows: whether the library is shaped on a worker or was shaped already. (The sheet is
// cancelled: an import would be remembered as the next one's start.)
TEST_F(LibraryScreenTests, ALinkArrivingWhileTheOwnLibraryLoadsStartsInTheOpenFolder)
{
    signIn();
    giveAdaALargeLibrary();
    for (const bool shapedAlready : {false, true}) {
        SCOPED_TRACE(shapedAlready ? "shaped already" : "shaped on a worker");
        if (!shapedAlready) {
            const protocol::Ptr<protocol::Library> value = context.library().value();
            context.library().set(std::make_shared<const protocol::Library>(
                protocol::Library({.userId = value->userId(), .folders = value->folders(), .tracks = value->tracks()})));
        }
        context.libraryFolderJumpSignal().request(tango, std::nullopt);
        auto* screen = app::makeLibraryScreen(context, *ui::animationDriverOf(&root), false, &root);
        // The link arrives once the jump has opened the folder, the loading state still showing.
        bool sent = false;
        QObject::connect(screen, &screens::LibraryScreen::built, screen, [&] {
            if (!sent && screen->folderId() == tango && !screen->library()) {
                sent = true;
                context.pendingImportUrl().set(kLink);
            }
        });
        screen->setGeometry(root.rect());
        screen->show();
        ASSERT_TRUE(drive([&] { return sheetOpen(); }));
        ASSERT_TRUE(sent);
        const QWidget* where = named(QStringLiteral("importFolderField"));
        ASSERT_NE(where, nullptr);
        EXPECT_EQ(where->accessibleDescription(), QStringLiteral("Tango"));
        cancelSheet();
        EXPECT_TRUE(QTest::qWaitFor([&] { return screen->library() != nullptr; }, 10000));
        EXPECT_EQ(screen->folderId(), tango);
        delete screen;
    }
}

TEST_F(LibraryScreenTests, EveryControlIsNamedAndTabGoesInReadingOrder)
{
    signIn();
    enterRoomWithBea();
    screens::LibraryScreen* screen = openPage();
    ASSERT_TRUE(drive([&] { return showsItem(QStringLiteral("Tango")) && screen->frame()->rail(); }));
    for (QAbstractButton* button : screen->findChildren<QAbstractButton*>()) {
        if (button->isVisible()) {
            EXPECT_FALSE(button->accessibleName().isEmpty()) << button->objectName().toStdString();
        }
    }
    QWidget* at = named(QStringLiteral("pageBack"));
    ASSERT_NE(at, nullptr);
    at->setFocus();
    QStringList order;
    for (int i = 0; i < 13 && at; ++i) {
        auto* view = qobject_cast<screens::LibraryBrowseView*>(at);
        order << (view ? view->focusedTitle() : at->accessibleName());
        QTest::keyClick(at, Qt::Key_Tab);
        settle();
        at = QApplication::focusWidget();
    }
    // The app bar, the member rail, the source tiles, the toolbar's menus, the search field, then the folders.
    EXPECT_EQ(order.mid(0, 12), (QStringList{"Back", "You", "Bea", "Library", "My playlists", "Synced",
                                             "View options — tile size, row density", "Library actions", "Add music",
                                             "Search songs, artists, folders, BPM", "Waltz", "Tango"}))
        << order.join(" | ").toStdString();
}

} // namespace
} // namespace fc::test
