/*
 * Turns a short beep and a list of times into one mixed sample buffer, and converts such buffers
 * from and to WAV bytes. readPcmWav walks the chunks of a WAV to get a PcmSound, countInSound adds
 * copies of it at the scheduled times in the same rate and channel count, and writePcmWav puts a
 * 44-byte header before the result. The functions share no state and work on their arguments
 * alone. The little-endian readers check no bounds, so readPcmWav compares sizes before it calls
 * them.
 */
#include "audio/breaks/count_in_track.h"

#include "audio/breaks/count_in.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <limits>

namespace fc::audio {

namespace {

quint32 le32(const QByteArray& bytes, qsizetype at)
{
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

quint16 le16(const QByteArray& bytes, qsizetype at)
{
    return qFromLittleEndian<quint16>(bytes.constData() + at);
}

void put32(QByteArray& out, quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

void put16(QByteArray& out, quint16 value)
{
    char bytes[2];
    qToLittleEndian(value, bytes);
    out.append(bytes, 2);
}

} // namespace

std::optional<PcmSound> readPcmWav(const QByteArray& wav)
{
    // The length stored in bytes 4 to 7 is not compared with the real one; the walk below relies
    // on wav.size() alone.
    if (wav.size() < 12 || !wav.startsWith("RIFF") || wav.mid(8, 4) != "WAVE")
        return std::nullopt;
    std::optional<PcmSound> sound;
    bool format = false;
    PcmSound read;
    qsizetype at = 12;
    while (at + 8 <= wav.size()) {
        const QByteArray id = wav.mid(at, 4);
        const qsizetype size = le32(wav, at + 4);
        const qsizetype body = at + 8;
        // A chunk that claims more bytes than are left ends the walk, so a cut-off data chunk
        // gives no sound. The test for a negative size matters where qsizetype has 32 bits.
        if (size < 0 || body + size > wav.size())
            break;
        if (id == "fmt " && size >= 16) {
            const quint16 encoding = le16(wav, body);
            read.channels = le16(wav, body + 2);
            read.rate = static_cast<int>(le32(wav, body + 4));
            const quint16 bits = le16(wav, body + 14);
            format = encoding == 1 && bits == 16 && read.channels > 0 && read.rate > 0;
        } else if (id == "data" && format) {
            read.samples.resize(static_cast<std::size_t>(size / 2));
            for (std::size_t i = 0; i < read.samples.size(); ++i)
                read.samples[i] = static_cast<std::int16_t>(le16(wav, body + static_cast<qsizetype>(2 * i)));
            sound = std::move(read);
            break;
        }
        // Chunks start at even positions: one with its body at 20 and a size of 5 is followed by
        // the next at 26.
        at = body + size + (size & 1);
    }
    return sound;
}

QByteArray writePcmWav(const PcmSound& sound)
{
    const auto dataBytes = static_cast<quint32>(sound.samples.size() * 2);
    QByteArray out;
    out.reserve(static_cast<qsizetype>(44 + dataBytes));
    out.append("RIFF");
    put32(out, 36 + dataBytes);
    out.append("WAVEfmt ");
    put32(out, 16);
    put16(out, 1);
    put16(out, static_cast<quint16>(sound.channels));
    put32(out, static_cast<quint32>(sound.rate));
    put32(out, static_cast<quint32>(sound.rate * sound.channels * 2));
    put16(out, static_cast<quint16>(sound.channels * 2));
    put16(out, 16);
    out.append("data");
    put32(out, dataBytes);
    for (const std::int16_t sample : sound.samples)
        put16(out, static_cast<quint16>(sample));
    return out;
}

CountInSound countInSound(const PcmSound& beep, const std::vector<std::int64_t>& offsetsMs, std::int64_t leadMs,
                          std::optional<std::int64_t> endMs)
{
    CountInSound out{.startMs = 0, .sound = PcmSound{.rate = beep.rate, .channels = beep.channels, .samples = {}}};
    std::optional<std::int64_t> first;
    for (const std::int64_t offset : offsetsMs) {
        if (offset >= 0)
            first = std::min(first.value_or(offset), offset);
    }
    if (!first)
        return out;
    // With a first beep at 5000 and a lead of 1000 the sound starts at 4000; with a first beep at
    // 300 it starts at 0.
    out.startMs = std::max<std::int64_t>(*first - std::max<std::int64_t>(leadMs, 0), 0);
    // Frames from the sound's start: offsets are taken relative to it first, so no product grows with
    // the distance from 0.
    const auto frameOf = [&](std::int64_t offset) { return (offset - out.startMs) * beep.rate / 1000; };
    const std::int64_t beepFrames = beep.frames();
    std::int64_t endFrame = 0;
    std::int64_t last = *first;
    for (const std::int64_t offset : offsetsMs) {
        if (offset >= 0) {
            endFrame = std::max(endFrame, frameOf(offset) + beepFrames);
            last = std::max(last, offset);
        }
    }
    // The bounds are in order because last is at least *first, which is at least startMs. An end
    // before the start gives an empty sound.
    if (endMs)
        endFrame = frameOf(std::clamp(*endMs, out.startMs, last + kCountInIntervalMs));
    // Summed in 32 bits so that overlapping beeps can exceed the 16-bit range here and are clipped
    // only once all are added.
    std::vector<std::int32_t> mix(static_cast<std::size_t>(endFrame * beep.channels), 0);
    for (const std::int64_t offset : offsetsMs) {
        if (offset < 0)
            continue;
        // Multiplying whole frames by the channel count keeps the left and right samples in place:
        // in stereo at 44100 Hz, a beep 1000 ms after the start begins at index 88200.
        const auto at = static_cast<std::size_t>(frameOf(offset) * beep.channels);
        for (std::size_t i = 0; i < beep.samples.size() && at + i < mix.size(); ++i)
            mix[at + i] += beep.samples[i];
    }
    out.sound.samples.resize(mix.size());
    constexpr std::int32_t low = std::numeric_limits<std::int16_t>::min();
    constexpr std::int32_t high = std::numeric_limits<std::int16_t>::max();
    for (std::size_t i = 0; i < mix.size(); ++i)
        out.sound.samples[i] = static_cast<std::int16_t>(std::clamp(mix[i], low, high));
    return out;
}

} // namespace fc::audio
