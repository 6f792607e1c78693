// Voice commands: the rules from tables (which plans run, the speed and text parameters, the summary,
// running a plan against recorded commands), and the dialog against the test peer with a recorder
// double in virtual time: hold, release, transcript, plan; a release while the microphone starts;
// the 12-s cap; a cancelled pointer; and no recording left behind however the dialog goes.
#include "app/floorcast_app.h"

#include "app/app_context.h"
#include "peer/http/account_routes.h"
#include "peer/http/http_server.h"
#include "peer/http/one_port_front.h"
#include "peer/test_peer.h"
#include "screens/home/home_screen.h"
#include "screens/home/voice/home_voice.h"
#include "test_support.h"
#include "util/store/in_memory_secure_store.h"
#include "util/time/clock.h"
#include "virtual_time.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <qcoro/qcorosignal.h>

#include <gtest/gtest.h>

using namespace fc;
using namespace fc::screens;
using protocol::Json;

namespace {

// Builds the smallest plan that the rules can judge. The defaults make it a direct command without
// parameters, so a row states only the name and the confidence unless it is about something else.
VoicePlan plan(const char* action, double confidence, Json params = Json::object(), const char* type = "direct_command")
{
    VoicePlan p;
    p.actionType = type;
    p.suggestedActionName = std::string(action);
    p.confidence = confidence;
    p.suggestedParameters = std::move(params);
    return p;
}

// Only `playing` varies. Members and queue stay empty, which is why the summary below expects zero
// counts and null for the active track.
protocol::Room room(bool playing)
{
    return protocol::Room({.id = "r1",
                           .joinCode = "ABCDEF",
                           .name = "Floor",
                           .hostUserId = "ana",
                           .masterDeviceId = "d1",
                           .masterConnId = "c1",
                           .createdAt = 0,
                           .members = {},
                           .queue = {},
                           .playbackMode = protocol::PlaybackMode::repeat_all,
                           .playing = playing,
                           .queueDefaults = std::make_shared<const protocol::QueueDefaults>(
                               protocol::QueueDefaults({.fadeStartAtMs = 0, .fadeDurationMs = 0, .defaultSpacerMs = 0}))});
}

// Records the commands; with `sends` false none of them reaches the room.
struct Recorded {
    // In the order of the calls, so a comparison also catches commands that are sent in the wrong
    // order.
    QStringList calls;
    bool sends = true;
    // The returned functions hold `this`: the `Recorded` has to outlive them and must not be moved
    // while they are in use.
    VoicePlanCommands commands()
    {
        // A bool goes into the text as a number, so the tables expect "setPlaying 1" and
        // "setPlaying 0".
        return {.setPlaying = [this](bool on) { return record(QStringLiteral("setPlaying %1").arg(on)); },
                .next = [this] { return record("next"); },
                .prev = [this] { return record("prev"); },
                .addToQueue = [this](const std::string& id) { return record("queue " + QString::fromStdString(id)); },
                .setSpeed = [this](double s) { return record(QStringLiteral("setSpeed %1").arg(s)); },
                .commitSpeed = [this](double s) { return record(QStringLiteral("commitSpeed %1").arg(s)); }};
    }
    // Notes the call even when it is refused. With `sends` false the list therefore shows what was
    // tried, not what got through.
    bool record(const QString& call)
    {
        calls << call;
        return sends;
    }
};

} // namespace

