// floorcast-devserver as a newcomer runs it, as its own process on a data folder of the test: a new
// user finds the sample library (dance folders whose songs play from the server); what a user made
// (a session, an upload, a playlist, a round, sharing settings) is there again after a restart, and the sample audio
// is not made twice; records stored with values that do not read (and a row that is no JSON) are
// left out with one line each, and the server goes on with the rest; a second server on the same
// folder, and a folder that cannot be made, are refused with a clear message; --help names every
// option.
#include "devserver_process.h"

#include "app/app_context.h"
#include "peer/dev_server.h"
#include "peer/fake_audio.h"
#include "peer/store/sample_library.h"
#include "services/account/account_api.h"
#include "services/plans/plan_apis.h"
#include "task_probe.h"
#include "util/detached_task.h"
#include "util/store/in_memory_secure_store.h"
#include "util/time/clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <set>

namespace fc {
namespace {

using protocol::Json;

// Runs the development server as a process of its own and looks at it from outside: HTTP answers,
// signed-in clients, printed output, exit codes and the files in its data folder. Data is made
// first, by a running server or by a server object in the test; that one lets go of the folder,
// and a new start shows what was kept. The order is strict, since a folder belongs to one server
// at a time. The clients run on real time, so their waits pump the event loop up to this limit.
constexpr int kWaitMs = 15'000;

struct Answer {
    int status = 0;
    QByteArray body;
};

// Like a plain HTTP client without a session; whoever calls it passes the identity in the headers,
// either the development header or a bearer token.
Answer send(const QString& base, const QByteArray& method, const QString& path, const QByteArray& body = {},
            QList<std::pair<QByteArray, QByteArray>> headers = {})
{
    // One manager serves all calls and lives until the test program ends, so connections can be
    // used again between calls.
    static QNetworkAccessManager network;
    QNetworkRequest request(QUrl(base + path));
    for (const auto& [name, value] : headers)
        request.setRawHeader(name, value);
    if (!body.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    QNetworkReply* reply = network.sendCustomRequest(request, method, body);
    test::pumpUntil([&] { return reply->isFinished(); }, kWaitMs);
    // Without an HTTP answer within the wait the attribute is missing and the status reads as 0.
    Answer answer{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll()};
    reply->deleteLater();
    return answer;
}

// A client signed in with the development sign-in.
std::unique_ptr<AppContext> signedIn(const QUrl& server, const QString& name)
{
    // The scheduler follows the real clock, because the server is another process and cannot share
    // a virtual one. The secure store lives in memory, so a client made after a restart finds no
    // session left by the one before.
    auto context = std::make_unique<AppContext>(std::make_unique<SystemScheduler>(), std::make_unique<InMemorySecureStore>());
    // The address has to be set before connect() is started on the next line.
    context->serverUrl().update(server.toString());
    // The task is not awaited; the two waits below watch the client's state instead.
    startDetached(context->connection().connect(Session::dev(name)), QStringLiteral("sign-in"));
    EXPECT_TRUE(test::pumpUntil([&] { return context->connection().value().status() == Status::ready; }, kWaitMs));
    // Being ready does not yet mean that the library has arrived. Callers use library().value()
    // without a check, so it is waited for here.
    EXPECT_TRUE(test::pumpUntil([&] { return context->library().value() != nullptr; }, kWaitMs)) << "no library_state";
    return context;
}

// Groups the songs under the names of their folders and keeps their order. Songs outside of any
// folder are left out, and folders of the same name would share one entry.
std::map<std::string, std::vector<protocol::Ptr<protocol::Track>>> songsByFolder(const protocol::Library& library)
{
    std::map<std::string, std::vector<protocol::Ptr<protocol::Track>>> out;
    for (const auto& folder : library.folders()) {
        // This makes the entry even when no song follows, so an empty folder shows up with 0 songs
        // instead of going unnoticed.
        auto& songs = out[folder->name()];
        for (const auto& song : library.tracks())
            if (song->folderId() == folder->id())
                songs.push_back(song);
    }
    return out;
}

// File name to time of last change. Two equal maps mean that no file was added, removed or written
// again in between; a folder that does not exist gives an empty map.
std::map<QString, QDateTime> blobTimes(const QString& dataFolder)
{
    std::map<QString, QDateTime> out;
    for (const QFileInfo& file : QDir(QDir(dataFolder).filePath(QStringLiteral("blobs"))).entryInfoList(QDir::Files))
        out[file.fileName()] = file.lastModified();
    return out;
}

// Runs in three stages on one folder: the sample library is checked, Ana adds things of her own,
// and after a restart a fresh client looks for all of it. A last step tries a second server while
// the first still runs.
TEST(DevServerProcess, ANewUserFindsTheSampleLibraryAndWhatTheyMadeIsThereAfterARestart)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString data = dir.filePath(QStringLiteral("data"));
    test::DevServerProcess server(data);
    ASSERT_TRUE(server.start()) << server.output().toStdString();
    EXPECT_TRUE(server.output().contains(QStringLiteral("Data folder: ") + QDir::toNativeSeparators(data)))
        << server.output().toStdString();

    auto ana = signedIn(server.wsUrl(), QStringLiteral("Ana"));
    const auto sample = songsByFolder(*ana->library().value());
    std::set<std::string> folders;
    for (const auto& [name, songs] : sample) {
        folders.insert(name);
        SCOPED_TRACE(name);
        // The bounds per folder allow 10 to 15 songs; the later counts of 13 pin the number of
        // samples to twelve.
        EXPECT_GE(songs.size(), 2u);
        EXPECT_LE(songs.size(), 3u);
        for (const auto& song : songs) {
            EXPECT_EQ(song->source(), "upload");
            EXPECT_TRUE(song->detectedBpm().has_value()) << "the tempo is set";
            // A missing length counts as 0 and so fails the lower bound.
            EXPECT_GE(song->durationMs().value_or(0), 60'000);
            EXPECT_LE(song->durationMs().value_or(0), 90'000);
            EXPECT_TRUE(song->artist().has_value());
        }
    }
    // Compared as a whole set, so a folder too many fails just as a missing one does.
    EXPECT_EQ(folders, (std::set<std::string>{"Cha Cha", "Foxtrot", "Quickstep", "Tango", "Waltz"}));
    const std::string waltzSha = sample.at("Waltz").front()->toJson()["blobSha"];
    // Both ends of a byte range are included, so 0-11 asks for 12 bytes: "RIFF", four bytes of
    // size and "WAVE". Status 206 means that the server sent just that part and not the whole
    // file.
    const Answer head = send(server.httpBase(), "GET", QStringLiteral("/api/blobs/") + QString::fromStdString(waltzSha), {},
                             {{"Range", "bytes=0-11"}});
    EXPECT_EQ(head.status, 206);
    EXPECT_TRUE(head.body.startsWith("RIFF") && head.body.endsWith("WAVE")) << "a WAV file the deck plays";

    // What Ana makes: an upload, a playlist with it, a round; and a session of a signed-in user.
    auto library = ana->sessionValues().libraryApi().value();
    const QByteArray upload = test::fakeWav("warm-up", 2'500);
    ASSERT_TRUE(test::finish(library->uploadFile(upload, QStringLiteral("warm-up.wav"), std::nullopt, std::nullopt))->value);
    // Twelve samples and the upload make 13. The upload's own answer does not mean that the
    // client's library has caught up, hence the wait.
    ASSERT_TRUE(test::pumpUntil([&] { return ana->library().value()->tracks().size() == 13; }, kWaitMs));
    // Relies on the newest song being the last in the list. Its id is used for the playlist and is
    // looked up again after the restart.
    const std::string uploadId = ana->library().value()->tracks().back()->id();
    auto playlists = ana->sessionValues().playlistsApi().value();
    auto playlist = test::finish(playlists->createPlaylist(QStringLiteral("Warm-ups")))->value.value();
    ASSERT_TRUE(test::finish(playlists->addItem(QString::fromStdString(playlist->id()), QString::fromStdString(uploadId)))->value);
    auto rounds = ana->sessionValues().roundsApi().value();
    ASSERT_TRUE(test::finish(rounds->createRound(QStringLiteral("Standard")))->value);
    // The client signed in as "Ana" and this header's "ana" are the same user; the settings are
    // read back with the same header below.
    ASSERT_EQ(send(server.httpBase(), "PATCH", QStringLiteral("/api/library/share-settings/default"),
                   R"({"scope":"all","writeDefault":true})", {{"X-Dev-User-Id", "ana"}})
                  .status,
              200);
    // The development header works without any session, so a real sign-in is needed to have a
    // stored session that can outlive the restart.
    const Answer apple = send(server.httpBase(), "POST", QStringLiteral("/api/auth/sign-in"),
                              R"({"provider":"apple","idToken":"apple-identity-token"})");
    ASSERT_EQ(apple.status, 200);
    const QByteArray bearer = "Bearer " + QByteArray::fromStdString(protocol::field::parse(apple.body.toStdString())["sessionToken"]);
    // This client goes before the restart; what the next one shows can then only come from the
    // server.
    ana.reset();

    // Read before the stop, to be compared with the folder once the server is up again.
    const auto madeOnce = blobTimes(data);
    EXPECT_EQ(madeOnce.size(), 13u) << "twelve sample songs and the upload";
    EXPECT_EQ(server.stop(), 0) << server.output().toStdString();

    ASSERT_TRUE(server.start()) << server.output().toStdString();
    // Equal times matter as much as equal names: samples made a second time under the same names
    // would show as newer files.
    EXPECT_EQ(blobTimes(data), madeOnce) << "the sample audio is made once per data folder";
    auto again = signedIn(server.wsUrl(), QStringLiteral("Ana"));
    // A second gift of the sample library would make it ten.
    EXPECT_EQ(again->library().value()->folders().size(), 5u) << "the sample library is given once";
    const auto tracks = again->library().value()->tracks();
    EXPECT_TRUE(std::any_of(tracks.begin(), tracks.end(), [&](const auto& song) { return song->id() == uploadId; }));
    // The playlists may reach the client after its library, so they get a wait of their own.
    ASSERT_TRUE(test::pumpUntil([&] { return again->playlists().list().size() == 1; }, kWaitMs));
    EXPECT_EQ(again->playlists().list().front()->items().size(), 1u);
    // The account export is used to read the rounds back, as it holds everything in one answer.
    const Json exported = protocol::field::parse(test::finish(again->sessionValues().accountApi().value()->exportData())->value->toStdString());
    ASSERT_EQ(exported["rounds"].size(), 1u);
    EXPECT_EQ(exported["rounds"][0]["name"], "Standard");
    // The token is the one issued before the restart; no new sign-in has taken place.
    EXPECT_EQ(send(server.httpBase(), "GET", QStringLiteral("/api/library/share-settings"), {}, {{"Authorization", bearer}}).status, 200)
        << "a signed-in session outlives the restart";
    const Answer sharing = send(server.httpBase(), "GET", QStringLiteral("/api/library/share-settings"), {}, {{"X-Dev-User-Id", "ana"}});
    EXPECT_EQ(protocol::field::parse(sharing.body.toStdString())["default"]["scope"], "all") << "her sharing settings are kept";

    // The folder is this server's while it runs.
    const test::DevServerRun second = test::runDevServer({QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--data"), data});
    // The second run asks for port 0, so a port already taken cannot be the reason for its
    // refusal; only the shared data folder can.
    EXPECT_EQ(second.exitCode, 1);
    EXPECT_TRUE(second.output.contains(QStringLiteral("in use by another development server"))) << second.output.toStdString();
    EXPECT_TRUE(again->connection().value().status() == Status::ready) << "the first one goes on";
}

// Rewrites stored rows of a data folder no server holds: (model, key) -> the new body of the row.
void rewriteRecords(const QString& dataFolder, const std::function<std::map<std::pair<QString, QString>, QByteArray>(
                                                  const std::function<Json(const QString&, const QString&)>&)>& edit)
{
    // Qt keeps connections by name. This one gets its own, so that it does not touch the default
    // connection.
    const QString connection = QStringLiteral("rewrite-records");
    {
        // The inner block is needed: the database object and its queries must be gone before
        // removeDatabase() below, or Qt warns that the connection is still in use.
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        database.setDatabaseName(QDir(dataFolder).filePath(QStringLiteral("records.sqlite")));
        ASSERT_TRUE(database.open());
        // Handed to the caller's edit, so that it can start from the stored record and change only
        // the values it wants to break.
        const auto read = [&](const QString& model, const QString& key) {
            QSqlQuery query(database);
            query.prepare(QStringLiteral("SELECT body FROM records WHERE model = ? AND key = ?"));
            query.addBindValue(model);
            query.addBindValue(key);
            // next() moves to the first row; without it the value below could not be read. A
            // missing record fails here by name.
            EXPECT_TRUE(query.exec() && query.next()) << model.toStdString() << "/" << key.toStdString();
            return protocol::field::parse(query.value(0).toString().toStdString());
        };
        // The edit runs to its end before the first write, so everything it reads is still the
        // untouched state.
        for (const auto& [row, body] : edit(read)) {
            QSqlQuery write(database);
            // Replaces a row that has the same model and key and adds one where there is none, so
            // the edit may also name records that were never stored.
            write.prepare(QStringLiteral("INSERT OR REPLACE INTO records (model, key, body) VALUES (?, ?, ?)"));
            write.addBindValue(row.first);
            write.addBindValue(row.second);
            // The body is written as plain text and is not checked, which is what lets "{not json"
            // into the table.
            write.addBindValue(QString::fromUtf8(body));
            EXPECT_TRUE(write.exec());
        }
    }
    QSqlDatabase::removeDatabase(connection);
}

// A server object in the test writes good records, some are then broken in the database, and a
// server process is started twice on the result. Each broken value has an intact neighbour or a
// default, so the test can tell leaving out one record from losing them all.
TEST(DevServerProcess, RecordsStoredWithBadValuesAreLeftOutOnceAndTheServerGoesOnWithTheRest)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString data = dir.filePath(QStringLiteral("data"));
    std::string roomId;
    {
        // Good records first, made by a server on the folder.
        test::DevServer maker({.port = 0, .dataFolder = data});
        // The server object is opened but never listens, since it is only used to write records.
        // It ends with the block, which frees the folder before the rows are rewritten.
        ASSERT_TRUE(maker.open()) << maker.error().toStdString();
        auto& library = maker.libraries();
        const std::string waltz = library.addFolder("ana", "Waltz");
        const std::string moonRiver = library.addTrack("ana", "Moon River", waltz);
        const std::string playlist = library.addPlaylist("ana", "Mix");
        library.addPlaylistItem("ana", playlist, moonRiver);
        // The same song twice on purpose: one item gets broken and the other has to remain.
        library.addPlaylistItem("ana", playlist, moonRiver);
        roomId = maker.peer().rooms().addRoom("Friday");
    }
    // Then values an older or broken server might have left: the items' position as text (which
    // ended the server whenever its owner connected), a folder named by a number, a song whose sort
    // order is text, a room in a playback mode nobody knows, sharing with a scope of 7, and a row
    // that is no JSON at all.
    rewriteRecords(data, [&](const auto& read) {
        Json anas = read(QStringLiteral("library"), QStringLiteral("user/ana"));
        // Only the first of the two items is changed, so one item must be left in the playlist.
        anas["playlists"][0]["items"][0]["position"] = "abc";
        // The other fields are well formed, so the number in place of the name is the only reason
        // to leave this folder out.
        anas["folders"].push_back(Json{{"id", "f-bad"}, {"userId", "ana"}, {"name", 5}, {"sortOrder", 1.0}, {"createdAt", 1}});
        // A copy of the good song with a new id, so that nothing but the text in "sortOrder" is
        // wrong with it.
        Json badSong = anas["tracks"][0];
        badSong["id"] = "t-bad";
        badSong["sortOrder"] = "first";
        anas["tracks"].push_back(badSong);
        Json room = read(QStringLiteral("rooms"), QStringLiteral("room/") + QString::fromStdString(roomId));
        room["playbackMode"] = "loudly";
        // Each entry replaces a whole row. The sharing record and the rounds are written from
        // scratch, without reading what was there.
        return std::map<std::pair<QString, QString>, QByteArray>{
            {{QStringLiteral("library"), QStringLiteral("user/ana")}, QByteArray::fromStdString(anas.dump())},
            {{QStringLiteral("rooms"), QStringLiteral("room/") + QString::fromStdString(roomId)}, QByteArray::fromStdString(room.dump())},
            {{QStringLiteral("account"), QStringLiteral("sharing")}, R"({"ana":{"scope":7,"writeDefault":"yes","grants":5}})"},
            {{QStringLiteral("plans"), QStringLiteral("rounds")}, "{not json"},
        };
    });

    // Without the samples, the counts below are of Ana's own records alone: one folder and one
    // song.
    test::DevServerProcess server(data, {QStringLiteral("--no-sample-library")});
    // The first start meets the broken rows; the second shows that what the server kept afterwards
    // still reads and that nothing more was lost.
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start == 0 ? "the first start" : "a start after the records were saved again");
        ASSERT_TRUE(server.start()) << server.output().toStdString();
        auto ana = signedIn(server.wsUrl(), QStringLiteral("Ana"));
        ASSERT_TRUE(test::pumpUntil([&] { return ana->playlists().list().size() == 1; }, kWaitMs));
        EXPECT_EQ(ana->playlists().list().front()->items().size(), 1u) << "the item that does not read is left out";
        const auto library = ana->library().value();
        // The folder whose name was a number is gone, and "Waltz" next to it is untouched.
        ASSERT_EQ(library->folders().size(), 1u);
        EXPECT_EQ(library->folders().front()->name(), "Waltz");
        ASSERT_EQ(library->tracks().size(), 1u);
        EXPECT_EQ(library->tracks().front()->title(), "Moon River");
        const Answer sharing = send(server.httpBase(), "GET", QStringLiteral("/api/library/share-settings"), {}, {{"X-Dev-User-Id", "ana"}});
        ASSERT_EQ(sharing.status, 200);
        // A scope of 7 is not guessed at: it falls back to "none", which shares nothing.
        EXPECT_EQ(protocol::field::parse(sharing.body.toStdString())["default"]["scope"], "none");
        ASSERT_TRUE(test::pumpUntil([&] { return ana->roomList().list().size() == 1; }, kWaitMs));
        ana->connection().joinRoom(roomId);
        ASSERT_TRUE(test::pumpUntil([&] { return ana->room().value() != nullptr; }, kWaitMs));
        // The room itself is kept. Only its unknown mode "loudly" is replaced, by play_all.
        EXPECT_EQ(ana->room().value()->playbackMode(), protocol::PlaybackMode::play_all);
        EXPECT_TRUE(ana->connection().value().status() == Status::ready);
        ana.reset();
        const QString output = server.output();
        EXPECT_EQ(server.stop(), 0) << output.toStdString();
        // The messages are looked for after the first start only, since that is the one that reads
        // the broken rows.
        if (start == 0) {
            for (const char* line : {"left out a stored record of ana's playlist", "left out a stored record of ana (folders)",
                                     "left out a stored record of ana (tracks)", "playbackMode", "the stored sharing scope of ana",
                                     "the record plans/rounds", "is damaged and is left out"}) {
                // Exactly once: 0 would mean a record dropped in silence, 2 the same complaint
                // repeated when the record is read again.
                EXPECT_EQ(output.count(QLatin1String(line)), 1) << line << "\n" << output.toStdString();
            }
        }
    }
}

TEST(DevServerProcess, AFolderThatCannotBeMadeIsRefusedAtStart)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A regular file where a folder of the path should be: not even root can make it.
    const QString file = dir.filePath(QStringLiteral("a-file"));
    // Opening for writing creates the file, and the temporary QFile closes it at the end of the
    // statement.
    QFile(file).open(QIODevice::WriteOnly);
    const QString data = file + QStringLiteral("/data");
    const test::DevServerRun run = test::runDevServer({QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--data"), data});
    // The same exit code as for a folder in use; the message is what tells the two apart.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.output.contains(QStringLiteral("cannot make the data folder ") + data)) << run.output.toStdString();
    EXPECT_FALSE(run.output.contains(QStringLiteral("Give the client"))) << "it never listens";
}

// No data folder is given, as the help has to come without one and end with exit code 0.
TEST(DevServerProcess, HelpNamesEveryOption)
{
    const test::DevServerRun run = test::runDevServer({QStringLiteral("--help")});
    EXPECT_EQ(run.exitCode, 0);
    for (const char* option : {"--port", "--data", "--no-sample-library", "--protocol-version", "--help"})
        EXPECT_TRUE(run.output.contains(QLatin1String(option))) << option << "\n" << run.output.toStdString();
}

// The counterpart to the first test: the same kind of new user on an empty data folder, with the
// samples switched off.
TEST(DevServerProcess, WithoutTheSampleLibraryANewUserStartsEmpty)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    test::DevServerProcess server(dir.filePath(QStringLiteral("data")), {QStringLiteral("--no-sample-library")});
    ASSERT_TRUE(server.start()) << server.output().toStdString();
    auto ana = signedIn(server.wsUrl(), QStringLiteral("Ana"));
    // signedIn() has waited for the library to arrive, so an empty list here is the server's
    // answer and not a missing one.
    EXPECT_TRUE(ana->library().value()->folders().empty());
    // The files are checked too: the option also has to keep the sample audio from being made, not
    // just from being given to the user.
    EXPECT_TRUE(QDir(dir.filePath(QStringLiteral("data/blobs"))).isEmpty());
}

} // namespace
} // namespace fc
