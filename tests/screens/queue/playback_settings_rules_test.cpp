// The room's playback settings without widgets, from tables: the m:ss text that cuts the seconds,
// each mode's summary, icon and chips, the bar's lines and name, the 15-second song length steps,
// the fade the sheet shows, and the local song length that waits for the room's answer.
#include "screens/queue/settings/playback_settings_rules.h"

#include "protocol/json_fields.h"
#include "protocol/room.h"

#include <gtest/gtest.h>

namespace playback_settings_rules_test { // a batched build compiles this file with others

using namespace fc;
using namespace fc::screens;
using audio::AfterEachSong;
using audio::AtQueueEnd;
using protocol::Json;
using protocol::PlaybackMode;

TEST(PlaybackSettingsRules, FormatMssCutsTheSeconds)
{
    const std::pair<std::int64_t, const char*> cases[] = {
        {90'999, "1:30"}, {5'000, "0:05"}, {600'000, "10:00"}, {0, "0:00"}, {999, "0:00"}, {-5'000, "0:00"}, {3'659'000, "60:59"},
    };
    for (const auto& [ms, text] : cases)
        EXPECT_EQ(formatMSS(ms), QString::fromLatin1(text)) << ms;
}

TEST(PlaybackSettingsRules, EachModeItsSummaryIconAndChips)
{
    struct Case {
        PlaybackMode mode;
        const char* summary;
        char16_t icon;
        AfterEachSong afterEach;
        bool shuffleOn;
        AtQueueEnd atEnd;
        bool continues;
        const char* note; // "" for none
        bool repeatLastEnabled;
    };
    const Case cases[] = {
        {PlaybackMode::play_one, "Stop after each song", 0xE400, AfterEachSong::stop, false, AtQueueEnd::stop, false,
         "Shuffle and the end of the queue apply when songs continue.", false},
        {PlaybackMode::play_all, "Play through, then stop", 0xE05F, AfterEachSong::next, false, AtQueueEnd::stop, true, "", true},
        {PlaybackMode::play_all_repeat_last, "Play through, then repeat the last song", 0xE05F, AfterEachSong::next, false,
         AtQueueEnd::repeatLast, true, "", true},
        {PlaybackMode::repeat_one, "Repeat this song", 0xE041, AfterEachSong::repeatSong, false, AtQueueEnd::stop, false,
         "Shuffle and the end of the queue apply when songs continue.", false},
        {PlaybackMode::repeat_all, "Play through, then start over", 0xE040, AfterEachSong::next, false, AtQueueEnd::startOver, true, "",
         true},
        {PlaybackMode::random, "Shuffle, then stop", 0xE043, AfterEachSong::next, true, AtQueueEnd::stop, true,
         "Repeat last song isn't available with Shuffle.", false},
        {PlaybackMode::repeat_random, "Shuffle, then start over", 0xE9E1, AfterEachSong::next, true, AtQueueEnd::startOver, true,
         "Repeat last song isn't available with Shuffle.", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.summary);
        EXPECT_EQ(modeSummary(c.mode), QString::fromUtf8(c.summary));
        EXPECT_EQ(int(modeIcon(c.mode)), int(c.icon));
        const PlaybackChoiceView view = playbackChoiceView(c.mode);
        EXPECT_EQ(view.choice.afterEach, c.afterEach);
        EXPECT_EQ(view.shuffleOn, c.shuffleOn);
        EXPECT_EQ(view.choice.atEnd, c.atEnd);
        EXPECT_EQ(view.continues, c.continues);
        EXPECT_EQ(view.shuffleEnabled, c.continues);
        EXPECT_EQ(view.note.value_or(QString()), QString::fromUtf8(c.note));
        EXPECT_EQ(view.atEndEnabled(AtQueueEnd::stop), c.continues);
        EXPECT_EQ(view.atEndEnabled(AtQueueEnd::startOver), c.continues);
        EXPECT_EQ(view.atEndEnabled(AtQueueEnd::repeatLast), c.repeatLastEnabled);
    }
}

TEST(PlaybackSettingsRules, BarLinesAndName)
{
    const auto room = [](const char* mode, std::int64_t start, std::int64_t fade, std::int64_t spacer) {
        Json json = {{"id", "r1"}, {"joinCode", "ABC123"}, {"name", "Floor"}, {"hostUserId", "u1"}, {"masterDeviceId", "d1"},
                     {"masterConnId", "c1"}, {"createdAt", 0}, {"members", Json::array()}, {"queue", Json::array()},
                     {"playbackMode", mode}, {"playing", false}, {"revision", 1}, {"incarnation", "i1"},
                     {"queueDefaults", {{"fadeStartAtMs", start}, {"fadeDurationMs", fade}, {"defaultSpacerMs", spacer}}}};
        return protocol::Room::fromJson(json);
    };
    const PlaybackBarText fading = playbackBarText(room("play_all", 90'999, 5'000, 30'000));
    EXPECT_EQ(fading.mode, QStringLiteral("Play through, then stop"));
    EXPECT_EQ(fading.details(), QStringLiteral("Songs play 1:30 \u00b7 New breaks 0:30"));
    EXPECT_EQ(fading.accessibleName(), QStringLiteral("Playback settings: Play through, then stop. Songs play 1:30. New breaks 0:30."));
    EXPECT_EQ(int(fading.icon), int(modeIcon(PlaybackMode::play_all)));
    const PlaybackBarText full = playbackBarText(room("repeat_one", 90'000, 0, 5'000));
    EXPECT_EQ(full.details(), QStringLiteral("Full songs \u00b7 New breaks 0:05"));
}

TEST(PlaybackSettingsRules, SongLengthStepsToTheFifteenSecondGrid)
{
    struct Case {
        double from;
        int direction;
        double to;
    };
    const Case cases[] = {
        {100, -1, 90}, {100, +1, 105}, {90, -1, 75}, {90, +1, 105}, {0, -1, 0}, {600, +1, 600}, {7, -1, 0}, {7, +1, 15},
        {599, +1, 600}, {700, -1, 600}, {0.4, +1, 15},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(stepSongLength(c.from, c.direction), c.to) << c.from << " " << c.direction;
}

TEST(PlaybackSettingsRules, FadeShownClampedToHalfASecondAndFifteen)
{
    EXPECT_DOUBLE_EQ(shownFadeSeconds(std::nullopt, 200), 0.5);
    EXPECT_DOUBLE_EQ(shownFadeSeconds(std::nullopt, 3'000), 3.0);
    EXPECT_DOUBLE_EQ(shownFadeSeconds(std::nullopt, 40'000), 15.0);
    EXPECT_DOUBLE_EQ(shownFadeSeconds(7.5, 3'000), 7.5);
}

// A length dragged to 2:00 stays on screen after the commit, through room updates that leave the
// song length as it was, until the room's song length changes; a drag starts afresh.
TEST(PlaybackSettingsRules, LocalSongLengthWaitsForTheRoom)
{
    SongLengthEdit edit;
    EXPECT_DOUBLE_EQ(edit.shown(90'000), 90.0);
    EXPECT_FALSE(edit.commit(90'000)); // nothing to send without a local value

    edit.drag(120);
    const auto sent = edit.commit(90'000);
    ASSERT_TRUE(sent);
    EXPECT_EQ(*sent, 120'000);
    EXPECT_EQ(edit.base(), 90'000);
    edit.observeRoom(90'000); // another update, the length unchanged
    EXPECT_DOUBLE_EQ(edit.shown(90'000), 120.0);
    edit.observeRoom(120'000); // the answer
    EXPECT_FALSE(edit.local());
    EXPECT_DOUBLE_EQ(edit.shown(120'000), 120.0);

    // Steps count from the shown value and send nothing until the commit.
    edit.step(-1, 120'000);
    edit.step(-1, 120'000);
    EXPECT_DOUBLE_EQ(edit.shown(120'000), 90.0);
    EXPECT_FALSE(edit.base());
    EXPECT_EQ(edit.commit(120'000), 90'000);

    // A commit that could not be sent shows the room's value again.
    edit.drag(30);
    ASSERT_TRUE(edit.commit(120'000));
    edit.abandon();
    EXPECT_DOUBLE_EQ(edit.shown(120'000), 120.0);

    // Dragging drops the commit base: a room change during the drag does not take the value away.
    edit.drag(200);
    edit.observeRoom(150'000);
    EXPECT_DOUBLE_EQ(edit.shown(150'000), 200.0);
}
} // namespace playback_settings_rules_test
