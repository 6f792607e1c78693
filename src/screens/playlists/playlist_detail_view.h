#pragma once
// The page of one of the user's own playlists: its name (renamable in place), its song count, "Play
// in this room" and the random-song button inside a room, and the songs in playlist order, which the
// user reorders by their drag handles, removes, or taps to add one to the end of the room's queue.
//
// The page keeps no copy of the songs: every change is one REST call whose answer is not used, and
// the page shows it when the owner passes the next playlist (setPlaylist) from the user's playlists
// holder. Operations that finish after the page is gone show nothing and touch nothing.

#include "screens/playlists/playlist_services.h"

#include "ui/dragdrop/reorderable_list.h"

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QPushButton;

namespace fc::screens {

class PlaylistDetailHeader;

class PlaylistDetailView final : public QWidget, private ui::ReorderableListDelegate {
    Q_OBJECT
public:
    static constexpr double kRowHeight = 64;

    PlaylistDetailView(PlaylistServices services, protocol::Ptr<protocol::Playlist> playlist, std::function<void()> back,
                       QWidget* parent = nullptr);
    ~PlaylistDetailView() override;

    // A newer form of the same playlist (the list shows it from now on).
    void setPlaylist(protocol::Ptr<protocol::Playlist> playlist);
    const protocol::Playlist& playlist() const { return *m_playlist; }
    bool isBusy() const { return m_busy; }
    PlaylistDetailHeader* header() const { return m_header; }
    ui::ReorderableList* list() const { return m_list; }

    // The operations the page's controls run (public for the tests and the benchmark).
    void reorder(int oldIndex, int newIndex);
    void addItemToQueue(const protocol::PlaylistItem& item);
    void removeItem(const protocol::PlaylistItem& item);
    void renameTo(const QString& name);
    void playInRoom();
    void randomFromPlaylist(bool playNext);

private:
    // ReorderableListDelegate
    int itemCount() const override;
    QString itemKey(int index) const override;
    double itemExtent(int index) const override;
    void paintItem(QPainter& painter, const QRectF& rect, int index, const QWidget* context) const override;
    QRectF dragHandleRect(const QRectF& rowRect, int index) const override;
    QString itemText(int index) const override;
    QWidget* createRowWidget(int index, QWidget* parent) override;
    void updateRowWidget(QWidget* widget, int index) override;

    // Runs one REST action under the busy flag and reports its failure.
    QCoro::Task<void> run(std::function<QCoro::Task<void>()> action);
    void rebuildActions();
    // Shows the list or the empty state, and names the list; `reload` lists the songs again.
    void refreshBody(bool reload);

    PlaylistServices m_in;
    protocol::Ptr<protocol::Playlist> m_playlist;
    std::function<void()> m_back;
    bool m_busy = false;
    bool m_inRoom = false;
    PlaylistDetailHeader* m_header;
    QPushButton* m_play = nullptr;
    ui::ReorderableList* m_list;
    QWidget* m_empty;
    // Set while the page is alive; operations in flight check it after every wait.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace fc::screens
