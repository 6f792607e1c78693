/*
 * Picks a song's tempo and makes changed copies of song records. copyCommon finds the concrete
 * kind and passes it to copyKind, which edits a copy of the fields and builds a new record from
 * it, leaving the original as it was.
 */
#include "util/library/track_ext.h"

#include <memory>

namespace fc {
namespace {

// A template because the fields type belongs to each kind.
template <class Kind>
protocol::Ptr<protocol::Track> copyKind(const Kind& track, const std::optional<TrackCommon::FolderChange>& folder,
                                        std::optional<double> sortOrder)
{
    typename Kind::Fields fields = track.fields();
    // Two optionals are nested here: no change keeps the folder, while a change holding none
    // clears it.
    if (folder)
        fields.folderId = folder->folderId;
    if (sortOrder)
        fields.sortOrder = *sortOrder;
    return std::make_shared<const Kind>(std::move(fields));
}

} // namespace

std::optional<double> TrackCommon::sourceBpm(const protocol::Track& track)
{
    if (track.manualBpm())
        return track.manualBpm();
    return track.detectedBpm();
}

protocol::Ptr<protocol::Track> TrackCommon::copyCommon(const protocol::Track& track,
                                                       const std::optional<FolderChange>& folder,
                                                       std::optional<double> sortOrder)
{
    if (const auto* upload = dynamic_cast<const protocol::UploadTrack*>(&track))
        return copyKind(*upload, folder, sortOrder);
    if (const auto* spotify = dynamic_cast<const protocol::SpotifyTrack*>(&track))
        return copyKind(*spotify, folder, sortOrder);
    if (const auto* youtube = dynamic_cast<const protocol::YouTubeTrack*>(&track))
        return copyKind(*youtube, folder, sortOrder);
    // A reference cast throws std::bad_cast for any other kind, where the pointer casts above give
    // null.
    const auto& appleMusic = dynamic_cast<const protocol::AppleMusicTrack&>(track);
    return copyKind(appleMusic, folder, sortOrder);
}

} // namespace fc
