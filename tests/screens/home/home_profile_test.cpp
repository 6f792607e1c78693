// The profile: its rules from tables (the sheet's rows, the sign-out question, the delete answer, the
// admin and legal addresses, the export file), and the profile button and sheet in the root view
// against the test peer: the theme colour, signing out (plain, everywhere with a failing server),
// deleting, exporting (saved, replaced, copied when unwritable, closed while loading) and the admin
// page. Renders the sheet at each window size, for an administrator and for anybody else.
#include "app/floorcast_app.h"

#include "app/app_context.h"
#include "fake_url_opener.h"
#include "peer/http/account_routes.h"
#include "peer/http/cover_routes.h"
#include "peer/http/http_server.h"
#include "peer/http/one_port_front.h"
#include "peer/test_peer.h"
#include "screens/home/profile/home_profile.h"
#include "l10n/app_localizations.h"
#include "screens/home/profile/profile_rules.h"
#include "screens/library/dialogs/library_dialog_rules.h"
#include "screens/home/home_screen.h"
#include "screens/home/voice/home_voice.h"
#include "test_support.h"
#include "ui/art/cover_pipeline.h"
#include "util/log.h"
#include "util/store/in_memory_secure_store.h"
#include "util/time/clock.h"

#include <QAbstractButton>
#include <QApplication>
#include <QScrollBar>
#include <QSet>
#include <QScrollArea>
#include <QBoxLayout>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace fc;
using namespace fc::screens;

namespace {

// Only the master connection varies: the sign-out rule compares it with the id of the asking
// connection, so one room serves both the playing device and the others. The name matters too,
// because the expected questions quote it.
protocol::Room roomWithMaster(const std::string& masterConn)
{
    return protocol::Room({.id = "r1",
                           .joinCode = "ABCDEF",
                           .name = "Friday social",
                           .hostUserId = "ana",
                           .masterDeviceId = "d1",
                           .masterConnId = masterConn,
                           .createdAt = 0,
                           .members = {},
                           .queue = {},
                           .playbackMode = protocol::PlaybackMode::play_all,
                           .playing = true,
                           .queueDefaults = std::make_shared<const protocol::QueueDefaults>(
                               protocol::QueueDefaults({.fadeStartAtMs = 0, .fadeDurationMs = 0, .defaultSpacerMs = 0}))});
}

} // namespace

// Compares whole vectors, so the order of the rows is tested along with their presence.
TEST(ProfileRules, TheSheetsRowsFollowUpdateWidthVoiceAndAdmin)
{
    using I = ProfileItem;
    // The tail every sheet ends with, whatever the facts. `with` appends it to the rows a case
    // names, so a case spells out only the part that varies.
    const std::vector<I> account{I::exportData, I::signOutEverywhere, I::signOut, I::deleteAccount};
    const auto with = [&](std::vector<I> first) {
        first.insert(first.end(), account.begin(), account.end());
        return first;
    };
    // A fact left out of a case keeps its default. Voice needs two facts at once: narrow and
    // available gives the row, while wide with voice or narrow without it gives the same rows as
    // "plain". Update goes to the front, admin to the end of the varying part.
    const struct {
        const char* name;
        ProfileFacts facts;
        std::vector<I> items;
    } cases[] = {
        {"plain", {}, with({I::sharing, I::shortcuts, I::accounts})},
        {"update offered", {.updateAvailable = true}, with({I::update, I::sharing, I::shortcuts, I::accounts})},
        {"narrow with voice", {.narrow = true, .voiceAvailable = true}, with({I::voice, I::sharing, I::shortcuts, I::accounts})},
        {"wide with voice: the app bar has it", {.narrow = false, .voiceAvailable = true}, with({I::sharing, I::shortcuts, I::accounts})},
        {"narrow without voice", {.narrow = true, .voiceAvailable = false}, with({I::sharing, I::shortcuts, I::accounts})},
        {"admin", {.admin = true}, with({I::sharing, I::shortcuts, I::accounts, I::admin})},
        {"everything", {true, true, true, true}, with({I::update, I::voice, I::sharing, I::shortcuts, I::accounts, I::admin})},
    };
    for (const auto& c : cases)
        EXPECT_EQ(profileSheetItems(c.facts), c.items) << c.name;
}

