#pragma once
// What the library sharing page shows and sends, without widgets: the profile layer and, in a room,
// the room layer. Each layer loads what the server stored, lets one change run at a time (busy),
// reloads after a change the server took, and keeps what it showed after a change it refused (the
// failure goes to the notice). Nothing is changed locally: a choice shows once the reload shows it.
//
// Without a signed-in user a layer loads its "share nothing" settings and a change sends nothing
// (the layer still reloads). A layer that is gone when an answer arrives does nothing more.

#include "services/account/sharing_api.h"
#include "session/session_values.h"
#include "util/library/folder_grants.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace fc::screens {

// Shows a failure's one-line text (the error notice).
using ShareNotify = std::function<void(const QString& text)>;

// A layer's grants indexed for the folder list.
FolderGrantIndex grantIndexOf(const std::vector<FolderShareGrant>& grants);

// Load, busy and the one change at a time that both layers share.
class ShareLayerModel : public QObject {
    Q_OBJECT
public:
    enum class Phase { loading, failed, loaded };

    Phase phase() const { return m_phase; }
    // The failure's text after a failed load.
    const QString& failure() const { return m_failure; }
    // A change is being sent; every control of the layer is disabled.
    bool busy() const { return m_busy; }

signals:
    // The phase, the loaded settings or the busy flag changed.
    void changed();

protected:
    ShareLayerModel(const ServiceHolder<SharingApi>& api, ShareNotify notify, QObject* parent);

    using Send = std::function<QCoro::Task<>(const SharingApi& api)>;
    // Busy, send (nothing without a user), then reload on success or notify on failure; not busy.
    // Refused while busy or not loaded: nothing is sent.
    QCoro::Task<> runMutation(Send send);
    // Starts a fresh load; an older load's answer is dropped.
    void reload();
    virtual QCoro::Task<> load(std::shared_ptr<SharingApi> api, int generation) = 0;
    // The load of `generation` finished (still the newest); phase and failure are set by the caller.
    bool current(int generation) const { return generation == m_generation; }
    void settle(int generation, std::exception_ptr failure);
    // Loads `fetch`'s answer (or, without a user, `none`) into `target`, unless this layer went away
    // or a newer load started meanwhile.
    template <class Settings, class Fetch>
    QCoro::Task<> loadInto(std::optional<Settings>& target, std::shared_ptr<SharingApi> api, Fetch fetch, int generation)
    {
        QPointer<ShareLayerModel> self(this);
        std::optional<Settings> loaded;
        std::exception_ptr failure;
        try {
            if (api)
                loaded = co_await fetch(*api);
            else
                loaded = Settings{};
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self || !current(generation))
            co_return;
        target = std::move(loaded);
        settle(generation, failure);
    }

    const ServiceHolder<SharingApi>& m_api;

private:
    ShareNotify m_notify;
    Phase m_phase = Phase::loading;
    QString m_failure;
    bool m_busy = false;
    int m_generation = 0;
};

// The profile default and its folder grants.
class ProfileShareModel final : public ShareLayerModel {
    Q_OBJECT
public:
    // Starts the first load.
    ProfileShareModel(const ServiceHolder<SharingApi>& api, ShareNotify notify, QObject* parent = nullptr);

    // The settings loaded last (while loaded).
    const std::optional<ProfileShareSettings>& settings() const { return m_settings; }

    // The scope with the loaded allow-edit default; the allow-edit default with the loaded scope.
    QCoro::Task<> chooseScope(ShareScope scope);
    QCoro::Task<> setWriteDefault(bool write);
    // View and Edit grant the folder, Off removes its grant.
    QCoro::Task<> setFolderLevel(QString folderId, FolderShareLevel level);

private:
    QCoro::Task<> load(std::shared_ptr<SharingApi> api, int generation) override;

    std::optional<ProfileShareSettings> m_settings;
};

// One room's override and its folder grants. Keyed by the room's id: a new id reloads at once, so
// the choices shown and every change sent belong to the room named.
class RoomShareModel final : public ShareLayerModel {
    Q_OBJECT
public:
    // Starts the first load for `roomId`.
    RoomShareModel(const ServiceHolder<SharingApi>& api, std::string roomId, ShareNotify notify, QObject* parent = nullptr);

    const std::string& roomId() const { return m_roomId; }
    // Another room: its settings load at once; the same id changes nothing.
    void setRoom(std::string roomId);

    // The settings loaded for roomId() (while loaded).
    const std::optional<RoomShareSettings>& settings() const { return m_settings; }

    // The mode with the loaded "write"; "all" with a new "write".
    QCoro::Task<> chooseMode(ShareMode mode);
    QCoro::Task<> setWrite(bool write);
    QCoro::Task<> setFolderLevel(QString folderId, FolderShareLevel level);

private:
    QCoro::Task<> load(std::shared_ptr<SharingApi> api, int generation) override;

    std::string m_roomId;
    std::optional<RoomShareSettings> m_settings;
};

} // namespace fc::screens
