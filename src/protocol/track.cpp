/*
 * Reads a track by its "source" and defines the readers and writers of the four track kinds and of
 * the library, playlist and account records. The public entry points share one template for both
 * JSON trees, which picks the kind and passes the same value on to that kind's reader.
 */
#include "protocol/track.h"

#include "protocol/record_definition.h"

#include <utility>

namespace fc::protocol {

namespace {

// Kinds are compared in declaration order.
template <class V>
Ptr<Track> readTrack(const V& value)
{
    // Must come before the source lookup, so that a value that is no object fails as such and not
    // as an unknown source.
    field::requireObjectView(value, "Track");
    if (const auto source = field::kindNameView(value, "source")) {
        if (*source == UploadTrack::sourceName)
            return field::readRecordView<UploadTrack>(value);
        if (*source == SpotifyTrack::sourceName)
            return field::readRecordView<SpotifyTrack>(value);
        if (*source == YouTubeTrack::sourceName)
            return field::readRecordView<YouTubeTrack>(value);
        if (*source == AppleMusicTrack::sourceName)
            return field::readRecordView<AppleMusicTrack>(value);
    }
    // Reached both when no source name could be read and when the name matches none of the four
    // kinds.
    field::failUnknownKindView(value, "Track", "source");
}

} // namespace

Ptr<Track> Track::fromJson(const Json& json)
{
    return readTrack(field::JsonView(json));
}

Ptr<Track> Track::fromView(const field::JsonView& value)
{
    return readTrack(value);
}

Ptr<Track> Track::fromView(const field::DomView& value)
{
    return readTrack(value);
}

// All four kinds report errors as "Track". Each writer puts its class's sourceName first, the same
// constant readTrack compares.
FC_DEFINE_READERS(UploadTrack, "Track")
FC_DEFINE_TAGGED_WRITER(UploadTrack, "source", sourceName)
FC_DEFINE_READERS(SpotifyTrack, "Track")
FC_DEFINE_TAGGED_WRITER(SpotifyTrack, "source", sourceName)
FC_DEFINE_READERS(YouTubeTrack, "Track")
FC_DEFINE_TAGGED_WRITER(YouTubeTrack, "source", sourceName)
FC_DEFINE_READERS(AppleMusicTrack, "Track")
FC_DEFINE_TAGGED_WRITER(AppleMusicTrack, "source", sourceName)

FC_DEFINE_RECORD(Folder, "Folder")
FC_DEFINE_RECORD(Library, "Library")
FC_DEFINE_RECORD(PlaylistItem, "PlaylistItem")
FC_DEFINE_RECORD(Playlist, "Playlist")
FC_DEFINE_RECORD(User, "User")
FC_DEFINE_RECORD(RoomSummary, "RoomSummary")
FC_DEFINE_RECORD(LinkedAccount, "LinkedAccount")

} // namespace fc::protocol
