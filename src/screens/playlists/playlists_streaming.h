#pragma once
// The page of a streaming service's playlist (the user's own, or a room member's): loaded from the
// server once when the page opens (up to 180 s; "Try again" after a failure loads it anew), with
// "Play in this room" (the server queues every song), the random-song button (the server draws one
// song of the pool the page sends) and, per song, a tap that imports that one song into the room's
// queue. Apple Music is the one service; the page is written against StreamingCatalog so that it
// does not know which.

#include "screens/playlists/playlist_rules.h"
#include "screens/playlists/playlist_services.h"

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>
#include <variant>

class QPushButton;
class QVBoxLayout;

namespace fc::screens {

class PlaylistDetailHeader;

// A streaming service's source of playlist contents.
class StreamingCatalog {
public:
    virtual ~StreamingCatalog() = default;
    virtual QString serviceName() const = 0;
    virtual quint32 serviceColor() const = 0;
    // The name the playlist list showed (the random songs' label).
    virtual QString summaryName() const = 0;
    virtual QCoro::Task<StreamingPlaylist> fetch(std::shared_ptr<PlaylistsApi> api, std::optional<QString> ownerId,
                                                 std::optional<QString> roomId) const = 0;
    virtual QCoro::Task<PlaylistPlayResult> playInRoom(std::shared_ptr<PlaylistsApi> api, std::optional<QString> ownerId,
                                                       QString roomId) const = 0;
};

class AppleMusicCatalog final : public StreamingCatalog {
public:
    explicit AppleMusicCatalog(AppleMusicPlaylistSummary summary)
        : m_summary(std::move(summary))
    {
    }
    QString serviceName() const override;
    quint32 serviceColor() const override;
    QString summaryName() const override { return QString::fromStdString(m_summary.name); }
    QCoro::Task<StreamingPlaylist> fetch(std::shared_ptr<PlaylistsApi> api, std::optional<QString> ownerId,
                                         std::optional<QString> roomId) const override;
    QCoro::Task<PlaylistPlayResult> playInRoom(std::shared_ptr<PlaylistsApi> api, std::optional<QString> ownerId,
                                               QString roomId) const override;

private:
    AppleMusicPlaylistSummary m_summary;
};

class StreamingPlaylistDetailView : public QWidget {
    Q_OBJECT
public:
    // The load: in flight (monostate), failed (its message), or done.
    using Detail = std::variant<std::monostate, QString, StreamingPlaylist>;

    // `ownerId` none: the user's own library.
    StreamingPlaylistDetailView(PlaylistServices services, std::unique_ptr<StreamingCatalog> catalog, std::optional<QString> ownerId,
                                std::function<void()> back, QWidget* parent = nullptr);
    ~StreamingPlaylistDetailView() override;

    const Detail& detail() const { return m_detail; }
    bool isBusy() const { return m_busy; }
    const StreamingCatalog& catalog() const { return *m_catalog; }
    const std::optional<QString>& ownerId() const { return m_ownerId; }

    // Starts a new load and shows it from the start.
    void load();
    void playInRoom();
    void addRandom(const std::vector<StreamingSong>& songs, bool playNext);
    // Imports one song (its address) into the room's queue.
    void enqueueStreamingTrack(const QString& address);

private:
    QCoro::Task<void> runLoad(std::uint64_t generation);
    void showDetail();
    void rebuildActions();

    PlaylistServices m_in;
    std::unique_ptr<StreamingCatalog> m_catalog;
    std::optional<QString> m_ownerId;
    std::function<void()> m_back;
    Detail m_detail;
    std::uint64_t m_generation = 0;
    bool m_busy = false;
    bool m_inRoom = false;
    QVBoxLayout* m_column;
    QWidget* m_content = nullptr;
    PlaylistDetailHeader* m_header = nullptr;
    QPushButton* m_play = nullptr;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// The page of one Apple Music playlist; `ownerId` none for the user's own.
class AppleMusicPlaylistDetailView final : public StreamingPlaylistDetailView {
    Q_OBJECT
public:
    AppleMusicPlaylistDetailView(PlaylistServices services, AppleMusicPlaylistSummary summary, std::function<void()> back,
                                 std::optional<QString> ownerId, QWidget* parent = nullptr);
};

} // namespace fc::screens
