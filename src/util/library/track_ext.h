#pragma once
// Operations on a song of any kind: its tempo and a copy with a new folder or sort order.

#include "protocol/track.h"

#include <optional>
#include <string>

namespace fc {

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
};

} // namespace fc
