/*
 * Synthesizes the audio of a fixed list of songs and enters them into a user's library.
 * prepareSampleAudio takes the list from sampleDances, has sampleAudio render the songs whose
 * files are not stored yet, and writes hashes and lengths back into the list. addSampleLibrary
 * then needs that filled list: straight from sampleDances, the songs would have empty hashes and
 * zero lengths.
 */
#include "peer/store/sample_library.h"

#include "peer/store/blob_store.h"
#include "peer/models/library_model.h"

#include <QtConcurrent/QtConcurrentMap>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace fc::test {

namespace {

using protocol::Json;

// The 44 bytes before the samples. The RIFF size counts everything after its own field, hence 36
// plus the data: an 84-second song has 2,688,000 data bytes and a RIFF size of 2,688,036.
QByteArray wavHeader(qint64 dataBytes)
{
    QByteArray header;
    const auto u32 = [&](quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        header.append(b, 4);
    };
    const auto u16 = [&](quint16 v) {
        char b[2];
        qToLittleEndian(v, b);
        header.append(b, 2);
    };
    header.append("RIFF");
    u32(static_cast<quint32>(36 + dataBytes));
    header.append("WAVEfmt ");
    u32(16);
    u16(1); // PCM
    u16(1); // mono
    u32(kSampleRate);
    // Bytes per second: 16,000 frames of one 2-byte sample, 32,000.
    u32(kSampleRate * 2);
    u16(2);
    u16(16);
    header.append("data");
    u32(static_cast<quint32>(dataBytes));
    return header;
}

struct Made {
    QByteArray bytes;
    std::string sha;
};

} // namespace

// The order of the songs is part of the contract: prepareSampleAudio matches known hashes by
// position, so inserting or moving a song pairs stored hashes with the wrong titles. A tempo of 87
// in 3/4 is 29 bars a minute.
std::vector<SampleDance> sampleDances()
{
    // Usual ballroom tempos: bars per minute times beats per bar.
    return {
        {"Waltz",
         {{"Moonlit Promenade", "Clara Veil Orchestra", 87, 3, 84, 220.00},
          {"Lanterns on the River", "The Halden Strings", 84, 3, 71, 246.94},
          {"Autumn Ballroom", "Mira Solano", 90, 3, 63, 196.00}}},
        {"Tango",
         {{"Red Silk Corner", "Orquesta del Faro", 128, 4, 77, 174.61},
          {"Midnight Bandoneon", "Los Pasos Largos", 124, 4, 66, 164.81}}},
        {"Foxtrot",
         {{"Velvet Avenue", "Benny Marlowe Quartet", 116, 4, 88, 261.63},
          {"Slow Lights of Harbour Street", "June Calloway", 112, 4, 69, 233.08}}},
        {"Quickstep",
         {{"Hop to the Mezzanine", "The Brass Sparrows", 200, 4, 74, 293.66},
          {"Saturday Sprint", "Dotty Fenwick & Band", 204, 4, 61, 277.18}}},
        {"Cha Cha",
         {{"Mango Terrace", "Los Primos Cubanos", 122, 4, 80, 329.63},
          {"Cinco Pasitos", "Marisol Ventura", 120, 4, 67, 311.13},
          {"Sunset Cabana", "The Coral Kings", 126, 4, 90, 293.66}}},
    };
}

