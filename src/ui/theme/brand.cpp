/*
 * Picks a track's visual from its runtime type, testing each source in turn; a type that matches
 * none gets the upload visual.
 */
#include "ui/theme/brand.h"

namespace fc::ui {

const TrackSourceVisual& trackSourceVisual(const protocol::Track& track)
{
    if (dynamic_cast<const protocol::SpotifyTrack*>(&track))
        return kSpotifyVisual;
    if (dynamic_cast<const protocol::YouTubeTrack*>(&track))
        return kYouTubeVisual;
    if (dynamic_cast<const protocol::AppleMusicTrack*>(&track))
        return kAppleMusicVisual;
    return kUploadVisual;
}

} // namespace fc::ui
