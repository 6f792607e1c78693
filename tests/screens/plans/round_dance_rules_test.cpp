// A round's dances without widgets: the dance settings sheet's reducer over its actions (the bodies
// it sends and what it tells the row), its opening state and texts, the row's summary pieces and its
// local values, the song source's words and picker choice, the round's pills, and the play-time and
// default-break sheets' opening states and Save bodies.
#include "protocol/json_fields.h"
#include "screens/plans/rounds_controls.h"
#include "screens/plans/rounds_dialogs.h"
#include "screens/plans/rounds_slot_card.h"

#include <gtest/gtest.h>

#include <memory>

namespace round_dance_rules_test { // a batched build compiles this file with others

using namespace fc;
using namespace fc::protocol;
using namespace fc::screens;

namespace {

using Id = std::optional<std::string>;
using Ms = std::optional<std::int64_t>;

// A null folderId puts the song in no folder. A null artist and an empty one are different values
// here, and the tests use both.
Ptr<Track> upload(const std::string& id, Id folderId, const std::string& title, Id artist = std::nullopt)
{
    return std::make_shared<const UploadTrack>(
        UploadTrack::Fields{.id = id, .userId = "u", .folderId = folderId, .blobSha = "0", .title = title, .artist = artist});
}
// A streaming song, which the song counts leave out and which is the one kind of source here
// described with a visual.
Ptr<Track> spotify(const std::string& id, const std::string& title)
{
    return std::make_shared<const SpotifyTrack>(SpotifyTrack::Fields{.id = id, .userId = "u", .spotifyUri = "spotify:track:sp", .title = title, .artist = "Band"});
}
Ptr<Folder> folder(const std::string& id, const std::string& name, Id parentId = std::nullopt)
{
    return std::make_shared<const Folder>(Folder::Fields{.id = id, .userId = "u", .parentId = parentId, .name = name});
}
// Makes a playlist whose items carry their own tracks, "p0", "p1" and so on. These are not in
// library(), so a text such as "1 song" has to come from the playlist's items.
Ptr<Playlist> playlist(const std::string& id, const std::string& name, int songs)
{
    PtrList<PlaylistItem> items;
    for (int i = 0; i < songs; ++i)
        items.push_back(std::make_shared<const PlaylistItem>(
            PlaylistItem::Fields{.id = id + std::to_string(i), .playlistId = id, .track = upload("p" + std::to_string(i), std::nullopt, "P")}));
    return std::make_shared<const Playlist>(Playlist::Fields{.id = id, .userId = "u", .name = name, .items = std::move(items)});
}

// A source holds an id alone and nothing looks it up here, so an id that library() lacks, such as
// "gone", plays the part of a deleted song, folder or playlist.
Ptr<RoundSlotSource> songSource(const std::string& id)
{
    return std::make_shared<const RoundSlotSourceTrack>(RoundSlotSourceTrack::Fields{.trackId = id});
}
// A null id is a valid source: the sheet describes it as the whole library, and the row as a dance
// without a folder.
Ptr<RoundSlotSource> folderSource(Id id)
{
    return std::make_shared<const RoundSlotSourceFolder>(RoundSlotSourceFolder::Fields{.folderId = id});
}
Ptr<RoundSlotSource> playlistSource(const std::string& id)
{
    return std::make_shared<const RoundSlotSourcePlaylist>(RoundSlotSourcePlaylist::Fields{.playlistId = id});
}

// The values of a dance that the tests vary. Cases name only the fields they change, in the order
// declared here, as designated initializers require, so moving a field breaks those that name
// several.
struct DanceSpec {
    std::string label = "Waltz";
    Ptr<RoundSlotSource> source = folderSource(std::nullopt);
    // Null means the dance has no play time of its own and the round's applies.
    Ms durationMs{};
    // 0 means no break of its own, so the round's default break applies if there is one.
    std::int64_t breakAfterMs = 0;
    // Null inherits the fade, while 0 is a value of its own that means the full song is played.
    Ms fadeDurationMs{};
    std::optional<double> targetBpm{};
};
// The ids are fixed, so two calls with different specs give the same dance before and after a
// change, as the SlotRowLocals test needs.
RoundSlot dance(DanceSpec spec)
{
    return RoundSlot({.id = "s1", .templateId = "r1", .label = spec.label, .durationMs = spec.durationMs, .breakAfterMs = spec.breakAfterMs,
                      .fadeDurationMs = spec.fadeDurationMs, .targetBpm = spec.targetBpm, .source = spec.source});
}
RoundTemplate bareRound() { return RoundTemplate({.id = "r1", .userId = "u", .name = "Standard"}); }
// Reads a round through fromJson, so a case can leave a key out or set it to 0 and have the two
// told apart, as with "{}" and a fadeDurationMs of 0.
RoundTemplate roundFrom(const char* json)
{
    Json body = field::parse(json);
    // These keys are written after parsing and would replace any of the same name in the case's
    // JSON; cases give only play time, fade and break keys.
    body["id"] = "r1";
    body["userId"] = "u";
    body["name"] = "Standard";
    body["sortOrder"] = 1.0;
    // The slot list stays empty because the functions under test take the dance as a separate
    // argument.
    body["slots"] = Json::array();
    body["createdAt"] = 1;
    body["updatedAt"] = 1;
    return RoundTemplate::fromJson(body);
}

// The library: "Standard Waltz" (12 uploads, two of them one level down, and a video), a folder
// named "waltz " (3), an empty "Rumba", two songs in no folder.
std::shared_ptr<const Library> library()
{
    PtrList<Track> tracks;
    // The order matters: ten songs here, two in "inner" and three in "lower" put "moon" at index
    // 15, where the SaveBodiesByCase test reads it.
    for (int i = 0; i < 10; ++i)
        tracks.push_back(upload("sw" + std::to_string(i), "std", "Song " + std::to_string(i)));
    // "inner" is a child of "std", so these two bring the count for "Standard Waltz" from 10 to
    // 12.
    tracks.push_back(upload("in1", "inner", "Inner 1"));
    tracks.push_back(upload("in2", "inner", "Inner 2"));
    // The folder's name, "waltz " with a small letter and a trailing space, has to match the label
    // " Waltz" in the summary test, where the row then shows the count without the name.
    for (int i = 0; i < 3; ++i)
        tracks.push_back(upload("w" + std::to_string(i), "lower", "Lower " + std::to_string(i)));
    tracks.push_back(upload("moon", std::nullopt, "Moon River", "Andy"));
    // The empty artist must read like a missing one: the description falls back to "Always this
    // song".
    tracks.push_back(upload("bare", std::nullopt, "No Artist", std::string()));
    // Not an upload, so the whole library counts 17 songs (10 + 2 + 3 + 2) out of 18 tracks.
    tracks.push_back(spotify("spot", "Streamed"));
    return std::make_shared<const Library>(Library::Fields{
        .userId = "u",
        .folders = {folder("std", "Standard Waltz"), folder("inner", "Slow ones", "std"), folder("lower", "waltz "), folder("rumba", "Rumba")},
        .tracks = std::move(tracks)});
}

// Turns a request into its exact JSON text, so the tests also fix the key order and the difference
// between a null and an absent key. "none" stands for no request at all, which is not the same as
// an empty body.
std::string body(const std::optional<RoundSlotChanges>& changes) { return changes ? field::dump(changes->toJson()) : "none"; }
std::string body(const RoundChanges& changes) { return field::dump(changes.toJson()); }

} // namespace

// Runs the reducer as a plain function from round, state and action to a new state, a body to send
// and a report for the row. Values in the actions are seconds, those sent and reported are
// milliseconds: PlayFor{95} reports 95'000. A slider's flag marks the end of a move. While it
// moves, play time and break are reported but not sent; at the end they are sent and not reported
// again. A fade is sent at the end and never reported.
TEST(SlotSettingsReducer, EachActionChangesTheSheetTellsTheRowAndSendsItsKeys)
{
    using namespace slotAction;
    const RoundTemplate round = bareRound();
    // Neither the round nor the dance sets anything, so the 90 s, 5 s and 120 BPM in the cases are
    // the reducer's own starting values.
    const RoundSlot slot = dance({});
    const struct {
        const char* name;
        std::vector<SlotSettingsAction> before; // brought to the state the last action starts from
        SlotSettingsAction action;
        // "none" when the action must not cause a request.
        std::string sent;
        // Play time first, then break. A null report means the row is told nothing, whereas a
        // report with a null play time tells it that the dance has no override.
        std::optional<SlotRowReport> report;
    } cases[] = {
        {"custom play time on", {}, CustomPlayTime{true}, R"({"durationMs":90000,"fadeDurationMs":5000})", SlotRowReport{90'000, 0}},
        {"custom play time off", {CustomPlayTime{true}}, CustomPlayTime{false}, R"({"durationMs":null,"fadeDurationMs":null})",
         SlotRowReport{std::nullopt, 0}},
        {"Full song", {CustomPlayTime{true}}, FadeModeChosen{SlotFadeMode::fullSong}, R"({"durationMs":null,"fadeDurationMs":0})",
         SlotRowReport{std::nullopt, 0}},
        {"Fade out again seeds 5 s in a round without fade", {CustomPlayTime{true}, FadeModeChosen{SlotFadeMode::fullSong}},
         FadeModeChosen{SlotFadeMode::timed}, R"({"durationMs":90000,"fadeDurationMs":5000})", SlotRowReport{90'000, 0}},
        {"the selected segment again", {CustomPlayTime{true}}, FadeModeChosen{SlotFadeMode::timed}, "none", std::nullopt},
        {"Play for moves: told, not sent", {CustomPlayTime{true}}, PlayFor{95}, "none", SlotRowReport{95'000, 0}},
        {"Play for ends: sent, halves away from zero", {CustomPlayTime{true}}, PlayFor{19.9375, true}, R"({"durationMs":19938})",
         std::nullopt},
        {"Fade moves: neither", {CustomPlayTime{true}}, FadeDuration{7.5}, "none", std::nullopt},
        {"Fade ends", {CustomPlayTime{true}}, FadeDuration{7.5, true}, R"({"fadeDurationMs":7500})", std::nullopt},
        {"Break after moves, play time inherited", {}, BreakAfter{20}, "none", SlotRowReport{std::nullopt, 20'000}},
        {"Break after ends", {}, BreakAfter{20, true}, R"({"breakAfterMs":20000})", std::nullopt},
        {"Use the round default", {BreakAfter{20}}, UseRoundDefault{}, R"({"breakAfterMs":0})", SlotRowReport{std::nullopt, 0}},
        {"the first tempo switch-on", {}, TargetTempo{true}, R"({"targetBpm":120.0})", std::nullopt},
        {"tempo off", {TargetTempo{true}}, TargetTempo{false}, R"({"targetBpm":null})", std::nullopt},
        {"tempo on again sends the last BPM", {TargetTempo{true}, TargetBpm{128}, TargetTempo{false}}, TargetTempo{true},
         R"({"targetBpm":128.0})", std::nullopt},
        {"BPM ends", {TargetTempo{true}}, TargetBpm{96, true}, R"({"targetBpm":96.0})", std::nullopt},
        {"a source", {}, SourcePicked{folderSource("std")}, R"({"source":{"kind":"folder","folderId":"std"}})", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case opens a fresh state, so no value kept by an earlier case, such as the last
        // BPM, can reach it.
        SlotSettingsState state = SlotSettingsState::open(round, slot, 0, std::nullopt);
        // Only the state is carried on; what these steps send or report is dropped, as other cases
        // check it.
        for (const auto& action : c.before)
            state = reduceSlotSettings(round, state, action).state;
        const SlotSettingsStep step = reduceSlotSettings(round, state, c.action);
        EXPECT_EQ(body(step.send), c.sent);
        EXPECT_EQ(step.report, c.report);
    }
}

// The sheet remembers a fade while custom play time is off. Here the fade is moved to 8 s, play
// time goes off and on, and the body has 8000 and not the 5000 used for a first switch-on.
TEST(SlotSettingsReducer, SwitchingPlayTimeOffAndOnStartsTimedWithTheKeptFade)
{
    using namespace slotAction;
    // The round's own fade is 0, which would mean a full song if the switch took it over; the
    // sheet must still start in timed mode.
    const RoundTemplate round = roundFrom(R"({"fadeDurationMs":0})");
    SlotSettingsState state = SlotSettingsState::open(round, dance({}), 0, std::nullopt);
    for (const SlotSettingsAction& action : std::vector<SlotSettingsAction>{CustomPlayTime{true}, FadeDuration{8}, CustomPlayTime{false}})
        state = reduceSlotSettings(round, state, action).state;
    // The whole step is kept because its body is checked here and its state is where the next
    // sequence starts.
    const SlotSettingsStep on = reduceSlotSettings(round, state, CustomPlayTime{true});
    EXPECT_EQ(on.state.fadeMode, SlotFadeMode::timed);
    EXPECT_EQ(body(on.send), R"({"durationMs":90000,"fadeDurationMs":8000})");
    // A kept fade of 0 (from "Full song") gives way to the seed; the round's fade of 0 does not count.
    state = reduceSlotSettings(round, on.state, FadeModeChosen{SlotFadeMode::fullSong}).state;
    state = reduceSlotSettings(round, state, CustomPlayTime{false}).state;
    EXPECT_EQ(body(reduceSlotSettings(round, state, CustomPlayTime{true}).send), R"({"durationMs":90000,"fadeDurationMs":5000})");
}

// Opens the sheet from the round, the dance and the two values the row shows at that moment, then
// checks the switch, the mode and the texts made from that state. A fade of 0 decides first: the
// sheet opens on full song with the switch on, even when the row has a play time of 60 s.
TEST(SlotSettingsSheetOpening, StatesAndTextsOfTheOpeningSheet)
{
    const struct {
        const char* name;
        const char* round;
        DanceSpec dance;
        // The row's break, which wins over the stored one: in the last case the dance has 5000,
        // the row 20'000, and the sheet shows "0:20".
        std::int64_t breakAfterMs;
        // The row's play time; a value here turns the switch on although the dance itself stores
        // no duration.
        Ms playOverride;
        bool custom;
        SlotFadeMode mode;
        // Null for a full song, where no play time hint is shown.
        std::optional<QString> playHint;
        // A break of 0 reads "Default" whether or not the round has a default; only the hint tells
        // the two apart.
        QString breakValue;
        QString breakHint;
    } cases[] = {
        {"a bare dance of a round without play time", "{}", {}, 0, std::nullopt, false, SlotFadeMode::timed,
         QStringLiteral("Uses the round's play time: 1:30."), "Default", QStringLiteral("No break \u2014 set this to add one just after this song.")},
        {"the round's play time", R"({"fadeStartAtMs":75000})", {}, 0, std::nullopt, false, SlotFadeMode::timed,
         QStringLiteral("Uses the round's play time: 1:15."), "Default", QStringLiteral("No break \u2014 set this to add one just after this song.")},
        {"a fade of 0: full song", "{}", {.fadeDurationMs = 0}, 0, std::nullopt, true, SlotFadeMode::fullSong, std::nullopt, "Default",
         QStringLiteral("No break \u2014 set this to add one just after this song.")},
        {"a fade of 0 with the row's play time: still full song", "{}", {.fadeDurationMs = 0}, 0, Ms(60'000), true,
         SlotFadeMode::fullSong, std::nullopt, "Default", QStringLiteral("No break \u2014 set this to add one just after this song.")},
        {"the row's play time", "{}", {}, 0, Ms(60'000), true, SlotFadeMode::timed, QStringLiteral("This dance has its own play time."),
         "Default", QStringLiteral("No break \u2014 set this to add one just after this song.")},
        {"break 0 with a 45 s default", R"({"defaultBreakMs":45000})", {}, 0, std::nullopt, false, SlotFadeMode::timed,
         QStringLiteral("Uses the round's play time: 1:30."), "Default",
         QStringLiteral("Using the round default (0:45). Set above 0 to override for this dance only.")},
        {"the row's break", R"({"defaultBreakMs":45000})", {.breakAfterMs = 5000}, 20'000, std::nullopt, false, SlotFadeMode::timed,
         QStringLiteral("Uses the round's play time: 1:30."), "0:20", QStringLiteral("This dance uses a custom break length.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The play time in the hint comes from fadeStartAtMs: 75000 gives 1:15, and a round
        // without the key gives 1:30.
        const RoundTemplate round = roundFrom(c.round);
        const SlotSettingsState state = SlotSettingsState::open(round, dance(c.dance), c.breakAfterMs, c.playOverride);
        EXPECT_EQ(state.customPlayTime, c.custom);
        EXPECT_EQ(state.fadeMode, c.mode);
        const SlotSettingsTexts texts = slotSettingsTexts(round, state);
        EXPECT_EQ(texts.playTimeHint, c.playHint);
        EXPECT_EQ(texts.breakValue, c.breakValue);
        EXPECT_EQ(texts.breakHint, c.breakHint);
    }
    // A stored tempo opens with its switch on and its value unchanged.
    const SlotSettingsState fast = SlotSettingsState::open(bareRound(), dance({.targetBpm = 240}), 0, std::nullopt);
    EXPECT_TRUE(fast.targetTempo);
    // The two escapes are Unicode's first strong isolate and its closing mark, which keep the
    // number and unit together in right-to-left text.
    EXPECT_EQ(slotSettingsTexts(bareRound(), fast).bpmValue, QStringLiteral("\u2068240 BPM\u2069"));
    // With no fade in the dance or the round, the sheet shows the 5 s that a switch-on would send.
    EXPECT_EQ(slotSettingsTexts(bareRound(), fast).fadeValue, QStringLiteral("5.0 s"));
}

// Compares whole lists, so the order of pieces counts as much as their text: source, play time,
// break, tempo. The source and play time pieces are there in each case, if only as an empty text
// for a deleted folder. A break appears when the dance or the round has one, and a tempo when the
// dance has one.
TEST(SlotRowSummary, PiecesCharacterByCharacter)
{
    const auto lib = library();
    const PtrList<Playlist> playlists{playlist("pl", "Warm-up", 1), playlist("empty", "Nothing", 0)};
    // Inside a piece the spaces do not break, so a line can wrap between pieces but not within
    // "Play for 1:30".
    const QString nbsp(QChar(0x00A0));
    const struct {
        const char* name;
        DanceSpec dance;
        const char* round;
        // The row's own break. 5000 beats the round's default of 20000 and gives an emphasised
        // "0:05"; 0 falls back to the default, shown plain as "0:20".
        std::int64_t localBreak;
        // The row's own play time, emphasised when set. A dance fade of 0 overrules it: with
        // 60'000 here the piece still reads "Full song".
        Ms localPlay;
        // Null before the library has arrived; a song source then reads "Song missing", as a
        // deleted one would.
        std::shared_ptr<const Library> library;
        // Each piece is its text, whether it is emphasised, and an icon, which only the source
        // piece has. The tempo is rounded for display, so 119.6 reads 120.
        std::vector<SlotSummaryPiece> pieces;
    } cases[] = {
        {"a folder of another name", {.source = folderSource("std")}, "{}", 0, std::nullopt, lib,
         {{"Standard Waltz \u00b7 12 songs", false, roundIcons::kFolderOpen}, {"Play" + nbsp + "for" + nbsp + "1:30", false, {}}}},
        {"the folder named as the dance, the count alone", {.label = " Waltz", .source = folderSource("lower")}, "{}", 0, std::nullopt, lib,
         {{"3 songs", false, roundIcons::kFolderOpen}, {"Play" + nbsp + "for" + nbsp + "1:30", false, {}}}},
        {"the round's default break, plain", {.source = folderSource("rumba")}, R"({"defaultBreakMs":20000,"fadeStartAtMs":75000})", 0,
         std::nullopt, lib,
         {{"Rumba \u00b7 0 songs", false, roundIcons::kFolderOpen}, {"Play" + nbsp + "for" + nbsp + "1:15", false, {}},
          {"Break" + nbsp + "0:20", false, {}}}},
        {"its own break and play time, emphasised", {.source = songSource("moon")}, R"({"defaultBreakMs":20000})", 5000, Ms(60'000), lib,
         {{"Moon River", false, roundIcons::kMusicNote}, {"Play" + nbsp + "for" + nbsp + "1:00", true, {}}, {"Break" + nbsp + "0:05", true, {}}}},
        {"full song and a tempo", {.source = playlistSource("pl"), .fadeDurationMs = 0, .targetBpm = 119.6}, "{}", 0, Ms(60'000), lib,
         {{"Warm-up \u00b7 1 song", false, roundIcons::kPlaylist}, {"Full" + nbsp + "song", true, {}},
          {"\u2068120" + nbsp + "BPM\u2069", true, {}}}},
        {"no dance folder", {.source = folderSource(std::nullopt)}, "{}", 0, std::nullopt, lib,
         {{"No dance folder \u2014 plays any song", false, roundIcons::kWarning}, {"Play" + nbsp + "for" + nbsp + "1:30", false, {}}}},
        {"a deleted folder", {.source = folderSource("gone")}, "{}", 0, std::nullopt, lib,
         {{"", false, roundIcons::kFolderOpen}, {"Play" + nbsp + "for" + nbsp + "1:30", false, {}}}},
        {"a deleted playlist", {.source = playlistSource("gone")}, "{}", 0, std::nullopt, lib,
         {{"Playlist missing", false, roundIcons::kPlaylist}, {"Play" + nbsp + "for" + nbsp + "1:30", false, {}}}},
        {"before the library", {.source = songSource("moon")}, "{}", 0, std::nullopt, nullptr,
         {{"Song missing", false, roundIcons::kMusicNote}, {"Play" + nbsp + "for" + nbsp + "1:30", false, {}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RoundTemplate round = roundFrom(c.round);
        // Break and play time go in as the row's local values, not through the dance, whose own
        // two fields keep their defaults in these cases.
        EXPECT_EQ(slotSummary(c.localBreak, c.localPlay, c.library.get(), playlists, round, dance(c.dance)), c.pieces);
    }
}

// followed() takes the stored dance before and after a push and decides for play time and break
// separately: a field whose stored value changed takes the new one, any other keeps the row's
// local value. This way a push that does not yet hold the user's edit cannot undo it on screen.
TEST(SlotRowLocals, ALocalValueSurvivesAnUnchangedDanceAndYieldsToAChangedOne)
{
    // What the server had before the push: 90 s and no break.
    const RoundSlot stored = dance({.durationMs = 90'000, .breakAfterMs = 0});
    const SlotRowLocals sheet{60'000, 20'000}; // what the settings sheet reported
    EXPECT_EQ(sheet.followed(stored, dance({.durationMs = 90'000, .breakAfterMs = 0})), sheet) << "the old values again";
    // Only the play time changed, from 90'000 to 60'000, so it is taken. The break is 0 on both
    // sides, and the local 20'000 stays until the server has it.
    EXPECT_EQ(sheet.followed(stored, dance({.durationMs = 60'000, .breakAfterMs = 0})), (SlotRowLocals{60'000, 20'000}));
    EXPECT_EQ(sheet.followed(stored, dance({.durationMs = 45'000, .breakAfterMs = 10'000})), (SlotRowLocals{45'000, 10'000}));
    // Going from 90'000 to null counts as a change, so the local 60'000 is dropped and the round's
    // play time applies again.
    EXPECT_EQ(sheet.followed(stored, dance({.breakAfterMs = 0})), (SlotRowLocals{std::nullopt, 20'000})) << "the override removed";
}

// Describes each kind of source when found, empty and deleted, then turns sources into picks for
// the picker and back. Only uploads are counted, and a folder's count takes in its subfolders. An
// empty playlist and a deleted one share the subtitle and differ in the title.
TEST(RoundSlotSource, DescriptionsAndPickerChoices)
{
    const auto lib = library();
    const PtrList<Playlist> playlists{playlist("pl", "Warm-up", 1), playlist("empty", "Nothing", 0)};
    const struct {
        const char* name;
        Ptr<RoundSlotSource> source;
        std::shared_ptr<const Library> library;
        QString title;
        // For a song this is the artist, or a fixed text when the artist is missing or empty; for
        // the others it is a count or the reason nothing can play.
        std::optional<QString> subtitle;
        // Only whether there is a visual is compared, not what it holds.
        bool visual;
    } cases[] = {
        {"a song with its artist", songSource("moon"), lib, "Moon River", QStringLiteral("Andy"), false},
        {"an upload without artist", songSource("bare"), lib, "No Artist", QStringLiteral("Always this song"), false},
        {"a streaming song shows its service", songSource("spot"), lib, "Streamed", QStringLiteral("Band"), true},
        {"a deleted song", songSource("gone"), lib, "Song missing", QStringLiteral("Always this song"), false},
        {"the whole library counts every upload", folderSource(std::nullopt), lib, "Random from your whole library",
         QStringLiteral("17 songs"), false},
        {"a folder's subtree", folderSource("std"), lib, "Random from Standard Waltz", QStringLiteral("12 songs"), false},
        {"a folder without uploads", folderSource("rumba"), lib, "Random from Rumba",
         QStringLiteral("No uploaded songs in this folder \u2014 pick a folder that has uploads."), false},
        {"a deleted folder", folderSource("gone"), lib, "Random from your whole library", QStringLiteral("This folder no longer exists"),
         false},
        {"a playlist of one", playlistSource("pl"), lib, "Random from Warm-up", QStringLiteral("1 song"), false},
        {"an empty playlist", playlistSource("empty"), lib, "Random from Nothing",
         QStringLiteral("This playlist is empty or missing \u2014 pick another."), false},
        {"a deleted playlist", playlistSource("gone"), lib, "Playlist missing",
         QStringLiteral("This playlist is empty or missing \u2014 pick another."), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RoundSourceDescription description = describeSource(c.library.get(), playlists, *c.source);
        EXPECT_EQ(description.title, c.title);
        EXPECT_EQ(description.subtitle, c.subtitle);
        EXPECT_EQ(description.visual.has_value(), c.visual);
    }

    // The picker opens on what can still be found.
    EXPECT_FALSE(roundSourceToPick(lib.get(), playlists, songSource("gone").get()));
    EXPECT_FALSE(roundSourceToPick(nullptr, playlists, songSource("moon").get())) << "no library yet";
    const auto song = roundSourceToPick(lib.get(), playlists, songSource("spot").get());
    // Asserted rather than expected, because the pick is dereferenced further down.
    ASSERT_TRUE(song && std::holds_alternative<ui::LibrarySourcePickTrack>(*song));
    // A null folder id needs no lookup, so this choice is found even without a library, unlike the
    // song just above.
    const auto whole = roundSourceToPick(nullptr, playlists, folderSource(std::nullopt).get());
    ASSERT_TRUE(whole && std::holds_alternative<ui::LibrarySourcePickFolder>(*whole));
    EXPECT_FALSE(std::get<ui::LibrarySourcePickFolder>(*whole).id) << "the whole library";
    EXPECT_FALSE(roundSourceToPick(lib.get(), playlists, playlistSource("gone").get()));
    // A dance without a source opens the picker with nothing chosen.
    EXPECT_FALSE(roundSourceToPick(lib.get(), playlists, nullptr));
    // And a pick becomes a source of its kind.
    EXPECT_EQ(field::dump(roundSourceFromPick(*song)->toJson()), R"({"kind":"track","trackId":"spot"})");
    // The null folder id is left out of the JSON, not written as null.
    EXPECT_EQ(field::dump(roundSourceFromPick(*whole)->toJson()), R"({"kind":"folder"})");
    // Picking nothing gives a null source, so a caller has to check before using the result.
    EXPECT_EQ(roundSourceFromPick(ui::LibrarySourcePickNone{}), nullptr);
}

// A pill is selected when the round sets something of its own, not when its label differs. A fade
// of 3000 alone selects the play time pill, though it still reads 1:30. A default break of 0
// counts as no breaks, except in clap mode, where the break ends by a clap and its length of 0
// says nothing.
TEST(RoundPills, LabelsIconsAndTones)
{
    const struct {
        const char* round;
        QString fade;
        bool fadeSelected;
        QString breaks;
        char16_t breakIcon;
        bool breakSelected;
    } cases[] = {
        {"{}", "Play for 1:30", false, "No breaks", roundIcons::kPause, false},
        {R"({"fadeDurationMs":3000,"defaultBreakMs":0})", "Play for 1:30", true, "No breaks", roundIcons::kPause, false},
        {R"({"fadeStartAtMs":105000,"defaultBreakMs":20000})", "Play for 1:45", true, "Break 0:20", roundIcons::kPause, true},
        {R"({"defaultBreakMs":0,"defaultBreakMode":"clap"})", "Play for 1:30", false, "Clap breaks", roundIcons::kRaisedHand, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.round);
        const RoundTemplate round = roundFrom(c.round);
        EXPECT_EQ(roundFadePillLook(round).label, c.fade);
        EXPECT_EQ(roundFadePillLook(round).selected, c.fadeSelected);
        const RoundPillLook breaks = roundDefaultBreakPillLook(round);
        EXPECT_EQ(breaks.label, c.breaks);
        EXPECT_EQ(breaks.icon, c.breakIcon);
        EXPECT_EQ(breaks.selected, c.breakSelected);
    }
}

// Either key in the round opens the sheet switched on, with the other one filled in: a fade of
// 2500 alone gives 90'000 and 2500. Saving then writes both keys, so a filled-in value becomes the
// round's own. Switched off, both are sent as null.
TEST(RoundPlayTimeSheet, OpensFromTheRoundAndSavesBothKeysOrClearsThem)
{
    // The 90'000 and 5000 are there for the sliders even while the switch is off; save() ignores
    // them then.
    const RoundPlayTimeState bare = RoundPlayTimeState::open(bareRound());
    EXPECT_EQ(bare, (RoundPlayTimeState{false, 90'000, 5000}));
    EXPECT_EQ(body(bare.save()), R"({"fadeStartAtMs":null,"fadeDurationMs":null})");
    RoundPlayTimeState on = RoundPlayTimeState::open(roundFrom(R"({"fadeDurationMs":2500})"));
    EXPECT_EQ(on, (RoundPlayTimeState{true, 90'000, 2500}));
    // The sheet's play time is saved under fadeStartAtMs, the point where the fade begins.
    on.playForMs = 95'000;
    EXPECT_EQ(body(on.save()), R"({"fadeStartAtMs":95000,"fadeDurationMs":2500})");
}

TEST(DefaultBreakSheet, OpeningStateFromTheRound)
{
    const auto lib = library();
    const PtrList<Playlist> playlists{playlist("pl", "Warm-up", 1)};
    // Without a default break the sheet opens switched off, with 30 s ready for when it is turned
    // on.
    const DefaultBreakState bare = DefaultBreakState::open(bareRound(), lib, playlists);
    EXPECT_FALSE(bare.automatic);
    EXPECT_EQ(bare.breakMs, 30'000);
    EXPECT_EQ(bare.mode, SpacerMode::silent);

    // The length is 0, yet breaks are on, because the clap mode alone is enough.
    const DefaultBreakState clap = DefaultBreakState::open(roundFrom(R"({"defaultBreakMs":0,"defaultBreakMode":"clap"})"), lib, playlists);
    EXPECT_TRUE(clap.automatic);
    EXPECT_EQ(defaultBreakValueText(clap), QStringLiteral("until clap"));
    // Leaving clap mode with a length of 0 has to give a usable timed break, so it becomes 30'000
    // and is not merely raised to the minimum.
    EXPECT_EQ(clap.withMode(SpacerMode::silent).breakMs, 30'000) << "a timed break never under 5 s";
    DefaultBreakState shortClap = clap;
    // A length that is already long enough survives the change of mode.
    shortClap.breakMs = 12'000;
    EXPECT_EQ(shortClap.withMode(SpacerMode::silent).breakMs, 12'000);

    // The round stores a filler folder but no mode, so the mode has to be worked out from the id.
    const DefaultBreakState folderFiller = DefaultBreakState::open(
        roundFrom(R"({"defaultBreakMs":20000,"defaultBreakFillerFolderId":"std","defaultBreakFillerSameSong":true,)"
                  R"("defaultBreakFillerVolumePercent":150})"),
        lib, playlists);
    EXPECT_EQ(folderFiller.mode, SpacerMode::filler) << "no mode, but a filler id";
    // The round holds only the id "std"; the name is looked up in the library passed to open(),
    // and the last value is the stored same-song choice.
    EXPECT_EQ(folderFiller.filler, ui::FillerPick(ui::FillerFolder{"std", QStringLiteral("Standard Waltz"), true}));
    EXPECT_EQ(folderFiller.volumePercent, 100) << "a stored 150 opens at 100";

    // 0, 1 and more each have their own wording.
    EXPECT_EQ(beepsValueText(0), QStringLiteral("Off"));
    EXPECT_EQ(beepsValueText(1), QStringLiteral("1 beep"));
    EXPECT_EQ(beepsValueText(2), QStringLiteral("2 beeps"));
    EXPECT_EQ(beepsValueText(8), QStringLiteral("8 beeps"));
}

// Breaks turned off are saved as empty filler ids (and an empty mode, which reads as none): they
// name no filler, so the round reopens silent.
TEST(DefaultBreakSheet, EmptyFillerIdsDoNotOpenInFillerMode)
{
    const DefaultBreakState reopened = DefaultBreakState::open(
        roundFrom(R"({"defaultBreakFillerTrackId":"","defaultBreakFillerPlaylistId":"","defaultBreakFillerFolderId":"","defaultBreakBeeps":0})"),
        library(), {});
    // The round has no defaultBreakMs, so breaks are off; the mode below is what would go wrong if
    // an empty id counted as a filler.
    EXPECT_FALSE(reopened.automatic);
    EXPECT_EQ(reopened.mode, SpacerMode::silent);
}

// Fixes the exact body for each mode. Without a filler pick all three filler ids are sent as empty
// strings; with one, only the id of the picked kind is sent and the other two are left out. The
// volume goes along in filler mode and is null in the others. The same-song key is sent for a
// folder only.
TEST(DefaultBreakSheet, SaveBodiesByCase)
{
    const auto lib = library();
    const auto list = playlist("pl", "Warm-up", 1);
    // Index 15 is "moon", after 10 + 2 + 3 songs in folders. The cast is needed because a filler
    // song has to be an upload, while the library's list holds tracks of either kind.
    const auto song = std::dynamic_pointer_cast<const UploadTrack>(lib->tracks()[15]);
    ASSERT_TRUE(song);
    const struct {
        const char* name;
        // Fields a case leaves out keep the state's defaults, which is where the volume of 100 and
        // the 0 beeps in some bodies come from. The "off" case fills in a length, 2 beeps and a
        // folder on purpose, to show that none of them is sent; "silent" drops its folder but
        // keeps its 1 beep.
        DefaultBreakState state;
        std::string sent;
    } cases[] = {
        {"off", {.automatic = false, .breakMs = 20'000, .mode = SpacerMode::filler, .beeps = 2, .filler = ui::FillerFolder{"std", {}, true}},
         R"({"defaultBreakMs":null,"defaultBreakFillerTrackId":"","defaultBreakFillerPlaylistId":"","defaultBreakFillerFolderId":"",)"
         R"("defaultBreakFillerVolumePercent":null,"defaultBreakMode":"","defaultBreakBeeps":0})"},
        {"silent", {.automatic = true, .breakMs = 20'000, .mode = SpacerMode::silent, .beeps = 1, .filler = ui::FillerFolder{"std", {}, true}},
         R"({"defaultBreakMs":20000,"defaultBreakFillerTrackId":"","defaultBreakFillerPlaylistId":"","defaultBreakFillerFolderId":"",)"
         R"("defaultBreakFillerVolumePercent":null,"defaultBreakMode":"silent","defaultBreakBeeps":1})"},
        {"clap", {.automatic = true, .breakMs = 0, .mode = SpacerMode::clap},
         R"({"defaultBreakMs":0,"defaultBreakFillerTrackId":"","defaultBreakFillerPlaylistId":"","defaultBreakFillerFolderId":"",)"
         R"("defaultBreakFillerVolumePercent":null,"defaultBreakMode":"clap","defaultBreakBeeps":0})"},
        {"filler of silence", {.automatic = true, .breakMs = 20'000, .mode = SpacerMode::filler, .volumePercent = 60},
         R"({"defaultBreakMs":20000,"defaultBreakFillerTrackId":"","defaultBreakFillerPlaylistId":"","defaultBreakFillerFolderId":"",)"
         R"("defaultBreakFillerVolumePercent":60,"defaultBreakMode":"filler","defaultBreakBeeps":0})"},
        {"one song", {.automatic = true, .breakMs = 20'000, .mode = SpacerMode::filler, .filler = ui::FillerTrack{song}, .volumePercent = 60},
         R"({"defaultBreakMs":20000,"defaultBreakFillerTrackId":"moon","defaultBreakFillerVolumePercent":60,"defaultBreakMode":"filler",)"
         R"("defaultBreakBeeps":0})"},
        {"a playlist", {.automatic = true, .breakMs = 20'000, .mode = SpacerMode::filler, .filler = ui::FillerPlaylist{list}},
         R"({"defaultBreakMs":20000,"defaultBreakFillerPlaylistId":"pl","defaultBreakFillerVolumePercent":100,"defaultBreakMode":"filler",)"
         R"("defaultBreakBeeps":0})"},
        {"a folder", {.automatic = true, .breakMs = 20'000, .mode = SpacerMode::filler, .beeps = 3, .filler = ui::FillerFolder{"std", {}, false}},
         R"({"defaultBreakMs":20000,"defaultBreakFillerFolderId":"std","defaultBreakFillerSameSong":false,)"
         R"("defaultBreakFillerVolumePercent":100,"defaultBreakMode":"filler","defaultBreakBeeps":3})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The text is compared as a whole, so an extra key fails the case just as a missing one
        // does.
        EXPECT_EQ(body(c.state.save()), c.sent);
    }
}
} // namespace round_dance_rules_test