QByteArray sampleAudio(const SampleSong& song)
{
    const qint64 frames = static_cast<qint64>(song.seconds) * kSampleRate;
    std::vector<float> mix(static_cast<std::size_t>(frames), 0.0f);
    constexpr double tau = 2 * std::numbers::pi;
    const double fadeIn = 0.5 * kSampleRate;
    const double fadeOut = 1.5 * kSampleRate;
    // The tone: the pitch and its fifth, swelling gently over four bars.
    const double barSeconds = 60.0 / song.bpm * song.beatsPerBar;
    for (qint64 i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / kSampleRate;
        // The smallest of three ramps wins: up over the first 8,000 frames, full level, down over
        // the last 24,000. The clicks are added later and do not fade.
        const double envelope = std::min({1.0, static_cast<double>(i) / fadeIn, static_cast<double>(frames - i) / fadeOut});
        // Moves between 0.6 and 1.0. At 87 beats a minute in 3/4 a bar lasts about 2.07 seconds,
        // so one swell takes about 8.3.
        const double swell = 0.8 + 0.2 * std::sin(tau * t / (4 * barSeconds));
        mix[static_cast<std::size_t>(i)] = static_cast<float>(
            envelope * swell * (0.16 * std::sin(tau * song.hertz * t) + 0.07 * std::sin(tau * song.hertz * 1.5 * t)));
    }
    // A click on every beat: a short, fast-decaying high tone, brighter and louder on the bar's first beat.
    const double beatFrames = 60.0 / song.bpm * kSampleRate;
    const int clickFrames = kSampleRate / 25;
    for (qint64 beat = 0;; ++beat) {
        // Computed from the beat number rather than by adding up rounded steps, so rounding errors
        // do not pile up. At 87 beats a minute a beat is 11,034.48 frames: beat 2 starts at
        // 22,069, not at 22,068.
        const auto start = static_cast<qint64>(std::llround(static_cast<double>(beat) * beatFrames));
        if (start >= frames)
            break;
        const bool downbeat = beat % song.beatsPerBar == 0;
        const double amplitude = downbeat ? 0.55 : 0.32;
        const double pitch = downbeat ? 2200.0 : 1760.0;
        for (int k = 0; k < clickFrames && start + k < frames; ++k) {
            // A click lasts 640 frames, 40 ms; by its end the decay has brought it below one
            // percent, so cutting it there is not heard as a second click.
            const double t = static_cast<double>(k) / kSampleRate;
            mix[static_cast<std::size_t>(start + k)] += static_cast<float>(amplitude * std::exp(-t / 0.008) * std::sin(tau * pitch * t));
        }
    }
    QByteArray data(static_cast<qsizetype>(frames) * 2, Qt::Uninitialized);
    for (qint64 i = 0; i < frames; ++i) {
        // The clamp keeps the scaled value within ±32,767, which fits a qint16.
        const float value = std::clamp(mix[static_cast<std::size_t>(i)], -1.0f, 1.0f);
        qToLittleEndian<qint16>(static_cast<qint16>(std::lround(value * 32767.0f)), data.data() + 2 * i);
    }
    return wavHeader(data.size()) + data;
}

std::optional<std::vector<SampleDance>> prepareSampleAudio(PeerBlobStore& blobs, const std::vector<std::string>& known)
{
    std::vector<SampleDance> dances = sampleDances();
    // These pointers reach into `dances`, so its vectors must not grow or shrink until the hashes
    // are filled in below.
    std::vector<SampleSong*> missing;
    std::size_t index = 0;
    for (SampleDance& dance : dances) {
        for (SampleSong& song : dance.songs) {
            song.durationMs = static_cast<std::int64_t>(song.seconds) * 1000;
            // A `known` shorter than the list is fine: with three hashes the waltzes can be
            // skipped, and the rest are rendered.
            if (index < known.size() && blobs.contains(known[index]))
                song.blobSha = known[index];
            else
                missing.push_back(&song);
            ++index;
        }
    }
    // Made on worker threads (the synthesis and its hash); stored here, one file after another.
    const QList<Made> made = QtConcurrent::blockingMapped<QList<Made>>(missing, [](const SampleSong* song) {
        Made out{sampleAudio(*song), {}};
        out.sha = PeerBlobStore::hashOf(out.bytes);
        return out;
    });
    for (std::size_t i = 0; i < missing.size(); ++i) {
        const std::optional<std::string> sha = blobs.put(made[static_cast<qsizetype>(i)].bytes, made[static_cast<qsizetype>(i)].sha);
        // Files stored before the failure stay in the store.
        if (!sha)
            return std::nullopt;
        missing[i]->blobSha = *sha;
    }
    return dances;
}

// Expects an existing user id and adds anew on each call; nothing here looks for folders from an
// earlier one.
void addSampleLibrary(PeerLibraryModel& library, const std::string& userId, const std::vector<SampleDance>& dances)
{
    library.batch([&] {
        for (const SampleDance& dance : dances) {
            const std::string folderId = library.addFolder(userId, dance.name);
            for (const SampleSong& song : dance.songs) {
                const std::string trackId = library.addTrack(userId, song.title, folderId);
                library.patchTrack(userId, trackId,
                                   Json{{"blobSha", song.blobSha},
                                        {"artist", song.artist},
                                        {"durationMs", song.durationMs},
                                        {"detectedBpm", song.bpm}});
            }
        }
    });
}

} // namespace fc::test
