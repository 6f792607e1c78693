// LibraryActions: putting songs from the library into the room's queue, to play next or at the end.
#include "actions/library_actions.h"

#include "l10n/app_localizations.h"

#include <QPointer>

namespace fc {

namespace {

using protocol::QueueItem;
using Text = l10n::AppLocalizations;

// The library's play next looks for its entry as long as the queue's break next does.
constexpr ArrivalPoll kArrival = kPlayNextArrival;

// Gives an empty set without a room.
std::set<std::string> idsOf(const protocol::Room* room)
{
    std::set<std::string> ids;
    if (room) {
        for (const auto& item : room->queue())
            ids.insert(item->id());
    }
    return ids;
}

// Empty when nobody is signed in. undoQueueAdd then leaves out its test of who added an entry.
std::optional<std::string> signedInUser(const ValueHolder<ConnectionState>& connection)
{
    const auto& user = connection.value().user();
    return user ? std::optional(user->id()) : std::nullopt;
}

} // namespace

// Reports the missing room itself, so callers just stop on false.
bool LibraryActions::requireRoom()
{
    if (m_in.room.value())
        return true;
    reportError(Text::startOrJoinRoomToQueue());
    return false;
}

void LibraryActions::recordRecentFolder(const std::optional<std::string>& folderId)
{
    // Needs a folder, a list to record into and a known owner. If one is missing, nothing is
    // recorded and no error is raised.
    if (!folderId || !m_in.recentFolders)
        return;
    if (const auto owner = viewedOwnerId())
        m_in.recentFolders->record(*folderId, *owner);
}

QueueAddResult LibraryActions::addTracksToQueue(const TrackList& songs)
{
    // The ids already queued have to be read before the first add, since undoQueueAdd takes
    // whatever is not among them as possibly new.
    QueueAddResult result{idsOf(m_in.room.value().get()), {}, signedInUser(m_in.connection)};
    for (const auto& song : songs) {
        // One refused add marks the whole result as not sent, but the remaining songs are still
        // tried.
        if (m_in.commands && !m_in.commands->addToQueue(song->id()))
            result.sent = false;
        result.songIds.insert(song->id());
    }
    // Each folder is recorded once, in the order of its first song: songs from folders A, A and B
    // record A, then B.
    std::set<std::string> seen;
    for (const auto& song : songs) {
        if (song->folderId() && seen.insert(*song->folderId()).second)
            recordRecentFolder(song->folderId());
    }
    return result;
}

void LibraryActions::undoQueueAdd(const QueueAddResult& added)
{
    // Holding the room pointer keeps this queue alive and unchanged through the loop, even if a
    // new room state replaces the holder's value.
    const auto room = m_in.room.value();
    if (!room || !m_in.commands)
        return;
    // One entry per song the add created: the first of that song to arrive after it (adds append,
    // so a later add of the same song comes after it). Earlier entries were there before the add,
    // and another member's entry of the same song is theirs to keep.
    std::set<std::string> undone;
    // Say q1 held song s before the add, the add created q2 with s, and a later add created q3
    // with s. Then q1 is skipped as earlier, q2 is removed, and q3 is skipped because s is already
    // undone.
    for (const auto& item : room->queue()) {
        if (added.itemsBefore.count(item->id()) || !item->track() || !added.songIds.count(item->track()->id()))
            continue;
        if (added.userId && item->addedByUserId() != *added.userId)
            continue;
        // Comes after the other tests on purpose: an earlier entry or another member's entry must
        // not use up the song's one removal.
        if (!undone.insert(item->track()->id()).second)
            continue;
        m_in.commands->removeFromQueue(item->id());
    }
}

bool LibraryActions::addRandomToQueue(std::optional<std::string> folderId, std::optional<std::string> label,
                                      std::optional<std::string> ownerId)
{
    if (!requireRoom())
        return false;
    // A missing folder or label goes out as an empty string, while the owner stays optional.
    if (m_in.commands)
        m_in.commands->addRandomFromFolder(folderId.value_or(std::string()), label.value_or(std::string()), std::move(ownerId));
    return true;
}

QCoro::Task<bool> LibraryActions::playTrackNext(protocol::Ptr<protocol::Track> song)
{
    // requireRoom comes first so that its message is shown when there is no room. A missing
    // controller or scheduler ends quietly.
    if (!requireRoom() || !m_in.commands || !m_in.scheduler)
        co_return false;
    recordRecentFolder(song->folderId());
    QPointer<LibraryActions> self(this);
    ConnectionController* commands = m_in.commands;
    const std::string songId = song->id();
    PlayNextInputs inputs{m_in.room, m_in.connection, *commands, *m_in.scheduler};
    // Captures the controller and the id rather than `this`, so sending does not depend on the
    // actions object.
    std::function<bool(std::optional<std::string>)> send = [commands, songId](std::optional<std::string> after) {
        return commands->addToQueue(songId, std::move(after));
    };
    // Entries with a random source are left out, so a random pick that happens to hold the same
    // song is not mistaken for the one added here.
    std::function<bool(const QueueItem&)> matches = [songId](const QueueItem& item) {
        return !item.randomSource() && item.track() && item.track()->id() == songId;
    };
    // The pointer is tested first, as isDisposed may only be asked while the object exists.
    std::function<bool()> cancelled = [self] { return !self || self->isDisposed(); };
    QCoro::Task<std::optional<std::string>> place
        = addAndPlaceNext(inputs, std::move(send), std::move(matches), kArrival, std::move(cancelled));
    const std::optional<std::string> placed = co_await std::move(place);
    // No placed id means false.
    co_return placed.has_value();
}

QCoro::Task<bool> LibraryActions::playRandomNext(std::optional<std::string> folderId, std::optional<std::string> label,
                                                 std::optional<std::string> ownerId)
{
    if (!requireRoom() || !m_in.commands || !m_in.scheduler)
        co_return false;
    recordRecentFolder(folderId);
    QPointer<LibraryActions> self(this);
    ConnectionController* commands = m_in.commands;
    PlayNextInputs inputs{m_in.room, m_in.connection, *commands, *m_in.scheduler};
    // Copies its captures instead of moving them, since `matches` needs the folder too and a
    // std::function may be called more than once.
    std::function<bool(std::optional<std::string>)> send = [commands, folderId, label, ownerId](std::optional<std::string> after) {
        return commands->addRandomFromFolder(folderId.value_or(std::string()), label.value_or(std::string()), ownerId, std::move(after));
    };
    // The song cannot be known in advance, so the entry is recognised by its random source: the
    // kind and the folder have to match, while the label is not compared.
    std::function<bool(const QueueItem&)> matches = [folderId](const QueueItem& item) {
        const auto& source = item.randomSource();
        return source && source->kind() == protocol::QueueRandomSourceKind::folder && source->folderId() == folderId;
    };
    std::function<bool()> cancelled = [self] { return !self || self->isDisposed(); };
    QCoro::Task<std::optional<std::string>> place
        = addAndPlaceNext(inputs, std::move(send), std::move(matches), kArrival, std::move(cancelled));
    const std::optional<std::string> placed = co_await std::move(place);
    co_return placed.has_value();
}

} // namespace fc
