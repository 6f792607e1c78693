// A round's rules without a view: which dance sources can give a song against a library and
// playlists (subtrees, streaming-only and deleted folders, missing and empty playlists, songs of any
// kind, the whole library, a parent loop, no library yet), the play time and total of a round, its
// plan list and editor summaries, the texts of the start's dialogs, and a new dance's label. The
// competition presets and the match sheet's choices: proposals by quality, notes until a pick,
// source labels (paths, a loop, a missing folder, playlists) and what a pick becomes.
#include "screens/plans/round_presets.h"
#include "screens/plans/round_rules.h"

#include <gtest/gtest.h>

#include <memory>

namespace round_rules_test { // a batched build compiles this file with others

using namespace fc::protocol;
using namespace fc::screens;

namespace {

using Id = std::optional<std::string>;

// The title equals the id, so the label cases can expect the id as text. Without a folderId the
// song lies in no folder and can be reached by its id or through the whole library.
Ptr<Track> upload(const std::string& id, Id folderId = std::nullopt)
{
    return std::make_shared<const UploadTrack>(UploadTrack::Fields{.id = id, .userId = "u", .folderId = folderId, .blobSha = "0", .title = id});
}

// Same shape as upload, but streaming: the rules pass over it when a folder or the whole library
// is the source, and accept it when a source names it by id.
Ptr<Track> video(const std::string& id, Id folderId = std::nullopt)
{
    return std::make_shared<const YouTubeTrack>(
        YouTubeTrack::Fields{.id = id, .userId = "u", .folderId = folderId, .youtubeVideoId = "v", .title = id});
}

// The parent id is stored unchecked, so two folders can name each other and form a loop. Without a
// name the folder is called by its id: folder("middle", "top") is named "middle", which the label
// cases rely on.
Ptr<Folder> folder(const std::string& id, Id parentId = std::nullopt, std::string name = {})
{
    return std::make_shared<const Folder>(Folder::Fields{.id = id, .userId = "u", .parentId = parentId, .name = name.empty() ? id : name});
}

// The name is the id, so a label case looks up and expects the same text. Item ids derive from the
// song ids, so the same song given twice would produce two items with one id.
Ptr<Playlist> playlist(const std::string& id, PtrList<Track> songs)
{
    PtrList<PlaylistItem> items;
    for (const auto& song : songs)
        items.push_back(std::make_shared<const PlaylistItem>(PlaylistItem::Fields{.id = "i-" + song->id(), .playlistId = id, .track = song}));
    return std::make_shared<const Playlist>(Playlist::Fields{.id = id, .userId = "u", .name = id, .items = std::move(items)});
}

Ptr<RoundSlotSource> songSource(const std::string& id)
{
    return std::make_shared<const RoundSlotSourceTrack>(RoundSlotSourceTrack::Fields{.trackId = id});
}
// A null id is a real choice, the whole library, and differs from an id the library lacks such as
// "gone": the first can play any upload, the second nothing.
Ptr<RoundSlotSource> folderSource(Id id)
{
    return std::make_shared<const RoundSlotSourceFolder>(RoundSlotSourceFolder::Fields{.folderId = id});
}
Ptr<RoundSlotSource> playlistSource(const std::string& id)
{
    return std::make_shared<const RoundSlotSourcePlaylist>(RoundSlotSourcePlaylist::Fields{.playlistId = id});
}

// A null durationMs leaves the play time to the round; a value overrides it for this dance alone.
// breakAfterMs adds to the round's total but is not part of the dance's play time. The slot id
// comes from the label, so labels within a round should differ.
Ptr<RoundSlot> dance(const std::string& label, Ptr<RoundSlotSource> source, std::optional<std::int64_t> durationMs = std::nullopt,
                     std::int64_t breakAfterMs = 0)
{
    return std::make_shared<const RoundSlot>(RoundSlot::Fields{
        .id = "s-" + label, .templateId = "r", .label = label, .durationMs = durationMs, .breakAfterMs = breakAfterMs, .source = std::move(source)});
}

// fadeStartAtMs is the play time of the dances that set none of their own. When it is null too,
// the tests below expect 90'000 ms a dance.
RoundTemplate roundOf(PtrList<RoundSlot> dances, std::optional<std::int64_t> fadeStartAtMs = std::nullopt)
{
    return RoundTemplate({.id = "r", .userId = "u", .name = "Round", .fadeStartAtMs = fadeStartAtMs, .slotList = std::move(dances)});
}

// top ⊃ middle ⊃ bottom (two uploads), streams (videos only), a parent loop (loopA ⇄ loopB) with a
// video, an empty folder, and one song in no folder.
std::shared_ptr<const Library> library()
{
    // "top" and "middle" hold no song directly, so a folder source on "top" passes only if the
    // search goes down two levels. A walk from "loopA" reaches "loopB" and is led back to "loopA",
    // so it has to remember where it has been to end.
    return std::make_shared<const Library>(Library::Fields{
        .userId = "u",
        .folders = {folder("top"), folder("middle", "top"), folder("bottom", "middle"), folder("streams"), folder("loopA", "loopB"),
                    folder("loopB", "loopA"), folder("empty")},
        .tracks = {upload("b1", "bottom"), upload("b2", "bottom"), video("v1", "streams"), video("v2", "loopB"), video("loose")},
    });
}

} // namespace

TEST(RoundRules, WhichSourcesCanGiveASong)
{
    const auto lib = library();
    // Two playlists share the id "full", the first with a song and the second empty. The case
    // expecting "full" to be playable fails if the later, empty one decides.
    const PtrList<Playlist> playlists{playlist("full", {upload("x")}), playlist("hollow", {}), playlist("full", {})};
    // No folder and no upload, so the whole-library source has songs to look at but none that
    // counts; with the other library the same source finds b1 or b2.
    const auto onlyVideos = std::make_shared<const Library>(Library::Fields{.userId = "u", .tracks = {video("v")}});
    // The last three cases pass a null library and expect true for sources that are false once it
    // is loaded. Until then nothing can be ruled out, so a dance must not be reported as broken,
    // not even for a playlist absent from the list at hand.
    const struct {
        const char* name;
        Ptr<RoundSlotSource> source;
        std::shared_ptr<const Library> library;
        bool playable;
    } cases[] = {
        {"uploads two folders down count", folderSource("top"), lib, true},
        {"the folder holding them", folderSource("bottom"), lib, true},
        {"a folder of streaming songs only", folderSource("streams"), lib, false},
        {"an empty folder", folderSource("empty"), lib, false},
        {"a deleted folder id", folderSource("gone"), lib, false},
        {"a parent-id loop ends, its video does not count", folderSource("loopA"), lib, false},
        {"no dance folder: an upload anywhere", folderSource(std::nullopt), lib, true},
        {"no dance folder, a library without uploads", folderSource(std::nullopt), onlyVideos, false},
        {"an uploaded song found by id", songSource("b1"), lib, true},
        {"a streaming song found by id", songSource("loose"), lib, true},
        {"a deleted song", songSource("gone"), lib, false},
        {"a playlist with an item", playlistSource("full"), lib, true},
        {"an empty playlist", playlistSource("hollow"), lib, false},
        {"a missing playlist", playlistSource("gone"), lib, false},
        {"no library yet: a deleted song", songSource("gone"), nullptr, true},
        {"no library yet: a missing playlist", playlistSource("gone"), nullptr, true},
        {"no library yet: a deleted folder", folderSource("gone"), nullptr, true},
    };
    for (const auto& c : cases) {
        // The function takes a raw pointer that may be null, while the check below takes the
        // shared pointer. Both must agree, since a dance judged alone and one judged with its
        // round would otherwise differ.
        EXPECT_EQ(roundSlotResolvable(*c.source, c.library.get(), playlists), c.playable) << c.name;
        // The check of many dances counts once and gives the same verdicts.
        EXPECT_EQ(RoundSlotCheck(c.library, playlists).resolvable(*c.source), c.playable) << c.name << " (check)";
    }
}

TEST(RoundRules, PlayTimesTotalsAndSummaries)
{
    const auto source = folderSource("top");
    // Neither the dances nor the round set a time, so each dance plays 90'000 ms: 3 × 90'000 =
    // 270'000.
    const RoundTemplate threeOf130 = roundOf({dance("Waltz", source), dance("Tango", source), dance("Foxtrot", source)});
    // The break adds 10'000 to the 270'000 of the play times. The summary compares play times
    // without breaks, so it still says "each".
    const RoundTemplate oneBreak = roundOf({dance("Waltz", source), dance("Tango", source, std::nullopt, 10'000), dance("Foxtrot", source)});
    // Waltz has its own 120'000 plus a 5'000 break, and Tango takes the round's 100'000: 225'000
    // in all, or 3:45. The play times differ, so the summary switches from "each" to the total.
    const RoundTemplate unequal = roundOf({dance("Waltz", source, 120'000, 5'000), dance("Tango", source)}, 100'000);
    // The total keeps the exact 61'499 ms; only the text goes to whole seconds, 61.499 s becoming
    // 1:01. Rounding up would show 1:02.
    const RoundTemplate single = roundOf({dance("Rumba", source)}, 61'499);
    const struct {
        const char* name;
        const RoundTemplate& round;
        std::int64_t total;
        QString summary;
    } cases[] = {
        {"three dances of 1:30", threeOf130, 270'000, QStringLiteral("3 dances \u00b7 1:30 each")},
        {"one 10 s break keeps them equal", oneBreak, 280'000, QStringLiteral("3 dances \u00b7 1:30 each")},
        {"an own length beside the round's play time", unequal, 225'000, QStringLiteral("2 dances \u00b7 3:45 total")},
        {"one dance, seconds rounded", single, 61'499, QStringLiteral("1 dance \u00b7 1:01 each")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(totalRoundMs(c.round), c.total) << c.name;
        EXPECT_EQ(roundPlanSummary(c.round), c.summary) << c.name;
    }
    EXPECT_EQ(roundPlanSummary(roundOf({})), QStringLiteral("No dances yet"));
    EXPECT_EQ(totalRoundMs(roundOf({})), 0);
    EXPECT_EQ(roundSlotPlayMs(unequal, *unequal.slotList()[1]), 100'000) << "the round's play time";
}

TEST(RoundRules, TheStartsLinesAndQuestion)
{
    const auto lib = library();
    const PtrList<Playlist> playlists;
    // Waltz, Rumba, Jive and Bolero cannot play; Tango finds uploads below "top", and Samba and
    // Cha Cha draw on the whole library. The failing dances are mixed with playable ones, so the
    // lines expected below also show that the round's order is kept.
    const RoundTemplate broken = roundOf({dance("Waltz", songSource("gone")), dance("Tango", folderSource("top")),
                                        dance("Rumba", folderSource("streams")), dance("Jive", playlistSource("gone")),
                                        dance("Samba", folderSource(std::nullopt)), dance("Cha Cha", folderSource(std::nullopt)),
                                        dance("Bolero", folderSource("deleted"))});
    const auto unplayable = unplayableSlots(broken, RoundSlotCheck(lib, playlists));
    // The library is passed again because the reason is worked out here, not carried by the slot.
    // Rumba and Bolero both fail as folder sources, but "streams" exists and "deleted" does not,
    // so they get different texts.
    EXPECT_EQ(roundNotReadyLines(unplayable, lib.get()),
              (QStringList{QStringLiteral("\u2022 Waltz: The chosen song is missing \u2014 pick another."),
                           QStringLiteral("\u2022 Rumba: No uploaded songs in this folder \u2014 pick a folder that has uploads."),
                           QStringLiteral("\u2022 Jive: This playlist is empty or missing \u2014 pick another."),
                           QStringLiteral("\u2022 Bolero: This folder no longer exists")}));
    // A folder is gone only for a folder source naming one the loaded library lacks.
    EXPECT_TRUE(roundSlotFolderGone(*folderSource("deleted"), lib.get()));
    // An empty folder still exists: its dance cannot play, yet the user is asked for a folder with
    // uploads rather than told that it is gone.
    EXPECT_FALSE(roundSlotFolderGone(*folderSource("empty"), lib.get()));
    EXPECT_FALSE(roundSlotFolderGone(*folderSource(std::nullopt), lib.get()));
    EXPECT_FALSE(roundSlotFolderGone(*folderSource("deleted"), nullptr)) << "no library yet: nothing known";
    EXPECT_FALSE(roundSlotFolderGone(*songSource("gone"), lib.get()));
    // Bolero is left out: its folder is missing, but it does name one, so it is broken rather than
    // free to play any song.
    EXPECT_EQ(anySongLabels(broken), (QStringList{"Samba", "Cha Cha"}));
    // Index 4 is Samba, with no folder id; index 1 below is Tango, with the folder "top".
    EXPECT_TRUE(roundSlotPlaysAnySong(*broken.slotList()[4]));
    EXPECT_FALSE(roundSlotPlaysAnySong(*broken.slotList()[1]));

    // One label takes "has" and "it plays"; two or more are joined by commas and take "have" and
    // "they play".
    EXPECT_EQ(roundAnySongBody({"Waltz"}), QStringLiteral("Waltz has no dance folder, so it plays a random song from your whole library."));
    EXPECT_EQ(roundAnySongBody({"Waltz", "Tango"}),
              QStringLiteral("Waltz, Tango have no dance folder, so they play a random song from your whole library."));

    // With no dance to name, a refusal still has to say something, so an empty list gives one
    // general line without a bullet.
    EXPECT_EQ(roundRefusalLines({}), QStringList{QStringLiteral("None of these dances has a playable song yet.")});
    // Each refusal holds a slot id, a label and a reason code. The code picks the sentence and the
    // label fills it; the slot id does not appear in the text.
    EXPECT_EQ(roundRefusalLines({{"s1", "Waltz", "empty_folder"}, {"s2", "Tango", "missing_track"}}),
              (QStringList{QStringLiteral("\u2022 No songs in the folder for \"Waltz\""),
                           QStringLiteral("\u2022 The song for \"Tango\" is missing")}));
}

TEST(RoundRules, TheEditorsSummaryAlwaysGivesTheTotal)
{
    const auto source = folderSource("top");
    EXPECT_EQ(roundEditorSummary(roundOf({})), QStringLiteral("No dances yet"));
    // The plan list would say "1:30 each" for such a round; the editor's wording does not depend
    // on whether the play times are equal.
    EXPECT_EQ(roundEditorSummary(roundOf({dance("Rumba", source)})), QStringLiteral("1 dance \u00b7 1:30 total"));
    // The break follows the last dance and still counts: 90'000 + 90'000 + 10'000 = 190'000 ms, or
    // 3:10.
    EXPECT_EQ(roundEditorSummary(roundOf({dance("Waltz", source), dance("Tango", source, std::nullopt, 10'000)})),
              QStringLiteral("2 dances \u00b7 3:10 total"))
        << "equal play times still give the total, breaks included";
}

TEST(RoundRules, ANewDancesLabelIsThePickedItemsName)
{
    const auto lib = library();
    const PtrList<Playlist> playlists{playlist("Friday mix", {upload("x")})};
    // "Dance" is the fallback whenever no name can be looked up, be it a deleted item or a library
    // not loaded yet. The whole library needs no lookup, yet it too is called "Library" only once
    // there is one.
    const struct {
        const char* name;
        Ptr<RoundSlotSource> source;
        std::shared_ptr<const Library> library;
        const char* label;
    } cases[] = {
        {"an uploaded song", songSource("b1"), lib, "b1"},
        {"a streaming song", songSource("loose"), lib, "loose"},
        {"a song not (yet) in the library", songSource("gone"), lib, "Dance"},
        {"a song before the library", songSource("b1"), nullptr, "Dance"},
        {"a folder", folderSource("middle"), lib, "middle"},
        {"the whole library", folderSource(std::nullopt), lib, "Library"},
        {"the whole library before the library", folderSource(std::nullopt), nullptr, "Dance"},
        {"a deleted folder", folderSource("gone"), lib, "Dance"},
        {"a playlist", playlistSource("Friday mix"), lib, "Friday mix"},
        {"a deleted playlist", playlistSource("gone"), lib, "Dance"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(roundDanceLabel(*c.source, c.library.get(), playlists), QString::fromUtf8(c.label)) << c.name;
}

TEST(RoundPresets, TheFourCompetitionRoundsInOrder)
{
    const auto& presets = roundPresets();
    // Stops the test here on a wrong count, as the indexes up to 3 below would otherwise read past
    // the end.
    ASSERT_EQ(presets.size(), 4u);
    QStringList names;
    for (const auto& preset : presets)
        names << preset.name;
    EXPECT_EQ(names, (QStringList{"International Latin", "International Standard", "American Smooth", "American Rhythm"}));
    // Writes a dance as its name and tempo, "Samba 100", so one comparison covers names, tempos
    // and order. A dance without a target tempo gives its bare name, as Mambo does in the last
    // preset.
    const auto dancesOf = [](const RoundPreset& preset) {
        QStringList out;
        for (const auto& dance : preset.dances)
            out << dance.name + (dance.targetBpm ? QStringLiteral(" %1").arg(*dance.targetBpm) : QString());
        return out;
    };
    EXPECT_EQ(dancesOf(presets[0]), (QStringList{"Cha Cha 120", "Samba 100", "Rumba 104", "Paso Doble 120", "Jive 172"}));
    EXPECT_EQ(dancesOf(presets[1]), (QStringList{"Waltz 84", "Tango 128", "Viennese Waltz 174", "Foxtrot 112", "Quickstep 200"}));
    EXPECT_EQ(dancesOf(presets[2]), (QStringList{"Waltz 84", "Tango 120", "Foxtrot 120", "Viennese Waltz 159"}));
    EXPECT_EQ(dancesOf(presets[3]), (QStringList{"Cha Cha 120", "Rumba 128", "East Coast Swing 136", "Bolero 96", "Mambo"}));
}

namespace {

// Latin ⊃ Cha Cha (an upload), an empty Samba with an empty sub-folder, a Quikstep (one edit from
// Quickstep) with an upload, a Rumba of videos only, and a parent loop (loopA ⇄ loopB).
std::shared_ptr<const Library> danceLibrary()
{
    // Ids differ from names here, so a result of "chacha" proves that a folder was matched by name
    // and returned by id, while the labels show the names.
    return std::make_shared<const Library>(Library::Fields{
        .userId = "u",
        .folders = {folder("latin", std::nullopt, "Latin"), folder("chacha", "latin", "Cha Cha"), folder("samba", std::nullopt, "Samba"),
                    folder("sambaOld", "samba", "Old"), folder("quick", std::nullopt, "Quikstep"), folder("rumba", std::nullopt, "Rumba"),
                    folder("loopA", "loopB", "A"), folder("loopB", "loopA", "B")},
        .tracks = {upload("c1", "chacha"), upload("q1", "quick"), video("r1", "rumba")},
    });
}

// Keeps three outcomes apart: a folder's id, null for the whole library, and a marker text for
// another kind of source or a null pointer. Without the marker, a playlist or a missing source
// would pass a comparison with null.
std::optional<std::string> folderIdOf(const Ptr<RoundSlotSource>& source)
{
    const auto* folder = dynamic_cast<const RoundSlotSourceFolder*>(source.get());
    return folder ? folder->folderId() : std::optional<std::string>("(not a folder)");
}

} // namespace

TEST(RoundPresets, TheSheetProposesFoldersAndNotesUntilTheUserPicks)
{
    const auto lib = danceLibrary();
    const PtrList<Playlist> playlists{playlist("Latin party", {upload("x")})};
    // The choices run parallel to the preset's dances: 0 Cha Cha, 1 Samba, 2 Rumba, 3 Paso Doble,
    // 4 Jive. The same index serves sources, note, choose and edited.
    PresetMatchChoices latin = PresetMatchChoices::open(roundPresets()[0], lib);
    ASSERT_EQ(latin.sources.size(), 5u);
    EXPECT_EQ(folderIdOf(latin.sources[0]), std::optional<std::string>("chacha"));
    EXPECT_EQ(presetSourceLabel(*latin.sources[0], lib.get(), playlists), QStringLiteral("Latin / Cha Cha"));
    EXPECT_EQ(latin.note(0), std::nullopt);
    EXPECT_EQ(folderIdOf(latin.sources[1]), std::nullopt) << "an empty Samba (its sub-folder too) plays any song";
    EXPECT_EQ(presetSourceLabel(*latin.sources[1], lib.get(), playlists), std::nullopt);
    // The folder was found by name but has nothing to play, so the source falls back to the whole
    // library and the note says why.
    EXPECT_EQ(latin.note(1), QStringLiteral("Samba has no uploaded songs"));
    EXPECT_EQ(folderIdOf(latin.sources[2]), std::nullopt) << "videos never count for a round";
    EXPECT_EQ(latin.note(2), QStringLiteral("Rumba has no uploaded songs"));
    // Paso Doble plays any song as Samba does, but no folder was passed over, so there is nothing
    // to explain.
    EXPECT_EQ(latin.note(3), std::nullopt) << "no folder names it";
    // Samba, Rumba, Paso Doble and Jive; Cha Cha has its folder.
    EXPECT_EQ(latin.anySongCount(), 4);

    // A playlist for Samba: its name, no note any more, and it no longer plays any song.
    latin.choose(1, playlistSource("Latin party"));
    EXPECT_EQ(presetSourceLabel(*latin.sources[1], lib.get(), playlists), QStringLiteral("Latin party"));
    EXPECT_EQ(latin.note(1), std::nullopt);
    EXPECT_EQ(latin.anySongCount(), 3);
    // The whole library picked for Rumba: still any song, but the note is gone for good.
    latin.choose(2, folderSource(std::nullopt));
    // The source is of the same kind as before, so it is the act of choosing that ends the note,
    // and the count below stays at 3.
    EXPECT_EQ(latin.note(2), std::nullopt);
    EXPECT_EQ(latin.anySongCount(), 3);

    PresetMatchChoices standard = PresetMatchChoices::open(roundPresets()[1], lib);
    // Index 4 is Quickstep. The misspelt folder is close enough to be proposed, and it has
    // uploads, but a near match could be the wrong folder, hence the note.
    EXPECT_EQ(folderIdOf(standard.sources[4]), std::optional<std::string>("quick"));
    EXPECT_EQ(standard.note(4), QStringLiteral("Close match \u2014 check it's right"));
    standard.choose(4, folderSource("quick"));
    EXPECT_EQ(standard.note(4), std::nullopt) << "picking the proposed folder again still ends the note";
    // The flag records that the user chose, not that the source changed: the id is "quick" before
    // and after.
    EXPECT_TRUE(standard.edited[4]);

    // A null library offers no folders to match, so all five dances of American Rhythm fall back
    // to any song without notes.
    const PresetMatchChoices unloaded = PresetMatchChoices::open(roundPresets()[3], nullptr);
    EXPECT_EQ(unloaded.anySongCount(), 5) << "without a library every dance plays any song";
    EXPECT_EQ(unloaded.note(0), std::nullopt);
}

TEST(RoundPresets, SourceLabelsAndPicks)
{
    const auto lib = danceLibrary();
    // The playlist has no items and is still labelled by its name below: a label asks whether the
    // source exists, not whether it can play.
    const PtrList<Playlist> playlists{playlist("Latin party", {})};
    // The path is built by climbing the parents and is written from the outermost down. From "A"
    // the climb reaches "B", whose parent is "A" again, already visited, so it stops with "B / A".
    // Null means the sheet has no source to name, which also covers a single song even though it
    // is in the library.
    const struct {
        const char* name;
        Ptr<RoundSlotSource> source;
        std::shared_ptr<const Library> library;
        std::optional<QString> label;
    } cases[] = {
        {"a top folder", folderSource("samba"), lib, QStringLiteral("Samba")},
        {"a sub-folder", folderSource("sambaOld"), lib, QStringLiteral("Samba / Old")},
        {"a parent loop stops at the visited folder", folderSource("loopA"), lib, QStringLiteral("B / A")},
        {"a folder that is gone plays any song", folderSource("gone"), lib, std::nullopt},
        {"the whole library", folderSource(std::nullopt), lib, std::nullopt},
        {"a folder before the library", folderSource("samba"), nullptr, std::nullopt},
        {"a playlist", playlistSource("Latin party"), lib, QStringLiteral("Latin party")},
        {"a playlist that is gone", playlistSource("gone"), lib, std::nullopt},
        {"a song", songSource("c1"), lib, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(presetSourceLabel(*c.source, c.library.get(), playlists), c.label) << c.name;

    using fc::ui::LibrarySourcePick;
    // Only the folder's id goes into the source; the label looks the name up in the library, so a
    // later rename shows.
    EXPECT_EQ(folderIdOf(presetSourceFromPick(LibrarySourcePick{fc::ui::LibrarySourcePickFolder{"samba", "Samba"}})),
              std::optional<std::string>("samba"));
    // A null id here still yields a source, the whole library. folderIdOf would return its marker
    // text if the result were a null pointer.
    EXPECT_EQ(folderIdOf(presetSourceFromPick(LibrarySourcePick{fc::ui::LibrarySourcePickFolder{std::nullopt, "Library"}})), std::nullopt);
    const auto list = presetSourceFromPick(LibrarySourcePick{fc::ui::LibrarySourcePickPlaylist{playlists[0]}});
    ASSERT_NE(dynamic_cast<const RoundSlotSourcePlaylist*>(list.get()), nullptr);
    // A null result means that there is no source to put in place of the current one. It covers a
    // picked song, an empty pick and a dismissed picker, so a caller has to test for it before
    // choosing.
    EXPECT_EQ(presetSourceFromPick(LibrarySourcePick{fc::ui::LibrarySourcePickTrack{upload("c1")}}), nullptr) << "never one song";
    EXPECT_EQ(presetSourceFromPick(LibrarySourcePick{fc::ui::LibrarySourcePickNone{}}), nullptr);
    EXPECT_EQ(presetSourceFromPick(std::nullopt), nullptr) << "a dismissed picker changes nothing";
}
} // namespace round_rules_test
