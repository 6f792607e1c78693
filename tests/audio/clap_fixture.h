#pragma once
// Small synthetic microphone recordings for the clap tests: 16 kHz mono 16-bit WAV files made from
// room noise, claps (decaying broadband bursts), voiced speech and a sustained hiss, and a
// microphone double that plays such a file into the listener in chunks of chosen sizes.

#include "audio/breaks/microphone.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtEndian>

#include <cmath>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <vector>

namespace fc::test {

constexpr int kMicRate = 16'000;

// A recording under construction, in samples −1..1.
class Recording {
public:
    explicit Recording(double seconds, double noise = 0.004, unsigned seed = 7)
        : m_samples(static_cast<std::size_t>(seconds * kMicRate))
        , m_random(seed)
    {
        std::uniform_real_distribution<double> spread(-noise, noise);
        for (auto& s : m_samples)
            s = spread(m_random);
    }

    // A hand clap at `atMs`: white noise from `amplitude`, dying away with a 8 ms time constant.
    Recording& clap(double atMs, double amplitude = 0.8)
    {
        std::uniform_real_distribution<double> spread(-1.0, 1.0);
        for (int i = 0; i < kMicRate / 10; ++i)
            add(atMs, i, amplitude * std::exp(-i / (0.008 * kMicRate)) * spread(m_random));
        return *this;
    }
    // Voiced speech: a 150 Hz voice with its harmonics, loud and narrowband, for `lengthMs`.
    Recording& speech(double atMs, double lengthMs, double amplitude = 0.5)
    {
        for (int i = 0; i < lengthMs * kMicRate / 1000; ++i) {
            double v = 0;
            for (int h = 1; h <= 4; ++h)
                v += std::sin(2 * M_PI * 150.0 * h * i / kMicRate) / h;
            add(atMs, i, amplitude * v / 2.1);
        }
        return *this;
    }
    // A sustained broadband sound (a long "sss"), sharp at its start but not dying away.
    Recording& hiss(double atMs, double lengthMs, double amplitude = 0.6)
    {
        std::uniform_real_distribution<double> spread(-1.0, 1.0);
        for (int i = 0; i < lengthMs * kMicRate / 1000; ++i)
            add(atMs, i, amplitude * spread(m_random));
        return *this;
    }

    const std::vector<double>& samples() const { return m_samples; }

    // The samples as 16-bit little-endian PCM.
    QByteArray pcm() const
    {
        QByteArray bytes(static_cast<qsizetype>(m_samples.size()) * 2, Qt::Uninitialized);
        for (std::size_t i = 0; i < m_samples.size(); ++i) {
            const double clamped = std::clamp(m_samples[i], -1.0, 32767.0 / 32768.0);
            qToLittleEndian<qint16>(static_cast<qint16>(std::lround(clamped * 32768.0)), bytes.data() + 2 * i);
        }
        return bytes;
    }

    // Writes a 16 kHz mono 16-bit WAV file.
    bool writeWav(const QString& path) const
    {
        const QByteArray data = pcm();
        QByteArray header;
        const auto u32 = [&](quint32 v) { char b[4]; qToLittleEndian(v, b); header.append(b, 4); };
        const auto u16 = [&](quint16 v) { char b[2]; qToLittleEndian(v, b); header.append(b, 2); };
        header.append("RIFF");
        u32(36 + static_cast<quint32>(data.size()));
        header.append("WAVEfmt ");
        u32(16); u16(1); u16(1); u32(kMicRate); u32(kMicRate * 2); u16(2); u16(16);
        header.append("data");
        u32(static_cast<quint32>(data.size()));
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(header + data) == header.size() + data.size();
    }

private:
    void add(double atMs, int offset, double value)
    {
        const auto index = static_cast<std::size_t>(atMs * kMicRate / 1000) + static_cast<std::size_t>(offset);
        if (index < m_samples.size())
            m_samples[index] += value;
    }

    std::vector<double> m_samples;
    std::mt19937 m_random;
};

// The PCM data of a 16-bit WAV file (empty when it is none).
inline QByteArray wavData(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    qsizetype at = 12;
    while (at + 8 <= bytes.size()) {
        const auto size = static_cast<qsizetype>(qFromLittleEndian<quint32>(bytes.constData() + at + 4));
        if (bytes.mid(at, 4) == "data")
            return bytes.mid(at + 8, size);
        at += 8 + size + (size & 1);
    }
    return {};
}

// A microphone that records nothing by itself: the test plays a WAV file (or bytes) into it.
class FakeMicrophone final : public audio::Microphone {
public:
    bool permission = true;
    QString startFailure;   // non-empty: start() throws it
    int starts = 0;

    bool hasPermission() override { return permission; }
    void start() override
    {
        ++starts;
        if (!startFailure.isEmpty())
            throw std::runtime_error(startFailure.toStdString());
        m_recording = true;
    }
    void stop() override { m_recording = false; }
    bool isRecording() const override { return m_recording; }

    // Delivers `bytes` in chunks whose sizes cycle through `sizes`.
    void play(const QByteArray& bytes, const std::vector<int>& sizes = {640})
    {
        qsizetype at = 0;
        for (std::size_t k = 0; at < bytes.size(); ++k) {
            const qsizetype size = std::min<qsizetype>(sizes[k % sizes.size()], bytes.size() - at);
            emit chunk(bytes.mid(at, size));
            at += size;
        }
    }
    void breakDown(const QString& reason) { emit failed(reason); }

private:
    bool m_recording = false;
};

} // namespace fc::test
