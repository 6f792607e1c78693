#pragma once
// The Music place's page until the library screen takes it over: the user's own playlists (name and
// song count) as the server last sent them; opening one shows its PlaylistDetailView in place, with
// a way back to the list. The open page follows every update of its playlist and returns to the list
// when the playlist goes away.

#include "screens/playlists/playlist_services.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <string>

class QStackedLayout;
class QVBoxLayout;

namespace fc::screens {

class PlaylistDetailView;

class PlaylistsPage final : public QWidget {
    Q_OBJECT
public:
    // With `leave`, the list's title has a back button that calls it (the page as a route of its own).
    // With `openId`, the open playlist is kept there and opened again when the page is built anew (the
    // room rebuilds its places when the window crosses a layout width).
    explicit PlaylistsPage(PlaylistServices services, std::function<void()> leave = {}, QWidget* parent = nullptr,
                           std::shared_ptr<std::string> openId = {});

    // Shows the playlist's page (none when no playlist has that id).
    void openPlaylist(const std::string& playlistId);
    void showList();
    PlaylistDetailView* detail() const { return m_detail; }
    // Told the id of the playlist that opens, and an empty id when the list shows again.
    void setOnOpenChanged(std::function<void(const std::string& playlistId)> onOpenChanged) { m_onOpenChanged = std::move(onOpenChanged); }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void fillList();
    void followPlaylists();

    PlaylistServices m_in;
    QStackedLayout* m_stack;
    QWidget* m_listPage;
    QVBoxLayout* m_rows;
    QList<QWidget*> m_rowWidgets;
    PlaylistDetailView* m_detail = nullptr;
    std::shared_ptr<std::string> m_openId;
    std::function<void(const std::string&)> m_onOpenChanged;
};

} // namespace fc::screens
