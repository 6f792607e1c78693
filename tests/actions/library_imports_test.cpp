// Imports and dropped files against the test peer's library model, in virtual time: the messages of
// finished imports, the outcomes of refused and failed ones, an import into a new folder, a dropped
// folder tree recreated parent first with its numbering, a failed folder creation that hands
// nothing over, the sort orders of files dropped between songs, and picked files.
#include "actions/library_actions.h"

#include "l10n/app_localizations.h"
#include "peer/fake_audio.h"
#include "peer/http/http_server.h"
#include "peer/models/library_model.h"
#include "recording_secure_store.h"
#include "services/task_probe.h"
#include "util/log.h"
#include "virtual_time.h"

#include <gtest/gtest.h>

namespace fc {
namespace {

using protocol::Folder;
using protocol::Ptr;
using protocol::PtrList;
using protocol::Track;
using protocol::User;
using test::PeerHttpAnswer;
using Json = protocol::Json;
using Text = l10n::AppLocalizations;

// The id comes from the title, so two songs with the same title share one id; only the sort order
// sets them apart in these tests.
Ptr<Track> song(const std::string& title, double sortOrder = 1)
{
    return std::make_shared<const protocol::UploadTrack>(protocol::UploadTrack::Fields{
        .id = "t-" + title, .userId = "alice", .sortOrder = sortOrder, .blobSha = "0", .title = title});
}

Ptr<Folder> folder(const std::string& name)
{
    return std::make_shared<const Folder>(Folder({.id = "f-" + name, .userId = "alice", .name = name, .sortOrder = 1}));
}

// The bytes are taken by value, so they are copied into the coroutine's frame. The file readers
// below are plain lambdas that call this function instead of being coroutines themselves: a
// coroutine lambda would read its captures from the closure, which may be gone by the time it
// resumes.
QCoro::Task<QByteArray> bytesOf(QByteArray bytes)
{
    co_return bytes;
}

// A dropped file whose bytes hold its own name, so the peer tells the uploads apart.
DroppedFile dropped(const QString& name, QStringList folders = {}, std::optional<std::int64_t> order = std::nullopt)
{
    // Built before the folder list is moved into the result on the next line; swapping the two
    // would join an emptied list. A file "Tango.mp3" in Album and Disc 1 yields "Album/Disc
    // 1/Tango.mp3", a file without folders "/c.mp3".
    const QByteArray bytes = test::fakeAudio((folders.join(u'/') + u'/' + name).toUtf8());
    return DroppedFile{[bytes] { return bytesOf(bytes); }, name, std::move(folders), order};
}

QByteArray bodyOf(const Json& json)
{
    return QByteArray::fromStdString(json.dump());
}

// What one upload request carried.
struct SentUpload {
    QString name;
    // Empty when the request had no folder part as well as when the part was empty, so an upload
    // to the top level compares equal to "".
    QString folderId;
    // Kept as the text that was sent, so the number format is checked too: 3 has to arrive as "3".
    // It is nullopt when the request had no such part.
    std::optional<QString> sortOrder;

    friend bool operator==(const SentUpload&, const SentUpload&) = default;
    // Lets a failed comparison print the uploads in readable form, with "-" standing for a missing
    // sort order.
    friend std::ostream& operator<<(std::ostream& out, const SentUpload& u)
    {
        return out << u.name.toStdString() << " in " << u.folderId.toStdString() << " at "
                   << u.sortOrder.value_or("-").toStdString();
    }
};

// Wires the real notifiers, services, upload queue and actions to a peer on the local host. The
// order of the members matters: later ones are built from references to earlier ones, and
// destruction runs in reverse, so the actions go first while everything they were given still
// exists. Notices and statuses are declared ahead of the actions for the same reason, as the
// callbacks append to them.
class LibraryImportsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(peer.listen());
        // The port is known only once the peer listens, so the address can't be set any earlier.
        // The requests under /api reach the peer through this same address.
        serverUrl.update(QStringLiteral("ws://127.0.0.1:%1/ws").arg(peer.port()));
        signIn();
        // Connected last, so the list starts with what the test itself causes. The lambda has no
        // context object and captures the fixture, which works because the actions are destroyed
        // before the list it appends to.
        QObject::connect(&actions.status(), &StateHolder::changed, [this] { statuses.push_back(actions.status().value()); });
    }
    // The user id matches the "alice" whose folders and songs the tests put into the model.
    // Setting a default ConnectionState afterwards signs her out again.
    void signIn()
    {
        auto user = std::make_shared<const User>(User({.id = "alice", .displayName = "Alice"}));
        connection.set(ConnectionState().copyWith({.status = Status::ready, .user = user}));
    }

