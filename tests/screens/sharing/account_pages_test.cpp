// The library sharing and linked accounts pages in the real root view against the test peer: the
// journey from the profile sheet and the room pane; a refused change keeping the selection; the
// folder rows named by folder; unlinking through the confirmation with the tile following the
// server's push; Apple Music only once configured; at a phone's width neither page scrolls sideways.
// Renders both pages (the sharing page in and out of a room) at each window size.
#include "app/app_context.h"
#include "app/floorcast_app.h"
#include "fake_url_opener.h"
#include "keyboard_walk.h"
#include "peer/http/account_routes.h"
#include "peer/http/http_server.h"
#include "peer/http/one_port_front.h"
#include "peer/test_peer.h"
#include "screens/accounts/linked_accounts_screen.h"
#include "screens/home/profile/home_profile.h"
#include "screens/home/home_screen.h"
#include "screens/sharing/library_share_settings_screen.h"
#include "test_support.h"
#include "ui/components/app_segmented_choice.h"
#include "ui/navigation/route_stack.h"
#include "ui/overlays/notices.h"
#include "util/store/in_memory_secure_store.h"
#include "util/time/clock.h"
#include "sideways.h"
#include "window_sizes.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace fc;
using namespace fc::screens;
using protocol::Json;

namespace {

// Keeps the event loop running while it polls `holds`, and returns false when `ms` pass first. The
// predicate runs many times, so callers use it both to test a state and to store the widget they
// were waiting for.
bool waitFor(const std::function<bool()>& holds, int ms = 10000)
{
    return QTest::qWaitFor(holds, ms);
}

// Looks a widget up by its accessible name, as a screen reader would, and skips hidden ones. The
// result is null when nothing matches, so a call can be polled inside waitFor. Use the pointer
// soon: a later redraw may replace the widget.
template <class W = QAbstractButton>
W* shown(QWidget& root, const QString& accessibleName)
{
    // Widgets handed to deleteLater() stay in the tree until that event is handled. Without this
    // flush, a button that a redraw has already replaced could be found in place of the current
    // one. It also means that pointers to such widgets are dead after this call.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (auto* widget : root.findChildren<W*>())
        if (widget->accessibleName() == accessibleName && widget->isVisible())
            return widget;
    return nullptr;
}

// Without `parent` the folder stands at the top level. The owner is the fixed id "u", not the
// signed-in user, and the page still lists these folders.
protocol::Ptr<protocol::Folder> folder(const std::string& id, const std::string& name, double order,
                                   std::optional<std::string> parent = std::nullopt)
{
    return std::make_shared<const protocol::Folder>(
        protocol::Folder::Fields{.id = id, .userId = "u", .parentId = parent, .name = name, .sortOrder = order});
}

// Member order matters here: destruction runs in reverse, so the root view goes before the context
// it was built on, and the context goes before the servers it talks to.
class AccountPages : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Ties the account routes to the peer's socket, so that a changed account reaches the
        // client as a push. The unlink test depends on this, because its tile changes without the
        // page being opened again.
        routes.pushLinkedAccountsOver(peer.ws());
        ASSERT_TRUE(front.listen());
        // The front's address is read after listen() has succeeded, and it is in the context
        // before the root view is built from that context.
        context.serverUrl().update(front.wsUrl().toString());
        auto opener = std::make_unique<test::FakeUrlOpener>();
        // The context takes ownership of the opener in the next line, so the plain pointer is
        // taken first. It serves for reading back which addresses were opened.
        urlOpener = opener.get();
        context.setUrlOpener(std::move(opener));
        root = std::make_unique<app::FloorcastApp>(context);
        root->resize(800, 1000);
        root->show();
    }

    // Signs in through the form as a user would, not by setting state. An ASSERT in a void helper
    // like this one returns from the helper alone, so the calling test carries on after a failure
    // here.
    void signIn(const QString& name)
    {
        QTest::mouseClick(root->findChild<QAbstractButton*>("devModeToggle"), Qt::LeftButton);
        auto* field = root->findChild<QLineEdit*>("displayNameField");
        field->setText(name);
        QTest::keyClick(field, Qt::Key_Return);
        // The session's sharing service and the profile button are awaited separately, because the
        // tests need both: the button to reach the pages, and the service for what the sharing
        // page sends.
        ASSERT_TRUE(waitFor([&] { return context.sessionValues().sharingApi().value() != nullptr; }));
        ASSERT_TRUE(waitFor([&] { return root->findChild<QAbstractButton*>("profileMenu") &&
                                         root->findChild<QAbstractButton*>("profileMenu")->isVisible(); }));
    }

    // Reads through the connection's current user, so it may be called only after signIn() has
    // succeeded.
    std::string userId() const { return context.connectionState().value().user()->id(); }

    // Opens the profile sheet and presses one of its rows.
    void fromProfile(const char* row)
    {
        QTest::mouseClick(root->findChild<QAbstractButton*>("profileMenu"), Qt::LeftButton);
        QAbstractButton* item = nullptr;
        // The row is stored by the predicate itself and must be visible, not merely created,
        // before it is clicked below.
        ASSERT_TRUE(waitFor([&] { return (item = root->findChild<QAbstractButton*>(row)) && item->isVisible(); }));
        QTest::mouseClick(item, Qt::LeftButton);
    }

    // Waits for a page that is ready to be used: visible, its profile layer loaded, no change in
    // flight, and the "Don't share" button really drawn. The model can be ready before the widgets
    // are, hence the last condition. Null comes back when no sharing page is in the tree.
    LibraryShareSettingsScreen* sharingPage()
    {
        LibraryShareSettingsScreen* page = nullptr;
        (void)waitFor([&] {
            // Looked up again at each poll, since the page may not exist yet when waiting starts.
            page = root->findChild<LibraryShareSettingsScreen*>();
            return page && page->isVisible() && page->model().phase() == ShareLayerModel::Phase::loaded && !page->model().busy()
                && shown<ShareOptionButton>(*root, "Don't share") != nullptr;
        });
        return page;
    }

    // False both for an unselected option and for one that is not on screen, so it can be polled
    // while the page redraws. Where the difference matters, a test checks shown() as well.
    bool checked(const QString& option) { return shown(*root, option) && shown(*root, option)->isChecked(); }

    test::TestPeer peer;
    test::PeerHttpServer http;
    test::PeerAccountRoutes routes{http};
    // Puts the socket peer and the HTTP server behind one front. The context is given a single
    // server address, yet both its socket traffic and its REST requests arrive at the right peer.
    test::OnePortFront front{peer.ws(), http};
    // Uses the system scheduler, so waits run in real time, and an in-memory store, so a sign-in
    // leaves nothing behind for the next test.
    AppContext context{std::make_unique<SystemScheduler>(), std::make_unique<InMemorySecureStore>()};
    test::FakeUrlOpener* urlOpener = nullptr;
    std::unique_ptr<app::FloorcastApp> root;
};

} // namespace

