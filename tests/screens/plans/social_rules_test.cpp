// A social's rules without a view: which dance sources can draw a song (songs of every kind count;
// a single song never does; no library yet passes), when two sources are the same, the summaries
// and a dance row's pieces with their no-break spaces, how a dance's song length reads back, what
// the dance settings sheet and the song length sheet open with and send on Save, the source texts
// and the label of a new dance.
#include "screens/plans/socials/social_rules.h"

#include <gtest/gtest.h>

#include <memory>

namespace social_rules_test { // a batched build compiles this file with others

using namespace fc;
using namespace fc::protocol;
using namespace fc::screens;

namespace {

using Id = std::optional<std::string>;
using Ms = std::optional<std::int64_t>;

// Builds a dance source of each kind the rules tell apart. Each call makes a new immutable object,
// so two sources built from the same id are equal in content but are not the same object; the
// same-source and re-pick tests rely on that.
struct Sources {
    static Ptr<RoundSlotSource> song(const std::string& id)
    {
        return std::make_shared<const RoundSlotSourceTrack>(RoundSlotSourceTrack::Fields{.trackId = id});
    }
    // An id of nullopt stands for the whole library, while an id that is not in the library stands
    // for a deleted folder. The tests treat these as different cases.
    static Ptr<RoundSlotSource> folder(Id id) { return std::make_shared<const RoundSlotSourceFolder>(RoundSlotSourceFolder::Fields{.folderId = id}); }
    static Ptr<RoundSlotSource> playlist(const std::string& id)
    {
        return std::make_shared<const RoundSlotSourcePlaylist>(RoundSlotSourcePlaylist::Fields{.playlistId = id});
    }
};

// Latin (a sub-folder "Salsa" with one upload and one video), Streams (two videos only), Empty, one
// loose song in no folder; the playlists "Party" (one song) and "Nothing" (none).
struct Fixture {
    // The title repeats the id, and the blob hash is a filler that the tests here don't check.
    // Pass nullopt as the folder for a song that lies in no folder.
    Ptr<Track> upload(const std::string& id, Id folderId)
    {
        return std::make_shared<const UploadTrack>(UploadTrack::Fields{.id = id, .userId = "u", .folderId = folderId, .blobSha = "0", .title = id});
    }
    Ptr<Track> video(const std::string& id, Id folderId)
    {
        return std::make_shared<const YouTubeTrack>(
            YouTubeTrack::Fields{.id = id, .userId = "u", .folderId = folderId, .youtubeVideoId = "v", .title = id});
    }
    Ptr<Folder> folder(const std::string& id, const std::string& name, Id parentId = std::nullopt)
    {
        return std::make_shared<const Folder>(Folder::Fields{.id = id, .userId = "u", .parentId = parentId, .name = name});
    }
    // Item ids come from the song's id, so listing the same song twice in one playlist would give
    // two items with the same id.
    Ptr<Playlist> playlist(const std::string& id, const std::string& name, PtrList<Track> songs)
    {
        PtrList<PlaylistItem> items;
        for (const auto& song : songs)
            items.push_back(std::make_shared<const PlaylistItem>(PlaylistItem::Fields{.id = "i-" + song->id(), .playlistId = id, .track = song}));
        return std::make_shared<const Playlist>(Playlist::Fields{.id = id, .userId = "u", .name = name, .items = std::move(items)});
    }

