#pragma once
// The small stand-ins for audio files that tests upload through the peer.
//
// The peer, like the server, keeps only files whose content is audio it can play, whatever their
// name. A stand-in is the opening of an MP3 file (an empty ID3 tag) followed by the test's own bytes,
// which tell the files apart (the same bytes twice are one song).

#include <QByteArray>

namespace fc::test {

inline QByteArray fakeAudio(const QByteArray& distinct)
{
    // "ID3", version 2.4.0, no flags, a tag of no bytes.
    static const QByteArray tag("ID3\x04\x00\x00\x00\x00\x00\x00", 10);
    return tag + distinct;
}

} // namespace fc::test
