// How long the client takes to decode its two largest server frames: a "room_state" whose queue
// holds 2,000 items and a "library_state" with 20,000 songs. For each frame:
//   Decode         text -> finished records through decodeServerMessage (the worker's whole share);
//   UiThread       what is left on the UI thread once the worker hands the message over: taking
//                  the finished message and releasing the one it replaces (for the library, the
//                  holder takes it and hands the replaced one to a worker to free);
//   SimdjsonParse  the fast parser's bare parse of the same text, as a floor;
//   TextToJson / JsonToRecords  the ordered JSON path (field::parse, then fromJson), for comparison.
// Bytes per second are given against the frame's text size.
#include "protocol/decode.h"
#include "protocol/protocol.h"
#include "state/topic_holders.h"

#include <QThreadPool>

#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <cstdint>
#include <string>

using namespace fc::protocol;

namespace {

const char* const trackSources[] = {"upload", "spotify", "youtube", "appleMusic"};

// One song of kind i % 4 with every key a real library fills in.
void appendTrack(std::string& out, int i, const std::string& folderId)
{
    const std::string id = std::to_string(i);
    out += R"({"source":")";
    out += trackSources[i % 4];
    out += R"(","id":"track-)" + id + R"(","userId":"user-1","folderId":")" + folderId + R"(","sortOrder":)" + std::to_string(i) + ".0,";
    switch (i % 4) {
    case 0:
        out += R"("blobSha":"9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08)" + id + "\",";
        break;
    case 1:
        out += R"("spotifyUri":"spotify:track:4uLU6hMCjMI75M1A2tKUQC)" + id + "\",";
        break;
    case 2:
        out += R"("youtubeVideoId":"dQw4w9WgXcQ)" + id + "\",";
        break;
    default:
        out += R"("appleMusicSongId":"1440857781)" + id + R"(","storefront":"us",)";
        break;
    }
    out += R"("title":"A fairly ordinary song title )" + id + R"(","artist":"Some Orchestra and Friends","durationMs":)" +
           std::to_string(150000 + i % 90000) + R"(,"detectedBpm":)" + std::to_string(80 + i % 100) +
           R"(.25,"targetBpm":120.0,"coverUrl":"https://media.example.test/covers/)" + id + R"(.jpg","createdAt":1718000000)" +
           std::to_string(100 + i % 900) + "}";
}

std::string roomStateText(int queueItems)
{
    std::string out = R"({"type":"room_state","room":{"id":"room-1","joinCode":"K7Q2XM","name":"Friday social",)"
                      R"("hostUserId":"user-1","masterDeviceId":"device-1","masterConnId":"conn-1","createdAt":1718000000000,"members":[)";
    for (int m = 0; m < 12; ++m) {
        const std::string n = std::to_string(m);
        if (m)
            out += ",";
        out += R"({"userId":"user-)" + n + R"(","displayName":"Dancer )" + n + R"(","connId":"conn-)" + n + R"(","deviceId":"device-)" +
               n + R"(","deviceKind":"desktop","joinedAt":1718000000000,"isMaster":)" + (m == 0 ? "true" : "false") +
               R"(,"online":true,"lastSeenAt":1718000001000,"libraryShareLevel":"read","colorSeed":)" + std::to_string(1000 + m) + "}";
    }
    out += R"(],"queue":[)";
    for (int i = 0; i < queueItems; ++i) {
        const std::string id = std::to_string(i);
        if (i)
            out += ",";
        out += R"({"id":"item-)" + id + R"(","addedByUserId":"user-1","addedAt":1718000000)" + std::to_string(100 + i % 900);
        if (i % 5 == 4) {
            out += R"(,"kind":"spacer","spacer":{"durationMs":15000,"mode":"filler","countInBeeps":4},"fillerFolderId":"folder-3",)"
                   R"("fillerSameSong":false,"fillerVolumePercent":40})";
        } else {
            out += R"(,"kind":"track","track":)";
            appendTrack(out, i, "folder-" + std::to_string(i % 40));
            out += R"(,"speedMultiplier":1.0,"fadeStartAtMs":90000,"fadeDurationMs":5000,"roundInstanceId":"round-)" +
                   std::to_string(i / 10) + R"(","roundLabel":"Slow Waltz","roundName":"Standard round","folderName":"Waltz"})";
        }
    }
    out += R"(],"activeItemId":"item-0","playbackMode":"play_all","playing":true,"queueDefaults":{"fadeStartAtMs":90000,)"
           R"("fadeDurationMs":5000,"defaultSpacerMs":10000,"fillerVolumePercent":50},"revision":4711,"incarnation":"inc-1"}})";
    return out;
}