TEST_F(AccountPages, JourneyFromTheProfileAndTheRoomPaneToSharingAndLinkedAccounts)
{
    peer.rooms();
    signIn(QStringLiteral("Ada"));
    // The name given here comes back later in the room section's heading, "In this room: Floor".
    context.connection().createRoom("Floor");
    ASSERT_TRUE(waitFor([&] { return context.room().value() != nullptr; }));

    fromProfile("profileSharing");
    LibraryShareSettingsScreen* page = sharingPage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(root->findChild<ProfileSheet*>(), nullptr) << "the sheet closed first";
    EXPECT_TRUE(checked("Don't share"));
    // While nothing is shared there is no edit permission to offer, so the switch is absent from
    // the tree and not just hidden. It is expected further down, once the whole library is shared.
    EXPECT_EQ(root->findChild<QWidget*>("allowEditSwitch"), nullptr);

    QTest::mouseClick(shown(*root, "Share whole library"), Qt::LeftButton);
    // Just the deferred deletes are handled here, not the network. The server's answer therefore
    // cannot have been processed yet, and the checks below see the page exactly while the change
    // is out.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(page->model().busy());
    // The same page also holds the room's choices, so the loop picks out the profile layer's three
    // by name.
    const QStringList scopes{"Don't share", "Share whole library", "Share specific folders"};
    int profileOptions = 0;
    for (auto* option : page->findChildren<ShareOptionButton*>()) {
        if (!scopes.contains(option->accessibleName()))
            continue;
        ++profileOptions;
        EXPECT_FALSE(option->isEnabled()) << option->accessibleName().toStdString() << " disabled while sending";
        EXPECT_EQ(option->isChecked(), option->accessibleName() == "Don't share") << "shown only once the server answered";
    }
    // Guards the loop above: if the options were renamed, it would skip them all and pass without
    // checking anything.
    EXPECT_EQ(profileOptions, 3);
    ASSERT_TRUE(waitFor([&] { return checked("Share whole library"); }));
    // The body is compared as text, so key order and spacing count. The new scope travels with the
    // loaded `writeDefault`, here still false, because the request carries both values.
    EXPECT_EQ(http.requestsTo("PATCH", "/api/library/share-settings/default").last().body, R"({"scope":"all","writeDefault":false})");
    auto* allowEdit = shown(*root, "Allow others to edit");
    ASSERT_NE(allowEdit, nullptr) << "the switch appears after the reload";
    EXPECT_FALSE(allowEdit->isChecked()) << "the server's value";

    // The room layer under it, for this room.
    ASSERT_TRUE(waitFor([&] { return page->roomSection() && page->roomSection()->model().phase() == ShareLayerModel::Phase::loaded; }));
    auto* heading = root->findChild<QLabel*>("roomShareHeading");
    ASSERT_NE(heading, nullptr);
    EXPECT_EQ(heading->text(), "In this room: Floor");
    // A room without an override of its own starts out following the profile.
    ASSERT_TRUE(waitFor([&] { return checked("Use my profile default"); }));
    QTest::mouseClick(shown(*root, "Share whole library here"), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return checked("Share whole library here"); }));
    // The server assigns the room's id, so the expected request path has to be put together at run
    // time.
    const QString roomId = QString::fromStdString(context.room().value()->id());
    EXPECT_EQ(http.requestsTo("PATCH", ("/api/rooms/" + roomId + "/library-share-settings/override").toUtf8()).last().body,
              R"({"mode":"all","write":false})");
    test::renderAtWindowSizes(*root, "sharing-page-in-room");

    QTest::mouseClick(root->findChild<QAbstractButton*>("pageBack"), Qt::LeftButton);
    // Waits for the page to leave the tree. Otherwise the next sharingPage() call could return
    // this old page and prove nothing about the room pane's entry.
    ASSERT_TRUE(waitFor([&] { return root->findChild<LibraryShareSettingsScreen*>() == nullptr; }));

    // The room pane's entry opens the same page.
    context.roomDestination().set(RoomDestination::room);
    QAbstractButton* entry = nullptr;
    ASSERT_TRUE(waitFor([&] { return (entry = root->findChild<QAbstractButton*>("librarySharing")) && entry->isVisible(); }));
    EXPECT_TRUE(entry->isEnabled());
    QTest::mouseClick(entry, Qt::LeftButton);
    ASSERT_NE(sharingPage(), nullptr);
    QTest::mouseClick(root->findChild<QAbstractButton*>("pageBack"), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return root->findChild<LibraryShareSettingsScreen*>() == nullptr; }));

    // Linked accounts: "Link" hands the consent address to the browser; "Sign in" asks for the
    // video site's sign-in window.
    fromProfile("profileAccounts");
    QAbstractButton* link = nullptr;
    ASSERT_TRUE(waitFor([&] { return (link = shown(*root, "Link Spotify")) != nullptr; }));
    // Checked after the Spotify button has appeared, so a null here means that the tile is not
    // offered and not that the page is still being built.
    EXPECT_EQ(shown(*root, "Link Apple Music"), nullptr) << "the server offers no Apple Music";
    QTest::mouseClick(link, Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return !urlOpener->opened().isEmpty(); }));
    EXPECT_EQ(urlOpener->opened().last(), QUrl("https://accounts.spotify.example/authorize?state=peer"));
    ASSERT_TRUE(waitFor([&] { return shown(*root, "Link Spotify") != nullptr; })) << "usable again";
    EXPECT_FALSE(context.youtubeSignIn().value());
    QTest::mouseClick(shown(*root, "Sign in: YouTube playback sign-in"), Qt::LeftButton);
    // No wait is needed: the click sets the sign-in request before mouseClick returns. It is
    // closed again below, so the page is rendered without a pending request.
    EXPECT_TRUE(context.youtubeSignIn().value());
    context.youtubeSignIn().close();
    test::renderAtWindowSizes(*root, "linked-accounts");
}

