#pragma once
// The small stand-ins for audio files that tests upload through the peer.
//
// The peer, like the server, keeps only files whose content is audio it can play, whatever their
// name. A stand-in is the opening of an MP3 file (an empty ID3 tag) followed by the test's own bytes,
// which tell the files apart (the same bytes twice are one song); a WAV stand-in is a whole file,
// whose header the server reads for the song's length.

#include <QByteArray>

namespace fc::test {

inline QByteArray fakeAudio(const QByteArray& distinct)
{
    // "ID3", version 2.4.0, no flags, a tag of no bytes.
    static const QByteArray tag("ID3\x04\x00\x00\x00\x00\x00\x00", 10);
    return tag + distinct;
}

// A short WAV file whose header reads (16-bit mono PCM at 8 kHz, `ms` long), its samples drawn from
// `distinct` so that files of different texts differ.
inline QByteArray fakeWav(const QByteArray& distinct, int ms)
{
    const qint64 frames = qint64(ms) * 8;
    QByteArray data(static_cast<qsizetype>(frames * 2), '\0');
    for (qint64 i = 0; i < frames && !distinct.isEmpty(); ++i)
        data[static_cast<qsizetype>(i * 2)] = distinct[static_cast<qsizetype>(i % distinct.size())];
    const auto le = [](quint32 value, int bytes) {
        QByteArray out;
        for (int i = 0; i < bytes; ++i)
            out.append(static_cast<char>((value >> (8 * i)) & 0xFF));
        return out;
    };
    const auto size = static_cast<quint32>(data.size());
    return "RIFF" + le(36 + size, 4) + "WAVEfmt " + le(16, 4) + le(1, 2) + le(1, 2) + le(8000, 4) + le(16000, 4) + le(2, 2)
        + le(16, 2) + "data" + le(size, 4) + data;
}

} // namespace fc::test