std::string libraryStateText(int songs)
{
    std::string out = R"({"type":"library_state","library":{"userId":"user-1","folders":[)";
    for (int f = 0; f < 200; ++f) {
        const std::string n = std::to_string(f);
        if (f)
            out += ",";
        out += R"({"id":"folder-)" + n + R"(","userId":"user-1",)" + (f >= 20 ? R"("parentId":"folder-)" + std::to_string(f % 20) + "\"," : "") +
               R"("name":"Folder )" + n + R"(","sortOrder":)" + n + R"(.0,"targetBpm":90.0,"previewCoverUrls":[)"
               R"("https://media.example.test/a.jpg","https://media.example.test/b.jpg"],"createdAt":1718000000000})";
    }
    out += R"(],"tracks":[)";
    for (int i = 0; i < songs; ++i) {
        if (i)
            out += ",";
        appendTrack(out, i, "folder-" + std::to_string(i % 200));
    }
    out += "]}}";
    return out;
}

const std::string& roomFrame()
{
    static const std::string text = roomStateText(2000);
    return text;
}

const std::string& libraryFrame()
{
    static const std::string text = libraryStateText(20000);
    return text;
}

void textToJson(benchmark::State& state, const std::string& text)
{
    for (auto _ : state) {
        Json json = field::parse(text);
        benchmark::DoNotOptimize(json);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
    state.counters["frame_MB"] = static_cast<double>(text.size()) / 1e6;
}

void jsonToRecords(benchmark::State& state, const std::string& text)
{
    const Json json = field::parse(text);
    for (auto _ : state) {
        auto message = ServerToClientMessage::fromJson(json);
        benchmark::DoNotOptimize(message);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
    state.counters["frame_MB"] = static_cast<double>(text.size()) / 1e6;
}

void decode(benchmark::State& state, const std::string& text)
{
    for (auto _ : state) {
        auto message = decodeServerMessage(text);
        benchmark::DoNotOptimize(message);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
    state.counters["frame_MB"] = static_cast<double>(text.size()) / 1e6;
}

// The UI thread's share: the finished message arrives (as through a queued signal) and replaces
// the current one, whose records are released there.
void uiThread(benchmark::State& state, const std::string& text)
{
    Ptr<ServerToClientMessage> current = decodeServerMessage(text);
    for (auto _ : state) {
        state.PauseTiming();
        Ptr<ServerToClientMessage> arrived = decodeServerMessage(text);
        state.ResumeTiming();
        current = std::move(arrived);
        benchmark::DoNotOptimize(current);
    }
}

void simdjsonParse(benchmark::State& state, const std::string& text)
{
    simdjson::dom::parser parser;
    for (auto _ : state) {
        simdjson::dom::element root;
        if (parser.parse(text.data(), text.size(), true).get(root))
            state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(root);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}

void BM_RoomState_Decode(benchmark::State& state) { decode(state, roomFrame()); }
void BM_RoomState_UiThread(benchmark::State& state) { uiThread(state, roomFrame()); }
void BM_RoomState_SimdjsonParse(benchmark::State& state) { simdjsonParse(state, roomFrame()); }
void BM_LibraryState_Decode(benchmark::State& state) { decode(state, libraryFrame()); }
// The library's share on the UI thread as the client has it: the holder takes the arrived library
// and hands the one it replaces to a worker to free.
void BM_LibraryState_UiThread(benchmark::State& state)
{
    const std::string text = libraryFrame();
    fc::LibraryNotifier holder;
    holder.set(decodeServerMessage(text)->as<LibraryState>()->library());
    for (auto _ : state) {
        state.PauseTiming();
        Ptr<ServerToClientMessage> arrived = decodeServerMessage(text);
        state.ResumeTiming();
        holder.set(arrived->as<LibraryState>()->library());
        arrived.reset();
        benchmark::DoNotOptimize(holder.value());
    }
    QThreadPool::globalInstance()->waitForDone();
}
void BM_LibraryState_SimdjsonParse(benchmark::State& state) { simdjsonParse(state, libraryFrame()); }
void BM_RoomState_TextToJson(benchmark::State& state) { textToJson(state, roomFrame()); }
void BM_RoomState_JsonToRecords(benchmark::State& state) { jsonToRecords(state, roomFrame()); }
void BM_LibraryState_TextToJson(benchmark::State& state) { textToJson(state, libraryFrame()); }
void BM_LibraryState_JsonToRecords(benchmark::State& state) { jsonToRecords(state, libraryFrame()); }

} // namespace

BENCHMARK(BM_RoomState_Decode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RoomState_UiThread)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RoomState_SimdjsonParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibraryState_Decode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibraryState_UiThread)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibraryState_SimdjsonParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RoomState_TextToJson)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RoomState_JsonToRecords)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibraryState_TextToJson)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibraryState_JsonToRecords)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