// At a phone's width the pages fit it: no sideways scrolling, nothing past the right edge, each
// tile's button inside the page's margin and its name whole (wrapped where it must).
TEST_F(AccountPages, OnAPhoneNeitherPageScrollsSideways)
{
    peer.rooms();
    // Resized before signing in, so the pages are laid out at this width from the start and not
    // squeezed into it later.
    root->resize(390, 844);
    signIn(QStringLiteral("Ada"));
    context.connection().createRoom("Floor");
    ASSERT_TRUE(waitFor([&] { return context.room().value() != nullptr; }));

    fromProfile("profileAccounts");
    QAbstractButton* link = nullptr;
    ASSERT_TRUE(waitFor([&] { return (link = shown(*root, "Link Spotify")) != nullptr; }));
    // Lets posted layout events run, so that the measurements below read final positions.
    QCoreApplication::processEvents();
    // The helpers return a list of offenders. Joining it and comparing it with an empty string
    // makes a failure print which widgets were too wide.
    EXPECT_EQ(test::sidewaysScrolling(*root).join("; ").toStdString(), "");
    EXPECT_EQ(test::pastTheRightEdge(*root).join("; ").toStdString(), "");
    // Each tile's button stands inside the page's margin, its texts beside or above it whole.
    for (const QString& name : {QStringLiteral("Link Spotify"), QStringLiteral("Sign in: YouTube playback sign-in")}) {
        QAbstractButton* button = shown(*root, name);
        ASSERT_NE(button, nullptr) << name.toStdString();
        // Maps the button's right edge into the root's coordinates. The limit is 390 - 16 = 374: a
        // button starting at 280 may be 94 wide (280 + 94 = 374), while one of 95 would end at 375
        // and fail.
        EXPECT_LE(button->mapTo(root.get(), QPoint(button->width(), 0)).x(), 390 - 16) << name.toStdString();
    }
    // Labels that wrap may rightly be narrower than their hint. One that does not wrap needs its
    // full hinted width, or its text is cut.
    for (auto* label : root->findChild<LinkedAccountsScreen*>()->findChildren<QLabel*>())
        if (label->isVisible() && !label->wordWrap()) {
            EXPECT_GE(label->width(), label->sizeHint().width()) << "cut: " << label->text().toStdString();
        }
    QTest::mouseClick(root->findChild<QAbstractButton*>("pageBack"), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return root->findChild<LinkedAccountsScreen*>() == nullptr; }));

    fromProfile("profileSharing");
    ASSERT_NE(sharingPage(), nullptr);
    QCoreApplication::processEvents();
    EXPECT_EQ(test::sidewaysScrolling(*root).join("; ").toStdString(), "");
    EXPECT_EQ(test::pastTheRightEdge(*root).join("; ").toStdString(), "");
}

