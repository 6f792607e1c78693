#pragma once
// The My playlists tab while no playlist is open: one PlaylistListRow per playlist of the shown
// owner in the holder's order, with an extended "New playlist" button floating at the bottom right
// (the list keeps room under its last row so the button never covers it); with no playlists, the
// empty-state panel "No playlists yet" with its "New playlist" button.
//
// A row shows the playlist's icon, its name and its song count ("1 song", "0 songs"), and ends with
// the "Playlist actions" button, whose menu renames or deletes the playlist.

#include "screens/library/tabs/library_tab_row.h"
#include "services/library/playlists_api.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class QPushButton;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;

namespace fc::ui {
class AnimationDriver;
class AppEmptyState;
class ElidedLabel;
class GlyphButton;
} // namespace fc::ui

namespace fc::screens {

class PlaylistListRow final : public LibraryTabRow {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> open;
        std::function<void()> rename;
        std::function<void()> remove;
    };

    PlaylistListRow(protocol::Ptr<protocol::Playlist> playlist, Actions actions, QWidget* parent = nullptr);

    void setPlaylist(protocol::Ptr<protocol::Playlist> playlist);
    const protocol::Ptr<protocol::Playlist>& playlist() const { return m_playlist; }
    ui::GlyphButton* actionsButton() const { return m_actionsButton; }
    QString subtitle() const;
    // Opens the actions menu ("Rename…", "Delete…") and runs the one chosen.
    void openActionsMenu();

private:
    void applyHover(double progress);

    protocol::Ptr<protocol::Playlist> m_playlist;
    Actions m_actions;
    ui::ElidedLabel* m_title;
    ui::ElidedLabel* m_subtitle;
    ui::GlyphButton* m_actionsButton;
};

class MyPlaylistsList final : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void(const std::string& playlistId)> open;
        std::function<void()> create;
        std::function<void(const protocol::Ptr<protocol::Playlist>&)> rename;
        std::function<void(const protocol::Ptr<protocol::Playlist>&)> remove;
    };

    // The least empty space under the last row (more when the floating button is taller than usual),
    // and the floating button's distance from the edges.
    static constexpr int kBottomRoom = 80;
    static constexpr int kFloatingInset = 16;

    MyPlaylistsList(Actions actions, ui::AnimationDriver* animations, QWidget* parent = nullptr);

    // Shows these playlists; rows of playlists kept are updated in place.
    void setPlaylists(const PlaylistList& playlists);
    const std::vector<PlaylistListRow*>& rows() const { return m_rows; }
    PlaylistListRow* rowFor(const std::string& playlistId) const;
    // The floating "New playlist" button, and the empty state's (null while the other shows).
    QPushButton* newPlaylistButton() const;
    ui::AppEmptyState* emptyState() const { return m_empty; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeFloatingButton();

    Actions m_actions;
    ui::AnimationDriver* m_animations;
    QStackedLayout* m_stack;
    QScrollArea* m_scroll;
    QWidget* m_listPage;
    QVBoxLayout* m_column;
    QPushButton* m_floating;
    ui::AppEmptyState* m_empty = nullptr;
    std::vector<PlaylistListRow*> m_rows;
};

} // namespace fc::screens
