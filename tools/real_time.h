#pragma once
// What the benchmarks that run the client in real time share: a mono 16-bit WAV tone to serve as a
// song, event loops that run for a while or until a condition holds, and the process's resident
// memory split into file mappings and anonymous memory.

#include <QByteArray>
#include <QEventLoop>
#include <QFile>
#include <QList>
#include <QTimer>
#include <QtEndian>

#include <cctype>
#include <cmath>
#include <functional>
#include <utility>

namespace fc::bench {

inline QByteArray toneWav(double seconds, double frequency = 440.0, int rate = 44'100)
{
    const auto frames = static_cast<quint32>(seconds * rate);
    QByteArray data(static_cast<qsizetype>(frames) * 2, Qt::Uninitialized);
    for (quint32 i = 0; i < frames; ++i)
        qToLittleEndian<qint16>(static_cast<qint16>(12'000 * std::sin(2 * M_PI * frequency * (i + 0.5) / rate)), data.data() + 2 * i);
    QByteArray wav("RIFF");
    const auto u32 = [&](quint32 v) { char b[4]; qToLittleEndian(v, b); wav.append(b, 4); };
    const auto u16 = [&](quint16 v) { char b[2]; qToLittleEndian(v, b); wav.append(b, 2); };
    u32(36 + static_cast<quint32>(data.size()));
    wav.append("WAVEfmt ");
    u32(16); u16(1); u16(1); u32(quint32(rate)); u32(quint32(rate) * 2); u16(2); u16(16);
    wav.append("data");
    u32(static_cast<quint32>(data.size()));
    return wav + data;
}

// Runs the event loop for `ms` of real time.
inline void runFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs the event loop until `condition` holds (checked every 20 ms) or `limitMs` pass.
inline bool waitFor(const std::function<bool()>& condition, int limitMs)
{
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (condition())
            loop.quit();
    });
    QTimer::singleShot(limitMs, &loop, &QEventLoop::quit);
    poll.start(20);
    if (!condition())
        loop.exec();
    return condition();
}

// Resident kB of this process's file mappings (the libraries, mostly) and of anonymous memory;
// {-1, -1} where /proc cannot be read.
inline std::pair<long, long> residentSplit()
{
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    if (!smaps.open(QIODevice::ReadOnly))
        return {-1, -1};
    long files = 0, anonymous = 0;
    bool file = false;
    for (const QByteArray& line : smaps.readAll().split('\n')) {
        if (!line.isEmpty() && std::isxdigit(static_cast<unsigned char>(line[0])) && line.contains('-')) {
            const QList<QByteArray> parts = line.simplified().split(' ');
            file = parts.size() >= 6 && parts[5].startsWith('/');
        } else if (line.startsWith("Rss:")) {
            (file ? files : anonymous) += line.mid(4).trimmed().split(' ').front().toLong();
        }
    }
    return {files, anonymous};
}

} // namespace fc::bench
