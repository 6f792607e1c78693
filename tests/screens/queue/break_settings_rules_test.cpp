// The break sheets' working copies without widgets, from tables: how a break opens (type from the
// stored mode or from named music, clamps), what "Save" sends after each kind of edit, and that
// break music this library cannot resolve (another member's) is never cleared by an edit of
// something else; the room's music phrase and the length readout.
#include "screens/queue/settings/break_settings_rules.h"

#include "protocol/json_fields.h"
#include "protocol/room.h"

#include <gtest/gtest.h>

namespace break_settings_rules_test { // a batched build compiles this file with others

using namespace fc;
using namespace fc::screens;
using protocol::Json;
using protocol::SpacerMode;

namespace {

// The own library: a folder "Lounge" (f-own), an uploaded song "Soft piano" (t-own); one playlist
// "Warm-up" (p-own).
FillerSources ownSources()
{
    // Every call parses these again, so the playlist a case picks is a different object from the
    // one the draft was opened with. What makes them the same is the id, here f-own, t-own or
    // p-own. Ids such as "t-theirs" and "f-theirs" are absent, and that is what makes them another
    // member's.
    const Json library = {
        {"userId", "u-anna"},
        {"folders", Json::array({{{"id", "f-own"}, {"userId", "u-anna"}, {"name", "Lounge"}, {"sortOrder", 1}, {"createdAt", 0}}})},
        {"tracks", Json::array({{{"source", "upload"}, {"id", "t-own"}, {"userId", "u-anna"}, {"sortOrder", 1},
                                 {"blobSha", std::string(64, 'b')}, {"title", "Soft piano"}, {"createdAt", 0}}})}};
    const Json playlist = {{"id", "p-own"}, {"userId", "u-anna"}, {"name", "Warm-up"}, {"sortOrder", 1},
                           {"items", Json::array()}, {"createdAt", 0}, {"updatedAt", 0}};
    return {std::make_shared<const protocol::Library>(protocol::Library::fromJson(library)),
            {std::make_shared<const protocol::Playlist>(protocol::Playlist::fromJson(playlist))}};
}

// What a stored break holds; an unset field leaves its key out of the JSON. The cases use
// designated initialisers, which C++ requires in declaration order, so moving a field here can
// stop them compiling.
struct BreakSpec {
    std::optional<std::string> mode = std::nullopt;
    std::int64_t ms = 30'000;
    std::optional<std::int64_t> beeps = std::nullopt;
    std::optional<std::string> song = std::nullopt, playlist = std::nullopt, folder = std::nullopt;
    std::optional<bool> sameSong = std::nullopt;
    std::optional<std::int64_t> volume = std::nullopt;
};

// Length, mode and beeps go inside "spacer", whereas the music keys sit on the queue item itself.
protocol::QueueItem breakItem(const BreakSpec& spec)
{
    Json spacer = {{"durationMs", spec.ms}};
    if (spec.mode)
        spacer["mode"] = *spec.mode;
    if (spec.beeps)
        spacer["countInBeeps"] = *spec.beeps;
    Json json = {{"id", "b1"}, {"addedByUserId", "u1"}, {"addedAt", 0}, {"kind", "spacer"}, {"spacer", spacer}};
    // Tests whether a value is present, not whether it is empty: an id of "" is still written, and
    // the case "an empty id still names" depends on that.
    if (spec.song)
        json["fillerTrackId"] = *spec.song;
    if (spec.playlist)
        json["fillerPlaylistId"] = *spec.playlist;
    if (spec.folder)
        json["fillerFolderId"] = *spec.folder;
    if (spec.sameSong)
        json["fillerSameSong"] = *spec.sameSong;
    if (spec.volume)
        json["fillerVolumePercent"] = *spec.volume;
    return protocol::QueueItem::fromJson(json);
}

// The room's side of the same music keys, without mode or beeps, which belong to a single break.
// An empty spec means a 30 s default length, no music and no volume.
struct DefaultsSpec {
    std::int64_t spacerMs = 30'000;
    std::optional<std::string> song = std::nullopt, playlist = std::nullopt, folder = std::nullopt;
    std::optional<bool> sameSong = std::nullopt;
    std::optional<std::int64_t> volume = std::nullopt;
};

protocol::QueueDefaults defaultsOf(const DefaultsSpec& spec)
{
    // The fade values are fixed and no case edits them. A change that carried one by mistake would
    // still show up in describe() and fail the comparison.
    Json json = {{"fadeStartAtMs", 90'000}, {"fadeDurationMs", 0}, {"defaultSpacerMs", spec.spacerMs}};
    if (spec.song)
        json["fillerTrackId"] = *spec.song;
    if (spec.playlist)
        json["fillerPlaylistId"] = *spec.playlist;
    if (spec.folder)
        json["fillerFolderId"] = *spec.folder;
    if (spec.sameSong)
        json["fillerSameSong"] = *spec.sameSong;
    if (spec.volume)
        json["fillerVolumePercent"] = *spec.volume;
    return protocol::QueueDefaults::fromJson(json);
}

// What a change carries, key by key in a fixed order ("" for nothing).
template <class Add>
void describeFiller(const Add& add, const ConnectionController::FillerChange& f)
{
    // An absent id means "leave as stored" and is not printed, while removing one takes the
    // separate clear flags further down. Keeping the two apart in the text lets a case tell an
    // untouched song from a cleared one.
    if (f.trackId)
        add("track=" + *f.trackId);
    if (f.playlistId)
        add("playlist=" + *f.playlistId);
    if (f.folderId)
        add("folder=" + *f.folderId);
    // Prints false as well as true, since switching it off is also something a change can send.
    if (f.sameSong)
        add(std::string("sameSong=") + (*f.sameSong ? "true" : "false"));
    if (f.volumePercent)
        add("volume=" + std::to_string(*f.volumePercent));
    if (f.clearTrack)
        add("clearTrack");
    if (f.clearPlaylist)
        add("clearPlaylist");
    if (f.clearFolder)
        add("clearFolder");
}

std::string describe(const ConnectionController::SpacerChange& c)
{
    std::string out;
    // Puts a space between parts but none in front, so a change that carries nothing gives exactly
    // "", the result expected of an untouched sheet.
    const auto add = [&out](const std::string& part) { out += (out.empty() ? "" : " ") + part; };
    // Checks presence, not the number, so a length of 0 is printed as "durationMs=0" instead of
    // passing for no change.
    if (c.durationMs)
        add("durationMs=" + std::to_string(*c.durationMs));
    if (c.mode)
        add("mode=" + std::string(protocol::toJson(*c.mode)));
    if (c.countInBeeps)
        add("beeps=" + std::to_string(*c.countInBeeps));
    describeFiller(add, c.filler);
    // This flag is read from the break's change itself, not from its music part, and drops the
    // break's own volume so that the room's applies again.
    if (c.clearFillerVolume)
        add("clearVolume");
    return out;
}

std::string describe(const ConnectionController::DefaultsChange& c)
{
    std::string out;
    const auto add = [&out](const std::string& part) { out += (out.empty() ? "" : " ") + part; };
    if (c.fadeStartAtMs)
        add("fadeStartAtMs=" + std::to_string(*c.fadeStartAtMs));
    if (c.fadeDurationMs)
        add("fadeDurationMs=" + std::to_string(*c.fadeDurationMs));
    if (c.defaultSpacerMs)
        add("defaultSpacerMs=" + std::to_string(*c.defaultSpacerMs));
    describeFiller(add, c.filler);
    return out;
}

// The last value is the same-song switch. Its default, false, equals what a break opens with when
// the key is absent, so setting ownFolder(false) on a stored f-own changes nothing.
ui::FillerFolder ownFolder(bool same = false) { return {"f-own", QStringLiteral("Lounge"), same}; }

ui::FillerTrack ownSong()
{
    // The library is a temporary that is gone after this line; the returned pointer shares
    // ownership of the song and keeps it alive. The cast is needed because the library lists
    // tracks by their base type.
    return {std::dynamic_pointer_cast<const protocol::UploadTrack>(ownSources().library->tracks().front())};
}

} // namespace

TEST(BreakSettingsRules, HowABreakOpens)
{
    // The expected mode comes from the stored one if there is one; otherwise from music named by
    // the break or, failing that, by the room, which gives filler; otherwise silent. Volume goes
    // from the break to the room and then to 100.
    struct Case {
        const char* name;
        BreakSpec item;
        DefaultsSpec room;
        SpacerMode mode;
        // Values as shown, after clamping: a stored 900'000 ms opens as 300'000, 12 beeps as 8 and
        // 150 % as 100.
        std::int64_t ms;
        int beeps;
        int volume;
        // True as soon as the break names music itself, even by an empty or unknown id; the room's
        // music does not count. "others" is narrower: the named id is not found in this library,
        // as with t-theirs.
        bool ownFiller;
        bool others;
    };
    const Case cases[] = {
        {"stored mode wins over music", {.mode = "clap", .song = "t-own"}, {.folder = "f-own"}, SpacerMode::clap, 30'000, 0, 100, true, false},
        {"no mode, own music", {.song = "t-own"}, {}, SpacerMode::filler, 30'000, 0, 100, true, false},
        {"no mode, room music", {}, {.folder = "f-own"}, SpacerMode::filler, 30'000, 0, 100, false, false},
        {"no mode, an empty id still names", {.folder = ""}, {}, SpacerMode::filler, 30'000, 0, 100, true, false},
        {"no mode, no music", {}, {}, SpacerMode::silent, 30'000, 0, 100, false, false},
        {"clamped length, beeps and volume", {.mode = "filler", .ms = 900'000, .beeps = 12, .volume = 150}, {}, SpacerMode::filler,
         300'000, 8, 100, false, false},
        {"room volume when the break has none", {.mode = "filler"}, {.volume = 40}, SpacerMode::filler, 30'000, 0, 40, false, false},
        {"another member's song", {.mode = "filler", .song = "t-theirs"}, {}, SpacerMode::filler, 30'000, 0, 100, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A named local, because open() takes its address. Declared before the draft, it also
        // outlives it.
        const protocol::QueueDefaults defaults = defaultsOf(c.room);
        const BreakItemDraft draft = BreakItemDraft::open(breakItem(c.item), &defaults, ownSources());
        EXPECT_EQ(draft.mode(), c.mode);
        EXPECT_EQ(draft.durationMs(), c.ms);
        EXPECT_EQ(draft.beeps(), c.beeps);
        EXPECT_EQ(draft.fillerVolume(), c.volume);
        EXPECT_EQ(draft.hasItemFiller(), c.ownFiller);
        EXPECT_EQ(draft.showsOthersMusic(), c.others);
    }
}

TEST(BreakSettingsRules, SaveSendsOnlyWhatChanged)
{
    // "sent" is the whole description of the change, so a case fails on a key too many just as on
    // a missing one. Values that were filled in or clamped on opening are not edits: a mode
    // derived from music, or a stored volume of 150 shown as 100, sends nothing.
    struct Case {
        const char* name;
        BreakSpec item;
        DefaultsSpec room;
        std::function<void(BreakItemDraft&)> edit;
        std::string sent;
    };
    const Case cases[] = {
        {"untouched silent break", {.mode = "silent"}, {}, [](BreakItemDraft&) {}, ""},
        {"clap at 0:00", {.mode = "silent"}, {},
         [](BreakItemDraft& d) {
             // Two edits in one save: the stored 30'000 becomes 0, and both keys are sent
             // together. A length of 0 is a real value in clap mode, where it reads "until a
             // clap".
             d.setMode(SpacerMode::clap);
             d.setDurationMs(0);
         },
         "durationMs=0 mode=clap"},
        {"no stored mode, untouched filler break", {.song = "t-own"}, {}, [](BreakItemDraft&) {}, ""},
        {"filler break without own music, untouched", {.mode = "filler"}, {.folder = "f-own"}, [](BreakItemDraft&) {}, ""},
        {"filler to clap keeps the stored ids", {.mode = "filler", .folder = "f-own", .volume = 30}, {},
         [](BreakItemDraft& d) {
             // Outside filler mode, music and volume edits are held back, so neither the clears
             // nor the volume reset is sent. The stored f-own and 30 survive and are there again
             // if the break returns to filler.
             d.setMode(SpacerMode::clap);
             d.useRoomFiller();
             d.useRoomVolume(100);
         },
         "mode=clap"},
        {"beeps only", {.mode = "filler", .folder = "f-own"}, {}, [](BreakItemDraft& d) { d.moreBeeps(); }, "beeps=1"},
        {"own volume", {.mode = "filler"}, {.volume = 80}, [](BreakItemDraft& d) { d.setFillerVolume(55); }, "volume=55"},
        {"own volume back to the room's", {.mode = "filler", .volume = 30}, {}, [](BreakItemDraft& d) { d.useRoomVolume(100); },
         "clearVolume"},
        {"room's volume pressed without an own volume", {.mode = "filler"}, {},
         [](BreakItemDraft& d) {
             // The break has no volume of its own, so going back to the room's leaves nothing to
             // clear and the 20 in between is forgotten. With a stored 30, the case above, the
             // same call sends clearVolume.
             d.setFillerVolume(20);
             d.useRoomVolume(100);
         },
         ""},
        {"stored volume above 100 left alone", {.mode = "filler", .volume = 150}, {}, [](BreakItemDraft&) {}, ""},
        {"a picked song", {.mode = "filler"}, {}, [](BreakItemDraft& d) { d.pickFiller(ownSong()); }, "track=t-own"},
        {"a picked playlist", {.mode = "filler"}, {},
         [](BreakItemDraft& d) { d.pickFiller(ui::FillerPlaylist{ownSources().playlists.front()}); }, "playlist=p-own"},
        {"the own folder's same-song switch", {.mode = "filler", .folder = "f-own"}, {},
         [](BreakItemDraft& d) { d.setFolder(ownFolder(true)); }, "folder=f-own sameSong=true"},
        {"switched and back again", {.mode = "filler", .folder = "f-own"}, {},
         [](BreakItemDraft& d) {
             // The save compares the end state with what was opened and does not record steps, so
             // two switches that cancel out send nothing.
             d.setFolder(ownFolder(true));
             d.setFolder(ownFolder(false));
         },
         ""},
        {"own music back to the room's", {.mode = "filler", .song = "t-own"}, {}, [](BreakItemDraft& d) { d.useRoomFiller(); },
         "clearTrack clearPlaylist clearFolder"},
        {"a pick of silence falls back to the room's", {.mode = "filler", .folder = "f-own"}, {},
         [](BreakItemDraft& d) { d.pickFiller(ui::FillerNone{}); }, "clearTrack clearPlaylist clearFolder"},
        {"music picked in silent mode is not sent", {.mode = "silent"}, {},
         [](BreakItemDraft& d) { d.pickFiller(ownFolder()); }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const protocol::QueueDefaults defaults = defaultsOf(c.room);
        BreakItemDraft draft = BreakItemDraft::open(breakItem(c.item), &defaults, ownSources());
        c.edit(draft);
        // describe() flattens the change to text, so a failure prints which keys differ.
        EXPECT_EQ(describe(draft.save()), c.sent);
        EXPECT_EQ(draft.itemId(), "b1");
    }
}

// Music another member chose: its ids are not in this library, so the sheet cannot show it, and it
// must survive every edit that does not touch the music.
TEST(BreakSettingsRules, AnotherMembersMusicStaysUnlessTheUserChangesIt)
{
    // stillShown is whether the sheet still reports another member's music after the edit. It
    // turns false once the user has chosen something else, be it the room's default, an own folder
    // or silence.
    struct Case {
        const char* name;
        std::function<void(BreakItemDraft&)> edit;
        std::string sent;
        bool stillShown;
    };
    // The beeps start from the stored 2, so one more sends 3. Picking an own folder sends
    // sameSong=false along with it, because the folder and its switch travel together and the
    // stored true belonged to the other member's folder.
    const Case cases[] = {
        {"untouched", [](BreakItemDraft&) {}, "", true},
        {"only the beeps", [](BreakItemDraft& d) { d.moreBeeps(); }, "beeps=3", true},
        {"only the length", [](BreakItemDraft& d) { d.setDurationMs(45'000); }, "durationMs=45000", true},
        {"the room's default", [](BreakItemDraft& d) { d.useRoomFiller(); }, "clearTrack clearPlaylist clearFolder", false},
        {"an own folder", [](BreakItemDraft& d) { d.pickFiller(ownFolder()); }, "folder=f-own sameSong=false", false},
        {"a pick of silence", [](BreakItemDraft& d) { d.pickFiller(ui::FillerNone{}); }, "clearTrack clearPlaylist clearFolder", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const protocol::QueueDefaults defaults = defaultsOf({});
        BreakItemDraft draft = BreakItemDraft::open(breakItem({.mode = "filler", .beeps = 2, .folder = "f-theirs", .sameSong = true}),
                                                    &defaults, ownSources());
        // The precondition of all the cases: if the folder were found in the library, nothing
        // below would say anything about another member's music.
        ASSERT_TRUE(draft.showsOthersMusic());
        c.edit(draft);
        EXPECT_EQ(describe(draft.save()), c.sent);
        EXPECT_EQ(draft.showsOthersMusic(), c.stillShown);
    }
}

TEST(BreakSettingsRules, BeepsRangeOverZeroToEight)
{
    const protocol::QueueDefaults defaults = defaultsOf({});
    // Starts one step above the lower end, so the first press reaches 0 and the second has to be
    // ignored rather than go to −1.
    BreakItemDraft draft = BreakItemDraft::open(breakItem({.mode = "silent", .beeps = 1}), &defaults, ownSources());
    EXPECT_TRUE(draft.canFewerBeeps());
    draft.fewerBeeps();
    EXPECT_EQ(draft.beeps(), 0);
    EXPECT_FALSE(draft.canFewerBeeps());
    draft.fewerBeeps();
    EXPECT_EQ(draft.beeps(), 0);
    // Ten presses from 0 are two more than the range allows; the last two must leave the count at
    // 8.
    for (int i = 0; i < 10; ++i)
        draft.moreBeeps();
    EXPECT_EQ(draft.beeps(), 8);
    EXPECT_FALSE(draft.canMoreBeeps());
}

TEST(BreakSettingsRules, DefaultsSaveSendsOnlyWhatChanged)
{
    // The same comparison for the room's defaults. There is no mode here to hold music back, so a
    // pick or a clear is sent directly. Music this library cannot find can still be cleared, and
    // it stays when just the length changes.
    struct Case {
        const char* name;
        DefaultsSpec room;
        std::function<void(BreakDefaultsDraft&)> edit;
        std::string sent;
    };
    const Case cases[] = {
        {"untouched", {.folder = "f-own", .volume = 60}, [](BreakDefaultsDraft&) {}, ""},
        {"only the length", {.folder = "f-own", .volume = 60}, [](BreakDefaultsDraft& d) { d.setLengthMs(45'000); },
         "defaultSpacerMs=45000"},
        {"only the volume", {.folder = "f-own"}, [](BreakDefaultsDraft& d) { d.setFillerVolume(70); }, "volume=70"},
        {"clear", {.folder = "f-own"}, [](BreakDefaultsDraft& d) { d.clearFiller(); }, "clearTrack clearPlaylist clearFolder"},
        {"clear another member's music", {.song = "t-theirs"}, [](BreakDefaultsDraft& d) { d.clearFiller(); },
         "clearTrack clearPlaylist clearFolder"},
        {"another member's music, length changed", {.song = "t-theirs"}, [](BreakDefaultsDraft& d) { d.setLengthMs(0); },
         "defaultSpacerMs=0"},
        {"a playlist for the room", {}, [](BreakDefaultsDraft& d) { d.pickFiller(ui::FillerPlaylist{ownSources().playlists.front()}); },
         "playlist=p-own"},
        {"the same-song switch", {.folder = "f-own"}, [](BreakDefaultsDraft& d) { d.setFolder(ownFolder(true)); },
         "folder=f-own sameSong=true"},
        {"a stored length above 300 s left alone", {.spacerMs = 400'000}, [](BreakDefaultsDraft&) {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const protocol::QueueDefaults defaults = defaultsOf(c.room);
        // The length is compared with the stored one, so an untouched 400'000 is not sent back as
        // a clamped value, which would shorten the room's default without anyone having asked for
        // it.
        BreakDefaultsDraft draft = BreakDefaultsDraft::open(&defaults, ownSources());
        c.edit(draft);
        EXPECT_EQ(describe(draft.save()), c.sent);
    }
    // Without room defaults the sheet still opens: length 0, not the 30 s these specs use, full
    // volume and no music.
    const BreakDefaultsDraft none = BreakDefaultsDraft::open(nullptr, ownSources());
    EXPECT_EQ(none.lengthMs(), 0);
    EXPECT_EQ(none.fillerVolume(), 100);
    EXPECT_FALSE(none.hasFiller());
}

TEST(BreakSettingsRules, RoomMusicPhraseAndLengthReadout)
{
    // One case for each way the room can name music: a song by its title, a playlist with "from",
    // a folder as a random pick. An id that is not found reads as another member's, but an empty
    // id reads as silence, although on a break an empty id counts as named music.
    struct Case {
        DefaultsSpec room;
        QString phrase;
    };
    const Case cases[] = {
        {{}, QStringLiteral("silence")},
        {{.song = "t-own"}, QStringLiteral("Soft piano")},
        {{.playlist = "p-own"}, QStringLiteral("from Warm-up")},
        {{.folder = "f-own"}, QStringLiteral("a random song from Lounge")},
        {{.folder = "f-theirs"}, QStringLiteral("music chosen by another member")},
        {{.folder = ""}, QStringLiteral("silence")},
    };
    for (const Case& c : cases) {
        const protocol::QueueDefaults defaults = defaultsOf(c.room);
        EXPECT_EQ(roomFillerPhrase(&defaults, ownSources()), c.phrase);
    }
    // No defaults at all reads the same as defaults without music.
    EXPECT_EQ(roomFillerPhrase(nullptr, ownSources()), QStringLiteral("silence"));
    // Just the pair of clap mode and length 0 gets words. Silent mode at 0 shows 0:00, and a clap
    // break with a length shows the time: 95 s is 1:35, its minutes unpadded.
    EXPECT_EQ(breakLengthReadout(SpacerMode::clap, 0), QStringLiteral("until a clap"));
    EXPECT_EQ(breakLengthReadout(SpacerMode::silent, 0), QStringLiteral("0:00"));
    EXPECT_EQ(breakLengthReadout(SpacerMode::clap, 95'000), QStringLiteral("1:35"));
}
} // namespace break_settings_rules_test
