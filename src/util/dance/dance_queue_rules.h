#pragma once
// Small pure rules over the room's queue that the play-next, break-next and dance actions share:
// where an item must move to play right after the active one, which item has just arrived, when
// the room is idle enough for a chosen dance to start at once, and how a keep-playing social is
// recognised. Nothing here sends a command or keeps state.

#include "protocol/plan_templates.h"
#include "protocol/room.h"

#include <QString>

#include <functional>
#include <optional>
#include <set>
#include <string>

namespace fc {

using QueueList = protocol::PtrList<protocol::QueueItem>;

// The index `itemId` must move to so that it plays right after `activeItemId` (index 0 when there
// is no active item or it is not in the queue); none when the item is missing or already there.
std::optional<int> playNextIndex(const QueueList& queue, const std::optional<std::string>& activeItemId,
                                 const std::string& itemId);

// Where an entry added to play next must move once it has arrived: right after `anchorId`, the
// active entry at the time of the add, in the queue without the entry (the same as playNextIndex
// when the add followed nothing). None when the entry is missing or already stands there, when it
// has become the active entry (the room has moved on to it: moving it would reorder the queue
// around what plays), and when the anchor has left the queue (the server's place stands).
std::optional<int> placeAfterIndex(const QueueList& queue, const std::optional<std::string>& activeItemId,
                                   const std::optional<std::string>& anchorId, const std::string& itemId);

// The id of the first item, in queue order, that is not among `known` and passes `test`.
std::optional<std::string> arrivedItemId(const QueueList& queue, const std::set<std::string>& known,
                                         const std::function<bool(const protocol::QueueItem&)>& test);

// Whether a chosen dance should start at once rather than wait its turn: no active item (or one no
// longer queued), or a player that is neither playing nor loading and stands within the last second
// of a known duration.
bool roomIsIdleForDance(const std::optional<std::string>& activeItemId, std::optional<double> durationMs, bool loading,
                        bool playing, double positionMs, const QueueList& queue);

// Maps a dance label to the name its keep-playing social bears.
using KeepPlayingName = std::function<QString(const QString& label)>;

// One folder slot named by `keepPlayingName` of its label (and on `folderId` when given).
bool isKeepPlayingSocial(const protocol::SocialTemplate& social, const KeepPlayingName& keepPlayingName,
                         const std::optional<std::string>& folderId = std::nullopt);

// The dance the running social keeps playing: from its saved template when there is one, else from
// the labels its queue entries carry; none when it is no keep-playing social.
std::optional<QString> keepPlayingDanceOf(const protocol::ActiveSocial& running, const KeepPlayingName& keepPlayingName,
                                          const QueueList& queue, const protocol::PtrList<protocol::SocialTemplate>& savedSocials);

} // namespace fc