    // The initialisers call the builders above while the fixture is still being constructed. That
    // works because the builders read no member of it. "latin" has no track of its own: its count
    // of 2 comes from its sub-folder "salsa" (s1 and s2). The whole library counts 5, the loose
    // song included. Adding a track here shifts the counts expected in the tests below.
    Library library{Library::Fields{
        .userId = "u",
        .folders = {folder("latin", "Latin"), folder("salsa", "Salsa", "latin"), folder("streams", "Streams"), folder("empty", "Empty")},
        .tracks = {upload("s1", "salsa"), video("s2", "salsa"), video("v1", "streams"), video("v2", "streams"), upload("loose", std::nullopt)},
    }};
    // p1 is in the party playlist but not in the library's tracks, so the playlist's count of 1
    // comes from its own items and the library's total stays at 5.
    PtrList<Playlist> playlists{playlist("party", "Party", {upload("p1", std::nullopt)}), playlist("nothing", "Nothing", {})};
};

// Optional values left out stay unset, which is not the same as a default: an unset weight,
// length, fade or tempo is what lets the tests see "follows the social" and "nothing to send". The
// two lengths are neighbours of the same type, play time first and fade second, so a swapped pair
// would still compile.
Ptr<SocialSlot> dance(const std::string& label, Ptr<RoundSlotSource> source, std::optional<std::int64_t> weight = std::nullopt,
                      Ms durationMs = std::nullopt, Ms fadeMs = std::nullopt, std::optional<double> bpm = std::nullopt)
{
    return std::make_shared<const SocialSlot>(SocialSlot::Fields{.id = "d-" + label, .templateId = "s", .label = label, .weight = weight,
                                                                 .durationMs = durationMs, .fadeDurationMs = fadeMs, .targetBpm = bpm,
                                                                 .source = std::move(source)});
}

// A social without capMs is uncapped and plays full songs. The dances passed in are the slots that
// the summaries count.
SocialTemplate socialOf(PtrList<SocialSlot> dances, Ms capMs = std::nullopt, Ms fadeMs = std::nullopt)
{
    return SocialTemplate({.id = "s", .userId = "u", .name = "Friday", .defaultDurationMs = capMs, .fadeDurationMs = fadeMs,
                           .slotList = std::move(dances)});
}

// Built from its code point so that it stands out in the expected strings, where a typed no-break
// space would look like an ordinary one.
const QString nbsp(QChar(0x00A0));

} // namespace

// Checks which sources can give a song, with and without a library. A missing library outranks the
// other checks: a single song and a deleted playlist both fail with the library present and pass
// without it.
TEST(SocialRules, DanceResolvableTable)
{
    const Fixture f;
    const struct {
        const char* name;
        Ptr<RoundSlotSource> source;
        bool withLibrary;
        bool expected;
    } cases[] = {
        {"a single song never plays, even one that exists", Sources::song("s1"), true, false},
        {"a single song before the library has loaded: the server decides", Sources::song("s1"), false, true},
        {"a folder whose sub-folder holds a song", Sources::folder("latin"), true, true},
        {"a folder of streaming songs only plays", Sources::folder("streams"), true, true},
        {"an empty folder", Sources::folder("empty"), true, false},
        {"a deleted folder", Sources::folder("gone"), true, false},
        {"the whole library", Sources::folder(std::nullopt), true, true},
        {"a playlist with a song", Sources::playlist("party"), true, true},
        {"an empty playlist", Sources::playlist("nothing"), true, false},
        {"a deleted playlist", Sources::playlist("gone"), true, false},
        {"a deleted playlist before the library has loaded", Sources::playlist("gone"), false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A null library means it has not loaded yet. The playlists are passed in either case, so
        // the "gone" row without a library shows that the null library decides before the playlist
        // is looked up.
        EXPECT_EQ(socialDanceResolvable(*c.source, c.withLibrary ? &f.library : nullptr, f.playlists), c.expected);
    }
}

// Two sources are the same when both kind and id match. Two unset folder ids match each other, but
// an unset id does not match a set one, and equal ids of different kinds stay different.
TEST(SocialRules, SameSourceTable)
{
    const struct {
        const char* name;
        Ptr<RoundSlotSource> a, b;
        bool expected;
    } cases[] = {
        {"the same folder", Sources::folder("x"), Sources::folder("x"), true},
        {"two whole-library folders", Sources::folder(std::nullopt), Sources::folder(std::nullopt), true},
        {"a folder and the whole library", Sources::folder("x"), Sources::folder(std::nullopt), false},
        {"the same playlist", Sources::playlist("p"), Sources::playlist("p"), true},
        {"other playlists", Sources::playlist("p"), Sources::playlist("q"), false},
        {"the same song", Sources::song("t"), Sources::song("t"), true},
        {"a folder and a playlist of the same id", Sources::folder("p"), Sources::playlist("p"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sameSource(*c.a, *c.b), c.expected);
    }
}

// Covers the one-line summaries of a social and then the pieces of a dance's row. A count of 1
// takes the singular, while 0 and 2 take the plural.
TEST(SocialRules, SummariesAndDanceRowPieces)
{
    const Fixture f;
    EXPECT_EQ(socialPlanSummary(socialOf({dance("Salsa", Sources::folder("salsa"))})), QStringLiteral("Social \u00b7 1 dance \u00b7 keeps going"));
    EXPECT_EQ(socialPlanSummary(socialOf({})), QStringLiteral("Social \u00b7 0 dances \u00b7 keeps going"));
    EXPECT_EQ(socialSummary(socialOf({dance("A", Sources::folder("salsa")), dance("B", Sources::folder("latin"))})),
              QStringLiteral("2 dances \u00b7 full songs"));
    // 95,000 ms is 95 s, shown as 1:35.
    EXPECT_EQ(socialSummary(socialOf({dance("A", Sources::folder("salsa"))}, 95'000)), QStringLiteral("1 dance \u00b7 play for 1:35"));

    // Weight 3, 127.6 BPM and its own 2:30: every piece emphasised, no-break spaces inside each.
    const auto busy = dance("Salsa", Sources::folder("salsa"), 3, 150'000, 4'000, 127.6);
    // The social and the dance are passed separately because a dance without its own length takes
    // the social's. Here the dance has its own, so the uncapped social plays no part.
    const DanceSummary row = danceSummary(socialOf({busy}), *busy, &f.library, f.playlists);
    EXPECT_EQ(row.source, QStringLiteral("2 songs")) << "the folder's name is the label: the count alone";
    // The three pieces are weight, tempo and length, in that order. The 4 s fade adds no piece of
    // its own.
    ASSERT_EQ(row.pieces.size(), 3);
    EXPECT_EQ(row.pieces[0].text, QStringLiteral("3\u00d7") + nbsp + QStringLiteral("per") + nbsp + QStringLiteral("rotation"));
    // 127.6 is rounded to 128. U+2068 and U+2069 are Unicode's directional isolates: they keep the
    // number and its unit together and in order inside right-to-left text.
    EXPECT_EQ(row.pieces[1].text, QStringLiteral("\u2068128") + nbsp + QStringLiteral("BPM\u2069"));
    EXPECT_EQ(row.pieces[2].text, QStringLiteral("Play") + nbsp + QStringLiteral("for") + nbsp + QStringLiteral("2:30"));
    for (const auto& piece : row.pieces)
        EXPECT_TRUE(piece.emphasised) << piece.text.toStdString();
    // The separators use ordinary spaces and the pieces no-break ones, so a narrow row can wrap
    // between two pieces but not inside one.
    EXPECT_EQ(row.plainText(), QStringLiteral("2 songs \u00b7 ") + row.pieces[0].text + QStringLiteral(" \u00b7 ") + row.pieces[1].text +
                                   QStringLiteral(" \u00b7 ") + row.pieces[2].text);

    // The label "Party time" differs from the playlist's name "Party", so the source text keeps
    // the name before the count. Weight 2 reads "Twice" instead of "2×".
    const auto twice = dance("Party time", Sources::playlist("party"), 2);
    const DanceSummary second = danceSummary(socialOf({twice}, 120'000), *twice, &f.library, f.playlists);
    EXPECT_EQ(second.source, QStringLiteral("Party \u00b7 1 song"));
    ASSERT_EQ(second.pieces.size(), 2);
    EXPECT_EQ(second.pieces[0].text, QStringLiteral("Twice") + nbsp + QStringLiteral("per") + nbsp + QStringLiteral("rotation"));
    // The dance has no length, so the social's 120,000 ms is shown as 2:00.
    EXPECT_EQ(second.pieces[1].text, QStringLiteral("Play") + nbsp + QStringLiteral("for") + nbsp + QStringLiteral("2:00"));
    EXPECT_FALSE(second.pieces[1].emphasised) << "a length that follows the social is plain";

    const auto once = dance("Latin", Sources::folder("latin"));
    // The weight is unset here and counts as 1, which adds no piece.
    EXPECT_EQ(danceSummary(socialOf({once}), *once, &f.library, f.playlists).pieces.size(), 1) << "weight 1 and no tempo: the length only";
}

// The length is settled in order. The dance's own play time wins, so 150,000 ms gives 2:30 even
// under a 1:00 cap. Without one, a fade of exactly 0 marks full songs. Otherwise the dance follows
// the social, capped or not.
TEST(SocialRules, DanceLengthLabelAndCapMode)
{
    const struct {
        const char* name;
        Ms durationMs, fadeMs, capMs;
        const char* label;
        DanceCapMode mode;
    } cases[] = {
        {"its own play time", 150'000, std::nullopt, 60'000, "Play for 2:30", DanceCapMode::custom},
        {"own fade 0 under a capped social reads full song", std::nullopt, 0, 60'000, "Full song", DanceCapMode::fullSong},
        {"follows a capped social", std::nullopt, std::nullopt, 60'000, "Play for 1:00", DanceCapMode::inherit},
        {"follows an uncapped social", std::nullopt, std::nullopt, std::nullopt, "Full song", DanceCapMode::inherit},
        {"an own fade other than 0 still follows", std::nullopt, 3'000, 60'000, "Play for 1:00", DanceCapMode::inherit},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto slot = dance("D", Sources::folder("latin"), std::nullopt, c.durationMs, c.fadeMs);
        EXPECT_EQ(danceLengthLabel(socialOf({slot}, c.capMs), *slot), QString::fromUtf8(c.label));
        // The mode is read from the dance alone, without the social. That is why "Full song" can
        // go with either mode: the label shows the outcome, the mode shows who chose it.
        EXPECT_EQ(danceCapMode(*slot), c.mode);
    }
}

// Each block follows the sheet's path: a draft is made from the social and the dance, the draft is
// edited, and the changes are worked out against the stored dance. In the result a null clears a
// value, and an absent key means that nothing is sent for it.
TEST(SocialRules, DanceSheetOpensAndSaves)
{
    // Comparing the whole text also catches extra keys, so the exact strings below prove that
    // untouched weight, tempo and source are left out.
    const auto json = [](const SocialSlotChanges& changes) { return changes.toJson().dump(); };
    const auto latin = Sources::folder("latin");

    {
        SCOPED_TRACE("inherit to custom with the sliders untouched: the social's cap and fade");
        const auto slot = dance("D", latin);
        DanceSettingsDraft draft = danceSettingsDraft(socialOf({slot}, 90'000, 3'000), *slot);
        draft.mode = DanceCapMode::custom;
        EXPECT_EQ(json(danceSettingsChanges(*slot, draft)), R"({"durationMs":90000,"fadeDurationMs":3000})");
    }
    {
        SCOPED_TRACE("inherit to custom under an uncapped social: 2:30 and 5 s");
        const auto slot = dance("D", latin, std::nullopt, std::nullopt, 0);
        DanceSettingsDraft draft = danceSettingsDraft(socialOf({slot}), *slot);
        EXPECT_EQ(draft.mode, DanceCapMode::fullSong);
        draft.mode = DanceCapMode::custom;
        EXPECT_EQ(json(danceSettingsChanges(*slot, draft)), R"({"durationMs":150000,"fadeDurationMs":5000})")
            << "the full-song marker 0 is no fade to start from";
    }
    {
        SCOPED_TRACE("full songs, and inherit");
        const auto slot = dance("D", latin, std::nullopt, 60'000, 2'000);
        // The dance has its own 60,000 ms, so the sheet opens as custom.
        DanceSettingsDraft draft = danceSettingsDraft(socialOf({slot}), *slot);
        EXPECT_EQ(draft.mode, DanceCapMode::custom);
        // The 60,000 and 2,000 ms are still in the draft after the mode changes, yet neither is
        // sent: the mode decides what goes out. Full songs send the 0 marker as the fade, and
        // inherit sends null for both.
        draft.mode = DanceCapMode::fullSong;
        EXPECT_EQ(json(danceSettingsChanges(*slot, draft)), R"({"durationMs":null,"fadeDurationMs":0})");
        draft.mode = DanceCapMode::inherit;
        EXPECT_EQ(json(danceSettingsChanges(*slot, draft)), R"({"durationMs":null,"fadeDurationMs":null})");
    }
    {
        SCOPED_TRACE("re-picking the same folder or playlist sends no source; another one does");
        for (const auto& source : {latin, Sources::playlist("party")}) {
            const auto slot = dance("D", source);
            DanceSettingsDraft draft = danceSettingsDraft(socialOf({slot}), *slot);
            // The source is built anew with the same id, so leaving it out of the changes depends
            // on comparing content, not object identity.
            draft.source = source == latin ? Sources::folder("latin") : Sources::playlist("party");
            EXPECT_FALSE(danceSettingsChanges(*slot, draft).toJson().contains("source"));
            draft.source = Sources::folder(std::nullopt);
            // The whole library is sent as a folder without an id key, not with a null one.
            EXPECT_EQ(danceSettingsChanges(*slot, draft).toJson()["source"].dump(), R"({"kind":"folder"})");
        }
    }
    {
        SCOPED_TRACE("tempo: on and off again without a stored tempo sends nothing; on rounds; off clears a stored one");
        const auto plain = dance("D", latin);
        DanceSettingsDraft draft = danceSettingsDraft(socialOf({plain}), *plain);
        EXPECT_FALSE(draft.tempoOn);
        // 120 is where the tempo starts when none is stored. It is not sent while the tempo is
        // off.
        EXPECT_EQ(draft.tempo, 120.0);
        draft.tempoOn = true;
        draft.tempoOn = false;
        EXPECT_FALSE(danceSettingsChanges(*plain, draft).toJson().contains("targetBpm"));
        draft.tempoOn = true;
        draft.tempo = 127.6;
        EXPECT_EQ(danceSettingsChanges(*plain, draft).toJson()["targetBpm"], 128.0);
        const auto stored = dance("D", latin, std::nullopt, std::nullopt, std::nullopt, 100.0);
        DanceSettingsDraft off = danceSettingsDraft(socialOf({stored}), *stored);
        EXPECT_TRUE(off.tempoOn);
        off.tempoOn = false;
        EXPECT_TRUE(danceSettingsChanges(*stored, off).toJson()["targetBpm"].is_null());
    }
    {
        SCOPED_TRACE("a stored weight of 5 opens at 3 and sends 3; an unchanged weight is not sent");
        // The draft caps the weight at 3, but the changes are compared with the stored 5. Saving
        // the sheet untouched therefore still sends 3.
        const auto heavy = dance("D", latin, 5);
        DanceSettingsDraft draft = danceSettingsDraft(socialOf({heavy}), *heavy);
        EXPECT_EQ(draft.weight, 3);
        EXPECT_EQ(danceSettingsChanges(*heavy, draft).toJson()["weight"], 3);
        // An unset weight saved untouched sends nothing, so opening and saving does not turn
        // "unset" into a stored 1.
        const auto once = dance("D", latin);
        EXPECT_FALSE(danceSettingsChanges(*once, danceSettingsDraft(socialOf({once}), *once)).toJson().contains("weight"));
    }
}

// Unlike the dance's changes, the cap's changes are made from the draft alone, with no stored
// social to compare with, so play time and fade are both sent on each save, even when nothing was
// edited.
TEST(SocialRules, CapSheetOpensAndSaves)
{
    SocialCapDraft open = socialCapDraft(socialOf({}));
    EXPECT_FALSE(open.capOn);
    EXPECT_EQ(open.playMs, 150'000);
    EXPECT_EQ(open.fadeMs, 5'000);
    // The draft holds 150,000 and 5,000 ms as starting values for the sliders. With the cap off
    // they are not sent, and both keys go out as null.
    EXPECT_EQ(socialCapChanges(open).toJson().dump(), R"({"defaultDurationMs":null,"fadeDurationMs":null})");
    SocialCapDraft capped = socialCapDraft(socialOf({}, 120'000, 4'000));
    EXPECT_TRUE(capped.capOn);
    EXPECT_EQ(socialCapChanges(capped).toJson().dump(), R"({"defaultDurationMs":120000,"fadeDurationMs":4000})");
    capped.capOn = false;
    EXPECT_EQ(socialCapChanges(capped).toJson().dump(), R"({"defaultDurationMs":null,"fadeDurationMs":null})");
    EXPECT_EQ(secondsToMs(2.5), 2'500);
    // 0.0005 s is 0.5 ms. Truncating, or rounding halves to even, would give 0.
    EXPECT_EQ(secondsToMs(0.0005), 1) << "halves away from zero";
}

// Each row checks two texts for one source: the description shown for a dance, and the label a new
// dance would get. When no name can be found, the label falls back to "Dance".
TEST(SocialRules, SourceTextsAndNewDanceLabels)
{
    const Fixture f;
    const struct {
        const char* name;
        Ptr<RoundSlotSource> source;
        bool withLibrary;
        // The short form drops the folder's name when the dance's label already says it. The long
        // form keeps it.
        bool shortForm;
        const char* text;
        const char* label; // of a new dance from this source
    } cases[] = {
        {"a folder named as the dance, short", Sources::folder("latin"), true, true, "2 songs", "Latin"},
        {"the same folder, long", Sources::folder("latin"), true, false, "Latin \u00b7 2 songs", "Latin"},
        {"the whole library", Sources::folder(std::nullopt), true, true, "your whole library \u00b7 5 songs", "Library"},
        {"a deleted folder", Sources::folder("gone"), true, true, "your whole library \u00b7 0 songs", "Dance"},
        {"a folder before the library has loaded", Sources::folder("latin"), false, true, "your whole library", "Dance"},
        {"a playlist", Sources::playlist("party"), true, true, "Party \u00b7 1 song", "Party"},
        {"a deleted playlist", Sources::playlist("gone"), true, true, "Playlist missing", "Dance"},
        {"a single song", Sources::song("s1"), true, true, "Song missing", "Dance"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Library* library = c.withLibrary ? &f.library : nullptr;
        // The label has spaces around it and a small first letter, yet it still counts as the
        // folder name "Latin", so the match ignores both. It is the same for every row, so it has
        // no effect on sources with other names.
        EXPECT_EQ(danceSource(QStringLiteral(" latin "), *c.source, library, f.playlists, c.shortForm).text, QString::fromUtf8(c.text));
        EXPECT_EQ(deriveDanceLabel(*c.source, library, f.playlists), QString::fromUtf8(c.label));
    }
}
} // namespace social_rules_test