TEST(VoiceRules, OnlyConfidentDirectCommandsTheClientKnowsRunHere)
{
    // The limit is inclusive: 0.55 runs and 0.549 does not. Confidence alone is not enough, as
    // "dance" at 0.9 fails on its name and "play" at 0.9 fails on its action type.
    const struct {
        VoicePlan plan;
        bool executable;
    } cases[] = {
        {plan("play", 0.549), false}, {plan("play", 0.55), true}, {plan("set_speed", 1.0), true},
        {plan("queue_and_play_track", 0.9), true}, {plan("dance", 0.9), false},
        {plan("play", 0.9, Json::object(), "unsupported_intent"), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(voicePlanExecutable(c.plan), c.executable) << *c.plan.suggestedActionName << " " << c.plan.confidence;
    // Kept out of the table, because the loop's message dereferences the action's name.
    VoicePlan nameless = plan("play", 0.9);
    nameless.suggestedActionName.reset();
    EXPECT_FALSE(voicePlanExecutable(nameless));
}

TEST(VoiceRules, TheSpeedParameterReadsNumbersPercentagesAndRefusesTheRest)
{
    // A plain 85 is read as a percentage and gives 0.85, while a plain 2 stays 2.0. Strings may
    // carry a percent sign or spaces. A null "speed" does not end the search: "value" is read
    // next. Words, NaN, infinities and booleans give no speed at all.
    const struct {
        Json params;
        std::optional<double> speed;
    } cases[] = {
        {{{"speed", 1.5}}, 1.5},
        {{{"speed", 85}}, 0.85},
        {{{"percent", "90%"}}, 0.9},
        {{{"multiplier", " 1.1 "}}, 1.1},
        {{{"speed", nullptr}, {"value", 2}}, 2.0},
        {{{"speed", "abc"}}, std::nullopt},
        {{{"speed", "NaN"}}, std::nullopt},
        {{{"speed", "inf"}}, std::nullopt},
        {{{"speed", "-inf%"}}, std::nullopt},
        {{{"speed", true}}, std::nullopt},
        {Json::object(), std::nullopt},
    };
    for (const auto& c : cases) {
        const auto speed = voiceSpeedParam(plan("set_speed", 1, c.params));
        // Both sides must agree on whether there is a speed before either of them is dereferenced.
        ASSERT_EQ(speed.has_value(), c.speed.has_value()) << c.params.dump();
        if (speed) {
            EXPECT_DOUBLE_EQ(*speed, *c.speed) << c.params.dump();
        }
    }
}

TEST(VoiceRules, RunningAPlanGivesTheCommandsOrTheMessage)
{
    // The room is already playing, which is what makes "play_pause" send `setPlaying 0`; "play"
    // still sends `setPlaying 1`.
    const protocol::Room playing = room(true);
    // A blank "trackId" falls through to "id", whose " t9 " is trimmed to "t9"; the number 5 is
    // not taken as an id. Speeds are held between 0.7 and 1.3: a request for 1.5 sends 1.3 and 0.2
    // sends 0.7, in `setSpeed` and `commitSpeed` alike.
    const struct {
        VoicePlan plan;
        QStringList calls;
        // Empty when the plan ran; otherwise the text for the user, and in these rows no command
        // was called.
        std::optional<QString> message;
    } cases[] = {
        {plan("play", 1), {"setPlaying 1"}, {}},
        {plan("play_pause", 1), {"setPlaying 0"}, {}},
        {plan("next_track", 1), {"next"}, {}},
        {plan("previous_track", 1), {"prev"}, {}},
        {plan("queue_track", 1, {{"trackId", "   "}, {"id", " t9 "}}), {"queue t9"}, {}},
        {plan("queue_and_play_track", 1, {{"trackId", "t1"}}), {"queue t1", "setPlaying 1"}, {}},
        {plan("queue_track", 1, {{"trackId", 5}}), {}, QStringLiteral("The plan did not include a track id.")},
        {plan("set_speed", 1, {{"speed", 1.5}}), {"setSpeed 1.3", "commitSpeed 1.3"}, {}},
        {plan("set_speed", 1, {{"percent", "90%"}}), {"setSpeed 0.9", "commitSpeed 0.9"}, {}},
        {plan("set_speed", 1, {{"speed", 0.2}}), {"setSpeed 0.7", "commitSpeed 0.7"}, {}},
        {plan("set_speed", 1, {{"speed", "abc"}}), {}, QStringLiteral("The plan did not include a valid speed.")},
        {plan("set_speed", 1, {{"speed", "NaN"}}), {}, QStringLiteral("The plan did not include a valid speed.")},
        {plan("dance", 1), {}, QStringLiteral("That voice action is not executable yet.")},
    };
    for (const auto& c : cases) {
        // A fresh recorder for each row, so calls do not add up from one plan to the next.
        Recorded recorded;
        EXPECT_EQ(executeVoicePlan(&playing, c.plan, recorded.commands()), c.message) << *c.plan.suggestedActionName;
        EXPECT_EQ(recorded.calls, c.calls) << *c.plan.suggestedActionName;
    }
    Recorded recorded;
    // Without a room even a valid plan stops before its first command.
    EXPECT_EQ(executeVoicePlan(nullptr, plan("play", 1), recorded.commands()),
              QStringLiteral("Join or create a room before running this."));
    EXPECT_TRUE(recorded.calls.isEmpty());

    // Commands that cannot reach the room (a dropped session holding it): the plan did not run, and
    // nothing after the first refused command is tried.
    const struct {
        VoicePlan plan;
        // Only the first half of the plans with two steps appears: a refused "queue t1" is not
        // followed by `setPlaying`, and a refused `setSpeed` is not followed by `commitSpeed`.
        QStringList calls;
    } refused[] = {
        {plan("play", 1), {"setPlaying 1"}},
        {plan("next_track", 1), {"next"}},
        {plan("queue_and_play_track", 1, {{"trackId", "t1"}}), {"queue t1"}},
        {plan("set_speed", 1, {{"speed", 1.1}}), {"setSpeed 1.1"}},
    };
    for (const auto& c : refused) {
        Recorded offline;
        offline.sends = false;
        EXPECT_EQ(executeVoicePlan(&playing, c.plan, offline.commands()),
                  QStringLiteral("Not connected to the room \u2014 the change wasn't saved."))
            << *c.plan.suggestedActionName;
        EXPECT_EQ(offline.calls, c.calls) << *c.plan.suggestedActionName;
    }
}

TEST(VoiceRules, TheSummaryAndThePlanLines)
{
    EXPECT_EQ(voiceAppStateSummary(nullptr).dump(), R"({"inRoom":false})");
    const protocol::Room paused = room(false);
    // The text is compared as a whole, so the order of the keys counts, and it is not
    // alphabetical. Missing values are written as null and not left out.
    EXPECT_EQ(voiceAppStateSummary(&paused).dump(),
              R"({"inRoom":true,"roomId":"r1","roomName":"Floor","memberCount":0,"queueLength":0,"activeItemId":null,)"
              R"("activeTrackTitle":null,"activeTrackArtist":null,"playing":false,"playbackMode":"repeat_all"})");
    EXPECT_EQ(voiceConfidencePercent(0.555), 56);
    // 0.125 gives exactly 12.5, so this pins that a half is rounded up to 13 and not to the even
    // 12.
    EXPECT_EQ(voiceConfidencePercent(0.125), 13);

    VoiceInterpretResponse response;
    response.plan = plan("set_speed", 0.9, {{"speed", 1.1}});
    // The three shapes of a tool's result: success reads "done", a failure reads its error, and a
    // failure without an error leaves nothing after the dash.
    response.toolResults = {{"queue", true, std::nullopt}, {"search", false, std::string("timeout")}, {"x", false, std::nullopt}};
    const VoicePlanLines lines = voicePlanLines(response);
    EXPECT_EQ(lines.action, "direct_command \u00b7 set_speed");
    EXPECT_EQ(lines.parameters, "{\n  \"speed\": 1.1\n}");
    EXPECT_EQ(lines.tools, "queue \u2014 done\nsearch \u2014 timeout\nx \u2014 ");
    // A missing action name becomes "-". Empty parameters and an empty list of tools give no line
    // at all, which is different from an empty line.
    response.plan.suggestedActionName.reset();
    response.plan.suggestedParameters = Json::object();
    response.toolResults.clear();
    const VoicePlanLines bare = voicePlanLines(response);
    EXPECT_EQ(bare.action, "direct_command \u00b7 -");
    EXPECT_EQ(bare.parameters, std::nullopt);
    EXPECT_EQ(bare.tools, std::nullopt);
}

namespace {

// Puts the old size back at the end, so a dialog that is pictured in the middle of a test goes on
// in the window it started in.
void renderVoice(QWidget& widget, const QString& name)
{
    const QSize sizes[] = {{390, 844}, {800, 1000}, {1280, 800}, {1600, 1000}};
    QDir().mkpath(test::outputDir());
    const QSize before = widget.size();
    for (const QSize size : sizes) {
        widget.resize(size);
        QCoreApplication::processEvents();
        widget.grab().save(
            QDir(test::outputDir()).filePath(QString("%1-%2x%3.png").arg(name).arg(size.width()).arg(size.height())));
    }
    widget.resize(before);
    QCoreApplication::processEvents();
}

// Writes a small MPEG-4 header into the file it was given when stopped; a start can be held open.
class FakeRecorder final : public audio::VoiceRecorder {
    Q_OBJECT
public:
    // Has to be set before the press. The start then waits for `proceed`, which keeps the dialog
    // in its "Starting microphone" step for as long as the test wants.
    bool holdStart = false;
    bool recording = false;
    // The file that the dialog asked for last; the test looks at its folder to check the
    // permissions.
    QString path;
    int starts = 0;

    bool mayUse() override { return true; }
    // The path is stored before the possible wait, but `recording` turns true only after it, so a
    // start that is held open does not yet count as recording. `at` is taken by value because it
    // has to survive the suspension.
    QCoro::Task<> start(QString at) override
    {
        ++starts;
        path = at;
        if (holdStart)
            co_await qCoro(this, &FakeRecorder::proceed);
        recording = true;
    }
    // Gives no path when nothing was being recorded, and then writes no file either.
    QCoro::Task<std::optional<QString>> stop() override
    {
        if (!recording)
            co_return std::nullopt;
        recording = false;
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        // Real bytes on disk let the tests check both the upload, which must show "ftyp" at offset
        // 4, and the deletion of the file afterwards.
        file.write(QByteArray::fromHex("0000001c66747970") + "M4A isom");
        co_return path;
    }
    bool isRecording() const override { return recording; }

signals:
    // Emitted by a test to let a held start finish.
    void proceed();
};

// Signs a real root view in against the peer and opens the dialog over it. Two clocks are at work:
// the session runs on the system's time, while the dialog gets `time`, which moves only when a
// test advances it. Each dialog gets a new `FakeRecorder`, and its recordings go below a temporary
// folder that the tests search for leftovers.
class VoiceDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(front.listen());
        context.serverUrl().update(front.wsUrl().toString());
        root = std::make_unique<app::FloorcastApp>(context);
        root->resize(800, 1000);
        root->show();
        QTest::mouseClick(root->findChild<QAbstractButton*>("devModeToggle"), Qt::LeftButton);
        auto* field = root->findChild<QLineEdit*>("displayNameField");
        field->setText(QStringLiteral("Ada"));
        QTest::keyClick(field, Qt::Key_Return);
        // The voice API is null until the sign-in is through. The dialog is given this observable
        // value, so the tests start only once it holds something.
        ASSERT_TRUE(QTest::qWaitFor([&] { return context.sessionValues().voiceApi().value() != nullptr; }, 10000));
    }

    // Starts the dialog's coroutine without waiting for its result, which would come only when the
    // dialog closes. After one round of events the dialog can be found, or null is returned.
    // `recorder` is set by the factory, so the tests use it only after this call.
    AiCommandDialog* open()
    {
        startDetached(showAiCommandDialog(root.get(), inputs), QStringLiteral("test"));
        QCoreApplication::processEvents();
        return root->findChild<AiCommandDialog*>();
    }

    // Runs deferred deletions first, as a closed dialog would otherwise still be found in the
    // tree.
    bool gone()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return root->findChild<AiCommandDialog*>() == nullptr;
    }

    // For labels that are known to exist, as there is no check for null; `shown` is the one to ask
    // about parts that may be missing.
    QString text(const char* name) { return root->findChild<QLabel*>(name)->text(); }
    // True only for a widget that both exists and is visible, so it can be asked before the dialog
    // has built that part.
    bool shown(const char* name) { return root->findChild<QWidget*>(name) && root->findChild<QWidget*>(name)->isVisible(); }
    // Counts from the start of the test, so a test that records several times compares with an
    // earlier count.
    int transcribes() { return int(http.requestsTo("POST", "/api/voice/transcribe").size()); }
    // Any recording file under the root of the dialogs' private folders.
    bool leftoverRecording()
    {
        // Searches the subfolders too, as each dialog makes its own folder below the root. Only
        // files count: an empty folder is not a leftover recording.
        QDirIterator it(recordings.path(), QDir::Files, QDirIterator::Subdirectories);
        return it.hasNext();
    }

    test::TestPeer peer;
    test::PeerHttpServer http;
    test::PeerAccountRoutes routes{http};
    // One address for sockets and HTTP, as the app derives both from the server URL that `SetUp`
    // stores.
    test::OnePortFront front{peer.ws(), http};
    AppContext context{std::make_unique<SystemScheduler>(), std::make_unique<InMemorySecureStore>()};
    std::unique_ptr<app::FloorcastApp> root;
    test::VirtualTime time;
    QTemporaryDir recordings;
    // Not owned: it points to the recorder made last and is good only while the dialog that owns
    // that recorder is open.
    FakeRecorder* recorder = nullptr;
    // Holds references to the context and the clock, and takes the path of the temporary folder,
    // so it has to be declared after all three.
    VoiceDialogInputs inputs{.voiceApi = context.sessionValues().voiceApi(),
                             .room = context.room(),
                             .connection = context.connection(),
                             .player = context.player(),
                             .scheduler = time,
                             .makeRecorder = [this] {
                                 auto made = std::make_unique<FakeRecorder>();
                                 // The plain pointer is taken before ownership passes to the
                                 // dialog.
                                 recorder = made.get();
                                 return made;
                             },
                             .recordingRoot = recordings.path()};
};

} // namespace

