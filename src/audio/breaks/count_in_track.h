#pragma once
// The count-in as one sound: the beep at each of its times with silence between, so that every beep
// lands on the audio clock where the schedule puts it, however busy the event loop is.

#include <QByteArray>

#include <cstdint>
#include <optional>
#include <vector>

namespace fc::audio {

// A 16-bit PCM sound: its rate, its channels and the interleaved samples.
struct PcmSound {
    int rate = 44'100;
    int channels = 1;
    std::vector<std::int16_t> samples;

    std::int64_t frames() const { return channels > 0 ? static_cast<std::int64_t>(samples.size()) / channels : 0; }
};

// The sound of a RIFF/WAVE file of 16-bit PCM; none for anything else.
std::optional<PcmSound> readPcmWav(const QByteArray& wav);
// A RIFF/WAVE file of the sound.
QByteArray writePcmWav(const PcmSound& sound);

// The count-in of `beep` at each of `offsetsMs` (from the count-in's start; negative ones are left
// out), as long as its last beep. Beeps that overlap add up, clipped at full scale.
PcmSound countInSound(const PcmSound& beep, const std::vector<std::int64_t>& offsetsMs);

} // namespace fc::audio