TEST_F(AccountPages, ARefusedChangeShowsOneNoticeAndKeepsTheSelectionWithControlsEnabled)
{
    signIn(QStringLiteral("Ada"));
    fromProfile("profileSharing");
    ASSERT_NE(sharingPage(), nullptr);
    EXPECT_EQ(root->findChild<QWidget*>("roomOverrideSection"), nullptr) << "outside a room: only the profile layer";
    // The queued 500 is given to the next PATCH on this path. Later ones are handled by the normal
    // route again, which is why choosing specific folders succeeds further down.
    http.queueAnswer("PATCH", "/api/library/share-settings/default", test::PeerHttpAnswer::json(500, "{}"));
    QTest::mouseClick(shown(*root, "Share whole library"), Qt::LeftButton);
    // The host is tested for null first, as it may not exist before a notice is shown.
    ASSERT_TRUE(waitFor([&] { return ui::NoticeHost::of(root.get()) && ui::NoticeHost::of(root.get())->current(); }));
    ASSERT_TRUE(waitFor([&] { return shown(*root, "Don't share") && shown(*root, "Don't share")->isEnabled(); }));
    EXPECT_TRUE(checked("Don't share"));
    EXPECT_FALSE(checked("Share whole library"));
    // The one GET is the load made when the page opened. The refused change adds none, and the
    // count is taken up again at the end of the test.
    EXPECT_EQ(http.requestsTo("GET", "/api/library/share-settings").size(), 1) << "not reloaded";

    // Specific folders: the rows in tree order, each choice named by its folder.
    context.library().set(std::make_shared<const protocol::Library>(protocol::Library::Fields{
        .userId = userId(),
        .folders = {folder("b", "Ballroom", 2), folder("a", "Latin", 1), folder("a1", "Rumba", 1, "a"),
                    folder("o", "Orphan", 1, "gone")},
        .tracks = {}}));
    // The library was put straight into the context, so this waits for the page to have its
    // choices on screen after taking it over.
    ASSERT_TRUE(waitFor([&] { return shown(*root, "Share specific folders") != nullptr; }));
    QTest::mouseClick(shown(*root, "Share specific folders"), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return checked("Share specific folders"); }));
    QStringList rows;
    for (auto* row : root->findChildren<QWidget*>("folderGrantRow"))
        if (row->isVisible())
            rows.append(row->accessibleName());
    // Ballroom is listed first in the data but has order 2, so Latin (order 1) comes first,
    // followed directly by its child Rumba. Orphan names a parent, "gone", that is not in the
    // library, and it gets no row.
    EXPECT_EQ(rows, (QStringList{"Latin", "Rumba", "Ballroom"}));
    QAbstractButton* view = nullptr;
    ASSERT_TRUE(waitFor([&] { return (view = shown(*root, "View: Rumba")) != nullptr; }));
    QTest::mouseClick(view, Qt::LeftButton);
    // Looked up anew, because the reload after the grant may have rebuilt the row and `view` may
    // no longer exist.
    ASSERT_TRUE(waitFor([&] { return shown(*root, "View: Rumba") && shown(*root, "View: Rumba")->isChecked(); }));
    EXPECT_EQ(http.requestsTo("PUT", "/api/library/share-settings/folders/a1").last().body, R"({"write":false})");
    EXPECT_FALSE(shown(*root, "View: Latin")->isChecked()) << "the parent keeps its own level";
    test::renderAtWindowSizes(*root, "sharing-page-folders");

    context.library().set(std::make_shared<const protocol::Library>(protocol::Library::Fields{.userId = userId(), .folders = {}, .tracks = {}}));
    ASSERT_TRUE(waitFor([&] { return root->findChild<QWidget*>("emptyFoldersCard") && root->findChild<QWidget*>("emptyFoldersCard")->isVisible(); }));
    // The three GETs are the first load, the reload after choosing specific folders and the reload
    // after Rumba's grant. Replacing the library twice added none.
    EXPECT_EQ(http.requestsTo("GET", "/api/library/share-settings").size(), 3) << "a new library redraws without a reload";
    test::renderAtWindowSizes(*root, "sharing-page-no-folders");
}