TEST_F(VoiceDialogTest, HoldReleaseTranscribeInterpretAndThePlanCard)
{
    // The spaces around the words check the trimming: the transcript field and the request must
    // both hold "play a rumba".
    routes.setTranscript("  play a rumba  ");
    AiCommandDialog* dialog = open();
    ASSERT_NE(dialog, nullptr);
    renderVoice(*root, "voice-dialog-idle");
    auto* talk = root->findChild<HoldToTalkButton*>("voiceHoldToTalk");
    EXPECT_EQ(talk->accessibleName(), "Voice command. Press and hold to talk, or activate to start recording.");
    QTest::mousePress(talk, Qt::LeftButton);
    // The recorder's start is a coroutine, so the press does not put the dialog into its recording
    // state at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->isRecording(); }, 2000));
    EXPECT_EQ(text("voiceStatus"), "Recording\u2026");
    EXPECT_EQ(talk->text(), "Release to send");
    const QFileInfo file(recorder->path);
    // The mask covers the permission bits of the group (0x0070) and of others (0x0007), so zero
    // means that neither can read, write or enter the folder.
    EXPECT_EQ(QFileInfo(file.path()).permissions() & 0x0077, 0) << "the folder is the user's alone";
    renderVoice(*root, "voice-dialog-recording");
    QTest::mouseRelease(talk, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown("voicePlanCard"); }, 5000));
    ASSERT_EQ(transcribes(), 1);
    const auto parts = http.requestsTo("POST", "/api/voice/transcribe").first().parts;
    ASSERT_EQ(parts.size(), 1);
    EXPECT_EQ(parts.first().data.mid(4, 4), "ftyp");
    EXPECT_EQ(root->findChild<QPlainTextEdit*>("voiceTranscript")->toPlainText(), "play a rumba");
    EXPECT_EQ(text("voiceConfidence"), "50% confident");
    EXPECT_FALSE(shown("voiceRunPlan")) << "an echo plan is for information only";
    // Signed in but in no room: the request carries a null room id, "lobby" as the screen and the
    // short summary.
    const auto interpret = http.requestsTo("POST", "/api/voice/interpret").first();
    EXPECT_EQ(interpret.body, R"({"transcript":"play a rumba","roomId":null,"currentScreen":"lobby","appStateSummary":{"inRoom":false}})");
    EXPECT_FALSE(leftoverRecording()) << "sent and deleted";
    renderVoice(*root, "voice-dialog-plan");

    // A confident direct command shows "Run plan"; outside a room it says why and stays open.
    http.queueAnswer("POST", "/api/voice/interpret",
                     test::PeerHttpAnswer::json(200, R"({"configured":true,"plan":{"actionType":"direct_command",)"
                                                     R"("interpretedGoal":"Play","suggestedActionName":"play","confidence":0.55}})"));
    // Sends the text in the transcript field again, without a new recording; the queued answer
    // replaces the echo plan. Its confidence of 0.55 just reaches the limit for running.
    QTest::mouseClick(root->findChild<QPushButton*>("voiceSend"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown("voiceRunPlan"); }, 5000));
    renderVoice(*root, "voice-dialog-runnable");
    QTest::mouseClick(root->findChild<QPushButton*>("voiceRunPlan"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown("voiceError"); }, 2000));
    EXPECT_EQ(text("voiceError"), "Join or create a room before running this.");
    renderVoice(*root, "voice-dialog-error");
    QTest::mouseClick(root->findChild<QPushButton*>("voiceClose"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return gone(); }, 2000));
    // Stricter than `leftoverRecording`: here even an empty folder would count.
    EXPECT_TRUE(QDir(recordings.path()).isEmpty()) << "the private folder went with the dialog";
}

