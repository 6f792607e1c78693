// The brand visual of each song kind: icon, glyph of the brand icon font and colour.
#include "ui/theme/brand.h"

#include <gtest/gtest.h>

#include <memory>

using namespace fc::protocol;
using fc::ui::TrackSourceIcon;

// Gives trackSourceVisual one track of each listed kind, built from default fields, so the choice
// must rest on the kind alone. The source name is attached to each check, so a failure tells which
// row broke.
TEST(TrackSourceVisual, EachKindHasItsOwnIconGlyphAndColour)
{
    const struct {
        Ptr<Track> track;
        TrackSourceIcon icon;
        // Zero means that no glyph is expected, as for an upload.
        char32_t glyph;
        quint32 argb;
    } cases[] = {
        {std::make_shared<const UploadTrack>(UploadTrack::Fields{}), TrackSourceIcon::upload, 0, 0xB3FFFFFF},
        {std::make_shared<const SpotifyTrack>(SpotifyTrack::Fields{}), TrackSourceIcon::spotify, 0xF1BC, 0xFF1DB954},
        {std::make_shared<const YouTubeTrack>(YouTubeTrack::Fields{}), TrackSourceIcon::youtube, 0xF167, 0xFFFF0000},
        {std::make_shared<const AppleMusicTrack>(AppleMusicTrack::Fields{}), TrackSourceIcon::appleMusic, 0xF3B5,
         0xFFFA243C},
    };
    for (const auto& c : cases) {
        const std::string kind(c.track->source());
        const auto& visual = fc::ui::trackSourceVisual(*c.track);
        EXPECT_EQ(visual.icon, c.icon) << kind;
        EXPECT_EQ(visual.glyph, c.glyph) << kind;
        EXPECT_EQ(visual.argb, c.argb) << kind;
        // The upload's alpha of 0xB3 makes this catch a conversion to QColor that drops
        // transparency.
        EXPECT_EQ(visual.color().rgba(), c.argb) << kind;
    }
}
