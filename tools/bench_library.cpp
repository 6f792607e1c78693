/*
 * Builds a large library in memory from fixed constants and loop counters, with no randomness, so
 * repeated runs measure the same data. Folders are made level by level, since a child needs its
 * parent's id, and songs come last because they pick from the finished list of folder ids. The
 * timing half knows nothing of the library: it runs a callback, reduces the durations to two
 * figures and prints them.
 */
#include "bench_library.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>

namespace fc::bench {

using protocol::Folder;
using protocol::Library;
using protocol::PtrList;
using protocol::Track;

namespace {

constexpr int kTopFolders = 20;
constexpr int kSecondLevelEach = 60;
// Chosen to make the total 2,000: 20 + 20 × 60 + 773 + 7. It must not exceed the 1,200
// second-level folders, which are indexed by it.
constexpr int kThirdLevel = 773;
constexpr int kChainBelowThird = 7; // levels 4 to 10
constexpr int kSongs = 20000;
constexpr int kUnfiledSongs = 1000;

const char* const kDances[] = {"Slow Waltz", "Tango", "Viennese Waltz", "Foxtrot", "Quickstep", "Cha Cha", "Samba",
                               "Rumba", "Paso Doble", "Jive", "Bolero", "Mambo", "Salsa", "Bachata", "Hustle",
                               "Polka", "Lindy Hop", "West Coast Swing", "Merengue", "Peabody"};
const char* const kWords[] = {"Moon", "River", "Night", "Dancing", "Queen", "Heart", "Blue", "Summer", "Fire",
                              "Dream", "Golden", "Rain", "Shadow", "Velvet", "Midnight", "Rose"};
const char* const kArtists[] = {"The Ballroom Orchestra", "Anna Berg", "Los Tangueros", "Quartet Nine",
                                "Mira Sol", "DJ Floor", "Big Band Eleven", "Clara Voss"};

// The same n gives the same id on each run. The unsigned product wraps, and n is also written in
// decimal, so ids with one prefix differ: "f" and 1 give f9e3779b1-4b1d-9c2e-000000000001.
std::string uuidLike(const char* prefix, int n)
{
    char text[64];
    std::snprintf(text, sizeof text, "%s%08x-4b1d-9c2e-%012d", prefix, unsigned(n) * 2654435761u, n);
    return text;
}

} // namespace

Synthetic makeSyntheticLibrary()
{
    PtrList<Folder> folders;
    std::vector<std::string> ids;
    // The folder count before the push serves as both id number and sort order, so ids[i] belongs
    // to folders[i].
    const auto add = [&](const std::string& name, std::optional<std::string> parent) {
        const std::string id = uuidLike("f", int(folders.size()));
        folders.push_back(std::make_shared<const Folder>(Folder::Fields{
            .id = id, .userId = "u", .parentId = std::move(parent), .name = name, .sortOrder = double(folders.size())}));
        ids.push_back(id);
        return id;
    };
    Synthetic s{Library({}), {}, {}, {}, {}};
    std::vector<std::string> second;
    for (int t = 0; t < kTopFolders; ++t)
        s.topIds.push_back(add(kDances[t], std::nullopt));
    for (int t = 0; t < kTopFolders; ++t) {
        for (int c = 0; c < kSecondLevelEach; ++c) {
            second.push_back(add(std::string(kDances[t]) + " set " + std::to_string(c + 1), s.topIds[std::size_t(t)]));
            if (t == 0)
                s.secondIdsOfFirstTop.push_back(second.back());
        }
    }
    // Keeps the last id added, so the chain hangs from "Practice 773", inside second[772], which
    // is "Salsa set 53" (772 = 12 × 60 + 52).
    std::string below;
    for (int i = 0; i < kThirdLevel; ++i)
        below = add("Practice " + std::to_string(i + 1), second[std::size_t(i)]);
    for (int i = 0; i < kChainBelowThird; ++i)
        below = add("Level " + std::to_string(i + 4), below);
    s.chainBottom = below;

    PtrList<Track> tracks;
    for (int i = 0; i < kSongs; ++i) {
        // The remainder wraps round the folders in creation order: song 1999 goes to ids[1999],
        // song 2000 to ids[0].
        const std::optional<std::string> folderId =
            i < kUnfiledSongs ? std::nullopt : std::optional<std::string>(ids[std::size_t(i) % ids.size()]);
        const std::string title = std::string(kWords[i % 16]) + " " + kWords[(i / 16) % 16] + " " + std::to_string(i);
        const std::string artist = kArtists[i % 8];
        const std::string id = uuidLike("t", i);
        if (i % 3 == 2)
            tracks.push_back(std::make_shared<const protocol::YouTubeTrack>(protocol::YouTubeTrack::Fields{
                .id = id, .userId = "u", .folderId = folderId, .youtubeVideoId = "v", .title = title, .artist = artist}));
        else
            tracks.push_back(std::make_shared<const protocol::UploadTrack>(protocol::UploadTrack::Fields{
                .id = id, .userId = "u", .folderId = folderId, .blobSha = "0", .title = title, .artist = artist}));
    }
    s.busiestFolder = ids.front();
    s.library = Library({.userId = "u", .folders = std::move(folders), .tracks = std::move(tracks)});
    return s;
}

Figures measure(int runs, const std::function<void()>& work)
{
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(ms.begin(), ms.end());
    // For an even count this takes the upper middle value: of 10 runs, the sixth fastest. At least
    // one run is required, as an empty list has no last element.
    return {ms[ms.size() / 2], ms.back()};
}

void report(const char* what, const Figures& f)
{
    std::printf("  %-66s median %7.3f ms   worst %7.3f ms\n", what, f.median, f.worst);
}

} // namespace fc::bench
