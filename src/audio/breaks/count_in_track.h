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

// A count-in's sound and where in the count-in's own time its first sample lies.
struct CountInSound {
    std::int64_t startMs = 0;
    PcmSound sound;
};

// The count-in of `beep` at each of `offsetsMs` (ms of the count-in's own time; negative ones are left
// out), from `leadMs` before its first beep (from 0 when that comes sooner) to the end of its last,
// or, with `endMs`, to exactly that time: silent after its last beep, and a beep still sounding then
// is cut there, so that what follows the sound starts at that time. The end lies at most one spacing
// (kCountInIntervalMs) after the last beep, where the next song starts. Its length is that of its
// beeps, however far from 0 they lie: a count-in at the end of a very long break is no longer than
// one at the end of a short one. Beeps that overlap add up, clipped at full scale.
CountInSound countInSound(const PcmSound& beep, const std::vector<std::int64_t>& offsetsMs, std::int64_t leadMs = 0,
                          std::optional<std::int64_t> endMs = std::nullopt);

} // namespace fc::audio
