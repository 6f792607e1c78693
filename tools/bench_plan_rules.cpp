// A round's local start check over a large library, run by hand (never a test):
//   ./build/tools/bench_plan_rules [runs]
//
// The benchmarks' synthetic library (2,000 folders, 20,000 songs, a third of them streaming; see
// bench_library.h), 20 playlists of 50 songs, and a round of 12 dances: 7 on top-level dance folders
// (about 100 folders and 950 songs below each), 1 on the folder at the bottom of the 10-deep chain,
// 2 on songs (the library's last one, and one deleted), 1 on a playlist, and 1 without a
// folder. The figure is roundSlotResolvable for every dance of the round, as a start checks it
// before asking the server (goal: under 2 ms): once through RoundSlotCheck (the start's way, the
// folder counts made once) and once with a call per dance (a dance row's way). Beside them, in the
// same run, the reference: one countTracksInFolder over the whole library. Median and worst of the
// runs, in milliseconds.
#include "screens/plans/round_rules.h"
#include "util/library/library_tree.h"

#include "bench_library.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

using namespace fc;
using protocol::Ptr;
using protocol::PtrList;
using protocol::RoundSlot;
using protocol::RoundSlotSource;

namespace {

long long g_sink = 0; // printed at the end, so no result can be left uncomputed

Ptr<RoundSlot> dance(int index, Ptr<RoundSlotSource> source)
{
    return std::make_shared<const RoundSlot>(RoundSlot::Fields{.id = "s" + std::to_string(index),
                                                               .templateId = "r",
                                                               .position = double(index),
                                                               .label = "Dance " + std::to_string(index),
                                                               .breakAfterMs = 0,
                                                               .source = std::move(source)});
}

Ptr<RoundSlotSource> folderSource(std::optional<std::string> id)
{
    return std::make_shared<const protocol::RoundSlotSourceFolder>(protocol::RoundSlotSourceFolder::Fields{.folderId = std::move(id)});
}

} // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    const bench::Synthetic s = bench::makeSyntheticLibrary();
    const auto library = std::make_shared<const protocol::Library>(s.library);
    const auto& tracks = library->tracks();

    PtrList<protocol::Playlist> playlists;
    for (int p = 0; p < 20; ++p) {
        const std::string id = "p" + std::to_string(p);
        PtrList<protocol::PlaylistItem> items;
        for (int i = 0; i < 50; ++i)
            items.push_back(std::make_shared<const protocol::PlaylistItem>(protocol::PlaylistItem::Fields{
                .id = id + "-" + std::to_string(i), .playlistId = id, .track = tracks[std::size_t(p * 50 + i)]}));
        playlists.push_back(std::make_shared<const protocol::Playlist>(
            protocol::Playlist::Fields{.id = id, .userId = "u", .name = id, .items = std::move(items)}));
    }

    PtrList<RoundSlot> dances;
    for (int i = 0; i < 7; ++i)
        dances.push_back(dance(i, folderSource(s.topIds[std::size_t(i)])));
    dances.push_back(dance(7, folderSource(s.chainBottom)));
    dances.push_back(dance(8, std::make_shared<const protocol::RoundSlotSourceTrack>(
                                  protocol::RoundSlotSourceTrack::Fields{.trackId = tracks.back()->id()})));
    dances.push_back(dance(9, std::make_shared<const protocol::RoundSlotSourceTrack>(
                                   protocol::RoundSlotSourceTrack::Fields{.trackId = "deleted-song"})));
    dances.push_back(dance(10, std::make_shared<const protocol::RoundSlotSourcePlaylist>(
                                   protocol::RoundSlotSourcePlaylist::Fields{.playlistId = "p19"})));
    dances.push_back(dance(11, folderSource(std::nullopt)));
    const protocol::RoundTemplate round({.id = "r", .userId = "u", .name = "Twelve", .slotList = std::move(dances)});

    std::printf("library: %zu folders, %zu songs, %zu playlists; a round of %zu dances; %d runs each (goal: under 2 ms)\n",
                library->folders().size(), tracks.size(), playlists.size(), round.slotList().size(), runs);
    bench::report("reference: countTracksInFolder over the whole library", bench::measure(runs, [&] {
                      g_sink += countTracksInFolder(*library, std::nullopt, true);
                  }));
    bench::report("reference: countTracksInFolder of one top-level folder", bench::measure(runs, [&] {
                      g_sink += countTracksInFolder(*library, s.topIds[0], true);
                  }));
    bench::report("the round's check: RoundSlotCheck, every dance", bench::measure(runs, [&] {
                      g_sink += long(screens::unplayableSlots(round, screens::RoundSlotCheck(library, playlists)).size());
                  }));
    bench::report("roundSlotResolvable called once per dance", bench::measure(runs, [&] {
                      for (const auto& slot : round.slotList())
                          g_sink += screens::roundSlotResolvable(*slot->source(), library.get(), playlists) ? 1 : 0;
                  }));
    std::printf("(checksum %lld)\n", g_sink);
    return 0;
}
