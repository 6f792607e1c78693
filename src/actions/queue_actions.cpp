/*
 * Uploads dropped or picked files into the room's queue and moves or removes queue entries. Picked
 * files are turned into drop items and take the same path as a drop: expand, sort, then upload one
 * by one, with the running count and last error kept in one shared status. Much of this waits on
 * the network, so coroutines and timers hold a guarded pointer and test it after a wait, before
 * touching members. Moves patch the local room only once the command has gone out, while removals
 * are checked again later by a timer.
 */
#include "actions/queue_actions.h"

#include "actions/queue_placement.h"

#include "l10n/app_localizations.h"
#include "services/rest/humanize_error.h"
#include "util/dance/dance_queue_rules.h"
#include "util/log.h"
#include "util/time/pause.h"

#include <QPointer>

#include <algorithm>

namespace fc {

namespace {

using protocol::QueueItem;
using Text = l10n::AppLocalizations;

// Readers of a picked file that was read when it was picked. The lambdas that hold them only
// forward: a coroutine lambda's captures would dangle once the lambda is gone.
QCoro::Task<QByteArray> heldBytes(QByteArray bytes)
{
    co_return bytes;
}

QCoro::Task<QByteArray> failedRead(std::exception_ptr failure)
{
    std::rethrow_exception(failure);
    // Never reached, but it makes this function a coroutine. Without it the exception would be
    // thrown at the call instead of where the task is awaited.
    co_return QByteArray();
}

} // namespace

int countUnplayedSongs(const protocol::Room& room, const std::function<bool(const QueueItem&)>& test)
{
    const auto& queue = room.queue();
    int from = 0;
    if (const auto active = room.activeItemId()) {
        const auto found = std::find_if(queue.begin(), queue.end(), [&](const auto& i) { return i->id() == *active; });
        from = found == queue.end() ? -1 : int(found - queue.begin());
    }
    // The active song itself counts as unplayed. With five songs and the third active, `from` is 2
    // and at most three are counted. Without an active item, or with one that is no longer queued,
    // counting starts at the top.
    int count = 0;
    for (int i = std::max(from, 0); i < int(queue.size()); ++i) {
        if (queue[i]->kind() == protocol::QueueItemKind::track && test(*queue[i]))
            ++count;
    }
    return count;
}

std::optional<int> playNextIndex(const protocol::Room& room, const std::string& itemId)
{
    return playNextIndex(room.queue(), room.activeItemId(), itemId);
}

void sortQueueDropJobs(QList<DroppedFile>& files)
{
    // Puts files without a number behind the numbered ones of the same folder: with b as 2, c as 1
    // and an unnumbered a, the order is c, b, a.
    static constexpr std::int64_t kUnnumbered = std::int64_t(1) << 30;
    std::stable_sort(files.begin(), files.end(), [](const DroppedFile& a, const DroppedFile& b) {
        const QString pathA = a.relativePath.join(QLatin1Char('/'));
        const QString pathB = b.relativePath.join(QLatin1Char('/'));
        if (pathA != pathB)
            return pathA < pathB;
        const auto orderA = a.order.value_or(kUnnumbered);
        const auto orderB = b.order.value_or(kUnnumbered);
        if (orderA != orderB)
            return orderA < orderB;
        // Case is ignored, and the stable sort keeps names that differ only in case in the order
        // they came.
        return a.name.toLower() < b.name.toLower();
    });
}

QueueActions::QueueActions(const QueueActionInputs& inputs, QObject* parent)
    : QObject(parent)
    , m_in(inputs)
{
}

// The error has three cases: no outer value keeps the present error, an empty inner value clears
// it, and a text replaces it.
void QueueActions::setUploads(int uploading, std::optional<std::optional<QString>> error)
{
    if (m_disposed)
        return;
    QueueUploadStatus next = m_status.value();
    next.uploading = uploading;
    if (error)
        next.error = *error;
    m_status.set(next);
}

void QueueActions::dismissUploadError()
{
    setUploads(m_status.value().uploading, std::optional<QString>());
}

// True means the uploads were started, even if some or all of them failed. False means nothing was
// sent.
QCoro::Task<bool> QueueActions::uploadDrop(QList<DropItem> items, std::optional<int> insertAt, QueueDropHooks hooks)
{
    if (m_disposed)
        co_return false;
    const auto room = m_in.room.value();
    const std::shared_ptr<LibraryApi> api = m_in.services.libraryApi().value();
    if (!room || !api) {
        if (hooks.onNothingToUpload)
            hooks.onNothingToUpload();
        co_return false;
    }
    // Taken before the first wait, so every file goes to the room the drop was made in, even if
    // the user changes rooms meanwhile.
    const QString roomId = QString::fromStdString(room->id());
    QPointer<QueueActions> self(this);
    QList<DroppedFile> files;
    std::exception_ptr unlisted;
    try {
        files = co_await expandDrop(std::move(items), m_in.lister);
    } catch (...) {
        unlisted = std::current_exception();
    }
    if (!self || self->m_disposed)
        co_return false;
    if (unlisted) {
        // A folder that cannot be listed fails the whole drop; say why instead of "no audio".
        self->setUploads(self->m_status.value().uploading, std::optional<QString>(Text::queueUploadFailed(humanizeError(unlisted))));
        if (hooks.onNothingToUpload)
            hooks.onNothingToUpload();
        co_return false;
    }
    sortQueueDropJobs(files);
    if (files.isEmpty()) {
        setUploads(m_status.value().uploading, std::optional<QString>(Text::dropNoAudio()));
        if (hooks.onNothingToUpload)
            hooks.onNothingToUpload();
        co_return false;
    }
    log::line(QStringLiteral("[queue-drop] expanded to %1 jobs, insertAt=%2")
                  .arg(files.size())
                  .arg(insertAt ? QString::number(*insertAt) : QStringLiteral("null")));
    // Added to the running count rather than set, since another drop may still be uploading.
    setUploads(m_status.value().uploading + int(files.size()), std::optional<QString>());
    if (hooks.onExpanded)
        hooks.onExpanded(files);
    int succeeded = 0;
    for (const DroppedFile& file : files) {
        std::exception_ptr failure;
        try {
            QByteArray bytes = co_await file.readBytes();
            // Counts successes, not files, so a failure leaves no gap: with insertAt 4 and the
            // second of three files failing, the first goes to 4 and the third to 5.
            const std::optional<int> position = insertAt ? std::optional(*insertAt + succeeded) : std::nullopt;
            co_await api->uploadToQueue(std::move(bytes), file.name, position, roomId);
            ++succeeded;
        } catch (...) {
            failure = std::current_exception();
        }
        // With the object gone the remaining files are not sent. After a mere disposal they still
        // are, but setUploads no longer changes the status.
        if (!self)
            co_return true;
        if (failure) {
            self->setUploads(self->m_status.value().uploading, std::optional<QString>(Text::queueUploadFailed(humanizeError(failure))));
            if (hooks.onUploadFailed)
                hooks.onUploadFailed();
        }
        // Each file leaves the count whether it succeeded or failed. Passing no error keeps the
        // message just set.
        self->setUploads(self->m_status.value().uploading - 1, std::nullopt);
    }
    co_return true;
}

QCoro::Task<> QueueActions::uploadPicked(QList<PickedFile> files)
{
    QPointer<QueueActions> self(this);
    QList<DropItem> items;
    for (const PickedFile& file : files) {
        // A file with a path can be read when its turn comes, while one without is read right away
        // and its bytes are kept.
        if (!file.path.isEmpty()) {
            items.append(file);
            continue;
        }
        DropItem held;
        held.name = file.name;
        try {
            const QByteArray bytes = co_await file.readBytes();
            held.readBytes = [bytes] { return heldBytes(bytes); };
        } catch (...) {
            // A failed read is kept and thrown again in uploadDrop, where it counts as that one
            // file's failure and the others still upload.
            held.readBytes = [failure = std::current_exception()] { return failedRead(failure); };
        }
        items.append(std::move(held));
    }
    if (!self || items.isEmpty())
        co_return;
    // Appended: no position and no hooks. The call is made before its co_await (the co_await rule in
    // the code map).
    QCoro::Task<bool> drop = self->uploadDrop(std::move(items), std::nullopt, {});
    co_await std::move(drop);
}

// Gives 0 when there is no upload queue to hand the files to.
int QueueActions::uploadPickedToLibrary(const QList<PickedFile>& files)
{
    return m_in.uploads ? queuePickedUploads(*m_in.uploads, files, std::nullopt) : 0;
}

QCoro::Task<bool> QueueActions::addBreakNext(std::optional<std::int64_t> durationMs, std::optional<protocol::SpacerMode> mode)
{
    QPointer<QueueActions> self(this);
    return fc::addBreakNext({m_in.room, m_in.connection, m_in.commands, m_in.scheduler}, durationMs, mode,
                            [self] { return !self || self->m_disposed; });
}

bool QueueActions::reorder(const std::string& itemId, int index)
{
    // A move that did not go out would show an order the room does not have.
    if (!m_in.commands.reorderQueue(itemId, index))
        return false;
    m_in.room.patchQueueReorder(itemId, index);
    return true;
}

// `unchanged` covers both no room and no index to move to, while `notSent` means a move was due
// but its command did not go out.
QueueActions::Move QueueActions::playNext(const QueueItem& item)
{
    const auto room = m_in.room.value();
    if (!room)
        return Move::unchanged;
    const auto index = playNextIndex(*room, item.id());
    if (!index)
        return Move::unchanged;
    return reorder(item.id(), *index) ? Move::moved : Move::notSent;
}

// The result says only whether the command went out. Whether the entry really left is checked once
// by the timer, which calls `stillThere` if it is still queued.
bool QueueActions::commitRemoval(const std::string& itemId, std::function<void()> stillThere)
{
    if (!m_in.commands.removeFromQueue(itemId))
        return false;
    QPointer<QueueActions> self(this);
    // A fresh key per removal lets several checks run side by side, each dropping only its own
    // timer.
    const std::uint64_t key = ++m_lastCheck;
    m_checks[key] = m_in.scheduler.singleShot(kRemovalCheck, [self, key, itemId, stillThere = std::move(stillThere)] {
        if (!self)
            return;
        // The timer is let go once its call has returned.
        QMetaObject::invokeMethod(self, [self, key] { if (self) self->m_checks.erase(key); }, Qt::QueuedConnection);
        // Tested after the erase has been queued, so the timer's slot is freed in either case.
        if (self->m_disposed)
            return;
        const auto room = self->m_in.room.value();
        if (!room)
            return;
        const bool present = std::any_of(room->queue().begin(), room->queue().end(), [&](const auto& i) { return i->id() == itemId; });
        if (present && stillThere)
            stillThere();
    });
    return true;
}

std::optional<int> QueueActions::unplayedSongsIn(const std::function<bool(const QueueItem&)>& test) const
{
    // No room gives no value, which callers can tell apart from a count of 0.
    const auto room = m_in.room.value();
    if (!room)
        return std::nullopt;
    return countUnplayedSongs(*room, test);
}

} // namespace fc