// A screen reader names each swatch by its colour and place; every colour of both palettes (the
// theme's and the folder art's) has a name of its own, not the word the catalogue falls back on.
TEST(ProfileRules, EverySwatchIsNamedByItsColourAndPlace)
{
    // The index counts from 0 and the spoken place from 1, so index 3 reads "4 of 13" and the last
    // index, 12, reads "13 of 13".
    EXPECT_EQ(themeSwatchName(0), QStringLiteral("Deep violet, 1 of 13"));
    EXPECT_EQ(themeSwatchName(3), QStringLiteral("Pink, 4 of 13"));
    EXPECT_EQ(themeSwatchName(12), QStringLiteral("Indigo, 13 of 13"));
    // A key that is no colour yields the fallback word. A palette entry that gives the same word
    // therefore has no name of its own in the catalogue.
    const QString fallback = l10n::AppLocalizations::colorName(QStringLiteral("none"));
    for (const auto& palette : {std::vector<const char*>(kThemePaletteNames.begin(), kThemePaletteNames.end()),
                                std::vector<const char*>(std::begin(kArtSwatchNames), std::end(kArtSwatchNames))}) {
        // A fresh set for each palette: a name may occur in both palettes, but not twice in one.
        // Duplicates collapse in the set, so its size falls below the palette's as soon as two
        // colours share a name.
        QSet<QString> names;
        for (const char* key : palette) {
            const QString name = l10n::AppLocalizations::colorName(QLatin1String(key));
            EXPECT_NE(name, fallback) << key;
            names.insert(name);
        }
        EXPECT_EQ(names.size(), qsizetype(palette.size())) << "no two colours of a palette share a name";
    }
}

// The rule has three outcomes: no room gives no question, the master connection gives the warning
// about the music, and another connection gives the plain sentence about leaving.
TEST(ProfileRules, SignOutAsksOnlyInARoomAndNamesTheAudioOnThePlayingDevice)
{
    const protocol::Room room = roomWithMaster("c1");
    EXPECT_EQ(signOutQuestion(nullptr, "c1"), std::nullopt) << "outside a room nothing is asked";
    EXPECT_EQ(signOutQuestion(&room, "c1"),
              QStringLiteral("This device is playing \u201cFriday social\u201d. Signing out stops the music until another device plays it."));
    EXPECT_EQ(signOutQuestion(&room, "c2"), QStringLiteral("This device leaves \u201cFriday social\u201d."));
    // A device without a connection id cannot be the master, so it gets the same text as "c2".
    EXPECT_EQ(signOutQuestion(&room, std::nullopt), QStringLiteral("This device leaves \u201cFriday social\u201d."));
}