// A choice keeps the keyboard's focus while the page sends it and redraws itself from the settings
// it reloads (the choice shows once the server has it), however it was made: a click, Space or a
// screen reader's press; and so does a refused one. The focus fell to "Back".
TEST_F(AccountPages, AChoiceKeepsTheFocusThroughTheRedrawsMadeByClickSpaceOrAnAssistivePress)
{
    signIn(QStringLiteral("Ada"));
    // QApplication::focusWidget() is null while no window of the application is active, so the
    // focus checks below need this.
    QApplication::setActiveWindow(root.get());
    fromProfile("profileSharing");
    ASSERT_NE(sharingPage(), nullptr);
    enum class Way { click, space, press };
    // The cases build on each other. The scope goes from none to all, to specific and back to
    // none, and the refused one then leaves it at none. Each step asks for a scope other than the
    // current one, so each is expected to send a request; keep that true when adding or reordering
    // cases.
    const struct {
        Way way;
        const char* choice;
        bool refused = false;
    } cases[] = {
        {Way::click, "Share whole library"},
        {Way::space, "Share specific folders"},
        {Way::press, "Don't share"},
        {Way::space, "Share whole library", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.choice);
        const QString choice = QString::fromLatin1(c.choice);
        QAbstractButton* option = nullptr;
        ASSERT_TRUE(waitFor([&] { return (option = shown(*root, choice)) && option->isEnabled(); }));
        // Counted before the choice is made, so that exactly one more request can be expected
        // afterwards, refused or not.
        const int sent = int(http.requestsTo("PATCH", "/api/library/share-settings/default").size());
        if (c.refused)
            http.queueAnswer("PATCH", "/api/library/share-settings/default", test::PeerHttpAnswer::json(500, "{}"));
        switch (c.way) {
        case Way::click:
            QTest::mouseClick(option, Qt::LeftButton);
            break;
        case Way::space:
            option->setFocus(Qt::TabFocusReason);
            QTest::keyClick(option, Qt::Key_Space);
            break;
        case Way::press:
            shown(*root, "Back")->setFocus(); // an assistive press moves no focus of its own
            // The focus was just moved to "Back", so the check at the end passes only if the page
            // itself brings the focus to the chosen option.
            ASSERT_TRUE(test::pressAccessible(QAccessible::queryAccessibleInterface(option)));
            break;
        }
        // The request count alone would be too early, since it rises when the request arrives and
        // before the page has its answer. Idle and loaded must hold too. From here on `option` may
        // be a deleted widget, so the checks look the choice up by name.
        ASSERT_TRUE(waitFor([&] {
            return int(http.requestsTo("PATCH", "/api/library/share-settings/default").size()) == sent + 1 && !sharingPage()->model().busy()
                && sharingPage()->model().phase() == ShareLayerModel::Phase::loaded;
        }));
        ASSERT_TRUE(waitFor([&] { return shown(*root, choice) && shown(*root, choice)->isEnabled(); }));
        // A refused choice keeps the focus without becoming the selected one.
        EXPECT_EQ(checked(choice), !c.refused);
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        // Names are compared first, so that a failure prints where the focus went. The pointer
        // comparison after it then rules out an old widget with the same name.
        EXPECT_EQ(focused->accessibleName().toStdString(), choice.toStdString());
        EXPECT_EQ(focused, shown(*root, choice)) << "the choice shown now, not one gone with a redraw";
    }
}