TEST(VoicePlanCardTest, ANewAnswerIsShownInTheWidgetsThatStandAndAnOpenedDetailsStaysOpen)
{
    QWidget host;
    host.resize(480, 600);
    auto* column = new QVBoxLayout(&host);
    auto* card = new VoicePlanCard(&host);
    column->addWidget(card);
    VoiceInterpretResponse bare;
    bare.configured = true;
    bare.plan = plan("play", 0.9);
    bare.plan.interpretedGoal = "Play";
    card->setResponse(bare);
    // `isVisible` is false for every child of a window that is not shown, so the checks below need
    // a shown host.
    host.show();
    QCoreApplication::processEvents();
    auto* toggle = card->findChild<QToolButton*>(QStringLiteral("voicePlanDetails"));
    ASSERT_NE(toggle, nullptr);
    // Opened with the keyboard, so the toggle holds the focus; later answers must not take it
    // away.
    toggle->setFocus();
    QTest::keyClick(toggle, Qt::Key_Space);
    ASSERT_TRUE(card->detailsOpen());
    // The pointers in this list are compared after each answer. A card that rebuilt any part of
    // itself would not match, even if it looked the same.
    const QList<QWidget*> widgets = card->findChildren<QWidget*>();
    const auto label = [&](const char* name) { return card->findChild<QLabel*>(QString::fromLatin1(name)); };
    // Counts only the visible lines, as the card keeps lines that the current answer does not need
    // and hides them.
    const auto shownLines = [&] {
        int count = 0;
        for (QLabel* line : card->findChildren<QLabel*>(QStringLiteral("voicePlanLineText")))
            count += line->isVisible() ? 1 : 0;
        return count;
    };
    EXPECT_EQ(shownLines(), 1) << "the action only";
    EXPECT_FALSE(label("voicePlanReply")->isVisible());
    EXPECT_FALSE(label("voiceSavedForReview")->isVisible());

    VoiceInterpretResponse full = bare;
    full.configured = false;
    full.plan = plan("set_speed", 0.42, {{"speed", 1.1}});
    full.plan.interpretedGoal = "Faster";
    full.plan.userFacingReply = "Speeding up.";
    full.toolResults = {{"queue", true, std::nullopt}};
    // An empty request is enough: "saved for review" depends on its presence and not on its
    // contents.
    full.reviewRequest = VoiceIntentReviewRequest{};
    // Full, bare and full again, so each optional part is seen to appear, to go away and to come
    // back in the same widgets.
    for (const VoiceInterpretResponse* answer : {&full, &bare, &full}) {
        card->setResponse(*answer);
        QCoreApplication::processEvents();
        const bool isFull = answer == &full;
        SCOPED_TRACE(isFull ? "full" : "bare");
        EXPECT_TRUE(card->detailsOpen());
        EXPECT_TRUE(card->findChild<QWidget*>(QStringLiteral("voicePlanDetailLines"))->isVisible());
        EXPECT_EQ(card->findChildren<QWidget*>(), widgets) << "the same widgets stand";
        EXPECT_TRUE(toggle->hasFocus());
        EXPECT_EQ(label("voicePlanGoal")->text(), isFull ? "Faster" : "Play");
        EXPECT_EQ(label("voicePlanReply")->isVisible(), isFull);
        EXPECT_EQ(label("voiceConfidence")->text(), isFull ? "42% confident" : "90% confident");
        EXPECT_EQ(label("voiceSavedForReview")->isVisible(), isFull);
        EXPECT_EQ(label("voicePlanNotConfigured")->isVisible(), isFull);
        // A full answer has the action, its parameters and its tools; a bare one has the action
        // alone.
        EXPECT_EQ(shownLines(), isFull ? 3 : 1);
    }
}