// Blanks around the word and its case are ignored, but the rest must match whole: "DELETE IT"
// contains the word and is still refused. An empty answer and a cancelled dialog (`nullopt`) are
// separate inputs, and both mean no.
TEST(ProfileRules, DeleteIsConfirmedByTheWordInAnyCaseWithBlanksAround)
{
    const struct {
        std::optional<QString> answer;
        bool confirmed;
    } cases[] = {
        {QStringLiteral("DELETE"), true}, {QStringLiteral(" delete "), true}, {QStringLiteral("Delete"), true},
        {QStringLiteral("remove"), false}, {QStringLiteral("DELETE IT"), false}, {QString(), false}, {std::nullopt, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(deleteConfirmed(c.answer), c.confirmed) << c.answer.value_or("(cancelled)").toStdString();
}

// The page's address comes from the socket's: ws becomes http, wss becomes https, the host and
// port stay, and /ws gives way to /admin.
TEST(ProfileRules, TheAdminPageGetsTheTokenOrTheDevelopersIdEncodedInItsFragment)
{
    // The first row has both a token and a user, and the token wins. An empty token counts as
    // none, so the second row falls back to the user's id; with neither, the fragment ends at
    // "dev=". Characters that mean something in an address are escaped: "a b/c+d" becomes
    // a%20b%2Fc%2Bd, and the # in "dev user#1" becomes %23.
    const struct {
        const char* server;
        std::optional<QString> token;
        std::optional<std::string> user;
        const char* url;
    } cases[] = {
        {"ws://127.0.0.1:8787/ws", QStringLiteral("a b/c+d"), "u1", "http://127.0.0.1:8787/admin#token=a%20b%2Fc%2Bd"},
        {"wss://floor.example/ws", QStringLiteral(""), "dev user#1", "https://floor.example/admin#dev=dev%20user%231"},
        {"wss://floor.example/ws", std::nullopt, "u1", "https://floor.example/admin#dev=u1"},
        {"wss://floor.example/ws", std::nullopt, std::nullopt, "https://floor.example/admin#dev="},
    };
    // Compared fully encoded, because the default text form of a QUrl may decode escapes such as
    // %20 and hide a missing one.
    for (const auto& c : cases)
        EXPECT_EQ(adminPanelUrl(QString::fromLatin1(c.server), c.token, c.user).toString(QUrl::FullyEncoded).toStdString(), c.url)
            << c.url;
    EXPECT_EQ(legalPageUrl(QStringLiteral("wss://floor.example/ws"), QStringLiteral("terms")),
              QUrl(QStringLiteral("https://floor.example/terms")));
    EXPECT_EQ(legalPageUrl(QString(), QStringLiteral("terms")), std::nullopt) << "no address, nothing to open";
}

TEST(ProfileRules, TheExportReplacesTheLastOneWholeAndAnUnwritableFolderGivesNoPath)
{
    QTemporaryDir dir;
    // The folder is not created here: the first export has to make it itself.
    const QString folder = dir.filePath(QStringLiteral("Documents"));
    const auto first = writeAccountExport(folder, QStringLiteral("{\"first\": true}"));
    ASSERT_TRUE(first);
    EXPECT_EQ(QFileInfo(*first).fileName(), "floorcast-account-export.json");
    const auto second = writeAccountExport(folder, QStringLiteral("{\"second\": true}"));
    // Compares the two optional paths, so the second export must succeed and also land on the
    // first one's name instead of picking a new one.
    ASSERT_EQ(second, first);
    QFile file(*second);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "{\"second\": true}");
    // Exactly one entry: the export itself. A leftover from writing beside the target and renaming
    // would make it two.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 1) << "no temporary file is left beside it";

    // A folder that cannot be made (a file stands in its place).
    QFile blocker(dir.filePath(QStringLiteral("blocked")));
    // Opening for writing creates the file, and a directory of the same name can then no longer be
    // made.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_EQ(writeAccountExport(dir.filePath(QStringLiteral("blocked")), QStringLiteral("{}")), std::nullopt);
    // An empty folder name gives no path either, instead of a file in the working directory.
    EXPECT_EQ(writeAccountExport(QString(), QStringLiteral("{}")), std::nullopt);
}

namespace {

// Searches the whole tree below `root` for a widget of that type and object name. It returns a
// value, so it can only use EXPECT: a missing widget is reported by name and the caller still gets
// null, which it must check before relying on it.
template <class W>
W* child(QWidget& root, const QString& name)
{
    auto* widget = root.findChild<W*>(name);
    EXPECT_NE(widget, nullptr) << name.toStdString();
    return widget;
}

// Saves one picture per window size for a person to look at; nothing is compared. The widget gets
// its old size back at the end, because the checks that follow depend on the width the test chose.
void renderProfile(QWidget& widget, const QString& name)
{
    const QSize sizes[] = {{390, 844}, {800, 1000}, {1280, 800}, {1600, 1000}};
    QDir().mkpath(test::outputDir());
    const QSize before = widget.size();
    for (const QSize size : sizes) {
        // The resize is followed by event processing, so the layout has settled before the picture
        // is taken.
        widget.resize(size);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        widget.grab().save(
            QDir(test::outputDir()).filePath(QString("%1-%2x%3.png").arg(name).arg(size.width()).arg(size.height())));
    }
    widget.resize(before);
    QCoreApplication::processEvents();
}

// A visible button of the open alerts or sheets with that text.
QPushButton* visibleButton(QWidget& root, const QString& text)
{
    // Polls for up to 5 seconds, as a dialog may open some time after the click that asks for it.
    // Null means that no such button turned up.
    QPushButton* found = nullptr;
    (void)QTest::qWaitFor(
        [&] {
            // Plain event processing leaves deferred deletions pending, so a closed dialog could
            // still be found with its buttons. Running them first keeps the search to widgets that
            // are still in use.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            for (auto* button : root.findChildren<QPushButton*>())
                if (button->text() == text && button->isVisible())
                    found = button;
            return found != nullptr;
        },
        5000);
    return found;
}

// Looks once, for the exact text, and does not wait. Callers expecting a message wrap it in
// `qWaitFor`; callers expecting none wait a moment first and then ask.
bool labelShown(QWidget& root, const QString& text)
{
    for (auto* label : root.findChildren<QLabel*>())
        if (label->text() == text && label->isVisible())
            return true;
    return false;
}

// Runs the real root view against a peer in the same process, with HTTP and WebSocket behind one
// port. Tests act by clicking widgets found by object name, then check the session values, the
// requests the peer recorded and the fake opener.
class ProfileJourney : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The order matters: the front must be listening before its address is read, and the
        // context must hold that address and the fake opener before the root view is built on it.
        ASSERT_TRUE(front.listen());
        context.serverUrl().update(front.wsUrl().toString());
        auto opener = std::make_unique<test::FakeUrlOpener>();
        // The raw pointer is taken before the move, since `opener` is empty afterwards and the
        // tests still need to read what was opened.
        urlOpener = opener.get();
        context.setUrlOpener(std::move(opener));
        root = std::make_unique<app::FloorcastApp>(context);
        root->resize(800, 1000);
        // The window has to be shown, because `isVisible` is false for every child of a hidden
        // window and the helpers here rely on it.
        root->show();
    }

    // Signs in as a developer by display name. An ASSERT in here ends only this helper, not the
    // test that called it; the failure is recorded all the same.
    void signIn(const QString& name)
    {
        QTest::mouseClick(child<QAbstractButton>(*root, "devModeToggle"), Qt::LeftButton);
        auto* field = child<QLineEdit>(*root, "displayNameField");
        field->setText(name);
        QTest::keyClick(field, Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([&] { return body() == HomeBody::lobby; }, 10000));
        // The lobby can show before the account service is there, and the sheet's account actions
        // need that service, so both are awaited.
        ASSERT_TRUE(QTest::qWaitFor([&] { return context.sessionValues().accountApi().value() != nullptr; }, 5000));
    }

    // While another page is up this answers `status`, so a wait for the lobby, a room or the
    // sign-in body simply goes on until the home screen reaches it.
    HomeBody body()
    {
        auto* home = qobject_cast<HomeScreen*>(root->page());
        return home ? home->body() : HomeBody::status;
    }

    // Clicks the profile button and polls until a sheet both exists and is visible. Callers check
    // the result for null before they use the sheet.
    ProfileSheet* openSheet()
    {
        QTest::mouseClick(child<QAbstractButton>(*root, "profileMenu"), Qt::LeftButton);
        ProfileSheet* sheet = nullptr;
        (void)QTest::qWaitFor([&] { return (sheet = root->findChild<ProfileSheet*>()) != nullptr && sheet->isVisible(); }, 5000);
        return sheet;
    }

    // A closed sheet may still be a child of the root until its deferred deletion runs. The flush
    // removes it first, so the answer is about a sheet the user can see.
    bool sheetOpen()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        auto* sheet = root->findChild<ProfileSheet*>();
        return sheet && sheet->isVisible();
    }

    // Members are destroyed in reverse order, so this order is part of the design: the root view
    // goes first, then the context it was built on, then the front, and last the servers the front
    // forwards to.
    test::TestPeer peer;
    test::PeerHttpServer http;
    test::PeerAccountRoutes routes{http};
    test::OnePortFront front{peer.ws(), http};
    AppContext context{std::make_unique<SystemScheduler>(), std::make_unique<InMemorySecureStore>()};
    // Not owned: the context took the opener over in `SetUp`, and this pointer is good only as
    // long as the context keeps it.
    test::FakeUrlOpener* urlOpener = nullptr;
    std::unique_ptr<app::FloorcastApp> root;
};

} // namespace