TEST_F(AccountPages, UnlinkAsksFirstAndTheTileFollowsTheServersPush)
{
    signIn(QStringLiteral("Ada"));
    routes.setLinkedAccounts(userId(), Json::array({Json{{"platform", "spotify"}, {"linked", true}, {"externalDisplayName", "ada.dances"}}}));
    // Waits for the pushed list to reach the client before the page is opened, so the Spotify tile
    // starts out as linked.
    ASSERT_TRUE(waitFor([&] { return !context.linkedAccounts().list().empty(); }));
    fromProfile("profileAccounts");
    QAbstractButton* unlink = nullptr;
    ASSERT_TRUE(waitFor([&] { return (unlink = shown(*root, "Unlink Spotify")) != nullptr; }));
    EXPECT_TRUE(waitFor([&] {
        for (auto* label : root->findChildren<QLabel*>("tileLine"))
            if (label->isVisible() && label->text() == "Linked as ada.dances")
                return true;
        return false;
    }));

    QTest::mouseClick(unlink, Qt::LeftButton);
    QPushButton* cancel = nullptr;
    // "Cancel" is searched for only while the question's title is visible, so that some other
    // cancel button is not taken for it. The title uses the platform key "spotify", not the
    // service's display name.
    ASSERT_TRUE(waitFor([&] {
        for (auto* label : root->findChildren<QLabel*>())
            if (label->isVisible() && label->text() == "Unlink spotify?")
                for (auto* button : root->findChildren<QPushButton*>())
                    if (button->isVisible() && button->text() == "Cancel")
                        cancel = button;
        return cancel != nullptr;
    }));
    QTest::mouseClick(cancel, Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return shown(*root, "Unlink Spotify") != nullptr; }));
    EXPECT_TRUE(http.requestsTo("DELETE", "/api/auth/spotify").isEmpty()) << "cancel sends nothing";

    QTest::mouseClick(shown(*root, "Unlink Spotify"), Qt::LeftButton);
    QPushButton* confirm = nullptr;
    // The tile's own button also reads "Unlink", so it is excluded by its object name. What
    // remains is the confirmation's button.
    ASSERT_TRUE(waitFor([&] {
        for (auto* button : root->findChildren<QPushButton*>())
            if (button->isVisible() && button->text() == "Unlink" && button->objectName() != "tileUnlink")
                confirm = button;
        return confirm != nullptr;
    }));
    QTest::mouseClick(confirm, Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return shown(*root, "Link Spotify") != nullptr; })) << "the push without the link";
    // One DELETE for the whole test: the cancelled attempt sent none and the confirmed one was not
    // repeated.
    EXPECT_EQ(http.requestsTo("DELETE", "/api/auth/spotify").size(), 1);

    // Apple Music once the server says it has it.
    EXPECT_EQ(shown(*root, "Link Apple Music"), nullptr);
    routes.setAppleMusicConfigured(true);
    // Changing the server's setting does not reach the client by itself. The value has to be asked
    // for again before the tile can appear.
    context.sessionValues().appleMusicConfigured().refresh();
    ASSERT_TRUE(waitFor([&] { return shown(*root, "Link Apple Music") != nullptr; }));
    test::renderAtWindowSizes(*root, "linked-accounts-apple");
}
