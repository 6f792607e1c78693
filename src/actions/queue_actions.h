#pragma once
// QueueActions: the controller between the queue workspace and the server. The workspace makes one
// when it starts and disposes of it when it ends. It uploads dropped files straight into the room's
// queue one at a time at a queue position, adds a break right after the active item, moves items
// (the reorder command, and the same move in the held room once it went out), removes items and
// checks 5 s later that they went, and removes whole rounds, heats and socials. Every command says
// whether it went out: one that did not (no room on the session, a dropped session holding its
// room) changes nothing here, so the caller can say so. After dispose() nothing is published, no break is
// placed and the removal check does nothing; uploads already under way still finish. Picked files
// go to the queue the same way as dropped ones, or to the library's upload queue.

#include "actions/library_imports.h"
#include "actions/upload_queue.h"
#include "services/library/library_api.h"
#include "session/connection_controller.h"
#include "session/session_values.h"
#include "state/room_notifier.h"
#include "state/value_holder.h"
#include "util/time/clock.h"
#include "util/library/drop_tree.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>

namespace fc {

struct QueueUploadStatus {
    // Queue uploads accepted and not yet finished.
    int uploading = 0;
    // The last upload problem, shown until dismissed.
    std::optional<QString> error;

    friend bool operator==(const QueueUploadStatus&, const QueueUploadStatus&) = default;
};

// Callbacks of one drop, for the workspace's placeholder rows.
struct QueueDropHooks {
    std::function<void()> onNothingToUpload = {};
    std::function<void(const QList<DroppedFile>&)> onExpanded = {};
    std::function<void()> onUploadFailed = {};
};

// What the controller reads and commands; each must outlive it.
struct QueueActionInputs {
    RoomNotifier& room;
    const ValueHolder<ConnectionState>& connection;
    ConnectionController& commands;
    const SessionValues& services;
    Scheduler& scheduler;
    const DirectoryLister& lister = systemDirectoryLister();
    // Where picked files for the library go; without it none are handed over.
    UploadQueueController* uploads = nullptr;
};

// The number of song items from the active item on (all without one) that pass `test`.
int countUnplayedSongs(const protocol::Room& room, const std::function<bool(const protocol::QueueItem&)>& test);
// The index the item must move to so that it plays right after the room's active item.
std::optional<int> playNextIndex(const protocol::Room& room, const std::string& itemId);
// Upload order of a queue drop: by folder path, then numbered files first by number, then by name.
void sortQueueDropJobs(QList<DroppedFile>& files);

class QueueActions final : public QObject {
    Q_OBJECT
public:
    static constexpr Millis kRemovalCheck{5000};

    explicit QueueActions(const QueueActionInputs& inputs, QObject* parent = nullptr);

    const ValueHolder<QueueUploadStatus>& uploadStatus() const { return m_status; }
    // True when uploads were started; successful files take consecutive positions from `insertAt`.
    QCoro::Task<bool> uploadDrop(QList<DropItem> items, std::optional<int> insertAt, QueueDropHooks hooks = {});
    // Picked files appended to the queue. A file held only in memory is read at once, while it is
    // there; a failed read shows up as that file's failed upload.
    QCoro::Task<> uploadPicked(QList<PickedFile> files);
    // Picked files into the top level of the library through the upload queue; the number of jobs
    // handed over.
    int uploadPickedToLibrary(const QList<PickedFile>& files);
    // True when the break was added (and placed right after the active item when there is one): the
    // one break-next flow (fc::addBreakNext), let go once this is disposed.
    // Without a length or a mode the server takes the room's break defaults.
    QCoro::Task<bool> addBreakNext(std::optional<std::int64_t> durationMs = std::nullopt,
                                   std::optional<protocol::SpacerMode> mode = std::nullopt);
    // True when the move went out; only then is it made in the held room as well.
    bool reorder(const std::string& itemId, int index);
    // What a move to play next did: nothing to move (no room, no such entry, or it already plays
    // next), moved, or not sent (the room is left as it is).
    enum class Move { unchanged, moved, notSent };
    Move playNext(const protocol::QueueItem& item);
    // Removes at once; calls `stillThere` 5 s later when the item is still queued. False when the
    // removal did not go out (then nothing is checked).
    bool commitRemoval(const std::string& itemId, std::function<void()> stillThere);
    // True when the command went out.
    bool removeRound(const std::string& instanceId) { return m_in.commands.removeRoundFromQueue(instanceId); }
    bool removeHeat(const std::string& instanceId) { return m_in.commands.removeHeatFromQueue(instanceId); }
    bool removeSocial(const std::string& instanceId) { return m_in.commands.removeSocialFromQueue(instanceId); }
    // None without a room.
    std::optional<int> unplayedSongsIn(const std::function<bool(const protocol::QueueItem&)>& test) const;
    void dismissUploadError();
    void dispose() { m_disposed = true; }
    // Removal checks not yet fired; a fired check is let go.
    int pendingRemovalChecks() const { return int(m_checks.size()); }
    bool isDisposed() const { return m_disposed; }

private:
    void setUploads(int uploading, std::optional<std::optional<QString>> error);

    QueueActionInputs m_in;
    bool m_disposed = false;
    SettableHolder<QueueUploadStatus> m_status{QueueUploadStatus()};
    std::map<std::uint64_t, std::unique_ptr<Timer>> m_checks;
    std::uint64_t m_lastCheck = 0;
};

} // namespace fc