    // Covers the whole test so far and is not reset between steps, so later expectations count the
    // earlier creations too.
    QList<test::PeerHttpRequest> folderCreations() const { return peer.requestsTo("POST", "/api/folders"); }
    // Turns the recorded multipart requests into comparable values, in the order the peer recorded
    // them. Parts are told apart by name, since their order in the request is not part of what is
    // tested; parts with other names are passed over.
    std::vector<SentUpload> sentUploads() const
    {
        std::vector<SentUpload> out;
        for (const auto& request : peer.requestsTo("POST", "/api/upload")) {
            SentUpload sent;
            for (const auto& part : request.parts) {
                if (part.name == QLatin1String("file"))
                    sent.name = part.fileName.value_or(QString());
                else if (part.name == QLatin1String("folderId"))
                    sent.folderId = QString::fromUtf8(part.data);
                else if (part.name == QLatin1String("sortOrder"))
                    sent.sortOrder = QString::fromUtf8(part.data);
            }
            out.push_back(sent);
        }
        return out;
    }
    // Needs both conditions: an idle queue alone does not show that something was uploaded, and
    // the count alone does not show that the queue has come to rest. The result has to be
    // asserted, because the requests are compared right afterwards.
    bool uploaded(int count)
    {
        return test::pumpUntil([&] { return uploads.value().idle() && uploads.value().completed >= count; });
    }
    template <class T>
    auto finish(QCoro::Task<T> task)
    {
        return test::finish(std::move(task));
    }

    test::PeerHttpServer peer;
    test::PeerLibraryModel model{peer};
    test::VirtualTime time;
    test::RecordingSecureStore store;
    SettableHolder<ConnectionState> connection{ConnectionState()};
    RoomNotifier room{time};
    ServerUrlNotifier serverUrl{store};
    // Filled by hand from the model in the tests whose import names a target folder. It is a
    // snapshot, so folders have to be added to the model before it is taken.
    LibraryNotifier library;
    PlaylistsNotifier playlists;
    ViewedLibraryOwnerNotifier owner{room};
    // Receives the viewed owner, so the library service it offers follows the library on the
    // screen. The upload queue below is built on that same service.
    SessionValues services{time, connection, room, serverUrl, &owner, nullptr};
    ViewedLibraries viewed{time, connection, room, library, playlists, services, owner};
    UploadQueueController uploads{services.libraryApi(), time};
    QStringList notices;
    std::vector<LibraryOpStatus> statuses;
    LibraryActions actions{LibraryActionInputs{.clock = time,
                                               .connection = connection,
                                               .room = room,
                                               .library = library,
                                               .services = services,
                                               .viewedOwner = owner,
                                               .viewedLibrary = viewed.library(),
                                               .uploads = &uploads},
                           [this](const QString& text) { notices.append(text); }};
};

// ---- imports --------------------------------------------------------------------------------------