TEST_F(ProfileJourney, ASwatchSetsTheColourAtOnceAndKeepsItWhenTheServerFails)
{
    signIn(QStringLiteral("Ada Lovelace"));
    EXPECT_EQ(child<QAbstractButton>(*root, "profileMenu")->accessibleName(), "Profile (Ada Lovelace)");
    ASSERT_NE(openSheet(), nullptr);
    EXPECT_TRUE(labelShown(*root, QStringLiteral("Signed in")));
    EXPECT_EQ(root->findChild<QWidget*>("profileAdmin"), nullptr) << "no admin row for anybody else";
    EXPECT_EQ(root->findChild<QWidget*>("profileVoice"), nullptr) << "800 px: the app bar carries voice";
    renderProfile(*root, "profile-sheet");

    // The seed before the click, to show below that the theme really changed and did not merely
    // hold some value.
    const quint32 seedBefore = context.sessionValues().activeThemeSeed().value();
    // The sheet is updated in place: the swatch picked keeps the keyboard, the rows stay the same rows.
    QAbstractButton* pink = child<QAbstractButton>(*root, "themeSwatch-EC4899");
    // Pointers to the widgets are kept so they can be compared after the click. A rebuilt sheet
    // would have widgets of the same names at other addresses, and the focus would be lost with
    // the old ones.
    QWidget* signOutRow = child<QWidget>(*root, "profileSignOut");
    pink->setFocus(Qt::TabFocusReason);
    QTest::mouseClick(pink, Qt::LeftButton);
    EXPECT_EQ(child<QAbstractButton>(*root, "themeSwatch-EC4899"), pink);
    EXPECT_EQ(child<QWidget>(*root, "profileSignOut"), signOutRow);
    EXPECT_EQ(QApplication::focusWidget(), pink);
    EXPECT_TRUE(pink->isChecked());
    // Checked before any waiting: the choice takes effect locally and does not depend on the
    // server's answer.
    EXPECT_EQ(context.sessionValues().myThemeColor().value(), std::optional<std::int64_t>(0xFFEC4899)) << "at once";
    EXPECT_NE(context.sessionValues().activeThemeSeed().value(), seedBefore) << "the theme follows";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !http.requestsTo("PATCH", "/api/profile/color").isEmpty(); }, 5000));
    // The colour travels as a decimal number with its alpha byte: 0xFFEC4899 is 4293675161.
    EXPECT_EQ(http.requestsTo("PATCH", "/api/profile/color").last().body, "{\"color\":4293675161}");
    EXPECT_TRUE(sheetOpen()) << "the sheet stays open";

    // Queued before the click, so that the second colour change is the request that meets the 500.
    http.queueAnswer("PATCH", "/api/profile/color", test::PeerHttpAnswer::json(500, "{}"));
    QTest::mouseClick(child<QAbstractButton>(*root, "themeSwatch-10B981"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return http.requestsTo("PATCH", "/api/profile/color").size() == 2; }, 5000));
    // The wait above ends when the request arrives, not when its answer is handled. The pause
    // gives the failure time to come back; without it the check could pass before anything had a
    // chance to undo the colour.
    QTest::qWait(50);
    EXPECT_EQ(context.sessionValues().myThemeColor().value(), std::optional<std::int64_t>(0xFF10B981)) << "a 500 is ignored";

    // A colour stored without its alpha byte is the same opaque colour: its swatch is the chosen one
    // and the theme is built from it, not from a transparent seed.
    context.sessionValues().myThemeColor().set(0x00EC4899);
    // Lets the sheet take in the value set from outside before its swatches are read.
    QCoreApplication::processEvents();
    EXPECT_TRUE(child<QAbstractButton>(*root, "themeSwatch-EC4899")->isChecked());
    EXPECT_FALSE(child<QAbstractButton>(*root, "themeSwatch-10B981")->isChecked());
    // The stored 0x00EC4899 comes out as 0xFFEC4899: the same red, green and blue with the alpha
    // byte filled in.
    EXPECT_EQ(context.sessionValues().activeThemeSeed().value(), 0xFFEC4899u);
}