TEST_F(VoiceDialogTest, TheDialogsStepsKeepThePlanCardAndItsOpenedDetails)
{
    AiCommandDialog* dialog = open();
    ASSERT_NE(dialog, nullptr);
    http.queueAnswer("POST", "/api/voice/interpret",
                     test::PeerHttpAnswer::json(200, R"({"configured":true,"plan":{"actionType":"direct_command",)"
                                                     R"("interpretedGoal":"Play","suggestedActionName":"play","confidence":0.9}})"));
    // Typed instead of spoken, so this test never needs the recorder.
    root->findChild<QPlainTextEdit*>("voiceTranscript")->setPlainText(QStringLiteral("play"));
    QTest::mouseClick(root->findChild<QPushButton*>("voiceSend"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown("voiceRunPlan"); }, 5000));
    auto* card = root->findChild<VoicePlanCard*>();
    ASSERT_NE(card, nullptr);
    QTest::mouseClick(card->findChild<QToolButton*>(QStringLiteral("voicePlanDetails")), Qt::LeftButton);
    ASSERT_TRUE(card->detailsOpen());
    // Taken with the details open and compared after the failed run: the card must come through
    // the steps without being rebuilt.
    const QList<QWidget*> widgets = card->findChildren<QWidget*>();
    // Running it outside a room fails: the dialog moves through running to the error and back.
    QTest::mouseClick(root->findChild<QPushButton*>("voiceRunPlan"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown("voiceError"); }, 2000));
    // The same pointer, so the card was kept and not replaced by an equal one.
    EXPECT_EQ(root->findChild<VoicePlanCard*>(), card);
    EXPECT_TRUE(card->detailsOpen());
    EXPECT_EQ(card->findChildren<QWidget*>(), widgets);
    renderVoice(*root, "voice-dialog-details-open");
    // A short window scrolls the dialog to its actions; a phone's shows it whole.
    auto* scroll = root->findChild<QScrollArea*>(QStringLiteral("fittedScroll"));
    ASSERT_NE(scroll, nullptr);
    auto* send = root->findChild<QPushButton*>("voiceSend");
    // The two heights lie on either side of the 600 used below: 480 must give a scroll range and
    // 844 must not.
    for (const QSize size : {QSize(640, 480), QSize(390, 844)}) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString());
        root->resize(size);
        // A layout can post further events while it settles, so a single round may be too early to
        // read the scroll range.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        EXPECT_EQ(scroll->verticalScrollBar()->maximum() > 0, size.height() < 600);
        scroll->ensureWidgetVisible(send, 0, 0);
        // The button's rectangle is moved into the viewport's coordinates and has to fit in whole;
        // a button cut off at the edge fails.
        EXPECT_TRUE(scroll->viewport()->rect().contains(QRect(send->mapTo(scroll->viewport(), QPoint(0, 0)), send->size())));
        root->grab().save(QDir(test::outputDir()).filePath(QStringLiteral("voice-dialog-fit-%1x%2.png").arg(size.width()).arg(size.height())));
    }
    // A new command takes the card away while it is thought about (the answer it showed is gone).
    http.queueAnswer("POST", "/api/voice/interpret", test::PeerHttpAnswer::json(500, R"({"error":"down"})"));
    QTest::mouseClick(root->findChild<QPushButton*>("voiceSend"), Qt::LeftButton);
    // The scripted error brings no new plan, so nothing puts a card back while this waits for the
    // old one to go.
    ASSERT_TRUE(QTest::qWaitFor([&] { return root->findChild<VoicePlanCard*>() == nullptr; }, 2000));
}