TEST(ImportResultMessageTest, NamesTheSongOrTheCountAndTheFolder)
{
    // The twelve entries are one shared song repeated; only the length of the list shows in the
    // message.
    const PtrList<Track> twelve(12, song("x"));
    const PtrList<Track> three(3, song("x"));
    // In an imported song the first flag means it was already in the library, the second that it
    // was queued, and the first wins when both are set. A playlist carries its folder, its songs,
    // the number left out and the queued flag; without a folder the message says "Library". The
    // last row guards against filling in the text by repeated substitution, where a "%2" inside
    // the title would be taken for a marker.
    const struct {
        const char* what;
        ImportResult result;
        bool locked;
        QString message;
    } cases[] = {
        {"song", ImportedTrack{song("Waltz"), false, false}, false, QStringLiteral("Imported \"Waltz\".")},
        {"song queued", ImportedTrack{song("Waltz"), false, true}, false, QStringLiteral("Queued \"Waltz\".")},
        {"duplicate, even when queued", ImportedTrack{song("Waltz"), true, true}, false,
         QStringLiteral("\"Waltz\" was already in your library.")},
        {"playlist queued", ImportedPlaylist{nullptr, three, 0, true}, false, QStringLiteral("Queued 3 songs.")},
        {"playlist queued, some unavailable", ImportedPlaylist{nullptr, three, 2, true}, false,
         QStringLiteral("Queued 3 songs (2 unavailable).")},
        {"locked: skipped songs go unmentioned", ImportedPlaylist{folder("Tango"), twelve, 2, false}, true,
         QStringLiteral("Synced 12 songs into \"Tango\" \u2014 it checks Spotify for changes when you open it.")},
        {"playlist into a folder", ImportedPlaylist{folder("Tango"), three, 0, false}, false,
         QStringLiteral("Imported 3 songs into \"Tango\".")},
        {"playlist without a folder", ImportedPlaylist{nullptr, three, 0, false}, false,
         QStringLiteral("Imported 3 songs into \"Library\".")},
        {"playlist with skipped songs", ImportedPlaylist{folder("Tango"), twelve, 2, false}, false,
         QStringLiteral("Imported 12 songs into \"Tango\" (skipped 2).")},
        {"a title holding a placeholder stays as it is", ImportedTrack{song("100%1 %2"), false, false}, false,
         QStringLiteral("Imported \"100%1 %2\".")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(importResultMessage(c.result, c.locked), c.message);
    }
}

TEST_F(LibraryImportsTest, EachAnswerGivesItsOutcomeAndOnlyAnUnexpectedFailureIsReported)
{
    const std::string songId = model.addTrack("alice", "Waltz");
    // The complete track as the model holds it, so that the successful answer can be parsed like a
    // real one.
    const Json waltz = model.track("alice", songId).value();
    // The status code selects the outcome: 409 and 503 pass on the platform from the body, 422
    // passes on the message. Those outcomes tell the caller what happened, so no error is reported
    // beside them; the 500 has no details to pass on and is reported with the general server text.
    const struct {
        const char* what;
        PeerHttpAnswer answer;
        LibraryImportOutcome outcome;
        std::optional<QString> reported;
    } cases[] = {
        {"done", PeerHttpAnswer::json(200, bodyOf({{"kind", "track"}, {"track", waltz}})),
         LibraryImportDone{QStringLiteral("Imported \"Waltz\".")}, std::nullopt},
        {"unlinked", PeerHttpAnswer::json(409, R"({"platform":"spotify","message":"Link it."})"),
         LibraryImportNeedsLink{QStringLiteral("spotify")}, std::nullopt},
        {"not configured", PeerHttpAnswer::json(503, R"({"platform":"appleMusic"})"),
         LibraryImportNotConfigured{QStringLiteral("appleMusic")}, std::nullopt},
        {"rejected", PeerHttpAnswer::json(422, R"({"message":"That link is not a playlist."})"),
         LibraryImportRejected{QStringLiteral("That link is not a playlist.")}, std::nullopt},
        {"unexpected", PeerHttpAnswer::json(500, "{}"), LibraryImportFailed{}, Text::errorServer()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // An earlier error is cleared when the import begins.
        actions.reportError(QStringLiteral("earlier"), true);
        // Cleared after the earlier error was planted, so whatever that left in the lists is not
        // counted as the import's. The check of the first status relies on this.
        notices.clear();
        statuses.clear();
        peer.queueAnswer("POST", "/api/import-url", c.answer);
        // The arguments are: not locked to the source, no new folder name, and the top level of
        // the library as the target.
        const auto outcome = finish(actions.importFromUrl(false, std::nullopt, ImportTargetLibrary{}, "https://x"));
        ASSERT_TRUE(outcome->value);
        EXPECT_EQ(*outcome->value, c.outcome);
        EXPECT_EQ(notices, c.reported ? QStringList{*c.reported} : QStringList());
        EXPECT_EQ(actions.status().value(), (LibraryOpStatus{.busy = false, .progress = std::nullopt, .error = c.reported}));
        ASSERT_FALSE(statuses.empty());
        // The first status already has no error, so the old one disappears in the same step that
        // shows the progress, not only when the answer arrives.
        EXPECT_EQ(statuses.front(), (LibraryOpStatus{.busy = true, .progress = Text::importing(), .error = std::nullopt}));
    }

    // Signed out: failed at once, with neither progress nor a notice.
    connection.set(ConnectionState());
    statuses.clear();
    // The last row of the table left its server error here, which would otherwise fail the check
    // for no notice.
    notices.clear();
    const auto outcome = finish(actions.importFromUrl(false, std::nullopt, ImportTargetLibrary{}, "https://x"));
    EXPECT_EQ(*outcome->value, LibraryImportOutcome(LibraryImportFailed{}));
    EXPECT_TRUE(statuses.empty());
    EXPECT_TRUE(notices.isEmpty());
}

TEST_F(LibraryImportsTest, ANewFolderIsMadeInsideTheTargetReceivesTheImportAndStaysWhenItFails)
{
    const std::string parent = model.addFolder("alice", "Latin");
    library.set(std::make_shared<const protocol::Library>(protocol::Library::fromJson(model.library("alice"))));
    // This folder exists only in the answer. Its id differs from the one the model gives to the
    // folder it creates, so the later check of the sent folderId can't pass by accident.
    const Json tango = {{"id", "f-new"}, {"userId", "alice"}, {"name", "Tango"}, {"sortOrder", 1}, {"createdAt", 1}};
    peer.queueAnswer("POST", "/api/import-url",
                     PeerHttpAnswer::json(200, bodyOf({{"kind", "playlist"}, {"folder", tango}, {"tracks", Json::array()}, {"skipped", 1}})));
    const auto done = finish(actions.importFromUrl(true, QStringLiteral("Tango"), ImportTargetLibrary{QString::fromStdString(parent)},
                                                   "https://open.example/playlist/1"));
    // The answer has no songs and one skipped, yet the message mentions only the 0 songs, because
    // this import is locked to its source.
    EXPECT_EQ(*done->value, LibraryImportOutcome(LibraryImportDone{
                                QStringLiteral("Synced 0 songs into \"Tango\" \u2014 it checks Spotify for changes when you open it.")}));
    ASSERT_EQ(folderCreations().size(), 1);
    const Json created = Json::parse(folderCreations().first().body.toStdString());
    EXPECT_EQ(created["parentId"], parent);
    EXPECT_EQ(created["name"], "Tango");
    const auto imports = peer.requestsTo("POST", "/api/import-url");
    const Json sent = Json::parse(imports.last().body.toStdString());
    // The model lists the newest folder last. The import request has to carry its id, so the
    // folder must be created and its answer read before the import is sent.
    const std::string newFolder = model.library("alice")["folders"].back()["id"].get<std::string>();
    EXPECT_EQ(sent["folderId"], newFolder);
    EXPECT_EQ(sent["lockToSource"], true);

    // The import fails: the new folder stays. Into the queue, the name is ignored.
    peer.queueAnswer("POST", "/api/import-url", PeerHttpAnswer::json(500, "{}"));
    finish(actions.importFromUrl(false, QStringLiteral("Rumba"), ImportTargetLibrary{}, "https://x"));
    EXPECT_EQ(model.library("alice")["folders"].back()["name"], "Rumba");
    peer.queueAnswer("POST", "/api/import-url", PeerHttpAnswer::json(500, "{}"));
    // A folder name is given on purpose. The count below stays at 2, for Tango and Rumba, so no
    // Samba was created, and the request names the room instead.
    finish(actions.importFromUrl(false, QStringLiteral("Samba"), ImportTargetQueue{"r1"}, "https://x"));
    EXPECT_EQ(folderCreations().size(), 2);
    EXPECT_EQ(Json::parse(peer.requestsTo("POST", "/api/import-url").last().body.toStdString())["roomId"], "r1");
}

// The server imports into the signed-in user's own library only: with a member's writable library
// shown, the new folder is made in the own library and the import names an own folder; a member's
// folder is refused before anything is sent.
TEST_F(LibraryImportsTest, AnImportWhileAMembersLibraryIsShownLandsInTheOwnLibrary)
{
    const std::string latin = model.addFolder("alice", "Latin");
    const std::string bobs = model.addFolder("bob", "Bob's waltzes");
    library.set(std::make_shared<const protocol::Library>(protocol::Library::fromJson(model.library("alice"))));
    // Sharing in the model, membership in the room and the choice of the viewed owner together
    // make Bob's library the one shown, with the last argument making it writable.
    model.shareWithRoom("bob", "r1", true);
    room.apply(std::make_shared<const protocol::Room>(protocol::Room(
        {.id = "r1",
         .members = {std::make_shared<const protocol::Member>(protocol::Member({.userId = "alice"})),
                     std::make_shared<const protocol::Member>(protocol::Member({.userId = "bob"}))}})));
    owner.set("bob");
    // Guards the premise of the test: if the screen's service had no owner, everything below would
    // pass without showing that the import avoids it.
    ASSERT_TRUE(services.libraryApi().value() && services.libraryApi().value()->owner()) << "the screen's service writes to Bob";

    peer.queueAnswer("POST", "/api/import-url", PeerHttpAnswer::json(200, bodyOf({{"kind", "playlist"}, {"tracks", Json::array()}})));
    const auto done = finish(actions.importFromUrl(false, QStringLiteral("Tango"), ImportTargetLibrary{QString::fromStdString(latin)},
                                                   "https://open.example/playlist/1"));
    EXPECT_TRUE(std::holds_alternative<LibraryImportDone>(*done->value));
    ASSERT_EQ(folderCreations().size(), 1);
    EXPECT_TRUE(folderCreations().first().rawQuery.isEmpty()) << "the new folder carries no owner: it is the user's";
    EXPECT_EQ(model.library("alice")["folders"].back()["name"], "Tango");
    // The one folder is "Bob's waltzes" from the setup.
    EXPECT_EQ(model.library("bob")["folders"].size(), 1u) << "nothing left in Bob's library";
    const Json sent = Json::parse(peer.requestsTo("POST", "/api/import-url").last().body.toStdString());
    EXPECT_EQ(sent["folderId"], model.library("alice")["folders"].back()["id"]);

    // One of Bob's folders: refused, no folder made, nothing sent.
    notices.clear();
    // The counts below are still those of the first import, so neither the folder nor the import
    // request went out. Unlike the rejections by the server, this refusal gives a notice.
    const auto refused = finish(actions.importFromUrl(false, QStringLiteral("Rumba"), ImportTargetLibrary{QString::fromStdString(bobs)},
                                                      "https://open.example/playlist/2"));
    EXPECT_EQ(*refused->value, LibraryImportOutcome(LibraryImportFailed{}));
    EXPECT_EQ(notices, QStringList{Text::importFolderNotOwn()});
    EXPECT_EQ(folderCreations().size(), 1);
    EXPECT_EQ(peer.requestsTo("POST", "/api/import-url").size(), 1);
}

// ---- dropped and picked files ---------------------------------------------------------------------

TEST_F(LibraryImportsTest, ADroppedFolderTreeIsCreatedParentFirstAndEachFileGoesIntoItsFolder)
{
    log::LogCapture log;
    const std::string target = model.addFolder("alice", "F");
    // Two files share Album but differ in the disc, and one lies outside any folder, so the drop
    // needs three folders for three files. Only the first has a number of its own.
    const QList<DroppedFile> files = {
        dropped("Tango.mp3", {"Album", "Disc 1"}, 3),
        dropped("b.mp3", {"Album", "Disc 2"}),
        dropped("c.mp3"),
    };
    const auto handed = finish(actions.enqueueDroppedFiles(files, target));
    ASSERT_TRUE(handed->value);
    // There are two layers of optional: the outer one is the finished task's result, the inner one
    // the number of files handed over. Folders are not counted.
    EXPECT_EQ(*handed->value, std::optional(3));
    EXPECT_EQ(log.withTag("[upload]"), QStringList{"[upload] enqueueing 3 jobs"});

    // Album inside F, then both discs inside Album, each once.
    std::vector<std::pair<std::string, Json>> made;
    for (const auto& request : folderCreations()) {
        const Json body = Json::parse(request.body.toStdString());
        made.emplace_back(body["name"].get<std::string>(), body["parentId"]);
    }
    const Json folders = model.library("alice")["folders"];
    // Returns an empty string for an unknown name, so a folder that was never created shows up as
    // a mismatch in the comparisons below.
    auto idOf = [&](const std::string& name) {
        for (const auto& f : folders) {
            if (f["name"] == name)
                return f["id"].get<std::string>();
        }
        return std::string();
    };
    const std::string album = idOf("Album");
    // Both discs carry the id the peer gave to Album, which is possible only if Album was finished
    // first. Exactly three requests show that it was not created again for the second file.
    EXPECT_EQ(made, (std::vector<std::pair<std::string, Json>>{{"Album", target}, {"Disc 1", album}, {"Disc 2", album}}));

    ASSERT_TRUE(uploaded(3));
    auto q = [](const std::string& id) { return QString::fromStdString(id); };
    EXPECT_EQ(sentUploads(), (std::vector<SentUpload>{{"Tango.mp3", q(idOf("Disc 1")), QStringLiteral("3")},
                                                      {"b.mp3", q(idOf("Disc 2")), std::nullopt},
                                                      {"c.mp3", q(target), std::nullopt}}));

    // Nothing dropped: nothing created or handed over.
    const auto none = finish(actions.enqueueDroppedFiles({}, target));
    // An empty drop gives 0, not nullopt, which is kept for a drop that failed.
    EXPECT_EQ(*none->value, std::optional(0));
    EXPECT_EQ(uploads.value().total, 3);
}

TEST_F(LibraryImportsTest, AFolderTreeDroppedOnAMembersLibraryLandsThereWhateverIsShownMeanwhile)
{
    model.shareWithRoom("bob", "r1", true);
    room.apply(std::make_shared<const protocol::Room>(protocol::Room(
        {.id = "r1",
         .members = {std::make_shared<const protocol::Member>(protocol::Member({.userId = "alice"})),
                     std::make_shared<const protocol::Member>(protocol::Member({.userId = "bob"}))}})));
    owner.set("bob");
    // The task is kept instead of finished at once, so the test can step in while the folder
    // request is under way.
    QCoro::Task<std::optional<int>> drop = actions.enqueueDroppedFiles({dropped("x.mp3", {"Album"}), dropped("y.mp3", {"Album"})}, std::nullopt);
    // The user goes back to the own library while the folder is being made.
    ASSERT_TRUE(test::pumpUntil([&] { return folderCreations().size() == 1; }));
    // Switches the screen's service back to the own library before the uploads are queued. The
    // drop has to hold on to the owner it started with; otherwise the files would go to Alice with
    // the id of a folder that belongs to Bob.
    owner.set(std::nullopt);
    const auto handed = finish(std::move(drop));
    ASSERT_TRUE(handed->value);
    EXPECT_EQ(*handed->value, std::optional(2));
    ASSERT_TRUE(uploaded(2));
    EXPECT_EQ(model.library("bob")["tracks"].size(), 2u);
    EXPECT_EQ(model.library("bob")["folders"].size(), 1u);
    EXPECT_EQ(model.library("alice")["tracks"].size(), 0u);
    for (const auto& request : peer.requestsTo("POST", "/api/upload"))
        EXPECT_EQ(request.rawQuery, "ownerId=bob&roomId=r1");
}

TEST_F(LibraryImportsTest, AFailedFolderCreationHandsNothingOfTheDropOver)
{
    log::LogCapture log;
    peer.queueAnswer("POST", "/api/folders", PeerHttpAnswer::json(500, R"({"message":"disk full"})"));
    // The first file needs no folder and could have been uploaded, and it comes before the one
    // whose folder fails. It still must not be queued: folders are made before anything is handed
    // over.
    const QList<DroppedFile> files = {dropped("c.mp3"), dropped("a.mp3", {"Album"})};
    const auto handed = finish(actions.enqueueDroppedFiles(files, std::nullopt));
    ASSERT_TRUE(handed->value);
    EXPECT_EQ(*handed->value, std::nullopt);
    EXPECT_EQ(uploads.value().total, 0);
    // The user sees the general server text, not the "disk full" from the answer.
    EXPECT_EQ(notices, QStringList{Text::errorServer()});
    EXPECT_EQ(actions.status().value().error, Text::errorServer());
    const QStringList lines = log.withTag("[upload]");
    // A single line also means that no "enqueueing" line was written.
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines.first().startsWith("[upload] folder pre-creation failed: ")) << lines.first().toStdString();
}

// Between two songs, each file takes the middle of what is left of the gap: from 2 and 4 come 3,
// then 3.5 between 3 and 4, then 3.75. After the last song, the orders go up by 1 instead, and an
// empty list starts at 1. These values are exact in binary, so they can be compared without a
// tolerance.
TEST(PositionalDropSortOrdersTest, FilesLineUpInDropOrderBetweenTheirNeighbours)
{
    const QList<DroppedFile> three = {dropped("a.mp3"), dropped("b.mp3"), dropped("c.mp3")};
    const struct {
        const char* what;
        std::vector<double> shown;
        // Names a gap, not a song: 0 is before the first and the number of songs is after the
        // last. With two songs, 9 therefore acts as 2 and -3 as 0.
        qsizetype index;
        QList<DroppedFile> files;
        // Keyed by the place in the whole drop, including files in folders. In the last row
        // "b.mp3" keeps key 2, though it is only the second file to get an order and so takes 3.5.
        DropSortOrders orders;
    } cases[] = {
        {"between 2 and 4", {2, 4}, 1, three, {{0, 3}, {1, 3.5}, {2, 3.75}}},
        {"after the last song", {2, 4}, 2, three, {{0, 5}, {1, 6}, {2, 7}}},
        {"before the first song", {2, 4}, 0, three, {{0, 1}, {1, 1.5}, {2, 1.75}}},
        {"into an empty list", {}, 0, three, {{0, 1}, {1, 2}, {2, 3}}},
        {"an index past the end is clamped", {2, 4}, 9, three, {{0, 5}, {1, 6}, {2, 7}}},
        {"a negative index is clamped", {2, 4}, -3, three, {{0, 1}, {1, 1.5}, {2, 1.75}}},
        {"files inside dropped folders get none and leave the gap", {2, 4}, 1,
         {dropped("a.mp3"), dropped("x.mp3", {"Album"}, 1), dropped("b.mp3")}, {{0, 3}, {2, 3.5}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PtrList<Track> shown;
        for (double order : c.shown)
            shown.push_back(song("s", order));
        EXPECT_EQ(positionalDropSortOrders(c.files, c.index, shown), c.orders);
    }
}

TEST_F(LibraryImportsTest, FilesDroppedBetweenSongsReachThePeerWithTheirPositions)
{
    // The third file brings its own number 9, so the expected 3.75 shows which of the two was
    // sent.
    const QList<DroppedFile> files = {dropped("a.mp3"), dropped("b.mp3"), dropped("03 - c.mp3", {}, 9)};
    const DropSortOrders orders = positionalDropSortOrders(files, 1, {song("x", 2), song("y", 4)});
    finish(actions.enqueueDroppedFiles(files, std::nullopt, orders));
    ASSERT_TRUE(uploaded(3));
    // The positional order wins over a file's number.
    EXPECT_EQ(sentUploads(), (std::vector<SentUpload>{{"a.mp3", "", "3"}, {"b.mp3", "", "3.5"}, {"03 - c.mp3", "", "3.75"}}));
    EXPECT_TRUE(folderCreations().isEmpty());
}

TEST_F(LibraryImportsTest, PickedFilesGoIntoTheFolderWithoutSortOrders)
{
    const std::string target = model.addFolder("alice", "F");
    // The name is captured by copy, since the queue reads the bytes after this lambda has
    // returned.
    auto picked = [](const QString& name) { return PickedFile{QString(), name, [name] { return bytesOf(test::fakeAudio(name.toUtf8())); }}; };
    // Returns the count directly instead of a task, as picked files go into an existing folder and
    // none has to be created first.
    EXPECT_EQ(actions.queuePickedUploads({picked("a.mp3"), picked("b.mp3")}, target), 2);
    EXPECT_EQ(actions.queuePickedUploads({}, target), 0);
    ASSERT_TRUE(uploaded(2));
    const QString f = QString::fromStdString(target);
    EXPECT_EQ(sentUploads(), (std::vector<SentUpload>{{"a.mp3", f, std::nullopt}, {"b.mp3", f, std::nullopt}}));
    // Handing over picked files leaves the status of the library operations alone; their progress
    // shows in the upload queue.
    EXPECT_TRUE(statuses.empty());
}

} // namespace
} // namespace fc