// One session goes through three actions in turn: a refused sign-out everywhere, a delete with the
// wrong word, and a plain sign-out. The first two must leave the session and the sheet as they
// were, or the next step has nothing to act on.
TEST_F(ProfileJourney, SignOutEverywhereFailingKeepsTheSessionAndSignOutInTheLobbyAsksNothing)
{
    signIn(QStringLiteral("Ada"));
    ASSERT_NE(openSheet(), nullptr);
    // The refusal must be queued before the button is pressed, or the peer would give its ordinary
    // answer.
    http.queueAnswer("POST", "/api/auth/sign-out-all", test::PeerHttpAnswer::json(500, "{}"));
    QTest::mouseClick(child<QAbstractButton>(*root, "profileSignOutAll"), Qt::LeftButton);
    QPushButton* everywhere = visibleButton(*root, QStringLiteral("Sign out everywhere"));
    ASSERT_NE(everywhere, nullptr);
    QTest::mouseClick(everywhere, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return labelShown(*root, QStringLiteral("Couldn't sign out")); }, 5000));
    // The account service reports a refused call as a plain failure: humanized, the generic line.
    EXPECT_TRUE(labelShown(*root, QStringLiteral("Something went wrong. Please try again."))) << "the humanized reason";
    QTest::mouseClick(visibleButton(*root, QStringLiteral("OK")), Qt::LeftButton);
    EXPECT_EQ(body(), HomeBody::lobby) << "still signed in";
    EXPECT_TRUE(sheetOpen());

    // Delete: "remove" does nothing, not even a message.
    QTest::mouseClick(child<QAbstractButton>(*root, "profileDelete"), Qt::LeftButton);
    // Found by its placeholder and by being visible, as the field is looked up among all line
    // edits under the root.
    QLineEdit* answer = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        for (auto* field : root->findChildren<QLineEdit*>())
            if (field->isVisible() && field->placeholderText() == "Type DELETE to confirm")
                answer = field;
        return answer != nullptr;
    }, 5000));
    answer->setText(QStringLiteral("remove"));
    QTest::mouseClick(visibleButton(*root, QStringLiteral("Delete forever")), Qt::LeftButton);
    // Nothing is expected to happen, so there is no condition to wait for: a fixed pause leaves
    // time for a wrong request to reach the peer before its record is checked.
    QTest::qWait(100);
    EXPECT_TRUE(http.requestsTo("DELETE", "/api/account").isEmpty());
    EXPECT_TRUE(sheetOpen());

    // Outside a room signing out asks nothing.
    QTest::mouseClick(child<QAbstractButton>(*root, "profileSignOut"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return body() == HomeBody::signIn; }, 10000));
    EXPECT_FALSE(sheetOpen());
    // The button still exists, hidden, after signing out; `child` would report it if it were gone.
    EXPECT_FALSE(child<QWidget>(*root, "profileMenu")->isVisible()) << "nobody signed in";
}

// Covers the path on which the question is asked: first cancelled, then confirmed from the same
// sheet, so a cancel must leave the row usable.
TEST_F(ProfileJourney, SigningOutOnThePlayingDeviceNamesTheRoomAndCancelKeepsTheSheet)
{
    peer.rooms();
    signIn(QStringLiteral("Ada"));
    context.connection().createRoom("Floor");
    ASSERT_TRUE(QTest::qWaitFor([&] { return body() == HomeBody::room; }, 10000));
    // The room can show before this device is known to be its master. The wait makes it the
    // playing device by the time the sign-out row is clicked.
    ASSERT_TRUE(QTest::qWaitFor([&] { return context.sessionValues().isMaster().value(); }, 10000));
    ASSERT_NE(openSheet(), nullptr);
    QTest::mouseClick(child<QAbstractButton>(*root, "profileSignOut"), Qt::LeftButton);
    // The question's text is the rule's (tested above); here it is asked at all, and "Cancel" keeps all.
    ASSERT_TRUE(QTest::qWaitFor([&] { return labelShown(*root, QStringLiteral("Sign out?")); }, 5000));
    QTest::mouseClick(visibleButton(*root, QStringLiteral("Cancel")), Qt::LeftButton);
    // A pause before checking that nothing changed, so that a sign-out started in spite of the
    // cancel would have time to show.
    QTest::qWait(50);
    EXPECT_TRUE(sheetOpen());
    EXPECT_EQ(body(), HomeBody::room);

    QTest::mouseClick(child<QAbstractButton>(*root, "profileSignOut"), Qt::LeftButton);
    QPushButton* confirm = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        for (auto* button : root->findChildren<QPushButton*>())
            if (button->text() == "Sign out" && button->isVisible())
                confirm = button;
        return confirm != nullptr;
    }, 5000));
    QTest::mouseClick(confirm, Qt::LeftButton);
    // Confirming leaves the room and the session together: the view ends at the sign-in body, not
    // in the lobby.
    ASSERT_TRUE(QTest::qWaitFor([&] { return body() == HomeBody::signIn; }, 10000));
}

