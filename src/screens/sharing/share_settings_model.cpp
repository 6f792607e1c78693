/*
 * Runs the load and change cycle behind the profile and room sharing layers. A public change
 * method packs its values into a callable and hands it to runMutation, which sends it and, on
 * success, calls reload. That starts the subclass's load, where loadInto stores the answer and
 * settle announces the result. The phase and busy flag gate changes, while a generation number
 * decides which load may still write.
 */
#include "screens/sharing/share_settings_model.h"

#include "services/rest/humanize_error.h"
#include "util/detached_task.h"
#include "util/log.h"

#include <QPointer>

namespace fc::screens {

namespace {

// The changes' answers are not used: the layer reloads what the server stored. (Made as plain
// functions returning tasks: no coroutine here keeps captured values across a suspension.)
template <class T>
QCoro::Task<> ignoreValue(QCoro::Task<T> task)
{
    (void)co_await std::move(task);
}

} // namespace

// A view-only grant is kept as an entry holding false, so it differs from a folder that has no
// entry.
FolderGrantIndex grantIndexOf(const std::vector<FolderShareGrant>& grants)
{
    FolderGrantIndex index;
    for (const FolderShareGrant& grant : grants)
        index.emplace(grant.folderId, grant.write);
    return index;
}

ShareLayerModel::ShareLayerModel(const ServiceHolder<SharingApi>& api, ShareNotify notify, QObject* parent)
    : QObject(parent)
    , m_api(api)
    , m_notify(std::move(notify))
{
}

void ShareLayerModel::reload()
{
    // Taking a new number first makes older loads stale: if load 1 answers after load 2 has
    // started, current(1) is false and its answer is dropped.
    const int generation = ++m_generation;
    // Set before the load starts, because without a user the load has nothing to wait for and may
    // settle at once.
    m_phase = Phase::loading;
    m_failure.clear();
    emit changed();
    startDetached(load(m_api.value(), generation), QStringLiteral("sharing load"));
}

// loadInto fills the settings before calling this, so listeners to changed() already see them.
// After a failed load they are empty.
void ShareLayerModel::settle(int generation, std::exception_ptr failure)
{
    if (!current(generation))
        return;
    m_phase = failure ? Phase::failed : Phase::loaded;
    m_failure = failure ? humanizeError(failure) : QString();
    emit changed();
}

QCoro::Task<> ShareLayerModel::runMutation(Send send)
{
    // Loading and failed phases refuse as well, so a change is never built on settings that are
    // stale or absent.
    if (m_busy || m_phase != Phase::loaded)
        co_return;
    QPointer<ShareLayerModel> self(this);
    m_busy = true;
    emit changed();
    std::exception_ptr failure;
    try {
        // The local shared pointer keeps the service alive until the request ends, even if the
        // holder's value changes meanwhile.
        if (const std::shared_ptr<SharingApi> api = m_api.value())
            co_await send(*api);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return; // the page went away: the server has it, nothing follows here
    // Cleared before reload(), whose changed() then announces both the end of busy and the new
    // loading phase.
    m_busy = false;
    if (failure) {
        const QString text = humanizeError(failure);
        log::line(QStringLiteral("[sharing] change refused: %1").arg(text));
        if (m_notify)
            m_notify(text);
        emit changed();
        co_return;
    }
    reload();
}

// ---- profile ---------------------------------------------------------------------------------------

ProfileShareModel::ProfileShareModel(const ServiceHolder<SharingApi>& api, ShareNotify notify, QObject* parent)
    : ShareLayerModel(api, std::move(notify), parent)
{
    // Called here and not in the base constructor, where load is still pure virtual and m_settings
    // does not exist yet.
    reload();
}

QCoro::Task<> ProfileShareModel::load(std::shared_ptr<SharingApi> api, int generation)
{
    return loadInto(m_settings, std::move(api), [](const SharingApi& sharing) { return sharing.fetchProfile(); }, generation);
}

QCoro::Task<> ProfileShareModel::chooseScope(ShareScope scope)
{
    // The server call takes scope and write together, so the untouched half is sent again: with
    // true loaded, choosing none sends {none, true}. The false fallback is never sent, since
    // runMutation refuses unless loaded.
    const bool write = m_settings ? m_settings->defaults.writeDefault : false;
    return runMutation([scope, write](const SharingApi& api) { return ignoreValue(api.setProfileDefault({scope, write})); });
}

QCoro::Task<> ProfileShareModel::setWriteDefault(bool write)
{
    const ShareScope scope = m_settings ? m_settings->defaults.scope : ShareScope::none;
    return runMutation([scope, write](const SharingApi& api) { return ignoreValue(api.setProfileDefault({scope, write})); });
}

QCoro::Task<> ProfileShareModel::setFolderLevel(QString folderId, FolderShareLevel level)
{
    return runMutation([folderId, level](const SharingApi& api) {
        // Off deletes the grant; write sends true and any other level sends false.
        return level == FolderShareLevel::off ? api.deleteProfileFolderShare(folderId)
                                              : api.setProfileFolderShare(folderId, level == FolderShareLevel::write);
    });
}

// ---- room ------------------------------------------------------------------------------------------

RoomShareModel::RoomShareModel(const ServiceHolder<SharingApi>& api, std::string roomId, ShareNotify notify,
                               QObject* parent)
    : ShareLayerModel(api, std::move(notify), parent)
    , m_roomId(std::move(roomId))
{
    reload();
}

void RoomShareModel::setRoom(std::string roomId)
{
    if (roomId == m_roomId)
        return;
    // Stored before reload(), because load copies the id when it starts.
    m_roomId = std::move(roomId);
    // The last room's choices are not this room's: nothing is shown (or sent with them) until the
    // new room's settings arrive.
    m_settings.reset();
    reload();
}

QCoro::Task<> RoomShareModel::load(std::shared_ptr<SharingApi> api, int generation)
{
    return loadInto(m_settings, std::move(api),
                    [roomId = QString::fromStdString(m_roomId)](const SharingApi& sharing) { return sharing.fetchRoom(roomId); },
                    generation);
}

QCoro::Task<> RoomShareModel::chooseMode(ShareMode mode)
{
    const bool write = m_settings ? m_settings->roomOverride.write : false;
    const QString roomId = QString::fromStdString(m_roomId);
    return runMutation([roomId, mode, write](const SharingApi& api) { return ignoreValue(api.setRoomOverride(roomId, {mode, write})); });
}

// The loaded mode is not consulted: changing write also puts the room in mode all, whatever it was
// before.
QCoro::Task<> RoomShareModel::setWrite(bool write)
{
    const QString roomId = QString::fromStdString(m_roomId);
    return runMutation(
        [roomId, write](const SharingApi& api) { return ignoreValue(api.setRoomOverride(roomId, {ShareMode::all, write})); });
}

QCoro::Task<> RoomShareModel::setFolderLevel(QString folderId, FolderShareLevel level)
{
    // Copied now, so a later setRoom cannot redirect a change already being sent.
    const QString roomId = QString::fromStdString(m_roomId);
    return runMutation([folderId, roomId, level](const SharingApi& api) {
        return level == FolderShareLevel::off ? api.deleteRoomFolderShare(folderId, roomId)
                                              : api.setRoomFolderShare(folderId, roomId, level == FolderShareLevel::write);
    });
}

} // namespace fc::screens
