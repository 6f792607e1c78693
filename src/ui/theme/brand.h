#pragma once
// Brand visuals: the icon, glyph and colour that stand for a song's kind wherever a song is drawn.

#include "protocol/track.h"

#include <QColor>
#include <QtGlobal>

namespace fc::ui {

// Which icon stands for a song's kind: the toolkit's audio-track icon for uploads, otherwise
// `glyph` of the brand icon font.
enum class TrackSourceIcon { upload, spotify, youtube, appleMusic };

struct TrackSourceVisual {
    TrackSourceIcon icon;
    char32_t glyph; // code point in the brand icon font; 0 for the toolkit's own icon
    quint32 argb;   // the kind's colour

    QColor color() const { return QColor::fromRgba(argb); }
};

inline constexpr TrackSourceVisual kUploadVisual{TrackSourceIcon::upload, 0, 0xB3FFFFFF}; // white, 70 %
inline constexpr TrackSourceVisual kSpotifyVisual{TrackSourceIcon::spotify, 0xF1BC, 0xFF1DB954};
inline constexpr TrackSourceVisual kYouTubeVisual{TrackSourceIcon::youtube, 0xF167, 0xFFFF0000};
inline constexpr TrackSourceVisual kAppleMusicVisual{TrackSourceIcon::appleMusic, 0xF3B5, 0xFFFA243C};

// The visual of the song's kind; a kind without a brand of its own is drawn as an upload.
const TrackSourceVisual& trackSourceVisual(const protocol::Track& track);

} // namespace fc::ui
