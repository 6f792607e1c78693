// The settings sheets' rules without widgets, from tables: when the length and speed sections keep a
// local value and when the room's value takes over, the readouts and notes, the random pick and
// caveat texts by song kind, the round's lengths with their "varies" test, and the round slider's
// drag-versus-echo rule.
#include "screens/queue/settings/queue_settings_rules.h"

#include "protocol/json_fields.h"

#include <gtest/gtest.h>

namespace queue_settings_rules_test { // a batched build compiles this file with others

using namespace fc;
using namespace fc::screens;
using protocol::Json;

namespace {

// For expected texts with dashes, curly quotes or middle dots, decoded explicitly as UTF-8.
QString q(const char* utf8) { return QString::fromUtf8(utf8); }

// A key is written just for values that are given, so a manual tempo of 0 reaches the parser as 0
// and not as missing. The length of 185'000 ms is what the round totals further down add up.
protocol::Ptr<protocol::Track> trackOf(const std::string& source, std::optional<double> manual = std::nullopt,
                                       std::optional<double> detected = std::nullopt)
{
    Json json = {{"source", source}, {"id", "t1"}, {"userId", "u1"}, {"sortOrder", 1}, {"title", "Song"}, {"durationMs", 185'000}, {"createdAt", 0}};
    if (source == "upload")
        json["blobSha"] = std::string(64, 'a');
    else if (source == "spotify")
        json["spotifyUri"] = "spotify:track:x";
    else if (source == "youtube")
        json["youtubeVideoId"] = "v";
    else if (source == "appleMusic") {
        json["appleMusicSongId"] = "am";
        json["storefront"] = "us";
    }
    if (manual)
        json["manualBpm"] = *manual;
    if (detected)
        json["detectedBpm"] = *detected;
    return protocol::Track::fromJson(json);
}

// One queue entry per row; a row that names just an id is a song outside any round. The tables use
// designated initializers, so the members have to stay in this order.
struct Entry {
    std::string id;
    bool song = true;
    // Entries with the same value belong to one round; unset means the entry was added by itself.
    std::optional<std::string> round = std::nullopt;
    std::optional<std::int64_t> fadeStart = std::nullopt; // a song's own play time
    // Read for breaks and ignored when song is true.
    std::int64_t breakMs = 30'000;
    std::optional<std::string> roundName = std::nullopt;
};

// Builds either a song or a break. Round id, round name and own play time are left out of the JSON
// when unset, so "no value" stays different from 0 or an empty string.
protocol::Ptr<protocol::QueueItem> itemOf(const Entry& e)
{
    Json json = {{"id", e.id}, {"addedByUserId", "u1"}, {"addedAt", 0}, {"kind", e.song ? "track" : "spacer"}};
    if (e.song)
        json["track"] = trackOf("upload")->toJson();
    else
        json["spacer"] = {{"durationMs", e.breakMs}};
    if (e.round)
        json["roundInstanceId"] = *e.round;
    if (e.roundName)
        json["roundName"] = *e.roundName;
    if (e.fadeStart)
        json["fadeStartAtMs"] = *e.fadeStart;
    return std::make_shared<const protocol::QueueItem>(protocol::QueueItem::fromJson(json));
}

// Keeps the order of the table, which matters to the round summary: its first entries decide the
// lengths it shows.
QueueList queueOf(const std::vector<Entry>& entries)
{
    QueueList list;
    for (const Entry& e : entries)
        list.push_back(itemOf(e));
    return list;
}

// The room plays songs for 150'000 ms and fades over 6'000 ms unless a case says otherwise, so
// those two numbers in an expected result mean that the room's value is in use.
FadeOverrideSource source(std::optional<std::int64_t> start, std::optional<std::int64_t> duration, std::int64_t roomStart = 150'000,
                          std::int64_t roomDuration = 6'000)
{
    return {.itemStart = start, .itemDuration = duration, .roomStart = roomStart, .roomDuration = roomDuration};
}

TEST(QueueSettingsRules, TheLengthSectionKeepsItsValuesUntilTheSongsOrTheRoomsValueChanges)
{
    // Opening: the song's own values, else the room's, with a flag per own value.
    FadeOverrideModel own(source(120'000, std::nullopt));
    // The start is the song's own 120 s, the fade falls back to the room's 6 s. One own value is
    // enough for custom().
    EXPECT_EQ(own.start(), 120'000);
    EXPECT_EQ(own.duration(), 6'000);
    EXPECT_TRUE(own.startOverridden());
    EXPECT_FALSE(own.durationOverridden());
    EXPECT_TRUE(own.custom());

    struct Case {
        const char* what;
        FadeOverrideSource first;
        // Runs between opening the model and the next room update. It takes seconds while the
        // model reports milliseconds: dragStart(175) gives 175'000.
        std::function<void(FadeOverrideModel&)> user; // what the user did before the new room
        FadeOverrideSource next;
        std::int64_t start, duration;
        bool startFlag, durationFlag;
    };
    // Start and fade are followed separately, and a local value gives way when its incoming value
    // differs from the one before. A drag to 175 s survives an update that still says 150'000, but
    // a new room default of 100'000 replaces it. In the fade case the new 2'500 is taken over
    // while the dragged 30'000 stays.
    const Case cases[] = {
        {"a song without its own start follows the room's new default", source(std::nullopt, std::nullopt), [](auto&) {},
         source(std::nullopt, std::nullopt, 200'000), 200'000, 6'000, false, false},
        {"a song with its own start keeps it when the default changes", source(90'000, std::nullopt), [](auto&) {},
         source(90'000, std::nullopt, 200'000), 90'000, 6'000, true, false},
        {"a drag not yet sent stays through an unrelated room", source(std::nullopt, std::nullopt),
         [](auto& m) { m.dragStart(175); }, source(std::nullopt, std::nullopt), 175'000, 6'000, true, false},
        {"a drag gives way when the room's start changes", source(std::nullopt, std::nullopt),
         [](auto& m) { m.dragStart(175); }, source(std::nullopt, std::nullopt, 100'000), 100'000, 6'000, false, false},
        {"the echo of a release takes over", source(std::nullopt, std::nullopt), [](auto& m) { m.dragStart(180); },
         source(180'000, std::nullopt), 180'000, 6'000, true, false},
        {"a changed fade leaves a dragged start alone", source(std::nullopt, std::nullopt), [](auto& m) { m.dragStart(30); },
         source(std::nullopt, 2'500), 30'000, 2'500, true, true},
        {"resetting one leaves the other's own value", source(120'000, 2'000), [](auto& m) { m.resetStart(); },
         source(120'000, 2'000), 150'000, 2'000, false, true},
        {"the echo of a reset", source(120'000, 2'000), [](auto& m) { m.resetStart(); }, source(std::nullopt, 2'000), 150'000, 2'000,
         false, true},
        {"a command that did not go out puts the room's value back", source(120'000, std::nullopt),
         [](auto& m) {
             // The start goes to 300'000 and back to the song's 120'000. The song has no fade of
             // its own, so resetting and reverting that one both end at the room's 6'000 with its
             // flag off.
             m.dragStart(300);
             m.revertStart();
             m.resetDuration();
             m.revertDuration();
         },
         source(120'000, std::nullopt), 120'000, 6'000, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FadeOverrideModel model(c.first);
        c.user(model);
        // Comes after the user's action on purpose: the cases are about what an update does to a
        // local value that is already there.
        model.follow(c.next);
        EXPECT_EQ(model.start(), c.start);
        EXPECT_EQ(model.duration(), c.duration);
        EXPECT_EQ(model.startOverridden(), c.startFlag);
        EXPECT_EQ(model.durationOverridden(), c.durationFlag);
        EXPECT_EQ(model.custom(), c.startFlag || c.durationFlag);
    }
}

TEST(QueueSettingsRules, LengthReadoutsAndNotes)
{
    EXPECT_EQ(fadeSecondsText(2.5), QStringLiteral("2.5 s"));
    EXPECT_EQ(fadeSecondsText(0), QStringLiteral("0.0 s"));
    EXPECT_EQ(fadeSecondsText(15), QStringLiteral("15.0 s"));
    // Zero and below both read as off, so a negative fade never shows as a length.
    EXPECT_EQ(fadeOutLabel(0), q("Fade out \u2014 off"));
    EXPECT_EQ(fadeOutLabel(-1), q("Fade out \u2014 off"));
    EXPECT_EQ(fadeOutLabel(500), QStringLiteral("Fade out over"));
    // Rounds to the nearest millisecond. Cutting off would turn 2.4999999 s into 2'499 and make a
    // slider value differ from the one it stands for.
    EXPECT_EQ(secondsToMs(2.4999999), 2'500);
    EXPECT_EQ(secondsToMs(180), 180'000);
    EXPECT_EQ(songLengthNote(false, 150'000, 6'000),
              QStringLiteral("Plays like the rest of the room. Move a slider to give this song its own length."));
    // The note names the room's values, not the song's. The 150'400 ms lose their fraction and
    // read 2:30, while the fade keeps one decimal.
    EXPECT_EQ(songLengthNote(true, 150'400, 6'000), QStringLiteral("This song's own length. The room's: plays for 2:30, then fades over 6.0 s."));
    EXPECT_EQ(songLengthNote(true, 1'000'000, 2'500), QStringLiteral("This song's own length. The room's: plays for 16:40, then fades over 2.5 s."));
}

TEST(QueueSettingsRules, PlayForReadsTheSongsOwnLengthWhenItPlaysInFull)
{
    // The start is shown when there is a fade above 0 and the start lies before the song's end.
    // Otherwise the song plays to its end and its own length is shown: a start of 250'000 or
    // exactly 200'000 in a song of 200'000 reads 3:20. A length that is missing or 0 cannot be
    // shown, so the text becomes "Full songs".
    const struct {
        const char* name;
        std::int64_t startMs, fadeMs;
        std::optional<std::int64_t> songMs;
        const char* text;
    } cases[] = {
        {"fading from the start", 150'000, 6'000, 200'000, "2:30"},
        {"fading, length unknown", 150'000, 6'000, std::nullopt, "2:30"},
        {"fading at 0", 0, 6'000, 200'000, "0:00"},
        {"no fade: plays in full", 0, 0, 200'000, "3:20"},
        {"no fade, a start of its own", 150'000, 0, 200'000, "3:20"},
        {"a start past the song's end", 250'000, 6'000, 200'000, "3:20"},
        {"a start right at the end", 200'000, 6'000, 200'000, "3:20"},
        {"no fade, length unknown", 0, 0, std::nullopt, "Full songs"},
        {"no fade, length 0", 0, -1, 0, "Full songs"},
        {"a long song", 0, 0, 1'000'000, "16:40"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(playForText(c.startMs, c.fadeMs, c.songMs), QString::fromUtf8(c.text)) << c.name;
}

TEST(QueueSettingsRules, TheSpeedBadgeFollowsTheServerAndTheLocalValueOnlyItsChanges)
{
    // No multiplier from the server means natural speed locally and no badge. The two are kept
    // apart: local() follows the finger, custom() the server's last answer.
    SpeedOverrideModel model(std::nullopt);
    EXPECT_DOUBLE_EQ(model.local(), 1.0);
    EXPECT_FALSE(model.custom());
    model.drag(1.12);
    EXPECT_DOUBLE_EQ(model.local(), 1.12);
    EXPECT_FALSE(model.custom()) << "a drag is not the server's answer";
    model.follow(std::nullopt);
    EXPECT_DOUBLE_EQ(model.local(), 1.12) << "an unchanged multiplier keeps the drag";
    // The answer to the drag. The local value is already 1.12, so the badge is all that changes.
    model.follow(1.12);
    EXPECT_TRUE(model.custom());
    EXPECT_DOUBLE_EQ(model.local(), 1.12);
    // The slider goes to 1.0 at once, but the server's last word is still 1.12.
    model.reset();
    EXPECT_DOUBLE_EQ(model.local(), 1.0);
    EXPECT_TRUE(model.custom()) << "the badge waits for the answer";
    // The badge depends on whether a multiplier is present, not on whether it differs from 1.0.
    model.follow(1.0);
    EXPECT_TRUE(model.custom()) << "1.0 was sent, not cleared";
    // Reverting returns to the server's value, which is the 1.0 received just before, and not to
    // the earlier 1.12.
    model.drag(0.8);
    model.revert();
    EXPECT_DOUBLE_EQ(model.local(), 1.0);
    EXPECT_EQ(speedNote(true), QStringLiteral("This song's own speed."));
    EXPECT_EQ(speedNote(false), QStringLiteral("Its natural speed, or the speed its folder's target tempo sets."));
}

TEST(QueueSettingsRules, TheTargetTempoRowNeedsATempoAboveZero)
{
    // Returns the entry by value, because targetTempoOf takes an entry and not a shared pointer.
    const auto song = [](protocol::Ptr<protocol::Track> track) {
        Json json = {{"id", "q1"}, {"addedByUserId", "u1"}, {"addedAt", 0}, {"kind", "track"}, {"track", track->toJson()}};
        return protocol::QueueItem::fromJson(json);
    };
    EXPECT_EQ(targetTempoOf(song(trackOf("upload", std::nullopt, 120.0))), 120.0);
    EXPECT_EQ(targetTempoOf(song(trackOf("upload", 98.0, 120.0))), 98.0);
    EXPECT_EQ(targetTempoOf(song(trackOf("upload"))), std::nullopt);
    // The manual value is picked first and tested against zero afterwards, so a manual 0 hides the
    // detected 120 instead of falling back to it.
    EXPECT_EQ(targetTempoOf(song(trackOf("upload", 0.0, 120.0))), std::nullopt) << "a manual 0 is the tempo, and it is none";
    EXPECT_EQ(targetTempoOf(song(trackOf("youtube", std::nullopt, 0.0))), std::nullopt);
    // Tempo times speed, rounded to a whole number. 121.0 / 120 may not be exact in binary, and
    // rounding still brings back 121; 97 * 0.7 is 67.9 and gives 68, where cutting off would give
    // 67.
    EXPECT_EQ(targetTempoBpm(120, 121.0 / 120), 121);
    EXPECT_EQ(targetTempoBpm(97, 0.7), 68);
}

TEST(QueueSettingsRules, RandomPickAndCaveatTexts)
{
    protocol::QueueRandomSource unlabelled({.kind = protocol::QueueRandomSourceKind::folder, .ownerId = "u1"});
    // The label holds markup characters to show that they come through unchanged. The result is
    // plain text, so a widget showing it must not read it as rich text.
    protocol::QueueRandomSource labelled({.kind = protocol::QueueRandomSourceKind::folder, .ownerId = "u1", .label = "Cha <b>cha</b>"});
    EXPECT_EQ(randomPickText(unlabelled), QStringLiteral("Random pick"));
    EXPECT_EQ(randomPickText(labelled), q("Random pick from \u201cCha <b>cha</b>\u201d"));

    const struct {
        const char* source;
        // No value means that there is no caveat to show, which is different from an empty text.
        // Uploads are the one kind without it.
        std::optional<QString> caveat;
    } kinds[] = {
        {"upload", std::nullopt},
        {"youtube", QStringLiteral("Fades ramp in the YouTube player on the device playing the music.")},
        {"spotify", QStringLiteral("Plays through its YouTube match, so fades ramp in the YouTube player on the device playing the music.")},
        {"appleMusic", QStringLiteral("Plays through its YouTube match, so fades ramp in the YouTube player on the device playing the music.")},
    };
    for (const auto& k : kinds)
        EXPECT_EQ(sourceCaveatOf(*trackOf(k.source)), k.caveat) << k.source;
}

TEST(QueueSettingsRules, TheSongSheetFindsOnlyASongByItsId)
{
    const QueueList queue = queueOf({{.id = "s1"}, {.id = "b1", .song = false}});
    // A room with an empty queue; the entries are added below from their own JSON, so parsing
    // builds the whole room in one go.
    Json json = {{"id", "r"},          {"name", "Floor"},   {"hostUserId", "u1"},   {"masterDeviceId", "d"},
                 {"masterConnId", "c"}, {"createdAt", 0},    {"members", Json::array()}, {"queue", Json::array()},
                 {"playbackMode", "play_all"}, {"playing", false},
                 {"queueDefaults", {{"fadeStartAtMs", 0}, {"fadeDurationMs", 0}, {"defaultSpacerMs", 0}}}};
    for (const auto& item : queue)
        json["queue"].push_back(item->toJson());
    const protocol::Room room = protocol::Room::fromJson(json);
    // Looks up by id and kind together: b1 is in the queue but is a break, so it gives null just
    // like an id that is not there.
    EXPECT_NE(songEntryOf(&room, "s1"), nullptr);
    EXPECT_EQ(songEntryOf(&room, "b1"), nullptr) << "a break has its own sheet";
    EXPECT_EQ(songEntryOf(&room, "gone"), nullptr);
    // A missing room is accepted and gives null, so a caller need not check for it first.
    EXPECT_EQ(songEntryOf(nullptr, "s1"), nullptr);
}

TEST(QueueSettingsRules, TheRoundsLengthsAndWhetherTheyVary)
{
    struct Case {
        const char* what;
        std::vector<Entry> queue;
        std::optional<RoundSettingsSummary> expected;
    };
    const auto r = std::optional<std::string>("r1");
    // Music length and total come from different values: musicMs is the first song's own play
    // time, or 90'000 without one, while totalMs adds full song lengths and breaks, 185'000 * 2 +
    // 30'000 in the first case. A missing play time beside an own 90'000 still varies, though both
    // read 1:30. In the split round, songs and total stop at the foreign entry x, giving 1 song
    // and 205'000 ms, yet the later 10'000 ms break still makes the breaks vary.
    const Case cases[] = {
        {"a first song without its own value reads 1:30",
         {{.id = "a", .round = r, .roundName = "Standard"}, {.id = "b", .song = false, .round = r}, {.id = "c", .round = r}},
         RoundSettingsSummary{.name = "Standard", .songs = 2, .totalMs = 185'000 * 2 + 30'000, .musicMs = 90'000, .breakMs = 30'000}},
        {"mixed play times vary",
         {{.id = "a", .round = r, .fadeStart = 120'000}, {.id = "c", .round = r, .fadeStart = 100'000}},
         RoundSettingsSummary{.name = "Round", .songs = 2, .totalMs = 370'000, .musicMs = 120'000, .musicVaries = true}},
        {"some with and some without a value vary",
         {{.id = "a", .round = r}, {.id = "c", .round = r, .fadeStart = 90'000}},
         RoundSettingsSummary{.name = "Round", .songs = 2, .totalMs = 370'000, .musicMs = 90'000, .musicVaries = true}},
        {"breaks of different lengths vary; entries of other groups are skipped",
         {{.id = "a", .round = r, .fadeStart = 60'000},
          {.id = "b1", .song = false, .round = r, .breakMs = 20'000},
          {.id = "x", .round = "r2"},
          {.id = "b2", .song = false, .round = r, .breakMs = 10'000},
          {.id = "c", .round = r, .fadeStart = 60'000}},
         RoundSettingsSummary{.name = "Round", .songs = 1, .totalMs = 185'000 + 20'000, .musicMs = 60'000, .breakMs = 20'000,
                              .breakVaries = true}},
        {"a round of breaks only has no music length",
         {{.id = "b1", .song = false, .round = r, .breakMs = 0}},
         RoundSettingsSummary{.name = "Round", .songs = 0, .totalMs = 0, .breakMs = 0}},
        {"a round that left the queue", {{.id = "a", .round = "r2"}, {.id = "b"}}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The same id is asked for in all cases. The last queue has no entry with it, which gives
        // no summary at all instead of one full of zeros.
        EXPECT_EQ(roundSettingsOf(queueOf(c.queue), "r1"), c.expected);
    }
    // The entry carries the same empty id, so a plain comparison would match it. The empty id has
    // to be turned away first.
    EXPECT_EQ(roundSettingsOf(queueOf({{.id = "a", .round = ""}}), ""), std::nullopt) << "an empty id is no round";

    // 90'400 ms reads 1:30, the fraction of a second being dropped. One dance takes the singular;
    // 12 and 0 take the plural.
    RoundSettingsSummary one{.songs = 1, .totalMs = 90'400};
    EXPECT_EQ(roundSettingsSubtitle(one), q("1 dance \u00b7 1:30"));
    // 1'805 s is 30 minutes and 5 seconds; the seconds are padded to two digits.
    RoundSettingsSummary many{.songs = 12, .totalMs = 1'805'000};
    EXPECT_EQ(roundSettingsSubtitle(many), q("12 dances \u00b7 30:05"));
    RoundSettingsSummary none{.songs = 0, .totalMs = 0};
    EXPECT_EQ(roundSettingsSubtitle(none), q("0 dances \u00b7 0:00"));
}

TEST(QueueSettingsRules, ARoundSliderTakesTheRoomsValueOnlyWhenItChangedAndNobodyDrags)
{
    // Starts from the default of 90'000 ms, the same length the round summary gives for a first
    // song without its own play time.
    RoundLengthSlider slider(kRoundDefaultMusicMs);
    EXPECT_EQ(slider.local(), 90'000);
    slider.follow(std::nullopt);
    EXPECT_EQ(slider.local(), 90'000) << "no songs: nothing to take";
    slider.follow(150'000);
    EXPECT_EQ(slider.local(), 150'000);
    // The argument says whether the round's lengths differ; the slider adds its own condition,
    // that no drag is going on.
    EXPECT_TRUE(slider.showsVaries(true));

    // Takes seconds and keeps milliseconds, so 60 becomes the 60'000 checked below.
    slider.drag(60);
    EXPECT_TRUE(slider.dragging());
    EXPECT_FALSE(slider.showsVaries(true)) << "while dragged the title drops \"(currently varies)\"";
    slider.follow(200'000);
    EXPECT_EQ(slider.local(), 60'000) << "an echo arriving mid-drag is not applied";

    // The release carries its own value: 120 s wins over the 60 s of the last drag step. It ends
    // the drag and returns the milliseconds to send.
    EXPECT_EQ(slider.release(120), 120'000);
    EXPECT_FALSE(slider.dragging());
    // The same 200'000 was ignored during the drag and was not noted as seen either. If it had
    // been, this call would look unchanged and the slider would stay at 120'000.
    slider.follow(200'000);
    EXPECT_EQ(slider.local(), 200'000) << "a value different from the one last seen moves the slider";
    EXPECT_EQ(slider.release(120), 120'000);
    slider.follow(120'000);
    EXPECT_EQ(slider.local(), 120'000) << "the answer";

    slider.drag(10);
    // Ends the drag as well as setting the value, so later updates from the room are applied
    // again.
    slider.revert(150'000);
    EXPECT_FALSE(slider.dragging());
    EXPECT_EQ(slider.local(), 150'000) << "a command that did not go out: the room's value";
}

} // namespace
} // namespace queue_settings_rules_test