TEST_F(VoiceDialogTest, AReleaseWhileStartingIsIgnoredAndTheCapSubmitsAtTwelveSeconds)
{
    open();
    auto* dialog = root->findChild<AiCommandDialog*>();
    auto* talk = root->findChild<HoldToTalkButton*>("voiceHoldToTalk");
    // The recorder exists only since `open`, and the flag has to be set before the press that
    // starts it.
    recorder->holdStart = true;
    QTest::mousePress(talk, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialog->isStarting());
    EXPECT_EQ(text("voiceStatus"), "Starting microphone\u2026");
    QTest::mouseRelease(talk, Qt::LeftButton);
    // The button is already up when the microphone becomes ready, and recording begins all the
    // same.
    emit recorder->proceed();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->isRecording(); }, 2000)) << "the quick release was ignored";
    // Stops 1 ms short of the cap. The next step of 1 ms makes it exactly 12,000 ms, so the pair
    // pins the limit without any real waiting.
    time.advance(std::chrono::milliseconds(11'999));
    // Gives a submission that came too early a chance to run before the count is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(transcribes(), 0);
    time.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return transcribes() == 1; }, 5000)) << "the cap submits";
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown("voicePlanCard"); }, 5000));
    EXPECT_FALSE(leftoverRecording());
}

