// A round's rules without a view: which dance sources can give a song against a library and
// playlists (subtrees, streaming-only and deleted folders, missing and empty playlists, songs of any
// kind, the whole library, a parent loop, no library yet), the play time and total of a round, its
// plan list summary, and the texts of the start's dialogs.
#include "screens/plans/round_rules.h"

#include <gtest/gtest.h>

#include <memory>

using namespace fc::protocol;
using namespace fc::screens;

namespace {

using Id = std::optional<std::string>;

Ptr<Track> upload(const std::string& id, Id folderId = std::nullopt)
{
    return std::make_shared<const UploadTrack>(UploadTrack::Fields{.id = id, .userId = "u", .folderId = folderId, .blobSha = "0", .title = id});
}

Ptr<Track> video(const std::string& id, Id folderId = std::nullopt)
{
    return std::make_shared<const YouTubeTrack>(
        YouTubeTrack::Fields{.id = id, .userId = "u", .folderId = folderId, .youtubeVideoId = "v", .title = id});
}

Ptr<Folder> folder(const std::string& id, Id parentId = std::nullopt)
{
    return std::make_shared<const Folder>(Folder::Fields{.id = id, .userId = "u", .parentId = parentId, .name = id});
}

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
Ptr<RoundSlotSource> folderSource(Id id)
{
    return std::make_shared<const RoundSlotSourceFolder>(RoundSlotSourceFolder::Fields{.folderId = id});
}
Ptr<RoundSlotSource> playlistSource(const std::string& id)
{
    return std::make_shared<const RoundSlotSourcePlaylist>(RoundSlotSourcePlaylist::Fields{.playlistId = id});
}

Ptr<RoundSlot> dance(const std::string& label, Ptr<RoundSlotSource> source, std::optional<std::int64_t> durationMs = std::nullopt,
                     std::int64_t breakAfterMs = 0)
{
    return std::make_shared<const RoundSlot>(RoundSlot::Fields{
        .id = "s-" + label, .templateId = "r", .label = label, .durationMs = durationMs, .breakAfterMs = breakAfterMs, .source = std::move(source)});
}

RoundTemplate roundOf(PtrList<RoundSlot> dances, std::optional<std::int64_t> fadeStartAtMs = std::nullopt)
{
    return RoundTemplate({.id = "r", .userId = "u", .name = "Round", .fadeStartAtMs = fadeStartAtMs, .slotList = std::move(dances)});
}

// top ⊃ middle ⊃ bottom (two uploads), streams (videos only), a parent loop (loopA ⇄ loopB) with a
// video, an empty folder, and one song in no folder.
std::shared_ptr<const Library> library()
{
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
    const PtrList<Playlist> playlists{playlist("full", {upload("x")}), playlist("hollow", {}), playlist("full", {})};
    const auto onlyVideos = std::make_shared<const Library>(Library::Fields{.userId = "u", .tracks = {video("v")}});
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
        EXPECT_EQ(roundSlotResolvable(*c.source, c.library.get(), playlists), c.playable) << c.name;
        // The check of many dances counts once and gives the same verdicts.
        EXPECT_EQ(RoundSlotCheck(c.library, playlists).resolvable(*c.source), c.playable) << c.name << " (check)";
    }
}

TEST(RoundRules, PlayTimesTotalsAndSummaries)
{
    const auto source = folderSource("top");
    const RoundTemplate threeOf130 = roundOf({dance("Waltz", source), dance("Tango", source), dance("Foxtrot", source)});
    const RoundTemplate oneBreak = roundOf({dance("Waltz", source), dance("Tango", source, std::nullopt, 10'000), dance("Foxtrot", source)});
    const RoundTemplate unequal = roundOf({dance("Waltz", source, 120'000, 5'000), dance("Tango", source)}, 100'000);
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
    const RoundTemplate broken = roundOf({dance("Waltz", songSource("gone")), dance("Tango", folderSource("top")),
                                        dance("Rumba", folderSource("streams")), dance("Jive", playlistSource("gone")),
                                        dance("Samba", folderSource(std::nullopt)), dance("Cha Cha", folderSource(std::nullopt))});
    const auto unplayable = unplayableSlots(broken, RoundSlotCheck(lib, playlists));
    EXPECT_EQ(roundNotReadyLines(unplayable),
              (QStringList{QStringLiteral("\u2022 Waltz: The chosen song is missing \u2014 pick another."),
                           QStringLiteral("\u2022 Rumba: No uploaded songs in this folder \u2014 pick a folder that has uploads."),
                           QStringLiteral("\u2022 Jive: This playlist is empty or missing \u2014 pick another.")}));
    EXPECT_EQ(anySongLabels(broken), (QStringList{"Samba", "Cha Cha"}));
    EXPECT_TRUE(roundSlotPlaysAnySong(*broken.slotList()[4]));
    EXPECT_FALSE(roundSlotPlaysAnySong(*broken.slotList()[1]));

    EXPECT_EQ(roundAnySongBody({"Waltz"}), QStringLiteral("Waltz has no dance folder, so it plays a random song from your whole library."));
    EXPECT_EQ(roundAnySongBody({"Waltz", "Tango"}),
              QStringLiteral("Waltz, Tango have no dance folder, so they play a random song from your whole library."));

    EXPECT_EQ(roundRefusalLines({}), QStringList{QStringLiteral("None of these dances has a playable song yet.")});
    EXPECT_EQ(roundRefusalLines({{"s1", "Waltz", "empty_folder"}, {"s2", "Tango", "missing_track"}}),
              (QStringList{QStringLiteral("\u2022 No songs in the folder for \"Waltz\""),
                           QStringLiteral("\u2022 The song for \"Tango\" is missing")}));
}