// Four exports in one session, each with the documents folder in another state: present, holding
// an older export, blocked by a file, and present while the sheet closes early.
TEST_F(ProfileJourney, TheExportIsSavedReplacedCopiedWhenUnwritableAndWrittenSilentlyAfterTheSheetCloses)
{
    QTemporaryDir documents;
    QTemporaryDir config;
    // The variable belongs to the whole process, so its value is kept here and put back at the end
    // for the tests that run later.
    const QByteArray configBefore = qgetenv("XDG_CONFIG_HOME");
    // Points the desktop's configuration at a temporary folder, so the user's own folder list and
    // documents are left alone.
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    QString folder;
    // The documents folder, as the desktop names it in the user's folder list.
    const auto pointDocumentsAt = [&](const QString& at) {
        // `folder` follows each call, and the later checks build their paths from it. Truncating
        // the list means that only the newest folder is named in it.
        folder = at;
        QFile dirs(config.filePath(QStringLiteral("user-dirs.dirs")));
        ASSERT_TRUE(dirs.open(QIODevice::WriteOnly | QIODevice::Truncate));
        dirs.write("XDG_DOCUMENTS_DIR=\"" + at.toLocal8Bit() + "\"\n");
    };
    pointDocumentsAt(documents.filePath(QStringLiteral("private")));
    QDir().mkpath(folder);
    signIn(QStringLiteral("Ada"));
    ASSERT_NE(openSheet(), nullptr);
    // Worked out once, from the first folder: it stays with "private" when `folder` moves on to
    // "blocked" and "later".
    const QString path = QDir(folder).filePath(QStringLiteral("floorcast-account-export.json"));

    QTest::mouseClick(child<QAbstractButton>(*root, "profileExport"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return labelShown(*root, QStringLiteral("Your data was saved")); }, 5000));
    EXPECT_TRUE(QFile::exists(path));
    QTest::mouseClick(visibleButton(*root, QStringLiteral("Copy path")), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return QGuiApplication::clipboard()->text() == QFileInfo(path).absoluteFilePath(); }, 2000));

    // Empties the first export without removing it. The file would exist either way, so only a
    // size above 0 shows that the second export wrote it again.
    QFile(path).open(QIODevice::WriteOnly | QIODevice::Truncate);
    QTest::mouseClick(child<QAbstractButton>(*root, "profileExport"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return labelShown(*root, QStringLiteral("Your data was saved")); }, 5000));
    EXPECT_GT(QFileInfo(path).size(), 0) << "the second export replaced the first";
    QTest::mouseClick(visibleButton(*root, QStringLiteral("Done")), Qt::LeftButton);

    // Unwritable: a file stands where the folder should be.
    pointDocumentsAt(documents.filePath(QStringLiteral("blocked")));
    QFile(folder).open(QIODevice::WriteOnly);
    // The clipboard still holds the path copied earlier. Clearing it makes sure that the text read
    // below comes from this export.
    QGuiApplication::clipboard()->clear();
    QTest::mouseClick(child<QAbstractButton>(*root, "profileExport"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return labelShown(*root, QStringLiteral("Your data was copied")); }, 5000));
    // The data itself is copied here, not a path, since there is no file to point to.
    EXPECT_TRUE(QGuiApplication::clipboard()->text().contains("\"userId\""));
    QTest::mouseClick(visibleButton(*root, QStringLiteral("OK")), Qt::LeftButton);

    // Closed while loading: the file is written, nothing is shown.
    pointDocumentsAt(documents.filePath(QStringLiteral("later")));
    QDir().mkpath(folder);
    // The answer is held back for 200 ms, so the Escape below arrives while the export is still
    // loading.
    http.queueAnswer("GET", "/api/account/export",
                     {.status = 200, .body = "{\"late\":true}", .headers = {}, .delay = std::chrono::milliseconds(200)});
    QTest::mouseClick(child<QAbstractButton>(*root, "profileExport"), Qt::LeftButton);
    // The key goes to the widget with the focus, as a real key press would, or to the root view
    // when nothing has it.
    QTest::keyClick(root->focusWidget() ? root->focusWidget() : root.get(), Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheetOpen(); }, 5000));
    // The file appears although the sheet that asked for it is gone, so the write does not depend
    // on the sheet still being open.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(QDir(folder).filePath("floorcast-account-export.json")); }, 5000));
    // The message would come after the file, so there is a short pause before checking that none
    // was shown.
    QTest::qWait(50);
    EXPECT_FALSE(labelShown(*root, QStringLiteral("Your data was saved")));
    qputenv("XDG_CONFIG_HOME", configBefore);
}