TEST_F(VoiceDialogTest, NoRecordingIsLeftWhateverEndsIt)
{
    // Presses and waits until the recording runs, then hands back the button, so the caller
    // decides how it ends. Button and dialog are looked up each time, because the test later opens
    // a second dialog.
    const auto record = [&] {
        auto* talk = root->findChild<HoldToTalkButton*>("voiceHoldToTalk");
        QTest::mousePress(talk, Qt::LeftButton);
        (void)QTest::qWaitFor([&] { return root->findChild<AiCommandDialog*>()->isRecording(); }, 2000);
        return talk;
    };
    // A cancelled pointer: deleted, nothing sent.
    open();
    auto* talk = record();
    // Sent straight to the button in place of a release, as when the system takes the pointer
    // away.
    QEvent cancel(QEvent::TouchCancel);
    QCoreApplication::sendEvent(talk, &cancel);
    QCoreApplication::processEvents();
    EXPECT_EQ(transcribes(), 0);
    EXPECT_FALSE(leftoverRecording()) << "the cancelled recording is gone";

    // A failing transcription, a server without voice, an empty transcript: each deletes the file.
    const struct {
        const char* name;
        test::PeerHttpAnswer answer;
        // Null where the wording is not pinned; that row asks only that some error is shown.
        const char* error;
    } failures[] = {
        {"500", test::PeerHttpAnswer::json(500, "{}"), nullptr},
        {"not configured", test::PeerHttpAnswer::json(200, R"({"configured":false})"), "Voice commands aren't set up on this server."},
        {"empty", test::PeerHttpAnswer::json(200, R"({"configured":true,"transcript":"  "})"),
         "I did not catch any speech. Try holding the button longer."},
    };
    for (const auto& failure : failures) {
        http.queueAnswer("POST", "/api/voice/transcribe", failure.answer);
        // The rows share one dialog and one server, so each waits for one more request than there
        // was before it.
        const int before = transcribes();
        QTest::mouseRelease(record(), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return transcribes() == before + 1 && shown("voiceError"); }, 5000)) << failure.name;
        if (failure.error) {
            EXPECT_EQ(text("voiceError"), failure.error) << failure.name;
        }
        EXPECT_FALSE(leftoverRecording()) << failure.name;
    }

    // "Close" and Escape while recording: the dialog's folder goes with it.
    record();
    QTest::mouseClick(root->findChild<QPushButton*>("voiceClose"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return gone(); }, 2000));
    EXPECT_FALSE(leftoverRecording());
    open();
    record();
    // Escape goes to the transcript field and not to the dialog itself, so it must also work while
    // the user is typing.
    QTest::keyClick(root->findChild<QPlainTextEdit*>("voiceTranscript"), Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return gone(); }, 2000));
    EXPECT_FALSE(leftoverRecording());
    // The three failing rows sent one request each; the cancelled, closed and escaped recordings
    // sent none.
    EXPECT_EQ(transcribes(), 3);
}

