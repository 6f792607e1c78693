#pragma once
// The development server's sample library: a few folders named after dances, each with two or
// three made-up songs whose audio the server writes itself: a soft tone with a click on every beat
// (louder on the first beat of the bar) at the dance's usual tempo, 60 to 90 seconds long, as
// 16-bit mono WAV files. A new user of the development server finds them in their library, so a
// first room can play a dance at once.
//
// The audio is made once per data folder: prepareSampleAudio makes the files that the blob store
// does not hold yet (in parallel), and the songs' hashes are the same on every run.

#include "protocol/json_fields.h"

#include <QByteArray>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace fc::test {

class PeerBlobStore;
class PeerLibraryModel;

struct SampleSong {
    std::string title;
    std::string artist;
    double bpm = 120;
    int beatsPerBar = 4;
    int seconds = 75;
    // The tone's pitch.
    double hertz = 220;
    // Filled by prepareSampleAudio.
    std::string blobSha = {};
    std::int64_t durationMs = 0;
};

struct SampleDance {
    std::string name;
    std::vector<SampleSong> songs;
};

// The sample dances and songs, without their audio.
std::vector<SampleDance> sampleDances();

// The audio of one song: a WAV file at kSampleRate.
inline constexpr int kSampleRate = 16'000;
QByteArray sampleAudio(const SampleSong& song);

// Makes the audio of every song into `blobs` and fills in the songs' hashes and lengths. `known`
// (hash per song, in the order of sampleDances) skips songs whose files the store already holds.
// None when a file cannot be stored.
std::optional<std::vector<SampleDance>> prepareSampleAudio(PeerBlobStore& blobs, const std::vector<std::string>& known = {});

// Adds the dances' folders and songs (with their tempos) to a user's library.
void addSampleLibrary(PeerLibraryModel& library, const std::string& userId, const std::vector<SampleDance>& dances);

} // namespace fc::test