TEST_F(ProfileJourney, TheAdminPageOpensWithTheDevelopersIdAndNoLogLineCarriesIt)
{
    // Started before the sign-in, so the lines from signing in are searched as well as those from
    // opening the page.
    log::LogCapture capture;
    signIn(QStringLiteral("Root"));
    ASSERT_NE(openSheet(), nullptr);
    // The peer's developer users are administrators when the name says so; here the sheet is asked
    // directly, as the row would.
    root->findChild<ProfileSheet*>()->openAdminPanel();
    ASSERT_EQ(urlOpener->opened().size(), 1);
    const QUrl opened = urlOpener->opened().first();
    EXPECT_EQ(opened.path(), "/admin");
    const QString id = QString::fromStdString(context.connection().value().user()->id());
    // The developer sign-in takes the "dev=" branch of the address rule. The fragment is compared
    // in encoded form, against the id escaped the same way, so an id with special characters would
    // still match.
    EXPECT_EQ(opened.fragment(QUrl::FullyEncoded), "dev=" + QString::fromLatin1(QUrl::toPercentEncoding(id)));
    // Any line that logged the whole address would contain "admin#", whatever the id is. Searching
    // for that text also covers a fragment that carries a token.
    for (const QString& line : capture.lines())
        EXPECT_FALSE(line.contains("admin#")) << line.toStdString();
}

TEST_F(ProfileJourney, OnAPhoneTheSheetOffersVoiceCommandsAndTheAppBarDoesNot)
{
    // Made narrow before signing in, so the sheet is first opened at phone width: 390 px is below
    // the 600 px at which the app bar shows voice.
    root->resize(390, 844);
    signIn(QStringLiteral("Ada"));
    ASSERT_NE(openSheet(), nullptr);
    // The sheet follows the voice probe of the sign-in while it is open.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        auto* row = root->findChild<QWidget*>("profileVoice");
        return row && row->isVisible();
    }, 5000));
    auto* appBarVoice = root->findChild<QWidget*>("VoiceCommandAction");
    // The action must exist and be hidden. Without this check a renamed widget would look the same
    // as a hidden one.
    ASSERT_NE(appBarVoice, nullptr);
    EXPECT_FALSE(appBarVoice->isVisible()) << "under 600 px the app bar leaves it to the sheet";
    // The swatches wrap at this width and the whole sheet fits: its last row is inside the window.
    auto* swatches = child<QWidget>(*root, "themeSwatches");
    EXPECT_GT(swatches->height(), 40 + 12) << "more than one line of swatches";
    auto* licensing = child<QWidget>(*root, "legalLicensing");
    // The bottom edge of the last row, translated to the window's coordinates, may be at most the
    // window's height of 844.
    EXPECT_LE(licensing->mapTo(root.get(), QPoint(0, licensing->height())).y(), root->height());
    auto* scroll = child<QScrollArea>(*root, "fittedScroll");
    EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0) << "a phone has the room: nothing scrolls";
    EXPECT_FALSE(scroll->verticalScrollBar()->isVisible());
    QDir().mkpath(test::outputDir());
    root->grab().save(QDir(test::outputDir()).filePath(QStringLiteral("profile-sheet-phone-390x844.png")));

    QTest::mouseClick(child<QAbstractButton>(*root, "profileVoice"), Qt::LeftButton);
    // Voice opens its dialog only after the sheet's own click handling, so the dialog is awaited
    // and the sheet is checked once it is there.
    ASSERT_TRUE(QTest::qWaitFor([&] { return root->findChild<AiCommandDialog*>() != nullptr; }, 5000));
    EXPECT_FALSE(sheetOpen()) << "the sheet closes first";
}