TEST_F(VoiceDialogTest, TheAppBarActionWaitsForTheProbeHidesOnNoShowsWhenItFailsAndOnlyFromSixHundredPixels)
{
    using namespace std::chrono_literals;
    const auto slow = [](test::PeerHttpAnswer answer) {
        // Keeps the answer back long enough for the hidden state to be seen while the probe is
        // still open.
        answer.delay = 150ms;
        return answer;
    };
    const struct {
        const char* name;
        test::PeerHttpAnswer status;
        bool fixed; // the HTTP client resends once on a dropped connection: answer every request alike
        bool shown;
    } cases[] = {
        {"yes", slow(test::PeerHttpAnswer::json(200, R"({"configured":true})")), false, true},
        {"no", slow(test::PeerHttpAnswer::json(200, R"({"configured":false})")), false, false},
        {"cannot tell", slow(test::PeerHttpAnswer::json(500, "{}")), false, true},
        {"the probe throws", test::PeerHttpAnswer::dropped(), true, true},
    };
    // The app's own probe of the sign-in has had its answer; the scripted ones are for these probes.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !http.requestsTo("GET", "/api/voice/status").isEmpty(); }, 5000));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixed answer stays in place for later requests too; its row is the last one, so no
        // other row meets it.
        if (c.fixed)
            http.setAnswer("GET", "/api/voice/status", c.status);
        else
            http.queueAnswer("GET", "/api/voice/status", c.status);
        QWidget window;
        window.resize(800, 120);
        // The probe begins with this object, so the answer has to be scripted before it is built.
        VoiceCommandAvailability availability(context.sessionValues().voiceApi());
        auto* action = new VoiceCommandAction(availability, context.connection(), context.room(), {}, &window);
        window.show();
        QCoreApplication::processEvents();
        // No value means that the answer is still open, which is a different state from a "no".
        EXPECT_EQ(availability.value(), std::nullopt);
        EXPECT_FALSE(action->isVisible()) << "hidden while the probe runs";
        ASSERT_TRUE(QTest::qWaitFor([&] { return availability.value().has_value(); }, 5000));
        QCoreApplication::processEvents();
        // Only a clear "no" from the server hides the action. An error answer and a dropped
        // connection both count as available.
        EXPECT_EQ(action->isVisible(), c.shown);
        // A hidden action has no width rule to check.
        if (!c.shown)
            continue;
        EXPECT_EQ(action->findChild<QAbstractButton*>("voiceCommandButton")->accessibleName(), "Voice command (beta)");
        // On a phone the profile sheet carries voice commands instead.
        window.resize(390, 120);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !action->isVisible(); }, 2000)) << "hidden under 600 px";
        // The limit is inclusive: exactly 600 px is wide enough.
        window.resize(600, 120);
        EXPECT_TRUE(QTest::qWaitFor([&] { return action->isVisible(); }, 2000)) << "shown again at 600 px";
    }
}

#include "home_voice_test.moc"
