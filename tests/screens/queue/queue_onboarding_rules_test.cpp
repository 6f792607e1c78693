// The first-steps rules from tables: the ladder's phase over sign-ins, whether it shows for each
// phase and library, what stands in the queue area and in the guidance slot, each rung's done,
// current, description and action, and when the empty queue carries the join poster.
#include "screens/queue/queue_onboarding_rules.h"

#include "l10n/app_localizations.h"

#include <gtest/gtest.h>

namespace queue_onboarding_rules_test { // a batched build compiles this file with others

using namespace fc;
using namespace fc::screens;
using Text = l10n::AppLocalizations;

namespace {

// Builds a loaded library for one user, with ids and sort orders taken from the loop index so that
// no two entries collide. libraryWith(0, 0) still returns a non-null pointer, and the rules treat
// that loaded but empty library differently from a null one.
protocol::Ptr<protocol::Library> libraryWith(int tracks, int folders)
{
    protocol::PtrList<protocol::Track> songs;
    for (int i = 0; i < tracks; ++i)
        songs.push_back(std::make_shared<const protocol::UploadTrack>(protocol::UploadTrack::Fields{
            .id = "t" + std::to_string(i), .userId = "ana", .sortOrder = double(i), .blobSha = "0", .title = "Song"}));
    protocol::PtrList<protocol::Folder> dirs;
    for (int i = 0; i < folders; ++i)
        dirs.push_back(std::make_shared<const protocol::Folder>(
            protocol::Folder::Fields{.id = "f" + std::to_string(i), .userId = "ana", .name = "Waltz", .sortOrder = double(i)}));
    return std::make_shared<const protocol::Library>(protocol::Library::Fields{.userId = "ana", .folders = dirs, .tracks = songs});
}

// The id doubles as the display name. Two calls with the same id build separate User objects with
// equal ids, so a test can replace the user object without changing who is signed in.
ConnectionState signedIn(const std::string& id)
{
    return ConnectionState(ConnectionState::Fields{
        .status = Status::ready,
        .user = std::make_shared<const protocol::User>(protocol::User::Fields{.id = id, .displayName = id})});
}

} // namespace

TEST(LadderPhase, StartsIdleRunsOnceAndComesBackForEveryNewUser)
{
    // The notifier takes the holder by reference, so the holder is declared first and is destroyed
    // last.
    SettableHolder<ConnectionState> connection{ConnectionState()};
    LadderPhaseNotifier phase(connection);
    EXPECT_EQ(phase.value(), LadderPhase::idle);
    // Finishing works straight from idle; it does not need a start first.
    phase.finish();
    EXPECT_EQ(phase.value(), LadderPhase::done);
    phase.start();
    EXPECT_EQ(phase.value(), LadderPhase::done) << "start only leaves idle";

    connection.set(signedIn("ana"));
    EXPECT_EQ(phase.value(), LadderPhase::idle) << "signing in is a new user id";
    phase.start();
    // The second start meets an active phase and must leave it alone.
    phase.start();
    EXPECT_EQ(phase.value(), LadderPhase::active);
    // Other changes of the connection (a reconnect, a new error) keep the phase.
    connection.set(signedIn("ana").copyWith({.status = Status::connecting}));
    EXPECT_EQ(phase.value(), LadderPhase::active);

    // The phase is moved to done before each change of user, because an idle phase that stays idle
    // would prove nothing about the reset.
    phase.finish();
    connection.set(signedIn("bea"));
    EXPECT_EQ(phase.value(), LadderPhase::idle);
    phase.finish();
    connection.set(ConnectionState());
    EXPECT_EQ(phase.value(), LadderPhase::idle) << "signing out";
    phase.finish();
    // This is the same id that was signed in before the sign-out. It still resets the phase, since
    // the state without a user in between counts as a change of its own.
    connection.set(signedIn("bea"));
    EXPECT_EQ(phase.value(), LadderPhase::idle) << "and in again";
}

TEST(LadderPhase, WhetherTheLadderShowsAndWhatTheQueueAreaHolds)
{
    // The null pointer stands for a library that has not loaded yet.
    const protocol::Ptr<protocol::Library> none;
    const auto empty = libraryWith(0, 0);
    const auto songs = libraryWith(1, 0);
    const auto folders = libraryWith(0, 1);
    // The rows hold raw pointers into the shared pointers above, which must therefore outlive the
    // table.
    struct Case {
        LadderPhase phase;
        const protocol::Library* library;
        bool shows;
    } cases[] = {
        {LadderPhase::idle, none.get(), false}, // still loading: the empty queue
        {LadderPhase::idle, empty.get(), true},
        {LadderPhase::idle, songs.get(), false},
        {LadderPhase::idle, folders.get(), false}, // a folder counts as music
        {LadderPhase::active, songs.get(), true},
        {LadderPhase::active, none.get(), true},
        {LadderPhase::done, empty.get(), false},
    };
    for (const Case& c : cases) {
        // In the failure message 99 marks the null library, which has no track count to print.
        EXPECT_EQ(ladderShows(c.phase, c.library), c.shows) << int(c.phase) << " " << (c.library ? c.library->tracks().size() : 99);
        // The expected value from the row is passed on, not the result of ladderShows, so a
        // mistake in one rule does not show up as a failure of the other. With the first argument
        // true the list wins whether or not the ladder would show.
        EXPECT_EQ(queueAreaContent(false, c.shows), c.shows ? QueueAreaContent::ladder : QueueAreaContent::emptyQueue);
        EXPECT_EQ(queueAreaContent(true, c.shows), QueueAreaContent::list);
    }
    EXPECT_FALSE(libraryHasMusic(nullptr));
    EXPECT_TRUE(libraryHasMusic(songs.get()));

    // Above a non-empty queue: the card only while active; the tip otherwise, unless dismissed or
    // with a mouse.
    EXPECT_EQ(guidanceContent(LadderPhase::active, true, true), GuidanceContent::ladderCard);
    // The check above sets both flags and still gets the card, so the active phase outranks
    // dismissal and mouse. From here on the phase is idle or done and the flags decide.
    EXPECT_EQ(guidanceContent(LadderPhase::idle, false, false), GuidanceContent::gestureTip);
    EXPECT_EQ(guidanceContent(LadderPhase::done, false, false), GuidanceContent::gestureTip);
    // Dismissal alone hides the tip here, and the mouse alone hides it in the next check.
    EXPECT_EQ(guidanceContent(LadderPhase::done, true, false), GuidanceContent::nothing);
    EXPECT_EQ(guidanceContent(LadderPhase::idle, false, true), GuidanceContent::nothing);
}

TEST(LadderPlan, EachRungFollowsTheLibraryTheQueueAndTheUploads)
{
    using Action = LadderStep::Action;
    // The arrays are indexed from 0 while steps are numbered from 1, and inputs a row leaves out
    // keep their defaults. Across the rows exactly one step is current, the first one not done.
    // The full form describes each step still to do, while the card describes only the current
    // one: "empty" expects three descriptions and "empty card" only the first. Playing without a
    // queued song does not complete step 3.
    struct Case {
        const char* name;
        LadderInputs in;
        std::array<bool, 3> done, current;
        std::array<Action, 3> actions;
        std::array<bool, 3> described;
    } cases[] = {
        {"empty", {}, {false, false, false}, {true, false, false}, {Action::upload, Action::none, Action::none}, {true, true, true}},
        {"empty card", {.asCard = true}, {false, false, false}, {true, false, false}, {Action::upload, Action::none, Action::none},
         {true, false, false}},
        {"uploading", {.uploadsRemaining = 3}, {false, false, false}, {true, false, false},
         {Action::uploading, Action::none, Action::none}, {true, true, true}},
        {"music", {.hasMusic = true}, {true, false, false}, {false, true, false}, {Action::none, Action::openMusic, Action::none},
         {false, true, true}},
        {"queued without music", {.queued = true, .asCard = true}, {false, true, false}, {true, false, false},
         {Action::upload, Action::none, Action::none}, {true, false, false}},
        {"queued", {.hasMusic = true, .queued = true, .asCard = true}, {true, true, false}, {false, false, true},
         {Action::none, Action::none, Action::none}, {false, false, true}},
        {"playing without a queue", {.hasMusic = true, .playing = true}, {true, false, false}, {false, true, false},
         {Action::none, Action::openMusic, Action::none}, {false, true, true}},
    };
    for (const Case& c : cases) {
        const LadderPlan plan = planLadder(c.in);
        // A fatal failure here ends the whole table, not just this row.
        ASSERT_FALSE(plan.finishes) << c.name;
        for (int i = 0; i < 3; ++i) {
            const LadderStep& step = plan.steps[std::size_t(i)];
            EXPECT_EQ(step.number, i + 1);
            EXPECT_EQ(step.done, c.done[std::size_t(i)]) << c.name << " step " << i + 1;
            EXPECT_EQ(step.current, c.current[std::size_t(i)]) << c.name << " step " << i + 1;
            EXPECT_EQ(step.action, c.actions[std::size_t(i)]) << c.name << " step " << i + 1;
            EXPECT_EQ(step.description.has_value(), c.described[std::size_t(i)]) << c.name << " step " << i + 1;
            EXPECT_EQ(step.last, i == 2);
        }
    }

    // Default inputs mean the full form with nothing done, the one case where all three
    // descriptions are present to compare.
    const LadderPlan full = planLadder({});
    EXPECT_EQ(full.steps[0].title, QStringLiteral("Add your music"));
    EXPECT_EQ(full.steps[0].description, QStringLiteral("Upload songs to your library, or paste a Spotify or YouTube link in Music."));
    EXPECT_EQ(full.steps[1].title, QStringLiteral("Put a song in the queue"));
    EXPECT_EQ(full.steps[1].description, QStringLiteral("Tap any song in Music to add it here."));
    EXPECT_EQ(full.steps[2].title, QStringLiteral("Press play"));
    EXPECT_EQ(full.steps[2].description,
              QStringLiteral("This device becomes the one that plays audio. Others can join the room and drive it from their phones."));

    // The count picks the plural, so 3 gives "songs" and 1 gives "song". The text ends in the
    // single ellipsis character, not three dots.
    EXPECT_EQ(planLadder({.uploadsRemaining = 3}).steps[0].progressText, QStringLiteral("Uploading 3 songs\u2026"));
    EXPECT_EQ(planLadder({.uploadsRemaining = 1}).steps[0].progressText, QStringLiteral("Uploading 1 song\u2026"));
    // The last error stands above the button only while nothing uploads.
    EXPECT_EQ(planLadder({.uploadError = QStringLiteral("Upload failed")}).steps[0].errorText, QStringLiteral("Upload failed"));
    EXPECT_EQ(planLadder({.uploadsRemaining = 1, .uploadError = QStringLiteral("Upload failed")}).steps[0].errorText, std::nullopt);
    // Music completes step 1, so an old upload error has no place there any more.
    EXPECT_EQ(planLadder({.hasMusic = true, .uploadError = QStringLiteral("Upload failed")}).steps[0].errorText, std::nullopt);
    // An empty string counts as no error, so no blank line is reserved for it.
    EXPECT_EQ(planLadder({.uploadError = QString()}).steps[0].errorText, std::nullopt);

    // Queued and playing: nothing shows, and the ladder finishes.
    EXPECT_TRUE(planLadder({.hasMusic = true, .queued = true, .playing = true}).finishes);
    // Music is not required to finish: a queued song and a playing room are enough, in the card
    // form too.
    EXPECT_TRUE(planLadder({.queued = true, .playing = true, .asCard = true}).finishes);
}

TEST(LadderPlan, TheJoinPosterNeedsALargeWindowAndHeight)
{
    using ui::WindowClass;
    // A height of 900 is ample, so in these two checks the window class alone rules the poster
    // out.
    EXPECT_FALSE(emptyQueueShowsJoinPoster(WindowClass::phone, 900));
    EXPECT_FALSE(emptyQueueShowsJoinPoster(WindowClass::medium, 900));
    // The limit of 560 is inclusive, and the height is compared unrounded: 559.5 would round up to
    // 560 but is still refused.
    EXPECT_TRUE(emptyQueueShowsJoinPoster(WindowClass::expanded, 560));
    EXPECT_FALSE(emptyQueueShowsJoinPoster(WindowClass::expanded, 559.5));
    EXPECT_TRUE(emptyQueueShowsJoinPoster(WindowClass::studio, 700));
    // The widest class gets no exemption from the height limit.
    EXPECT_FALSE(emptyQueueShowsJoinPoster(WindowClass::studio, 400));
}
} // namespace queue_onboarding_rules_test
