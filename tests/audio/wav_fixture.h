#pragma once
// Short WAV files written by the tests themselves, and the loudness of rendered ones.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtEndian>

#include <cmath>
#include <cstdint>
#include <optional>

namespace fc::test {

// A 16-bit mono sine tone of `seconds` at `amplitude` (0..1).
inline bool writeSineWav(const QString& path, double seconds, double amplitude = 0.5, int rate = 44'100,
                         double frequency = 440.0)
{
    const auto frames = static_cast<quint32>(seconds * rate);
    QByteArray data(static_cast<qsizetype>(frames) * 2, Qt::Uninitialized);
    for (quint32 i = 0; i < frames; ++i) {
        const auto sample = static_cast<qint16>(std::lround(amplitude * 32767.0 * std::sin(2 * M_PI * frequency * i / rate)));
        qToLittleEndian<qint16>(sample, data.data() + 2 * i);
    }
    QByteArray header;
    const auto u32 = [&](quint32 v) { char b[4]; qToLittleEndian(v, b); header.append(b, 4); };
    const auto u16 = [&](quint16 v) { char b[2]; qToLittleEndian(v, b); header.append(b, 2); };
    header.append("RIFF");
    u32(36 + static_cast<quint32>(data.size()));
    header.append("WAVEfmt ");
    u32(16); u16(1); u16(1); u32(static_cast<quint32>(rate)); u32(static_cast<quint32>(rate) * 2); u16(2); u16(16);
    header.append("data");
    u32(static_cast<quint32>(data.size()));
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(header + data) == header.size() + data.size();
}

// Root mean square (0..1) of a rendered WAV's samples, 16-bit integer or 32-bit float, all channels;
// `from`/`to` pick a share of the samples (0..1). None when it is no such WAV or holds no samples.
inline std::optional<double> wavRms(const QString& path, double from = 0.0, double to = 1.0)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE")
        return std::nullopt;
    int format = 0, bits = 0;
    qsizetype at = 12;
    while (at + 8 <= bytes.size()) {
        const QByteArray id = bytes.mid(at, 4);
        auto size = static_cast<qsizetype>(qFromLittleEndian<quint32>(bytes.constData() + at + 4));
        const char* body = bytes.constData() + at + 8;
        if (id == "fmt ") {
            format = qFromLittleEndian<quint16>(body);
            bits = qFromLittleEndian<quint16>(body + 14);
        } else if (id == "data") {
            // A header not yet finished by the writer claims more than there is (or 0): take the rest.
            if (size <= 0 || at + 8 + size > bytes.size())
                size = bytes.size() - at - 8;
            const int width = bits / 8;
            if (width != 2 && width != 4)
                return std::nullopt;
            const qsizetype count = size / width;
            const auto first = static_cast<qsizetype>(from * count), last = static_cast<qsizetype>(to * count);
            double sum = 0;
            for (qsizetype i = first; i < last; ++i) {
                double v = 0;
                if (width == 2)
                    v = qFromLittleEndian<qint16>(body + i * 2) / 32768.0;
                else if (format == 3)
                    v = qFromLittleEndian<float>(body + i * 4);
                else
                    v = qFromLittleEndian<qint32>(body + i * 4) / 2147483648.0;
                sum += v * v;
            }
            if (last <= first)
                return std::nullopt;
            return std::sqrt(sum / static_cast<double>(last - first));
        }
        at += 8 + size + (size & 1);
    }
    return std::nullopt;
}

} // namespace fc::test
