#pragma once
// Operations on a song of any kind: its tempo, a copy with a new folder or sort order, and the
// icon and colour that stand for its kind.

#include "protocol/track.h"

#include <QtGlobal>

#include <optional>
#include <string>

namespace fc {

// Which icon stands for a song's kind. The UI layer draws it: the toolkit's audio-track icon for
// uploads, otherwise `glyph` of the brand icon font.
enum class TrackSourceIcon { upload, spotify, youtube, appleMusic };

struct TrackSourceVisual {
    TrackSourceIcon icon;
    char32_t glyph; // code point in the brand icon font; 0 for the toolkit's own icon
    quint32 argb; // the kind's colour
};

inline constexpr TrackSourceVisual kUploadVisual{TrackSourceIcon::upload, 0, 0xB3FFFFFF}; // white, 70 %
inline constexpr TrackSourceVisual kSpotifyVisual{TrackSourceIcon::spotify, 0xF1BC, 0xFF1DB954};
inline constexpr TrackSourceVisual kYouTubeVisual{TrackSourceIcon::youtube, 0xF167, 0xFFFF0000};
inline constexpr TrackSourceVisual kAppleMusicVisual{TrackSourceIcon::appleMusic, 0xF3B5, 0xFFFA243C};

struct TrackCommon {
    // A new folder for copyCommon; a folder id of none moves the song to the library's top level.
    struct FolderChange {
        std::optional<std::string> folderId;
    };

    static const std::string& title(const protocol::Track& track) { return track.title(); }
    static const std::optional<std::string>& folderId(const protocol::Track& track) { return track.folderId(); }
    static const std::optional<double>& detectedBpm(const protocol::Track& track) { return track.detectedBpm(); }

    // The song's own tempo: the manual BPM when it has one (even 0), else the detected BPM.
    static std::optional<double> sourceBpm(const protocol::Track& track);

    // A song of the same kind equal to `track` except for the folder, when a change is given, and
    // the sort order, when one is given.
    static protocol::Ptr<protocol::Track> copyCommon(const protocol::Track& track,
                                                     const std::optional<FolderChange>& folder = std::nullopt,
                                                     std::optional<double> sortOrder = std::nullopt);

    static const TrackSourceVisual& visual(const protocol::Track& track);
};

} // namespace fc