// Needs no sign-in: a bare HTTP server hands out one good and one broken cover, and four avatars
// share one pipeline.
TEST(UserAvatarTest, ThePictureWhenItLoadsThePlaceholderWithoutOneOrWhenItFails)
{
    test::PeerHttpServer http;
    ASSERT_TRUE(http.listen());
    test::PeerCoverRoutes covers(http);
    QImage picture(200, 200, QImage::Format_ARGB32);
    picture.fill(QColor(200, 120, 40));
    covers.setCover(QStringLiteral("aa"), picture);
    covers.setBroken(QStringLiteral("broken"));
    ui::CoverImagePipeline pipeline;
    // Users that differ only in the picture address: a good one, a broken one, none at all and an
    // empty string. The last two must behave alike.
    const auto user = [](std::optional<std::string> pictureUrl) {
        return std::make_shared<const protocol::User>(protocol::User(
            {.id = "u1", .displayName = "Ada", .pictureUrl = std::move(pictureUrl), .isAdmin = {}, .colorSeed = {}}));
    };
    const std::string base = http.baseUrl().toStdString();
    UserAvatar shown(user(base + "/api/blobs/aa/cover"), 40, nullptr, &pipeline);
    UserAvatar broken(user(base + "/api/blobs/broken/cover"), 40, nullptr, &pipeline);
    UserAvatar none(user(std::nullopt), 40, nullptr, &pipeline);
    UserAvatar empty(user(""), 40, nullptr, &pipeline);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown.showsPicture(); }, 5000));
    // An avatar still loading shows no picture either, so the check on `broken` would mean nothing
    // until the load has failed. The pipeline is asked for the state, as `showsPicture` cannot
    // tell the two apart.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return pipeline.coverImageProvider(QString::fromStdString(base + "/api/blobs/broken/cover"), 80)->status()
            == ui::CoverImageSource::Status::failed;
    }, 5000));
    EXPECT_FALSE(broken.showsPicture());
    EXPECT_FALSE(none.showsPicture());
    EXPECT_FALSE(empty.showsPicture());
    // One request each for the good and the broken picture, none for the missing or the empty
    // address. The status lookup above adds none of its own.
    EXPECT_EQ(http.requests().size(), 2) << "no request without a picture address";

    QWidget strip;
    auto* row = new QHBoxLayout(&strip);
    for (UserAvatar* avatar : {&shown, &broken, &none})
        row->addWidget(avatar);
    strip.adjustSize();
    QDir().mkpath(test::outputDir());
    strip.grab().save(QDir(test::outputDir()).filePath(QStringLiteral("user-avatars.png")));
    // Adding the avatars to the layout made them children of `strip`, which is destroyed before
    // them and deletes its children. They live on the stack, so they have to be detached first or
    // they would be destroyed twice.
    for (UserAvatar* avatar : {&shown, &broken, &none})
        avatar->setParent(nullptr);

    // Signed out, or another user without a picture: the placeholder again.
    shown.setUser(user(std::nullopt));
    // Checked without waiting: the old picture has to go as soon as the user changes.
    EXPECT_FALSE(shown.showsPicture());
}

TEST_F(ProfileJourney, TheSheetScrollsInAShortWindowToItsLastControlAndStandsWholeInATallOne)
{
    root->resize(640, 480);
    signIn(QStringLiteral("Ada Lovelace"));
    ProfileSheet* sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    QCoreApplication::processEvents();
    auto* scroll = child<QScrollArea>(*root, "fittedScroll");
    auto* last = child<QWidget>(*root, "legalLicensing");
    // `child` only reports a missing widget, so the test stops here before either pointer is used.
    ASSERT_TRUE(scroll && last);
    // A function and not a stored value, because the window is resized later and the panel moves
    // with it. The position is translated to the root view's coordinates, to be compared with the
    // root's own rectangle.
    const auto panelRect = [&] { return QRect(sheet->parentWidget()->mapTo(root.get(), QPoint(0, 0)), sheet->parentWidget()->size()); };
    EXPECT_TRUE(root->rect().contains(panelRect())) << "the sheet stays inside the window";
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0) << "what does not fit scrolls";
    // True only when the whole control lies inside the viewport; one cut off at the edge does not
    // count.
    const auto lastInView = [&] {
        return scroll->viewport()->rect().contains(QRect(last->mapTo(scroll->viewport(), QPoint(0, 0)), last->size()));
    };
    EXPECT_FALSE(lastInView()) << "the legal links start below the fold";
    // Tab walks the sheet's controls; the one that takes the focus is scrolled into view.
    for (int i = 0; i < 40 && !last->hasFocus(); ++i)
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : sheet, Qt::Key_Tab);
    // The loop gives up after 40 presses of Tab, so a control the keyboard cannot reach fails here
    // instead of hanging the test.
    ASSERT_TRUE(last->hasFocus());
    EXPECT_TRUE(lastInView());
    QDir().mkpath(test::outputDir());
    root->grab().save(QDir(test::outputDir()).filePath(QStringLiteral("profile-sheet-short-640x480.png")));

    // A phone's height: the sheet takes the height it needs and nothing scrolls.
    root->resize(390, 844);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    // The same open sheet is measured again after the resize, so it has to adapt in place and not
    // only when it is opened.
    EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0);
    EXPECT_TRUE(lastInView());
    // A scroll range of 0 would also allow a sheet taller than its content. Equal heights rule out
    // the empty space below the last row.
    EXPECT_EQ(scroll->height(), scroll->widget()->height()) << "as tall as its content, not more or less";
    EXPECT_LT(panelRect().height(), root->height()) << "and no taller than it needs";
    root->grab().save(QDir(test::outputDir()).filePath(QStringLiteral("profile-sheet-reopened-390x844.png")));
}
